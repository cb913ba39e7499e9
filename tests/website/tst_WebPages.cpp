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
  QByteArray zone_;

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

  // The fixture site in a language ("" English, "F" French, "S" Spanish),
  // with the installation's translations: the shop's own names of two
  // fields, one in both languages; a status waiting for the customer's
  // answer, its caption with characters to escape; a logo. Without the
  // shop's own captions every field has its default caption; the statements
  // run before the site is published.
  void publish(const QString &language, bool ownCaptions = true,
               const QStringList &statements = {}) {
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

private slots:
  void initTestCase() {
    startClock();
    // The footer names the zone of the update time: one without daylight
    // time has no name, so no machine's zone shows.
    zone_ = qgetenv("TZ");
    qputenv("TZ", "UTC");
    // The footer's month name is the locale's.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // An installation of this test's own, whose static data is made from
    // the installation's content files.
    qputenv("MDR_INSTALL_DIR", (mdrtest::scratchDir() + QStringLiteral("/install")).toLocal8Bit());
  }
  void cleanupTestCase() {
    stopClock();
    QLocale::setDefault(QLocale::system());
    qunsetenv("MDR_INSTALL_DIR");
    if (zone_.isEmpty()) {
      qunsetenv("TZ");
    } else {
      qputenv("TZ", zone_);
    }
  }
  void cleanup() {
    gLanguageCode.clear();
    gLocationEmail.clear();
    shopservices::translatePhrase = [](const QString &t) { return t; };
    shopservices::translateHTMLPhrase = [](const QString &t) { return t; };
    closeShop();
  }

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
    // Every contact line, and every amount of the found repair.
    publish(language, false,
            {QStringLiteral("UPDATE Company SET CoPhoneBusiness='555-0100',CoPhoneTollFree="
                            "'800-555-0100',CoFax='555-0101'"),
             QStringLiteral("UPDATE RepairOrders SET ROShipping=2,ROHandling=3,ROTravel=4 WHERE "
                            "RONo=1234")});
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
                                 "'AB12C'; w.validateEntry(); f.txtRONo.value = '1234'; "
                                 "w.validateEntry();"),
         record + QStringLiteral(" w.location.href = 'mdr4search.htm?00001234??WRONG';"),
         record + QStringLiteral(" w.location.href = 'mdrmultisearch.htm';"),
         record + QStringLiteral(" var f = doc.frmSearch; w.validateMulti(); f.txtCustNo.value = "
                                 "'101'; f.txtPassword.value = 'sesame1'; w.validateMulti();"),
         record});
    static const QRegularExpression seenBlock(QStringLiteral("<pre class=\"seen\">([^<]*)</pre>"));
    static const QRegularExpression alertsBlock(QStringLiteral("<p id=\"alerts\">([^<]*)</p>"));
    QString seen;
    for (auto m = seenBlock.globalMatch(dom); m.hasNext();) {
      seen += m.next().captured(1) + QLatin1Char('\n');
    }
    seen += alertsBlock.match(dom).captured(1);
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
    const QStringList failureNotices{
        PhraseText(WebPhrase::CouldNotSearchScriptDidNotRun),
        PhraseText(WebPhrase::CouldNotSearchBrowserCannotOpen),
        PhraseText(WebPhrase::CouldNotSearchDataDidNotLoad)};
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
      if (translated.isEmpty() || !seen.contains(QString(translated).remove(tag))) {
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
