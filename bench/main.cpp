// The program's benchmarks (not tests): each compares the program's way of
// doing a piece of work with a reference doing the same work on the same data
// in the same run and prints RESULT lines (BenchCommon.h).
//   mdr_bench jet|runner|logtrim|settings|export|website FOLDER [LABEL]
//   mdr_bench export FOLDER [ROWS]     (100,000 rows by default, 300 in a smoke run)
//   mdr_bench excel FOLDER [ROWS]      (.xls, .xlsb, encrypted .xlsx against .xlsx; as export)
//   mdr_bench mailqueue FOLDER SMTP-PORT [LABEL]
//   mdr_bench recovery FOLDER          (time to resume after embedded-file faults)
//   mdr_bench open FOLDER              (MariaDB too with the peers' MDR_PEER_MYSQL_*)
#include "BenchCommon.h"
#include "BenchImport.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

int benchJet(const QString &folder);
int benchRunner(const QString &folder, const QString &label);
int benchLogTrim(const QString &folder);
int benchSettings(const QString &folder);
int benchWebSite(const QString &folder);
int benchExport(const QString &folder, int rows);
int benchExcel(const QString &folder, int rows);
int benchMailQueue(const QString &folder, int port, const QString &label);
int benchOpen(const QString &folder);
int benchRecovery(const QString &folder);

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 3) {
    std::fprintf(
        stderr,
        "usage: mdr_bench jet|runner|logtrim|settings|export|website|open FOLDER [LABEL]\n");
    return 2;
  }
  const QString what = args[1];
  const QString folder = args[2];
  QDir().mkpath(folder);
  // Every row keeps to its folder, the program's per-user and shared
  // folders included.
  bench::useUserFoldersBelow(QDir(folder).filePath(QStringLiteral("roots")));
  if (what == QLatin1String("jet")) {
    return benchJet(folder);
  }
  if (what == QLatin1String("runner")) {
    return benchRunner(folder, args.value(3, QStringLiteral("here")));
  }
  if (what == QLatin1String("logtrim")) {
    return benchLogTrim(folder);
  }
  if (what == QLatin1String("website")) {
    return benchWebSite(folder);
  }
  if (what == QLatin1String("export")) {
    return benchExport(folder, args.value(3, QString::number(bench::size(100000, 300))).toInt());
  }
  if (what == QLatin1String("excel")) {
    return benchExcel(folder, args.value(3, QString::number(bench::size(100000, 300))).toInt());
  }
  if (what == QLatin1String("settings")) {
    return benchSettings(folder);
  }
  if (what == QLatin1String("recovery")) {
    return benchRecovery(folder);
  }
  if (what == QLatin1String("open")) {
    return benchOpen(folder);
  }
  if (what == QLatin1String("mailqueue")) {
    return benchMailQueue(folder, args.value(3).toInt(), args.value(4, QStringLiteral("here")));
  }
  std::fprintf(stderr, "unknown benchmark %s\n", qPrintable(what));
  return 2;
}
