// Files of new repair orders imported through the real scheduled import
// run, on the embedded database and on the MariaDB peer: new and existing
// customers, the order numbers of the record and of the series, refused
// records, the status actions of each saved order, and a failure in the
// middle of a record that leaves nothing of it behind.
#include "../imports/ImportFixture.h"
#include "NewRepairOrderFixture.h"
#include "app/AppGlobals.h"
#include "documentimports/mod35ImportNewRepairOrders.h"

using namespace nrotest;
namespace imp = mod35ScheduledImports;

class tst_ImportNewRepairOrders : public QObject {
  Q_OBJECT
  apptest::BackendShop shop;
  QStringList printed; // order:status:billing
  QList<qint32> noticed;

  bool open(const QString &backend) {
    if (!shop.open(backend)) {
      return false;
    }
    gCurrentProcessID = importtest::kProcessId;
    gCurrentProcessLogLevel = 2;
    importtest::resetRun();
    importkinds::importers().clear();
    mod35ImportNewRepairOrders::RegisterImporter(importkinds::importers());
    printed.clear();
    noticed.clear();
    mod35ImportNewRepairOrders::SetStatusActions(
        {[this](qint32 no, const rt::Variant &status, bool billing) {
           printed << QStringLiteral("%1:%2:%3").arg(no).arg(rt::CLng(status)).arg(billing);
         },
         [this](qint32 no) { noticed << no; }});
    fillShop();
    exec(QStringLiteral("INSERT INTO Customers (CustNo,CustName,CustCity,CustBillingNo,"
                        "CustPackCode) VALUES (42,'Lee Ltd','Oslo',43,'CHECK')"));
    exec(QStringLiteral("INSERT INTO Customers (CustNo,CustName) VALUES (43,'Lee Group')"));
    exec(QStringLiteral("INSERT INTO Packages (PackCode) VALUES ('CHECK')"));
    exec(QStringLiteral("INSERT INTO PackDetails (PackKey,PackLineType,PackItemDesc,PackQuantity,"
                        "PackSellPrice) SELECT PackKey,2,'Inspection',1,20 FROM Packages"));
    exec(QStringLiteral("INSERT INTO RepairOrders (RONo,ROCustName,ROMake) VALUES "
                        "(10000001,'Old','Acme')"));
    return true;
  }

  // Import key 1 reads orders.csv from a folder holding `content`.
  bool importFile(const QByteArray &content) {
    const QString folder = importtest::newFolder();
    importtest::option(1, QStringLiteral("DataSourceDiskFolder"), folder);
    importtest::option(1, QStringLiteral("ImportProcessID"), QStringLiteral("0"));
    importtest::option(1, QStringLiteral("ImportFileName"), QStringLiteral("orders"));
    importtest::option(1, QStringLiteral("ImportFileExtension"), QStringLiteral("csv"));
    importtest::option(1, QStringLiteral("ImportFileFirstRow"), QStringLiteral("1"));
    importtest::option(1, QStringLiteral("ImportMode"), QStringLiteral("1"));
    importtest::writeFile(folder + QStringLiteral("orders.csv"), content);
    return imp::ProcessScheduledImport(1);
  }

  static QStringList linesWith(const QString &part) { return importtest::logLines().filter(part); }

private slots:
  void cleanup() {
    mod35ImportNewRepairOrders::SetStatusActions({});
    importkinds::importers().clear();
    gCurrentProcessID = 0;
    gCurrentProcessLogLevel = 0;
    shop.close();
  }

  void records_data() {
    QTest::addColumn<QString>("backend");
    QTest::newRow("embedded") << "access";
    QTest::newRow("mariadb") << "mysql";
  }
  void records() {
    OPEN_BACKEND();
    QVERIFY(importFile("Repair Order Number,Business Location,Status,Customer Number,Customer "
                       "Name,Make,Model,Province\r\n"
                       ",,,,Walk In,Acme,X|1,on\r\n"
                       ",EAST,w,42,Typed,Acme,X2,\r\n"
                       "12345678,EAST,,,Ann,Acme,,\r\n"
                       ",,I,,Bob,Acme,,\r\n"
                       "\r\n"
                       "10000001,,,,Carl,Acme,,\r\n"
                       "123456789,,,,Dora,Acme,,\r\n"
                       ",,,,Eve,,,\r\n"
                       ",,,,,Acme,,\r\n"));
    QCOMPARE(linesWith(QStringLiteral("Data Error")),
             (QStringList{
                 "Data Error: Record 4 of 9: Field Status: Must be a repair status, not an "
                 "invoice status",
                 "Data Error: Record 5 of 9: Blank row",
                 "Data Error: Record 6 of 9: Field Repair Order Number: Not a unique record "
                 "number",
                 "Data Error: Record 7 of 9: Field Repair Order Number: Number outside of valid "
                 "range",
                 "Data Error: Record 8 of 9: Field Make: No value",
                 "Data Error: Record 9 of 9: Fields Customer Number and Customer Name: No value"}));
    QCOMPARE(linesWith(QStringLiteral("Completed importing")),
             QStringList{QStringLiteral("Completed importing New Repair Orders: 3 Records Added, "
                                        "0 Records Updated, 6 Records Skipped")});
    // The miscellaneous customer from the own series, the customer's order
    // from its location's series, the record's own number unchanged.
    QCOMPARE(text("SELECT ROCustName FROM RepairOrders WHERE RONo=10000100"),
             QStringLiteral("Walk In"));
    QCOMPARE(text("SELECT ROModel FROM RepairOrders WHERE RONo=10000100"), QStringLiteral("X1"));
    QCOMPARE(text("SELECT ROProvince FROM RepairOrders WHERE RONo=10000100"), QStringLiteral("ON"));
    QCOMPARE(text("SELECT ROCustName FROM RepairOrders WHERE RONo=20000100"),
             QStringLiteral("Lee Ltd"));
    QCOMPARE(text("SELECT ROCity FROM RepairOrders WHERE RONo=20000100"), QStringLiteral("Oslo"));
    QCOMPARE(rt::CLng(value("SELECT ROStatus FROM RepairOrders WHERE RONo=20000100")), 3);
    QCOMPARE(text("SELECT ROCustName FROM RepairOrders WHERE RONo=12345678"),
             QStringLiteral("Ann"));
    QCOMPARE(count(QStringLiteral("FROM RepairOrders")), 4);
    // The customer's package: the one order's only line.
    QCOMPARE(count(QStringLiteral("FROM RODetails")), 1);
    QCOMPARE(text("SELECT ROItemDesc FROM RODetails WHERE RONo=20000100"),
             QStringLiteral("Inspection"));
    QCOMPARE(printed, (QStringList{"10000100:2:0", "20000100:3:1", "12345678:2:0"}));
    QCOMPARE(noticed, (QList<qint32>{10000100, 20000100, 12345678}));
  }

  // Without recorded actions: the real status printing (the status lists
  // no forms) and the real notices: one e-mail to the address the record
  // gave the order.
  void savedOrderQueuesItsNotice() {
    QVERIFY(open(QStringLiteral("access")));
    mod35ImportNewRepairOrders::SetStatusActions({});
    gEmailMethod = 2;
    exec(QStringLiteral("UPDATE Company SET CoName='Fix-It',CoEmail='shop@x.ca' WHERE CoKey=0"));
    exec(QStringLiteral("UPDATE Statuses SET StaCustEmailNoticeImport='Ready {{RONo}}',"
                        "StaCustSubjectImport='Repair {{RONo}}',StaCustEmailToImport='D' "
                        "WHERE StaNumber=2"));
    exec(QStringLiteral("INSERT INTO CustInternet (CustNo,CustNoAutoEmail) VALUES (42,0)"));
    QVERIFY(importFile("Customer Number,Make,Email\r\n42,Acme,ann@x.ca\r\n"));
    gEmailMethod = 0;
    QCOMPARE(text("SELECT QueEmailTo FROM EmailQueue WHERE QueRONo=10000100"),
             QStringLiteral("ann@x.ca"));
    QCOMPARE(count(QStringLiteral("FROM EmailQueue")), 1);
  }

  // The second record fails after its handling line and its number were
  // written: the run ends, the first order stays, nothing of the second.
  void failureInsideARecord_data() { records_data(); }
  void failureInsideARecord() {
    OPEN_BACKEND();
    setOption(QStringLiteral("RODefaultHandlingNew"), QStringLiteral("5"));
    setOption(QStringLiteral("RODefaultStatusNew"), QStringLiteral("7"));
    QVERIFY(!importFile("Customer Name,Make,Status,Serial Number\r\n"
                        "Ann,Acme,N,S1\r\n"
                        "Bob,Acme,,S2\r\n"
                        "Carl,Acme,N,S3\r\n"));
    QCOMPARE(count(QStringLiteral("FROM RepairOrders")), 2);
    QCOMPARE(count(QStringLiteral("FROM RODetails")), 1);
    QCOMPARE(count(QStringLiteral("FROM RODetails WHERE RONo=10000100")), 1);
    QCOMPARE(rt::CLng(value("SELECT NextRONo FROM Company WHERE CoKey=0")), 10000101);
    QCOMPARE(printed, QStringList{"10000100:2:0"});
    QCOMPARE(linesWith(QStringLiteral("Critical Error")).size(), 1);
    // What the undone record logged is still in the log.
    QCOMPARE(linesWith(QStringLiteral("nRONo=")),
             (QStringList{"nRONo=10000100", "nRONo=10000101"}));
    QVERIFY(linesWith(QStringLiteral("Completed importing")).isEmpty());
  }
};

MDR_TEST(tst_ImportNewRepairOrders)
#include "tst_ImportNewRepairOrders.moc"
