/*
 * Detects text that is too long for its column's declared size while SQLite inserts or updates
 * rows. The limits are read from the schema and cached until the schema version changes. A guard
 * object hooks the connection for its own lifetime and looks up these limits for each changed row.
 * The hook doesn't stop the statement; it records the first violation in the guard.
 */
#include "platform/jet/JetTextSize.h"

#include "platform/jet/Jet.h"

// Debian's library is built with the pre-update hook; the header declares it
// only when asked.
#ifndef SQLITE_ENABLE_PREUPDATE_HOOK
#define SQLITE_ENABLE_PREUPDATE_HOOK 1
#endif
#include <sqlite3.h>

#include <cstring>

namespace jet {

namespace {

struct Statement {
  sqlite3_stmt *st = nullptr;
  ~Statement() { sqlite3_finalize(st); }
};

// The length of a UTF-8 text in UTF-16 units: every byte that starts a
// character counts one, a four-byte character two.
int utf16Length(const unsigned char *text, int bytes) {
  // Continuation bytes (10xxxxxx) add nothing: C3 A9 counts one, F0 9F 98 80 counts two.
  int n = 0;
  for (int i = 0; i < bytes; ++i) {
    const unsigned char c = text[i];
    if ((c & 0xC0) != 0x80) {
      n += c >= 0xF0 ? 2 : 1;
    }
  }
  return n;
}

bool sameText(sqlite3_value *a, sqlite3_value *b) {
  if (!a || !b || sqlite3_value_type(a) != SQLITE_TEXT || sqlite3_value_type(b) != SQLITE_TEXT) {
    return false;
  }
  const int n = sqlite3_value_bytes(a);
  return n == sqlite3_value_bytes(b) &&
         std::memcmp(sqlite3_value_text(a), sqlite3_value_text(b), size_t(n)) == 0;
}

} // namespace

bool TextSizeLimits::refresh(sqlite3 *db, int current) {
  if (current == schemaVersion_) {
    return true;
  }
  Statement columns;
  if (sqlite3_prepare_v2(db,
                         "SELECT m.name,p.cid,p.name,p.type FROM sqlite_schema AS m,"
                         "pragma_table_info(m.name) AS p WHERE m.type='table'",
                         -1, &columns.st, nullptr) != SQLITE_OK) {
    return false;
  }
  // Filled aside and moved in only after SQLITE_DONE, so a failed read leaves the old limits and
  // version in place and the next call tries again.
  QHash<QString, QList<Limit>> limits;
  int rc;
  while ((rc = sqlite3_step(columns.st)) == SQLITE_ROW) {
    int size = 0;
    const auto text = [&](int i) {
      return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(columns.st, i)));
    };
    if (adoTypeOfDeclared(text(3), &size) != 202 || size <= 0) {
      continue;
    }
    // The key is lowercased here and in limitsOf, so table names match in any ASCII case. The
    // column number is what the hook uses to fetch the new value.
    limits[text(0).toLower()].append(Limit{sqlite3_column_int(columns.st, 1), size, text(2)});
  }
  if (rc != SQLITE_DONE) {
    return false;
  }
  limits_ = std::move(limits);
  schemaVersion_ = current;
  return true;
}

// Null means no limited column. The pointer goes into the cache, so it must not be kept across a
// refresh that reloads.
const QList<TextSizeLimits::Limit> *TextSizeLimits::limitsOf(const QString &table) const {
  auto it = limits_.constFind(table.toLower());
  return it == limits_.constEnd() ? nullptr : &it.value();
}

// A connection holds one pre-update hook: this replaces an earlier one and the destructor clears
// it, so guards on one connection must not overlap.
TextSizeGuard::TextSizeGuard(sqlite3 *db, const TextSizeLimits &limits) : db_(db), limits_(limits) {
  sqlite3_preupdate_hook(db_, &TextSizeGuard::hook, this);
}

TextSizeGuard::~TextSizeGuard() {
  sqlite3_preupdate_hook(db_, nullptr, nullptr);
}

void TextSizeGuard::hook(void *self, sqlite3 *db, int op, const char *database, const char *table,
                         long long, long long) {
  auto *guard = static_cast<TextSizeGuard *>(self);
  // Limits come from the main schema alone, so a table of the same name in temp or an attached
  // database must not be checked against them.
  if (guard->violated_ || (op != SQLITE_INSERT && op != SQLITE_UPDATE) ||
      std::strcmp(database, "main") != 0) {
    return;
  }
  const QList<TextSizeLimits::Limit> *limits = guard->limits_.limitsOf(QString::fromUtf8(table));
  if (!limits) {
    return;
  }
  for (const TextSizeLimits::Limit &limit : *limits) {
    sqlite3_value *value = nullptr;
    if (sqlite3_preupdate_new(db, limit.column, &value) != SQLITE_OK || !value ||
        sqlite3_value_type(value) != SQLITE_TEXT) {
      continue;
    }
    const int bytes = sqlite3_value_bytes(value);
    // A character takes at least one byte: a short text needs no count.
    if (bytes <= limit.size || utf16Length(sqlite3_value_text(value), bytes) <= limit.size) {
      continue;
    }
    // An update that leaves an overlong text unchanged passes: with a size of 5, a stored
    // 8-character value doesn't block edits to other columns.
    if (op == SQLITE_UPDATE) {
      sqlite3_value *old = nullptr;
      if (sqlite3_preupdate_old(db, limit.column, &old) == SQLITE_OK && sameText(old, value)) {
        continue;
      }
    }
    guard->violated_ = true;
    guard->violation_ = QString::fromUtf8(table) + QLatin1Char('.') + limit.name +
                        QStringLiteral(" (%1)").arg(limit.size);
    return;
  }
}

// Judges by the first word after spaces and opening brackets. WITH counts because an INSERT or
// UPDATE can follow it, so a WITH that only reads also gives true.
bool writesRows(const QString &sqliteSql) {
  int i = 0;
  while (i < sqliteSql.size() && (sqliteSql[i].isSpace() || sqliteSql[i] == QLatin1Char('('))) {
    ++i;
  }
  int j = i;
  while (j < sqliteSql.size() && sqliteSql[j].isLetter()) {
    ++j;
  }
  const QString word = sqliteSql.mid(i, j - i).toUpper();
  return word == QLatin1String("INSERT") || word == QLatin1String("UPDATE") ||
         word == QLatin1String("REPLACE") || word == QLatin1String("WITH");
}

} // namespace jet
