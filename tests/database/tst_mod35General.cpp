// Every dialect builder's exact text for the three formats and for no open
// database, under regional settings with other separators as well.

#include "core/RegionalProvider.h"
#include "database/DatabaseGlobals.h"
#include "database/mod35General.h"
#include "mdrtest.h"

#include <QtTest>
#include <functional>

using Builder = std::function<QString()>;
// Lets QTest keep the callable in a table column and QFETCH take it out again.
Q_DECLARE_METATYPE(Builder)

using namespace mod35General;

namespace {

// Adds the day and the time of day into one date value; with the defaults it is midnight.
rt::Variant at(int y, int m, int d, int h = 0, int n = 0, int s = 0) {
  return rt::Variant::fromDate(rt::DateSerial(y, m, d) + rt::TimeSerial(h, n, s));
}

} // namespace

// Each row holds a callable and its expected texts, and builders() calls it under three regions
// times four formats, so twelve times a row.
class tst_mod35General : public QObject {
  Q_OBJECT
private slots:
  // Runs after each row as well. A failed QCOMPARE leaves the test at once, so without this the
  // global format would leak into what runs next.
  void cleanup() { gDatabaseFormat = dfNone; }
  void builders_data();
  void builders();
  void versionText();
};

// The rows store lambdas, not finished texts, because the builders read gDatabaseFormat when
// called and the format changes only later, in builders().
void tst_mod35General::builders_data() {
  QTest::addColumn<Builder>("builder");
  QTest::addColumn<QString>("access");
  QTest::addColumn<QString>("sqlServer");
  QTest::addColumn<QString>("mySql");
  QTest::addColumn<QString>("none"); // format 0; a null text means the Access form

  // Leaving out the last argument gives a null text, which stands for the Access form. An explicit
  // "" is empty but not null, so it would be expected literally.
  auto row = [](const char *name, Builder b, const QString &a, const QString &s, const QString &m,
                const QString &none = QString()) {
    QTest::newRow(name) << b << a << s << m << none;
  };

  // Text and identifiers.
  row(
      "QuoteSQLText O'Brien", [] { return QuoteSQLText("O'Brien"); }, "O'+CHR(39)+'Brien",
      "O'+CHAR(39)+'Brien", "O\\'Brien");
  // The surrounding apostrophes are left to the caller, so empty text stays empty.
  row(
      "QuoteSQLText empty", [] { return QuoteSQLText(""); }, "", "", "");
  // For MySQL the backslash has to be doubled before the apostrophe is escaped; the other way
  // round, the escaping backslash would be doubled too and the apostrophe would end the literal.
  row(
      "QuoteSQLText backslash apostrophe", [] { return QuoteSQLText("a\\'b"); }, "a\\'+CHR(39)+'b",
      "a\\'+CHAR(39)+'b", "a\\\\\\'b");
  // A format passed in wins over the global one, hence the same text in all columns.
  row(
      "QuoteSQLText format 3 passed", [] { return QuoteSQLText("O'Brien", 3); }, "O\\'Brien",
      "O\\'Brien", "O\\'Brien", "O\\'Brien");
  row(
      "QuoteSQLText format 1 passed", [] { return QuoteSQLText("O'Brien", 1); },
      "O'+CHR(39)+'Brien", "O'+CHR(39)+'Brien", "O'+CHR(39)+'Brien");
  // Passing 0 means the Access form, not "use the current format".
  row(
      "QuoteSQLText format 0 passed", [] { return QuoteSQLText("O'Brien", 0); },
      "O'+CHR(39)+'Brien", "O'+CHR(39)+'Brien", "O'+CHR(39)+'Brien");
  // MySQL reads a backslash twice, once in the literal and once in the LIKE pattern, so the inner
  // one becomes four. The final one has nothing after it to escape in the pattern, so two are
  // enough.
  row(
      "QuoteSQLLikeText final backslash", [] { return QuoteSQLLikeText("a\\b\\"); }, "a\\b\\",
      "a\\b\\", "a\\\\\\\\b\\\\");
  // The wildcards % and _ pass through untouched; escaping them is the work of SQLWildcards.
  row(
      "QuoteSQLLikeText apostrophe", [] { return QuoteSQLLikeText("it's%_"); }, "it'+CHR(39)+'s%_",
      "it'+CHAR(39)+'s%_", "it\\'s%_");
  row(
      "QuoteSQLLikeText empty", [] { return QuoteSQLLikeText(""); }, "", "", "");
  // The typed % is made literal and * becomes the wildcard %. Escaping must not touch the % that
  // came from *.
  row(
      "SQLWildcards 50%*", [] { return SQLWildcards("50%*"); }, "50[%]%", "50[%]%", "50\\%%");
  // An opening bracket starts a character set in Access and SQL Server patterns and so is
  // bracketed itself; MySQL's LIKE has no sets and keeps it plain.
  row(
      "SQLWildcards a_b?[", [] { return SQLWildcards("a_b?["); }, "a[_]b_[[]", "a[_]b_[[]",
      "a\\_b_[");
  row(
      "SQLWildcards format 3 passed", [] { return SQLWildcards("5%", 3); }, "5\\%", "5\\%", "5\\%",
      "5\\%");
  row(
      "SQLBrackets", [] { return SQLBrackets("Session"); }, "[Session]", "[Session]", "`Session`");
  // MySQL joins string literals that stand side by side, so its symbol is empty.
  row(
      "SQLConcatSymbol", [] { return SQLConcatSymbol(); }, " & ", " + ", "", "");
  // This text ignores the database format. CR and LF are replaced one by one, which leaves the
  // empty '' between them.
  row(
      "QuoteFormulaText", [] { return QuoteFormulaText("it's\r\nok"); },
      "it'+CHR(39)+'s'+CHR(13)+''+CHR(10)+'ok", "it'+CHR(39)+'s'+CHR(13)+''+CHR(10)+'ok",
      "it'+CHR(39)+'s'+CHR(13)+''+CHR(10)+'ok");

  // Literals and values.
  row(
      "SQLDate", [] { return SQLDate(at(2024, 3, 5)); }, "#03/05/2024#", "'03/05/2024'",
      "'2024-03-05'");
  row(
      "SQLDate drops the time", [] { return SQLDate(at(2024, 3, 5, 14, 7, 9)); }, "#03/05/2024#",
      "'03/05/2024'", "'2024-03-05'");
  row(
      "SQLDate of a QDate", [] { return SQLDate(QDate(2024, 12, 31)); }, "#12/31/2024#",
      "'12/31/2024'", "'2024-12-31'");
  row(
      "SQLDateTime", [] { return SQLDateTime(at(2024, 3, 5, 14, 7, 9)); }, "#03/05/2024 14:07:09#",
      "'03/05/2024 14:07:09'", "'2024-03-05 14:07:09'");
  row(
      "SQLDateTime midnight", [] { return SQLDateTime(at(2024, 3, 5)); }, "#03/05/2024 00:00:00#",
      "'03/05/2024 00:00:00'", "'2024-03-05 00:00:00'");
  row(
      "SQLDateTime of a QDateTime",
      [] { return SQLDateTime(QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59))); },
      "#03/05/2024 23:59:59#", "'03/05/2024 23:59:59'", "'2024-03-05 23:59:59'");
  row(
      "SQLDateTime format 3 passed", [] { return SQLDateTime(at(2024, 3, 5, 1, 2, 3), 3); },
      "'2024-03-05 01:02:03'", "'2024-03-05 01:02:03'", "'2024-03-05 01:02:03'",
      "'2024-03-05 01:02:03'");
  row(
      "SQLDateTime format 1 passed", [] { return SQLDateTime(at(2024, 3, 5, 1, 2, 3), 1); },
      "#03/05/2024 01:02:03#", "#03/05/2024 01:02:03#", "#03/05/2024 01:02:03#");
  // An empty value is NULL in every format ("##" fails in Jet, '' is 1900-01-01 on SQL Server).
  row(
      "SQLDate empty", [] { return SQLDate(rt::Variant()); }, "NULL", "NULL", "NULL");
  row(
      "SQLDate Null", [] { return SQLDate(rt::Variant::null()); }, "NULL", "NULL", "NULL");
  row(
      "SQLDate empty text", [] { return SQLDate(rt::Variant("")); }, "NULL", "NULL", "NULL");
  row(
      "SQLDateTime empty", [] { return SQLDateTime(rt::Variant()); }, "NULL", "NULL", "NULL");
  row(
      "SQLDateTime invalid QDateTime", [] { return SQLDateTime(QDateTime()); }, "NULL", "NULL",
      "NULL");
  // The value is scaled and rounded to a whole number, 12.5 to 13, and written as a fraction, so
  // no decimal separator is needed. SQL Server needs the cast because 13/100 on integers gives 0.
  row(
      "SQLDecimal 0.125, 2", [] { return SQLDecimal(0.125, 2); }, "(13/100)",
      "(CAST(13 AS decimal(38,0))/100)", "(13/100)");
  // Halves round away from zero: -2.5 gives -3, not -2.
  row(
      "SQLDecimal -2.5, 0", [] { return SQLDecimal(-2.5, 0); }, "(-3/1)",
      "(CAST(-3 AS decimal(38,0))/1)", "(-3/1)");
  row(
      "SQLDecimal 12, 2", [] { return SQLDecimal(12, 2); }, "(1200/100)",
      "(CAST(1200 AS decimal(38,0))/100)", "(1200/100)");
  // The double nearest to 1.005 lies slightly below it, so rounding its exact value would give 100
  // instead of 101.
  row(
      "SQLDecimal 1.005 as it reads", [] { return SQLDecimal(1.005, 2); }, "(101/100)",
      "(CAST(101 AS decimal(38,0))/100)", "(101/100)");
  // 16777217 is 2^24 + 1, the first whole number a float cannot hold; a detour through float would
  // give 16777216.
  row(
      "SQLDecimal beyond single precision", [] { return SQLDecimal(167772.17, 2); },
      "(16777217/100)", "(CAST(16777217 AS decimal(38,0))/100)", "(16777217/100)");
  row(
      "SQLDecimal 9 decimals", [] { return SQLDecimal(-0.000000001, 9); }, "(-1/1000000000)",
      "(CAST(-1 AS decimal(38,0))/1000000000)", "(-1/1000000000)");
  row(
      "SQLTrue", [] { return SQLTrue(); }, "-1", "1", "1");
  row(
      "SQLBooleanNumber true", [] { return QString::number(SQLBooleanNumber(true)); }, "-1", "1",
      "1");
  row(
      "SQLBooleanNumber false", [] { return QString::number(SQLBooleanNumber(false)); }, "0", "0",
      "0");

  // Operators, functions and expressions.
  row(
      "SQLModSymbol", [] { return SQLModSymbol(); }, "MOD", "%", "%");
  row(
      "SQLNow", [] { return SQLNow(); }, "NOW()", "GETDATE()", "NOW()");
  // Flooring the day count cuts off the time, which is the fraction of a day.
  row(
      "SQLCurrentDate", [] { return SQLCurrentDate(); }, "DATE()",
      "CAST(FLOOR(CAST(GETDATE() AS float)) AS datetime)", "CURDATE()");
  row(
      "SQLDateOnly", [] { return SQLDateOnly("LogDateTime"); }, "CDATE(INT(LogDateTime))",
      "CAST(FLOOR(CAST(LogDateTime AS float)) AS datetime)", "DATE(LogDateTime)");
  row(
      "SQLAsc", [] { return SQLAsc("x"); }, "ASC(x)", "ASCII(x)", "ASCII(x)");
  row(
      "SQLUpperCase", [] { return SQLUpperCase("x"); }, "UCASE(x)", "UPPER(x)", "UPPER(x)");
  // CHARINDEX takes the sought text first, the reverse of INSTR.
  row(
      "SQLInString", [] { return SQLInString("Name", "'x'"); }, "INSTR(Name,'x')",
      "CHARINDEX('x',Name)", "INSTR(Name,'x')");
  // SUBSTRING on SQL Server needs a length, so the whole length is passed; running past the end is
  // harmless.
  row(
      "SQLMid without length", [] { return SQLMid("Name", "2"); }, "MID(Name,2)",
      "SUBSTRING(Name,2,LEN(Name))", "SUBSTRING(Name,2,CHAR_LENGTH(Name))");
  row(
      "SQLMid with length", [] { return SQLMid("Name", "2", "3"); }, "MID(Name,2,3)",
      "SUBSTRING(Name,2,3)", "SUBSTRING(Name,2,3)");
  row(
      "SQLIf numbers", [] { return SQLIf("A>0", 1, 0); }, "IIF(A>0,1,0)",
      "CASE WHEN A>0 THEN 1 ELSE 0 END", "IF(A>0,1,0)");
  row(
      "SQLIf text and decimal", [] { return SQLIf("A>0", "'a'", 2.5); }, "IIF(A>0,'a',2.5)",
      "CASE WHEN A>0 THEN 'a' ELSE 2.5 END", "IF(A>0,'a',2.5)");
  // The codes count from 0 but CHOOSE counts from 1, hence Type+1: code 1 picks 'b'.
  row(
      "SQLChoose", [] { return SQLChoose("Type", "'a'|'b'"); }, "CHOOSE(Type+1,'a','b')",
      "CASE Type WHEN 0 THEN 'a' WHEN 1 THEN 'b' END",
      "CASE Type WHEN 0 THEN 'a' WHEN 1 THEN 'b' END");
  // The list alternates condition and value. A condition of 1 becomes ELSE, since SQL Server does
  // not accept a bare number as a condition.
  row(
      "SQLSwitch with default", [] { return SQLSwitch("A=1|'x'|1|'y'"); }, "SWITCH(A=1,'x',1,'y')",
      "CASE WHEN A=1 THEN 'x' ELSE 'y' END", "CASE WHEN A=1 THEN 'x' ELSE 'y' END");
  row(
      "SQLSwitch without default", [] { return SQLSwitch("A=1|'x'|B=2|'y'"); },
      "SWITCH(A=1,'x',B=2,'y')", "CASE WHEN A=1 THEN 'x' WHEN B=2 THEN 'y' END",
      "CASE WHEN A=1 THEN 'x' WHEN B=2 THEN 'y' END");
  // SQLTrue() is called inside the lambda, so it yields -1 or 1 to suit the format being tested.
  row(
      "SQLSwitch with SQLTrue", [] { return SQLSwitch("A=1|'x'|" + SQLTrue() + "|'y'"); },
      "SWITCH(A=1,'x',-1,'y')", "CASE WHEN A=1 THEN 'x' ELSE 'y' END",
      "CASE WHEN A=1 THEN 'x' ELSE 'y' END");
  row(
      "FieldListSQL",
      [] {
        return FieldListSQL("T", {"A", "B"}, false);
      },
      " [A],[B]", " [A],[B]", " `A`,`B`");
  row(
      "FieldListSQL with tables",
      [] {
        return FieldListSQL("T", {"A", "B"}, true);
      },
      " [T].[A],[T].[B]", " [T].[A],[T].[B]", " `T`.`A`,`T`.`B`");
  // Even with no columns the leading blank remains.
  row(
      "FieldListSQL no columns", [] { return FieldListSQL("T", {}, false); }, " ", " ", " ");
}

void tst_mod35General::builders() {
  QFETCH(Builder, builder);
  QFETCH(QString, access);
  QFETCH(QString, sqlServer);
  QFETCH(QString, mySql);
  QFETCH(QString, none);
  // Regional separators never reach the SQL: the same texts under every table.
  for (const char *region : {"en-US", "de-DE", "fr-FR"}) {
    // Lives for one pass of the loop, so each region is set up afresh.
    rt::ScopedRegionalProvider regional{QString::fromLatin1(region)};
    gDatabaseFormat = dfNone;
    // Tests for null, not for empty, to tell an omitted text from an expected empty one.
    QCOMPARE(builder(), none.isNull() ? access : none);
    gDatabaseFormat = dfAccess;
    QCOMPARE(builder(), access);
    gDatabaseFormat = dfSQLServer;
    QCOMPARE(builder(), sqlServer);
    gDatabaseFormat = dfMySQL;
    QCOMPARE(builder(), mySql);
  }
}

// The major version comes from the build number, 10 from 10.50.4000.0, not from the product year;
// text without a build number gives 0.
void tst_mod35General::versionText() {
  QCOMPARE(SQLServerMajorVersionFromText(
               "Microsoft SQL Server 2008 R2 (SP2) - 10.50.4000.0 (X64) \n\tJun 28 2012 08:36:30"),
           10);
  QCOMPARE(SQLServerMajorVersionFromText("Microsoft SQL Server  2000 - 8.00.2039 (Intel X86)"), 8);
  QCOMPARE(SQLServerMajorVersionFromText("Microsoft SQL Server 2019"), 0);
}

MDR_TEST(tst_mod35General)
#include "tst_mod35General.moc"
