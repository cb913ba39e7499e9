// A queue runner pass over 10, 100 and 1000 processes, none due and all due,
// with a runner that does nothing: the runner's own database work per pass
// and per process (the due-row query, the "IQ" lock, the log trim, the
// marking, the log lines, the times and the return to rest).
#include "BenchCommon.h"

#include "app/AppGlobals.h"
#include "app/QueueRunner.h"
#include "app/frmMainDatabase.h"
#include "database/ShopSchema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <ctime>

namespace {

class Services : public mdrapp::DefaultShopServices {
public:
  int refused = 0;
  int SetRecordLock(const QString &code, int key) override {
    const int r = DefaultShopServices::SetRecordLock(code, key);
    if (r != mdrapp::rlObtained) {
      ++refused;
    }
    return r;
  }
  std::optional<double> GetNextRunTime(int, int, double lastRun, double) override {
    return lastRun + 1.0; // tomorrow: the next pass finds the row resting
  }
};

struct Shop {
  mdrapp::HeadlessMainWindow window;
  Services services;
  mdrapp::frmMainDatabase database{window, services};
};

} // namespace

// The installation and data folders of a bench shop (also the web-site bench).
bool benchPrepareFolders(const QString &folder) {
  gInstalledRoot = QDir(folder).filePath(QStringLiteral("root"));
  gDataFolder = QDir(folder).filePath(QStringLiteral("data"));
  QDir().mkpath(gDataFolder);
  const QString tmpl = gInstalledRoot + QStringLiteral("/Custom/dbtemplate.kvq");
  if (QFileInfo::exists(tmpl)) {
    return true;
  }
  QDir().mkpath(gInstalledRoot + QStringLiteral("/Custom"));
  // The session's print file is an empty copy of the shop's tables, as the
  // installation's template is.
  shopschema::Schema print;
  if (!bench::loadSchema(QStringLiteral("shop.schema"), &print)) {
    return false;
  }
  shopschema::createAccessDatabase(tmpl, print, QStringLiteral("print"));
  return true;
}

namespace {

void setDue(int n, bool due) {
  gShopConnection.Execute(
      QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=5, IUQNextTime=") +
      (due ? QStringLiteral("NOW()-1") : QStringLiteral("NOW()+1")));
  Q_UNUSED(n);
}

// CPU milliseconds of the process: on a loaded machine the wall time of a
// pass says more about the neighbours than about the runner.
double cpuMs() {
  timespec t = {};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

} // namespace

int benchRunner(const QString &folder, const QString &label) {
  if (!benchPrepareFolders(folder)) {
    return 1;
  }
  shopschema::Schema schema;
  if (!bench::loadSchema(QStringLiteral("shop.schema"), &schema)) {
    return 1;
  }
  gRunningAsService = true; // no warm-up ticks
  gEmailMethod = gSMSMethod = gFaxMethod = 1;
  double perProcessAt10 = 0;
  double nonePassAt10 = 0;
  double cpuPerProcessAt10 = 0;
  for (int n : bench::sizes({10, 100, 1000}, {10})) {
    const QString path = QDir(folder).filePath(QStringLiteral("bench_runner_%1.kvq").arg(n));
    QFile::remove(path);
    shopschema::createAccessDatabase(path, schema, QStringLiteral("shop"));
    Shop shop;
    shop.database.OpenRecentDatabase(path, dfAccess);
    if (gDatabaseFormat != dfAccess) {
      std::fprintf(stderr, "not opened: %s\n",
                   qPrintable((shop.window.problems + shop.window.errors).join(QLatin1Char(' '))));
      return 1;
    }
    gShopConnection.BeginTrans();
    gShopConnection.Execute(QStringLiteral("DELETE FROM VavarazoRozezuvQueue"));
    for (int id = 1; id <= n; ++id) {
      gShopConnection.Execute(
          QStringLiteral("INSERT INTO VavarazoRozezuvQueue (IUQID,IUQType,IUQStatus,IUQDesc,"
                         "IUQProcessKey,IUQLogLevel,IUQNextTime) VALUES (%1,6,5,'Report %1',%1,2,"
                         "NOW()+1)")
              .arg(id));
    }
    // A log of a few months' work, none of it old enough to go.
    for (int i = 0, entries = bench::size(10000, 300); i < entries; ++i) {
      gShopConnection.Execute(
          QStringLiteral("INSERT INTO VavarazoRozezuvLog (LogIUQID,LogDateTime,LogErrType,LogErrNo,"
                         "LogMessage) VALUES (1,NOW()-%1,0,0,'Starting Process: Report 1')")
              .arg(double(i) / entries * 20.0));
    }
    gShopConnection.CommitTrans();
    mdrapp::ProcessRunnerTable table;
    int runs = 0;
    table.registerRunner(6, [&](const mdrapp::ProcessRun &) {
      ++runs;
      return true;
    });
    mdrapp::QueueRunner runner(shop.window, shop.services, table);
    runner.setAutoDeletePeriod(4);
    auto pass = [&] {
      runner.ResetLastRunMinute();
      runner.timProcess_Timer();
    };
    const int rounds = bench::rounds(n >= 1000 ? 3 : n >= 100 ? 5 : 9);
    QList<double> none, all, allCpu;
    for (int r = 0; r < rounds; ++r) {
      setDue(n, false);
      none << bench::timeMs(pass);
      setDue(n, true);
      runs = 0;
      const double cpuBefore = cpuMs();
      all << bench::timeMs(pass);
      allCpu << cpuMs() - cpuBefore;
      if (runs != n) {
        std::fprintf(stderr, "a pass ran %d of %d processes\n", runs, n);
        return 1;
      }
    }
    const double nonePass = bench::median(none);
    const double perProcess = bench::median(all) / n;
    const double cpuPerProcess = bench::median(allCpu) / n;
    if (n == 10) {
      perProcessAt10 = perProcess;
      nonePassAt10 = nonePass;
      cpuPerProcessAt10 = cpuPerProcess;
    }
    bench::result(QStringLiteral("runner (%1): pass, none of %2 due; vs N=10").arg(label).arg(n),
                  nonePass, nonePassAt10, nonePassAt10 > 0 ? nonePass / nonePassAt10 : 0,
                  QStringLiteral("ms/pass"));
    bench::result(QStringLiteral("runner (%1): pass, all %2 due; vs N=10").arg(label).arg(n),
                  perProcess, perProcessAt10, perProcessAt10 > 0 ? perProcess / perProcessAt10 : 0,
                  QStringLiteral("ms/process"));
    bench::result(QStringLiteral("runner (%1): pass, all %2 due, CPU; vs N=10").arg(label).arg(n),
                  cpuPerProcess, cpuPerProcessAt10,
                  cpuPerProcessAt10 > 0 ? cpuPerProcess / cpuPerProcessAt10 : 0,
                  QStringLiteral("ms CPU/process"));
    if (shop.services.refused) {
      std::fprintf(stderr, "(the lock was refused %d times)\n", shop.services.refused);
    }
    shop.database.CloseDatabase();
    QFile::remove(path);
  }
  return 0;
}
