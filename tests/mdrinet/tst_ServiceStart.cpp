// The program started by the service manager: no window, the queue runs,
// SIGTERM ends it through the stop path and no session row is left.
#include "MainWindowFixture.h"
#include "app/AppGlobals.h"
#include "mdrinet/ProgramServices.h"
#include "mdrinet/frmMain.h"
#include "mdrinet/modMDRStartVavarazoRozezuv.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>
#include <csignal>

class tst_ServiceStart : public QObject {
  Q_OBJECT

  // The service is installed and being started; the unit's environment says so.
  static void startedByTheServiceManager(mwtest::Environment &env) {
    qputenv("MDR_RUNNING_AS_SERVICE", "1");
    env.services->install(service::ServiceDefinition{QStringLiteral("MDRVavarazoRozezuv"),
                                                     QStringLiteral("MDR Vavarazo Rozezuv"),
                                                     QStringLiteral("/usr/bin/MDRINet"),
                                                     {},
                                                     2,
                                                     {}});
    env.services->services[QStringLiteral("MDRVavarazoRozezuv")].state = service::StartPending;
  }

private slots:
  void serviceRunsWithoutWindowAndStopsOnSigterm() {
    // The installation root holds the print-file template (made by the
    // fixture) before the folders are first worked out.
    qputenv("MDR_INSTALL_DIR",
            QDir(mdrtest::scratchDir()).filePath(QStringLiteral("root")).toUtf8());
    mwtest::Environment env;
    startedByTheServiceManager(env);
    const QString path = mwtest::newShopFile();
    {
      ado::Connection shop;
      shop.Open(QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;DATA SOURCE=") + path, dfAccess);
      shop.Execute(QStringLiteral("UPDATE Company SET CoName='Service Street Repairs'"));
      shop.Close();
    }
    gMDRRegistrySettings().setRecentFile(0, QStringLiteral("MDR|") + path);
    gMDRRegistrySettings().setWillDelayVavarazoRozezuvServiceStartup(false);

    int exitCode = -1;
    std::unique_ptr<frmMain> window(modMDRStartVavarazoRozezuv::Main(&exitCode));
    QVERIFY2(window, qPrintable(env.events.join(QLatin1Char('\n'))));
    QVERIFY(gRunningAsService);
    QVERIFY(!window->isVisible());
    QCOMPARE(gDatabaseFormat, int(dfAccess));
    QCOMPARE(mwtest::count(QStringLiteral("SELECT COUNT(*) FROM Session")), 1);
    // The sender name of the program's own e-mails.
    QCOMPARE(gCompanyName, QStringLiteral("Service Street Repairs"));
    QVERIFY(env.events.contains(QStringLiteral("4|110|MDR Vavarazo Rozezuv service starting")));

    ::raise(SIGTERM);
    QTRY_VERIFY_WITH_TIMEOUT(gProgramEndRequested, 10000);
    QVERIFY(env.events.contains(QStringLiteral("4|110|MDR Vavarazo Rozezuv service stopping")));
    QCOMPARE(gDatabaseFormat, int(dfNone));
    ado::Connection check;
    check.Open(QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;DATA SOURCE=") + path, dfAccess);
    QCOMPARE(rt::CLng(check.OpenReadOnly(QStringLiteral("SELECT COUNT(*) FROM Session")).value(0)),
             0);
    check.Close();
    qunsetenv("MDR_RUNNING_AS_SERVICE");
  }

  // The service manager stops the service while its start still waits
  // for the host: the program ends at once instead of after the minute.
  void sigtermDuringTheStartDelayEndsAtOnce() {
    // The installation root holds the print-file template (made by the
    // fixture) before the folders are first worked out.
    qputenv("MDR_INSTALL_DIR",
            QDir(mdrtest::scratchDir()).filePath(QStringLiteral("root")).toUtf8());
    mwtest::Environment env;
    startedByTheServiceManager(env);
    gMDRRegistrySettings().setRecentFile(0, QStringLiteral("MDR|") + mwtest::newShopFile());
    gMDRRegistrySettings().setWillDelayVavarazoRozezuvServiceStartup(true);
    QTimer::singleShot(300, [] { ::raise(SIGTERM); });
    QElapsedTimer elapsed;
    elapsed.start();
    int exitCode = -1;
    std::unique_ptr<frmMain> window(modMDRStartVavarazoRozezuv::Main(&exitCode));
    gMDRRegistrySettings().setWillDelayVavarazoRozezuvServiceStartup(false);
    qunsetenv("MDR_RUNNING_AS_SERVICE");
    QVERIFY(!window);
    QCOMPARE(exitCode, 0);
    QVERIFY2(elapsed.elapsed() < 5000, qPrintable(QString::number(elapsed.elapsed())));
    QCOMPARE(gDatabaseFormat, int(dfNone));
  }
};

MDR_TEST(tst_ServiceStart)
#include "tst_ServiceStart.moc"
