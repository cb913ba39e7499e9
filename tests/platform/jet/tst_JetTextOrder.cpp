// The text collation orders the same on a UTF-8 file as on a UTF-16 one:
// SQLite picks the comparison of the file's own encoding, and an index
// built under one must still be in order under the other.
#include "mdrtest.h"
#include "platform/jet/Jet.h"

#include <QRandomGenerator>
#include <QStringList>
#include <QTest>
#include <sqlite3.h>

// The expected order is written down nowhere: one encoding is the yardstick for the other, so a
// mistake made alike in both goes unnoticed here.
class tst_JetTextOrder : public QObject {
  Q_OBJECT

  // The texts' positions in the list, sorted by the collation (ties by
  // position), on a database of the encoding.
  static QList<int> order(const char *encoding, const QStringList &texts) {
    // Each call gets a fresh in-memory database, because SQLite fixes the encoding when the
    // database is created. A failure on the way gives an empty list, which cannot pass the
    // comparisons in the caller.
    sqlite3 *db = nullptr;
    QList<int> out;
    if (sqlite3_open(":memory:", &db) != SQLITE_OK) {
      return out;
    }
    // This must run before the first table is made; afterwards SQLite ignores a change of encoding
    // and both runs would test the same comparison.
    sqlite3_exec(db, (QByteArray("PRAGMA encoding='") + encoding + "'").constData(), nullptr,
                 nullptr, nullptr);
    if (!jet::registerFunctions(db) || sqlite3_exec(db, "CREATE TABLE t (id INTEGER, x TEXT)",
                                                    nullptr, nullptr, nullptr) != SQLITE_OK) {
      sqlite3_close(db);
      return out;
    }
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?, ?)", -1, &st, nullptr);
    for (int i = 0; i < texts.size(); ++i) {
      sqlite3_bind_int(st, 1, i);
      // The length is in bytes, two for each UTF-16 unit: "ab" gives 4, and "x\U0001F600" gives 6
      // because of its surrogate pair. SQLite converts the text to the encoding of the database.
      sqlite3_bind_text16(st, 2, texts[i].utf16(), int(texts[i].size() * 2), SQLITE_TRANSIENT);
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    // The id as second key makes ties come out alike, such as the two "abc" entries.
    sqlite3_prepare_v2(db, "SELECT id FROM t ORDER BY x COLLATE JETTEXT, id", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
      out << sqlite3_column_int(st, 0);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
  }

private slots:
  void sameOrderInBothEncodings() {
    QStringList texts = {
        "",        "a",         "A",          "b",       "Z",      "z",      "_",
        "[",       "^",         "`",          "{",       "~",      "@",      "0",
        "9",       " ",         "ab",         "aB",      "AB",     "a_b",    "a-b",
        "a b",     "abc",       "abd",        "e",       "é",      "É",      "f",
        "ä",       "Ä",         "straße",     "STRASSE", "中文",   "Ω",      "ω",
        "a\u0301", "abc\u00e9", "ABC\u00c9d", "abcé",    "abc",    "MAKE0",  "make0",
        "MAKE1",   "E00001",    "e00001",     "E00002",  "\u00ff", "\u0178", "x\U0001F600",
        "x\uFFFD", "x~",        "xé",         "XÉ",      "ıi",     "İI",     "a\tb"};
    // The fixed seed gives the same texts on each run, so a reported position can be reproduced.
    QRandomGenerator random(20261216);
    const QString alphabet = QStringLiteral("aAbBzZ_[]^`09 -éÉßΩ");
    for (int i = 0; i < 400; ++i) {
      QString t;
      const int length = int(random.bounded(6));
      for (int k = 0; k < length; ++k) {
        t += alphabet.at(int(random.bounded(alphabet.size())));
      }
      texts << t;
    }
    const QList<int> utf16 = order("UTF-16le", texts);
    const QList<int> utf8 = order("UTF-8", texts);
    // This also guards the loop, which indexes utf16 by positions of utf8.
    QCOMPARE(utf16.size(), texts.size());
    for (int i = 0; i < utf8.size(); ++i) {
      if (utf8[i] != utf16[i]) {
        QFAIL(qPrintable(QStringLiteral("position %1: UTF-8 has '%2', UTF-16 has '%3'")
                             .arg(i)
                             .arg(texts[utf8[i]], texts[utf16[i]])));
      }
    }
    QCOMPARE(utf8, utf16);
  }
};

MDR_TEST(tst_JetTextOrder)
#include "tst_JetTextOrder.moc"
