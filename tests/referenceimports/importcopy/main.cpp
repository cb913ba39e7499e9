// One copy of the program on a shop, for the test of copies on several
// workstations: it takes the computer name it is given, opens the shop and
// runs passes of the queue with the program's import runner and its
// importers of reference records.
// Its folders (the work folder among them) come from its environment.
//   mdr_importcopy embedded|mariadb SHOP INSTALL-ROOT DATA-FOLDER COMPUTER PASSES [STOP-AT]
// With STOP-AT it stops once the shop holds the progress mark of a file at
// or past that record (stored, committed): it says "STOPPED" on its output
// and waits to be killed. A MariaDB shop is
// named by its database, reached with the peer's settings from the
// environment.
#include "HelperShop.h"
#include "app/AppGlobals.h"
#include "app/ProcessHost.h"
#include "app/QueueRunner.h"
#include "app/frmMainDatabase.h"
#include "core/Variant.h"
#include "database/Ado.h"
#include "database/ShopGlobals.h"
#include "imports/ImportProgress.h"
#include "imports/mod35Import.h"
#include "imports/mod35ScheduledImports.h"
#include "referenceimports/ReferenceImporters.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdio>

namespace {

// Stops the copy in the middle of an import, where it yields between
// records, once the mark that the shop holds (read on a connection of its
// own: what is committed) has reached the record.
class StoppingHost : public ProcessHost {
public:
  StoppingHost(int stopAt, const QString &shopText, int format)
      : stopAt_(stopAt), shopText_(shopText), format_(format) {}
  void processEvents() override {
    if (stopAt_ > 0 && mod35Import::gImportRecordNumber >= stopAt_ && marked() >= stopAt_) {
      std::printf("STOPPED\n");
      std::fflush(stdout);
      for (;;) {
        QThread::sleep(1);
      }
    }
    ProcessHost::processEvents();
  }

private:
  int marked() {
    try {
      if (!watch_.IsOpen()) {
        watch_.Open(shopText_, format_);
      }
      ado::Recordset rs =
          watch_.OpenReadOnly(QStringLiteral("SELECT MAX(IPRecordNumber) FROM ImportProgress"));
      return rs.Eof() || rs.value(0).isNull() ? 0 : rt::CLng(rs.value(0));
    } catch (const std::exception &) {
      return 0; // busy: asked again
    }
  }

  int stopAt_;
  QString shopText_;
  int format_;
  ado::Connection watch_;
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
  importprogress::SetWorkstationForTests(computer);
  const int passes = args[6].toInt();
  const bool mariadb = backend == QLatin1String("mariadb");
  const QString shopText =
      mariadb ? QStringLiteral("DRIVER=") + qEnvironmentVariable("MDR_PEER_MYSQL_ODBC_DRIVER") +
                    QStringLiteral(";DATABASE=") + args[2] + QStringLiteral(";SERVER=") +
                    qEnvironmentVariable("MDR_PEER_MYSQL_HOST") + QStringLiteral(";PORT=") +
                    qEnvironmentVariable("MDR_PEER_MYSQL_PORT") + QStringLiteral(";USER=") +
                    qEnvironmentVariable("MDR_PEER_MYSQL_USER") + QStringLiteral(";Password=") +
                    qEnvironmentVariable("MDR_PEER_MYSQL_PASSWORD") + QStringLiteral(";OPTION=3")
              : QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;DATA SOURCE=") + args[2];
  StoppingHost host(args.value(7).toInt(), shopText, mariadb ? dfMySQL : dfAccess);
  setProcessHost(&host);
  gRunningAsService = true; // no warm-up ticks

  mdrapp::ProcessRunnerTable table;
  mod35ScheduledImports::RegisterProcessRunner(table);
  referenceimports::RegisterImporters(importkinds::importers());

  mdrapp::HeadlessMainWindow window;
  mdrapp::DefaultShopServices services;
  mdrapp::frmMainDatabase database(window, services);
  if (!helpershop::open(database, services, window, mariadb, args[2])) {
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
