/*
 * Writes text as hexadecimal UTF-16 units and tests for codes beyond one byte; a character above
 * U+FFFF is two units, hence eight digits.
 */
#include "core/mod35Unicode.h"

namespace mod35Unicode {

QString TextToUnicodeHex(const rt::Variant &value) {
  const QString text = rt::TextOf(value);
  QString out;
  out.reserve(text.size() * 4);
  for (QChar c : text) {
    out += QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
  }
  return out;
}

bool IsUnicodeText(const rt::Variant &value) {
  const QString text = rt::TextOf(value);
  for (QChar c : text) {
    if (c.unicode() > 255) {
      return true;
    }
  }
  return false;
}

} // namespace mod35Unicode
