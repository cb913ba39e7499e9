// New sales invoices on both back ends: numbering, the customer account's
// defaults and the billing customer, the tax region of an invoice without
// an account, the detail lines (parts at the markup level, service codes of
// the customer's group, packages, unknown details), the notes, the totals,
// the ledger row that agrees with the invoice and the stock postings; and
// that a record which cannot be stored leaves nothing of itself behind.
#include "../referenceimports/ImporterFixture.h"
#include "database/mod35General.h"
#include "documentimports/DocumentImporters.h"

using namespace importertest;

namespace {

// Gives the back end's own SQL text for true, so that the same INSERT statements run on both. It
// is asked anew for each statement, after the back end has been opened.
QString t() {
  return mod35General::SQLTrue();
}

// Stores the rows that the tests' figures rest on. Price levels, discounts and tax rates differ
// from row to row, so that a wrong choice of customer, level or tax row changes an expected
// amount.
void buildShop() {
  exec(QStringLiteral(
      "UPDATE Company SET CoID='MAIN',NextInvNo=5000,CoCountry='Canada' WHERE CoKey=0"));
  gLocationCountry = QStringLiteral("Canada");
  // The company's next number is already in use, so the first new invoice has to move on to 5001.
  exec(QStringLiteral("INSERT INTO Invoices (InvNo,InvCustName) VALUES (5000,'taken')"));
  exec(QStringLiteral("INSERT INTO Invoices (InvNo,InvCustName) VALUES (7777,'taken')"));
  // Account 1234 bills to itself. Its lower-case postal code and empty advertising are there to be
  // changed: the invoice must show K1A 0B1 and Repeat.
  exec(QStringLiteral("INSERT INTO Customers "
                      "(CustNo,CustName,CustContactName,CustProvince,CustPostalCode,CustCountry,"
                      "CustAdvertising,CustBillingNo,CustMarkupLevel,CustServCodeGroup,"
                      "CustDiscount,CustPayMethod,"
                      "CustPayTerms,CustTaxExempt,CustTax1Rate,CustTax1Rules,CustCopyPublicNotes,"
                      "CustPrintNotes,"
                      "CustPackCode) VALUES (1234,'Acme Ltd','Jo','ON','k1a "
                      "0b1','Canada','',1234,2,'A',10,3,2,'EX1',13,3,"
                      "%1,'Fragile','P1')")
           .arg(t()));
  // This account is used only as a billing customer. It names no package, so the package lines on
  // invoice 8000 can only come from account 1234.
  exec(QStringLiteral(
      "INSERT INTO Customers (CustNo,CustName,CustMarkupLevel,CustDiscount,CustPayMethod,"
      "CustPayTerms,CustTax1Rate,CustTax1Rules) VALUES (5678,'Head Office',1,5,1,1,5,1)"));
  exec(QStringLiteral("INSERT INTO Packages (PackKey,PackCode) VALUES (1,'P1')"));
  exec(QStringLiteral(
      "INSERT INTO PackDetails (PackKey,PackPartNo,PackLineType,PackItemDesc,PackQuantity,"
      "PackSellPrice) VALUES (1,'BAT',1,'Battery',1,20)"));
  exec(QStringLiteral(
      "INSERT INTO PackDetails (PackKey,PackPartNo,PackLineType,PackItemDesc,PackQuantity,"
      "PackSellPrice) VALUES (1,'LABFEE',2,'Fitting',1,15)"));
  // Each price level costs one more than the level before, so a line's price tells which level was
  // used: A-1 is 10 at level 0, 11 at level 1 and 12 at level 2. The pick quantity becomes the
  // quantity of an imported line; with 0 the line gets 1, as FAR shows.
  auto item = [](const QString &part, int location, double stock, double price, double pick) {
    // Each arg() fills the lowest placeholder left, wherever it occurs, so part goes into both %1.
    // The calls must follow the column list, which has pick before price, unlike the lambda's
    // parameters.
    exec(QStringLiteral(
             "INSERT INTO Inventory (InvPartNo,InvLocation,InvItemDesc,InvQuantity,InvPickQuantity,"
             "InvSellPrice0,InvSellPrice1,InvSellPrice2,InvSellPrice3,InvSellPrice4) VALUES "
             "('%1',%2,'Item %1',%3,%4,%5,%6,%7,%8,%9)")
             .arg(part)
             .arg(location)
             .arg(stock)
             .arg(pick)
             .arg(price)
             .arg(price + 1)
             .arg(price + 2)
             .arg(price + 3)
             .arg(price + 4));
  };
  item(QStringLiteral("A-1"), 0, 10, 10, 2);
  item(QStringLiteral("BAT"), 0, 5, 20, 0);
  item(QStringLiteral("FAR"), 7, 3, 6, 0);
  item(QStringLiteral("BIG"), 0, 3, 12000000, 1);
  exec(QStringLiteral(
      "INSERT INTO ServiceCodes (ServCode,ServCodeGroup,ServType,ServDesc,ServCharge) VALUES "
      "('DIAG','',2,'Diagnose',30)"));
  // The same code exists without a group at 30 and for group A at 25. Account 1234 belongs to
  // group A and must get 25.
  exec(QStringLiteral(
      "INSERT INTO ServiceCodes (ServCode,ServCodeGroup,ServType,ServDesc,ServCharge) VALUES "
      "('DIAG','A',2,'Diagnose A',25)"));
  // CLEAN has no row for group A, so the look-up must fall back to the row without a group.
  exec(QStringLiteral(
      "INSERT INTO ServiceCodes (ServCode,ServCodeGroup,ServType,ServDesc,ServCharge) VALUES "
      "('CLEAN','',3,'Clean',5)"));
  exec(QStringLiteral(
           "INSERT INTO Taxes (TaxProvince,SessionID,TaxRate1,TaxParts1) VALUES ('',0,7,%1)")
           .arg(t()));
  // One arg() fills all three %1: parts, labor and round up. On invoice 5002 they come back as
  // rules 67, while a row with parts alone gives 1.
  exec(QStringLiteral(
           "INSERT INTO Taxes (TaxProvince,SessionID,TaxRate1,TaxParts1,TaxLabor1,TaxRoundUp1) "
           "VALUES ('ON',0,13,%1,%1,%1)")
           .arg(t()));
  // This row serves a province without taxes of its own: ZZ gets 1 percent, not the 7 of the row
  // with the empty province.
  exec(QStringLiteral(
           "INSERT INTO Taxes (TaxProvince,SessionID,TaxRate1,TaxParts1) VALUES ('~',0,1,%1)")
           .arg(t()));
  exec(QStringLiteral("INSERT INTO Provinces (Country,ProvCode,ProvName,GeoGroup) VALUES "
                      "('Canada','ON','Ontario','0')"));
}

// One invoice's columns, in the order asked, as text.
QString invoice(int no, const QStringList &columns) {
  ado::Recordset rs = gShopConnection.OpenReadOnly(
      QStringLiteral("SELECT ") + columns.join(QLatin1Char(',')) +
      QStringLiteral(" FROM Invoices WHERE InvNo=") + QString::number(no));
  // A missing invoice gets a text of its own, so that it can't pass for an invoice whose columns
  // are empty.
  if (rs.Eof()) {
    return QStringLiteral("<none>");
  }
  QStringList out;
  for (int i = 0; i < columns.size(); ++i) {
    out << rt::TextOf(rs.value(i));
  }
  return out.join(QLatin1Char('|'));
}

// The invoice's lines: part, location, type, description, quantity, price.
QStringList invoiceLines(int no) {
  QStringList out;
  // Sorting by type and part makes the result independent of the order of storing, which is
  // checked separately through InvSort.
  ado::Recordset rs = gShopConnection.OpenReadOnly(
      QStringLiteral(
          "SELECT InvPartNo,InvLocation,InvLineType,InvItemDesc,InvQuantity,InvSellPrice FROM "
          "InvoiceDetails WHERE InvNo=%1 AND SessionID=0 ORDER BY InvLineType,InvPartNo")
          .arg(no));
  for (; !rs.Eof(); rs.MoveNext()) {
    QStringList f;
    for (int i = 0; i < 6; ++i) {
      f << rt::TextOf(rs.value(i));
    }
    out << f.join(QLatin1Char('|'));
  }
  return out;
}

// Joins billing number, grand total, parts, labor, shipping and first tax with bars. Each column
// lists the values of all rows found, so a second ledger row would show as "1234,1234" and a
// missing one as empty fields; both fail a comparison that expects one row.
QString ledger(int no) {
  return column(
             QStringLiteral("SELECT LdgBillingNo FROM LedgerInvoices WHERE LdgFormNo=%1").arg(no))
             .join(QLatin1Char(',')) +
         QLatin1Char('|') +
         column(
             QStringLiteral("SELECT LdgGrandTotal FROM LedgerInvoices WHERE LdgFormNo=%1").arg(no))
             .join(QLatin1Char(',')) +
         QLatin1Char('|') +
         column(QStringLiteral("SELECT LdgParts FROM LedgerInvoices WHERE LdgFormNo=%1").arg(no))
             .join(QLatin1Char(',')) +
         QLatin1Char('|') +
         column(QStringLiteral("SELECT LdgLabor FROM LedgerInvoices WHERE LdgFormNo=%1").arg(no))
             .join(QLatin1Char(',')) +
         QLatin1Char('|') +
         column(QStringLiteral("SELECT LdgShipping FROM LedgerInvoices WHERE LdgFormNo=%1").arg(no))
             .join(QLatin1Char(',')) +
         QLatin1Char('|') +
         column(QStringLiteral("SELECT LdgTax1 FROM LedgerInvoices WHERE LdgFormNo=%1").arg(no))
             .join(QLatin1Char(','));
}

QString stock(const QString &part, int location) {
  return text(
      QStringLiteral("SELECT InvQuantity FROM Inventory WHERE InvPartNo='%1' AND InvLocation=%2")
          .arg(part)
          .arg(location));
}

// Counts the whole table, seeded rows included: Invoices holds two before any import.
int count(const QString &table) {
  return rt::CLng(value(QStringLiteral("SELECT COUNT(*) FROM ") + table));
}

// The order here is the order of the figures in the expected texts, so a change here must be made
// in those too.
const QStringList kMoney = {QStringLiteral("InvParts"),    QStringLiteral("InvLabor"),
                            QStringLiteral("InvShipping"), QStringLiteral("InvDiscount"),
                            QStringLiteral("InvTax1"),     QStringLiteral("InvGrandTotal")};

} // namespace

// Each test runs one import on a newly filled shop and then reads the tables and the log back. Qt
// Test finds the back ends for a test through the function of the same name ending in _data.
class tst_SalesInvoiceImport : public QObject {
  Q_OBJECT
  Shop shop_;
  // The rows can only be stored once the connection is open, so a back end that fails to open
  // returns before buildShop().
  bool open(const QString &backend) {
    if (!shop_.open(backend)) {
      return false;
    }
    buildShop();
    // Emptied last, so that the first line a test reads is the import's own "Beginning" line.
    clearLog();
    return true;
  }

private slots:
  // Qt Test calls this after each data row, even when a check failed, so the next back end doesn't
  // meet an open shop.
  void cleanup() { shop_.close(); }

  void importsInvoices_data() { IMPORTER_BACKENDS(); }
  void importsInvoices() {
    OPEN_BACKEND();
    // Number, customer, name, province, bill to, date, private notes, details 1 to 4.
    const ImportCall c = call(
        27, {1, 3, 4, 9, 24, 26, 28, 29, 30, 31, 32},
        {QStringLiteral("0|1234|ignored|on||2026-03-04 10:30|secret|A-1|DIAG CLEAN|QWERTY|FAR"),
         QStringLiteral("0||Walk In|ON|||note|A-1|||"), QStringLiteral("7777||Dup|ON|||||||"),
         QStringLiteral("0|4321|Nobody|ZZ|||x|QWERTY|||"), QString(),
         QStringLiteral("8000|1234|x|ON|5678|||A-1|||")});
    // The records share one number counter: records 1, 2 and 4 take 5001, 5002 and 5003. Record 3
    // asks for the used number 7777, record 5 is blank and record 6 brings its own number, 8000.
    mod35Import::ImportNewSalesInvoices(c);

    // The account's invoice: its defaults, its package, the group's
    // service code, a part found only at another location booked there.
    QCOMPARE(
        invoice(5001, {QStringLiteral("InvType"), QStringLiteral("InvCustNo"),
                       QStringLiteral("InvCustName"), QStringLiteral("InvContactName"),
                       QStringLiteral("InvProvince"), QStringLiteral("InvPostalCode"),
                       QStringLiteral("InvCountry"), QStringLiteral("InvAdvertising"),
                       QStringLiteral("InvBillingNo"), QStringLiteral("InvPayMethod"),
                       QStringLiteral("InvTaxExempt"), QStringLiteral("InvPrintNotes"),
                       QStringLiteral("InvPrivateNotes")}),
        QStringLiteral("I|1234|Acme Ltd|Jo|ON|K1A 0B1|Canada|Repeat|1234|3|EX1|Fragile|secret"));
    // The file gives 10:30 as the time, but only the day is stored.
    QCOMPARE(rt::CDbl(value(QStringLiteral("SELECT InvDate FROM Invoices WHERE InvNo=5001"))),
             rt::DateSerial(2026, 3, 4));
    // Parts are priced at level 2: A-1 is 10 + 2 = 12 and FAR 6 + 2 = 8, while BAT keeps the
    // package's 20. The two service codes make one line at 25 + 5 = 30, with the type of CLEAN.
    // QWERTY matches nothing and stays as a line of type 6 without a price. Lines that are not
    // parts have location -1.
    QCOMPARE(
        invoiceLines(5001),
        QStringList({QStringLiteral("A-1|0|1|Item A-1|2|12"),
                     QStringLiteral("BAT|0|1|Battery|1|20"), QStringLiteral("FAR|7|1|Item FAR|1|8"),
                     QStringLiteral("LABFEE|-1|2|Fitting|1|15"),
                     QStringLiteral("DIAG CLEAN|-1|3|Diagnose A Clean|1|30"),
                     QStringLiteral("QWERTY|-1|6||1|0")}));
    // Stored in the order they were added: the account's package, then the
    // details in field order.
    QCOMPARE(column(QStringLiteral(
                 "SELECT InvPartNo FROM InvoiceDetails WHERE InvNo=5001 ORDER BY InvSort")),
             (QStringList{"BAT", "LABFEE", "A-1", "DIAG CLEAN", "QWERTY", "FAR"}));
    // Parts are 24 + 20 + 8 = 52, and the discount is 10 percent of 52 + 15 + 30 = 97. Tax rules 3
    // cover parts and labor after discount: 13 percent of 60.3 is 7.839, stored as 7.84. The total
    // is 97 - 9.7 + 7.84 = 95.14.
    QCOMPARE(invoice(5001, kMoney), QStringLiteral("52|15|30|-9.7|7.84|95.14"));
    // The ledger holds the amounts after discount, so its parts add up to the invoice total: 46.8
    // + 13.5 + 27 + 7.84 = 95.14.
    QCOMPARE(ledger(5001), QStringLiteral("1234|95.14|46.8|13.5|27|7.84"));

    // No account: the province's taxes (round up) and country.
    QCOMPARE(invoice(5002, {QStringLiteral("InvCustNo"), QStringLiteral("InvCustName"),
                            QStringLiteral("InvCountry"), QStringLiteral("InvTax1Rate"),
                            QStringLiteral("InvTax1Rules"), QStringLiteral("InvBillingNo"),
                            QStringLiteral("InvPrivateNotes")}),
             QStringLiteral("0|Walk In|Canada|13|67|0|note"));
    // Without an account the price is that of level 0 and there is no discount: two A-1 at 10,
    // plus 13 percent.
    QCOMPARE(invoice(5002, kMoney), QStringLiteral("20|0|0|0|2.6|22.6"));
    QCOMPARE(ledger(5002), QStringLiteral("0|22.6|20|0|0|2.6"));

    // An unknown account: the miscellaneous customer, the fallback taxes.
    QCOMPARE(invoice(5003, {QStringLiteral("InvCustNo"), QStringLiteral("InvCustName"),
                            QStringLiteral("InvTax1Rate"), QStringLiteral("InvTax1Rules")}),
             QStringLiteral("0|Nobody|1|1"));
    // An invoice worth nothing still gets its ledger row; a missing row would leave the fields
    // empty instead of 0.
    QCOMPARE(ledger(5003), QStringLiteral("0|0|0|0|0|0"));

    // A given number, the billing customer's terms and price level.
    QCOMPARE(invoice(8000, {QStringLiteral("InvBillingNo"), QStringLiteral("InvDiscountRate"),
                            QStringLiteral("InvPayMethod"), QStringLiteral("InvTax1Rate"),
                            QStringLiteral("InvTax1Rules")}),
             QStringLiteral("5678|5|1|5|1"));
    // At the billing customer's level 1, A-1 costs 11, so parts are 22 + 20 = 42. The discount is
    // 5 percent of 57. Its tax rules 1 leave labor out: 5 percent of 39.9 is 1.995, stored as 2.
    QCOMPARE(invoice(8000, kMoney), QStringLiteral("42|15|0|-2.85|2|56.15"));
    QCOMPARE(ledger(8000), QStringLiteral("5678|56.15|39.9|14.25|0|2"));
    // Three numbers were handed out after 5000; the given number 8000 does not move the counter.
    QCOMPARE(rt::CLng(value(QStringLiteral("SELECT NextInvNo FROM Company WHERE CoKey=0"))), 5004);
    QCOMPARE(invoice(7777, {QStringLiteral("InvCustName")}), QStringLiteral("taken"));

    // Invoices 5001, 5002 and 8000 take two A-1 each, 10 - 6 = 4. BAT leaves only through the
    // package, once for 5001 and once for 8000.
    QCOMPARE(stock(QStringLiteral("A-1"), 0), QStringLiteral("4"));
    QCOMPARE(stock(QStringLiteral("BAT"), 0), QStringLiteral("3"));
    QCOMPARE(stock(QStringLiteral("FAR"), 7), QStringLiteral("2"));

    const QStringList log = logLines();
    QCOMPARE(log.first(), QStringLiteral("Beginning Sales Invoices import"));
    QVERIFY(log.contains(QStringLiteral(
        "Data Error: Record 3 of 6: Field Sales Invoice Number: Not a unique record number")));
    QVERIFY(log.contains(
        QStringLiteral("Warning: Record 4 of 6: Field Customer Number: Customer Number 0004321 "
                       "not found (Defaulted to account 0000000")));
    QVERIFY(log.contains(QStringLiteral("Data Error: Record 5 of 6: Blank row")));
    // The record with the unknown account counts as added despite its warning; the used number and
    // the blank row are the two skipped.
    QCOMPARE(log.last(),
             QStringLiteral("Completed importing New Sales Invoices: 4 Records Added, 0 Records "
                            "Updated, 2 Records Skipped"));
  }

  // An invoice whose amounts are beyond the largest amount is refused
  // whole: no invoice, no lines, no ledger rows, no stock movement.
  void refusesOutOfRange_data() { IMPORTER_BACKENDS(); }
  void refusesOutOfRange() {
    OPEN_BACKEND();
    // At level 2 BIG sells for 12000002, which is beyond the range. The second record shows that
    // the import goes on after a refusal.
    const ImportCall c =
        call(27, {1, 3, 4, 29}, {QStringLiteral("0|1234|x|BIG"), QStringLiteral("0||y|A-1")});
    mod35Import::ImportNewSalesInvoices(c);
    // The refused record uses up no number: 5001 goes to the record after it.
    QCOMPARE(invoice(5001, {QStringLiteral("InvCustName")}), QStringLiteral("y"));
    QCOMPARE(count(QStringLiteral("Invoices")), 3);
    QCOMPARE(invoiceLines(5001), QStringList({QStringLiteral("A-1|0|1|Item A-1|2|10")}));
    QCOMPARE(count(QStringLiteral("InvoiceDetails")), 1);
    QCOMPARE(count(QStringLiteral("LedgerInvoices")), 1);
    QCOMPARE(count(QStringLiteral("LedgerInventory")), 1);
    QCOMPARE(stock(QStringLiteral("BIG"), 0), QStringLiteral("3"));
    // BAT is in the account's package, so the refused invoice would have sold one as well.
    QCOMPARE(stock(QStringLiteral("BAT"), 0), QStringLiteral("5"));
    const QStringList log = logLines();
    QVERIFY(log.contains(QStringLiteral("Data Error: Record 1 of 2: One ore more subtotal or total "
                                        "amounts is outside of valid range")));
    QCOMPARE(log.last(),
             QStringLiteral("Completed importing New Sales Invoices: 1 Record Added, 0 Records "
                            "Updated, 1 Record Skipped"));
  }

  // An error in the middle of a record ends the import and undoes the
  // record: the package lines stored before it are gone, and the import's
  // last SQL is the statement that failed.
  void failureUndoesRecord_data() { IMPORTER_BACKENDS(); }
  void failureUndoesRecord() {
    OPEN_BACKEND();
    // This customer has no markup level. The record names it as the billing customer of account
    // 1234, so the failure comes when its row is read.
    exec(QStringLiteral(
        "INSERT INTO Customers (CustNo,CustName,CustMarkupLevel) VALUES (9999,'Broken',NULL)"));
    const ImportCall c = call(27, {1, 3, 4, 24}, {QStringLiteral("0|1234|x|9999")});
    bool raised = false;
    // Any type of exception counts. The flag is checked after the block, so an import that returns
    // normally fails the test.
    try {
      mod35Import::ImportNewSalesInvoices(c);
    } catch (...) {
      raised = true;
    }
    QVERIFY(raised);
    QCOMPARE(count(QStringLiteral("InvoiceDetails")), 0);
    // The two invoices left are the ones buildShop() stored.
    QCOMPARE(count(QStringLiteral("Invoices")), 2);
    QCOMPARE(count(QStringLiteral("LedgerInvoices")), 0);
    QVERIFY2(mod35Import::gImportLastSQL.contains(QStringLiteral("WHERE CustNo=9999")),
             qPrintable(mod35Import::gImportLastSQL));
  }
};

MDR_TEST(tst_SalesInvoiceImport)
#include "tst_SalesInvoiceImport.moc"
