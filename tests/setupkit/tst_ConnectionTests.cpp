/*
 * Runs RunFtpTest and RunPop3Test against live servers and checks the outcome, the message text
 * and what is left behind. Each data row starts from a working input, made by ftpInput or
 * popInput, and changes what that case needs, such as the user, the port or the trusted CA. Server
 * addresses, accounts and folders come from MDR_PEER_* environment variables, and the tests also
 * look straight into the servers' folders on disk, so the peers must run on the same machine.
 */
#include "mdrtest.h"
#include "platform/transfer/FtpControl.h"
#include "setupkit/ConnectionTests.h"

#include <QtTest>

using namespace setupkit;

// Test FTP and Test POP3 against the real peers: what passes, a refused
// log-in, a closed port, a folder the server does not have, a certificate
// that is not trusted; and the shared FTP client is never left connected.
class tst_ConnectionTests : public QObject {
  Q_OBJECT
  QTemporaryDir local_;

  static QString peer(const char *name) { return mdrtest::peerEnv(name); }

  FtpTestInput ftpInput() const {
    FtpTestInput in;
    // The blanks around the address are part of the test: the passing rows hold only if they do no
    // harm.
    in.server = QStringLiteral(" 127.0.0.1 ");
    in.port = peer("MDR_PEER_FTP_PORT").toInt();
    in.userId = peer("MDR_PEER_FTP_USER");
    in.password = peer("MDR_PEER_FTP_PASSWORD");
    in.localFolder = local_.path();
    return in;
  }
  Pop3TestInput popInput() const {
    Pop3TestInput in;
    in.server = QStringLiteral("127.0.0.1");
    in.port = peer("MDR_PEER_POP3_PORT").toInt();
    in.userId = peer("MDR_PEER_POP3_USER4");
    in.password = peer("MDR_PEER_POP3_PASSWORD4");
    return in;
  }
  // Leaves exactly n messages in the mailbox. All three maildir folders are cleared, "cur" too,
  // because a server may move messages there from "new" once it has seen them.
  void fillMailbox(int n) {
    const QString maildir = peer("MDR_PEER_POP3_MAILDIR4");
    for (const char *sub : {"new", "cur", "tmp"}) {
      QDir d(maildir + '/' + sub);
      for (const QString &f : d.entryList(QDir::Files)) {
        d.remove(f);
      }
    }
    // A message is written in "tmp" and then renamed into "new", the usual maildir delivery, so
    // the server never meets a half-written file. The index keeps names apart within one second:
    // three messages end in .M0.setup, .M1.setup and .M2.setup.
    for (int i = 0; i < n; ++i) {
      const QString name =
          QStringLiteral("%1.M%2.setup").arg(QDateTime::currentSecsSinceEpoch()).arg(i);
      QFile f(maildir + "/tmp/" + name);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("From: a@b.example\r\nSubject: x\r\n\r\nbody\r\n");
      f.close();
      QVERIFY(QFile::rename(f.fileName(), maildir + "/new/" + name));
    }
  }

private slots:
  void initTestCase() {
    // A skip in initTestCase skips the whole test case, so one missing peer leaves out both the
    // FTP and the POP3 tests.
    if (peer("MDR_PEER_FTP_PORT").isEmpty() || peer("MDR_PEER_POP3_USER4").isEmpty()) {
      QSKIP("FTP and POP3 test peers not running (start scripts/peers-start)");
    }
  }

  void ftp_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("closedPort");
    QTest::addColumn<int>("tls"); // 0 plain, 1 FTPS untrusted, 2 FTPS trusted
    QTest::addColumn<bool>("passed");
    QTest::addColumn<QString>("begins");
    // The full stop matters: the text for a missing folder goes on with a comma there, so it
    // cannot match this one.
    const QString passed = "The FTP connection PASSED testing.";
    const QString failed = "The FTP connection FAILED testing due to the following error:\r\n";
    QTest::newRow("login folder") << QString() << QString() << false << 0 << true << passed;
    QTest::newRow("folder with backslashes")
        << "setup\\test" << QString() << false << 0 << true << passed;
    // The log-in works but the outcome still counts as not passed. The folder comes back in the
    // message with forward slashes and one at the end: no\such becomes 'no/such/'.
    QTest::newRow("missing folder")
        << "no\\such" << QString() << false << 0 << false
        << "The FTP connection PASSED testing,\r\nbut the folder 'no/such/' was NOT found on the "
           "server.";
    QTest::newRow("refused log-in") << QString() << "nobody" << false << 0 << false << failed;
    QTest::newRow("closed port") << QString() << QString() << true << 0 << false << failed;
    QTest::newRow("FTPS, certificate not trusted")
        << QString() << QString() << false << 1 << false << failed;
    QTest::newRow("FTPS, trusted") << QString() << QString() << false << 2 << true << passed;
  }
  void ftp() {
    QFETCH(QString, folder);
    QFETCH(QString, user);
    QFETCH(bool, closedPort);
    QFETCH(int, tls);
    QFETCH(bool, passed);
    QFETCH(QString, begins);
    // The row with backslashes needs this folder on the server. mkpath also succeeds when the
    // folder exists, so it can run for each row.
    QDir(peer("MDR_PEER_FTP_ROOT")).mkpath(QStringLiteral("setup/test"));
    FtpTestInput in = ftpInput();
    in.folder = folder;
    if (!user.isEmpty()) {
      in.userId = user;
    }
    if (closedPort) {
      in.port = peer("MDR_PEER_CLOSED_PORT").toInt();
    }
    // Explicit TLS starts plain and is then upgraded, here on a port of its own. With tls 1 no CA
    // file is set and the certificate must be refused; with tls 2 the peer's CA makes the same
    // connection pass.
    if (tls != 0) {
      in.port = peer("MDR_PEER_FTPS_PORT").toInt();
      in.security = mdr::net::FtpControl::ExplicitTls;
      if (tls == 2) {
        in.tls.caFile = peer("MDR_PEER_TLS_CA");
      }
    }
    // The client belongs to the test and is handed in, so its state can still be read after
    // RunFtpTest returns.
    mdr::net::FtpControl ftp;
    const TestOutcome out = RunFtpTest(ftp, in);
    QCOMPARE(out.passed, passed);
    QVERIFY2(out.message.startsWith(begins), qPrintable(out.message));
    // The style follows passed, not the wording: the missing folder row says PASSED yet expects
    // 48.
    QCOMPARE(out.style, passed ? 64 : 48);
    // Never left connected, and nothing left behind on either side.
    QCOMPARE(ftp.currentState(), int(mdr::net::FtpControl::NotConnected));
    // test.txt must be gone from the local folder and from both server folders that the passing
    // rows use.
    QVERIFY(!QFile::exists(local_.filePath(QStringLiteral("test.txt"))));
    QVERIFY(!QFile::exists(peer("MDR_PEER_FTP_ROOT") + "/test.txt"));
    QVERIFY(!QFile::exists(peer("MDR_PEER_FTP_ROOT") + "/setup/test/test.txt"));
  }

  // A local folder that cannot take the test file fails before connecting.
  void ftpWithoutLocalFolder() {
    // Server and account stay valid here, so the failure can come only from the local folder.
    // filePath just builds the path and creates nothing.
    FtpTestInput in = ftpInput();
    in.localFolder = local_.filePath(QStringLiteral("no-such-folder"));
    mdr::net::FtpControl ftp;
    const TestOutcome out = RunFtpTest(ftp, in);
    QVERIFY(!out.passed);
    QVERIFY(
        out.message.startsWith("The FTP connection FAILED testing due to the following error:"));
    QCOMPARE(ftp.currentState(), int(mdr::net::FtpControl::NotConnected));
  }

  void pop3_data() {
    QTest::addColumn<int>("messages");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("closedPort");
    QTest::addColumn<int>("sslType");
    QTest::addColumn<bool>("trustPeer");
    QTest::addColumn<bool>("passed");
    QTest::addColumn<QString>("contains");
    // One message expects the singular, several the plural. The line breaks before the 1 tie the
    // match to the start of the count, so 11 would not match.
    QTest::newRow("one message") << 1 << "" << false << 0 << false << true
                                 << "\r\n\r\n1 message found.";
    QTest::newRow("three messages")
        << 3 << "" << false << 0 << false << true << "3 messages found.";
    // An empty password in a row keeps the peer's own; here "wrong" replaces it. The expected text
    // also fixes the blank lines around the error.
    QTest::newRow("refused log-in") << 0 << "wrong" << false << 0 << false << false
                                    << "FAILED testing.\r\n\r\nBad user name or password\r\n\r\n";
    QTest::newRow("closed port") << 0 << "" << true << 0 << false << false << "FAILED testing.";
    QTest::newRow("TLS, certificate not trusted")
        << 0 << "" << false << 1 << false << false << "FAILED testing.";
    QTest::newRow("TLS, trusted") << 2 << "" << false << 1 << true << true << "2 messages found.";
  }
  void pop3() {
    QFETCH(int, messages);
    QFETCH(QString, password);
    QFETCH(bool, closedPort);
    QFETCH(int, sslType);
    QFETCH(bool, trustPeer);
    QFETCH(bool, passed);
    QFETCH(QString, contains);
    // The mailbox is filled for the failing rows too, with 0 messages, so that the count at the
    // end starts from a known number.
    fillMailbox(messages);
    Pop3TestInput in = popInput();
    if (!password.isEmpty()) {
      in.password = password;
    }
    if (closedPort) {
      in.port = peer("MDR_PEER_CLOSED_PORT").toInt();
    }
    // sslType 1 goes with the POP3S port. Without the CA file the certificate is refused, which is
    // the only difference between the two TLS rows apart from the message count.
    if (sslType == 1) {
      in.sslType = 1;
      in.port = peer("MDR_PEER_POP3S_PORT").toInt();
      if (trustPeer) {
        in.tls.caFile = peer("MDR_PEER_TLS_CA");
      }
    }
    const TestOutcome out = RunPop3Test(in);
    QCOMPARE(out.passed, passed);
    QVERIFY2(out.message.contains(contains), qPrintable(out.message));
    // Each failure has to end with this advice, after the error that the row looks for.
    if (!passed) {
      QVERIFY(out.message.endsWith("Please verify that the connection information is correct\r\n"
                                   "and that you are currently connected to the Internet."));
    }
    // The test reads and deletes nothing.
    QCOMPARE(QDir(peer("MDR_PEER_POP3_MAILDIR4") + "/new").entryList(QDir::Files).size() +
                 QDir(peer("MDR_PEER_POP3_MAILDIR4") + "/cur").entryList(QDir::Files).size(),
             messages);
  }
};

MDR_TEST(tst_ConnectionTests)
#include "tst_ConnectionTests.moc"
