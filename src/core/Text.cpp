// Text functions with the classic semantics (1-based positions, Windows-1252
// character codes, errors for invalid arguments).
#include "core/Variant.h"

namespace rt {

namespace {
// Windows-1252 codes 0x80..0x9F; 0 where the code page has no character.
const char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
} // namespace

// Outside 0x80..0x9F the Windows-1252 code equals the Unicode value, so only that band goes
// through the table: Chr(128) gives U+20AC. The five codes with a 0 entry, such as 0x81, come out
// as the control character of the same number.
QString Chr(int ansiCode) {
  if (ansiCode < 0 || ansiCode > 255) {
    raise(ErrInvalidProcedureCall);
  }
  if (ansiCode >= 0x80 && ansiCode <= 0x9F) {
    const char16_t u = kCp1252High[ansiCode - 0x80];
    return QString(QChar(u ? u : char16_t(ansiCode)));
  }
  return QString(QChar(ansiCode));
}

int Asc(const QString &text) {
  if (text.isEmpty()) {
    raise(ErrInvalidProcedureCall);
  }
  const char16_t u = text[0].unicode();
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
    return u;
  }
  // The 0 entries cannot match by accident, because u is at least 0x80 by now.
  for (int i = 0; i < 32; ++i) {
    if (kCp1252High[i] == u) {
      return 0x80 + i;
    }
  }
  // Brings back the codes that Chr passed through for lack of a table entry, so Asc(Chr(0x81)) is
  // 0x81 again.
  if (u >= 0x80 && u <= 0x9F) {
    return u;
  }
  return '?';
}

// Takes the signed 16-bit form as well as the unsigned one: -1 and 65535 both give U+FFFF. AscW
// answers with the unsigned form.
QString ChrW(int code) {
  if (code < -32768 || code > 65535) {
    raise(ErrInvalidProcedureCall);
  }
  return QString(QChar(char16_t(code < 0 ? code + 65536 : code)));
}

int AscW(const QString &text) {
  if (text.isEmpty()) {
    raise(ErrInvalidProcedureCall);
  }
  return text[0].unicode();
}

// A negative value that fits 32 bits is shown as its 32-bit pattern, so -1 gives FFFFFFFF in hex;
// one further below zero shows all 64 bits.
static QString radixText(std::int64_t value, int base) {
  quint64 u;
  if (value < 0 && value >= -2147483648LL) {
    u = quint64(std::uint32_t(std::int32_t(value)));
  } else {
    u = quint64(value);
  }
  return QString::number(u, base).toUpper();
}

QString Hex(std::int64_t value) {
  return radixText(value, 16);
}
QString Oct(std::int64_t value) {
  return radixText(value, 8);
}

// A negative length means "up to the end". A start past the end is no error and gives an empty
// text.
QString Mid(const QString &s, int start, int length) {
  if (start < 1) {
    raise(ErrInvalidProcedureCall);
  }
  if (start > s.size()) {
    return QString();
  }
  return length < 0 ? s.mid(start - 1) : s.mid(start - 1, length);
}

QString Left(const QString &s, int length) {
  if (length < 0) {
    raise(ErrInvalidProcedureCall);
  }
  return s.left(length);
}

QString Right(const QString &s, int length) {
  if (length < 0) {
    raise(ErrInvalidProcedureCall);
  }
  return s.right(length);
}

int InStr(int start, const QString &s, const QString &find, bool textCompare) {
  if (start < 1) {
    raise(ErrInvalidProcedureCall);
  }
  if (start > s.size()) {
    return find.isEmpty() && start == s.size() + 1 ? 0 : 0;
  }
  if (find.isEmpty()) {
    return start;
  }
  const int at = s.indexOf(find, start - 1, textCompare ? Qt::CaseInsensitive : Qt::CaseSensitive);
  // indexOf is 0-based with -1 for "not found", so adding 1 gives the 1-based position or 0. The
  // position counts from the beginning of s, not from start.
  return at + 1;
}

// Strips only the plain space U+0020; tabs and no-break spaces stay, here as in RTrim and Trim.
QString LTrim(const QString &s) {
  int i = 0;
  while (i < s.size() && s[i] == QLatin1Char(' ')) {
    ++i;
  }
  return s.mid(i);
}

QString RTrim(const QString &s) {
  int e = s.size();
  while (e > 0 && s[e - 1] == QLatin1Char(' ')) {
    --e;
  }
  return s.left(e);
}

QString Trim(const QString &s) {
  // Both ends found first: one copy, none when there is nothing to trim.
  qsizetype e = s.size();
  while (e > 0 && s[e - 1] == QLatin1Char(' ')) {
    --e;
  }
  // Stopping at e keeps the length from going negative when the text is all spaces.
  qsizetype b = 0;
  while (b < e && s[b] == QLatin1Char(' ')) {
    ++b;
  }
  return s.mid(b, e - b);
}
QString UCase(const QString &s) {
  return s.toUpper();
}
QString LCase(const QString &s) {
  return s.toLower();
}

} // namespace rt
