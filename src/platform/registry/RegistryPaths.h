#pragma once
// Where the file-backed registry keeps its hives. Linux has no registry, so
// each hive is one XML file: the current user's under the user's config folder
// ($XDG_CONFIG_HOME), the machine's under the installation's configuration
// folder. Both can be pointed elsewhere through the environment, which the
// tests do.

#include <QString>
#include <cstdint>

namespace mdrregistry {

// The installation's configuration folder (no trailing slash):
// $MDR_INSTALL_CONFIG_DIR when set, else "config" in the installation folder
// ($MDR_INSTALL_DIR, or the program's folder; <prefix>/share/mendora for a
// program in <prefix>/bin).
QString installationConfigFolder();

// The file of a hive (handle numbers 0x80000000 classes root, 0x80000001
// current user, 0x80000002 local machine); empty for any other hive.
QString hiveFile(std::uint32_t hive);

} // namespace mdrregistry
