/*
 * Declares cached access to the currency items and the mask derived from them. A getter fills its
 * slot on first use, so the methods aren't const even though they read like plain queries. Callers
 * share one instance through gRegionalCurrencies.
 */
#pragma once
// The regional currency settings and the currency display mask built from them.
#include "core/clsLocale.h"

#include <array>

class clsRegionalCurrencies {
public:
  bool AreDigitsGroupedBy3();
  QString CurrencyCode();
  QString
  CurrencyDisplayFormatMask(std::int32_t places); // -1: the regional places; clamped to 0..4
  QString CurrencySymbol();
  std::int32_t DecimalPlaces();
  QString DecimalSymbol();
  QString DigitGroupingSymbol();
  bool IsNegativeSpaceSeparator();
  bool IsPositiveSpaceSeparator();
  std::int32_t NegativeCurrencySymbolPosition();
  std::int32_t NegativeFormat(); // 0 to 15
  std::int32_t NegativeSignFormat();
  std::int32_t NegativeSignPosition();
  QString NegativeSignSymbol();
  std::int32_t PositiveCurrencySymbolPosition();
  std::int32_t PositiveFormat(); // 0 to 3
  std::int32_t PositiveSignPosition();
  QString PositiveSignSymbol();

private:
  // A slot is marked loaded after its read succeeds; if the conversion raises, it stays unloaded
  // and the next call tries again.
  regional_detail::Slot<bool> grouped_;
  regional_detail::Slot<QString> code_;
  // Indexed by the clamped number of decimal places, 0 to 4; widening that range needs a larger
  // array too.
  std::array<regional_detail::Slot<QString>, 5> masks_;
  regional_detail::Slot<QString> symbol_;
  regional_detail::Slot<std::int32_t> decimalPlaces_;
  regional_detail::Slot<QString> decimalSymbol_;
  regional_detail::Slot<QString> groupingSymbol_;
  regional_detail::Slot<bool> negativeSpace_;
  regional_detail::Slot<bool> positiveSpace_;
  regional_detail::Slot<std::int32_t> negativeSymbolPosition_;
  regional_detail::Slot<std::int32_t> negativeFormat_;
  regional_detail::Slot<std::int32_t> negativeSignFormat_;
  regional_detail::Slot<std::int32_t> negativeSignPosition_;
  regional_detail::Slot<QString> negativeSign_;
  regional_detail::Slot<std::int32_t> positiveSymbolPosition_;
  regional_detail::Slot<std::int32_t> positiveFormat_;
  regional_detail::Slot<std::int32_t> positiveSignPosition_;
  regional_detail::Slot<QString> positiveSign_;
};

// The reference stays valid for the run, but the object behind it is reset in place when a call
// finds a new provider generation.
clsRegionalCurrencies &gRegionalCurrencies();
