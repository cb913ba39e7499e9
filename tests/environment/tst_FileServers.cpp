/*
 * Checks how server names are read from paths and addresses, how servers are remembered, and how
 * the file and folder checks treat paths on servers that can't be resolved. A path leads to a
 * server name, the name to a shared server object, and that to an address that can be pinged; a
 * path without a server belongs to this computer. The tests use the loopback address and a
 * malformed host name, so they need no other machine.
 */
#include "environment/clsComputer.h"
#include "environment/clsFileFolders.h"
#include "environment/clsFileServers.h"
#include "environment/clsFiles.h"
#include "environment/clsPing.h"
#include "mdrtest.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class tst_FileServers : public QObject {
  Q_OBJECT
private slots:
  void parseServerName_data() {
    QTest::addColumn<QString>("text");
    // The computer's name differs between machines, so a table row can't hold it; parseServerName
    // puts it in place of the star at run time.
    QTest::addColumn<QString>("server"); // "*" stands for this computer's name
    QTest::newRow("unc backslashes") << "\\\\fs01\\share\\data"
                                     << "fs01";
    QTest::newRow("unc slashes") << "//fs01/data"
                                 << "fs01";
    QTest::newRow("scheme") << "ftp://fs01/in"
                            << "fs01";
    // Spaces are trimmed around the whole text and also around the name between the slashes.
    QTest::newRow("smb with spaces") << "  smb:// fs02 /share"
                                     << "fs02";
    QTest::newRow("drive letter") << "C:\\Data"
                                  << "*";
    // A single leading slash means a local path, while two introduce a server.
    QTest::newRow("local absolute") << "/var/lib/Mendora/Log/"
                                    << "*";
    // Text without a slash or drive letter is taken whole as the server.
    QTest::newRow("address") << "10.0.0.5"
                             << "10.0.0.5";
    QTest::newRow("bare name") << " fs01 "
                               << "fs01";
  }
  void parseServerName() {
    QFETCH(QString, text);
    QFETCH(QString, server);
    if (server == "*") {
      server = gComputer().ComputerName();
    }
    QCOMPARE(clsPing::ParseServerName(text), server);
  }

  void serversAreKeptByNameWithoutCase() {
    clsFileServers servers;
    clsFileServer &a = servers.Server("\\\\FS01\\a");
    clsFileServer &b = servers.Server("//fs01/b");
    // Compares addresses, not contents: both spellings must lead to one object, so that what is
    // learned about a server is kept once. The references are used after further calls of Server,
    // so adding a server must not move those already there.
    QCOMPARE(&a, &b);
    // The first spelling seen is the one kept.
    QCOMPARE(a.ServerName(), QString("FS01"));
    // Every local path, absolute or relative, belongs to this computer.
    clsFileServer &local = servers.Server("/srv/x");
    QCOMPARE(&servers.Server("relative/file.txt"), &local);
    QVERIFY(local.IsLocalComputer());
    QVERIFY(local.DoesServerExist());
    QVERIFY(!local.IPAddress().isEmpty());
    // One entry for FS01 and one for this computer, however many paths were asked for.
    QCOMPARE(servers.Servers().size(), 2);
  }

  void localFilesNeverAskTheNetworkAndMissingServersAnswerFalse() {
    QTemporaryDir dir;
    const QString file = dir.filePath("a.txt");
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    QVERIFY(gFiles().DoesFileExist(file));
    QVERIFY(gFileFolders().DoesFolderExist(dir.path() + "/"));
    QVERIFY(!gFiles().DoesFileExist(dir.filePath("missing.txt")));
    // A server name that cannot resolve: false without touching the disk.
    QVERIFY(!gFiles().DoesFileExist("//bad..server/share/a.txt"));
    // The same host written with backslashes. Its empty part between the two dots can't occur in a
    // valid host name, so resolution fails on any network.
    QVERIFY(!gFileFolders().DoesFolderExist("\\\\bad..server\\share\\"));
  }

  void ipv4Checks_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("valid") << "192.168.1.10" << true;
    QTest::newRow("zeros") << "0.0.0.0" << true;
    QTest::newRow("three parts") << "192.168.1" << false;
    // Each part must be written without padding, so 01 is refused although its value is in range.
    QTest::newRow("leading zero") << "192.168.01.10" << false;
    QTest::newRow("above 255") << "192.168.1.256" << false;
    QTest::newRow("empty part") << "1..2.3" << false;
    QTest::newRow("letter") << "192.168.1.1a" << false;
    QTest::newRow("five parts") << "1.2.3.4.5" << false;
    QTest::newRow("empty") << "" << false;
  }
  void ipv4Checks() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(clsPing::IsValidIPv4Address(text), valid);
  }

  // Stricter than the IPv6 notation itself: eight parts of four lower-case hex digits. Shortened
  // or upper-case spellings of a real address give false, so they must be written out before this
  // check.
  void ipv6Checks_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("full") << "fe80:0000:0000:0000:0202:b3ff:fe1e:8329" << true;
    QTest::newRow("upper case") << "FE80:0000:0000:0000:0202:B3FF:FE1E:8329" << false;
    QTest::newRow("short form") << "fe80::202:b3ff:fe1e:8329" << false;
    QTest::newRow("short part") << "fe80:0:0000:0000:0202:b3ff:fe1e:8329" << false;
  }
  void ipv6Checks() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(clsPing::IsValidIPv6Address(text), valid);
  }

  void stripAddressCharacters() {
    // Characters are only dropped, nothing is checked: the slash goes and 5/24 runs together as
    // 524. The result still needs IsValidIPv4Address.
    QCOMPARE(clsPing::StripAllExceptIPv4AddressChars(" 10.0.x0.5/24"), QString("10.0.0.524"));
    // Capitals are dropped, not lowered, so FE80 leaves 80.
    QCOMPARE(clsPing::StripAllExceptIPv6AddressChars("FE80::a b:1%eth0"), QString("80::ab:1eth0"));
  }

  void pingTheLoopback() {
    clsPing ping;
    ping.setServerName("127.0.0.1");
    QCOMPARE(ping.ResolveIPAddressResult(), 0);
    QCOMPARE(ping.IPAddress(), QString("127.0.0.1"));
    // On failure the ping's own result code is printed, since false alone would not tell why.
    QVERIFY2(ping.Ping(), qPrintable(QString::number(ping.PingResult())));
    QCOMPARE(ping.PingResult(), 0);
    // Zero is allowed: the loopback can answer in under a millisecond.
    QVERIFY(ping.RoundTripMilliseconds() >= 0);
  }

  void pingAfterAFailedResolutionChangesNothing() {
    clsPing ping;
    QVERIFY(!ping.DoesServerExist("bad..server"));
    QCOMPARE(ping.ResolveIPAddressResult(), int(clsPing::ErrHostNotFound));
    QCOMPARE(ping.IPAddress(), QString());
    QVERIFY(!ping.Ping());
    // Both codes keep their starting 0 because no ping was sent. A 0 here therefore doesn't prove
    // that the server answered; the return value of Ping and the resolution result do.
    QCOMPARE(ping.PingResult(), 0);
    QCOMPARE(ping.PingResultReason(), 0);
  }

  // Clear puts the settings back, here the timeout from 50 to its default of 1000, but leaves the
  // outcome of the last resolution readable.
  void clearKeepsTheResults() {
    clsPing ping;
    ping.setTimeoutMilliseconds(50);
    ping.setServerName("bad..server");
    ping.Clear();
    QCOMPARE(ping.TimeoutMilliseconds(), 1000);
    QCOMPARE(ping.ResolveIPAddressResult(), int(clsPing::ErrHostNotFound));
  }
};

MDR_TEST(tst_FileServers)
#include "tst_FileServers.moc"
