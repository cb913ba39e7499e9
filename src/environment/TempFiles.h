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

// The mark that a run's work files carry in a folder other copies of the
// program may use at the same time (another copy of the same user, or a
// copy on another machine when the cache folder lies on a network home):
// the owner (an export's key, say), the machine and the process,
// "<owner>-<machine>-<pid>".
QString runMark(const QString &owner);
// The files of folder named "<name>.<mark><suffix>" whose mark is one of
// runMark(owner) of an ended process of this machine: what runs of that
// owner that were killed left behind. Another owner's files, another
// machine's (whose processes cannot be seen from here) and those of a
// process that still runs (this one included) are not among them.
QStringList filesOfEndedRuns(const QString &folder, const QString &owner, const QString &suffix);
// Removes those files; how many went.
int removeFilesOfEndedRuns(const QString &folder, const QString &owner, const QString &suffix);
// Whether pid names a process of this machine that has ended (never this
// one): what a file marked with it was left by.
bool processEnded(qint64 pid);

} // namespace mdrtemp
