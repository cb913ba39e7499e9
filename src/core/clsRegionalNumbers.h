#pragma once
// The regional number settings and the display masks built from them.
#include "core/clsLocale.h"

#include <array>

class clsRegionalNumbers {
public:
  bool AreDigitsGroupedBy3();
  QString DecimalDisplayFormatMask(std::int32_t places); // places clamped to 0..8
  std::int32_t DecimalPlaces();
  QString DecimalSymbol();
  QString DigitGroupingSymbol();
  QString IntegerDisplayFormatMask();
  bool IsLeadingZero();
  QString ListSeparatorSymbol();
  QString NativeDigit(std::int32_t n); // the native digit of the last decimal digit of n
  QString NativeDigits0To9();
  QString NegativeSignSymbol();
  QString PercentDisplayFormatMask(std::int32_t places); // places clamped to 0..4
  QString PositiveSignSymbol();

private:
  QString buildMask(int places, bool percent);

  regional_detail::Slot<bool> grouped_;
  std::array<regional_detail::Slot<QString>, 9> decimalMasks_;
  std::array<regional_detail::Slot<QString>, 5> percentMasks_;
  regional_detail::Slot<std::int32_t> decimalPlaces_;
  regional_detail::Slot<QString> decimalSymbol_;
  regional_detail::Slot<QString> groupingSymbol_;
  regional_detail::Slot<bool> leadingZero_;
  regional_detail::Slot<QString> listSeparator_;
  regional_detail::Slot<QString> nativeDigits_;
  regional_detail::Slot<QString> negativeSign_;
  regional_detail::Slot<QString> positiveSign_;
};

clsRegionalNumbers &gRegionalNumbers();
