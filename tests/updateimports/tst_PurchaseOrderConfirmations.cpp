// Purchase-order confirmations on both back ends: the order's references
// and change stamp, the saved lines of the confirmed part (kept or zeroed,
// their price), another session's working lines left alone, and records
// that name no order, by a wrong, a missing or an unreadable number.
#include "../referenceimports/ImporterFixture.h"
#include "database/mod35General.h"
#include "updateimports/UpdateImporters.h"

using namespace importertest;

namespace {

// Both references start filled and the change flag cleared, so a test can tell a value that was
// overwritten or emptied from one never touched. The update date is not set here and reads as null
// until an import writes it.
void addOrder(int no) {
  exec(QStringLiteral(
           "INSERT INTO PurchaseOrders (PONo,POReference1,POReference2,POExportRecordChanged) "
           "VALUES (%1,'old 1','old 2',0)")
           .arg(no));
}

// Session 0 marks a saved line, any other number a session's working copy. The part is quoted
// because one test uses O'Q, whose apostrophe would otherwise end the SQL text early.
void addLine(int no, const QString &part, double ordered, double price, int session = 0) {
  exec(QStringLiteral("INSERT INTO PODetails (PONo,POPartNo,POQtyOrdered,POBuyPrice,SessionID) "
                      "VALUES (%1,'%2',%3,%4,%5)")
           .arg(no)
           .arg(mod35General::QuoteSQLText(part))
           .arg(ordered)
           .arg(price)
           .arg(session));
}

// "ordered@price" of the order's lines of the part and session, in order.
QString lines(int no, const QString &part, int session = 0) {
  return column(QStringLiteral(
                    "SELECT POQtyOrdered FROM PODetails WHERE PONo=%1 AND POPartNo='%2' AND "
                    "SessionID=%3 ORDER BY POSort")
                    .arg(no)
                    .arg(mod35General::QuoteSQLText(part))
                    .arg(session))
             .join(QLatin1Char(' ')) +
         QLatin1Char('@') +
         column(
             QStringLiteral("SELECT POBuyPrice FROM PODetails WHERE PONo=%1 AND POPartNo='%2' AND "
                            "SessionID=%3 ORDER BY POSort")
                 .arg(no)
                 .arg(mod35General::QuoteSQLText(part))
                 .arg(session))
             .join(QLatin1Char(' '));
}

} // namespace

class tst_PurchaseOrderConfirmations : public QObject {
  Q_OBJECT
  Shop shop_;
  bool open(const QString &backend) { return shop_.open(backend); }

private slots:
  // QtTest runs this after each data row, also when a failed check has returned early from the
  // test, so the next back end starts with the shop closed.
  void cleanup() { shop_.close(); }

  // QtTest pairs this with confirms() by the _data suffix and runs the test once for each row it
  // sets up.
  void confirms_data() { IMPORTER_BACKENDS(); }
  void confirms() {
    OPEN_BACKEND();
    // No record names order 1, though it holds the same part P-1. Its line must stay 4@2, which
    // shows that the update is limited by order number and not by part alone.
    addOrder(1);
    addLine(1, QStringLiteral("P-1"), 4, 2);
    addOrder(100);
    addLine(100, QStringLiteral("P-1"), 5, 10);
    addLine(100, QStringLiteral("P-1"), 6, 10);
    addLine(100, QStringLiteral("P-2"), 7, 10);
    addLine(100, QStringLiteral("P-1"), 8, 10, 9); // another session's working copy
    addOrder(200);
    addLine(200, QStringLiteral("O'Q"), 3, 1);
    addLine(200, QStringLiteral("Y"), 3, 1);
    clearLog();
    // Order, references 1 to 4, part, price, valid.
    const ImportCall c = call(
        24, {1, 2, 3, 4, 5, 6, 7, 8},
        {QStringLiteral("100|new 1||R3 is far too long for its thirty chars|R4|P-1|$1,234.567|N"),
         QStringLiteral("200|a|b|c|d|O'Q|-5|2"), QStringLiteral("999|x|x|x|x|P-1|1|N"),
         QStringLiteral("|x|x|x|x|P-1|1|N"), QStringLiteral("abc|x|x|x|x|P-1|1|N"),
         QStringLiteral("0|x|x|x|x|P-1|1|N"), QString(), QStringLiteral("200|a|b|c|d|Y|9|x")});
    mod35Import::ImportPurchaseOrderConfirmations(c);

    // Valid is N, so both saved P-1 lines drop to 0. The price is read past its dollar sign and
    // thousands comma and rounded to cents: 1,234.567 becomes 1234.57.
    QCOMPARE(lines(100, QStringLiteral("P-1")), QStringLiteral("0 0@1234.57 1234.57"));
    QCOMPARE(lines(100, QStringLiteral("P-2")), QStringLiteral("7@10"));
    QCOMPARE(lines(100, QStringLiteral("P-1"), 9), QStringLiteral("8@10"));
    // A record without a Valid value keeps the ordered quantity of 3, while its price of -5 is
    // raised to the minimum, 0.
    QCOMPARE(lines(200, QStringLiteral("O'Q")), QStringLiteral("3@0"));
    // The unreadable Valid value "x" counts as False, so the quantity is zeroed just as N would
    // do, and the price of 9 is still taken.
    QCOMPARE(lines(200, QStringLiteral("Y")), QStringLiteral("0@9"));
    QCOMPARE(lines(1, QStringLiteral("P-1")), QStringLiteral("4@2"));
    QCOMPARE(text(QStringLiteral("SELECT POReference1 FROM PurchaseOrders WHERE PONo=100")),
             QStringLiteral("new 1"));
    // An empty column that the import includes clears the old text instead of keeping it. QCOMPARE
    // treats null and empty strings as equal, so either passes.
    QCOMPARE(text(QStringLiteral("SELECT POReference2 FROM PurchaseOrders WHERE PONo=100")),
             QString());
    // The text is cut after 30 characters, in the middle of "thirty".
    QCOMPARE(text(QStringLiteral("SELECT POReference3 FROM PurchaseOrders WHERE PONo=100")),
             QStringLiteral("R3 is far too long for its thi"));
    QCOMPARE(text(QStringLiteral("SELECT POReference1 FROM PurchaseOrders WHERE PONo=1")),
             QStringLiteral("old 1"));
    QVERIFY(rt::CBool(
        value(QStringLiteral("SELECT POExportRecordChanged FROM PurchaseOrders WHERE PONo=100"))));
    QVERIFY(!value(QStringLiteral("SELECT PODateRecordUpdated FROM PurchaseOrders WHERE PONo=100"))
                 .isNull());
    QVERIFY(value(QStringLiteral("SELECT PODateRecordUpdated FROM PurchaseOrders WHERE PONo=1"))
                .isNull());

    const QStringList log = logLines();
    QCOMPARE(log.first(), QStringLiteral("Beginning Purchase Order Confirmations import"));
    // Warnings do not stop a record: 1, 2 and 8 each log one and are still counted as updated
    // below.
    QVERIFY(log.contains(QStringLiteral(
        "Warning: Record 1 of 8: Field Reference 3: Text too long (Text was truncated)")));
    QVERIFY(log.contains(QStringLiteral("Warning: Record 2 of 8: Field Price: Number outside of "
                                        "valid range (Defaulted to minimum value)")));
    QVERIFY(log.contains(QStringLiteral(
        "Warning: Record 8 of 8: Field Valid: Not a boolean value (Defaulted to False)")));
    // An unknown order (999), an empty number, "abc" and 0 all end in the same message, so the log
    // does not tell these cases apart.
    for (int n : {3, 4, 5, 6}) {
      QVERIFY2(
          log.contains(QStringLiteral(
                           "Data Error: Record %1 of 8: Field Purchase Order Number: Invalid value")
                           .arg(n)),
          qPrintable(log.join(QLatin1Char('\n'))));
    }
    // An empty record gets its own message but still takes a place in the numbering, which is why
    // the next one is record 8.
    QVERIFY(log.contains(QStringLiteral("Data Error: Record 7 of 8: Blank row")));
    // Records are counted, not orders: 1, 2 and 8 make three updates although 2 and 8 both name
    // order 200. Records 3 to 7 are the five skipped.
    QCOMPARE(log.last(),
             QStringLiteral("Completed importing Purchase Order Confirmations: 0 Records Added, "
                            "3 Records Updated, 5 Records Skipped"));
  }

  // Without UpdateRecordChanged the export flag stays as it was; a part the
  // order does not have still confirms the order's references.
  void keepsExportFlag_data() { IMPORTER_BACKENDS(); }
  void keepsExportFlag() {
    OPEN_BACKEND();
    addOrder(100);
    addLine(100, QStringLiteral("P-1"), 5, 10);
    // Only order number, reference 1 and part are imported, so the columns map to fields 1, 2 and
    // 6.
    const ImportCall c = call(24, {1, 2, 6}, {QStringLiteral("100|new|NOPE")}, 3, false);
    mod35Import::ImportPurchaseOrderConfirmations(c);
    QVERIFY(!rt::CBool(
        value(QStringLiteral("SELECT POExportRecordChanged FROM PurchaseOrders WHERE PONo=100"))));
    QCOMPARE(text(QStringLiteral("SELECT POReference1 FROM PurchaseOrders WHERE PONo=100")),
             QStringLiteral("new"));
    QCOMPARE(lines(100, QStringLiteral("P-1")), QStringLiteral("5@10"));
    // The record counts as updated although no line matched its part, because the order itself was
    // changed.
    QCOMPARE(logLines().last(),
             QStringLiteral("Completed importing Purchase Order Confirmations: 0 Records Added, "
                            "1 Record Updated, 0 Records Skipped"));
  }
};

// The .moc file is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
MDR_TEST(tst_PurchaseOrderConfirmations)
#include "tst_PurchaseOrderConfirmations.moc"
