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
#include "website/WebDistribution.h"
#include "website/WebPublishFormat.h"
#include "website/mod35ProcessWebSiteRepairStatus.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <optional>
#include <unistd.h>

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

// One look-up as a customer's browser makes it, in headless Chromium, on the
// published files (with the script library from the installation): the
// page under the name shop.test mapped to 127.0.0.1, plain HTTP and so no
// Web Crypto, where the page script opens the data with mdrcrypto.js; the
// reference is the same look-up with the browser's Web Crypto on
// 127.0.0.1. The page times its own look-ups (performance.now, without the
// browser's virtual clock) and sends the times to the file server, which
// prints them. Each look-up of a round derives its key anew. Times in ms:
// the median of the rounds after the first, and the first (which loads the
// library) in *first; empty when Chromium cannot be run.
struct LookupTimes {
  double first = 0, median = 0;
};

std::optional<LookupTimes> browserLookup(const QString &site, const QString &dataScript,
                                         const QString &identifiers, bool plainHttp) {
  const QString browser = QStandardPaths::findExecutable(QStringLiteral("chromium"));
  if (browser.isEmpty()) {
    return std::nullopt;
  }
  const int rounds = bench::size(7, 2);
  {
    QFile page(QDir(site).filePath(QStringLiteral("benchlookup.htm")));
    page.open(QIODevice::WriteOnly);
    page.write(
        QStringLiteral("<html><head><script src=\"%1\"></script><script src=\"mdrf.js\"></script>"
                       "</head><body><script>"
                       "(async function () { var t = [], ok = 0;"
                       " for (var k = 0; k < %3; k++) {"
                       "  var s = performance.now(), q = await openEntry(await master('%2'));"
                       "  t.push(performance.now() - s); if (q) ok++; }"
                       " return t.join(',') + '&found=' + ok + '&subtle=' + !!(window.crypto &&"
                       " crypto.subtle); })().catch(function (e) { return 'failed=' + e; })"
                       ".then(function (m) { fetch('/mdrresult?' + m); });"
                       "</script></body></html>")
            .arg(dataScript, identifiers)
            .arg(rounds)
            .toUtf8());
  }
  QProcess server;
  server.setWorkingDirectory(site);
  server.start(QStringLiteral("python3"),
               {QStringLiteral("-u"), QStringLiteral("-c"),
                QStringLiteral("import http.server\n"
                               "class H(http.server.SimpleHTTPRequestHandler):\n"
                               "    def log_message(self, *a): pass\n"
                               "    def do_GET(self):\n"
                               "        if self.path.startswith('/mdrresult?'):\n"
                               "            print('result', self.path[11:], flush=True)\n"
                               "            self.send_response(204); self.end_headers(); return\n"
                               "        super().do_GET()\n"
                               "s = http.server.ThreadingHTTPServer(('127.0.0.1', 0), H)\n"
                               "print('port', s.server_address[1], flush=True)\n"
                               "s.serve_forever()\n")});
  QString out;
  auto waitFor = [&](const QString &prefix, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
      for (const QString &l : out.split(QLatin1Char('\n'))) {
        if (l.startsWith(prefix) && out.contains(l + QLatin1Char('\n'))) {
          return l.mid(prefix.size());
        }
      }
      server.waitForReadyRead(200);
      out += QString::fromUtf8(server.readAllStandardOutput());
    }
    return QString();
  };
  const QString port = waitFor(QStringLiteral("port "), 60000);
  QTemporaryDir profile(QDir(site).filePath(QStringLiteral("../chromium-XXXXXX")));
  profile.setAutoRemove(false);
  QProcess chromium;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("HOME"), profile.path());
  chromium.setProcessEnvironment(env);
  chromium.setStandardOutputFile(QProcess::nullDevice());
  chromium.setStandardErrorFile(QProcess::nullDevice());
  QStringList args{
      QStringLiteral("--headless"),
      QStringLiteral("--disable-gpu"),
      QStringLiteral("--no-first-run"),
      QStringLiteral("--disable-dev-shm-usage"),
      QStringLiteral("--disable-extensions"),
      QStringLiteral("--disable-background-networking"),
      QStringLiteral("--user-data-dir=") + profile.path(),
      QStringLiteral("--host-resolver-rules=MAP shop.test 127.0.0.1, MAP * "
                     "~NOTFOUND, EXCLUDE 127.0.0.1"),
      QStringLiteral("http://%1:%2/benchlookup.htm")
          .arg(plainHttp ? QStringLiteral("shop.test") : QStringLiteral("127.0.0.1"), port)};
  if (geteuid() == 0) {
    args.prepend(QStringLiteral("--no-sandbox"));
  }
  std::optional<LookupTimes> times;
  if (!port.isEmpty()) {
    chromium.start(browser, args);
    const QString result = waitFor(QStringLiteral("result "), 180000);
    QList<double> t;
    const QString list = result.section(QLatin1Char('&'), 0, 0);
    for (const QString &v : list.split(QLatin1Char(','))) {
      t << v.toDouble();
    }
    const bool subtle = result.contains(QLatin1String("subtle=true"));
    if (t.size() == rounds && result.contains(QStringLiteral("found=%1").arg(rounds)) &&
        subtle != plainHttp) {
      LookupTimes lt;
      lt.first = t.takeFirst();
      std::sort(t.begin(), t.end());
      lt.median = t[t.size() / 2];
      times = lt;
    } else {
      std::fprintf(stderr, "the look-up in Chromium failed: %s\n", qPrintable(result));
    }
    // Ended as a window is closed, so that its helper processes end with it
    // and leave its profile alone.
    chromium.terminate();
    if (!chromium.waitForFinished(10000)) {
      chromium.kill();
      chromium.waitForFinished();
    }
  }
  server.kill();
  server.waitForFinished();
  // The browser's network process can write into the profile a moment after
  // the browser ended.
  for (int i = 0; i < 50 && !QDir(profile.path()).removeRecursively(); ++i) {
    QThread::msleep(100);
  }
  return times;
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

  // The customer's side: the published files as a web host serves them.
  const QString site = QDir(folder).filePath(QStringLiteral("site"));
  QDir(site).removeRecursively();
  QDir().mkpath(site);
  for (const QString &n : QDir(work).entryList(QDir::Files)) {
    QFile::copy(work + n, QDir(site).filePath(n));
  }
  const QString templates =
      mod35ProcessWebSiteRepairStatus::TemplatesFolder() + QStringLiteral("mdrcrypto.js");
  if (!QFile::copy(templates, QDir(site).filePath(QStringLiteral("mdrcrypto.js")))) {
    std::fprintf(stderr, "no script library at %s\n", qPrintable(templates));
    return 1;
  }
  // Order 10000001 by its number and reference, in its number file; the
  // accounts of customer 1, at their own iterations.
  const struct {
    const char *what, *data, *identifiers;
  } lookups[] = {
      {"one look-up by order number and reference", "mdrd1.js", "O=10000001&R=PO10000001"},
      {"all repairs of a customer", "mdrm.js", "C=1&P=pw1x"}};
  for (const auto &l : lookups) {
    // A browser that failed to start on a loaded machine is started once more.
    auto lookup = [&](bool plainHttp) {
      auto t = browserLookup(site, QLatin1String(l.data), QLatin1String(l.identifiers), plainHttp);
      return t ? t
               : browserLookup(site, QLatin1String(l.data), QLatin1String(l.identifiers),
                               plainHttp);
    };
    const auto plain = lookup(true);
    const auto secure = lookup(false);
    if (!plain || !secure) {
      if (QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty()) {
        std::fprintf(stderr, "chromium not installed: no look-up rows\n");
        break;
      }
      return 1;
    }
    const int iterations = QLatin1String(l.data) == QLatin1String("mdrm.js")
                               ? webpublish::kAccountIterations
                               : webpublish::kLookupIterations;
    bench::result(QStringLiteral("web site: %1 in Chromium on plain HTTP (script library, %2 "
                                 "iterations); vs the browser's Web Crypto")
                      .arg(QLatin1String(l.what))
                      .arg(iterations),
                  plain->median, secure->median,
                  secure->median > 0 ? plain->median / secure->median : 0, QStringLiteral("ms"));
    bench::result(QStringLiteral("web site: the page's first such look-up on plain HTTP, loading "
                                 "the library; vs the first with Web Crypto"),
                  plain->first, secure->first, secure->first > 0 ? plain->first / secure->first : 0,
                  QStringLiteral("ms"));
  }
  QDir(site).removeRecursively();
  return 0;
}
