// The dialect object's text for each of its formats.

#include "core/Clock.h"
#include "core/RegionalProvider.h"
#include "database/DatabaseGlobals.h"
#include "database/clsSQL.h"
#include "mdrtest.h"

#include <QTimeZone>
#include <QtTest>
#include <functional>

using Member = std::function<QString(const clsSQL &)>;
// Qt Test stores table columns as meta types, so without this a function could not be a column or
// be read by QFETCH.
Q_DECLARE_METATYPE(Member)

namespace {
// Date and time are added as one number, days plus a fraction of a day. Without a time the value
// is midnight.
rt::Variant at(int y, int m, int d, int h = 0, int n = 0, int s = 0) {
  return rt::Variant::fromDate(rt::DateSerial(y, m, d) + rt::TimeSerial(h, n, s));
}
QString num(int n) {
  return QString::number(n);
}
} // namespace

class tst_clsSQL : public QObject {
  Q_OBJECT
private slots:
  void members_data();
  void members();
  void formatFollowsTheWrittenValue();
  void formatTextArguments();
  void currencyDecimalsFromTheRegion();
  void utcNowOnAccess();
};

// Each row holds one call and the text expected for Access, SQL Server and MySQL, in that order.
// The call is stored as a function, so members can run the same one on an object whose format it
// changes between comparisons.
void tst_clsSQL::members_data() {
  QTest::addColumn<Member>("member");
  QTest::addColumn<QString>("access");
  QTest::addColumn<QString>("sqlServer");
  QTest::addColumn<QString>("mySql");
  auto row = [](const char *name, Member m, const QString &a, const QString &s, const QString &my) {
    QTest::newRow(name) << m << a << s << my;
  };
  row(
      "ConcatSymbol", [](const clsSQL &q) { return q.ConcatSymbol(); }, " & ", " + ", "");
  // SQL Server counts the whole days since day 0 and adds them back to day 0, which cuts off the
  // time.
  row(
      "CurrentDate", [](const clsSQL &q) { return q.CurrentDate(); }, "DATE()",
      "DATEADD(day,DATEDIFF(day,0,GETDATE()), 0)", "CURDATE()");
  row(
      "CurrentDateTime", [](const clsSQL &q) { return q.CurrentDateTime(); }, "NOW()", "GETDATE()",
      "NOW()");
  row(
      "FalseValue", [](const clsSQL &q) { return num(q.FalseValue()); }, "0", "0", "0");
  row(
      "ModulusSymbol", [](const clsSQL &q) { return q.ModulusSymbol(); }, "MOD", "%", "%");
  row(
      "NoLock", [](const clsSQL &q) { return q.NoLock(); }, " ", " (NOLOCK) ", " ");
  row(
      "TrueValue", [](const clsSQL &q) { return num(q.TrueValue()); }, "-1", "1", "1");
  row(
      "WildcardCharacterSymbol", [](const clsSQL &q) { return q.WildcardCharacterSymbol(); }, "_",
      "_", "_");
  row(
      "WildcardSymbol", [](const clsSQL &q) { return q.WildcardSymbol(); }, "%", "%", "%");
  // The match is a range from the name up to the name plus a late-sorting character. The length
  // check removes longer names in that range, such as O'Briens with 8 characters. The length is 7,
  // counted on the name before its apostrophe is escaped.
  row(
      "AccentInsensitiveMatch",
      [](const clsSQL &q) { return q.AccentInsensitiveMatch("Name", "O'Brien"); },
      QString::fromUtf8("((Name>='O' & CHR(39) & 'Brien') AND (Name<'O' & CHR(39) & 'Brien\u01BE') "
                        "AND (LEN(Name)=7))"),
      QString::fromUtf8(
          "((Name>='O'+CHAR(39)+'Brien') AND (Name<'O'+CHAR(39)+'Brien\u01BE') AND (LEN(Name)=7))"),
      QString::fromUtf8(
          "((Name>='O\\'Brien') AND (Name<'O\\'Brien\u01BE') AND (CHAR_LENGTH(Name)=7))"));
  row(
      "AddDaysToDate", [](const clsSQL &q) { return q.AddDaysToDate("D", "5"); }, "D+(5)", "D+(5)",
      "DATE_ADD(D, INTERVAL 5 DAY)");
  row(
      "Brackets", [](const clsSQL &q) { return q.Brackets("Lock"); }, "[Lock]", "[Lock]", "`Lock`");
  // The index starts at 0, but CHOOSE in Access counts from 1, hence the +1.
  row(
      "Choose", [](const clsSQL &q) { return q.Choose("Type", "'a'|'b'"); },
      "CHOOSE(Type+1,'a','b')", "CASE Type WHEN 0 THEN 'a' WHEN 1 THEN 'b' END",
      "CASE Type WHEN 0 THEN 'a' WHEN 1 THEN 'b' END");
  row(
      "DatePart", [](const clsSQL &q) { return q.DatePart("x"); }, "CDATE(INT(x))",
      "DATEADD(day,DATEDIFF(day,0,x), 0)", "DATE(x)");
  row(
      "DELETEFROMTableName", [](const clsSQL &q) { return q.DELETEFROMTableName("Orders"); },
      "Orders.*", "Orders", "Orders.*");
  // The scaled value has four decimals, so 125000 is 12.5. It is written as a whole number over a
  // power of ten, which keeps the region's decimal sign out of the SQL. The cast is needed on SQL
  // Server, where dividing two integers would give 12.
  row(
      "FormatCurrency",
      [](const clsSQL &q) { return q.FormatCurrency(rt::Currency::fromScaled(125000), 2); },
      "(1250/100)", "(CAST(1250 AS decimal(38,0))/100)", "(1250/100)");
  // Access and SQL Server get the month first, so this is 5 March, not 3 May. The time of the
  // value is dropped.
  row(
      "FormatDate", [](const clsSQL &q) { return q.FormatDate(at(2024, 3, 5, 14, 7, 9)); },
      "#03/05/2024#", "'03/05/2024'", "'2024-03-05'");
  row(
      "FormatDate empty", [](const clsSQL &q) { return q.FormatDate(rt::Variant()); }, "NULL",
      "NULL", "NULL");
  row(
      "FormatDateTime", [](const clsSQL &q) { return q.FormatDateTime(at(2024, 3, 5, 14, 7, 9)); },
      "#03/05/2024 14:07:09#", "'03/05/2024 14:07:09'", "'2024-03-05 14:07:09'");
  row(
      "FormatDateTime empty", [](const clsSQL &q) { return q.FormatDateTime(rt::Variant::null()); },
      "NULL", "NULL", "NULL");
  // 0.125 times 100 is 12.5 and becomes 13: a half goes up here, not to the even neighbour 12.
  row(
      "FormatDecimal", [](const clsSQL &q) { return q.FormatDecimal(0.125, 2); }, "(13/100)",
      "(CAST(13 AS decimal(38,0))/100)", "(13/100)");
  // The input is a, one backslash, an apostrophe and b. For MySQL the backslash becomes four,
  // because the string literal and LIKE each halve them, and the apostrophe gets one more, five in
  // all.
  row(
      "FormatLIKEText", [](const clsSQL &q) { return q.FormatLIKEText("a\\'b"); },
      "a\\' & CHR(39) & 'b", "a\\'+CHAR(39)+'b", "a\\\\\\\\\\'b");
  row(
      "FormatText", [](const clsSQL &q) { return q.FormatText(rt::Variant("O'Brien")); },
      "O' & CHR(39) & 'Brien", "O'+CHAR(39)+'Brien", "O\\'Brien");
  // Only MySQL treats these characters specially inside a literal, so the other two texts stay as
  // they were.
  row(
      "FormatText tab and quote",
      [](const clsSQL &q) { return q.FormatText(rt::Variant("a\t\"b\\\r\n")); }, "a\t\"b\\\r\n",
      "a\t\"b\\\r\n", "a\\t\\\"b\\\\\\r\\n");
  row(
      "FormatText Null", [](const clsSQL &q) { return q.FormatText(rt::Variant::null()); }, "", "",
      "");
  // A format given in the call wins over the object's, so the three columns are equal. Format 4 in
  // the next row is unknown and leaves the apostrophe alone.
  row(
      "FormatText format 1 passed",
      [](const clsSQL &q) { return q.FormatText(rt::Variant("O'B"), 1); }, "O' & CHR(39) & 'B",
      "O' & CHR(39) & 'B", "O' & CHR(39) & 'B");
  row(
      "FormatText format 4 passed",
      [](const clsSQL &q) { return q.FormatText(rt::Variant("O'B"), 4); }, "O'B", "O'B", "O'B");
  // The percent sign typed by the user is escaped to stand for itself, while the star becomes the
  // SQL wildcard.
  row(
      "FormatWildcards", [](const clsSQL &q) { return q.FormatWildcards("50%*"); }, "50[%]%",
      "50[%]%", "50\\%%");
  row(
      "IfThen", [](const clsSQL &q) { return q.IfThen("A>0", "1", "0"); }, "IIF(A>0,1,0)",
      "CASE WHEN A>0 THEN 1 ELSE 0 END", "IF(A>0,1,0)");
  row(
      "IntegerDivision", [](const clsSQL &q) { return q.IntegerDivision("7", "2"); }, "7\\2",
      "FLOOR(7/2)", "FLOOR(7/2)");
  row(
      "IntegerPart", [](const clsSQL &q) { return q.IntegerPart("x"); }, "INT(x)", "FLOOR(x)",
      "FLOOR(x)");
  // MySQL's date arithmetic gives NULL for something that is not a date, and the test for NULL
  // turns that into the answer.
  row(
      "IsADate", [](const clsSQL &q) { return q.IsADate("x"); }, "ISDATE(x)", "ISDATE(x)",
      "(DATE_ADD(x, INTERVAL 0 DAY) IS NOT NULL)");
  // True is -1 in Access, so ABS makes it the 1 that SQL Server returns.
  row(
      "IsANumber", [](const clsSQL &q) { return q.IsANumber("x"); }, "ABS(ISNUMERIC(x))",
      "ISNUMERIC(x)", "CASE WHEN CAST(x AS signed)=0 THEN 0 ELSE 1 END");
  // CHARINDEX takes the searched text first, the reverse of INSTR.
  row(
      "IsInString", [](const clsSQL &q) { return q.IsInString("Name", "'x'"); }, "INSTR(Name,'x')",
      "CHARINDEX('x',Name)", "INSTR(Name,'x')");
  // The full length is passed as the count: it is more than what is left after the start, so the
  // rest of the text is returned.
  row(
      "MidString", [](const clsSQL &q) { return q.MidString("Name", "2"); }, "MID(Name,2)",
      "SUBSTRING(Name,2,LEN(Name))", "SUBSTRING(Name,2,CHAR_LENGTH(Name))");
  row(
      "NumberSign", [](const clsSQL &q) { return q.NumberSign("x"); }, "SGN(x)", "SIGN(x)",
      "SIGN(x)");
  // Access's own Round takes halves to the even neighbour. This form moves them away from zero:
  // 0.125 gives 12.5 + 0.5 = 13 and so 0.13, and SGN makes -0.125 give -0.13.
  row(
      "Round", [](const clsSQL &q) { return q.Round("x", "2"); },
      "(FIX(x * (10 ^ 2) + 0.5 * SGN(x)) / (10 ^ 2))", "ROUND(x,2)", "ROUND(x,2)");
  // A condition of plain 1 is always true and becomes ELSE, since CASE WHEN needs a comparison. In
  // the next row B is not such a number and stays a WHEN.
  row(
      "Switch", [](const clsSQL &q) { return q.Switch("A=1|'x'|1|'y'"); }, "SWITCH(A=1,'x',1,'y')",
      "CASE WHEN A=1 THEN 'x' ELSE 'y' END", "CASE WHEN A=1 THEN 'x' ELSE 'y' END");
  row(
      "Switch, conditions not numbers", [](const clsSQL &q) { return q.Switch("A='1'|'x'|B|'y'"); },
      "SWITCH(A='1','x',B,'y')", "CASE WHEN A='1' THEN 'x' WHEN B THEN 'y' END",
      "CASE WHEN A='1' THEN 'x' WHEN B THEN 'y' END");
  row(
      "ToAscii", [](const clsSQL &q) { return q.ToAscii("x"); }, "ASC(x)", "ASCII(x)", "ASCII(x)");
  // The two numbers are joined as text: "-1" and "0" make "-10".
  row(
      "ToBoolean", [](const clsSQL &q) { return num(q.ToBoolean(true)) + num(q.ToBoolean(false)); },
      "-10", "10", "10");
  row(
      "ToCharacter", [](const clsSQL &q) { return q.ToCharacter("39"); }, "CHR(39)", "CHAR(39)",
      "CHAR(39)");
  row(
      "ToNumber", [](const clsSQL &q) { return q.ToNumber("x"); },
      "IIF(ISNUMERIC(CSTR(x)),CDBL(CSTR(x)),0)",
      "CASE ISNUMERIC(x) WHEN 1 THEN CAST(x AS float) ELSE 0 END", "CAST(x AS signed)");
  row(
      "ToText", [](const clsSQL &q) { return q.ToText("x"); }, "CSTR(x)", "CAST((x) AS nvarchar)",
      "CAST((x) AS char)");
  row(
      "ToUnicodeCharacter", [](const clsSQL &q) { return q.ToUnicodeCharacter("x"); }, "CHRW(x)",
      "NCHAR(x)", "x");
  row(
      "ToUpperCase", [](const clsSQL &q) { return q.ToUpperCase("x"); }, "UCASE(x)", "UPPER(x)",
      "UPPER(x)");
  row(
      "TrimString", [](const clsSQL &q) { return q.TrimString("x"); }, "TRIM(x)", "LTRIM(RTRIM(x))",
      "LTRIM(RTRIM(x))");
}

void tst_clsSQL::members() {
  QFETCH(Member, member);
  QFETCH(QString, access);
  QFETCH(QString, sqlServer);
  QFETCH(QString, mySql);
  for (const char *region : {"en-US", "de-DE"}) {
    // The SQL must be the same under both regions, although German writes 12,5 and orders dates
    // differently. The provider lasts for one pass of the loop.
    rt::ScopedRegionalProvider regional{QString::fromLatin1(region)};
    clsSQL q;
    QCOMPARE(member(q), access); // a new object answers for Access
    q.setDatabaseFormat(2);
    QCOMPARE(member(q), sqlServer);
    q.setDatabaseFormat(3);
    QCOMPARE(member(q), mySql);
    // The shop database's format is not the object's.
    gDatabaseFormat = dfMySQL;
    q.setDatabaseFormat(1);
    QCOMPARE(member(q), access);
    gDatabaseFormat = dfNone;
  }
}

void tst_clsSQL::formatFollowsTheWrittenValue() {
  clsSQL q;
  for (int written : {0, 4, -1, 1}) {
    // Format 3 is written first so that a rejected value shows its effect: 0, 4 and -1 must lead
    // to Access, not leave MySQL in place.
    q.setDatabaseFormat(3);
    q.setDatabaseFormat(written);
    QCOMPARE(q.databaseFormat(), 1);
    QCOMPARE(q.Brackets("x"), QString("[x]"));
  }
  q.setDatabaseFormat(3);
  QCOMPARE(q.Brackets("x"), QString("`x`"));
  // The shared object follows the same rule: 0 makes it answer for Access, where true is -1.
  gSQL().setDatabaseFormat(0);
  QCOMPARE(gSQL().TrueValue(), -1);
}

void tst_clsSQL::formatTextArguments() {
  // Values are taken as text in the regional form; a format below 1 is the
  // object's own.
  rt::ScopedRegionalProvider regional{QStringLiteral("de-DE")};
  clsSQL q;
  q.setDatabaseFormat(3);
  // German regional settings write the number with a comma, and the comma stays because the value
  // is treated as text, not as a number for SQL.
  QCOMPARE(q.FormatText(rt::Variant(12.5)), QString("12,5"));
  QCOMPARE(q.FormatText(rt::Variant("it's"), 0), QString("it\\'s"));
  QCOMPARE(q.FormatText(rt::Variant("it's"), -1), QString("it\\'s"));
  QCOMPARE(q.FormatText(rt::Variant("it's"), 2), QString("it'+CHAR(39)+'s"));
}

void tst_clsSQL::currencyDecimalsFromTheRegion() {
  auto table = rt::makeFixedRegionalTable(QStringLiteral("en-US"));
  rt::ScopedRegionalProvider regional(table);
  clsSQL q;
  QCOMPARE(q.FormatCurrency(rt::Currency::fromScaled(125000), -1), QString("(1250/100)"));
  // Decimals of -1 mean the region's own count. The table is changed while the provider is
  // installed and the same object is asked again, so the count must be read on each call: 12.5 is
  // 1250/100 with two digits and 12500/1000 with three.
  table->set(rt::LocaleItem::ICURRDIGITS, QStringLiteral("3"));
  QCOMPARE(q.FormatCurrency(rt::Currency::fromScaled(125000), -1), QString("(12500/1000)"));
}

void tst_clsSQL::utcNowOnAccess() {
  // For Access the current UTC time is taken from the program's clock and written as a literal, so
  // the clock has to stand still for an exact comparison. The other two formats name a server
  // function and do not depend on it.
  rt::setClockProvider(std::make_shared<rt::FixedClock>(
      QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9), QTimeZone::utc())));
  clsSQL q;
  QCOMPARE(q.CurrentUTCDateTime(), QString("#03/05/2024 14:07:09#"));
  q.setDatabaseFormat(2);
  QCOMPARE(q.CurrentUTCDateTime(), QString("GETUTCDATE()"));
  q.setDatabaseFormat(3);
  QCOMPARE(q.CurrentUTCDateTime(), QString("UTC_TIMESTAMP()"));
  // The clock is shared by the whole program, so the fixed one must not stay behind.
  rt::setClockProvider(nullptr);
}

MDR_TEST(tst_clsSQL)
#include "tst_clsSQL.moc"
