#pragma once
// Hooks the runtime's two-digit-year window to the user's registry setting.
// The start-up calls this once, before the first date conversion.

namespace modRegionalRegistry {

void InstallTwoDigitYearMaxReader();

} // namespace modRegionalRegistry
