// A second copy of the queue runner for the tests with several processes on
// one shop: opens the shop, runs passes of the queue with a runner for
// scheduled reports that notes when each run begins and ends, and exits.
//   mdr_runnerhelper SHOP-FILE INSTALL-ROOT DATA-FOLDER OUT-FILE
// The take-over test's form: each run of a report takes HOLD-MS; after the
// opening (noted "O") the copy waits for GO-FILE to exist (when one is
// named), then runs PASSES passes (each noted "P"). A MariaDB shop is named
// by its database, reached with the peer's settings from the environment.
// With LONG-ID only the runs of that row take HOLD-MS, the others 100 ms;
// GO-FILE "-" names none.
//   mdr_runnerhelper takeover embedded|mariadb SHOP INSTALL-ROOT DATA-FOLDER
//                    OUT-FILE HOLD-MS PASSES [GO-FILE [LONG-ID]]
#include "HelperShop.h"
#include "app/AppGlobals.h"
#include "app/QueueRunner.h"
#include "app/frmMainDatabase.h"
#include "database/ShopGlobals.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <cstdio>

namespace {
void note(const QString &outFile, const QString &what, int id) {
  QFile f(outFile);
  if (f.open(QIODevice::Append | QIODevice::Text)) {
    f.write(QStringLiteral("%1 %2 %3 %4\n")
                .arg(what)
                .arg(id)
                .arg(QDateTime::currentMSecsSinceEpoch())
                .arg(QCoreApplication::applicationPid())
                .toUtf8());
  }
}

int usage() {
  std::fprintf(stderr, "usage: mdr_runnerhelper SHOP-FILE INSTALL-ROOT DATA-FOLDER OUT-FILE\n"
                       "       mdr_runnerhelper takeover embedded|mariadb SHOP INSTALL-ROOT "
                       "DATA-FOLDER OUT-FILE HOLD-MS PASSES [GO-FILE [LONG-ID]]\n");
  return 2;
}
} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments();
  const bool takeover = args.size() > 1 && args[1] == QLatin1String("takeover");
  QString backend = QStringLiteral("embedded");
  int holdMs = 150;
  int passes = 3;
  QString goFile;
  int longId = 0;
  if (takeover) {
    if (args.size() < 9 || args.size() > 11) {
      return usage();
    }
    backend = args[2];
    holdMs = args[7].toInt();
    passes = args[8].toInt();
    goFile = args.value(9);
    if (goFile == QLatin1String("-")) {
      goFile.clear();
    }
    longId = args.value(10).toInt();
    args = QStringList{args[0], args[3], args[4], args[5], args[6]};
  } else if (args.size() != 5) {
    return usage();
  }
  gInstalledRoot = args[2];
  gDataFolder = args[3];
  const QString out = args[4];
  gRunningAsService = true; // no warm-up ticks
  gEmailMethod = gSMSMethod = gFaxMethod = 1;
  mdrapp::HeadlessMainWindow window;
  mdrapp::DefaultShopServices services;
  mdrapp::frmMainDatabase database(window, services);
  if (!helpershop::open(database, services, window, backend == QLatin1String("mariadb"), args[1])) {
    return 1;
  }
  mdrapp::ProcessRunnerTable table;
  table.registerRunner(6, [&](const mdrapp::ProcessRun &run) {
    note(out, QStringLiteral("B"), run.id);
    // In short steps, so that a kill lands in the run.
    QDeadlineTimer until(longId == 0 || run.id == longId ? holdMs : 100);
    while (!until.hasExpired()) {
      QThread::msleep(20);
    }
    note(out, QStringLiteral("E"), run.id);
    return true;
  });
  mdrapp::QueueRunner runner(window, services, table);
  if (takeover) {
    note(out, QStringLiteral("O"), 0);
    // Generous, and finite: the test names the file once the other copy is gone.
    QDeadlineTimer wait(300000);
    while (!goFile.isEmpty() && !QFile::exists(goFile) && !wait.hasExpired()) {
      QThread::msleep(20);
    }
  }
  for (int pass = 0; pass < passes; ++pass) {
    runner.ResetLastRunMinute();
    runner.timProcess_Timer();
    if (takeover) {
      note(out, QStringLiteral("P"), pass + 1);
    }
  }
  database.CloseDatabase();
  return 0;
}
