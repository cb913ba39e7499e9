/*
 * Converts text to single bytes and back through one 32-entry table, which encode searches by
 * value and decode indexes by byte, so a decoded byte encodes to itself again.
 */
#include "environment/AnsiText.h"

namespace ansitext {

namespace {
// 0x80 to 0x9F; the five unassigned bytes keep their own code points.
const char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                            0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
} // namespace

QByteArray encode(const QString &text) {
  QByteArray out;
  out.reserve(text.size());
  for (int i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out += char(c);
      continue;
    }
    // The table position gives the byte: U+20AC is entry 0 and becomes 0x80, while U+0080 is not
    // in the table and becomes "?".
    int byte = -1;
    for (int k = 0; k < 32; ++k) {
      if (kHigh[k] == c) {
        byte = 0x80 + k;
        break;
      }
    }
    if (byte < 0 && text[i].isHighSurrogate() && i + 1 < text.size() &&
        text[i + 1].isLowSurrogate()) {
      ++i; // one "?" for the whole character
    }
    out += byte >= 0 ? char(byte) : '?';
  }
  return out;
}

QString decode(const QByteArray &bytes) {
  QString out;
  out.reserve(bytes.size());
  for (const char ch : bytes) {
    // Where char is signed, 0x80 would be negative and miss the range test, so the byte is made
    // unsigned first.
    const unsigned char b = static_cast<unsigned char>(ch);
    out += (b >= 0x80 && b < 0xA0) ? QChar(kHigh[b - 0x80]) : QChar(b);
  }
  return out;
}

} // namespace ansitext
