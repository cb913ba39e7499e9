// One copy of the program on a shop, for the test of copies on several
// workstations: it takes the computer name it is given, opens the shop and
// runs passes of the queue with the program's import runner and its
// importers of reference records.
// Its folders (the work folder among them) come from its environment.
//   mdr_importcopy embedded|mariadb SHOP INSTALL-ROOT DATA-FOLDER COMPUTER PASSES [STOP-AT]
// With STOP-AT it stops once an import has reached that record of a file:
// it says "STOPPED" on its output and waits to be killed. A MariaDB shop is
// named by its database, reached with the peer's settings from the
// environment.
#include "app/AppGlobals.h"
#include "app/ProcessHost.h"
#include "app/QueueRunner.h"
#include "app/frmMainDatabase.h"
#include "database/ShopGlobals.h"
#include "imports/mod35Import.h"
#include "imports/mod35ScheduledImports.h"
#include "referenceimports/ReferenceImporters.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdio>

namespace {

// Stops the copy in the middle of an import, where it yields between records.
class StoppingHost : public ProcessHost {
public:
  explicit StoppingHost(int stopAt) : stopAt_(stopAt) {}
  void processEvents() override {
    if (stopAt_ > 0 && mod35Import::gImportRecordNumber >= stopAt_) {
      std::printf("STOPPED\n");
      std::fflush(stdout);
      for (;;) {
        QThread::sleep(1);
      }
    }
    ProcessHost::processEvents();
  }

private:
  int stopAt_;
};

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 7 && args.size() != 8) {
    std::fprintf(stderr, "usage: mdr_importcopy embedded|mariadb SHOP INSTALL-ROOT DATA-FOLDER "
                         "COMPUTER PASSES [STOP-AT]\n");
    return 2;
  }
  const QString backend = args[1];
  gInstalledRoot = args[3];
  gDataFolder = args[4];
  const QString computer = args[5];
  shopservices::computerName = [computer] { return computer; };
  const int passes = args[6].toInt();
  StoppingHost host(args.value(7).toInt());
  setProcessHost(&host);
  gRunningAsService = true; // no warm-up ticks

  mdrapp::ProcessRunnerTable table;
  mod35ScheduledImports::RegisterProcessRunner(table);
  referenceimports::RegisterImporters(importkinds::importers());

  mdrapp::HeadlessMainWindow window;
  mdrapp::DefaultShopServices services;
  mdrapp::frmMainDatabase database(window, services);
  int format = dfAccess;
  if (backend == QLatin1String("mariadb")) {
    format = dfMySQL;
    services.setMySQLDriverName(qEnvironmentVariable("MDR_PEER_MYSQL_ODBC_DRIVER"));
    gSQLConnectionType = 1;
    gSQLServerName = qEnvironmentVariable("MDR_PEER_MYSQL_HOST") + QLatin1Char(':') +
                     qEnvironmentVariable("MDR_PEER_MYSQL_PORT");
    gSQLDatabaseName = args[2];
    gSQLUserName = qEnvironmentVariable("MDR_PEER_MYSQL_USER");
    gSQLPassword = qEnvironmentVariable("MDR_PEER_MYSQL_PASSWORD");
    database.OpenRecentDatabase(QString(), dfMySQL);
  } else {
    database.OpenRecentDatabase(args[2], dfAccess);
  }
  if (gDatabaseFormat != format) {
    std::fprintf(stderr, "not opened: %s\n",
                 qPrintable((window.problems + window.errors).join(QLatin1Char(' '))));
    return 1;
  }
  mdrapp::QueueRunner runner(window, services, table);
  for (int pass = 0; pass < passes; ++pass) {
    runner.ResetLastRunMinute();
    runner.timProcess_Timer();
  }
  database.CloseDatabase();
  setProcessHost(nullptr);
  return 0;
}
