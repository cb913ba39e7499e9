#pragma once
// The auto-start flag as both programs read it. Its home is the user settings
// file (Root/RadavodAriradi/Startup/AutoStart), which the main program
// writes; the auto-start program, which carries no copy of the settings
// layer, reads it here. Older installations kept the flag as the registry
// value "AutoStart" under the product's current-user key or in the older
// per-user store; those answer only when the file holds no flag.

#include <QString>

namespace mdrregistry {

// $XDG_DATA_HOME/Mendora/System/UserRegistry.mdrregx (the product's per-user
// settings folder).
QString defaultUserSettingsFile();

bool readAutoStartFlag(const QString &userSettingsFile = defaultUserSettingsFile());

// The stored text read as the flag: a number (in the C or the user's number
// format) is on when it is not zero; otherwise T, TRUE, Y and YES in any
// letter case are on and everything else is off.
bool isTrueText(const QString &text);

// The auto-start program starts the main program minimised and without
// taking the focus; Linux has no start-up flag for that, so it tells the
// program through this environment variable.
inline constexpr const char *kStartMinimizedVariable = "MDR_START_MINIMIZED";
// Whether this copy was asked to start minimised; the request is taken out
// of the environment so that programs started from here do not inherit it.
bool takeStartMinimizedRequest();

} // namespace mdrregistry
