// Two copies of the queue runner on one shop database: the "IQ" lock lets
// only one of them run a process at a time, and a row marked by one is never
// run by the other.
#include "AppFixture.h"
#include "database/ConnectionText.h"
#include "database/mod35General.h"

#include <QProcess>
#include <QSet>
#include <QTest>

// Starts two helper processes on the same shop file with eight due reports and judges them by the
// begin and end times they write to one shared text file. The processes must be separate because
// the lock has to hold between programs, not just between objects in one. Once both have ended,
// the lines are gathered by queue row, sorted by begin time and checked for repeats and overlaps.
class tst_TwoRunners : public QObject {
  Q_OBJECT
private slots:
  void neverTwoRunsAtOnce() {
    const QString path = apptest::newShopFile();
    {
      ado::Connection c;
      c.Open(ConnectionText::jetConnectionText(path, gJetDatabasePassword), dfAccess);
      c.Execute(QStringLiteral("DELETE FROM VavarazoRozezuvQueue"));
      // Two minutes ago, as a day has 1440 minutes, so every row is due as soon as a helper looks.
      const QString due = mod35General::SQLDateTime(rt::Variant::fromDate(rt::Now() - 2.0 / 1440));
      for (int id = 1; id <= 8; ++id) {
        c.Execute(
            QStringLiteral(
                "INSERT INTO VavarazoRozezuvQueue (IUQID,IUQType,IUQStatus,IUQDesc,IUQProcessKey,"
                "IUQLogLevel,IUQNextTime) VALUES (%1,6,5,'Report %1',%1,1,")
                .arg(id) +
            due + QStringLiteral(")"));
      }
      c.Close();
    }
    const QString out = QDir(mdrtest::scratchDir()).filePath(QStringLiteral("runs.txt"));
    // Removes an earlier result, whose lines would be counted with the new ones.
    QFile::remove(out);
    QList<QProcess *> helpers;
    for (int i = 0; i < 2; ++i) {
      auto *p = new QProcess(this);
      p->setProcessChannelMode(QProcess::ForwardedChannels);
      p->start(QStringLiteral(MDR_RUNNERHELPER), {path, gInstalledRoot, gDataFolder, out});
      helpers << p;
    }
    for (QProcess *p : helpers) {
      QVERIFY(p->waitForFinished(120000));
      QCOMPARE(p->exitCode(), 0);
    }
    QFile f(out);
    QVERIFY(f.open(QIODevice::ReadOnly | QIODevice::Text));
    struct Run {
      qint64 begin = 0, end = 0;
      QString pid;
    };
    QHash<int, Run> runs;
    QSet<QString> pids;
    int begins = 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
      const QList<QByteArray> parts = line.split(' ');
      // A line holds mark, row number, time and process id. Others, such as the empty piece after
      // the last line break, are skipped.
      if (parts.size() != 4) {
        continue;
      }
      Run &r = runs[parts[1].toInt()];
      if (parts[0] == "B") {
        ++begins;
        r.begin = parts[2].toLongLong();
        r.pid = QString::fromLatin1(parts[3]);
        pids << r.pid;
      } else {
        r.end = parts[2].toLongLong();
      }
    }
    // Begins are counted apart from the table, which merges repeats: a row run twice would still
    // give 8 entries but 9 begins.
    QCOMPARE(begins, 8); // every row ran exactly once
    QCOMPARE(runs.size(), 8);
    QList<Run> ordered = runs.values();
    std::sort(ordered.begin(), ordered.end(),
              [](const Run &a, const Run &b) { return a.begin < b.begin; });
    // After sorting, comparing neighbours is enough. A run may begin at the very moment the
    // previous one ends.
    for (int i = 1; i < ordered.size(); ++i) {
      QVERIFY2(ordered[i].begin >= ordered[i - 1].end, "two runs overlapped");
    }
  }
};

MDR_TEST(tst_TwoRunners)
#include "tst_TwoRunners.moc"
