// Two copies of the queue runner on one shop, each its own process: the one
// running a long process is killed (SIGKILL) in the middle of the run. The
// other copy, which opened the shop while that run held "IQ" (so its opening
// left the row alone), finds the row still marked running when it takes
// "IQ" itself (for its next due row, or for that row alone when nothing
// else is due), puts it back to rest with one log line and runs it, within
// two passes; nothing else runs twice. On the embedded shop and on MariaDB.
// And a copy cut off from MariaDB in the middle of a run leaves the row
// alone that another copy took over meanwhile.
#include "AppFixture.h"
#include "app/ShopHealth.h"
#include "app/ShopReconnect.h"
#include "database/ConnectionText.h"
#include "database/mod35General.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

namespace {

// A MariaDB shop whose session a test cuts (KILL CONNECTION from a session
// of its own, `watch`), the queue runner reopening it at a short pause;
// closed, and the fault forgotten, whatever the test did.
struct CutShop {
  apptest::BackendShop shop;
  QString session; // the connection id of gShopConnection
  ado::Connection watch;

  bool open() {
    qputenv("MDR_DATABASE_RETRY_PAUSE_MS", "200");
    if (!shop.open(QStringLiteral("mysql"))) {
      return false;
    }
    mdrapp::ShopHealth::instance().reset();
    mdrapp::ShopHealth::instance().reconnect = [this](QString *why) {
      return mdrapp::ReopenShopConnections(*shop.database, why);
    };
    gRunningAsService = true;
    gShopConnection.Execute(QStringLiteral("DELETE FROM VavarazoRozezuvQueue"));
    session =
        rt::CStr(gShopConnection.OpenReadOnly(QStringLiteral("SELECT CONNECTION_ID()")).value(0));
    watch.Open(apptest::peerText(shop.peerDatabase), dfMySQL);
    return true;
  }
  void cut() { watch.Execute(QStringLiteral("KILL CONNECTION ") + session); }
  // The runner's ticks until the session is back and the run it cut off is
  // ended; false when that takes too long.
  static bool tickUntilBack(mdrapp::QueueRunner &runner) {
    const mdrapp::ShopHealth &health = mdrapp::ShopHealth::instance();
    QDeadlineTimer until(60000);
    while (!until.hasExpired() && (health.faulted() || health.interrupted.has_value())) {
      runner.ResetLastRunMinute();
      runner.timProcess_Timer();
      QTest::qWait(100);
    }
    return !health.faulted() && !health.interrupted.has_value();
  }
  ~CutShop() {
    mdrapp::ShopHealth::instance().reconnect = nullptr;
    mdrapp::ShopHealth::instance().reset();
    try {
      watch.Close();
      shop.close(); // after a failure the connection may still be the cut one
    } catch (const std::exception &) {
    }
    gRunningAsService = false;
    qunsetenv("MDR_DATABASE_RETRY_PAUSE_MS");
  }
};

struct Line {
  QByteArray what;
  int id = 0;
  qint64 pid = 0;
};

QList<Line> linesOf(const QString &path) {
  QList<Line> lines;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
    return lines;
  }
  for (const QByteArray &text : f.readAll().split('\n')) {
    const QList<QByteArray> parts = text.split(' ');
    if (parts.size() == 4) {
      lines.append({parts[0], parts[1].toInt(), parts[3].toLongLong()});
    }
  }
  return lines;
}

bool has(const QList<Line> &lines, const char *what, int id, qint64 pid) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const Line &l) { return l.what == what && l.id == id && l.pid == pid; });
}

// Waits, with a generous bound, until the copy has noted the line.
bool waitFor(const QString &path, const char *what, int id, const QProcess &copy) {
  QDeadlineTimer until(180000);
  while (!until.hasExpired()) {
    if (has(linesOf(path), what, id, copy.processId())) {
      return true;
    }
    if (copy.state() == QProcess::NotRunning) {
      return has(linesOf(path), what, id, copy.processId());
    }
    QTest::qWait(20);
  }
  return false;
}

} // namespace

class tst_QueueTakeOver : public QObject {
  Q_OBJECT
private slots:
  // due: the queue's due rows; with one, the killed copy's run is all
  // there is to run, and the other copy takes "IQ" for it alone.
  void killedCopysRunIsTakenOver_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<int>("due");
    QTest::newRow("embedded") << QStringLiteral("embedded") << 3;
    QTest::newRow("MariaDB") << QStringLiteral("mariadb") << 3;
    QTest::newRow("embedded, its only process") << QStringLiteral("embedded") << 1;
    QTest::newRow("MariaDB, its only process") << QStringLiteral("mariadb") << 1;
  }
  void killedCopysRunIsTakenOver() {
    QFETCH(QString, backend);
    QFETCH(int, due);
    const bool mariadb = backend == QLatin1String("mariadb");
    if (mariadb && !apptest::haveMySql()) {
      QSKIP("MariaDB peer not running (MDR_PEER_MYSQL_* not set)");
    }
    const QString shop = mariadb ? apptest::newPeerShop() : apptest::newShopFile();
    const auto dropShop = qScopeGuard([&] {
      if (mariadb) {
        apptest::dropPeerShop(shop);
      }
    });
    const int format = mariadb ? dfMySQL : dfAccess;
    auto connect = [&] {
      ado::Connection c;
      if (mariadb) {
        c.Open(apptest::peerText(shop), dfMySQL);
      } else {
        c.Open(ConnectionText::jetConnectionText(shop, gJetDatabasePassword), dfAccess);
      }
      return c;
    };
    auto status = [&](int id) {
      ado::Connection c = connect();
      ado::Recordset rs = c.OpenReadOnly(
          QStringLiteral("SELECT IUQStatus FROM VavarazoRozezuvQueue WHERE IUQID=%1").arg(id));
      return rs.Eof() ? -1 : rt::CLng(rs.value(0));
    };
    {
      ado::Connection c = connect();
      c.Execute(QStringLiteral("DELETE FROM VavarazoRozezuvQueue"));
      // Due for days (whatever the server's zone), the long report first.
      const QStringList names = {QStringLiteral("Long Report"), QStringLiteral("Second Report"),
                                 QStringLiteral("Third Report")};
      for (int id = 1; id <= due; ++id) {
        const QString when =
            mod35General::SQLDateTime(rt::Variant::fromDate(rt::Now() - 4 + id), format);
        c.Execute(QStringLiteral("INSERT INTO VavarazoRozezuvQueue (IUQID,IUQType,IUQStatus,"
                                 "IUQDesc,IUQProcessKey,IUQLogLevel,IUQNextTime) VALUES "
                                 "(%1,6,5,'%2',%1,1,")
                      .arg(id)
                      .arg(names[id - 1]) +
                  when + QStringLiteral(")"));
      }
      c.Close();
    }
    const QDir scratch(mdrtest::scratchDir());
    const QString out = scratch.filePath(QStringLiteral("takeover-%1.txt").arg(backend));
    const QString go = scratch.filePath(QStringLiteral("takeover-%1.go").arg(backend));
    QFile::remove(out);
    QFile::remove(go);
    auto copyArgs = [&](int holdMs, int passes) {
      return QStringList{QStringLiteral("takeover"),
                         backend,
                         shop,
                         gInstalledRoot,
                         gDataFolder,
                         out,
                         QString::number(holdMs),
                         QString::number(passes)};
    };

    // The first copy takes the long report and stays in its run.
    QProcess first;
    first.setProcessChannelMode(QProcess::ForwardedChannels);
    first.start(QStringLiteral(MDR_RUNNERHELPER), copyArgs(600000, 1));
    QVERIFY(first.waitForStarted());
    const auto endFirst = qScopeGuard([&] {
      if (first.state() != QProcess::NotRunning) {
        first.kill();
        first.waitForFinished();
      }
    });
    QVERIFY2(waitFor(out, "B", 1, first), "the first copy did not start the long report");

    // The second copy opens the shop meanwhile; its opening leaves the run
    // of the live copy alone.
    QProcess second;
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(QStringLiteral(MDR_RUNNERHELPER), copyArgs(100, 2) << go);
    QVERIFY(second.waitForStarted());
    const auto endSecond = qScopeGuard([&] {
      if (second.state() != QProcess::NotRunning) {
        second.kill();
        second.waitForFinished();
      }
    });
    QVERIFY2(waitFor(out, "O", 0, second), "the second copy did not open the shop");
    QCOMPARE(status(1), 9);

    // The first copy dies in the middle of its run; the second runs its passes.
    const qint64 firstPid = first.processId();
    const qint64 secondPid = second.processId();
    first.kill();
    QVERIFY(first.waitForFinished(60000));
    QFile(go).open(QIODevice::WriteOnly);
    QVERIFY(second.waitForFinished(300000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);

    const QList<Line> lines = linesOf(out);
    auto count = [&](const char *what, int id, qint64 pid) {
      return std::count_if(lines.begin(), lines.end(), [&](const Line &l) {
        return l.what == what && l.id == id && l.pid == pid;
      });
    };
    // The long report: cut off in the first copy, run to its end by the second.
    QCOMPARE(count("B", 1, firstPid), 1);
    QCOMPARE(count("E", 1, firstPid), 0);
    QCOMPARE(count("B", 1, secondPid), 1);
    QCOMPARE(count("E", 1, secondPid), 1);
    // The others ran once, in the second copy.
    for (int id = 2; id <= due; ++id) {
      QCOMPARE(count("B", id, firstPid), 0);
      QCOMPARE(count("B", id, secondPid), 1);
      QCOMPARE(count("E", id, secondPid), 1);
    }
    QCOMPARE(count("P", 2, secondPid), 1);

    ado::Connection c = connect();
    ado::Recordset rows = c.OpenReadOnly(QStringLiteral(
        "SELECT IUQID,IUQStatus,IUQLastTime FROM VavarazoRozezuvQueue ORDER BY IUQID"));
    int seen = 0;
    for (; !rows.Eof(); rows.MoveNext(), ++seen) {
      const int id = rt::CLng(rows.value(0));
      QVERIFY2(rt::CLng(rows.value(1)) == 5, qPrintable(QStringLiteral("row %1").arg(id)));
      QVERIFY2(!rows.value(2).isNull(), qPrintable(QStringLiteral("row %1").arg(id)));
    }
    QCOMPARE(seen, due);
    // One line for the row that the ended copy left running, filed under it.
    ado::Recordset log =
        c.OpenReadOnly(QStringLiteral("SELECT LogIUQID,LogMessage FROM VavarazoRozezuvLog"));
    QStringList resets;
    for (; !log.Eof(); log.MoveNext()) {
      const QString message = rt::CStr(log.value(1));
      if (message.startsWith(QLatin1String("Resetting Process Left Running"))) {
        resets << QString::number(rt::CLng(log.value(0))) + QLatin1Char(' ') + message;
      }
    }
    QCOMPARE(resets, QStringList{QStringLiteral(
                         "1 Resetting Process Left Running by a Copy That Ended: Long Report")});
    c.Close();
  }

  // A copy on a MariaDB shop whose connection is cut in the middle of a run
  // (KILL CONNECTION): its liveness lock goes with the connection, so another
  // copy takes "IQ", puts the row back to rest and runs it. When the first
  // copy's connection is back it finds that it no longer holds "IQ" and
  // leaves the row, now the other copy's run, alone: no status, no next
  // time, no error action of its own lands on it.
  void cutOffCopyLeavesTheTakenRunAlone() {
    if (!apptest::haveMySql()) {
      QSKIP("MariaDB peer not running (MDR_PEER_MYSQL_* not set)");
    }
    CutShop cutShop;
    QVERIFY(cutShop.open());
    apptest::BackendShop &shop = cutShop.shop;
    ado::Connection &watch = cutShop.watch;
    // The long report first; the second only makes the other copy take "IQ".
    for (int id = 1; id <= 2; ++id) {
      gShopConnection.Execute(
          QStringLiteral("INSERT INTO VavarazoRozezuvQueue (IUQID,IUQType,IUQStatus,IUQDesc,"
                         "IUQProcessKey,IUQLogLevel,IUQNextTime) VALUES (%1,6,5,'Report %1',%1,1,")
              .arg(id) +
          mod35General::SQLDateTime(rt::Variant::fromDate(rt::Now() - 3 + id)) +
          QStringLiteral(")"));
    }
    auto queueValue = [&](const char *column, int id) {
      ado::Recordset rs = watch.OpenReadOnly(
          QStringLiteral("SELECT %1 FROM VavarazoRozezuvQueue WHERE IUQID=%2")
              .arg(QLatin1String(column))
              .arg(id));
      return rs.Eof() ? rt::Variant() : rs.value(0);
    };
    auto logCount = [&](const QString &like) {
      return rt::CLng(watch
                          .OpenReadOnly(QStringLiteral("SELECT COUNT(*) FROM VavarazoRozezuvLog "
                                                       "WHERE LogMessage LIKE '") +
                                        like + QLatin1Char('\''))
                          .value(0));
    };

    // This copy's run: its connection is cut in the middle.
    mdrapp::ProcessRunnerTable table;
    table.registerRunner(6, [&](const mdrapp::ProcessRun &) {
      cutShop.cut();
      try {
        gShopConnection.OpenReadOnly(QStringLiteral("SELECT COUNT(*) FROM EmailQueue"));
      } catch (const std::exception &) {
      }
      return true;
    });
    mdrapp::QueueRunner runner(*shop.window, *shop.services, table);
    runner.ResetLastRunMinute();
    runner.timProcess_Timer();
    QVERIFY(mdrapp::ShopHealth::instance().faulted());
    QVERIFY(mdrapp::ShopHealth::instance().interrupted.has_value());
    QCOMPARE(rt::CLng(queueValue("IUQStatus", 1)), 9);

    // The other copy finds this session ended, takes "IQ", runs the short
    // report, puts the long one back to rest and stays in its run.
    const QString out = QDir(mdrtest::scratchDir()).filePath(QStringLiteral("cutoff.txt"));
    QFile::remove(out);
    QProcess other;
    other.setProcessChannelMode(QProcess::ForwardedChannels);
    other.start(QStringLiteral(MDR_RUNNERHELPER),
                {QStringLiteral("takeover"), QStringLiteral("mariadb"), shop.peerDatabase,
                 gInstalledRoot, gDataFolder, out, QStringLiteral("600000"), QStringLiteral("1"),
                 QStringLiteral("-"), QStringLiteral("1")});
    QVERIFY(other.waitForStarted());
    const auto endOther = qScopeGuard([&] {
      if (other.state() != QProcess::NotRunning) {
        other.kill();
        other.waitForFinished();
      }
    });
    QVERIFY2(waitFor(out, "B", 1, other), "the other copy did not take the run over");
    QCOMPARE(rt::CLng(queueValue("IUQStatus", 1)), 9);
    const rt::Variant next = queueValue("IUQNextTime", 1);
    QCOMPARE(logCount(QStringLiteral("Resetting Process Left Running by a Copy That Ended: "
                                     "Report 1")),
             1);

    // This copy's connection is back.
    QVERIFY(cutShop.tickUntilBack(runner));
    QCOMPARE(other.state(), QProcess::Running);
    // The row is still the other copy's run, as it left it.
    QCOMPARE(rt::CLng(queueValue("IUQStatus", 1)), 9);
    QCOMPARE(rt::CDate(queueValue("IUQNextTime", 1)), rt::CDate(next));
    QCOMPARE(logCount(QStringLiteral("CRITICAL ERROR: The run was cut off%")), 0);
    QCOMPARE(logCount(QStringLiteral("Rescheduling Failed Process%")), 0);
    QCOMPARE(logCount(QStringLiteral("WARNING: The run was cut off by a database fault and another "
                                     "copy has taken the queue over%")),
             1);
    // And "IQ" is the other copy's still.
    QCOMPARE(shop.services->SetRecordLock(QStringLiteral("IQ"), 0), int(mdrapp::rlInUse));
  }

  // A MariaDB session lost just after the completion line of a run that
  // had delivered, before its last run and next time are written: the end
  // of the run is one transaction, undone whole with the session, and
  // written once when the database is back: one completion line.
  void sessionLostAtTheCompletionWrite() {
    if (!apptest::haveMySql()) {
      QSKIP("MariaDB peer not running (MDR_PEER_MYSQL_* not set)");
    }
    CutShop cutShop;
    QVERIFY(cutShop.open());
    apptest::BackendShop &shop = cutShop.shop;
    gShopConnection.Execute(
        QStringLiteral("INSERT INTO VavarazoRozezuvQueue (IUQID,IUQType,IUQStatus,IUQDesc,"
                       "IUQProcessKey,IUQLogLevel,IUQNextTime) VALUES (1,6,5,'Report 1',1,1,") +
        mod35General::SQLDateTime(rt::Variant::fromDate(rt::Now() - 1.0 / 1440)) +
        QStringLiteral(")"));
    bool killed = false;
    shop.services->logHook = [&](const QString &message) {
      if (!killed && message.startsWith(QLatin1String("Process Completed Successfully"))) {
        cutShop.cut();
        killed = true;
      }
    };
    mdrapp::ProcessRunnerTable table;
    table.registerRunner(6, [](const mdrapp::ProcessRun &) {
      mdrapp::ShopHealth::instance().noteDelivered(); // as a report sent
      return true;
    });
    mdrapp::QueueRunner runner(*shop.window, *shop.services, table);
    runner.ResetLastRunMinute();
    runner.timProcess_Timer();
    QVERIFY(killed);
    QVERIFY(mdrapp::ShopHealth::instance().interrupted.has_value());

    QVERIFY(cutShop.tickUntilBack(runner));
    ado::Recordset lines = cutShop.watch.OpenReadOnly(
        QStringLiteral("SELECT COUNT(*) FROM VavarazoRozezuvLog WHERE LogMessage LIKE "
                       "'Process Completed Successfully: Report 1%'"));
    QCOMPARE(rt::CLng(lines.value(0)), 1);
    ado::Recordset row = cutShop.watch.OpenReadOnly(
        QStringLiteral("SELECT IUQStatus,IUQLastTime FROM VavarazoRozezuvQueue WHERE IUQID=1"));
    QCOMPARE(rt::CLng(row.value(0)), 5);
    QVERIFY(!row.value(1).isNull());
  }
};

MDR_TEST(tst_QueueTakeOver)
#include "tst_QueueTakeOver.moc"
