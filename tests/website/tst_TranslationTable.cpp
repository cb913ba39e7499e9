// The installation's translation table against the web site's own list of
// the texts it translates (website/WebPhrases.h): the static data file the
// build installs holds a French and a Spanish translation of every one, the
// translator finds each (a phrase over 255 characters under its short key),
// and a translation keeps the HTML tags of its phrase.
#include "core/Variant.h"
#include "database/Ado.h"
#include "database/mod35General.h"
#include "environment/clsMDRFileFolders.h"
#include "mdrtest.h"
#include "shopenv/clsMDRStaticData.h"
#include "shopenv/mod35Language.h"
#include "website/WebPhrases.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QtTest>

namespace {

// The static data file of the build's installation folder.
const char *const kInstalledStaticData =
    MDR_BUILD_DIR "/share/mendora/Resources/Data/StaticData.mdrmdb";

QStringList tagsOf(const QString &text) {
  static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
  QStringList tags;
  for (auto it = tag.globalMatch(text); it.hasNext();) {
    tags << it.next().captured(0);
  }
  return tags;
}

} // namespace

class tst_TranslationTable : public QObject {
  Q_OBJECT

  QString copy_;

private slots:
  void initTestCase() {
    QVERIFY2(QFileInfo::exists(QString::fromLatin1(kInstalledStaticData)), kInstalledStaticData);
    // The program's own installation is this test's copy of the installed
    // file, which the translator reads as the program does.
    const QString install = mdrtest::scratchDir() + QStringLiteral("/install");
    qputenv("MDR_INSTALL_DIR", install.toLocal8Bit());
    resetMDRStaticData();
    copy_ = gMDRFileFolders().InstalledData() + QStringLiteral("StaticData.mdrmdb");
    QVERIFY2(copy_.startsWith(install), qPrintable(copy_));
    QDir().mkpath(QFileInfo(copy_).absolutePath());
    QVERIFY(QFile::copy(QString::fromLatin1(kInstalledStaticData), copy_));
    QFile::setPermissions(copy_, QFile::ReadOwner | QFile::WriteOwner);
  }
  void cleanupTestCase() {
    resetMDRStaticData();
    qunsetenv("MDR_INSTALL_DIR");
  }

  void everyTranslatedTextHasBothLanguages_data() {
    QTest::addColumn<QString>("text");
    const QStringList texts = mod35ProcessWebSiteRepairStatus::TranslatedWebTexts();
    QVERIFY(texts.size() > 40);
    for (const QString &t : texts) {
      QTest::newRow(qPrintable(t.left(60))) << t;
    }
  }
  void everyTranslatedTextHasBothLanguages() {
    QFETCH(QString, text);
    ado::Connection c;
    c.Open(QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;DATA SOURCE=") + copy_, 1);
    ado::Recordset rs = c.OpenReadOnly(
        QStringLiteral("SELECT PhraseF,PhraseS FROM [Translation] "
                       "WHERE Phrase='") +
        mod35General::QuoteSQLText(mod35Language::TranslationKey(text), 1) + QLatin1Char('\''));
    QVERIFY2(!rs.Eof(), "no row in the installed translation table");
    const QString french = rt::TextOf(rs.value(0));
    const QString spanish = rt::TextOf(rs.value(1));
    rs.Close();
    c.Close();
    QVERIFY2(!french.trimmed().isEmpty(), "no French");
    QVERIFY2(!spanish.trimmed().isEmpty(), "no Spanish");
    QCOMPARE(tagsOf(french), tagsOf(text));
    QCOMPARE(tagsOf(spanish), tagsOf(text));
    // What the pages get: the translation alone, and the bilingual form.
    QCOMPARE(mod35Language::TranslatePhrase(text, QStringLiteral("F")), french);
    QCOMPARE(mod35Language::TranslatePhrase(text, QStringLiteral("S")), spanish);
    QCOMPARE(mod35Language::TranslateHTMLPhrase(text, 0, QStringLiteral("S")),
             text + QLatin1Char('/') + spanish);
  }

  // A text written out where the translator is called would bypass the
  // list above, and with it this check: the program's sources pass the
  // translator only texts of a list.
  void noTextIsTranslatedOutsideTheList() {
    static const QRegularExpression literal(
        QStringLiteral("(TranslatePhrase|TranslateHTMLPhrase|GetCustomCaptionTranslated|"
                       "GetCustomCaptionBilingual|translatePhrase|translateHTMLPhrase)\\s*\\(\\s*"
                       "(QStringLiteral|QLatin1String|QString::fromLatin1|QString::fromUtf8|"
                       "QString\\s*\\(|u?\")"));
    QStringList found;
    QDirIterator it(QStringLiteral(MDR_SOURCE_DIR "/src"),
                    {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      QFile f(it.next());
      QVERIFY(f.open(QIODevice::ReadOnly));
      const QString text = QString::fromUtf8(f.readAll());
      for (auto m = literal.globalMatch(text); m.hasNext();) {
        const auto hit = m.next();
        found << it.filePath() + QStringLiteral(":") +
                     QString::number(text.left(hit.capturedStart()).count(QLatin1Char('\n')) + 1);
      }
    }
    QVERIFY2(found.isEmpty(),
             qPrintable(QStringLiteral("a text for the translator outside the phrase lists (put it "
                                       "into website/WebPhrases.h and its rows into "
                                       "data/translations.txt): ") +
                        found.join(QStringLiteral(", "))));
  }
};

MDR_TEST(tst_TranslationTable)
#include "tst_TranslationTable.moc"
