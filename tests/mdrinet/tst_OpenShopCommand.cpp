// "MDRINet --open-shop": the addresses it reads, the recent list it leaves,
// and, on the MariaDB peer with only Debian's own driver entry registered,
// the service opening the shop that the command set up.
#include "MainWindowFixture.h"
#include "app/AppGlobals.h"
#include "environment/clsMDRFileFolders.h"
#include "mdrinet/OpenShopCommand.h"
#include "mdrinet/ProgramServices.h"
#include "mdrinet/frmMain.h"
#include "mdrinet/modMDRStartVavarazoRozezuv.h"
#include "platform/service/StopSignal.h"

#include <QProcess>
#include <QScopeGuard>
#include <QUuid>
#include <QtTest>
#include <csignal>
#include <unistd.h>

namespace {

QString peer(const char *name) {
  return mdrtest::peerEnv(name);
}

QString serverText(const QString &database) {
  return QStringLiteral("DRIVER={MariaDB Unicode};DATABASE=") + database +
         QStringLiteral(";SERVER=") + peer("MDR_PEER_MYSQL_HOST") + QStringLiteral(";PORT=") +
         peer("MDR_PEER_MYSQL_PORT") + QStringLiteral(";USER=") + peer("MDR_PEER_MYSQL_USER") +
         QStringLiteral(";Password=") + peer("MDR_PEER_MYSQL_PASSWORD") +
         QStringLiteral(";OPTION=3");
}

struct Run {
  int exitCode = -1;
  QString out, err;
};

Run runCommand(const QStringList &arguments) {
  QProcess p;
  p.setProgram(QStringLiteral(MDR_PROGRAM));
  p.setArguments(arguments);
  p.setStandardInputFile(QProcess::nullDevice());
  // No controlling terminal: the command cannot ask, whoever runs the tests.
  p.setChildProcessModifier([] { ::setsid(); });
  p.start();
  Run r;
  if (!p.waitForFinished(60000)) {
    p.kill();
    p.waitForFinished();
    r.err = QStringLiteral("did not end");
    return r;
  }
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
  r.err = QString::fromLocal8Bit(p.readAllStandardError());
  return r;
}

} // namespace

class tst_OpenShopCommand : public QObject {
  Q_OBJECT

private slots:
  void addresses_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("database");
    QTest::newRow("port and prefix") << "mysql://shop@db.example:3307/MDR_Main"
                                     << "shop"
                                     << "db.example:3307"
                                     << "MDR_Main";
    QTest::newRow("prefix added") << "mysql://shop@127.0.0.1/Main"
                                  << "shop"
                                  << "127.0.0.1"
                                  << "MDR_Main";
    QTest::newRow("not mysql") << "odbc://shop@db/Main"
                               << ""
                               << ""
                               << "";
    QTest::newRow("no user") << "mysql://db.example/Main"
                             << ""
                             << ""
                             << "";
    QTest::newRow("no database") << "mysql://shop@db.example/"
                                 << ""
                                 << ""
                                 << "";
    QTest::newRow("prefix alone") << "mysql://shop@db.example/MDR_"
                                  << ""
                                  << ""
                                  << "";
    QTest::newRow("prefix in small letters") << "mysql://shop@db.example/mdr_main"
                                             << ""
                                             << ""
                                             << "";
    QTest::newRow("password in the address") << "mysql://shop:secret@db.example/Main"
                                             << ""
                                             << ""
                                             << "";
  }
  void addresses() {
    QFETCH(QString, address);
    QFETCH(QString, user);
    QFETCH(QString, server);
    QFETCH(QString, database);
    openshop::Target t;
    QString error;
    const bool ok = openshop::parseAddress(address, &t, &error);
    QCOMPARE(ok, !database.isEmpty());
    if (ok) {
      QCOMPARE(t.user, user);
      QCOMPARE(t.server, server);
      QCOMPARE(t.database, database);
    } else {
      QVERIFY(!error.isEmpty());
    }
  }

  void recentList() {
    const QString entry = QStringLiteral("MYS|\\\\db:3307\\Main");
    QCOMPARE(openshop::recentListWithFirst({QStringLiteral("MDR|/a.mdr"),
                                            QStringLiteral("MYS|\\\\DB:3307\\main"),
                                            QStringLiteral("MDR|/b.mdr"), QString()},
                                           entry),
             (QStringList{entry, QStringLiteral("MDR|/a.mdr"), QStringLiteral("MDR|/b.mdr"),
                          QString()}));
    QCOMPARE(openshop::recentListWithFirst({QStringLiteral("MDR|/a"), QStringLiteral("MDR|/b"),
                                            QStringLiteral("MDR|/c"), QStringLiteral("MDR|/d")},
                                           entry),
             (QStringList{entry, QStringLiteral("MDR|/a"), QStringLiteral("MDR|/b"),
                          QStringLiteral("MDR|/c")}));
  }

  // The command on the peer, with Debian's driver entry alone in the ODBC
  // configuration; then the service starts on what it stored.
  void serviceOpensTheShopTheCommandSetUp() {
    if (peer("MDR_PEER_MYSQL_HOST").isEmpty()) {
      QSKIP("MariaDB peer not running (MDR_PEER_MYSQL_* not set)");
    }
    const QString folder = QDir(mdrtest::scratchDir()).filePath(QStringLiteral("odbc-debian"));
    QVERIFY(QDir().mkpath(folder));
    {
      QFile inst(folder + QStringLiteral("/odbcinst.ini"));
      QVERIFY(inst.open(QIODevice::WriteOnly | QIODevice::Truncate));
      // What Debian's odbc-mariadb registers, and nothing else.
      inst.write("[MariaDB Unicode]\nDriver=libmaodbc.so\n"
                 "Description=MariaDB Connector/ODBC(Unicode)\nThreading=0\nUsageCount=1\n");
      QFile user(folder + QStringLiteral("/odbc.ini"));
      QVERIFY(user.open(QIODevice::WriteOnly | QIODevice::Truncate));
    }
    const QByteArray oldSysIni = qgetenv("ODBCSYSINI");
    const QByteArray oldIni = qgetenv("ODBCINI");
    const auto restore = qScopeGuard([&] {
      oldSysIni.isNull() ? qunsetenv("ODBCSYSINI") : qputenv("ODBCSYSINI", oldSysIni);
      oldIni.isNull() ? qunsetenv("ODBCINI") : qputenv("ODBCINI", oldIni);
      qunsetenv("MDR_RUNNING_AS_SERVICE");
    });
    qputenv("ODBCSYSINI", folder.toLocal8Bit());
    qputenv("ODBCINI", (folder + QStringLiteral("/odbc.ini")).toLocal8Bit());
    qputenv("MDR_INSTALL_DIR",
            QDir(mdrtest::scratchDir()).filePath(QStringLiteral("root")).toUtf8());
    mwtest::Environment env;

    const QString name =
        QStringLiteral("MDR_Cmd") + QUuid::createUuid().toString(QUuid::Id128).left(10);
    {
      ado::Connection admin;
      admin.Open(serverText(peer("MDR_PEER_MYSQL_DATABASE")), dfMySQL);
      admin.Execute(QStringLiteral("CREATE DATABASE ") + name +
                    QStringLiteral(" CHARACTER SET utf8mb4"));
      admin.Close();
      ado::Connection shop;
      shop.Open(serverText(name), dfMySQL);
      gDatabaseFormat = dfMySQL;
      shopschema::createInto(shop, shoptest::schema(QStringLiteral("shop.schema")),
                             QStringLiteral("shop"));
      shop.Execute(QStringLiteral("UPDATE Company SET CoName='Server Street Repairs'"));
      shop.Close();
      gDatabaseFormat = dfNone;
    }
    const QString server =
        peer("MDR_PEER_MYSQL_HOST") + QLatin1Char(':') + peer("MDR_PEER_MYSQL_PORT");
    const QString address = QStringLiteral("mysql://") + peer("MDR_PEER_MYSQL_USER") +
                            QLatin1Char('@') + server + QLatin1Char('/') + name.mid(4);
    const QString passwordFile = QDir(mdrtest::scratchDir()).filePath(QStringLiteral("password"));
    auto writePassword = [&](const QString &password) {
      QFile f(passwordFile);
      QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write(password.toUtf8() + "\n");
    };

    // A wrong password: nothing is stored.
    writePassword(QStringLiteral("not-the-password"));
    Run wrong = runCommand(
        {QStringLiteral("--open-shop"), address, QStringLiteral("--password-file"), passwordFile});
    QCOMPARE(wrong.exitCode, 1);
    QVERIFY2(wrong.err.contains(QLatin1String("does not open")), qPrintable(wrong.err));
    QCOMPARE(gMDRRegistrySettings().RecentFile(0), QString());

    // No terminal and no password file: a clear refusal.
    Run noTerminal = runCommand({QStringLiteral("--open-shop"), address});
    QCOMPARE(noTerminal.exitCode, 1);

    writePassword(peer("MDR_PEER_MYSQL_PASSWORD"));
    Run done = runCommand(
        {QStringLiteral("--open-shop"), address, QStringLiteral("--password-file"), passwordFile});
    QVERIFY2(done.exitCode == 0, qPrintable(done.out + done.err));
    QVERIFY2(done.out.contains(QLatin1String("opens (Server Street Repairs)")),
             qPrintable(done.out));
    QCOMPARE(gMDRRegistrySettings().RecentFile(0),
             QStringLiteral("MYS|\\\\") + server + QLatin1Char('\\') + name.mid(4));
    QCOMPARE(gMDRRegistrySettings().MySQLConnectionType(), 1);
    QCOMPARE(gMDRRegistrySettings().SQLUserName(server), peer("MDR_PEER_MYSQL_USER"));
    QCOMPARE(gMDRRegistrySettings().SQLPassword(server), peer("MDR_PEER_MYSQL_PASSWORD"));
    // Stored encrypted: the password is nowhere in the settings file.
    QFile shared(gMDRFileFolders().SharedSystem() + QStringLiteral("SharedRegistry.mdrregx"));
    QVERIFY(shared.open(QIODevice::ReadOnly));
    QVERIFY(!shared.readAll().contains(peer("MDR_PEER_MYSQL_PASSWORD").toUtf8()));

    // The service starts on it.
    qputenv("MDR_RUNNING_AS_SERVICE", "1");
    env.services->install(service::ServiceDefinition{QStringLiteral("MDRVavarazoRozezuv"),
                                                     QStringLiteral("MDR Vavarazo Rozezuv"),
                                                     QStringLiteral("/usr/bin/MDRINet"),
                                                     {},
                                                     2,
                                                     {}});
    env.services->services[QStringLiteral("MDRVavarazoRozezuv")].state = service::StartPending;
    gMDRRegistrySettings().setWillDelayVavarazoRozezuvServiceStartup(false);
    int exitCode = -1;
    std::unique_ptr<frmMain> window(modMDRStartVavarazoRozezuv::Main(&exitCode));
    QVERIFY2(window, qPrintable(env.events.join(QLatin1Char('\n'))));
    QVERIFY(gRunningAsService);
    QVERIFY2(gDatabaseFormat == dfMySQL, qPrintable(env.events.join(QLatin1Char('\n'))));
    QCOMPARE(gSQLDatabaseName, name);
    QCOMPARE(gCompanyName, QStringLiteral("Server Street Repairs"));
    QCOMPARE(mwtest::count(QStringLiteral("SELECT COUNT(*) FROM Session")), 1);

    ::raise(SIGTERM);
    QTRY_VERIFY_WITH_TIMEOUT(gProgramEndRequested, 10000);
    QCOMPARE(gDatabaseFormat, int(dfNone));
    window.reset();
    gProgramEndRequested = false;
    // The test goes on after the program's stop, which a real program does
    // not: its waits for a server would give up at once.
    service::onStopRequest([] {});
    {
      ado::Connection admin;
      admin.Open(serverText(peer("MDR_PEER_MYSQL_DATABASE")), dfMySQL);
      admin.Execute(QStringLiteral("DROP DATABASE ") + name);
      admin.Close();
    }
  }
};

MDR_TEST(tst_OpenShopCommand)
#include "tst_OpenShopCommand.moc"
