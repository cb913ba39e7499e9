// A document's totals from its stored lines, its invoice ledger row and its
// stock posting, on the embedded database and on the MariaDB peer: the
// statements of the posting (grouped insert, conditional quantity, the
// status switch, the decimal literal, the two-table update, the server's
// clock) run as each dialect writes them.
#include "../app/AppFixture.h"
#include "database/mod35General.h"
#include "database/mod35Session.h"
#include "documentimports/DocumentCalculations.h"

#include <QTest>

using namespace documentcalc;

namespace {

void exec(const QString &sql) {
  gShopConnection.Execute(sql);
}

ado::Recordset rows(const QString &sql) {
  return gShopConnection.OpenReadOnly(sql);
}

// -9999 stands for no row or a null cell, so a check that expects 0 fails when the query found
// nothing.
double number(const QString &sql) {
  ado::Recordset rs = rows(sql);
  return rs.Eof() || rs.value(0).isNull() ? -9999 : rt::CDbl(rs.value(0));
}

// The bin name comes from the location, "B-7" for location 7. The start status 9 is none of the
// values the status cases below expect from a posting, so "s9" in a check shows that the row was
// left alone.
void addItem(const QString &part, int location, double stock, double minimum) {
  exec(QStringLiteral(
           "INSERT INTO Inventory (InvPartNo,InvLocation,InvBin,InvAvgBuyPrice,InvQuantity,"
           "InvMinRequired,InvStatus) VALUES ('%1',%2,'B-%2',3.25,%3,%4,9)")
           .arg(mod35General::QuoteSQLText(part))
           .arg(location)
           .arg(stock)
           .arg(minimum));
}

void addInvoiceLine(int invNo, const QString &part, int location, int type, double qty,
                    double price) {
  exec(QStringLiteral(
           "INSERT INTO InvoiceDetails (SessionID,InvNo,InvPartNo,InvLocation,InvLineType,"
           "InvQuantity,InvSellPrice) VALUES (0,%1,'%2',%3,%4,%5,%6)")
           .arg(invNo)
           .arg(mod35General::QuoteSQLText(part))
           .arg(location)
           .arg(type)
           .arg(qty)
           .arg(price));
}

// Session 0 holds the saved lines of an order and another number the working copy of that session.
// The line type is fixed at 1, the type the invoice tests use for parts.
void addROLine(int roNo, int session, const QString &part, int location, double qty, double price) {
  exec(QStringLiteral("INSERT INTO RODetails (SessionID,RONo,ROPartNo,ROLocation,ROLineType,"
                      "ROQuantity,ROSellPrice) VALUES (%1,%2,'%3',%4,1,%5,%6)")
           .arg(session)
           .arg(roNo)
           .arg(part)
           .arg(location)
           .arg(qty)
           .arg(price));
}

// Each ledger row becomes one text, for example "A-1@0 B-0 -2 3.25/10 S700 Administrator": part,
// location, bin, quantity, buy and sell price, form type with number, and user. Sorting by part
// and then sell price gives the rows a fixed order as long as no two rows share both.
QStringList stockLedger() {
  QStringList out;
  for (ado::Recordset rs = rows(QStringLiteral(
           "SELECT LdgPartNo,LdgLocation,LdgBin,LdgQuantity,LdgBuyPrice,LdgSellPrice,LdgFormType,"
           "LdgFormNo,LdgUser FROM LedgerInventory ORDER BY LdgPartNo,LdgSellPrice"));
       !rs.Eof(); rs.MoveNext()) {
    out << QStringLiteral("%1@%2 %3 %4 %5/%6 %7%8 %9")
               .arg(rt::TextOf(rs.value(0)))
               .arg(rt::CLng(rs.value(1)))
               .arg(rt::TextOf(rs.value(2)))
               .arg(rt::CDbl(rs.value(3)))
               .arg(rt::CDbl(rs.value(4)))
               .arg(rt::CDbl(rs.value(5)))
               .arg(rt::TextOf(rs.value(6)))
               .arg(rt::CLng(rs.value(7)))
               .arg(rt::TextOf(rs.value(8)));
  }
  return out;
}

// The result reads like "7 s1 changed": quantity, status, and a last word that appears when the
// export flag is set. The row has to exist, since the cells are read without a look at Eof.
QString stock(const QString &part, int location) {
  ado::Recordset rs =
      rows(QStringLiteral("SELECT InvQuantity,InvStatus,InvExportRecordChanged FROM "
                          "Inventory WHERE InvPartNo='%1' AND InvLocation=%2")
               .arg(mod35General::QuoteSQLText(part))
               .arg(location));
  return QStringLiteral("%1 s%2%3")
      .arg(rt::CDbl(rs.value(0)))
      .arg(rt::CLng(rs.value(1)))
      .arg(rt::CBool(rs.value(2)) ? QStringLiteral(" changed") : QString());
}

} // namespace

// The tests that touch the database fill it through the helpers above, call mod35Import and read
// the tables back, so they judge what was really stored. The expected values are the same for both
// backends.
class tst_DocumentPosting : public QObject {
  Q_OBJECT

  apptest::BackendShop shop_;

  // The user name is set because the posting writes it into LdgUser, and the expected ledger texts
  // end with it.
  bool open(const QString &backend) {
    if (!shop_.open(backend)) {
      return false;
    }
    gCurrentUserName = QStringLiteral("Administrator");
    return true;
  }

  // Shared by the _data slots, so that Qt Test runs each of those tests once per backend, with the
  // name in the "backend" column.
  static void backends() {
    QTest::addColumn<QString>("backend");
    QTest::newRow("access") << QStringLiteral("access");
    QTest::newRow("mysql") << QStringLiteral("mysql");
  }

private slots:
  // Qt Test calls this after each test row, also after a failed one, so the next row can open a
  // shop of its own.
  void cleanup() { shop_.close(); }

  // The worked invoice: parts 100 (two lines), labor 50, 10 % off parts,
  // tax 1 of 5 % on both; the row gets its amounts and the ledger agrees.
  void invoiceTotalsAndLedger_data() { backends(); }
  void invoiceTotalsAndLedger() {
    OPEN_BACKEND();
    // Parts are 2 x 30 + 1 x 40 = 100 and labor is 1 x 50.
    addInvoiceLine(500, QStringLiteral("P-1"), 0, 1, 2, 30);
    addInvoiceLine(500, QStringLiteral("P-2"), 0, 1, 1, 40);
    addInvoiceLine(500, QStringLiteral("LAB"), -1, 2, 1, 50);
    // Neither 999 may reach the totals: the first line has type 0, the second belongs to invoice
    // 501.
    addInvoiceLine(500, QStringLiteral("note"), -1, 0, 1, 999);
    addInvoiceLine(501, QStringLiteral("other"), -1, 1, 1, 999);
    // The query finds no row yet; it gives an open recordset to which AddNew adds the invoice.
    ado::Recordset row =
        gShopConnection.OpenKeyset(QStringLiteral("SELECT * FROM Invoices WHERE InvNo=500"));
    row.AddNew();
    row.setValue(QStringLiteral("InvNo"), rt::Variant(500));
    row.setValue(QStringLiteral("InvDate"), rt::Variant::fromDate(46000));
    row.setValue(QStringLiteral("InvDiscountRate"), rt::Variant(10.0));
    row.setValue(QStringLiteral("InvTax1Rate"), rt::Variant(5.0));
    row.setValue(QStringLiteral("InvTax1Rules"), rt::Variant(3));
    row.setValue(QStringLiteral("InvBillingNo"), rt::Variant(1234));
    bool mark = false;
    StoredAmounts stored;
    // The second flag is labor, so the 10 % comes off the parts alone: -10. Tax 1 with rules 3
    // takes 5 % of 90 + 50, which is 7, and the grand total is 150 - 10 + 7 = 147. The amounts are
    // put into the pending row and reach the table with Update below.
    const DocumentTotals t = mod35Import::CalculateDocumentTotals(
        mod35Import::SalesInvoiceInputs(row, {true, false, true, true, true}), 500, &row, mark,
        MoneyRules{}, &stored);
    QVERIFY(!mark);
    mod35Import::RecordInvoiceLedgerTransaction(QStringLiteral("S"), 500, 1234,
                                                row.value(QStringLiteral("InvDate")),
                                                InvoiceLedgerAmounts(t, stored));
    row.Update();

    ado::Recordset saved =
        rows(QStringLiteral("SELECT InvParts,InvLabor,InvDiscount,InvTax1,InvTax2,InvGrandTotal "
                            "FROM Invoices WHERE InvNo=500"));
    QCOMPARE(rt::CDbl(saved.value(0)), 100.0);
    QCOMPARE(rt::CDbl(saved.value(1)), 50.0);
    QCOMPARE(rt::CDbl(saved.value(2)), -10.0);
    QCOMPARE(rt::CDbl(saved.value(3)), 7.0);
    QCOMPARE(rt::CDbl(saved.value(4)), 0.0);
    QCOMPARE(rt::CDbl(saved.value(5)), 147.0);
    ado::Recordset ledger = rows(QStringLiteral(
        "SELECT LdgFormType,LdgFormNo,LdgBillingNo,LdgGrandTotal,LdgParts,LdgLabor,LdgTax1,"
        "LdgTrnDate,LdgRecDate FROM LedgerInvoices"));
    QCOMPARE(ledger.RecordCount(), 1);
    QCOMPARE(rt::TextOf(ledger.value(0)), QStringLiteral("S"));
    QCOMPARE(rt::CLng(ledger.value(1)), 500);
    QCOMPARE(rt::CLng(ledger.value(2)), 1234);
    QCOMPARE(rt::CDbl(ledger.value(3)), 147.0);
    // The ledger carries the parts after the discount, 90, while InvParts in the invoice row keeps
    // the 100 before it.
    QCOMPARE(rt::CDbl(ledger.value(4)), 90.0);
    QCOMPARE(rt::CDbl(ledger.value(5)), 50.0);
    QCOMPARE(rt::CDbl(ledger.value(6)), 7.0);
    QCOMPARE(rt::CDbl(ledger.value(7)), 46000.0);
    QVERIFY(!ledger.value(8).isNull());
  }

  // Two lines of one part at two prices: two ledger rows, one stock change;
  // a credit line puts a part back; a part without a stock row at the
  // line's location moves nothing; a quote in a part number is no problem.
  void invoicePosting_data() { backends(); }
  void invoicePosting() {
    OPEN_BACKEND();
    // A-1 and O'B have stock at location 0, where the invoice lines look for it. FAR has stock at
    // location 7 alone, so its line finds no row to change.
    addItem(QStringLiteral("A-1"), 0, 10, 5);
    addItem(QStringLiteral("O'B"), 0, 0, 0);
    addItem(QStringLiteral("FAR"), 7, 4, 0);
    addItem(QStringLiteral("IDLE"), 0, 3, 0);
    addInvoiceLine(700, QStringLiteral("A-1"), 0, 1, 2, 10);
    addInvoiceLine(700, QStringLiteral("A-1"), 0, 1, 1, 12);
    addInvoiceLine(700, QStringLiteral("O'B"), 0, 1, -1, 4);
    addInvoiceLine(700, QStringLiteral("FAR"), 0, 1, 1, 4);
    // Three ways for IDLE to stay untouched: a quantity of 0, a line of type 2, and a line on
    // another invoice.
    addInvoiceLine(700, QStringLiteral("IDLE"), 0, 1, 0, 4);
    addInvoiceLine(700, QStringLiteral("IDLE"), 0, 2, 1, 4);
    addInvoiceLine(701, QStringLiteral("IDLE"), 0, 1, 1, 4);
    mod35Import::UpdateDocumentInventory(DocumentKind::SalesInvoice, 700, false);
    // The ledger quantity is the stock movement, so a sale of 2 is written as -2 and the credit of
    // -1 as 1. Lines of one part are grouped by sell price, which gives A-1 a row at 10 and
    // another at 12.
    QCOMPARE(stockLedger(), QStringList({QStringLiteral("A-1@0 B-0 -2 3.25/10 S700 Administrator"),
                                         QStringLiteral("A-1@0 B-0 -1 3.25/12 S700 Administrator"),
                                         QStringLiteral("O'B@0 B-0 1 3.25/4 S700 Administrator")}));
    // Both prices count together here: 10 - 2 - 1 = 7. That is above the minimum of 5, hence
    // status 1.
    QCOMPARE(stock(QStringLiteral("A-1"), 0), QStringLiteral("7 s1 changed"));
    QCOMPARE(stock(QStringLiteral("O'B"), 0), QStringLiteral("1 s1 changed"));
    QCOMPARE(stock(QStringLiteral("FAR"), 7), QStringLiteral("4 s9"));
    QCOMPARE(stock(QStringLiteral("IDLE"), 0), QStringLiteral("3 s9"));
    // The server's clock gives the record and transaction dates.
    QCOMPARE(
        int(number(QStringLiteral("SELECT COUNT(*) FROM LedgerInventory WHERE LdgRecDate IS NULL "
                                  "OR LdgTrnDate IS NULL"))),
        0);
  }

  void subcontractedPostsNothing_data() { backends(); }
  void subcontractedPostsNothing() {
    OPEN_BACKEND();
    addItem(QStringLiteral("A-1"), 0, 10, 5);
    addInvoiceLine(700, QStringLiteral("A-1"), 0, 1, 2, 10);
    // The last argument marks the document as subcontracted. The same line would otherwise take 2
    // from stock and write a ledger row.
    mod35Import::UpdateDocumentInventory(DocumentKind::SalesInvoice, 700, true);
    QVERIFY(stockLedger().isEmpty());
    QCOMPARE(stock(QStringLiteral("A-1"), 0), QStringLiteral("10 s9"));
  }

  // The status after a posting, and "on order" from an open order line
  // (ordered, received, session, location); one part per case.
  void status_data() { backends(); }
  void status() {
    OPEN_BACKEND();
    // stockBefore is the quantity before one piece is sold, so the status is decided on
    // stockBefore - 1. orderLine holds four numbers in the order named above, or is empty for a
    // part without an order.
    struct Case {
      const char *part;
      double stockBefore, minimum;
      const char *orderLine;
      int status;
    };
    // BELOW falls to 4, under its minimum of 5, and gets 4; AT lands on 5 exactly and gets 3. With
    // a minimum of 0, a rest of 3 gives 1, a rest of 0 gives 0, and -1 counts as below the
    // minimum, 4. OPEN also lands on 5, but 10 ordered against 4 received turns the 3 into 2. The
    // last three keep 3, because their order is fully received, for location 3, or in session 9.
    const Case cases[] = {{"BELOW", 5, 5, "", 4},
                          {"AT", 6, 5, "", 3},
                          {"STOCK", 4, 0, "", 1},
                          {"NONE", 1, 0, "", 0},
                          {"NEG", 0, 0, "", 4},
                          {"OPEN", 6, 5, "10 4 0 0", 2},
                          {"RECEIVED", 6, 5, "4 4 0 0", 3},
                          {"ELSEWHERE", 6, 5, "10 4 0 3", 3},
                          {"EDITED", 6, 5, "10 4 9 0", 3}};
    for (const Case &c : cases) {
      const QString part = QLatin1String(c.part);
      addItem(part, 0, c.stockBefore, c.minimum);
      // Empty pieces are skipped, so an empty orderLine gives an empty list and no PODetails row;
      // otherwise it would give one empty piece and f[3] would be out of range.
      const QStringList f =
          QString::fromLatin1(c.orderLine).split(QLatin1Char(' '), Qt::SkipEmptyParts);
      if (!f.isEmpty()) {
        exec(QStringLiteral("INSERT INTO PODetails (PONo,POPartNo,POLocation,POQtyOrdered,"
                            "POQtyReceived,SessionID) VALUES (9,'%1',%2,%3,%4,%5)")
                 .arg(part, f[3], f[0], f[1], f[2]));
      }
      addInvoiceLine(700, part, 0, 1, 1, 10);
    }
    // All the parts are on invoice 700, so one posting has to find a separate status for each of
    // them.
    mod35Import::UpdateDocumentInventory(DocumentKind::SalesInvoice, 700, false);
    for (const Case &c : cases) {
      QCOMPARE(stock(QLatin1String(c.part), 0),
               QStringLiteral("%1 s%2 changed").arg(c.stockBefore - 1).arg(c.status));
    }
  }

  // SQL Server cannot run here: the posting's statements as text.
  void sqlServerText() {
    // The database format and the lock hint are globals that the SQL builders read. They are put
    // back before the first check, because a failed check leaves the function at once and would
    // pass the SQL Server settings on to later tests.
    const int format = gDatabaseFormat;
    const QString hint = gNoLockHint;
    gDatabaseFormat = dfSQLServer;
    gNoLockHint = QStringLiteral(" (NOLOCK) ");
    const QString onOrder = mod35Import::OnOrderStatusSQL(QStringLiteral("O'B"), 3);
    const QString quantity = mod35Import::StockQuantitySQL(QStringLiteral("A"), 0, -2.5);
    const QString status = mod35Import::StockStatusSQL(QStringLiteral("A"), 0);
    const QString read = mod35Import::StockChangeSQL(DocumentKind::RepairOrder, 9);
    gDatabaseFormat = format;
    gNoLockHint = hint;
    // The apostrophe of O'B is written as CHAR(39) joined between two literals. SessionID=0 keeps
    // order lines that are still being edited out of the "on order" status.
    QCOMPARE(onOrder, QStringLiteral("UPDATE Inventory SET InvStatus=2 FROM Inventory,PODetails "
                                     "WHERE (InvPartNo='O'+CHAR(39)+'B') AND (InvLocation=3) AND "
                                     "(InvPartNo=POPartNo) AND (InvLocation=POLocation) AND "
                                     "(POQtyOrdered>POQtyReceived) AND (SessionID=0)"));
    // The quantity goes in as a whole number over 10000, so -2.5 becomes -25000/10000 and no
    // binary fraction gets into the statement.
    QVERIFY2(quantity.contains(
                 QStringLiteral("InvQuantity=InvQuantity+((CAST(-25000 AS decimal(38,0))/10000))")),
             qPrintable(quantity));
    QVERIFY2(quantity.contains(QStringLiteral("InvDateRecordUpdated=GETDATE() ")),
             qPrintable(quantity));
    QVERIFY2(status.startsWith(QStringLiteral(
                 "UPDATE Inventory SET InvStatus=CASE WHEN InvQuantity<InvMinRequired THEN 4")),
             qPrintable(status));
    QVERIFY2(status.contains(QStringLiteral(" ELSE 0 END ")), qPrintable(status));
    QVERIFY2(read.contains(QStringLiteral("FROM RODetails (NOLOCK) ,Inventory (NOLOCK) ")),
             qPrintable(read));
    // Saved lines count plus and working lines minus. A line raised from 2 to 3 gives 2 - 3 = -1,
    // the one piece that leaves the stock.
    QVERIFY2(read.contains(
                 QStringLiteral("SUM(CASE WHEN SessionID=0 THEN ROQuantity ELSE -ROQuantity END)")),
             qPrintable(read));
  }

  // A repair order posts the difference between its saved lines and its
  // working copy: a replaced part, a new price, an unchanged line.
  void repairOrderDifference_data() { backends(); }
  void repairOrderDifference() {
    OPEN_BACKEND();
    // The posting takes the working copy of this session, so the number must match the lines added
    // with 41 below.
    gSessionID = 41;
    addItem(QStringLiteral("OLD"), 0, 5, 0);
    addItem(QStringLiteral("NEW"), 0, 5, 0);
    addItem(QStringLiteral("SAME"), 0, 5, 0);
    addItem(QStringLiteral("PRICE"), 0, 5, 0);
    addROLine(900, 0, QStringLiteral("OLD"), 0, 1, 10);
    addROLine(900, 0, QStringLiteral("SAME"), 0, 2, 10);
    addROLine(900, 0, QStringLiteral("PRICE"), 0, 1, 10);
    addROLine(900, 41, QStringLiteral("NEW"), 0, 1, 10);
    addROLine(900, 41, QStringLiteral("SAME"), 0, 2, 10);
    addROLine(900, 41, QStringLiteral("PRICE"), 0, 1, 11.5);
    addROLine(900, 77, QStringLiteral("SAME"), 0, 5, 10); // another session's copy
    // With 7 as the last argument nothing may be posted. The call after it, with 5, works on the
    // same unchanged lines and shows that the argument alone makes the difference.
    mod35Import::UpdateDocumentInventory(DocumentKind::RepairOrder, 900, false, 7);
    QVERIFY(stockLedger().isEmpty());
    mod35Import::UpdateDocumentInventory(DocumentKind::RepairOrder, 900, false, 5);
    // OLD was saved and is gone from the copy, so it returns as 1; NEW leaves as -1. SAME is 2 - 2
    // = 0 and gets no row. PRICE goes back at 10 and out again at 11.5.
    QCOMPARE(stockLedger(),
             QStringList({QStringLiteral("NEW@0 B-0 -1 3.25/10 R900 Administrator"),
                          QStringLiteral("OLD@0 B-0 1 3.25/10 R900 Administrator"),
                          QStringLiteral("PRICE@0 B-0 1 3.25/10 R900 Administrator"),
                          QStringLiteral("PRICE@0 B-0 -1 3.25/11.5 R900 Administrator")}));
    QCOMPARE(stock(QStringLiteral("OLD"), 0), QStringLiteral("6 s1 changed"));
    QCOMPARE(stock(QStringLiteral("NEW"), 0), QStringLiteral("4 s1 changed"));
    QCOMPARE(stock(QStringLiteral("SAME"), 0), QStringLiteral("5 s9"));
    // The two PRICE rows cancel out, +1 - 1 = 0, so the stock row is not even marked as changed.
    QCOMPARE(stock(QStringLiteral("PRICE"), 0), QStringLiteral("5 s9"));
    // The session number is a global that outlives this test, so it goes back to 0.
    gSessionID = 0;
  }

  // A repair order's totals come from its working copy.
  void repairOrderTotals_data() { backends(); }
  void repairOrderTotals() {
    OPEN_BACKEND();
    gSessionID = 41;
    addROLine(900, 0, QStringLiteral("OLD"), 0, 1, 99);
    // 3 x 0.333 = 0.999 is rounded to 1.00 before the 10 % tax, which gives 0.10 and a total of
    // 1.10. The saved line of 99 must not show up in it.
    addROLine(900, 41, QStringLiteral("NEW"), 0, 3, 0.333);
    // The one true literal fills both places of %1, automatic calculation and the discount flag
    // for parts. No discount rate is given, so that flag takes nothing off.
    exec(QStringLiteral(
             "INSERT INTO RepairOrders (RONo,ROAutoCalc,RODiscParts,ROTax1Rate,ROTax1Rules) "
             "VALUES (900,%1,%1,10,1)")
             .arg(mod35General::SQLTrue()));
    ado::Recordset ro = rows(QStringLiteral("SELECT * FROM RepairOrders WHERE RONo=900"));
    bool mark = false;
    const DocumentTotals t = mod35Import::CalculateDocumentTotals(
        mod35Import::RepairOrderInputs(ro, 0), 900, nullptr, mark, MoneyRules{});
    QCOMPARE(toDouble(t.Charges[Parts]), 1.0);
    QCOMPARE(toDouble(t.TaxAmounts[0]), 0.1);
    QCOMPARE(toDouble(t.GrandTotal), 1.1);
    gSessionID = 0;
  }
};

MDR_TEST(tst_DocumentPosting)
#include "tst_DocumentPosting.moc"
