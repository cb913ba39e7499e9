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
// otherwise drop a file because another of that name is already there.
QString nonClashingName(const QString &folder, const QString &fileName);
} // namespace mdrpath
