/*
 * Cleans, pads, parses, sorts and converts texts, returning new values and leaving the arguments
 * unchanged. The class holds no state, so calls do not depend on one another. The field parsers
 * split their input into items and hand them to parseField, while several of the strip methods are
 * just a character test passed to keepOnly. The line-break helpers build on each other, and the
 * list sort goes through the array sort. Bad lengths, overflow and null sort elements raise
 * runtime errors.
 */
#include "core/clsStrings.h"

#include "core/clsMath.h"
#include "core/clsRegionalCurrencies.h"
#include "core/clsRegionalNumbers.h"
#include "core/mod35Unicode.h"
#include "core/TextCase.h"

#include <QUuid>
#include <cmath>
#include <limits>

using coredetail::lowerChar;
using coredetail::lowerText;
using coredetail::upperChar;
using coredetail::upperText;

namespace {

const QString kCRLF = QStringLiteral("\r\n");

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
bool isUpper(QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('Z'); }
bool isLower(QChar c) { return c >= QLatin1Char('a') && c <= QLatin1Char('z'); }
bool isAlphanumeric(QChar c) { return isDigit(c) || isUpper(c) || isLower(c); }

// The predicate sees one UTF-16 unit at a time, and the kept units stay in their order.
template <typename Keep> QString keepOnly(const QString &text, Keep keep) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text) {
    if (keep(c)) {
      out.append(c);
    }
  }
  return out;
}

// Looks for name=value items and returns the value of the first match, ignoring the case of the
// name. Spaces around the name are significant. A missing field and a field with no value both
// give an empty text.
QString parseField(const QStringList &items, const QString &fieldName) {
  const QString wanted = upperText(fieldName);
  for (const QString &item : items) {
    // Only the first equals sign separates, so a=b=c yields b=c for the field a. Items without one
    // are skipped.
    const qsizetype eq = item.indexOf(QLatin1Char('='));
    if (eq >= 0 && upperText(item.left(eq)) == wanted) {
      return item.mid(eq + 1);
    }
  }
  return QString();
}

} // namespace

QString clsStrings::AppendMultiLineText(const rt::Variant &text, const rt::Variant &line) const {
  const QString t = rt::TextOf(text);
  const QString l = rt::TextOf(line);
  if (t.isEmpty()) {
    return l;
  }
  if (l.isEmpty()) {
    return t;
  }
  // Wrapping both sides in line breaks makes the search match whole lines only: adding "ab" to a
  // text whose only line is "abc" still appends it, while a line already there is not added twice.
  if ((kCRLF + t + kCRLF).contains(kCRLF + l + kCRLF)) {
    return t;
  }
  return t + kCRLF + l;
}

QString clsStrings::CommaDelimitedToTabDelimited(const QString &text, const QString &delimiter) const {
  QString out;
  out.reserve(text.size());
  bool inQuotes = false;
  for (QChar c : text) {
    // Quotes only switch the state and are never copied. With a comma as delimiter, a,"b,c"
    // becomes a, a tab, then b,c.
    if (c == QLatin1Char('"')) {
      inQuotes = !inQuotes;
    } else if (QString(c) == delimiter) {
      out.append(inQuotes ? c : QChar(u'\t'));
    } else {
      out.append(c);
    }
  }
  return out;
}

QString clsStrings::ConvertMultiLineTextToSingleLine(const QString &text) const {
  // Blank lines are collapsed and outer breaks removed before the remaining breaks become spaces,
  // so two breaks between words leave one space and not two.
  QString out = TrimCRLF(ReplaceDoubleCRLF(text));
  out.replace(kCRLF, QStringLiteral(" "));
  return rt::Trim(out);
}

QString clsStrings::ConvertNullTerminatedString(const QString &text) const {
  const qsizetype nul = text.indexOf(QChar(u'\0'));
  return nul < 0 ? text : text.left(nul);
}

QString clsStrings::FixTextLikePattern(const QString &text) const {
  QString out;
  out.reserve(text.size());
  for (QChar c : text) {
    // Brackets turn a wildcard into a literal character of a Like pattern: 5* becomes 5[*].
    // Working character by character keeps the added brackets from being escaped themselves.
    if (c == QLatin1Char('[') || c == QLatin1Char('?') || c == QLatin1Char('#') || c == QLatin1Char('*')) {
      out += QLatin1Char('[') + c + QLatin1Char(']');
    } else {
      out += c;
    }
  }
  return out;
}

QString clsStrings::GetFirstLineOfText(const QString &text) const {
  // The carriage return ends the line; a line feed on its own does not.
  const qsizetype cr = text.indexOf(QChar(u'\r'));
  return cr < 0 ? text : text.left(cr);
}

QString clsStrings::GetGUID() const {
  const QUuid id = QUuid::createUuid();
  if (id.isNull()) {
    return QString();
  }
  // The first field, the two 16-bit fields, then the eight bytes in order.
  return QString::fromLatin1(id.toRfc4122().toHex()).toUpper();
}

QString clsStrings::HexToUnicode(const QString &text) const {
  QString out;
  for (qsizetype i = 0; i < text.size(); i += 2) {
    out.append(QChar(static_cast<char16_t>(gMath().Base16ToBase10(text.mid(i, 2)) & 0xFFFF)));
  }
  return out;
}

bool clsStrings::IsOnlyDigits(const QString &text) const {
  // Without this check an empty text would pass, since the loop would find nothing to reject.
  if (text.isEmpty()) {
    return false;
  }
  for (QChar c : text) {
    if (!isDigit(c)) {
      return false;
    }
  }
  return true;
}

bool clsStrings::IsTextUnicode(const QString &text) const { return mod35Unicode::IsUnicodeText(text); }

bool clsStrings::IsValidIPAddressFormat(const QString &text) const {
  const QStringList parts = text.split(QLatin1Char('.'));
  if (parts.size() != 4) {
    return false;
  }
  for (const QString &part : parts) {
    if (part.isEmpty()) {
      return false;
    }
    try {
      // The part is judged by the runtime's own number rules and not digit by digit, so the value
      // still has to be tested for being whole and in range.
      const rt::Variant v(part);
      if (!rt::IsNumeric(v)) {
        return false;
      }
      const double x = rt::CDbl(v);
      if (x != std::floor(x) || x < 0 || x >= 256) {
        return false;
      }
    } catch (const rt::RuntimeError &) {
      return false;
    }
  }
  return true;
}

// Packs up to four character codes into one number, first character highest. Codes 65 and 66 give
// 65 * 256 + 66 = 16706. Characters after the fourth are ignored.
std::int32_t clsStrings::MultiAsc(const QString &text) const {
  std::int64_t result = 0;
  for (qsizetype i = 0; i < text.size() && i < 4; ++i) {
    result = result * 256 + rt::Asc(QString(text.at(i)));
    // The sum is kept in 64 bits so that this test sees the true value before it is narrowed. Four
    // characters overflow once the first code reaches 128.
    if (result > std::numeric_limits<std::int32_t>::max()) {
      rt::raise(rt::ErrOverflow);
    }
  }
  return static_cast<std::int32_t>(result);
}

QString clsStrings::MultiChr(std::int32_t value) const {
  QString out;
  // Peels off the lowest byte each time and puts it in front: 16706 gives code 66, then 65 before
  // it. Zero and negative values give an empty text.
  while (value > 0) {
    out.prepend(rt::Chr(value % 256));
    value /= 256;
  }
  return out;
}

QString clsStrings::PadLeft(const QString &text, std::int32_t length, bool keepLongerTexts) const {
  if (length < 0) {
    rt::raise(rt::ErrInvalidProcedureCall);
  }
  if (keepLongerTexts && text.size() >= length) {
    return text;
  }
  // Text that is too long loses its beginning: 12345 padded to 3 gives 345. With keepLongerTexts
  // the check above has already returned it whole.
  return (QString(length, QLatin1Char(' ')) + text).right(length);
}

QString clsStrings::PadRight(const QString &text, std::int32_t length, bool keepLongerTexts) const {
  if (length < 0) {
    rt::raise(rt::ErrInvalidProcedureCall);
  }
  if (keepLongerTexts && text.size() >= length) {
    return text;
  }
  // Here the end is cut instead, so 12345 padded to 3 gives 123.
  return (text + QString(length, QLatin1Char(' '))).left(length);
}

QString clsStrings::ParseFieldValueFromArray(const QList<rt::Variant> &values, const QString &fieldName) const {
  QStringList items;
  items.reserve(values.size());
  for (const rt::Variant &v : values) {
    items << rt::TextOf(v);
  }
  return parseField(items, fieldName);
}

QString clsStrings::ParseFieldValueFromMultiLineText(const QString &text, const QString &fieldName) const {
  return parseField(text.split(kCRLF), fieldName);
}

QString clsStrings::ParseFieldValueFromTabDelimitedText(const QString &text, const QString &fieldName) const {
  return parseField(text.split(QLatin1Char('\t')), fieldName);
}

QString clsStrings::ReplaceDoubleCRLF(const rt::Variant &value) const {
  QString text = rt::TextOf(value);
  const QString doubled = kCRLF + kCRLF;
  // One pass is not enough for longer runs: three breaks become two, which form a new pair for the
  // next pass.
  while (text.contains(doubled)) {
    text.replace(doubled, kCRLF);
  }
  return TrimCRLF(text);
}

QString clsStrings::ReplaceQuotesWithApostrophes(const QString &text) const {
  QString out = text;
  return out.replace(QLatin1Char('"'), QLatin1Char('\''));
}

QString clsStrings::SentenceCase(const QString &text) const {
  if (text.isEmpty()) {
    return text;
  }
  // A text in square brackets keeps them and has its first inner character raised, so [hELLO]
  // becomes [Hello]. The closing bracket passes through the lower-casing unchanged.
  if (text.size() >= 2 && text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']'))) {
    return QLatin1Char('[') + upperText(text.mid(1, 1)) + lowerText(text.mid(2));
  }
  return upperText(text.left(1)) + lowerText(text.mid(1));
}

QList<rt::Variant> clsStrings::SortArrayListAlphabetically(const QList<rt::Variant> &values,
                                                           std::int32_t mode) const {
  QList<rt::Variant> sorted = values;
  // This return comes before the keys are built, so null elements raise an error only in modes 1
  // and 2.
  if (mode != 1 && mode != 2) {
    return sorted;
  }
  auto key = [mode](const rt::Variant &v) {
    if (v.isNull()) {
      rt::raise(rt::ErrTypeMismatch);
    }
    const QString text = rt::CStr(v);
    // In mode 2 the upper-case form decides first and the original text breaks ties. The null
    // character between them sorts before any other, so a shorter word precedes a longer one that
    // starts with it. The texts b, B, a come out as a, B, b.
    return mode == 1 ? text : upperText(text) + QChar(u'\0') + text;
  };
  QStringList keys;
  keys.reserve(sorted.size());
  for (const rt::Variant &v : sorted) {
    keys << key(v);
  }
  // A plain bubble sort: equal keys never swap, so equal elements keep their order.
  const qsizetype n = sorted.size();
  for (qsizetype pass = 0; pass + 1 < n; ++pass) {
    for (qsizetype j = 0; j + 1 < n; ++j) {
      if (keys[j] > keys[j + 1]) {
        // Keys and values must be swapped together, because position j in one list describes
        // position j in the other.
        keys.swapItemsAt(j, j + 1);
        sorted.swapItemsAt(j, j + 1);
      }
    }
  }
  return sorted;
}

QString clsStrings::SortTextListAlphabetically(const QString &list, std::int32_t mode,
                                               const QString &delimiter) const {
  if (list.isEmpty()) {
    return QString();
  }
  QList<rt::Variant> pieces;
  for (const QString &piece : list.split(delimiter)) {
    pieces << rt::Variant(piece);
  }
  QStringList out;
  for (const rt::Variant &v : SortArrayListAlphabetically(pieces, mode)) {
    out << v.stringValue();
  }
  // Joining with the delimiter used for splitting keeps empty pieces, which sort to the front in
  // modes 1 and 2.
  return out.join(delimiter);
}

QString clsStrings::StripAllCRLF(const rt::Variant &value) const {
  QString text = rt::TextOf(value);
  text.remove(QChar(u'\r'));
  text.remove(QChar(u'\n'));
  return text;
}

QString clsStrings::StripAllExceptAlphanumericAndHyphenChars(const QString &text) const {
  return keepOnly(text, [](QChar c) { return isAlphanumeric(c) || c == QLatin1Char('-'); });
}

QString clsStrings::StripAllExceptAlphanumericChars(const QString &text) const {
  return keepOnly(text, isAlphanumeric);
}

QString clsStrings::StripAllExceptDecimalNumbers(const QString &text) const {
  const QString numberDecimal = gRegionalNumbers().DecimalSymbol();
  const QString currencyDecimal = gRegionalCurrencies().DecimalSymbol();
  // Both decimal symbols are kept because they can differ by region. Signs and grouping symbols
  // are dropped unless one equals a decimal symbol.
  return keepOnly(text, [&](QChar c) {
    return isDigit(c) || QString(c) == numberDecimal || QString(c) == currencyDecimal;
  });
}

QString clsStrings::StripAllExceptDigits(const QString &text) const { return keepOnly(text, isDigit); }

QString clsStrings::StripApostrophes(const QString &text) const {
  return keepOnly(text, [](QChar c) { return c != QLatin1Char('\''); });
}

QString clsStrings::StripCharacterAccents(const QString &text) const {
  // The two strings are matched by position and must stay equally long: the character found at an
  // index is replaced by the plain one at the same index. Add new pairs to both at the same place.
  static const QString accented = QStringLiteral(u"àèìòùÀÈÌÒÙäëïöüÄËÏÖÜâêîôûÂÊÎÔÛáéíóúÁÉÍÓÚðÐýÝãñõÃÑÕšŠžŽçÇåÅøØ");
  static const QString plain = QStringLiteral("aeiouAEIOUaeiouAEIOUaeiouAEIOUaeiouAEIOUdDyYanoANOsSzZcCaAoO");
  QString out = text;
  for (qsizetype i = 0; i < out.size(); ++i) {
    const qsizetype at = accented.indexOf(out.at(i));
    if (at >= 0) {
      out[i] = plain.at(at);
    }
  }
  return out;
}

QString clsStrings::StripHyphens(const QString &text) const {
  return keepOnly(text, [](QChar c) { return c != QLatin1Char('-'); });
}

QString clsStrings::StripSpaces(const QString &text) const {
  return keepOnly(text, [](QChar c) { return c != QLatin1Char(' '); });
}

QString clsStrings::StripVerticalBars(const QString &text) const {
  return keepOnly(text, [](QChar c) { return c != QLatin1Char('|'); });
}

QString clsStrings::TitleCase(const QString &text) const {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    // A word starts at the beginning or after anything that is not a letter A to Z, so a letter
    // following a hyphen, a digit or an apostrophe is raised too.
    const bool startsWord = i == 0 || !isUpper(upperChar(text.at(i - 1)));
    out.append(startsWord ? upperChar(text.at(i)) : lowerChar(text.at(i)));
  }
  return out;
}

QString clsStrings::TrimCRLF(const rt::Variant &value) const {
  QString text = rt::TextOf(value);
  // Only complete CR LF pairs are removed; a lone CR or LF at either end stays.
  while (text.startsWith(kCRLF)) {
    text.remove(0, 2);
  }
  while (text.endsWith(kCRLF)) {
    text.chop(2);
  }
  return text;
}

QString clsStrings::UnicodeToHex(const QString &text) const {
  QString out;
  out.reserve(text.size() * 4);
  for (QChar c : text) {
    // Padding to four digits gives each UTF-16 unit a fixed width, so A becomes 0041. A character
    // outside the basic plane takes eight digits.
    out += (QStringLiteral("0000") + gMath().Base10ToBase16(c.unicode(), 0)).right(4);
  }
  return out;
}

clsStrings &gStrings() {
  static clsStrings instance;
  return instance;
}
