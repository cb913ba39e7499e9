// Creates the demo shop database: an empty Access-format file from the
// template with a few processes in the queue, and makes it the first recent
// database so that the program opens it at start.
#include "database/ShopSchema.h"
#include "environment/clsMDRRegistrySettings.h"
#include "mdrinet/ShopSession.h"
#include <QCoreApplication>
#include <QDateTime>
#include <QTextStream>
#include "database/mod35General.h"

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  if (argc < 2) return 2;
  const QString path = QString::fromLocal8Bit(argv[1]);
  shopschema::Schema schema;
  QString error;
  if (!shopschema::load(shopschema::schemaFolder() + QStringLiteral("/shop.schema"), &schema, &error)) {
    QTextStream(stderr) << error << "\n";
    return 1;
  }
  shopschema::createAccessDatabase(path, schema, QStringLiteral("shop"));
  mdrinet::ShopSession s;
  s.openAccess(path);
  const QDateTime now = QDateTime::currentDateTime();
  struct P { int id, type, status, log; const char *desc; int logStatus; };
  const P rows[] = {{1, 1, 5, 1, "Outgoing e-mail", 0}, {2, 6, 5, 2, "Daily sales report", 0},
                    {3, 8, 4, 1, "Stock export to supplier", 0}, {4, 7, 2, 0, "Price list import", 1},
                    {5, 9, 9, 1, "Repair status web site", 0}};
  for (const P &p : rows) {
    s.connection.Execute(QStringLiteral("INSERT INTO VavarazoRozezuvQueue (IUQID,IUQType,IUQDesc,IUQProcessKey,IUQLogLevel,"
                                        "IUQLogStatus,IUQStatus,IUQNextTime,IUQLastDuration) VALUES (%1,%2,%3,0,%4,%5,%6,%7,'')")
                             .arg(p.id).arg(p.type).arg(QuoteSQLText(QString::fromLatin1(p.desc))).arg(p.log).arg(p.logStatus)
                             .arg(p.status).arg(SQLDateTime(now.addSecs(60 * p.id))));
  }
  s.close();
  clsMDRRegistrySettings().setRecentFile(0, path);
  clsMDRRegistrySettings().setWillAutoOpenDatabase(true);
  return 0;
}
