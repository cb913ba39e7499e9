// Creates the embedded demo shop database (when missing) from the schema
// template and shows its process queue with the next run of each process as
// the queue runner computes it from the process's schedule settings.
#include "app/ScheduleComputation.h"
#include "core/Variant.h"
#include "database/Ado.h"
#include "database/ConnectionText.h"
#include "database/ShopSchema.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: mdrdemo DATABASE-FILE\n");
    return 2;
  }
  const QString path = QFileInfo(args[1]).absoluteFilePath();
  try {
    if (!QFileInfo::exists(path)) {
      shopschema::Schema schema;
      QString error;
      if (!shopschema::load(shopschema::schemaFolder() + "/shop.schema", &schema, &error)) {
        std::fprintf(stderr, "mdrdemo: %s\n", qPrintable(error));
        return 1;
      }
      shopschema::createAccessDatabase(path, schema, "shop");
      std::printf("Created the demo shop database %s\n", qPrintable(path));
    }
    ado::Connection db;
    db.Open(ConnectionText::jetConnectionText(path, QString()), 1);
    const double now = rt::Now();
    ado::Recordset rs = db.OpenReadOnly(
        "SELECT IUQID,IUQType,IUQDesc,IUQStatus FROM VavarazoRozezuvQueue ORDER BY IUQID");
    std::printf("%-5s %-5s %-8s %-19s %s\n", "ID", "Type", "Status", "Next run", "Description");
    for (; !rs.Eof(); rs.MoveNext()) {
      const int type = rt::CLng(rs.value("IUQType"));
      // A new queue row has no settings rows yet: every setting takes its default.
      const auto next = mod35Scheduler::ComputeNextRunTime(
          type, [](const QString &, const QString &def) { return def; }, now, std::nullopt);
      std::printf("%-5s %-5d %-8d %-19s %s\n", qPrintable(rt::Format(rs.value("IUQID"), "000")), type,
                  rt::CLng(rs.value("IUQStatus")),
                  qPrintable(next ? rt::Format(rt::Variant::fromDate(*next), "yyyy-mm-dd hh:nn") : "-"),
                  qPrintable(rt::TextOf(rs.value("IUQDesc"))));
    }
  } catch (const std::exception &e) {
    std::fprintf(stderr, "mdrdemo: %s\n", e.what());
    return 1;
  }
  return 0;
}
