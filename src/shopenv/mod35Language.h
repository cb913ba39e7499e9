#pragma once
// Phrase-by-phrase translation of the program's English texts into the
// program's language from the translation table of the static data database.

#include "database/ShopGlobals.h"

#include <QString>

namespace mod35Language {

QString TranslatePhrase(const QString &phrase, const QString &languageCode = QString());
QString TranslateHTMLPhrase(const QString &phrase, int bilingualStyle = 0,
                            const QString &languageCode = QString());

// The look-up key and the query of a phrase (always in the Access dialect).
QString TranslationKey(const QString &phrase);
QString TranslationSQL(const QString &phrase, const QString &languageCode);

} // namespace mod35Language
