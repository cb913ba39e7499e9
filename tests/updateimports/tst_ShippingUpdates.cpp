// Shipping updates imported through the real scheduled import run, on the
// embedded database and on the MariaDB peer: the values each module takes,
// the number lists, notes added once, a locked repair order left alone,
// records with a wrong or missing module, and a failure inside a record
// that leaves every document of that record as it was.
#include "../imports/ImportFixture.h"
#include "core/RegionalProvider.h"
#include "database/mod35General.h"
#include "updateimports/UpdateImporters.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// Runs on whichever back end the current test row has connected, so it works only after the shop
// has been opened.
void exec(const QString &sql) {
  gShopConnection.Execute(sql);
}

// The columns of one row joined by "|": "-" for NULL, dates as yyyy-MM-dd,
// line breaks as "/".
QString row(const QString &columns, const QString &fromWhere) {
  // Only the first record is read and nothing sorts the rows, so fromWhere has to single out one
  // row.
  ado::Recordset rs = gShopConnection.OpenReadOnly(QStringLiteral("SELECT ") + columns +
                                                   QLatin1Char(' ') + fromWhere);
  if (rs.Eof()) {
    // A missing row gets a text of its own, so a comparison can tell it from a row whose columns
    // are NULL or empty.
    return QStringLiteral("<none>");
  }
  QStringList cells;
  for (int i = 0; i < rs.FieldCount(); ++i) {
    const rt::Variant v = rs.value(i);
    // An empty text gives an empty cell and only NULL gives "-", so "UPS||-" is a text, an empty
    // text and a NULL. Numbers go through QString::number with its default six significant digits,
    // so a longer one would come out rounded.
    cells << (v.isNull()     ? QStringLiteral("-")
              : v.isDate()   ? rt::ToQDateTime(rt::CDbl(v)).toString(QStringLiteral("yyyy-MM-dd"))
              : v.isNumber() ? QString::number(rt::CDbl(v))
                             : rt::TextOf(v).replace(QStringLiteral("\r\n"), QStringLiteral("/")));
  }
  return cells.join(QLatin1Char('|'));
}

// Always nine cells in this order; the expected strings below depend on it, so a column added here
// changes each of them.
QString repairOrder(int no) {
  return row(QStringLiteral("ROShipVia,ROTracking,ROReference1,ROReference2,ROBin,"
                            "RODateSubcontracted,RODateReturned,ROPrintNotes,ROPrivateNotes"),
             QStringLiteral("FROM RepairOrders WHERE RONo=%1").arg(no));
}

// Whether the row's DateRecordUpdated, named with the table's prefix, is set: row() shows NULL as
// "-". The condition has to match an existing row.
bool stamped(const QString &table, const QString &prefix, const QString &where) {
  return row(prefix + QStringLiteral("DateRecordUpdated"),
             QStringLiteral("FROM ") + table + QStringLiteral(" WHERE ") + where) !=
         QStringLiteral("-");
}

} // namespace

// Each test has one row per back end and works on the documents that open() inserts. It imports a
// small CSV text through importFile(), then compares the stored columns by way of row() and the
// messages by way of linesWith(). Since the same expectations serve both back ends, values that
// differ between them have to be brought to one form first.
class tst_ShippingUpdates : public QObject {
  Q_OBJECT
  apptest::BackendShop shop;

  bool open(const QString &backend) {
    if (!shop.open(backend)) {
      return false;
    }
    gCurrentProcessID = importtest::kProcessId;
    gCurrentProcessLogLevel = 2;
    importtest::resetRun();
    // The importer list is global; emptying it first leaves just the update importers registered
    // for the run.
    importkinds::importers().clear();
    updateimports::RegisterImporters(importkinds::importers());
    // The number for true is asked of the program rather than written as a literal, because it
    // depends on the back end.
    const QString yes = QString::number(mod35General::SQLBooleanNumber(true));
    // Every column the import could change starts with a recognisable value, so a kept value (T0),
    // an emptied one and a replaced one look different afterwards.
    exec(QStringLiteral("INSERT INTO RepairOrders (RONo,ROShipVia,ROTracking,ROReference1,"
                        "ROReference2,ROBin,RODateReturned,ROPrintNotes,ROEditLock,"
                        "ROExportRecordChanged) VALUES (1001,'UPS','T0','R1','R2','A1',%1,"
                        "'Received',0,0)")
             .arg(mod35General::SQLDate(QDate(2026, 1, 2))));
    exec(QStringLiteral("INSERT INTO RepairOrders (RONo,ROShipVia,ROPrintNotes,ROEditLock,"
                        "ROExportRecordChanged) VALUES (1002,'UPS','Received',%1,0)")
             .arg(yes));
    // Order 1003 must come through both tests unchanged: the first names it only in records that
    // are refused, the second makes its update fail.
    exec(QStringLiteral("INSERT INTO RepairOrders (RONo,ROShipVia,ROEditLock) VALUES "
                        "(1003,'UPS',0)"));
    exec(QStringLiteral("INSERT INTO Invoices (InvNo,InvType,InvShipVia,InvTracking,"
                        "InvReference1) VALUES (5001,'I','Post','T5','I1')"));
    exec(QStringLiteral("INSERT INTO Invoices (InvNo,InvType,InvShipVia) VALUES "
                        "(6001,'C','Post')"));
    exec(QStringLiteral("INSERT INTO PurchaseOrders (PONo,POShipVia,POTracking) VALUES "
                        "(7001,'Fedex','T7')"));
    return true;
  }

  // Import key 1 reads ship.csv from a folder holding `content`.
  bool importFile(const QByteArray &content) {
    // Gives the result of the run, which is false when it ends in a critical error.
    // UpdateRecordChanged is on for each import here, and the first test checks that
    // ROExportRecordChanged goes from 0 to true.
    return importtest::importFromFolder(
        2, QStringLiteral("ship"), content, 3,
        {{QStringLiteral("UpdateRecordChanged"), QStringLiteral("1")}});
  }

  // The lines keep their order in the log, so comparing the whole list also checks their sequence
  // and that no further line matches.
  static QStringList linesWith(const QString &part) { return importtest::logLines().filter(part); }

private slots:
  // Qt Test calls this after each data row, a failed one too. The importer list and process
  // globals outlive the row and would otherwise reach the next one.
  void cleanup() {
    importkinds::importers().clear();
    gCurrentProcessID = 0;
    gCurrentProcessLogLevel = 0;
    shop.close();
  }

  void backends_data() {
    QTest::addColumn<QString>("backend");
    QTest::newRow("embedded") << "access";
    QTest::newRow("mariadb") << "mysql";
  }

  void updatesDocuments_data() { backends_data(); }
  void updatesDocuments() {
    OPEN_BACKEND();
    // Fixes the reading of 3/4/2026 as March 4, whatever the machine's own settings.
    rt::ScopedRegionalProvider inRegion(QStringLiteral("en-US"));
    // Nine records, the blank line included. Records 1 to 4 update something, although 1002 in the
    // first is locked; 5 to 9 are skipped for a lower-case module, a blank row, a locked order,
    // unusable numbers and no module.
    QVERIFY(importFile(
        "Module,Number,Number 2,Number 3,Ship Via,Tracking Code,Reference 1,Storage Bin,Date "
        "Sent to Repair Vendor,Date Returned to Customer,Notes to Print\r\n"
        "Repair Orders,\"1001, x12 0 123456789  1002\",,1001,,TRK1,,B2,3/4/2026,someday,Shipped\r\n"
        "S,5001,,,Air,,,B9,3/4/2026,,Paid\r\n"
        "C,,5001 6001,,,,,,,,\r\n"
        "P,7001,,,,,PO-1,,,,\r\n"
        "r,1003,,,Air,,,,,,\r\n"
        "\r\n"
        "R,1002,,,Air,,,,,,\r\n"
        "S,99 abc,,,Air,,,,,,\r\n"
        ",1003,,,Air,,,,,,\r\n"));

    // The first order named twice: its Ship Via kept (the cell is empty),
    // the supplied empty reference emptied, the unreadable date kept, the
    // note added once.
    QCOMPARE(repairOrder(1001),
             QStringLiteral("UPS|TRK1||R2|B2|2026-03-04|2026-01-02|Received/Shipped|-"));
    QVERIFY(rt::CBool(gShopConnection
                          .OpenReadOnly(QStringLiteral(
                              "SELECT ROExportRecordChanged FROM RepairOrders WHERE RONo=1001"))
                          .value(0)));
    // The locked order is not touched at all.
    QCOMPARE(repairOrder(1002), QStringLiteral("UPS|||||-|-|Received|-"));
    QVERIFY(!stamped(QStringLiteral("RepairOrders"), QStringLiteral("RO"),
                     QStringLiteral("RONo=1002")));
    QCOMPARE(repairOrder(1003), QStringLiteral("UPS|||||-|-|-|-"));
    // The invoice takes every supplied cell, its empty Tracking too; bin
    // and dates are not a sales document's.
    QCOMPARE(row(QStringLiteral("InvShipVia,InvTracking,InvReference1,InvPrintNotes"),
                 QStringLiteral("FROM Invoices WHERE InvNo=5001 AND InvType='I'")),
             QStringLiteral("Air|||Paid"));
    // Both cells are empty texts: "Post" was cleared by the supplied empty cell. Invoice 5001,
    // listed in the same C record, keeps its "Air".
    QCOMPARE(row(QStringLiteral("InvShipVia,InvTracking"),
                 QStringLiteral("FROM Invoices WHERE InvNo=6001")),
             QStringLiteral("|"));
    // Fedex and T7 are cleared by empty cells, whereas the empty Ship Via cell of record 1 left
    // the repair order's UPS in place.
    QCOMPARE(row(QStringLiteral("POShipVia,POTracking,POReference1"),
                 QStringLiteral("FROM PurchaseOrders WHERE PONo=7001")),
             QStringLiteral("||PO-1"));
    QVERIFY(stamped(QStringLiteral("PurchaseOrders"), QStringLiteral("PO"),
                    QStringLiteral("PONo=7001")));

    QCOMPARE(linesWith(QStringLiteral("Data Error")),
             (QStringList{"Data Error: Record 1 of 9: The Repair Order is locked (1002)",
                          "Data Error: Record 5 of 9: Field Module: Invalid value",
                          "Data Error: Record 6 of 9: Blank row",
                          "Data Error: Record 7 of 9: The Repair Order is locked (1002)",
                          "Data Error: Record 8 of 9: Field Form Numbers (1): Invalid values",
                          "Data Error: Record 9 of 9: Field Module: No value"}));
    QCOMPARE(linesWith(QStringLiteral("Warning: Record 1 ")),
             (QStringList{"Warning: Record 1 of 9: Field Module: Text too long (Text was "
                          "truncated)",
                          "Warning: Record 1 of 9: Field Date Returned to Customer: Invalid date",
                          "Warning: Record 1 of 9: Field Date Returned to Customer: Invalid "
                          "date"}));
    // The counts are of records, not documents: 4 updated and 5 skipped make the 9.
    QCOMPARE(linesWith(QStringLiteral("Completed importing")),
             QStringList{QStringLiteral("Completed importing Shipping Updates: 0 Records Added, 4 "
                                        "Records Updated, 5 Records Skipped")});
  }

  // The second order of the second record cannot be saved: the run ends
  // with a critical error, the first record stays, nothing of the second.
  void failureInsideARecord_data() { backends_data(); }
  void failureInsideARecord() {
    OPEN_BACKEND();
    if (gDatabaseFormat == dfMySQL) {
      exec(QStringLiteral("CREATE TRIGGER refuse1003 BEFORE UPDATE ON RepairOrders FOR EACH ROW "
                          "BEGIN IF NEW.RONo=1003 THEN SIGNAL SQLSTATE '45000' SET "
                          "MESSAGE_TEXT='refused'; END IF; END"));
    } else {
      // RAISE(ABORT) undoes only the failing statement and leaves an open transaction open, so the
      // change already made to 1001 has to be undone by the import itself.
      QSqlQuery q(gShopConnection.database());
      QVERIFY2(q.exec(QStringLiteral("CREATE TRIGGER refuse1003 BEFORE UPDATE ON RepairOrders "
                                     "WHEN NEW.RONo=1003 BEGIN SELECT RAISE(ABORT,'refused'); "
                                     "END")),
               qPrintable(q.lastError().text()));
    }
    // The order of the records matters: one succeeds before the failure, the failing one changes
    // 1001 before it reaches 1003, and one comes after it.
    QVERIFY(!importFile("Module,Number,Tracking Code,Notes to Print\r\n"
                        "P,7001,TRK7,\r\n"
                        "R,1001 1003,TRK1,Shipped\r\n"
                        "S,5001,TRK5,\r\n"));
    // No condition is needed, as open() inserts a single purchase order.
    QCOMPARE(row(QStringLiteral("POTracking"), QStringLiteral("FROM PurchaseOrders")),
             QStringLiteral("TRK7"));
    QCOMPARE(repairOrder(1001), QStringLiteral("UPS|T0|R1|R2|A1|-|2026-01-02|Received|-"));
    QVERIFY(!stamped(QStringLiteral("RepairOrders"), QStringLiteral("RO"),
                     QStringLiteral("RONo=1001")));
    // The old T5 shows that the run stopped at the second record and never applied the third.
    QCOMPARE(row(QStringLiteral("InvTracking"), QStringLiteral("FROM Invoices WHERE InvNo=5001")),
             QStringLiteral("T5"));
    QCOMPARE(linesWith(QStringLiteral("Critical Error")).size(), 1);
    QVERIFY(linesWith(QStringLiteral("Completed importing")).isEmpty());
  }
};

MDR_TEST(tst_ShippingUpdates)
#include "tst_ShippingUpdates.moc"
