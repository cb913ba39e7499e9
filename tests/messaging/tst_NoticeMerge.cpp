// The notice text merge: markers, sections, brackets, lengths, the link
// fields, and a failed merge reported as a failure.
#include "MessagingFixture.h"
#include "app/AppGlobals.h"
#include "core/RegionalProvider.h"
#include "messaging/MessagingGlobals.h"
#include "messaging/mod35PrintFormsNotices.h"

#include <QTest>

using msgtest::ShopDb;

// Runs on the embedded back end alone. init() builds a new database, the field rows and the
// settings before every data row, so a test may change them freely.
class tst_NoticeMerge : public QObject {
  Q_OBJECT
  ShopDb db_;
  msgtest::QuietHost host_;
  // Fixes the regional format to en-US, on which the expected "$12.50" depends. It is held by
  // pointer so that it takes effect in initTestCase and ends in cleanupTestCase, not with the
  // object's own lifetime.
  std::unique_ptr<rt::ScopedRegionalProvider> regional_;

  // Field rows: 1 with data, a courier and a location address; 2 nearly
  // empty. (The columns the link fields read, and a few merged ones.)
  void fieldRows() {
    // The table stands in for the field query of a real notice. It has no ROVendorName column, and
    // failureIsReported relies on that.
    ShopDb::exec("CREATE TABLE MergeFields (Id LONG, RONo LONG, ROBillCustomerNo LONG, "
                 "ROGrandTotal CURRENCY, ROMake TEXT(30), ROModel TEXT(40), ROSerialNo "
                 "TEXT(40), "
                 "ROReference1 TEXT(30), LocationEmail TEXT(200), ROShipVia TEXT(40), "
                 "ROTrackingCode TEXT(30))");
    // Two values are traps for the merge: the serial number is its own marker, and the reference
    // contains a closing bracket pair. CHR(39) supplies the apostrophe in "Bob's Courier".
    ShopDb::exec("INSERT INTO MergeFields VALUES "
                 "(1,1234,567,12.5,'Acme','','{{ROSerialNo}}',"
                 "'a]]b','shop@x.ca','Bob'+CHR(39)+'s Courier','TRK1')");
    ShopDb::exec("INSERT INTO MergeFields VALUES "
                 "(2,1234,567,0,'','','','','','Bob'+CHR(39)+'s "
                 "Courier','')");
    // The name must equal ROShipVia for the courier to be found. ShipTracking 1 is the courier
    // whose address mod35CouriersUrl() returns; 0 stands for a method without a tracking page.
    ShopDb::exec("INSERT INTO Shipping (ShipVia,ShipTracking) VALUES "
                 "('Bob'+CHR(39)+'s Courier',1)");
    ShopDb::exec("INSERT INTO Shipping (ShipVia,ShipTracking) VALUES ('Walk',0)");
  }

  // Opens a new recordset for each call, so one merge cannot leave the cursor moved for the next.
  // The order number is 1234 for both rows, and an empty result means the merge failed.
  static std::optional<QString> merge(int row, const QString &tmpl, int maxLength,
                                      QString *error = nullptr) {
    ado::Recordset fields =
        ShopDb::rows(QStringLiteral("SELECT * FROM MergeFields WHERE Id=") + QString::number(row));
    return mod35PrintForms::MergeNoticeText(tmpl, fields, 1234, maxLength, error);
  }

private slots:
  void initTestCase() {
    setProcessHost(&host_);
    regional_ = std::make_unique<rt::ScopedRegionalProvider>(QStringLiteral("en-US"));
  }
  void cleanupTestCase() {
    regional_.reset();
    setProcessHost(nullptr);
  }
  void init() {
    MSG_OPEN_DB(db_, QStringLiteral("access"));
    fieldRows();
    // Some tests set the method to 2, so it is put back here. With method 0 and no registry
    // address, the approve and refuse links use the LocationEmail of the field row.
    gEmailMethod = 0;
    gRegistryReplyEmail.clear();
    gBusinessName = QStringLiteral("Fix-It Shop");
    gRSHTTPServer = QStringLiteral("status.example");
    gHostedAccountNumber = 42;
  }
  void cleanup() { db_.close(); }

  void merge_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("tmpl");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<QString>("expected");
    // Order numbers are padded to eight digits and customer numbers to seven: 567 becomes
    // "0000567".
    QTest::newRow("numbers padded, any case")
        << 1 << QStringLiteral("Order {{RONo}} for {{robillcustomerno}}") << 0
        << QStringLiteral("Order 00001234 for 0000567");
    QTest::newRow("empty field removes its section")
        << 1 << QStringLiteral("A[[ model {{ROModel}}]]B") << 0 << QStringLiteral("AB");
    QTest::newRow("filled section loses only its brackets")
        << 1 << QStringLiteral("A[[ make {{ROMake}}]]B") << 0 << QStringLiteral("A make AcmeB");
    // An unknown name loses its braces but counts as filled, so the section around it stays.
    QTest::newRow("unknown name stays as text")
        << 1 << QStringLiteral("[[x {{Unknown}}]]") << 0 << QStringLiteral("x Unknown");
    QTest::newRow("typed empty marker")
        << 1 << QStringLiteral("[[typed {{}}]]rest") << 0 << QStringLiteral("rest");
    // Without a closing pair there is no section to remove; just the opening brackets and the
    // empty marker disappear.
    QTest::newRow("open section without end")
        << 1 << QStringLiteral("a [[b {{ROModel}}") << 0 << QStringLiteral("a b ");
    QTest::newRow("second section only goes")
        << 1 << QStringLiteral("[[one {{ROMake}}]][[two {{ROModel}}]]") << 0
        << QStringLiteral("one Acme");
    // The inner closing pair comes before the empty marker, so the text survives and all brackets
    // are stripped.
    QTest::newRow("nested opening")
        << 1 << QStringLiteral("[[a [[b]] c {{ROModel}}]]") << 0 << QStringLiteral("a b c ");
    // The template has 100 characters. Cutting at 80 leaves 79 x and one blank, and trimming then
    // removes the blank.
    QTest::newRow("cut to 80, then trimmed")
        << 1 << QString(79, QLatin1Char('x')) + QLatin1Char(' ') + QString(20, QLatin1Char('y'))
        << 80 << QString(79, QLatin1Char('x'));
    QTest::newRow("no limit keeps blanks")
        << 1 << QStringLiteral("  hi  ") << 0 << QStringLiteral("  hi  ");
    // The inserted value is a marker again. It is reduced to its bare name, since replacing it
    // over and over would never finish.
    QTest::newRow("value holding its own marker ends")
        << 1 << QStringLiteral("S/N {{ROSerialNo}}") << 0 << QStringLiteral("S/N ROSerialNo");
    // The value "a]]b" closes the section before the empty {{ROModel}} is reached, so the section
    // is kept. Two blanks remain around the vanished marker.
    QTest::newRow("value brackets join the section search")
        << 1 << QStringLiteral("[[r {{ROReference1}} {{ROModel}}]] end") << 0
        << QStringLiteral("r ab  end");
    QTest::newRow("currency") << 1 << QStringLiteral("{{ROGrandTotal}}") << 0
                              << QStringLiteral("$12.50");
    QTest::newRow("business name")
        << 1 << QStringLiteral("{{LicenseName}}") << 0 << QStringLiteral("Fix-It Shop");
    QTest::newRow("hosted site") << 1 << QStringLiteral("{{LinkQuorvale}}") << 0
                                 << QStringLiteral("http://status.example/r00042");
    // The apostrophe in the method name has to be quoted when the courier is looked up, or the
    // query would break.
    QTest::newRow("courier link, quoted method")
        << 1 << QStringLiteral("[[Track: {{LinkCourierTracking}}]]") << 0
        << QStringLiteral("Track: ") + mod35CouriersUrl() + QStringLiteral("TRK1");
    QTest::newRow("no tracking code")
        << 2 << QStringLiteral("x[[Track: {{LinkCourierTracking}}]]") << 0 << QStringLiteral("x");
    QTest::newRow("approve to the location address")
        << 1 << QStringLiteral("{{LinkApproveEstimate}}") << 0
        << QStringLiteral("mailto:shop@x.ca?subject=Approve00001234");
    // A missing address is no failure: the link is still built, with nothing between "mailto:" and
    // the subject.
    QTest::newRow("no reply address anywhere") << 2 << QStringLiteral("{{LinkRefuseEstimate}}") << 0
                                               << QStringLiteral("mailto:?subject=Refuse00001234");
  }
  void merge() {
    QFETCH(int, row);
    QFETCH(QString, tmpl);
    QFETCH(int, maxLength);
    QFETCH(QString, expected);
    const std::optional<QString> result = this->merge(row, tmpl, maxLength);
    // Checked first because dereferencing an empty optional is undefined; QVERIFY leaves the test
    // before that can happen.
    QVERIFY(result.has_value());
    QCOMPARE(*result, expected);
  }

  // A shipping method whose courier has no tracking page gives no link.
  void courierWithoutPage() {
    // Row 1 keeps its tracking code, so it is the courier alone that empties the link and removes
    // the section.
    ShopDb::exec("UPDATE MergeFields SET ROShipVia='Walk' WHERE Id=1");
    QCOMPARE(*merge(1, QStringLiteral("[[T {{LinkCourierTracking}}]]"), 0), QString());
  }

  // The owning location's reply address serves the SMTP methods.
  void replyAddressOfTheLocation() {
    // Row 2 has no LocationEmail, so the address can come only from location 1, which owns block 0
    // and with it order 1234.
    gEmailMethod = 2;
    ShopDb::exec("INSERT INTO Company (CoKey,CoEmailReplyAddress) VALUES "
                 "(1,'north@x.ca')");
    ShopDb::exec("INSERT INTO NumberRanges (RngGroup,RngCoKey) VALUES (0,1)");
    QCOMPARE(*merge(2, QStringLiteral("{{LinkApproveEstimate}}"), 0),
             QStringLiteral("mailto:north@x.ca?subject=Approve00001234"));
  }

  // A merge that cannot be done is a failure, never a half-merged text.
  void failureIsReported_data() {
    QTest::addColumn<QString>("tmpl");
    // {{RONo}} could be merged, yet the whole result is withheld. This differs from {{Unknown}},
    // which is no field name to the merge and stays as text.
    QTest::newRow("column missing from the field row")
        << QStringLiteral("{{RONo}} {{ROVendorName}}");
    QTest::newRow("order's block has no location") << QStringLiteral("[[{{LinkApproveEstimate}}]]");
  }
  void failureIsReported() {
    QFETCH(QString, tmpl);
    // The second row needs this method, because it makes the link look up the order's location,
    // and no NumberRanges row exists here.
    gEmailMethod = 2;
    QString error;
    QVERIFY(!merge(1, tmpl, 0, &error).has_value());
    QVERIFY(!error.isEmpty());
  }

private:
  // Declared outside the slots section, so Qt Test does not run it as a test.
  static QString mod35CouriersUrl();
};

#include "database/mod35Couriers.h"
// Asking for the address of courier 1 keeps the expected link in step with the courier table
// instead of repeating the address here.
QString tst_NoticeMerge::mod35CouriersUrl() {
  return mod35Couriers::GetCourierTrackingURL(1);
}

MDR_TEST(tst_NoticeMerge)
#include "tst_NoticeMerge.moc"
