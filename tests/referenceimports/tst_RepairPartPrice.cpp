// The shop's own repair-part price: off by default, the stored procedure's
// answer with the switch on, the default price when the procedure is not
// there, and the call's text.
#include "ImporterFixture.h"
#include "referenceimports/mod35Modules2.h"
#include "shopenv/mod35Security.h"

using namespace importertest;

// price() goes through the outcomes on one shop, each step relying on the state the last one left,
// and finally reads which calls reached the procedure. callText() checks only the wording of the
// call.
class tst_RepairPartPrice : public QObject {
  Q_OBJECT
  Shop shop_;
  bool open(const QString &backend) { return shop_.open(backend); }

  static rt::Currency money(double amount) { return rt::CCur(rt::Variant(amount)); }

private slots:
  void cleanup() { shop_.close(); }

  void price_data() { IMPORTER_BACKENDS(); }
  void price() {
    OPEN_BACKEND();
    exec(QStringLiteral(
        "INSERT INTO Customers (CustNo,CustName,CustReference2) VALUES (1234567,'Pell','ABCDE')"));
    // Only MySQL gets a procedure. On the other database the same calls must fall back to the
    // default price.
    const bool server = gDatabaseFormat == dfMySQL;
    if (server) {
      exec(QStringLiteral("CREATE TABLE PriceCalls (Ref VARCHAR(10),No INT,Part VARCHAR(30),"
                          "Price DECIMAL(19,4))"));
      exec(QStringLiteral("CREATE PROCEDURE Custom_RetrievePellworthRepairPartPrice(IN r "
                          "VARCHAR(3), IN n INT, IN p VARCHAR(30), IN d DECIMAL(19,4)) BEGIN "
                          "INSERT INTO PriceCalls VALUES (r,n,p,d); SELECT 9.876; END"));
    }
    // Off by default: the importer's own price.
    QCOMPARE(mod35Modules2::RetrievePellworthRepairPartPrice(QStringLiteral("O'RING-12"),
                                                             money(12.5), 1234567),
             money(12.5));
    // Has to come after the check with the switch off, and it stays on for the rest of the
    // function.
    mod35Security::SaveGlobalSetting(QStringLiteral("UseCustomRepairPartPrice"), rt::Variant(true));
    // The procedure's 9.876 comes back rounded to two decimals, 9.88.
    QCOMPARE(mod35Modules2::RetrievePellworthRepairPartPrice(QStringLiteral("O'RING-12"),
                                                             money(12.5), 1234567),
             money(server ? 9.88 : 12.5));
    // No such customer: the default price.
    QCOMPARE(mod35Modules2::RetrievePellworthRepairPartPrice(QStringLiteral("X"), money(3), 7),
             money(3));
    if (server) {
      ado::Recordset rs =
          gShopConnection.OpenReadOnly(QStringLiteral("SELECT Ref,No,Part,Price FROM PriceCalls"));
      // One row means that neither the call with the switch off nor the one for the unknown
      // customer 7 reached the procedure.
      QCOMPARE(rs.RecordCount(), 1);
      // The reference ABCDE was cut to ABC, customer 1234567 was sent as 234567, and the part
      // number lost its apostrophe.
      QCOMPARE(rt::TextOf(rs.value(0)) + QLatin1Char('|') + QString::number(rt::CLng(rs.value(1))) +
                   QLatin1Char('|') + rt::TextOf(rs.value(2)) + QLatin1Char('|') +
                   QString::number(rt::CDbl(rs.value(3))),
               QStringLiteral("ABC|234567|ORING-12|12.5"));
    }
  }

  // The price goes into the call with "." whatever the region, and a
  // backslash cannot end a text on MySQL.
  void callText_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("call");
    // In the C++ literal "\\" is one backslash, so this database gets it unchanged.
    QTest::newRow("access") << QStringLiteral("access")
                            << QStringLiteral("Custom_RetrievePellworthRepairPartPrice 'ABC', "
                                              "234567, 'ORING-12\\', 12.50");
    // MySQL reads a backslash as an escape, so a single one would take the closing quote into the
    // text. It is doubled, which makes four in the literal.
    QTest::newRow("mysql") << QStringLiteral("mysql")
                           << QStringLiteral("CALL Custom_RetrievePellworthRepairPartPrice('ABC', "
                                             "234567, 'ORING-12\\\\', 12.50)");
  }
  void callText() {
    OPEN_BACKEND();
    QFETCH(QString, call);
    QCOMPARE(mod35Modules2::RepairPartPriceCall(QStringLiteral("A'BC"), 1234567,
                                                QStringLiteral("O'RING-12\\"), money(12.5)),
             call);
  }
};

MDR_TEST(tst_RepairPartPrice)
#include "tst_RepairPartPrice.moc"
