// The field readers of the importers: defaults of fields a file does not
// supply, conversions under the regional settings, limits, quick-code
// look-ups and the one warning line of every changed value.
#include "ImportFixture.h"
#include "app/ProcessHost.h"
#include "core/RegionalProvider.h"
#include "database/mod35General.h"
#include "imports/mod35Import.h"
#include "mdrtest.h"

#include <QTest>

using namespace mod35Import;

namespace {

// Field numbers count from 1, so field 2 is the second entry of the catalogue lists that
// setRecord() fills.
constexpr int kField = 2; // "Test Field*", at column 2 of the record

// Record 3 belongs to the gImportRecordNumber of 2 that setRecord() sets: the expected warnings
// show a number one higher. The field appears without the asterisk of its caption.
const QString kWarning = QStringLiteral("Warning: Record 3 of 9: Field Test Field");

// The record: field 2 of the catalogue in column 2, or not supplied. A
// null cell stands for a field the file does not supply.
void setRecord(const QString &cell) {
  // The three lists run in parallel, one entry per field, so a field added to one needs an entry
  // in the others.
  ImportFieldCatalogue c;
  c.captions = {QStringLiteral("Other"), QStringLiteral("Test Field*")};
  c.aliases = {QStringLiteral("Other"), QStringLiteral("Test Field")};
  c.helpTexts = {QString(), QString()};
  SetImportFields(c);
  ImportFieldMap map(2);
  map.setColumn(1, 1);
  if (!cell.isNull()) {
    // A null cell leaves the field without a column, and that alone makes it "not supplied"; an
    // empty but non-null cell is mapped and counts as supplied. Many rows below depend on this
    // difference.
    map.setColumn(kField, 2);
  }
  gImportRecordNumber = 2;
  gImportRecordCount = 9;
  BeginImportRecord({QStringLiteral("x"), cell}, map);
  // Clearing comes last, so that what written() returns afterwards comes from the reader under
  // test and not from the set-up.
  importtest::clearLog();
}

// Must stay a null string: setRecord() tests isNull(), and a QString made from "" is empty but not
// null, which would turn these rows into empty-cell rows.
QString notSupplied() {
  return QString();
}

// The warning lines the reader wrote (all lines, so that a stray one shows).
QStringList written() {
  return importtest::logLines();
}

// The reason carries its own leading colon and blank: ": Invalid date" gives "Warning: Record 3 of
// 9: Field Test Field: Invalid date".
QStringList warning(const QString &reason) {
  return reason.isNull() ? QStringList() : QStringList{kWarning + reason};
}

} // namespace

// Qt Test runs a slot once for each row of its _data partner, with init() and cleanup() around the
// row. The reader tests follow one order: setRecord(), the reader, then written(), since
// setRecord() empties the log. The shop database is shared by all tests, while the readers' input
// lives in globals that a test must set anew.
class tst_ImportRecordReading : public QObject {
  Q_OBJECT
  importtest::Shop shop_;
  // Held by pointer because the region has to outlive init() and end in cleanup(), which no local
  // object could do.
  std::unique_ptr<rt::ScopedRegionalProvider> region_;

private slots:
  void initTestCase() {
    QVERIFY(shop_.open());
    // The look-up tests rely on these two rows: code ABC must give 42 and PARTCO must give 77. The
    // codes are stored in capitals, whereas the cells that look them up are partly in lower case.
    gShopConnection.Execute(QStringLiteral(
        "INSERT INTO Customers (CustNo,CustCode,CustName) VALUES (42,'ABC','Abbott')"));
    gShopConnection.Execute(QStringLiteral(
        "INSERT INTO Vendors (VendNo,VendCode,VendName) VALUES (77,'PARTCO','Parts Co')"));
  }
  void cleanupTestCase() { shop_.close(); }
  // Gives each row the same starting region. Tests that need another one put a second provider on
  // top, local to the test, so it is gone again before cleanup() ends this one.
  void init() { region_ = std::make_unique<rt::ScopedRegionalProvider>(QStringLiteral("en-US")); }
  void cleanup() { region_.reset(); }

  void booleans_data() {
    QTest::addColumn<QString>("cell");
    QTest::addColumn<bool>("defaultValue");
    QTest::addColumn<bool>("value");
    QTest::addColumn<QStringList>("log");
    const QStringList none;
    const QStringList notBoolean =
        warning(QStringLiteral(": Not a boolean value (Defaulted to False)"));
    // The default equals the expected value here alone; in the rows below it is the opposite, so a
    // reader that wrongly returned the default would fail them.
    QTest::newRow("not supplied") << notSupplied() << true << true << none;
    QTest::newRow("yes") << "yes" << false << true << none;
    QTest::newRow("TRUE with spaces") << "  TRUE " << false << true << none;
    QTest::newRow("t") << "t" << false << true << none;
    QTest::newRow("1") << "1" << false << true << none;
    QTest::newRow("-1") << "-1" << false << true << none;
    QTest::newRow("no") << "no" << true << false << none;
    QTest::newRow("F") << "F" << true << false << none;
    QTest::newRow("0") << "0" << true << false << none;
    QTest::newRow("2") << "2" << false << true << none;
    // Any number other than zero is true, without rounding or truncation first: 0.5 cut to a whole
    // number would be 0 and so False.
    QTest::newRow("0.5") << "0.5" << false << true << none;
    // An empty cell is supplied, so the result is False with a warning although the default is
    // True.
    QTest::newRow("empty, the default plays no part") << "" << true << false << notBoolean;
    // Zero is accepted as "0" but not as "00", which is treated like an unknown word: False, with
    // the warning.
    QTest::newRow("00") << "00" << true << false << notBoolean;
    QTest::newRow("maybe") << "maybe" << true << false << notBoolean;
  }
  void booleans() {
    QFETCH(QString, cell);
    QFETCH(bool, defaultValue);
    setRecord(cell);
    QCOMPARE(ReadImportBoolean(kField, defaultValue), importtest::fetched<bool>("value"));
    QCOMPARE(written(), importtest::fetched<QStringList>("log"));
  }

  void texts_data() {
    QTest::addColumn<QString>("cell");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<QString>("defaultValue");
    QTest::addColumn<bool>("removeTrailingCR");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("log");
    const QStringList none;
    const QStringList tooLong = warning(QStringLiteral(": Text too long (Text was truncated)"));
    // The blank is the 20th character. Cut to 20, the text ends in that blank, and trimming after
    // the cut leaves the 19 letters a to s.
    const QString cell25 = QStringLiteral("abcdefghijklmnopqrs uvwxyz");
    QTest::newRow("fits, trimmed") << "  Smith  " << 20 << "" << false << "Smith" << none;
    QTest::newRow("too long: first 20, trimmed")
        << cell25 << 20 << "" << false << "abcdefghijklmnopqrs" << tooLong;
    // A maximum of 0 means no limit, and it also marks the field as multi-line, which decides how
    // the markers and carriage returns in the rows below are treated.
    QTest::newRow("unlimited: whole") << cell25 << 0 << "" << false << cell25 << none;
    QTest::newRow("tab stays in a single-line field")
        << "a{TAB}b" << 20 << "" << false << "a{TAB}b" << none;
    // {TAB} and {CRLF} become real characters in a multi-line field only, while {QUOTE} is
    // replaced in both kinds. The markers are case-sensitive, as the lower-case row shows.
    QTest::newRow("tab and line break in a multi-line field")
        << "a{TAB}b{CRLF}c" << 0 << "" << false << "a\tb\r\nc" << none;
    QTest::newRow("quote in both")
        << "say {QUOTE}hi{QUOTE}" << 20 << "" << false << "say \"hi\"" << none;
    QTest::newRow("quote, multi-line") << "{QUOTE}x{QUOTE}" << 0 << "" << false << "\"x\"" << none;
    QTest::newRow("markers in lower case stay")
        << "a{tab}b{crlf}{quote}" << 0 << "" << false << "a{tab}b{crlf}{quote}" << none;
    QTest::newRow("not supplied: default as it is")
        << notSupplied() << 20 << " Dflt " << false << " Dflt " << none;
    // A default skips the trimming but not the limit: "abcdef" with a maximum of 3 becomes "abc"
    // and is logged like a cell that is too long.
    QTest::newRow("default too long is cut")
        << notSupplied() << 3 << "abcdef" << false << "abc" << tooLong;
    QTest::newRow("default with line breaks unchanged")
        << notSupplied() << 0 << "a\r\nb" << false << "a\r\nb" << none;
    // Only a carriage return without a line feed is completed; the existing pair before "c" must
    // not become \r\n\n.
    QTest::newRow("lone carriage return gains its line feed")
        << notSupplied() << 0 << "a\rb\r\nc" << false << "a\r\nb\r\nc" << none;
    // Trimming does not take the carriage return away; in a single-line field that happens only
    // when gImportRemoveTrailingCarriageReturn is set, as in the next row.
    QTest::newRow("trailing carriage return kept") << "ab\r" << 20 << "" << false << "ab\r" << none;
    QTest::newRow("trailing carriage return dropped when set")
        << "ab\r" << 20 << "" << true << "ab" << none;
    // The setting has no effect with a maximum of 0: the carriage return stays and, being alone,
    // gains its line feed.
    QTest::newRow("multi-line keeps its carriage return when set")
        << "ab\r" << 0 << "" << true << "ab\r\n"
        << none;
  }
  void texts() {
    QFETCH(QString, cell);
    QFETCH(int, maximum);
    QFETCH(QString, defaultValue);
    gImportRemoveTrailingCarriageReturn = importtest::fetched<bool>("removeTrailingCR");
    setRecord(cell);
    const QString value = ReadImportText(kField, maximum, defaultValue);
    // Reset before the comparisons, because a failing QCOMPARE returns from the function at once
    // and would leave the flag set for the rows and tests that follow.
    gImportRemoveTrailingCarriageReturn = false;
    QCOMPARE(value, importtest::fetched<QString>("value"));
    QCOMPARE(written(), importtest::fetched<QStringList>("log"));
  }

  void numbers_data() {
    QTest::addColumn<QString>("region");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("defaultValue");
    QTest::addColumn<double>("value");
    QTest::addColumn<QStringList>("log");
    const QStringList none;
    const QStringList toMinimum =
        warning(QStringLiteral(": Number outside of valid range (Defaulted to minimum value)"));
    const QStringList toMaximum =
        warning(QStringLiteral(": Number outside of valid range (Defaulted to maximum value)"));
    QTest::newRow("currency and thousands")
        << "en-US"
        << "$1,234.567" << -1e7 << 1e7 << 2 << 0.0 << 1234.57 << none;
    // Rounding to even would give 2 here. ReadImportCustomerNumber() does round that way, so the
    // two readers differ for the same cell.
    QTest::newRow("half away from zero") << "en-US"
                                         << "2.5" << -10.0 << 10.0 << 0 << 0.0 << 3.0 << none;
    QTest::newRow("negative half") << "en-US"
                                   << "-2.5" << -10.0 << 10.0 << 0 << 0.0 << -3.0 << none;
    // 0.004 at two decimals is 0.00, which lies below the minimum of 0.01; the bound is returned
    // and logged.
    QTest::newRow("rounded before the minimum")
        << "en-US"
        << "0.004" << 0.01 << 10.0 << 2 << 0.0 << 0.01 << toMinimum;
    // An empty cell reads as 0 and is then checked like any number: 0 is below 1, so the result is
    // the minimum, not the default of 5.
    QTest::newRow("empty cell below the minimum")
        << "en-US"
        << "" << 1.0 << 10.0 << 2 << 5.0 << 1.0 << toMinimum;
    QTest::newRow("above the maximum, bound as given")
        << "en-US"
        << "120" << 0.0 << 100.0 << 3 << 0.0 << 100.0 << toMaximum;
    // Text that is no number also reads as 0. Since 0 lies within -5 to 5, nothing is logged and
    // the default of 3 is not used.
    QTest::newRow("word reads as 0") << "en-US"
                                     << "many" << -5.0 << 5.0 << 0 << 3.0 << 0.0 << none;
    QTest::newRow("not supplied: default rounded")
        << "en-US" << notSupplied() << 0.0 << 10.0 << 2 << 2.345 << 2.35 << none;
    // The default passes through the same rounding and bounds as a cell, so a default of 0 with a
    // minimum of 1 gives 1 and a warning.
    QTest::newRow("not supplied: default held within the bounds")
        << "en-US" << notSupplied() << 1.0 << 10.0 << 0 << 0.0 << 1.0 << toMinimum;
    // Taking the comma for a thousands separator would give 1250 instead of 12.5.
    QTest::newRow("de: decimal comma kept") << "de-DE"
                                            << "12,50" << 0.0 << 100.0 << 2 << 0.0 << 12.5 << none;
    QTest::newRow("de: thousands point and euro sign")
        << "de-DE"
        << "1.234,56 €" << 0.0 << 1e7 << 2 << 0.0 << 1234.56 << none;
    QTest::newRow("de: dollar sign") << "de-DE"
                                     << "$7,5" << 0.0 << 100.0 << 1 << 0.0 << 7.5 << none;
  }
  void numbers() {
    QFETCH(QString, region);
    QFETCH(QString, cell);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(int, decimals);
    QFETCH(double, defaultValue);
    // Has to exist before the reader runs, since the reader converts under the region in force at
    // that moment.
    rt::ScopedRegionalProvider inRegion(region);
    setRecord(cell);
    // QCOMPARE compares doubles with a small relative tolerance, so results such as 1234.57 need
    // not match to the last bit.
    QCOMPARE(ReadImportNumber(kField, minimum, maximum, decimals, defaultValue),
             importtest::fetched<double>("value"));
    QCOMPARE(written(), importtest::fetched<QStringList>("log"));
  }

  // A key out of its range refuses the record instead of landing on the
  // bound, which would be another account.
  void keyNumbers_data() {
    QTest::addColumn<QString>("cell");
    QTest::addColumn<int>("value"); // -1: refused
    QTest::newRow("in range") << "1234" << 1234;
    QTest::newRow("not supplied: the default") << notSupplied() << 0;
    QTest::newRow("empty: 0") << "" << 0;
    // One digit over the maximum of 9999999. ReadImportCustomerNumber() instead keeps the last
    // seven digits of the same cell, with a warning.
    QTest::newRow("eight digits") << "12345678" << -1;
    QTest::newRow("negative") << "-5" << -1;
  }
  void keyNumbers() {
    QFETCH(QString, cell);
    QFETCH(int, value);
    setRecord(cell);
    const std::optional<qint32> key = ReadImportKeyNumber(kField, 0, 9999999, 0);
    // -1 can stand for the empty optional because it lies outside the permitted 0 to 9999999 and
    // so can never be a key that was read.
    QCOMPARE(key.value_or(-1), value);
    // A refusal is logged as "Data Error", not as "Warning", and names no replacement value
    // because none is used.
    const QStringList refused = {
        QStringLiteral("Data Error: Record 3 of 9: Field Test Field: Number outside of valid "
                       "range")};
    QCOMPARE(written(), value < 0 ? refused : QStringList());
  }

  void dates_data() {
    QTest::addColumn<QString>("region");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("value"); // yyyy-MM-dd, "default" for the default
    QTest::addColumn<bool>("warned");
    QTest::newRow("date") << "en-US"
                          << "12/31/2024"
                          << "2024-12-31" << false;
    // Also fixes the order of the parts: under en-US, 3/4 is 4 March and not 3 April.
    QTest::newRow("time dropped") << "en-US"
                                  << "3/4/2025 10:30 PM"
                                  << "2025-03-04" << false;
    // An impossible day is rejected and not carried over into March.
    QTest::newRow("31 February") << "en-US"
                                 << "2/31/2024"
                                 << "default" << true;
    QTest::newRow("word") << "en-US"
                          << "soon"
                          << "default" << true;
    // Blanks count as an invalid date and are logged, whereas the truly empty cell below gives the
    // default without a line.
    QTest::newRow("spaces") << "en-US"
                            << "  "
                            << "default" << true;
    QTest::newRow("empty, silently") << "en-US"
                                     << ""
                                     << "default" << false;
    QTest::newRow("not supplied") << "en-US" << notSupplied() << "default" << false;
    QTest::newRow("de date") << "de-DE"
                             << "31.12.2024"
                             << "2024-12-31" << false;
  }
  void dates() {
    QFETCH(QString, region);
    QFETCH(QString, cell);
    QFETCH(QString, value);
    rt::ScopedRegionalProvider inRegion(region);
    setRecord(cell);
    // The fallback is text and not a date, so it cannot be confused with a date that was read, and
    // the comparison shows that it comes back unchanged.
    const rt::Variant fallback(QStringLiteral("the default"));
    const rt::Variant read = ReadImportDate(kField, fallback);
    if (value == QLatin1String("default")) {
      QVERIFY(read == fallback);
    } else {
      QVERIFY(read.isDate());
      // Comparing with midnight, and not just the day, is what proves that the time of day was
      // dropped.
      QCOMPARE(rt::ToQDateTime(read.doubleValue()),
               QDateTime(QDate::fromString(value, Qt::ISODate), QTime(0, 0)));
    }
    QCOMPARE(written(), importtest::fetched<bool>("warned")
                            ? warning(QStringLiteral(": Invalid date"))
                            : QStringList());
  }

  void quickCodes_data() {
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("log");
    // The blank counts as a character: the first seven of "SMITH JONES" are "SMITH J".
    QTest::newRow("too long") << "smith jones"
                              << "SMITH J"
                              << warning(QStringLiteral(
                                     ": Quick Code too long (Defaulted to first 7 characters)"));
    QTest::newRow("first a digit")
        << "1ABC"
        << "" << warning(QStringLiteral(": Invalid Quick Code (Defaulted to no Quick Code)"));
    QTest::newRow("digit after the letter") << "a1"
                                            << "A1" << QStringList();
    QTest::newRow("empty") << ""
                           << "" << QStringList();
    // The default is returned without trimming or capitals, hence the leading blank and the lower
    // case in " dflt9". The empty cell above does not use it.
    QTest::newRow("not supplied: default as it is") << notSupplied() << " dflt9" << QStringList();
  }
  void quickCodes() {
    QFETCH(QString, cell);
    setRecord(cell);
    QCOMPARE(ReadImportQuickCode(kField, QStringLiteral(" dflt9")),
             importtest::fetched<QString>("value"));
    QCOMPARE(written(), importtest::fetched<QStringList>("log"));
  }

  void customerNumbers_data() {
    QTest::addColumn<QString>("cell");
    QTest::addColumn<int>("value");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QString>("lastSQL");
    // A marker put into gImportLastSQL before the read. If it is still there afterwards, the
    // reader recorded no look-up statement for that cell.
    const QString untouched = QStringLiteral("untouched");
    QTest::newRow("number") << "123" << 123 << QStringList() << untouched;
    QTest::newRow("half to even") << "2.5" << 2 << QStringList() << untouched;
    // The last seven digits of 12345678 are 2345678, which is a different account number; the
    // warning therefore quotes the whole cell.
    QTest::newRow("eight digits") << "12345678" << 2345678
                                  << warning(QStringLiteral(
                                         ": Customer Number 12345678 too long (Defaulted to last 7 "
                                         "characters)"))
                                  << untouched;
    // The warning shows the number padded to seven digits after its sign, so -5 appears as
    // -0000005.
    QTest::newRow("negative") << "-5" << 0
                              << warning(QStringLiteral(
                                     ": Customer Number -0000005 outside of valid range "
                                     "(Defaulted to account 0000000)"))
                              << untouched;
    // The cell is trimmed and put into capitals before the look-up, so " abc " finds the customer
    // stored as ABC.
    QTest::newRow("quick code") << " abc " << 42 << QStringList()
                                << "SELECT CustNo FROM Customers WHERE CustCode='ABC'";
    QTest::newRow("unknown quick code")
        << "XYZ" << 0
        << warning(QStringLiteral(": Customer Number XYZ not found (Defaulted to account "
                                  "0000000)"))
        << "SELECT CustNo FROM Customers WHERE CustCode='XYZ'";
    // The apostrophe is joined in as CHR(39); written as it is, it would end the SQL text literal
    // after the O.
    QTest::newRow("apostrophe in the code")
        << "O'B" << 0
        << warning(QStringLiteral(": Customer Number O'B not found (Defaulted "
                                  "to account 0000000)"))
        << "SELECT CustNo FROM Customers WHERE "
           "CustCode='O'+CHR(39)+'B'";
    QTest::newRow("empty") << "" << 0 << QStringList() << untouched;
    // A cell that starts with an accented capital causes neither a look-up nor a warning and gives
    // 0, just as an empty one does.
    QTest::newRow("accented capital") << "Ébc" << 0 << QStringList() << untouched;
    QTest::newRow("not supplied") << notSupplied() << 0 << QStringList() << untouched;
  }
  void customerNumbers() {
    QFETCH(QString, cell);
    setRecord(cell);
    // Set for every row, or the statement of an earlier row would still be there and be taken for
    // this one's.
    gImportLastSQL = QStringLiteral("untouched");
    QCOMPARE(ReadImportCustomerNumber(kField), importtest::fetched<int>("value"));
    QCOMPARE(written(), importtest::fetched<QStringList>("log"));
    QCOMPARE(gImportLastSQL, importtest::fetched<QString>("lastSQL"));
  }

  void vendorNumbers() {
    setRecord(QStringLiteral("partco"));
    QCOMPARE(ReadImportVendorNumber(kField), 77);
    QCOMPARE(gImportLastSQL, QStringLiteral("SELECT VendNo FROM Vendors WHERE VendCode='PARTCO'"));
    // This second setRecord() also empties the log, so the check at the end sees the lines of
    // NOSUCH alone.
    setRecord(QStringLiteral("NOSUCH"));
    QCOMPARE(ReadImportVendorNumber(kField), 0);
    QCOMPARE(written(), warning(QStringLiteral(": Vendor Number NOSUCH not found (Defaulted to "
                                               "account 0000000)")));
  }

  // A mapped column beyond the end of the record reads as an empty cell.
  void shortRecord() {
    setRecord(QStringLiteral("ignored"));
    ImportFieldMap map(2);
    map.setColumn(kField, 7);
    // Replaces the map that setRecord() has just put in place, so this must come after it. The
    // record has two cells, and column 7 lies beyond them.
    gImportFieldMap = map;
    // The field is mapped and so counts as supplied: the result is an empty text and not "dflt".
    // The number below likewise reads as 0 and is raised to its minimum of 1, ignoring the default
    // of 3.
    QCOMPARE(ReadImportText(kField, 10, QStringLiteral("dflt")), QString());
    QCOMPARE(ReadImportNumber(kField, 1, 5, 0, 3), 1.0);
    QCOMPARE(written(), warning(QStringLiteral(
                            ": Number outside of valid range (Defaulted to minimum value)")));
  }

  void progress() {
    setRecord(QStringLiteral("x"));
    gImportRecordNumber = 5;
    gImportRecordCount = 10;
    gImportDataSourceLabel = QStringLiteral("Data Source 1 of 2: ");
    gProgressStarted = false;
    ShowImportProgress(QStringLiteral("Importing Record"));
    QCOMPARE(gProgressCaption, QStringLiteral("Data Source 1 of 2: Importing Record"));
    // Only the start is compared, so the status text may go on after the percentage. Here the
    // record number appears as it is set, 5 of 10, not one higher as in the warnings.
    QVERIFY2(processHost().statusText().startsWith(
                 QStringLiteral("Data Source 1 of 2: Importing Record 5 of 10... (50%)")),
             qPrintable(processHost().statusText()));
    // The next record at once, under another caption: the caption is not
    // left behind however soon it comes.
    gImportRecordNumber = 6;
    ShowImportProgress(QStringLiteral("Pass 2: Verifying Record"));
    gImportDataSourceLabel.clear();
    QCOMPARE(gProgressCaption, QStringLiteral("Data Source 1 of 2: Pass 2: Verifying Record"));
  }

  // The walk counts the records without the header line and sets the
  // record context line by line.
  void recordWalk_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("header");
    QTest::addColumn<QStringList>("records"); // number/count: fields, "blank" for an empty line
    // Fields are separated by the character 0x0b. The literals are split after \x0b because a hex
    // escape takes in all hex digits that follow, and the C of "City" is one. The blank line
    // counts as a record, which makes the total 3 without the header.
    QTest::newRow("header and a blank line")
        << QByteArray("Name\x0b"
                      "City\r\nAnn\x0b"
                      "Oslo\r\n\r\nBo\r\n")
        << true << QStringList{"1/3: Ann|Oslo", "2/3: blank", "3/3: Bo"};
    QTest::newRow("no header") << QByteArray("Ann\r\nBo\r\n") << false
                               << QStringList{"1/2: Ann", "2/2: Bo"};
    QTest::newRow("header only") << QByteArray("Name\r\n") << true << QStringList{};
    QTest::newRow("empty file") << QByteArray() << true << QStringList{};
  }
  void recordWalk() {
    const QString path = importtest::newFolder() + QStringLiteral("walk.tab");
    importtest::writeFile(path, importtest::fetched<QByteArray>("file"));
    ImportCall call;
    call.intermediateFile = path;
    call.firstRow = importtest::fetched<bool>("header");
    call.fieldMap = ImportFieldMap(1);
    // Field 1 is mapped to column 2, so that the comparison in the loop can tell this map from one
    // that puts field 1 in column 1.
    call.fieldMap.setColumn(1, 2);
    ImportRecordWalk walk(call);
    QStringList records;
    while (walk.next()) {
      QCOMPARE(gImportFieldMap, call.fieldMap);
      records << QStringLiteral("%1/%2: ").arg(gImportRecordNumber).arg(gImportRecordCount) +
                     (walk.blank() ? QStringLiteral("blank") : gImportRecordFields.join('|'));
    }
    QCOMPARE(records, importtest::fetched<QStringList>("records"));
  }

  void missingFile() {
    ImportCall call;
    call.intermediateFile = importtest::newFolder() + QStringLiteral("none.tab");
    // The error is raised by the constructor, before any call of next().
    QVERIFY_THROWS_EXCEPTION(rt::RuntimeError, ImportRecordWalk walk(call));
  }

  // A file of many read blocks: lines of every length, one longer than a
  // block, characters of several bytes, a carriage return inside a line and
  // a last line without its line end.
  void walkOverLargeFile() {
    QStringList lines;
    QByteArray file;
    for (int i = 0; i < 3000; ++i) {
      // The long line holds 300000 two-byte characters, 600000 bytes in all. Every seventh line is
      // empty, and the others end in up to 499 three-byte euro signs; at i = 500 there are none,
      // so that line ends in a separator and its empty last field must survive.
      const QString line = i == 1500 ? QString(300000, u'\u00fc')
                           : i % 7 == 0
                               ? QString()
                               : QString::number(i) + QStringLiteral("\x0bM\u00fcller\rx\x0b") +
                                     QString(i % 500, u'\u20ac');
      lines << line;
      // Both line ends occur in one file: a plain line feed on every third line, the pair on the
      // rest. Neither may show up in the fields.
      file += line.toUtf8() + (i % 3 == 0 ? "\n" : "\r\n");
    }
    lines << QStringLiteral("last");
    file += "last";
    const QString path = importtest::newFolder() + QStringLiteral("large.tab");
    importtest::writeFile(path, file);
    ImportCall call;
    call.intermediateFile = path;
    call.fieldMap = ImportFieldMap(1);
    ImportRecordWalk walk(call);
    // The count is complete once the walk is constructed, before the first next(), and includes
    // the empty lines and the last, unterminated one.
    QCOMPARE(gImportRecordCount, lines.size());
    QStringList read;
    while (walk.next()) {
      // Before the append below, read.size() is the index of the line that the walk has just
      // delivered.
      QCOMPARE(walk.blank(), lines[read.size()].isEmpty());
      // QChar(11) is 0x0b again, so joining the fields restores the original line for the final
      // comparison.
      read << gImportRecordFields.join(QChar(11));
    }
    QVERIFY(read == lines);
  }

  void counts_data() {
    QTest::addColumn<QList<int>>("counts");
    QTest::addColumn<QString>("text");
    // Only a count of exactly 1 takes the singular; 0 is written as "0 Records".
    QTest::newRow("ones") << QList<int>{1, 1, 1}
                          << "1 Record Added, 1 Record Updated, 1 Record Skipped";
    QTest::newRow("others") << QList<int>{2, 0, 11}
                            << "2 Records Added, 0 Records Updated, 11 Records Skipped";
  }
  void counts() {
    QFETCH(QList<int>, counts);
    QCOMPARE(ImportCountsText(counts[0], counts[1], counts[2]),
             importtest::fetched<QString>("text"));
  }

  // A number read under a decimal comma goes into SQL as it does under a
  // decimal point: a comma would split the statement's values.
  void numberIntoSQL() {
    // Has to be computed before the German region is put in place, as it is the decimal-point form
    // to compare with.
    const QString inEnglish = mod35General::SQLDecimal(1234.56, 2);
    rt::ScopedRegionalProvider inRegion(QStringLiteral("de-DE"));
    setRecord(QStringLiteral("1.234,56"));
    const QString sql = mod35General::SQLDecimal(ReadImportNumber(kField, 0, 1e7, 2, 0), 2);
    QCOMPARE(sql, inEnglish);
    QVERIFY(!sql.contains(QLatin1Char(',')));
  }

  void paymentMethods_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<int>("code");
    // An empty word and an unknown one get different codes: 0 for no word at all, 12 for a word
    // that matches nothing, as in the last row.
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("cheque") << "Cheque" << 1;
    QTest::newRow("check") << "check" << 1;
    QTest::newRow("diners card, as the help offers it") << "Diners Card" << 4;
    QTest::newRow("diners club") << "diners club" << 4;
    QTest::newRow("master card") << "Master Card" << 7;
    QTest::newRow("credit note") << "Credit Note" << 10;
    QTest::newRow("other word") << "Voucher" << 12;
  }
  void paymentMethods() {
    QCOMPARE(PaymentMethodCode(importtest::fetched<QString>("word")),
             importtest::fetched<int>("code"));
  }
};

MDR_TEST(tst_ImportRecordReading)
#include "tst_ImportRecordReading.moc"
