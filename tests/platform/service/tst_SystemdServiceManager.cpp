/*
 * Checks how SystemdServiceManager writes unit files, builds systemctl commands and reads their
 * answers, without running systemctl. A recorder takes the place of the command runner: it notes
 * each command line and returns a prepared exit code and output. The unit folder is passed in as
 * well, so installing and uninstalling work on a temporary folder. State mapping, unit text and
 * argument quoting are static functions and are called directly.
 */
#include "mdrtest.h"
#include "platform/service/SystemdServiceManager.h"

#include <QtTest>

using namespace service;

class tst_SystemdServiceManager : public QObject {
  Q_OBJECT

  struct Recorder {
    // Each entry is a whole command line with the program first, so a test can compare it, and its
    // place in the order, in one step.
    QList<QStringList> calls;
    QByteArray showOutput;
    int exitCode = 0;
    // The returned function keeps a pointer to this recorder, so the recorder has to outlive the
    // manager that holds it. The tests declare it first for that reason, and a later change to
    // exitCode or showOutput takes effect on the next call.
    SystemdServiceManager::Runner runner() {
      return [this](const QString &program, const QStringList &args) {
        calls << (QStringList{program} + args);
        return CommandResult{exitCode,
                             args.value(0) == QLatin1String("show") ? showOutput : QByteArray()};
      };
    }
  };

private slots:
  void stateMapping_data() {
    QTest::addColumn<QString>("load");
    QTest::addColumn<QString>("active");
    QTest::addColumn<int>("state");
    // The load state matters as much as the active state: inactive means NotInstalled, Stopped or
    // Unreadable, depending on whether the unit is not-found, loaded or bad-setting.
    QTest::newRow("not installed") << "not-found"
                                   << "inactive" << int(NotInstalled);
    QTest::newRow("stopped") << "loaded"
                             << "inactive" << int(Stopped);
    QTest::newRow("failed counts as stopped") << "loaded"
                                              << "failed" << int(Stopped);
    QTest::newRow("starting") << "loaded"
                              << "activating" << int(StartPending);
    QTest::newRow("stopping") << "loaded"
                              << "deactivating" << int(StopPending);
    QTest::newRow("running") << "loaded"
                             << "active" << int(Running);
    QTest::newRow("broken unit") << "bad-setting"
                                 << "inactive" << int(Unreadable);
  }
  void stateMapping() {
    QFETCH(QString, load);
    QFETCH(QString, active);
    QFETCH(int, state);
    QCOMPARE(SystemdServiceManager::mapState(load, active), state);
  }

  // The installation's own account runs the service; without one (a build
  // run from its folder) the unit names none.
  void unitRunsAsTheGivenAccount() {
    // The fields are filled by position and the account stays empty, so the first unit text may
    // not name a user.
    ServiceDefinition d{QStringLiteral("MDRVavarazoRozezuv"),
                        QString(),
                        QStringLiteral("/usr/bin/MDRINet"),
                        {},
                        Automatic,
                        {}};
    QString unit = SystemdServiceManager::unitText(d);
    QVERIFY(!unit.contains(QStringLiteral("User=")));
    d.account = QStringLiteral("mendora");
    unit = SystemdServiceManager::unitText(d);
    // The leading line break ties the match to the start of a line, so a longer setting name that
    // ends in User= would not pass. The group takes the account's name.
    QVERIFY(unit.contains(QStringLiteral("\nUser=mendora\nGroup=mendora\n")));
    // The mask removes all rights of others: a file created with mode 0666 ends as 0660, open to
    // the account and its group.
    QVERIFY(unit.contains(QStringLiteral("\nUMask=0007\n")));
    // The stop waits for the process in progress far longer than a default.
    QVERIFY(unit.contains(QStringLiteral("\nTimeoutStopSec=30min\n")));
  }

  void stateAsksSystemctlWithAnArgumentList() {
    Recorder r;
    r.showOutput = "LoadState=loaded\nActiveState=activating\n";
    SystemdServiceManager m(mdrtest::scratchDir(), r.runner());
    QCOMPARE(m.state(QStringLiteral("MDRVavarazoRozezuv")), int(StartPending));
    // The double dash ends the options, so a service name that starts with a dash is still read as
    // a name. The .service suffix is added by the manager.
    QCOMPARE(r.calls.value(0), (QStringList{"systemctl", "show", "--property=LoadState,ActiveState",
                                            "--", "MDRVavarazoRozezuv.service"}));
    // The prepared output still says loaded and activating; a failing exit code must outweigh it.
    r.exitCode = 1;
    QCOMPARE(m.state(QStringLiteral("MDRVavarazoRozezuv")), int(NotInstalled));
  }

  void installWritesTheUnitAndEnablesIt() {
    Recorder r;
    QTemporaryDir dir;
    SystemdServiceManager m(dir.path(), r.runner());
    ServiceDefinition d{QStringLiteral("MDRVavarazoRozezuv"),
                        QStringLiteral("MDR Vavarazo Rozezuv"),
                        QStringLiteral("/opt/mdr/My Programs/MDRINet"),
                        {},
                        Automatic,
                        {}};
    QVERIFY(m.install(d));
    QFile f(dir.filePath(QStringLiteral("MDRVavarazoRozezuv.service")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString unit = QString::fromUtf8(f.readAll());
    QVERIFY(unit.contains(QStringLiteral("Description=MDR Vavarazo Rozezuv\n")));
    // Without the quotes systemd would split the path at the space and look for a program named
    // /opt/mdr/My.
    QVERIFY(unit.contains(QStringLiteral("ExecStart=\"/opt/mdr/My Programs/MDRINet\"\n")));
    QVERIFY(unit.contains(QStringLiteral("Environment=MDR_RUNNING_AS_SERVICE=1\n")));
    QVERIFY(unit.contains(QStringLiteral("WantedBy=multi-user.target")));
    QVERIFY(unit.contains(QStringLiteral("Restart=on-failure\n")));
    // After= only sets the order of starting; it does not pull the named units in.
    QVERIFY(unit.contains(QStringLiteral("After=network-online.target mariadb.service")));
    // The reload has to come first, so that systemd has read the new file when enable names it.
    QCOMPARE(r.calls.value(0), (QStringList{"systemctl", "daemon-reload"}));
    QCOMPARE(r.calls.value(1),
             (QStringList{"systemctl", "enable", "--", "MDRVavarazoRozezuv.service"}));

    // Emptied so that index 0 is the first command of the uninstall.
    r.calls.clear();
    QVERIFY(m.uninstall(QStringLiteral("MDRVavarazoRozezuv")));
    // f is still open here, but exists() looks the name up again and so sees the removal.
    QVERIFY(!f.exists());
    QCOMPARE(r.calls.value(0),
             (QStringList{"systemctl", "disable", "--", "MDRVavarazoRozezuv.service"}));
  }

  void startAndStopDoNotWait() {
    Recorder r;
    SystemdServiceManager m(mdrtest::scratchDir(), r.runner());
    // With --no-block systemctl returns once the job is queued. The caller learns the outcome by
    // asking for the state, which passes through StartPending or StopPending.
    QVERIFY(m.requestStart(QStringLiteral("S")));
    QVERIFY(m.requestStop(QStringLiteral("S")));
    QCOMPARE(r.calls.value(0),
             (QStringList{"systemctl", "start", "--no-block", "--", "S.service"}));
    QCOMPARE(r.calls.value(1), (QStringList{"systemctl", "stop", "--no-block", "--", "S.service"}));
  }

  void execArgumentsKeepTheirMeaning_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("quoted");
    QTest::newRow("plain") << "/usr/bin/mdr"
                           << "/usr/bin/mdr";
    QTest::newRow("space") << "/a b/c"
                           << "\"/a b/c\"";
    // Inside the added quotes, a quote and a backslash each get a backslash in front.
    QTest::newRow("quote and backslash") << "a\"b\\c"
                                         << "\"a\\\"b\\\\c\"";
    // systemd would expand %i and $HOME in a command line; doubling the sign keeps it literal, and
    // no quotes are needed for that.
    QTest::newRow("specifier and variable") << "/x%i$HOME"
                                            << "/x%%i$$HOME";
    // A semicolon can separate commands in ExecStart, so a word that contains one is quoted.
    QTest::newRow("semicolon") << "a;b"
                               << "\"a;b\"";
  }
  void execArgumentsKeepTheirMeaning() {
    QFETCH(QString, word);
    QFETCH(QString, quoted);
    QCOMPARE(SystemdServiceManager::quoteExecArgument(word), quoted);
  }
};

MDR_TEST(tst_SystemdServiceManager)
#include "tst_SystemdServiceManager.moc"
