/*
 * Checks the courier lookups by code and the quoting that keeps a value inside its own item of a
 * connection string. Qt Test runs the slot ending in _data first, then calls the matching test
 * once for each row, which QFETCH reads by column name. Names and quoted values are compared
 * exactly, while addresses are checked by scheme and ending. No state is shared, so the tests can
 * run in any order.
 */
#include "database/ConnectionText.h"
#include "database/mod35Couriers.h"
#include "mdrtest.h"

#include <QUrl>
#include <QtTest>

class tst_mod35Couriers : public QObject {
  Q_OBJECT
private slots:
  void namesAndAddresses_data();
  void namesAndAddresses();
  void connectionValuesCannotAddItems_data();
  void connectionValuesCannotAddItems();
  void jetValuesRefuseSemicolons();
};

void tst_mod35Couriers::namesAndAddresses_data() {
  QTest::addColumn<int>("code");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("scheme"); // empty: no address
  QTest::addColumn<QString>("ending");
  QTest::newRow("0") << 0 << "None"
                     << ""
                     << "";
  QTest::newRow("1") << 1 << "ANC"
                     << "http"
                     << "/accounts/QuickTrack.aspx?consignment=";
  QTest::newRow("2") << 2 << "Canada Post"
                     << "https"
                     << "/emo/basicPin.do?action=query&trackingCode=PIN&trackingId=";
  QTest::newRow("6") << 6 << "FedEx"
                     << "http"
                     << "/Tracking?action=track&tracknumbers=";
  QTest::newRow("9") << 9 << "UPS"
                     << "http"
                     << "/WebTracking/track?track=yes&trackNums=";
  QTest::newRow("10") << 10 << "US Postal Service"
                      << "http"
                      << "/PTSInternetWeb/InterLabelInquiry.do?origTrackNum=";
  QTest::newRow("14")
      << 14 << "Interlink Express"
      << "http"
      << "/tracking/trackingSearch.do?search.searchType=1&search.consignmentNumber=";
  QTest::newRow("15") << 15 << "Unknown"
                      << ""
                      << "";
  // A negative code falls back to the same name as 15 and likewise has no address, so callers get
  // no error for it.
  QTest::newRow("-1") << -1 << "Unknown"
                      << ""
                      << "";
}

void tst_mod35Couriers::namesAndAddresses() {
  QFETCH(int, code);
  QFETCH(QString, name);
  QFETCH(QString, scheme);
  QFETCH(QString, ending);
  QCOMPARE(mod35Couriers::GetCourierName(code), name);
  const QString address = mod35Couriers::GetCourierTrackingURL(code);
  if (scheme.isEmpty()) {
    // QString equality treats null and empty alike, so either result passes.
    QCOMPARE(address, QString());
    return;
  }
  QVERIFY(address.endsWith(ending));
  // The tracking number is simply appended, so the address must stop right after its last "=":
  // "tracknumbers=" becomes "tracknumbers=1Z999".
  const QUrl url(address + "1Z999");
  QVERIFY(url.isValid());
  QCOMPARE(url.scheme(), scheme);
  QVERIFY(!url.host().isEmpty());
  QVERIFY(url.toString().endsWith(ending + "1Z999"));
}

void tst_mod35Couriers::connectionValuesCannotAddItems_data() {
  QTest::addColumn<QString>("value");
  QTest::addColumn<QString>("quoted");
  QTest::newRow("plain") << "shop_user"
                         << "shop_user";
  QTest::newRow("semicolon") << "pw;DATABASE=other"
                             << "{pw;DATABASE=other}";
  // The inner brace is doubled because a single one would end the quoted value at "a" and leave
  // ";c" to be read as a new item.
  QTest::newRow("closing brace") << "a}b;c"
                                 << "{a}}b;c}";
  // An opening brace is not doubled, but it forces quoting, since a value starting with one would
  // itself be read as quoted.
  QTest::newRow("opening brace") << "{x"
                                 << "{{x}";
  QTest::newRow("leading blank") << " pw"
                                 << "{ pw}";
  QTest::newRow("empty") << ""
                         << "";
}

void tst_mod35Couriers::connectionValuesCannotAddItems() {
  QFETCH(QString, value);
  QFETCH(QString, quoted);
  QCOMPARE(ConnectionText::odbcValue(value), quoted);
  QCOMPARE(ConnectionText::odbcItem("PWD", value), "PWD=" + quoted);
}

void tst_mod35Couriers::jetValuesRefuseSemicolons() {
  QString error;
  QCOMPARE(ConnectionText::jetConnectionText("C:/Shop/shop.kvq", "tbnQRV", &error),
           QString("PROVIDER=Microsoft.Jet.OLEDB.4.0;DATA SOURCE=C:/Shop/shop.kvq;Jet "
                   "OLEDB:Database Password=tbnQRV"));
  // Here a semicolon is refused rather than quoted: no text comes back and the reason goes into
  // error.
  QCOMPARE(ConnectionText::jetConnectionText("C:/Shop/shop.kvq", "x;Mode=Share Exclusive", &error),
           QString());
  QVERIFY(!error.isEmpty());
  QVERIFY(!ConnectionText::isJetValueAcceptable("a;b"));
}

MDR_TEST(tst_mod35Couriers)
#include "tst_mod35Couriers.moc"
