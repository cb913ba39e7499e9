#pragma once
// Work files in the per-user temporary root (never a fixed name in a folder
// that other users share): each call creates a new file that only this user
// can read, and the caller removes it when done.

#include <QString>

namespace mdrtemp {

// A new, empty file in folder (default: the product's temporary root) whose
// name is the template with a unique part in place of "XXXXXX" (appended
// before the extension when the template has none); empty when it cannot be
// created.
QString createUniqueFile(const QString &nameTemplate, const QString &folder = QString());

} // namespace mdrtemp
