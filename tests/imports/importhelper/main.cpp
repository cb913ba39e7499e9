// A program that runs one scheduled import, for the test that kills it with
// SIGKILL in the middle of a run. Its importer for customers (kind 8)
// appends each record it is given to OUT-FILE as "source|record". With a
// STEP it stops at the N-th time the run reaches that step, says "STOPPED"
// on its output and waits to be killed.
//   mdr_importhelper SHOP-FILE INSTALL-ROOT DATA-FOLDER OUT-FILE IMPKEY [STEP N]
#include "app/AppGlobals.h"
#include "app/frmMainDatabase.h"
#include "imports/ImportIntermediateFile.h"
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
  database.OpenRecentDatabase(args[1], dfAccess);
  if (gDatabaseFormat != dfAccess) {
    std::fprintf(stderr, "not opened\n");
    return 1;
  }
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
    mod35ScheduledImports::SetStepObserver([step, nth, seen](const QString &s, const QString &) {
      if (s == step && ++*seen == nth) {
        std::printf("STOPPED\n");
        std::fflush(stdout);
        for (;;) {
          QThread::sleep(1);
        }
      }
    });
  }
  const bool ok = mod35ScheduledImports::ProcessScheduledImport(args[5].toInt());
  database.CloseDatabase();
  return ok ? 0 : 3;
}
