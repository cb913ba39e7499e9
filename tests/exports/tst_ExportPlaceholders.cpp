// The custom-option placeholders per dialect, and their Access forms run on
// the embedded database.
#include "../app/AppFixture.h"
#include "app/mod35Scheduler.h"
#include "core/RegionalProvider.h"
#include "database/mod35General.h"
#include "exports/mod35ScheduledExports.h"

using namespace mod35ScheduledExports;

namespace {
// Ties the stored options and memos to one export. No export definition is inserted here, since
// expanding the text needs only the key.
const int kKey = 5;
}

// One Access shop stays open for all tests, so each of them starts with clearOptions(). Only the
// global database format is switched to get the other dialects: SQL Server and MySQL results are
// compared as text, and accessFormsRun() alone executes an expanded query.
class tst_ExportPlaceholders : public QObject {
  Q_OBJECT

  apptest::BackendShop shop_;
  // Kept for as long as the test object lives, because stored values such as 3/5/2024 and 12.5 are
  // read by the regional rules: month first, with a point for the decimals.
  std::unique_ptr<rt::ScopedRegionalProvider> regional_;

  // Empties both tables for every export key, so a "missing" case cannot pick up a value saved by
  // an earlier row.
  static void clearOptions() {
    gShopConnection.Execute(QStringLiteral("DELETE FROM ExportOptions"));
    gShopConnection.Execute(QStringLiteral("DELETE FROM ExportMemos"));
  }

  // Expanded as the dialect of format would write it.
  static QString expand(int format, const QString &text) {
    // The open connection remains an Access one, so the format it belongs to must be put back
    // afterwards.
    const int open = gDatabaseFormat;
    gDatabaseFormat = format;
    QString out;
    // Expansion may throw, as overflow() requires. The format is restored on that way out too, and
    // the exception goes on to the caller.
    try {
      out = ExpandExportPlaceholders(kKey, text);
    } catch (...) {
      gDatabaseFormat = open;
      throw;
    }
    gDatabaseFormat = open;
    return out;
  }

  // The first column of the first record as text. It does not check for an empty result, which
  // suits COUNT(*), as that always returns a row.
  static QString one(const QString &sql) {
    ado::Recordset rs = gShopConnection.OpenReadOnly(sql);
    return rt::TextOf(rs.value(0));
  }

private slots:
  void initTestCase() {
    regional_ = std::make_unique<rt::ScopedRegionalProvider>(QStringLiteral("en-US"));
    QVERIFY(shop_.open(QStringLiteral("access")));
  }
  void cleanupTestCase() { shop_.close(); }

  void dialects_data() {
    QTest::addColumn<QString>("property"); // empty: no option stored
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("access");
    QTest::addColumn<QString>("sqlServer");
    QTest::addColumn<QString>("mysql");
    // The asterisk turns into the SQL wildcard %. The apostrophe is joined in as a character code
    // for Access and SQL Server and escaped with a backslash for MySQL. The placeholder is written
    // in lower case here and in capitals below; both are found.
    QTest::newRow("text with quote and wildcard") << "CustomOptionText1"
                                                  << "O'Brien*"
                                                  << "Name LIKE {text1}"
                                                  << "Name LIKE 'O'+CHR(39)+'Brien%'"
                                                  << "Name LIKE 'O'+CHAR(39)+'Brien%'"
                                                  << "Name LIKE 'O\\'Brien%'";
    // A percent sign typed by the user must match only itself. Access and SQL Server get it in
    // brackets. MySQL gets two backslashes: its string literal reduces them to one, and LIKE then
    // reads that one as the escape.
    QTest::newRow("text with literal wildcard") << "CustomOptionText1"
                                                << "100%"
                                                << "{TEXT1}"
                                                << "'100[%]'"
                                                << "'100[%]'"
                                                << "'100\\\\%'";
    // A missing first date becomes 1900 and a missing second one 2100, so a condition between the
    // two stays open at both ends.
    QTest::newRow("dates missing") << ""
                                   << ""
                                   << "{DATE1} {DATE2}"
                                   << "#01/01/1900# #01/01/2100#"
                                   << "'01/01/1900' '01/01/2100'"
                                   << "'1900-01-01' '2100-01-01'";
    // Read month first, this is 5 March: 03/05/2024 for Access and SQL Server, 2024-03-05 for
    // MySQL.
    QTest::newRow("date stored") << "CustomOptionDate3"
                                 << "3/5/2024"
                                 << "{DATE3}"
                                 << "#03/05/2024#"
                                 << "'03/05/2024'"
                                 << "'2024-03-05'";
    // 12.5 is written as 1250 hundredths divided by 100, so no decimal sign appears in the SQL.
    // SQL Server divides whole numbers without a remainder and would make 12 of it, hence the cast
    // to decimal.
    QTest::newRow("currency keeps cents") << "CustomOptionCurrency1"
                                          << "12.5"
                                          << "{CURRENCY1}"
                                          << "(1250/100)"
                                          << "(CAST(1250 AS decimal(38,0))/100)"
                                          << "(1250/100)";
    QTest::newRow("currency missing") << ""
                                      << ""
                                      << "{CURRENCY1}"
                                      << "(0/100)"
                                      << "(CAST(0 AS decimal(38,0))/100)"
                                      << "(0/100)";
    // A half goes to the even neighbour: 2.5 becomes 2 here, while 3.5 in the next row becomes 4.
    QTest::newRow("group half to even") << "CustomOptionGroup1"
                                        << "2.5"
                                        << "{GROUP1}"
                                        << "2"
                                        << "2"
                                        << "2";
    QTest::newRow("number half to even") << "CustomOptionNumber4"
                                         << "3.5"
                                         << "{NUMBER4}"
                                         << "4"
                                         << "4"
                                         << "4";
    QTest::newRow("number missing") << ""
                                    << ""
                                    << "{NUMBER1}"
                                    << "0"
                                    << "0"
                                    << "0";
    // Text that is no number gives 0, the same as a number that is not stored, and so the SQL
    // stays valid.
    QTest::newRow("account not a number") << "CustomOptionAccount1"
                                          << "abc"
                                          << "{ACCOUNT1}"
                                          << "0"
                                          << "0"
                                          << "0";
    QTest::newRow("account") << "CustomOptionAccount2"
                             << "1200"
                             << "{ACCOUNT2}"
                             << "1200"
                             << "1200"
                             << "1200";
    // The group name is put into capitals and quoted; accessFormsRun() relies on this to find the
    // company EAST from the stored "east".
    QTest::newRow("db group") << "CustomOptionDBGroup1"
                              << "east"
                              << "{DBGROUP1}"
                              << "'EAST'"
                              << "'EAST'"
                              << "'EAST'";
    QTest::newRow("shared inventory") << ""
                                      << ""
                                      << "{SharedInventory}"
                                      << "'Shared'"
                                      << "'Shared'"
                                      << "'Shared'";
    // TEXT1 has a value here, yet none of these may take it: {TEXT10} is a different name, a space
    // breaks the second, and the third lacks its closing brace.
    QTest::newRow("not placeholders") << "CustomOptionText1"
                                      << "x"
                                      << "{TEXT10} { TEXT1} {TEXT1"
                                      << "{TEXT10} { TEXT1} {TEXT1"
                                      << "{TEXT10} { TEXT1} {TEXT1"
                                      << "{TEXT10} { TEXT1} {TEXT1";
    // A value that has been put in is not searched again; otherwise this one would go on replacing
    // itself.
    QTest::newRow("value holding its own placeholder") << "CustomOptionText1"
                                                       << "{TEXT1}"
                                                       << "{TEXT1}"
                                                       << "'{TEXT1}'"
                                                       << "'{TEXT1}'"
                                                       << "'{TEXT1}'";
  }
  void dialects() {
    QFETCH(QString, property);
    QFETCH(QString, value);
    QFETCH(QString, text);
    clearOptions();
    // Rows without a property store nothing and so test the default for a missing option.
    if (!property.isEmpty()) {
      mod35Scheduler::SaveExportOption(kKey, property, rt::Variant(value));
    }
    QFETCH(QString, access);
    QFETCH(QString, sqlServer);
    QFETCH(QString, mysql);
    // The same stored value is expanded three times, so any difference comes from the dialect
    // alone.
    QCOMPARE(expand(dfAccess, text), access);
    QCOMPARE(expand(dfSQLServer, text), sqlServer);
    QCOMPARE(expand(dfMySQL, text), mysql);
  }

  void memoAndCountry() {
    clearOptions();
    // The memo contains a placeholder that does have a value, so a second pass over the result
    // would show up as "It's x".
    mod35Scheduler::SaveExportMemo(kKey, QStringLiteral("CustomOptionMemo1"),
                                   QStringLiteral("It's {TEXT1}"));
    mod35Scheduler::SaveExportOption(kKey, QStringLiteral("CustomOptionText1"), rt::Variant("x"));
    // The memo goes in once, its text untouched.
    QCOMPARE(expand(dfAccess, QStringLiteral("{MEMO1}")),
             QStringLiteral("'It'+CHR(39)+'s {TEXT1}'"));
    // The country setting is global. It is remembered here and put back at the end, because both
    // wordings are tried in between.
    const bool usa = gIsUSALocation;
    gIsUSALocation = false;
    QCOMPARE(expand(dfAccess, QStringLiteral("{PROVINCE},{POSTALCODE},{CHEQUE}")),
             QStringLiteral("Province,PostalCode,Cheque"));
    gIsUSALocation = true;
    QCOMPARE(expand(dfAccess, QStringLiteral("{PROVINCE},{POSTALCODE},{CHEQUE}")),
             QStringLiteral("State,ZipCode,Check"));
    gIsUSALocation = usa;
  }

  void overflow() {
    clearOptions();
    // The value is above 2147483647, the largest 32-bit integer; it must raise an error and not
    // wrap round to some other number.
    mod35Scheduler::SaveExportOption(kKey, QStringLiteral("CustomOptionNumber1"),
                                     rt::Variant("3000000000"));
    QVERIFY_THROWS_EXCEPTION(rt::RuntimeError, expand(dfAccess, QStringLiteral("{NUMBER1}")));
  }

  // The Access forms run on the embedded database.
  void accessFormsRun() {
    clearOptions();
    // 901 is meant for {TEXT1} and 902 for {TEXT2}. 903 is the counter-example: it would match as
    // well if the percent sign in "100%*" still worked as a wildcard.
    gShopConnection.Execute(
        QStringLiteral("INSERT INTO Customers (CustNo,CustName) VALUES (901,'O''Brien Ltd')"));
    gShopConnection.Execute(
        QStringLiteral("INSERT INTO Customers (CustNo,CustName) VALUES (902,'100% Parts')"));
    gShopConnection.Execute(
        QStringLiteral("INSERT INTO Customers (CustNo,CustName) VALUES (903,'1000 Parts')"));
    gShopConnection.Execute(QStringLiteral("INSERT INTO Company (CoKey,CoID) VALUES (7,'EAST')"));
    // The groups go in as 15 and then 12, yet the list is expected in ascending order.
    gShopConnection.Execute(
        QStringLiteral("INSERT INTO NumberRanges (RngGroup,RngCoKey) VALUES (15,7)"));
    gShopConnection.Execute(
        QStringLiteral("INSERT INTO NumberRanges (RngGroup,RngCoKey) VALUES (12,7)"));
    mod35Scheduler::SaveExportOption(kKey, QStringLiteral("CustomOptionText1"),
                                     rt::Variant("O'Brien*"));
    mod35Scheduler::SaveExportOption(kKey, QStringLiteral("CustomOptionText2"),
                                     rt::Variant("100%*"));
    mod35Scheduler::SaveExportOption(kKey, QStringLiteral("CustomOptionCurrency1"),
                                     rt::Variant("12.5"));
    mod35Scheduler::SaveExportOption(kKey, QStringLiteral("CustomOptionDBGroup1"),
                                     rt::Variant("east"));
    QCOMPARE(expand(dfAccess, QStringLiteral("{DBLOCATIONS1}")), QStringLiteral("-1,12,15"));
    // No second group is stored, so only the leading -1 remains. It keeps the list from being
    // empty, which IN () would not accept.
    QCOMPARE(expand(dfAccess, QStringLiteral("{DBLOCATIONS2}")), QStringLiteral("-1"));
    // The patterns find 901 and 902 but not 903. The rest holds for every row: 1250/100 equals
    // 12.5, 1900 lies before 2100, and 15 is in (-1,12,15). So the count is 2.
    const QString sql = expand(
        dfAccess,
        QStringLiteral("SELECT COUNT(*) FROM Customers WHERE (CustName LIKE {TEXT1} OR CustName "
                       "LIKE {TEXT2}) AND {CURRENCY1}=12.5 AND {DATE1}<{DATE2} AND 15 IN "
                       "({DBLOCATIONS1})"));
    QCOMPARE(one(sql), QStringLiteral("2"));
  }
};

MDR_TEST(tst_ExportPlaceholders)
#include "tst_ExportPlaceholders.moc"
