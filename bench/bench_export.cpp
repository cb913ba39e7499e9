// A scheduled export of 100,000 rows of a generated table to a comma file
// through the whole run (options, scripts, query, writer, delivery into a
// folder) against "sqlite3 -csv" writing the same query of the same file;
// rows per second of each, and the memory peak of this process.
#include "BenchCommon.h"

#include "app/AppGlobals.h"
#include "app/mod35Scheduler.h"
#include "database/Ado.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "exports/mod35ScheduledExports.h"

#include <QFile>
#include <QProcess>
#include <sys/resource.h>

int benchExport(const QString &folder) {
  shopschema::Schema schema;
  if (!bench::loadSchema(QStringLiteral("shop.schema"), &schema)) {
    return 1;
  }
  const int rows = 100000;
  const QString path = QDir(folder).filePath(QStringLiteral("bench_export.kvq"));
  QFile::remove(path);
  shopschema::createAccessDatabase(path, schema, QStringLiteral("shop"));
  gShopConnection.Open(QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;DATA SOURCE=") + path, 1);
  gShopReadConnection = gShopConnection;
  gDatabaseFormat = dfAccess;
  gNoLockHint.clear();
  gShopConnection.BeginTrans();
  for (int i = 0; i < rows; ++i) {
    gShopConnection.Execute(
        QStringLiteral("INSERT INTO Inventory (InvPartNo,InvLocation,InvItemDesc,InvQuantity,"
                       "InvLastBuyPrice,InvMake) VALUES ('P-%1',%2,'Part number %1, size %3',%4,"
                       "%5,'MAKE%2')")
            .arg(i)
            .arg(i % 7)
            .arg(i % 40)
            .arg(i % 100)
            .arg(QString::number((i % 1000) / 4.0)));
  }
  gShopConnection.Execute(QStringLiteral(
      "INSERT INTO ScheduledExports (ExpKey,ExpName,ExpDesc) VALUES (1,'Bench','Bench')"));
  gShopConnection.CommitTrans();
  const QString query = QStringLiteral(
      "SELECT InvKey, InvPartNo, InvLocation, InvItemDesc, InvQuantity, InvLastBuyPrice, InvMake "
      "FROM Inventory ORDER BY InvKey");
  const QString out = QDir(folder).filePath(QStringLiteral("out"));
  auto option = [](const char *name, const QString &value) {
    mod35Scheduler::SaveExportOption(1, QLatin1String(name), rt::Variant(value));
  };
  option("DestinationDiskFolder", out);
  option("ExportFileName", QStringLiteral("bench"));
  option("ExportFileExtension", QStringLiteral("csv"));
  option("ExportFileExistsAction", QStringLiteral("2"));
  mod35Scheduler::SaveExportMemo(1, QStringLiteral("ScriptDataExportQuery"), query);

  const QString reference = QDir(folder).filePath(QStringLiteral("reference.csv"));
  bool ok = true;
  const bench::Pair p = bench::interleaved(
      3, [&] { ok = mod35ScheduledExports::ProcessScheduledExport(1, -1, 0, QString()) && ok; },
      [&] {
        QProcess sqlite;
        sqlite.setStandardOutputFile(reference);
        sqlite.start(QStringLiteral("sqlite3"),
                     {QStringLiteral("-csv"), QStringLiteral("-header"), path, query});
        sqlite.waitForFinished(-1);
      });
  if (!ok || QFileInfo(out + QStringLiteral("/bench.csv")).size() == 0) {
    std::fprintf(stderr, "export failed\n");
    return 1;
  }
  // Rows per second: the ratio is ours over sqlite3's (goal at least 0.8).
  const double oursRate = rows / (p.ours / 1000.0);
  const double referenceRate = rows / (p.reference / 1000.0);
  bench::result(QStringLiteral("export: 100,000 rows to a comma file"), oursRate, referenceRate,
                p.ratio > 0 ? 1.0 / p.ratio : 0, QStringLiteral("rows/s"));
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  bench::result(QStringLiteral("export: memory peak"), usage.ru_maxrss / 1024.0, 0, 0,
                QStringLiteral("MB"));
  gShopConnection.Close();
  return 0;
}
