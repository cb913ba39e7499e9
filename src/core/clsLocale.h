#pragma once
// The one reader of the user's regional items; the regional settings classes
// read every item through it. Each of those classes caches what it has read
// (a loaded flag and the value per property), so a change of the desktop's
// settings is seen at the next start.
#include "core/RegionalProvider.h"

#include <QString>
#include <cstdint>

class clsLocale {
public:
  // The text of a locale item for the current user, empty when there is none.
  QString GetSetting(std::int32_t item) const;

  // The item converted the way the regional classes need it: whole numbers by
  // the regional text-to-number conversion (empty text gives 0), flags "1"
  // true and "0" false (empty text gives false). Unreadable text raises.
  std::int32_t GetWhole(std::int32_t item) const;
  bool GetFlag(std::int32_t item) const;
};

clsLocale &gLocale();

namespace regional_detail {
// A cache slot of one property.
template <class T> struct Slot {
  bool loaded = false;
  T value{};
  template <class F> const T &get(F &&read) {
    if (!loaded) {
      value = read();
      loaded = true;
    }
    return value;
  }
};

// The shared instance of a regional class. The instance lives for the whole
// run; it starts afresh only when the regional provider itself is replaced
// (tests switching between fixed tables), never on a settings change.
template <class T> T &shared() {
  static T instance;
  static unsigned generation = rt::regionalGeneration();
  if (generation != rt::regionalGeneration()) {
    instance = T();
    generation = rt::regionalGeneration();
  }
  return instance;
}
} // namespace regional_detail
