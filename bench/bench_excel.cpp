// Excel workbooks of 100,000 rows (.xls: 65,000) through the whole export run: the .xls,
// .xlsb and password-protected .xlsx writers against the plain .xlsx writer
// (libxlsxwriter) in the same run, time per workbook and the process's
// memory peak after each form.
#include "BenchCommon.h"

#include "app/mod35Scheduler.h"
#include "database/ShopGlobals.h"
#include "environment/clsEncryptionLegacy.h"
#include "exports/mod35ScheduledExports.h"

#include <QFileInfo>
#include <algorithm>
#include <QLocale>
#include <sys/resource.h>

QString prepareExportShop(const QString &folder, int rows);

namespace {

double peakMb() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

} // namespace

int benchExcel(const QString &folder, int rows) {
  if (prepareExportShop(folder, rows).isEmpty()) {
    return 1;
  }
  const QString out = QDir(folder).filePath(QStringLiteral("out"));
  auto option = [](const char *name, const QString &value) {
    mod35Scheduler::SaveExportOption(1, QLatin1String(name), rt::Variant(value));
  };
  option("DestinationDiskFolder", out);
  option("ExportFileName", QStringLiteral("bench"));
  option("ExportFileExistsAction", QStringLiteral("2"));
  // The rows of a run: an .xls sheet holds 65,536 rows, so its pair (the
  // .xls and the .xlsx it is measured against) reads the first 65,000.
  auto query = [](int limit) {
    mod35Scheduler::SaveExportMemo(
        1, QStringLiteral("ScriptDataExportQuery"),
        QStringLiteral("SELECT TOP %1 InvKey, InvPartNo, InvLocation, InvItemDesc, InvQuantity, "
                       "InvLastBuyPrice, InvMake FROM Inventory ORDER BY InvKey")
            .arg(limit));
  };
  // One form of the workbook: its file type, extension and password.
  bool ok = true;
  auto run = [&](int fileType, const char *extension, const QString &password) {
    option("ExportFileType", QString::number(fileType));
    option("ExportFileExtension", QLatin1String(extension));
    option("ExportFilePassword", gEncryptionLegacy().EncryptPassword(password));
    ok = mod35ScheduledExports::ProcessScheduledExport(1, -1, 0, QString()) && ok;
    ok = QFileInfo(out + QStringLiteral("/bench.") + QLatin1String(extension)).size() > 0 && ok;
  };
  const double before = peakMb();
  query(rows);
  run(5, "xlsx", QString()); // warms up the libraries the forms share
  const double plainPeak = peakMb();
  struct Form {
    const char *name;
    int fileType;
    const char *extension;
    QString password;
  };
  const Form forms[] = {{".xls", 3, "xls", QString()},
                        {".xlsb", 4, "xlsb", QString()},
                        {"password-protected .xlsx", 5, "xlsx", QStringLiteral("bench-pw")}};
  for (const Form &f : forms) {
    const int formRows = f.fileType == 3 ? std::min(rows, 65000) : rows;
    const QString count = QLocale(QLocale::English).toString(formRows);
    query(formRows);
    ok = true;
    const bench::Pair p = bench::interleaved(
        3, [&] { run(f.fileType, f.extension, f.password); },
        [&] { run(5, "xlsx", QString()); });
    if (!ok) {
      bench::result(QStringLiteral("excel: %1 rows to %2: FAILED").arg(count, f.name), 0, 0, 0,
                    QStringLiteral("ms"));
      continue;
    }
    // Time per workbook against the plain .xlsx (goal at most 1.5).
    bench::result(QStringLiteral("excel: %1 rows to %2 (against .xlsx)").arg(count, f.name), p,
                  QStringLiteral("ms"));
    bench::result(QStringLiteral("excel: %1 rows to %2, memory peak (after .xlsx %3 MB, before "
                                 "%4 MB)")
                      .arg(count, f.name)
                      .arg(plainPeak, 0, 'f', 1)
                      .arg(before, 0, 'f', 1),
                  peakMb(), plainPeak, plainPeak > 0 ? peakMb() / plainPeak : 0,
                  QStringLiteral("MB"));
  }
  gShopConnection.Close();
  return 0;
}
