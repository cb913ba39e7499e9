// The invoice payments import on both back ends: each document kind, the
// search by reference, the refusals, the payment methods, the notes and the
// edit history, and a payment that fails after its ledger row.
#include "ImporterFixture.h"
#include "database/mod35General.h"
#include "referenceimports/ReferenceImporters.h"

#include <QSqlError>
#include <QSqlQuery>

using namespace importertest;

namespace {

// The columns of a row as "a|b|c": numbers plain, dates as yyyy-MM-dd.
QString row(const QString &sql) {
  // Reads the first row of the result only, so a query that can match several rows needs a
  // condition that singles one out.
  ado::Recordset rs = gShopConnection.OpenReadOnly(sql);
  if (rs.Eof()) {
    return QStringLiteral("<none>");
  }
  QStringList f;
  // The value's type decides the format, so that both back ends give the same text.
  // QString::number keeps six significant digits by default, which is enough for amounts such as
  // 30.5 but would round longer ones.
  for (int i = 0; i < rs.FieldCount(); ++i) {
    const rt::Variant v = rs.value(i);
    f << (v.isDate() ? rt::ToQDateTime(rt::CDbl(v)).toString(QStringLiteral("yyyy-MM-dd"))
          : v.isNumber() || v.isBoolean() ? QString::number(rt::CDbl(v))
                                          : rt::TextOf(v));
  }
  return f.join(QLatin1Char('|'));
}

QString order(int no) {
  return row(QStringLiteral("SELECT ROReference1,ROReference2,ROAmountPaid,RODatePaid,ROPayMethod,"
                            "ROPrintNotes,ROPrivateNotes FROM RepairOrders WHERE RONo=") +
             QString::number(no));
}

QString invoice(int no) {
  return row(QStringLiteral("SELECT InvReference1,InvAmountPaid,InvPayMethod FROM Invoices WHERE "
                            "InvNo=") +
             QString::number(no));
}

// Returns the result instead of checking it here, because a QVERIFY inside a helper leaves the
// helper alone and not the test. The whole log is printed, since a missing line often differs by a
// few words.
bool has(const QStringList &log, const QString &line) {
  if (!log.contains(line)) {
    qWarning("missing: %s\nin: %s", qPrintable(line), qPrintable(log.join(QLatin1Char('\n'))));
    return false;
  }
  return true;
}

// Type, number, reference 1, reference 2, amount, date, method, payment
// reference, notes to print, private notes.
const QList<int> kFields = {1, 2, 3, 4, 7, 8, 9, 10, 11, 12};

} // namespace

class tst_InvoicePaymentsImporter : public QObject {
  Q_OBJECT
  Shop shop_;

  // Standing outside the slots section, this is a helper that Qt Test does not run as a test. Both
  // tests call it right after opening the shop.
  void documents() {
    exec(QStringLiteral("INSERT INTO RepairOrders (RONo,ROBillingNo,ROReference1,ROReference2,"
                        "ROAmountPaid,ROPrintNotes) VALUES (100,7,'OLD','KEEP',10,'Deposit')"));
    // Orders 101 and 102 share one reference, so a search for TWIN finds no single document.
    exec(QStringLiteral(
        "INSERT INTO RepairOrders (RONo,ROBillingNo,ROReference1) VALUES (101,1,'TWIN')"));
    exec(QStringLiteral(
        "INSERT INTO RepairOrders (RONo,ROBillingNo,ROReference1) VALUES (102,1,'TWIN')"));
    exec(QStringLiteral("INSERT INTO RepairOrders (RONo,ROBillingNo,ROQBTxnIDPay) VALUES "
                        "(103,1,'QB-1')"));
    // Like 103 this order has a payment ID from QuickBooks, but its exclusion flag is set, so it
    // still takes a payment where 103 is refused.
    exec(QStringLiteral("INSERT INTO RepairOrders (RONo,ROBillingNo,ROQBTxnIDPay,ROQBPayExcluded) "
                        "VALUES (104,1,'QB-2',%1)")
             .arg(mod35General::SQLBooleanNumber(true)));
    exec(QStringLiteral("INSERT INTO Invoices (InvNo,InvType,InvBillingNo,InvReference1,"
                        "InvAmountPaid) VALUES (200,'I',9,'SI-200',0)"));
    // Number 201 exists as type C only, which is why a payment of kind S for 201 finds no invoice.
    exec(QStringLiteral("INSERT INTO Invoices (InvNo,InvType,InvBillingNo,InvAmountPaid) VALUES "
                        "(201,'C',9,0)"));
  }

private slots:
  void cleanup() { shop_.close(); }

  void payments_data() { IMPORTER_BACKENDS(); }
  void payments() {
    QFETCH(QString, backend);
    if (backend == QLatin1String("mysql") && !apptest::haveMySql()) {
      QSKIP("MariaDB peer not running (MDR_PEER_MYSQL_* not set)");
    }
    QVERIFY(shop_.open(backend));
    documents();
    // Has to be stored before the import, as the checks on EditHistory below count on its rows
    // being written.
    exec(QStringLiteral("INSERT INTO GlobalOptions (OptProperty,OptValue) VALUES "
                        "('UserEditHistoryLogging','True')"));
    clearLog();
    // The records build on each other. The second has no type, is taken as a repair order and is
    // found by the reference NEW that the first has just written. Records 1, 2, 3, 4 and 8 are
    // accepted, the other six refused. The type is case sensitive: "s" is invalid where "S" is
    // not.
    mod35Import::ImportInvoicePayments(
        call(3, kFields,
             {QStringLiteral("R|100|NEW||25.50|2024-03-04|Master Card|P1|Paid by phone|"),
              // found by its reference: reference 1 stays, the same note once
              QStringLiteral("|0|NEW|R2|-5|2024-03-05|Credit Note||Paid by phone|Checked"),
              QStringLiteral("S|0|SI-200||10|2024-03-06|Diners Card|||"),
              QStringLiteral("C|201|||25|2024-03-07||||"), QStringLiteral("S|201|||5|||||"),
              QStringLiteral("R|0|TWIN||5|||||"), QStringLiteral("R|103|||5|||||"),
              QStringLiteral("R|104|||5|||||"), QStringLiteral("s|100|||5|||||"),
              QStringLiteral("R|100|||abc|||||"), QStringLiteral("R|100|||0|||||")}));

    // The amount is 10 + 25.5 - 5 = 30.5, and date and method are those of the later payment. The
    // note is appended to Deposit on a new line, once, although both records bring it.
    QCOMPARE(order(100),
             QStringLiteral("NEW|R2|30.5|2024-03-05|10|Deposit\r\nPaid by phone|Checked"));
    QCOMPARE(invoice(200), QStringLiteral("SI-200|10|4"));
    // A payment on a credit is subtracted from the document, so 25 is stored as -25; without a
    // method in the record the method is 0.
    QCOMPARE(invoice(201), QStringLiteral("|-25|0"));
    QCOMPARE(row(QStringLiteral("SELECT ROAmountPaid FROM RepairOrders WHERE RONo=104")),
             QStringLiteral("5"));
    QCOMPARE(column(QStringLiteral("SELECT LdgFormType FROM LedgerPayments ORDER BY LdgKey"))
                 .join(QLatin1Char(',')),
             QStringLiteral("R,R,I,C,R"));
    // Order 100 has two ledger rows; the condition on a positive payment picks the first and
    // leaves out the -5. The billing number 7 comes from the order, not from the file.
    QCOMPARE(row(QStringLiteral("SELECT LdgTrnDate,LdgFormNo,LdgBillingNo,LdgPayment,LdgPayMethod,"
                                "LdgReference FROM LedgerPayments WHERE LdgFormType='R' AND "
                                "LdgPayment>0 AND LdgFormNo=100")),
             QStringLiteral("2024-03-04|100|7|25.5|7|P1"));
    // The ledger keeps the sign of the file, unlike the amount on the credit itself.
    QCOMPARE(row(QStringLiteral("SELECT LdgPayment FROM LedgerPayments WHERE LdgFormType='C'")),
             QStringLiteral("25"));
    QCOMPARE(column(QStringLiteral("SELECT EdHFormType FROM EditHistory ORDER BY EdHKey"))
                 .join(QLatin1Char(',')),
             QStringLiteral("R,R,S,E,R"));
    // The refused payments must leave their orders untouched: neither of the twins nor the
    // exported order may have an amount.
    QCOMPARE(row(QStringLiteral("SELECT COUNT(*) FROM RepairOrders WHERE ROAmountPaid<>0 AND "
                                "RONo IN (101,102,103)")),
             QStringLiteral("0"));

    const QStringList log = logLines();
    QVERIFY(has(log, QStringLiteral("Beginning Invoice Payments import")));
    const char *refusals[] = {"5 of 11: Field Invoice Number: Invoice does not exist",
                              "6 of 11: Field Invoice Number: No value",
                              "7 of 11: Field Invoice Number: Invoice already exported to "
                              "QuickBooks",
                              "9 of 11: Field Invoice Type: Invalid value",
                              "10 of 11: Field Payment Amount: No value",
                              "11 of 11: Field Payment Amount: No value"};
    for (const char *r : refusals) {
      QVERIFY(has(log, QStringLiteral("Data Error: Record ") + QLatin1String(r)));
    }
    QVERIFY(has(log, QStringLiteral("Completed importing Invoice Payments: 5 Records Added, 0 "
                                    "Records Updated, 6 Records Skipped")));
  }

  // A payment whose document cannot be finished leaves neither its ledger
  // row nor its amount behind; the payment before it stays.
  void failureAfterLedgerRow_data() { IMPORTER_BACKENDS(); }
  // The failure is forced in the edit history of invoice 200, a step that comes after the ledger
  // row. What remains afterwards shows whether the finished steps of that payment were undone
  // together.
  void failureAfterLedgerRow() {
    QFETCH(QString, backend);
    if (backend == QLatin1String("mysql") && !apptest::haveMySql()) {
      QSKIP("MariaDB peer not running (MDR_PEER_MYSQL_* not set)");
    }
    QVERIFY(shop_.open(backend));
    documents();
    exec(QStringLiteral("INSERT INTO GlobalOptions (OptProperty,OptValue) VALUES "
                        "('UserEditHistoryLogging','True')"));
    // Both triggers refuse the same insert, but raising an error has its own syntax in each
    // database: SIGNAL for MySQL and RAISE for the embedded one.
    if (gDatabaseFormat == dfMySQL) {
      exec(QStringLiteral("CREATE TRIGGER refuse200 BEFORE INSERT ON EditHistory FOR EACH ROW "
                          "BEGIN IF NEW.EdHFormNo=200 THEN SIGNAL SQLSTATE '45000' SET "
                          "MESSAGE_TEXT='refused'; END IF; END"));
    } else {
      QSqlQuery q(gShopConnection.database());
      QVERIFY2(q.exec(QStringLiteral("CREATE TRIGGER refuse200 BEFORE INSERT ON EditHistory "
                                     "WHEN NEW.EdHFormNo=200 BEGIN SELECT RAISE(ABORT,'refused'); "
                                     "END")),
               qPrintable(q.lastError().text()));
    }
    // The error has to reach the caller. Without this flag, an import that swallowed it could
    // still pass the amount checks that follow.
    bool failed = false;
    try {
      mod35Import::ImportInvoicePayments(call(
          3, {1, 2, 7},
          {QStringLiteral("R|100|20"), QStringLiteral("S|200|30"), QStringLiteral("R|100|40")}));
    } catch (const std::exception &) {
      failed = true;
    }
    QVERIFY(failed);
    // The first payment gives 10 + 20 = 30 and is kept. The third would have made it 70, so the
    // import also stops at the failing record.
    QCOMPARE(row(QStringLiteral("SELECT ROAmountPaid FROM RepairOrders WHERE RONo=100")),
             QStringLiteral("30"));
    QCOMPARE(invoice(200), QStringLiteral("SI-200|0|0"));
    // A single row for order 100 remains; the row for invoice 200 went with its failed payment.
    QCOMPARE(column(QStringLiteral("SELECT LdgFormNo FROM LedgerPayments")).join(QLatin1Char(',')),
             QStringLiteral("100"));
  }
};

MDR_TEST(tst_InvoicePaymentsImporter)
#include "tst_InvoicePaymentsImporter.moc"
