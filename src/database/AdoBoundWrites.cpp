// INSERT, UPDATE and DELETE with literal values on the embedded format: a
// statement that differs from an earlier one only in its literals (the
// program writes one text per record, its values in it) is translated and
// prepared once, its literals bound.
//
// Each literal that stands alone as a value (after a comparison or "=", or
// as an item of a VALUES or IN list, and followed by ",", ")", WHERE, AND,
// OR or the end) is stood in for by a marker literal of its own kind while
// translating: a text by a marked text, a whole number by a 19-digit whole
// number, a decimal number by a marked decimal number, a date by a marked
// date. Each marker must come out of the translation unchanged, once, as a
// token of its own; otherwise the statement keeps its literals. Literals
// inside a function's parentheses, next to an operator, after LIKE and the
// like always stay: the translator may read them.
//
// A bound value is the value SQLite gives the literal: a text as it stands,
// a whole number as itself, a decimal number (and a date's day number that
// is not whole) as SQLite reads its text, asked of SQLite itself.
#include "database/AdoInternal.h"

#include "platform/jet/Jet.h"
#include "platform/jet/JetDate.h"

#include <QDate>
#include <algorithm>
#include <sqlite3.h>

namespace ado {

namespace {

const QChar kMark(1);

struct Literal {
  enum Kind { Text, Whole, Decimal, Date } kind;
  QString text;     // the decoded text; a decimal number as written; a date between its #
  qint64 whole = 0; // a whole number's value
};

bool isNameChar(QChar c) {
  return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// The markers by kind and number, made once.
const QString &marker(int kind, qsizetype n) {
  thread_local QList<QString> made[4];
  QList<QString> &list = made[kind];
  while (list.size() <= n) {
    const qsizetype k = list.size();
    const QString digits = QStringLiteral("%1").arg(k, 5, 10, QLatin1Char('0'));
    switch (kind) {
    case 0:
      list << QStringLiteral("91887766554433") + digits;
      break;
    case 1:
      list << QStringLiteral("9188.77665544") + digits;
      break;
    case 3:
      list << QLatin1Char('\'') + kMark + QString::number(k) + kMark + QLatin1Char('\'');
      break;
    default:
      // A day in 2199 a quarter past three: never a whole day number.
      list << QDate(2199, 1, 1).addDays(k).toString(QStringLiteral("MM/dd/yyyy")) +
                  QStringLiteral(" 03:17:29");
      break;
    }
  }
  return list.at(n);
}

const QString &wholeMarker(qsizetype n) {
  return marker(0, n);
}
const QString &decimalMarker(qsizetype n) {
  return marker(1, n);
}
const QString &dateMarker(qsizetype n) {
  return marker(2, n);
}
const QString &textMarker(qsizetype n) {
  return marker(3, n);
}

// The value of a run of digits; false when it does not fit 64 bits.
bool wholeOf(const QChar *c, qsizetype n, qint64 *value) {
  quint64 v = 0;
  for (qsizetype i = 0; i < n; ++i) {
    const unsigned d = c[i].unicode() - u'0';
    if (v > (quint64(INT64_MAX) - d) / 10) {
      return false;
    }
    v = v * 10 + d;
  }
  *value = qint64(v);
  return true;
}

// The statement with its bindable literals stood in for by markers, and the
// literals; false when the text is not a write or has none.
bool shapeLiterals(const QString &sql, QString *shaped, QList<Literal> *literals) {
  const qsizetype n = sql.size();
  const QChar *c = sql.constData();
  qsizetype i = 0;
  while (i < n && c[i].isSpace()) {
    ++i;
  }
  const QStringView head = QStringView(sql).mid(i, 6);
  if (head.compare(QLatin1String("INSERT"), Qt::CaseInsensitive) != 0 &&
      head.compare(QLatin1String("UPDATE"), Qt::CaseInsensitive) != 0 &&
      head.compare(QLatin1String("DELETE"), Qt::CaseInsensitive) != 0) {
    return false;
  }
  shaped->clear();
  shaped->reserve(n + 16);
  literals->clear();
  // What came before the token being read: a place for a value or not.
  enum Prev { Value, Other } prev = Other;
  QList<bool> listParens; // open parentheses: true for a VALUES or IN list
  QString lastWord;       // the name just before, for the parenthesis after it
  bool lastWasName = false;
  qsizetype copied = 0;
  const auto nextStandsAlone = [&](qsizetype j) {
    while (j < n && c[j].isSpace()) {
      ++j;
    }
    if (j >= n || c[j] == u',' || c[j] == u')' || c[j] == u';') {
      return true;
    }
    if (!c[j].isLetter()) {
      return false;
    }
    qsizetype k = j;
    while (k < n && isNameChar(c[k])) {
      ++k;
    }
    const QStringView word = QStringView(sql).mid(j, k - j);
    return word.compare(QLatin1String("WHERE"), Qt::CaseInsensitive) == 0 ||
           word.compare(QLatin1String("AND"), Qt::CaseInsensitive) == 0 ||
           word.compare(QLatin1String("OR"), Qt::CaseInsensitive) == 0;
  };
  const auto take = [&](qsizetype start, qsizetype end, Literal::Kind kind, QString text,
                        qint64 whole = 0) {
    if (prev != Value || !nextStandsAlone(end)) {
      return;
    }
    const qsizetype index = literals->size();
    *shaped += QStringView(sql).mid(copied, start - copied);
    switch (kind) {
    case Literal::Text:
      *shaped += textMarker(index);
      break;
    case Literal::Whole:
      *shaped += wholeMarker(index);
      break;
    case Literal::Decimal:
      *shaped += decimalMarker(index);
      break;
    case Literal::Date:
      *shaped += QLatin1Char('#') + dateMarker(index) + QLatin1Char('#');
      break;
    }
    copied = end;
    *literals << Literal{kind, std::move(text), whole};
  };
  while (i < n) {
    const QChar ch = c[i];
    if (ch == kMark || ch == u'?') {
      return false;
    }
    if (ch.isSpace()) {
      ++i;
      continue;
    }
    if (ch == u'\'' || ch == u'"') {
      const qsizetype start = i;
      QString value;
      if (!readQuotedText(sql, kMark, &i, &value)) {
        return false;
      }
      take(start, i, Literal::Text, std::move(value));
      prev = Other;
      lastWasName = false;
      continue;
    }
    if (ch == u'#') {
      const qsizetype close = sql.indexOf(u'#', i + 1);
      if (close < 0) {
        return false;
      }
      take(i, close + 1, Literal::Date, sql.mid(i + 1, close - i - 1));
      i = close + 1;
      prev = Other;
      lastWasName = false;
      continue;
    }
    if (ch == u'[') {
      const qsizetype close = sql.indexOf(u']', i + 1);
      if (close < 0) {
        return false;
      }
      i = close + 1;
      prev = Other;
      lastWasName = true;
      lastWord.clear();
      continue;
    }
    if (ch.isDigit()) {
      const qsizetype start = i;
      bool decimal = false;
      while (i < n && c[i].isDigit()) {
        ++i;
      }
      if (i < n && c[i] == u'.') {
        decimal = true;
        ++i;
        while (i < n && c[i].isDigit()) {
          ++i;
        }
      }
      if (i < n && (c[i] == u'e' || c[i] == u'E')) {
        qsizetype k = i + 1;
        if (k < n && (c[k] == u'+' || c[k] == u'-')) {
          ++k;
        }
        if (k < n && c[k].isDigit()) {
          decimal = true;
          i = k;
          while (i < n && c[i].isDigit()) {
            ++i;
          }
        }
      }
      // A number run into a name ("5abc") is left alone.
      if (i < n && (isNameChar(c[i]) || c[i] == u'.')) {
        while (i < n && (isNameChar(c[i]) || c[i] == u'.')) {
          ++i;
        }
      } else if (decimal) {
        take(start, i, Literal::Decimal, sql.mid(start, i - start));
      } else if (qint64 value = 0; wholeOf(c + start, i - start, &value)) {
        take(start, i, Literal::Whole, QString(), value);
      }
      prev = Other;
      lastWasName = false;
      continue;
    }
    if (isNameChar(ch)) {
      const qsizetype start = i;
      while (i < n && isNameChar(c[i])) {
        ++i;
      }
      lastWord = sql.mid(start, i - start);
      lastWasName = true;
      prev = Other;
      continue;
    }
    // Operators and punctuation.
    if (ch == u'(') {
      const bool list =
          lastWasName && (lastWord.compare(QLatin1String("VALUES"), Qt::CaseInsensitive) == 0 ||
                          lastWord.compare(QLatin1String("IN"), Qt::CaseInsensitive) == 0);
      listParens << list;
      prev = list ? Value : Other;
    } else if (ch == u')') {
      if (!listParens.isEmpty()) {
        listParens.removeLast();
      }
      prev = Other;
    } else if (ch == u',') {
      prev = !listParens.isEmpty() && listParens.last() ? Value : Other;
    } else if (ch == u'=' || ch == u'<' || ch == u'>') {
      // = < > <> <= >=: a value may follow. An operator before the
      // comparison ("a + = ...") is not Jet.
      prev = Value;
      if (i + 1 < n && (c[i + 1] == u'=' || c[i + 1] == u'>')) {
        ++i;
      }
    } else {
      prev = Other;
    }
    lastWasName = false;
    ++i;
  }
  if (literals->isEmpty()) {
    return false;
  }
  *shaped += QStringView(sql).mid(copied);
  return true;
}

// Where marker text m stands in the translation as a token of its own
// (nothing of a name or number joined to it); -1 unless exactly once.
qsizetype findOnce(const QString &sql, const QString &m, bool quoted) {
  qsizetype found = -1;
  for (qsizetype at = sql.indexOf(m); at >= 0; at = sql.indexOf(m, at + 1)) {
    const qsizetype end = at + m.size();
    bool alone;
    if (quoted) {
      alone = (at < 1 || sql.at(at - 1) != u'\'') && (end >= sql.size() || sql.at(end) != u'\'');
    } else {
      alone = (at < 1 || !(isNameChar(sql.at(at - 1)) || sql.at(at - 1) == u'.')) &&
              (end >= sql.size() || !(isNameChar(sql.at(end)) || sql.at(end) == u'.'));
    }
    if (!alone) {
      return -1;
    }
    if (found >= 0) {
      return -1;
    }
    found = at;
  }
  return found;
}

// The SQLite double of a decimal literal's text, as SQLite itself reads it
// (the same conversion as its parser's); kept by text.
double sqliteReal(Connection::Impl &c, const QString &text) {
  const auto known = c.realLiterals.constFind(text);
  if (known != c.realLiterals.cend()) {
    return *known;
  }
  sqlite3_stmt *st = c.cachedStatement(QStringLiteral("SELECT CAST(?1 AS REAL)"));
  CachedStatementUse use(c, st);
  Connection::Impl::bindSqliteText(st, 1, text, &use.texts);
  if (sqlite3_step(st) != SQLITE_ROW) {
    c.raiseSqlite();
  }
  const double value = sqlite3_column_double(st, 0);
  if (c.realLiterals.size() >= 4096) {
    c.realLiterals.clear();
  }
  c.realLiterals.insert(text, value);
  return value;
}

} // namespace

bool boundWriteOf(Connection::Impl &c, const QString &jetSql, QString *sqliteSql,
                  QList<QVariant> *binds) {
  QString shaped;
  QList<Literal> literals;
  if (!shapeLiterals(jetSql, &shaped, &literals)) {
    return false;
  }
  auto known = c.boundWrites.constFind(shaped);
  if (known == c.boundWrites.cend()) {
    Connection::Impl::BoundShape shape;
    const jet::Translation tr = jet::translate(shaped);
    bool ok = tr.kind == jet::Translation::Statement;
    // Each marker's place in the translation, and its text there.
    QList<QPair<qsizetype, qsizetype>> places; // position, literal
    QList<qsizetype> lengths(literals.size(), 0);
    for (qsizetype k = 0; ok && k < literals.size(); ++k) {
      QString m;
      bool quoted = false;
      switch (literals[k].kind) {
      case Literal::Text:
        m = textMarker(k);
        quoted = true;
        break;
      case Literal::Whole:
        m = wholeMarker(k);
        break;
      case Literal::Decimal:
        m = decimalMarker(k);
        break;
      case Literal::Date: {
        double days = 0;
        ok = jet::parseDateLiteral(dateMarker(k), &days);
        m = jet::dayNumberLiteral(days);
        break;
      }
      }
      const qsizetype at = ok ? findOnce(tr.sql, m, quoted) : -1;
      ok = at >= 0;
      places << qMakePair(at, k);
      lengths[k] = m.size();
    }
    if (ok) {
      // No marker of a text copied or taken apart elsewhere.
      qsizetype texts = 0;
      for (const Literal &l : literals) {
        texts += l.kind == Literal::Text ? 2 : 0;
      }
      ok = tr.sql.count(kMark) == texts;
    }
    if (ok) {
      std::sort(places.begin(), places.end());
      qsizetype from = 0;
      for (const auto &[at, k] : places) {
        shape.sql += QStringView(tr.sql).mid(from, at - from);
        shape.sql += QLatin1Char('?');
        shape.order << int(k);
        from = at + lengths[k];
      }
      shape.sql += QStringView(tr.sql).mid(from);
    }
    // A shape that does not bind is kept too (an empty text), so that it is
    // not translated again.
    if (c.boundWrites.size() >= 256) {
      c.boundWrites.clear();
    }
    known = c.boundWrites.insert(shaped, shape);
  }
  if (known->sql.isEmpty()) {
    return false;
  }
  binds->clear();
  binds->reserve(known->order.size());
  for (const int k : known->order) {
    const Literal &l = literals[k];
    switch (l.kind) {
    case Literal::Text:
      // An empty text is bound as one, never as Null.
      binds->append(QVariant(l.text.isEmpty() ? QStringLiteral("") : l.text));
      break;
    case Literal::Whole:
      binds->append(QVariant(qlonglong(l.whole)));
      break;
    case Literal::Decimal:
      binds->append(QVariant(sqliteReal(c, l.text)));
      break;
    case Literal::Date: {
      // The same dates come again and again (a default date, today).
      auto value = c.dateLiterals.constFind(l.text);
      if (value == c.dateLiterals.cend()) {
        double days = 0;
        if (!jet::parseDateLiteral(l.text, &days)) {
          return false; // the translator's own message, by the literal way
        }
        const QString text = jet::dayNumberLiteral(days);
        bool whole = false;
        const qlonglong day = text.toLongLong(&whole);
        if (c.dateLiterals.size() >= 4096) {
          c.dateLiterals.clear();
        }
        value =
            c.dateLiterals.insert(l.text, whole ? QVariant(day) : QVariant(sqliteReal(c, text)));
      }
      binds->append(*value);
      break;
    }
    }
  }
  *sqliteSql = known->sql;
  return true;
}

} // namespace ado
