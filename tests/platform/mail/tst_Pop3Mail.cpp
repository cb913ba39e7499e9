/*
 * Runs the POP3 client against a live test server whose Maildir the test fills directly. Messages
 * are dropped in as files, then counted, found by subject, downloaded into memory or to a file,
 * and deleted through the client. Connection details come from the environment, and without them
 * the whole class is skipped. The tests check exact message counts, so the mailbox is emptied
 * before each one.
 */
#include "mdrtest.h"
#include "platform/mail/MimeMessage.h"
#include "platform/mail/Pop3Mail.h"

#include <QtTest>

using namespace mdr::mail;

class tst_Pop3Mail : public QObject {
  Q_OBJECT
  QString port, tlsPort, user, password, maildir;
  QTemporaryDir tmp;

  // Sets up the plain, unencrypted connection. Tests that need another port or password override
  // it afterwards, so this call has to come first.
  void setUp(Pop3Mail &p) {
    p.setMailServer(QStringLiteral("127.0.0.1"));
    p.setAccount(user);
    p.setPassword(password);
    p.setPort(port.toInt());
  }
  void drop(int n, const QByteArray &raw) {
    // Delivery follows the Maildir way: the file is written under tmp and then renamed into new,
    // so the server cannot pick up a half-written message. The number keeps names apart when
    // several are dropped within one second.
    const QString name = QStringLiteral("%1.M%2.test").arg(QDateTime::currentSecsSinceEpoch()).arg(n);
    QFile f(maildir + "/tmp/" + name);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(raw);
    f.close();
    QVERIFY(QFile::rename(f.fileName(), maildir + "/new/" + name));
  }
  // The server numbers the messages in an order of its own; find one by its
  // subject (an empty subject finds the message with no header at all).
  static int numberOf(Pop3Mail &p, const QString &subject) {
    // Message numbers start at 1. Without a connection the count is negative, so the loop does not
    // run and the result is -1.
    for (int i = 1; i <= p.getMessageCount(); ++i) {
      ParsedMail h;
      if (p.downloadHeaders(i, h) == 0 && h.subject == subject) {
        return i;
      }
    }
    return -1;
  }
  void clearMailbox() {
    // A Maildir server moves messages it has seen from new to cur, so emptying new alone would
    // leave old ones to be counted.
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
    // A skip in initTestCase skips every test of the class.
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
    // The copy differs in its subject and has no attachment, so it must be the smaller one when
    // the sizes are compared below.
    OutgoingMail m2 = m1;
    m2.subject = QStringLiteral("Second");
    m2.attachments.clear();
    drop(1, composeMail(m1));
    drop(2, composeMail(m2));

    Pop3Mail p;
    setUp(p);
    QCOMPARE(p.connect(), 0);
    // A second connect on an open connection is refused with 6 and leaves the connection usable,
    // as the calls after it show.
    QCOMPARE(p.connect(), 6);
    QCOMPARE(p.getMessageCount(), 2);
    QVERIFY(p.getMailboxSize() > 0);
    const int first = numberOf(p, QStringLiteral("Import Orders"));
    const int second = numberOf(p, QStringLiteral("Second"));
    QVERIFY(first > 0 && second > 0 && first != second);
    QVERIFY(p.getMessageSize(first) > p.getMessageSize(second));

    // The result is a position in the client's own list of downloaded messages, not the server's
    // number, and it is what message() takes. A negative result is an error, as for number 99
    // below.
    const int pos = p.downloadSingleMessage(first);
    QVERIFY(pos > 0);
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
    // With false as second argument an existing file is not overwritten; the call gives 256.
    QCOMPARE(msg.Attachment(1).Save(saved, false), 256);

    QVERIFY(p.downloadSingleMessage(99) < 0);
    QCOMPARE(p.deleteSingleMessage(first), 0);
    // POP3 only marks a message as deleted and removes it when the session ends with QUIT, so the
    // disconnect must come before the second session counts what is left.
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

  // A message downloaded into a file and read from there: the same headers,
  // texts and attachments (a forwarded message among them) as the message
  // read in memory, the attachments decoded into their files.
  void messageStreamedToAFile() {
    // Three MiB of bytes in a pattern that repeats after 251 places, a prime: byte 1 is 7919 % 251
    // = 138. A block lost, doubled or moved at a round buffer size therefore shifts the pattern
    // and shows in the comparison.
    QByteArray binary(3 << 20, '\0');
    for (qsizetype i = 0; i < binary.size(); ++i) {
      binary[i] = char((i * 7919) % 251);
    }
    QFile att(tmp.filePath("parts.bin"));
    QVERIFY(att.open(QIODevice::WriteOnly));
    att.write(binary);
    att.close();
    OutgoingMail inner;
    inner.from = {QString(), QStringLiteral("boss@vendor.example")};
    inner.to = {{QString(), QStringLiteral("orders@vendor.example")}};
    inner.subject = QStringLiteral("Forwarded");
    inner.body = QStringLiteral("inner text");
    const QByteArray innerRaw = composeMail(inner);
    // The second part is a whole mail of its own, starting right after the blank line that ends
    // the part's header. The line break before the closing boundary belongs to the boundary, not
    // to the inner mail.
    const QByteArray forwarded =
        "From: orders@vendor.example\r\nTo: shop@example.com\r\nSubject: Big one\r\n"
        "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b0\"\r\n\r\n"
        "--b0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nSee attached.\r\n"
        "--b0\r\nContent-Type: message/rfc822\r\n\r\n" +
        innerRaw + "\r\n--b0--\r\n";
    OutgoingMail outer;
    outer.from = {QStringLiteral("Vendor"), QStringLiteral("orders@vendor.example")};
    outer.to = {{QString(), QStringLiteral("shop@example.com")}};
    outer.subject = QStringLiteral("Parts");
    outer.body = QStringLiteral("Binary attached.");
    outer.attachments = {att.fileName()};
    drop(1, composeMail(outer));
    drop(2, forwarded);
    drop(3, "no header line at all\r\n");

    Pop3Mail p;
    setUp(p);
    QCOMPARE(p.connect(), 0);
    QCOMPARE(p.getMessageCount(), 3);
    const int parts = numberOf(p, QStringLiteral("Parts"));
    const int bigOne = numberOf(p, QStringLiteral("Big one"));
    // The numbers 1, 2 and 3 add up to 6, so the third follows from the other two: with 2 and 3
    // found it is 1. It means something only if both searches succeeded, which the next line
    // checks.
    const int noHeader = 6 - parts - bigOne;
    QVERIFY(parts > 0 && bigOne > 0 && parts != bigOne);
    const QString file = tmp.filePath("message.eml");
    QCOMPARE(p.downloadMessageToFile(parts, file), 0);
    MailFile m;
    QVERIFY(m.open(file));
    QCOMPARE(m.headers().fromAddr, QStringLiteral("orders@vendor.example"));
    QCOMPARE(m.headers().subject, QStringLiteral("Parts"));
    QCOMPARE(m.headers().bodyText.trimmed(), QStringLiteral("Binary attached."));
    QCOMPARE(m.attachmentCount(), 1);
    QCOMPARE(m.attachmentName(1), QStringLiteral("parts.bin"));
    QVERIFY(m.saveAttachment(1, tmp.filePath("parts.out")));
    QFile out(tmp.filePath("parts.out"));
    QVERIFY(out.open(QIODevice::ReadOnly));
    QVERIFY(out.readAll() == binary);
    // Attachments count from 1, so 2 is past the end; that and a target folder that does not exist
    // both give false.
    QVERIFY(!m.saveAttachment(2, tmp.filePath("none.out")));
    QVERIFY(!m.saveAttachment(1, tmp.filePath("no/such/folder/x")));

    // The same file name is used again, so m has to open it anew before it tells about this
    // message.
    QCOMPARE(p.downloadMessageToFile(bigOne, file), 0);
    QFile raw(file);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    ParsedMail inMemory;
    QVERIFY(parseMail(raw.readAll(), inMemory));
    QVERIFY(m.open(file));
    QCOMPARE(m.headers().subject, QStringLiteral("Big one"));
    QCOMPARE(m.attachmentCount(), 1);
    // The forwarded part carries no file name of its own, so the check is that both readers settle
    // on the same one.
    QCOMPARE(m.attachmentName(1), inMemory.attachments.value(0).filename);
    QVERIFY(m.saveAttachment(1, tmp.filePath("forwarded.eml")));
    QFile fw(tmp.filePath("forwarded.eml"));
    QVERIFY(fw.open(QIODevice::ReadOnly));
    ParsedMail innerParsed;
    QVERIFY(parseMail(fw.readAll(), innerParsed));
    QCOMPARE(innerParsed.subject, QStringLiteral("Forwarded"));
    QCOMPARE(innerParsed.bodyText.trimmed(), QStringLiteral("inner text"));

    QCOMPARE(p.downloadMessageToFile(noHeader, file), 0);
    // The download itself succeeds; it is the reader that turns down a message without headers.
    QVERIFY(!m.open(file));
    QCOMPARE(p.downloadMessageToFile(9, file), int(Pop3Mail::InvalidResponse));
    // The file was there from the download before, so a failed download has to remove it and not
    // leave the old message to be read as the new one.
    QVERIFY(!QFile::exists(file));
    p.disconnect();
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
      // The ssl object gets no CA file, so the peer's certificate cannot be verified and the
      // connect must fail.
      p.setSSL(&ssl);
      p.setPort(tlsPort.toInt());
    }
    QTEST(p.connect(), "code");
    // Without a connection the count is an error code, not 0, so an empty mailbox and a failed
    // log-in can be told apart.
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
    // Zero here is a real answer from the server over the encrypted session, since init() emptied
    // the mailbox.
    QCOMPARE(p.getMessageCount(), 0);
  }
};

MDR_TEST(tst_Pop3Mail)
#include "tst_Pop3Mail.moc"
