/*
 * Drives cls35SFTP against an SFTP server on the loopback address and checks the outcome in the
 * server's root folder on disk. A client gets its address, user and known-hosts file first, then a
 * key or a password, and only then connects. Most calls return true on success and raise SftpError
 * on failure, with a number that belongs to the operation. Further tests cover the host key check,
 * which comes before any login, and the error log.
 */
#include "mdrtest.h"
#include "platform/transfer/cls35SFTP.h"

#include <QtTest>

using mdr::net::cls35SFTP;
using mdr::net::cls35SFTPDirectory;
using mdr::net::SftpError;

class tst_Sftp : public QObject {
  Q_OBJECT

  QString port, user, password, key, knownHosts, root;

  // Sets no key and no password; each test adds the one it is about. The known-hosts file already
  // lists the server's key, so Connect() gets past the host check.
  void setUp(cls35SFTP &s) {
    s.setServerAddress(QStringLiteral("127.0.0.1"));
    s.setPort(port.toInt());
    s.setUserName(user);
    s.setKnownHostsFile(knownHosts);
  }
  static QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

private slots:
  void initTestCase() {
    port = mdrtest::peerEnv("MDR_PEER_SFTP_PORT");
    user = mdrtest::peerEnv("MDR_PEER_SFTP_USER");
    password = mdrtest::peerEnv("MDR_PEER_SFTP_PASSWORD");
    key = mdrtest::peerEnv("MDR_PEER_SFTP_KEY");
    knownHosts = mdrtest::peerEnv("MDR_PEER_SFTP_KNOWN_HOSTS");
    root = mdrtest::peerEnv("MDR_PEER_SFTP_ROOT");
    // The password is not required here, because passwordLogin() skips itself when there is none.
    if (port.isEmpty() || key.isEmpty() || root.isEmpty()) {
      QSKIP("SFTP test peer not running (MDR_PEER_SFTP_* not set; start scripts/peers-start)");
    }
  }

  void errorTextTakesEveryErrorElement() {
    // Each error element adds its text and a CR LF; text outside the elements is dropped.
    QCOMPARE(cls35SFTP::errorsOfReport("x<error>one</error>y<error>two</error>z"), QString("one\r\ntwo\r\n"));
    QCOMPARE(cls35SFTP::errorsOfReport("no tags"), QString());
  }

  void keyLoginSendListReceiveDelete() {
    QTemporaryDir tmp;
    const QByteArray bytes = QByteArray("page ").repeated(20000);
    QFile f(tmp.filePath("index.htm"));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    f.close();

    cls35SFTP s;
    setUp(s);
    // An empty path is no error; it leaves the client without a key.
    QVERIFY(s.LoadPrivateKey(QString()));
    QVERIFY(s.PrivateKey().isEmpty());
    QVERIFY(s.LoadPrivateKey(key));
    QVERIFY(!s.PrivateKey().isEmpty());
    QVERIFY(s.Connect());
    QVERIFY(s.Connected());
    QVERIFY(s.SendFile(f.fileName(), QStringLiteral("index.htm")));
    QVERIFY(s.Initialized());
    QCOMPARE(readFile(root + "/index.htm"), bytes);
    // A name alone lands in the login folder, while a full path is used as given. root serves both
    // as the local path and as the path the server understands.
    QVERIFY(s.SendFile(f.fileName(), root + QStringLiteral("/copy.htm")));

    QString path = root;
    path.replace('/', '\\');
    // OpenDir() changes its argument: the backslashes in path have become slashes afterwards,
    // which the next check relies on. Pass a copy if the original is still needed.
    const QString handle = s.OpenDir(path);
    QCOMPARE(path, root);
    QVERIFY(!handle.isEmpty());
    QCOMPARE(s.CloseHandle(handle), 1);

    // The caller owns the returned object. Declared after s, it is destroyed before the client it
    // came from.
    std::unique_ptr<cls35SFTPDirectory> dir(s.GetDirectory(root));
    QVERIFY(dir->ListItems());
    // The list ends with one empty item beyond Count(): for 2 entries it holds 3. Loops should
    // stop at Count().
    QCOMPARE(dir->Items().size(), dir->Count() + 1);
    QVERIFY(dir->Items().last().filename.isEmpty());
    // The argument is a regular expression that ignores case, so ^INDEX\.htm$ finds index.htm. A
    // malformed pattern raises std::invalid_argument.
    QVERIFY(dir->FileExists(QStringLiteral("^INDEX\\.htm$")));
    QVERIFY(!dir->FileExists(QStringLiteral("^missing$")));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, dir->FileExists(QStringLiteral("(")));

    const QString back = tmp.filePath("back.htm");
    QVERIFY(s.ReceiveFile(QStringLiteral("index.htm"), back));
    QCOMPARE(readFile(back), bytes);
    QVERIFY(s.DeleteFile(QStringLiteral("index.htm")));
    QVERIFY(s.DeleteFile(root + QStringLiteral("/copy.htm")));
    QVERIFY(!QFile::exists(root + "/index.htm"));
    s.Disconnect();
    QVERIFY(!s.Connected());
  }

  // Renaming replaces a file that is there and makes one that is not, in one
  // exchange; a source that is missing raises.
  void renamesReplaceExistingFiles() {
    QTemporaryDir tmp;
    auto write = [](const QString &path, const QByteArray &bytes) {
      QFile f(path);
      f.open(QIODevice::WriteOnly);
      f.write(bytes);
    };
    // old.js exists before the rename and fresh.js does not, so one call covers both replacing and
    // creating.
    write(root + "/old.js", "old");
    write(root + "/old.js.part", "new");
    write(root + "/fresh.js.part", "fresh");
    cls35SFTP s;
    setUp(s);
    s.LoadPrivateKey(key);
    QVERIFY(s.Connect());
    // Each pair names the source first and the target second.
    QVERIFY(s.RenameFiles({{QStringLiteral("old.js.part"), QStringLiteral("old.js")},
                           {QStringLiteral("fresh.js.part"), QStringLiteral("fresh.js")}}));
    QCOMPARE(readFile(root + "/old.js"), QByteArray("new"));
    QCOMPARE(readFile(root + "/fresh.js"), QByteArray("fresh"));
    QVERIFY(!QFile::exists(root + "/old.js.part"));
    try {
      s.RenameFiles({{QStringLiteral("gone.part"), QStringLiteral("nothing.js")}});
      QFAIL("renaming a missing file must raise");
    } catch (const SftpError &e) {
      // The cast is needed because the number is signed: 0x80040809 reads as -2147219447.
      QCOMPARE(e.number(), qint32(0x80040809u));
    }
    // The server's folder outlives the test, so the files are removed by hand.
    QFile::remove(root + "/old.js");
    QFile::remove(root + "/fresh.js");
  }

  void passwordLogin() {
    if (password.isEmpty()) {
      // The environment supplies the reason why the server offers no password login.
      QSKIP(qPrintable(mdrtest::peerEnv("MDR_PEER_SFTP_NO_PASSWORD")));
    }
    cls35SFTP s;
    setUp(s);
    s.setPassword(password);
    QVERIFY(s.Connect());
    std::unique_ptr<cls35SFTPDirectory> dir(s.GetDirectory(QString()));
    QVERIFY(dir->ListItems());
  }

  void failuresRaiseTheirNumberedErrors() {
    QTemporaryDir tmp;
    cls35SFTP s;
    setUp(s);
    s.LoadPrivateKey(key);
    s.Connect();
    try {
      s.ReceiveFile(QStringLiteral("no-such-file"), tmp.filePath("x"));
      QFAIL("a missing file must raise");
    } catch (const SftpError &e) {
      // The number tells operations apart: 0x80040802 for receiving, 0x80040808 for deleting and
      // 0x80040810 for loading a key. The description opens with the operation's name, here in one
      // word but for deleting in two.
      QCOMPARE(e.number(), qint32(0x80040802u));
      QCOMPARE(e.source(), QStringLiteral("SFTP.ReceiveFile"));
      QVERIFY(e.description().startsWith(QStringLiteral("ReceiveFile: ")));
    }
    QVERIFY(!QFile::exists(tmp.filePath("x")));
    try {
      s.DeleteFile(QStringLiteral("no-such-file"));
      QFAIL("deleting a missing file must raise");
    } catch (const SftpError &e) {
      QCOMPARE(e.number(), qint32(0x80040808u));
      QVERIFY(e.description().startsWith(QStringLiteral("Delete File: ")));
    }
    // The text stays available from the client after the exception has been handled.
    QVERIFY(!s.Error().isEmpty());

    const QString keyFile = tmp.filePath("not-a-key");
    QFile k(keyFile);
    k.open(QIODevice::WriteOnly);
    k.write("hello");
    k.close();
    // Needs no setUp(), since the key file is read locally without a connection.
    cls35SFTP bad;
    try {
      bad.LoadPrivateKey(keyFile);
      QFAIL("a file without a key must raise");
    } catch (const SftpError &e) {
      QCOMPARE(e.number(), qint32(0x80040810u));
    }
  }

  void loginFailuresRaiseTheConnectError_data() {
    QTest::addColumn<QString>("what");
    QTest::newRow("wrong password") << "password";
    QTest::newRow("refused") << "refused";
  }
  void loginFailuresRaiseTheConnectError() {
    QFETCH(QString, what);
    cls35SFTP s;
    setUp(s);
    s.setPassword(QStringLiteral("wrong-password"));
    // The wrong password stays set but plays no part, because the closed port ends the attempt
    // before any login. Both rows must give the same number and source.
    if (what == "refused") {
      s.setPort(mdrtest::peerEnv("MDR_PEER_CLOSED_PORT").toInt());
    }
    try {
      s.Connect();
      QFAIL("must raise");
    } catch (const SftpError &e) {
      QCOMPARE(e.number(), qint32(0x80040800u));
      QCOMPARE(e.source(), QStringLiteral("SFTP.Connect"));
    }
    QVERIFY(!s.Connected());
  }

  void unknownHostKeyIsRefusedUnlessTrustedOnFirstUse() {
    QTemporaryDir tmp;
    // Only a path: the file does not exist yet, so no host is known.
    const QString empty = tmp.filePath("known_hosts");
    cls35SFTP s;
    setUp(s);
    s.setKnownHostsFile(empty);
    s.LoadPrivateKey(key);
    try {
      s.Connect();
      QFAIL("an unknown host key must be refused");
    } catch (const SftpError &e) {
      // Matches the text because a failed login is raised by Connect() as well; the wording shows
      // that the host key was the cause.
      QVERIFY2(e.description().contains(QStringLiteral("not in the known-hosts file")), qPrintable(e.description()));
    }
    s.setTrustOnFirstUse(true);
    QVERIFY(s.Connect());
    s.Disconnect();
    // The key was kept: the next connection is checked against it.
    QVERIFY(readFile(empty).contains("ssh-ed25519"));
    cls35SFTP again;
    setUp(again);
    again.setKnownHostsFile(empty);
    again.LoadPrivateKey(key);
    // This client does not trust on first use, so it can connect only because the first one stored
    // the key.
    QVERIFY(again.Connect());

    // A different key for the same host is refused even with trust on first use.
    QFile hostKey(mdrtest::peerEnv("MDR_PEER_SFTP_HOST_KEY_PUB"));
    QVERIFY(hostKey.open(QIODevice::ReadOnly));
    // The entry must name exactly this host and port, in the bracket form used for ports other
    // than 22. Otherwise the host would count as unknown, and trust on first use would accept it.
    QByteArray forged = QByteArray("[127.0.0.1]:") + port.toLatin1() +
                        " ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIOMqqnkVzrm0SdG6UOoqKLsabgH5C9okWi0dh2l9GKJl\n";
    QFile w(tmp.filePath("forged"));
    w.open(QIODevice::WriteOnly);
    w.write(forged);
    w.close();
    cls35SFTP forgedClient;
    setUp(forgedClient);
    forgedClient.setKnownHostsFile(w.fileName());
    forgedClient.setTrustOnFirstUse(true);
    forgedClient.LoadPrivateKey(key);
    QVERIFY_THROWS_EXCEPTION(SftpError, forgedClient.Connect());
  }

  void errorLogGetsStampedEntries() {
    QTemporaryDir tmp;
    // The folder is shared by all clients, so it is set before the client is made and reset at the
    // end, or later tests would log here too.
    cls35SFTP::setSharedLogFolder(tmp.path() + '/');
    cls35SFTP s;
    QVERIFY(s.LogFile().endsWith(QStringLiteral("FernhollowSFTP.log")));
    QVERIFY(s.LogFile().startsWith(tmp.path()));
    setUp(s);
    s.setPort(mdrtest::peerEnv("MDR_PEER_CLOSED_PORT").toInt());
    // LogErrors() needs an error to write, and the closed port provides one.
    QVERIFY_THROWS_EXCEPTION(SftpError, s.Connect());
    s.LogErrors();
    const QStringList logs = QDir(tmp.path()).entryList({"*SFTP.log"});
    QCOMPARE(logs.size(), 1);
    const QByteArray text = readFile(tmp.filePath(logs.first()));
    // An entry opens with a line holding only date and time; the space before the line break is
    // part of the format. A blank line closes the entry and keeps it apart from the next.
    QVERIFY(QRegularExpression("^\\S+-\\d\\d-\\d{4} \\d\\d:\\d\\d:\\d\\d \\n").match(QString::fromLatin1(text)).hasMatch());
    QVERIFY(text.endsWith("\n\n"));
    cls35SFTP::setSharedLogFolder(QString());
  }
};

MDR_TEST(tst_Sftp)
#include "tst_Sftp.moc"
