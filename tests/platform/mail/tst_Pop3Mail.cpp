#include "mdrtest.h"
#include "platform/mail/MimeMessage.h"
#include "platform/mail/Pop3Mail.h"

#include <QtTest>

using namespace mdr::mail;

class tst_Pop3Mail : public QObject {
  Q_OBJECT
  QString port, tlsPort, user, password, maildir;
  QTemporaryDir tmp;

  void setUp(Pop3Mail &p) {
    p.setMailServer(QStringLiteral("127.0.0.1"));
    p.setAccount(user);
    p.setPassword(password);
    p.setPort(port.toInt());
  }
  void drop(int n, const QByteArray &raw) {
    const QString name = QStringLiteral("%1.M%2.test").arg(QDateTime::currentSecsSinceEpoch()).arg(n);
    QFile f(maildir + "/tmp/" + name);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(raw);
    f.close();
    QVERIFY(QFile::rename(f.fileName(), maildir + "/new/" + name));
  }
  void clearMailbox() {
    for (const char *sub : {"new", "cur", "tmp"}) {
      QDir d(maildir + '/' + sub);
      for (const QString &f : d.entryList(QDir::Files)) {
        d.remove(f);
      }
    }
  }

private slots:
  void initTestCase() {
    port = mdrtest::peerEnv("MDR_PEER_POP3_PORT");
    tlsPort = mdrtest::peerEnv("MDR_PEER_POP3S_PORT");
    user = mdrtest::peerEnv("MDR_PEER_POP3_USER");
    password = mdrtest::peerEnv("MDR_PEER_POP3_PASSWORD");
    maildir = mdrtest::peerEnv("MDR_PEER_POP3_MAILDIR");
    if (port.isEmpty() || maildir.isEmpty()) {
      QSKIP("POP3 test peer not running (MDR_PEER_POP3_* not set; start scripts/peers-start)");
    }
  }
  void init() { clearMailbox(); }

  void readDownloadAndDelete() {
    QFile att(tmp.filePath("orders.csv"));
    att.open(QIODevice::WriteOnly);
    att.write("RO;Status\r\n1001;Done\r\n");
    att.close();
    OutgoingMail m1;
    m1.from = {QStringLiteral("Vendor"), QStringLiteral("orders@vendor.example")};
    m1.to = {{QString(), QStringLiteral("shop@example.com")}};
    m1.subject = QStringLiteral("Import Orders");
    m1.body = QStringLiteral("See attached.");
    m1.attachments = {att.fileName()};
    OutgoingMail m2 = m1;
    m2.subject = QStringLiteral("Second");
    m2.attachments.clear();
    drop(1, composeMail(m1));
    drop(2, composeMail(m2));

    Pop3Mail p;
    setUp(p);
    QCOMPARE(p.connect(), 0);
    QCOMPARE(p.connect(), 6);
    QCOMPARE(p.getMessageCount(), 2);
    QVERIFY(p.getMailboxSize() > 0);
    QVERIFY(p.getMessageSize(1) > p.getMessageSize(2));

    ParsedMail headers;
    QCOMPARE(p.downloadHeaders(2, headers), 0);
    QCOMPARE(headers.subject, QStringLiteral("Second"));

    const int pos = p.downloadSingleMessage(1);
    QCOMPARE(pos, 1);
    const Pop3Message &msg = p.message(pos);
    QCOMPARE(msg.FromAddr(), QStringLiteral("orders@vendor.example"));
    QCOMPARE(msg.Subject(), QStringLiteral("Import Orders"));
    QCOMPARE(msg.BodyText().trimmed(), QStringLiteral("See attached."));
    QCOMPARE(msg.AttachmentCount(), 1);
    QCOMPARE(msg.Attachment(1).Filename(), QStringLiteral("orders.csv"));
    const QString saved = tmp.filePath("saved.csv");
    QCOMPARE(msg.Attachment(1).Save(saved, true), 0);
    QFile s(saved);
    s.open(QIODevice::ReadOnly);
    QCOMPARE(s.readAll(), QByteArray("RO;Status\r\n1001;Done\r\n"));
    QCOMPARE(msg.Attachment(1).Save(saved, false), 256);

    QVERIFY(p.downloadSingleMessage(99) < 0);
    QCOMPARE(p.deleteSingleMessage(1), 0);
    QCOMPARE(p.disconnect(), 0);

    Pop3Mail again;
    setUp(again);
    QCOMPARE(again.connect(), 0);
    QCOMPARE(again.getMessageCount(), 1);
    QCOMPARE(again.download(1), 0);
    QCOMPARE(again.messages().size(), 1);
    QCOMPARE(again.message(1).Subject(), QStringLiteral("Second"));
    again.disconnect();
  }

  void failuresGiveTheirCodes_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("code");
    QTest::newRow("wrong password") << "password" << 4;
    QTest::newRow("refused") << "refused" << 1;
    QTest::newRow("untrusted certificate") << "tls" << 1;
  }
  void failuresGiveTheirCodes() {
    QFETCH(QString, what);
    Pop3Mail p;
    SslObject ssl;
    setUp(p);
    if (what == "password") {
      p.setPassword(QStringLiteral("wrong"));
    } else if (what == "refused") {
      p.setPort(mdrtest::peerEnv("MDR_PEER_CLOSED_PORT").toInt());
    } else {
      p.setSSL(&ssl);
      p.setPort(tlsPort.toInt());
    }
    QTEST(p.connect(), "code");
    QCOMPARE(p.getMessageCount(), -16);
  }

  void implicitTlsWithTrustedCertificate() {
    Pop3Mail p;
    SslObject ssl;
    ssl.setCaFile(mdrtest::peerEnv("MDR_PEER_TLS_CA"));
    setUp(p);
    p.setSSL(&ssl);
    p.setPort(tlsPort.toInt());
    QCOMPARE(p.connect(), 0);
    QCOMPARE(p.getMessageCount(), 0);
  }
};

MDR_TEST(tst_Pop3Mail)
#include "tst_Pop3Mail.moc"
