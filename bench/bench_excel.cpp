// Excel workbooks of 100,000 rows (.xls: 65,000) through the whole export run: the .xls,
// .xlsb and password-protected .xlsx writers against the plain .xlsx writer
// (libxlsxwriter) in the same run, time per workbook, and each form's memory
// peak at the full and at a quarter of the rows (flat: the same peak).
#include "BenchCommon.h"

#include "app/mod35Scheduler.h"
#include "database/ShopGlobals.h"
#include "environment/clsEncryptionLegacy.h"
#include "exports/mod35ScheduledExports.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

QString prepareExportShop(const QString &folder, int rows);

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
  query(rows);
  run(5, "xlsx", QString()); // warms up the libraries the forms share
  struct Form {
    const char *name;
    int fileType;
    const char *extension;
    QString password;
  };
  const Form forms[] = {{".xls", 3, "xls", QString()},
                        {".xlsb", 4, "xlsb", QString()},
                        {"password-protected .xlsx", 5, "xlsx", QStringLiteral("bench-pw")}};
  // A form that fails is a row of its own and fails the run.
  bool anyFailed = false;
  for (const Form &f : forms) {
    const int formRows = f.fileType == 3 ? std::min(rows, 65000) : rows;
    query(formRows);
    ok = true;
    const bench::Pair p = bench::interleaved(
        3, [&] { run(f.fileType, f.extension, f.password); },
        [&] { run(5, "xlsx", QString()); });
    if (!ok) {
      bench::result(
          QStringLiteral("excel: %1 rows to %2: FAILED").arg(bench::number(formRows), f.name), 0, 0,
          0, QStringLiteral("ms"));
      anyFailed = true;
      continue;
    }
    // Time per workbook against the plain .xlsx (goal at most 1.5).
    bench::result(
        QStringLiteral("excel: %1 rows to %2 (against .xlsx)").arg(bench::number(formRows), f.name),
        p, QStringLiteral("ms"));
  }
  // Memory: each form's peak while it writes the full rows against its peak
  // at a quarter of them, the peak lowered to what the process holds before
  // each run; the same peak at both sizes is flat.
  const Form plain{"plain .xlsx", 5, "xlsx", QString()};
  for (const Form &f : {plain, forms[0], forms[1], forms[2]}) {
    const int full = f.fileType == 3 ? std::min(rows, 65000) : rows;
    double peak[2] = {0, 0};
    double held[2] = {0, 0};
    ok = true;
    for (int i = 0; i < 2; ++i) {
      query(i == 0 ? full / 4 : full);
      const bool reset = bench::resetPeak();
      held[i] = bench::peakMb();
      run(f.fileType, f.extension, f.password);
      peak[i] = reset ? bench::peakMb() : 0;
    }
    if (!ok || peak[0] <= 0) {
      bench::result(QStringLiteral("excel: memory peak of %1: %2")
                        .arg(f.name, ok ? QStringLiteral("not measured (no clear_refs)")
                                        : QStringLiteral("FAILED")),
                    0, 0, 0, QStringLiteral("MB"));
      anyFailed = anyFailed || !ok;
      continue;
    }
    bench::result(QStringLiteral("excel: memory peak of %1, %2 rows; vs %3 rows (the run's own "
                                 "%4 and %5 MB above the %6 MB held before it)")
                      .arg(f.name, bench::number(full), bench::number(full / 4))
                      .arg(peak[1] - held[1], 0, 'f', 1)
                      .arg(peak[0] - held[0], 0, 'f', 1)
                      .arg(held[1], 0, 'f', 1),
                  peak[1], peak[0], peak[1] / peak[0], QStringLiteral("MB"));
  }
  gShopConnection.Close();
  return anyFailed ? 1 : 0;
}
