/*
 * Converts version numbers by taking them apart and reassembling the parts. Text passes through
 * ParsePeriodSeparatedVersion, is cut at the periods and read with readPart; combine packs parts
 * into the integer form and split unpacks them. A decimal result is built as text and read back,
 * so the minor number becomes the digits after the point. Conversions from a decimal or a text to
 * a number turn runtime errors into 0, while the others let them through.
 */
#include "core/clsVersionNumbers.h"

#include "core/Variant.h"
#include "core/clsMath.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// Each part has five decimal digits of its own: 3.41.12 becomes 30000000000 + 4100000 + 12 =
// 30004100012.
constexpr std::int64_t kMajorWeight = 10000000000LL;
constexpr std::int64_t kMinorWeight = 100000LL;
constexpr std::int32_t kPartMax = 99999;

// The limit keeps a part out of its neighbour's digits; an unlimited build of 100000 would read
// back as minor 1, build 0.
std::int32_t limitPart(std::int32_t part) { return rt::CLng(gMath().LimitToRange(part, 0, kPartMax)); }

// A version part as a Long (halves to even, as the classic Long conversion
// does); "*" and "" read as 0, and a number beyond a Long is an overflow.
std::int32_t readPart(const QString &part) { return rt::CLng(rt::Variant(gMath().ToNumber(part))); }

// A missing part becomes empty text, which readPart takes as 0, so "3.41" has build 0.
QString partAt(const QStringList &parts, int i) { return i < parts.size() ? parts.at(i) : QString(); }

// The single's own text form with a period, as the classic text conversion
// writes it: at most seven significant digits.
QString singleText(float value) { return QString::number(static_cast<double>(value), 'g', 7); }

// "major.minor" read back as a single with a period as the decimal point.
float readDecimal(std::int64_t major, std::int64_t minor) {
  bool ok = false;
  const float value = QStringLiteral("%1.%2").arg(major).arg(minor).toFloat(&ok);
  // A negative minor fails here, since text such as "3.-5" is no number.
  if (!ok) {
    rt::raise(rt::ErrTypeMismatch);
  }
  return value;
}

std::int64_t combine(std::int32_t major, std::int32_t minor, std::int32_t build) {
  return limitPart(major) * kMajorWeight + limitPart(minor) * kMinorWeight + limitPart(build);
}

void split(std::int64_t value, std::int64_t *major, std::int64_t *minor, std::int64_t *build) {
  // Rounds towards minus infinity, so minor and build never come out negative: -1 splits into -1,
  // 99999 and 99999.
  auto floorDiv = [](std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
  };
  *major = floorDiv(value, kMajorWeight);
  const std::int64_t rest = value - *major * kMajorWeight;
  *minor = floorDiv(rest, kMinorWeight);
  *build = rest - *minor * kMinorWeight;
}

} // namespace

std::int64_t clsVersionNumbers::ConvertDecimalVersionToIntegerVersion(float decimalVersion) const {
  try {
    // Seven digits hide the single's binary error, so 3.41 yields 3 and 41. Trailing zeros do not
    // survive: 3.10 yields minor 1.
    const QStringList parts = singleText(decimalVersion).split(QLatin1Char('.'));
    return combine(readPart(partAt(parts, 0)), readPart(partAt(parts, 1)), 0);
  } catch (const rt::RuntimeError &) {
    return 0;
  }
}

QString clsVersionNumbers::ConvertDecimalVersionToPeriodSeparatedVersion(float decimalVersion) const {
  // The mask "0.0####": one to five decimals, a period whatever the region.
  QString text = QString::number(static_cast<double>(decimalVersion), 'f', 5);
  // Stops at the last zero after the period: "3.41000" becomes "3.41" and "3.00000" becomes "3.0".
  while (text.endsWith(QLatin1Char('0')) && text.at(text.size() - 2) != QLatin1Char('.')) {
    text.chop(1);
  }
  return text + QStringLiteral(".0");
}

float clsVersionNumbers::ConvertIntegerVersionToDecimalVersion(std::int64_t integerVersion) const {
  std::int64_t major, minor, build;
  split(integerVersion, &major, &minor, &build);
  return readDecimal(major, minor);
}

QString clsVersionNumbers::ConvertIntegerVersionToPeriodSeparatedVersion(std::int64_t integerVersion) const {
  std::int64_t major, minor, build;
  split(integerVersion, &major, &minor, &build);
  return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(build);
}

float clsVersionNumbers::ConvertPeriodSeparatedVersionToDecimalVersion(const QString &text) const {
  try {
    const QStringList parts = ParsePeriodSeparatedVersion(text).split(QLatin1Char('.'));
    return readDecimal(readPart(partAt(parts, 0)), readPart(partAt(parts, 1)));
  } catch (const rt::RuntimeError &) {
    return 0;
  }
}

std::int64_t clsVersionNumbers::ConvertPeriodSeparatedVersionToIntegerVersion(const QString &text) const {
  try {
    const QStringList parts = ParsePeriodSeparatedVersion(text).split(QLatin1Char('.'));
    return combine(readPart(partAt(parts, 0)), readPart(partAt(parts, 1)), readPart(partAt(parts, 2)));
  } catch (const rt::RuntimeError &) {
    return 0;
  }
}

float clsVersionNumbers::ConvertVersionPartsToDecimalVersion(std::int32_t major, std::int32_t minor) const {
  return readDecimal(major, minor);
}

std::int64_t clsVersionNumbers::ConvertVersionPartsToIntegerVersion(std::int32_t major, std::int32_t minor,
                                                                    std::int32_t build) const {
  // Unlike the period-separated form below, which keeps parts as given, combine limits them first.
  return combine(major, minor, build);
}

QString clsVersionNumbers::ConvertVersionPartsToPeriodSeparatedVersion(std::int32_t major, std::int32_t minor,
                                                                       std::int32_t build) const {
  return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(build);
}

QString clsVersionNumbers::ParsePeriodSeparatedVersion(const QString &text) const {
  static const QRegularExpression pattern(QStringLiteral(R"((\d+\.)?(\d+\.)?(\*|\d+))"));
  if (!pattern.isValid()) {
    return QString();
  }
  const QRegularExpressionMatch match = pattern.match(text);
  return match.hasMatch() ? match.captured(0) : QString();
}

clsVersionNumbers &gVersionNumbers() {
  static clsVersionNumbers instance;
  return instance;
}
