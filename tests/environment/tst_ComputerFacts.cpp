/*
 * Checks what the program learns about the machine it runs on: the distribution's description, the
 * kernel, the computer, the user and the printer names of remote sessions. The system description
 * comes from a fixture file passed in by path, so its text is fixed, while the kernel version,
 * word size and user rights are compared with the running system.
 */
#include "environment/clsComputer.h"
#include "environment/clsTerminalServer.h"
#include "environment/clsWindowsOS.h"
#include "mdrtest.h"
#include "platform/sysinfo/SysInfo.h"

#include <QtTest>
#include <unistd.h>

class tst_ComputerFacts : public QObject {
  Q_OBJECT
  const QString osRelease = QStringLiteral(MDR_FIXTURES "/environment/os-release");

private slots:
  void osReleaseIsRead() {
    const auto os = sysinfo::osRelease(osRelease);
    QCOMPARE(os.value("PRETTY_NAME"), QString("Debian GNU/Linux 12 (bookworm)"));
    QCOMPARE(os.value("ID"), QString("debian"));
    QCOMPARE(os.value("QUOTED"), QString("single quoted"));
    QCOMPARE(os.value("ESCAPED"), QString("a \"b\" c"));
    QVERIFY(!os.contains("# a distribution's os-release"));
    // A file that can't be found gives an empty map, not an error.
    QVERIFY(sysinfo::osRelease(osRelease + ".missing").isEmpty());
  }

  void linuxPassesTheSupportedVersionCheck() {
    clsWindowsOS os(osRelease);
    // The start-up refuses codes 1 to 10 and asks about 0; Linux must be
    // neither, and must never count as older than Vista.
    QVERIFY(os.Version() >= 11);
    QVERIFY(!os.IsPreVista());
    QVERIFY(!os.IsServer());
    QCOMPARE(os.ShortDescription(), QString("Linux"));
    // The word size depends on the build, so the expected text is put together from it.
    const QString bits = os.Is64Bit() ? "64" : "32";
    QCOMPARE(os.LongDescription(), "Linux Debian GNU/Linux 12 (bookworm) (" + bits + "-bit) (" +
                                       sysinfo::kernelVersion() + ")");
    QCOMPARE(os.Is32Bit(), !os.Is64Bit());
  }

  void computerAndUser() {
    clsComputer c;
    QVERIFY(!c.ComputerName().isEmpty());
    // Only the host part of the name is wanted, without a domain.
    QVERIFY(!c.ComputerName().contains('.'));
    QVERIFY(!c.WindowsUserName().isEmpty());
    QVERIFY(!c.WindowsUserDomain().isEmpty());
    // On Linux an administrator is a process whose effective user is root, so the test holds for
    // either kind of user.
    QCOMPARE(c.IsWindowsUserAdministrator(), geteuid() == 0);
    QVERIFY(!c.IsUserAccountControlEnabled());
    QVERIFY(!c.IsInIDE());
    QVERIFY(!c.IsDEPDisabledForExecutable("MDRINet"));
  }

  void printerNamesInRemoteSessions_data() {
    QTest::addColumn<bool>("remote");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("changed");
    QTest::addColumn<bool>("another");
    QTest::newRow("other session") << true << "Office Laser (from PC7) in session 2"
                                   << "Office Laser (from PC7) in session 5" << true;
    QTest::newRow("this session") << true << "Office Laser (from PC7) in session 5"
                                  << "Office Laser (from PC7) in session 5" << false;
    // The marker is found in any case and keeps its own spelling. Everything behind it gives way
    // to the current number, so "12 x" becomes "5".
    QTest::newRow("own case kept") << true << "Laser IN SESSION 12 x"
                                   << "Laser IN SESSION 5" << true;
    QTest::newRow("no marker") << true << "Office Laser"
                               << "Office Laser" << false;
    QTest::newRow("not remote") << false << "Office Laser (from PC7) in session 2"
                                << "Office Laser (from PC7) in session 2" << false;
  }
  void printerNamesInRemoteSessions() {
    QFETCH(bool, remote);
    QFETCH(QString, name);
    QFETCH(QString, changed);
    QFETCH(bool, another);
    // The current session is always 5 here, so a name ending in 5 is already right and must not
    // count as another session's.
    clsTerminalServer ts(remote, 5);
    QCOMPARE(ts.ChangePrinterNameToCurrentTerminalSession(name), changed);
    QCOMPARE(ts.IsPrinterNameForAnotherTerminalSession(name), another);
  }
};

MDR_TEST(tst_ComputerFacts)
#include "tst_ComputerFacts.moc"
