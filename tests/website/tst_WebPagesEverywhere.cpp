// The published pages as every visitor meets them, in headless Chromium
// driven by key events: numbers typed with spaces and separators; windows
// from a phone's 360 px to a screen's 1366 px, a tablet's and a phone held
// sideways between; and axe-core's accessibility rules (WCAG 2.1 AA and
// its best practices) in each page state and language. axe-core is the
// pinned npm package's own axe.min.js, which the test
// website/accessibility_engine installs into the build folder.
#include "WebSiteFixture.h"

#include "website/WebPhrases.h"

#include <QJsonArray>
#include <tuple>

namespace {

// The function-local static reads the engine's file on the first call and keeps the text, because
// axeViolations() sends the whole source to the browser again for each page state it checks.
QString axeEngine() {
  static const QString source = QString::fromUtf8(readBytes(QStringLiteral(MDR_AXE_ENGINE)));
  return source;
}

// A JavaScript condition for waitUntil(): the page has finished loading and has both the form
// frmSearch and its button cmdCheckStatus. Both look-up forms meet it, so it does not tell
// mdrsearch.htm from mdrmultisearch.htm; go() adds the address for that.
const QString kForm = QStringLiteral("document.readyState == 'complete' && document.frmSearch && "
                                     "document.getElementsByName('cmdCheckStatus')[0]");
// Evaluated after a wait has failed, to put the address reached and the page's content into the
// failure's message.
const QString kWhere = QStringLiteral("location.href + '\\n' + document.body.innerHTML");

// A serial number mistyped: 40 characters with no place to break.
const QString kLongSerial = QStringLiteral("SN4C81Z9QX7724HWB0LM3KD55TEE90AF1RQ8VY6P");

// Orders of customer 101 whose identifiers are as shops keep them: a file
// number of 30 characters, a VIN of 21 and an IMEI of 15 with no place to
// break; references and serial numbers with accented letters, which a
// visitor types with their accents or without them.
struct Kept {
  // The plain number, which the site pads to two widths: 1251 stands as 00001251 in the address of
  // a result page and as 0001251 in the first cell of the list.
  int no;
  const char *ref1, *serial, *ref2, *make;
  const char *plainRef1, *plainSerial; // as typed without the accents
};
const Kept kKept[] = {
    {1251, "FN20240001234567890ABCDEFGHIJK", "VF1RFB00X12345678ABCD", "356938035643809", "Peugeot",
     "FN20240001234567890ABCDEFGHIJK", "VF1RFB00X12345678ABCD"},
    {1252, "r\u00e9f. 1000/3", "\u00c9C-18", "", "Acme", "ref. 1000/3", "EC-18"},
    {1253, "A\u00f1o-\u00d15", "Fa\u00e7ade-\u00e79", "", "Ma\u00f1ana", "Ano-N5", "Facade-c9"},
    {1254, "Stra\u00dfe-\u01527", "\u00c6sir-\u00d82", "", "Acme", "Strasse-OE7", "AEsir-O2"},
};

// Handed to publish() as a callback by publishFor(), so these orders are in the sites that
// openSite() makes, but not in the site of the typing table, which calls publish() without it.
void addKeptOrders() {
  for (const Kept &k : kKept) {
    // The number 101 stands here twice, so that the orders belong to the customer whose list the
    // tests open with the password sesame1. The test of accented identifiers follows each order's
    // link from that list and reports an order that is missing there.
    Order o{k.no,
            101,
            101,
            1,
            QString::fromUtf8(k.ref1),
            QString::fromUtf8(k.ref2),
            QString(),
            QString::fromUtf8(k.serial),
            QStringLiteral("Alice Smith"),
            QString::fromUtf8(k.make),
            QStringLiteral("X6")};
    addOrder(o);
  }
}

} // namespace

class tst_WebPagesEverywhere : public WebSiteTest {
  Q_OBJECT

public:
  tst_WebPagesEverywhere() { allowLongRows(); }

private:
  // The site and browser that the rows of the typing table share.
  std::unique_ptr<BrowserSite> typingSite_;
  // Declared after the site it was built on, so that it is also destroyed before it;
  // cleanupTestCase() keeps the same order explicitly.
  std::unique_ptr<BrowserDriver> typingBrowser_;

  // The fixture site in the language, with a customer without repairs.
  void publishFor(const QString &language) {
    // Customer 107 is given a password but no orders. The accessibility test signs in with it to
    // reach the list's "none" outcome, which differs from the "nomatch" of a wrong password. The
    // password goes through the same encryption object as the column expects, then through q() to
    // be quoted for the SQL text.
    publish(language, false,
            {QStringLiteral("INSERT INTO Customers (CustNo,CustName) VALUES (107,'Gail Noorders')"),
             QStringLiteral("INSERT INTO CustInternet (CustNo,CustPassword,"
                            "CustNoAutoWebSiteRepairStatus) VALUES (107,%1,0)")
                 .arg(q(gEncryptionLegacy().EncryptPassword(QStringLiteral("no-repairs #1"))))},
            addKeptOrders);
    copyStaticFiles();
  }

  // The fixture site in the language, served, and a browser on it; false
  // where there is no browser or no server.
  bool openSite(const QString &language, std::unique_ptr<BrowserSite> &site,
                std::unique_ptr<BrowserDriver> &browser) {
    // The site is published before the server and the browser are made. The browser is built on
    // the site object, so a caller must keep the site alive longer: the tests declare the site's
    // pointer first, and the locals are then destroyed in the reverse order. The pointers are
    // filled even when the result is false, and the tests then skip.
    publishFor(language);
    site = std::make_unique<BrowserSite>(workFolder());
    browser = std::make_unique<BrowserDriver>(*site);
    return browser->ready();
  }

  // Goes to the page and waits until it has come to rest there (the mark
  // goes with the page left, so that going to the same address waits too).
  static bool go(BrowserDriver &b, const QString &tab, const QString &page, const QString &rest) {
    // Marks the window now open, then leaves it. A new page has a new window object without the
    // mark, so the mark's absence proves that the old page is gone. The page name is set between
    // single quotes in the script, so it must not contain one.
    b.eval(tab, QStringLiteral("window.mdrOld = true; location.href = '%1'").arg(page));
    return b.waitUntil(tab, QStringLiteral("!window.mdrOld && location.href.indexOf('/%1') > 0 "
                                           "&& %2")
                                .arg(page.section(QLatin1Char('?'), 0, 0), rest));
  }

  // What a test found wrong, each on a line of its own in the log (a
  // failure's message is cut short).
  static void verifyNoProblems(const QStringList &problems) {
    for (const QString &p : problems) {
      qWarning("%s", qPrintable(p));
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
  }

  // axe-core's violations on the tab's page as it stands, one line each.
  static QStringList axeViolations(BrowserDriver &b, const QString &tab, const QString &state) {
    // Loads the engine and starts it in one script; the ";\n" ends the engine's text before the
    // next statement. mdrAxe is set to null first, so that the wait cannot take an earlier answer
    // for this one. Each violation becomes one string with its rule and at most four elements,
    // their HTML cut to 120 characters. Fewer than ten rules passed counts as a problem too, so a
    // blank page cannot pass for a good one, and a rejected run is reported in the same way.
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
    // The run is asynchronous, so its answer is waited for. With no violations mdrAxe holds the
    // text "[]", which is true in JavaScript because it is not an empty string, and the wait ends
    // on it as well.
    if (!b.waitUntil(tab, QStringLiteral("window.mdrAxe"))) {
      return {state + QStringLiteral(": axe-core gave no answer")};
    }
    QStringList out;
    // The answer crosses from the browser as JSON text. Text that is no JSON array would give an
    // empty array here, and so no lines.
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
    // The browser goes before the site it was built on, and both go before the folder's site is
    // ended. In runs that never reached the typing table both pointers are null, and reset() does
    // nothing.
    typingBrowser_.reset();
    typingSite_.reset();
    endLanguageSite();
    stopLanguageSites();
  }
  void cleanup() {
    // Qt Test calls this after each row. The rows of the typing table share one published site, so
    // from the first of them on the site is kept, and cleanupTestCase() ends it. Before that, each
    // row publishes a site of its own, which ends here.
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
  // Signs in once to the list of customer 101, then visits six page states at each of eleven
  // widths, 66 visits for a language. What is wrong is collected rather than asserted on the spot,
  // so one run names each width and page that fails.
  void pagesFitEveryWidth() {
    QFETCH(QString, language);
    std::unique_ptr<BrowserSite> served;
    std::unique_ptr<BrowserDriver> driven;
    if (!openSite(language, served, driven)) {
      QSKIP("chromium or python3 not installed");
    }
    BrowserDriver &browser = *driven;
    const QString tab = browser.openTab(QStringLiteral("mdrmultisearch.htm"));
    QVERIFY(browser.waitUntil(tab, kForm));
    // The list's key stays in the tab for its later visits.
    browser.eval(tab, QStringLiteral("document.frmSearch.txtCustNo.value = '101';"
                                     " document.frmSearch.txtPassword.value = 'sesame1';"
                                     " document.getElementsByName('cmdCheckStatus')[0].click()"));
    const QString rows = QStringLiteral("document.querySelector('#multiTable[data-done=rows]')");
    QVERIFY2(browser.waitUntil(tab, rows), qPrintable(browser.eval(tab, kWhere).toString()));
    // A condition with the selector left open as %1: it counts the matching elements that stick
    // out to the left or right of the window or have no width, and wants none. Where nothing
    // matches, the count is 0 and the condition holds.
    const QString inWindow = QStringLiteral(
        "Array.prototype.filter.call(document.querySelectorAll('%1'), function (e) {"
        " var r = e.getBoundingClientRect(); return r.left < 0 || r.right > innerWidth || "
        "r.width == 0; }).length == 0");
    QStringList problems;
    for (const int width : {320, 360, 648, 700, 740, 768, 800, 844, 912, 1100, 1366}) {
      browser.setWidth(tab, width);
      // The list of all repairs has to stay the last entry, because the checks after the inner
      // loop look at the page that this loop leaves open. The digit in a result page's name is the
      // last digit of the order number: 1234 is looked up in mdr4search.htm, 1251 in
      // mdr1search.htm.
      const struct {
        const char *what, *page;
        QString rest;
      } pages[] = {
          {"the look-up form", "mdrsearch.htm", kForm},
          {"the look-up of all repairs", "mdrmultisearch.htm", kForm},
          {"a repair found", "mdr4search.htm?00001234??AB12C",
           QStringLiteral("document.querySelector('[data-done=match]')")},
          {"a repair found with a file number, a VIN and an IMEI",
           "mdr1search.htm?00001251??FN20240001234567890ABCDEFGHIJK",
           QStringLiteral("document.querySelector('[data-done=match]') && "
                          "document.getElementsByName('cmdRefuse')[0]")},
          {"a mistyped serial number", "",
           QStringLiteral("document.querySelector('[data-done=nomatch]')")},
          {"the list of all repairs", "mdrmulti.htm?0000101", rows},
      };
      for (const auto &p : pages) {
        // An empty page name stands for the one address that has to be put together at run time,
        // as it contains kLongSerial. Its 40 characters cannot wrap, which makes it the hardest
        // text for a narrow window.
        const QString page =
            *p.page ? QLatin1String(p.page)
                    : QStringLiteral("mdr4search.htm?00001234?") + kLongSerial + QLatin1Char('?');
        // The width was set before the visit, so the page is laid out for it from the start. A
        // page that did not come is reported with its content and left out of the measurements,
        // which would otherwise describe another page.
        if (!go(browser, tab, page, p.rest)) {
          problems << QStringLiteral("%1 at %2 px did not come: %3")
                          .arg(QLatin1String(p.what))
                          .arg(width)
                          .arg(browser.eval(tab, kWhere).toString().left(3000));
          continue;
        }
        // The scroll width of the root element is what the content needs sideways; when it is more
        // than the window's width, the visitor has to scroll. A page needing 412 px in a window of
        // 360 px would be reported with up to six of the elements that are wider than their
        // parents, each with its right edge and the start of its text.
        const int used =
            browser.eval(tab, QStringLiteral("document.documentElement.scrollWidth")).toInt();
        if (used > width) {
          // With the elements wider than their parents.
          problems << QStringLiteral("%1 is %2 px wide in a window of %3 px (%4)")
                          .arg(QLatin1String(p.what))
                          .arg(used)
                          .arg(width)
                          .arg(browser
                                   .eval(tab, QStringLiteral(
                                                  "Array.prototype.filter.call(document."
                                                  "querySelectorAll('body *'), function (e) { "
                                                  "return e.parentNode && e.parentNode.clientWidth "
                                                  "&& e.offsetWidth > e.parentNode.clientWidth; "
                                                  "}).slice(0, 6).map(function (e) { return "
                                                  "e.tagName + ' ' + e.className + ' ' + "
                                                  "Math.round(e.getBoundingClientRect().right) + "
                                                  "' ' + e.textContent.replace(/\\s+/g, ' ').slice(0, 40); }).join(' | ')"))
                                   .toString());
        }
        // Every button whole; every value of a repair found within the window.
        if (!browser.eval(tab, inWindow.arg(QStringLiteral("button"))).toBool() ||
            !browser.eval(tab, QStringLiteral("Array.prototype.filter.call(document."
                                              "querySelectorAll('#mdrresults b'), function (e) {"
                                              " var r = e.getBoundingClientRect(); return r.left "
                                              "< 0 || r.right > innerWidth; }).length == 0"))
                 .toBool()) {
          problems << QStringLiteral("a button or a value of %1 is outside the window of %2 px")
                          .arg(QLatin1String(p.what))
                          .arg(width);
        }
      }
      // On the list's page now.
      if (!browser.eval(tab, inWindow.arg(QStringLiteral(".moreInfo a, button"))).toBool()) {
        problems << QStringLiteral("a \"more info\" link or the button of the list is outside "
                                   "the window of %1 px")
                        .arg(width);
      }
      // A row that is not displayed has a height of 0. The headings are demanded at 1100 and 1366
      // px only; below that the list may be laid out without them.
      if (width >= 1100 &&
          browser.eval(tab, QStringLiteral("document.querySelector('#multiTable tr.heading')"
                                           ".getBoundingClientRect().height"))
                  .toDouble() <= 0) {
        problems << QStringLiteral("the list has no column headings at %1 px").arg(width);
      }
    }
    verifyNoProblems(problems);
  }

  // A reference or serial number with accented letters is found typed as
  // most people type it, without the accents, and typed with them: by the
  // two of them, and each with the order number; the list's "more info"
  // of such an order leads to it.
  void accentedIdentifiersFindTheirOrder_data() { languageRows(); }
  // Types each kept order's identifiers into the form in a phone's width, in three combinations,
  // once plain and once accented: 4 orders, 2 spellings and 3 combinations make 24 look-ups for a
  // language. It then reaches the same orders through the links of the customer's list, which
  // tests the addresses that the site itself writes.
  void accentedIdentifiersFindTheirOrder() {
    QFETCH(QString, language);
    std::unique_ptr<BrowserSite> served;
    std::unique_ptr<BrowserDriver> driven;
    if (!openSite(language, served, driven)) {
      QSKIP("chromium or python3 not installed");
    }
    BrowserDriver &browser = *driven;
    const QString tab = browser.openTab(QStringLiteral("mdrsearch.htm"));
    browser.setWidth(tab, 360);
    QVERIFY(browser.waitUntil(tab, kForm));
    // Focuses the field by script but enters the text through key events, so that the page's own
    // handling of typing takes part, as it would not if the value were set directly.
    const auto field = [&](const char *name, const QString &text) {
      browser.eval(tab, QStringLiteral("document.frmSearch.%1.focus()").arg(QLatin1String(name)));
      browser.type(tab, text);
    };
    QStringList problems;
    for (const Kept &k : kKept) {
      // Order 1251 has no accents, so its two rounds type the same text; for the others the plain
      // round is the one that needs the site to fold letters.
      for (const bool accents : {false, true}) {
        const QString ref = QString::fromUtf8(accents ? k.ref1 : k.plainRef1);
        const QString serial = QString::fromUtf8(accents ? k.serial : k.plainSerial);
        const struct {
          const char *what;
          QString ro, ref, serial;
        } typed[] = {{"reference and serial number", QString(), ref, serial},
                     {"order number and reference", QString::number(k.no), ref, QString()},
                     {"order number and serial number", QString::number(k.no), QString(), serial}};
        for (const auto &t : typed) {
          const QString what =
              QStringLiteral("order %1 by %2 typed %3 (%4, %5)")
                  .arg(k.no)
                  .arg(QLatin1String(t.what),
                       accents ? QStringLiteral("with accents") : QStringLiteral("without"),
                       t.ref, t.serial);
          // The form is loaded afresh for each combination, so that no text from the look-up
          // before stays in a field that this one leaves empty.
          if (!go(browser, tab, QStringLiteral("mdrsearch.htm"), kForm)) {
            problems << what + QStringLiteral(": the form did not come");
            continue;
          }
          field("txtRONo", t.ro);
          field("txtRefNo", t.ref);
          field("txtSerNo", t.serial);
          browser.pressEnter(tab);
          // Waits for any outcome, not for a match alone. A look-up that finds nothing is then
          // reported as "not found" with its address, and does not have to run into the time limit
          // first.
          if (!browser.waitUntil(tab, QStringLiteral("document.querySelector('[data-done]')"))) {
            problems << what + QStringLiteral(": no result came: ") +
                            browser.eval(tab, kWhere).toString().left(1500);
            continue;
          }
          // The repair found shows the reference as the shop stored it.
          const QString shown =
              browser.eval(tab, QStringLiteral("document.querySelector('[data-done=match]') ? "
                                               "document.getElementById('mdrresults').textContent "
                                               ": ''"))
                  .toString();
          // In upper case, letter by letter, as the site publishes it.
          QString stored;
          // QChar::toUpper() maps one character to one character, so the sharp s in order 1254's
          // reference stays as it is. QString::toUpper() would make "SS" of it, and the text would
          // then not match the page.
          for (const QChar c : QString::fromUtf8(k.ref1)) {
            stored += c.toUpper();
          }
          if (!shown.contains(stored)) {
            problems << what + QStringLiteral(": not found: ") +
                            browser.eval(tab, QStringLiteral("location.href")).toString();
          }
        }
      }
    }
    // From the list of the customer's repairs.
    browser.eval(tab, QStringLiteral("location.href = 'mdrmultisearch.htm'"));
    // This move does not go through go(), so nothing marks the page left. As kForm also holds on
    // mdrsearch.htm, the customer number's field is asked for as well.
    QVERIFY(browser.waitUntil(tab, kForm + QStringLiteral(" && document.frmSearch.txtCustNo")));
    browser.eval(tab, QStringLiteral("document.frmSearch.txtCustNo.value = '101';"
                                     " document.frmSearch.txtPassword.value = 'sesame1';"
                                     " document.getElementsByName('cmdCheckStatus')[0].click()"));
    const QString rows = QStringLiteral("document.querySelector('#multiTable[data-done=rows]')");
    QVERIFY2(browser.waitUntil(tab, rows), qPrintable(browser.eval(tab, kWhere).toString()));
    for (const Kept &k : kKept) {
      // A JavaScript expression for the link in the row whose first cell is exactly the order
      // number padded to seven digits, 1251 as "0001251". It is kept as text because it is used
      // twice: once to see that the link is there, and once to click it.
      const QString link = QStringLiteral(
                               "Array.prototype.filter.call(document.querySelectorAll('#multiTable "
                               "tr'), function (r) { return r.cells[0] && r.cells[0].textContent "
                               "== '%1'; })[0].querySelector('.moreInfo a')")
                               .arg(QStringLiteral("%1").arg(k.no, 7, 10, QLatin1Char('0')));
      if (!browser.eval(tab, QStringLiteral("!!(") + link + QLatin1Char(')')).toBool()) {
        problems << QStringLiteral("order %1 is not in the list: ").arg(k.no) +
                        browser.eval(tab, kWhere).toString().left(1500);
        continue;
      }
      // The mark is set in the same script as the click, before the page can change. The wait
      // below then accepts a match only on a page that came after it.
      browser.eval(tab, QStringLiteral("window.mdrOld = true; ") + link + QStringLiteral(".click()"));
      if (!browser.waitUntil(tab, QStringLiteral("!window.mdrOld && "
                                                 "document.querySelector('[data-done=match]')"))) {
        problems << QStringLiteral("the list's \"more info\" of order %1 found nothing: ")
                            .arg(k.no) +
                        browser.eval(tab, kWhere).toString().left(1500);
      }
      // The next order's link is on the list, so the list is opened again; the sign-in made above
      // still holds in this tab. If the list does not come back, the remaining orders cannot be
      // tried, and the loop ends.
      if (!go(browser, tab, QStringLiteral("mdrmulti.htm?0000101"), rows)) {
        problems << QStringLiteral("the list did not come back");
        break;
      }
    }
    verifyNoProblems(problems);
  }

  // A screen reader hears the outcome of a look-up, which the page shows
  // where a reader does not look: a status region, out of sight, says
  // found, not found or that the page could not search, and the title
  // begins with it; so for the list of a customer's repairs.
  void outcomeIsToldToAScreenReader_data() { languageRows(); }
  // Opens four outcomes directly by address and two through the list's form, and compares what the
  // status region and the title say with the phrases of the site's language. The region must also
  // be too small to see.
  void outcomeIsToldToAScreenReader() {
    QFETCH(QString, language);
    std::unique_ptr<BrowserSite> served;
    std::unique_ptr<BrowserDriver> driven;
    if (!openSite(language, served, driven)) {
      QSKIP("chromium or python3 not installed");
    }
    BrowserDriver &browser = *driven;
    // Takes away the data script for order numbers ending in 3, so that the look-up of 1233 in
    // mdr3search.htm ends in "error" while that of 1234 still works. It is done before the tab
    // opens, so that the browser has not loaded the file already.
    QVERIFY(QFile::rename(workFolder() + QStringLiteral("mdrd3.js"),
                          workFolder() + QStringLiteral("mdrd3.off")));
    // The phrase is copied into a QString first, because replace() changes the string it is called
    // on. A phrase without %1 comes back unchanged.
    const auto plain = [](WebPhrase phrase) {
      return QString(PhraseText(phrase)).replace(QStringLiteral("%1"), QStringLiteral("4"));
    };
    const QString done = QStringLiteral("document.querySelector('[data-done=%1]')");
    const struct {
      const char *what;
      QString page, outcome, heard;
    } states[] = {
        {"a repair found", QStringLiteral("mdr4search.htm?00001234??AB12C"),
         QStringLiteral("match"), plain(WebPhrase::RepairFound)},
        {"no matching repair", QStringLiteral("mdr4search.htm?00001234?") + kLongSerial,
         QStringLiteral("nomatch"), plain(WebPhrase::NoMatchingRecordFound)},
        {"a look-up that could not search", QStringLiteral("mdr3search.htm?00001233??AB12C"),
         QStringLiteral("error"), plain(WebPhrase::CouldNotSearchDataDidNotLoad)},
        {"the list opened without the look-up", QStringLiteral("mdrmulti.htm?0000999"),
         QStringLiteral("nokey"), plain(WebPhrase::CouldNotSearchNeedsCustomer)},
    };
    const QString tab = browser.openTab(QStringLiteral("mdrsearch.htm"));
    QVERIFY(browser.waitUntil(tab, kForm));
    const QString status = QStringLiteral("document.getElementById('mdrstatus')");
    // Gives the region's text only if the element exists, has the role "status" and is not empty,
    // and otherwise an empty string. That is false in JavaScript, so the same expression serves
    // both as the condition to wait for and as the text to compare.
    const QString heard =
        QStringLiteral("(function () { var s = document.getElementById('mdrstatus'); return s && "
                       "s.getAttribute('role') == 'status' && s.textContent ? s.textContent : "
                       "''; })()");
    QStringList problems;
    // Waits until the region has spoken, then looks at the status, the title and the region's size
    // separately, so that one state can report several problems. The expected phrase has to come
    // first, but more may follow it. If nothing was said, the other checks are left out.
    const auto check = [&](const QString &what, const QString &expected) {
      // Said with the outcome the page shows (at once, or once the page has
      // loaded).
      if (!browser.waitUntil(tab, heard, 20000)) {
        problems << what + QStringLiteral(": no status said it: ") +
                        browser.eval(tab, kWhere).toString().left(1500);
        return;
      }
      const QString said = browser.eval(tab, heard).toString();
      const QString title = browser.eval(tab, QStringLiteral("document.title")).toString();
      if (!said.startsWith(expected)) {
        problems << what + QStringLiteral(": the status says \"%1\"").arg(said);
      }
      if (!title.startsWith(expected)) {
        problems << what + QStringLiteral(": the title is \"%1\"").arg(title);
      }
      // Out of sight: the page shows the outcome itself.
      if (browser.eval(tab, status + QStringLiteral(".getBoundingClientRect().width")).toDouble() >
          1) {
        problems << what + QStringLiteral(": the status region is in sight");
      }
    };
    for (const auto &s : states) {
      if (!go(browser, tab, s.page, done.arg(s.outcome))) {
        problems << QLatin1String(s.what) + QStringLiteral(": did not come: ") +
                        browser.eval(tab, kWhere).toString().left(1500);
        continue;
      }
      check(QLatin1String(s.what), s.heard);
    }
    // The list, by its form: found, and a wrong password.
    const std::tuple<QString, QString, QString> lists[] = {
        {QStringLiteral("sesame1"), QStringLiteral("rows"),
         QString(PhraseText(WebPhrase::RepairsFound)).section(QLatin1Char('%'), 0, 0)},
        {QStringLiteral("wrong"), QStringLiteral("nomatch"),
         plain(WebPhrase::NoResultsForCustomer)}};
    for (const auto &[password, outcome, expected] : lists) {
      if (!go(browser, tab, QStringLiteral("mdrmultisearch.htm"), kForm)) {
        problems << QStringLiteral("the look-up of all repairs did not come");
        continue;
      }
      browser.eval(tab, QStringLiteral("document.frmSearch.txtCustNo.value = '101';"
                                       " document.frmSearch.txtPassword.value = '%1';"
                                       " document.getElementsByName('cmdCheckStatus')[0].click()")
                            .arg(password));
      // The click leaves the form without the mark that go() sets, so the path is part of the
      // condition: it shows that the list's own page reports the outcome.
      if (!browser.waitUntil(tab, QStringLiteral("location.pathname == '/mdrmulti.htm' && ") +
                                      done.arg(outcome))) {
        problems << QStringLiteral("the list (%1) did not come: ").arg(outcome) +
                        browser.eval(tab, kWhere).toString().left(1500);
        continue;
      }
      check(QStringLiteral("the list (%1)").arg(outcome), expected);
    }
    verifyNoProblems(problems);
  }

  // axe-core finds nothing on any page state in any language, on a screen
  // and on a phone: the look-up forms, their refusals, a repair found and
  // one not found, a look-up that could not search, the list and its
  // messages, the extended look-up and its result.
  void pagesPassAccessibilityRules_data() { languageRows(); }
  // Walks through the page states with walk(), which runs axe-core on each at a screen's and at a
  // phone's width, then publishes the site again with the extended look-up and walks through its
  // two states. A missing browser or engine skips the test and does not fail it.
  void pagesPassAccessibilityRules() {
    QFETCH(QString, language);
    std::unique_ptr<BrowserSite> served;
    std::unique_ptr<BrowserDriver> driven;
    if (!openSite(language, served, driven)) {
      QSKIP("chromium or python3 not installed");
    }
    BrowserDriver &browser = *driven;
    if (!QFile::exists(QStringLiteral(MDR_AXE_ENGINE))) {
      QSKIP("axe-core is not installed: the test website/accessibility_engine says why");
    }
    // A file that is there but incomplete would fail in the browser on each state in turn; this
    // stops the test once, with the reason.
    QVERIFY2(axeEngine().size() > 100000, MDR_AXE_ENGINE " is cut short");
    // A real alert would hold up the page's script until someone closed it. The replacement keeps
    // the message instead, and its presence in mdrAlert is what the refusal states wait for. It is
    // part of a state's action because a newly loaded page has the browser's own alert again.
    const QString alerted = QStringLiteral("window.alert = function (m) { window.mdrAlert = m; };");
    const QString click = QStringLiteral("document.getElementsByName('%1')[0].click();");
    const QString done = QStringLiteral("document.querySelector('[data-done=%1]')");
    // Builds the script that fills in the form for all repairs and clicks its button. Each piece
    // ends with a semicolon, so that the pieces can be joined, and the values stand between single
    // quotes, so they must not contain one.
    const auto multi = [&](const QString &customer, const QString &password) {
      return QStringLiteral("document.frmSearch.txtCustNo.value = '%1';"
                            " document.frmSearch.txtPassword.value = '%2';")
                 .arg(customer, password) +
             click.arg(QLatin1String("cmdCheckStatus"));
    };
    // A state with an empty act is reached by its address alone, and rest is the condition of its
    // arrival. With an act, the page is a form: walk() waits for kForm, runs act, and only then
    // waits for rest.
    struct State {
      QString what, page, act, rest;
    };
    // The order matters for the lists. "list of all repairs" signs customer 101 in, and the two
    // states after it open mdrmulti.htm?0000101 by address in the same tab, relying on that
    // sign-in. Customer 999 has not been signed in, so its address gives "nokey".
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
        // Each width gets a tab of its own, so the sign-in states run again for it and do not
        // depend on the width before.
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
          // Appends the lines for this state, which are none if axe-core found nothing. The states
          // before it that did not come have left the loop's round early, so axe-core does not
          // judge a wrong page under their name.
          problems << axeViolations(browser, tab, state);
        }
      }
    };
    walk(states);
    // The extended look-up: the third reference alone, the notes shown.
    option(QStringLiteral("ExtendedReferenceLookup"), QStringLiteral("1"));
    // The site is processed again after the option is set, in the folder that is already being
    // served, so the same browser meets the changed form. This comes after the first walk, which
    // needs the form without the option.
    QVERIFY(ProcessWebSiteRepairStatus());
    walk({{QStringLiteral("extended look-up form"), QStringLiteral("mdrsearch.htm"), QString(),
           kForm},
          {QStringLiteral("extended look-up, repair found by its third reference"),
           QStringLiteral("mdrsearch.htm"),
           QStringLiteral("document.frmSearch.txtRef3.value = 'R37';") +
               click.arg(QLatin1String("cmdCheckStatus")),
           done.arg(QLatin1String("match"))}});
    verifyNoProblems(problems);
  }

  // An order or customer number typed with spaces or separators, pasted
  // with a blank in front, with leading zeros, in full-width digits or the
  // digits of another script finds its record: what the field counts, and
  // cuts at its length, is what stays once the field is cleaned, without
  // the leading zeros; a number cut there says so under its field.
  void numbersTypedWithSeparatorsFindTheirRecord_data() {
    // How a row is used: typed goes into field, which must then hold kept and show said;
    // otherTyped goes into the other field; after Enter the address must contain arrives. Where
    // kept is shorter than typed, the field has cut the text.
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QString>("other");
    QTest::addColumn<QString>("otherTyped");
    QTest::addColumn<QString>("arrives");
    QTest::addColumn<QString>("said");
    const QString tooLong = QStringLiteral("This number has at most 8 digits.");
    const QString search = QStringLiteral("mdrsearch.htm"),
                  list = QStringLiteral("mdrmultisearch.htm");
    // What the form makes of the rows' entries: the number without separators, and the reference
    // "ab12c" in upper case. The order 30000035 ends in 5, so the result page is mdr5search.htm.
    const QString order = QStringLiteral("/mdr5search.htm?30000035??AB12C");
    // Fills in the columns that the order number rows share. Without the last argument, the text
    // expected under the field is empty.
    const auto row = [&](const char *name, const QString &typed, const QString &kept,
                         const QString &said = QString()) {
      QTest::newRow(name) << search << QStringLiteral("txtRONo") << typed << kept
                          << QStringLiteral("txtRefNo") << QStringLiteral("ab12c") << order << said;
    };
    row("order number with a space", QStringLiteral("3000 0035"), QStringLiteral("3000 0035"));
    row("in groups of three", QStringLiteral("30 000 035"), QStringLiteral("30 000 035"));
    row("with dots", QStringLiteral("30.000.035"), QStringLiteral("30.000.035"));
    row("with dashes", QStringLiteral("30-000-035"), QStringLiteral("30-000-035"));
    // The prefix "paste:" is an instruction to the test and is not entered. What follows it goes
    // in as it stands, here with its leading blank, which the field keeps.
    row("pasted with a blank in front", QStringLiteral("paste: 30000035"),
        QStringLiteral(" 30000035"));
    // Ten digits are pasted, and the field stops after the eighth: "3000 0035 77" becomes "3000
    // 0035", without the blank that stood before the digits cut off.
    row("pasted, too long", QStringLiteral("paste:3000 0035 77"), QStringLiteral("3000 0035"),
        tooLong);
    row("in full-width digits", QStringLiteral("３０００　００３５"),
        QStringLiteral("３０００　００３５"));
    row("a digit more than the number has", QStringLiteral("3000 00351"),
        QStringLiteral("3000 0035"), tooLong);
    // Nine characters, but the zero in front does not count, so eight digits are left, nothing is
    // cut and nothing is said.
    row("with a leading zero", QStringLiteral("030000035"), QStringLiteral("030000035"));
    row("with leading zeros in groups", QStringLiteral("00 3000 0035"),
        QStringLiteral("00 3000 0035"));
    // Without its leading zero this has nine digits. The last one is cut, and the zero stays in
    // the field: "0300000351" becomes "030000035".
    row("leading zeros and a digit too many", QStringLiteral("0300000351"),
        QStringLiteral("030000035"), tooLong);
    row("in Arabic-Indic digits", QStringLiteral("\u0663\u0660\u0660\u0660\u0660\u0660\u0663\u0665"),
        QStringLiteral("\u0663\u0660\u0660\u0660\u0660\u0660\u0663\u0665"));
    row("in Devanagari digits", QStringLiteral("\u0969\u0966\u0966\u0966\u0966\u0966\u0969\u096b"),
        QStringLiteral("\u0969\u0966\u0966\u0966\u0966\u0966\u0969\u096b"));
    // Here the two fields change places: the reference is the one under test, and "ab-12/c" has to
    // arrive as AB12C, while the spaced order number is the companion.
    QTest::newRow("reference with separators")
        << search << QStringLiteral("txtRefNo") << QStringLiteral("ab-12/c")
        << QStringLiteral("ab-12/c") << QStringLiteral("txtRONo") << QStringLiteral("3000 0035")
        << order << QString();
    const QString rows = QStringLiteral("/mdrmulti.htm?2000002");
    // std::pair deduces its types from decayed arguments, so names of different lengths all become
    // const char * and the braces can form one list. The typed text is also the text kept, as
    // seven digits are within the limit even with two zeros in front.
    for (const auto &[name, typed] :
         {std::pair{"customer number with spaces", QStringLiteral("2 000 002")},
          std::pair{"customer number with dots", QStringLiteral("2.000.002")},
          std::pair{"customer number in full-width digits", QStringLiteral("２０００００２")},
          std::pair{"customer number with leading zeros", QStringLiteral("002000002")},
          std::pair{"customer number in Arabic-Indic digits",
                    QStringLiteral("\u0662\u0660\u0660\u0660\u0660\u0660\u0662")}}) {
      QTest::newRow(name) << list << QStringLiteral("txtCustNo") << typed << typed
                          << QStringLiteral("txtPassword") << QStringLiteral("sesame1") << rows
                          << QString();
    }

  }
  // Types one value, checks the field before anything is submitted, then completes the form and
  // follows it to the record. So a failure tells whether the field or the look-up went wrong.
  void numbersTypedWithSeparatorsFindTheirRecord() {
    QFETCH(QString, page);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QFETCH(QString, other);
    QFETCH(QString, otherTyped);
    QFETCH(QString, arrives);
    QFETCH(QString, said);
    // The first row publishes the site and starts the browser, and the later rows find them ready.
    // The numbers are changed in each table that refers to them, so that customer 2000002 still
    // has the password and the orders of customer 101; a table left out would break that link.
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
    // A new tab for each row gives an empty form and no sign-in from the row before, although the
    // browser is shared.
    const QString tab = browser.openTab(page);
    browser.setWidth(tab, 360);
    QVERIFY(browser.waitUntil(tab, kForm));
    const QString fieldOf = QStringLiteral("document.frmSearch.%1");
    // Text with the prefix goes in as one insertion, the way a paste arrives, and the rest as
    // single keys. The field has to count and cut correctly in both ways; mid(6) drops the six
    // characters of "paste:".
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
    // The note's element is named after its field, txtRONoLong for txtRONo. A row that expects no
    // note compares with a null QString, which Qt treats as equal to an empty text.
    QCOMPARE(browser
                 .eval(tab, QStringLiteral("document.getElementById('%1Long').textContent")
                                .arg(field))
                 .toString(),
             said);
    enter(other, otherTyped);
    browser.pressEnter(tab);
    // One condition serves both kinds of row: a match for an order's page, or the filled table for
    // a customer's list. The address is tested as well, since it shows which number the form
    // really sent.
    QVERIFY2(browser.waitUntil(tab, QStringLiteral("location.href.indexOf('%1') > 0 && "
                                                   "document.querySelector('[data-done=match], "
                                                   "#multiTable[data-done=rows]')")
                                        .arg(arrives)),
             qPrintable(browser.eval(tab, kWhere).toString().left(3000)));
  }

  // An e-mail address typed for the customer number is told that the field
  // takes a number, in the site's languages, and the form stays; so is an
  // order number with more digits than an order number has.
  void numberFieldsSayWhatTheyTake_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("fill");
    QTest::addColumn<QString>("alert");
    const QString list = QStringLiteral("mdrmultisearch.htm");
    // These scripts use the variable f, which the test body declares as the form just before it
    // runs them. They set the values directly, without typing, so the field does not cut them and
    // the check made at the click meets the long number.
    const QString email = QStringLiteral("f.txtCustNo.value = 'ann@example.com'; "
                                         "f.txtPassword.value = 'sesame1';");
    const QString order = QStringLiteral("f.txtRONo.value = '300000035'; "
                                         "f.txtRefNo.value = 'AB12C';");
    QTest::newRow("e-mail address, English")
        << QString() << list << email
        << QStringLiteral("Please enter a numeric value in the Customer Number field.");
    QTest::newRow("e-mail address, French")
        << QStringLiteral("F") << list << email
        << QStringLiteral("Please enter a numeric value in the Customer Number field/Veuillez "
                          "entrer une valeur num\u00e9rique dans le champ Num\u00e9ro de client.");
    // The leading zero does not count, but nine digits are left, one more than the limit. In the
    // languages other than English the alert gives the English text first, then a slash and the
    // translation.
    QTest::newRow("customer number too long, French")
        << QStringLiteral("F") << list
        << QStringLiteral("f.txtCustNo.value = '0123456789'; f.txtPassword.value = 'sesame1';")
        << QStringLiteral("This number has at most 8 digits./Ce num\u00e9ro a au plus 8 "
                          "chiffres.");
    QTest::newRow("order number too long, English")
        << QString() << QStringLiteral("mdrsearch.htm") << order
        << QStringLiteral("This number has at most 8 digits.");
    QTest::newRow("order number too long, Spanish")
        << QStringLiteral("S") << QStringLiteral("mdrsearch.htm") << order
        << QStringLiteral("This number has at most 8 digits./Este n\u00famero tiene como "
                          "m\u00e1ximo 8 d\u00edgitos.");
  }
  void numberFieldsSayWhatTheyTake() {
    QFETCH(QString, language);
    QFETCH(QString, page);
    QFETCH(QString, fill);
    QFETCH(QString, alert);
    std::unique_ptr<BrowserSite> served;
    std::unique_ptr<BrowserDriver> driven;
    if (!openSite(language, served, driven)) {
      QSKIP("chromium or python3 not installed");
    }
    BrowserDriver &browser = *driven;
    const QString tab = browser.openTab(page);
    QVERIFY(browser.waitUntil(tab, kForm));
    // One script replaces alert, fills in the form and clicks, in that order: the message comes
    // during the click, so a replacement made later would miss it.
    browser.eval(tab, QStringLiteral("window.alert = function (m) { window.mdrAlert = m; }; var f "
                                     "= document.frmSearch; ") +
                          fill +
                          QStringLiteral(" document.getElementsByName('cmdCheckStatus')[0].click()"));
    // The alert comes with the click.
    QVERIFY2(browser.waitUntil(tab, QStringLiteral("window.mdrAlert"), 20000),
             qPrintable(browser.eval(tab, kWhere).toString().left(2000)));
    // The whole message is compared, both languages included, and the path below shows that the
    // refused form did not leave its page.
    QCOMPARE(browser.eval(tab, QStringLiteral("window.mdrAlert")).toString(), alert);
    QVERIFY(browser.eval(tab, QStringLiteral("location.pathname")).toString().endsWith(page));
  }
};

MDR_TEST(tst_WebPagesEverywhere)
#include "tst_WebPagesEverywhere.moc"
