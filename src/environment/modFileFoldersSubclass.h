#pragma once
// The folder-browse dialog shared by both folder classes.

#include <QString>

namespace modFileFoldersSubclass {

// The chosen folder with a trailing "/", or empty when the user cancels (and
// always empty without a desktop: the service shows no dialog). The title is
// shown with a colon after it.
QString BrowseForFolder(const QString &startFolder, const QString &title, bool includeFiles);

// The title as the dialog shows it: ":" appended unless it ends with one.
QString dialogTitle(const QString &title);

} // namespace modFileFoldersSubclass
