#include "core/clsLocale.h"
#include "core/Variant.h"

QString clsLocale::GetSetting(std::int32_t item) const { return rt::regional().GetSetting(item); }

std::int32_t clsLocale::GetWhole(std::int32_t item) const {
  const QString text = GetSetting(item);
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

clsLocale &gLocale() { return regional_detail::shared<clsLocale>(); }
