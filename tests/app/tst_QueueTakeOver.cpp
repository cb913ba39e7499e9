// Two copies of the queue runner on one shop, each its own process: the one
// running a long process is killed (SIGKILL) in the middle of the run. The
// other copy, which opened the shop while that run held "IQ" (so its opening
// left the row alone), finds the row still marked running when it takes
// "IQ" itself, puts it back to rest with one log line and runs it, within
// two passes; nothing else runs twice. On the embedded shop and on MariaDB.
#include "AppFixture.h"
#include "database/ConnectionText.h"
#include "database/mod35General.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

namespace {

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
  void killedCopysRunIsTakenOver_data() {
    QTest::addColumn<QString>("backend");
    QTest::newRow("embedded") << QStringLiteral("embedded");
    QTest::newRow("MariaDB") << QStringLiteral("mariadb");
  }
  void killedCopysRunIsTakenOver() {
    QFETCH(QString, backend);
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
      for (int id = 1; id <= 3; ++id) {
        const QString due =
            mod35General::SQLDateTime(rt::Variant::fromDate(rt::Now() - 4 + id), format);
        c.Execute(QStringLiteral("INSERT INTO VavarazoRozezuvQueue (IUQID,IUQType,IUQStatus,"
                                 "IUQDesc,IUQProcessKey,IUQLogLevel,IUQNextTime) VALUES "
                                 "(%1,6,5,'%2',%1,1,")
                      .arg(id)
                      .arg(names[id - 1]) +
                  due + QStringLiteral(")"));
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
    for (int id = 2; id <= 3; ++id) {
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
    QCOMPARE(seen, 3);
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
};

MDR_TEST(tst_QueueTakeOver)
#include "tst_QueueTakeOver.moc"
