#include "environment/DesktopHooks.h"
#include "environment/clsNTService.h"
#include "environment/modMsgBox.h"
#include "mdrtest.h"
#include "platform/eventlog/EventLog.h"
#include "platform/service/FakeServiceManager.h"

#include <QtTest>

using namespace service;

class tst_clsNTService : public QObject {
  Q_OBJECT

  std::shared_ptr<FakeServiceManager> fake;
  std::unique_ptr<desktop::ScopedHooks> scoped;
  QStringList prompts;
  QStringList events;
  int ended = 0;

  clsNTService wrapper() {
    clsNTService s;
    s.setInternalServiceName(QStringLiteral("MDRVavarazoRozezuv"));
    s.setServiceDisplayName(QStringLiteral("MDR Vavarazo Rozezuv"));
    s.setExecutablePath(QStringLiteral("/opt/mdr/MDRINet"));
    return s;
  }

  void installFake(int state) {
    fake->services.insert(QStringLiteral("MDRVavarazoRozezuv"),
                          FakeServiceManager::Entry{{}, state});
  }

private slots:
  void init() {
    fake = std::make_shared<FakeServiceManager>();
    setServiceManager(fake);
    scoped = std::make_unique<desktop::ScopedHooks>();
    prompts.clear();
    events.clear();
    ended = 0;
    desktop::hooks().endProgram = [this] { ++ended; };
    modMsgBox::setPresenter([this](const QString &p, int style, const QString &) {
      prompts << QString::number(style) + QLatin1Char(' ') + p;
      return modMsgBox::defaultButtonForStyle(style);
    });
    eventlog::setSink([this](int type, int id, const QString &text) {
      events << QStringLiteral("%1/%2 %3").arg(type).arg(id).arg(text);
    });
    qunsetenv(kRunningAsServiceVariable);
  }

  void cleanup() {
    setServiceManager(nullptr);
    modMsgBox::setPresenter(nullptr);
    eventlog::setSink(nullptr);
    scoped.reset();
    qunsetenv(kRunningAsServiceVariable);
  }

  void displayNameFollowsTheInternalNameUntilSet() {
    clsNTService s;
    s.setInternalServiceName(QStringLiteral("Svc"));
    QCOMPARE(s.serviceDisplayName(), QStringLiteral("Svc"));
    s.setServiceDisplayName(QStringLiteral("My Service"));
    s.setInternalServiceName(QStringLiteral("Svc2"));
    QCOMPARE(s.serviceDisplayName(), QStringLiteral("My Service"));
  }

  void installedAndStatus() {
    clsNTService s = wrapper();
    QVERIFY(!s.IsServiceInstalled());
    QCOMPARE(s.Status(), 0);
    installFake(Running);
    QVERIFY(s.IsServiceInstalled());
    QCOMPARE(s.Status(), 4);
    fake->unreadable = true; // present but not readable by this user
    QVERIFY(s.IsServiceInstalled());
    QCOMPARE(s.Status(), -1);
  }

  void installAndRemove() {
    clsNTService s = wrapper();
    QVERIFY(s.InstallService());
    QCOMPARE(fake->services.value(QStringLiteral("MDRVavarazoRozezuv")).definition.executable,
             QStringLiteral("/opt/mdr/MDRINet"));
    QCOMPARE(fake->services.value(QStringLiteral("MDRVavarazoRozezuv")).definition.startMode, 2);
    QVERIFY(s.InstallService()); // already installed: nothing more
    QCOMPARE(fake->calls.filter(QStringLiteral("install")).size(), 1);
    QVERIFY(s.UninstallService());
    QVERIFY(!s.IsServiceInstalled());
  }

  void startDoesNotWait() {
    clsNTService s = wrapper();
    installFake(Stopped);
    fake->stateAfterStart = StartPending;
    QVERIFY(!s.StartService()); // requested, still starting
    QCOMPARE(fake->calls, QStringList{"start MDRVavarazoRozezuv"});
    fake->services[QStringLiteral("MDRVavarazoRozezuv")].state = Running;
    QVERIFY(s.StartService());
    QCOMPARE(fake->calls.size(), 1);
  }

  void uninstallStopsARunningServiceFirst() {
    clsNTService s = wrapper();
    installFake(Running);
    QVERIFY(s.UninstallService());
    QCOMPARE(fake->calls, (QStringList{"stop MDRVavarazoRozezuv", "uninstall MDRVavarazoRozezuv"}));
  }

  void uninstallOfAServiceStillStoppingRemovesNothing() {
    clsNTService s = wrapper();
    installFake(Running);
    fake->stateAfterStop = StopPending;
    QVERIFY(!s.UninstallService());
    QVERIFY(s.IsServiceInstalled());
    QCOMPARE(fake->calls, QStringList{"stop MDRVavarazoRozezuv"});
  }

  void logMessageOnlyAsTheService_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("id");
    QTest::newRow("error in any case") << "Queue run: Error reading the queue" << 109;
    QTest::newRow("plain") << "Queue run finished" << 110;
  }
  void logMessageOnlyAsTheService() {
    QFETCH(QString, message);
    QFETCH(int, id);
    clsNTService s = wrapper();
    s.LogMessage(message);
    QVERIFY(events.isEmpty());
    installFake(StartPending);
    s.RunStartupSteps({});
    QVERIFY(s.IsProgramRunningAsService());
    s.LogMessage(message);
    QCOMPARE(events, QStringList{QStringLiteral("4/%1 %2").arg(id).arg(message)});
  }

  void theUnitTellsTheProgramItIsTheService() {
    clsNTService s = wrapper();
    installFake(Running); // systemd shows a simple service active at once
    qputenv(kRunningAsServiceVariable, "1");
    s.RunStartupSteps({});
    QVERIFY(s.IsProgramRunningAsService());
    QCOMPARE(ended, 0);
    QVERIFY(prompts.isEmpty());
    QVERIFY(ntservice::DecideRunningAsService());
    QVERIFY(gRunningAsService);
  }

  void startupStepsTellTheUserAndEnd_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("installed but stopped")
        << int(Stopped) << QStringList{}
        << "64 The 'MDR Vavarazo Rozezuv' systemd service can be stopped with systemctl.\r\n\r\n"
           "Then it may be uninstalled by running '/opt/mdr/MDRINet' with the /UNINSTALL command "
           "line parameter."
        << QStringList{};
    QTest::newRow("not installed")
        << int(NotInstalled) << QStringList{}
        << "64 Install the 'MDR Vavarazo Rozezuv' systemd service by running '/opt/mdr/MDRINet' "
           "with the /INSTALL command line "
           "parameter.\r\n\r\nThen it may be started with systemctl."
        << QStringList{};
    QTest::newRow("install") << int(NotInstalled) << QStringList{"/INSTALL"} << QString()
                             << QStringList{"install MDRVavarazoRozezuv"};
    QTest::newRow("install when installed")
        << int(Stopped) << QStringList{"-install"}
        << "64 The 'MDR Vavarazo Rozezuv' systemd service is already installed on this workstation."
        << QStringList{};
    QTest::newRow("uninstall stopped") << int(Stopped) << QStringList{"/UNINSTALL"} << QString()
                                       << QStringList{"uninstall MDRVavarazoRozezuv"};
    QTest::newRow("uninstall running")
        << int(Running) << QStringList{"/UNINSTALL"}
        << "48 Stop the 'MDR Vavarazo Rozezuv' systemd service with systemctl "
           "before uninstalling it."
        << QStringList{};
  }
  void startupStepsTellTheUserAndEnd() {
    QFETCH(int, state);
    QFETCH(QStringList, arguments);
    QFETCH(QString, prompt);
    QFETCH(QStringList, calls);
    if (state != NotInstalled) {
      installFake(state);
    }
    clsNTService s = wrapper();
    s.RunStartupSteps(arguments);
    QCOMPARE(prompts, prompt.isEmpty() ? QStringList{} : QStringList{prompt});
    QCOMPARE(fake->calls, calls);
    QCOMPARE(ended, 1);
    QVERIFY(!s.IsProgramRunningAsService());
  }

  void rightsMessage_data() {
    QTest::addColumn<bool>("uac");
    QTest::addColumn<QString>("tail");
    QTest::newRow("uac") << true << "or turn off User Account Control (UAC).";
    QTest::newRow("plain") << false << "you must run the program as root (or with sudo).";
  }
  void rightsMessage() {
    QFETCH(bool, uac);
    QFETCH(QString, tail);
    desktop::hooks().isUserAdministrator = [] { return false; };
    desktop::hooks().isUserAccountControlEnabled = [uac] { return uac; };
    clsNTService s = wrapper();
    QVERIFY(!s.DoesWindowsUserHaveRightsToManageService(false));
    QVERIFY(prompts.isEmpty());
    QVERIFY(!s.DoesWindowsUserHaveRightsToManageService(true));
    QVERIFY(prompts.value(0).startsWith(QStringLiteral("48 In order to manage services")));
    QVERIFY(prompts.value(0).endsWith(tail));
    desktop::hooks().isUserAdministrator = [] { return true; };
    QVERIFY(s.DoesWindowsUserHaveRightsToManageService(true));
  }
};

MDR_TEST(tst_clsNTService)
#include "tst_clsNTService.moc"
