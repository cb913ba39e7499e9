// Time to resume after a fault of the embedded shop database ends: the file
// removed and put back, replaced by another copy, made read-only and writable
// again, each while the service idles with a process due. The program's
// figure is the time from the fault's end to the due process's completion,
// with the program's own pauses (5 s doubling to 60 s, or
// MDR_DATABASE_RETRY_PAUSE_MS); the reference is the cure itself, the
// connections opened anew by the opener.
#include "BenchCommon.h"

#include "app/AppGlobals.h"
#include "app/QueueRunner.h"
#include "app/ShopHealth.h"
#include "app/ShopReconnect.h"
#include "app/frmMainDatabase.h"
#include "database/ShopSchema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <cstdio>

bool benchPrepareFolders(const QString &folder);

namespace {

class Window : public mdrapp::HeadlessMainWindow {
public:
  void DoEvents() override {}
};

class Services : public mdrapp::DefaultShopServices {
public:
  std::optional<double> GetNextRunTime(int, int, double lastRun, double) override {
    return lastRun + 1.0;
  }
};

} // namespace

int benchRecovery(const QString &folder) {
  if (!benchPrepareFolders(folder)) {
    return 1;
  }
  shopschema::Schema schema;
  if (!bench::loadSchema(QStringLiteral("shop.schema"), &schema)) {
    return 1;
  }
  gRunningAsService = true;
  // A smoke run waits a tenth of a second before each try, not five.
  if (bench::smoke() && !qEnvironmentVariableIsSet("MDR_DATABASE_RETRY_PAUSE_MS")) {
    qputenv("MDR_DATABASE_RETRY_PAUSE_MS", "100");
  }
  // The journal lines stay out of the bench's output.
  mdrapp::ShopHealth::instance().announce = [](int, const QString &) {};
  const QString path = QDir(folder).filePath(QStringLiteral("bench_recovery.kvq"));
  QFile::remove(path);
  shopschema::createAccessDatabase(path, schema, QStringLiteral("shop"));
  Window window;
  Services services;
  mdrapp::frmMainDatabase database(window, services);
  database.OpenRecentDatabase(path, dfAccess);
  if (gDatabaseFormat != dfAccess) {
    std::fprintf(stderr, "not opened: %s\n", qPrintable(window.errors.join(QLatin1Char(' '))));
    return 1;
  }
  gShopConnection.Execute(QStringLiteral("DELETE FROM VavarazoRozezuvQueue"));
  gShopConnection.Execute(
      QStringLiteral("INSERT INTO VavarazoRozezuvQueue (IUQID,IUQType,IUQStatus,IUQDesc,"
                     "IUQProcessKey,IUQLogLevel,IUQNextTime) VALUES (1,6,5,'Report',1,0,NOW()+1)"));
  mdrapp::ProcessRunnerTable table;
  int runs = 0;
  table.registerRunner(6, [&](const mdrapp::ProcessRun &) {
    ++runs;
    return true;
  });
  mdrapp::QueueRunner runner(window, services, table);
  mdrapp::ShopHealth::instance().reconnect = [&](QString *why) {
    return mdrapp::ReopenShopConnections(database, why);
  };
  const auto tick = [&] {
    runner.ResetLastRunMinute();
    runner.timProcess_Timer();
    QCoreApplication::processEvents();
    QThread::msleep(20);
  };
  const QString aside = path + QStringLiteral(".aside");
  const auto writable = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup;
  struct Fault {
    const char *name;
    std::function<void()> begin, end;
  };
  const QList<Fault> faults = {
      {"removed and put back",
       [&] {
         QFile::copy(path, aside);
         QFile::remove(path);
       },
       [&] { QFile::rename(aside, path); }},
      {"replaced by a copy",
       [&] {
         QFile::copy(path, aside);
         QFile::remove(path);
         QFile::rename(aside, path);
       },
       [] {}},
      {"made read-only", [&] { QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup); },
       [&] { QFile::setPermissions(path, writable); }},
  };
  int failed = 0;
  for (const Fault &f : faults) {
    gShopConnection.Execute(
        QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=5,IUQNextTime=NOW()+1"));
    f.begin();
    QElapsedTimer noticed;
    noticed.start();
    while (!mdrapp::ShopHealth::instance().faulted() && noticed.elapsed() < 10000) {
      tick();
    }
    if (!mdrapp::ShopHealth::instance().faulted()) {
      // A replaced file that is cured at the first look ends as it begins.
      if (!QString::fromLatin1(f.name).startsWith(QLatin1String("replaced"))) {
        std::fprintf(stderr, "%s: the fault was not noticed\n", f.name);
        ++failed;
        continue;
      }
    }
    QThread::msleep(bench::size(1000, 100));
    f.end();
    const int before = runs;
    QElapsedTimer resume;
    resume.start();
    // The process made due at the fault's end: the first pass after it runs it.
    while (resume.elapsed() < 90000 && runs == before) {
      if (!mdrapp::ShopHealth::instance().faulted() && gShopConnection.IsOpen()) {
        try {
          gShopConnection.Execute(QStringLiteral(
              "UPDATE VavarazoRozezuvQueue SET IUQNextTime=NOW()-1 WHERE IUQStatus=5"));
        } catch (const std::exception &) {
        }
      }
      tick();
    }
    const double ours = double(resume.elapsed());
    QString why;
    const double reference = bench::timeMs([&] { mdrapp::ReopenShopConnections(database, &why); });
    bench::result(QStringLiteral("recovery: embedded file %1, fault end to next run")
                      .arg(QLatin1String(f.name)),
                  ours, reference, reference > 0 ? ours / reference : 0, QStringLiteral("ms"));
    if (runs == before) {
      ++failed;
    }
  }
  database.CloseDatabase();
  return failed == 0 ? 0 : 1;
}
