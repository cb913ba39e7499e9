/*
 * Drives FtpControl against an FTP server on the loopback address, whose ports, account and root
 * folder come from environment variables. Results are checked from two sides: through the client,
 * and by reading or preparing files directly in the server's root folder. A test sets address and
 * login first, then connects, then transfers; currentState() is 2 while a session is up and 0
 * without one. Failures arrive as FtpError, numbered as ErrorBase plus the curl code.
 */
#include "mdrtest.h"
#include "platform/transfer/FtpControl.h"

#include <QtTest>

using mdr::net::FtpControl;
using mdr::net::FtpEntry;
using mdr::net::FtpError;

class tst_FtpControl : public QObject {
  Q_OBJECT

  QString port, user, password, root;

  // Only stores the settings and does not connect, so a test can still replace the port, security
  // or TLS values before connectToServer().
  void setUp(FtpControl &ftp, const QString &pw) {
    ftp.setServerAddress(QStringLiteral("127.0.0.1"));
    ftp.setServerPort(port.toInt());
    ftp.setUserName(user);
    ftp.setPassword(pw);
  }
  // The file is closed when f leaves scope, so the bytes are on disk before the caller uses the
  // returned path.
  static QString writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
  }
  // A missing file and an empty one both give an empty array, so compare only with contents that
  // are not empty.
  static QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

private slots:
  void initTestCase() {
    port = mdrtest::peerEnv("MDR_PEER_FTP_PORT");
    user = mdrtest::peerEnv("MDR_PEER_FTP_USER");
    password = mdrtest::peerEnv("MDR_PEER_FTP_PASSWORD");
    root = mdrtest::peerEnv("MDR_PEER_FTP_ROOT");
    // A skip here skips every test of the class, including the parsing and masking checks that
    // need no server.
    if (port.isEmpty() || root.isEmpty()) {
      QSKIP("FTP test peer not running (MDR_PEER_FTP_* not set; start scripts/peers-start)");
    }
  }

  void listLinesOfBothForms_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("name");
    // 0 is a file, 1 a folder and 2 a link.
    QTest::addColumn<int>("kind");
    // The name is everything after the date, so its space belongs to it.
    QTest::newRow("unix file") << "-rw-r--r--   1 owner group  1234 Dec 15 19:29 a b.txt" << true << "a b.txt" << 0;
    QTest::newRow("unix dir") << "drwxr-xr-x   2 owner group  4096 Jan  1  2025 sub" << true << "sub" << 1;
    // For a link only the part before the arrow is the name.
    QTest::newRow("unix link") << "lrwxrwxrwx   1 o g 4 Dec 15 19:29 ln -> target" << true << "ln" << 2;
    QTest::newRow("dos dir") << "12-15-26  07:29PM       <DIR>          Reports" << true << "Reports" << 1;
    QTest::newRow("dos file") << "12-15-26  07:29PM                 1234 x.csv" << true << "x.csv" << 0;
    // The summary line is no entry; parsing returns false, and the name and kind cells go unused.
    QTest::newRow("total") << "total 12" << false << "" << 0;
  }
  void listLinesOfBothForms() {
    QFETCH(QString, line);
    QFETCH(bool, ok);
    FtpEntry e;
    QCOMPARE(FtpControl::parseListLine(line, e), ok);
    if (ok) {
      QTEST(e.name, "name");
      QTEST(e.kind, "kind");
    }
  }

  void uploadListDownloadRenameDelete() {
    QTemporaryDir tmp;
    QDir(root).mkpath(QStringLiteral("in box"));
    // 20 bytes repeated 5000 times make 100000. The CR LF pairs would show up any conversion of
    // line ends on the way.
    const QByteArray bytes = QByteArray("line one\r\nline two\r\n").repeated(5000);
    const QString local = writeFile(tmp.filePath("export.csv"), bytes);

    FtpControl ftp;
    setUp(ftp, password);
    QList<qint64> progress;
    // The last argument is the running number of bytes sent; its final value must be the full
    // 100000.
    QObject::connect(&ftp, &FtpControl::fileTransferStatus,
                     [&](const QString &, const QString &, qint64, qint64 done) { progress << done; });
    QCOMPARE(ftp.currentState(), 0);
    ftp.connectToServer();
    QCOMPARE(ftp.currentState(), 2);
    // From here on, plain names refer to this folder on the server, whose own name contains a
    // space.
    ftp.changeCurrentFolder(QStringLiteral("in box/"));
    ftp.sendFile(local, 0, QStringLiteral("export.csv"), false);
    QCOMPARE(readFile(root + "/in box/export.csv"), bytes);
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.last(), qint64(bytes.size()));

    QDir(root).mkpath(QStringLiteral("in box/sub"));
    const QList<FtpEntry> list = ftp.listFolderContents(QString(), 0);
    // Looked up by name because the server decides the order. The default of -1 keeps a missing
    // name apart from kind 0, a file.
    QHash<QString, int> kinds;
    for (const auto &e : list) {
      kinds.insert(e.name, e.kind);
    }
    QCOMPARE(kinds.value("export.csv", -1), 0);
    QCOMPARE(kinds.value("sub", -1), 1);

    ftp.renameFile(QStringLiteral("export.csv"), QStringLiteral("export.done"));
    QVERIFY(QFile::exists(root + "/in box/export.done"));
    const QString back = tmp.filePath("back.csv");
    ftp.receiveFile(QStringLiteral("export.done"), 0, back);
    QCOMPARE(readFile(back), bytes);
    ftp.deleteFile(QStringLiteral("export.done"));
    QVERIFY(!QFile::exists(root + "/in box/export.done"));
    ftp.disconnectFromServer();
    QCOMPARE(ftp.currentState(), 0);
  }

  void missingFileRaisesAndLeavesNoLocalFile() {
    QTemporaryDir tmp;
    FtpControl ftp;
    setUp(ftp, password);
    ftp.connectToServer();
    const QString local = tmp.filePath("none.csv");
    try {
      ftp.receiveFile(QStringLiteral("no-such-file.csv"), 0, local);
      QFAIL("receiving a missing file must fail");
    } catch (const FtpError &e) {
      // CURLE_REMOTE_FILE_NOT_FOUND is 78, so the number is ErrorBase + 78.
      QCOMPARE(e.number(), FtpControl::ErrorBase + int(CURLE_REMOTE_FILE_NOT_FOUND));
    }
    // An empty file left behind could pass for a received one.
    QVERIFY(!QFile::exists(local));
    // The session survives a missing file.
    QCOMPARE(ftp.currentState(), 2);
    QVERIFY_THROWS_EXCEPTION(FtpError, ftp.deleteFile(QStringLiteral("no-such-file.csv")));
  }

  // A file's size and time of change as the server gives them for it
  // alone; nothing for a file that is not there.
  void fileStampOfOneFile() {
    QDir(root).mkpath(QStringLiteral("stamps"));
    const QString path = writeFile(root + "/stamps/a.csv", "12345");
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    // A fixed time in the past can't be mistaken for the moment the file was written. The
    // comparison below uses seconds since the epoch, which keeps time zones out of it.
    const QDateTime when = QDateTime::fromSecsSinceEpoch(1700000000);
    // Qt sets the time only on an open file, hence the second opening.
    QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
    f.close();
    FtpControl ftp;
    setUp(ftp, password);
    ftp.connectToServer();
    ftp.changeCurrentFolder(QStringLiteral("stamps/"));
    const std::optional<mdr::net::FtpFileStamp> stamp = ftp.fileStamp(QStringLiteral("a.csv"));
    QVERIFY(stamp);
    QCOMPARE(stamp->size, qint64(5));
    QCOMPARE(stamp->modified, when.toSecsSinceEpoch());
    // Unlike receiveFile() and deleteFile(), a missing file is an ordinary answer here: an empty
    // optional and no exception.
    QVERIFY(!ftp.fileStamp(QStringLiteral("none.csv")));
    QCOMPARE(ftp.currentState(), 2);
  }

  void wrongPasswordAndRefusedConnection() {
    FtpControl ftp;
    // The prefix makes the password wrong whatever the environment supplies.
    setUp(ftp, QStringLiteral("wrong-") + password);
    try {
      ftp.connectToServer();
      QFAIL("a wrong password must fail");
    } catch (const FtpError &e) {
      QCOMPARE(e.number(), FtpControl::ErrorBase + int(CURLE_LOGIN_DENIED));
    }
    QCOMPARE(ftp.currentState(), 0);
    FtpControl closed;
    setUp(closed, password);
    // Has to follow setUp(), which sets the working port.
    closed.setServerPort(mdrtest::peerEnv("MDR_PEER_CLOSED_PORT").toInt());
    try {
      closed.connectToServer();
      QFAIL("a closed port must fail");
    } catch (const FtpError &e) {
      QCOMPARE(e.number(), FtpControl::ErrorBase + int(CURLE_COULDNT_CONNECT));
    }
  }

  void sessionLinesMaskThePassword() {
    FtpControl ftp;
    setUp(ftp, password);
    QStringList lines;
    // Connected before the login, or the USER and PASS lines would be missed.
    QObject::connect(&ftp, &FtpControl::sessionLine, [&](const QString &l, int) { lines << l; });
    ftp.connectToServer();
    ftp.listFolderContents();
    const QString all = lines.join('\n');
    QVERIFY2(all.contains(QStringLiteral("USER ") + user), qPrintable(all));
    QVERIFY(all.contains(QStringLiteral("PASS ********")));
    QVERIFY(!all.contains(password));
    // 230 is the server's reply to a successful login, so replies are reported as well as
    // commands.
    QVERIFY(all.contains(QStringLiteral("230")));
    // The command is recognised in any case and comes back in capitals.
    QCOMPARE(FtpControl::maskSessionLine(QStringLiteral("acct secret")), QStringLiteral("ACCT ********"));
    // PASSIVE merely begins with PASS; masking goes by the whole word.
    QCOMPARE(FtpControl::maskSessionLine(QStringLiteral("PASSIVE")), QStringLiteral("PASSIVE"));
  }

  void ftpsVerifiesTheCertificate_data() {
    QTest::addColumn<QString>("caFile");
    QTest::addColumn<QString>("exempt");
    QTest::addColumn<bool>("ok");
    // Two things let a connection through: a CA file that vouches for the certificate, or an
    // exemption for exactly this host. An exemption for another host changes nothing.
    QTest::newRow("trusted ca") << mdrtest::peerEnv("MDR_PEER_TLS_CA") << "" << true;
    QTest::newRow("exempt host") << "" << "127.0.0.1" << true;
    QTest::newRow("untrusted") << "" << "" << false;
    QTest::newRow("other host exempt") << "" << "ftp.example.com" << false;
  }
  void ftpsVerifiesTheCertificate() {
    QFETCH(QString, caFile);
    QFETCH(QString, exempt);
    QFETCH(bool, ok);
    QTemporaryDir tmp;
    const QString local = writeFile(tmp.filePath("secure.txt"), "over TLS");
    FtpControl ftp;
    setUp(ftp, password);
    ftp.setServerPort(mdrtest::peerEnv("MDR_PEER_FTPS_PORT").toInt());
    ftp.setSecurity(FtpControl::ExplicitTls);
    ftp.setTls({caFile, exempt});
    // One body serves both outcomes: a success that was not expected fails at QVERIFY(ok), and a
    // failure that was not expected fails in the handler with the error's text.
    try {
      ftp.connectToServer();
      ftp.sendFile(local, 0, QStringLiteral("secure.txt"), false);
      QVERIFY(ok);
      QCOMPARE(readFile(root + "/secure.txt"), QByteArray("over TLS"));
      ftp.deleteFile(QStringLiteral("secure.txt"));
    } catch (const FtpError &e) {
      QVERIFY2(!ok, qPrintable(e.description()));
      QCOMPARE(e.number(), FtpControl::ErrorBase + int(CURLE_PEER_FAILED_VERIFICATION));
    }
  }

  void abortEndsATransfer() {
    QTemporaryDir tmp;
    // 8388608 bytes, so that progress is reported while data is still left to send.
    const QString local = writeFile(tmp.filePath("big.bin"), QByteArray(8 * 1024 * 1024, 'x'));
    FtpControl ftp;
    setUp(ftp, password);
    ftp.connectToServer();
    QObject::connect(&ftp, &FtpControl::fileTransferStatus,
                     [&](const QString &, const QString &, qint64, qint64 done) {
                       // Waits until bytes have moved, so the abort hits the transfer itself and
                       // not its preparation.
                       if (done > 0) {
                         ftp.setAbort(true);
                       }
                     });
    try {
      ftp.sendFile(local, 0, QStringLiteral("big.bin"), false);
      QFAIL("an aborted send must fail");
    } catch (const FtpError &e) {
      QCOMPARE(e.number(), FtpControl::ErrorBase + int(CURLE_ABORTED_BY_CALLBACK));
    }
    // An abort ends the session too, unlike a missing file; the caller has to connect again.
    QCOMPARE(ftp.currentState(), 0);
  }
};

MDR_TEST(tst_FtpControl)
#include "tst_FtpControl.moc"
