// Repair-order updates through the real scheduled import run, on the
// embedded database and on the MariaDB peer: header fields and the refused
// records; status moves that recalculate the order from its lines, a
// service code and a package, post to the invoice ledger and to stock,
// print the status's forms and queue its notice; refused repairs and
// re-estimates; an order that leaves the invoiced range with nothing posted
// and comes back; a failure in the middle of a record that leaves the
// order as it was.
#include "../imports/ImportFixture.h"
#include "../printing/PrintFixture.h"
#include "core/RegionalProvider.h"
#include "database/AdoInternal.h"
#include "database/mod35Session.h"
#include "shopenv/ShopConnections.h"
#include "updateimports/UpdateImporters.h"

#include <sqlite3.h>

namespace {

void exec(const QString &sql) {
  gShopConnection.Execute(sql);
}

rt::Variant value(const QString &sql) {
  ado::Recordset rs = gShopConnection.OpenReadOnly(sql);
  return rs.Eof() ? rt::Variant(QStringLiteral("<none>")) : rs.value(0);
}

QString text(const QString &sql) {
  return rt::TextOf(value(sql));
}

double number(const QString &sql) {
  return rt::CDbl(value(sql));
}

// Rows joined by "|", numbers written plainly whatever the column type.
QStringList rows(const QString &sql) {
  QStringList out;
  for (ado::Recordset rs = gShopConnection.OpenReadOnly(sql); !rs.Eof(); rs.MoveNext()) {
    QStringList cells;
    for (int i = 0; i < rs.FieldCount(); ++i) {
      const rt::Variant v = rs.value(i);
      cells << (v.isNumber() ? QString::number(rt::CDbl(v), 'g', 15) : rt::TextOf(v));
    }
    out << cells.join(QLatin1Char('|'));
  }
  return out;
}

QString yes() {
  return mod35General::SQLTrue();
}

QString sqlDate(int y, int m, int d) {
  return mod35General::SQLDateTime(QDateTime(QDate(y, m, d), QTime(0, 0)));
}

double today() {
  return mod35General::GetServerDate();
}

double dateOf(const QString &sql) {
  return rt::CDate(value(sql));
}

constexpr qint32 kOrder = 100;
const QString kCustomerEmail = QStringLiteral("ann@x.example");

} // namespace

class tst_RepairOrderUpdates : public QObject {
  Q_OBJECT
  rt::ScopedRegionalProvider regional_{QStringLiteral("en-US")};
  apptest::BackendShop shop_;
  std::shared_ptr<reportengine::FakePrintBackend> printed_;

  bool open(const QString &backend) {
    if (!shop_.open(backend)) {
      return false;
    }
    gCurrentProcessID = importtest::kProcessId;
    gCurrentProcessLogLevel = 2;
    gNegativeCurrencyFormat = QStringLiteral("\"$\"#,##0.00;(\"$\"#,##0.00)");
    importtest::resetRun();
    importkinds::importers().clear();
    updateimports::RegisterImporters(importkinds::importers());
    // Forms print on a fake printer, each job kept as a PDF file.
    gProgramFolder = QStringLiteral(MDR_DATA_SOURCE "/");
    printtest::quietBoxes();
    printtest::installFakePrinter();
    printed_ = std::make_shared<reportengine::FakePrintBackend>(importtest::newFolder());
    ReportApplication = std::make_unique<reportengine::Application>();
    ReportApplication->setPrintBackend(printed_);
    fillShop();
    return true;
  }

  // Statuses: A 1 and B 2 received (equivalent 1), E 3 re-estimate, P 5
  // in progress (takes stock), C 18 completed (invoiced, takes stock), R
  // 22 refused. C prints the repair order and e-mails the customer.
  static void fillShop() {
    const struct {
      int number;
      const char *letter;
      int equivalent;
    } statuses[] = {{1, "A", 1}, {2, "B", 1},   {3, "E", 3},
                    {5, "P", 5}, {18, "C", 18}, {22, "R", 22}};
    for (const auto &s : statuses) {
      exec(QStringLiteral("INSERT INTO Statuses (StaNumber,StaLetter,StaEquivalent,StaEnabled,"
                          "StaCustomCaption) VALUES (%1,'%2',%3,%4,'Status %2')")
               .arg(s.number)
               .arg(QLatin1String(s.letter))
               .arg(s.equivalent)
               .arg(yes()));
    }
    exec(QStringLiteral("UPDATE Statuses SET StaPrintFormsImportUpdate='A',"
                        "StaCustEmailNoticeImportUpdate='Done {{RONo}}',"
                        "StaCustSubjectImportUpdate='Repair {{RONo}}',"
                        "StaCustEmailToImportUpdate='D' WHERE StaNumber=18"));
    exec(QStringLiteral("UPDATE Company SET CoName='Fix-It',CoEmail='shop@x.example' WHERE "
                        "CoKey=0"));
    // The orders' number range belongs to the location (its forms' header).
    exec(QStringLiteral("INSERT INTO NumberRanges (RngGroup,RngCoKey) VALUES (0,0)"));
    exec(QStringLiteral("INSERT INTO Customers (CustNo,CustName,CustServCodeGroup) VALUES "
                        "(42,'Ann','G1')"));
    exec(QStringLiteral("INSERT INTO CustInternet (CustNo,CustNoAutoEmail) VALUES (42,0)"));
    exec(QStringLiteral("INSERT INTO GlobalOptions (OptProperty,OptValue) VALUES "
                        "('UserEditHistoryLogging','1')"));
    exec(QStringLiteral("INSERT INTO GlobalOptions (OptProperty,OptValue) VALUES "
                        "('RODefaultHandlingRefused','25')"));
    // A general service code and the customer group's own.
    exec(QStringLiteral("INSERT INTO ServiceCodes (ServCode,ServCodeGroup,ServType,ServDesc,"
                        "ServCharge) VALUES ('DIAG','',2,'Diagnosis',30)"));
    exec(QStringLiteral("INSERT INTO ServiceCodes (ServCode,ServCodeGroup,ServType,ServDesc,"
                        "ServCharge) VALUES ('DIAG','G1',2,'Group diagnosis',40)"));
    exec(QStringLiteral("INSERT INTO Packages (PackCode) VALUES ('PK')"));
    exec(QStringLiteral("INSERT INTO PackDetails (PackKey,PackPartNo,PackLineType,PackItemDesc,"
                        "PackQuantity,PackSellPrice,SessionID) SELECT PackKey,'P2',1,'Belt',1,5,0 "
                        "FROM Packages"));
    exec(QStringLiteral("INSERT INTO Inventory (InvPartNo,InvLocation,InvBin,InvQuantity,"
                        "InvMinRequired,InvAvgBuyPrice) VALUES ('P1',0,'B1',10,0,4)"));
    exec(QStringLiteral("INSERT INTO Inventory (InvPartNo,InvLocation,InvBin,InvQuantity,"
                        "InvMinRequired,InvAvgBuyPrice) VALUES ('P2',0,'B2',4,5,2)"));
  }

  // An order of customer 42 in status A that calculates itself from two
  // lines (2 x P1 at 10.00 and one hour of labor at 50.00) with 13 % tax on
  // parts and labor; amounts as the lines give them.
  static void addOrder(qint32 no, int status = 1) {
    exec(QStringLiteral("INSERT INTO RepairOrders (RONo,ROStatus,ROCustNo,ROBillingNo,RODate,"
                        "ROAutoCalc,ROTax1Rate,ROTax1Rules,ROParts,ROLabor,ROTax1,ROGrandTotal,"
                        "ROEmail,ROBin,ROPrivateNotes) VALUES (%1,%2,42,42,%3,%4,13,3,20,50,9.1,"
                        "79.1,'%5','Shelf 1','Received')")
             .arg(no)
             .arg(status)
             .arg(sqlDate(2026, 1, 5), yes(), kCustomerEmail));
    exec(QStringLiteral(
             "INSERT INTO RODetails (SessionID,RONo,ROPartNo,ROLocation,ROLineType,"
             "ROItemDesc,ROQuantity,ROSellPrice,ROStepDesc) VALUES (0,%1,'P1',0,1,'Knob',2,10,"
             "'Fitted')")
             .arg(no));
    exec(QStringLiteral("INSERT INTO RODetails (SessionID,RONo,ROPartNo,ROLocation,ROLineType,"
                        "ROItemDesc,ROQuantity,ROSellPrice) VALUES (0,%1,'LAB',-1,2,'Labor',1,50)")
             .arg(no));
  }

  // Import key 1 of type 1 reads updates.csv from a folder holding it.
  static bool importFile(const QByteArray &content, bool updateRecordChanged = true) {
    return importtest::importFromFolder(
        1, QStringLiteral("updates"), content, 3,
        {{QStringLiteral("UpdateRecordChanged"),
          updateRecordChanged ? QStringLiteral("1") : QStringLiteral("0")}});
  }

  static QStringList linesWith(const QString &part) { return importtest::logLines().filter(part); }

  // "date|grand|parts|labor|shipping|handling|travel|tax1" of the order's
  // ledger rows in order, the date as days from today.
  static QStringList ledger(qint32 no) {
    QStringList out;
    for (const QString &row :
         rows(QStringLiteral(
                  "SELECT LdgTrnDate,LdgGrandTotal,LdgParts,LdgLabor,LdgShipping,LdgHandling,"
                  "LdgTravel,LdgTax1,LdgFormType,LdgBillingNo FROM LedgerInvoices WHERE "
                  "LdgFormNo=%1 "
                  "ORDER BY LdgKey")
                  .arg(no))) {
      QStringList cells = row.split(QLatin1Char('|'));
      cells[0] = QString::number(qRound(rt::CDate(rt::Variant(cells[0])) - today()));
      out << cells.join(QLatin1Char('|'));
    }
    return out;
  }

  static QStringList printedForms(const reportengine::FakePrintBackend &backend) {
    QStringList names;
    for (const auto &job : backend.jobs()) {
      names << job.request.documentName;
    }
    return names;
  }

private slots:
  void cleanup() {
    mod35Print::ReleaseCurrentReport();
    ReportApplication.reset();
    importkinds::importers().clear();
    gCurrentProcessID = 0;
    gCurrentProcessLogLevel = 0;
    shop_.close();
  }

  void backends_data() {
    QTest::addColumn<QString>("backend");
    QTest::newRow("embedded") << "access";
    QTest::newRow("mariadb") << "mysql";
  }

  // Header fields only: replaced, appended and dated columns, the bin's
  // change note, the refused records, and a status of the same stage that
  // changes only the status number.
  void headerFields_data() { backends_data(); }
  void headerFields() {
    OPEN_BACKEND();
    addOrder(kOrder);
    addOrder(101);
    exec(QStringLiteral("INSERT INTO RepairOrders (RONo,ROStatus,ROEditLock,ROReference1) VALUES "
                        "(102,1,%1,'held')")
             .arg(yes()));
    QVERIFY(importFile("Repair Order Number,Status,Reference 1,Reference 2,Storage Bin,Private "
                       "Notes,Date Returned to Customer,Estimated Completion Date\r\n"
                       "100,,R1 is far too long for its thirty characters,,Shelf 9,Shipped,"
                       "2026-02-03 14:30,nonsense\r\n"
                       "101,b,,,Shelf 1,,,\r\n"
                       "\r\n"
                       "999,,x,,,,,\r\n"
                       ",,x,,,,,\r\n"
                       "102,,x,,,,,\r\n"
                       "101,ZZ,x,,Shelf 1,,,\r\n"));
    QCOMPARE(linesWith(QStringLiteral("Data Error")),
             (QStringList{"Data Error: Record 3 of 7: Blank row",
                          "Data Error: Record 4 of 7: Field Repair Order Number: Invalid value",
                          "Data Error: Record 5 of 7: Field Repair Order Number: Invalid value",
                          "Data Error: Record 6 of 7: The Repair Order is locked"}));
    QCOMPARE(linesWith(QStringLiteral("Warning")),
             (QStringList{
                 "Warning: Record 1 of 7: Field Reference 1: Text too long (Text was truncated)",
                 "Warning: Record 1 of 7: Field Estimated Completion Date: Invalid date",
                 "Warning: Record 7 of 7: Field Status: Invalid value"}));
    QCOMPARE(linesWith(QStringLiteral("Completed importing")),
             QStringList{QStringLiteral("Completed importing Repair Order Updates: 0 Records "
                                        "Added, 3 Records Updated, 4 Records Skipped")});

    QCOMPARE(text("SELECT ROReference1 FROM RepairOrders WHERE RONo=100"),
             QStringLiteral("R1 is far too long for its thi"));
    QCOMPARE(text("SELECT ROReference2 FROM RepairOrders WHERE RONo=100"), QString());
    QCOMPARE(text("SELECT ROBin FROM RepairOrders WHERE RONo=100"), QStringLiteral("Shelf 9"));
    QCOMPARE(text("SELECT ROPrivateNotes FROM RepairOrders WHERE RONo=100"),
             QStringLiteral("Received\r\nShipped"));
    QCOMPARE(dateOf("SELECT RODateReturned FROM RepairOrders WHERE RONo=100"),
             double(QDate(1899, 12, 30).daysTo(QDate(2026, 2, 3))));
    QVERIFY(value("SELECT RODateEstimatedCompletion FROM RepairOrders WHERE RONo=100").isNull());
    QVERIFY(rt::CBool(value("SELECT ROExportRecordChanged FROM RepairOrders WHERE RONo=100")));
    QCOMPARE(rows("SELECT ChgType,ChgFrom,ChgTo FROM ROChanges WHERE RONo=100 ORDER BY ChgKey"),
             QStringList{"B|Shelf 1|Shelf 9"});
    QCOMPARE(number("SELECT COUNT(*) FROM EditHistory WHERE EdHFormNo=100"), 1.0);
    // B is of the same stage as A: the number changes, nothing is
    // recalculated or posted, no form is printed.
    QCOMPARE(rt::CLng(value("SELECT ROStatus FROM RepairOrders WHERE RONo=101")), 2);
    QVERIFY(rt::CBool(value("SELECT ROExportStatusChanged FROM RepairOrders WHERE RONo=101")));
    QCOMPARE(number("SELECT ROGrandTotal FROM RepairOrders WHERE RONo=101"), 79.1);
    QCOMPARE(number("SELECT COUNT(*) FROM LedgerInvoices"), 0.0);
    QCOMPARE(number("SELECT COUNT(*) FROM RODetails WHERE SessionID<>0"), 0.0);
    QCOMPARE(rows("SELECT ChgType,ChgFrom,ChgTo FROM ROChanges WHERE RONo=101 ORDER BY ChgKey"),
             QStringList{"S|A|B"});
    QCOMPARE(number("SELECT COUNT(*) FROM EditHistory WHERE EdHFormNo=101"), 2.0);
    QVERIFY(printed_->jobs().isEmpty());
    // The locked order and the one of the unknown status letter.
    QCOMPARE(text("SELECT ROReference1 FROM RepairOrders WHERE RONo=102"), QStringLiteral("held"));
    QVERIFY(value("SELECT RODateRecordUpdated FROM RepairOrders WHERE RONo=102").isNull());
    QCOMPARE(text("SELECT ROReference1 FROM RepairOrders WHERE RONo=101"), QStringLiteral("x"));
  }

  // A to C with the customer group's service code and a package: the order
  // is worked out from its new lines, invoiced in the ledger, its parts
  // leave stock, its milestones are dated, the status's form prints and
  // its notice is queued. Then C to R, refused on another date: the
  // estimated charges move into the notes, the invoice is reversed on its
  // date and the refusal posted on its own, the parts come back.
  void invoiceThenRefuse_data() { backends_data(); }
  void invoiceThenRefuse() {
    OPEN_BACKEND();
    gEmailMethod = 2;
    addOrder(kOrder);
    exec(QStringLiteral("UPDATE RepairOrders SET RODateEstimateApproved=%1 WHERE RONo=100")
             .arg(sqlDate(2026, 1, 9)));
    QVERIFY(importFile("Repair Order Number,Status,Service Code,Package Code\r\n"
                       "100,C,DIAG,PK\r\n"));
    QCOMPARE(linesWith(QStringLiteral("Completed importing")),
             QStringList{QStringLiteral("Completed importing Repair Order Updates: 0 Records "
                                        "Added, 1 Record Updated, 0 Records Skipped")});
    QCOMPARE(rows("SELECT ROPartNo,ROLocation,ROItemDesc,ROQuantity,ROSellPrice FROM RODetails "
                  "WHERE RONo=100 AND SessionID=0 ORDER BY ROSort"),
             (QStringList{"P1|0|Knob|2|10", "LAB|-1|Labor|1|50", "DIAG|-1|Group diagnosis|1|40",
                          "P2|0|Belt|1|5"}));
    QCOMPARE(number("SELECT COUNT(*) FROM RODetails WHERE SessionID<>0"), 0.0);
    // The saved lines keep the columns the import does not name.
    QCOMPARE(text("SELECT ROStepDesc FROM RODetails WHERE RONo=100 AND ROPartNo='P1'"),
             QStringLiteral("Fitted"));
    // Parts 25.00, labor 90.00, 13 % tax 14.95.
    QCOMPARE(rows("SELECT ROStatus,ROParts,ROLabor,ROTax1,ROGrandTotal FROM RepairOrders WHERE "
                  "RONo=100"),
             QStringList{"18|25|90|14.95|129.95"});
    QCOMPARE(ledger(kOrder), QStringList{"0|129.95|25|90|0|0|0|14.95|R|42"});
    QCOMPARE(rows("SELECT LdgPartNo,LdgBin,LdgQuantity,LdgSellPrice FROM LedgerInventory ORDER "
                  "BY LdgPartNo"),
             (QStringList{"P1|B1|-2|10", "P2|B2|-1|5"}));
    QCOMPARE(rows("SELECT InvPartNo,InvQuantity,InvStatus FROM Inventory ORDER BY InvPartNo"),
             (QStringList{"P1|8|1", "P2|3|4"}));
    for (const char *column :
         {"RODateEstimateCompleted", "RODateEstimateSent", "RODateRepairCompleted"}) {
      QCOMPARE(dateOf(QStringLiteral("SELECT %1 FROM RepairOrders WHERE RONo=100")
                          .arg(QLatin1String(column))),
               today());
    }
    QVERIFY(value("SELECT RODateReturned FROM RepairOrders WHERE RONo=100").isNull());
    QCOMPARE(printedForms(*printed_), QStringList{QStringLiteral("FormRepairOrder")});
    QCOMPARE(rows("SELECT QueEmailTo,QueRONo FROM EmailQueue"),
             QStringList{kCustomerEmail + QStringLiteral("|100")});

    importtest::clearLog();
    QVERIFY(importFile("Repair Order Number,Status\r\n100,R\r\n"));
    QCOMPARE(text("SELECT ROPrivateNotes FROM RepairOrders WHERE RONo=100"),
             QStringLiteral("Received\r\nEstimated Parts Charge: $25.00\r\nEstimated Labor "
                            "Charge: $90.00"));
    QVERIFY(!rt::CBool(value("SELECT ROAutoCalc FROM RepairOrders WHERE RONo=100")));
    // Only the refused-handling charge is left.
    QCOMPARE(rows("SELECT ROStatus,ROParts,ROLabor,ROHandling,ROTax1,ROGrandTotal FROM "
                  "RepairOrders WHERE RONo=100"),
             QStringList{"22|0|0|25|0|25"});
    const int approved = qRound(double(QDate(1899, 12, 30).daysTo(QDate(2026, 1, 9))) - today());
    QCOMPARE(ledger(kOrder),
             (QStringList{"0|129.95|25|90|0|0|0|14.95|R|42", "0|-129.95|-25|-90|0|0|0|-14.95|R|42",
                          QStringLiteral("%1|25|0|0|0|25|0|0|R|42").arg(approved)}));
    QCOMPARE(rows("SELECT InvPartNo,InvQuantity FROM Inventory ORDER BY InvPartNo"),
             (QStringList{"P1|10", "P2|4"}));
    // R lists no form.
    QCOMPARE(printed_->jobs().size(), 1);
    QCOMPARE(rows("SELECT ChgType,ChgFrom,ChgTo FROM ROChanges WHERE RONo=100 ORDER BY ChgKey"),
             (QStringList{"S|A|C", "S|C|R"}));
    gEmailMethod = 0;
  }

  // An invoiced order whose amounts were never posted leaves the invoiced
  // range: nothing is booked for it then, and its return books the amounts
  // once.
  void leavingInvoicedPostsNothing() {
    QVERIFY(open(QStringLiteral("access")));
    addOrder(kOrder, 18);
    exec(QStringLiteral("UPDATE RepairOrders SET ROParts=0,ROLabor=0,ROTax1=0,ROGrandTotal=0 "
                        "WHERE RONo=100"));
    QVERIFY(importFile("Repair Order Number,Status\r\n100,A\r\n"));
    QCOMPARE(ledger(kOrder), QStringList());
    QVERIFY(importFile("Repair Order Number,Status\r\n100,C\r\n"));
    QCOMPARE(ledger(kOrder), QStringList{"0|79.1|20|50|0|0|0|9.1|R|42"});
  }

  // A move into a re-estimate keeps the estimated charges in the notes,
  // once; the Approved Status stands in for an empty Status while the
  // order is in progress.
  void reEstimate() {
    QVERIFY(open(QStringLiteral("access")));
    addOrder(kOrder, 5);
    exec(QStringLiteral("UPDATE RepairOrders SET ROAutoCalc=0,ROParts=80,ROLabor=45.5,"
                        "ROPrivateNotes=' ' WHERE RONo=100"));
    QVERIFY(importFile("Repair Order Number,Status,Approved Status,Refused Status\r\n"
                       "100,,E,R\r\n"
                       "100,P,,\r\n"
                       "100,E,,\r\n"));
    QVERIFY(rt::CBool(value("SELECT ROReEstimate FROM RepairOrders WHERE RONo=100")));
    QCOMPARE(text("SELECT ROPrivateNotes FROM RepairOrders WHERE RONo=100"),
             QStringLiteral("Original Estimated Parts Charge: $80.00\r\nOriginal Estimated "
                            "Labor Charge: $45.50"));
    QCOMPARE(rt::CLng(value("SELECT ROStatus FROM RepairOrders WHERE RONo=100")), 3);
  }

  // The notices of a status change are stored with the record: a commit
  // that fails (the progress mark refused) leaves neither the changed
  // orders nor their notices, and nothing printed; run again, each order
  // gets its one notice.
  void noticeGoesWithTheRecord() {
    QVERIFY(open(QStringLiteral("access")));
    gEmailMethod = 2;
    addOrder(kOrder);
    addOrder(101);
    QCOMPARE(sqlite3_exec(gShopConnection.impl()->handle,
                          "CREATE TRIGGER RefusedMark BEFORE UPDATE ON ImportProgress WHEN "
                          "NEW.IPRecordNumber>=1 BEGIN SELECT RAISE(ABORT,'mark refused'); END",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    const QByteArray file = "Repair Order Number,Status\r\n100,C\r\n101,C\r\n";
    QVERIFY(!importFile(file));
    QVERIFY(!gShopConnection.InTransaction());
    QCOMPARE(rows("SELECT RONo,ROStatus FROM RepairOrders ORDER BY RONo"),
             (QStringList{"100|1", "101|1"}));
    QCOMPARE(number("SELECT COUNT(*) FROM EmailQueue"), 0.0);
    QVERIFY(printed_->jobs().isEmpty());

    exec(QStringLiteral("DROP TRIGGER RefusedMark"));
    importtest::resetRun();
    QVERIFY(importFile(file));
    QCOMPARE(rows("SELECT QueRONo FROM EmailQueue ORDER BY QueRONo"), (QStringList{"100", "101"}));
    gEmailMethod = 0;
  }

  // The second record fails after its invoice ledger row: its order, lines,
  // ledger and stock are as they were, the first record stays, and the run
  // ends with a critical error.
  void failureLeavesOrderUnchanged_data() { backends_data(); }
  void failureLeavesOrderUnchanged() {
    OPEN_BACKEND();
    addOrder(kOrder);
    addOrder(101);
    exec(QStringLiteral("DROP TABLE LedgerInventory"));
    QVERIFY(!importFile("Repair Order Number,Status,Reference 1\r\n"
                        "101,,first\r\n"
                        "100,C,second\r\n"));
    QCOMPARE(text("SELECT ROReference1 FROM RepairOrders WHERE RONo=101"), QStringLiteral("first"));
    QCOMPARE(rows("SELECT ROStatus,ROReference1,ROGrandTotal FROM RepairOrders WHERE RONo=100"),
             QStringList{"1||79.1"});
    QVERIFY(value("SELECT RODateRecordUpdated FROM RepairOrders WHERE RONo=100").isNull());
    QCOMPARE(number("SELECT COUNT(*) FROM LedgerInvoices"), 0.0);
    QCOMPARE(number("SELECT COUNT(*) FROM RODetails WHERE SessionID<>0"), 0.0);
    QCOMPARE(number("SELECT COUNT(*) FROM RODetails WHERE RONo=100"), 2.0);
    QCOMPARE(rows("SELECT InvPartNo,InvQuantity FROM Inventory ORDER BY InvPartNo"),
             (QStringList{"P1|10", "P2|4"}));
    QCOMPARE(number("SELECT COUNT(*) FROM ROChanges WHERE RONo=100"), 0.0);
    QCOMPARE(linesWith(QStringLiteral("Critical Error")).size(), 1);
    QVERIFY(printed_->jobs().isEmpty());
  }
};

MDR_TEST(tst_RepairOrderUpdates)
#include "tst_RepairOrderUpdates.moc"
