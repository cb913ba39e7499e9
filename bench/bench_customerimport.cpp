// Scheduled imports of new customers through the whole run (the comma file
// collected from its folder, converted, its header matched, pass 1 writing
// each customer, pass 2 settling billing relations and taxes), once with a
// small file and once with a large one, each into a new shop database that
// holds as many repair orders and sales invoices as the file has customers.
// The time per customer of the large import over that of the small one: an
// import whose look-ups scan whole tables grows with the square of its size.
// And the memory peak of each run above what the process held before it
// (the peak lowered before the run): an import that holds something of
// each record until its end grows with the file.
//   mdr_bench_custimport FOLDER [SMALL LARGE]     (default 10000 100000)
// MDR_BENCH_CUSTOMERS="SMALL LARGE" gives the sizes too (a smoke run).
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

namespace {

struct Run {
  double ms = -1; // negative on failure
  double peakMb = 0;
};

// One import of `customers` new customers into a new shop file.
Run importInto(const QString &folder, const shopschema::Schema &schema, int customers) {
  const QString work = QDir(folder).filePath(QStringLiteral("c%1").arg(customers));
  QDir(work).removeRecursively();
  QDir().mkpath(work);
  const QString path = QDir(work).filePath(QStringLiteral("shop.kvq"));
  shopschema::createAccessDatabase(path, schema, QStringLiteral("shop"));
  bench::openEmbeddedShop(path);
  mod35ScheduledImports::ForgetDataSourcesForTests();

  // The shop's documents: a repair order and a sales invoice for each
  // customer to come, each billed to its own customer (pass 2 looks both
  // tables up for every customer).
  gShopConnection.BeginTrans();
  gShopConnection.Execute(
      QStringLiteral("INSERT INTO Taxes (TaxProvince,SessionID,TaxRate1,TaxParts1) VALUES "
                     "('ON',0,13,-1)"));
  for (int i = 1; i <= customers; ++i) {
    const int customer = 1000000 + i;
    gShopConnection.Execute(
        QStringLiteral("INSERT INTO RepairOrders (RONo,ROCustNo,ROBillingNo) VALUES (%1,%2,%2)")
            .arg(10000000 + i)
            .arg(customer));
    gShopConnection.Execute(
        QStringLiteral("INSERT INTO Invoices (InvNo,InvCustNo,InvBillingNo) VALUES (%1,%2,%2)")
            .arg(20000000 + i)
            .arg(customer));
  }
  gShopConnection.CommitTrans();

  // Every tenth customer is billed to the one before it, which lets others
  // bill it.
  QByteArray text = "Customer No,Customer Name,City,Province/State,Billing Customer Number,"
                    "Others Can Bill\r\n";
  for (int i = 1; i <= customers; ++i) {
    const int customer = 1000000 + i;
    const bool billed = i % 10 == 0;
    text += QStringLiteral("%1,\"Customer %2, Ltd\",Springfield,ON,%3,%4\r\n")
                .arg(customer)
                .arg(i)
                .arg(billed ? customer - 1 : 0)
                .arg(i % 10 == 9 ? QStringLiteral("Yes") : QStringLiteral("No"))
                .toLatin1();
  }
  const QString source = QDir(work).filePath(QStringLiteral("source"));
  QDir().mkpath(source);
  {
    QFile f(source + QStringLiteral("/customers.csv"));
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size()) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
      return {};
    }
  }
  auto option = [](const char *name, const QString &value) {
    mod35Scheduler::SaveImportOption(1, QLatin1String(name), rt::Variant(value));
  };
  option("DataSourceDiskFolder", source + QLatin1Char('/'));
  option("ImportProcessID", QStringLiteral("8"));
  option("ImportFileName", QStringLiteral("customers"));
  option("ImportFileExtension", QStringLiteral("csv"));
  option("ImportFileFirstRow", QStringLiteral("1"));

  bool ok = false;
  text.clear();
  text.squeeze();
  const bool peakLowered = bench::resetPeak();
  const double held = bench::peakMb();
  Run run;
  run.ms = bench::timeMs([&] { ok = mod35ScheduledImports::ProcessScheduledImport(1); });
  run.peakMb = peakLowered ? bench::peakMb() - held : 0;
  QString critical;
  for (ado::Recordset rs = gShopConnection.OpenReadOnly(QStringLiteral(
           "SELECT LogMessage FROM VavarazoRozezuvLog WHERE LogErrType<>0 ORDER BY LogKey"));
       !rs.Eof(); rs.MoveNext()) {
    critical = rt::TextOf(rs.value(0));
  }
  const int imported = rt::CLng(
      gShopConnection
          .OpenReadOnly(QStringLiteral("SELECT COUNT(*) FROM Customers WHERE CustNo>1000000 "
                                       "AND CustTax1Rate=13"))
          .value(0));
  gShopConnection.Close();
  gShopReadConnection = ado::Connection();
  QDir(work).removeRecursively();
  if (!ok || imported != customers) {
    std::fprintf(stderr, "the run %s and imported %d of %d customers (%s)\n",
                 ok ? "succeeded" : "failed", imported, customers, qPrintable(critical));
    return {};
  }
  return run;
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  if (args.size() == 1 && qEnvironmentVariableIsSet("MDR_BENCH_CUSTOMERS")) {
    args += qEnvironmentVariable("MDR_BENCH_CUSTOMERS").split(QLatin1Char(' '), Qt::SkipEmptyParts);
  }
  if (args.size() == 1) {
    args << QStringLiteral("10000") << QStringLiteral("100000");
  }
  const int small = args.value(1).toInt(), large = args.value(2).toInt();
  if (args.size() != 3 || small <= 0 || large <= small) {
    std::fprintf(stderr, "usage: mdr_bench_custimport FOLDER [SMALL LARGE]\n");
    return 2;
  }
  const QString folder = args.at(0);
  QDir().mkpath(folder);
  bench::useUserFoldersBelow(folder);
  shopschema::Schema schema;
  if (!bench::loadSchema(QStringLiteral("shop.schema"), &schema)) {
    return 1;
  }
  referenceimports::RegisterImporters(importkinds::importers());
  // What the program sets up once (statements, static data) counts for
  // neither size.
  if (importInto(folder, schema, 100).ms < 0) {
    return 1;
  }
  const Run smallRun = importInto(folder, schema, small);
  const Run largeRun = smallRun.ms < 0 ? Run() : importInto(folder, schema, large);
  if (largeRun.ms < 0) {
    return 1;
  }
  const double perSmall = smallRun.ms / small, perLarge = largeRun.ms / large;
  // The ratio is the large import's time per customer over the small one's
  // (goal at most 1.3).
  bench::result(QStringLiteral("customer import: ms per customer, %1 against %2; goal 1.3")
                    .arg(large)
                    .arg(small),
                perLarge, perSmall, perLarge / perSmall, QStringLiteral("ms/customer"));
  // Memory flat: the peak of the large import over the small one's (0 where
  // the kernel does not let the peak be lowered).
  bench::result(QStringLiteral("customer import: memory peak, %1 against %2; goal flat (1.1)")
                    .arg(large)
                    .arg(small),
                largeRun.peakMb, smallRun.peakMb,
                smallRun.peakMb > 0 ? largeRun.peakMb / smallRun.peakMb : 0, QStringLiteral("MB"));
  return 0;
}
