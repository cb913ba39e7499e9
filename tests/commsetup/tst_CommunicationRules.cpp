// The rules of the communication setup's pages: what a gateway choice shows
// and sets, the fax and SMS methods, the test buttons, the proxy address,
// stored values brought into range, and the texts of the SMS test.
#include "commsetup/CommunicationRules.h"
#include "mdrtest.h"

#include <QTest>

using namespace commsetup;

namespace {
// Keeps the order of the entries but drops their codes, so a test that uses it has to check the
// selected code separately.
QStringList texts(const QList<CodeItem> &items) {
  QStringList out;
  for (const CodeItem &i : items) {
    out << i.text;
  }
  return out;
}
} // namespace

// Needs no shop database and no window: the rules take plain values and return what a page should
// show, so each test only compares results.
class tst_CommunicationRules : public QObject {
  Q_OBJECT
private slots:
  // position, selected SSL code (-1 none), provider list text, write access
  // -> frames, server entry, SSL entries and selection, port, locks.
  void gateway_data() {
    QTest::addColumn<int>("position");
    // The table cannot hold a missing value, so -1 stands for it and gateway() turns it into an
    // empty optional.
    QTest::addColumn<int>("ssl");
    QTest::addColumn<QString>("listText");
    QTest::addColumn<bool>("write");
    QTest::addColumn<QString>("frames"); // "SMTP", "MAPI" or ""
    QTest::addColumn<QString>("server"); // the server copied from the list, "" for the text box
    QTest::addColumn<QStringList>("sslItems");
    QTest::addColumn<int>("sslCode");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("locks"); // s ssl list, a auth box, p port enabled
    const QStringList all{"None", "SSL", "TLS"};
    // For this row and the MAPI row gateway() returns before it looks at the columns after
    // "frames"; their values only fill the table.
    QTest::newRow("none") << 0 << 1 << "" << true << ""
                          << "" << QStringList() << 0 << 25 << "";
    QTest::newRow("MAPI") << 1 << 1 << "" << true << "MAPI"
                          << "" << QStringList() << 0 << 25 << "";
    // The port follows the SSL code in all the SMTP rows: 0 gives 25, 1 gives 465 and 2 gives 587.
    QTest::newRow("SMTP keeps SSL") << 2 << 1 << "" << true << "SMTP"
                                    << "" << all << 1 << 465 << "sap";
    // With nothing selected the first entry of the list is taken, here None with code 0 and so
    // port 25.
    QTest::newRow("SMTP, none selected") << 2 << -1 << "" << true << "SMTP"
                                         << "" << all << 0 << 25 << "sap";
    // Without write access the controls are locked, but the selection and its port are still
    // worked out, so the page shows TLS and 587.
    QTest::newRow("SMTP read-only") << 2 << 2 << "" << false << "SMTP"
                                    << "" << all << 2 << 587 << "";
    // This list has no None entry, so code 0 cannot be kept and the first entry, SSL, takes its
    // place together with port 465. Only the SSL list stays open to the user.
    QTest::newRow("Gmail from None")
        << 3 << 0 << "" << true << "SMTP"
        << "smtp.gmail.com" << QStringList{"SSL", "TLS"} << 1 << 465 << "s";
    QTest::newRow("Gmail keeps TLS")
        << 3 << 2 << "" << true << "SMTP"
        << "smtp.gmail.com" << QStringList{"SSL", "TLS"} << 2 << 587 << "s";
    // A host already chosen from the provider's list survives the rule; the default host is set
    // only when the list text is not one of its entries.
    QTest::newRow("Gmail keeps the alternate host")
        << 3 << -1 << "smtp.googlemail.com" << true << "SMTP"
        << "smtp.googlemail.com" << QStringList{"SSL", "TLS"} << 1 << 465 << "s";
    // The list text is compared with regard to case, so this spelling counts as unknown and the
    // default host replaces it.
    QTest::newRow("Gmail, host differs in case")
        << 3 << 1 << "SMTP.googlemail.com" << true << "SMTP"
        << "smtp.gmail.com" << QStringList{"SSL", "TLS"} << 1 << 465 << "s";
    // Write access is given, yet no lock letter is expected: with TLS as the single entry there is
    // nothing to choose, so the SSL list is locked too.
    QTest::newRow("Hotmail") << 4 << 0 << "" << true << "SMTP"
                             << "smtp.live.com" << QStringList{"TLS"} << 2 << 587 << "";
  }
  void gateway() {
    QFETCH(int, position);
    QFETCH(int, ssl);
    QFETCH(QString, listText);
    QFETCH(bool, write);
    QFETCH(QString, frames);
    QFETCH(QString, server);
    QFETCH(QStringList, sslItems);
    QFETCH(int, sslCode);
    QFETCH(int, port);
    QFETCH(QString, locks);
    const auto g =
        GatewayRule(position, ssl < 0 ? std::nullopt : std::optional<int>(ssl), listText, write);
    // An unknown position gives an empty optional, so this check has to come before the first use
    // of g.
    QVERIFY(g);
    QCOMPARE(g->showSMTP, frames == QLatin1String("SMTP"));
    QCOMPARE(g->showMAPI, frames == QLatin1String("MAPI"));
    if (!g->showSMTP) {
      QVERIFY(!g->rebuildSSL); // nothing inside the frames changes
      return;
    }
    // The server list and the text box exclude each other: a provider with fixed hosts shows the
    // list, plain SMTP the box.
    QCOMPARE(g->showServerList, !server.isEmpty());
    QCOMPARE(g->showServerText, server.isEmpty());
    QCOMPARE(g->serverListSelection, server);
    QCOMPARE(texts(g->sslItems), sslItems);
    QCOMPARE(g->sslCode, sslCode);
    QCOMPARE(g->port, port);
    QCOMPARE(g->sslEnabled, locks.contains(QLatin1Char('s')));
    QCOMPARE(g->authEnabled, locks.contains(QLatin1Char('a')));
    QCOMPARE(g->portEnabled, locks.contains(QLatin1Char('p')));
    // Only positions 2 to 4 get here. The providers at 3 and 4 dictate the authentication box,
    // while plain SMTP at 2 returns no value for it.
    QCOMPARE(g->authChecked.has_value(), position >= 3);
  }

  // The known positions are 0 to 4. A combo box without a selection reports -1, so that value has
  // to be harmless as well.
  void otherGatewayPositionChangesNothing() {
    QVERIFY(!GatewayRule(5, 0, QString(), true));
    QVERIFY(!GatewayRule(-1, 0, QString(), true));
  }

  void faxAndSmsMethods() {
    const FaxMethodLayout none = FaxMethodRule(0);
    QVERIFY(!none.internetEnabled && !none.showGatewayList && !none.runGatewayRule);
    // Both methods force gateway 1, which is the MAPI position in gateway_data(). The list is
    // shown but locked, and the gateway rule must still run to switch the frames.
    for (int mapiOnly : {2, 3}) {
      const FaxMethodLayout f = FaxMethodRule(mapiOnly);
      QCOMPARE(f.forcedGateway, std::optional<int>(1));
      QVERIFY(!f.gatewayListEnabled && f.showGatewayList && f.runGatewayRule);
    }
    const FaxMethodLayout efax = FaxMethodRule(5);
    QVERIFY(efax.gatewayListEnabled && !efax.forcedGateway);
    // A method's code is not its position in the list: code 10 sits at position 8. Stored codes
    // therefore have to go through PositionOfCode, which answers 0 for 7 here and for 3 in the SMS
    // list.
    QCOMPARE(FaxMethodItems().at(PositionOfCode(FaxMethodItems(), 10)).text,
             QStringLiteral("Protus MyFax Internet Fax Service (via e-mail)"));
    QCOMPARE(PositionOfCode(FaxMethodItems(), 10), 8);
    QCOMPARE(PositionOfCode(FaxMethodItems(), 7), 0);
    QCOMPARE(PositionOfCode(SMSMethodItems(), 3), 0);

    QVERIFY(!SMSMethodRule(0).showAccount);
    QVERIFY(SMSMethodRule(1).showGatewayList && SMSMethodRule(1).showAccount);
    QVERIFY(!SMSMethodRule(2).showGatewayList && SMSMethodRule(2).runGatewayRule);
    // An unknown method is marked by known, not by an empty optional as in GatewayRule.
    QVERIFY(!SMSMethodRule(9).known);
  }

  // The button needs all four fields. The first three must be more than blanks, and the phone
  // number must contain at least one digit, so "( ) -" is not enough.
  void testButtons_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("network");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("all given") << "u"
                               << "p"
                               << "1"
                               << "(555) 123-4567" << true;
    QTest::newRow("one digit is enough") << "u"
                                         << "p"
                                         << "1"
                                         << "- 5 -" << true;
    QTest::newRow("separators only") << "u"
                                     << "p"
                                     << "1"
                                     << "( ) -" << false;
    QTest::newRow("blank user") << "  "
                                << "p"
                                << "1"
                                << "5" << false;
    QTest::newRow("blank password") << "u"
                                    << " "
                                    << "1"
                                    << "5" << false;
    QTest::newRow("blank network ID") << "u"
                                      << "p"
                                      << ""
                                      << "5" << false;
  }
  void testButtons() {
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, network);
    QFETCH(QString, phone);
    QFETCH(bool, enabled);
    QCOMPARE(SMSTestEnabled(user, password, network, phone), enabled);
    // These two checks do not depend on the data row and simply run again with each. Server and
    // address must both be more than blanks.
    QVERIFY(SMTPTestEnabled(QStringLiteral(" mail "), QStringLiteral("a@b")));
    QVERIFY(!SMTPTestEnabled(QStringLiteral("mail"), QStringLiteral("  ")));
  }

  // Everything but digits and dots is dropped first, and the rest must be four numbers up to 255
  // without leading zeros. The kept text is compared for refused addresses too.
  void proxyAddress_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("four numbers") << "10.0.0.1"
                                  << "10.0.0.1" << true;
    QTest::newRow("three numbers") << "10.0.0"
                                   << "10.0.0" << false;
    QTest::newRow("above 255") << "10.0.0.256"
                               << "10.0.0.256" << false;
    QTest::newRow("leading zero") << "10.0.01.1"
                                  << "10.0.01.1" << false;
    // Of the letters and the dot only "." is left, which is not an address.
    QTest::newRow("host name") << "proxy.local"
                               << "." << false;
    // Nothing is left, and an empty address is accepted.
    QTest::newRow("letters only") << "proxy"
                                  << "" << true;
    // Dropping the colon joins the last number and the port: 1 and 8080 become 18080, which is
    // above 255.
    QTest::newRow("with a port") << "10.0.0.1:8080"
                                 << "10.0.0.18080" << false;
  }
  void proxyAddress() {
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QFETCH(bool, accepted);
    const ProxyCheck c = CheckProxyAddress(typed);
    QCOMPARE(c.address, kept);
    QCOMPARE(c.accepted, accepted);
  }

  // A stored value outside its list or box never keeps the window from
  // opening: it shows the first entry or the nearest number.
  void storedValuesInRange() {
    // A position outside the list falls back to the first entry, not to the nearest one: 9 in a
    // list of five gives 0, while 4 is the last valid position. Numbers below go to the nearest
    // limit instead.
    QCOMPARE(ListPosition(9, 5), 0);
    QCOMPARE(ListPosition(-1, 3), 0);
    QCOMPARE(ListPosition(4, 5), 4);
    QCOMPARE(ClampToRange(70000, 0, 65535), 65535);
    QCOMPARE(ClampToRange(-5, 0, 65535), 0);
    QCOMPARE(ClampToRange(587, 0, 65535), 587);
    QCOMPARE(SortedPrinterNames({"b-laser", "Alpha", "alpha 2"}),
             QStringList({"Alpha", "alpha 2", "b-laser"}));
  }

  void saveChecks() {
    const QStringList start{"a@x", "b@x", "c@x", "d@x"};
    // The current texts are trimmed before the comparison and the starting ones are not, so blanks
    // typed around an unchanged address do not count as a change.
    QVERIFY(!ReplyAddressesChanged(start, {"a@x", " b@x ", "c@x", "d@x"}));
    QVERIFY(ReplyAddressesChanged(start, {"a@x", "b@x", "c@y", "d@x"}));
    // Shown with blanks when the window opened: changed, though untouched.
    QVERIFY(ReplyAddressesChanged({" a@x ", "b", "c", "d"}, {" a@x ", "b", "c", "d"}));
    // Both folders are trimmed and then compared with regard to case. Two empty folders are equal
    // as well but must not conflict, since neither is set.
    QVERIFY(FolderPairConflicts(QStringLiteral(" /tmp/p "), QStringLiteral("/tmp/p")));
    QVERIFY(!FolderPairConflicts(QStringLiteral("/tmp/P"), QStringLiteral("/tmp/p")));
    QVERIFY(!FolderPairConflicts(QString(), QString()));
    QVERIFY(!FolderPairConflicts(QStringLiteral("/tmp/p"), QString()));
  }

  // The number is reduced to its digits first. The "1" is put in front only when exactly ten are
  // left, so a number that already has it is not given a second one, and 9 digits or none stay as
  // they are.
  void testNumber_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("prefix");
    QTest::addColumn<QString>("number");
    QTest::newRow("10 digits, prefix") << "(555) 123-4567" << true << "15551234567";
    QTest::newRow("10 digits, no prefix") << "(555) 123-4567" << false << "5551234567";
    QTest::newRow("11 digits") << "1 555 123 4567" << true << "15551234567";
    QTest::newRow("9 digits") << "555 123 456" << true << "555123456";
    QTest::newRow("no digits") << "--" << true << "";
  }
  void testNumber() {
    QFETCH(QString, typed);
    QFETCH(bool, prefix);
    QFETCH(QString, number);
    QCOMPARE(PrepareTestNumber(typed, prefix), number);
  }

  void smsTransport() {
    QCOMPARE(SMSGatewayChannel(0), 0);
    QCOMPARE(SMSGatewayChannel(3), 2);
    // The first argument decides when it is 1, whatever the second is. With 0 the second one
    // decides, and only its value 1 means MAPI; with 3 the second is not heeded, as the last check
    // shows.
    QVERIFY(SMSTransportIsMAPI(1, 2));
    QVERIFY(SMSTransportIsMAPI(0, 1));
    for (int email : {0, 2, 3, 4}) {
      QVERIFY(!SMSTransportIsMAPI(0, email));
    }
    QVERIFY(!SMSTransportIsMAPI(3, 1));
  }

  // The network ID as typed, the rest trimmed; no "from:" line for a blank
  // sender; an empty line between "to:" and the message lines.
  void gatewayEmailBody() {
    const QString body = SMSGatewayEmailBody(QStringLiteral(" 3301 "), QStringLiteral("   "),
                                             QStringLiteral(" user "), QStringLiteral(" pw "),
                                             QStringLiteral("15551234567"), SMSTestText(1));
    QVERIFY(body.startsWith(QStringLiteral("api_id: 3301 \r\nuser:user\r\npassword:pw\r\nmo:1\r\n"
                                           "to:15551234567\r\n\r\n")));
    QVERIFY(!body.contains(QStringLiteral("from:")));
    // This data line holds 40 characters and ends right after the C: the message is cut by length,
    // not at a blank, and goes on in the next line.
    QVERIFY(body.contains(QStringLiteral("\r\ndata:This is a test SMS sent by Mendora via C\r\n")));
    // The line breaks on both sides show that the trimmed sender stands on a line of its own.
    QVERIFY(SMSGatewayEmailBody(QStringLiteral("1"), QStringLiteral(" Shop "), QString(), QString(),
                                QString(), QStringLiteral("x"))
                .contains(QStringLiteral("\r\nfrom:Shop\r\n")));
    QVERIFY(SMSTestText(2).contains(QStringLiteral("via Clickatell HTTP")));
  }
};

MDR_TEST(tst_CommunicationRules)
#include "tst_CommunicationRules.moc"
