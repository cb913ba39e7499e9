#pragma once
// Which files other programs still have open for writing, as far as the
// system shows it: on Linux the descriptors listed under /proc, of the
// processes this program may look at (its own user's, or all when it runs
// with the privilege to).

#include <QSet>
#include <QString>

namespace openfiles {

// The files in `folder` (and below it) that a process has open for writing,
// by their canonical paths. Empty when the system does not tell.
QSet<QString> OpenForWritingIn(const QString &folder);

} // namespace openfiles
