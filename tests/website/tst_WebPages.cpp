// The generated look-up and result pages and the two page scripts of the
// fixture site, in English, French and Spanish (bilingual phrases,
// translated texts, the shop's own captions, a status caption that needs
// escaping), compared with the golden files golden/pages-en.txt,
// golden/pages-fr.txt and golden/pages-es.txt. Each file is there with its
// encoding and line ends, then its text. And the French and Spanish sites in
// headless Chromium, every translated text shown as the installation's
// translation table gives it.
//
// After a deliberate change to the pages, regenerate the golden files with
//   MDR_UPDATE_GOLDEN=1 ctest --test-dir build -R website/tst_WebPages
// and read the change in `git diff` before committing it.
#include "WebSiteFixture.h"

#include "database/mod35CustomCaptions.h"
#include "shopenv/clsMDRStaticData.h"
#include "shopenv/mod35Language.h"
#include "website/WebPhrases.h"

class tst_WebPages : public WebSiteTest {
  Q_OBJECT

public:
  tst_WebPages() { allowLongRows(); }

private:
  // A generated file as golden text: its name, encoding and line ends, then
  // its lines.
  QString goldenText(const QString &name) {
    QByteArray raw;
    QString text = readUtf16(workFolder() + name, &raw);
    QString kind = QStringLiteral("UTF-16");
    if (text.isEmpty()) {
      kind = QStringLiteral("ANSI");
      text = QString::fromLatin1(raw);
    }
    const bool crlf = text.endsWith(QStringLiteral("\r\n")) &&
                      text.count(QLatin1Char('\n')) == text.count(QStringLiteral("\r\n"));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The footer names the program's version, which the golden files leave
    // out so that a new version does not change them.
    text.replace(QStringLiteral("Version %1.%2.%3&nbsp;")
                     .arg(MDR_VERSION_MAJOR)
                     .arg(MDR_VERSION_MINOR)
                     .arg(MDR_VERSION_REVISION, 3, 10, QLatin1Char('0')),
                 QStringLiteral("Version <this program>&nbsp;"));
    return QStringLiteral("== %1 (%2, %3)\n").arg(name, kind, crlf ? "CR LF" : "not CR LF") + text;
  }

  // A page's text with its numeric character references read back.
  static QString unreferenced(QString text) {
    static const QRegularExpression ref(QStringLiteral("&#(\\d+);"));
    for (auto m = ref.match(text); m.hasMatch(); m = ref.match(text, m.capturedStart() + 1)) {
      text.replace(m.capturedStart(), m.capturedLength(), QChar(m.captured(1).toInt()));
    }
    return text;
  }

  // The bilingual form of a phrase of the list, as the translation table
  // gives it in the language.
  static QString bilingual(WebPhrase phrase, const QString &language) {
    return mod35Language::TranslateHTMLPhrase(PhraseText(phrase), 0, language);
  }

private slots:
  void initTestCase() { startLanguageSites(); }
  void cleanupTestCase() { stopLanguageSites(); }
  void cleanup() { endLanguageSite(); }

  void pages_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("golden");
    QTest::newRow("English") << QString() << QStringLiteral("pages-en.txt");
    QTest::newRow("French") << QStringLiteral("F") << QStringLiteral("pages-fr.txt");
    QTest::newRow("Spanish") << QStringLiteral("S") << QStringLiteral("pages-es.txt");
  }
  void pages() {
    QFETCH(QString, language);
    QFETCH(QString, golden);
    publish(language);
    QString actual;
    for (const char *name : {"mdrsearch.htm", "mdr4search.htm", "mdrsearch7.htm", "mdrf.js",
                             "mdrmultisearch.htm", "mdrmulti.htm", "mdrfm.js"}) {
      actual += goldenText(QLatin1String(name));
    }
    compareGolden(actual, golden);
  }

  // Every page says one language in its lang and its Content-Language:
  // English, of its first halves, first; the translated one after it.
  void pagesSayOneLanguage_data() { languageRows(); }
  void pagesSayOneLanguage() {
    QFETCH(QString, language);
    publish(language);
    static const QRegularExpression lang(QStringLiteral("<html lang=\"([^\"]*)\">"));
    static const QRegularExpression content(
        QStringLiteral("<meta http-equiv=\"Content-Language\" content=\"([^\"]*)\">"));
    const QString translated = language == QLatin1String("F")   ? QStringLiteral("fr")
                               : language == QLatin1String("S") ? QStringLiteral("es")
                                                                : QString();
    const QStringList pages =
        QDir(workFolder()).entryList({QStringLiteral("*.htm"), QStringLiteral("*.shtml")});
    QVERIFY(pages.size() >= 24);
    for (const QString &name : pages) {
      const QString page = QString::fromLatin1(readBytes(workFolder() + name));
      const QString primary = lang.match(page).captured(1);
      const QStringList said = content.match(page).captured(1).split(QStringLiteral(", "));
      QVERIFY2(!primary.isEmpty(), qPrintable(name));
      QVERIFY2(said.first().section(QLatin1Char('-'), 0, 0) == primary,
               qPrintable(name + QStringLiteral(": lang ") + primary +
                          QStringLiteral(", Content-Language ") + said.join(QStringLiteral(", "))));
      QCOMPARE(said.value(1), translated);
    }
  }

  // The footer in the site's language whatever the machine's: the update
  // interval's sentence in bilingual form, and the time of the update in
  // the language's order, month names and clock.
  void footerInTheSiteLanguage_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QLocale>("machine");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("interval");
    QTest::addColumn<QString>("updated");
    const QLocale frCA(QLocale::French, QLocale::Canada),
        enUS(QLocale::English, QLocale::UnitedStates);
    const QDateTime evening(QDate(2026, 12, 17), QTime(21, 15));
    QTest::newRow("English on a French Canadian machine")
        << QString() << frCA << 1 << evening
        << QStringLiteral("The on-line data is updated every minute")
        << QStringLiteral("Last updated December 17, 2026 at 9:15 PM ");
    QTest::newRow("English, every 5 minutes, just after midnight")
        << QString() << enUS << 5 << QDateTime(QDate(2026, 1, 2), QTime(0, 7))
        << QStringLiteral("The on-line data is updated every 5 minutes")
        << QStringLiteral("Last updated January 2, 2026 at 12:07 AM ");
    QTest::newRow("French on an American machine")
        << QStringLiteral("F") << enUS << 5 << evening
        << QStringLiteral("The on-line data is updated every 5 minutes/Les données en ligne "
                          "sont mises à jour toutes les 5 minutes")
        << QStringLiteral("Last updated/Dernière mise à jour 17 décembre 2026, 21 h 15 ");
    QTest::newRow("French, the first of the month, every hour")
        << QStringLiteral("F") << frCA << 60 << QDateTime(QDate(2026, 3, 1), QTime(9, 5))
        << QStringLiteral("The on-line data is updated every hour/Les données en ligne sont "
                          "mises à jour toutes les heures")
        << QStringLiteral("Last updated/Dernière mise à jour 1er mars 2026, 9 h 05 ");
    QTest::newRow("Spanish on a French Canadian machine")
        << QStringLiteral("S") << frCA << 120 << evening
        << QStringLiteral("The on-line data is updated every 2 hours/Los datos en línea se "
                          "actualizan cada 2 horas")
        << QStringLiteral("Last updated/Última actualización 17 de diciembre de 2026, 21:15 ");
    QTest::newRow("Spanish, every 90 minutes")
        << QStringLiteral("S") << enUS << 90 << QDateTime(QDate(2026, 1, 2), QTime(0, 30))
        << QStringLiteral("The on-line data is updated every 90 minutes/Los datos en línea se "
                          "actualizan cada 90 minutos")
        << QStringLiteral("Last updated/Última actualización 2 de enero de 2026, 0:30 ");
  }
  void footerInTheSiteLanguage() {
    QFETCH(QString, language);
    QFETCH(QLocale, machine);
    QFETCH(int, minutes);
    QFETCH(QDateTime, now);
    QFETCH(QString, interval);
    QFETCH(QString, updated);
    QLocale::setDefault(machine);
    rt::setClockProvider(std::make_shared<rt::FixedClock>(now));
    options_ << qMakePair(QStringLiteral("TriggerEveryXMinutesInterval"), QString::number(minutes));
    publish(language);
    // (Their text; the translated halves are marked with their language.)
    static const QRegularExpression version(QStringLiteral(
        "<p style=\"margin-bottom:2px\">Version [0-9.]+&nbsp;&nbsp;([^\r\n]*)</p>\r\n"
        "<p>([^\r\n]*)</p>"));
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    // Every page has the one footer.
    for (const char *page :
         {"mdrsearch.htm", "mdr4search.htm", "mdrmultisearch.htm", "mdrmulti.htm"}) {
      const QString text = QString::fromLatin1(readBytes(workFolder() + QLatin1String(page)));
      const auto m = version.match(text);
      QVERIFY2(m.hasMatch(), qPrintable(text.right(800)));
      QCOMPARE(unreferenced(m.captured(1).remove(tag)), interval);
      QCOMPARE(unreferenced(m.captured(2).remove(tag)), updated);
    }
  }

  // A visitor at the keyboard: Enter in the last field of the look-up form
  // and of the multiple look-up searches as the button does (the field
  // cleaned as when it loses the focus); the list opened in a new tab,
  // which has not searched, says what it needs and leads to the search,
  // its link and its button alike; the tab that searched keeps its list.
  void searchesOnEnterAndLeadsANewTabToTheSearch_data() { languageRows(); }
  void searchesOnEnterAndLeadsANewTabToTheSearch() {
    QFETCH(QString, language);
    publish(language);
    BrowserSite site(workFolder());
    BrowserDriver browser(site);
    if (!browser.ready()) {
      QSKIP("chromium or python3 not installed");
    }
    const QString where = QStringLiteral("location.href + '\\n' + document.body.innerHTML");
    const QString tab = browser.openTab(QStringLiteral("mdrsearch.htm"));
    QVERIFY(browser.waitUntil(tab, QStringLiteral("document.readyState == 'complete' && "
                                                  "document.frmSearch")));
    browser.eval(tab, QStringLiteral("document.frmSearch.txtRONo.focus()"));
    browser.type(tab, QStringLiteral("1234"));
    browser.eval(tab, QStringLiteral("document.frmSearch.txtSerNo.focus()"));
    browser.type(tab, QStringLiteral("sn-001"));
    QCOMPARE(browser.eval(tab, QStringLiteral("document.activeElement.name")).toString(),
             QStringLiteral("txtSerNo"));
    browser.pressEnter(tab);
    QVERIFY2(browser.waitUntil(tab, QStringLiteral("location.href.indexOf('/mdr4search.htm?"
                                                   "00001234?SN001?') > 0 && "
                                                   "document.querySelector('[data-done=match]')")),
             qPrintable(browser.eval(tab, where).toString()));

    browser.eval(tab, QStringLiteral("location.href = 'mdrmultisearch.htm'"));
    QVERIFY(browser.waitUntil(tab, QStringLiteral("document.readyState == 'complete' && "
                                                  "document.frmSearch && "
                                                  "document.frmSearch.txtCustNo")));
    browser.eval(tab, QStringLiteral("document.frmSearch.txtCustNo.focus()"));
    browser.type(tab, QStringLiteral("101"));
    browser.eval(tab, QStringLiteral("document.frmSearch.txtPassword.focus()"));
    browser.type(tab, QStringLiteral("sesame1"));
    browser.pressEnter(tab);
    const QString rows = QStringLiteral("location.href.indexOf('/mdrmulti.htm?0000101') > 0 && "
                                        "document.querySelector('#multiTable[data-done=rows]') && "
                                        "document.body.textContent.indexOf('0001234') >= 0");
    QVERIFY2(browser.waitUntil(tab, rows), qPrintable(browser.eval(tab, where).toString()));

    const QString fresh = browser.openTab(QStringLiteral("mdrmulti.htm?0000101"));
    QVERIFY2(browser.waitUntil(fresh, QStringLiteral("document.readyState == 'complete' && "
                                                     "document.querySelector('[data-done]')")),
             qPrintable(browser.eval(fresh, where).toString()));
    QCOMPARE(browser
                 .eval(fresh, QStringLiteral("document.querySelector('[data-done]')"
                                             ".getAttribute('data-done')"))
                 .toString(),
             QStringLiteral("nokey"));
    const QString notice = QStringLiteral("document.querySelector('div.error.hcenter')");
    QCOMPARE(browser.eval(fresh, notice + QStringLiteral(".textContent")).toString(),
             bilingual(WebPhrase::CouldNotSearchNeedsCustomer, language) +
                 bilingual(WebPhrase::RepairStatusMultipleLookup, language));
    QCOMPARE(browser.eval(fresh, notice + QStringLiteral(".querySelector('a').href")).toString(),
             site.url(QStringLiteral("mdrmultisearch.htm")));
    QVERIFY(!browser
                 .eval(fresh, QStringLiteral("document.body.textContent.indexOf('0001234') "
                                             ">= 0"))
                 .toBool());
    browser.eval(fresh, QStringLiteral("document.getElementsByName('cmdSearch')[0].click()"));
    QVERIFY2(browser.waitUntil(fresh, QStringLiteral("location.pathname == '/mdrmultisearch.htm' "
                                                     "&& document.frmSearch && "
                                                     "document.frmSearch.txtCustNo")),
             qPrintable(browser.eval(fresh, where).toString()));

    // A result page as a fresh tab's first page: there is no page to go
    // back to, and its button leads to the look-up form.
    const QString first = browser.openTab(QStringLiteral("mdr4search.htm?00001234??AB12C"));
    QVERIFY2(
        browser.waitUntil(first, QStringLiteral("document.readyState == 'complete' && "
                                                "document.querySelector('[data-done=match]')")),
        qPrintable(browser.eval(first, where).toString()));
    browser.eval(first, QStringLiteral("document.getElementsByName('cmdSearch')[0].click()"));
    QVERIFY2(browser.waitUntil(first, QStringLiteral("location.pathname == '/mdrsearch.htm' && "
                                                     "document.frmSearch && "
                                                     "document.frmSearch.txtRONo")),
             qPrintable(browser.eval(first, where).toString()));

    // (The mark goes with the page that is reloaded.)
    browser.eval(tab, QStringLiteral("window.mdrOld = true; location.reload()"));
    QVERIFY2(browser.waitUntil(tab, QStringLiteral("!window.mdrOld && ") + rows),
             qPrintable(browser.eval(tab, where).toString()));
  }

  // The pages fit the window in every language, their bilingual headings
  // and button captions wrapping: all of a customer's repairs in a window
  // 1100 px wide, the two look-up forms and a result page on a phone 360 px
  // wide. The buttons still do what they do: search, answer an estimate,
  // go back to the page before (the form, the list). The amounts of the
  // result page line up on the right with the subtotals and the total.
  void pagesFitTheWindow_data() { languageRows(); }
  void pagesFitTheWindow() {
    QFETCH(QString, language);
    publish(language, false);
    copyStaticFiles();
    BrowserSite site(workFolder());
    BrowserDriver browser(site);
    if (!browser.ready()) {
      QSKIP("chromium or python3 not installed");
    }
    const QString where = QStringLiteral("location.href + '\\n' + document.body.innerHTML");
    const QString click = QStringLiteral("document.getElementsByName('%1')[0].click()");
    const QString form =
        QStringLiteral("document.readyState == 'complete' && document.frmSearch && "
                       "document.getElementsByName('cmdCheckStatus')[0]");
    const QString found = QStringLiteral("location.href.indexOf('/mdr4search.htm?00001234?') > 0 "
                                         "&& document.querySelector('[data-done=match]')");
    const QString list = QStringLiteral("location.pathname == '/mdrmulti.htm' && "
                                        "document.querySelector('#multiTable[data-done=rows]')");
    QStringList tooWide;
    const auto fits = [&](const QString &tab, int width, const char *page) {
      const int used =
          browser.eval(tab, QStringLiteral("document.documentElement.scrollWidth")).toInt();
      if (used > width) {
        tooWide << QStringLiteral("%1 is %2 px wide in a window of %3 px")
                       .arg(QLatin1String(page))
                       .arg(used)
                       .arg(width);
      }
    };

    const QString phone = browser.openTab(QStringLiteral("mdrsearch.htm"));
    browser.setWidth(phone, 360);
    QVERIFY(browser.waitUntil(phone, form));
    fits(phone, 360, "the look-up form");
    browser.eval(phone, QStringLiteral("document.frmSearch.txtRONo.value = '1234';"
                                       " document.frmSearch.txtRefNo.value = 'AB12C';") +
                            click.arg(QLatin1String("cmdCheckStatus")));
    QVERIFY2(browser.waitUntil(phone, found + QStringLiteral(" && document.getElementsByName("
                                                             "'cmdRefuse')[0]")),
             qPrintable(browser.eval(phone, where).toString()));
    fits(phone, 360, "the result page");
    // The right edges of the figures of the amounts, subtotals and total.
    const QString edges = QStringLiteral(
        "Array.prototype.map.call(document.querySelectorAll('#mdrresults td b'), function (b) {"
        " return b.textContent.indexOf('$') >= 0 ? Math.round(b.getBoundingClientRect().right) : "
        "''; }).filter(String).join(' ')");
    const QStringList right = browser.eval(phone, edges).toString().split(QLatin1Char(' '));
    browser.eval(phone, QStringLiteral("window.email = function (v) { window.mdrAnswer = v; };") +
                            click.arg(QLatin1String("cmdRefuse")));
    QCOMPARE(browser.eval(phone, QStringLiteral("window.mdrAnswer")).toInt(), 1);
    browser.eval(phone, click.arg(QLatin1String("cmdSearch")));
    QVERIFY2(browser.waitUntil(phone,
                               QStringLiteral("location.pathname == '/mdrsearch.htm' && ") + form),
             qPrintable(browser.eval(phone, where).toString()));
    browser.eval(phone, QStringLiteral("location.href = 'mdrmultisearch.htm'"));
    QVERIFY(browser.waitUntil(phone, form + QStringLiteral(" && document.frmSearch.txtCustNo")));
    fits(phone, 360, "the look-up of all repairs");

    const QString window = browser.openTab(QStringLiteral("mdrmultisearch.htm"));
    browser.setWidth(window, 1100);
    QVERIFY(browser.waitUntil(window, form + QStringLiteral(" && document.frmSearch.txtCustNo")));
    browser.eval(window, QStringLiteral("document.frmSearch.txtCustNo.value = '101';"
                                        " document.frmSearch.txtPassword.value = 'sesame1';") +
                             click.arg(QLatin1String("cmdCheckStatus")));
    QVERIFY2(browser.waitUntil(window, list), qPrintable(browser.eval(window, where).toString()));
    fits(window, 1100, "the list of all repairs");
    browser.eval(window, QStringLiteral("document.querySelector('.moreInfo a').click()"));
    QVERIFY2(browser.waitUntil(window, found), qPrintable(browser.eval(window, where).toString()));
    browser.eval(window, click.arg(QLatin1String("cmdSearch")));
    QVERIFY2(browser.waitUntil(window, list), qPrintable(browser.eval(window, where).toString()));
    QVERIFY2(tooWide.isEmpty(), qPrintable(tooWide.join(QLatin1Char('\n'))));
    QVERIFY2(
        right.size() >= 5 && right.count(right.first()) == right.size(),
        qPrintable(QStringLiteral("right edges of the amounts: ") + right.join(QLatin1Char(' '))));
  }

  // The alert for an order number that is not a number says in English
  // what it says in the site's language; a site in English has it alone.
  void numberAlert_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("alert");
    const QString english =
        QStringLiteral("Please enter a numeric value in the Repair Order Number field");
    QTest::newRow("English") << QString() << english + QLatin1Char('.');
    QTest::newRow("French") << QStringLiteral("F")
                            << english + QStringLiteral("/Veuillez entrer une valeur numérique "
                                                        "dans le champ Numéro de bon de travail.");
    QTest::newRow("Spanish") << QStringLiteral("S")
                             << english + QStringLiteral("/Ingrese un valor numérico en el campo "
                                                         "Número de orden de reparación.");
  }
  void numberAlert() {
    QFETCH(QString, language);
    QFETCH(QString, alert);
    publish(language, false);
    const QString page =
        QString::fromLatin1(readBytes(workFolder() + QStringLiteral("mdrsearch.htm")));
    static const QRegularExpression numberCheck(
        QStringLiteral("isNaN\\(f\\.txtRONo\\.value\\)\\) \\{ alert\\('([^']*)'\\)"));
    QString text = numberCheck.match(page).captured(1);
    static const QRegularExpression escape(QStringLiteral("\\\\u([0-9a-f]{4})"));
    for (auto m = escape.match(text); m.hasMatch(); m = escape.match(text, m.capturedStart() + 1)) {
      text.replace(m.capturedStart(), m.capturedLength(),
                   QChar(m.captured(1).toUShort(nullptr, 16)));
    }
    QCOMPARE(text, alert);
  }

  // A French and a Spanish site in the browser: every text the site
  // translates shows in the visitor's language, as the installation's table
  // gives it, on the pages a visitor goes through (the look-up form and its
  // refusals, a repair found with every amount, a look-up that finds
  // nothing, all of a customer's repairs); the accented letters arrive as
  // letters, in the pages and in the alerts.
  void translatedPagesInABrowser_data() {
    QTest::addColumn<QString>("language");
    QTest::newRow("French") << QStringLiteral("F");
    QTest::newRow("Spanish") << QStringLiteral("S");
  }
  void translatedPagesInABrowser() {
    QFETCH(QString, language);
    // Every contact line, every amount of the found repair, and a customer
    // without repairs.
    publish(language, false,
            {QStringLiteral("UPDATE Company SET CoPhoneBusiness='555-0100',CoPhoneTollFree="
                            "'800-555-0100',CoFax='555-0101'"),
             QStringLiteral("UPDATE RepairOrders SET ROShipping=2,ROHandling=3,ROTravel=4 WHERE "
                            "RONo=1234"),
             QStringLiteral("INSERT INTO Customers (CustNo,CustName) VALUES (107,'Gail Noorders')"),
             QStringLiteral("INSERT INTO CustInternet (CustNo,CustPassword,"
                            "CustNoAutoWebSiteRepairStatus) VALUES (107,%1,0)")
                 .arg(q(gEncryptionLegacy().EncryptPassword(QStringLiteral("no-repairs #1"))))});
    BrowserSite site(workFolder());
    if (!site.ready()) {
      QSKIP("chromium or python3 not installed");
    }
    // Each page's title, text (hidden rows too) and button captions, as
    // plain text after the page has come to rest.
    const QString record = QStringLiteral(
        "var pre = document.createElement('pre'); pre.className = 'seen';"
        " pre.textContent = doc.title + '\\n' + doc.body.textContent + '\\n' +"
        " Array.prototype.map.call(doc.querySelectorAll('input'), function (i) { return i.value; "
        "}).join('\\n'); document.body.appendChild(pre);");
    const QString dom = site.visit(
        workFolder(), QStringLiteral("mdrsearch.htm"),
        {record + QStringLiteral(" var f = doc.frmSearch; f.txtRONo.value = '1234'; "
                                 "w.validateEntry(); f.txtRONo.value = '12x'; f.txtRefNo.value = "
                                 "'AB12C'; w.validateEntry(); f.txtRONo.value = '123456789'; "
                                 "w.validateEntry(); f.txtRONo.value = '1234'; "
                                 "w.validateEntry();"),
         record + QStringLiteral(" w.location.href = 'mdr4search.htm?00001234??WRONG';"),
         record + QStringLiteral(" w.location.href = 'mdrmultisearch.htm';"),
         record + QStringLiteral(" var f = doc.frmSearch; w.validateMulti(); f.txtCustNo.value = "
                                 "'101'; f.txtPassword.value = 'sesame1'; w.validateMulti();"),
         // The list a repair a page, its paging, and its messages: beyond
         // the last repair, opened without the look-up (a customer this tab
         // never looked up), a wrong password, a customer without repairs.
         record + QStringLiteral(" w.location.href = 'mdrmulti.htm?0000101??0?1';"),
         record + QStringLiteral(" w.location.href = 'mdrmulti.htm?0000101??1?1';"),
         record + QStringLiteral(" w.location.href = 'mdrmulti.htm?0000101??9?2';"),
         record + QStringLiteral(" w.location.href = 'mdrmulti.htm?0000999';"),
         record + QStringLiteral(" w.location.href = 'mdrmultisearch.htm';"),
         record + QStringLiteral(" var f = doc.frmSearch; f.txtCustNo.value = '101'; "
                                 "f.txtPassword.value = 'wrong'; w.validateMulti();"),
         record + QStringLiteral(" w.location.href = 'mdrmultisearch.htm';"),
         record + QStringLiteral(" var f = doc.frmSearch; f.txtCustNo.value = '107'; "
                                 "f.txtPassword.value = 'no-repairs #1'; w.validateMulti();"),
         record});
    // The extended look-up, by the third reference alone, with its notes.
    option(QStringLiteral("ExtendedReferenceLookup"), QStringLiteral("1"));
    QVERIFY(ProcessWebSiteRepairStatus());
    const QString extended = site.visit(
        workFolder(), QStringLiteral("mdrsearch.htm"),
        {record + QStringLiteral(" doc.frmSearch.txtRef3.value = 'R37'; w.validateEntry();"),
         record});
    QVERIFY2(extended.contains(QLatin1String("mdrsearch15.htm")), qPrintable(extended));
    static const QRegularExpression seenBlock(QStringLiteral("<pre class=\"seen\">([^<]*)</pre>"));
    static const QRegularExpression alertsBlock(QStringLiteral("<p id=\"alerts\">([^<]*)</p>"));
    QString seen;
    for (const QString &d : {dom, extended}) {
      for (auto m = seenBlock.globalMatch(d); m.hasNext();) {
        seen += m.next().captured(1) + QLatin1Char('\n');
      }
      seen += alertsBlock.match(d).captured(1) + QLatin1Char('\n');
    }
    QVERIFY2(seen.count(QStringLiteral("SMITHX")) >= 1, qPrintable(dom));
    // The browser's text as the visitor reads it.
    seen.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    ado::Connection c;
    c.Open(QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;DATA SOURCE=") +
               gMDRFileFolders().InstalledData() + QStringLiteral("StaticData.mdrmdb"),
           1);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    // The notices of a page that cannot search show on no working site
    // (the goldens and the translation table's test hold them).
    const QStringList failureNotices{PhraseText(WebPhrase::CouldNotSearchScriptDidNotRun),
                                     PhraseText(WebPhrase::CouldNotSearchBrowserCannotOpen),
                                     PhraseText(WebPhrase::CouldNotSearchDataDidNotLoad),
                                     // The fixture's site is updated every hour (the footer's test
                                     // has the other intervals).
                                     PhraseText(WebPhrase::DataUpdatedEveryMinute),
                                     PhraseText(WebPhrase::DataUpdatedEveryMinutes),
                                     PhraseText(WebPhrase::DataUpdatedEveryHours)};
    QStringList missing;
    for (const QString &text : TranslatedWebTexts()) {
      if (failureNotices.contains(text)) {
        continue;
      }
      ado::Recordset rs = c.OpenReadOnly(
          QStringLiteral("SELECT Phrase%1 FROM [Translation] WHERE Phrase=").arg(language) +
          q(mod35Language::TranslationKey(text)));
      const QString translated = rs.Eof() ? QString() : rt::TextOf(rs.value(0));
      rs.Close();
      // A number put into a text ("%1") as any number.
      const QStringList pieces = QString(translated).remove(tag).split(QStringLiteral("%1"));
      QStringList quoted;
      for (const QString &piece : pieces) {
        quoted << QRegularExpression::escape(piece);
      }
      if (translated.isEmpty() ||
          !QRegularExpression(quoted.join(QStringLiteral("\\d+"))).match(seen).hasMatch()) {
        missing << text + QStringLiteral(" => ") + translated;
      }
    }
    c.Close();
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char('\n')) +
                                           QStringLiteral("\n--- not among what the pages "
                                                          "showed:\n") +
                                           seen));
  }
};

MDR_TEST(tst_WebPages)
#include "tst_WebPages.moc"
