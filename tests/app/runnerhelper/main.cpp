// A second copy of the queue runner for the two-process test: opens the shop
// file, runs passes of the queue with a runner for scheduled reports that
// notes when each run begins and ends, and exits.
//   mdr_runnerhelper SHOP-FILE INSTALL-ROOT DATA-FOLDER OUT-FILE
#include "app/AppGlobals.h"
#include "app/QueueRunner.h"
#include "app/frmMainDatabase.h"

#include <QCoreApplication>
#include <QDateTime>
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
} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 5) {
    std::fprintf(stderr, "usage: mdr_runnerhelper SHOP-FILE INSTALL-ROOT DATA-FOLDER OUT-FILE\n");
    return 2;
  }
  gInstalledRoot = args[2];
  gDataFolder = args[3];
  const QString out = args[4];
  gRunningAsService = true; // no warm-up ticks
  gEmailMethod = gSMSMethod = gFaxMethod = 1;
  mdrapp::HeadlessMainWindow window;
  mdrapp::DefaultShopServices services;
  mdrapp::frmMainDatabase database(window, services);
  database.OpenRecentDatabase(args[1], dfAccess);
  if (gDatabaseFormat != dfAccess) {
    std::fprintf(stderr, "not opened: %s\n",
                 qPrintable((window.problems + window.errors).join(QLatin1Char(' '))));
    return 1;
  }
  mdrapp::ProcessRunnerTable table;
  table.registerRunner(6, [&](const mdrapp::ProcessRun &run) {
    note(out, QStringLiteral("B"), run.id);
    QThread::msleep(150);
    note(out, QStringLiteral("E"), run.id);
    return true;
  });
  mdrapp::QueueRunner runner(window, services, table);
  for (int pass = 0; pass < 3; ++pass) {
    runner.ResetLastRunMinute();
    runner.timProcess_Timer();
  }
  database.CloseDatabase();
  return 0;
}
