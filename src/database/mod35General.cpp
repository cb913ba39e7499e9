/*
 * Builds SQL fragments as text for Access, SQL Server or MySQL. The sqldialect functions do the
 * work for an explicit format, and the mod35General functions mostly pass them gDatabaseFormat or
 * a format argument in which -1 stands for it. Expressions, conditions and list items are pasted
 * in unchanged, so callers quote text values before handing them over. Nothing here runs a
 * statement, but the result depends on gDatabaseFormat at the moment of the call, so a fragment
 * must be used on a database of that same format.
 */
#include "database/mod35General.h"

#include "database/DatabaseGlobals.h"

#include <QStringList>
#include <cmath>

namespace sqldialect {

// Switches on this result can treat their default branch as Access and need no error case.
int normalised(int format) {
  return (format == dfSQLServer || format == dfMySQL) ? format : dfAccess;
}

// Has to run before normalised, which would turn -1 into Access instead of the open format.
int resolve(int formatArgument) {
  return formatArgument == -1 ? gDatabaseFormat : formatArgument;
}

// The result belongs between apostrophes. O'Neil becomes O'+CHAR(39)+'Neil for SQL Server, CHR for
// Access and O\'Neil for MySQL. In the first two the quoted whole is a concatenation, so it fits
// only where SQL accepts an expression.
QString quoteText(const QString &text, int format) {
  // Most texts have nothing to quote (an import quotes every key it looks up).
  if (!text.contains(QLatin1Char('\'')) &&
      (normalised(format) != dfMySQL || !text.contains(QLatin1Char('\\')))) {
    return text;
  }
  QString s = text;
  switch (normalised(format)) {
  case dfSQLServer:
    s.replace(QLatin1String("'"), QLatin1String("'+CHAR(39)+'"));
    break;
  case dfMySQL:
    // Backslashes must be doubled before apostrophes are escaped. The other way round the new
    // backslash in \' would be doubled too, and the apostrophe would end the literal.
    s.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    s.replace(QLatin1String("'"), QLatin1String("\\'"));
    break;
  default:
    s.replace(QLatin1String("'"), QLatin1String("'+CHR(39)+'"));
    break;
  }
  return s;
}

QString quoteLikeText(const QString &text, int format) {
  if (normalised(format) != dfMySQL) {
    return quoteText(text, format);
  }
  if (text.isEmpty()) {
    return text;
  }
  // Inside a MySQL LIKE pattern a backslash is read twice (by the string
  // literal and by LIKE), except that a final one escapes nothing.
  QString head = text.left(text.size() - 1);
  QString last = text.right(1);
  head.replace(QLatin1String("\\"), QLatin1String("\\\\\\\\"));
  last.replace(QLatin1String("\\"), QLatin1String("\\\\"));
  head.replace(QLatin1String("'"), QLatin1String("\\'"));
  last.replace(QLatin1String("'"), QLatin1String("\\'"));
  return head + last;
}

// Turns a pattern with * and ? into a LIKE pattern in which %, _ and [ from the input stand for
// themselves. "50%*" becomes "50\%%" for MySQL and "50[%]%" for the others.
QString wildcards(const QString &pattern, int format) {
  QString s = pattern;
  if (normalised(format) == dfMySQL) {
    s.replace(QLatin1String("%"), QLatin1String("\\%"));
    s.replace(QLatin1String("_"), QLatin1String("\\_"));
  } else {
    // The bracket goes first, because the next two replacements write brackets of their own that
    // must not be escaped again.
    s.replace(QLatin1String("["), QLatin1String("[[]"));
    s.replace(QLatin1String("%"), QLatin1String("[%]"));
    s.replace(QLatin1String("_"), QLatin1String("[_]"));
  }
  // Comes last: a % or _ produced here is meant as a wildcard and would be escaped by the steps
  // above.
  s.replace(QLatin1String("*"), QLatin1String("%"));
  s.replace(QLatin1String("?"), QLatin1String("_"));
  return s;
}

QString brackets(const QString &name, int format) {
  if (normalised(format) == dfMySQL) {
    return QLatin1Char('`') + name + QLatin1Char('`');
  }
  return QLatin1Char('[') + name + QLatin1Char(']');
}

namespace {

// A numeric 0 is not empty: dateLiteral converts it to a date like any other number.
bool isEmptyValue(const rt::Variant &v) {
  return v.isEmpty() || v.isNull() || (v.isString() && v.stringValue().isEmpty());
}

QString two(int n) {
  return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

QString dateLiteral(const rt::Variant &value, int format, bool withTime) {
  // An empty value is written as NULL: "##" is a syntax error in Jet and ''
  // would be stored as 1900-01-01 by SQL Server.
  if (isEmptyValue(value)) {
    return QStringLiteral("NULL");
  }
  const double d = rt::CDate(value);
  const int f = normalised(format);
  const QString year = QStringLiteral("%1").arg(rt::Year(d), 4, 10, QLatin1Char('0'));
  // The parts are put together by hand so that the system's regional date format has no influence.
  // 5 March 2024 gives 2024-03-05 for MySQL and 03/05/2024 for the others.
  QString text =
      f == dfMySQL
          ? year + QLatin1Char('-') + two(rt::Month(d)) + QLatin1Char('-') + two(rt::Day(d))
          : two(rt::Month(d)) + QLatin1Char('/') + two(rt::Day(d)) + QLatin1Char('/') + year;
  if (withTime) {
    text += QLatin1Char(' ') + two(rt::Hour(d)) + QLatin1Char(':') + two(rt::Minute(d)) +
            QLatin1Char(':') + two(rt::Second(d));
  }
  // Jet marks a date with #, while the servers read it from a quoted string.
  const QChar delimiter = f == dfAccess ? QLatin1Char('#') : QLatin1Char('\'');
  return delimiter + text + delimiter;
}

// power must point to a variable; it receives 10^decimals, the divisor that leads back to the
// value. A qint64 holds powers up to 10^18, so decimals may not exceed 18.
qint64 scaledRound(double value, int decimals, qint64 *power) {
  qint64 p = 1;
  for (int i = 0; i < decimals; ++i) {
    p *= 10;
  }
  *power = p;
  // Multiplying as doubles would make 1.005 * 100 slightly less than 100.5. As decimals the
  // product is 100.5, whole is 100 and rest 0.5, which rounds to 101; -1.005 gives -101 through
  // the second branch.
  const rt::Decimal scaled = rt::Decimal::fromDouble(value) * rt::Decimal::fromInt64(p);
  rt::Decimal whole = scaled.truncated();
  rt::Decimal half;
  rt::Decimal::parse(QStringLiteral("0.5"), &half);
  const rt::Decimal rest = scaled - whole;
  if (!rest.isNegative() && rest.compare(half) >= 0) {
    whole = whole + rt::Decimal::fromInt64(1);
  } else if (rest.isNegative() && (-rest).compare(half) >= 0) {
    whole = whole - rt::Decimal::fromInt64(1);
  }
  // The rounded number has to fit a qint64, as toLongLong returns 0 for a text outside its range.
  return whole.toString().toLongLong();
}

// Writes the value as a quotient of whole numbers, so no decimal separator appears: 12.34 with 2
// decimals is (1234/100).
QString decimalLiteral(double value, int decimals, int format) {
  qint64 p = 1;
  const qint64 n = scaledRound(value, decimals, &p);
  // SQL Server divides two integers without a fraction, so 1234/100 would be 12. The cast makes it
  // a decimal division.
  if (normalised(format) == dfSQLServer) {
    // real is a 4-byte float: amounts from 167,772.16 on would change.
    return QStringLiteral("(CAST(%1 AS decimal(38,0))/%2)").arg(n).arg(p);
  }
  return QStringLiteral("(%1/%2)").arg(n).arg(p);
}

QString trueText(int format) {
  return normalised(format) == dfAccess ? QStringLiteral("-1") : QStringLiteral("1");
}

QString dateOnly(const QString &expression, int format) {
  // Access and SQL Server hold a date as a count of days with the time as its fraction, so
  // rounding down to a whole number leaves midnight of that day.
  switch (normalised(format)) {
  case dfSQLServer:
    // Through float, not real: a 4-byte real rounds the last minutes of a
    // day up to the next day.
    return QStringLiteral("CAST(FLOOR(CAST(%1 AS float)) AS datetime)").arg(expression);
  case dfMySQL:
    return QStringLiteral("DATE(%1)").arg(expression);
  default:
    return QStringLiteral("CDATE(INT(%1))").arg(expression);
  }
}

QString inString(const QString &text, const QString &find, int format) {
  // CHARINDEX takes the sought text first, INSTR the searched one. The arg() form with several
  // strings fills its places in one pass, so a "%1" inside an argument stays as it is.
  if (normalised(format) == dfSQLServer) {
    return QStringLiteral("CHARINDEX(%1,%2)").arg(find, text);
  }
  return QStringLiteral("INSTR(%1,%2)").arg(text, find);
}

// Without a length the whole text length is passed, which is enough from any start: from position
// 3 of ABCDE, 5 characters are asked for and CDE comes back. The text expression then appears
// twice in the SQL.
QString mid(const QString &text, const QString &start, const QString &length, int format) {
  switch (normalised(format)) {
  case dfSQLServer:
    return QStringLiteral("SUBSTRING(%1,%2,%3)")
        .arg(text, start, length.isEmpty() ? QStringLiteral("LEN(%1)").arg(text) : length);
  case dfMySQL:
    return QStringLiteral("SUBSTRING(%1,%2,%3)")
        .arg(text, start, length.isEmpty() ? QStringLiteral("CHAR_LENGTH(%1)").arg(text) : length);
  default:
    if (length.isEmpty()) {
      return QStringLiteral("MID(%1,%2)").arg(text, start);
    }
    return QStringLiteral("MID(%1,%2,%3)").arg(text, start, length);
  }
}

// The condition has to be a real comparison such as Paid=1, because SQL Server does not accept a
// bare bit column after WHEN.
QString iif(const QString &condition, const QString &truePart, const QString &falsePart,
            int format) {
  switch (normalised(format)) {
  case dfSQLServer:
    return QStringLiteral("CASE WHEN %1 THEN %2 ELSE %3 END").arg(condition, truePart, falsePart);
  case dfMySQL:
    return QStringLiteral("IF(%1,%2,%3)").arg(condition, truePart, falsePart);
  default:
    return QStringLiteral("IIF(%1,%2,%3)").arg(condition, truePart, falsePart);
  }
}

// Items are pasted as they are, so texts need their apostrophes and none may contain "|". With x
// and 'A'|'B' Access gets CHOOSE(x+1,'A','B'), the servers CASE x WHEN 0 THEN 'A' WHEN 1 THEN 'B'
// END. An index outside the list gives NULL.
QString choose(const QString &index, const QString &list, int format) {
  const QStringList items = list.split(QLatin1Char('|'));
  if (normalised(format) == dfAccess) {
    // The Jet function counts from 1.
    return QStringLiteral("CHOOSE(") + index + QStringLiteral("+1,") +
           items.join(QLatin1Char(',')) + QLatin1Char(')');
  }
  QString out = QStringLiteral("CASE ") + index;
  for (int i = 0; i < items.size(); ++i) {
    out += QStringLiteral(" WHEN %1 THEN ").arg(i) + items[i];
  }
  return out + QStringLiteral(" END");
}

QString switchOf(const QString &list, int format) {
  if (normalised(format) == dfAccess) {
    return QStringLiteral("SWITCH(") + list.split(QLatin1Char('|')).join(QLatin1Char(',')) +
           QLatin1Char(')');
  }
  const QStringList items = list.split(QLatin1Char('|'));
  const QString trueCondition = trueText(format);
  QString out = QStringLiteral("CASE");
  // Takes the items in pairs; on the servers a last item without a partner is left out.
  for (int i = 0; i + 1 < items.size(); i += 2) {
    // A constant true is no condition in SQL Server, so it becomes the ELSE: a=1|'x'|1|'y' gives
    // CASE WHEN a=1 THEN 'x' ELSE 'y' END. The text must equal SQLTrue() exactly, without blanks,
    // and the pair must be the last, as nothing but END may follow ELSE.
    if (items[i] == trueCondition) {
      out += QStringLiteral(" ELSE ") + items[i + 1];
    } else {
      out += QStringLiteral(" WHEN ") + items[i] + QStringLiteral(" THEN ") + items[i + 1];
    }
  }
  return out + QStringLiteral(" END");
}

QString upperCase(const QString &expression, int format) {
  return (normalised(format) == dfAccess ? QStringLiteral("UCASE(") : QStringLiteral("UPPER(")) +
         expression + QLatin1Char(')');
}

QString ascii(const QString &expression, int format) {
  return (normalised(format) == dfAccess ? QStringLiteral("ASC(") : QStringLiteral("ASCII(")) +
         expression + QLatin1Char(')');
}

} // namespace sqldialect

namespace mod35General {

using namespace sqldialect;

SqlPart::SqlPart(double d) {
  // Whole numbers below 1e15 convert to qint64 exactly, so 3.0 is written as 3 with neither point
  // nor exponent. The finite test comes first because casting infinity or NaN to an integer is
  // undefined.
  if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15) {
    text = QString::number(qint64(d));
  } else {
    text = rt::Decimal::fromDouble(d).toString();
  }
}

QString QuoteSQLText(const QString &text, int format) {
  return quoteText(text, resolve(format));
}

QString QuoteSQLLikeText(const QString &text) {
  return quoteLikeText(text, gDatabaseFormat);
}

QString SQLWildcards(const QString &pattern, int format) {
  return wildcards(pattern, resolve(format));
}

QString SQLBrackets(const QString &name) {
  return brackets(name, gDatabaseFormat);
}

QString SQLConcatSymbol() {
  // Tests the raw format, so MySQL gets an empty text as well as format 0. A MySQL caller needs
  // another form, such as CONCAT().
  switch (gDatabaseFormat) {
  case dfAccess:
    return QStringLiteral(" & ");
  case dfSQLServer:
    return QStringLiteral(" + ");
  default:
    return QString();
  }
}

// Independent of the open database. Apostrophes are replaced first, since the line break
// replacements add their own: a break between A and B ends as A'+CHR(13)+''+CHR(10)+'B.
QString QuoteFormulaText(const QString &text) {
  QString s = text;
  s.replace(QLatin1String("'"), QLatin1String("'+CHR(39)+'"));
  s.replace(QLatin1String("\r"), QLatin1String("'+CHR(13)+'"));
  s.replace(QLatin1String("\n"), QLatin1String("'+CHR(10)+'"));
  return s;
}

QString SQLDate(const rt::Variant &value) {
  return dateLiteral(value, gDatabaseFormat, false);
}

QString SQLDateTime(const rt::Variant &value, int format) {
  return dateLiteral(value, resolve(format), true);
}

// The Qt overloads only convert and then use the Variant form, so the literal is formatted in one
// place. An invalid date travels on as Null.
QString SQLDate(const QDate &date) {
  if (!date.isValid()) {
    return SQLDate(rt::Variant::null());
  }
  return SQLDate(rt::Variant::fromDate(rt::FromQDateTime(QDateTime(date, QTime(0, 0)))));
}

QString SQLDateTime(const QDateTime &dateTime, int format) {
  if (!dateTime.isValid()) {
    return SQLDateTime(rt::Variant::null(), format);
  }
  return SQLDateTime(rt::Variant::fromDate(rt::FromQDateTime(dateTime)), format);
}

QString SQLDecimal(double value, int decimals) {
  return decimalLiteral(value, decimals, gDatabaseFormat);
}

QString SQLTrue() {
  return trueText(gDatabaseFormat);
}

// Has to agree with trueText, or a value written as a number would not match a condition built
// with SQLTrue.
int SQLBooleanNumber(bool flag) {
  if (!flag) {
    return 0;
  }
  return normalised(gDatabaseFormat) == dfAccess ? -1 : 1;
}

QString SQLModSymbol() {
  return normalised(gDatabaseFormat) == dfAccess ? QStringLiteral("MOD") : QStringLiteral("%");
}

QString SQLNow() {
  return normalised(gDatabaseFormat) == dfSQLServer ? QStringLiteral("GETDATE()")
                                                    : QStringLiteral("NOW()");
}

QString SQLCurrentDate() {
  switch (normalised(gDatabaseFormat)) {
  case dfSQLServer:
    return dateOnly(QStringLiteral("GETDATE()"), dfSQLServer);
  case dfMySQL:
    return QStringLiteral("CURDATE()");
  default:
    return QStringLiteral("DATE()");
  }
}

QString SQLDateOnly(const QString &expression) {
  return dateOnly(expression, gDatabaseFormat);
}

QString SQLDaysSince(const QString &dateExpression) {
  switch (normalised(gDatabaseFormat)) {
  case dfSQLServer:
    // DATEDIFF(day) counts the midnights passed, so 23:59 yesterday is one day ago at 00:01. SQL
    // Server wants the earlier date first, MySQL the later one.
    return QStringLiteral("DATEDIFF(day,%1,GETDATE())").arg(dateExpression);
  case dfMySQL:
    return QStringLiteral("DATEDIFF(CURDATE(),%1)").arg(dateExpression);
  default:
    // Day numbers: the time of day is dropped so that every dialect counts
    // calendar days.
    return QStringLiteral("(DATE()-INT(%1))").arg(dateExpression);
  }
}

QString SQLAsc(const QString &expression) {
  return ascii(expression, gDatabaseFormat);
}

QString SQLUpperCase(const QString &expression) {
  return upperCase(expression, gDatabaseFormat);
}

QString SQLInString(const QString &text, const QString &find) {
  return inString(text, find, gDatabaseFormat);
}

QString SQLMid(const QString &text, const QString &start, const QString &length) {
  return mid(text, start, length, gDatabaseFormat);
}

// A text part needs its own apostrophes, as in "'A'"; without them the database reads it as a name
// or an expression.
QString SQLIf(const QString &condition, const SqlPart &truePart, const SqlPart &falsePart) {
  return iif(condition, truePart.text, falsePart.text, gDatabaseFormat);
}

QString SQLChoose(const QString &index, const QString &list) {
  return choose(index, list, gDatabaseFormat);
}

QString SQLSwitch(const QString &list) {
  return switchOf(list, gDatabaseFormat);
}

int SQLServerMajorVersionFromText(const QString &versionText) {
  const int separator = versionText.indexOf(QLatin1String(" - "));
  // From the last character of the separator on (a blank, then the number);
  // without one, from the second character.
  const QString rest = separator >= 0 ? versionText.mid(separator + 2) : versionText.mid(1);
  return int(std::floor(rt::Val(rest)));
}

QString FieldListSQL(const QString &table, const QStringList &columns, bool withTableNames,
                     int format) {
  // brackets knows nothing of -1, so the format is resolved once before the loop.
  const int f = resolve(format);
  QStringList items;
  for (const QString &c : columns) {
    items << (withTableNames ? brackets(table, f) + QLatin1Char('.') + brackets(c, f)
                             : brackets(c, f));
  }
  // The leading blank lets the list follow SELECT directly, as in " [CustNo],[Name]". No columns
  // give a single blank.
  return QLatin1Char(' ') + items.join(QLatin1Char(','));
}

} // namespace mod35General
