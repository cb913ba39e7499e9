#pragma once
// The folders of the two settings files and the name of the current user,
// kept behind one small seam so the settings store does not care where the
// product's folder layout comes from.

#include <QString>

namespace mdrsettings {

// Folder of SharedRegistry.mdrregx (machine-wide), ending in "/"; created.
QString sharedSystemFolder();
// Folder of UserRegistry.mdrregx (this user's), ending in "/"; created.
QString userSystemFolder();
// The login name of the user the program runs as.
QString currentUserName();

} // namespace mdrsettings
