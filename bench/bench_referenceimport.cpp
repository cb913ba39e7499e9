// A scheduled import of 100,000 fault codes from a comma file through the
// whole run (the file collected from its folder, converted to the
// intermediate file, its header matched to the fields, every record looked
// up and written by the importer, one transaction each) against
// "sqlite3 .import" of the same file into the same table of the same
// database; rows per second of each, and the memory peak of this process.
//   mdr_bench_refimport FOLDER
#include "BenchCommon.h"
#include "BenchImport.h"

#include "app/AppGlobals.h"
#include "app/mod35Scheduler.h"
#include "database/Ado.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "imports/mod35ScheduledImports.h"
#include "referenceimports/ReferenceImporters.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <sys/resource.h>

namespace {

int benchReferenceImport(const QString &folder) {
  bench::useUserFoldersBelow(folder);
  shopschema::Schema schema;
  if (!bench::loadSchema(QStringLiteral("shop.schema"), &schema)) {
    return 1;
  }
  // MDR_BENCH_ROWS gives a smaller file for profiling; the goal is measured
  // on the full 100,000.
  const int rows = qEnvironmentVariableIsSet("MDR_BENCH_ROWS")
                       ? qEnvironmentVariableIntValue("MDR_BENCH_ROWS")
                       : bench::size(100000, 300);
  const QString path = QDir(folder).filePath(QStringLiteral("bench_import.kvq"));
  QFile::remove(path);
  shopschema::createAccessDatabase(path, schema, QStringLiteral("shop"));
  bench::openEmbeddedShop(path);
  referenceimports::RegisterImporters(importkinds::importers());

  const QString csv = QDir(folder).filePath(QStringLiteral("faultcodes.csv"));
  {
    QFile f(csv);
    if (!f.open(QIODevice::WriteOnly)) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(csv));
      return 1;
    }
    QByteArray text = "Make,Fault Code,Fault Category,Fault Description,Fault Resolution\r\n";
    for (int i = 0; i < rows; ++i) {
      text += QStringLiteral("MAKE%1,E%2,Category %3,\"Fault %4, unit does not start\",Replace "
                             "part %5 and test\r\n")
                  .arg(i % 10)
                  .arg(i / 10, 5, 10, QLatin1Char('0'))
                  .arg(i % 20)
                  .arg(i)
                  .arg(i % 300)
                  .toLatin1();
    }
    f.write(text);
  }
  const QString source = QDir(folder).filePath(QStringLiteral("source"));
  QDir().mkpath(source);
  auto option = [](const char *name, const QString &value) {
    mod35Scheduler::SaveImportOption(1, QLatin1String(name), rt::Variant(value));
  };
  option("DataSourceDiskFolder", source + QLatin1Char('/'));
  option("ImportProcessID", QStringLiteral("9"));
  option("ImportFileName", QStringLiteral("faultcodes"));
  option("ImportFileExtension", QStringLiteral("csv"));
  option("ImportFileFirstRow", QStringLiteral("1"));

  // The sqlite3 shell does not have the program's text collation, so its
  // side imports into the same table declared with NOCASE (the nearest
  // built-in one), with the same unique key, in a file beside ours.
  const QString shellDb = QDir(folder).filePath(QStringLiteral("reference.db"));
  QFile::remove(shellDb);
  auto shell = [](const QStringList &args) {
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), args);
    sqlite.waitForFinished(-1);
    return QString::fromUtf8(sqlite.readAllStandardOutput());
  };
  QString table = shell({path, QStringLiteral(".schema FaultCodes")});
  table.replace(QStringLiteral("COLLATE JETTEXT"), QStringLiteral("COLLATE NOCASE"));
  shell({shellDb, table});
  auto shellCount = [&] {
    return shell({shellDb, QStringLiteral("SELECT COUNT(*) FROM FaultCodes")}).trimmed().toInt();
  };

  auto count = [] {
    ado::Recordset rs =
        gShopConnection.OpenReadOnly(QStringLiteral("SELECT COUNT(*) FROM FaultCodes"));
    return rt::CLng(rs.value(0));
  };
  auto clear = [] {
    gShopConnection.Execute(QStringLiteral("DELETE FROM FaultCodes"));
    gShopConnection.Execute(QStringLiteral("DELETE FROM VavarazoRozezuvLog"));
  };
  auto ours = [&] {
    QFile::copy(csv, source + QStringLiteral("/faultcodes.csv"));
    return bench::timeMs([] { mod35ScheduledImports::ProcessScheduledImport(1); });
  };
  auto reference = [&] {
    return bench::timeMs([&] {
      shell({shellDb,
             QStringLiteral(".import --csv --skip 1 '") + csv + QStringLiteral("' FaultCodes")});
    });
  };
  // Rounds of one then the other (the other first every other round), the
  // table emptied before each.
  QList<double> a, b, r;
  for (int round = 0; round < bench::rounds(3); ++round) {
    double ta = 0, tb = 0;
    for (int side = 0; side < 2; ++side) {
      clear();
      shell({shellDb, QStringLiteral("DELETE FROM FaultCodes")});
      const bool oursNow = (side == 0) == (round % 2 == 0);
      (oursNow ? ta : tb) = oursNow ? ours() : reference();
      const int imported = oursNow ? count() : shellCount();
      if (imported != rows) {
        std::fprintf(stderr, "%s imported %d of %d rows\n", oursNow ? "the run" : "sqlite3",
                     imported, rows);
        return 1;
      }
    }
    a << ta;
    b << tb;
    r << tb / ta;
  }
  // Rows per second: the ratio is ours over sqlite3's (goal at least 0.3).
  bench::result(QStringLiteral("reference import: %1 fault codes; vs sqlite3 .import")
                    .arg(bench::number(rows)),
                rows / (bench::median(a) / 1000.0), rows / (bench::median(b) / 1000.0),
                bench::median(r), QStringLiteral("rows/s"));
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  bench::result(QStringLiteral("reference import: memory peak"), usage.ru_maxrss / 1024.0, 0, 0,
                QStringLiteral("MB"));
  gShopConnection.Close();
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  if (app.arguments().size() < 2) {
    std::fprintf(stderr, "usage: mdr_bench_refimport FOLDER\n");
    return 2;
  }
  const QString folder = app.arguments().at(1);
  QDir().mkpath(folder);
  return benchReferenceImport(folder);
}
