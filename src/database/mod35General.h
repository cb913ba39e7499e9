#pragma once
// The SQL dialect text builders: the pieces of SQL whose form differs between
// Access (Jet), SQL Server and MySQL. Pure text functions; besides their
// arguments they read only gDatabaseFormat. Format 0 (nothing open) gives the
// Access form everywhere except SQLConcatSymbol, which is then empty.
//
// The builders that take a format argument take it last with default -1,
// which stands for gDatabaseFormat; any other value is used as passed.

#include "core/Variant.h"

#include <QDateTime>
#include <QString>

namespace mod35General {

// A true or false part of SQLIf: a text as it is, a number as its plain
// decimal text.
struct SqlPart {
  QString text;
  SqlPart(const QString &t) : text(t) {}
  SqlPart(const char *t) : text(QString::fromUtf8(t)) {}
  SqlPart(int n) : text(QString::number(n)) {}
  SqlPart(qint64 n) : text(QString::number(n)) {}
  SqlPart(double d);
};

// --- Text and identifiers. QuoteSQLText escapes for a single-quoted string
// and adds no apostrophes: the caller writes them around the result.
QString QuoteSQLText(const QString &text, int format = -1);
QString QuoteSQLLikeText(const QString &text);
QString SQLWildcards(const QString &pattern, int format = -1);
QString SQLBrackets(const QString &name);
QString SQLConcatSymbol();
QString QuoteFormulaText(const QString &text);

// --- Literals and values. An empty value (Empty, Null or an empty text)
// gives NULL in every format.
QString SQLDate(const rt::Variant &value);
QString SQLDateTime(const rt::Variant &value, int format = -1);
QString SQLDate(const QDate &date);                              // null date: NULL
QString SQLDateTime(const QDateTime &dateTime, int format = -1); // invalid: NULL
QString SQLDecimal(double value, int decimals);
QString SQLTrue();
int SQLBooleanNumber(bool flag);

// --- Operators, functions and expressions.
QString SQLModSymbol();
QString SQLNow();
QString SQLCurrentDate();
QString SQLDateOnly(const QString &expression);
// The whole days from the date of a date expression to today's date (today
// minus that date), in the open dialect; NULL for a NULL date. Dates cannot
// simply be subtracted everywhere: MySQL subtracts them as yyyymmdd numbers
// and SQL Server refuses DATE values.
QString SQLDaysSince(const QString &dateExpression);
QString SQLAsc(const QString &expression);
QString SQLUpperCase(const QString &expression);
QString SQLInString(const QString &text, const QString &find);
QString SQLMid(const QString &text, const QString &start, const QString &length = QString());
QString SQLIf(const QString &condition, const SqlPart &truePart, const SqlPart &falsePart);
// index: a zero-based index expression; list: items separated by "|".
QString SQLChoose(const QString &index, const QString &list);
// list: conditions and values alternating, separated by "|".
QString SQLSwitch(const QString &list);

// --- Pure parts of the database operations.
// The whole major version in a SQL Server @@Version text (10 for 2008 R2).
int SQLServerMajorVersionFromText(const QString &versionText);
// " " followed by the bracketed columns joined by ","; withTableNames writes
// each as table.column.
QString FieldListSQL(const QString &table, const QStringList &columns, bool withTableNames,
                     int format = -1);

} // namespace mod35General

// The same builders for an explicit format, shared with clsSQL.
namespace sqldialect {

// 1 Access, 2 SQL Server, 3 MySQL; 0 and unknown codes give Access.
int normalised(int format);
int resolve(int formatArgument); // -1 stands for gDatabaseFormat

QString quoteText(const QString &text, int format);
QString quoteLikeText(const QString &text, int format);
QString wildcards(const QString &pattern, int format);
QString brackets(const QString &name, int format);
QString dateLiteral(const rt::Variant &value, int format, bool withTime);
QString decimalLiteral(double value, int decimals, int format);
QString trueText(int format);
QString dateOnly(const QString &expression, int format);
QString inString(const QString &text, const QString &find, int format);
QString mid(const QString &text, const QString &start, const QString &length, int format);
QString iif(const QString &condition, const QString &truePart, const QString &falsePart,
            int format);
QString choose(const QString &index, const QString &list, int format);
QString switchOf(const QString &list, int format);
QString upperCase(const QString &expression, int format);
QString ascii(const QString &expression, int format);

// value times 10^decimals, halves away from zero, after the value is read
// to 15 significant digits (so that 1.005 with 2 decimals gives 101).
qint64 scaledRound(double value, int decimals, qint64 *power);

} // namespace sqldialect
