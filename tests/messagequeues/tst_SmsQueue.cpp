// The SMS message queue: the cutting into parts, the gateway e-mails read
// back from the SMTP peer, the HTTP gateway on the HTTP peer, and a gateway
// that fails or does not answer, which keeps the message queued.
#include "HttpPeer.h"
#include "QueueFixture.h"
#include "app/mod35Scheduler.h"
#include "core/RegionalProvider.h"
#include "core/mod35Unicode.h"
#include "messagequeues/MessageQueueFrame.h"
#include "messagequeues/SmsQueueChannel.h"
#include "messaging/mod35Comm.h"
#include "platform/mail/MapiControls.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

using namespace queuetest;
using printtest::kOrder;

namespace {

// Queues a message with status 1 for the current session and returns its key. The key is read as
// the largest in the table, which holds as long as nothing else inserts between the two
// statements.
qint32 addSms(const QString &phone, const QString &body, qint32 roNo = kOrder) {
  gShopConnection.Execute(
      QStringLiteral("INSERT INTO SMSQueue (QueStatus,QueRONo,QueLanguage,SessionID,QueSMSPhone,"
                     "QueSMSBody) VALUES (1,") +
      QString::number(roNo) + QStringLiteral(",'',") + QString::number(gSessionID) +
      QLatin1Char(',') + literal(phone) + QLatin1Char(',') + literal(body) + QLatin1Char(')'));
  ado::Recordset rs =
      gShopConnection.OpenReadOnly(QStringLiteral("SELECT MAX(QueKey) FROM SMSQueue"));
  return rt::CLng(rs.value(0));
}

// Returns -1 when the row is gone, which is how the tests see that the queue has finished with a
// message; 1 means that it is still queued.
int smsStatus(qint32 key) {
  ado::Recordset rs = gShopConnection.OpenReadOnly(
      QStringLiteral("SELECT QueStatus FROM SMSQueue WHERE QueKey=") + QString::number(key));
  return rs.Eof() ? -1 : rt::CLng(rs.value(0));
}

// Joins message and details with a bar, so that a test can search both at once or cut the message
// off again at the first bar.
QStringList logLines() {
  QStringList out;
  ado::Recordset rs = gShopConnection.OpenReadOnly(
      QStringLiteral("SELECT LogMessage,LogDetails FROM VavarazoRozezuvLog ORDER BY LogKey"));
  for (; !rs.Eof(); rs.MoveNext()) {
    out << rt::TextOf(rs.value(0)) + QStringLiteral("|") + rt::TextOf(rs.value(1));
  }
  return out;
}

// The bodies of the gateway e-mails in the peer's mailbox that hold the token.
QStringList gatewayMails(const QString &token) {
  QStringList out;
  QDir d(mdrtest::peerEnv("MDR_PEER_SMTP_MAILDIR") + QStringLiteral("/new"));
  // Sorting by time gives the newest first, so it is reversed to read the mails from the oldest
  // on.
  for (const QString &f : d.entryList(QDir::Files, QDir::Time | QDir::Reversed)) {
    QFile file(d.filePath(f));
    mdr::mail::ParsedMail p;
    // The mailbox can hold mails of other tests. A file counts when it opens, parses and carries
    // the token, and is passed over otherwise.
    if (file.open(QIODevice::ReadOnly) && mdr::mail::parseMail(file.readAll(), p) &&
        p.bodyText.contains(token)) {
      // Line ends as the parser gives them.
      out << p.bodyText.trimmed().replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    }
  }
  return out;
}

} // namespace

// Runs the whole SMS queue through ProcessSMSQueue and checks what reached the gateway, what
// became of the row, and what was logged and noted on the order. Each test that uses the queue
// calls open first, then chooses e-mail or HTTP as the sending method, adds its messages and
// starts the run. The gateway settings are globals, so changes meant for one test are put back or
// set again by open.
class tst_SmsQueue : public QObject {
  Q_OBJECT

  rt::ScopedRegionalProvider regional_{QStringLiteral("en-US")};
  printtest::Shop shop_;
  HookHost host_;

  // Returns false when the HTTP peer or the shop is not available. The caller does the skipping,
  // because QSKIP leaves just the function it stands in.
  bool open() {
    QString skip;
    if (mdrtest::peerEnv("MDR_PEER_HTTP_PORT").isEmpty() || !openShop(shop_, dfAccess, &skip)) {
      return false;
    }
    gShopConnection.Execute(QStringLiteral("DELETE FROM SMSQueue"));
    gSMSNetworkID = QStringLiteral("3301");
    gSMSUserName = QStringLiteral("shop");
    // Holds characters with a meaning in a URL (&, =, + and a space), so a value that is not
    // encoded properly arrives changed. The tests also search the log for a piece of it.
    gSMSPassword = QStringLiteral("pa&ss=w+rd 1");
    gSMSSenderID.clear();
    gSMSEmailMethod = 0;
    // For the e-mail gateway this puts a 1 before a ten-digit number: 555-123-4567 becomes
    // 15551234567. The numbers expected by the HTTP test have no such 1.
    gSMSAuto1Prefix = true;
    return true;
  }

private slots:
  void init() { setProcessHost(&host_); }
  // The host is a member of this object, so the process must stop pointing to it; that is done
  // before the shop is closed.
  void cleanup() {
    setProcessHost(nullptr);
    shop_.close();
  }

  void cutting_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("sizes");
    const QString word9 = QStringLiteral("abcdefgh ");
    const QString u(QChar(0x0416));
    QTest::newRow("160 in one part") << QString(160, QLatin1Char('a')) << QList<int>{160};
    // 161 characters with a space at 150: cut there.
    QTest::newRow("161 at the last space")
        << QString(150, QLatin1Char('a')) + QLatin1Char(' ') + QString(10, QLatin1Char('b'))
        << QList<int>{150, 10};
    // One Cyrillic letter and ten words of nine characters make 91, or 90 once trimmed. The last
    // space within the limit of 70 is at 63, so the first part has 63 characters. The space is
    // dropped, and the remaining three words have 26.
    QTest::newRow("unicode at most 70") << u + word9.repeated(10) << QList<int>{63, 26};
    // With no space to cut at, the first part takes the full 160 characters and leaves 40.
    QTest::newRow("no space is cut hard") << QString(200, QLatin1Char('x')) << QList<int>{160, 40};
  }
  void cutting() {
    QFETCH(QString, text);
    QFETCH(QList<int>, sizes);
    // A single character outside the plain set lowers the limit for the whole text from 160 to 70.
    const int length = mod35Unicode::IsUnicodeText(text) ? 70 : 160;
    QList<int> got;
    QString rest = text.trimmed();
    // NextPart shortens the rest with each call. The bound of ten parts ends the loop, and fails
    // the comparison, if it should ever stop doing so.
    while (!rest.isEmpty() && got.size() < 10) {
      got << messagequeue::SmsQueueChannel::NextPart(rest, length).size();
    }
    QCOMPARE(got, sizes);
  }

  // Two numbers and two parts: four e-mails, each the header, the number
  // and the part, part 1 to both numbers before part 2.
  void gatewayByEmail() {
    if (!open()) {
      QSKIP("SMTP or HTTP test peer not running");
    }
    gSMSMethod = mod35Comm::smsByEmail;
    mod35Security::SaveGlobalSetting(QStringLiteral("StatusSMSLog"), rt::Variant(true));
    const QString t = token();
    // The cut falls on the space after the 150 letters, so part 2 is exactly the token. That lets
    // the test find the mails of part 2 and work out their full text.
    const QString text = QString(150, QLatin1Char('a')) + QLatin1Char(' ') + t;
    const qint32 key = addSms(QStringLiteral("555-123-4567; +44 20 7946 0000"), text);
    QVERIFY(mod35MessageQueues::ProcessSMSQueue());
    QCOMPARE(smsStatus(key), -1);

    const QString header =
        messagequeue::SmsQueueChannel::GatewayHeader(mod35Comm::LocationSMSSenderID(kOrder));
    // The expected mails are built with the same header function the channel offers, so its fixed
    // pieces are checked by themselves first. In a mail body the password stands as it is, without
    // URL encoding.
    QVERIFY(header.startsWith(QStringLiteral("api_id:3301\r\n")));
    QVERIFY(header.endsWith(QStringLiteral("user:shop\r\npassword:pa&ss=w+rd 1\r\nmo:1\r\nto:")));
    QStringList sending;
    for (const QString &l : logLines()) {
      if (l.startsWith(QLatin1String("Sending message 1 of 1 from SMS message queue to "))) {
        // Cuts off the details at the bar and takes the last word of the message, which is the
        // number sent to.
        sending << l.section(QLatin1Char('|'), 0, 0).section(QLatin1Char(' '), -1);
      }
    }
    // The number with a plus sign keeps its own country code and gets no 1; the plus and the
    // blanks are removed.
    QCOMPARE(sending, QStringList({QStringLiteral("15551234567"), QStringLiteral("442079460000"),
                                   QStringLiteral("15551234567"), QStringLiteral("442079460000")}));
    const QStringList mails = gatewayMails(t);
    // Four mails were sent, but the token stands in part 2 alone, so one mail for each of the two
    // numbers is found.
    QCOMPARE(mails.size(), 2);
    // gatewayMails returns bare line feeds, so the expected text needs the same change before the
    // two can be equal.
    auto lf = [](QString s) { return s.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); };
    // Compared as sets, because mails that arrive close together have no sure order in the
    // mailbox.
    QCOMPARE(QSet<QString>(mails.begin(), mails.end()),
             QSet<QString>(
                 {lf(header + QStringLiteral("15551234567") + mod35Comm::FormatSMSText(t, 1)),
                  lf(header + QStringLiteral("442079460000") + mod35Comm::FormatSMSText(t, 1))}));
    // The note keeps the phone field as it was entered, not the cleaned numbers that were sent to.
    QVERIFY(notesOf(kOrder).endsWith(QStringLiteral(" - SMS message sent to: 555-123-4567; "
                                                    "+44 20 7946 0000")));
  }

  // E-mail method 1: one message per number to the gateway's address,
  // through the local mail submission with the SMS channel's own profile.
  void gatewayByLocalSubmission() {
    if (!open()) {
      QSKIP("SMTP or HTTP test peer not running");
    }
    const QString outbox = QDir(shop_.folder).filePath(QStringLiteral("outbox"));
    QDir().mkpath(outbox);
    const QString script = QDir(shop_.folder).filePath(QStringLiteral("submit"));
    QFile sf(script);
    QVERIFY(sf.open(QIODevice::WriteOnly));
    // Stands in for the mail program: it copies its input to a file named after its own process
    // ID, so each submission leaves a separate file.
    sf.write("#!/bin/sh\ncat > \"" + outbox.toUtf8() + "/$$.eml\"\n");
    sf.close();
    // The script is started as a program, so it needs the right to execute as well as to read.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString previous = mdr::mail::MAPISession::submissionProgram();
    mdr::mail::MAPISession::setSubmissionProgram(script);
    gSMSMethod = mod35Comm::smsByEmail;
    gSMSEmailMethod = 1;
    gSMSMAPIProfile = QStringLiteral("sms-profile");
    const qint32 key =
        addSms(QStringLiteral("555-123-4567; 555 765 4321"), QStringLiteral("Ready"));
    // The result is kept and checked later. A failed QVERIFY here would leave the function before
    // the submission program is put back and the session signed off.
    const bool ok = mod35MessageQueues::ProcessSMSQueue();
    mdr::mail::MAPISession::setSubmissionProgram(previous);
    processHost().mapiSession().SignOff();
    QVERIFY(ok);
    QCOMPARE(smsStatus(key), -1);
    QStringList bodies;
    for (const QString &f : QDir(outbox).entryList(QDir::Files)) {
      QFile file(QDir(outbox).filePath(f));
      mdr::mail::ParsedMail mail;
      QVERIFY(file.open(QIODevice::ReadOnly) && mdr::mail::parseMail(file.readAll(), mail));
      QVERIFY(mail.raw.contains("To: " + gSMSGatewayEmailAddress.toUtf8()));
      // Takes what follows the first "to:" in the body up to the end of that line, whether the
      // line ends in a carriage return or a line feed.
      bodies << mail.bodyText.section(QStringLiteral("to:"), 1)
                    .section(QLatin1Char('\r'), 0, 0)
                    .section(QLatin1Char('\n'), 0, 0);
    }
    // The file names come from process IDs, which say nothing about the order of sending, so the
    // numbers are sorted before the comparison.
    bodies.sort();
    QCOMPARE(bodies, QStringList({QStringLiteral("15551234567"), QStringLiteral("15557654321")}));
    QVERIFY(logLines()
                .join(QLatin1Char('\n'))
                .contains(QStringLiteral("Connecting to MAPI account sms-profile")));
  }

  // Each part once with all numbers of its own row; the values encoded.
  void gatewayByHttp() {
    if (!open()) {
      QSKIP("SMTP or HTTP test peer not running");
    }
    gSMSMethod = mod35Comm::smsByHttp;
    gSMSSenderID = QStringLiteral("Shop & Co");
    // The token makes the path unique, so the requests read back from the peer are those of this
    // test.
    const QString path = QStringLiteral("/echo/") + token();
    gSMSGatewaySendAddress =
        QStringLiteral("http://127.0.0.1:") + mdrtest::peerEnv("MDR_PEER_HTTP_PORT") + path;
    const qint32 a = addSms(QStringLiteral("555-123-4567; 555 765 4321"), QStringLiteral("Ready"));
    const qint32 b = addSms(QStringLiteral("555 000 1111"), QStringLiteral("Done & paid"));
    QVERIFY(mod35MessageQueues::ProcessSMSQueue());
    QCOMPARE(smsStatus(a), -1);
    QCOMPARE(smsStatus(b), -1);
    const auto got = httppeer::requests(path);
    // Three numbers in two rows make two requests: the first row's numbers share one, joined by a
    // comma, and do not leak into the second.
    QCOMPARE(got.size(), 2);
    QStringList to, text;
    for (const auto &r : got) {
      const QUrlQuery q(QUrl(r.value(QStringLiteral("path")).toString()).query());
      to << q.queryItemValue(QStringLiteral("to"), QUrl::FullyDecoded);
      text << q.queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded);
      // Without encoding, the & would end the password after "pa". QUrlQuery does not read a plus
      // as a space, so the blank has to arrive as %20 to compare equal.
      QCOMPARE(q.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded), gSMSPassword);
      QCOMPARE(q.queryItemValue(QStringLiteral("from"), QUrl::FullyDecoded), gSMSSenderID);
    }
    QCOMPARE(to,
             QStringList({QStringLiteral("5551234567,5557654321"), QStringLiteral("5550001111")}));
    QCOMPARE(text, QStringList({QStringLiteral("Ready"), QStringLiteral("Done & paid")}));
  }

  // A gateway that fails or does not answer sends nothing and notes
  // nothing: the row stays queued, and the password shows in no log line.
  void gatewayFailureKeepsRow_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("error");
    QTest::newRow("server error") << QStringLiteral("/status/500") << QStringLiteral("500: ");
    // When no HTTP answer comes in time there is no status code, and the error text starts with 0
    // in its place.
    QTest::newRow("no answer") << QStringLiteral("/sleep/5") << QStringLiteral("0: ");
  }
  void gatewayFailureKeepsRow() {
    QFETCH(QString, path);
    QFETCH(QString, error);
    if (!open()) {
      QSKIP("SMTP or HTTP test peer not running");
    }
    gSMSMethod = mod35Comm::smsByHttp;
    mod35Security::SaveGlobalSetting(QStringLiteral("StatusSMSLog"), rt::Variant(true));
    gSMSGatewaySendAddress =
        QStringLiteral("http://127.0.0.1:") + mdrtest::peerEnv("MDR_PEER_HTTP_PORT") + path;
    // The limits are in milliseconds and far below the usual ones, so the row without an answer
    // fails quickly. They are static and would apply to later tests, which is why larger ones are
    // set after the run.
    messagequeue::SmsQueueChannel::setGatewayTimeoutsMs(1000, 500);
    const qint32 key = addSms(QStringLiteral("5551234567"), QStringLiteral("Ready"));
    // A failing gateway makes the run itself report failure, unlike the server that asks to try
    // again later in greylistedGatewayMailWaits.
    QVERIFY(!mod35MessageQueues::ProcessSMSQueue());
    messagequeue::SmsQueueChannel::setGatewayTimeoutsMs(15000, 30000);
    QCOMPARE(smsStatus(key), 1);
    QVERIFY(notesOf(kOrder).isEmpty());
    const QString all = logLines().join(QLatin1Char('\n'));
    QVERIFY(all.contains(QStringLiteral("The message was NOT sent successfully via SMS text "
                                        "message.\r\n\r\nError: \r\n") +
                         error));
    // The password is looked for both as entered and as it stands in the request URL, where the
    // plus is %2B, since an error text could quote either.
    QVERIFY(!all.contains(QStringLiteral("w+rd")));
    QVERIFY(!all.contains(QStringLiteral("w%2Brd")));
  }

  // A gateway's mail server that asks to try again later fails nothing:
  // the message waits, with the server's reply as the warning's headline
  // and no critical line (no error action), and the password stays out.
  void greylistedGatewayMailWaits() {
    if (!open()) {
      QSKIP("SMTP or HTTP test peer not running");
    }
    gSMSMethod = mod35Comm::smsByEmail;
    const QString gateway = gSMSGatewayEmailAddress;
    // The peer answers this recipient with a temporary refusal. The usual address is put back
    // right after the run, before a check can leave the function.
    gSMSGatewayEmailAddress = QStringLiteral("greylisted-gateway@sms.example");
    const qint32 key = addSms(QStringLiteral("5551234567"), QStringLiteral("Ready ") + token());
    const bool ok = mod35MessageQueues::ProcessSMSQueue();
    gSMSGatewayEmailAddress = gateway;
    // The run counts as successful although nothing was delivered: a 450 reply is temporary in
    // SMTP, so the row keeps status 1 for a later run.
    QVERIFY(ok);
    QCOMPARE(smsStatus(key), 1);
    const QString all = logLines().join(QLatin1Char('\n'));
    QVERIFY2(all.contains(QStringLiteral("Warning: The server asked to try message 1 of 1 again "
                                         "later: 450 4.7.1 ")),
             qPrintable(all));
    QVERIFY(!all.contains(QStringLiteral("Critical")));
    // The message is counted as processed and as waiting at the same time, so the two numbers in
    // this line overlap.
    QVERIFY(all.contains(QStringLiteral("1 SMS message processed; 1 waits in the SMS message queue "
                                        "to be tried again")));
    QVERIFY(!all.contains(QStringLiteral("w+rd")));
  }

  void noUsableNumber() {
    if (!open()) {
      QSKIP("SMTP or HTTP test peer not running");
    }
    gSMSMethod = mod35Comm::smsByHttp;
    mod35Security::SaveGlobalSetting(QStringLiteral("StatusSMSLog"), rt::Variant(true));
    // Two entries, neither with a digit, so no number is left to send to. Waiting would not help
    // such a message: it leaves the queue, the run succeeds, and the log says why nothing was
    // sent.
    const qint32 key = addSms(QStringLiteral("none; -"), QStringLiteral("Ready"));
    QVERIFY(mod35MessageQueues::ProcessSMSQueue());
    QCOMPARE(smsStatus(key), -1);
    QVERIFY(logLines()
                .join(QLatin1Char('\n'))
                .contains(QStringLiteral("No SMS text message was sent because there was not a "
                                         "properly formatted mobile phone number.")));
    // The row is gone as after a real sending, so the missing note on the order is what shows that
    // the customer got nothing.
    QVERIFY(notesOf(kOrder).isEmpty());
  }
};

MDR_TEST(tst_SmsQueue)
#include "tst_SmsQueue.moc"
