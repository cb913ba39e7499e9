/*
 * Declares the clock settings as one object with a slot for each stored setting. Callers reach the
 * shared object through gRegionalTime.
 */
#pragma once
// The regional clock settings.
#include "core/clsLocale.h"

class clsRegionalTime {
public:
  std::int32_t AMPMPosition(); // 0 the AM/PM designator follows the time, 1 it precedes it
  QString AMSymbol();
  bool DoesHourHaveLeadingZero();
  bool IsClock12Hour();
  bool IsClock24Hour();
  QString LongTimeFormatMask();
  QString PMSymbol();
  QString TimeSeparatorSymbol();

private:
  regional_detail::Slot<std::int32_t> ampmPosition_;
  regional_detail::Slot<QString> amSymbol_;
  regional_detail::Slot<bool> hourLeadingZero_;
  // Both IsClock12Hour and IsClock24Hour are answered from this one code.
  regional_detail::Slot<std::int32_t> clockCode_;
  regional_detail::Slot<QString> longTimeMask_;
  regional_detail::Slot<QString> pmSymbol_;
  regional_detail::Slot<QString> timeSeparator_;
};

clsRegionalTime &gRegionalTime();
