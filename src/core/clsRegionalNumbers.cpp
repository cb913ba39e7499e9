/*
 * Reads the regional number settings through slots and builds display masks for decimals and
 * percentages. Each mask method clamps the number of places, picks the slot for that number and
 * has buildMask compose the text. The grouping setting decides which integer part the masks get.
 */
#include "core/clsRegionalNumbers.h"

#include <algorithm>

using namespace rt::LocaleItem;

// Only the exact setting 0;0 counts as ungrouped.
bool clsRegionalNumbers::AreDigitsGroupedBy3() {
  return grouped_.get([] { return gLocale().GetSetting(SGROUPING) != QLatin1String("0;0"); });
}

// The four sections cover positive, negative, zero and zero again. With grouping, 2 places and
// percent this gives #,##0.00%;-#,##0.00%;0.00%;0.00%. The comma and period are fixed mask
// characters, not the regional symbols.
QString clsRegionalNumbers::buildMask(int places, bool percent) {
  QString positive = AreDigitsGroupedBy3() ? QStringLiteral("#,##0") : QStringLiteral("0");
  QString zero = QStringLiteral("0");
  if (places > 0) {
    positive += QLatin1Char('.') + QString(places, QLatin1Char('0'));
    zero += QLatin1Char('.') + QString(places, QLatin1Char('0'));
  }
  if (percent) {
    positive += QLatin1Char('%');
    zero += QLatin1Char('%');
  }
  const QString negative = QLatin1Char('-') + positive;
  return positive + QLatin1Char(';') + negative + QLatin1Char(';') + zero + QLatin1Char(';') + zero;
}

QString clsRegionalNumbers::DecimalDisplayFormatMask(std::int32_t places) {
  // The clamp also keeps the index inside the nine slots: 12 becomes 8, and -1 becomes 0.
  const int p = std::clamp<std::int32_t>(places, 0, 8);
  return decimalMasks_[p].get([&] { return buildMask(p, false); });
}

std::int32_t clsRegionalNumbers::DecimalPlaces() {
  return decimalPlaces_.get([] { return gLocale().GetWhole(IDIGITS); });
}
QString clsRegionalNumbers::DecimalSymbol() {
  return decimalSymbol_.get([] { return gLocale().GetSetting(SDECIMAL); });
}
QString clsRegionalNumbers::DigitGroupingSymbol() {
  return groupingSymbol_.get([] { return gLocale().GetSetting(STHOUSAND); });
}
QString clsRegionalNumbers::IntegerDisplayFormatMask() {
  return DecimalDisplayFormatMask(0);
}
bool clsRegionalNumbers::IsLeadingZero() {
  return leadingZero_.get([] { return gLocale().GetFlag(ILZERO); });
}
QString clsRegionalNumbers::ListSeparatorSymbol() {
  return listSeparator_.get([] { return gLocale().GetSetting(SLIST); });
}

QString clsRegionalNumbers::NativeDigit(std::int32_t n) {
  // Widening to 64 bits first lets the lowest 32-bit value be negated without overflow. For -27
  // the digit is 7, which picks the eighth character of the native digits.
  const std::int64_t digit = (n < 0 ? -std::int64_t(n) : std::int64_t(n)) % 10;
  return NativeDigits0To9().mid(int(digit), 1);
}

QString clsRegionalNumbers::NativeDigits0To9() {
  return nativeDigits_.get([] { return gLocale().GetSetting(SNATIVEDIGITS); });
}
QString clsRegionalNumbers::NegativeSignSymbol() {
  return negativeSign_.get([] { return gLocale().GetSetting(SNEGATIVESIGN); });
}

QString clsRegionalNumbers::PercentDisplayFormatMask(std::int32_t places) {
  const int p = std::clamp<std::int32_t>(places, 0, 4);
  return percentMasks_[p].get([&] { return buildMask(p, true); });
}

QString clsRegionalNumbers::PositiveSignSymbol() {
  return positiveSign_.get([] { return gLocale().GetSetting(SPOSITIVESIGN); });
}

clsRegionalNumbers &gRegionalNumbers() {
  return regional_detail::shared<clsRegionalNumbers>();
}
