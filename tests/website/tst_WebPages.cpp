// The generated look-up and result pages and the two page scripts of the
// fixture site, in English and in French (bilingual phrases, translated
// texts, the shop's own captions, a status caption that needs escaping),
// compared with the golden files golden/pages-en.txt and golden/pages-fr.txt.
// Each file is there with its encoding and line ends, then its text. And a
// translated alert in headless Chromium, whose accented letters must arrive.
//
// After a deliberate change to the pages, regenerate the golden files with
//   MDR_UPDATE_GOLDEN=1 ctest --test-dir build -R website/tst_WebPages
// and read the change in `git diff` before committing it.
#include "WebSiteFixture.h"

#include "database/mod35CustomCaptions.h"
#include "shopenv/clsMDRStaticData.h"
#include "shopenv/mod35Language.h"

class tst_WebPages : public WebSiteTest {
  Q_OBJECT

public:
  tst_WebPages() { allowLongRows(); }

private:
  QByteArray zone_;

  // The translations of a French installation for the phrases the pages use.
  // The installed static data, made on first use in this test's installation.
  static void addFrenchTranslations() {
    gMDRStaticData();
    const QString path = gMDRFileFolders().InstalledData() + QStringLiteral("StaticData.mdrmdb");
    QVERIFY2(path.startsWith(mdrtest::scratchDir()), qPrintable(path));
    ado::Connection c;
    c.Open(QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;DATA SOURCE=") + path, 1);
    const char *const phrases[][2] = {
        {"Repair Status Lookup", "Suivi des réparations"},
        {"SEARCH RESULTS", "RÉSULTATS DE LA RECHERCHE"},
        {"Check Repair Status", "Vérifier l'état de la réparation"},
        {"Check Another Repair Status", "Vérifier une autre réparation"},
        {"NO MATCHING RECORD FOUND", "AUCUNE RÉPARATION TROUVÉE"},
        {"Please enter ANY TWO of our Repair Order Number, your Reference Number, or the Serial "
         "Number of the item.",
         "Entrez DEUX des identifiants: notre numéro de bon, votre référence ou le numéro de "
         "série de l'appareil."},
        {"Please enter a numeric", "Entrez un nombre pour"},
        {"To check the current status of a repair, enter <b>any two</b> of our Repair Order "
         "Number, your Reference Number, or the Serial Number of the item. Enter <b>only upper "
         "case letters and numbers</b> for the Reference Number or Serial Number, ignoring any "
         "other characters (such as spaces or hyphens).",
         "Pour suivre une réparation, entrez <b>deux</b> des identifiants ci-dessous."},
        {"Repair Status Multiple Lookup", "Suivi de toutes vos réparations"},
        {"To check the current status of your repairs, enter your Customer Number and the "
         "password you were provided.",
         "Entrez votre numéro de client et votre mot de passe."},
        {"You must enter both your customer number and password.",
         "Entrez le numéro de client et le mot de passe d'abord."},
        {"Check All Repairs", "Voir toutes les réparations"},
        {"Check Other Repairs", "Voir d'autres réparations"},
        {"Last updated", "Dernière mise à jour"},
        {"at", "à"},
        {"Date Received", "Date de réception"},
    };
    for (const auto &p : phrases) {
      c.Execute(QStringLiteral("INSERT INTO [Translation] (Phrase,PhraseF) VALUES (%1,%2)")
                    .arg(q(mod35Language::TranslationKey(QString::fromUtf8(p[0]))),
                         q(QString::fromUtf8(p[1]))));
    }
    c.Close();
    resetMDRStaticData();
  }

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

  // The fixture site in a language ("" English, "F" French): the shop's own
  // names of two fields, one in both languages; a status waiting for the
  // customer's answer, its caption with characters to escape; a logo.
  void publish(const QString &language) {
    open(QStringLiteral("access"));
    static bool translated = false;
    if (!translated) {
      addFrenchTranslations();
      QVERIFY(!QTest::currentTestFailed());
      translated = true;
    }
    gLanguageCode = language;
    shopservices::translatePhrase = [](const QString &t) {
      return mod35Language::TranslatePhrase(t);
    };
    shopservices::translateHTMLPhrase = [](const QString &t) {
      return mod35Language::TranslateHTMLPhrase(t);
    };
    exec(QStringLiteral("INSERT INTO CustomCaptions (CCReference,CCCaption,CCCaptionF) VALUES "
                        "('Field: Repair Orders: Serial Number','Serial Number',%1)")
             .arg(q(QStringLiteral("N° de série"))));
    exec(QStringLiteral("INSERT INTO CustomCaptions (CCReference,CCCaption) VALUES "
                        "('Field: Repair Orders: Reference 1','Your P.O.')"));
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
    // An installation of this test's own, whose static data takes the
    // translations.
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

  // The accented letters of a translated alert reach the visitor as letters.
  void frenchAlertInABrowser() {
    publish(QStringLiteral("F"));
    BrowserSite site(workFolder());
    if (!site.ready()) {
      QSKIP("chromium or python3 not installed");
    }
    const QString dom =
        site.visit(workFolder(), QStringLiteral("mdrsearch.htm"),
                   {QStringLiteral("doc.frmSearch.txtRONo.value = '1234'; w.validateEntry();")});
    static const QRegularExpression alerts(QStringLiteral("<p id=\"alerts\">([^<]*)</p>"));
    QCOMPARE(alerts.match(dom).captured(1),
             QStringLiteral("Please enter ANY TWO of our Repair Order Number, your Reference "
                            "Number, or the Serial Number of the item./Entrez DEUX des "
                            "identifiants: notre numéro de bon, votre référence ou le numéro de "
                            "série de l'appareil."));
  }
};

MDR_TEST(tst_WebPages)
#include "tst_WebPages.moc"
