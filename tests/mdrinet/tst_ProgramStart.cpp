// The start's own pieces: number formats, the splash window's three-second
// rule, the service questions, the hosted-service settings and the progress
// of the transfer components.
#include "app/AppGlobals.h"
#include "app/ProcessHost.h"
#include "app/mod35Service.h"
#include "core/RegionalProvider.h"
#include "core/clsTimers.h"
#include "environment/clsEncryptionLegacy.h"
#include "environment/clsMDRRegistry.h"
#include "mdrinet/HostedServiceSettings.h"
#include "mdrinet/ProgramComponents.h"
#include "mdrinet/clsSplashWindow.h"
#include "mdrinet/modMDRStartVavarazoRozezuv.h"
#include "mdrtest.h"
#include "platform/service/FakeServiceManager.h"

#include <QLabel>
#include <QSemaphore>
#include <QtTest>
#include <atomic>

namespace {
// A clock the test moves by hand. It is held through a shared pointer because the lambda given to
// clsTimers must read the same ticks that the test changes.
struct ManualCounter {
  std::int64_t ticks = 0;
};
} // namespace

// The slots swap process-wide pieces: the regional provider, the service manager, the
// hosted-service fetcher and the process host. Each is taken out again before its slot ends, so
// that the next slot does not work with a leftover.
class tst_ProgramStart : public QObject {
  Q_OBJECT
private slots:
  // The expected maximum has nine digits either way: 9999999.99 with two decimals, 999999999 with
  // none. In the krona row the symbol's dot gives way to a space.
  void numberFormats_data() {
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<int>("position"); // ICURRENCY: 0 before, 3 after with a space
    QTest::addColumn<int>("digits");
    QTest::addColumn<QString>("wantSymbol");
    QTest::addColumn<int>("wantDecimals");
    QTest::addColumn<double>("wantMaximum");
    QTest::newRow("dollar") << "$" << 0 << 2 << "$" << 2 << 9999999.99;
    QTest::newRow("krona with a dot") << "kr." << 3 << 2 << "kr " << 2 << 9999999.99;
    QTest::newRow("yen") << QString::fromUtf8("\u00a5") << 0 << 0 << QString::fromUtf8("\u00a5")
                         << 0 << 999999999.0;
  }
  void numberFormats() {
    QFETCH(QString, symbol);
    QFETCH(int, position);
    QFETCH(int, digits);
    QFETCH(QString, wantSymbol);
    QFETCH(int, wantDecimals);
    QFETCH(double, wantMaximum);
    // Starts from the en-US table and replaces just the three currency entries under test.
    auto table = rt::makeFixedRegionalTable(QStringLiteral("en-US"));
    table->set(rt::LocaleItem::SCURRENCY, symbol);
    table->set(rt::LocaleItem::ICURRENCY, QString::number(position));
    table->set(rt::LocaleItem::ICURRDIGITS, QString::number(digits));
    // Has to stand before InitializeNumberFormats, which takes the currency entries from the
    // provider in force.
    rt::ScopedRegionalProvider scoped(table);
    modMDRStartVavarazoRozezuv::InitializeNumberFormats();
    QCOMPARE(gCurrencySymbol, wantSymbol);
    QCOMPARE(gCurrencyDecimals, wantDecimals);
    QCOMPARE(gMaximumAmount, wantMaximum);
    // The symbol is quoted so that the format takes it as literal text. The krona row expects "kr
    // "#,##0.00;("kr "#,##0.00): the symbol leads even with position 3, and the part behind the
    // semicolon puts negative amounts in brackets.
    const QString q = QLatin1Char('"') + wantSymbol + QLatin1Char('"');
    QCOMPARE(gNegativeCurrencyFormat,
             wantDecimals ? q + "#,##0.00;(" + q + "#,##0.00)" : q + "#,##0;(" + q + "#,##0)");
  }

  void splashThreeSecondsCountFromTheFirstOpening() {
    auto counter = std::make_shared<ManualCounter>();
    // 1000 ticks make a second, so the counter reads as milliseconds.
    clsTimers timers([counter] { return counter->ticks; }, 1000);
    clsSplashWindow splash(timers);
    splash.CloseForm(); // closed: nothing happens
    splash.setProgressCaption(QStringLiteral("ignored"));
    splash.OpenForm();
    splash.setProgressCaption(QStringLiteral("Loading"));
    // The window adds the three dots itself.
    QCOMPARE(splash.form()->lblProgress->text(), QStringLiteral("Loading..."));
    counter->ticks += 2000;
    splash.CloseForm();
    splash.OpenForm();
    splash.CloseForm();
    splash.OpenForm();
    // The openings fell at ticks 0, 2000 and 2000. At 5000 the first one lies 5000 ticks back,
    // beyond the 3000 of the rule, so nothing is left to wait.
    counter->ticks += 3000; // five seconds after the first opening
    // Real time, since the manual counter stands still during the call: a wait inside it would
    // show only on this clock.
    QElapsedTimer t;
    t.start();
    splash.CloseFormAfter3Seconds();
    QVERIFY(!splash.IsFormOpen());
    QVERIFY(t.elapsed() < 1000); // it did not wait
  }

  void serviceQuestions() {
    auto fake = std::make_shared<service::FakeServiceManager>();
    // The test keeps its own pointer to the fake, so it can install a service or make it
    // unreadable while mod35Service asks the same object.
    service::setServiceManager(fake);
    const QString name = QStringLiteral("MDRVavarazoRozezuv");
    QVERIFY(!mod35Service::IsServiceInstalled(name));
    // 0 means not installed; the -1 at the end means installed but not readable.
    QCOMPARE(mod35Service::GetServiceState(name), 0);
    QCOMPARE(mod35Service::StartServiceByName(name), 1060);
    fake->install(service::ServiceDefinition{
        name, QStringLiteral("MDR Vavarazo Rozezuv"), QStringLiteral("/bin/true"), {}, 2, {}});
    QVERIFY(mod35Service::IsServiceInstalled(name));
    QCOMPARE(mod35Service::GetServiceState(name), 1);
    QCOMPARE(mod35Service::StopServiceByName(name), 1062); // not started: nothing changes
    // A start takes the state from 1 to 4 and a stop takes it back to 1. Both return 0 on success
    // and a nonzero code when refused.
    QCOMPARE(mod35Service::StartServiceByName(name), 0);
    QCOMPARE(mod35Service::GetServiceState(name), 4);
    QCOMPARE(mod35Service::StopServiceByName(name), 0);
    QCOMPARE(mod35Service::GetServiceState(name), 1);
    fake->unreadable = true;
    QVERIFY(mod35Service::IsServiceInstalled(name));
    QCOMPARE(mod35Service::GetServiceState(name), -1);
    service::setServiceManager(nullptr);
  }

  void hostedServiceSettings_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QStringList>("want"); // http, ftp, user, root; empty: the defaults
    // How many times the fetcher must have been called once the loading has settled.
    QTest::addColumn<int>("requests");
    const clsEncryptionLegacy &e = gEncryptionLegacy();
    // The body is made of key=value lines parted by CR LF, with the values encrypted. The first
    // key is all lower case and the others are not, yet all four must be found.
    const QString all =
        QStringLiteral("rshttpserver=") + e.EncryptPassword(QStringLiteral("web.example")) +
        QStringLiteral("\r\nRSFTPServer=") + e.EncryptPassword(QStringLiteral("up.example")) +
        QStringLiteral("\r\nRSUserName=") + e.EncryptPassword(QStringLiteral("shop7")) +
        QStringLiteral("\r\nRSRoot=") + e.EncryptPassword(QStringLiteral("/pages"));
    QTest::newRow("lower-case keys")
        << 200 << all << QStringList{"web.example", "up.example", "shop7", "/pages"} << 1;
    // A file that names one setting leaves the other three blank; they do not fall back to the
    // defaults.
    QTest::newRow("only the upload host")
        << 200 << QStringLiteral("RSFTPServer=") + e.EncryptPassword(QStringLiteral("up.example"))
        << QStringList{"", "up.example", "", ""} << 1;
    QTest::newRow("404 with a page") << 404 << "<html>not found</html>" << QStringList{} << 1;
    // A blank body with status 200 is asked for again, four requests in all, before the defaults
    // stand. The 404 above settles after one.
    QTest::newRow("empty every time") << 200 << "  " << QStringList{} << 4;
  }
  void hostedServiceSettings() {
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(QStringList, want);
    QFETCH(int, requests);
    const QString addressKey = QStringLiteral("RadavodAriradi\\HostedServiceSettingsAddress");
    // Saved before the loading starts, because without an address no request is made.
    gMDRRegistry().SaveSharedXMLValue(
        addressKey, rt::Variant(QStringLiteral("https://download.test/internet.txt")));
    // Atomic because the fetcher can run beside the test's own thread.
    std::atomic<int> calls{0};
    // The lambda refers to this slot's locals, so it must be out of use before the slot returns:
    // first the wait, then the removal.
    hostedservice::setFetcher([&](const QString &, int *s) {
      ++calls;
      *s = status;
      return body;
    });
    hostedservice::LoadHostedServiceSettings();
    QVERIFY(hostedservice::WaitForHostedServiceSettings(10000));
    hostedservice::setFetcher(nullptr);
    gMDRRegistry().SaveSharedXMLValue(addressKey, rt::Variant(QString()));
    QCOMPARE(calls.load(), requests);
    // The defaults are checked by their shape and not their text: both hosts filled, the root
    // empty.
    if (want.isEmpty()) {
      QVERIFY(!gRSHTTPServer.isEmpty());
      QVERIFY(!gRSFTPServer.isEmpty());
      QVERIFY(gRSRoot.isEmpty());
    } else {
      QCOMPARE((QStringList{gRSHTTPServer, gRSFTPServer, gRSUserName, gRSRoot}), want);
    }
  }

  // The start goes on while the download server keeps it waiting, with the
  // defaults in place; without an address nothing is asked at all.
  void hostedServiceFetchRunsBesideTheStart() {
    const QString addressKey = QStringLiteral("RadavodAriradi\\HostedServiceSettingsAddress");
    std::atomic<int> calls{0};
    QSemaphore gate;
    const clsEncryptionLegacy &e = gEncryptionLegacy();
    const QString body =
        QStringLiteral("RSHTTPServer=") + e.EncryptPassword(QStringLiteral("late.example"));
    hostedservice::setFetcher([&](const QString &, int *s) {
      ++calls;
      // Holds the answer back until the test releases the gate. The limit of 20 seconds keeps a
      // failing test from leaving the fetch blocked for good.
      gate.tryAcquire(1, 20000);
      *s = 200;
      return body;
    });
    gMDRRegistry().SaveSharedXMLValue(addressKey, rt::Variant(QString()));
    hostedservice::LoadHostedServiceSettings();
    QVERIFY(hostedservice::WaitForHostedServiceSettings(10000));
    QCOMPARE(calls.load(), 0);

    gMDRRegistry().SaveSharedXMLValue(
        addressKey, rt::Variant(QStringLiteral("https://download.test/internet.txt")));
    hostedservice::LoadHostedServiceSettings();
    // Back before the server answered, with the defaults.
    QCOMPARE(gRSRoot, QString());
    QVERIFY(gRSHTTPServer != QLatin1String("late.example"));
    // A wait of 0 only asks. False shows that the request is still held at the gate, so the checks
    // above ran before the answer came.
    QVERIFY(!hostedservice::WaitForHostedServiceSettings(0));
    gate.release();
    QVERIFY(hostedservice::WaitForHostedServiceSettings(10000));
    QCOMPARE(calls.load(), 1);
    QCOMPARE(gRSHTTPServer, QStringLiteral("late.example"));
    hostedservice::setFetcher(nullptr);
    gMDRRegistry().SaveSharedXMLValue(addressKey, rt::Variant(QString()));
  }

  void transferProgressRisesOverTheWholeUpload() {
    ProcessHost host;
    // The host lives on the stack, so the pointer set here must be cleared before the slot ends.
    setProcessHost(&host);
    gProgressCaption.clear();
    programcomponents::FTP_FileTransferStatus(1000, 500);
    QVERIFY(host.statusText().isEmpty()); // outside a step: no progress
    gProgressCaption = QStringLiteral("Uploading");
    gProgressStarted = true; // a step under way: the upload's totals stand
    // 3000 bytes already done plus 500 of the current file make 3500 of 10000, so the status shows
    // 35. The current file alone, 500 of 1000, would give 50.
    gFTPBytesDone = 3000;
    gFTPBytesTotal = 10000;
    programcomponents::FTP_FileTransferStatus(1000, 500);
    QVERIFY2(host.statusText().contains(QStringLiteral("35")), qPrintable(host.statusText()));
    gProgressCaption.clear();
    gProgressStarted = false;
    gFTPBytesDone = gFTPBytesTotal = 0;
    setProcessHost(nullptr);
  }
};

// The .moc include that follows is needed because a class with Q_OBJECT is defined in a source
// file and not in a header.
MDR_TEST(tst_ProgramStart)
#include "tst_ProgramStart.moc"
