/*
 * Builds SQL fragments as text in the dialect of the format held by the object; nothing here runs
 * a query. The setter limits the format to three values, so code that has dealt with SQL Server
 * and MySQL can treat the rest as Access. Some fragments are assembled here, while others pass the
 * object's format to the sqldialect builders. Expression arguments are inserted as written,
 * whereas literal values go through the Format methods first. Set the format before building,
 * because fragments already handed out do not change with it.
 */
#include "database/clsSQL.h"

#include "core/Clock.h"
#include "core/RegionalProvider.h"
#include "database/DatabaseGlobals.h"
#include "database/mod35General.h"

namespace {
bool isMySQL(int f) {
  return f == dfMySQL;
}
bool isSQLServer(int f) {
  return f == dfSQLServer;
}
} // namespace

void clsSQL::setDatabaseFormat(int format) {
  // Keeps the invariant that the format is Access, SQL Server or MySQL; 0 or 7, for example,
  // becomes Access.
  format_ = (format == dfSQLServer || format == dfMySQL) ? format : dfAccess;
}

QString clsSQL::ConcatSymbol() const {
  if (isSQLServer(format_)) {
    return QStringLiteral(" + ");
  }
  // MySQL gets an empty symbol, as quoted literals standing side by side are joined there without
  // an operator.
  return isMySQL(format_) ? QString() : QStringLiteral(" & ");
}

QString clsSQL::CurrentDate() const {
  if (isSQLServer(format_)) {
    return DatePart(QStringLiteral("GETDATE()"));
  }
  return isMySQL(format_) ? QStringLiteral("CURDATE()") : QStringLiteral("DATE()");
}

QString clsSQL::CurrentDateTime() const {
  return isSQLServer(format_) ? QStringLiteral("GETDATE()") : QStringLiteral("NOW()");
}

QString clsSQL::CurrentUTCDateTime() const {
  if (isSQLServer(format_)) {
    return QStringLiteral("GETUTCDATE()");
  }
  if (isMySQL(format_)) {
    // The UTC date and time; UTC_DATE() would drop the time of day.
    return QStringLiteral("UTC_TIMESTAMP()");
  }
  // Access SQL has no UTC function, so the program's clock supplies the time as a literal. It is
  // fixed when the fragment is built, not when the query runs.
  const QDateTime utc = rt::clock().now().toUTC();
  // The UTC date and time are put into a new QDateTime without the UTC mark, so the same clock
  // digits go into the literal.
  return FormatDateTime(
      rt::Variant::fromDate(rt::FromQDateTime(QDateTime(utc.date(), utc.time()))));
}

QString clsSQL::ModulusSymbol() const {
  return format_ == dfAccess ? QStringLiteral("MOD") : QStringLiteral("%");
}

QString clsSQL::NoLock() const {
  // The spaces belong to the result: callers can join it directly between a table name and the
  // next keyword in each format.
  return isSQLServer(format_) ? QStringLiteral(" (NOLOCK) ") : QStringLiteral(" ");
}

int clsSQL::TrueValue() const {
  // Access stores a true Yes/No value as -1, the servers use 1.
  return format_ == dfAccess ? -1 : 1;
}

QString clsSQL::AccentInsensitiveMatch(const QString &expression, const QString &text) const {
  // The escaped text goes into the quoted literals, but the length test below uses the unescaped
  // size. For "O'Neil" the length compared is 6, however long the escaped form is.
  const QString t = FormatText(rt::Variant(text));
  const QString length = isMySQL(format_) ? QStringLiteral("CHAR_LENGTH(") : QStringLiteral("LEN(");
  // A range test stands in for equality: the value must sort from the text up to the text followed
  // by a high character, and have the same length. The length condition removes longer values that
  // merely begin with the text.
  return QStringLiteral("((") + expression + QStringLiteral(">='") + t +
         QStringLiteral("') AND (") + expression + QStringLiteral("<'") + t + QChar(0x01BE) +
         QStringLiteral("') AND (") + length + expression + QStringLiteral(")=") +
         QString::number(text.size()) + QStringLiteral("))");
}

QString clsSQL::AddDaysToDate(const QString &date, const QString &days) const {
  if (isMySQL(format_)) {
    return QStringLiteral("DATE_ADD(") + date + QStringLiteral(", INTERVAL ") + days +
           QStringLiteral(" DAY)");
  }
  // The parentheses keep a compound day count together: "a-b" gives "date+(a-b)".
  return date + QStringLiteral("+(") + days + QLatin1Char(')');
}

QString clsSQL::Brackets(const QString &name) const {
  return sqldialect::brackets(name, format_);
}

QString clsSQL::Choose(const QString &index, const QString &list) const {
  return sqldialect::choose(index, list, format_);
}

QString clsSQL::DatePart(const QString &expression) const {
  if (isSQLServer(format_)) {
    // Counts the day boundaries since day 0 and adds that many days back to day 0, which leaves
    // midnight of the same day.
    return QStringLiteral("DATEADD(day,DATEDIFF(day,0,") + expression + QStringLiteral("), 0)");
  }
  if (isMySQL(format_)) {
    return QStringLiteral("DATE(") + expression + QLatin1Char(')');
  }
  // An Access date is a number whose fraction is the time of day, so INT cuts the time and CDATE
  // makes it a date again.
  return QStringLiteral("CDATE(INT(") + expression + QStringLiteral("))");
}

QString clsSQL::DELETEFROMTableName(const QString &table) const {
  // Access and MySQL accept "DELETE Table.* FROM", SQL Server wants the bare name.
  return isSQLServer(format_) ? table : table + QStringLiteral(".*");
}

QString clsSQL::FormatCurrency(rt::Currency amount, int decimals) const {
  // Zero is a real request for whole units; a negative count asks for the regional setting.
  if (decimals < 0) {
    decimals = rt::regional().GetSetting(rt::LocaleItem::ICURRDIGITS).toInt();
  }
  // The currency is held in ten-thousandths, so a scaled 123456 becomes 12.3456. Converting to
  // double before dividing keeps the fraction.
  return FormatDecimal(double(amount.scaled) / 10000.0, decimals);
}

QString clsSQL::FormatDate(const rt::Variant &value) const {
  return sqldialect::dateLiteral(value, format_, false);
}

QString clsSQL::FormatDateTime(const rt::Variant &value) const {
  return sqldialect::dateLiteral(value, format_, true);
}

QString clsSQL::FormatDecimal(double value, int decimals) const {
  return sqldialect::decimalLiteral(value, decimals, format_);
}

QString clsSQL::FormatLIKEText(const QString &text) const {
  // In MySQL the backslash is an escape in the string literal and again in the LIKE pattern, so
  // this text needs its own quoting.
  if (isMySQL(format_)) {
    return sqldialect::quoteLikeText(text, dfMySQL);
  }
  return FormatText(rt::Variant(text));
}

QString clsSQL::FormatText(const rt::Variant &value, int format) const {
  const int f = format < 1 ? format_ : format;
  // An empty or null value gives no characters, which between the caller's apostrophes reads as an
  // empty string, not as NULL.
  if (value.isEmpty() || value.isNull()) {
    return QString();
  }
  QString s = rt::CStr(value);
  switch (f) {
  case dfAccess:
    // The apostrophe closes the literal, joins CHR(39) and opens a new one. Between the caller's
    // apostrophes O'Neil becomes 'O' & CHR(39) & 'Neil'.
    s.replace(QLatin1String("'"), QLatin1String("' & CHR(39) & '"));
    return s;
  case dfSQLServer:
    s.replace(QLatin1String("'"), QLatin1String("'+CHAR(39)+'"));
    return s;
  case dfMySQL:
    // Backslashes must be doubled first; done later, this would also double the ones that the
    // following replacements insert.
    s.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    s.replace(QLatin1String("'"), QLatin1String("\\'"));
    s.replace(QLatin1String("\""), QLatin1String("\\\""));
    s.replace(QLatin1String("\t"), QLatin1String("\\t"));
    s.replace(QLatin1String("\r"), QLatin1String("\\r"));
    s.replace(QLatin1String("\n"), QLatin1String("\\n"));
    return s;
  default:
    return s;
  }
}

QString clsSQL::FormatWildcards(const QString &pattern) const {
  return sqldialect::wildcards(pattern, format_);
}

QString clsSQL::IfThen(const QString &condition, const QString &truePart,
                       const QString &falsePart) const {
  return sqldialect::iif(condition, truePart, falsePart, format_);
}

QString clsSQL::IntegerDivision(const QString &dividend, const QString &divisor) const {
  if (format_ == dfAccess) {
    return dividend + QLatin1Char('\\') + divisor;
  }
  return QStringLiteral("FLOOR(") + dividend + QLatin1Char('/') + divisor + QLatin1Char(')');
}

QString clsSQL::IntegerPart(const QString &expression) const {
  // INT and FLOOR both round down, so -2.5 gives -3 in each format.
  return (format_ == dfAccess ? QStringLiteral("INT(") : QStringLiteral("FLOOR(")) + expression +
         QLatin1Char(')');
}

QString clsSQL::IsADate(const QString &expression) const {
  if (isMySQL(format_)) {
    // MySQL has no ISDATE; adding zero days returns NULL for something that is not a date, and the
    // test turns that into true or false.
    return QStringLiteral("(DATE_ADD(") + expression +
           QStringLiteral(", INTERVAL 0 DAY) IS NOT NULL)");
  }
  return QStringLiteral("ISDATE(") + expression + QLatin1Char(')');
}

QString clsSQL::IsANumber(const QString &expression) const {
  if (isSQLServer(format_)) {
    return QStringLiteral("ISNUMERIC(") + expression + QLatin1Char(')');
  }
  if (isMySQL(format_)) {
    return QStringLiteral("CASE WHEN CAST(") + expression +
           QStringLiteral(" AS signed)=0 THEN 0 ELSE 1 END");
  }
  // Access returns -1 for true; ABS makes it 1, as SQL Server's ISNUMERIC gives.
  return QStringLiteral("ABS(ISNUMERIC(") + expression + QStringLiteral("))");
}

QString clsSQL::IsInString(const QString &text, const QString &find) const {
  return sqldialect::inString(text, find, format_);
}

QString clsSQL::MidString(const QString &text, const QString &start, const QString &length) const {
  return sqldialect::mid(text, start, length, format_);
}

QString clsSQL::NumberSign(const QString &expression) const {
  return (format_ == dfAccess ? QStringLiteral("SGN(") : QStringLiteral("SIGN(")) + expression +
         QLatin1Char(')');
}

QString clsSQL::Round(const QString &expression, const QString &decimals) const {
  if (format_ == dfAccess) {
    // Access's own ROUND takes halves to the even digit. This form takes them away from zero: with
    // 0 decimals, 2.5 becomes FIX(3.0) = 3 and -2.5 becomes FIX(-3.0) = -3.
    return QStringLiteral("(FIX(") + expression + QStringLiteral(" * (10 ^ ") + decimals +
           QStringLiteral(") + 0.5 * SGN(") + expression + QStringLiteral(")) / (10 ^ ") +
           decimals + QStringLiteral("))");
  }
  return QStringLiteral("ROUND(") + expression + QLatin1Char(',') + decimals + QLatin1Char(')');
}

QString clsSQL::Switch(const QString &list) const {
  return sqldialect::switchOf(list, format_);
}

QString clsSQL::ToAscii(const QString &expression) const {
  return sqldialect::ascii(expression, format_);
}

int clsSQL::ToBoolean(bool flag) const {
  // The number matches how the format stores true, so it can be compared with or written to a
  // yes/no column.
  return flag ? TrueValue() : FalseValue();
}

QString clsSQL::ToCharacter(const QString &code) const {
  return (format_ == dfAccess ? QStringLiteral("CHR(") : QStringLiteral("CHAR(")) + code +
         QLatin1Char(')');
}

QString clsSQL::ToNumber(const QString &expression) const {
  if (isSQLServer(format_)) {
    // Through float, not the 4-byte real, so that amounts keep their digits.
    return QStringLiteral("CASE ISNUMERIC(") + expression + QStringLiteral(") WHEN 1 THEN CAST(") +
           expression + QStringLiteral(" AS float) ELSE 0 END");
  }
  if (isMySQL(format_)) {
    return QStringLiteral("CAST(") + expression + QStringLiteral(" AS signed)");
  }
  // CSTR comes first so that ISNUMERIC and CDBL judge the same text; what ISNUMERIC rejects
  // becomes 0.
  return QStringLiteral("IIF(ISNUMERIC(CSTR(") + expression + QStringLiteral(")),CDBL(CSTR(") +
         expression + QStringLiteral(")),0)");
}

QString clsSQL::ToText(const QString &expression) const {
  if (isSQLServer(format_)) {
    return QStringLiteral("CAST((") + expression + QStringLiteral(") AS nvarchar)");
  }
  if (isMySQL(format_)) {
    return QStringLiteral("CAST((") + expression + QStringLiteral(") AS char)");
  }
  return QStringLiteral("CSTR(") + expression + QLatin1Char(')');
}

QString clsSQL::ToUnicodeCharacter(const QString &code) const {
  if (isSQLServer(format_)) {
    return QStringLiteral("NCHAR(") + code + QLatin1Char(')');
  }
  if (isMySQL(format_)) {
    return code;
  }
  return QStringLiteral("CHRW(") + code + QLatin1Char(')');
}

QString clsSQL::ToUpperCase(const QString &expression) const {
  return sqldialect::upperCase(expression, format_);
}

QString clsSQL::TrimString(const QString &expression) const {
  if (format_ == dfAccess) {
    return QStringLiteral("TRIM(") + expression + QLatin1Char(')');
  }
  // SQL Server gained a two-sided TRIM only in later versions; the nested one-sided calls work
  // there and in MySQL.
  return QStringLiteral("LTRIM(RTRIM(") + expression + QStringLiteral("))");
}

clsSQL &gSQL() {
  // One object serves all callers, so a change of its format affects every later fragment taken
  // from it.
  static clsSQL instance;
  return instance;
}
