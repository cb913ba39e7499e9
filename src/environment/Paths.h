#pragma once
// Path texts inside the program: "/" separates the levels and a folder path
// ends with "/". A path is on the network only in the forms "//host/...",
// "\\host\..." and "scheme://host/..."; every other path (absolute, relative
// or a Windows drive-letter path read from older settings) is local, and the
// "does its server exist" checks never apply to it.

#include <QString>

namespace mdrpath {

// "//host/...", "\\host\..." or "scheme://host/..." (scheme of two or more
// letters, so that "C://x" stays a drive path).
bool isNetworkPath(const QString &path);

// "C:" or "C:\..." or "C:/...".
bool isDriveLetterPath(const QString &path);

// Backslashes as "/" (older settings and typed paths may carry either).
QString toInternal(const QString &path);

// folder + name with exactly one "/" between them (an empty folder gives name).
QString join(const QString &folder, const QString &name);

// The path with one trailing "/" added when it does not end with "/" or "\".
QString withEndSlash(const QString &path);

} // namespace mdrpath

namespace mdrpath {
// A file name for folder that no file there holds yet: the name itself when
// free, else "base (2).ext", "base (3).ext", ... Used where a tidy-up would
// otherwise drop a file because another of that name is already there. The
// name is shortened as fitName does when it is too long for the folder.
QString nonClashingName(const QString &folder, const QString &fileName);

// The longest file name, in bytes, that the file system of folder (or of
// its nearest existing parent) takes; 255 when it does not say.
int nameLimit(const QString &folder);

// The name within maxBytes bytes (as the file system stores it, UTF-8): the
// name itself when it fits; else the start of its base name, cut between
// two characters, "~" and its extension, so that it is still recognised and
// keeps its type. An extension too long to keep is cut with the rest.
QString fittedName(const QString &name, int maxBytes);
// The name fitted for a file of folder whose name also holds otherBytes
// bytes of other text (a stamp in front, a passing suffix).
QString fitName(const QString &folder, const QString &name, int otherBytes = 0);
} // namespace mdrpath
