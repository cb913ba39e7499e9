/*
 * Reads locale items as text from the current regional provider and converts that text to whole
 * numbers or flags, with GetSetting as the common source for both conversions.
 */
#include "core/clsLocale.h"
#include "core/Variant.h"

// The platform hands out at most 255 characters of an item.
QString clsLocale::GetSetting(std::int32_t item) const {
  return rt::regional().GetSetting(item).left(255);
}

std::int32_t clsLocale::GetWhole(std::int32_t item) const {
  const QString text = GetSetting(item);
  // Text of blanks alone also gives 0, before CLng sees it.
  if (text.trimmed().isEmpty()) {
    return 0;
  }
  return rt::CLng(rt::Variant(text));
}

bool clsLocale::GetFlag(std::int32_t item) const {
  const QString text = GetSetting(item);
  if (text.trimmed().isEmpty()) {
    return false;
  }
  return rt::CBool(rt::Variant(text));
}

clsLocale &gLocale() {
  return regional_detail::shared<clsLocale>();
}
