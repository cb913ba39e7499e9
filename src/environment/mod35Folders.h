#pragma once
// The data folder set-up at start-up: the per-user data folder and its print
// folder, and the tidying of files that older versions left directly in the
// installation folder. A file is never lost on the way: it is removed from
// the installation folder only once a copy stands at its destination (under
// a free name when the destination holds another file of that name), and a
// leftover duplicate of a shipped file is removed only when it is identical.

#include <QString>

namespace mod35Folders {

// localDataFolder: the per-user data folder (ending with "/"); empty means
// the user's data folder + "Mendora/".
void CreateDataFolders(const QString &localDataFolder = QString());

} // namespace mod35Folders
