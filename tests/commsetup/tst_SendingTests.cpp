// The sending tests against the real peers: the SMTP test reaching the SMTP
// peer (and a refused log-in, a closed port and an untrusted certificate
// reported as failed), the MAPI test through the local mail submission
// stand-in (a script that keeps what it is handed), and the SMS test by the
// gateway's HTTP interface on the HTTP peer and by its e-mail interface.
#include "CommSetupFixture.h"
#include "app/ProcessHost.h"
#include "commsetup/SendingTests.h"
#include "messagequeues/SmsQueueChannel.h"
#include "messaging/cls35SMSOutgoingEnvelopeHTTP.h"
#include "messaging/mod35Comm.h"
#include "platform/mail/MapiControls.h"
#include "platform/mail/MimeMessage.h"

#include <QTest>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

using namespace commsetup;
using commtest::requests;
using commtest::servedFile;
using commtest::token;

namespace {

// The messages the SMTP peer received for the recipient.
QList<mdr::mail::ParsedMail> received(const QString &recipient) {
  // Each file in the maildir's "new" folder is read again on every call, so the result holds
  // messages from earlier tests too. Callers put a token() in the address to pick out their own.
  // Files that cannot be opened or parsed are skipped.
  QList<mdr::mail::ParsedMail> out;
  QDir d(commtest::peer("MDR_PEER_SMTP_MAILDIR") + QStringLiteral("/new"));
  for (const QString &f : d.entryList(QDir::Files)) {
    QFile file(d.filePath(f));
    mdr::mail::ParsedMail p;
    // The order matters: p.raw is filled by parseMail, so the recipient is looked for last. The
    // search is for an X-RcptTo line in the raw text, not in the parsed To addresses.
    if (file.open(QIODevice::ReadOnly) && mdr::mail::parseMail(file.readAll(), p) &&
        p.raw.contains(("X-RcptTo: " + recipient).toUtf8())) {
      out << p;
    }
  }
  return out;
}

// The values of an SMTP frame aimed at the peer. The server is padded with spaces, so a test that
// passes also shows that it is trimmed. Log-in and sslType keep their defaults for the caller to
// change. An unset port variable would turn into 0, which is why callers skip first when it is
// empty.
ChannelValues peerSmtp(const QString &reply) {
  ChannelValues in;
  in.smtpServers = QStringLiteral(" 127.0.0.1 ");
  in.port = commtest::peer("MDR_PEER_SMTP_PORT").toInt();
  in.replyEmail = reply;
  return in;
}

// The local mail submission stand-in: a script that keeps each message.
struct Submission {
  // previous holds the program that was set before this object, for the destructor to put back.
  QString outbox, previous;
  // Gives each object its own directory named by token(), so messages() counts from zero. Creating
  // the outbox also creates the parent directory that the script is written to.
  Submission() {
    const QString dir = QDir(mdrtest::scratchDir()).filePath(token());
    outbox = dir + QStringLiteral("/outbox");
    QDir().mkpath(outbox);
    const QString script = dir + QStringLiteral("/submit");
    QFile sf(script);
    sf.open(QIODevice::WriteOnly);
    // The shell replaces $$ with its process id, so two runs of the script write two files and the
    // number of files is the number of messages handed over.
    sf.write("#!/bin/sh\ncat > \"" + outbox.toUtf8() + "/$$.eml\"\n");
    // Closed before the script is used, so that its whole text has been written out; the execute
    // permission set next is what lets it be started as a program.
    sf.close();
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Read before the new program is set, otherwise the script itself would be remembered as the
    // previous one.
    previous = mdr::mail::MAPISession::submissionProgram();
    mdr::mail::MAPISession::setSubmissionProgram(script);
  }
  // The submission program is a static setting shared by the whole process. Restoring it in the
  // destructor also covers a test that a failed QVERIFY or QCOMPARE leaves early.
  ~Submission() { mdr::mail::MAPISession::setSubmissionProgram(previous); }
  // Reads the outbox afresh at each call, so a test can ask again after a second send and compare
  // the counts.
  QList<mdr::mail::ParsedMail> messages() const {
    QList<mdr::mail::ParsedMail> out;
    for (const QString &f : QDir(outbox).entryList(QDir::Files)) {
      QFile file(QDir(outbox).filePath(f));
      mdr::mail::ParsedMail p;
      if (file.open(QIODevice::ReadOnly) && mdr::mail::parseMail(file.readAll(), p)) {
        out << p;
      }
    }
    return out;
  }
};

} // namespace

// The tests fill the input values as a page would, call RunSMTPTest, RunMAPITest or RunSMSTest,
// and compare the report's passed flag, text and style. They then look at what the peer or the
// script received, so a report is not believed on its word alone. The gateway addresses are
// globals that single tests overwrite; initTestCase keeps their first values and cleanup puts them
// back.
class tst_SendingTests : public QObject {
  Q_OBJECT
  QString savedGatewayAddress_, savedGatewayEmail_;

private slots:
  // Runs once, before the first test. The business name is set here because the SMTP test expects
  // it as the sender's name.
  void initTestCase() {
    gBusinessName = QStringLiteral("Northside Repair Centre");
    savedGatewayAddress_ = gSMSGatewaySendAddress;
    savedGatewayEmail_ = gSMSGatewayEmailAddress;
  }
  // Qt Test calls this after every test function and every data row, also after a failed one, so
  // neither a changed gateway address nor an open mail session reaches the next test.
  void cleanup() {
    gSMSGatewaySendAddress = savedGatewayAddress_;
    gSMSGatewayEmailAddress = savedGatewayEmail_;
    processHost().mapiSession().SignOff();
  }

  // From the trimmed reply address to the address as typed; the frame's
  // log-in only when its box is ticked.
  void smtpTestReachesThePeer() {
    if (commtest::peer("MDR_PEER_SMTP_PORT").isEmpty()) {
      QSKIP("SMTP test peer not running");
    }
    const QString to = token() + QStringLiteral("@shop.example");
    // The spaces around the address are part of the check: the message is looked up below by the
    // bare address, and its sender must equal it too.
    ChannelValues in = peerSmtp(QStringLiteral("  ") + to + QStringLiteral(" "));
    in.userName = QStringLiteral("ignored");
    in.password = QStringLiteral("ignored");
    const TestReport r = RunSMTPTest(in);
    QVERIFY2(r.passed, qPrintable(r.text));
    QCOMPARE(r.text, QStringLiteral("The SMTP server settings PASSED testing."));
    QCOMPARE(r.style, int(modMsgBox::vbInformation));
    const auto got = received(to);
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].subject, QStringLiteral("Mendora SMTP E-mail Test"));
    QCOMPARE(got[0].fromAddr, to);
    QCOMPARE(got[0].fromName, gBusinessName);
    QVERIFY(got[0].bodyText.contains(QStringLiteral("This is a test e-mail sent by Mendora.")));

    // With the right log-in it passes too.
    in.authentication = true;
    // This second run sends to the same address again, so it has to come after the check that
    // exactly one message arrived.
    in.userName = commtest::peer("MDR_PEER_SMTP_USER");
    in.password = commtest::peer("MDR_PEER_SMTP_PASSWORD");
    QVERIFY(RunSMTPTest(in).passed);
  }

  // code is the number passed to SMTPErrorText to build the expected report. A closed port and a
  // refused certificate share 9, while a refused log-in has its own, 24.
  void smtpFailures_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("code");
    QTest::newRow("refused log-in") << "login" << 24;
    QTest::newRow("closed port") << "port" << 9;
    QTest::newRow("untrusted certificate") << "tls" << 9;
  }
  void smtpFailures() {
    QFETCH(QString, what);
    QFETCH(int, code);
    if (commtest::peer("MDR_PEER_SMTP_PORT").isEmpty()) {
      QSKIP("SMTP test peer not running");
    }
    const QString to = token() + QStringLiteral("@shop.example");
    ChannelValues in = peerSmtp(to);
    if (what == QLatin1String("login")) {
      in.authentication = true;
      in.userName = commtest::peer("MDR_PEER_SMTP_USER");
      // The user name is the right one, so only the password can be the cause of the refusal.
      in.password = QStringLiteral("wrong");
    } else if (what == QLatin1String("port")) {
      in.port = commtest::peer("MDR_PEER_CLOSED_PORT").toInt();
    } else {
      in.sslType = 2; // STARTTLS to a self-signed certificate
    }
    const TestReport r = RunSMTPTest(in);
    QVERIFY(!r.passed);
    QCOMPARE(r.style, int(modMsgBox::vbExclamation));
    QCOMPARE(r.text, SMTPFailedText(mod35Comm::SMTPErrorText(code)));
    // The address is new for each row, so an empty list shows that this attempt delivered nothing,
    // whatever earlier tests left in the maildir.
    QVERIFY(received(to).isEmpty());
  }

  // Through the submission stand-in: passed only when a message was handed
  // on; without any address nothing can be sent, and that is no pass.
  void mapiTest() {
    Submission submission;
    const QString to = token() + QStringLiteral("@shop.example");
    TestReport r = RunMAPITest(QStringLiteral("Shop"), to);
    QVERIFY2(r.passed, qPrintable(r.text));
    QCOMPARE(r.text, QStringLiteral("The MAPI settings PASSED testing."));
    auto sent = submission.messages();
    QCOMPARE(sent.size(), 1);
    // value(0) gives an empty address when the list has no entry, so a message without a recipient
    // fails the comparison instead of reading past the end.
    QCOMPARE(sent[0].to.value(0).address, to);
    QCOMPARE(sent[0].subject, QStringLiteral("Mendora MAPI E-mail Test"));
    // A session number of 0 after the run shows that the test signed off again; the failing run
    // below must do so too.
    QCOMPARE(processHost().mapiSession().SessionID(), 0);

    r = RunMAPITest(QStringLiteral("Shop"), QString());
    QVERIFY(!r.passed);
    QVERIFY(!r.text.contains(QStringLiteral("PASSED")));
    QCOMPARE(r.style, int(modMsgBox::vbExclamation));
    // Still the one message of the first run: the run without an address handed nothing on.
    QCOMPARE(submission.messages().size(), 1);
    QCOMPARE(processHost().mapiSession().SessionID(), 0);
  }

  // An address the mail system cannot resolve: the removal notice, then the
  // failure (not silence).
  void mapiUnresolvableRecipientFails() {
    // The script is in place and would accept a message, so the empty outbox at the end shows that
    // the address stopped it and not the submission.
    Submission submission;
    commtest::Boxes boxes;
    const TestReport r = RunMAPITest(QStringLiteral("Shop"), QStringLiteral("not an address"));
    QVERIFY(!r.passed);
    QVERIFY(r.text.startsWith(QStringLiteral("The MAPI server settings FAILED testing.")));
    QVERIFY(r.text.contains(QStringLiteral("32014")));
    // Exactly one box is expected, the removal notice; the failure itself comes back in the report
    // and is not shown in a second box.
    QCOMPARE(boxes.texts.size(), 1);
    QVERIFY(boxes.texts[0].contains(QStringLiteral("was removed")));
    QVERIFY(submission.messages().isEmpty());
    QCOMPARE(processHost().mapiSession().SessionID(), 0);
  }

  void mapiWithoutSubmissionProgramFails() {
    const QString previous = mdr::mail::MAPISession::submissionProgram();
    mdr::mail::MAPISession::setSubmissionProgram(QStringLiteral("/nonexistent/sendmail"));
    const TestReport r = RunMAPITest(QStringLiteral("Shop"), QStringLiteral("a@shop.example"));
    // Put back before the checks, because a failing QVERIFY returns at once and no Submission
    // object restores the program here.
    mdr::mail::MAPISession::setSubmissionProgram(previous);
    QVERIFY(!r.passed);
    QVERIFY(r.text.contains(QStringLiteral("32003 - ")));
  }

  // The order of choice by page: page 0 takes the typed address, trimmed, ahead of the location's.
  // Page 1 passes over the typed one and takes the location's. Page 2, with no location address,
  // falls back to the last argument.
  void recipientOfTheMapiTest() {
    QCOMPARE(MAPITestRecipient(0, QStringLiteral(" box@x "), QStringLiteral("loc@x"),
                               QStringLiteral("reg@x")),
             QStringLiteral("box@x"));
    // The fax and SMS pages never read the e-mail page's box.
    QCOMPARE(MAPITestRecipient(1, QStringLiteral("box@x"), QStringLiteral("loc@x"),
                               QStringLiteral("reg@x")),
             QStringLiteral("loc@x"));
    QCOMPARE(MAPITestRecipient(2, QString(), QString(), QStringLiteral("reg@x")),
             QStringLiteral("reg@x"));
  }

  // Both answers arrive over a working connection; the text alone decides, "ID:" for a pass and
  // "ERR:" for a failure.
  void smsTestOverHttp_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("passed");
    QTest::addColumn<int>("style");
    QTest::newRow("accepted") << QByteArray("ID: 8c1e2f") << true << int(modMsgBox::vbInformation);
    QTest::newRow("gateway error")
        << QByteArray("ERR: 001, Authentication failed") << false << int(modMsgBox::vbExclamation);
  }
  void smsTestOverHttp() {
    QFETCH(QByteArray, answer);
    QFETCH(bool, passed);
    QFETCH(int, style);
    if (commtest::peer("MDR_PEER_HTTP_PORT").isEmpty()) {
      QSKIP("HTTP test peer not running");
    }
    // servedFile makes the HTTP peer give this answer under the returned path, and the same path
    // later finds the recorded request.
    const QString path = servedFile(QStringLiteral("sendmsg"), answer);
    gSMSGatewaySendAddress =
        QStringLiteral("http://127.0.0.1:") + commtest::peer("MDR_PEER_HTTP_PORT") + path;
    SMSTestInput in;
    // Followed through: "(555) 123-4567" loses its punctuation and becomes 5551234567, and
    // auto1Prefix puts a 1 in front, giving the 15551234567 expected in the "to" parameter.
    in.testPhone = QStringLiteral("(555) 123-4567");
    in.auto1Prefix = true;
    in.smsMethod = mod35Comm::smsByHttp;
    in.networkID = QStringLiteral("3301");
    in.userName = QStringLiteral("shop");
    // The & and = would split the query if sent as they are: the password would arrive as "pa",
    // followed by a separate parameter "ss". The comparison below holds only when both are
    // percent-encoded.
    in.password = QStringLiteral("pa&ss=word");
    in.senderID = QStringLiteral(" Shop ");
    const TestReport r = RunSMSTest(in);
    QCOMPARE(r.passed, passed);
    QCOMPARE(r.style, style);
    QVERIFY(r.text.contains(QString::fromLatin1(answer)));
    if (passed) {
      QVERIFY(r.text.startsWith(
          QStringLiteral("The test SMS text message was successfully sent via HTTP.\r\nMessage ")));
    } else {
      QVERIFY(r.text.startsWith(QStringLiteral("The test message was NOT sent")));
    }
    const auto got = requests(path);
    // One request for either answer: an error from the gateway does not lead to a second try.
    QCOMPARE(got.size(), 1);
    const QUrlQuery q(QUrl(got[0].value(QStringLiteral("path")).toString()).query());
    QCOMPARE(q.queryItemValue(QStringLiteral("to"), QUrl::FullyDecoded),
             QStringLiteral("15551234567"));
    QCOMPARE(q.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded), in.password);
    QCOMPARE(q.queryItemValue(QStringLiteral("from"), QUrl::FullyDecoded), QStringLiteral("Shop"));
    // QUrlQuery does not turn a plus sign into a space, so this also requires the spaces to be
    // sent percent-encoded.
    QCOMPARE(q.queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded),
             QStringLiteral("This is a test SMS sent by Mendora via Clickatell HTTP. You may "
                            "delete this message."));
  }

  void smsTestHttpFailures() {
    if (commtest::peer("MDR_PEER_HTTP_PORT").isEmpty()) {
      QSKIP("HTTP test peer not running");
    }
    gSMSGatewaySendAddress = QStringLiteral("http://127.0.0.1:") +
                             commtest::peer("MDR_PEER_HTTP_PORT") + QStringLiteral("/status/500");
    SMSTestInput in;
    in.testPhone = QStringLiteral("5551234567");
    in.smsMethod = mod35Comm::smsByHttp;
    in.networkID = in.userName = in.password = QStringLiteral("x");
    TestReport r = RunSMSTest(in);
    QVERIFY(!r.passed);
    // A failed HTTP exchange is reported as critical, unlike the gateway's own "ERR:" answer,
    // which gets the exclamation style.
    QCOMPARE(r.style, int(modMsgBox::vbCritical));
    QVERIFY(
        r.text.startsWith(QStringLiteral("Unknown Error connecting to SMS Server\r\n\r\n500: ")));

    // No digit is left of "--", so there is no recipient. The address still leads to the 500 page,
    // yet the report carries number 0 and its own reason, not the server's status.
    in.testPhone = QStringLiteral("--");
    r = RunSMSTest(in);
    QVERIFY(!r.passed);
    QCOMPARE(r.text,
             QStringLiteral("Unknown Error connecting to SMS Server\r\n\r\n0: No recipients "
                            "added"));
  }

  // The gateway e-mail through the mail submission: passed only when the
  // message was handed on.
  void smsTestByMapi_data() {
    QTest::addColumn<QString>("gatewayAddress");
    QTest::addColumn<bool>("submissionWorks");
    QTest::addColumn<bool>("passed");
    QTest::newRow("handed on") << "sms@gateway.example" << true << true;
    QTest::newRow("no gateway address") << "" << true << false;
    QTest::newRow("submission refuses it") << "sms@gateway.example" << false << false;
  }
  void smsTestByMapi() {
    QFETCH(QString, gatewayAddress);
    QFETCH(bool, submissionWorks);
    QFETCH(bool, passed);
    Submission submission;
    if (!submissionWorks) {
      const QString script = QDir(mdrtest::scratchDir()).filePath(token() + QStringLiteral(".sh"));
      QFile sf(script);
      QVERIFY(sf.open(QIODevice::WriteOnly));
      // Reads its whole input before it fails, so the sender can finish writing and the refusal
      // comes from the non-zero exit status, not from a broken pipe.
      sf.write("#!/bin/sh\ncat >/dev/null\necho 'queue full' >&2\nexit 75\n");
      sf.close();
      QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
      // Replaces the script that submission installed. No restore is needed here, since its
      // destructor puts back the program from before both.
      mdr::mail::MAPISession::setSubmissionProgram(script);
    }
    gSMSGatewayEmailAddress = gatewayAddress;
    SMSTestInput in;
    in.testPhone = QStringLiteral("5551234567");
    in.smsMethod = mod35Comm::smsByEmail;
    in.networkID = in.userName = in.password = QStringLiteral("x");
    in.smsEmailMethod = 1; // MAPI
    in.gateway.mapiProfile = QStringLiteral("Shop");
    const TestReport r = RunSMSTest(in);
    QCOMPARE(r.passed, passed);
    if (passed) {
      QCOMPARE(r.text, QStringLiteral("The test SMS text message was successfully sent via MAPI."));
      const auto sent = submission.messages();
      QCOMPARE(sent.size(), 1);
      QCOMPARE(sent[0].to.value(0).address, gatewayAddress);
      QVERIFY(sent[0].bodyText.contains(QStringLiteral("to:5551234567")));
    } else {
      QVERIFY(!r.text.contains(QStringLiteral("successfully")));
      QCOMPARE(r.style, int(modMsgBox::vbExclamation));
      // Empty in both failing rows: without a gateway address nothing is handed on, and the
      // refusing script stores nothing.
      QVERIFY(submission.messages().isEmpty());
    }
    QCOMPARE(processHost().mapiSession().SessionID(), 0);
  }

  // The gateway e-mail by SMTP: no subject, one recipient (the gateway's
  // address), the line format with an empty line after "to:".
  void smsTestByEmail() {
    if (commtest::peer("MDR_PEER_SMTP_PORT").isEmpty()) {
      QSKIP("SMTP test peer not running");
    }
    // The token makes the gateway's address unique, so received() finds only the message of this
    // run.
    gSMSGatewayEmailAddress = token() + QStringLiteral("@sms-gateway.example");
    SMSTestInput in;
    // The spaces are dropped and auto1Prefix is not set, so the body must carry 5551234567 without
    // a leading 1.
    in.testPhone = QStringLiteral("555 123 4567");
    in.smsMethod = mod35Comm::smsByEmail;
    in.networkID = QStringLiteral("3301");
    in.userName = QStringLiteral(" shop ");
    in.password = QStringLiteral(" gw ");
    in.smsEmailMethod = 2;
    // The address given here is the reply address of the frame; the recipient is the gateway's
    // address set above.
    in.gateway = peerSmtp(QStringLiteral("desk@shop.example"));
    const TestReport r = RunSMSTest(in);
    QVERIFY2(r.passed, qPrintable(r.text));
    QCOMPARE(r.text, QStringLiteral("The test SMS text message was successfully sent via SMTP."));
    const auto got = received(gSMSGatewayEmailAddress);
    QCOMPARE(got.size(), 1);
    QVERIFY(got[0].subject.isEmpty());
    // Line ends are brought to a plain newline first, so the comparison checks the order of the
    // lines and the empty one, not how the mail was transported.
    const QString body =
        QString(got[0].bodyText).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QVERIFY2(body.startsWith(QStringLiteral("api_id:3301\nuser:shop\npassword:gw\nmo:1\n"
                                            "to:5551234567\n\ndata:This is a test SMS")),
             qPrintable(body));
  }
};

// The class uses Q_OBJECT inside a source file, so the moc output has to be included after it.
MDR_TEST(tst_SendingTests)
#include "tst_SendingTests.moc"
