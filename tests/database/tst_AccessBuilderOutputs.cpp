// The Access forms of the dialect builders run on the Access stand-in: what
// the builders write must mean on SQLite what it means in Jet.

#include "core/Clock.h"
#include "core/RegionalProvider.h"
#include "database/DatabaseGlobals.h"
#include "database/clsSQL.h"
#include "database/mod35General.h"
#include "mdrtest.h"
#include "platform/jet/Jet.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <functional>

using Expression = std::function<QString()>;
// A QTest column needs a type known to the meta-type system, and the builder calls travel through
// the table as functions.
Q_DECLARE_METATYPE(Expression)

using namespace mod35General;

namespace {

rt::Variant at(int y, int m, int d, int h = 0, int n = 0, int s = 0) {
  return rt::Variant::fromDate(rt::DateSerial(y, m, d) + rt::TimeSerial(h, n, s));
}

clsSQL &access() {
  static clsSQL q;
  return q;
}

// QuoteSQLText() only treats the inside of the text; the surrounding quotes are added here.
QString text(const QString &value) {
  return "'" + QuoteSQLText(value) + "'";
}

} // namespace

class tst_AccessBuilderOutputs : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  // The format is set for each row and taken back afterwards, so no builder call outside a running
  // test sees dfAccess.
  void init() { gDatabaseFormat = dfAccess; }
  void cleanup() { gDatabaseFormat = dfNone; }
  void values_data();
  void values();
  void deleteThroughTheDialectObject();

private:
  QSqlDatabase db_;
};

void tst_AccessBuilderOutputs::initTestCase() {
  db_ = QSqlDatabase::addDatabase("QSQLITE", "builders");
  db_.setDatabaseName(":memory:");
  QVERIFY(db_.open());
  QVERIFY(jet::prepareConnection(db_));
  // Twenty seconds before midnight, a date part that rounded instead of cutting would land on the
  // next day.
  rt::setClockProvider(
      std::make_shared<rt::FixedClock>(QDateTime(QDate(2024, 3, 5), QTime(23, 59, 40))));
}

void tst_AccessBuilderOutputs::cleanupTestCase() {
  rt::setClockProvider(nullptr);
  db_.close();
  // The member must let go of the connection before removeDatabase(), which otherwise warns that
  // it is still in use.
  db_ = QSqlDatabase();
  QSqlDatabase::removeDatabase("builders");
}

// QTest fills this table before init() has chosen dfAccess. Each row therefore holds a function
// that builds its SQL later, inside values(), and not the finished text.
void tst_AccessBuilderOutputs::values_data() {
  QTest::addColumn<Expression>("expression");
  QTest::addColumn<QString>("value");
  auto row = [](const char *name, Expression e, const QString &v) {
    QTest::newRow(name) << e << v;
  };
  // These texts contain things that mean something in Access SQL or SQLite outside a literal, such
  // as date marks, wildcards, CHR(39) and a comment start. Each has to come back unchanged.
  for (const char *t : {"O'Brien", "'", "a'+CHR(39)+'b", "#12# [A-Z]* TOP 5 & MOD 1/2 \"hi\" -- x;",
                        "\\'", "TRUE", "@@Identity"}) {
    QTest::newRow(qPrintable(QStringLiteral("text %1").arg(t)))
        << Expression([t] { return text(QString::fromUtf8(t)); }) << QString::fromUtf8(t);
  }
  row(
      "FormatText", [] { return "'" + access().FormatText(rt::Variant("O'Brien")) + "'"; },
      "O'Brien");
  // 45356 is the number of days from 30 December 1899 to 5 March 2024; the time of day passed in
  // is dropped.
  row(
      "SQLDate", [] { return SQLDate(at(2024, 3, 5, 14, 7, 9)); }, "45356");
  // 15:00 is 15/24 of a day, hence the fraction .625.
  row(
      "SQLDateTime", [] { return SQLDateTime(at(2024, 3, 5, 15, 0, 0)); }, "45356.625");
  row(
      "SQLDateTime midnight", [] { return SQLDateTime(at(2024, 3, 5)); }, "45356");
  // An empty value has to become NULL in the SQL, not day 0.
  row(
      "SQLDate empty", [] { return "IIF(" + SQLDate(rt::Variant()) + " IS NULL,1,0)"; }, "1");
  // The half goes away from zero; rounding to even would give 0.12.
  row(
      "SQLDecimal", [] { return SQLDecimal(0.125, 2); }, "0.13");
  row(
      "SQLDecimal negative", [] { return SQLDecimal(-2.5, 4); }, "-2.5");
  row(
      "SQLDecimal large", [] { return SQLDecimal(167772.17, 2); }, "167772.17");
  row(
      "SQLTrue", [] { return SQLTrue(); }, "-1");
  row(
      "SQLNow", [] { return SQLNow(); }, "45356.9997685185");
  row(
      "SQLCurrentDate", [] { return SQLCurrentDate(); }, "45356");
  // The date part at the last minute of a day stays that day.
  row(
      "SQLDateOnly", [] { return SQLDateOnly(SQLNow()); }, "45356");
  row(
      "SQLAsc", [] { return SQLAsc(text("é")); }, "233");
  // SQLite's own UPPER changes ASCII letters only, so the accented letter is the point of this
  // row.
  row(
      "SQLUpperCase", [] { return SQLUpperCase(text("québec")); }, "QUÉBEC");
  row(
      "SQLInString", [] { return SQLInString(text("02"), text("2")); }, "2");
  // Positions count from 1 and "C:\Shop\Photos" has 14 characters, so 15 starts at the backslash
  // after it.
  row(
      "SQLMid", [] { return SQLMid(text("C:\\Shop\\Photos\\a.jpg"), "15"); }, "\\a.jpg");
  row(
      "SQLMid with length", [] { return SQLMid(text("abcdef"), "2", "3"); }, "bcd");
  row(
      "SQLConcatSymbol",
      [] {
        return text("D:\\Photos") + SQLConcatSymbol() + SQLMid(text("C:\\Shop\\Photos\\a"), "15");
      },
      "D:\\Photos\\a");
  row(
      "SQLModSymbol", [] { return "7 " + SQLModSymbol() + " 4"; }, "3");
  row(
      "SQLIf", [] { return SQLIf("2>1", "'yes'", 0); }, "yes");
  // The index counts from 0, so 2 picks the third item of the list separated by bars.
  row(
      "SQLChoose", [] { return SQLChoose("2", "'a'|'b'|'c'"); }, "c");
  // The list alternates condition and value. A last condition that is true serves as the default.
  row(
      "SQLSwitch default", [] { return SQLSwitch("1=2|'x'|" + SQLTrue() + "|'y'"); }, "y");
  // In these patterns * and ? are the wildcards, while %, _ and [ stand for themselves: "50%*"
  // must miss "500 off". Matching ignores case, as the O'Brien row shows.
  for (const auto &[pattern, subject, hit] :
       std::initializer_list<std::tuple<const char *, const char *, const char *>>{
           {"50%*", "50% off", "1"},
           {"50%*", "500 off", "0"},
           {"a_b?[", "a_bx[", "1"},
           {"a_b?[", "aXbx[", "0"},
           {"*O'Brien*", "Mr o'brien", "1"},
           {"[x]*", "[x] y", "1"},
           {"[x]*", "x y", "0"}}) {
    QTest::newRow(qPrintable(QStringLiteral("SQLWildcards %1 %2").arg(pattern, subject)))
        << Expression([pattern, subject] {
             return "IIF(" + text(QString::fromUtf8(subject)) + " LIKE '" +
                    QuoteSQLText(SQLWildcards(QString::fromUtf8(pattern))) + "',1,0)";
           })
        << QString::fromUtf8(hit);
  }
  row(
      "IntegerDivision", [] { return access().IntegerDivision("7", "2"); }, "3");
  // The result goes down to the next lower integer, so -2.5 gives -3; cutting off the fraction
  // would give -2.
  row(
      "IntegerPart", [] { return access().IntegerPart("-2.5"); }, "-3");
  row(
      "Round", [] { return access().Round("2.345", "2"); }, "2.35");
  // Halves move away from zero on both sides: 2.345 gives 2.35 and -2.345 gives -2.35.
  row(
      "Round negative", [] { return access().Round("-2.345", "2"); }, "-2.35");
  row(
      "NumberSign", [] { return access().NumberSign("-4"); }, "-1");
  row(
      "ToNumber", [] { return access().ToNumber(text("12.5")); }, "12.5");
  row(
      "ToNumber not a number", [] { return access().ToNumber(text("abc")); }, "0");
  row(
      "ToText", [] { return access().ToText("12") + " & 'x'"; }, "12x");
  row(
      "ToCharacter", [] { return access().ToCharacter("65"); }, "A");
  row(
      "ToUnicodeCharacter", [] { return access().ToUnicodeCharacter("8364"); }, "€");
  row(
      "TrimString", [] { return access().TrimString(text("  a  ")); }, "a");
  // True is 1 here but -1 for IsADate below, so a condition built on both can test for nonzero but
  // not for one fixed value.
  row(
      "IsANumber", [] { return access().IsANumber(text("12")); }, "1");
  row(
      "IsADate", [] { return access().IsADate(text("2020-05-01")); }, "-1");
  row(
      "DatePart", [] { return access().DatePart(SQLNow()); }, "45356");
  row(
      "AddDaysToDate", [] { return access().AddDaysToDate(SQLDate(at(2024, 3, 5)), "10"); },
      "45366");
  // The first argument is SQL and arrives with its quote doubled; the second is plain text that
  // the builder has to quote itself.
  row(
      "AccentInsensitiveMatch",
      [] { return "IIF(" + access().AccentInsensitiveMatch("'o''brien'", "O'Brien") + ",1,0)"; },
      "1");
}

void tst_AccessBuilderOutputs::values() {
  QFETCH(Expression, expression);
  QFETCH(QString, value);
  // Pins the regional settings, so number and date texts do not follow the machine's locale.
  rt::ScopedRegionalProvider regional(QStringLiteral("en-US"));
  const QString sql = "SELECT " + expression() + " AS V";
  QSqlQuery q(db_);
  QString error;
  QVERIFY2(jet::execute(db_, q, sql, &error),
           qPrintable(sql + " -> " + jet::toSqlite(sql) + ": " + error));
  QVERIFY(q.next());
  const QVariant v = q.value(0);
  // Fifteen significant digits hide binary noise in doubles; 45356.9997685185 uses all fifteen.
  const QString got =
      v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 15) : v.toString();
  QCOMPARE(got, value);
}

void tst_AccessBuilderOutputs::deleteThroughTheDialectObject() {
  QSqlQuery q(db_);
  QVERIFY(jet::execute(db_, q, "CREATE TABLE Orders (OrderKey COUNTER, Customer TEXT(20))"));
  QVERIFY(jet::execute(db_, q, "INSERT INTO Orders (Customer) VALUES (" + text("O'Brien") + ")"));
  QVERIFY(jet::execute(db_, q, "INSERT INTO Orders (Customer) VALUES ('Other')"));
  // The builder supplies what stands between DELETE and FROM. The lower-case name must still find
  // O'Brien, as text comparison in Access ignores case.
  QVERIFY(jet::execute(db_, q,
                       "DELETE " + access().DELETEFROMTableName("Orders") +
                           " FROM Orders WHERE Customer=" + text("o'brien")));
  // Exactly one row may go; the query after it confirms that the other customer is the one left.
  QCOMPARE(q.numRowsAffected(), 1);
  QVERIFY(jet::execute(db_, q, "SELECT Customer FROM Orders"));
  QVERIFY(q.next());
  QCOMPARE(q.value(0).toString(), QString("Other"));
}

MDR_TEST(tst_AccessBuilderOutputs)
#include "tst_AccessBuilderOutputs.moc"
