/*
 * Scrambles numbers, dates, text and passwords into forms that can be read back without a key.
 * Numbers are the base: dates are packed into one number, and passwords are built from base-32
 * character codes. EncryptText mirrors digits and letters and is its own inverse, so both password
 * directions call it. Passwords also take filler and a rotation from random_, so one password can
 * have many stored forms, while the other forms depend on their input and, for dates, on the
 * regional order.
 */
#include "environment/clsEncryptionLegacy.h"

#include "core/clsMath.h"

#include <QRandomGenerator>
#include <cmath>

namespace {

QString padded(const QString &digits, int width) {
  // Left-padded with "0"; of a longer text only the last digits are kept.
  if (digits.size() >= width) {
    return digits.right(width);
  }
  return QString(width - digits.size(), QLatin1Char('0')) + digits;
}

} // namespace

clsEncryptionLegacy::clsEncryptionLegacy()
    : random_([](std::uint32_t bound) { return QRandomGenerator::global()->bounded(bound); }) {}

clsEncryptionLegacy::clsEncryptionLegacy(RandomSource random) : random_(std::move(random)) {}

QString clsEncryptionLegacy::EncryptNumber(double number) const {
  const double whole = std::trunc(number);
  // Written as a negated "not above" so that NaN is refused as well. The limit also shuts out
  // -2147483648, whose positive value would not fit the 32-bit conversion below.
  if (!(std::fabs(whole) <= double(INT32_MAX))) {
    rt::raise(rt::ErrOverflow);
  }
  const auto n = std::int64_t(whole);
  if (n == 0) {
    return QStringLiteral("0");
  }
  if (n < 0) {
    return QString(kSignLetter) + gMath().Base10ToBase32(std::int32_t(-n));
  }
  return gMath().Base10ToBase32(std::int32_t(n));
}

double clsEncryptionLegacy::DecryptNumber(const QString &text) const {
  if (text.startsWith(kSignLetter)) {
    return -double(gMath().Base32ToBase10(text.mid(1)));
  }
  return double(gMath().Base32ToBase10(text));
}

// Mirrors each ASCII digit or letter within its own range, shifted by n, which must not be
// negative; other characters pass unchanged. With n = 5, "3" becomes (9 + 5 - 3) % 10 = 1, and "1"
// becomes 13 % 10 = 3 again, so a second call with the same n restores the text.
QString clsEncryptionLegacy::EncryptText(const QString &text, int n) const {
  QString out = text;
  const int d10 = n % 10;
  const int d26 = n % 26;
  for (QChar &c : out) {
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9') {
      c = QChar(u'0' + (9 + d10 - (u - '0')) % 10);
    } else if (u >= 'A' && u <= 'Z') {
      c = QChar(u'A' + (25 + d26 - (u - 'A')) % 26);
    } else if (u >= 'a' && u <= 'z') {
      c = QChar(u'a' + (25 + d26 - (u - 'a')) % 26);
    }
  }
  return out;
}

bool clsEncryptionLegacy::DatesMonthFirst() {
  // Zero means not asked yet; the answer is then kept, so a later change of the regional settings
  // is not seen by this object.
  if (monthOfFirstFeb_ == 0) {
    monthOfFirstFeb_ = rt::Month(rt::CDate(rt::Variant(QStringLiteral("01/02/2001"))));
  }
  return monthOfFirstFeb_ == 1;
}

QString clsEncryptionLegacy::EncryptDate(const rt::Variant &value) {
  if (value.isEmpty() || value.isNull() || (value.isString() && value.stringValue().isEmpty())) {
    return QStringLiteral("0");
  }
  const bool monthFirst = DatesMonthFirst();
  const double d = rt::CDate(value);
  const int year = rt::Year(d);
  const int first = monthFirst ? rt::Month(d) : rt::Day(d);
  const int second = monthFirst ? rt::Day(d) : rt::Month(d);
  // The digits of day, month (in the regional order) and year, two, two and
  // four of them, read as one number; counted rather than written for a
  // year of four digits (runs publish tens of thousands of dates).
  if (year >= 0 && year <= 9999) {
    // For 2 January 2001 with the month first this is (1 * 100 + 2) * 10000 + 2001 = 1022001, the
    // value of the digits 01022001.
    return EncryptNumber(double((first * 100 + second) * 10000 + year));
  }
  auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
  const QString digits =
      two(first) + two(second) + QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
  return EncryptNumber(digits.toDouble());
}

QString clsEncryptionLegacy::EncryptPassword(const QString &plain) const {
  if (plain.isEmpty()) {
    return QString();
  }
  QString d;
  for (QChar c : plain) {
    // Prepending puts the characters in reverse order, two base-32 digits each: "A" is 65 = 2 * 32
    // + 1, so its digits are 2 and 1.
    d.prepend(padded(gMath().Base10ToBase32(c.unicode()), 2));
  }
  const int k = (2 * int(plain.size())) / 3;
  d.insert(k, kSeparatorLetter);
  const QString filler = padded(gMath().Base10ToBase32(random_(kFillerBound)), 4);
  // The filler goes in after the first character. For a one-character password k is 0, so that
  // character is the separator; for longer ones it is a digit of the password. DecryptPassword
  // treats the two cases apart.
  d.insert(1, filler);
  // The length is two per character plus one separator and four filler digits, 2n + 5, and so odd.
  const int l = int(d.size());
  QString body = EncryptText(d, l);
  // q runs from 1 to l and names the character the rotated body starts with; it is written as two
  // digits after the first character.
  const int q = int(random_(std::uint32_t(l))) + 1;
  body = body.mid(q - 1) + body.left(q - 1);
  body.insert(1, padded(gMath().Base10ToBase32(q), 2));
  return body;
}

bool clsEncryptionLegacy::CanScramblePassword(const QString &plain) {
  for (const QChar c : plain) {
    if (c.unicode() > kPasswordCodeLimit) {
      return false;
    }
  }
  return true;
}

QString clsEncryptionLegacy::DecryptPassword(const QString &text) const {
  if (text.isEmpty()) {
    return QString();
  }
  try {
    if (text.size() < 3) {
      return QString();
    }
    const double qd = DecryptNumber(text.mid(1, 2));
    const QString s1 = text.left(1) + text.mid(3);
    const int l = int(s1.size());
    // Checked before the cast and the slicing, since a damaged text can give a start outside the
    // body.
    if (qd > l + 1 || qd < 1) {
      return QString();
    }
    const int q = int(qd);
    // Undoes the rotation: with l = 7 and q = 3, the last two characters move back to the front.
    QString body = s1.right(q - 1) + s1.left(l - q + 1);
    body = EncryptText(body, l);
    const int sep = int(body.indexOf(kSeparatorLetter));
    if (l % 2 == 0 || sep < 0) {
      return QString();
    }
    body.remove(sep, 1);
    // Four characters are the filler alone, with no password behind it.
    if (body.size() == 4) {
      return QString();
    }
    // Six characters are the filler and one character code. The separator stood in front, so the
    // filler now comes first and the last two digits are the code; in longer bodies the filler
    // starts after the first digit.
    if (body.size() == 6) {
      body = body.right(2);
    } else {
      body.remove(1, 4);
    }
    QString out;
    for (int i = 0; i < body.size(); i += 2) {
      const double code = DecryptNumber(body.mid(i, 2));
      // A negative code is possible because DecryptNumber accepts the sign letter.
      if (code < 0 || code > kPasswordCodeLimit) {
        return QString();
      }
      out.prepend(QChar(ushort(code)));
    }
    return out;
  } catch (const rt::RuntimeError &) {
    // An rt error raised while the digits are read ends as an empty password, like the other
    // malformed texts.
    return QString();
  }
}

clsEncryptionLegacy &gEncryptionLegacy() {
  static clsEncryptionLegacy instance;
  return instance;
}
