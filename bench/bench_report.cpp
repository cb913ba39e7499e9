// The report engine over many rows: a list report of N rows rendered to PDF
// from an SQLite file, against the sqlite3 shell running the report's query
// on the same file. Each side runs in a process of its own, so that its peak
// resident memory is its own.
//   mdr_bench_report FOLDER [ROWS ...]         (default 10000 100000)
//   mdr_bench_report --render DATABASE TEMPLATE PDF   (the measured side)
//   mdr_bench_report --painter DATABASE PDF   (the least any Qt report does:
//       the same query, the same lines drawn with QPainter into QPdfWriter)
//
// The grouped report of a large shop: the installed "Open Repair Orders by
// Status" (grouped by a formula of the status, sorted by order number, with
// group and report totals and "Page N of M") over a shop database of N open
// repair orders and N/10 invoiced ones that its selection leaves out, in a
// process of its own: time per 1,000 orders and peak resident memory,
// against the same report over the first size (10,000 orders).
//   mdr_bench_report --grouped FOLDER [ORDERS ...]   (default 10000 100000 1000000)
// The same report sorted by each order's share of the report's total (a
// sort key that reads a summary: a first reading of the records works the
// total out), against the same over the first size, and its peak memory
// against the installed report's over the same shop.
//   mdr_bench_report --share FOLDER [ORDERS ...]   (default 10000 100000)
// A template of shared formulas: each of 40 formulas refers twice to the
// next (a formula worked out at each reference would take 2^40 steps), shown
// for each of 100 records; against the same with 20 levels.
//   mdr_bench_report --formulas FOLDER
#include "BenchCommon.h"
#include "database/ShopSchema.h"
#include "platform/jet/Jet.h"
#include "platform/reportengine/Document.h"
#include "platform/reportengine/Report.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

const char *const kTemplate = R"(<?xml version="1.0" encoding="UTF-8"?>
<report version="1">
  <tables><table name="Items"/></tables>
  <selection>{Items.Qty} &gt; 0</selection>
  <sections>
    <section kind="pageHeader" name="PageHeader" height="300">
      <text name="H" left="0" top="0" width="4000" height="300" bold="true">Items</text>
    </section>
    <section kind="details" name="Details" height="240">
      <field name="No" left="0" top="0" width="1400" height="240">{Items.ItemNo}</field>
      <field name="Desc" left="1500" top="0" width="5000" height="240">{Items.Descr}</field>
      <field name="Amount" left="6600" top="0" width="1800" height="240" decimals="2" align="right">{Items.Amount}</field>
    </section>
    <section kind="reportFooter" name="ReportFooter" height="300">
      <field name="Total" left="6600" top="0" width="1800" height="300" decimals="2" align="right">Sum({Items.Amount})</field>
    </section>
  </sections>
</report>
)";

const char *const kQuery = "SELECT ItemNo,Qty,Descr,Amount FROM Items WHERE Qty>0";

QString makeDatabase(const QString &folder, int rows) {
  const QString path = QDir(folder).filePath(QStringLiteral("items-%1.db").arg(rows));
  QFile::remove(path);
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("make"));
    db.setDatabaseName(path);
    db.open();
    QSqlQuery q(db);
    q.exec(
        QStringLiteral("CREATE TABLE Items(ItemNo INTEGER, Qty INTEGER, Descr TEXT, Amount REAL)"));
    db.transaction();
    q.prepare(QStringLiteral("INSERT INTO Items VALUES(?,?,?,?)"));
    for (int i = 1; i <= rows; ++i) {
      q.addBindValue(i);
      q.addBindValue(i % 10 + 1);
      q.addBindValue(QStringLiteral("Replacement part number %1").arg(i));
      q.addBindValue(double(i % 1000) / 4);
      q.exec();
    }
    db.commit();
    db.close();
  }
  QSqlDatabase::removeDatabase(QStringLiteral("make"));
  return path;
}

struct Measured {
  double ms = 0;
  double peakMB = 0;
  bool ok = false;
};

// Runs a program (its output to a file or /dev/null) and measures its wall
// time and peak resident memory.
Measured measure(const QStringList &args, const QString &output) {
  std::vector<QByteArray> bytes;
  for (const QString &a : args) {
    bytes.push_back(a.toLocal8Bit());
  }
  std::vector<char *> argv;
  for (auto &b : bytes) {
    argv.push_back(b.data());
  }
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.toLocal8Bit().constData(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  QElapsedTimer t;
  t.start();
  pid_t pid = 0;
  Measured m;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return m;
  }
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  m.ms = double(t.nsecsElapsed()) / 1e6;
  m.peakMB = double(usage.ru_maxrss) / 1024.0;
  m.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  posix_spawn_file_actions_destroy(&actions);
  return m;
}

int render(const QString &database, const QString &templatePath, const QString &pdf) {
  try {
    reportengine::Application app;
    auto report = app.OpenReport(templatePath);
    for (const auto &table : report->Database().Tables()) {
      table->ConnectionProperties().Add(QStringLiteral("PROVIDER"),
                                        QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
      table->ConnectionProperties().Add(QStringLiteral("DATA SOURCE"), database);
    }
    report->ExportToPdf(pdf);
  } catch (const reportengine::ReportError &e) {
    std::fprintf(stderr, "%s\n", qPrintable(e.description()));
    return 1;
  }
  return 0;
}

// The template's page (US Letter, half-inch margins), its three detail fields
// and its total, drawn straight from a forward-only query: no formula, no
// section logic, no value conversion beyond Qt's own.
int painter(const QString &database, const QString &pdf) {
  int result = 1;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("read"));
    db.setDatabaseName(database);
    if (db.open()) {
      QPdfWriter writer(pdf);
      writer.setResolution(1440);
      writer.setPageLayout(
          QPageLayout(QPageSize(QSizeF(8.5, 11), QPageSize::Inch, QString(), QPageSize::ExactMatch),
                      QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
      QPainter p;
      if (p.begin(&writer)) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(200);
        QFont bold = font;
        bold.setBold(true);
        const int left = 720, top = 720, bottom = 15840 - 720;
        auto header = [&] {
          p.setFont(bold);
          p.drawText(QRect(left, top, 4000, 300), Qt::AlignLeft | Qt::AlignTop, "Items");
          p.setFont(font);
          return top + 300;
        };
        int y = header();
        double total = 0;
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.exec(QLatin1String(kQuery));
        while (q.next()) {
          if (y + 240 > bottom) {
            writer.newPage();
            y = header();
          }
          const double amount = q.value(3).toDouble();
          total += amount;
          p.drawText(QRect(left, y, 1400, 240), Qt::AlignLeft | Qt::AlignTop,
                     q.value(0).toString());
          p.drawText(QRect(left + 1500, y, 5000, 240), Qt::AlignLeft | Qt::AlignTop,
                     q.value(2).toString());
          p.drawText(QRect(left + 6600, y, 1800, 240), Qt::AlignRight | Qt::AlignTop,
                     QString::number(amount, 'f', 2));
          y += 240;
        }
        if (y + 300 > bottom) {
          writer.newPage();
          y = header();
        }
        p.drawText(QRect(left + 6600, y, 1800, 300), Qt::AlignRight | Qt::AlignTop,
                   QString::number(total, 'f', 2));
        result = p.end() ? 0 : 1;
      }
    }
  }
  QSqlDatabase::removeDatabase(QStringLiteral("read"));
  return result;
}

// A shop database of the shop schema with the demo's statuses, `orders`
// open repair orders and a tenth as many invoiced ones.
QString makeShop(const QString &folder, int orders) {
  const QString path = QDir(folder).filePath(QStringLiteral("shop-%1.kvq").arg(orders));
  QFile::remove(path);
  shopschema::Schema schema;
  if (!bench::loadSchema(QStringLiteral("shop.schema"), &schema)) {
    return QString();
  }
  shopschema::createAccessDatabase(path, schema, QStringLiteral("shop"));
  bool ok = false;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("shop"));
    db.setDatabaseName(path);
    QString why;
    ok = db.open() && jet::prepareConnection(db, &why);
    QSqlQuery q(db);
    const QStringList statements = {
        QStringLiteral("INSERT INTO Statuses (StaNumber,StaLetter,StaEquivalent,StaEnabled,StaOrder,"
                       "StaCustomCaption) VALUES (1,'A',1,-1,1,'Received'),"
                       "(2,'E',4,-1,2,'Estimate ready for approval'),(10,'B',2,-1,3,'Being repaired'),"
                       "(11,'W',5,-1,4,'Waiting for parts'),(12,'I',18,-1,9,'Invoiced')"),
        QStringLiteral("INSERT INTO RepairOrders (RONo,ROStatus,ROCustNo,ROCustName,RODesc,"
                       "ROGrandTotal,RODate) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                       "FROM n WHERE i < %1) SELECT 10000000 + i, CASE i % 4 WHEN 0 THEN 1 WHEN 1 "
                       "THEN 2 WHEN 2 THEN 10 ELSE 11 END, 1000 + i % 5000, 'Customer ' || (i % 5000), "
                       "'Unit of model ' || (i % 300), (i % 2000) * 1.25, 45000 + i % 365 FROM n")
            .arg(orders),
        QStringLiteral("INSERT INTO RepairOrders (RONo,ROStatus,ROCustNo,ROCustName,RODesc,"
                       "ROGrandTotal,RODate) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                       "FROM n WHERE i < %1) SELECT 30000000 + i, 12, 1000 + i % 5000, 'Customer ' || "
                       "(i % 5000), 'Invoiced unit', 99.5, 45000 + i % 365 FROM n")
            .arg(qMax(1, orders / 10))};
    if (ok) {
      db.transaction();
      for (const QString &sql : statements) {
        if (!q.exec(sql)) {
          std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
          ok = false;
          break;
        }
      }
      db.commit();
    } else {
      std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(why + db.lastError().text()));
    }
    db.close();
  }
  QSqlDatabase::removeDatabase(QStringLiteral("shop"));
  return ok ? path : QString();
}

// The installed template as it is, or sorted by `sortBy` (a copy in the
// folder): empty when it cannot be had.
QString groupedTemplate(const QString &folder, const QString &sortBy) {
  const QString installed =
      qEnvironmentVariable("MDR_INSTALL_DIR") + QStringLiteral("/Print/ReportOpenRepairOrders.rpt");
  QFile file(installed);
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "%s: no such template\n", qPrintable(installed));
    return QString();
  }
  if (sortBy.isEmpty()) {
    return installed;
  }
  QByteArray text = file.readAll();
  const QByteArray designed = "<by>{RepairOrders.RONo}</by>";
  if (!text.contains(designed)) {
    std::fprintf(stderr, "%s: no sort by the order number\n", qPrintable(installed));
    return QString();
  }
  text.replace(designed, "<by>" + sortBy.toHtmlEscaped().toUtf8() + "</by>");
  const QString copy = QDir(folder).filePath(QStringLiteral("sorted-by-share.rpt"));
  QFile out(copy);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text) != text.size()) {
    return QString();
  }
  return copy;
}

// `what` names the report in the rows, `memoryGoal` follows the memory
// row's name; `sortBy` as for groupedTemplate. A report sorted otherwise
// also has its peak memory set against the installed report's (sorted by
// order number) over the same shop.
int grouped(const QString &self, const QString &folder, QList<int> counts, const QString &what,
            const QString &memoryGoal, const QString &sortBy, const QList<int> &defaults) {
  const QString templatePath = groupedTemplate(folder, sortBy);
  const QString plainPath = groupedTemplate(folder, QString());
  if (templatePath.isEmpty() || plainPath.isEmpty()) {
    return 1;
  }
  if (counts.isEmpty()) {
    counts = bench::sizes(defaults, {200, 400});
  }
  Measured first;
  for (int i = 0; i < counts.size(); ++i) {
    const int orders = counts[i];
    const QString db = makeShop(folder, orders);
    if (db.isEmpty()) {
      return 1;
    }
    const QString pdf = QDir(folder).filePath(QStringLiteral("grouped-%1.pdf").arg(orders));
    const auto renderOf = [&](const QString &path) {
      const Measured m =
          measure({self, QStringLiteral("--render"), db, path, pdf}, QStringLiteral("/dev/null"));
      QFile::remove(pdf);
      return m;
    };
    const Measured m = renderOf(templatePath);
    const Measured plain = sortBy.isEmpty() ? m : renderOf(plainPath);
    QFile::remove(db);
    if (!m.ok || !plain.ok) {
      std::fprintf(stderr, "the grouped report failed for %d orders\n", orders);
      return 1;
    }
    if (i == 0) {
      first = m;
    }
    const QString name = QStringLiteral("%1 to PDF, %2 open orders (%3 left out); vs %4")
                             .arg(what, bench::number(orders), bench::number(qMax(1, orders / 10)),
                                  bench::number(counts[0]));
    const double per = m.ms / orders * 1000;
    const double firstPer = first.ms / counts[0] * 1000;
    bench::result(name + QStringLiteral(": time per 1,000 orders"), per, firstPer, per / firstPer,
                  QStringLiteral("ms"));
    bench::result(name + QStringLiteral(": peak memory") + memoryGoal, m.peakMB, first.peakMB,
                  m.peakMB / first.peakMB, QStringLiteral("MB"));
    if (!sortBy.isEmpty()) {
      bench::result(QStringLiteral("%1 to PDF, %2 open orders: peak memory; vs sorted by order "
                                   "number; goal 200 MB at 1,000,000")
                        .arg(what, bench::number(orders)),
                    m.peakMB, plain.peakMB, m.peakMB / plain.peakMB, QStringLiteral("MB"));
    }
  }
  return 0;
}

// The shared formulas: `levels` formulas, each the next one twice over, the
// last the record's number, shown in the details of `records` records.
double sharedFormulas(const QString &folder, int levels, int records, QString *shown) {
  QString formulas;
  for (int i = 1; i < levels; ++i) {
    formulas += QStringLiteral("<formula name=\"f%1\">{@f%2} + {@f%2}</formula>").arg(i).arg(i + 1);
  }
  formulas += QStringLiteral("<formula name=\"f%1\">RecordNumber</formula>").arg(levels);
  const QString xml = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<report version="1">
  <tables><table name="Items"/></tables>
  <formulas>%1</formulas>
  <sections>
    <section kind="details" name="Details" height="240">
      <field name="No" width="1400">{Items.ItemNo}</field>
      <field name="Shared" left="1500" width="5000">{@f1}</field>
    </section>
  </sections>
</report>)")
                          .arg(formulas);
  const QString templatePath = QDir(folder).filePath(QStringLiteral("shared-%1.rpt").arg(levels));
  QFile t(templatePath);
  t.open(QIODevice::WriteOnly | QIODevice::Truncate);
  t.write(xml.toUtf8());
  t.close();
  const QString db = makeDatabase(folder, records);
  const QString pdf = QDir(folder).filePath(QStringLiteral("shared-%1.pdf").arg(levels));
  reportengine::Application app;
  auto report = app.OpenReport(templatePath);
  for (const auto &table : report->Database().Tables()) {
    table->ConnectionProperties().Add(QStringLiteral("PROVIDER"),
                                      QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
    table->ConnectionProperties().Add(QStringLiteral("DATA SOURCE"), db);
  }
  const double ms = bench::timeMs([&] { report->ExportToPdf(pdf); });
  *shown = report->render()->pageText(0).join(QLatin1Char(' '));
  return ms;
}

int formulas(const QString &folder) {
  const int records = bench::size(100, 10);
  QString deep, shallow;
  try {
    QList<double> ours, reference, ratios;
    sharedFormulas(folder, 20, records, &shallow); // the fonts and the PDF writer once, unmeasured
    for (int round = 0; round < bench::rounds(3); ++round) {
      // A, B, then B, A: neither goes first every time.
      double a = 0, b = 0;
      if (round % 2 == 0) {
        a = sharedFormulas(folder, 40, records, &deep);
        b = sharedFormulas(folder, 20, records, &shallow);
      } else {
        b = sharedFormulas(folder, 20, records, &shallow);
        a = sharedFormulas(folder, 40, records, &deep);
      }
      ours << a;
      reference << b;
      ratios << a / b;
    }
    // Record 1 shows 2^39.
    if (!deep.contains(QLatin1String("549755813888"))) {
      std::fprintf(stderr, "the shared formulas show %s\n", qPrintable(deep));
      return 1;
    }
    bench::result(QStringLiteral("shared formulas: 40 levels, each referring twice to the next, "
                                 "%1 records to PDF; vs 20 levels; goal 1000 ms")
                      .arg(records),
                  bench::median(ours), bench::median(reference), bench::median(ratios),
                  QStringLiteral("ms"));
  } catch (const reportengine::ReportError &e) {
    std::fprintf(stderr, "%s\n", qPrintable(e.description()));
    return 1;
  }
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() == 5 && args[1] == QLatin1String("--render")) {
    return render(args[2], args[3], args[4]);
  }
  if (args.size() == 4 && args[1] == QLatin1String("--painter")) {
    return painter(args[2], args[3]);
  }
  const bool share = args.size() >= 3 && args[1] == QLatin1String("--share");
  if (share || (args.size() >= 3 && args[1] == QLatin1String("--grouped"))) {
    QDir().mkpath(args[2]);
    QList<int> counts;
    for (int i = 3; i < args.size(); ++i) {
      counts << args[i].toInt();
    }
    if (share) {
      return grouped(
          app.applicationFilePath(), args[2], counts,
          QStringLiteral("grouped report sorted by each order's share of the total"), QString(),
          QStringLiteral("{RepairOrders.ROGrandTotal} / Sum({RepairOrders.ROGrandTotal})"),
          {10000, 100000});
    }
    return grouped(app.applicationFilePath(), args[2], counts, QStringLiteral("grouped report"),
                   QStringLiteral("; goal 200 MB"), QString(), {10000, 100000, 1000000});
  }
  if (args.size() == 3 && args[1] == QLatin1String("--formulas")) {
    QDir().mkpath(args[2]);
    return formulas(args[2]);
  }
  if (args.size() < 2) {
    std::fprintf(stderr, "usage: mdr_bench_report FOLDER [ROWS ...]\n");
    return 2;
  }
  const QString folder = args[1];
  QDir().mkpath(folder);
  QList<int> counts;
  for (int i = 2; i < args.size(); ++i) {
    counts << args[i].toInt();
  }
  if (counts.isEmpty()) {
    counts = bench::sizes({10000, 100000}, {300});
  }
  const QString templatePath = QDir(folder).filePath(QStringLiteral("items.rpt"));
  QFile t(templatePath);
  t.open(QIODevice::WriteOnly | QIODevice::Truncate);
  t.write(kTemplate);
  t.close();
  for (int rows : counts) {
    const QString db = makeDatabase(folder, rows);
    const QString pdf = QDir(folder).filePath(QStringLiteral("items-%1.pdf").arg(rows));
    const Measured ours =
        measure({app.applicationFilePath(), QStringLiteral("--render"), db, templatePath, pdf},
                QStringLiteral("/dev/null"));
    const Measured reference = measure({QStringLiteral("sqlite3"), db, QLatin1String(kQuery)},
                                       QStringLiteral("/dev/null"));
    const QString drawn = QDir(folder).filePath(QStringLiteral("items-%1-painter.pdf").arg(rows));
    const Measured least =
        measure({app.applicationFilePath(), QStringLiteral("--painter"), db, drawn},
                QStringLiteral("/dev/null"));
    if (!ours.ok || !reference.ok || !least.ok) {
      std::fprintf(stderr,
                   "the report, the sqlite3 query or the QPainter reference failed for %d rows\n",
                   rows);
      return 1;
    }
    const QString name = QStringLiteral("report to PDF, %1 rows; vs sqlite3 query").arg(rows);
    bench::result(name + QStringLiteral(": time"), ours.ms, reference.ms, ours.ms / reference.ms,
                  QStringLiteral("ms"));
    bench::result(name + QStringLiteral(": peak memory"), ours.peakMB, reference.peakMB,
                  ours.peakMB / reference.peakMB, QStringLiteral("MB"));
    const QString drawnName =
        QStringLiteral("report to PDF, %1 rows; vs QPainter into QPdfWriter").arg(rows);
    bench::result(drawnName + QStringLiteral(": time; goal 1.2"), ours.ms, least.ms,
                  ours.ms / least.ms, QStringLiteral("ms"));
    bench::result(drawnName + QStringLiteral(": peak memory"), ours.peakMB, least.peakMB,
                  ours.peakMB / least.peakMB, QStringLiteral("MB"));
  }
  return 0;
}
