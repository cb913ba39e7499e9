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

// The stored text read the way the settings store reads Booleans.
bool isTrueText(const QString &text);

} // namespace mdrregistry
