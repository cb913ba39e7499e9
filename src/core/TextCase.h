#pragma once
// Upper- and lower-casing with the user's locale, one character for one
// character: the classic case mapping never changes a text's length ("ß"
// stays "ß"), and the helpers that work position by position rely on that.

#include <QString>

namespace coredetail {

QString upperText(const QString &text);
QString lowerText(const QString &text);
QChar upperChar(QChar c);
QChar lowerChar(QChar c);

} // namespace coredetail
