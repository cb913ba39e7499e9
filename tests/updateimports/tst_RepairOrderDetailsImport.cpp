// The repair-order details import on both back ends, from the intermediate
// file to the shop tables: parts with their stock, service codes, package
// lines and replaced lines on an invoiced order with its ledger rows and
// totals to the cent; hours and the previous amounts of a discounted
// order; amounts and hours too large; the refused records (a locked order
// among them) and the ones with nothing to apply; and a failure half way
// through a record, which leaves the order as it was.
#include "../referenceimports/ImporterFixture.h"
#include "core/clsMath.h"
#include "database/mod35General.h"
#include "database/mod35Session.h"
#include "updateimports/UpdateImporters.h"

using namespace importertest;

namespace {

constexpr qint32 kOwnSession = 7;

QString yes() {
  return mod35General::SQLTrue();
}

void setOption(const QString &name, const QString &value) {
  exec(QStringLiteral("INSERT INTO GlobalOptions (OptProperty,OptValue) VALUES ('%1','%2')")
           .arg(name, value));
}

void addStatus(int number, int equivalent) {
  exec(QStringLiteral("INSERT INTO Statuses (StaNumber,StaLetter,StaEquivalent,StaEnabled,"
                      "StaOrder) VALUES (%1,'S%1',%2,%3,%1)")
           .arg(number)
           .arg(equivalent)
           .arg(yes()));
}

void addItem(const QString &part, double stock, double price, double pick) {
  exec(QStringLiteral("INSERT INTO Inventory (InvPartNo,InvLocation,InvItemDesc,InvQuantity,"
                      "InvPickQuantity,InvSellPrice0,InvAvgBuyPrice,InvBin) VALUES "
                      "('%1',0,'item %1',%2,%3,%4,1,'B1')")
           .arg(part)
           .arg(stock)
           .arg(pick)
           .arg(price));
}

void addLine(int order, const QString &part, int type, double quantity, double price,
             double hours = 0) {
  exec(QStringLiteral("INSERT INTO RODetails (SessionID,RONo,ROPartNo,ROLocation,ROLineType,"
                      "ROItemDesc,ROQuantity,ROSellPrice,ROStepHours) VALUES "
                      "(0,%1,'%2',%3,%4,'saved %2',%5,%6,%7)")
           .arg(order)
           .arg(part)
           .arg(type == 1 ? 0 : -1)
           .arg(type)
           .arg(quantity)
           .arg(price)
           .arg(hours));
}

// The order's saved lines: code, type, quantity and price, in their order.
QStringList lines(int order) {
  return rows(QStringLiteral("SELECT ROPartNo,ROLineType,ROQuantity,ROSellPrice FROM RODetails "
                             "WHERE RONo=%1 AND SessionID=0 ORDER BY ROSort")
                  .arg(order));
}

QString amounts(int order) {
  return rows(QStringLiteral("SELECT ROParts,ROLabor,RODiscount,ROTax1,ROGrandTotal FROM "
                             "RepairOrders WHERE RONo=%1")
                  .arg(order))
      .value(0);
}

// Boolean columns of the order as "yes" or "no".
QString flags(const QString &columns) {
  ado::Recordset rs =
      gShopConnection.OpenReadOnly(QStringLiteral("SELECT ") + columns + " FROM RepairOrders");
  QStringList out;
  for (int i = 0; i < rs.FieldCount(); ++i) {
    out << (gMath().ToBoolean(rs.value(i)) ? QStringLiteral("yes") : QStringLiteral("no"));
  }
  return out.join(QLatin1Char(' '));
}

int count(const QString &sql) {
  return rt::CLng(value(sql));
}

double stock(const QString &part) {
  return rt::CDbl(
      value(QStringLiteral("SELECT InvQuantity FROM Inventory WHERE InvPartNo='%1'").arg(part)));
}

// Fields: link field, link value, customer, code, code type, description,
// quantity, price, replace.
const QList<int> kFields = {1, 2, 3, 4, 5, 7, 8, 9, 14};

} // namespace

class tst_RepairOrderDetailsImport : public QObject {
  Q_OBJECT
  Shop shop_;
  bool open(const QString &backend) {
    if (!shop_.open(backend)) {
      return false;
    }
    gSessionID = kOwnSession;
    return true;
  }

  // Order 100 of customer 5, invoiced (equivalent 18) on its completion
  // date, calculating itself, tax 1 of 5 % on parts and labor; a part line
  // of 10.00 and a labor line of 50.00, its stored amounts agreeing.
  void invoicedOrder() {
    addStatus(4, 18);
    exec(QStringLiteral("INSERT INTO Customers (CustNo,CustName,CustMarkupLevel) VALUES "
                        "(5,'five',0)"));
    exec(QStringLiteral(
             "INSERT INTO RepairOrders (RONo,ROCustNo,ROBillingNo,ROStatus,ROAutoCalc,RODate,"
             "RODateRepairCompleted,ROTax1Rate,ROTax1Rules,ROParts,ROLabor,ROTax1,ROGrandTotal,"
             "ROQBTxnID,ROReference2) VALUES (100,5,5,4,%1,%2,%3,5,3,10,50,3,63,'QB-1','ABC')")
             .arg(yes(), mod35General::SQLDate(QDate(2026, 3, 1)),
                  mod35General::SQLDate(QDate(2026, 3, 9))));
    addLine(100, QStringLiteral("P-1"), 1, 1, 10);
    addLine(100, QStringLiteral("L1"), 2, 1, 50);
    addItem(QStringLiteral("P-1"), 10, 10, 1);
    addItem(QStringLiteral("P-2"), 5, 20, 2);
    exec(QStringLiteral("INSERT INTO ServiceCodes (ServCode,ServCodeGroup,ServType,ServDesc,"
                        "ServCharge) VALUES ('SVC','',2,'Diagnosis',30)"));
    exec(QStringLiteral("INSERT INTO Packages (PackKey,PackCode,PackDesc) VALUES (1,'KIT','x')"));
    exec(QStringLiteral("INSERT INTO PackDetails (PackKey,PackPartNo,PackLineType,PackItemDesc,"
                        "PackQuantity,PackSellPrice,PackSort,SessionID) VALUES "
                        "(1,'P-1',1,'kit part',1,10,1,0)"));
    exec(QStringLiteral("INSERT INTO PackDetails (PackKey,PackPartNo,PackLineType,PackItemDesc,"
                        "PackQuantity,PackSellPrice,PackSort,SessionID) VALUES "
                        "(1,'LAB',2,'kit labor',1,15,2,0)"));
  }

private slots:
  void cleanup() {
    gSessionID = 0;
    shop_.close();
  }

  void changesInvoicedOrder_data() { IMPORTER_BACKENDS(); }
  void changesInvoicedOrder() {
    OPEN_BACKEND();
    invoicedOrder();
    setOption(QStringLiteral("UserEditHistoryLogging"), QStringLiteral("True"));
    clearLog();
    // Link field, link value, customer, code, code type, replace.
    mod35Import::ImportRepairOrderDetails(
        call(25, {1, 2, 3, 4, 5, 14},
             {QStringLiteral("|100|5|P-2|Parts|"), QStringLiteral("RONo|100|5|SVC|L|N"), QString(),
              QStringLiteral("reference2|ABC|5|* KIT||")}));
    QVERIFY(logLines().contains(QStringLiteral("Completed importing Repair Order Details: 3 "
                                               "Records Added, 0 Records Updated, 1 Record "
                                               "Skipped")));
    // The same with a quantity: the part's line and the service code's.
    clearLog();
    mod35Import::ImportRepairOrderDetails(
        call(25, {1, 2, 3, 4, 5, 8, 14},
             {QStringLiteral("|100|5|P-1|P|3|Yes"), QStringLiteral("|100|5|S V C|labour|1|Y")}));

    QCOMPARE(lines(100), (QStringList{QStringLiteral("P-1|1|3|10"), QStringLiteral("L1|2|1|50"),
                                      QStringLiteral("P-2|1|2|20"), QStringLiteral("SVC|2|1|30"),
                                      QStringLiteral("P-1|1|1|10"), QStringLiteral("LAB|2|1|15")}));
    QCOMPARE(text(QStringLiteral("SELECT ROItemDesc FROM RODetails WHERE ROPartNo='SVC'")),
             QStringLiteral("Diagnosis"));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM RODetails WHERE SessionID<>0")), 0);
    // Parts 80.00, labor 95.00, tax 5 % of 175.00.
    QCOMPARE(amounts(100), QStringLiteral("80|95|0|8.75|183.75"));
    // One ledger row a record, together the change from 63.00.
    // A ledger row for each record that changed the charges (the service
    // code without a quantity did not), together the change from 63.00.
    QCOMPARE(rows(QStringLiteral("SELECT COUNT(*),SUM(LdgParts),SUM(LdgLabor),SUM(LdgTax1),"
                                 "SUM(LdgGrandTotal) FROM LedgerInvoices WHERE LdgFormType='R' "
                                 "AND LdgFormNo=100 AND LdgBillingNo=5")),
             QStringList{QStringLiteral("4|70|45|5.75|120.75")});
    QCOMPARE(column(QStringLiteral("SELECT LdgTrnDate FROM LedgerInvoices")).first(),
             text(QStringLiteral("SELECT RODateRepairCompleted FROM RepairOrders")));
    QCOMPARE(stock(QStringLiteral("P-1")), 7.0);
    QCOMPARE(stock(QStringLiteral("P-2")), 3.0);
    QCOMPARE(rows(QStringLiteral("SELECT SUM(LdgQuantity) FROM LedgerInventory WHERE "
                                 "LdgFormNo=100")),
             QStringList{QStringLiteral("-5")});
    // Already in the accounting program: altered and kept out of exports.
    QCOMPARE(flags(QStringLiteral("ROQBAltered,ROQBInvExcluded,ROExportRecordChanged")),
             QStringLiteral("yes yes yes"));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM EditHistory WHERE EdHFormType='R' AND "
                                  "EdHFormNo=100 AND EdHAction='E'")),
             5);
    QCOMPARE(logLines().last(),
             QStringLiteral("Completed importing Repair Order Details: 0 Records Added, 2 Records "
                            "Updated, 0 Records Skipped"));
  }

  void discountedOrderHours_data() { IMPORTER_BACKENDS(); }
  void discountedOrderHours() {
    OPEN_BACKEND();
    setOption(QStringLiteral("ROStepFields"), QStringLiteral("True"));
    addStatus(4, 19);
    // 10 % off the parts; 33.33 less 10 % is 29.997, stored as 30.00 with
    // the grand total 49.99, so the cent comes off the labor before.
    exec(QStringLiteral(
             "INSERT INTO RepairOrders (RONo,ROCustNo,ROBillingNo,ROStatus,ROAutoCalc,RODate,"
             "RODiscountRate,RODiscParts,ROParts,ROLabor,RODiscount,ROGrandTotal,ROHours) VALUES "
             "(200,0,0,4,%1,%2,10,%1,33.33,20,3.33,49.99,0)")
             .arg(yes(), mod35General::SQLDate(QDate(2026, 2, 2))));
    addLine(200, QStringLiteral("P-1"), 1, 1, 33.33, 1.5);
    addLine(200, QStringLiteral("L1"), 2, 1, 20, 2.25);
    clearLog();
    // Link value, code, code type, quantity, price, hours.
    mod35Import::ImportRepairOrderDetails(
        call(25, {2, 4, 5, 8, 9, 13}, {QStringLiteral("200|BENCH|L|1|10|0.25")}));
    // A replace that supplies nothing, and a package mark without a code.
    clearLog();
    mod35Import::ImportRepairOrderDetails(
        call(25, {2, 4, 5, 14}, {QStringLiteral("200|L1|L|Y"), QStringLiteral("200|*||N")}));

    QCOMPARE(lines(200), (QStringList{QStringLiteral("P-1|1|1|33.33"), QStringLiteral("L1|2|1|20"),
                                      QStringLiteral("BENCH|2|1|10")}));
    QCOMPARE(rows(QStringLiteral("SELECT ROParts,ROLabor,RODiscount,ROGrandTotal,ROHours FROM "
                                 "RepairOrders")),
             QStringList{QStringLiteral("33.33|30|3.33|60|4")});
    // Against 30.00 and 19.99 before: the labor rose by 10.01; dated the
    // order's date, as it has no completion date.
    QCOMPARE(rows(QStringLiteral("SELECT LdgParts,LdgLabor,LdgGrandTotal FROM LedgerInvoices")),
             QStringList{QStringLiteral("0|10.01|10.01")});
    QCOMPARE(text(QStringLiteral("SELECT LdgTrnDate FROM LedgerInvoices")),
             text(QStringLiteral("SELECT RODate FROM RepairOrders")));
    // The replace without hours keeps the line's own.
    QCOMPARE(text(QStringLiteral("SELECT ROStepHours FROM RODetails WHERE ROPartNo='L1'")),
             QStringLiteral("2.25"));
    QCOMPARE(logLines().last(),
             QStringLiteral("Completed importing Repair Order Details: 0 Records Added, 1 Record "
                            "Updated, 1 Record Skipped"));
  }

  // Amounts beyond the largest one and hours above 9999 are data errors of
  // their own; the order is still saved as computed.
  void reportsLargeValues_data() { IMPORTER_BACKENDS(); }
  void reportsLargeValues() {
    OPEN_BACKEND();
    setOption(QStringLiteral("ROStepFields"), QStringLiteral("True"));
    addStatus(3, 3);
    exec(QStringLiteral("INSERT INTO RepairOrders (RONo,ROStatus,ROAutoCalc,ROQBTxnID,"
                        "ROQBInvExcluded) VALUES (500,3,%1,'QB-9',%1)")
             .arg(yes()));
    addLine(500, QStringLiteral("L1"), 2, 1, 1, 1);
    clearLog();
    mod35Import::ImportRepairOrderDetails(
        call(25, {2, 4, 5, 8, 9, 13}, {QStringLiteral("500|BIG|L|99999|9999999|9999")}));
    const QStringList log = logLines();
    QVERIFY(log.contains(QStringLiteral("Data Error: Record 1 of 1: The total hours on the repair "
                                        "order are too large.")));
    QVERIFY(log.contains(QStringLiteral("Data Error: Record 1 of 1: The modified monetary amounts "
                                        "on the repair invoice are too large.")));
    QCOMPARE(rows(QStringLiteral("SELECT ROLabor,ROGrandTotal,ROHours FROM RepairOrders")),
             QStringList{QStringLiteral("999989900002|999989900002|10000")});
    // Already kept out of the accounting exports: not marked altered.
    QCOMPARE(flags(QStringLiteral("ROQBAltered,ROQBInvExcluded")), QStringLiteral("no yes"));
    QCOMPARE(log.last(), QStringLiteral("Completed importing Repair Order Details: 1 Record Added, "
                                        "0 Records Updated, 0 Records Skipped"));
  }

  void refusesRecords_data() { IMPORTER_BACKENDS(); }
  void refusesRecords() {
    OPEN_BACKEND();
    invoicedOrder();
    exec(QStringLiteral("INSERT INTO RepairOrders (RONo,ROCustNo,ROStatus,ROEditLock,"
                        "ROReference2) VALUES (300,5,4,%1,'ABC')")
             .arg(yes()));
    exec(QStringLiteral("INSERT INTO RepairOrders (RONo,ROCustNo,ROStatus) VALUES (400,6,77)"));
    addLine(300, QStringLiteral("P-1"), 1, 1, 10);
    clearLog();
    const ImportCall c =
        call(25, kFields,
             {QStringLiteral("|300|5|P-2|P||||"), QStringLiteral("|abc|5|P-2|P||||"),
              QStringLiteral("|999|5|P-2|P||||"), QStringLiteral("|100|5|  |P||||"),
              QStringLiteral("|100|5|L1|P||||Y"), QStringLiteral("|100|5|NOPE|P||||"),
              QStringLiteral("|100|5|*NOKIT|||||"), QStringLiteral("|400|6|SVC||||1|"),
              QStringLiteral("SerialNo|none|5|SVC|X||||"),
              QStringLiteral("Reference2|ABC|5|SVC|||1||")});
    mod35Import::ImportRepairOrderDetails(c);

    const QStringList log = logLines();
    for (const QString &expected :
         {QStringLiteral("Data Error: Record 1 of 10: The Repair Order is locked"),
          QStringLiteral("Data Error: Record 2 of 10: Unable to match repair order record"),
          QStringLiteral("Data Error: Record 3 of 10: Invalid Repair Order Number"),
          QStringLiteral("Data Error: Record 4 of 10: Field Code: No value"),
          QStringLiteral("Data Error: Record 5 of 10: No Detail Record Exists with the Specified "
                         "Code"),
          QStringLiteral("Data Error: Record 7 of 10: Field Package Code: Invalid value"),
          QStringLiteral("Data Error: Record 8 of 10: The Repair Order's status 77 is not in the "
                         "status list"),
          QStringLiteral("Warning: Record 9: Field Link Value: Invalid data"),
          QStringLiteral("Data Error: Record 9 of 10: Unable to match repair order record"),
          QStringLiteral("Warning: Record 10: Field Link Value: Multiple repair order records "
                         "found - updating most recent record"),
          QStringLiteral("Data Error: Record 10 of 10: The Repair Order is locked")}) {
      QVERIFY2(log.contains(expected), qPrintable(expected + QLatin1Char('\n') + log.join('\n')));
    }
    // Record 6, a part inventory does not hold, is cancelled quietly.
    QVERIFY(!log.join(QLatin1Char('\n')).contains(QStringLiteral("Data Error: Record 6 ")));
    QCOMPARE(log.last(), QStringLiteral("Completed importing Repair Order Details: 0 Records "
                                        "Added, 0 Records Updated, 10 Records Skipped"));
    // Nothing of a refused or cancelled record stays.
    QCOMPARE(lines(300), QStringList{QStringLiteral("P-1|1|1|10")});
    QCOMPARE(lines(100), (QStringList{QStringLiteral("P-1|1|1|10"), QStringLiteral("L1|2|1|50")}));
    QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM RepairOrders WHERE RODateRecordUpdated "
                                 "IS NOT NULL")),
             QStringList{QStringLiteral("0")});
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM RODetails WHERE SessionID<>0")), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM LedgerInvoices")), 0);
  }

  void failureLeavesOrder_data() { IMPORTER_BACKENDS(); }
  void failureLeavesOrder() {
    OPEN_BACKEND();
    invoicedOrder();
    // The edit history cannot be written: the record fails at its very
    // end, after its lines, ledger row, stock and order were written.
    setOption(QStringLiteral("UserEditHistoryLogging"), QStringLiteral("True"));
    exec(QStringLiteral("DROP TABLE EditHistory"));
    clearLog();
    const ImportCall c = call(25, kFields, {QStringLiteral("|100|5|P-2|P||1|5|N")});
    bool failed = false;
    try {
      mod35Import::ImportRepairOrderDetails(c);
    } catch (const std::exception &) {
      failed = true;
    }
    QVERIFY(failed);
    QCOMPARE(lines(100), (QStringList{QStringLiteral("P-1|1|1|10"), QStringLiteral("L1|2|1|50")}));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM RODetails WHERE SessionID<>0")), 0);
    QCOMPARE(amounts(100), QStringLiteral("10|50|0|3|63"));
    QCOMPARE(stock(QStringLiteral("P-2")), 5.0);
    QVERIFY(value(QStringLiteral("SELECT RODateRecordUpdated FROM RepairOrders")).isNull());
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM LedgerInvoices")), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM LedgerInventory")), 0);
  }
};

MDR_TEST(tst_RepairOrderDetailsImport)
#include "tst_RepairOrderDetailsImport.moc"
