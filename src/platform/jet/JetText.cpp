/*
 * Maps single Windows-1252 codes to UTF-16 characters and back through one shared table, so each
 * code from 0 to 255 survives the round trip. A separate decoder turns stored UTF-8 bytes into a
 * QString.
 */
#include "platform/jet/JetText.h"

#include <QStringDecoder>
#include <cstring>

namespace jet {

namespace {
// 0x80-0x9F of Windows-1252; the five unassigned codes keep their C1 value,
// as the platform's conversion does.
const char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
} // namespace

QChar ansiChar(int code) {
  if (code < 0 || code > 255) {
    return QChar();
  }
  if (code >= 0x80 && code <= 0x9F) {
    return QChar(kHigh[code - 0x80]);
  }
  return QChar(char16_t(code));
}

int ansiCode(QChar c) {
  const char16_t u = c.unicode();
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
    return u;
  }
  // The index found is the offset from 0x80: 0x20AC sits at index 0 and gives 128.
  for (int i = 0; i < 32; ++i) {
    if (kHigh[i] == u) {
      return 0x80 + i;
    }
  }
  return 63;
}

QString storedText(const char *utf8, qsizetype size) {
  // The size test comes first, so memcmp doesn't read past a value shorter than three bytes.
  if (size >= 3 && std::memcmp(utf8, "\xEF\xBB\xBF", 3) == 0) {
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                       QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(utf8, size));
  }
  return QString::fromUtf8(utf8, size);
}

} // namespace jet
