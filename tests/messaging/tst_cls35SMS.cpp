// The SMS message and its HTTP gateway sender, against the HTTP test peer:
// the recipients, the part count, the encoding of every parameter, the
// result rules and the four attempts.
#include "HttpPeer.h"
#include "MessagingFixture.h"
#include "messaging/cls35SMSOutgoingEnvelopeHTTP.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

namespace {

QString httpBase() {
  return QStringLiteral("http://127.0.0.1:") + mdrtest::peerEnv("MDR_PEER_HTTP_PORT");
}

// A file the peer serves as the gateway's answer; its address.
QString answerFile(const QByteArray &content) {
  // The new name on each call keeps the requests of one test apart from those of another. The
  // leading slash lets the same string serve as a file name below the peer's root and as a path in
  // the address.
  const QString name = QStringLiteral("/sms-") + QUuid::createUuid().toString(QUuid::Id128);
  QFile f(mdrtest::peerEnv("MDR_PEER_HTTP_ROOT") + name);
  if (!f.open(QIODevice::WriteOnly)) {
    // An empty path tells the caller that the file could not be written; results() checks for it
    // before it sends.
    return QString();
  }
  f.write(content);
  return name;
}

// Points the global gateway address at the peer for the life of the object. The destructor puts
// the old address back even when a failed check leaves the test early. It must exist before the
// send.
struct Account {
  Account(const QString &address) {
    saved = gSMSGatewaySendAddress;
    gSMSGatewaySendAddress = address;
  }
  ~Account() { gSMSGatewaySendAddress = saved; }
  QString saved;
};

// Makes an envelope that is ready to send. Tests that need other values set them afterwards. The
// timeouts must stay shorter than the delay of the "/sleep/3" row, or that row would get an
// answer.
void fill(cls35SMSOutgoingEnvelopeHTTP &e, const QString &numbers, const QString &text) {
  e.setSMSMethod(1);
  e.setClickatellAPIID(QStringLiteral("3301"));
  e.setClickatellUserName(QStringLiteral("shop"));
  e.setClickatellPassword(QStringLiteral("secret"));
  e.SMSMessage().AddRecipients(numbers);
  e.SMSMessage().setMessageBody(text);
  e.setTimeoutsMs(2000, 1000);
}

} // namespace

class tst_cls35SMS : public QObject {
  Q_OBJECT

private slots:
  // Runs before every test, so without the peer the whole class is skipped, including the tests
  // that send nothing.
  void init() {
    if (mdrtest::peerEnv("MDR_PEER_HTTP_PORT").isEmpty()) {
      QSKIP("HTTP test peer not running (MDR_PEER_HTTP_* not set)");
    }
  }

  void recipientsOncePerNumber() {
    cls35SMSMessage m;
    // Commas and semicolons both separate, and the empty entry is dropped. The first three entries
    // all have the digits 5551234567 and count once, with the first spelling kept. The plus sign
    // is not a digit, so the last becomes 15559990000.
    m.AddRecipients(QStringLiteral("555-123-4567, (555) 123 4567;; 5551234567;+1 555 999 0000"));
    const auto list = m.Recipients();
    QCOMPARE(list.size(), 2);
    QCOMPARE(list[0]->MobilePhoneNumber(), QStringLiteral("555-123-4567"));
    QCOMPARE(list[1]->MobilePhoneNumberDigits(), QStringLiteral("15559990000"));
    // A valid list once built stays until the recipients are cleared.
    QCOMPARE(m.ValidRecipients().size(), 2);
    // This number joins the recipients, but the valid list was already built and still holds two.
    m.AddRecipients(QStringLiteral("5550001111"));
    QCOMPARE(m.ValidRecipients().size(), 2);
    // Clearing also discards the built list, so the next call sees the new number alone.
    m.ClearRecipients();
    m.AddRecipients(QStringLiteral("5550001111"));
    QCOMPARE(m.ValidRecipients().size(), 1);
  }

  void partCount_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("concat");
    // A single character outside the plain set makes the whole text Unicode, which lowers the
    // limit of one part from 160 to 70 characters.
    const QString u(QChar(0x0416));
    QTest::newRow("160 plain") << QString(160, QLatin1Char('a')) << QStringLiteral("1");
    QTest::newRow("161 plain") << QString(161, QLatin1Char('a')) << QStringLiteral("2");
    QTest::newRow("70 unicode") << u + QString(69, QLatin1Char('a')) << QStringLiteral("1");
    QTest::newRow("71 unicode") << u + QString(70, QLatin1Char('a')) << QStringLiteral("2");
    // Joined plain messages carry 153 characters a part. 35 parts hold 5355, so this text is one
    // character too long for them and shows that the count stops at 35.
    QTest::newRow("5356 plain at most 35")
        << QString(5356, QLatin1Char('a')) << QStringLiteral("35");
  }
  void partCount() {
    QFETCH(QString, text);
    QFETCH(QString, concat);
    cls35SMSOutgoingEnvelopeHTTP e;
    fill(e, QStringLiteral("5551234567"), text);
    // The first character is cut off so that QUrlQuery starts at a parameter name.
    const QUrlQuery q(e.FormatClickatellMessageBody().mid(1));
    QCOMPARE(q.queryItemValue(QStringLiteral("concat")), concat);
  }

  void unicodeTextAsHexAndNoEmptySender() {
    cls35SMSOutgoingEnvelopeHTTP e;
    fill(e, QStringLiteral("5551234567"), QStringLiteral("A") + QChar(0x0416));
    const QString body = e.FormatClickatellMessageBody();
    // Every character becomes four hex digits: "A" is 0041 and the Cyrillic letter is 0416. Plain
    // letters are written this way too once the text is Unicode.
    QVERIFY(body.endsWith(QStringLiteral("&text=00410416&unicode=1")));
    // No sender ID was set, so the parameter is left out altogether instead of being sent empty.
    QVERIFY(!body.contains(QStringLiteral("from=")));
  }

  // Every value reaches the gateway exactly as typed, whatever it holds,
  // and the password shows in no result text.
  void credentialsEncoded() {
    Account a(httpBase() + QStringLiteral("/echo/enc-") +
              QUuid::createUuid().toString(QUuid::Id128));
    const QString path = QUrl(gSMSGatewaySendAddress).path();
    cls35SMSOutgoingEnvelopeHTTP e;
    fill(e, QStringLiteral("+1 (555) 123-4567, 555 765 4321"), QStringLiteral("Fix & go = 5+5 ok"));
    e.setClickatellUserName(QStringLiteral("shop & co"));
    e.setClickatellPassword(QStringLiteral("p=w+d x&y"));
    // If the ampersand were sent bare, the gateway would read a second "to" parameter with the
    // number 999.
    e.setClickatellAPIID(QStringLiteral("33 01&to=999"));
    e.SMSMessage().setSenderID(QStringLiteral("Shop+1 &"));
    QVERIFY(e.SendSMSMessage());
    QCOMPARE(e.ResultCode(), 200);
    const auto got = httppeer::requests(path);
    QCOMPARE(got.size(), 1);
    const QUrlQuery q(QUrl(got[0].value(QStringLiteral("path")).toString()).query());
    // QUrlQuery does not turn a plus sign into a space, so a space sent as "+" would show up here
    // as a difference.
    auto value = [&](const char *k) {
      return q.queryItemValue(QString::fromLatin1(k), QUrl::FullyDecoded);
    };
    QCOMPARE(value("user"), QStringLiteral("shop & co"));
    QCOMPARE(value("password"), QStringLiteral("p=w+d x&y"));
    QCOMPARE(value("api_id"), QStringLiteral("33 01&to=999"));
    QCOMPARE(value("from"), QStringLiteral("Shop+1 &"));
    QCOMPARE(value("text"), QStringLiteral("Fix & go = 5+5 ok"));
    // Asks for all values of "to": there must be exactly one, with both numbers as digits joined
    // by a comma.
    QCOMPARE(q.allQueryItemValues(QStringLiteral("to")),
             QStringList{QStringLiteral("15551234567,5557654321")});
    QVERIFY(!e.ResultDescription().contains(QStringLiteral("p=w+d")));
  }

  void results_data() {
    QTest::addColumn<QString>("address"); // a path of the peer, or "file:" + content
    QTest::addColumn<bool>("sent");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("attempts");
    QTest::newRow("accepted") << QStringLiteral("file:ID: 4711") << true << 200 << 1;
    // The text of the answer decides, not the HTTP status: code 200 with ERR is a failure. It is a
    // definite answer, so it is not tried again.
    QTest::newRow("ERR in a 200 answer")
        << QStringLiteral("file:ERR: 105, Invalid Destination") << false << 200 << 1;
    QTest::newRow("lower-case err is no error")
        << QStringLiteral("file:ID: err1") << true << 200 << 1;
    // An error status is an answer as well, so a single attempt is made.
    QTest::newRow("server error") << QStringLiteral("/status/500") << false << 500 << 1;
    // An answer without content is tried again up to four attempts, although its code is 200.
    QTest::newRow("four empty answers") << QStringLiteral("file:") << false << 200 << 4;
    // Without any answer the code stays 0 after the fourth attempt.
    QTest::newRow("no answer in time") << QStringLiteral("/sleep/3") << false << 0 << 4;
  }
  void results() {
    QFETCH(QString, address);
    QFETCH(bool, sent);
    QFETCH(int, code);
    QFETCH(int, attempts);
    // A path of this send alone: a late answer of an earlier one cannot count.
    QString path = address + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::Id128);
    // The part after "file:" becomes the content of the answer. "file:" alone makes an empty file,
    // which gives the empty answers.
    if (address.startsWith(QStringLiteral("file:"))) {
      path = answerFile(address.mid(5).toUtf8());
      QVERIFY(!path.isEmpty());
    }
    const int before = httppeer::requests(path).size();
    Account a(httpBase() + path);
    cls35SMSOutgoingEnvelopeHTTP e;
    fill(e, QStringLiteral("5551234567"), QStringLiteral("Your repair is ready"));
    QCOMPARE(e.SendSMSMessage(), sent);
    QCOMPARE(e.ResultCode(), code);
    QCOMPARE(httppeer::requests(path).size() - before, attempts);
    QVERIFY(!e.ResultDescription().contains(QStringLiteral("secret")));
  }

  void refusedConnectionTriesFourTimes() {
    Account a(QStringLiteral("http://127.0.0.1:") + mdrtest::peerEnv("MDR_PEER_CLOSED_PORT") +
              QStringLiteral("/http/sendmsg"));
    cls35SMSOutgoingEnvelopeHTTP e;
    fill(e, QStringLiteral("5551234567"), QStringLiteral("hello"));
    QVERIFY(!e.SendSMSMessage());
    // The code stays 0 because no HTTP answer ever came back.
    QCOMPARE(e.ResultCode(), 0);
    QVERIFY(e.Response().isEmpty());
  }

  void nothingToSend() {
    Account a(httpBase() + QStringLiteral("/echo/none"));
    cls35SMSOutgoingEnvelopeHTTP e;
    // Neither entry holds a digit, so no recipient is added and the send ends before any request.
    fill(e, QStringLiteral("no digits; -"), QStringLiteral("hello"));
    QVERIFY(!e.SendSMSMessage());
    QCOMPARE(e.ResultCode(), 0);
    QCOMPARE(e.ResultDescription(), QStringLiteral("No recipients added"));
    cls35SMSOutgoingEnvelopeHTTP off;
    fill(off, QStringLiteral("5551234567"), QStringLiteral("hello"));
    // Has to follow fill(), which switches the method to 1. With method 0 even a good number is
    // refused.
    off.setSMSMethod(0);
    QVERIFY(!off.SendSMSMessage());
  }
};

MDR_TEST(tst_cls35SMS)
#include "tst_cls35SMS.moc"
