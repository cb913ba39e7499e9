/*
 * Reads the regional clock settings, each through its own slot and a small reader that asks the
 * locale. The two clock questions share one stored code, so they cannot contradict each other.
 */
#include "core/clsRegionalTime.h"

using namespace rt::LocaleItem;

std::int32_t clsRegionalTime::AMPMPosition() {
  return ampmPosition_.get([] { return gLocale().GetWhole(ITIMEMARKPOSN); });
}
QString clsRegionalTime::AMSymbol() {
  return amSymbol_.get([] { return gLocale().GetSetting(S1159); });
}
bool clsRegionalTime::DoesHourHaveLeadingZero() {
  return hourLeadingZero_.get([] { return gLocale().GetFlag(ITLZERO); });
}
bool clsRegionalTime::IsClock12Hour() {
  // The slot keeps the raw code and not the answer; 0 means a 12-hour clock, and other values
  // count as 24-hour.
  return clockCode_.get([] { return gLocale().GetWhole(ITIME); }) == 0;
}
bool clsRegionalTime::IsClock24Hour() {
  return !IsClock12Hour();
}
QString clsRegionalTime::LongTimeFormatMask() {
  return longTimeMask_.get([] { return gLocale().GetSetting(STIMEFORMAT); });
}
QString clsRegionalTime::PMSymbol() {
  return pmSymbol_.get([] { return gLocale().GetSetting(S2359); });
}
QString clsRegionalTime::TimeSeparatorSymbol() {
  return timeSeparator_.get([] { return gLocale().GetSetting(STIME); });
}

clsRegionalTime &gRegionalTime() {
  return regional_detail::shared<clsRegionalTime>();
}
