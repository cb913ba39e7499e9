// The queue runner through real faults of its shop database while the e-mail
// queue sends: the embedded file removed and put back, replaced by another
// copy, made read-only; a full disk, an I/O error and a refused write through
// a VFS shim; the MariaDB server stopped and started again. Each time the
// runner stays up, says when the fault began and ended (journal and process
// log), resumes within a minute of its end, leaves no row running and loses
// no message.
#include "FaultVfs.h"
#include "QueueFixture.h"
#include "SmallDisk.h"
#include "app/QueueRunner.h"
#include "app/ShopHealth.h"
#include "app/ShopReconnect.h"
#include "app/frmMainDatabase.h"
#include "core/RegionalProvider.h"
#include "platform/eventlog/EventLog.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <sqlite3.h>

using namespace queuetest;

namespace {

const QString kPeersMariadb = QStringLiteral(MDR_FIXTURES "/../../scripts/peers-mariadb");

class QuietWindow : public mdrapp::HeadlessMainWindow {
public:
  void DoEvents() override {}
  void WaitBetweenLockTries() override {}
};

int count(const QString &sql) {
  ado::Recordset rs = gShopConnection.OpenReadOnly(sql);
  return rs.Eof() ? 0 : rt::CLng(rs.value(0));
}

// chattr(1) on the file; false when the file system or the rights do not
// allow it.
bool chattr(const QString &flag, const QString &path) {
  return mdrtest::runsCommand(QStringLiteral("chattr"), {flag, path});
}

bool run(const QStringList &args) {
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedChannels);
  p.start(kPeersMariadb, args);
  return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

class tst_DatabaseFaults : public QObject {
  Q_OBJECT

  rt::ScopedRegionalProvider regional_{QStringLiteral("en-US")};
  HookHost host_;
  QStringList events_;
  QString peerDir_;   // a MariaDB of this test's own, stopped and started by it
  QString immutable_; // a file made immutable, made changeable again whatever happens
  QMap<QString, QString> peerEnv_;
  QString peerDatabase_;
  std::unique_ptr<QuietWindow> window_;
  std::unique_ptr<mdrapp::DefaultShopServices> services_;
  std::unique_ptr<mdrapp::frmMainDatabase> database_;
  std::unique_ptr<mdrapp::ProcessRunnerTable> table_;
  std::unique_ptr<mdrapp::QueueRunner> runner_;

  static QString driver() {
    const QString d = mdrtest::peerEnv("MDR_PEER_MYSQL_ODBC_DRIVER");
    return d.isEmpty() ? QStringLiteral("MariaDB Unicode") : d;
  }
  QString peerText(const QString &database) const {
    return QStringLiteral("DRIVER=") + driver() + QStringLiteral(";DATABASE=") + database +
           QStringLiteral(";SERVER=127.0.0.1;PORT=") +
           peerEnv_.value(QStringLiteral("MDR_PEER_MYSQL_PORT")) + QStringLiteral(";USER=") +
           peerEnv_.value(QStringLiteral("MDR_PEER_MYSQL_USER")) + QStringLiteral(";Password=") +
           peerEnv_.value(QStringLiteral("MDR_PEER_MYSQL_PASSWORD")) + QStringLiteral(";OPTION=3");
  }

  // The shop opened as the program opens it, with the runner and the
  // message queues registered as the program registers them.
  void openShop(int format) {
    shoptest::prepareProgramFolders();
    const QString printTemplate = gInstalledRoot + QStringLiteral("/Custom/dbtemplate.kvq");
    QFile::remove(printTemplate);
    shopschema::createAccessDatabase(printTemplate, shoptest::schema(QStringLiteral("shop.schema")),
                                     QStringLiteral("print"));
    window_ = std::make_unique<QuietWindow>();
    services_ = std::make_unique<mdrapp::DefaultShopServices>();
    services_->setMySQLDriverName(driver());
    database_ = std::make_unique<mdrapp::frmMainDatabase>(*window_, *services_);
    if (format == dfMySQL) {
      peerDatabase_ =
          QStringLiteral("MDR_f%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(10));
      ado::Connection admin;
      admin.Open(peerText(QStringLiteral("mdrtest")), dfMySQL);
      admin.Execute(QStringLiteral("CREATE DATABASE ") + peerDatabase_);
      ado::Connection c;
      c.Open(peerText(peerDatabase_), dfMySQL);
      shopschema::createInto(c, shoptest::schema(QStringLiteral("shop.schema")),
                             QStringLiteral("shop"));
      c.Close();
      admin.Close();
      gSQLConnectionType = 1;
      gSQLServerName =
          QStringLiteral("127.0.0.1:") + peerEnv_.value(QStringLiteral("MDR_PEER_MYSQL_PORT"));
      gSQLDatabaseName = peerDatabase_;
      gSQLUserName = peerEnv_.value(QStringLiteral("MDR_PEER_MYSQL_USER"));
      gSQLPassword = peerEnv_.value(QStringLiteral("MDR_PEER_MYSQL_PASSWORD"));
      database_->OpenRecentDatabase(QString(), dfMySQL);
    } else {
      database_->OpenRecentDatabase(shoptest::newShopFile(), dfAccess);
    }
    QVERIFY2(gDatabaseFormat == format,
             qPrintable((window_->problems + window_->errors).join(QLatin1Char('\n'))));
    gEmailMethod = 2;
    gEmailSMTPServers = QStringLiteral("127.0.0.1");
    gEmailSMTPPort = mdrtest::peerEnv("MDR_PEER_SMTP_PORT").toInt();
    gEmailSSLType = 0;
    gEmailESMTPAuthentication = false;
    gEmailSMTPReplyEmail = QStringLiteral("queue@shop.example");
    gShopConnection.Execute(QStringLiteral("DELETE FROM VavarazoRozezuvLog"));
    gShopConnection.Execute(QStringLiteral("DELETE FROM EmailQueue"));
    table_ = std::make_unique<mdrapp::ProcessRunnerTable>();
    mod35MessageQueues::RegisterProcessRunners(*table_);
    runner_ = std::make_unique<mdrapp::QueueRunner>(*window_, *services_, *table_);
    mdrapp::ShopHealth::instance().reconnect = [this](QString *why) {
      return mdrapp::ReopenShopConnections(*database_, why);
    };
  }

  void closeShop() {
    faultvfs::disarm();
    if (!peerDir_.isEmpty()) {
      run({QStringLiteral("start"), peerDir_}); // when a failed test left it stopped
    }
    runner_.reset();
    table_.reset();
    if (database_) {
      try {
        if (gDatabaseFormat != dfNone && !gShopConnection.IsOpen()) {
          QString why;
          mdrapp::ReopenShopConnections(*database_, &why);
        }
        database_->CloseDatabase();
      } catch (const std::exception &e) {
        qWarning("closing: %s", e.what());
      }
    }
    database_.reset();
    services_.reset();
    window_.reset();
    if (!peerDatabase_.isEmpty())
      try {
        ado::Connection admin;
        admin.Open(peerText(QStringLiteral("mdrtest")), dfMySQL);
        admin.Execute(QStringLiteral("DROP DATABASE IF EXISTS ") + peerDatabase_);
        peerDatabase_.clear();
      } catch (const std::exception &e) {
        qWarning("dropping: %s", e.what());
        peerDatabase_.clear();
      }
  }

  static void makeQueueDue() {
    gShopConnection.Execute(
        QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=5,IUQLogLevel=2,IUQNextTime=") +
        mod35General::SQLDateTime(rt::Variant::fromDate(rt::Now() - 2.0 / 1440)) +
        QStringLiteral(" WHERE IUQType=1"));
  }

  // One tick as the timer gives it, the minute made new (Run Process Once Now).
  void tick() {
    runner_->ResetLastRunMinute();
    runner_->timProcess_Timer();
    QTest::qWait(50);
  }

  bool eventSays(const QString &part) const {
    for (const QString &e : events_) {
      if (e.contains(part)) {
        return true;
      }
    }
    return false;
  }
  int eventCount(const QString &part) const {
    int n = 0;
    for (const QString &e : events_) {
      n += e.contains(part) ? 1 : 0;
    }
    return n;
  }
  static int logCount(const QString &start) {
    int n = 0;
    ado::Recordset rs =
        gShopConnection.OpenReadOnly(QStringLiteral("SELECT LogMessage FROM VavarazoRozezuvLog"));
    for (; !rs.Eof(); rs.MoveNext()) {
      n += rt::TextOf(rs.value(0)).startsWith(start) ? 1 : 0;
    }
    return n;
  }

private slots:
  void initTestCase() {
    faultvfs::install();
    qputenv("MDR_DATABASE_RETRY_PAUSE_MS", "200");
    gRunningAsService = true; // no warm-up ticks; the journal takes the fault lines
    eventlog::setSink([this](int type, int id, const QString &text) {
      events_ << QStringLiteral("%1|%2|%3").arg(type).arg(id).arg(text);
    });
  }
  void cleanupTestCase() {
    eventlog::setSink(nullptr);
    gRunningAsService = false;
    qunsetenv("MDR_DATABASE_RETRY_PAUSE_MS");
    if (!peerDir_.isEmpty()) {
      run({QStringLiteral("remove"), peerDir_});
    }
  }
  void init() {
    setProcessHost(&host_);
    events_.clear();
  }
  void cleanup() {
    host_.hook = nullptr;
    if (!immutable_.isEmpty()) {
      chattr(QStringLiteral("-i"), immutable_);
      immutable_.clear();
    }
    closeShop();
    mdrapp::ShopHealth::instance().reset();
    setProcessHost(nullptr);
  }

  // A full disk in the middle of a transaction: SQLite undoes it, and the
  // connection no longer counts one as pending (the next BeginTrans works,
  // where it said "A transaction is already pending on the connection.").
  void failedStatementLeavesNoTransactionPending_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("fault");
    QTest::newRow("disk full") << SQLITE_FULL << int(ado::Fault::DiskFull);
    QTest::newRow("i/o error") << SQLITE_IOERR_WRITE << int(ado::Fault::LostConnection);
  }
  void failedStatementLeavesNoTransactionPending() {
    QFETCH(int, code);
    QFETCH(int, fault);
    shoptest::prepareProgramFolders();
    const QString path = shoptest::newShopFile();
    ado::Connection c;
    c.Open(QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;DATA SOURCE=") + path, dfAccess);
    // Enough rows that the transaction's pages leave SQLite's cache.
    c.BeginWriteTrans();
    faultvfs::arm(path, code);
    int number = 0;
    ado::Fault seen = ado::Fault::None;
    try {
      for (int i = 0; i < 5000; ++i) {
        c.Execute(QStringLiteral("INSERT INTO VavarazoRozezuvLog (LogIUQID,LogDateTime,LogErrType,"
                                 "LogErrNo,LogMessage,LogDetails) VALUES (0,NOW(),0,0,'full','%1')")
                      .arg(QString(400, QLatin1Char('x'))));
      }
      c.CommitTrans();
    } catch (const ado::Error &e) {
      number = e.number();
      seen = ado::faultOf(dfAccess, e);
    }
    faultvfs::disarm();
    QVERIFY(number != 0);
    QCOMPARE(int(seen), fault);
    QVERIFY(!c.InTransaction());
    c.BeginTrans();
    c.Execute(QStringLiteral("DELETE FROM EmailQueue"));
    c.CommitTrans();
    QCOMPARE(rt::CLng(c.OpenReadOnly(QStringLiteral("SELECT COUNT(*) FROM VavarazoRozezuvLog "
                                                    "WHERE LogIUQID=0 AND LogErrNo=0 AND "
                                                    "LogErrType=0"))
                          .value(0)),
             0);
    c.Close();
  }

  // The servers' failures by their native number, state and words.
  void serverFailuresAreClassified_data() {
    QTest::addColumn<QString>("native");
    QTest::addColumn<QString>("words");
    QTest::addColumn<int>("fault");
    QTest::newRow("gone away") << "2006;HY000"
                               << "MySQL server has gone away" << int(ado::Fault::LostConnection);
    QTest::newRow("no handle") << ""
                               << "Unable to allocate statement handle"
                               << int(ado::Fault::LostConnection);
    QTest::newRow("link") << "08S01"
                          << "Communication link failure" << int(ado::Fault::LostConnection);
    QTest::newRow("table full") << "1114;HY000"
                                << "The table 'x' is full" << int(ado::Fault::DiskFull);
    QTest::newRow("read only") << "1290;HY000"
                               << "The MariaDB server is running with the --read-only option"
                               << int(ado::Fault::ReadOnly);
    QTest::newRow("duplicate") << "1062;23000"
                               << "Duplicate entry '1' for key 'PRIMARY'" << int(ado::Fault::Other);
    QTest::newRow("syntax") << "1064;42000"
                            << "You have an error in your SQL syntax" << int(ado::Fault::Other);
  }
  void serverFailuresAreClassified() {
    QFETCH(QString, native);
    QFETCH(QString, words);
    QFETCH(int, fault);
    QCOMPARE(int(ado::faultOf(dfMySQL, ado::Error(ado::ErrGeneral, words, native))), fault);
  }

  void faultDuringTheEmailQueue_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("cutOff"); // the fault strikes in the middle of the run
    QTest::newRow("file removed and put back") << "removed"
                                               << "file gone or replaced" << true;
    QTest::newRow("file replaced by a copy") << "replaced"
                                             << "file gone or replaced" << true;
    // The open connection could go on writing; the runner sees the file's
    // mode before its next run and opens it again read-only.
    QTest::newRow("file made read-only") << "read-only"
                                         << "read-only" << false;
    QTest::newRow("disk full") << "full"
                               << "disk full" << true;
    QTest::newRow("i/o error") << "ioerr"
                               << "lost connection" << true;
    QTest::newRow("write refused") << "refused"
                                   << "read-only" << true;
    // Its attributes refuse writing (chattr +i): the engine says "disk I/O
    // error", but the file is read-only, not the disk failing.
    QTest::newRow("file made immutable") << "immutable"
                                         << "read-only" << true;
    QTest::newRow("mariadb stopped and started") << "mariadb"
                                                 << "lost connection" << true;
  }
  void faultDuringTheEmailQueue() {
    QFETCH(QString, fault);
    QFETCH(QString, kind);
    QFETCH(bool, cutOff);
    if (mdrtest::peerEnv("MDR_PEER_SMTP_PORT").isEmpty()) {
      QSKIP("SMTP test peer not running (MDR_PEER_SMTP_* not set)");
    }
    const bool mariadb = fault == QLatin1String("mariadb");
    if (mariadb) {
      if (QStandardPaths::findExecutable(QStringLiteral("mariadbd")).isEmpty() &&
          !QFileInfo::exists(QStringLiteral("/usr/sbin/mariadbd"))) {
        QSKIP("no MariaDB server installed");
      }
      if (peerDir_.isEmpty()) {
        peerDir_ = QDir(mdrtest::scratchDir()).filePath(QStringLiteral("mariadb-peer"));
        QVERIFY(run({QStringLiteral("new"), peerDir_}));
        QFile env(peerDir_ + QStringLiteral("/env"));
        QVERIFY(env.open(QIODevice::ReadOnly));
        for (const QByteArray &line : env.readAll().split('\n')) {
          const int eq = line.indexOf('=');
          if (eq > 0) {
            peerEnv_.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
          }
        }
      }
    }
    openShop(mariadb ? dfMySQL : dfAccess);
    const QString path = gDatabasePath;
    const QString aside = path + QStringLiteral(".aside");
    if (fault == QLatin1String("immutable")) {
      // The attribute needs root and a file system that keeps it, and that
      // refuses a write through a descriptor opened before it was set (an
      // overlay file system lets that write through).
      const QString probe = path + QStringLiteral(".attribute-probe");
      QFile open(probe);
      QVERIFY(open.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
      const bool settable = chattr(QStringLiteral("+i"), probe);
      const bool refused = settable && open.write("x", 1) != 1;
      open.close();
      chattr(QStringLiteral("-i"), probe);
      QFile::remove(probe);
      if (!settable) {
        QSKIP("chattr +i is not permitted here (needs root and a file system that keeps it)");
      }
      if (!refused) {
        QSKIP("this file system lets a file open before chattr +i be written");
      }
    }

    const QString t = token();
    const int messages = 6;
    for (int i = 0; i < messages; ++i) {
      Row r;
      r.to = QStringLiteral("customer@customer.example");
      r.subject = t + QStringLiteral(" %1").arg(i);
      addRow(r);
    }
    makeQueueDue();
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM EmailQueue")), messages);

    // The fault strikes after the second message has gone.
    int sent = 0;
    bool struck = false;
    const auto strike = [&] {
      struck = true;
      sent = received(t).size();
      if (fault == QLatin1String("removed")) {
        QVERIFY(QFile::copy(path, aside));
        QVERIFY(QFile::remove(path));
      } else if (fault == QLatin1String("replaced")) {
        QVERIFY(QFile::copy(path, aside));
        QVERIFY(::rename(aside.toLocal8Bit().constData(), path.toLocal8Bit().constData()) == 0);
      } else if (fault == QLatin1String("read-only")) {
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup);
      } else if (fault == QLatin1String("full")) {
        faultvfs::arm(path, SQLITE_FULL);
      } else if (fault == QLatin1String("ioerr")) {
        faultvfs::arm(path, SQLITE_IOERR_WRITE);
      } else if (fault == QLatin1String("refused")) {
        faultvfs::arm(path, SQLITE_READONLY);
      } else if (fault == QLatin1String("immutable")) {
        immutable_ = path;
        QVERIFY(chattr(QStringLiteral("+i"), path));
      } else if (mariadb) {
        QVERIFY(run({QStringLiteral("stop"), peerDir_}));
      }
    };
    if (cutOff) {
      host_.hook = [&] {
        if (!struck && received(t).size() >= 2) {
          strike();
        }
      };
    } else {
      strike();
    }
    tick();
    QVERIFY(struck);
    host_.hook = nullptr;
    QVERIFY2(mdrapp::ShopHealth::instance().interrupted.has_value() == cutOff,
             qPrintable(events_.join('\n') + QLatin1Char('\n') +
                        window_->statusTexts.join('\n').right(2000)));
    // The run was cut off; the checks that see the file (replaced, read-only)
    // come with the next tick.
    for (int i = 0; i < 3 && !mdrapp::ShopHealth::instance().faulted(); ++i) {
      tick();
    }
    QVERIFY2(mdrapp::ShopHealth::instance().faulted(), qPrintable(events_.join('\n')));
    QCOMPARE(ado::faultName(mdrapp::ShopHealth::instance().fault()), kind);
    QVERIFY2(eventSays(QStringLiteral("Database fault (") + kind + QLatin1Char(')')),
             qPrintable(events_.join('\n')));
    QVERIFY(window_->statusTexts.last().startsWith(QStringLiteral("Database fault (") + kind));

    // The fault lasts a while: the runner keeps trying, without a word more.
    // (A replaced file is mended at the first try: the new file is there.)
    if (fault != QLatin1String("replaced")) {
      QElapsedTimer lasting;
      lasting.start();
      while (lasting.elapsed() < 1500) {
        tick();
      }
      QVERIFY(mdrapp::ShopHealth::instance().faulted());
      QCOMPARE(eventCount(QStringLiteral("Database fault (")), 1);
    }

    // The fault ends.
    if (fault == QLatin1String("removed")) {
      QVERIFY(QFile::rename(aside, path));
    } else if (fault == QLatin1String("read-only")) {
      QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                      QFile::WriteGroup);
    } else if (mariadb) {
      QVERIFY(run({QStringLiteral("start"), peerDir_}));
    } else if (fault == QLatin1String("immutable")) {
      QVERIFY(chattr(QStringLiteral("-i"), path));
      immutable_.clear();
    } else {
      faultvfs::disarm();
    }
    QElapsedTimer resumed;
    resumed.start();
    // Resumed: the database works again, the cut-off run has ended, and a
    // run that was due (the queue that waited for a read-only file) has run.
    while (resumed.elapsed() < 60000 && (mdrapp::ShopHealth::instance().faulted() ||
                                         mdrapp::ShopHealth::instance().interrupted.has_value() ||
                                         (!cutOff && received(t).size() < messages))) {
      tick();
    }
    const qint64 resumedMs = resumed.elapsed();
    QVERIFY2(!mdrapp::ShopHealth::instance().faulted(), qPrintable(events_.join('\n')));
    QVERIFY2(eventSays(QStringLiteral("Database fault (") + kind + QStringLiteral(") ended")),
             qPrintable(events_.join('\n')));
    QCOMPARE(eventCount(QStringLiteral("Database fault (")), 2);
    // The interrupted run ended as a failed run, once; the queue's row is at rest.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM VavarazoRozezuvQueue WHERE IUQStatus>=6 "
                                  "AND IUQStatus<=9")),
             0);
    QCOMPARE(logCount(QStringLiteral("CRITICAL ERROR: The run was cut off by a database fault")),
             cutOff ? 1 : 0);
    QCOMPARE(logCount(QStringLiteral("Database Fault: ")), 1);
    QCOMPARE(logCount(QStringLiteral("Database Fault Ended: ")), 1);
    // Nothing lost: the queue was retried after the error action's minutes, so
    // it is run again here at once; every message goes, at least once.
    makeQueueDue();
    for (int i = 0; i < 20 && count(QStringLiteral("SELECT COUNT(*) FROM EmailQueue")) > 0; ++i) {
      tick();
    }
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM EmailQueue")), 0);
    QSet<QString> subjects;
    for (const auto &m : received(t)) {
      subjects.insert(m.subject);
    }
    QCOMPARE(subjects.size(), messages);
    QVERIFY(sent >= (cutOff ? 2 : 0));
    QVERIFY2(resumedMs < 60000, qPrintable(QString::number(resumedMs)));
    qInfo("%s: resumed %lld ms after the fault ended", qPrintable(fault), resumedMs);
  }
};

MDR_TEST(tst_DatabaseFaults)
#include "tst_DatabaseFaults.moc"
