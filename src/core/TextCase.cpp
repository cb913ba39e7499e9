#include "core/TextCase.h"

#include <QLocale>

namespace coredetail {

namespace {
QString mapped(const QString &text, bool upper) {
  const QLocale locale;
  QString whole = upper ? locale.toUpper(text) : locale.toLower(text);
  if (whole.size() == text.size()) {
    return whole;
  }
  // Some character changed length: map one at a time and keep those that do.
  QString out;
  out.reserve(text.size());
  for (QChar c : text) {
    const QString one = upper ? locale.toUpper(QString(c)) : locale.toLower(QString(c));
    out.append(one.size() == 1 ? one.at(0) : c);
  }
  return out;
}
} // namespace

QString upperText(const QString &text) { return mapped(text, true); }
QString lowerText(const QString &text) { return mapped(text, false); }
QChar upperChar(QChar c) { return mapped(QString(c), true).at(0); }
QChar lowerChar(QChar c) { return mapped(QString(c), false).at(0); }

} // namespace coredetail
