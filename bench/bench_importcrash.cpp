// The crash soak of the imports: the program as the service on a scratch
// shop, killed with SIGKILL at random points of a large import and started
// again until the source is done, for each kind the crash test drives.
// Prints per kind the kills, the duplicates and the missing records (both
// must be 0) and whether the source was set aside.
//   mdr_bench_importcrash [RECORDS [KILLS [KIND...]]]   (10000 records, 40 kills)
#include "../tests/common/ImportCrashDriver.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUuid>
#include <cstdio>

int main(int argc, char **argv) {
  QTemporaryDir scratch;
  const QString roots = scratch.path();
  for (const char *root :
       {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "MDR_SHARED_DIR"}) {
    const QString dir = roots + QLatin1Char('/') + QString::fromLatin1(root);
    QDir().mkpath(dir);
    qputenv(root, dir.toLocal8Bit());
  }
  const QString install = roots + QStringLiteral("/install");
  QDir().mkpath(install + QStringLiteral("/Custom"));
  qputenv("MDR_INSTALL_DIR", install.toLocal8Bit());
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  const int records = args.size() > 1 ? args[1].toInt() : 10000;
  const int kills = args.size() > 2 ? args[2].toInt() : 40;
  QStringList names;
  for (qsizetype i = 3; i < args.size(); ++i) {
    names << args[i];
  }
  if (names.isEmpty()) {
    for (const importcrash::Kind &k : importcrash::kinds()) {
      names << k.name;
    }
  }
  shopschema::Schema schema;
  QString error;
  if (!shopschema::load(QStringLiteral(MDR_SOURCE_DIR "/schema/shop.schema"), &schema, &error)) {
    std::fprintf(stderr, "%s\n", qPrintable(error));
    return 2;
  }
  shopschema::createAccessDatabase(install + QStringLiteral("/Custom/dbtemplate.kvq"), schema,
                                   QStringLiteral("print"));
  int bad = 0;
  for (const QString &name : names) {
    const importcrash::Kind kind = importcrash::kindNamed(name);
    if (kind.name.isEmpty()) {
      std::fprintf(stderr, "no kind %s\n", qPrintable(name));
      return 2;
    }
    importcrash::Shop shop;
    shop.path =
        roots +
        QStringLiteral("/shop_%1.kvq").arg(QUuid::createUuid().toString(QUuid::Id128).left(10));
    shopschema::createAccessDatabase(shop.path, schema, QStringLiteral("shop"));
    const QString work =
        roots + QStringLiteral("/work_") + QUuid::createUuid().toString(QUuid::Id128).left(10);
    QDir().mkpath(work);
    const importcrash::Result r =
        importcrash::drive(kind, shop, QStringLiteral(MDR_PROGRAM), work, records, kills, kills);
    std::printf(
        "%-22s records %d, kills %d, starts %d, duplicates %d, missing %d, set aside %d%s%s\n",
        qPrintable(name), r.records, r.kills, r.starts, r.duplicates, r.missing, r.setAside,
        r.failure.isEmpty() ? "" : ": ", qPrintable(r.failure));
    std::fflush(stdout);
    bad += r.duplicates + r.missing + r.setAside + (r.failure.isEmpty() ? 0 : 1);
  }
  return bad == 0 ? 0 : 1;
}
