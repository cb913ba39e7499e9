/*
 * Gives the runtime a callback that looks the setting up in the current user's registry whenever
 * it is called; installing it reads nothing yet.
 */
#include "environment/modRegionalRegistry.h"

#include "core/RegionalProvider.h"
#include "platform/registry/clsRegistry.h"

namespace modRegionalRegistry {

void InstallTwoDigitYearMaxReader() {
  rt::setTwoDigitYearMaxReader([] {
    // Value "1" is the Gregorian calendar's window.
    return gRegistry().GetValue(
        clsRegistry::HKEY_CURRENT_USER,
        QStringLiteral("Control Panel\\Regional\\Calendars\\TwoDigitYearMax"), QStringLiteral("1"),
        QString());
  });
}

} // namespace modRegionalRegistry
