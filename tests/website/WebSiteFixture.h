#pragma once
// The fixture shop of the web-site tests (embedded database or the MariaDB
// peer, fixed clock and en-US regional settings), its identifiers and
// secrets, and the helpers the tests share: reading the published files
// back, a headless Chromium on the generated site, the destinations of the
// distribution on this machine and a relay that breaks off an upload.
#include "../app/AppFixture.h"
#include "app/ProcessQueue.h"
#include "app/mod35Scheduler.h"
#include "core/RegionalProvider.h"
#include "core/cls35MD5.h"
#include "database/ShopGlobals.h"
#include "database/mod35CustomCaptions.h"
#include "database/mod35General.h"
#include "environment/clsEncryptionLegacy.h"
#include "environment/clsMDRFileFolders.h"
#include "environment/clsMDRRegistry.h"
#include "environment/clsMDRRegistrySettings.h"
#include "messaging/MessagingGlobals.h"
#include "shopenv/mod35Language.h"
#include "website/WebDistribution.h"
#include "website/WebLineWriter.h"
#include "website/WebPublishFormat.h"
#include "website/mod35ProcessWebSiteRepairStatus.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <fcntl.h>
#include <poll.h>
#include <functional>
#include <unistd.h>

using namespace mod35ProcessWebSiteRepairStatus;

namespace {

const int kProcessId = 5; // the template's row of process type 9

inline void exec(const QString &sql) {
  gShopConnection.Execute(sql);
}

inline QString q(const QString &t) {
  return QLatin1Char('\'') + mod35General::QuoteSQLText(t) + QLatin1Char('\'');
}

inline void addCustomer(int no, const QString &name, const QString &password, bool optOut) {
  exec(QStringLiteral("INSERT INTO Customers (CustNo,CustName) VALUES (%1,%2)")
           .arg(no)
           .arg(q(name)));
  exec(QStringLiteral("INSERT INTO CustInternet (CustNo,CustPassword,"
                      "CustNoAutoWebSiteRepairStatus) VALUES (%1,%2,%3)")
           .arg(no)
           .arg(q(password))
           .arg(optOut ? mod35General::SQLTrue() : QStringLiteral("0")));
}

struct Order {
  int no;
  int cust;
  int billing;
  int status;
  QString ref1, ref2, ref3, serial, name, make, model;
  QString parts = QStringLiteral("12.34"), labor = QStringLiteral("0.999");
  QString discount = QStringLiteral("5"), tax1 = QStringLiteral("1"), total = QStringLiteral("100");
  QString paid = QStringLiteral("0");
  bool warranty = false;
  QString tracking, shipVia, notes;
  QDate completed;
};

inline void addOrder(const Order &o) {
  exec(QStringLiteral(
           "INSERT INTO RepairOrders (RONo,ROCustNo,ROBillingNo,ROStatus,ROReference1,"
           "ROReference2,ROReference3,ROSerialNo,ROCustName,ROMake,ROModel,ROParts,ROLabor,"
           "ROShipping,ROHandling,ROTravel,RODiscount,ROTax1,ROTax2,ROTax3,ROGrandTotal,"
           "ROAmountPaid,ROUnderWarranty,ROTracking,ROShipVia,ROPrivateNotes,RODate,"
           "RODateRequestedFor,RODateRepairCompleted) VALUES (%1,%2,%3,%4,%5,%6,%7,%8,%9,%10,%11,"
           "%12,%13,0,0,0,%14,%15,0,0,%16,%17,%18,%19,%20,%21,%22,%23,%24)")
           .arg(o.no)
           .arg(o.cust)
           .arg(o.billing)
           .arg(o.status)
           .arg(q(o.ref1), q(o.ref2), q(o.ref3), q(o.serial), q(o.name), q(o.make), q(o.model))
           .arg(o.parts, o.labor, o.discount, o.tax1, o.total, o.paid)
           .arg(o.warranty ? mod35General::SQLTrue() : QStringLiteral("0"))
           .arg(o.tracking.isEmpty() ? QStringLiteral("NULL") : q(o.tracking),
                o.shipVia.isEmpty() ? QStringLiteral("NULL") : q(o.shipVia),
                o.notes.isEmpty() ? QStringLiteral("NULL") : q(o.notes),
                mod35General::SQLDate(QDate(2024, 2, 1)), mod35General::SQLDate(QDate(2024, 2, 10)),
                o.completed.isValid() ? mod35General::SQLDate(o.completed)
                                      : QStringLiteral("NULL")));
}

// The fixture's secrets and identifiers: none of them may be in any file.
QStringList g_secrets;

inline void buildShop() {
  exec(
      QStringLiteral("UPDATE Company SET CoName='Fixture & Sons Repairs',CoAddress1='1 Main St',"
                     "CoCity='Springfield',CoProvince='IL',CoPostalCode='62701',CoCountry='USA',"
                     "CoEmail='desk@shop.example',CoWebSite='https://shop.example' WHERE CoKey=0"));
  // The name the opening of the shop takes from that row.
  gBusinessName = QStringLiteral("Fixture & Sons Repairs");
  exec(QStringLiteral("INSERT INTO Statuses (StaNumber,StaLetter,StaEquivalent,StaEnabled) "
                      "VALUES (1,'A',1,%1)")
           .arg(mod35General::SQLTrue()));
  exec(QStringLiteral("INSERT INTO Statuses (StaNumber,StaLetter,StaEquivalent,StaEnabled) "
                      "VALUES (2,'RC',20,%1)")
           .arg(mod35General::SQLTrue()));
  exec(QStringLiteral("INSERT INTO Shipping (ShipVia,ShipTracking) VALUES ('UPS Ground',9)"));
  exec(QStringLiteral("INSERT INTO Shipping (ShipVia,ShipTracking) VALUES ('Pick-up',0)"));
  exec(
      QStringLiteral("INSERT INTO GlobalOptions (OptProperty,OptValue) VALUES ('TaxActive1','1')"));

  auto &legacy = gEncryptionLegacy();
  addCustomer(101, QStringLiteral("Alice Smith"), legacy.EncryptPassword(QStringLiteral("sesame1")),
              false);
  addCustomer(102, QStringLiteral("Bob Jones"),
              legacy.EncryptPassword(QStringLiteral("opensesame")), false);
  addCustomer(103, QStringLiteral("Carol White"), QString(), false);
  addCustomer(104, QStringLiteral("Dan Optout"), legacy.EncryptPassword(QStringLiteral("hidden9")),
              true);
  addCustomer(105, QStringLiteral("Eve Unreadable"), QStringLiteral("zz"), false);

  Order a{1234, 101, 101, 1, QStringLiteral("ab-12/c"), QStringLiteral("PO 77"),
          QStringLiteral("R3-7"), QStringLiteral("SN-001"), QStringLiteral("Alice \"Al\" Smith|x"),
          QStringLiteral("Acme"),
          // A line break inside a field is published as one blank.
          QStringLiteral("X1\r\nREV\nB")};
  a.tracking = QStringLiteral("1Z999");
  a.shipVia = QStringLiteral("UPS Ground");
  a.notes = QStringLiteral("internal only\r\n~~~~~Ready <Friday>\r\n\"soon\"");
  addOrder(a);
  // Under warranty, no serial number; billed to another customer.
  Order b{1235,
          103,
          102,
          1,
          QStringLiteral("Q-55"),
          QString(),
          QString(),
          QString(),
          QStringLiteral("Carol White"),
          QStringLiteral("Zenith"),
          QStringLiteral("Z9")};
  b.warranty = true;
  b.tracking = QStringLiteral("T-1");
  b.shipVia = QStringLiteral("Pick-up");
  addOrder(b);
  addOrder(Order{1236, 104, 104, 1, QStringLiteral("OPT1"), QString(), QString(),
                 QStringLiteral("SECRETSN"), QStringLiteral("Dan Optout"), QStringLiteral("Acme"),
                 QStringLiteral("X2")});
  // Completed and paid: published only within the additional days.
  Order c{1237,
          101,
          101,
          2,
          QStringLiteral("OLD1"),
          QString(),
          QString(),
          QStringLiteral("OLDSN"),
          QStringLiteral("Alice Smith"),
          QStringLiteral("Acme"),
          QStringLiteral("X3")};
  c.paid = c.total;
  c.completed = QDate(2023, 11, 1);
  addOrder(c);
  Order d = c;
  d.no = 1238;
  d.ref1 = QStringLiteral("NEW1");
  d.serial = QStringLiteral("NEWSN");
  d.completed = QDate(2024, 2, 20);
  addOrder(d);
  Order e{1239,
          105,
          105,
          1,
          QStringLiteral("E-9"),
          QString(),
          QString(),
          QStringLiteral("EVESN"),
          QStringLiteral("Eve Unreadable"),
          QStringLiteral("Acme"),
          QStringLiteral("X4")};
  e.parts = QStringLiteral("NULL");
  e.tracking = QStringLiteral("T-2");
  addOrder(e);
  // No internet row: never published.
  addOrder(Order{1240, 106, 106, 1, QStringLiteral("NOROW"), QString(), QString(),
                 QStringLiteral("NOROWSN"), QStringLiteral("Frank Norow"), QStringLiteral("Acme"),
                 QStringLiteral("X5")});

  // Long enough that random Base64 cannot hold one by chance; the
  // published forms are upper case, so the search heeds case.
  g_secrets = QStringList{
      QStringLiteral("ALICE SMITH"),    QStringLiteral("BOB JONES"),  QStringLiteral("CAROL WHITE"),
      QStringLiteral("EVE UNREADABLE"), QStringLiteral("DAN OPTOUT"), QStringLiteral("FRANK NOROW"),
      QStringLiteral("AB12C"),          QStringLiteral("AB-12/C"),    QStringLiteral("SN001"),
      QStringLiteral("SN-001"),         QStringLiteral("OLDSN"),      QStringLiteral("NEWSN"),
      QStringLiteral("EVESN"),          QStringLiteral("SECRETSN"),   QStringLiteral("ZENITH"),
      QStringLiteral("FRIDAY"),         QStringLiteral("1Z999"),      QStringLiteral("sesame1"),
      QStringLiteral("opensesame"),     QStringLiteral("hidden9")};
  const cls35MD5 md5;
  for (const char *p : {"sesame1", "opensesame", "hidden9", ""}) {
    g_secrets << md5.MD5(QString::fromLatin1(p));
  }
}

// The identifier sets a visitor could type for the fixture's orders and
// accounts, with the iterations of their file kind.
struct Candidate {
  QString text;
  int iterations;
};
inline QList<Candidate> candidates() {
  QList<Candidate> c;
  const struct {
    int no;
    const char *ref1, *serial, *ref3;
  } orders[] = {{1234, "AB12C", "SN001", "R37"}, {1235, "Q55", "", ""},
                {1236, "OPT1", "SECRETSN", ""},  {1237, "OLD1", "OLDSN", ""},
                {1238, "NEW1", "NEWSN", ""},     {1239, "E9", "EVESN", ""},
                {1240, "NOROW", "NOROWSN", ""}};
  for (const auto &o : orders) {
    const QString n = QString::number(o.no);
    for (const QString &t :
         {QStringLiteral("O=%1&R=%2").arg(n, QLatin1String(o.ref1)),
          QStringLiteral("O=%1&S=%2").arg(n, QLatin1String(o.serial)),
          QStringLiteral("R=%1&S=%2").arg(QLatin1String(o.ref1), QLatin1String(o.serial)),
          QStringLiteral("R=%1").arg(QLatin1String(o.ref1)),
          QStringLiteral("T=%1").arg(QLatin1String(o.ref3))}) {
      if (!t.endsWith(QLatin1Char('='))) {
        c << Candidate{t, webpublish::kLookupIterations};
      }
    }
  }
  for (const char *a :
       {"C=101&P=sesame1", "C=102&P=opensesame", "C=104&P=hidden9", "C=105&P=", "C=101&P=wrong"}) {
    c << Candidate{QString::fromLatin1(a), webpublish::kAccountIterations};
  }
  return c;
}

inline QString readUtf16(const QString &path, QByteArray *raw = nullptr) {
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  const QByteArray b = f.readAll();
  if (raw) {
    *raw = b;
  }
  if (!b.startsWith("\xFF\xFE")) {
    return QString();
  }
  return QString::fromUtf16(reinterpret_cast<const char16_t *>(b.constData() + 2),
                            (b.size() - 2) / 2);
}

inline int logCount(const QString &like) {
  ado::Recordset rs = gShopConnection.OpenReadOnly(
      QStringLiteral("SELECT COUNT(*) FROM VavarazoRozezuvLog WHERE LogMessage LIKE ") + q(like));
  return rt::CLng(rs.value(0));
}

// A headless Chromium on the generated site, served from 127.0.0.1: a secure
// context, where the page script has the browser's Web Crypto; or, with
// plainHttp, under the name shop.test that the browser maps to 127.0.0.1: a
// site on plain HTTP, where it has none and loads its script library.
class BrowserSite {
public:
  explicit BrowserSite(const QString &folder, bool plainHttp = false) : plainHttp_(plainHttp) {
    browser_ = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (browser_.isEmpty()) {
      return;
    }
    server_.setWorkingDirectory(folder);
    // Its complaints (a browser that hung up early) are shown, and never
    // fill a pipe nobody reads.
    server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // python3's file server, with one more address: /mdrwait answers after
    // a moment, so that a page can keep a request open while it waits; and
    // the files under /noscript/ with a policy that runs no script.
    server_.start(
        QStringLiteral("python3"),
        {QStringLiteral("-u"), QStringLiteral("-c"),
         QStringLiteral("import http.server, time\n"
                        "class H(http.server.SimpleHTTPRequestHandler):\n"
                        "    def log_message(self, *a): pass\n"
                        "    def end_headers(self):\n"
                        "        if getattr(self, 'noscript', False):\n"
                        "            self.send_header('Content-Security-Policy', "
                        "\"script-src 'none'\")\n"
                        "        super().end_headers()\n"
                        "    def do_GET(self):\n"
                        "        self.noscript = self.path.startswith('/noscript/')\n"
                        "        if self.noscript: self.path = self.path[9:]\n"
                        "        if self.path.startswith('/mdrwait'):\n"
                        "            time.sleep(0.2); self.send_response(200)\n"
                        "            self.send_header('Content-Length', '0'); self.end_headers()\n"
                        "            return\n"
                        "        super().do_GET()\n"
                        "s = http.server.ThreadingHTTPServer(('127.0.0.1', 0), H)\n"
                        "print('port', s.server_address[1], flush=True)\n"
                        "s.serve_forever()\n")});
    static const QRegularExpression portLine(QStringLiteral("port (\\d+)"));
    QString out;
    while (port_ == 0 && server_.waitForReadyRead(60000)) {
      out += QString::fromUtf8(server_.readAllStandardOutput());
      const auto m = portLine.match(out);
      if (m.hasMatch()) {
        port_ = m.captured(1).toInt();
      }
    }
  }
  ~BrowserSite() {
    server_.kill();
    server_.waitForFinished();
  }
  bool ready() const { return !browser_.isEmpty() && port_ != 0; }
  QString url(const QString &page) const {
    return QStringLiteral("http://%1:%2/")
               .arg(plainHttp_ ? QStringLiteral("shop.test") : QStringLiteral("127.0.0.1"))
               .arg(port_) +
           (scriptsOff_ ? QStringLiteral("noscript/") : QString()) + page;
  }
  // The console messages of the pages of the last dom() or visit().
  QString console() const { return console_; }
  // Pages whose scripts do not run, as for a visitor who turned them off:
  // served with a policy that allows none (the browser's own reading of the
  // document still works, which a browser without scripts would not do).
  void setScriptsOff(bool off) { scriptsOff_ = off; }
  // The page's document once its scripts have run; with a path, a
  // screenshot of it instead. A browser that ends without having shown the
  // page (it crashed or hung while starting on a loaded machine) is started
  // once more; what a page shows is never asked twice.
  QString dom(const QString &page, const QString &screenshot = QString(),
              int budgetMs = 10000) const {
    QString out, problem;
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (attempt > 0) {
        qWarning("Chromium showed no page (%s); starting it once more", qPrintable(problem));
      }
      if (launch(page, screenshot, budgetMs, &out, &problem)) {
        return out;
      }
    }
    qWarning("Chromium showed no page again: %s", qPrintable(problem));
    return out;
  }

  // The page in a frame of a harness page that runs the steps, one at each
  // page the frame comes to and rests on (each a script body given the frame's window
  // `w` and document `doc`; the frame's alerts go to #alerts), and shows the
  // frame's last address and body: what a visitor's clicks lead to.
  QString visit(const QString &folder, const QString &page, const QStringList &steps) const {
    QFile f(QDir(folder).filePath(QStringLiteral("harness.htm")));
    f.open(QIODevice::WriteOnly);
    QString list;
    for (const QString &s : steps) {
      list += QStringLiteral("function (w, doc) { ") + s + QStringLiteral(" },");
    }
    // A step runs once the page has come to rest: loaded, and a result page
    // with its result written. While it waits, a request stays open: the
    // browser's virtual clock must not run ahead of the key derivation.
    f.write(QStringLiteral(
                "<html><body><p id=\"where\"></p><p id=\"alerts\"></p><div id=\"out\"></div>"
                "<iframe id=\"f\" src=\"%1\"></iframe><script>"
                "var steps = [%2], k = 0, fr = document.getElementById('f');"
                "fr.onload = function () { var w = fr.contentWindow, doc = w.document;"
                " w.alert = function (m) { document.getElementById('alerts').textContent += m; };"
                " var go = function () { document.getElementById('where').textContent = "
                "w.location.href;"
                " document.getElementById('out').innerHTML = doc.body.innerHTML;"
                " var s = steps[k++]; if (s) s(w, doc); };"
                " var busy = function () { return (doc.getElementById('multiTable') ||"
                " doc.getElementById('mdrresults')) && !doc.querySelector('[data-done]'); };"
                " var wait = function () { if (!busy()) { go(); return; }"
                " fetch('mdrwait?' + Math.random()).then(wait, wait); }; wait(); };"
                "</script></body></html>")
                .arg(page, list)
                .toUtf8());
    f.close();
    return dom(QStringLiteral("harness.htm"), QString(), 20000);
  }

private:
  // One browser on the page, with a profile and home of its own, so that no
  // other browser of this machine (another test's, an earlier one still
  // ending) shares its profile lock or certificate store. True when it
  // showed the page: a document was written, or the screenshot.
  bool launch(const QString &page, const QString &screenshot, int budgetMs, QString *out,
              QString *problem) const {
    QTemporaryDir profile(QDir(mdrtest::scratchDir()).filePath(QStringLiteral("chromium-XXXXXX")));
    QStringList args{QStringLiteral("--headless"), QStringLiteral("--disable-gpu"),
                     QStringLiteral("--no-first-run"),
                     // Shared memory in /tmp: /dev/shm is small in containers.
                     QStringLiteral("--disable-dev-shm-usage"),
                     QStringLiteral("--disable-extensions"),
                     QStringLiteral("--disable-background-networking"),
                     QStringLiteral("--user-data-dir=") + profile.path(),
                     // Only the local server: the jQuery address fails at once.
                     QStringLiteral("--host-resolver-rules=MAP shop.test 127.0.0.1, MAP * "
                                    "~NOTFOUND, EXCLUDE 127.0.0.1"),
                     // The pages' console messages on the standard error.
                     QStringLiteral("--enable-logging=stderr"), QStringLiteral("--v=0"),
                     QStringLiteral("--virtual-time-budget=%1").arg(budgetMs)};
    if (::geteuid() == 0) {
      // The browser's sandbox does not start as root; a user keeps it.
      args << QStringLiteral("--no-sandbox");
    }
    if (screenshot.isEmpty()) {
      args << QStringLiteral("--dump-dom");
    } else {
      QFile::remove(screenshot);
      args << QStringLiteral("--screenshot=") + screenshot
           << QStringLiteral("--window-size=760,1180");
    }
    args << url(page);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
      env.insert(QLatin1String(name), profile.path());
    }
    p.setProcessEnvironment(env);
    p.start(browser_, args);
    // Generous: at a load average of three times the cores a start takes long.
    const bool ended = p.waitForFinished(180000);
    if (!ended) {
      p.kill();
      p.waitForFinished();
    }
    *out = QString::fromUtf8(p.readAllStandardOutput());
    const QString err = QString::fromUtf8(p.readAllStandardError());
    console_.clear();
    for (const QString &l : err.split(QLatin1Char('\n'))) {
      if (l.contains(QLatin1String(":CONSOLE"))) {
        console_ += l + QLatin1Char('\n');
      }
    }
    if (screenshot.isEmpty() ? out->contains(QLatin1String("</html>"))
                             : QFileInfo(screenshot).size() > 0) {
      return true;
    }
    *problem = (ended ? QStringLiteral("exit %1%2")
                            .arg(p.exitCode())
                            .arg(p.exitStatus() == QProcess::CrashExit ? QStringLiteral(", crashed")
                                                                       : QString())
                      : QStringLiteral("no end within 180 s")) +
               QStringLiteral(": ") + err.right(1500);
    return false;
  }

  QString browser_;
  QProcess server_;
  int port_ = 0;
  bool plainHttp_ = false;
  bool scriptsOff_ = false;
  mutable QString console_;
};

// A browser driven as a visitor drives it: tabs opened on addresses of the
// site, fields focused and typed into, keys pressed as the keyboard presses
// them, and what a tab shows read back. It speaks Chromium's DevTools
// protocol over the pipe that the browser reads on its descriptor 3 and
// writes on 4 (JSON messages, each ended by a NUL).
class BrowserDriver {
public:
  explicit BrowserDriver(const BrowserSite &site) : site_(site), profile_(profileTemplate()) {
    const QString browser = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (browser.isEmpty() || !site.ready()) {
      return;
    }
    int toBrowser[2], fromBrowser[2];
    if (::pipe(toBrowser) != 0 || ::pipe(fromBrowser) != 0) {
      return;
    }
    // Above 4, so that putting them at 3 and 4 in the browser moves them
    // rather than leaving one where it is, closed when the browser starts.
    const auto high = [](int fd) {
      const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
      ::close(fd);
      return moved;
    };
    const int browserIn = high(toBrowser[0]);
    const int browserOut = high(fromBrowser[1]);
    write_ = high(toBrowser[1]);
    read_ = high(fromBrowser[0]);
    QStringList args{QStringLiteral("--headless"),
                     QStringLiteral("--disable-gpu"),
                     QStringLiteral("--no-first-run"),
                     QStringLiteral("--disable-dev-shm-usage"),
                     QStringLiteral("--disable-extensions"),
                     QStringLiteral("--disable-background-networking"),
                     QStringLiteral("--user-data-dir=") + profile_.path(),
                     QStringLiteral("--host-resolver-rules=MAP shop.test 127.0.0.1, MAP * "
                                    "~NOTFOUND, EXCLUDE 127.0.0.1"),
                     QStringLiteral("--remote-debugging-pipe")};
    if (::geteuid() == 0) {
      args << QStringLiteral("--no-sandbox");
    }
    args << QStringLiteral("about:blank");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
      env.insert(QLatin1String(name), profile_.path());
    }
    process_.setProcessEnvironment(env);
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setStandardErrorFile(QProcess::nullDevice());
    process_.setChildProcessModifier([browserIn, browserOut]() {
      ::dup2(browserIn, 3);
      ::dup2(browserOut, 4);
    });
    process_.start(browser, args);
    ::close(browserIn);
    ::close(browserOut);
    if (!process_.waitForStarted(60000)) {
      return;
    }
    // Answers once the browser has started (slowly on a loaded machine).
    started_ = !call(QStringLiteral("Target.getTargets"), {}, QString(), 120000).isEmpty();
  }
  ~BrowserDriver() {
    // Asked to end, the browser ends its helper processes with it, before
    // its profile goes.
    if (started_) {
      call(QStringLiteral("Browser.close"), {}, QString(), 10000);
      process_.waitForFinished(30000);
    }
    if (write_ >= 0) {
      ::close(write_);
    }
    if (read_ >= 0) {
      ::close(read_);
    }
    process_.kill();
    process_.waitForFinished();
  }
  bool ready() const { return started_; }

  // A new tab (with its own storage, as a bookmark or a link opened in a
  // new tab has) on a page of the site; the tab's session.
  QString openTab(const QString &page) {
    const QJsonObject target =
        call(QStringLiteral("Target.createTarget"), {{QStringLiteral("url"), site_.url(page)}});
    const QJsonObject attached =
        call(QStringLiteral("Target.attachToTarget"),
             {{QStringLiteral("targetId"), target.value(QStringLiteral("targetId"))},
              {QStringLiteral("flatten"), true}});
    const QString tab = attached.value(QStringLiteral("sessionId")).toString();
    // A headless tab has no window focus of its own: without it a page
    // neither keeps the focus in a field nor gets its keys.
    call(QStringLiteral("Emulation.setFocusEmulationEnabled"), {{QStringLiteral("enabled"), true}},
         tab);
    return tab;
  }

  // The tab's window this many pixels wide; narrower than 640, as a phone
  // (which lays the page out at the width its viewport element asks).
  void setWidth(const QString &tab, int width) {
    call(QStringLiteral("Emulation.setDeviceMetricsOverride"),
         {{QStringLiteral("width"), width},
          {QStringLiteral("height"), 800},
          {QStringLiteral("deviceScaleFactor"), 1},
          {QStringLiteral("mobile"), width < 640}},
         tab);
  }

  // The value of a script in the tab's page as it is now; undefined while
  // the tab is between pages or the script fails.
  QJsonValue eval(const QString &tab, const QString &script) {
    const QJsonObject r = call(
        QStringLiteral("Runtime.evaluate"),
        {{QStringLiteral("expression"), script}, {QStringLiteral("returnByValue"), true}}, tab);
    if (r.contains(QStringLiteral("exceptionDetails"))) {
      return QJsonValue(QJsonValue::Undefined);
    }
    return r.value(QStringLiteral("result")).toObject().value(QStringLiteral("value"));
  }

  // Waits until the condition holds in the tab, which may go from page to
  // page meanwhile.
  bool waitUntil(const QString &tab, const QString &condition, int ms = 120000) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
      if (eval(tab, QStringLiteral("!!(") + condition + QLatin1Char(')')).toBool()) {
        return true;
      }
      QThread::msleep(100);
    }
    return false;
  }

  // Text typed into the field that has the focus, as a keyboard types it.
  void type(const QString &tab, const QString &text) {
    for (const QChar c : text) {
      const QString key(c);
      call(QStringLiteral("Input.dispatchKeyEvent"),
           {{QStringLiteral("type"), QStringLiteral("keyDown")},
            {QStringLiteral("key"), key},
            {QStringLiteral("text"), key},
            {QStringLiteral("unmodifiedText"), key}},
           tab);
      call(QStringLiteral("Input.dispatchKeyEvent"),
           {{QStringLiteral("type"), QStringLiteral("keyUp")}, {QStringLiteral("key"), key}}, tab);
    }
  }

  // Text put into the field that has the focus at once, as a paste or a
  // word from an input method puts it.
  void insertText(const QString &tab, const QString &text) {
    call(QStringLiteral("Input.insertText"), {{QStringLiteral("text"), text}}, tab);
  }

  // The Enter key pressed and let go.
  void pressEnter(const QString &tab) {
    const QJsonObject enter{{QStringLiteral("key"), QStringLiteral("Enter")},
                            {QStringLiteral("code"), QStringLiteral("Enter")},
                            {QStringLiteral("windowsVirtualKeyCode"), 13},
                            {QStringLiteral("nativeVirtualKeyCode"), 13}};
    QJsonObject down = enter, up = enter;
    down.insert(QStringLiteral("type"), QStringLiteral("keyDown"));
    down.insert(QStringLiteral("text"), QStringLiteral("\r"));
    down.insert(QStringLiteral("unmodifiedText"), QStringLiteral("\r"));
    up.insert(QStringLiteral("type"), QStringLiteral("keyUp"));
    call(QStringLiteral("Input.dispatchKeyEvent"), down, tab);
    call(QStringLiteral("Input.dispatchKeyEvent"), up, tab);
  }

private:
  static QString profileTemplate() {
    return QDir(mdrtest::scratchDir()).filePath(QStringLiteral("chromium-XXXXXX"));
  }

  // One command and its result; empty when it failed or got no answer.
  QJsonObject call(const QString &method, const QJsonObject &params,
                   const QString &session = QString(), int ms = 60000) {
    if (write_ < 0 || read_ < 0) {
      return {};
    }
    QJsonObject message{{QStringLiteral("id"), ++id_},
                        {QStringLiteral("method"), method},
                        {QStringLiteral("params"), params}};
    if (!session.isEmpty()) {
      message.insert(QStringLiteral("sessionId"), session);
    }
    const QByteArray out = QJsonDocument(message).toJson(QJsonDocument::Compact) + '\0';
    for (qsizetype done = 0; done < out.size();) {
      const ssize_t n = ::write(write_, out.constData() + done, size_t(out.size() - done));
      if (n <= 0) {
        return {};
      }
      done += n;
    }
    QElapsedTimer t;
    t.start();
    for (;;) {
      // The browser's own messages (events) in between are passed over.
      for (qsizetype end; (end = buffer_.indexOf('\0')) >= 0;) {
        const QJsonObject reply = QJsonDocument::fromJson(buffer_.left(end)).object();
        buffer_.remove(0, end + 1);
        if (reply.value(QStringLiteral("id")).toInt() == id_) {
          return reply.value(QStringLiteral("result")).toObject();
        }
      }
      const qint64 left = ms - t.elapsed();
      if (left <= 0) {
        return {};
      }
      pollfd p{read_, POLLIN, 0};
      if (::poll(&p, 1, int(left)) <= 0) {
        return {};
      }
      char chunk[65536];
      const ssize_t n = ::read(read_, chunk, sizeof chunk);
      if (n <= 0) {
        return {};
      }
      buffer_.append(chunk, n);
    }
  }

  const BrowserSite &site_;
  QTemporaryDir profile_;
  QProcess process_;
  int write_ = -1, read_ = -1, id_ = 0;
  QByteArray buffer_;
  bool started_ = false;
};

inline QByteArray readBytes(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

inline void writeBytes(const QString &path, const QByteArray &bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// Every file of a folder (not below it) with its bytes.
inline QMap<QString, QByteArray> snapshot(const QString &folder) {
  QMap<QString, QByteArray> out;
  for (const QString &n : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
    out.insert(n, readBytes(QDir(folder).filePath(n)));
  }
  return out;
}

// A TCP relay to a peer that breaks its connections off once the client has
// sent so much, and takes no connection after that: a server that goes away
// in the middle of an upload. It runs as a process of its own: the transfer
// library waits for some answers without yielding to this program's events.
class CuttingRelay {
public:
  CuttingRelay(const QString &targetPort, const QStringList &when) {
    // Debian's own interpreter, as the peers use: a python3 found first on
    // PATH may be another one, slow to start.
    relay_.start(
        QStringLiteral("/usr/bin/python3"),
        QStringList{QStringLiteral(MDR_SOURCE_DIR "/tests/website/cut_relay.py"), targetPort} +
            when);
    // Its port line can take a while on a loaded machine.
    if (relay_.waitForReadyRead(60000)) {
      port_ = quint16(relay_.readLine().trimmed().toUInt());
    }
  }
  ~CuttingRelay() {
    relay_.kill();
    relay_.waitForFinished();
  }
  quint16 port() const { return port_; }
  bool cut() {
    relay_.waitForFinished(5000);
    return relay_.readAllStandardOutput().contains("cut");
  }

private:
  QProcess relay_;
  quint16 port_ = 0;
};

// The installed templates, read by every run (the run never writes there):
// the build's installation folder, which has the pages' script library the
// build bundles beside the templates of the source tree.
const char *const kInstallation = MDR_BUILD_DIR "/share/mendora/";

} // namespace

class WebSiteTest : public QObject {
protected:
  // The rows of a test run in each language of the site: its column
  // "language" holds the language code (empty: English).
  static void languageRows() {
    QTest::addColumn<QString>("language");
    QTest::newRow("English") << QString();
    QTest::newRow("French") << QStringLiteral("F");
    QTest::newRow("Spanish") << QStringLiteral("S");
  }
  // For a class that starts a browser in its rows, made before its first
  // row. Qt Test's watchdog (five minutes a row) can count several rows as
  // one when its thread gets no processor between the end of one row and
  // the start of the next, as on a loaded machine; then a class longer than
  // that in all ends in "Test function timed out". Each wait of a row has a
  // bound of its own, and the ctest time-out ends a hang.
  static void allowLongRows() {
    if (qEnvironmentVariableIsEmpty("QTEST_FUNCTION_TIMEOUT")) {
      qputenv("QTEST_FUNCTION_TIMEOUT", "2400000");
    }
  }

  apptest::BackendShop shop_;

  void option(const QString &name, const QString &value) {
    mod35Scheduler::SaveQueueProcessOption(mdrapp::ptWebSite, name, rt::Variant(value));
  }

  QString workFolder() const { return gMDRFileFolders().TempRoot() + QStringLiteral("WebFiles/"); }

  // Every entry of a data file opened with the candidates: the golden text.
  QString readBack(const QString &path, const QList<Candidate> &all,
                   QHash<QString, webpublish::DerivedKey> &keys) {
    QByteArray raw;
    const QString text = readUtf16(path, &raw);
    if (text.isEmpty() || !text.endsWith(QStringLiteral("\r\n"))) {
      return QStringLiteral("not a UTF-16 file with CR LF line ends\n");
    }
    QStringList lines = text.split(QStringLiteral("\r\n"));
    lines.removeLast();
    QString out;
    if (lines.value(0) != QStringLiteral("r=new Array(); n=new Array(); d=new Array();")) {
      out += QStringLiteral("bad first line\n");
    }
    static const QRegularExpression params(
        QStringLiteral("^w=\\{v:1,s:\"([0-9a-f]{32})\",c:(\\d+)\\};$"));
    const auto pm = params.match(lines.value(1));
    if (!pm.hasMatch()) {
      return out + QStringLiteral("bad parameters line\n");
    }
    const QString salt = pm.captured(1);
    const int iterations = pm.captured(2).toInt();
    out += QStringLiteral("iterations %1, %2 entries\n").arg(iterations).arg(lines.size() - 2);
    static const QRegularExpression entry(
        QStringLiteral("^r\\[(\\d+)\\]=\"([0-9a-f]{32})\";n\\[\\1\\]=\"([0-9a-f]{24})\";d\\[\\1\\]="
                       "\"([A-Za-z0-9+/=]+)\";$"));
    QStringList opened;
    QString previousTag;
    for (int i = 2; i < lines.size(); ++i) {
      const auto m = entry.match(lines[i]);
      if (!m.hasMatch() || m.captured(1).toInt() != i - 2) {
        out += QStringLiteral("bad entry line %1\n").arg(i + 1);
        continue;
      }
      if (m.captured(2) < previousTag) {
        out += QStringLiteral("entries not sorted by tag\n");
      }
      previousTag = m.captured(2);
      const webpublish::SealedEntry e{m.captured(2), m.captured(3), m.captured(4)};
      bool found = false;
      for (const Candidate &c : all) {
        if (c.iterations != iterations) {
          continue;
        }
        const QString id = salt + QString::number(iterations) + c.text;
        if (!keys.contains(id)) {
          keys.insert(id, webpublish::KeysOfMaster(webpublish::DeriveMaster(
                              c.text, QByteArray::fromHex(salt.toLatin1()), iterations)));
        }
        bool ok = false;
        const QString record = webpublish::Open(keys.value(id), e, &ok);
        if (ok) {
          opened << c.text + QStringLiteral(" => ") +
                        QString(record).replace(QLatin1Char('\n'), QStringLiteral(" / "));
          found = true;
          break;
        }
      }
      if (!found) {
        opened << QStringLiteral("(an entry no candidate opens)");
      }
    }
    opened.sort();
    return out + opened.join(QLatin1Char('\n')) +
           (opened.isEmpty() ? QString() : QStringLiteral("\n"));
  }

  QString golden(bool extended) {
    const QList<Candidate> all = candidates();
    QHash<QString, webpublish::DerivedKey> keys;
    QString out;
    QStringList names;
    for (int k = 0; k < 10; ++k) {
      names << QStringLiteral("mdrd%1.js").arg(k);
    }
    for (int k = 0; k < (extended ? 20 : 10); ++k) {
      names << QStringLiteral("mdrx%1.js").arg(k);
    }
    names << QStringLiteral("mdrm.js");
    for (const QString &n : names) {
      out += QStringLiteral("== ") + n + QLatin1Char('\n') + readBack(workFolder() + n, all, keys);
    }
    return out;
  }

  void compareGolden(const QString &actual, const QString &name) {
    const QString path = QStringLiteral(MDR_WEBSITE_GOLDEN "/") + name;
    if (qEnvironmentVariableIsSet("MDR_UPDATE_GOLDEN")) {
      QFile f(path);
      f.open(QIODevice::WriteOnly);
      f.write(actual.toUtf8());
    }
    QFile f(path);
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(path));
    const QString expected = QString::fromUtf8(f.readAll());
    if (actual == expected) {
      return;
    }
    // The difference as a unified diff of the golden file and what was made.
    const QString made = QDir(mdrtest::scratchDir()).filePath(name);
    writeBytes(made, actual.toUtf8());
    QProcess diff;
    diff.start(QStringLiteral("diff"), {QStringLiteral("-u"), path, made});
    diff.waitForFinished();
    QFAIL(qPrintable(QString::fromUtf8(diff.readAllStandardOutput()) +
                     QStringLiteral("\n%1 differs from %2 (above: the differences; after a "
                                    "deliberate change run again with MDR_UPDATE_GOLDEN=1)")
                         .arg(made, path)));
  }

  QStringList workFiles() const {
    return QDir(workFolder()).entryList({QStringLiteral("mdr*")}, QDir::Files, QDir::Name);
  }

  static QString templates() {
    return QString::fromLatin1(kInstallation) +
           QStringLiteral("Templates/Web/Repair Status Lookup/");
  }

  // The style sheets and pictures that a publication puts beside the pages,
  // copied into the work folder: the pages there as a visitor sees them.
  void copyStaticFiles() {
    for (const char *name :
         {"mdrstyles.css", "printstyles.css", "ul.gif", "ur.gif", "bl.gif", "br.gif"}) {
      QFile::copy(templates() + QLatin1String(name), workFolder() + QLatin1String(name));
    }
  }

  static void installationSetting(const char *name, const QString &value) {
    gMDRRegistry().SaveSharedXMLValue(QStringLiteral("RadavodAriradi\\") + QLatin1String(name),
                                      rt::Variant(value));
  }

  // Sets the run (and the options of a whole run) up for a destination kind
  // and gives the local folder where its files land; empty when the kind's
  // peer is not running. A port other than 0 is the port to reach the peer
  // by (a relay's).
  // Why target(kind, ...) found no destination: the peer is not running, or
  // the SFTP peer has no password log-in (the peers' own reason).
  static QString missingPeer(const QString &kind) {
    if (kind == QLatin1String("proftpd")) {
      return QStringLiteral("no ProFTPD peer: ") + mdrtest::peerEnv("MDR_PEER_PROFTPD_NONE");
    }
    if (kind != QLatin1String("folder") && kind != QLatin1String("ftp") &&
        !mdrtest::peerEnv("MDR_PEER_SFTP_PORT").isEmpty() &&
        mdrtest::peerEnv("MDR_PEER_SFTP_PASSWORD").isEmpty()) {
      return mdrtest::peerEnv("MDR_PEER_SFTP_NO_PASSWORD");
    }
    return QStringLiteral(
        "the peer of this destination is not running (start scripts/peers-start)");
  }

  QString target(const QString &kind, WebSiteRun &run, quint16 port = 0) {
    if (kind == QLatin1String("folder")) {
      // Another file system than the work folder's when the machine has one.
      QString base = QStringLiteral("/dev/shm");
      if (!QFileInfo(base).isDir() || !QFileInfo(base).isWritable() ||
          QStorageInfo(base).device() == QStorageInfo(workFolder()).device()) {
        base = mdrtest::scratchDir();
      }
      const QString dest =
          base + QStringLiteral("/mdrsite-%1/").arg(QCoreApplication::applicationPid());
      QDir(dest).removeRecursively();
      QDir().mkpath(dest);
      gWebDestinationType = wsFolder;
      run.DestinationFolder = dest;
      option(QStringLiteral("DestinationType"), QStringLiteral("1"));
      option(QStringLiteral("DestinationDiskFolder"), dest);
      return dest;
    }
    // "ftp" is the Python peer, "proftpd" the real server whose listings
    // hide dot files; its site lies in its "slow" folder, where uploads
    // take their time.
    if (kind == QLatin1String("ftp") || kind == QLatin1String("proftpd")) {
      const bool real = kind == QLatin1String("proftpd");
      const auto peer = [real](const char *python, const char *proftpd) {
        return mdrtest::peerEnv(real ? proftpd : python);
      };
      const QString ftpPort = peer("MDR_PEER_FTP_PORT", "MDR_PEER_PROFTPD_PORT");
      if (ftpPort.isEmpty()) {
        return QString();
      }
      const QString folder =
          real ? QStringLiteral("slow/web/status") : QStringLiteral("web/status");
      const QString top = peer("MDR_PEER_FTP_ROOT", "MDR_PEER_PROFTPD_ROOT") + QLatin1Char('/');
      const QString root = top + folder + QLatin1Char('/');
      QDir().mkpath(root);
      if (real) {
        // The server's own user writes there.
        for (const QString &d : {top + QStringLiteral("slow/web"), root}) {
          QFile::setPermissions(d, QFileDevice::Permissions(0x7777));
        }
      }
      const QString server =
          QStringLiteral("127.0.0.1:") + (port ? QString::number(port) : ftpPort);
      gWebDestinationType = wsFtpServer;
      run.DestinationFTPServer = server;
      option(QStringLiteral("DestinationType"), QStringLiteral("2"));
      option(QStringLiteral("DestinationFTPServer"), server);
      option(QStringLiteral("DestinationFTPUserID"),
             peer("MDR_PEER_FTP_USER", "MDR_PEER_PROFTPD_USER"));
      option(QStringLiteral("DestinationFTPPassword"),
             gEncryptionLegacy().EncryptPassword(
                 peer("MDR_PEER_FTP_PASSWORD", "MDR_PEER_PROFTPD_PASSWORD")));
      option(QStringLiteral("DestinationFTPFolder"),
             QString(folder).replace(QLatin1Char('/'), QLatin1Char('\\')));
      return root;
    }
    const QString sftpPort = mdrtest::peerEnv("MDR_PEER_SFTP_PORT");
    const QString password = mdrtest::peerEnv("MDR_PEER_SFTP_PASSWORD");
    if (sftpPort.isEmpty() || password.isEmpty()) {
      return QString();
    }
    const QString used = port ? QString::number(port) : sftpPort;
    gWebDestinationType = wsHostedService;
    option(QStringLiteral("DestinationType"), QStringLiteral("0"));
    gRSFTPServer = QStringLiteral("127.0.0.1:") + used;
    gRSHTTPServer = QStringLiteral("status.example");
    gRSUserName = mdrtest::peerEnv("MDR_PEER_SFTP_USER");
    gRSRoot = QStringLiteral("sites/");
    gHostedAccountNumber = 7;
    gMDRRegistrySettings().setRepairStatusWebSiteFTPPassword(QStringLiteral(" ") + password);
    const QString home = mdrtest::peerEnv("MDR_PEER_SFTP_ROOT");
    const QString root = home + QStringLiteral("/sites/r00007/");
    QDir().mkpath(root);
    // The server's account writes there.
    for (const QString &d : {home + QStringLiteral("/sites"), root}) {
      QFile::setPermissions(d, QFileDevice::Permissions(0x7777));
    }
    // The host key is known for the port the program connects to, unless
    // the kind says otherwise.
    const QStringList key =
        QString::fromLatin1(readBytes(mdrtest::peerEnv("MDR_PEER_SFTP_HOST_KEY_PUB")))
            .split(QLatin1Char(' '));
    const QString knownHosts = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
                               QStringLiteral("/sftp_known_hosts");
    writeBytes(knownHosts, kind == QLatin1String("sftp, unknown host key")
                               ? QByteArray()
                               : (QStringLiteral("[127.0.0.1]:%1 %2 %3\n")
                                      .arg(used, key.value(0), key.value(1).trimmed()))
                                     .toLatin1());
    return root;
  }

  // A small site in the work folder, each file with bytes a careless copy
  // would change (CR LF, NUL, high bytes), and the installed static files.
  WebSiteRun fixtureSite() {
    WebSiteRun run;
    run.WebWorkFolder = workFolder();
    for (const char *name : {"My_Logo.png", "mdrd0.js", "mdrx7.js", "mdrf.js", "mdr0search.htm",
                             "mdrsearch.htm", "index.shtml", "main.js", "v3.js"}) {
      QByteArray bytes = QByteArray(name) + "\r\n";
      for (int i = 0; i < 30000; ++i) {
        bytes += char((i * 7 + bytes.size()) % 256);
      }
      writeBytes(run.WebWorkFolder + QLatin1String(name), bytes);
      run.WebFileList << run.WebWorkFolder + QLatin1String(name);
    }
    for (const char *name :
         {"mdrstyles.css", "printstyles.css", "bl.gif", "br.gif", "md5.js", "ul.gif", "ur.gif"}) {
      run.TemplateFileList << templates() + QLatin1String(name);
    }
    return run;
  }

  // Opens a fresh fixture shop of the back end; the run writes into an
  // empty work folder and delivers nothing unless a test says so.
  void open(const QString &backend) {
    QVERIFY(shop_.open(backend));
    gCurrentProcessID = kProcessId;
    gCurrentProcessLogLevel = 2;
    QDir(workFolder()).removeRecursively();
    QDir().mkpath(workFolder());
    gProgramFolder = QString::fromLatin1(kInstallation);
    buildShop();
    option(QStringLiteral("DestinationType"), QStringLiteral("7"));
  }

  // For a class that publishes the fixture site in a language: a fixed
  // clock, the zone UTC (one without daylight time has no name, so no
  // machine's zone shows in the footer), the American month names of the
  // machine, and an installation of the class's own, whose static data
  // (the translations) is made from the installation's content files.
  QByteArray zone_;
  QList<QPair<QString, QString>> options_; // of the web-site process, for one row
  void startLanguageSites() {
    startClock();
    zone_ = qgetenv("TZ");
    qputenv("TZ", "UTC");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    qputenv("MDR_INSTALL_DIR", (mdrtest::scratchDir() + QStringLiteral("/install")).toLocal8Bit());
  }
  void stopLanguageSites() {
    stopClock();
    QLocale::setDefault(QLocale::system());
    qunsetenv("MDR_INSTALL_DIR");
    if (zone_.isEmpty()) {
      qunsetenv("TZ");
    } else {
      qputenv("TZ", zone_);
    }
  }
  void endLanguageSite() {
    options_.clear();
    startClock();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    gLanguageCode.clear();
    gLocationEmail.clear();
    shopservices::translatePhrase = [](const QString &t) { return t; };
    shopservices::translateHTMLPhrase = [](const QString &t) { return t; };
    closeShop();
  }

  // The fixture site in a language ("" English, "F" French, "S" Spanish),
  // with the installation's translations: the shop's own names of two
  // fields, one in both languages; a status waiting for the customer's
  // answer, its caption with characters to escape; a logo. Without the
  // shop's own captions every field has its default caption; the statements
  // run before the site is published, then setUp.
  void publish(const QString &language, bool ownCaptions = true,
               const QStringList &statements = {}, const std::function<void()> &setUp = {}) {
    open(QStringLiteral("access"));
    gLanguageCode = language;
    shopservices::translatePhrase = [](const QString &t) {
      return mod35Language::TranslatePhrase(t);
    };
    shopservices::translateHTMLPhrase = [](const QString &t) {
      return mod35Language::TranslateHTMLPhrase(t);
    };
    if (ownCaptions) {
      exec(QStringLiteral("INSERT INTO CustomCaptions (CCReference,CCCaption,CCCaptionF) VALUES "
                          "('Field: Repair Orders: Serial Number','Serial Number',%1)")
               .arg(q(QStringLiteral("N° de série"))));
      exec(QStringLiteral("INSERT INTO CustomCaptions (CCReference,CCCaption) VALUES "
                          "('Field: Repair Orders: Reference 1','Your P.O.')"));
    }
    for (const QString &sql : statements) {
      exec(sql);
    }
    if (setUp) {
      setUp();
    }
    for (const auto &o : options_) {
      option(o.first, o.second);
    }
    mod35CustomCaptions::UpdateCustomCaptionsFromStaticData();
    exec(QStringLiteral("UPDATE Statuses SET StaEquivalent=4,StaPublishedCaption='Awaiting "
                        "<your> answer, O''Brien' WHERE StaNumber=1"));
    gLocationEmail = QStringLiteral("desk@shop.example");
    const QString dir = QDir(mdrtest::scratchDir()).filePath(QStringLiteral("pics"));
    QDir().mkpath(dir);
    QImage logo(180, 60, QImage::Format_RGB32);
    logo.fill(Qt::darkGreen);
    QVERIFY(logo.save(dir + QStringLiteral("/Shop Logo.png")));
    option(QStringLiteral("RepairStatusLogoPath"), dir + QStringLiteral("/Shop Logo.png"));
    QVERIFY(ProcessWebSiteRepairStatus());
  }

  void closeShop() {
    gCurrentProcessID = 0;
    gCurrentProcessLogLevel = 0;
    shop_.close();
  }

  static void startClock() {
    rt::setRegionalProvider(rt::makeFixedRegionalProvider(QStringLiteral("en-US")));
    rt::setClockProvider(
        std::make_shared<rt::FixedClock>(QDateTime(QDate(2024, 3, 5), QTime(12, 0))));
  }
  static void stopClock() {
    rt::setClockProvider(nullptr);
    rt::setRegionalProvider(nullptr);
  }
};
