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
#include <QSqlError>
#include <QSqlQuery>
#include <sys/resource.h>

namespace {
// CPU milliseconds of this process (self) or of its finished children.
double cpuMs(int who) {
  struct rusage u {};
  getrusage(who, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
         (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}
} // namespace

// The generated shop of the export benchmarks: rows of Inventory and the
// export definition 1; the shop file's path, empty when it failed.
QString prepareExportShop(const QString &folder, int rows) {
  shopschema::Schema schema;
  if (!bench::loadSchema(QStringLiteral("shop.schema"), &schema)) {
    return QString();
  }
  const QString path = QDir(folder).filePath(QStringLiteral("bench_export.kvq"));
  QFile::remove(path);
  shopschema::createAccessDatabase(path, schema, QStringLiteral("shop"));
  gShopConnection.Open(QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;DATA SOURCE=") + path, 1);
  // The shop as the program opens it: a delivery first asks whether its file is
  // still the one opened, and writable.
  gDatabasePath = path;
  gShopReadConnection = gShopConnection;
  gDatabaseFormat = dfAccess;
  gNoLockHint.clear();
  gShopConnection.BeginTrans();
  // The rows in one SQLite statement (what the program's inserts of the
  // same literals store), so that a million rows take seconds and no memory.
  QSqlQuery fill(gShopConnection.database());
  if (!fill.exec(
          QStringLiteral(
              "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < %1) "
              "INSERT INTO Inventory (InvPartNo,InvLocation,InvItemDesc,InvQuantity,"
              "InvLastBuyPrice,InvMake) SELECT 'P-' || i, i % 7, 'Part number ' || i || ', size ' "
              "|| (i % 40), i % 100, (i % 1000) / 4.0, 'MAKE' || (i % 7) FROM n")
              .arg(rows))) {
    std::fprintf(stderr, "%s\n", qPrintable(fill.lastError().text()));
    return QString();
  }
  gShopConnection.Execute(QStringLiteral(
      "INSERT INTO ScheduledExports (ExpKey,ExpName,ExpDesc) VALUES (1,'Bench','Bench')"));
  gShopConnection.CommitTrans();
  return path;
}

int benchExport(const QString &folder, int rows) {
  const QString path = prepareExportShop(folder, rows);
  if (path.isEmpty()) {
    return 1;
  }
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
  struct rusage start {};
  getrusage(RUSAGE_SELF, &start);
  const double beforeExport = start.ru_maxrss;
  bool ok = true;
  QList<double> oursCpu, referenceCpu;
  const bench::Pair p = bench::interleaved(
      3,
      [&] {
        const double before = cpuMs(RUSAGE_SELF);
        ok = mod35ScheduledExports::ProcessScheduledExport(1, -1, 0, QString()) && ok;
        oursCpu << cpuMs(RUSAGE_SELF) - before;
      },
      [&] {
        const double before = cpuMs(RUSAGE_CHILDREN);
        QProcess sqlite;
        sqlite.setStandardOutputFile(reference);
        sqlite.start(QStringLiteral("sqlite3"),
                     {QStringLiteral("-csv"), QStringLiteral("-header"), path, query});
        sqlite.waitForFinished(-1);
        referenceCpu << cpuMs(RUSAGE_CHILDREN) - before;
      });
  if (!ok || QFileInfo(out + QStringLiteral("/bench.csv")).size() == 0) {
    std::fprintf(stderr, "export failed\n");
    return 1;
  }
  // Rows per second: the ratio is ours over sqlite3's (goal at least 0.8).
  const double oursRate = rows / (p.ours / 1000.0);
  const double referenceRate = rows / (p.reference / 1000.0);
  const QString count = bench::number(rows);
  bench::result(QStringLiteral("export: %1 rows to a comma file").arg(count), oursRate,
                referenceRate, p.ratio > 0 ? 1.0 / p.ratio : 0, QStringLiteral("rows/s"));
  // CPU time of the same rounds (the first of each is the warm-up).
  const double ourCpu = bench::median(oursCpu.mid(1));
  const double theirCpu = bench::median(referenceCpu.mid(1));
  bench::result(QStringLiteral("export: %1 rows, CPU time").arg(count), ourCpu, theirCpu,
                theirCpu > 0 ? ourCpu / theirCpu : 0, QStringLiteral("ms"));
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  bench::result(QStringLiteral("export: %1 rows, memory peak (before the export %2 MB)")
                    .arg(count)
                    .arg(beforeExport / 1024.0, 0, 'f', 1),
                usage.ru_maxrss / 1024.0, 0, 0, QStringLiteral("MB"));
  gShopConnection.Close();
  return 0;
}
