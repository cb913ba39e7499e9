/*
 * Translates a phrase by looking it up in the static data's Translation table, with the English
 * text as the fallback. Both public translators go through lookUp, which reports every failure as
 * an empty text, so a missing table or row never stops a caller.
 */
#include "shopenv/mod35Language.h"

#include "database/mod35General.h"
#include "shopenv/clsMDRStaticData.h"

namespace mod35Language {

namespace {

// The translation, or the empty text when there is none or it failed.
QString lookUp(const QString &phrase, const QString &languageCode, QString *letterOut) {
  const QString letter = languageCode.isEmpty() ? gLanguageCode : languageCode;
  *letterOut = letter;
  if (phrase.isEmpty() || letter.isEmpty())
    return QString();
  // Only the known letters name a column: the letter goes into the statement.
  if (letter != QLatin1String("F") && letter != QLatin1String("S"))
    return QString();
  try {
    ado::Recordset rs = gMDRStaticData().TranslationRecordset(TranslationSQL(phrase, letter));
    if (rs.Eof())
      return QString();
    // The column name is made from the letter: "F" reads PhraseF.
    return rt::TextOf(rs.value(QStringLiteral("Phrase") + letter));
  } catch (...) {
    return QString();
  }
}

} // namespace

// A key never exceeds 255 characters. A phrase of 255 is used as it is, while one of 256 becomes
// the 5 characters of the mark plus its first 250.
QString TranslationKey(const QString &phrase) {
  if (phrase.size() > 255)
    return QStringLiteral(">255-") + phrase.left(250);
  return phrase;
}

// The language code becomes part of a column name unquoted, so callers must check it first, as
// lookUp does.
QString TranslationSQL(const QString &phrase, const QString &languageCode) {
  return QStringLiteral("SELECT Phrase,Phrase") + languageCode +
         QStringLiteral(" FROM [Translation] WHERE Phrase='") +
         mod35General::QuoteSQLText(TranslationKey(phrase), 1) + QStringLiteral("'");
}

QString TranslatePhrase(const QString &phrase, const QString &languageCode) {
  QString letter;
  const QString t = lookUp(phrase, languageCode, &letter);
  return t.isEmpty() ? phrase : t;
}

QString TranslateHTMLPhrase(const QString &phrase, int bilingualStyle,
                            const QString &languageCode) {
  QString letter;
  const QString t = lookUp(phrase, languageCode, &letter);
  // Without a translation the phrase stands alone, with no separator behind it.
  if (t.isEmpty())
    return phrase;
  const QString separator = bilingualStyle == 1   ? QStringLiteral("/\r\n")
                            : bilingualStyle == 2 ? QStringLiteral("/<br>")
                                                  : QStringLiteral("/");
  return phrase + separator + t;
}

} // namespace mod35Language
