#include "mdrtest.h"
#include "platform/mail/MimeMessage.h"
#include "platform/mail/SmtpMail.h"

#include <QtTest>

using namespace mdr::mail;

class tst_SmtpMail : public QObject {
  Q_OBJECT
  QString port, tlsPort, user, password, maildir, ca;
  QTemporaryDir tmp;

  void setUp(SmtpMail &m, const QString &subject) {
    m.setCharset(QStringLiteral("ISO-8859-1"));
    m.setMailServer(QStringLiteral("127.0.0.1"));
    m.setPort(port.toInt());
    m.setFromName(QStringLiteral("Shop Front"));
    m.setFromAddr(QStringLiteral("shop@example.com"));
    m.setReplyTo(m.fromAddr());
    m.addRecipient(QString(), QStringLiteral("customer@example.com"), SmtpMail::To);
    m.setSubject(subject);
    m.setBodyText(QStringLiteral("Body"));
  }
  // The stored message whose subject holds the token.
  QByteArray stored(const QString &token) {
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
    QCOMPARE(lastSent, qint64(m.lastMessage().size()));

    const QByteArray raw = stored("T1");
    QVERIFY(!raw.isEmpty());
    ParsedMail p;
    QVERIFY(parseMail(raw, p));
    QCOMPARE(p.fromAddr, QStringLiteral("shop@example.com"));
    QCOMPARE(p.fromName, QStringLiteral("Réparations Dupont"));
    QCOMPARE(p.subject, QStringLiteral("Reparación lista T1"));
    QCOMPARE(p.bodyText.trimmed(), QStringLiteral("Votre appareil est prêt.\r\nMerci.").replace("\r\n", "\n"));
    QCOMPARE(p.to.size(), 1);
    QCOMPARE(p.cc.first().address, QStringLiteral("cc@example.com"));
    QVERIFY(raw.contains("charset=ISO-8859-1") || raw.contains("charset=iso-8859-1"));
    QVERIFY(raw.contains("Reply-To: shop@example.com"));
    // The blind copy reached the server but no header names it.
    QVERIFY(raw.contains("hidden@example.com"));
    QVERIFY(!raw.contains("Bcc:"));
    QVERIFY(QRegularExpression("X-RcptTo:.*hidden@example.com").match(QString::fromLatin1(raw)).hasMatch());
    QCOMPARE(p.attachments.size(), 2);
    QCOMPARE(p.attachments[0].filename, QStringLiteral("RO 1001.pdf"));
    QCOMPARE(p.attachments[0].contentType, QStringLiteral("application/pdf"));
    QCOMPARE(p.attachments[0].data, binary);
    QCOMPARE(p.attachments[1].data, QByteArray("a;b\r\n1;2\r\n"));
  }

  void htmlBodyAndUnicodeText() {
    SmtpMail m;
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
      QCOMPARE(m.addAttachment(tmp.filePath("missing.pdf"), 0), 10);
    } else if (what == "noserver") {
      m.setMailServer(QString());
    } else if (what == "tls") {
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
    m.setMailServer(QStringLiteral("127.0.0.1:") + mdrtest::peerEnv("MDR_PEER_CLOSED_PORT") + QStringLiteral(";127.0.0.1"));
    QCOMPARE(m.send(), 0);
    QVERIFY(m.errorDesc().contains(mdrtest::peerEnv("MDR_PEER_CLOSED_PORT")));
    QVERIFY(!stored("T3").isEmpty());
  }

  void tlsIsVerifiedOrExemptForOneHost_data() {
    QTest::addColumn<int>("tlsMode");
    QTest::addColumn<QString>("caFile");
    QTest::addColumn<QString>("exempt");
    QTest::addColumn<int>("code");
    QTest::newRow("starttls trusted ca") << 1 << "ca" << "" << 0;
    QTest::newRow("starttls exempt host") << 1 << "" << "127.0.0.1" << 0;
    QTest::newRow("starttls other exempt") << 1 << "" << "mail.example.com" << 9;
    QTest::newRow("implicit trusted ca") << 0 << "ca" << "" << 0;
    QTest::newRow("implicit untrusted") << 0 << "" << "" << 9;
  }
  void tlsIsVerifiedOrExemptForOneHost() {
    QFETCH(int, tlsMode);
    QFETCH(QString, caFile);
    QFETCH(QString, exempt);
    SmtpMail m;
    setUp(m, QStringLiteral("T4"));
    SslObject ssl;
    ssl.setCaFile(caFile == "ca" ? ca : QString());
    ssl.setNoVerifyHost(exempt);
    m.setSSL(&ssl);
    m.setTLS(tlsMode);
    if (tlsMode == 0) {
      m.setPort(tlsPort.toInt());
    }
    QTEST(m.send(), "code");
  }
};

MDR_TEST(tst_SmtpMail)
#include "tst_SmtpMail.moc"
