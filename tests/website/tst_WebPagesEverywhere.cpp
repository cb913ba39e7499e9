// The published pages as every visitor meets them, in headless Chromium
// driven by key events: numbers typed with spaces and separators; windows
// from a phone's 360 px to a screen's 1366 px, a tablet's and a phone held
// sideways between; and axe-core's accessibility rules (WCAG 2.1 AA and
// its best practices) in each page state and language. axe-core is the
// pinned npm package's own axe.min.js, which the test
// website/accessibility_engine installs into the build folder.
#include "WebSiteFixture.h"

#include <QJsonArray>

namespace {

QString axeEngine() {
  static const QString source = QString::fromUtf8(readBytes(QStringLiteral(MDR_AXE_ENGINE)));
  return source;
}

const QString kForm = QStringLiteral("document.readyState == 'complete' && document.frmSearch && "
                                     "document.getElementsByName('cmdCheckStatus')[0]");
const QString kWhere = QStringLiteral("location.href + '\\n' + document.body.innerHTML");

// A serial number mistyped: 40 characters with no place to break.
const QString kLongSerial = QStringLiteral("SN4C81Z9QX7724HWB0LM3KD55TEE90AF1RQ8VY6P");

} // namespace

class tst_WebPagesEverywhere : public WebSiteTest {
  Q_OBJECT

public:
  tst_WebPagesEverywhere() { allowLongRows(); }

private:
  // The site and browser that the rows of the typing table share.
  std::unique_ptr<BrowserSite> typingSite_;
  std::unique_ptr<BrowserDriver> typingBrowser_;

  // The fixture site in the language, with a customer without repairs.
  void publishFor(const QString &language) {
    publish(language, false,
            {QStringLiteral("INSERT INTO Customers (CustNo,CustName) VALUES (107,'Gail Noorders')"),
             QStringLiteral("INSERT INTO CustInternet (CustNo,CustPassword,"
                            "CustNoAutoWebSiteRepairStatus) VALUES (107,%1,0)")
                 .arg(q(gEncryptionLegacy().EncryptPassword(QStringLiteral("no-repairs #1"))))});
    copyStaticFiles();
  }

  // Goes to the page and waits until it has come to rest there (the mark
  // goes with the page left, so that going to the same address waits too).
  static bool go(BrowserDriver &b, const QString &tab, const QString &page, const QString &rest) {
    b.eval(tab, QStringLiteral("window.mdrOld = true; location.href = '%1'").arg(page));
    return b.waitUntil(tab, QStringLiteral("!window.mdrOld && location.href.indexOf('/%1') > 0 "
                                           "&& %2")
                                .arg(page.section(QLatin1Char('?'), 0, 0), rest));
  }

  // axe-core's violations on the tab's page as it stands, one line each.
  static QStringList axeViolations(BrowserDriver &b, const QString &tab, const QString &state) {
    b.eval(tab,
           axeEngine() +
               QStringLiteral(
                   ";\nwindow.mdrAxe = null; axe.run(document, { resultTypes: ['violations'] })"
                   ".then(function (r) { window.mdrAxe = JSON.stringify(r.violations.map("
                   "function (v) { return v.id + ': ' + v.nodes.slice(0, 4).map(function (n) {"
                   " return n.target.join(' ') + ' ' + n.html.slice(0, 120); }).join(' | '); }"
                   ").concat(r.passes.length < 10 ? ['axe-core checked next to nothing'] : []));"
                   " }, function (e) { window.mdrAxe = JSON.stringify(['axe did not run: ' + e]);"
                   " });"));
    if (!b.waitUntil(tab, QStringLiteral("window.mdrAxe"))) {
      return {state + QStringLiteral(": axe-core gave no answer")};
    }
    QStringList out;
    const QJsonArray found =
        QJsonDocument::fromJson(b.eval(tab, QStringLiteral("window.mdrAxe")).toString().toUtf8())
            .array();
    for (const QJsonValue &v : found) {
      out << state + QStringLiteral(": ") + v.toString();
    }
    return out;
  }

private slots:
  void initTestCase() { startLanguageSites(); }
  void cleanupTestCase() {
    typingBrowser_.reset();
    typingSite_.reset();
    endLanguageSite();
    stopLanguageSites();
  }
  void cleanup() {
    if (!typingSite_) {
      endLanguageSite();
    }
  }

  // The look-up forms and the list fit the window at every width, in every
  // language: the forms, a repair found, a mistyped serial number that
  // found nothing, the list of a customer's repairs with its "more info"
  // links and its button in the window; the list keeps its columns where
  // they fit.
  void pagesFitEveryWidth_data() { languageRows(); }
  void pagesFitEveryWidth() {
    QFETCH(QString, language);
    publishFor(language);
    BrowserSite site(workFolder());
    BrowserDriver browser(site);
    if (!browser.ready()) {
      QSKIP("chromium or python3 not installed");
    }
    const QString tab = browser.openTab(QStringLiteral("mdrmultisearch.htm"));
    QVERIFY(browser.waitUntil(tab, kForm));
    // The list's key stays in the tab for its later visits.
    browser.eval(tab, QStringLiteral("document.frmSearch.txtCustNo.value = '101';"
                                     " document.frmSearch.txtPassword.value = 'sesame1';"
                                     " document.getElementsByName('cmdCheckStatus')[0].click()"));
    const QString rows = QStringLiteral("document.querySelector('#multiTable[data-done=rows]')");
    QVERIFY2(browser.waitUntil(tab, rows), qPrintable(browser.eval(tab, kWhere).toString()));
    const QString inWindow = QStringLiteral(
        "Array.prototype.filter.call(document.querySelectorAll('%1'), function (e) {"
        " var r = e.getBoundingClientRect(); return r.left < 0 || r.right > innerWidth || "
        "r.width == 0; }).length == 0");
    QStringList problems;
    for (const int width : {360, 648, 700, 740, 768, 800, 844, 912, 1100, 1366}) {
      browser.setWidth(tab, width);
      const struct {
        const char *what, *page;
        QString rest;
      } pages[] = {
          {"the look-up form", "mdrsearch.htm", kForm},
          {"the look-up of all repairs", "mdrmultisearch.htm", kForm},
          {"a repair found", "mdr4search.htm?00001234??AB12C",
           QStringLiteral("document.querySelector('[data-done=match]')")},
          {"a mistyped serial number", "",
           QStringLiteral("document.querySelector('[data-done=nomatch]')")},
          {"the list of all repairs", "mdrmulti.htm?0000101", rows},
      };
      for (const auto &p : pages) {
        const QString page =
            *p.page ? QLatin1String(p.page)
                    : QStringLiteral("mdr4search.htm?00001234?") + kLongSerial + QLatin1Char('?');
        if (!go(browser, tab, page, p.rest)) {
          problems << QStringLiteral("%1 at %2 px did not come: %3")
                          .arg(QLatin1String(p.what))
                          .arg(width)
                          .arg(browser.eval(tab, kWhere).toString().left(3000));
          continue;
        }
        const int used =
            browser.eval(tab, QStringLiteral("document.documentElement.scrollWidth")).toInt();
        if (used > width) {
          problems << QStringLiteral("%1 is %2 px wide in a window of %3 px")
                          .arg(QLatin1String(p.what))
                          .arg(used)
                          .arg(width);
        }
      }
      // On the list's page now.
      if (!browser.eval(tab, inWindow.arg(QStringLiteral(".moreInfo a, button"))).toBool()) {
        problems << QStringLiteral("a \"more info\" link or the button of the list is outside "
                                   "the window of %1 px")
                        .arg(width);
      }
      if (width >= 1100 &&
          browser.eval(tab, QStringLiteral("document.querySelector('#multiTable tr.heading')"
                                           ".getBoundingClientRect().height"))
                  .toDouble() <= 0) {
        problems << QStringLiteral("the list has no column headings at %1 px").arg(width);
      }
    }
    // Each on a line of its own: a failure's message is cut short.
    for (const QString &p : problems) {
      qWarning("%s", qPrintable(p));
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
  }

  // axe-core finds nothing on any page state in any language, on a screen
  // and on a phone: the look-up forms, their refusals, a repair found and
  // one not found, a look-up that could not search, the list and its
  // messages, the extended look-up and its result.
  void pagesPassAccessibilityRules_data() { languageRows(); }
  void pagesPassAccessibilityRules() {
    QFETCH(QString, language);
    publishFor(language);
    BrowserSite site(workFolder());
    BrowserDriver browser(site);
    if (!browser.ready()) {
      QSKIP("chromium or python3 not installed");
    }
    if (!QFile::exists(QStringLiteral(MDR_AXE_ENGINE))) {
      QSKIP("axe-core is not installed: the test website/accessibility_engine says why");
    }
    QVERIFY2(axeEngine().size() > 100000, MDR_AXE_ENGINE " is cut short");
    const QString alerted = QStringLiteral("window.alert = function (m) { window.mdrAlert = m; };");
    const QString click = QStringLiteral("document.getElementsByName('%1')[0].click();");
    const QString done = QStringLiteral("document.querySelector('[data-done=%1]')");
    const auto multi = [&](const QString &customer, const QString &password) {
      return QStringLiteral("document.frmSearch.txtCustNo.value = '%1';"
                            " document.frmSearch.txtPassword.value = '%2';")
                 .arg(customer, password) +
             click.arg(QLatin1String("cmdCheckStatus"));
    };
    struct State {
      QString what, page, act, rest;
    };
    const QList<State> states = {
        {QStringLiteral("look-up form"), QStringLiteral("mdrsearch.htm"), QString(), kForm},
        {QStringLiteral("look-up form after too few identifiers"), QStringLiteral("mdrsearch.htm"),
         alerted + QStringLiteral("document.frmSearch.txtRONo.value = '1234';") +
             click.arg(QLatin1String("cmdCheckStatus")),
         QStringLiteral("window.mdrAlert")},
        {QStringLiteral("look-up form after an order number that is no number"),
         QStringLiteral("mdrsearch.htm"),
         alerted +
             QStringLiteral("document.frmSearch.txtRONo.value = '12x';"
                            " document.frmSearch.txtRefNo.value = 'AB12C';") +
             click.arg(QLatin1String("cmdCheckStatus")),
         QStringLiteral("window.mdrAlert")},
        {QStringLiteral("repair found, its estimate to answer"),
         QStringLiteral("mdr4search.htm?00001234??AB12C"), QString(),
         done.arg(QLatin1String("match")) +
             QStringLiteral(" && document.getElementsByName('cmdApprove')[0]")},
        {QStringLiteral("repair found by reference and serial number"),
         QStringLiteral("mdrsearch7.htm??SN001?AB12C"), QString(),
         done.arg(QLatin1String("match"))},
        {QStringLiteral("no matching repair"),
         QStringLiteral("mdr4search.htm?00001234?") + kLongSerial + QLatin1Char('?'), QString(),
         done.arg(QLatin1String("nomatch"))},
        {QStringLiteral("look-up that could not search"),
         QStringLiteral("mdr3search.htm?00001233??AB12C"), QString(),
         done.arg(QLatin1String("error"))},
        {QStringLiteral("look-up of all repairs"), QStringLiteral("mdrmultisearch.htm"), QString(),
         kForm},
        {QStringLiteral("look-up of all repairs without a password"),
         QStringLiteral("mdrmultisearch.htm"), alerted + multi(QStringLiteral("101"), QString()),
         QStringLiteral("window.mdrAlert")},
        {QStringLiteral("list of all repairs"), QStringLiteral("mdrmultisearch.htm"),
         multi(QStringLiteral("101"), QStringLiteral("sesame1")),
         QStringLiteral("location.pathname == '/mdrmulti.htm' && ") +
             done.arg(QLatin1String("rows"))},
        {QStringLiteral("list, a repair a page"), QStringLiteral("mdrmulti.htm?0000101??0?1"),
         QString(), done.arg(QLatin1String("rows"))},
        {QStringLiteral("list beyond its last repair"), QStringLiteral("mdrmulti.htm?0000101??9?2"),
         QString(), done.arg(QLatin1String("nomore"))},
        {QStringLiteral("list of a customer without repairs"), QStringLiteral("mdrmultisearch.htm"),
         multi(QStringLiteral("107"), QStringLiteral("no-repairs #1")),
         QStringLiteral("location.pathname == '/mdrmulti.htm' && ") +
             done.arg(QLatin1String("none"))},
        {QStringLiteral("list after a wrong password"), QStringLiteral("mdrmultisearch.htm"),
         multi(QStringLiteral("101"), QStringLiteral("wrong")),
         QStringLiteral("location.pathname == '/mdrmulti.htm' && ") +
             done.arg(QLatin1String("nomatch"))},
        {QStringLiteral("list opened without the look-up"), QStringLiteral("mdrmulti.htm?0000999"),
         QString(), done.arg(QLatin1String("nokey"))},
    };
    // The look-up that cannot search finds no data script.
    QVERIFY(QFile::rename(workFolder() + QStringLiteral("mdrd3.js"),
                          workFolder() + QStringLiteral("mdrd3.off")));
    QStringList problems;
    const auto walk = [&](const QList<State> &list) {
      for (const int width : {1366, 360}) {
        const QString tab = browser.openTab(QStringLiteral("mdrsearch.htm"));
        browser.setWidth(tab, width);
        for (const State &s : list) {
          const QString state = QStringLiteral("%1 at %2 px").arg(s.what).arg(width);
          if (!go(browser, tab, s.page, s.act.isEmpty() ? s.rest : kForm)) {
            problems << state + QStringLiteral(": did not come: ") +
                            browser.eval(tab, kWhere).toString().left(2000);
            continue;
          }
          if (!s.act.isEmpty()) {
            browser.eval(tab, s.act);
            if (!browser.waitUntil(tab, s.rest)) {
              problems << state + QStringLiteral(": did not come: ") +
                              browser.eval(tab, kWhere).toString().left(2000);
              continue;
            }
          }
          problems << axeViolations(browser, tab, state);
        }
      }
    };
    walk(states);
    // The extended look-up: the third reference alone, the notes shown.
    option(QStringLiteral("ExtendedReferenceLookup"), QStringLiteral("1"));
    QVERIFY(ProcessWebSiteRepairStatus());
    walk({{QStringLiteral("extended look-up form"), QStringLiteral("mdrsearch.htm"), QString(),
           kForm},
          {QStringLiteral("extended look-up, repair found by its third reference"),
           QStringLiteral("mdrsearch.htm"),
           QStringLiteral("document.frmSearch.txtRef3.value = 'R37';") +
               click.arg(QLatin1String("cmdCheckStatus")),
           done.arg(QLatin1String("match"))}});
    // Each on a line of its own: a failure's message is cut short.
    for (const QString &p : problems) {
      qWarning("%s", qPrintable(p));
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
  }

  // An order or customer number typed with spaces or separators, pasted
  // with a blank in front, or in full-width digits finds its record: what
  // the field counts, and cuts at its length, is what stays once the field
  // is cleaned.
  void numbersTypedWithSeparatorsFindTheirRecord_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QString>("other");
    QTest::addColumn<QString>("otherTyped");
    QTest::addColumn<QString>("arrives");
    const QString search = QStringLiteral("mdrsearch.htm"),
                  list = QStringLiteral("mdrmultisearch.htm");
    const QString order = QStringLiteral("/mdr5search.htm?30000035??AB12C");
    const auto row = [&](const char *name, const QString &typed, const QString &kept) {
      QTest::newRow(name) << search << QStringLiteral("txtRONo") << typed << kept
                          << QStringLiteral("txtRefNo") << QStringLiteral("ab12c") << order;
    };
    row("order number with a space", QStringLiteral("3000 0035"), QStringLiteral("3000 0035"));
    row("in groups of three", QStringLiteral("30 000 035"), QStringLiteral("30 000 035"));
    row("with dots", QStringLiteral("30.000.035"), QStringLiteral("30.000.035"));
    row("with dashes", QStringLiteral("30-000-035"), QStringLiteral("30-000-035"));
    row("pasted with a blank in front", QStringLiteral("paste: 30000035"),
        QStringLiteral(" 30000035"));
    row("pasted, too long", QStringLiteral("paste:3000 0035 77"), QStringLiteral("3000 0035"));
    row("in full-width digits", QStringLiteral("３０００　００３５"),
        QStringLiteral("３０００　００３５"));
    row("a digit more than the number has", QStringLiteral("3000 00351"),
        QStringLiteral("3000 0035"));
    QTest::newRow("reference with separators")
        << search << QStringLiteral("txtRefNo") << QStringLiteral("ab-12/c")
        << QStringLiteral("ab-12/c") << QStringLiteral("txtRONo") << QStringLiteral("3000 0035")
        << order;
    const QString rows = QStringLiteral("/mdrmulti.htm?2000002");
    for (const auto &[name, typed] :
         {std::pair{"customer number with spaces", QStringLiteral("2 000 002")},
          std::pair{"customer number with dots", QStringLiteral("2.000.002")},
          std::pair{"customer number in full-width digits", QStringLiteral("２０００００２")}}) {
      QTest::newRow(name) << list << QStringLiteral("txtCustNo") << typed << typed
                          << QStringLiteral("txtPassword") << QStringLiteral("sesame1") << rows;
    }
  }
  void numbersTypedWithSeparatorsFindTheirRecord() {
    QFETCH(QString, page);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QFETCH(QString, other);
    QFETCH(QString, otherTyped);
    QFETCH(QString, arrives);
    if (!typingSite_) {
      // An order number of eight digits, a customer number of seven.
      publish(
          QString(), false,
          {QStringLiteral("UPDATE RepairOrders SET RONo=30000035 WHERE RONo=1234"),
           QStringLiteral("UPDATE Customers SET CustNo=2000002 WHERE CustNo=101"),
           QStringLiteral("UPDATE CustInternet SET CustNo=2000002 WHERE CustNo=101"),
           QStringLiteral("UPDATE RepairOrders SET ROCustNo=2000002 WHERE ROCustNo=101"),
           QStringLiteral("UPDATE RepairOrders SET ROBillingNo=2000002 WHERE ROBillingNo=101")});
      typingSite_ = std::make_unique<BrowserSite>(workFolder());
      typingBrowser_ = std::make_unique<BrowserDriver>(*typingSite_);
    }
    BrowserDriver &browser = *typingBrowser_;
    if (!browser.ready()) {
      QSKIP("chromium or python3 not installed");
    }
    const QString tab = browser.openTab(page);
    browser.setWidth(tab, 360);
    QVERIFY(browser.waitUntil(tab, kForm));
    const QString fieldOf = QStringLiteral("document.frmSearch.%1");
    const auto enter = [&](const QString &name, const QString &text) {
      browser.eval(tab, fieldOf.arg(name) + QStringLiteral(".focus()"));
      if (text.startsWith(QLatin1String("paste:"))) {
        browser.insertText(tab, text.mid(6));
      } else {
        browser.type(tab, text);
      }
    };
    enter(field, typed);
    QCOMPARE(browser.eval(tab, fieldOf.arg(field) + QStringLiteral(".value")).toString(), kept);
    enter(other, otherTyped);
    browser.pressEnter(tab);
    QVERIFY2(browser.waitUntil(tab, QStringLiteral("location.href.indexOf('%1') > 0 && "
                                                   "document.querySelector('[data-done=match], "
                                                   "#multiTable[data-done=rows]')")
                                        .arg(arrives)),
             qPrintable(browser.eval(tab, kWhere).toString().left(3000)));
  }
};

MDR_TEST(tst_WebPagesEverywhere)
#include "tst_WebPagesEverywhere.moc"
