// A program that runs one scheduled import, for the test that kills it with
// SIGKILL in the middle of a run. Its importer for customers (kind 8)
// appends each record it is given to OUT-FILE as "source|record". With a
// STEP it stops at the N-th time the run reaches that step, says "STOPPED"
// on its output (on MariaDB with its connection's id) and waits to be
// killed, or, with MDR_HELPER_HOLD naming a file, until that file is gone.
// SHOP-FILE "mariadb:NAME" is the database NAME on the MariaDB test peer;
// MDR_HELPER_WORKSTATION gives the copy that computer name.
//   mdr_importhelper SHOP-FILE INSTALL-ROOT DATA-FOLDER OUT-FILE IMPKEY [STEP N]
#include "HelperShop.h"
#include "app/AppGlobals.h"
#include "app/ShopHealth.h"
#include "app/ShopReconnect.h"
#include "app/frmMainDatabase.h"
#include "database/Ado.h"
#include "imports/ImportIntermediateFile.h"
#include "imports/ImportProgress.h"
#include "imports/mod35ScheduledImports.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <cstdio>

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 6 && args.size() != 8) {
    std::fprintf(stderr, "usage: mdr_importhelper SHOP-FILE INSTALL-ROOT DATA-FOLDER OUT-FILE "
                         "IMPKEY [STEP N]\n");
    return 2;
  }
  gInstalledRoot = args[2];
  gDataFolder = args[3];
  const QString out = args[4];
  gRunningAsService = true;
  mdrapp::HeadlessMainWindow window;
  mdrapp::DefaultShopServices services;
  mdrapp::frmMainDatabase database(window, services);
  importprogress::SetWorkstationForTests(qEnvironmentVariable("MDR_HELPER_WORKSTATION"));
  const bool mariadb = args[1].startsWith(QLatin1String("mariadb:"));
  if (!helpershop::open(database, services, window, mariadb, mariadb ? args[1].mid(8) : args[1])) {
    return 1;
  }
  mdrapp::ShopHealth::instance().reconnect = [&database](QString *why) {
    return mdrapp::ReopenShopConnections(database, why);
  };
  gCurrentProcessID = 50;
  gCurrentProcessLogLevel = 2;

  importkinds::Importer importer;
  importer.loadFields = [] {
    ImportFieldCatalogue c;
    c.captions = {QStringLiteral("Customer No*"), QStringLiteral("Name")};
    c.aliases = {QStringLiteral("Customer No"), QStringLiteral("Name")};
    c.helpTexts = {QString(), QString()};
    return c;
  };
  importer.import = [out](const ImportCall &call) {
    QByteArray lines;
    importfile::Reader reader;
    reader.open(call.intermediateFile);
    const QString source = mod35ScheduledImports::DataSourceLabel();
    while (!reader.atEnd()) {
      lines += (source + reader.nextRecord().join(QLatin1Char('|')) + QLatin1Char('\n')).toUtf8();
    }
    QFile f(out);
    f.open(QIODevice::Append);
    f.write(lines);
  };
  importkinds::importers().registerImporter(8, importer);

  if (args.size() == 8) {
    const QString step = args[6];
    const int nth = args[7].toInt();
    auto seen = std::make_shared<int>(0);
    const QString hold = qEnvironmentVariable("MDR_HELPER_HOLD");
    mod35ScheduledImports::SetStepObserver(
        [step, nth, seen, hold, mariadb](const QString &s, const QString &) {
          if (s == step && ++*seen == nth) {
            QByteArray connection;
            if (mariadb) {
              try {
                ado::Recordset rs =
                    gShopConnection.OpenReadOnly(QStringLiteral("SELECT CONNECTION_ID()"));
                connection = rt::TextOf(rs.value(0)).toLatin1();
              } catch (const std::exception &) {
              }
            }
            std::printf("STOPPED %s\n", connection.constData());
            std::fflush(stdout);
            while (hold.isEmpty() || QFile::exists(hold)) {
              QThread::msleep(50);
            }
          }
        });
  }
  const bool ok = mod35ScheduledImports::ProcessScheduledImport(args[5].toInt());
  database.CloseDatabase();
  return ok ? 0 : 3;
}
