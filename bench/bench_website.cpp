// The repair-status web site: one run publishing a generated shop of 10,000
// open repair orders (1,000 customers with web passwords) into its data and
// accounts scripts, against cat writing the same number of bytes in the same
// run. The first run derives every key (PBKDF2, the cost that makes guessing
// identifiers slow); later runs take the keys of unchanged records from the
// run's key cache, which is the steady state of a site republished every
// hour.
#include "BenchCommon.h"

#include "app/AppGlobals.h"
#include "app/ProcessQueue.h"
#include "app/frmMainDatabase.h"
#include "app/mod35Scheduler.h"
#include "database/ShopSchema.h"
#include "environment/clsEncryptionLegacy.h"
#include "environment/clsMDRFileFolders.h"
#include "website/mod35ProcessWebSiteRepairStatus.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>

bool benchPrepareFolders(const QString &folder);

namespace {

const int kOrders = bench::size(10000, 100);
const int kCustomers = bench::size(1000, 10);

void fill() {
  gShopConnection.BeginTrans();
  gShopConnection.Execute(QStringLiteral("INSERT INTO Statuses (StaNumber,StaLetter,StaEquivalent,"
                                         "StaEnabled) VALUES (1,'A',1,-1)"));
  gShopConnection.Execute(QStringLiteral("INSERT INTO Shipping (ShipVia,ShipTracking) VALUES "
                                         "('UPS Ground',9)"));
  for (int c = 1; c <= kCustomers * 2; ++c) {
    const QString password =
        c <= kCustomers ? gEncryptionLegacy().EncryptPassword(QStringLiteral("pw%1x").arg(c))
                        : QString();
    gShopConnection.Execute(QStringLiteral("INSERT INTO Customers (CustNo,CustName) VALUES "
                                           "(%1,'Customer %1')")
                                .arg(c));
    gShopConnection.Execute(QStringLiteral("INSERT INTO CustInternet (CustNo,CustPassword,"
                                           "CustNoAutoWebSiteRepairStatus) VALUES (%1,'%2',0)")
                                .arg(c)
                                .arg(password));
  }
  for (int o = 1; o <= kOrders; ++o) {
    const int cust = 1 + o % (kCustomers * 2);
    gShopConnection.Execute(
        QStringLiteral("INSERT INTO RepairOrders (RONo,ROCustNo,ROBillingNo,ROStatus,ROReference1,"
                       "ROSerialNo,ROCustName,ROMake,ROModel,ROParts,ROLabor,ROTax1,ROGrandTotal,"
                       "ROAmountPaid,ROTracking,ROShipVia,RODate,RODateRequestedFor) VALUES "
                       "(%1,%2,%2,1,'PO-%1','SN%1X','Customer %2','Acme','Model %3',12.5,40,3.2,"
                       "55.7,0,'1Z%1','UPS Ground',45300,45310)")
            .arg(10000000 + o)
            .arg(cust)
            .arg(o % 50));
  }
  gShopConnection.CommitTrans();
}

qint64 publishedBytes(const QString &folder) {
  qint64 total = 0;
  QDirIterator it(folder, {QStringLiteral("mdr*")}, QDir::Files);
  while (it.hasNext()) {
    total += QFileInfo(it.next()).size();
  }
  return total;
}

} // namespace

int benchWebSite(const QString &folder) {
  shopschema::Schema schema;
  if (!benchPrepareFolders(folder) || !bench::loadSchema(QStringLiteral("shop.schema"), &schema)) {
    return 1;
  }
  // The run copies the installed web templates (page scripts, style sheets,
  // pictures) from the installation folder (scripts/bench gives the build's).
  gProgramFolder = gMDRFileFolders().InstalledRoot();
  const QString path = QDir(folder).filePath(QStringLiteral("bench_website.kvq"));
  // MDR_BENCH_WEBSITE_KEEP=1 keeps the shop (and its site salt) and the key
  // cache of an earlier run in the same folder, and MDR_BENCH_WEBSITE_ONCE=1
  // ends after the first run: together they profile one cached run alone.
  const bool keep =
      qEnvironmentVariableIntValue("MDR_BENCH_WEBSITE_KEEP") == 1 && QFileInfo::exists(path);
  if (!keep) {
    QFile::remove(path);
    shopschema::createAccessDatabase(path, schema, QStringLiteral("shop"));
  }
  mdrapp::HeadlessMainWindow window;
  mdrapp::DefaultShopServices services;
  mdrapp::frmMainDatabase database{window, services};
  database.OpenRecentDatabase(path, dfAccess);
  if (gDatabaseFormat != dfAccess) {
    std::fprintf(stderr, "not opened: %s\n",
                 qPrintable((window.problems + window.errors).join(QLatin1Char(' '))));
    return 1;
  }
  if (!keep) {
    fill();
  }
  mod35Scheduler::SaveQueueProcessOption(mdrapp::ptWebSite, QStringLiteral("DestinationType"),
                                         rt::Variant(QStringLiteral("7")));
  const QString work = gMDRFileFolders().TempRoot() + QStringLiteral("WebFiles/");
  if (!keep) {
    QFile::remove(gMDRFileFolders().TempRoot() + QStringLiteral("WebKeys.cache"));
  }

  bool ok = true;
  const double cold =
      bench::timeMs([&] { ok = mod35ProcessWebSiteRepairStatus::ProcessWebSiteRepairStatus(); });
  if (!ok) {
    std::fprintf(stderr, "the web-site run failed; see its process log\n");
    return 1;
  }
  if (qEnvironmentVariableIntValue("MDR_BENCH_WEBSITE_ONCE") == 1) {
    return 0; // the one run alone (to profile it)
  }
  const qint64 bytes = publishedBytes(work);
  const QString source = QDir(folder).filePath(QStringLiteral("cat-source"));
  {
    QFile f(source);
    f.open(QIODevice::WriteOnly);
    const QByteArray block(1 << 16, 'x');
    for (qint64 left = bytes; left > 0; left -= block.size()) {
      f.write(block.constData(), std::min<qint64>(left, block.size()));
    }
  }
  const QString target = QDir(folder).filePath(QStringLiteral("cat-target"));
  auto cat = [&] {
    QProcess p;
    p.setStandardOutputFile(target);
    p.start(QStringLiteral("cat"), {source});
    p.waitForFinished(-1);
  };
  const double catCold = bench::timeMs(cat);
  bench::result(QStringLiteral("web site: publish %1 orders, every key derived; vs cat of the "
                               "same %2 bytes")
                    .arg(kOrders)
                    .arg(bytes),
                cold, catCold, catCold > 0 ? cold / catCold : 0, QStringLiteral("ms"));
  const bench::Pair warm = bench::interleaved(
      3, [] { mod35ProcessWebSiteRepairStatus::ProcessWebSiteRepairStatus(); }, cat);
  bench::result(QStringLiteral("web site: publish %1 orders, keys from the cache; vs cat of the "
                               "same bytes")
                    .arg(kOrders),
                warm, QStringLiteral("ms"));
  QFile::remove(source);
  QFile::remove(target);
  return 0;
}
