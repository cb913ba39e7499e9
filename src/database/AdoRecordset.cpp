// Recordsets: reading all rows with their field types, moving, finding,
// clones, and the keyset write-back with its row locks.

#include "database/AdoInternal.h"

#include "platform/jet/Jet.h"
#include "platform/jet/JetConvert.h"
#include "platform/jet/JetDate.h"
#include "platform/jet/JetText.h"
#include "platform/jet/JetTokenizer.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <QThread>

#include <cmath>
#include <optional>
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

namespace ado {

StatementGuard::~StatementGuard() {
  if (st) {
    sqlite3_finalize(st);
  }
}

int definedSizeOf(int adoType, int declaredSize) {
  switch (adoType) {
  case adSmallInt:
    return 2;
  case adInteger:
  case adSingle:
    return 4;
  case adDouble:
  case adCurrency:
  case adDate:
  case adBigInt:
  case adDBTimeStamp:
    return 8;
  case adBoolean:
    return 2;
  case adTinyInt:
  case adUnsignedTinyInt:
    return 1;
  case adVarWChar:
  case adVarChar:
  case adWChar:
  case adChar:
    return declaredSize > 0 ? declaredSize : 255;
  case adLongVarWChar:
  case adLongVarChar:
    return 536870910;
  case adLongVarBinary:
    return 1073741823;
  default:
    return declaredSize;
  }
}

namespace {

QString latin1Of(const QByteArray &b) { return QString::fromLatin1(b); }

rt::Variant integerVariant(qint64 v) {
  if (v >= INT32_MIN && v <= INT32_MAX) {
    return rt::Variant(int(v));
  }
  return rt::Variant(static_cast<long long>(v));
}

using RawValue = Recordset::RawValue;

// One SQLite value as the field's ADO type reads it, where that needs no
// conversion of a text: a Null, a text, a whole or real number, a Currency.
// readSqlite builds its variant from this, so both always agree.
RawValue rawSqlite(sqlite3_stmt *st, int col, int adoType) {
  RawValue r;
  const int storage = sqlite3_column_type(st, col);
  const auto text = [&] {
    r.kind = RawValue::Text;
    r.utf8 = reinterpret_cast<const char *>(sqlite3_column_text(st, col));
    r.size = sqlite3_column_bytes(st, col);
  };
  if (storage == SQLITE_NULL) {
    r.kind = RawValue::Null;
    return r;
  }
  switch (adoType) {
  case adInteger:
  case adBigInt:
    if (storage == SQLITE_INTEGER) {
      r.kind = RawValue::Whole;
      r.whole = sqlite3_column_int64(st, col);
    }
    return r;
  case adDouble:
    if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT) {
      r.kind = RawValue::Real;
      r.real = sqlite3_column_double(st, col);
    }
    return r;
  case adCurrency:
    if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT) {
      // What rt::CCur makes of the double; one out of its range raises there.
      const double scaled = std::nearbyint(sqlite3_column_double(st, col) * 10000.0);
      if (scaled >= -9.2233720368547758e18 && scaled < 9.2233720368547758e18) {
        r.kind = RawValue::Currency;
        r.whole = std::int64_t(scaled);
      }
    }
    return r;
  case adVarWChar:
  case adLongVarWChar:
    if (storage == SQLITE_TEXT) {
      text();
    }
    return r;
  case adDate:
  case adBoolean:
  case adSmallInt:
  case adUnsignedTinyInt:
  case adSingle:
    return r;
  default:
    break;
  }
  switch (storage) {
  case SQLITE_INTEGER:
    r.kind = RawValue::Whole;
    r.whole = sqlite3_column_int64(st, col);
    break;
  case SQLITE_FLOAT:
    r.kind = RawValue::Real;
    r.real = sqlite3_column_double(st, col);
    break;
  case SQLITE_TEXT:
    text();
    break;
  default:
    break;
  }
  return r;
}

// One SQLite value read as the field's ADO type says.
rt::Variant readSqlite(sqlite3_stmt *st, int col, int adoType) {
  const RawValue raw = rawSqlite(st, col, adoType);
  switch (raw.kind) {
  case RawValue::Null:
    return rt::Variant::null();
  case RawValue::Text:
    return rt::Variant(jet::storedText(raw.utf8, raw.size));
  case RawValue::Whole:
    return integerVariant(raw.whole);
  case RawValue::Real:
    return rt::Variant(raw.real);
  case RawValue::Currency:
    return rt::Variant(rt::Currency::fromScaled(raw.whole));
  case RawValue::Variant:
    break;
  }
  const int storage = sqlite3_column_type(st, col);
  auto text = [&] {
    return jet::storedText(reinterpret_cast<const char *>(sqlite3_column_text(st, col)),
                           sqlite3_column_bytes(st, col));
  };
  auto number = [&]() -> double {
    if (storage == SQLITE_TEXT) {
      double d = 0;
      return jet::readNumber(text(), &d) ? d : 0.0;
    }
    return sqlite3_column_double(st, col);
  };
  switch (adoType) {
  case adDate: {
    if (storage == SQLITE_TEXT) {
      double d = 0;
      if (jet::readDate(text(), &d)) {
        return rt::Variant::fromDate(d);
      }
      return rt::Variant(text());
    }
    return rt::Variant::fromDate(sqlite3_column_double(st, col));
  }
  case adBoolean:
    return rt::Variant(number() != 0.0);
  case adSmallInt:
    return rt::Variant(std::int16_t(std::llround(number())));
  case adUnsignedTinyInt:
    return rt::Variant(std::uint8_t(std::llround(number())));
  case adInteger:
  case adBigInt:
    if (storage == SQLITE_INTEGER) {
      return integerVariant(sqlite3_column_int64(st, col));
    }
    return integerVariant(std::llround(number()));
  case adSingle:
    return rt::Variant(float(number()));
  case adDouble:
    return rt::Variant(number());
  case adCurrency:
    return rt::Variant(rt::CCur(rt::Variant(number())));
  case adVarWChar:
  case adLongVarWChar:
    if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT) {
      return rt::Variant(jet::numberText(sqlite3_column_double(st, col)));
    }
    if (storage == SQLITE_BLOB) {
      break;
    }
    return rt::Variant(text());
  default:
    break;
  }
  switch (storage) {
  case SQLITE_INTEGER:
    return integerVariant(sqlite3_column_int64(st, col));
  case SQLITE_FLOAT:
    return rt::Variant(sqlite3_column_double(st, col));
  case SQLITE_BLOB:
    return rt::Variant(latin1Of(QByteArray(static_cast<const char *>(sqlite3_column_blob(st, col)),
                                           sqlite3_column_bytes(st, col))));
  default:
    return rt::Variant(text());
  }
}

int typeOfStorage(int storage) {
  switch (storage) {
  case SQLITE_INTEGER:
    return adInteger;
  case SQLITE_FLOAT:
    return adDouble;
  case SQLITE_BLOB:
    return adLongVarBinary;
  default:
    return adVarWChar;
  }
}

// --- The types of Jet expressions, from their text.

int typeOfFunction(const QString &name) {
  const QString n = name.toUpper();
  static const QHash<QString, int> types = {
      {QStringLiteral("NOW"), adDate},        {QStringLiteral("DATE"), adDate},
      {QStringLiteral("TIME"), adDate},       {QStringLiteral("CDATE"), adDate},
      {QStringLiteral("CVDATE"), adDate},     {QStringLiteral("DATEVALUE"), adDate},
      {QStringLiteral("TIMEVALUE"), adDate},  {QStringLiteral("DATESERIAL"), adDate},
      {QStringLiteral("TIMESERIAL"), adDate}, {QStringLiteral("DATEADD"), adDate},
      {QStringLiteral("COUNT"), adInteger},   {QStringLiteral("CLNG"), adInteger},
      {QStringLiteral("LEN"), adInteger},     {QStringLiteral("INSTR"), adInteger},
      {QStringLiteral("ASC"), adInteger},     {QStringLiteral("YEAR"), adInteger},
      {QStringLiteral("MONTH"), adInteger},   {QStringLiteral("DAY"), adInteger},
      {QStringLiteral("HOUR"), adInteger},    {QStringLiteral("MINUTE"), adInteger},
      {QStringLiteral("SECOND"), adInteger},  {QStringLiteral("WEEKDAY"), adInteger},
      {QStringLiteral("DATEDIFF"), adInteger}, {QStringLiteral("CINT"), adSmallInt},
      {QStringLiteral("CBYTE"), adUnsignedTinyInt}, {QStringLiteral("CDBL"), adDouble},
      {QStringLiteral("VAL"), adDouble},      {QStringLiteral("AVG"), adDouble},
      {QStringLiteral("CSNG"), adSingle},     {QStringLiteral("CCUR"), adCurrency},
      {QStringLiteral("CBOOL"), adBoolean},   {QStringLiteral("ISNULL"), adBoolean},
      {QStringLiteral("ISDATE"), adBoolean},  {QStringLiteral("ISNUMERIC"), adBoolean},
      {QStringLiteral("CSTR"), adVarWChar},   {QStringLiteral("LEFT"), adVarWChar},
      {QStringLiteral("RIGHT"), adVarWChar},  {QStringLiteral("MID"), adVarWChar},
      {QStringLiteral("UCASE"), adVarWChar},  {QStringLiteral("LCASE"), adVarWChar},
      {QStringLiteral("TRIM"), adVarWChar},   {QStringLiteral("LTRIM"), adVarWChar},
      {QStringLiteral("RTRIM"), adVarWChar},  {QStringLiteral("CHR"), adVarWChar},
      {QStringLiteral("CHRW"), adVarWChar},   {QStringLiteral("FORMAT"), adVarWChar},
      {QStringLiteral("SPACE"), adVarWChar},  {QStringLiteral("STRING"), adVarWChar},
      {QStringLiteral("STR"), adVarWChar},
  };
  return types.value(n, 0);
}

// The type of the expression tokens [from, to).
int typeOfTokens(const QList<jet::Token> &t, int from, int to);

// The arguments of a call whose "(" is at open: [start, end) pairs.
QList<QPair<int, int>> callArguments(const QList<jet::Token> &t, int open, int to) {
  QList<QPair<int, int>> args;
  int depth = 0;
  int start = open + 1;
  for (int i = open; i < to; ++i) {
    if (t[i].isOp("(")) {
      ++depth;
    } else if (t[i].isOp(")")) {
      if (--depth == 0) {
        args << qMakePair(start, i);
        break;
      }
    } else if (t[i].isOp(",") && depth == 1) {
      args << qMakePair(start, i);
      start = i + 1;
    }
  }
  return args;
}

bool hasTopLevel(const QList<jet::Token> &t, int from, int to, const char *op) {
  int depth = 0;
  for (int i = from; i < to; ++i) {
    if (t[i].isOp("(")) {
      ++depth;
    } else if (t[i].isOp(")")) {
      --depth;
    } else if (depth == 0 && (t[i].isOp(op) || t[i].isWord(op))) {
      return true;
    }
  }
  return false;
}

int typeOfTokens(const QList<jet::Token> &t, int from, int to) {
  if (from >= to) {
    return 0;
  }
  if (hasTopLevel(t, from, to, "&")) {
    return adVarWChar;
  }
  for (const char *op : {"=", "<>", "<", ">", "<=", ">=", "LIKE", "AND", "OR", "NOT", "IS"}) {
    if (hasTopLevel(t, from, to, op)) {
      return adBoolean;
    }
  }
  const jet::Token &first = t[from];
  if (to - from == 1) {
    switch (first.kind) {
    case jet::Token::String:
      return adVarWChar;
    case jet::Token::Number:
      return first.value.contains(QLatin1Char('.')) ? adDouble : adInteger;
    case jet::Token::Date:
      return adDate;
    case jet::Token::Identity:
      return adInteger;
    default:
      return 0;
    }
  }
  if (first.kind == jet::Token::Name && from + 1 < to && t[from + 1].isOp("(")) {
    const QString name = first.value.toUpper();
    const QList<QPair<int, int>> args = callArguments(t, from + 1, to);
    if (name == QLatin1String("IIF") && args.size() == 3) {
      const int a = typeOfTokens(t, args[1].first, args[1].second);
      return a ? a : typeOfTokens(t, args[2].first, args[2].second);
    }
    if ((name == QLatin1String("CHOOSE") || name == QLatin1String("SWITCH")) && args.size() >= 2) {
      return typeOfTokens(t, args[1].first, args[1].second);
    }
    if (name == QLatin1String("NZ") && !args.isEmpty()) {
      return typeOfTokens(t, args[0].first, args[0].second);
    }
    if ((name == QLatin1String("INT") || name == QLatin1String("FIX") || name == QLatin1String("ABS") ||
         name == QLatin1String("ROUND")) &&
        !args.isEmpty()) {
      const int a = typeOfTokens(t, args[0].first, args[0].second);
      return a ? a : adDouble;
    }
    return typeOfFunction(name);
  }
  if (first.isOp("(")) {
    const QList<QPair<int, int>> args = callArguments(t, from, to);
    if (args.size() == 1 && args[0].second == to - 1) {
      return typeOfTokens(t, args[0].first, args[0].second);
    }
  }
  if (first.isOp("-") && to - from == 2 && t[from + 1].kind == jet::Token::Number) {
    return t[from + 1].value.contains(QLatin1Char('.')) ? adDouble : adInteger;
  }
  return 0;
}

// The top-level FROM table of a single-table SELECT; empty otherwise.
QString singleTableOf(const QString &sql) {
  QList<jet::Token> t;
  QString error;
  // Server texts can hold back-quoted names that the Jet tokenizer refuses;
  // brackets stand in for them here.
  QString text = sql;
  bool inQuote = false;
  for (int i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('\'')) {
      inQuote = !inQuote;
    } else if (!inQuote && text[i] == QLatin1Char('`')) {
      int j = text.indexOf(QLatin1Char('`'), i + 1);
      if (j < 0) {
        break;
      }
      text[i] = QLatin1Char('[');
      text[j] = QLatin1Char(']');
      i = j;
    }
  }
  if (!jet::tokenize(text, &t, &error)) {
    return QString();
  }
  int depth = 0;
  for (int i = 0; i < t.size(); ++i) {
    if (t[i].isOp("(")) {
      ++depth;
    } else if (t[i].isOp(")")) {
      --depth;
    } else if (depth == 0 && t[i].isWord("FROM")) {
      int j = i + 1;
      if (j >= t.size() || (t[j].kind != jet::Token::Name && t[j].kind != jet::Token::Bracket)) {
        return QString();
      }
      QString name = t[j].value;
      ++j;
      // dbo.[Table] and database.table: the last part names the table.
      while (j + 1 < t.size() && t[j].isOp(".")) {
        name = t[j + 1].value;
        j += 2;
      }
      if (j < t.size() && t[j].kind == jet::Token::Name && !t[j].isWord("WHERE") && !t[j].isWord("ORDER") &&
          !t[j].isWord("GROUP") && !t[j].isWord("WITH") && !t[j].isWord("FOR") && !t[j].isWord("LIMIT")) {
        if (t[j].isWord("AS")) {
          j += 2;
        } else {
          ++j; // an alias
        }
      }
      if (j < t.size() && t[j].kind != jet::Token::End && !t[j].isWord("WHERE") && !t[j].isWord("ORDER") &&
          !t[j].isWord("GROUP") && !t[j].isWord("WITH") && !t[j].isWord("FOR") && !t[j].isWord("LIMIT") &&
          !t[j].isOp(";")) {
        return QString(); // a join or a second table
      }
      return name;
    }
  }
  return QString();
}

QString quoteName(const QString &name, int format) {
  switch (format) {
  case 1:
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
  case 3:
    return QLatin1Char('`') + QString(name).replace(QLatin1Char('`'), QStringLiteral("``")) + QLatin1Char('`');
  default:
    return QLatin1Char('[') + QString(name).replace(QLatin1Char(']'), QStringLiteral("]]")) + QLatin1Char(']');
  }
}

// The text of a row's key for the lock file: numbers in one form, texts
// without case (Jet compares keys without case).
QString lockKeyText(const QList<rt::Variant> &values) {
  QStringList parts;
  for (const rt::Variant &v : values) {
    if (v.isNull() || v.isEmpty()) {
      parts << QStringLiteral("\x01");
    } else if (v.isNumber() || v.isBoolean() || v.isDate()) {
      parts << QString::number(rt::CDbl(v), 'g', 17);
    } else {
      parts << rt::TextOf(v).toUpper();
    }
  }
  return parts.join(QChar(0x1f));
}

void whereOfRow(const RecordsetData &data, int index, const QList<rt::Variant> &row, int format,
                QStringList *where, QList<QVariant> *binds);
QList<rt::Variant> keyOfRow(const RecordsetData &data, int index, const QList<rt::Variant> &row);

void wait(int ms) {
  if (ms > 0) {
    QThread::msleep(ulong(ms));
  }
}

QString odbcColumnText(SQLHSTMT stmt, int column, SQLUSMALLINT field) {
  SQLWCHAR buffer[512];
  SQLSMALLINT length = 0;
  if (!SQL_SUCCEEDED(SQLColAttributeW(stmt, SQLUSMALLINT(column + 1), field, buffer, sizeof buffer, &length,
                                      nullptr))) {
    return QString();
  }
  return QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer),
                            qMin<qsizetype>(length / qsizetype(sizeof(SQLWCHAR)), 511));
}

bool isOdbcTextType(int adoType) {
  return adoType == adChar || adoType == adWChar || adoType == adVarChar ||
         adoType == adLongVarChar || adoType == adVarWChar || adoType == adLongVarWChar;
}

// The current row's value of a text column, read from the driver as UTF-16
// and kept as it comes. Qt's ODBC driver turns each piece it reads with
// QString::fromUtf16, which takes a leading U+FEFF for a byte order mark and
// drops it: a stored text that begins with one (or a long text with one at
// the start of a piece) would lose it. Called before Qt reads the column;
// nothing when the driver gives nothing (then Qt's value stands).
std::optional<QVariant> odbcText(SQLHSTMT stmt, int column) {
  constexpr qsizetype kRoom = 4096; // characters a piece, the terminator besides
  SQLWCHAR buffer[kRoom + 1];
  QString text = QStringLiteral("");
  for (bool first = true;; first = false) {
    SQLLEN length = 0;
    const SQLRETURN r = SQLGetData(stmt, SQLUSMALLINT(column + 1), SQL_C_WCHAR, buffer,
                                   SQLLEN(sizeof buffer), &length);
    if (r == SQL_NO_DATA) {
      return first ? std::nullopt : std::optional<QVariant>(QVariant(text));
    }
    if (!SQL_SUCCEEDED(r)) {
      return std::nullopt;
    }
    if (length == SQL_NULL_DATA) {
      return QVariant(QMetaType(QMetaType::QString));
    }
    const bool more = length == SQL_NO_TOTAL || length / qsizetype(sizeof(SQLWCHAR)) > kRoom;
    const qsizetype got = more ? kRoom : qsizetype(length / qsizetype(sizeof(SQLWCHAR)));
    text.append(reinterpret_cast<const QChar *>(buffer), got);
    if (!more) {
      return QVariant(text);
    }
  }
}

} // namespace

// --- Conversions -------------------------------------------------------------

int adoTypeOfOdbc(int sqlType, int columnSize, int *definedSize) {
  int type = adVarWChar;
  switch (sqlType) {
  case SQL_SMALLINT:
    type = adSmallInt;
    break;
  case SQL_INTEGER:
    type = adInteger;
    break;
  case SQL_TINYINT:
    type = adTinyInt;
    break;
  case SQL_BIGINT:
    type = adBigInt;
    break;
  case SQL_BIT:
    type = adBoolean;
    break;
  case SQL_REAL:
    type = adSingle;
    break;
  case SQL_FLOAT:
  case SQL_DOUBLE:
    type = adDouble;
    break;
  case SQL_DECIMAL:
  case SQL_NUMERIC:
    type = adNumeric;
    break;
  case SQL_TYPE_DATE:
  case SQL_DATE:
    type = adDBDate;
    break;
  case SQL_TYPE_TIME:
  case SQL_TIME:
    type = adDBTime;
    break;
  case SQL_TYPE_TIMESTAMP:
  case SQL_TIMESTAMP:
    type = adDBTimeStamp;
    break;
  case SQL_CHAR:
    type = adChar;
    break;
  case SQL_WCHAR:
    type = adWChar;
    break;
  case SQL_VARCHAR:
    type = adVarChar;
    break;
  case SQL_WVARCHAR:
    type = adVarWChar;
    break;
  case SQL_LONGVARCHAR:
    type = adLongVarChar;
    break;
  case SQL_WLONGVARCHAR:
    type = adLongVarWChar;
    break;
  case SQL_BINARY:
    type = adBinary;
    break;
  case SQL_VARBINARY:
    type = adVarBinary;
    break;
  case SQL_LONGVARBINARY:
    type = adLongVarBinary;
    break;
  default:
    break;
  }
  // The drivers report long texts as variable texts of a huge size.
  if ((type == adVarWChar || type == adVarChar) && columnSize > 8000) {
    type = type == adVarWChar ? adLongVarWChar : adLongVarChar;
  }
  if (type == adVarBinary && columnSize > 8000) {
    type = adLongVarBinary;
  }
  if (definedSize) {
    *definedSize = definedSizeOf(type, columnSize);
    if (type == adNumeric || type == adLongVarWChar || type == adLongVarChar || type == adLongVarBinary) {
      *definedSize = columnSize > 0 ? columnSize : *definedSize;
    }
  }
  return type;
}

rt::Variant fromQVariant(const QVariant &v, int adoType) {
  if (!v.isValid() || v.isNull()) {
    return rt::Variant::null();
  }
  switch (adoType) {
  case adDate:
  case adDBDate:
  case adDBTime:
  case adDBTimeStamp: {
    if (v.typeId() == QMetaType::QDate) {
      return rt::Variant::fromDate(jet::toDayNumber(v.toDate()));
    }
    if (v.typeId() == QMetaType::QTime) {
      return rt::Variant::fromDate(jet::toDayNumber(QDate(1899, 12, 30), v.toTime()));
    }
    const QDateTime dt = v.toDateTime();
    if (dt.isValid()) {
      return rt::Variant::fromDate(jet::toDayNumber(dt));
    }
    return rt::Variant(v.toString());
  }
  case adBoolean:
    return rt::Variant(v.toLongLong() != 0 || v.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);
  case adSmallInt:
  case adTinyInt:
    return rt::Variant(std::int16_t(v.toInt()));
  case adUnsignedTinyInt:
    return rt::Variant(std::uint8_t(v.toUInt()));
  case adInteger:
  case adBigInt:
    return integerVariant(v.toLongLong());
  case adSingle:
    return rt::Variant(v.toFloat());
  case adDouble:
    return rt::Variant(v.toDouble());
  case adCurrency:
    return rt::Variant(rt::CCur(rt::Variant(v.toDouble())));
  case adNumeric:
  case adDecimal: {
    rt::Decimal d;
    if (rt::Decimal::parse(v.toString(), &d)) {
      return rt::Variant(d);
    }
    return rt::Variant(v.toDouble());
  }
  case adBinary:
  case adVarBinary:
  case adLongVarBinary:
    return rt::Variant(latin1Of(v.toByteArray()));
  default:
    if (v.typeId() == QMetaType::QByteArray) {
      const QByteArray bytes = v.toByteArray();
      return rt::Variant(jet::storedText(bytes.constData(), bytes.size()));
    }
    return rt::Variant(v.toString());
  }
}

// A value to bind for a column of the type; raises for a text longer than
// the column's defined size, as Jet refuses it.
QVariant toBindValue(const rt::Variant &v, int adoType, int definedSize, int format) {
  if (v.isNull() || v.isEmpty()) {
    if (adoType == adVarWChar && v.isEmpty() && format != 1) {
      return QVariant(QMetaType(QMetaType::QString));
    }
    return format == 1 ? QVariant() : QVariant(QMetaType(QMetaType::QString));
  }
  switch (adoType) {
  case adDate:
  case adDBDate:
  case adDBTime:
  case adDBTimeStamp: {
    const double days = v.isDate() || v.isNumber() ? rt::CDbl(v) : rt::CDate(v);
    if (format == 1) {
      return QVariant(days);
    }
    return QVariant(jet::fromDayNumber(days));
  }
  case adBoolean: {
    const bool b = rt::CBool(v);
    return format == 1 ? QVariant(b ? -1 : 0) : QVariant(b ? 1 : 0);
  }
  case adSmallInt:
  case adTinyInt:
  case adUnsignedTinyInt:
  case adInteger:
    return QVariant(qlonglong(rt::CLng(v)));
  case adBigInt:
    return QVariant(qlonglong(std::llround(rt::CDbl(v))));
  case adSingle:
    return QVariant(double(rt::CSng(v)));
  case adDouble:
    return QVariant(rt::CDbl(v));
  case adCurrency:
    return QVariant(double(rt::CCur(v).scaled) / 10000.0);
  case adNumeric:
  case adDecimal:
    return format == 1 ? QVariant(rt::CDbl(v)) : QVariant(rt::CDec(v).toString());
  case adBinary:
  case adVarBinary:
  case adLongVarBinary:
    return QVariant(rt::TextOf(v).toLatin1());
  default: {
    const QString s = v.isString() ? v.stringValue() : rt::CStr(v);
    if ((adoType == adVarWChar || adoType == adVarChar) && definedSize > 0 && s.size() > definedSize) {
      raise(ErrFieldTooSmall, QString::fromLatin1(kFieldTooSmallText));
    }
    return QVariant(s);
  }
  }
}

QList<int> jetExpressionTypes(const QString &jetSql) {
  QList<int> types;
  QList<jet::Token> t;
  QString error;
  if (!jet::tokenize(jetSql, &t, &error) || t.isEmpty() || !t[0].isWord("SELECT")) {
    return types;
  }
  int i = 1;
  if (i < t.size() && (t[i].isWord("DISTINCT") || t[i].isWord("DISTINCTROW"))) {
    ++i;
  }
  if (i + 1 < t.size() && t[i].isWord("TOP")) {
    i += 2;
    if (i < t.size() && t[i].isWord("PERCENT")) {
      ++i;
    }
  }
  int depth = 0;
  int start = i;
  for (; i < t.size(); ++i) {
    const jet::Token &k = t[i];
    const bool endOfList = depth == 0 && (k.isWord("FROM") || k.kind == jet::Token::End || k.isOp(";"));
    if (k.isOp("(")) {
      ++depth;
    } else if (k.isOp(")")) {
      --depth;
    }
    if ((depth == 0 && k.isOp(",")) || endOfList) {
      int end = i;
      // "expr AS alias" and "expr alias": the alias is no part of the type.
      if (end - start >= 3 && t[end - 2].isWord("AS")) {
        end -= 2;
      }
      types << typeOfTokens(t, start, end);
      start = i + 1;
      if (endOfList) {
        break;
      }
    }
  }
  return types;
}

// --- Reading ---------------------------------------------------------------

namespace {

// A select that differs from earlier ones only in the texts its WHERE
// compares with (a look-up by key, one for every record of an import) is
// translated and prepared once: those texts go to SQLite as bound values,
// which compare exactly as the literals do. Each text is stood in for by a
// marker literal while translating, and the marker must come out of the
// translation unchanged, once; otherwise (and for texts before the WHERE,
// which name result columns, and texts joined by "+" or "&", which the
// translator folds into one) the statement keeps its literals.
const QChar kTextMark(1);

void addTextMark(QString *shaped, qsizetype n) {
  shaped->append(QLatin1Char('\''));
  shaped->append(kTextMark);
  if (n < 10) {
    shaped->append(QLatin1Char(char('0' + n)));
  } else {
    shaped->append(QString::number(n));
  }
  shaped->append(kTextMark);
  shaped->append(QLatin1Char('\''));
}

// The statement's text with those WHERE texts stood in for (*shaped) and
// the texts; *order: which text each marker of the SQLite text takes.
bool bindWhereTexts(const QString &jetSql, QString *sqliteSql, QList<QVariant> *values,
                    QString *shaped, QList<int> *order) {
  const QChar mark = kTextMark;
  if (jetSql.contains(mark)) {
    return false;
  }
  QList<jet::Token> t;
  QString error;
  if (!jet::tokenize(jetSql, &t, &error) || t.size() < 2 || !t[0].isWord("SELECT")) {
    return false;
  }
  int where = -1;
  int depth = 0;
  for (int i = 0; i < t.size(); ++i) {
    if (t[i].isOp("?")) {
      return false;
    }
    if (t[i].isOp("(")) {
      ++depth;
    } else if (t[i].isOp(")")) {
      --depth;
    } else if (where < 0 && depth == 0 && t[i].isWord("WHERE")) {
      where = i;
    }
  }
  if (where < 0) {
    return false;
  }
  const auto joins = [](const jet::Token &k) { return k.isOp("+") || k.isOp("&"); };
  shaped->clear();
  int copied = 0;
  QList<QVariant> texts;
  for (int i = where + 1; i + 1 < t.size(); ++i) {
    const jet::Token &k = t[i];
    if (k.kind != jet::Token::String || joins(t[i - 1]) || joins(t[i + 1])) {
      continue;
    }
    // The literal's end: its closing quote (a doubled quote is one of its
    // characters).
    const QChar quote = jetSql.at(k.pos);
    int end = k.pos + 1;
    while (end < jetSql.size()) {
      if (jetSql.at(end) == quote) {
        if (end + 1 < jetSql.size() && jetSql.at(end + 1) == quote) {
          end += 2;
          continue;
        }
        break;
      }
      ++end;
    }
    if (end >= jetSql.size()) {
      return false;
    }
    *shaped += QStringView(jetSql).mid(copied, k.pos - copied);
    addTextMark(shaped, texts.size());
    copied = end + 1;
    // An empty text is bound as one, never as Null.
    texts << QVariant(k.value.isEmpty() ? QStringLiteral("") : k.value);
  }
  if (texts.isEmpty()) {
    return false;
  }
  *shaped += QStringView(jetSql).mid(copied);
  const jet::Translation tr = jet::translate(*shaped);
  if (tr.kind != jet::Translation::Statement) {
    return false;
  }
  const QString &out = tr.sql;
  QString result;
  QList<bool> seen(texts.size(), false);
  values->clear();
  order->clear();
  int from = 0;
  for (int at = out.indexOf(mark); at >= 0; at = out.indexOf(mark, from)) {
    const int close = out.indexOf(mark, at + 1);
    bool ok = false;
    const int n = close > at ? QStringView(out).mid(at + 1, close - at - 1).toInt(&ok) : -1;
    if (!ok || n < 0 || n >= texts.size() || seen[n] || at < 1 || out.at(at - 1) != u'\'' ||
        close + 1 >= out.size() || out.at(close + 1) != u'\'' ||
        (at >= 2 && out.at(at - 2) == u'\'') ||
        (close + 2 < out.size() && out.at(close + 2) == u'\'')) {
      return false;
    }
    seen[n] = true;
    result += QStringView(out).mid(from, at - 1 - from);
    result += QLatin1Char('?');
    *values << texts[n];
    *order << n;
    from = close + 2;
  }
  if (values->size() != texts.size()) {
    return false;
  }
  result += QStringView(out).mid(from);
  *sqliteSql = result;
  return true;
}

// The stood-in text and the WHERE texts of bindWhereTexts found in one pass
// over the characters, without the Jet tokens: it reads literals, bracketed
// names and dates as the tokenizer does, so that a text of a shape the full
// way has bound before (see readJet) differs from it only in those texts.
// False for texts the tokenizer would refuse inside a literal (half a
// surrogate pair).
bool shapeWhereTexts(const QString &sql, QString *shaped, QList<QString> *texts) {
  shaped->clear();
  shaped->reserve(sql.size());
  texts->clear();
  const qsizetype n = sql.size();
  const QChar *c = sql.constData();
  const auto previousChar = [&](qsizetype i) {
    while (i > 0 && c[i - 1].isSpace()) {
      --i;
    }
    return i > 0 ? c[i - 1] : QChar();
  };
  const auto nextChar = [&](qsizetype i) {
    while (i < n && c[i].isSpace()) {
      ++i;
    }
    return i < n ? c[i] : QChar();
  };
  const auto joins = [](QChar k) { return k == u'+' || k == u'&'; };
  bool afterWhere = false;
  int depth = 0;
  qsizetype copied = 0;
  qsizetype i = 0;
  while (i < n) {
    const QChar ch = c[i];
    if (ch == kTextMark) {
      return false;
    }
    if (ch == u'\'' || ch == u'"') {
      const qsizetype start = i;
      QString value;
      if (!readQuotedText(sql, kTextMark, &i, &value)) {
        return false;
      }
      if (afterWhere && !joins(previousChar(start)) && !joins(nextChar(i))) {
        *shaped += QStringView(sql).mid(copied, start - copied);
        addTextMark(shaped, texts->size());
        copied = i;
        *texts << value;
      }
      continue;
    }
    if (ch == u'[' || ch == u'#') {
      const qsizetype close = sql.indexOf(ch == u'[' ? u']' : u'#', i + 1);
      if (close < 0) {
        return false;
      }
      i = close + 1;
      continue;
    }
    if (ch == u'(') {
      ++depth;
    } else if (ch == u')') {
      --depth;
    } else if (ch.isLetter() || ch == u'_') {
      const qsizetype start = i;
      while (i < n && (c[i].isLetterOrNumber() || c[i] == u'_' || c[i] == u'$')) {
        ++i;
      }
      if (!afterWhere && depth == 0 &&
          QStringView(sql).mid(start, i - start).compare(QLatin1String("WHERE"),
                                                         Qt::CaseInsensitive) == 0) {
        afterWhere = true;
      }
      continue;
    }
    ++i;
  }
  if (texts->isEmpty()) {
    return false;
  }
  *shaped += QStringView(sql).mid(copied);
  return true;
}

// The SQLite text of a Jet select and the values bound to it.
void sqliteTextOf(Connection::Impl &c, const QString &sql, QString *text, QList<QVariant> *binds) {
  // A look-up of a shape bound before: its texts found in one pass. The
  // shape is kept only where the one pass and the tokens agreed on it.
  QString quickShape;
  QList<QString> quickTexts;
  const bool quick = shapeWhereTexts(sql, &quickShape, &quickTexts);
  if (quick) {
    const auto known = c.boundShapes.constFind(quickShape);
    if (known != c.boundShapes.cend()) {
      *text = known->sql;
      binds->clear();
      binds->reserve(known->order.size());
      for (const int n : known->order) {
        binds->append(QVariant(quickTexts[n].isEmpty() ? QStringLiteral("") : quickTexts[n]));
      }
      return;
    }
  }
  QString shaped;
  QList<int> order;
  if (bindWhereTexts(sql, text, binds, &shaped, &order)) {
    bool agree = quick && quickShape == shaped && quickTexts.size() == binds->size();
    for (qsizetype j = 0; agree && j < binds->size(); ++j) {
      agree = binds->at(j).toString() == quickTexts[order[j]];
    }
    if (agree) {
      // Enough for the look-ups of the imports that run together.
      if (c.boundShapes.size() >= 256) {
        c.boundShapes.clear();
      }
      c.boundShapes.insert(shaped, {*text, order});
    }
    return;
  }
  const jet::Translation tr = jet::translate(sql);
  if (tr.kind == jet::Translation::Error) {
    raise(ErrSyntax, tr.error);
  }
  *text = tr.sql;
  binds->clear();
}

// A new plan for the statement's rows, with the columns that keep a text as
// it is written (SQLite's text affinity: a declared type naming CHAR, CLOB
// or TEXT).
std::shared_ptr<KeysetPlan> newKeysetPlan(sqlite3_stmt *st, int columns) {
  auto plan = std::make_shared<KeysetPlan>();
  for (int i = 0; i < columns; ++i) {
    const QByteArray decl = QByteArray(sqlite3_column_decltype(st, i)).toUpper();
    plan->textColumns << (decl.contains("CHAR") || decl.contains("CLOB") || decl.contains("TEXT"));
  }
  return plan;
}

// The fields of a Jet select whose first step has been taken (a schema
// change since the statement's last use re-prepares it there): from the
// statement's cache entry when its shape is known, else worked out from
// the statement and the Jet text. *unknown: the fields whose type their
// first value tells.
void jetFields(Connection::Impl &c, const QString &sql, const QString &text, sqlite3_stmt *st,
               RecordsetData &data, QList<bool> *unknown) {
  Connection::Impl::Prepared *const kept = c.cachedEntry(text, st);
  const int reprepared = sqlite3_stmt_status(st, SQLITE_STMTSTATUS_REPREPARE, 0);
  const int columns = sqlite3_column_count(st);
  if (kept && kept->shaped && kept->reprepared == reprepared && kept->fields.size() == columns) {
    data.fields = kept->fields;
    *unknown = kept->unknown;
    if (!kept->keyset) {
      kept->keyset = newKeysetPlan(st, columns);
    }
    data.plan = kept->keyset;
    return;
  }
  const QList<int> expressionTypes = jetExpressionTypes(sql);
  for (int i = 0; i < columns; ++i) {
    FieldInfo f;
    f.name = QString::fromUtf8(sqlite3_column_name(st, i));
    const char *decl = sqlite3_column_decltype(st, i);
    const char *table = sqlite3_column_table_name(st, i);
    const char *origin = sqlite3_column_origin_name(st, i);
    int size = 0;
    int type = decl ? jet::adoTypeOfDeclared(QString::fromUtf8(decl), &size) : 0;
    if (table && origin) {
      f.baseTable = QString::fromUtf8(table);
      f.baseColumn = QString::fromUtf8(origin);
      int autoinc = 0;
      if (sqlite3_table_column_metadata(c.handle, nullptr, table, origin, nullptr, nullptr, nullptr,
                                        nullptr, &autoinc) == SQLITE_OK) {
        f.autoIncrement = autoinc != 0;
      }
    }
    if (type == 0 && i < expressionTypes.size()) {
      type = expressionTypes[i];
    }
    *unknown << (type == 0);
    f.type = type == 0 ? adVarWChar : type;
    f.definedSize = definedSizeOf(f.type, size);
    data.fields << f;
  }
  if (kept) {
    kept->shaped = true;
    kept->reprepared = reprepared;
    kept->fields = data.fields;
    kept->unknown = *unknown;
    kept->keyset = newKeysetPlan(st, columns);
    data.plan = kept->keyset;
  }
}

// The types of the fields still open, from the statement's current row:
// an expression the text did not tell, its first value does.
void noteFieldTypes(sqlite3_stmt *st, RecordsetData &data, QList<bool> &unknown) {
  for (int i = 0; i < unknown.size(); ++i) {
    if (std::as_const(unknown)[i]) {
      const int storage = sqlite3_column_type(st, i);
      if (storage != SQLITE_NULL) {
        unknown[i] = false;
        data.fields[i].type = typeOfStorage(storage);
        data.fields[i].definedSize = definedSizeOf(data.fields[i].type, 0);
      }
    }
  }
}

// The statement's current row into *row (its values replaced in place).
void readJetRow(sqlite3_stmt *st, RecordsetData &data, QList<bool> &unknown,
                QList<rt::Variant> *row) {
  noteFieldTypes(st, data, unknown);
  const int columns = int(data.fields.size());
  row->resize(columns);
  for (int i = 0; i < columns; ++i) {
    (*row)[i] = readSqlite(st, i, std::as_const(data.fields)[i].type);
  }
}

// The cached statement of a Jet select, its SQLite text and the values to
// bind to it; raises for a text SQLite refuses.
sqlite3_stmt *preparedSelect(Connection::Impl &c, const QString &sql, QString *text,
                             QList<QVariant> *binds) {
  sqliteTextOf(c, sql, text, binds);
  sqlite3_stmt *st = c.cachedStatement(*text);
  if (!st) {
    raise(ErrSyntax, QStringLiteral("Invalid SQL statement."));
  }
  return st;
}

void readJet(Connection::Impl &c, const QString &sql, RecordsetData &data) {
  QString text;
  QList<QVariant> binds;
  sqlite3_stmt *st = preparedSelect(c, sql, &text, &binds);
  CachedStatementUse guard(c, st);
  Connection::Impl::bindSqlite(st, binds, &guard.texts);
  int rc = sqlite3_step(st);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
    // Before the fields are looked up, whose statements would replace the
    // error (a read that must write out a page fails on a full disk too).
    c.raiseSqlite();
  }
  QList<bool> unknown;
  jetFields(c, sql, text, st, data, &unknown);
  for (; rc == SQLITE_ROW; rc = sqlite3_step(st)) {
    QList<rt::Variant> row;
    readJetRow(st, data, unknown, &row);
    data.rows << row;
  }
  if (rc != SQLITE_DONE) {
    c.raiseSqlite();
  }
}

// The table of a select that reads every row of one table, each once:
// plain columns (names, "*", table.column) from one table, at most an
// ORDER BY of plain columns; empty for anything else (a condition, a
// join, DISTINCT, TOP, a group, an expression, which an aggregate could be).
QString wholeTableOf(const QString &jetSql) {
  QList<jet::Token> t;
  QString error;
  if (!jet::tokenize(jetSql, &t, &error) || t.size() < 5 || !t[0].isWord("SELECT")) {
    return QString();
  }
  const auto plain = [](const jet::Token &k) {
    return (k.kind == jet::Token::Name || k.kind == jet::Token::Bracket) && !k.isWord("DISTINCT") &&
           !k.isWord("DISTINCTROW") && !k.isWord("TOP") && !k.isWord("AS") && !k.isWord("FROM");
  };
  int i = 1;
  for (; i < t.size() && !t[i].isWord("FROM"); ++i) {
    if (!plain(t[i]) && !t[i].isOp(",") && !t[i].isOp(".") && !t[i].isOp("*")) {
      return QString();
    }
  }
  if (i + 1 >= t.size() ||
      (t[i + 1].kind != jet::Token::Name && t[i + 1].kind != jet::Token::Bracket)) {
    return QString();
  }
  const QString table = t[i + 1].value;
  i += 2;
  if (i + 1 < t.size() && t[i].isWord("ORDER") && t[i + 1].isWord("BY")) {
    for (i += 2; i < t.size() && t[i].kind != jet::Token::End; ++i) {
      if (!(plain(t[i]) || t[i].isOp(",") || t[i].isOp("."))) {
        return QString();
      }
    }
  }
  if (i < t.size() && t[i].isOp(";")) {
    ++i;
  }
  return i < t.size() && t[i].kind == jet::Token::End ? table : QString();
}

// The rows of an SQLite select counted with its bindings, while the
// select itself holds its first row (one read: the count is of the same
// rows): by COUNT(*) over it, or, where SQLite refuses that text, by
// stepping a second copy of the statement.
int countRows(Connection::Impl &c, const QString &jetSql, const QString &text,
              const QList<QVariant> &binds) {
  QString inner = text;
  while (!inner.isEmpty() && (inner.back().isSpace() || inner.back() == u';')) {
    inner.chop(1);
  }
  auto stepAll = [&](sqlite3_stmt *st, bool counted) -> qint64 {
    qint64 n = 0;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      n = counted ? sqlite3_column_int64(st, 0) : n + 1;
    }
    if (rc != SQLITE_DONE) {
      c.raiseSqlite();
    }
    return n;
  };
  sqlite3_stmt *st = nullptr;
  // A whole table is counted by its own count, which SQLite answers from the
  // table's pages without reading its rows.
  const QString table = wholeTableOf(jetSql);
  const QByteArray count =
      (table.isEmpty() ? QStringLiteral("SELECT COUNT(*) FROM (") + inner + QStringLiteral("\n)")
                       : QStringLiteral("SELECT COUNT(*) FROM \"") +
                             QString(table).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                             QLatin1Char('"'))
          .toUtf8();
  bool counted = true;
  if (sqlite3_prepare_v3(c.handle, count.constData(), int(count.size()), 0, &st, nullptr) !=
          SQLITE_OK ||
      !st) {
    sqlite3_finalize(st);
    st = nullptr;
    counted = false;
    const QByteArray copy = text.toUtf8();
    if (sqlite3_prepare_v3(c.handle, copy.constData(), int(copy.size()), 0, &st, nullptr) !=
        SQLITE_OK) {
      c.raiseSqlite();
    }
  }
  StatementGuard g{st};
  QList<QByteArray> texts;
  Connection::Impl::bindSqlite(st, binds, &texts);
  const qint64 n = stepAll(st, counted);
  return n > INT_MAX ? INT_MAX : int(n);
}

void readOdbc(Connection::Impl &c, const QString &sql, RecordsetData &data, const QList<QVariant> &binds = {}) {
  QSqlQuery q(c.db());
  c.runOdbc(q, sql, binds);
  const QSqlRecord rec = q.record();
  SQLHSTMT stmt = nullptr;
  if (q.result()) {
    const QVariant h = q.result()->handle();
    if (h.isValid()) {
      stmt = *static_cast<SQLHSTMT const *>(h.constData());
    }
  }
  for (int i = 0; i < rec.count(); ++i) {
    const QSqlField qf = rec.field(i);
    FieldInfo f;
    f.name = qf.name();
    int size = 0;
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    f.type = adoTypeOfOdbc(qf.typeID(), int(qf.length()), &size);
    QT_WARNING_POP
    f.definedSize = size;
    f.autoIncrement = qf.isAutoValue();
    if (stmt) {
      f.baseTable = odbcColumnText(stmt, i, SQL_DESC_BASE_TABLE_NAME);
      f.baseColumn = odbcColumnText(stmt, i, SQL_DESC_BASE_COLUMN_NAME);
      if (f.baseTable.isEmpty()) {
        f.baseColumn.clear();
      }
      SQLLEN autoUnique = 0;
      if (SQL_SUCCEEDED(SQLColAttributeW(stmt, SQLUSMALLINT(i + 1), SQL_DESC_AUTO_UNIQUE_VALUE, nullptr, 0,
                                         nullptr, &autoUnique))) {
        f.autoIncrement = autoUnique == SQL_TRUE;
      }
      // SQL Server money and smallmoney: fixed point of 4 decimals.
      if (f.type == adNumeric && c.format == 2) {
        const QString typeName = odbcColumnText(stmt, i, SQL_DESC_TYPE_NAME).toLower();
        if (typeName.contains(QLatin1String("money"))) {
          f.type = adCurrency;
          f.definedSize = 8;
        }
      }
    }
    data.fields << f;
  }
  while (q.next()) {
    QList<rt::Variant> row;
    row.reserve(rec.count());
    for (int i = 0; i < rec.count(); ++i) {
      const int type = data.fields[i].type;
      std::optional<QVariant> text;
      if (stmt && isOdbcTextType(type)) {
        text = odbcText(stmt, i);
      }
      row << fromQVariant(text ? *text : q.value(i), type);
    }
    data.rows << row;
  }
  if (q.lastError().isValid() && q.lastError().type() != QSqlError::NoError) {
    throw c.failed(errorFrom(c.format, q.lastError()));
  }
}

// The statement with the columns put first in its select list; empty when
// the text is not a plain SELECT.
QString withLeadingColumns(const QString &sql, const QStringList &columns, int format) {
  QList<jet::Token> t;
  QString error;
  QString text = sql;
  if (format == 3) {
    text.replace(QLatin1Char('`'), QLatin1Char('"')); // only to find positions
  }
  if (!jet::tokenize(text, &t, &error) || t.isEmpty() || !t[0].isWord("SELECT")) {
    return QString();
  }
  int i = 1;
  if (t[i].isWord("DISTINCT") || t[i].isWord("DISTINCTROW")) {
    return QString(); // the keys would change which rows there are
  }
  if (t[i].isWord("TOP")) {
    i += 2;
  }
  QStringList quoted;
  for (const QString &c : columns) {
    quoted << (format == 1 ? QStringLiteral("[") + c + QStringLiteral("]") : quoteName(c, format));
  }
  const int at = t[i].pos;
  return sql.left(at) + quoted.join(QLatin1Char(',')) + QStringLiteral(", ") + sql.mid(at);
}

QStringList primaryKeyOf(Connection::Impl &c, const QString &table) {
  QStringList keys;
  if (c.format == 1) {
    const qint64 schema = c.schemaVersion();
    if (schema != c.primaryKeysSchema) {
      c.primaryKeys.clear();
      c.primaryKeysSchema = schema;
    }
    const QString cacheKey = table.toLower();
    if (const auto known = c.primaryKeys.constFind(cacheKey); known != c.primaryKeys.cend()) {
      return *known;
    }
    // A look-up that fails (the file busy beyond the connection's wait, say)
    // raises: taken for "no key", it would have found rows by all their
    // values and locked a row by a value shared with other rows (the
    // liveness lock of one session on the byte of another's).
    sqlite3_stmt *st = nullptr;
    const QByteArray sql = QStringLiteral("PRAGMA table_info(%1)").arg(quoteName(table, 1)).toUtf8();
    if (sqlite3_prepare_v2(c.handle, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
      c.raiseSqlite();
    }
    {
      StatementGuard g{st};
      QMap<int, QString> ordered;
      int rc;
      while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const int pk = sqlite3_column_int(st, 5);
        if (pk > 0) {
          ordered.insert(pk, QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1))));
        }
      }
      if (rc != SQLITE_DONE) {
        c.raiseSqlite();
      }
      keys = ordered.values();
    }
    if (keys.isEmpty()) {
      // A key of several columns is the unique index "PrimaryKey".
      const QByteArray ix = QStringLiteral("PRAGMA index_info(%1)").arg(quoteName(table + QStringLiteral(".PrimaryKey"), 1)).toUtf8();
      if (sqlite3_prepare_v2(c.handle, ix.constData(), -1, &st, nullptr) != SQLITE_OK) {
        c.raiseSqlite();
      }
      StatementGuard g{st};
      int rc;
      while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        keys << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 2)));
      }
      if (rc != SQLITE_DONE) {
        c.raiseSqlite();
      }
    }
    if (schema >= 0) {
      c.primaryKeys.insert(cacheKey, keys);
    }
    return keys;
  }
  if (c.format == 3) {
    // The MariaDB driver answers the ODBC catalogue call for primary keys
    // with nothing, which left every row to be found by all its values (an
    // update that matched nothing went unnoticed): the server's catalogue
    // tells. Kept for the connection: its tables' keys do not change while
    // the program runs.
    const QString cacheKey = table.toLower();
    if (const auto known = c.primaryKeys.constFind(cacheKey); known != c.primaryKeys.cend()) {
      return *known;
    }
    QSqlQuery q(c.db());
    c.runOdbc(q,
              QStringLiteral("SELECT COLUMN_NAME FROM information_schema.KEY_COLUMN_USAGE "
                             "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ? "
                             "AND CONSTRAINT_NAME = 'PRIMARY' ORDER BY ORDINAL_POSITION"),
              {QVariant(table)});
    while (q.next()) {
      keys << q.value(0).toString();
    }
    c.primaryKeys.insert(cacheKey, keys);
    return keys;
  }
  const QSqlIndex index = c.db().primaryIndex(table);
  for (int i = 0; i < index.count(); ++i) {
    keys << index.fieldName(i);
  }
  return keys;
}

} // namespace

Recordset Connection::OpenReadOnly(const QString &sql) {
  d_->requireOpen();
  auto data = std::make_shared<RecordsetData>();
  if (d_->format == 1) {
    readJet(*d_, sql, *data);
  } else {
    readOdbc(*d_, sql, *data);
  }
  data->deleted = QList<bool>(data->rows.size(), false);
  Recordset rs;
  rs.s_->data = data;
  rs.s_->open = true;
  rs.s_->pos = data->rows.isEmpty() ? 0 : 0;
  return rs;
}

Recordset Connection::OpenForwardOnly(const QString &sql) {
  d_->requireOpen();
  if (d_->format != 1) {
    return OpenReadOnly(sql);
  }
  Connection::Impl &c = *d_;
  auto data = std::make_shared<RecordsetData>();
  QString text;
  QList<QVariant> binds;
  sqlite3_stmt *st = preparedSelect(c, sql, &text, &binds);
  auto stream = std::make_shared<RowStream>(c, st);
  Connection::Impl::bindSqlite(st, binds, &stream->texts);
  int rc;
  {
    jet::ResumedStatementTime time(stream->clock);
    rc = sqlite3_step(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
      c.raiseSqlite(); // before the look-ups replace the error
    }
    jetFields(c, sql, text, st, *data, &stream->unknown);
    if (rc == SQLITE_ROW) {
      stream->count = countRows(c, sql, text, binds);
    }
  }
  if (rc == SQLITE_ROW) {
    // The fields are read as they are asked for (value, raw).
    noteFieldTypes(st, *data, stream->unknown);
    data->rows.resize(1);
    data->rows[0].resize(data->fields.size());
    data->fetchedAt = QList<int>(data->fields.size(), -1);
    data->deleted = QList<bool>(1, false);
    stream->owner = data.get();
    data->stream = stream;
  } else if (rc != SQLITE_DONE) {
    c.raiseSqlite();
  }
  // An empty result holds nothing: the statement goes back at once.
  Recordset rs;
  rs.s_->data = data;
  rs.s_->open = true;
  return rs;
}

Recordset Connection::OpenKeyset(const QString &sql, int lockType) {
  Recordset rs = OpenReadOnly(sql);
  RecordsetData &data = *rs.s_->data;
  data.lockType = lockType == adLockPessimistic ? adLockPessimistic : adLockOptimistic;
  data.connection = d_;
  // The same statement opened before (its fields unchanged): the same table
  // and key.
  if (data.plan && data.plan->known) {
    data.table = data.plan->table;
    data.keyColumns = data.plan->keyColumns;
    if (data.table.isEmpty()) {
      data.lockType = adLockReadOnly;
    }
    return rs;
  }
  // Not kept: a key read alongside, which each open reads again.
  bool keyAlongside = false;
  const auto remember = [&] {
    if (data.plan && !keyAlongside) {
      data.plan->known = true;
      data.plan->table = data.table;
      data.plan->keyColumns = data.keyColumns;
    }
  };
  // The table the rows come from: the one base table of the fields, or the
  // one table the statement reads.
  QString table;
  for (const FieldInfo &f : data.fields) {
    if (!f.baseTable.isEmpty()) {
      if (table.isEmpty()) {
        table = f.baseTable;
      } else if (table.compare(f.baseTable, Qt::CaseInsensitive) != 0) {
        table.clear();
        break;
      }
    }
  }
  if (table.isEmpty()) {
    table = singleTableOf(sql);
  }
  if (table.isEmpty()) {
    data.lockType = adLockReadOnly;
    remember();
    return rs;
  }
  data.table = table;
  for (FieldInfo &f : data.fields) {
    if (f.baseColumn.isEmpty() && f.baseTable.isEmpty() && d_->format != 1) {
      // Servers that do not report the base column: the field's name is it.
      f.baseColumn = f.name;
    }
  }
  const QStringList keys = primaryKeyOf(*d_, table);
  bool allPresent = !keys.isEmpty();
  for (const QString &k : keys) {
    if (rs.FieldIndex(k) < 0) {
      allPresent = false;
    }
  }
  if (allPresent) {
    data.keyColumns = keys;
  } else if (!keys.isEmpty()) {
    // The statement does not read the key: read it alongside, so that each
    // row (and its lock) is found by its key.
    keyAlongside = true;
    const QString withKeys = withLeadingColumns(sql, keys, d_->format);
    if (!withKeys.isEmpty()) {
      RecordsetData keyed;
      if (d_->format == 1) {
        readJet(*d_, withKeys, keyed);
      } else {
        readOdbc(*d_, withKeys, keyed);
      }
      if (keyed.rows.size() == data.rows.size()) {
        data.keyColumns = keys;
        data.hiddenKey = true;
        for (const QList<rt::Variant> &row : keyed.rows) {
          data.keyRows << row.mid(0, keys.size());
        }
      }
    }
  } else {
    for (const FieldInfo &f : data.fields) {
      if (f.autoIncrement) {
        data.keyColumns = QStringList{f.baseColumn.isEmpty() ? f.name : f.baseColumn};
        break;
      }
    }
  }
  remember();
  return rs;
}

// --- Recordset ---------------------------------------------------------------

Recordset::State::~State() { releaseLock(); }

void Recordset::State::releaseLock() {
  if (!lockHeld) {
    return;
  }
  lockHeld = false;
  auto c = data ? data->connection.lock() : nullptr;
  if (!c || !c->isOpen) {
    return;
  }
  if (c->format == 1) {
    if (c->locks) {
      c->locks->unlock(lockTable, lockKey);
    }
  } else if (lockTransaction) {
    lockTransaction = false;
    if (c->inTransaction) {
      c->inTransaction = false;
      c->db().rollback();
    }
  }
}

Recordset::Recordset() : s_(std::make_shared<State>()) {}
Recordset::~Recordset() = default;

bool Recordset::IsOpen() const { return s_->open; }

void Recordset::Close() {
  if (s_->data && s_->data->stream) {
    s_->data->stream->owner = nullptr; // its row goes too
    s_->data->stream->end();
  }
  s_->releaseLock();
  s_->editMode = 0;
  s_->open = false;
  s_->data.reset();
}

namespace {
[[noreturn]] void raiseClosed() {
  raise(ErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
}
} // namespace

int Recordset::FieldCount() const { return s_->data ? int(s_->data->fields.size()) : 0; }

int Recordset::FieldIndex(const QString &name) const {
  if (!s_->data) {
    return -1;
  }
  // A process asks for the same few names row after row: each name's
  // answer is kept with the fields.
  QHash<QString, int> &known = s_->data->fieldIndexes;
  if (const auto it = known.constFind(name); it != known.cend()) {
    return *it;
  }
  const QList<FieldInfo> &f = s_->data->fields;
  // Names mostly come as the fields spell them: that is checked first,
  // cheaply; the first field the name matches without case is the one.
  int found = -1;
  for (int i = 0; i < f.size(); ++i) {
    if (f[i].name == name || f[i].name.compare(name, Qt::CaseInsensitive) == 0) {
      found = i;
      break;
    }
  }
  if (known.size() < 256) {
    known.insert(name, found);
  }
  return found;
}

const FieldInfo &Recordset::Field(int index) const {
  if (!s_->data) {
    raiseClosed();
  }
  if (index < 0 || index >= s_->data->fields.size()) {
    raise(ErrItemNotFound, QStringLiteral("Item cannot be found in the collection corresponding to the requested name or ordinal."));
  }
  return std::as_const(s_->data->fields)[index];
}

const FieldInfo &Recordset::Field(const QString &name) const { return Field(FieldIndex(name) < 0 ? -1 : FieldIndex(name)); }

namespace {
// Field i of a forward-only recordset's current row, read from the
// statement when it is first asked for.
void fetch(RecordsetData &d, int i) {
  const RowStream &stream = *d.stream;
  if (d.fetchedAt[i] != stream.position) {
    d.rows[0][i] = readSqlite(stream.st, i, std::as_const(d.fields)[i].type);
    d.fetchedAt[i] = stream.position;
  }
}
} // namespace

void readUnfetched(RecordsetData &data) {
  if (data.stream && !data.rows.isEmpty()) {
    for (int i = 0; i < data.fields.size(); ++i) {
      fetch(data, i);
    }
  }
}

rt::Variant Recordset::value(int index) const {
  // The common case first, in one test: a field of the current row, no edit.
  if (RecordsetData *d = s_->data.get(); d && s_->editMode == 0 && index >= 0 &&
                                         index < d->fields.size() && s_->pos >= 0 &&
                                         s_->pos < d->rows.size() && !d->deleted[s_->pos]) {
    if (d->stream) {
      fetch(*d, index);
    }
    return d->rows[s_->pos][index];
  }
  Field(index);
  if (s_->editMode != 0) {
    return s_->buffer[index];
  }
  if (Eof() || Bof() || s_->data->deleted[s_->pos]) {
    raise(ErrNoCurrentRecord,
          QStringLiteral("Either BOF or EOF is True, or the current record has been deleted."));
  }
  return s_->data->rows[s_->pos][index];
}

Recordset::RawValue Recordset::raw(int index) const {
  const RecordsetData *d = s_->data.get();
  if (!d || !d->stream || !d->stream->connection || s_->editMode != 0 || index < 0 ||
      index >= d->fields.size() || d->rows.isEmpty() ||
      d->fetchedAt[index] == d->stream->position) {
    // Read into a variant already: value() may have changed the statement's
    // own form of it.
    return RawValue();
  }
  return rawSqlite(d->stream->st, index, std::as_const(d->fields)[index].type);
}

rt::Variant Recordset::value(const QString &name) const {
  const int i = FieldIndex(name);
  if (i < 0) {
    Field(-1);
  }
  return value(i);
}

QByteArray Recordset::bytes(const QString &name) const {
  const rt::Variant v = value(name);
  return v.isNull() || v.isEmpty() ? QByteArray() : rt::TextOf(v).toLatin1();
}

void Recordset::setValue(int index, const rt::Variant &value) {
  Field(index);
  RecordsetData &data = *s_->data;
  if (data.lockType == adLockReadOnly || data.table.isEmpty()) {
    raise(ErrNotSupported, QStringLiteral("Current Recordset does not support updating."));
  }
  if (s_->editMode == 0) {
    if (Eof() || Bof() || data.deleted[s_->pos]) {
      raise(ErrNoCurrentRecord,
            QStringLiteral("Either BOF or EOF is True, or the current record has been deleted."));
    }
    if (data.lockType == adLockPessimistic) {
      // Takes the row's lock or raises; the edit starts only with the lock.
      auto c = data.connection.lock();
      if (!c || !c->isOpen) {
        raiseClosed();
      }
      const QList<rt::Variant> key = keyOfRow(data, s_->pos, data.rows[s_->pos]);
      if (c->format == 1) {
        const QString keyText = lockKeyText(key);
        bool ok = c->locks && c->locks->tryLock(data.table, keyText);
        for (int attempt = 0; !ok && attempt < c->lockRetry; ++attempt) {
          wait(c->lockDelay);
          ok = c->locks->tryLock(data.table, keyText);
        }
        if (!ok) {
          raise(ErrRecordLocked, QStringLiteral("Could not update; currently locked by another session on this machine."));
        }
        s_->lockTable = data.table;
        s_->lockKey = keyText;
        s_->lockHeld = true;
      } else {
        bool began = false;
        if (!c->inTransaction) {
          QSqlDatabase db = c->db();
          if (!db.transaction()) {
            throw c->failed(errorFrom(c->format, db.lastError()));
          }
          c->inTransaction = true;
          began = true;
        }
        QStringList where;
        QList<QVariant> binds;
        whereOfRow(data, s_->pos, data.rows[s_->pos], c->format, &where, &binds);
        const QString sql = c->format == 3
                                ? QStringLiteral("SELECT 1 FROM %1 WHERE %2 FOR UPDATE")
                                      .arg(quoteName(data.table, 3), where.join(QStringLiteral(" AND ")))
                                : QStringLiteral("SELECT 1 FROM %1 WITH (UPDLOCK, ROWLOCK) WHERE %2")
                                      .arg(quoteName(data.table, 2), where.join(QStringLiteral(" AND ")));
        try {
          RecordsetData scratch;
          readOdbc(*c, sql, scratch, binds);
        } catch (...) {
          if (began) {
            c->inTransaction = false;
            c->db().rollback();
          }
          throw;
        }
        s_->lockTransaction = began;
        s_->lockHeld = true;
      }
    }
    s_->editMode = 1;
    s_->buffer = data.rows[s_->pos];
    s_->assigned = QList<bool>(data.fields.size(), false);
  }
  s_->buffer[index] = value;
  s_->assigned[index] = true;
}

void Recordset::setValue(const QString &name, const rt::Variant &value) {
  const int i = FieldIndex(name);
  if (i < 0) {
    Field(-1);
  }
  setValue(i, value);
}

void Recordset::setBytes(const QString &name, const QByteArray &data) {
  setValue(name, data.isNull() ? rt::Variant::null() : rt::Variant(QString::fromLatin1(data)));
}

bool Recordset::Eof() const {
  if (!s_->data) {
    return true;
  }
  return s_->pos >= s_->data->rows.size();
}

bool Recordset::Bof() const {
  if (!s_->data) {
    return true;
  }
  if (s_->data->stream) {
    return s_->data->stream->position == 0 && s_->data->rows.isEmpty();
  }
  return s_->pos < 0 || s_->data->rows.isEmpty();
}

int Recordset::RecordCount() const {
  if (!s_->data) {
    return -1;
  }
  if (s_->data->stream) {
    return s_->data->stream->count;
  }
  return int(s_->data->deleted.count(false));
}

int Recordset::AbsolutePosition() const {
  if (Eof() || Bof()) {
    return -1;
  }
  if (s_->data->stream) {
    return s_->data->stream->position + 1;
  }
  int n = 0;
  for (int i = 0; i <= s_->pos; ++i) {
    if (!s_->data->deleted[i]) {
      ++n;
    }
  }
  return n;
}

namespace {
void requireNoEdit(const Recordset::State &s) {
  if (!s.data) {
    raiseClosed();
  }
  Q_UNUSED(s);
}

// A forward-only recordset refuses every move but forward.
void requireScrollable(const Recordset::State &s) {
  if (s.data && s.data->stream) {
    raise(ErrNotSupported, QStringLiteral("Rowset does not support fetching backward."));
  }
}

// The next row of a forward-only recordset, or its end (the statement put
// back: the read is over).
void streamNext(RecordsetData &data) {
  RowStream &stream = *data.stream;
  if (!stream.connection) {
    raise(ErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
  }
  ++stream.position;
  int rc;
  {
    jet::ResumedStatementTime time(stream.clock);
    rc = sqlite3_step(stream.st);
  }
  if (rc == SQLITE_ROW) {
    noteFieldTypes(stream.st, data, stream.unknown);
    return;
  }
  Connection::Impl *const c = stream.connection;
  data.rows.clear();
  data.deleted.clear();
  if (rc != SQLITE_DONE) {
    try {
      c->raiseSqlite();
    } catch (...) {
      stream.end();
      throw;
    }
  }
  stream.end();
}
} // namespace

void Recordset::MoveFirst() {
  requireNoEdit(*s_);
  if (s_->data->stream && s_->data->stream->position == 0) {
    return; // still at the first row
  }
  requireScrollable(*s_);
  if (s_->editMode) {
    Update();
  }
  s_->pos = 0;
  while (s_->pos < s_->data->rows.size() && s_->data->deleted[s_->pos]) {
    ++s_->pos;
  }
}

void Recordset::MoveLast() {
  requireNoEdit(*s_);
  requireScrollable(*s_);
  if (s_->editMode) {
    Update();
  }
  s_->pos = int(s_->data->rows.size()) - 1;
  while (s_->pos >= 0 && s_->data->deleted[s_->pos]) {
    --s_->pos;
  }
  if (s_->pos < 0) {
    s_->pos = int(s_->data->rows.size());
  }
}

void Recordset::MoveNext() {
  requireNoEdit(*s_);
  if (s_->editMode) {
    Update();
  }
  if (Eof()) {
    raise(ErrNoCurrentRecord, QStringLiteral("Either BOF or EOF is True, or the current record has been deleted."));
  }
  if (s_->data->stream) {
    streamNext(*s_->data);
    return;
  }
  ++s_->pos;
  while (s_->pos < s_->data->rows.size() && s_->data->deleted[s_->pos]) {
    ++s_->pos;
  }
}

void Recordset::MovePrevious() {
  requireNoEdit(*s_);
  requireScrollable(*s_);
  if (s_->editMode) {
    Update();
  }
  if (s_->pos < 0) {
    raise(ErrNoCurrentRecord, QStringLiteral("Either BOF or EOF is True, or the current record has been deleted."));
  }
  --s_->pos;
  while (s_->pos >= 0 && s_->data->deleted[s_->pos]) {
    --s_->pos;
  }
}

void Recordset::Move(int rows) {
  if (rows > 0) {
    for (int i = 0; i < rows && !Eof(); ++i) {
      MoveNext();
    }
  } else {
    for (int i = 0; i < -rows && s_->pos >= 0; ++i) {
      MovePrevious();
    }
  }
}

int Recordset::Bookmark() const {
  requireScrollable(*s_);
  if (Eof() || Bof()) {
    raise(ErrNoCurrentRecord, QStringLiteral("Either BOF or EOF is True, or the current record has been deleted."));
  }
  return s_->pos + 1;
}

void Recordset::setBookmark(int bookmark) {
  requireNoEdit(*s_);
  requireScrollable(*s_);
  if (bookmark < 1 || bookmark > s_->data->rows.size() || s_->data->deleted[bookmark - 1]) {
    raise(ErrNoCurrentRecord, QStringLiteral("The bookmark is invalid."));
  }
  s_->pos = bookmark - 1;
}

bool Recordset::Find(const QString &criteria, int skip, bool backward) {
  requireNoEdit(*s_);
  requireScrollable(*s_);
  // Column, operator, value.
  QList<jet::Token> t;
  QString error;
  if (!jet::tokenize(criteria, &t, &error) || t.size() < 4) {
    raise(ErrSyntax, QStringLiteral("Arguments are of the wrong type, are out of acceptable range, or are in conflict with one another."));
  }
  const int column = FieldIndex(t[0].value);
  if (column < 0) {
    Field(-1);
  }
  int i = 1;
  QString op;
  bool negated = false;
  if (t[i].isWord("NOT") && t[i + 1].isWord("LIKE")) {
    negated = true;
    op = QStringLiteral("LIKE");
    i += 2;
  } else if (t[i].isWord("LIKE")) {
    op = QStringLiteral("LIKE");
    ++i;
  } else if (t[i].kind == jet::Token::Op) {
    op = t[i].value;
    ++i;
  }
  rt::Variant target;
  bool minus = false;
  if (t[i].isOp("-")) {
    minus = true;
    ++i;
  }
  switch (t[i].kind) {
  case jet::Token::String:
    target = rt::Variant(t[i].value);
    break;
  case jet::Token::Number:
    target = rt::Variant((minus ? -1 : 1) * t[i].value.toDouble());
    break;
  case jet::Token::Date: {
    double d = 0;
    jet::parseDateLiteral(t[i].value, &d);
    target = rt::Variant::fromDate(d);
    break;
  }
  default:
    if (t[i].isWord("NULL")) {
      target = rt::Variant::null();
    } else {
      raise(ErrSyntax, QStringLiteral("Arguments are of the wrong type, are out of acceptable range, or are in conflict with one another."));
    }
  }
  auto matches = [&](const rt::Variant &v) {
    if (op == QLatin1String("LIKE")) {
      if (v.isNull()) {
        return false;
      }
      QString pattern = rt::TextOf(target);
      pattern.replace(QLatin1Char('%'), QLatin1Char('*')).replace(QLatin1Char('_'), QLatin1Char('?'));
      return rt::Like(rt::TextOf(v), pattern, true) != negated;
    }
    if (target.isNull()) {
      return op == QLatin1String("=") ? v.isNull() : (op == QLatin1String("<>") && !v.isNull());
    }
    bool isNull = false;
    int c = 0;
    try {
      c = rt::Compare(v, target, true, &isNull);
    } catch (const rt::RuntimeError &) {
      return false;
    }
    if (isNull) {
      return false;
    }
    if (op == QLatin1String("=")) return c == 0;
    if (op == QLatin1String("<>")) return c != 0;
    if (op == QLatin1String("<")) return c < 0;
    if (op == QLatin1String(">")) return c > 0;
    if (op == QLatin1String("<=")) return c <= 0;
    if (op == QLatin1String(">=")) return c >= 0;
    return false;
  };
  const RecordsetData &data = *s_->data;
  int p = s_->pos;
  if (p < 0) {
    p = 0;
  }
  if (p >= data.rows.size() && backward) {
    p = int(data.rows.size()) - 1;
  }
  p += backward ? -skip : skip;
  for (; p >= 0 && p < data.rows.size(); p += backward ? -1 : 1) {
    if (!data.deleted[p] && matches(data.rows[p][column])) {
      s_->pos = p;
      return true;
    }
  }
  s_->pos = backward ? -1 : int(data.rows.size());
  return false;
}

Recordset Recordset::Clone() const {
  if (!s_->data) {
    raiseClosed();
  }
  requireScrollable(*s_);
  Recordset rs;
  rs.s_->data = s_->data;
  rs.s_->open = true;
  rs.MoveFirst();
  return rs;
}

void Recordset::AddNew() {
  requireNoEdit(*s_);
  if (s_->data->lockType == adLockReadOnly || s_->data->table.isEmpty()) {
    raise(ErrNotSupported, QStringLiteral("Current Recordset does not support updating."));
  }
  if (s_->editMode) {
    Update();
  }
  s_->editMode = 2;
  s_->buffer = QList<rt::Variant>(s_->data->fields.size(), rt::Variant::null());
  s_->assigned = QList<bool>(s_->data->fields.size(), false);
}

void Recordset::CancelUpdate() {
  s_->editMode = 0;
  s_->buffer.clear();
  s_->assigned.clear();
  s_->releaseLock();
}

int Recordset::EditMode() const { return s_->editMode; }
int Recordset::LockType() const { return s_->data ? s_->data->lockType : adLockReadOnly; }

namespace {

// A value bound for a column whose type the recordset does not know.
QVariant bindOfUnknown(const rt::Variant &v, int format) {
  if (v.isDate()) {
    return toBindValue(v, adDate, 0, format);
  }
  if (v.isBoolean()) {
    return toBindValue(v, adBoolean, 0, format);
  }
  if (v.isNumber()) {
    return toBindValue(v, adDouble, 0, format);
  }
  return toBindValue(v, adVarWChar, 0, format);
}

// The WHERE text and values that find row `index` (with the values `row`)
// by its key, or by all its original values when the table has no key.
void whereOfRow(const RecordsetData &data, int index, const QList<rt::Variant> &row, int format,
                QStringList *where, QList<QVariant> *binds) {
  auto columnOf = [&](int i) {
    return data.fields[i].baseColumn.isEmpty() ? data.fields[i].name : data.fields[i].baseColumn;
  };
  auto add = [&](const QString &column, const rt::Variant &v, const QVariant &bound) {
    if (v.isNull() || v.isEmpty()) {
      *where << quoteName(column, format) + QStringLiteral(" IS NULL");
    } else {
      *where << quoteName(column, format) + QStringLiteral("=?");
      *binds << bound;
    }
  };
  if (!data.keyColumns.isEmpty() && data.hiddenKey) {
    const QList<rt::Variant> &key = data.keyRows[index];
    for (int k = 0; k < data.keyColumns.size(); ++k) {
      add(data.keyColumns[k], key[k], bindOfUnknown(key[k], format));
    }
    return;
  }
  QList<int> columns;
  for (const QString &k : data.keyColumns) {
    for (int i = 0; i < data.fields.size(); ++i) {
      if (columnOf(i).compare(k, Qt::CaseInsensitive) == 0) {
        columns << i;
        break;
      }
    }
  }
  if (columns.isEmpty()) {
    for (int i = 0; i < data.fields.size(); ++i) {
      if (!data.fields[i].baseColumn.isEmpty() || format != 1) {
        const int t = data.fields[i].type;
        if (t != adLongVarWChar && t != adLongVarBinary && t != adLongVarChar) {
          columns << i;
        }
      }
    }
  }
  for (int i : columns) {
    add(columnOf(i), row[i], row[i].isNull() ? QVariant() : toBindValue(row[i], data.fields[i].type, 0, format));
  }
}

// The key values of a row (all its values when the table has no key).
QList<rt::Variant> keyOfRow(const RecordsetData &data, int index, const QList<rt::Variant> &row) {
  if (data.keyColumns.isEmpty()) {
    return row;
  }
  if (data.hiddenKey) {
    return data.keyRows[index];
  }
  QList<rt::Variant> key;
  for (const QString &k : data.keyColumns) {
    for (int i = 0; i < data.fields.size(); ++i) {
      const QString c = data.fields[i].baseColumn.isEmpty() ? data.fields[i].name : data.fields[i].baseColumn;
      if (c.compare(k, Qt::CaseInsensitive) == 0) {
        key << row[i];
        break;
      }
    }
  }
  return key;
}

// Whether the rows the plan adds to the table are read back by their rowid:
// a table of rows (not WITHOUT ROWID) with no column of that name.
bool rowidReadable(Connection::Impl &c, KeysetPlan &plan, const QString &tableName) {
  if (plan.rowid == 0) {
    plan.rowid = -1;
    const QByteArray sql = QStringLiteral("PRAGMA table_info(%1)").arg(quoteName(tableName, 1)).toUtf8();
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(c.handle, sql.constData(), -1, &st, nullptr) == SQLITE_OK) {
      StatementGuard g{st};
      bool named = false;
      bool any = false;
      while (sqlite3_step(st) == SQLITE_ROW) {
        any = true;
        named = named || QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)))
                             .compare(QLatin1String("_rowid_"), Qt::CaseInsensitive) == 0;
      }
      const QByteArray table = tableName.toUtf8();
      if (any && !named &&
          sqlite3_table_column_metadata(c.handle, nullptr, table.constData(), "_rowid_", nullptr,
                                        nullptr, nullptr, nullptr, nullptr) == SQLITE_OK) {
        plan.rowid = 1;
      }
    }
  }
  return plan.rowid > 0;
}

// Adds the row being edited on the embedded database and reads it back as
// stored (the defaults, the identity, the key when it is not a field): by
// its rowid, or through RETURNING where the table has none. The texts are
// kept with the statement the recordset was opened with, the inserts by the
// fields they set.
void insertSqlite(Connection::Impl &c, RecordsetData &data, const QList<rt::Variant> &buffer,
                  const QList<bool> &assigned) {
  // Read only: the fields are shared with the statement's cache.
  const QList<FieldInfo> &fields = data.fields;
  const auto columnOf = [&](int i) {
    return fields[i].baseColumn.isEmpty() ? fields[i].name : fields[i].baseColumn;
  };
  KeysetPlan *const plan = data.plan && data.fields.size() <= 64 ? data.plan.get() : nullptr;
  const bool byRowid = plan && rowidReadable(c, *plan, data.table);
  quint64 set = 0;
  for (int i = 0; i < data.fields.size(); ++i) {
    if (!assigned[i]) {
      continue;
    }
    if (fields[i].baseColumn.isEmpty()) {
      raise(ErrNotSupported, QStringLiteral("The field '%1' is not updatable.").arg(fields[i].name));
    }
    set |= quint64(1) << (i % 64);
  }
  QList<int> returned;
  returned.reserve(fields.size());
  for (int i = 0; i < data.fields.size(); ++i) {
    if (!fields[i].baseColumn.isEmpty()) {
      returned << i;
    }
  }
  const auto columnsBack = [&] {
    QStringList back;
    for (const int i : returned) {
      back << quoteName(columnOf(i), 1);
    }
    if (data.hiddenKey) {
      for (const QString &k : data.keyColumns) {
        back << quoteName(k, 1);
      }
    }
    return back.join(QLatin1Char(','));
  };
  QString sql = plan ? plan->inserts.value(set) : QString();
  if (sql.isEmpty()) {
    QStringList names;
    QStringList marks;
    for (int i = 0; i < data.fields.size(); ++i) {
      if (assigned[i]) {
        names << quoteName(columnOf(i), 1);
        marks << QStringLiteral("?");
      }
    }
    sql = names.isEmpty()
              ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteName(data.table, 1))
              : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(quoteName(data.table, 1), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    const QString back = columnsBack();
    if (!byRowid && !back.isEmpty()) {
      sql += QStringLiteral(" RETURNING ") + back;
    }
    if (plan && plan->inserts.size() < 64) {
      plan->inserts.insert(set, sql);
    }
  }
  QList<rt::Variant> row = buffer;
  QList<rt::Variant> key;
  const auto readRow = [&](sqlite3_stmt *st) {
    for (int j = 0; j < returned.size(); ++j) {
      row[returned[j]] = readSqlite(st, j, fields[returned[j]].type);
    }
    if (data.hiddenKey) {
      for (int k = 0; k < data.keyColumns.size(); ++k) {
        key << readSqlite(st, int(returned.size()) + k, 0);
      }
    }
  };
  // Runs the bound statement to its end, the row it gives read.
  const auto stepAndRead = [&](sqlite3_stmt *st) {
    c.refuseWriteAfterEnd(st);
    int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
      readRow(st);
      while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      }
    }
    if (rc != SQLITE_DONE) {
      c.raiseSqlite();
    }
  };
  // A row whose every column was written as a text (or as Null) into a
  // column that keeps texts as they are is stored as it was written:
  // nothing to read back.
  bool asWritten = !data.hiddenKey && plan && plan->textColumns.size() == fields.size();
  {
    sqlite3_stmt *st = c.cachedStatement(sql);
    CachedStatementUse use(c, st);
    use.texts.reserve(fields.size());
    int marker = 0;
    for (int i = 0; i < fields.size(); ++i) {
      const FieldInfo &f = fields[i];
      if (!assigned[i]) {
        asWritten = asWritten && f.baseColumn.isEmpty();
        continue;
      }
      ++marker;
      const rt::Variant &v = buffer[i];
      if (v.isString() && (f.type == adVarWChar || f.type == adLongVarWChar)) {
        // A text goes as it is (as toBindValue gives it, refused when longer
        // than its Text(n) column).
        if (f.type == adVarWChar && f.definedSize > 0 && v.stringValue().size() > f.definedSize) {
          raise(ErrFieldTooSmall, QString::fromLatin1(kFieldTooSmallText));
        }
        Connection::Impl::bindSqliteText(st, marker, v.stringValue(), &use.texts);
        asWritten = asWritten && !f.autoIncrement && plan->textColumns[i];
      } else {
        const QVariant bound = toBindValue(v, f.type, f.definedSize, 1);
        Connection::Impl::bindSqliteValue(st, marker, bound, &use.texts);
        asWritten = asWritten && !f.autoIncrement && bound.isNull() && v.isNull();
      }
    }
    stepAndRead(st);
  }
  if (byRowid && !asWritten) {
    if (plan->readBack.isEmpty()) {
      const QString back = columnsBack();
      plan->readBack = back.isEmpty() ? QStringLiteral("-")
                                      : QStringLiteral("SELECT %1 FROM %2 WHERE _rowid_=?")
                                            .arg(back, quoteName(data.table, 1));
    }
    if (plan->readBack != QLatin1String("-")) {
      const qint64 rowid = sqlite3_last_insert_rowid(c.handle);
      sqlite3_stmt *st = c.cachedStatement(plan->readBack);
      CachedStatementUse use(c, st);
      sqlite3_bind_int64(st, 1, rowid);
      stepAndRead(st);
    }
  }
  if (data.hiddenKey) {
    if (key.size() != data.keyColumns.size()) {
      key = QList<rt::Variant>(data.keyColumns.size(), rt::Variant::null());
    }
    data.keyRows << key;
  }
  data.rows << row;
  data.deleted << false;
}

} // namespace

void Recordset::Update() {
  requireNoEdit(*s_);
  if (s_->editMode == 0) {
    return;
  }
  RecordsetData &data = *s_->data;
  const QList<FieldInfo> &fields = data.fields; // read only: shared with the statement's cache
  auto c = data.connection.lock();
  if (!c || !c->isOpen) {
    raiseClosed();
  }
  const int format = c->format;
  if (s_->editMode == 2 && format == 1 && sqlite3_libversion_number() >= 3035000) {
    insertSqlite(*c, data, s_->buffer, s_->assigned);
    s_->pos = int(data.rows.size()) - 1;
    s_->editMode = 0;
    s_->buffer.clear();
    s_->assigned.clear();
    s_->releaseLock();
    return;
  }
  auto columnOf = [&](int i) {
    return fields[i].baseColumn.isEmpty() ? fields[i].name : fields[i].baseColumn;
  };
  QStringList names;
  QList<QVariant> values;
  for (int i = 0; i < data.fields.size(); ++i) {
    if (!s_->assigned[i]) {
      continue;
    }
    if (format == 1 && fields[i].baseColumn.isEmpty()) {
      raise(ErrNotSupported, QStringLiteral("The field '%1' is not updatable.").arg(fields[i].name));
    }
    names << quoteName(columnOf(i), format);
    values << toBindValue(s_->buffer[i], fields[i].type, fields[i].definedSize, format);
  }
  auto run = [&](const QString &sql, const QList<QVariant> &binds) -> int {
    if (format == 1) {
      return c->runSqlite(sql, binds);
    }
    QSqlQuery q(c->db());
    c->runOdbc(q, sql, binds);
    return q.numRowsAffected();
  };
  if (s_->editMode == 2) {
    QString sql;
    if (names.isEmpty()) {
      sql = format == 3 ? QStringLiteral("INSERT INTO %1 () VALUES ()").arg(quoteName(data.table, format))
                        : QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteName(data.table, format));
    } else {
      QStringList marks;
      for (int i = 0; i < names.size(); ++i) {
        marks << QStringLiteral("?");
      }
      sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(quoteName(data.table, format), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    }
    run(sql, values);
    QList<rt::Variant> row = s_->buffer;
    // The identity the database gave the row.
    const rt::Variant newIdentity = [&] {
      if (format == 1) {
        return integerVariant(sqlite3_last_insert_rowid(c->handle));
      }
      QSqlQuery q(c->db());
      q.exec(format == 3 ? QStringLiteral("SELECT LAST_INSERT_ID()") : QStringLiteral("SELECT @@IDENTITY"));
      return q.next() ? integerVariant(q.value(0).toLongLong()) : rt::Variant::null();
    }();
    for (int i = 0; i < data.fields.size(); ++i) {
      if (fields[i].autoIncrement && !s_->assigned[i]) {
        row[i] = newIdentity;
      }
    }
    const int newIndex = int(data.rows.size());
    bool keyKnown = !data.keyColumns.isEmpty();
    if (data.hiddenKey) {
      // The key is not a field: a single key takes the identity the row got.
      QList<rt::Variant> key;
      for (int k = 0; k < data.keyColumns.size(); ++k) {
        key << (data.keyColumns.size() == 1 ? newIdentity : rt::Variant::null());
      }
      keyKnown = data.keyColumns.size() == 1 && !newIdentity.isNull();
      data.keyRows << key;
    } else {
      for (const QString &k : data.keyColumns) {
        const int fi = FieldIndex(k);
        if (fi < 0 || row[fi].isNull()) {
          keyKnown = false;
        }
      }
    }
    // Read the row back so that the defaults the database applied show.
    if (keyKnown) {
      QStringList where;
      QList<QVariant> binds;
      whereOfRow(data, newIndex, row, format, &where, &binds);
      QStringList cols;
      QList<int> indexes;
      for (int i = 0; i < data.fields.size(); ++i) {
        if (format != 1 || !fields[i].baseColumn.isEmpty()) {
          cols << quoteName(columnOf(i), format);
          indexes << i;
        }
      }
      RecordsetData fresh;
      const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                              .arg(cols.join(QLatin1Char(',')), quoteName(data.table, format),
                                   where.join(QStringLiteral(" AND ")));
      if (format == 1) {
        // The same text for every row added to the table: kept prepared.
        sqlite3_stmt *st = nullptr;
        try {
          st = c->cachedStatement(sql);
        } catch (const Error &) {
          // The row stands as written.
        }
        if (st) {
          CachedStatementUse g(*c, st);
          Connection::Impl::bindSqlite(st, binds);
          if (sqlite3_step(st) == SQLITE_ROW) {
            for (int j = 0; j < indexes.size(); ++j) {
              row[indexes[j]] = readSqlite(st, j, fields[indexes[j]].type);
            }
          }
        }
      } else {
        try {
          readOdbc(*c, sql, fresh, binds);
          if (!fresh.rows.isEmpty()) {
            for (int j = 0; j < indexes.size(); ++j) {
              row[indexes[j]] = fresh.rows[0][j];
            }
          }
        } catch (const Error &) {
          // The row stands as written.
        }
      }
    }
    data.rows << row;
    data.deleted << false;
    s_->pos = int(data.rows.size()) - 1;
  } else {
    if (!names.isEmpty()) {
      const QList<rt::Variant> &original = data.rows[s_->pos];
      if (format == 1 && !s_->lockHeld && c->locks) {
        if (c->locks->isLockedElsewhere(data.table, lockKeyText(keyOfRow(data, s_->pos, original)))) {
          raise(ErrRecordLocked, QStringLiteral("Could not update; currently locked."));
        }
      }
      QStringList sets;
      for (const QString &n : names) {
        sets << n + QStringLiteral("=?");
      }
      QStringList where;
      QList<QVariant> binds = values;
      whereOfRow(data, s_->pos, original, format, &where, &binds);
      const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                              .arg(quoteName(data.table, format), sets.join(QLatin1Char(',')),
                                   where.join(QStringLiteral(" AND ")));
      const int n = run(sql, binds);
      if (n == 0 && format == 1) {
        raise(ErrNoCurrentRecord, QStringLiteral("The row to update no longer exists."));
      }
    }
    data.rows[s_->pos] = s_->buffer;
    if (s_->lockTransaction) {
      // The update lock's own transaction ends with the change.
      s_->lockTransaction = false;
      s_->lockHeld = false;
      c->inTransaction = false;
      QSqlDatabase db = c->db();
      if (!db.commit()) {
        throw c->failed(errorFrom(format, db.lastError()));
      }
    }
  }
  s_->editMode = 0;
  s_->buffer.clear();
  s_->assigned.clear();
  s_->releaseLock();
}

void Recordset::Delete() {
  requireNoEdit(*s_);
  RecordsetData &data = *s_->data;
  if (data.lockType == adLockReadOnly || data.table.isEmpty()) {
    raise(ErrNotSupported, QStringLiteral("Current Recordset does not support updating."));
  }
  if (Eof() || Bof() || data.deleted[s_->pos]) {
    raise(ErrNoCurrentRecord, QStringLiteral("Either BOF or EOF is True, or the current record has been deleted."));
  }
  CancelUpdate();
  auto c = data.connection.lock();
  if (!c || !c->isOpen) {
    raiseClosed();
  }
  QStringList where;
  QList<QVariant> binds;
  whereOfRow(data, s_->pos, data.rows[s_->pos], c->format, &where, &binds);
  const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2")
                          .arg(quoteName(data.table, c->format), where.join(QStringLiteral(" AND ")));
  if (c->format == 1) {
    c->runSqlite(sql, binds);
  } else {
    QSqlQuery q(c->db());
    c->runOdbc(q, sql, binds);
  }
  data.deleted[s_->pos] = true;
}

} // namespace ado
