// Files of new repair orders imported through the real scheduled import
// run, on the embedded database and on the MariaDB peer: new and existing
// customers, the order numbers of the record and of the series, refused
// records, the status actions of each saved order, a failure in the
// middle of a record that leaves nothing of it behind, and a full disk at
// any write of a run: each order stored once with its one notice.
#include "../imports/ImportFaults.h"
#include "NewRepairOrderFixture.h"
#include "app/AppGlobals.h"
#include "database/AdoInternal.h"
#include "documentimports/mod35ImportNewRepairOrders.h"

#include <QRegularExpression>

using namespace nrotest;

// The full-disk sweep's parts; CMakeLists.txt runs each as a test of its own.
constexpr int kSweepParts = 3;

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
    return importtest::importFromFolder(0, QStringLiteral("orders"), content, 1);
  }

  static QStringList linesWith(const QString &part) { return importtest::logLines().filter(part); }

  // The real notices of status 2: one e-mail to the address the record
  // gave its order.
  static void queueRealNotices() {
    mod35ImportNewRepairOrders::SetStatusActions({});
    gEmailMethod = 2;
    exec(QStringLiteral("UPDATE Company SET CoName='Fix-It',CoEmail='shop@x.ca' WHERE CoKey=0"));
    exec(QStringLiteral("UPDATE Statuses SET StaCustEmailNoticeImport='Ready {{RONo}}',"
                        "StaCustSubjectImport='Repair {{RONo}}',StaCustEmailToImport='D' "
                        "WHERE StaNumber=2"));
    exec(QStringLiteral("INSERT INTO CustInternet (CustNo,CustNoAutoEmail) VALUES (42,0)"));
  }

  static constexpr int kOrders = 2;
  static QByteArray ordersFile() {
    QByteArray bytes = "Customer Number,Make,Model,Email\r\n";
    for (int i = 1; i <= kOrders; ++i) {
      bytes += "42,Acme,M" + QByteArray::number(i) + ",m" + QByteArray::number(i) + "@x.ca\r\n";
    }
    return bytes;
  }
  // What is wrong with the orders of ordersFile and their notices and
  // lines; empty when every order is there once with one notice to its
  // address and its one line.
  static QString storedOrders() {
    QStringList wrong;
    for (int i = 1; i <= kOrders; ++i) {
      const int orders = count(QStringLiteral("FROM RepairOrders WHERE ROModel='M%1'").arg(i));
      int notices = 0;
      int lines = 0;
      if (orders == 1) {
        const int order = rt::CLng(
            value(QStringLiteral("SELECT RONo FROM RepairOrders WHERE ROModel='M%1'").arg(i)));
        notices = count(QStringLiteral("FROM EmailQueue WHERE QueEmailTo='m%1@x.ca' AND QueRONo=%2")
                            .arg(i)
                            .arg(order));
        lines = count(QStringLiteral("FROM RODetails WHERE RONo=%1").arg(order));
      }
      if (orders != 1 || notices != 1 || lines != 1) {
        wrong << QStringLiteral("M%1:%2 orders,%3 notices,%4 lines")
                     .arg(i)
                     .arg(orders)
                     .arg(notices)
                     .arg(lines);
      }
    }
    const int queued = count(QStringLiteral("FROM EmailQueue"));
    if (queued != kOrders) {
      wrong << QStringLiteral("%1 notices queued").arg(queued);
    }
    return wrong.join(QLatin1Char(' '));
  }
  static void forgetOrders() {
    exec(QStringLiteral("DELETE FROM RODetails WHERE RONo IN (SELECT RONo FROM RepairOrders "
                        "WHERE ROModel LIKE 'M%')"));
    exec(QStringLiteral("DELETE FROM RepairOrders WHERE ROModel LIKE 'M%'"));
    exec(QStringLiteral("DELETE FROM EmailQueue"));
    exec(QStringLiteral("DELETE FROM ImportProgress"));
    exec(QStringLiteral("UPDATE Company SET NextRONo=10000100 WHERE CoKey=0"));
    importtest::clearLog();
    importtest::resetRun();
  }

private slots:
  void initTestCase() { importtest::beginFaultTests(); }
  void cleanupTestCase() { importtest::endFaultTests(); }

  void cleanup() {
    importtest::endFullDisk();
    mdrapp::ShopHealth::instance().reset();
    gEmailMethod = 0;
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
    // The province's country: on a server shop whose Provinces table is
    // empty from the static data, as on the embedded shop, said once.
    QCOMPARE(text("SELECT ROCountry FROM RepairOrders WHERE RONo=10000100"),
             QStringLiteral("Canada"));
    QCOMPARE(linesWith(QStringLiteral("Provinces table is empty")).size(),
             backend == QLatin1String("mysql") ? 1 : 0);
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
    queueRealNotices();
    QVERIFY(importFile("Customer Number,Make,Email\r\n42,Acme,ann@x.ca\r\n"));
    gEmailMethod = 0;
    QCOMPARE(text("SELECT QueEmailTo FROM EmailQueue WHERE QueRONo=10000100"),
             QStringLiteral("ann@x.ca"));
    QCOMPARE(count(QStringLiteral("FROM EmailQueue")), 1);
  }

  // A full disk at each write of the run in turn (from that write on, and
  // that write alone: the order's rows, its notice, its mark, the commit),
  // then the run again as the service makes it: every order is stored
  // once with its one notice, whatever the cut, and a resumed run queues
  // none twice.
  // In parts, each a test of its own (CMakeLists.txt), that run side by side.
  void fullDiskAtEveryWrite_data() { importtest::fullDiskRows(kSweepParts); }
  void fullDiskAtEveryWrite() {
    QFETCH(bool, onward);
    QFETCH(int, part);
    QFETCH(int, parts);
    QVERIFY(open(QStringLiteral("access")));
    queueRealNotices();
    importtest::sweepFullDisk(
        gShopConnection.DatabasePath(), onward,
        [] { importtest::prepareFolderImport(0, QStringLiteral("orders"), ordersFile(), 1); },
        [] { return storedOrders(); }, [] { forgetOrders(); }, part, parts);
  }

  // A failure between the second order's statements and its commit (its
  // mark refused) leaves neither that order nor its notice; the first
  // stays with its own.
  void failedCommitLeavesNoNotice() {
    QVERIFY(open(QStringLiteral("access")));
    queueRealNotices();
    QCOMPARE(sqlite3_exec(gShopConnection.impl()->handle,
                          "CREATE TRIGGER RefusedMark BEFORE UPDATE ON ImportProgress WHEN "
                          "NEW.IPRecordNumber>=2 BEGIN SELECT RAISE(ABORT,'mark refused'); END",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    QVERIFY(!importFile(ordersFile()));
    QVERIFY(!gShopConnection.InTransaction());
    QCOMPARE(count(QStringLiteral("FROM RepairOrders WHERE ROModel IN ('M1','M2')")), 1);
    QCOMPARE(count(QStringLiteral("FROM RepairOrders WHERE ROModel='M1'")), 1);
    QCOMPARE(count(QStringLiteral("FROM EmailQueue")), 1);
    QCOMPARE(count(QStringLiteral("FROM EmailQueue WHERE QueEmailTo='m1@x.ca'")), 1);
  }

  // Orders with part, service and package lines: their money to the cent,
  // and the stock and ledger of the one at a status that uses its parts. A
  // package line without a price refuses its record only.
  void ordersWithLines_data() { records_data(); }
  void ordersWithLines() {
    OPEN_BACKEND();
    setOption(QStringLiteral("DiscountLabor"), QStringLiteral("False"));
    exec(QStringLiteral("INSERT INTO Customers (CustNo,CustName,CustDiscount,CustTax1Rate,"
                        "CustTax1Rules) VALUES (44,'Kim',10,5,3)"));
    exec(QStringLiteral("INSERT INTO Inventory (InvPartNo,InvLocation,InvBin,InvQuantity,"
                        "InvMinRequired,InvAvgBuyPrice,InvSellPrice0,InvPickQuantity) VALUES "
                        "('P1',0,'A1',5,3,4.25,19.99,1)"));
    exec(QStringLiteral("INSERT INTO Inventory (InvPartNo,InvLocation,InvBin,InvQuantity,"
                        "InvMinRequired,InvAvgBuyPrice,InvSellPrice0,InvPickQuantity) VALUES "
                        "('P2',0,'B2',1,0,0.1,0.125,3)"));
    exec(QStringLiteral("INSERT INTO PODetails (POPartNo,POLocation,POQtyOrdered,POQtyReceived) "
                        "VALUES ('P2',0,5,0)"));
    exec(QStringLiteral("INSERT INTO ServiceCodes (ServCode,ServCodeGroup,ServType,ServDesc,"
                        "ServCharge) VALUES ('LAB','',2,'Bench work',50)"));
    exec(QStringLiteral("INSERT INTO Packages (PackCode) VALUES ('FREE')"));
    exec(QStringLiteral("INSERT INTO PackDetails (PackKey,PackPartNo,PackLineType,PackQuantity,"
                        "PackSellPrice) SELECT PackKey,'P1',1,1,NULL FROM Packages WHERE "
                        "PackCode='FREE'"));
    QVERIFY(importFile("Customer Number,Make,Status,Detail Field 1,Detail Field 2,Detail Field "
                       "3,Detail Field 4\r\n"
                       "44,Acme,W,P1,P1,LAB,P2\r\n"
                       "44,Acme,N,P1,,,\r\n"
                       "44,Acme,W,P1,*FREE,,\r\n"));
    QCOMPARE(linesWith(QStringLiteral("Data Error")),
             QStringList{QStringLiteral(
                 "Data Error: Record 3 of 3: A detail line has no quantity or no price")});
    QCOMPARE(linesWith(QStringLiteral("Completed importing")),
             QStringList{QStringLiteral("Completed importing New Repair Orders: 2 Records Added, "
                                        "0 Records Updated, 1 Record Skipped")});
    auto money = [](qint32 order, const char *columns) {
      QStringList got;
      ado::Recordset rs =
          gShopConnection.OpenReadOnly(QStringLiteral("SELECT %1 FROM RepairOrders WHERE RONo=%2")
                                           .arg(QLatin1String(columns))
                                           .arg(order));
      for (int i = 0; i < rs.FieldCount(); ++i) {
        got << QString::number(rt::CDbl(rs.value(i)), 'f', 4);
      }
      return got.join(QLatin1Char(' '));
    };
    const char *const columns = "ROParts,ROLabor,RODiscount,ROTax1,ROTax2,ROGrandTotal";
    // Parts 19.99 + 19.99 + 0.375 (rounded to 0.38), labour 50 not
    // discounted; tax on (40.36 - 4.036) + 50. The order keeps its
    // discount as a positive amount, as the other repair-order imports do.
    QCOMPARE(money(10000100, columns),
             QStringLiteral("40.3600 50.0000 4.0400 4.3200 0.0000 90.6400"));
    QCOMPARE(money(10000101, columns),
             QStringLiteral("19.9900 0.0000 2.0000 0.9000 0.0000 18.8900"));
    QCOMPARE(count(QStringLiteral("FROM RepairOrders WHERE RONo>10000101")), 0);
    QCOMPARE(count(QStringLiteral("FROM RODetails WHERE RONo>10000101")), 0);

    QStringList ledger;
    ado::Recordset l = gShopConnection.OpenReadOnly(QStringLiteral(
        "SELECT LdgPartNo,LdgLocation,LdgBin,LdgQuantity,LdgBuyPrice,LdgSellPrice,LdgFormType,"
        "LdgFormNo FROM LedgerInventory ORDER BY LdgPartNo"));
    for (; !l.Eof(); l.MoveNext()) {
      ledger << QStringLiteral("%1:%2:%3:%4:%5:%6:%7:%8")
                    .arg(rt::TextOf(l.value(0)))
                    .arg(rt::CLng(l.value(1)))
                    .arg(rt::TextOf(l.value(2)))
                    .arg(rt::CDbl(l.value(3)))
                    .arg(rt::CDbl(l.value(4)))
                    .arg(rt::CDbl(l.value(5)))
                    .arg(rt::TextOf(l.value(6)))
                    .arg(rt::CLng(l.value(7)));
    }
    QCOMPARE(ledger,
             (QStringList{"P1:0:A1:-2:4.25:19.99:R:10000100", "P2:0:B2:-3:0.1:0.125:R:10000100"}));
    // P1 down to its minimum; P2 below its own, but on order.
    QCOMPARE(rt::CDbl(value("SELECT InvQuantity FROM Inventory WHERE InvPartNo='P1'")), 3.0);
    QCOMPARE(rt::CLng(value("SELECT InvStatus FROM Inventory WHERE InvPartNo='P1'")), 3);
    QCOMPARE(rt::CDbl(value("SELECT InvQuantity FROM Inventory WHERE InvPartNo='P2'")), -2.0);
    QCOMPARE(rt::CLng(value("SELECT InvStatus FROM Inventory WHERE InvPartNo='P2'")), 2);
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
    QCOMPARE(
        linesWith(QStringLiteral("takes the number")),
        (QStringList{"The new repair order takes the number 10000100 from the number series",
                     "The new repair order takes the number 10000101 from the number series"}));
    // The verbose lines say what happens, not which variable holds what.
    const QStringList dumps =
        importtest::logLines().filter(QRegularExpression(QStringLiteral("^[a-z]+[A-Z]\\w*=")));
    QVERIFY2(dumps.isEmpty(), qPrintable(dumps.join(QLatin1Char('\n'))));
    QCOMPARE(linesWith(QStringLiteral("The record gives the status letter N")).size(), 1);
    QCOMPARE(linesWith(QStringLiteral("The record gives no status letter")).size(), 1);
    QVERIFY(linesWith(QStringLiteral("Completed importing")).isEmpty());
  }
};

MDR_TEST(tst_ImportNewRepairOrders)
#include "tst_ImportNewRepairOrders.moc"
