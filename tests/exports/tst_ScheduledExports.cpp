// The export run on the embedded database and the MariaDB peer: an export
// of a fixture table from the queue runner into a folder, every catalogue
// definition, and the error exit (temporary files removed, the running
// number kept, the critical line with the last SQL) with recording writers.
#include "../app/AppFixture.h"
#include "ExportFixture.h"
#include "PostfixPeer.h"
#include "ShopFaultRun.h"
#include "SmallDisk.h"
#include "app/ShopReconnect.h"
#include "app/mod35Scheduler.h"
#include "database/mod35General.h"
#include "environment/FolderHealth.h"
#include "environment/clsEncryptionLegacy.h"
#include "environment/clsMDRFileFolders.h"
#include "exports/ExportCatalogue.h"
#include "exports/mod35ScheduledExports.h"
#include "platform/eventlog/EventLog.h"

#include <QRegularExpression>
#include <QTest>
#include <cmath>
#include <optional>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace mod35ScheduledExports;
using namespace exporttest;

namespace {

const int kProcessId = 7;

QList<exportcatalogue::Definition> catalogue() {
  QFile f(QStringLiteral(MDR_EXPORT_CATALOGUE_TEXT));
  f.open(QIODevice::ReadOnly);
  QList<exportcatalogue::Definition> all;
  QString error;
  exportcatalogue::ReadCatalogueText(QString::fromUtf8(f.readAll()), &all, &error);
  return all;
}

exportcatalogue::Definition definition(const QString &name) {
  for (const auto &d : catalogue()) {
    if (d.value(QStringLiteral("ExpName")) == name) {
      return d;
    }
  }
  return {};
}

// A shop with three customers (one inactive), two repair orders with lines.
void buildShop() {
  exec(QStringLiteral("INSERT INTO Customers (CustNo,CustName,CustAddress1,CustCity,CustEmail,"
                      "CustInactive) VALUES (1,'Smith, John','12 \"Oak\" St','Springfield',"
                      "'john@example.com',0)"));
  exec(QStringLiteral("INSERT INTO Customers (CustNo,CustName,CustCity,CustInactive) VALUES "
                      "(2,'Brown','Shelbyville',0)"));
  exec(QStringLiteral("INSERT INTO Customers (CustNo,CustName,CustInactive) VALUES (3,'Gone',") +
       mod35General::SQLTrue() + QStringLiteral(")"));
  exec(QStringLiteral("INSERT INTO RepairOrders (RONo,ROCustNo,ROStatus,ROExportRecordChanged) "
                      "VALUES (100,1,5,") +
       mod35General::SQLTrue() + QStringLiteral(")"));
  exec(QStringLiteral("INSERT INTO RepairOrders (RONo,ROCustNo,ROStatus,ROExportRecordChanged) "
                      "VALUES (101,2,1,0)"));
  exec(QStringLiteral("INSERT INTO RODetails (RONo,ROPartNo,ROItemDesc,ROQuantity,ROSellPrice) "
                      "VALUES (100,'P-1','Belt',2,5)"));
  exec(QStringLiteral("INSERT INTO RODetails (RONo,ROPartNo,ROItemDesc,ROQuantity,ROSellPrice) "
                      "VALUES (100,'P-2','Fuse',1,1)"));
  exec(QStringLiteral("INSERT INTO RODetails (RONo,ROPartNo,ROItemDesc,ROQuantity,ROSellPrice) "
                      "VALUES (101,'P-3','Lamp',1,3)"));
}

// The files this process holds open that were removed from the folder: room
// of the disk that is not given back while the program runs.
QStringList openRemovedFilesIn(const QString &folder) {
  QStringList held;
  const QDir fds(QStringLiteral("/proc/self/fd"));
  for (const QString &fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
    char target[4096];
    const ssize_t n =
        ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), target, sizeof target - 1);
    const QString path = n > 0 ? QFile::decodeName(QByteArray(target, int(n))) : QString();
    if (path.startsWith(QDir::cleanPath(folder) + QLatin1Char('/')) &&
        path.endsWith(QLatin1String(" (deleted)"))) {
      held << path;
    }
  }
  return held;
}

} // namespace

class tst_ScheduledExports : public QObject {
  Q_OBJECT

  apptest::BackendShop shop_;
  QString out_;

  bool open(const QString &backend) {
    if (!shop_.open(backend)) {
      return false;
    }
    gCurrentProcessID = kProcessId;
    gCurrentProcessLogLevel = 2;
    out_ = QDir(mdrtest::scratchDir())
               .filePath(QStringLiteral("out_%1").arg(
                   QUuid::createUuid().toString(QUuid::Id128).left(8)));
    exec(QStringLiteral("INSERT INTO ScheduledExports (ExpKey,ExpName,ExpDesc) VALUES (%1,"
                        "'Customers','Customer list')")
             .arg(kKey));
    return true;
  }

  // The export of a catalogue definition into the output folder.
  void setUp(const QString &definitionName, const QString &fileName) {
    exportcatalogue::SaveScripts(
        kKey, exportcatalogue::ScriptsOf(definition(definitionName), gDatabaseFormat));
    option(QStringLiteral("DestinationType"), QStringLiteral("0"));
    option(QStringLiteral("DestinationDiskFolder"), out_ + QStringLiteral("/sub"));
    option(QStringLiteral("ExportFileName"), fileName);
    option(QStringLiteral("ExportFileExtension"), QStringLiteral("csv"));
  }

  static void backends() {
    QTest::addColumn<QString>("backend");
    QTest::newRow("embedded") << QStringLiteral("access");
    QTest::newRow("mysql") << QStringLiteral("mysql");
  }

  mdrtest::SmallDisk disk_; // unmounted whatever happens
  QString mariadbDir_;      // a MariaDB of this test's own, stopped and started by it
  QMap<QByteArray, QByteArray> sharedPeer_; // the shared peer's settings, while it is away

  bool ownMariadbStopped_ = false;

  bool ownMariadb(const QString &command) {
    ownMariadbStopped_ = command == QLatin1String("stop");
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral(MDR_SOURCE_DIR "/scripts/peers-mariadb"), {command, mariadbDir_});
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  }
  // The shop made on the MariaDB of this test's own (made at the first use).
  bool useOwnMariadb() {
    if (mariadbDir_.isEmpty()) {
      mariadbDir_ = QDir(mdrtest::scratchDir()).filePath(QStringLiteral("own-mariadb"));
      if (!ownMariadb(QStringLiteral("new"))) {
        return false;
      }
    }
    QFile env(mariadbDir_ + QStringLiteral("/env"));
    if (!env.open(QIODevice::ReadOnly)) {
      return false;
    }
    for (const QByteArray &line : env.readAll().split('\n')) {
      const qsizetype eq = line.indexOf('=');
      if (eq > 0) {
        const QByteArray name = line.left(eq);
        sharedPeer_.insert(name, qgetenv(name.constData()));
        qputenv(name.constData(), line.mid(eq + 1));
      }
    }
    return true;
  }

  // The real FTP server as the destination, into a folder of this test's
  // own below `under` (one of the server's folders, or empty): its path on
  // this machine.
  static QString deliverToProftpd(const QString &under) {
    const QString folder = (under.isEmpty() ? QString() : under + QLatin1Char('/')) +
                           QStringLiteral("exp") +
                           QUuid::createUuid().toString(QUuid::Id128).left(8);
    const QString remote = mdrtest::peerEnv("MDR_PEER_PROFTPD_ROOT") + QLatin1Char('/') + folder;
    QDir().mkpath(remote);
    QFile::setPermissions(remote, QFileDevice::Permissions(0x7777));
    option(QStringLiteral("DestinationType"), QStringLiteral("1"));
    option(QStringLiteral("DestinationFTPServer"),
           QStringLiteral("127.0.0.1:") + mdrtest::peerEnv("MDR_PEER_PROFTPD_PORT"));
    option(QStringLiteral("DestinationFTPUserID"), mdrtest::peerEnv("MDR_PEER_PROFTPD_USER"));
    option(QStringLiteral("DestinationFTPPassword"),
           gEncryptionLegacy().EncryptPassword(mdrtest::peerEnv("MDR_PEER_PROFTPD_PASSWORD")));
    option(QStringLiteral("DestinationFTPFolder"), folder);
    return remote;
  }

  // A fault test's export, numbered from 7, set to overwrite, with a
  // trigger file of its name (and `triggerExtension`), and due as the
  // queue's one row, registered in `table`; a fault of the shop is mended
  // at a short pause.
  void setUpFaultRun(mdrapp::ProcessRunnerTable &table, const QString &triggerExtension) {
    buildShop();
    setUp(QStringLiteral("CustomersExport"), QStringLiteral("Customers_{####}"));
    option(QStringLiteral("ExportNextFileNumber"), QStringLiteral("7"));
    option(QStringLiteral("ExportFileExistsAction"), QStringLiteral("2"));
    option(QStringLiteral("ExportTriggerFileName"), QStringLiteral("{SameAsExportFile}"));
    option(QStringLiteral("ExportTriggerFileExtension"), triggerExtension);
    queueTheExport();
    qputenv("MDR_DATABASE_RETRY_PAUSE_MS", "100");
    mdrapp::ShopHealth::instance().reconnect = [this](QString *why) {
      return mdrapp::ReopenShopConnections(*shop_.database, why);
    };
    RegisterProcessRunner(table);
    gRunningAsService = true;
  }

  // The export as the queue's one row, due now.
  static void queueTheExport() {
    exec(QStringLiteral("DELETE FROM VavarazoRozezuvQueue"));
    exec(QStringLiteral("INSERT INTO VavarazoRozezuvQueue (IUQID,IUQType,IUQStatus,IUQDesc,"
                        "IUQProcessKey,IUQLogLevel,IUQNextTime) VALUES (%1,8,5,'Export',%2,2,")
             .arg(kProcessId)
             .arg(kKey) +
         mod35General::SQLDateTime(rt::Variant::fromDate(rt::Now() - 1.0 / 1440)) +
         QStringLiteral(")"));
  }

private slots:
  void cleanup() {
    if (ownMariadbStopped_) {
      ownMariadb(QStringLiteral("start")); // a failed test left it stopped
    }
    if (shop_.database && mdrapp::ShopHealth::instance().faulted()) {
      QString why; // a failed fault test left the connections broken
      mdrapp::ReopenShopConnections(*shop_.database, &why);
    }
    mdrtest::forgetShopFault();
    disk_.unmount();
    eventlog::setSink(nullptr);
    folderhealth::reset();
    for (int type : {8, 11}) {
      UnregisterExportWriter(type);
    }
    gCurrentProcessID = 0;
    gCurrentProcessLogLevel = 0;
    gRunningAsService = false;
    shop_.close();
    for (auto it = sharedPeer_.cbegin(); it != sharedPeer_.cend(); ++it) {
      qputenv(it.key().constData(), it.value());
    }
    sharedPeer_.clear();
  }
  void cleanupTestCase() {
    if (!mariadbDir_.isEmpty()) {
      ownMariadb(QStringLiteral("remove"));
    }
  }

  void runsFromQueueRunner_data() { backends(); }
  void runsFromQueueRunner() {
    OPEN_BACKEND();
    buildShop();
    setUp(QStringLiteral("CustomersExport"), QStringLiteral("Customers_{####}"));
    option(QStringLiteral("ExportNextFileNumber"), QStringLiteral("7"));
    queueTheExport();
    mdrapp::ProcessRunnerTable table;
    RegisterProcessRunner(table);
    gRunningAsService = true;
    mdrapp::QueueRunner runner(*shop_.window, *shop_.services, table);
    runner.timProcess_Timer();

    const QStringList lines = fileLines(out_ + QStringLiteral("/sub/Customers_0007.csv"));
    QCOMPARE(lines,
             (QStringList{
                 "\"CustNo\",\"CustName\",\"CustContactName\",\"CustAddress1\",\"CustAddress2\","
                 "\"CustCity\",\"CustProvince\",\"CustPostalCode\",\"CustCountry\","
                 "\"CustPhoneBusiness\",\"CustPhoneMobile\",\"CustEmail\"",
                 "0,\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"", // the template's own
                                                                             // customer
                 "1,\"Smith, John\",\"\",\"12 \"\"Oak\"\" "
                 "St\",\"\",\"Springfield\",\"\",\"\",\"\",\"\",\"\","
                 "\"john@example.com\"",
                 "2,\"Brown\",\"\",\"\",\"\",\"Shelbyville\",\"\",\"\",\"\",\"\",\"\",\"\""}));
    QCOMPARE(rt::TextOf(mod35Scheduler::GetExportOption(
                 kKey, QStringLiteral("ExportNextFileNumber"), rt::Variant())),
             QStringLiteral("8"));
    QVERIFY2(tempFiles().isEmpty(), qPrintable(tempFiles().join(' ')));
    QVERIFY(
        logLines().contains(QStringLiteral("Completed exporting Customers: 3 records exported")));
    QCOMPARE(apptest::queueInt(QStringLiteral("IUQStatus"), kProcessId), 5);
  }

  // From the queue runner, with "Pause Process" set: a greylisting mail
  // server pauses nothing; the run, no success, is rescheduled after the
  // export's retry minutes, and its retry, once the greylisting has lifted,
  // sends the export once and completes.
  void mailServerAskingToWaitIsRetried_data() { backends(); }
  void mailServerAskingToWaitIsRetried() {
    if (!postfixpeer::missing().isEmpty()) {
      QSKIP(qPrintable(postfixpeer::missing()));
    }
    OPEN_BACKEND();
    buildShop();
    setUp(QStringLiteral("CustomersExport"), QStringLiteral("Customers_{####}"));
    option(QStringLiteral("ExportNextFileNumber"), QStringLiteral("7"));
    useSmtpPeer();
    gEmailSMTPPort = postfixpeer::port();
    const QString t = QUuid::createUuid().toString(QUuid::Id128).left(10);
    const QString subject = QStringLiteral("Customers ") + t;
    option(QStringLiteral("DestinationType"), QStringLiteral("2"));
    option(QStringLiteral("DestinationEmailTo"),
           QStringLiteral("manager+lift1.") + t + QStringLiteral("@peer.test"));
    option(QStringLiteral("DestinationEmailSubject"), subject);
    option(QStringLiteral("ErrorAction"), QStringLiteral("1"));
    option(QStringLiteral("ErrorRetryMinutes"), QStringLiteral("9"));
    queueTheExport();
    mdrapp::ProcessRunnerTable table;
    RegisterProcessRunner(table);
    gRunningAsService = true;
    mdrapp::QueueRunner runner(*shop_.window, *shop_.services, table);
    const double before = rt::Now();
    mdrtest::tick(runner);
    QCOMPARE(apptest::queueInt(QStringLiteral("IUQStatus"), kProcessId), 5);
    QStringList lines = logLines();
    QVERIFY2(lines.filter(QStringLiteral("Critical")).isEmpty(), qPrintable(lines.join('\n')));
    QVERIFY(lines.filter(QStringLiteral("Pausing Failed Process")).isEmpty());
    QVERIFY(lines.filter(QStringLiteral("Process Completed Successfully")).isEmpty());
    QVERIFY(lines.contains(QStringLiteral("Rescheduling Failed Process: Export")));
    ado::Recordset row = gShopConnection.OpenReadOnly(
        QStringLiteral("SELECT IUQNextTime FROM VavarazoRozezuvQueue"));
    QVERIFY(!row.Eof() && !row.value(0).isNull());
    const double next = rt::CDbl(row.value(0));
    QVERIFY2(next - before > 8.0 / 1440 && next - before < 11.0 / 1440,
             qPrintable(QString::number((next - before) * 1440)));
    QVERIFY(postfixpeer::received(QStringLiteral("manager"), subject, 1, 500).isEmpty());

    // The retry, due once its minutes have passed.
    exec(QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQNextTime=") +
         mod35General::SQLDateTime(rt::Variant::fromDate(rt::Now() - 1.0 / 1440)));
    mdrtest::tick(runner);
    mdrtest::tick(runner);
    lines = logLines();
    QCOMPARE(lines.filter(QStringLiteral("Process Completed Successfully: Export")).size(), 1);
    QCOMPARE(apptest::queueInt(QStringLiteral("IUQStatus"), kProcessId), 5);
    QCOMPARE(postfixpeer::received(QStringLiteral("manager"), subject).size(), 1);
    QCOMPARE(postfixpeer::received(QStringLiteral("manager"), subject, 2, 1000).size(), 1);
    QCOMPARE(rt::TextOf(mod35Scheduler::GetExportOption(
                 kKey, QStringLiteral("ExportNextFileNumber"), rt::Variant())),
             QStringLiteral("8"));
  }

  // The shop file taken away in the middle of a run from the queue runner,
  // before the export is delivered or just after its file (as its trigger
  // file follows), and put back: the files are delivered once. A run cut
  // off before its delivery delivers nothing and runs again once the
  // database is back; one that had delivered is finished as completed then
  // (its completion line, last run and next time), so that no retry
  // delivers it again. The number in the files' name is the next run's no
  // more: that run does not write over them (the export overwrites).
  void shopFaultDuringTheRun_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("afterDelivery");
    QTest::newRow("file, before the delivery") << QStringLiteral("access") << false;
    QTest::newRow("file, after the delivery") << QStringLiteral("access") << true;
    // The server of the shop stopped and started again: a MariaDB of this
    // test's own, so that the tests beside it keep theirs.
    QTest::newRow("mariadb, before the delivery") << QStringLiteral("mysql") << false;
    QTest::newRow("mariadb, after the delivery") << QStringLiteral("mysql") << true;
  }
  void shopFaultDuringTheRun() {
    QFETCH(QString, backend);
    QFETCH(bool, afterDelivery);
    const bool server = backend == QLatin1String("mysql");
    if (server) {
      if (!apptest::haveMySql()) {
        QSKIP("MariaDB peer not running (MDR_PEER_MYSQL_* not set)");
      }
      QVERIFY(useOwnMariadb());
    }
    QVERIFY(open(backend));
    mdrapp::ProcessRunnerTable table;
    setUpFaultRun(table, QStringLiteral("done"));
    mdrapp::ShopHealth &health = mdrapp::ShopHealth::instance();
    mdrapp::QueueRunner runner(*shop_.window, *shop_.services, table);
    const QString folder = out_ + QStringLiteral("/sub");
    const QString delivered = folder + QStringLiteral("/Customers_0007.csv");
    mdrtest::ShopFileAside shopFile(gDatabasePath);
    bool struck = false;
    mdrtest::HookHost host;
    host.hook = [&] {
      const bool now = afterDelivery ? QFileInfo::exists(delivered) : !tempFiles().isEmpty();
      if (!struck && now) {
        struck = server ? ownMariadb(QStringLiteral("stop")) : shopFile.moveAway();
      }
    };
    setProcessHost(&host);
    mdrtest::tick(runner);
    host.hook = nullptr;
    QVERIFY(struck);
    QVERIFY(health.interrupted.has_value());
    QCOMPARE(QFileInfo::exists(delivered), afterDelivery);

    QVERIFY(server ? ownMariadb(QStringLiteral("start")) : shopFile.putBack());
    QVERIFY(mdrtest::tickUntilRecovered(runner));
    const QString cutOff =
        QStringLiteral("CRITICAL ERROR: The run was cut off by a database fault");
    QCOMPARE(logLines().filter(cutOff).size(), afterDelivery ? 0 : 1);
    if (!afterDelivery) {
      // The retry, due once the error action's minutes have passed.
      QVERIFY(!QFileInfo::exists(delivered));
      exec(QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQNextTime=") +
           mod35General::SQLDateTime(rt::Variant::fromDate(rt::Now() - 1.0 / 1440)));
      mdrtest::tick(runner);
    }
    // Whatever is due now has run: nothing more is delivered.
    mdrtest::tick(runner);
    QCOMPARE(QDir(folder).entryList(QDir::Files),
             (QStringList{"Customers_0007.csv", "Customers_0007.done"}));
    QCOMPARE(logLines().filter(QStringLiteral("Process Completed Successfully: Export")).size(), 1);
    QCOMPARE(apptest::queueInt(QStringLiteral("IUQStatus"), kProcessId), 5);
    // Its last run and next time are the completed run's (the schedule's
    // next run is an hour after the last).
    ado::Recordset row = gShopConnection.OpenReadOnly(
        QStringLiteral("SELECT IUQLastTime,IUQNextTime FROM VavarazoRozezuvQueue WHERE IUQID=%1")
            .arg(kProcessId));
    QVERIFY(!row.Eof() && !row.value(0).isNull() && !row.value(1).isNull());
    const double last = rt::CDbl(row.value(0));
    const double next = rt::CDbl(row.value(1));
    QVERIFY2(std::fabs(next - last - 60.0 / 1440) < 1e-6,
             qPrintable(QStringLiteral("%1 %2").arg(last).arg(next)));
    QCOMPARE(rt::TextOf(mod35Scheduler::GetExportOption(
                 kKey, QStringLiteral("ExportNextFileNumber"), rt::Variant())),
             QStringLiteral("8"));
    setProcessHost(nullptr);
    queueTheExport();
    mdrtest::tick(runner);
    QCOMPARE(QDir(folder).entryList(QDir::Files),
             (QStringList{"Customers_0007.csv", "Customers_0007.done", "Customers_0008.csv",
                          "Customers_0008.done"}));
  }

  // An export with a trigger file to the real FTP server, its shop failing
  // once the data file has its own name there, before the trigger file is
  // sent: the trigger file goes too (the record of its passing name waits
  // until the shop answers), and the run is finished as completed once the
  // database is back. The server holds one data file and one trigger. A
  // trigger file then kept out by a folder in its name ends the run as
  // failed, with its retry; the number the data file took stays taken, so
  // that the retry sends a file of its own rather than write over the one
  // delivered (the export overwrites).
  void shopFaultBetweenDataAndTriggerFile_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("triggerKeptOut");
    QTest::newRow("file made immutable") << "access" << "immutable" << false;
    QTest::newRow("file moved away") << "access" << "moved" << false;
    QTest::newRow("mariadb session killed") << "mysql" << "killed" << false;
    // A MariaDB of this test's own, so that the tests beside it keep theirs.
    QTest::newRow("mariadb stopped") << "mysql" << "stopped" << false;
    QTest::newRow("file made immutable, trigger kept out") << "access" << "immutable" << true;
    QTest::newRow("file moved away, trigger kept out") << "access" << "moved" << true;
    QTest::newRow("mariadb session killed, trigger kept out") << "mysql" << "killed" << true;
  }
  void shopFaultBetweenDataAndTriggerFile() {
    QFETCH(QString, backend);
    QFETCH(QString, fault);
    QFETCH(bool, triggerKeptOut);
    if (mdrtest::peerEnv("MDR_PEER_PROFTPD_ROOT").isEmpty()) {
      QSKIP(qPrintable(QStringLiteral("no ProFTPD peer: ") +
                       mdrtest::peerEnv("MDR_PEER_PROFTPD_NONE")));
    }
    const bool stopped = fault == QLatin1String("stopped");
    if (backend == QLatin1String("mysql")) {
      if (!apptest::haveMySql()) {
        QSKIP("MariaDB peer not running (MDR_PEER_MYSQL_* not set)");
      }
      if (stopped) {
        QVERIFY(useOwnMariadb());
      }
    }
    QVERIFY(open(backend));
    mdrapp::ProcessRunnerTable table;
    setUpFaultRun(table, QStringLiteral("trg"));
    const QString remote = deliverToProftpd(QString());
    mdrapp::ShopHealth &health = mdrapp::ShopHealth::instance();
    mdrapp::QueueRunner runner(*shop_.window, *shop_.services, table);
    std::optional<mdrtest::ShopFault> shopFault;
    if (!stopped) {
      shopFault.emplace(fault, backend == QLatin1String("mysql")
                                   ? apptest::peerText(shop_.peerDatabase)
                                   : QString());
    }
    const QString data = remote + QStringLiteral("/Customers_0007.csv");
    const QString inTheWay = remote + QStringLiteral("/Customers_0007.trg");
    bool struck = false;
    mdrtest::HookHost host;
    host.hook = [&] {
      if (!struck && QFileInfo::exists(data)) {
        if (triggerKeptOut) {
          QDir().mkpath(inTheWay);
          QFile::setPermissions(inTheWay, QFileDevice::Permissions(0x7777));
        }
        struck = stopped ? ownMariadb(QStringLiteral("stop")) : shopFault->strike();
      }
    };
    setProcessHost(&host);
    mdrtest::tick(runner);
    host.hook = nullptr;
    QVERIFY(struck);
    QVERIFY(health.interrupted.has_value());
    const QStringList both{QStringLiteral("Customers_0007.csv"),
                           QStringLiteral("Customers_0007.trg")};
    const auto files = [&] { return QDir(remote).entryList(QDir::Files | QDir::Hidden); };
    QCOMPARE(files(), triggerKeptOut ? QStringList{both[0]} : both);

    QVERIFY(stopped ? ownMariadb(QStringLiteral("start")) : shopFault->mend());
    QVERIFY(mdrtest::tickUntilRecovered(runner));
    QCOMPARE(
        logLines().filter(QStringLiteral("CRITICAL ERROR: The run was cut off by a database fault"))
            .size(),
        0);
    if (triggerKeptOut) {
      QCOMPARE(logLines()
                   .filter(QStringLiteral("CRITICAL ERROR: The run had delivered when a database "
                                          "fault began, but its upload to the FTP server failed"))
                   .size(),
               1);
      QCOMPARE(logLines().filter(QStringLiteral("Process Completed Successfully: Export")).size(),
               0);
      QCOMPARE(rt::TextOf(mod35Scheduler::GetExportOption(
                   kKey, QStringLiteral("ExportNextFileNumber"), rt::Variant())),
               QStringLiteral("8"));
      // The retry, due once the error action's minutes have passed.
      QVERIFY(QDir(inTheWay).removeRecursively());
      queueTheExport();
      mdrtest::tick(runner);
      QCOMPARE(files(), (QStringList{"Customers_0007.csv", "Customers_0008.csv",
                                     "Customers_0008.trg"}));
      return;
    }
    // Whatever is due now has run: nothing more is sent.
    mdrtest::tick(runner);
    QCOMPARE(files(), both);
    QCOMPARE(logLines().filter(QStringLiteral("Process Completed Successfully: Export")).size(), 1);
    QCOMPARE(apptest::queueInt(QStringLiteral("IUQStatus"), kProcessId), 5);
    QCOMPARE(mod35Scheduler::ReadExportMemo(kKey, QStringLiteral("FTPPassingFiles"), QString()),
             QString());
  }

  // The service's work folder full (a real full tmpfs): the export fails
  // with its own line at each run, and the journal says once that the
  // folder is full, and once that it takes writes again.
  void fullWorkFolderIsSaidOnce() {
    if (::geteuid() != 0) {
      QSKIP("needs root: the test mounts a tmpfs over the work folder");
    }
    QVERIFY(open(QStringLiteral("access")));
    buildShop();
    setUp(QStringLiteral("CustomersExport"), QStringLiteral("Customers_{####}"));
    const QString work = gMDRFileFolders().TempExport();
    QVERIFY(QDir().mkpath(work));
    if (!disk_.mount(work, QStringLiteral("64k"))) {
      QSKIP(qPrintable(disk_.why()));
    }
    QVERIFY(disk_.fill());
    QStringList events;
    eventlog::setSink([&events](int type, int, const QString &text) {
      events << QString::number(type) + QLatin1Char('|') + text;
    });
    mdrapp::ProcessRunnerTable table;
    RegisterProcessRunner(table);
    gRunningAsService = true;
    mdrapp::QueueRunner runner(*shop_.window, *shop_.services, table);
    for (int i = 0; i < 2; ++i) {
      queueTheExport();
      runner.ResetLastRunMinute();
      runner.timProcess_Timer();
    }
    QCOMPARE(logLines().filter(QStringLiteral("Critical Error: ")).size(), 2);
    QCOMPARE(events.filter(QStringLiteral("Folder fault (")).size(), 1);
    QVERIFY2(events.filter(QStringLiteral("Folder fault (disk full) at ")).size() == 1 &&
                 events[0].contains(QStringLiteral("the disk of the program's folder ") + work +
                                    QStringLiteral(" is full")),
             qPrintable(events.join('\n')));
    QVERIFY(disk_.free());
    runner.ResetLastRunMinute();
    runner.timProcess_Timer();
    QVERIFY2(events.filter(QStringLiteral("Folder fault (disk full) ended: the program's folder ") +
                           work)
                     .size() == 1,
             qPrintable(events.join('\n')));
  }

  // The work folder's disk full under the comma writer and each workbook
  // writer: each run's line names the cause (the disk being full) and the
  // folder; the fault's end line counts the runs that failed; a disk given
  // back a little room, too little for the export that failed, is not said
  // to be mended.
  void fullWorkFolderNamedAndCounted_data() {
    QTest::addColumn<QString>("fileType");
    QTest::addColumn<QString>("extension");
    QTest::newRow("comma file") << QStringLiteral("0") << QStringLiteral("csv");
    QTest::newRow("workbook") << QStringLiteral("5") << QStringLiteral("xlsx");
    QTest::newRow("binary workbook") << QStringLiteral("4") << QStringLiteral("xlsb");
    QTest::newRow("97-2003 workbook") << QStringLiteral("3") << QStringLiteral("xls");
  }
  void fullWorkFolderNamedAndCounted() {
    QFETCH(QString, fileType);
    QFETCH(QString, extension);
    if (::geteuid() != 0) {
      QSKIP("needs root: the test mounts a tmpfs over the work folder");
    }
    QVERIFY(open(QStringLiteral("access")));
    buildShop();
    // Enough customers that the export needs far more than 40 kB.
    gShopConnection.BeginTrans();
    for (int i = 10; i < 1500; ++i) {
      exec(QStringLiteral("INSERT INTO Customers (CustNo,CustName,CustAddress1,CustCity,"
                          "CustInactive) VALUES (%1,'Customer %1 of the full disk test',"
                          "'%1 Long Road','Springfield',0)")
               .arg(i));
    }
    gShopConnection.CommitTrans();
    setUp(QStringLiteral("CustomersExport"), QStringLiteral("Customers_{####}"));
    option(QStringLiteral("ExportFileType"), fileType);
    option(QStringLiteral("ExportFileExtension"), extension);
    const QString work = gMDRFileFolders().TempExport();
    QVERIFY(QDir().mkpath(work));
    if (!disk_.mount(work, QStringLiteral("512k"))) {
      QSKIP(qPrintable(disk_.why()));
    }
    QVERIFY(disk_.fill());
    QStringList events;
    eventlog::setSink([&events](int type, int, const QString &text) {
      events << QString::number(type) + QLatin1Char('|') + text;
    });
    mdrapp::ProcessRunnerTable table;
    RegisterProcessRunner(table);
    gRunningAsService = true;
    mdrapp::QueueRunner runner(*shop_.window, *shop_.services, table);
    const int runs = 6;
    for (int i = 0; i < runs; ++i) {
      queueTheExport();
      runner.ResetLastRunMinute();
      runner.timProcess_Timer();
    }
    // The lines whole: a long one is cut in its message, whole in its details.
    QStringList failed;
    ado::Recordset rs = gShopConnection.OpenReadOnly(
        QStringLiteral("SELECT LogMessage,LogDetails FROM VavarazoRozezuvLog ORDER BY LogKey"));
    for (; !rs.Eof(); rs.MoveNext()) {
      const QString message = rt::TextOf(rs.value(0));
      const QString details = rt::TextOf(rs.value(1));
      if (message.startsWith(QLatin1String("Critical Error: "))) {
        failed << (details.startsWith(message) ? details.section(QStringLiteral("\r\n"), 0, 0)
                                               : message);
      }
    }
    QCOMPARE(failed.size(), runs);
    // Nothing of the failed runs is held open: their room is given back.
    QCOMPARE(openRemovedFilesIn(work), QStringList());
    const QString cause = QStringLiteral("could not be written: the disk of the folder \"") +
                          QDir::cleanPath(work) +
                          QStringLiteral("\" is full (No space left on device");
    for (const QString &line : failed) {
      QVERIFY2(line.contains(cause), qPrintable(line));
    }
    QCOMPARE(events.filter(QStringLiteral("Folder fault (disk full) at ")).size(), 1);

    // 40 kB free: a write of a byte fits, the export does not.
    QVERIFY(disk_.free());
    QVERIFY(disk_.fill(40 * 1024));
    folderhealth::recheck();
    QVERIFY2(events.filter(QStringLiteral(") ended")).isEmpty(), qPrintable(events.join('\n')));
    QVERIFY(folderhealth::faulted());

    QVERIFY(disk_.free());
    folderhealth::recheck();
    const QStringList ended = events.filter(
        QStringLiteral("Folder fault (disk full) ended: the program's folder ") + work);
    QVERIFY2(ended.size() == 1 && ended[0].endsWith(QStringLiteral("; %1 failures).").arg(runs)),
             qPrintable(events.join('\n')));
  }

  void everyDefinitionRuns_data() { backends(); }
  void everyDefinitionRuns() {
    OPEN_BACKEND();
    buildShop();
    for (const exportcatalogue::Definition &d : catalogue()) {
      const QString name = d.value(QStringLiteral("ExpName"));
      setUp(name, name);
      QVERIFY2(ProcessScheduledExport(kKey, -1, 0, QString()), qPrintable(logLines().join('\n')));
      QVERIFY2(QFileInfo::exists(out_ + QStringLiteral("/sub/") + name + QStringLiteral(".csv")),
               qPrintable(name));
      QVERIFY2(!logLines().join('\n').contains(QLatin1String("ritical")),
               qPrintable(logLines().join('\n')));
    }
    // The order with changes went out with its two lines and is marked as
    // exported afterwards.
    const QStringList orders = fileLines(out_ + QStringLiteral("/sub/RepairOrdersExport.csv"));
    QCOMPARE(orders.size(), 3);
    QVERIFY2(orders[0].startsWith(
                 QLatin1String("\"OrderNo\",\"CustomerNo\",\"Status\",\"OrderDate\",\"PartNo\"")),
             qPrintable(orders[0]));
    QVERIFY(orders[1].startsWith(QLatin1String("100,1,5,")));
    QCOMPARE(
        text(QStringLiteral("SELECT COUNT(*) FROM RepairOrders WHERE ROExportRecordChanged<>0")),
        QStringLiteral("0"));
    QCOMPARE(fileLines(out_ + QStringLiteral("/sub/CustomersExport.csv")).size(), 4);
  }

  // The phases run in their order around the writer, which writes under a
  // name of its own; after a writer's error the temporary file is gone, the
  // running number stays and the critical line carries the last SQL.
  void phaseOrderAndErrorExit_data() {
    QTest::addColumn<int>("outcome"); // 0 success, 1 writer false, 2 writer raises
    QTest::newRow("success") << 0;
    QTest::newRow("writer refuses") << 1;
    QTest::newRow("writer raises") << 2;
  }
  void phaseOrderAndErrorExit() {
    QFETCH(int, outcome);
    QVERIFY(open(QStringLiteral("access")));
    buildShop();
    setUp(QStringLiteral("CustomersExport"), QStringLiteral("C_{##}"));
    option(QStringLiteral("ExportFileType"), QStringLiteral("11"));
    option(QStringLiteral("ExportNextFileNumber"), QStringLiteral("99"));
    const QString pre = QStringLiteral("EXECUTE=INSERT INTO Countries (Country) VALUES ('PRE')");
    memo(QStringLiteral("ScriptPreExportQueries"), pre);
    memo(QStringLiteral("ScriptPostExportQueries"),
         QStringLiteral("EXECUTE=DELETE FROM Countries WHERE Country='PRE'"));
    QStringList seen;
    RegisterExportWriter(11, [&]() -> bool {
      ExportRunState &s = gExportRun();
      s.gExportRecordCount = s.gExportRecordset.RecordCount();
      seen << text(QStringLiteral("SELECT COUNT(*) FROM Countries WHERE Country='PRE'"));
      seen << QFileInfo(s.gExportTempFile).fileName();
      seen << QString::number(s.gExportRecordset.RecordCount());
      QFile f(s.gExportTempFile);
      f.open(QIODevice::WriteOnly);
      f.write("half");
      f.close();
      if (outcome == 2) {
        throw rt::RuntimeError(75, QStringLiteral("Path/File access error"));
      }
      return outcome == 0;
    });
    const bool ok = ProcessScheduledExport(kKey, -1, 0, QString());
    QCOMPARE(ok, outcome == 0);
    // The work file's name marks it as this export's run of this process.
    QCOMPARE(seen.size(), 3);
    QCOMPARE(seen[0], QStringLiteral("1"));
    QVERIFY2(QRegularExpression(QStringLiteral("^C_99\\.csv\\.export%1-.+-%2\\.partial$")
                                    .arg(kKey)
                                    .arg(QCoreApplication::applicationPid()))
                 .match(seen[1])
                 .hasMatch(),
             qPrintable(seen[1]));
    QCOMPARE(seen[2], QStringLiteral("3"));
    QCOMPARE(text(QStringLiteral("SELECT COUNT(*) FROM Countries WHERE Country='PRE'")),
             outcome == 0 ? QStringLiteral("0") : QStringLiteral("1"));
    QVERIFY2(tempFiles().isEmpty(), qPrintable(tempFiles().join(' ')));
    QCOMPARE(QFileInfo::exists(out_ + QStringLiteral("/sub/C_99.csv")), outcome == 0);
    QCOMPARE(rt::TextOf(mod35Scheduler::GetExportOption(
                 kKey, QStringLiteral("ExportNextFileNumber"), rt::Variant())),
             outcome == 0 ? QStringLiteral("0") : QStringLiteral("99"));
    const QStringList log = logLines();
    if (outcome == 2) {
      QVERIFY(log.contains(QStringLiteral("Critical Error: Path/File access error")));
      QCOMPARE(logDetails(QStringLiteral("Critical Error: Path/File access error")), pre.mid(8));
    } else {
      QVERIFY2(!log.join('\n').contains(QLatin1String("Critical")), qPrintable(log.join('\n')));
    }
    QCOMPARE(log.contains(QStringLiteral("Completed exporting Customers: 3 records exported")),
             outcome == 0);
  }

  void configurationErrors_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("line");
    QTest::newRow("no writer")
        << "ExportFileType"
        << "8"
        << "Critical Error: There is no file writer for the export file type 8";
    QTest::newRow("unknown destination")
        << "DestinationType"
        << "5"
        << "Critical Error: The destination type 5 of this export is not one of 0 to 2";
    QTest::newRow("relative folder") << "DestinationDiskFolder"
                                     << "nowhere"
                                     << "Critical Error:Invalid configured drive \"\"";
    QTest::newRow("empty folder") << "DestinationDiskFolder"
                                  << ""
                                  << "Critical Error:Invalid configured drive \"\"";
    QTest::newRow("folder cannot be made")
        << "DestinationDiskFolder"
        << "/proc/no/such"
        << "Critical Error:Destination folder \"/proc/no/such/\" is not valid";
    QTest::newRow("line break code") << "ExportFieldEOL"
                                     << "7"
                                     << "Critical Error: The line-break option 7 of this export is "
                                        "not one of 0 to 3";
  }
  void configurationErrors() {
    QFETCH(QString, name);
    QFETCH(QString, value);
    QVERIFY(open(QStringLiteral("access")));
    buildShop();
    setUp(QStringLiteral("CustomersExport"), QStringLiteral("C"));
    option(name, value);
    QVERIFY(!ProcessScheduledExport(kKey, -1, 0, QString()));
    const QStringList log = logLines();
    QFETCH(QString, line);
    QVERIFY2(log.contains(line), qPrintable(log.join('\n')));
    QVERIFY(tempFiles().isEmpty());
  }

  // An export killed while writing leaves its work file; the export's next
  // run (whose file has another name: the minute or the running number
  // changed) removes it, and leaves another export's and one being written
  // on another machine that shares the cache folder.
  void killedRunsWorkFileGoesAtTheNextRun() {
    QVERIFY(open(QStringLiteral("access")));
    buildShop();
    setUp(QStringLiteral("CustomersExport"), QStringLiteral("C_1309"));
    option(QStringLiteral("ExportFileType"), QStringLiteral("11"));
    RegisterExportWriter(11, []() -> bool {
      ExportRunState &s = gExportRun();
      QFile f(s.gExportTempFile);
      f.open(QIODevice::WriteOnly);
      f.write(QByteArray(64 * 1024, 'x'));
      f.close();
      if (qEnvironmentVariableIsSet("MDR_TEST_EXPORT_HANGS")) {
        for (;;) {
          ::pause(); // killed here, in the middle of its file
        }
      }
      return true;
    });
    const QStringList before = tempFiles();
    qputenv("MDR_TEST_EXPORT_HANGS", "1");
    const pid_t child = ::fork();
    if (child == 0) {
      gCurrentProcessLogLevel = 0; // the parent's shop file takes no lines from here
      ProcessScheduledExport(kKey, -1, 0, QString());
      ::_exit(3);
    }
    qunsetenv("MDR_TEST_EXPORT_HANGS");
    QVERIFY(child > 0);
    QStringList left;
    QTRY_VERIFY_WITH_TIMEOUT(
        (left = tempFiles(),
         left.size() == before.size() + 1 &&
             QFileInfo(gMDRFileFolders().TempExport() + left.filter("C_1309").value(0)).size() ==
                 64 * 1024),
        30000);
    ::kill(child, SIGKILL);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFSIGNALED(status));
    const QString killed = left.filter(QStringLiteral("C_1309")).value(0);
    QVERIFY2(killed.startsWith(QLatin1String("C_1309.csv.")), qPrintable(killed));
    // Another export's work file of the same killed process, and this
    // export's of the same process number on another machine.
    const QString mark = QStringLiteral(".export%1-").arg(kKey);
    QString others = killed;
    others.replace(mark, QStringLiteral(".export%1-").arg(kKey + 1));
    const QString elsewhere =
        QStringLiteral("C_1308.csv.export%1-other-host-%2.partial").arg(kKey).arg(child);
    const QString folder = gMDRFileFolders().TempExport();
    QVERIFY(QFile::copy(folder + killed, folder + others));
    QVERIFY(QFile::copy(folder + killed, folder + elsewhere));

    // The next run, a minute later.
    option(QStringLiteral("ExportFileName"), QStringLiteral("C_1310"));
    QVERIFY2(ProcessScheduledExport(kKey, -1, 0, QString()), qPrintable(logLines().join('\n')));
    QVERIFY(QFileInfo::exists(out_ + QStringLiteral("/sub/C_1310.csv")));
    const QStringList after = tempFiles();
    QVERIFY2(!after.contains(killed), qPrintable(after.join(' ')));
    QVERIFY2(after.contains(others), qPrintable(after.join(' ')));
    QVERIFY2(after.contains(elsewhere), qPrintable(after.join(' ')));
    QVERIFY(logLines().contains(QStringLiteral("Removed 1 work files left by an earlier run")));
    QFile::remove(folder + others);
    QFile::remove(folder + elsewhere);
  }

  // An export killed in the middle of its FTP upload leaves its hidden
  // passing file on a server whose listings leave dot files out; the
  // export's next run deletes it by the name written down before the send.
  void killedUploadsPassingFileGoesAtTheNextRun() {
    const QString root = mdrtest::peerEnv("MDR_PEER_PROFTPD_ROOT");
    if (root.isEmpty()) {
      QSKIP(qPrintable(QStringLiteral("no ProFTPD peer: ") +
                       mdrtest::peerEnv("MDR_PEER_PROFTPD_NONE")));
    }
    QVERIFY(open(QStringLiteral("access")));
    buildShop();
    setUp(QStringLiteral("CustomersExport"), QStringLiteral("C_1309"));
    option(QStringLiteral("ExportFileType"), QStringLiteral("11"));
    static qint64 bytes = 0;
    RegisterExportWriter(11, []() -> bool {
      QFile f(gExportRun().gExportTempFile);
      f.open(QIODevice::WriteOnly);
      f.write(QByteArray(bytes, 'x'));
      return true;
    });
    // Uploads into the server's "slow" folder take their time.
    const QString remote = deliverToProftpd(QStringLiteral("slow"));
    const auto files = [&] { return QDir(remote).entryList(QDir::Files | QDir::Hidden); };

    bytes = 16 * 1024 * 1024;
    const pid_t child = ::fork();
    if (child == 0) {
      gCurrentProcessLogLevel = 0; // the parent's shop file takes no lines from here
      ProcessScheduledExport(kKey, -1, 0, QString());
      ::_exit(3);
    }
    QVERIFY(child > 0);
    QString passing;
    QTRY_VERIFY_WITH_TIMEOUT(
        (passing = files().value(0), passing.startsWith(QLatin1String(".C_1309.csv.part-")) &&
                                         QFileInfo(remote + QLatin1Char('/') + passing).size() > 0),
        60000);
    ::kill(child, SIGKILL);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFSIGNALED(status));

    bytes = 1000;
    option(QStringLiteral("ExportFileName"), QStringLiteral("C_1310"));
    QVERIFY2(ProcessScheduledExport(kKey, -1, 0, QString()), qPrintable(logLines().join('\n')));
    QCOMPARE(files(), QStringList{QStringLiteral("C_1310.csv")});
    QVERIFY(logLines().contains(QStringLiteral("Removed 1 passing files left by an earlier run")));
  }

  // An export set to overwrite, into a folder of the real FTP server that
  // refuses every delete, with the old file there: the new file takes the
  // old one's place by the rename, and no passing file stays. Where the
  // server lets no file take another's name either, the run fails on the
  // delete and names the passing file it cannot remove, which stays written
  // down; the next run, refused again, says so and still keeps it.
  void refusedDeleteLeavesNoPassingFileUnsaid_data() {
    QTest::addColumn<QString>("under");
    QTest::addColumn<bool>("renamesOver");
    QTest::newRow("deletes refused") << QStringLiteral("nodelete") << true;
    QTest::newRow("deletes and overwrites refused") << QStringLiteral("keep") << false;
  }
  void refusedDeleteLeavesNoPassingFileUnsaid() {
    QFETCH(QString, under);
    QFETCH(bool, renamesOver);
    if (mdrtest::peerEnv("MDR_PEER_PROFTPD_ROOT").isEmpty()) {
      QSKIP(qPrintable(QStringLiteral("no ProFTPD peer: ") +
                       mdrtest::peerEnv("MDR_PEER_PROFTPD_NONE")));
    }
    QVERIFY(open(QStringLiteral("access")));
    buildShop();
    setUp(QStringLiteral("CustomersExport"), QStringLiteral("C_1309"));
    option(QStringLiteral("ExportFileExistsAction"), QStringLiteral("2"));
    const QString remote = deliverToProftpd(under);
    QFile old(remote + QStringLiteral("/C_1309.csv"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old export\n");
    old.close();
    const auto files = [&] { return QDir(remote).entryList(QDir::Files | QDir::Hidden); };
    const auto record = [] {
      return mod35Scheduler::ReadExportMemo(kKey, QStringLiteral("FTPPassingFiles"), QString());
    };
    const auto content = [&] {
      QFile f(old.fileName());
      return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };

    QCOMPARE(ProcessScheduledExport(kKey, -1, 0, QString()), renamesOver);
    if (renamesOver) {
      QCOMPARE(files(), QStringList{QStringLiteral("C_1309.csv")});
      QVERIFY(content().startsWith("\"CustNo\""));
      QCOMPARE(record(), QString());
      return;
    }
    QCOMPARE(content(), QByteArray("old export\n"));
    const QStringList left = files().filter(QRegularExpression(QStringLiteral("^\\.C_1309")));
    QCOMPARE(left.size(), 1);
    const QString path = remote.mid(mdrtest::peerEnv("MDR_PEER_PROFTPD_ROOT").size()) +
                         QLatin1Char('/') + left[0];
    // The lines whole: a long one keeps its first 120 characters as the
    // message and all of it in the details.
    const auto said = [](const QString &start, const QString &part) {
      ado::Recordset rs = gShopConnection.OpenReadOnly(
          QStringLiteral("SELECT LogDetails FROM VavarazoRozezuvLog ORDER BY LogKey"));
      int n = 0;
      for (; !rs.Eof(); rs.MoveNext()) {
        const QString line = rt::TextOf(rs.value(0));
        n += line.startsWith(start) && line.contains(part) ? 1 : 0;
      }
      return n;
    };
    QCOMPARE(said(QStringLiteral("Critical FTP Error: Delete file C_1309.csv"),
                  QStringLiteral("; the passing file ") + path +
                      QStringLiteral(" is left on the server")),
             1);
    QVERIFY2(record().contains(path), qPrintable(record()));

    // The next run: the server refuses that delete too.
    QVERIFY(!ProcessScheduledExport(kKey, -1, 0, QString()));
    QCOMPARE(said(QStringLiteral("WARNING: The server refuses to delete the passing file ") + path,
                  QStringLiteral("it stays written down for the next run")),
             1);
    QVERIFY(record().contains(path));
    QVERIFY(files().contains(left[0]));
  }

  // Failing pre- and post-export lines are logged and the run goes on; a
  // failing data query ends it with the last recorded SQL as details.
  void queryFailures() {
    QVERIFY(open(QStringLiteral("access")));
    buildShop();
    setUp(QStringLiteral("CustomersExport"), QStringLiteral("C"));
    memo(QStringLiteral("ScriptPreExportQueries"),
         QStringLiteral("EXECUTE=DELETE FROM NoSuchTable\r\nEXECUTE=DELETE FROM NoOtherTable\r\n"
                        "qBad=SELECT FROM WHERE"));
    QVERIFY(ProcessScheduledExport(kKey, -1, 0, QString()));
    QStringList critical =
        logLines().filter(QStringLiteral("Critical pre-export SQL query Error: "));
    QCOMPARE(critical.size(), 3);

    exec(QStringLiteral("DELETE FROM VavarazoRozezuvLog"));
    memo(QStringLiteral("ScriptPreExportQueries"),
         QStringLiteral("EXECUTE=UPDATE Countries SET Country=Country WHERE 1=0"));
    memo(QStringLiteral("ScriptDataExportQuery"), QStringLiteral("SELECT A FROM NoSuchTable"));
    QVERIFY(!ProcessScheduledExport(kKey, -1, 0, QString()));
    critical = logLines().filter(QStringLiteral("Critical Error: "));
    QCOMPARE(critical.size(), 1);
    QVERIFY(logDetails(critical[0])
                .endsWith(QLatin1String("UPDATE Countries SET Country=Country WHERE 1=0")));
  }

  void skipsEmptyExport() {
    QVERIFY(open(QStringLiteral("access")));
    setUp(QStringLiteral("CustomersExport"), QStringLiteral("C_{##}"));
    option(QStringLiteral("SkipEmptyExport"), QStringLiteral("1"));
    memo(QStringLiteral("ScriptDataExportQuery"),
         QStringLiteral("SELECT CustNo FROM Customers WHERE CustNo<0"));
    memo(QStringLiteral("ScriptPostExportQueries"),
         QStringLiteral("EXECUTE=INSERT INTO Countries (Country) VALUES ('POST')"));
    QVERIFY(ProcessScheduledExport(kKey, -1, 0, QString()));
    const QStringList log = logLines();
    QVERIFY(log.contains(QStringLiteral("Aborting Export: There is no data to export")));
    QVERIFY(log.contains(QStringLiteral("Completed exporting Customers: 0 records exported")));
    QCOMPARE(text(QStringLiteral("SELECT COUNT(*) FROM Countries WHERE Country='POST'")),
             QStringLiteral("1"));
    QVERIFY(!QFileInfo::exists(out_ + QStringLiteral("/sub/C_01.csv")));
    QCOMPARE(
        rt::TextOf(mod35Scheduler::GetExportOption(kKey, QStringLiteral("ExportNextFileNumber"),
                                                   rt::Variant(QStringLiteral("none")))),
        QStringLiteral("none"));
  }

  // The opener completes a template row of type 8 from the catalogue's
  // core definition.
  void completesTemplateRow() {
    QVERIFY(open(QStringLiteral("access")));
    const QString folder = QDir(mdrtest::scratchDir()).filePath(QStringLiteral("program/"));
    QDir().mkpath(folder + QStringLiteral("Export"));
    QFile::remove(folder + QStringLiteral("Export/exports.kvq"));
    exportcatalogue::CreateExportCatalogue(folder + QStringLiteral("Export/exports.kvq"),
                                           QStringLiteral(MDR_EXPORT_CATALOGUE_TEXT));
    const QString saved = gProgramFolder;
    gProgramFolder = folder;
    exec(QStringLiteral("INSERT INTO VavarazoRozezuvQueue (IUQID,IUQType,IUQStatus,IUQDesc,"
                        "IUQProcessKey) VALUES (40,8,0,'Nightly Parts Export',0)"));
    exportcatalogue::CompleteExportTemplateRow();
    gProgramFolder = saved;
    QCOMPARE(apptest::queueInt(QStringLiteral("IUQStatus"), 40), 2);
    const int key = apptest::queueInt(QStringLiteral("IUQProcessKey"), 40);
    QVERIFY(key > 0 && key != kKey);
    QCOMPARE(text(QStringLiteral("SELECT ExpName FROM ScheduledExports WHERE ExpKey=%1").arg(key)),
             QStringLiteral("Inventory"));
    QCOMPARE(text(QStringLiteral("SELECT ExpDesc FROM ScheduledExports WHERE ExpKey=%1").arg(key)),
             QStringLiteral("Nightly Parts Export"));
    QCOMPARE(
        text(
            QStringLiteral("SELECT ExpExternalKey FROM ScheduledExports WHERE ExpKey=%1").arg(key)),
        QStringLiteral("2"));
    QCOMPARE(rt::TextOf(mod35Scheduler::GetExportOption(key, QStringLiteral("TriggerType"),
                                                        rt::Variant())),
             QStringLiteral("1"));
    QCOMPARE(rt::TextOf(mod35Scheduler::GetExportOption(key, QStringLiteral("DestinationType"),
                                                        rt::Variant())),
             QStringLiteral("1"));
  }
};

MDR_TEST(tst_ScheduledExports)
#include "tst_ScheduledExports.moc"
