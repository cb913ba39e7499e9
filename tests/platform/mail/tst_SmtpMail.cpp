/*
 * Sends mail through the SMTP client and checks both what the client reports and what the servers
 * received. The simpler tests use one peer and read its Maildir; those on size limits, waiting or
 * refused recipients and kept sessions use a Postfix peer and are skipped when it is missing. The
 * classification tests need no server: they feed reply codes to the client's classifier. Messages
 * are told apart by a token in the subject, fixed for the first peer and taken from the clock for
 * Postfix, so that mail of earlier runs is not counted.
 */
#include "../../common/PostfixPeer.h"
#include "mdrtest.h"
#include "platform/mail/MimeMessage.h"
#include "platform/mail/SmtpMail.h"

#include <QtTest>

using namespace mdr::mail;
using Stage = SmtpMail::Stage;
using Reach = SmtpMail::Reach;
// Lets the test tables hold these enums, since addColumn and QFETCH pass their values through
// QVariant.
Q_DECLARE_METATYPE(SmtpMail::Stage)
Q_DECLARE_METATYPE(SmtpMail::Reach)

class tst_SmtpMail : public QObject {
  Q_OBJECT
  QString port, tlsPort, user, password, maildir, ca;
  QTemporaryDir tmp;

  // Fills in a complete message to the plain port without log-in; tests override single settings
  // afterwards. Recipients are added, not replaced, so an object used for several messages needs
  // newMessage() before this call.
  void setUp(SmtpMail &m, const QString &subject,
             const QString &to = QStringLiteral("customer@example.com")) {
    m.setCharset(QStringLiteral("ISO-8859-1"));
    m.setMailServer(QStringLiteral("127.0.0.1"));
    m.setPort(port.toInt());
    m.setFromName(QStringLiteral("Shop Front"));
    m.setFromAddr(QStringLiteral("shop@example.com"));
    // Reads the sender back, so it has to follow setFromAddr.
    m.setReplyTo(m.fromAddr());
    m.addRecipient(QString(), to, SmtpMail::To);
    m.setSubject(subject);
    m.setBodyText(QStringLiteral("Body"));
  }
  // The stored message whose subject holds the token.
  QByteArray stored(const QString &token) {
    // Compares the parsed subject, because a subject with characters such as ✓ is encoded in the
    // raw header. It looks once, without waiting, and gives an empty array when nothing matches,
    // which parseMail and the isEmpty checks then report.
    QDir d(maildir + "/new");
    for (const QString &f : d.entryList(QDir::Files)) {
      QFile file(d.filePath(f));
      file.open(QIODevice::ReadOnly);
      const QByteArray raw = file.readAll();
      ParsedMail p;
      if (parseMail(raw, p) && p.subject.contains(token)) {
        return raw;
      }
    }
    return QByteArray();
  }
  QString writeFile(const QString &name, const QByteArray &bytes) {
    QFile f(tmp.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    // The file is closed, and its bytes written out, when f goes out of scope on return, before
    // the caller attaches it.
    return f.fileName();
  }

private slots:
  void initTestCase() {
    port = mdrtest::peerEnv("MDR_PEER_SMTP_PORT");
    tlsPort = mdrtest::peerEnv("MDR_PEER_SMTPS_PORT");
    user = mdrtest::peerEnv("MDR_PEER_SMTP_USER");
    password = mdrtest::peerEnv("MDR_PEER_SMTP_PASSWORD");
    maildir = mdrtest::peerEnv("MDR_PEER_SMTP_MAILDIR");
    ca = mdrtest::peerEnv("MDR_PEER_TLS_CA");
    if (port.isEmpty() || maildir.isEmpty()) {
      QSKIP("SMTP test peer not running (MDR_PEER_SMTP_* not set; start scripts/peers-start)");
    }
  }

  void sendsAMessageWithAttachments() {
    QByteArray binary;
    // 10240 bytes, each value from 0 to 255 forty times. Zero bytes, line breaks and bytes above
    // 127 are all among them, so an attachment treated as text anywhere on the way would come back
    // changed.
    for (int i = 0; i < 256 * 40; ++i) {
      binary.append(char(i % 256));
    }
    const QString pdf = writeFile("RO 1001.pdf", binary);
    const QString csv = writeFile("parts.csv", "a;b\r\n1;2\r\n");

    SmtpMail m;
    m.setOptionFlags(32);
    m.setCharset(QStringLiteral("ISO-8859-1"));
    m.setMailServer(QStringLiteral("127.0.0.1"));
    m.setPort(port.toInt());
    m.setAuthMode(1);
    m.setUserName(user);
    m.setPassword(password);
    m.setFromName(QStringLiteral("Réparations Dupont"));
    m.setFromAddr(QStringLiteral("shop@example.com"));
    m.setReplyTo(m.fromAddr());
    m.addRecipient(QString(), QStringLiteral("to@example.com"), SmtpMail::To);
    m.addRecipient(QString(), QStringLiteral("cc@example.com"), SmtpMail::CC);
    m.addRecipient(QString(), QStringLiteral("hidden@example.com"), SmtpMail::BCC);
    m.setSubject(QStringLiteral("Reparación lista T1"));
    m.setBodyText(QStringLiteral("Votre appareil est prêt.\r\nMerci."));
    QCOMPARE(m.bodyText(), QStringLiteral("Votre appareil est prêt.\r\nMerci."));
    QCOMPARE(m.addAttachment(pdf, 0), 0);
    QCOMPARE(m.addAttachment(csv, 0), 0);
    qint64 lastSent = 0;
    connect(&m, &SmtpMail::progress, [&](qint64 sent, qint64) { lastSent = sent; });
    QCOMPARE(m.send(), 0);
    // The last progress report must equal the size of the whole message as sent, headers and
    // encoded attachments included, so a progress bar ends full.
    QCOMPARE(lastSent, qint64(m.lastMessage().size()));

    const QByteArray raw = stored("T1");
    QVERIFY(!raw.isEmpty());
    ParsedMail p;
    QVERIFY(parseMail(raw, p));
    QCOMPARE(p.fromAddr, QStringLiteral("shop@example.com"));
    QCOMPARE(p.fromName, QStringLiteral("Réparations Dupont"));
    QCOMPARE(p.subject, QStringLiteral("Reparación lista T1"));
    // The body comes back with plain line feeds, so the expected text is converted first. The CSV
    // attachment keeps its CRLF, because the data of an attachment has to survive byte for byte.
    QCOMPARE(p.bodyText.trimmed(),
             QStringLiteral("Votre appareil est prêt.\r\nMerci.").replace("\r\n", "\n"));
    QCOMPARE(p.to.size(), 1);
    QCOMPARE(p.cc.first().address, QStringLiteral("cc@example.com"));
    QVERIFY(raw.contains("charset=ISO-8859-1") || raw.contains("charset=iso-8859-1"));
    QVERIFY(raw.contains("Reply-To: shop@example.com"));
    // The blind copy reached the server but no header names it.
    QVERIFY(raw.contains("hidden@example.com"));
    QVERIFY(!raw.contains("Bcc:"));
    // The peer records the envelope in an X-RcptTo line, so the hidden address is found there
    // although the client put it in no header.
    QVERIFY(QRegularExpression("X-RcptTo:.*hidden@example.com")
                .match(QString::fromLatin1(raw))
                .hasMatch());
    QCOMPARE(p.attachments.size(), 2);
    QCOMPARE(p.attachments[0].filename, QStringLiteral("RO 1001.pdf"));
    QCOMPARE(p.attachments[0].contentType, QStringLiteral("application/pdf"));
    QCOMPARE(p.attachments[0].data, binary);
    QCOMPARE(p.attachments[1].data, QByteArray("a;b\r\n1;2\r\n"));
  }

  void htmlBodyAndUnicodeText() {
    SmtpMail m;
    // The ✓ is U+2713, beyond the 255 that ISO-8859-1 can hold. With the charset that setUp asks
    // for it would be lost, so the client has to use another one for this message, in the subject
    // as well as in the body.
    setUp(m, QStringLiteral("T2 ✓"));
    m.setBodyFormat(1);
    m.setBodyText(QStringLiteral("<p>Ready ✓</p>"));
    QCOMPARE(m.send(), 0);
    ParsedMail p;
    QVERIFY(parseMail(stored("T2"), p));
    QCOMPARE(p.htmlBody.trimmed(), QStringLiteral("<p>Ready ✓</p>"));
    QCOMPARE(p.subject, QStringLiteral("T2 ✓"));
  }

  void failuresGiveTheirCodes_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("code");
    QTest::newRow("wrong password") << "password" << 24;
    QTest::newRow("refused") << "refused" << 9;
    QTest::newRow("missing attachment") << "attachment" << 10;
    QTest::newRow("no server") << "noserver" << 15;
    QTest::newRow("certificate not trusted") << "tls" << 9;
  }
  void failuresGiveTheirCodes() {
    QFETCH(QString, what);
    SmtpMail m;
    SslObject ssl;
    setUp(m, QStringLiteral("F ") + what);
    if (what == "password") {
      m.setAuthMode(1);
      m.setUserName(user);
      m.setPassword(QStringLiteral("wrong"));
    } else if (what == "refused") {
      m.setPort(mdrtest::peerEnv("MDR_PEER_CLOSED_PORT").toInt());
    } else if (what == "attachment") {
      // The missing file is reported at once, and the send below must give the same 10: the
      // failure is remembered, and the message does not go out without its attachment.
      QCOMPARE(m.addAttachment(tmp.filePath("missing.pdf"), 0), 10);
    } else if (what == "noserver") {
      m.setMailServer(QString());
    } else if (what == "tls") {
      // No CA file is set, so the STARTTLS handshake on the plain port ends in 9, the same code as
      // a refused connection.
      m.setSSL(&ssl);
      m.setTLS(1);
    }
    QTEST(m.send(), "code");
    QVERIFY(!m.errorDesc().isEmpty());
    QVERIFY(!m.errorDesc().contains(password) || what != "password");
  }

  void serverListIsTriedInTurn() {
    SmtpMail m;
    setUp(m, QStringLiteral("T3"));
    // Servers are separated by semicolons. The first names its own port, where nothing listens;
    // the second has none and takes the one given to setPort.
    m.setMailServer(QStringLiteral("127.0.0.1:") + mdrtest::peerEnv("MDR_PEER_CLOSED_PORT") +
                    QStringLiteral(";127.0.0.1"));
    QCOMPARE(m.send(), 0);
    // The send succeeded, yet the text still tells which server failed, so a dead entry in the
    // list can be noticed.
    QVERIFY(m.errorDesc().contains(mdrtest::peerEnv("MDR_PEER_CLOSED_PORT")));
    QVERIFY(!stored("T3").isEmpty());
  }

  // Mode 1 is STARTTLS on the plain port; mode 0 with an ssl object encrypts from the first byte.
  // A certificate passes either by the CA file or by an exemption for exactly the host connected
  // to: one for mail.example.com does not help 127.0.0.1.
  void tlsIsVerifiedOrExemptForOneHost_data() {
    QTest::addColumn<int>("tlsMode");
    QTest::addColumn<QString>("caFile");
    QTest::addColumn<QString>("exempt");
    QTest::addColumn<int>("code");
    QTest::newRow("starttls trusted ca") << 1 << "ca"
                                         << "" << 0;
    QTest::newRow("starttls exempt host") << 1 << ""
                                          << "127.0.0.1" << 0;
    QTest::newRow("starttls other exempt") << 1 << ""
                                           << "mail.example.com" << 9;
    QTest::newRow("implicit trusted ca") << 0 << "ca"
                                         << "" << 0;
    QTest::newRow("implicit untrusted") << 0 << ""
                                        << "" << 9;
  }
  void tlsIsVerifiedOrExemptForOneHost() {
    QFETCH(int, tlsMode);
    QFETCH(QString, caFile);
    QFETCH(QString, exempt);
    SmtpMail m;
    setUp(m, QStringLiteral("T4"));
    SslObject ssl;
    // The table holds only a marker, "ca", which is replaced by the path here; an empty entry
    // leaves the connection without a CA file.
    ssl.setCaFile(caFile == "ca" ? ca : QString());
    ssl.setNoVerifyHost(exempt);
    m.setSSL(&ssl);
    m.setTLS(tlsMode);
    // Encryption from the start needs the port that expects it, so the plain one from setUp is
    // replaced.
    if (tlsMode == 0) {
      m.setPort(tlsPort.toInt());
    }
    QTEST(m.send(), "code");
  }
  // A refusal read by its code and the step it answers: the session's or
  // every message's ends the run, this message's alone counts for it; a 4xx
  // is to be tried later.
  void classifiesRepliesByCode_data() {
    QTest::addColumn<Stage>("stage");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("authSkipped");
    QTest::addColumn<int>("result");
    QTest::addColumn<Reach>("reach");
    QTest::addColumn<bool>("temporary");
    const Reach S = Reach::Session, M = Reach::Message;
    // At the greeting no message is in play yet, so each refusal concerns the session. The first
    // digit alone decides whether it is temporary: 554 is final, 421 is not, and the result is 5
    // for both.
    QTest::newRow("greeting 554") << Stage::Greeting << 554 << false << 5 << S << false;
    QTest::newRow("greeting 421 connection limit")
        << Stage::Greeting << 421 << false << 5 << S << true;
    QTest::newRow("EHLO 501") << Stage::Hello << 501 << false << 5 << S << false;
    QTest::newRow("STARTTLS 454") << Stage::StartTls << 454 << false << 9 << S << true;
    // Result 24 stands for a log-in that was refused, 25 for one that could not be made: 504 turns
    // down the mechanism, not the user. A 454 keeps 24 but is marked temporary.
    QTest::newRow("AUTH 535") << Stage::Auth << 535 << false << 24 << S << false;
    QTest::newRow("AUTH 504 mechanism") << Stage::Auth << 504 << false << 25 << S << false;
    QTest::newRow("AUTH 454 temporary") << Stage::Auth << 454 << false << 24 << S << true;
    // The flag says that a log-in was set up but skipped. It turns 530 from 24 into 25 here, and
    // in the 553 rows it moves the blame from the sender's address (7, this message) to the
    // session (25).
    QTest::newRow("MAIL 530 log-in skipped") << Stage::MailFrom << 530 << true << 25 << S << false;
    QTest::newRow("MAIL 530 no log-in set up")
        << Stage::MailFrom << 530 << false << 24 << S << false;
    QTest::newRow("MAIL 553 log-in skipped") << Stage::MailFrom << 553 << true << 25 << S << false;
    QTest::newRow("MAIL 553 sender") << Stage::MailFrom << 553 << false << 7 << M << false;
    QTest::newRow("MAIL 552 size") << Stage::MailFrom << 552 << false << 4 << M << false;
    QTest::newRow("MAIL 451") << Stage::MailFrom << 451 << false << 7 << M << true;
    // 421 means that the server is closing the connection, so it reaches the session even at MAIL,
    // where a 451 counts for this message alone.
    QTest::newRow("MAIL 421") << Stage::MailFrom << 421 << false << 18 << S << true;
    QTest::newRow("RCPT 550") << Stage::Recipient << 550 << false << 8 << M << false;
    QTest::newRow("RCPT 450 greylisting") << Stage::Recipient << 450 << false << 8 << M << true;
    // A demand for a log-in would meet the next message too, so at RCPT it ends the session,
    // unlike the refusals of one address above.
    QTest::newRow("RCPT 530") << Stage::Recipient << 530 << false << 24 << S << false;
    QTest::newRow("after DATA 554") << Stage::MessageEnd << 554 << false << 18 << M << false;
    QTest::newRow("after DATA 451") << Stage::MessageEnd << 451 << false << 18 << M << true;
    QTest::newRow("after DATA 552 size") << Stage::MessageEnd << 552 << false << 4 << M << false;
  }
  void classifiesRepliesByCode() {
    QFETCH(Stage, stage);
    QFETCH(int, code);
    QFETCH(bool, authSkipped);
    QFETCH(int, result);
    QFETCH(Reach, reach);
    QFETCH(bool, temporary);
    // No reply text is passed here, so these rows fix what the code alone leads to; the rows with
    // texts are in the next test.
    const SmtpMail::Refusal r = SmtpMail::classifyReply(stage, code, authSkipped);
    QCOMPARE(r.result, result);
    QCOMPARE(r.reach, reach);
    QCOMPARE(r.temporary, temporary);
  }

  // A reply that names the message (too large: 552; an enhanced code of the
  // message's size or content, 5.3.x or 5.6.x) is the message's own, also
  // when a log-in was set up that the server did not offer; another refusal
  // of the sender then is the log-in the server wants.
  void repliesThatNameTheMessage_data() {
    QTest::addColumn<Stage>("stage");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("authSkipped");
    QTest::addColumn<int>("result");
    QTest::addColumn<Reach>("reach");
    const Reach S = Reach::Session, M = Reach::Message;
    QTest::newRow("MAIL 552 5.3.4 log-in skipped")
        << Stage::MailFrom << 552 << "552 5.3.4 Message size exceeds fixed limit" << true << 4 << M;
    QTest::newRow("MAIL 552 log-in skipped")
        << Stage::MailFrom << 552 << "552 Message too big" << true << 4 << M;
    // The enhanced code decides here: 554 alone does not speak of size, but 5.3.4 does, and that
    // outweighs the skipped log-in.
    QTest::newRow("MAIL 554 5.3.4 log-in skipped")
        << Stage::MailFrom << 554 << "554 5.3.4 Message too big for system" << true << 4 << M;
    // Without a text, 554 after DATA gives 18 in the table above; the 5.6.0 turns it into 4, a
    // fault of the content.
    QTest::newRow("after DATA 554 5.6.0 content")
        << Stage::MessageEnd << 554 << "554 5.6.0 Invalid message content" << false << 4 << M;
    // 5.7.1 is about neither size nor content, so the skipped log-in stays the explanation and the
    // refusal is the session's.
    QTest::newRow("MAIL 553 5.7.1 log-in skipped")
        << Stage::MailFrom << 553 << "553 5.7.1 Sender address rejected" << true << 25 << S;
    // 530 comes before the enhanced code: the text carries 5.3.4, yet the result stays 25 for the
    // session.
    QTest::newRow("MAIL 530 5.3.4 is still the log-in")
        << Stage::MailFrom << 530 << "530 5.3.4 Authentication required" << true << 25 << S;
    // At RCPT a 552 speaks of the recipient's full mailbox, not of the message's size, so it
    // counts as a refused recipient (8) and not as 4.
    QTest::newRow("RCPT 552 5.2.2 mailbox")
        << Stage::Recipient << 552 << "552 5.2.2 Mailbox full" << false << 8 << M;
  }
  void repliesThatNameTheMessage() {
    QFETCH(Stage, stage);
    QFETCH(int, code);
    QFETCH(QString, reply);
    QFETCH(bool, authSkipped);
    QFETCH(int, result);
    QFETCH(Reach, reach);
    const SmtpMail::Refusal r = SmtpMail::classifyReply(stage, code, authSkipped, reply);
    QCOMPARE(r.result, result);
    QCOMPARE(r.reach, reach);
    // Each code in this table is a 5xx, so none may be marked as one to try later; that is why the
    // table has no column for it.
    QVERIFY(!r.temporary);
  }

  // A server with a size limit refuses a larger message at MAIL FROM with
  // 552 5.3.4, also when the log-in set up was not offered: that message
  // fails alone, and the next one on the same object goes.
  void sizeLimitRefusesTheMessageAlone_data() {
    QTest::addColumn<bool>("login");
    QTest::newRow("no log-in") << false;
    QTest::newRow("log-in set up, none offered") << true;
  }
  void sizeLimitRefusesTheMessageAlone() {
    QFETCH(bool, login);
    // The peer's helper gives the reason it cannot be used, or an empty text when it can, so the
    // reason doubles as the skip message.
    if (!postfixpeer::missing().isEmpty()) {
      QSKIP(qPrintable(postfixpeer::missing()));
    }
    const QString t = QStringLiteral("Z") + QString::number(QDateTime::currentMSecsSinceEpoch());
    // The flag becomes 0 or 1 in the name, so each row writes its own file. 200000 bytes grow by a
    // third in base64, to about 267 kB.
    const QString large =
        writeFile(QStringLiteral("large-%1.bin").arg(login), QByteArray(200 * 1000, 'x'));
    SmtpMail m;
    m.setKeepSession(true);
    // Prepares the one object for its next message: newMessage() first, or the recipients and
    // attachments of the last one would stay, then every setting again. The port follows setUp,
    // which sets that of the other peer.
    auto next = [&](const QString &subject) {
      m.newMessage();
      setUp(m, subject, QStringLiteral("office@peer.test"));
      m.setPort(postfixpeer::port("MDR_PEER_POSTFIX_SMALL_PORT"));
      m.setAuthMode(login ? 1 : 0);
      m.setUserName(login ? QStringLiteral("shop") : QString());
      m.setPassword(login ? QStringLiteral("secret") : QString());
    };
    next(t + QStringLiteral(" too large"));
    m.addAttachment(large);
    QCOMPARE(m.send(), int(SmtpMail::BodyOrAttachment));
    // The whole refusal is compared: its reach is this message and it is not temporary, so a queue
    // would drop this one and carry on.
    QCOMPARE(m.failure(), (SmtpMail::Refusal{SmtpMail::BodyOrAttachment, Reach::Message, false}));
    QVERIFY2(m.failedReply().startsWith(QLatin1String("552 5.3.4")), qPrintable(m.failedReply()));
    // The small message proves that the refusal left the object, and its kept session setting,
    // usable.
    next(t + QStringLiteral(" small"));
    QVERIFY2(m.send() == 0, qPrintable(m.errorDesc()));
    QCOMPARE(postfixpeer::received(QStringLiteral("office"), t + QStringLiteral(" small")).size(),
             1);
  }

  // Sent past the recipients the server asks to try later, the message goes
  // to the ones it took and names the waiting ones; a later send of the
  // same message for those alone (the envelope) reaches them, and no one
  // else gets it again.
  void waitingRecipientsDoNotHoldTheOthers() {
    if (!postfixpeer::missing().isEmpty()) {
      QSKIP(qPrintable(postfixpeer::missing()));
    }
    const QString t = QStringLiteral("W") + QString::number(QDateTime::currentMSecsSinceEpoch());
    // The address holds the run's token, so the server has not met it before and asks for a later
    // try on the first attempt. The part after the plus sign does not change the mailbox: the mail
    // arrives at manager.
    const QString lifting =
        QStringLiteral("manager+lift1.") + t.toLower() + QStringLiteral("@peer.test");
    auto setUpMessage = [&](SmtpMail &m) {
      setUp(m, t, QStringLiteral("customer@peer.test"));
      m.setPort(postfixpeer::port());
      m.addRecipient(QString(), lifting, SmtpMail::CC);
      m.addRecipient(QString(), QStringLiteral("full@peer.test"), SmtpMail::BCC);
      // Without this setting one waiting recipient holds the message back from all of them, as
      // refusedRecipientDoesNotStopTheOthers checks.
      m.setSendPastWaitingRecipients(true);
    };
    SmtpMail first;
    setUpMessage(first);
    QVERIFY2(first.send() == 0, qPrintable(first.errorDesc()));
    // Each entry is the address, a colon and the server's reply, in the order the recipients were
    // added: first the CC, then the BCC.
    const QStringList waiting = first.waitingRecipients();
    QCOMPARE(waiting.size(), 2);
    QVERIFY2(waiting[0].startsWith(lifting + QStringLiteral(": 450 4.7.1 ")),
             qPrintable(waiting[0]));
    QVERIFY2(waiting[1].startsWith(QLatin1String("full@peer.test: 452 4.2.2 ")),
             qPrintable(waiting[1]));
    // Waiting and refused are separate lists; a 4xx must not land among the refused, or the
    // address would be given up.
    QVERIFY(first.refusedRecipients().isEmpty());
    QCOMPARE(postfixpeer::received(QStringLiteral("customer"), t).size(), 1);

    SmtpMail again;
    setUpMessage(again);
    // The envelope narrows who gets the message while its headers stay as they were. The
    // upper-case address shows that matching against the recipients ignores case; customer is left
    // out because it already has its copy.
    again.setEnvelopeRecipients({lifting.toUpper(), QStringLiteral("full@peer.test")});
    QVERIFY2(again.send() == 0, qPrintable(again.errorDesc()));
    // The send gives 0 since one of the two was taken; the full mailbox still waits.
    QCOMPARE(again.waitingRecipients().size(), 1);
    const QList<ParsedMail> lifted = postfixpeer::received(QStringLiteral("manager"), t);
    QCOMPARE(lifted.size(), 1);
    // The headers name every recipient but the blind copy's.
    QVERIFY(lifted.first().raw.contains("customer@peer.test"));
    QVERIFY(!lifted.first().raw.contains("full@peer.test"));
    // Asking for two copies gives an unwanted second one time to turn up; finding one shows that
    // the narrowed envelope held.
    QCOMPARE(postfixpeer::received(QStringLiteral("customer"), t, 2, 1000).size(), 1);

    SmtpMail last;
    setUpMessage(last);
    last.setEnvelopeRecipients({QStringLiteral("full@peer.test")});
    // When the only recipient has to wait, nobody took the message, so even with the setting on
    // the send fails, as a temporary refusal that can be tried again.
    QCOMPARE(last.send(), int(SmtpMail::RecipientRejected));
    QCOMPARE(last.failure(),
             (SmtpMail::Refusal{SmtpMail::RecipientRejected, Reach::Message, true}));
    QVERIFY2(last.failedReply().startsWith(QLatin1String("452 4.2.2")),
             qPrintable(last.failedReply()));
  }

  // The submission port wants STARTTLS before anything: sent in the clear
  // with a log-in set up, the server never offers it and refuses the sender
  // with 530, a refusal of the session that names the server's reply.
  void submissionPortWithoutTlsRefusesTheSession_data() {
    QTest::addColumn<bool>("startTls");
    QTest::addColumn<int>("code");
    // 25 and not 24: no password was refused, the log-in could not be made because the server did
    // not offer it.
    QTest::newRow("no secure connection") << false << 25;
    QTest::newRow("STARTTLS") << true << 0;
  }
  void submissionPortWithoutTlsRefusesTheSession() {
    QFETCH(bool, startTls);
    if (!postfixpeer::missing().isEmpty()) {
      QSKIP(qPrintable(postfixpeer::missing()));
    }
    const QString t = QStringLiteral("S") + QString::number(QDateTime::currentMSecsSinceEpoch());
    SmtpMail m;
    setUp(m, t, QStringLiteral("manager@peer.test"));
    m.setPort(postfixpeer::port("MDR_PEER_POSTFIX_SUBMISSION_PORT"));
    m.setAuthMode(1);
    m.setUserName(mdrtest::peerEnv("MDR_PEER_POSTFIX_USER"));
    m.setPassword(mdrtest::peerEnv("MDR_PEER_POSTFIX_PASSWORD"));
    SslObject ssl;
    if (startTls) {
      ssl.setCaFile(ca);
      m.setSSL(&ssl);
      m.setTLS(1);
    }
    QTEST(m.send(), "code");
    if (startTls) {
      // With STARTTLS the message must also arrive, so a 0 from send() is not taken at its word.
      QCOMPARE(postfixpeer::received(QStringLiteral("manager"), t).size(), 1);
      return;
    }
    QCOMPARE(m.failure().reach, Reach::Session);
    // The text has to quote the reply that refused the sender and not the server's later "Bye",
    // its answer to QUIT, which would hide the cause.
    QVERIFY2(m.errorDesc().contains(QLatin1String("530 5.7.0")), qPrintable(m.errorDesc()));
    QVERIFY2(!m.errorDesc().contains(QLatin1String("Bye")), qPrintable(m.errorDesc()));
  }

  // One refused recipient: the others get the message, and the refusal is
  // told with its address. One to be tried later holds the message back for
  // every recipient, so that none gets it twice.
  void refusedRecipientDoesNotStopTheOthers() {
    if (!postfixpeer::missing().isEmpty()) {
      QSKIP(qPrintable(postfixpeer::missing()));
    }
    const QString t = QStringLiteral("R") + QString::number(QDateTime::currentMSecsSinceEpoch());
    SmtpMail m;
    setUp(m, t, QStringLiteral("customer@peer.test"));
    m.setPort(postfixpeer::port());
    m.addRecipient(QString(), QStringLiteral("nobody@peer.test"), SmtpMail::To);
    m.addRecipient(QString(), QStringLiteral("manager@peer.test"), SmtpMail::CC);
    // One address taken is enough for success, so a caller that looks only at this code misses the
    // refusal; it has to read refusedRecipients() too.
    QCOMPARE(m.send(), 0);
    QCOMPARE(m.refusedRecipients().size(), 1);
    QVERIFY(m.refusedRecipients().first().startsWith(QLatin1String("nobody@peer.test: 550 ")));
    QCOMPARE(postfixpeer::received(QStringLiteral("customer"), t).size(), 1);
    QCOMPARE(postfixpeer::received(QStringLiteral("manager"), t).size(), 1);

    // The second half has the opposite outcome: office would be accepted, but the 450 for the
    // other address holds back the message for both.
    SmtpMail later;
    setUp(later, t + QStringLiteral(" later"), QStringLiteral("office@peer.test"));
    later.setPort(postfixpeer::port());
    later.addRecipient(QString(), QStringLiteral("greylisted@peer.test"), SmtpMail::To);
    QCOMPARE(later.send(), int(SmtpMail::RecipientRejected));
    QCOMPARE(later.failure(),
             (SmtpMail::Refusal{SmtpMail::RecipientRejected, Reach::Message, true}));
    QVERIFY2(later.errorDesc().contains(QLatin1String("450 4.7.1")), qPrintable(later.errorDesc()));
    // A message sent after it arrives; the held-back one never does.
    SmtpMail after;
    setUp(after, t + QStringLiteral(" after"), QStringLiteral("office@peer.test"));
    after.setPort(postfixpeer::port());
    QCOMPARE(after.send(), 0);
    // Waiting for the later message first gives a wrongly sent earlier one time to arrive, so the
    // zero below means more than a slow delivery.
    QCOMPARE(postfixpeer::received(QStringLiteral("office"), t + QStringLiteral(" after")).size(),
             1);
    QCOMPARE(postfixpeer::received(QStringLiteral("office"), t + QStringLiteral(" later"), 1, 500)
                 .size(),
             0);
  }

  // One object kept for many messages sends them over one session: one
  // greeting, STARTTLS and log-in. A refusal of one message on the kept
  // session (too large for the server, at MAIL) is that message's alone,
  // not a log-in the server wants, though the log-in is not seen again; the
  // next message goes over a session of its own.
  void keptSessionCarriesManyMessages() {
    if (!postfixpeer::missing().isEmpty()) {
      QSKIP(qPrintable(postfixpeer::missing()));
    }
    const QString t = QStringLiteral("K") + QString::number(QDateTime::currentMSecsSinceEpoch());
    QFile large(tmp.filePath(QStringLiteral("large.bin")));
    // The file is only stretched to 52000000 bytes, with no data written. In base64 that comes to
    // more than 69 MB, which this server refuses at MAIL.
    QVERIFY(large.open(QIODevice::WriteOnly) && large.resize(52 * 1000 * 1000));
    large.close();
    // The position in the server's log is taken before the first send, so that only the sessions
    // of this test are counted at the end.
    const qint64 mark = postfixpeer::logSize();
    SmtpMail m;
    m.setKeepSession(true);
    SslObject ssl;
    ssl.setCaFile(ca);
    // Each message repeats the same server, port, encryption and log-in, and the kept session has
    // to survive newMessage() and these calls.
    auto next = [&](const QString &subject) {
      m.newMessage();
      setUp(m, subject, QStringLiteral("manager@peer.test"));
      m.setPort(postfixpeer::port("MDR_PEER_POSTFIX_SUBMISSION_PORT"));
      m.setSSL(&ssl);
      m.setTLS(1);
      m.setAuthMode(1);
      m.setUserName(mdrtest::peerEnv("MDR_PEER_POSTFIX_USER"));
      m.setPassword(mdrtest::peerEnv("MDR_PEER_POSTFIX_PASSWORD"));
    };
    next(t + QStringLiteral(" first"));
    QCOMPARE(m.send(), 0);
    next(t + QStringLiteral(" second"));
    QCOMPARE(m.send(), 0);
    next(t + QStringLiteral(" too large"));
    m.addAttachment(large.fileName());
    QCOMPARE(m.send(), int(SmtpMail::BodyOrAttachment));
    // The log-in happened with the first message, so at this MAIL none is seen. The refusal must
    // still be put down to the size, not to a missing log-in, which would reach the whole session.
    QCOMPARE(m.failure(), (SmtpMail::Refusal{SmtpMail::BodyOrAttachment, Reach::Message, false}));
    QVERIFY2(m.errorDesc().contains(QLatin1String("552 ")), qPrintable(m.errorDesc()));
    next(t + QStringLiteral(" last"));
    QCOMPARE(m.send(), 0);
    // The server writes its summary of a session when the session ends, so the kept one has to be
    // closed before the log is read.
    m.closeSession();
    for (const char *which : {" first", " second", " last"}) {
      QCOMPARE(postfixpeer::received(QStringLiteral("manager"), t + QLatin1String(which)).size(),
               1);
    }
    const QStringList sessions = postfixpeer::sessionsSince(mark, 2);
    QCOMPARE(sessions.size(), 2);
    // Postfix counts accepted commands over all commands: 2/3 is three MAIL commands with the too
    // large one refused, after a single log-in. The second session carries only the last message,
    // with a log-in of its own.
    QVERIFY2(sessions[0].contains(QLatin1String(" auth=1 mail=2/3 ")), qPrintable(sessions[0]));
    QVERIFY2(sessions[1].contains(QLatin1String(" auth=1 mail=1 ")), qPrintable(sessions[1]));
  }

  // A server that takes only a fully qualified name or an address literal
  // in the greeting takes the program's.
  void serverWithHeloRulesTakesTheGreeting() {
    if (!postfixpeer::missing().isEmpty()) {
      QSKIP(qPrintable(postfixpeer::missing()));
    }
    const QString name = SmtpMail::greetingName(QStringLiteral("127.0.0.1"));
    QVERIFY2(name.contains(QLatin1Char('.')) && !name.startsWith(QLatin1String("localhost")),
             qPrintable(name));
    const QString t = QStringLiteral("H") + QString::number(QDateTime::currentMSecsSinceEpoch());
    SmtpMail m;
    setUp(m, t, QStringLiteral("office@peer.test"));
    m.setPort(postfixpeer::port("MDR_PEER_POSTFIX_HELO_PORT"));
    // The check of the name alone is not enough: the server with the rules has to take the
    // greeting, and the message has to arrive.
    QVERIFY2(m.send() == 0, qPrintable(m.errorDesc()));
    QCOMPARE(postfixpeer::received(QStringLiteral("office"), t).size(), 1);
  }
};

MDR_TEST(tst_SmtpMail)
#include "tst_SmtpMail.moc"
