#pragma once
// The health of the program's own folders (the state, log and work folders
// of "Where the files live"). A write there that fails for want of room or of
// rights makes every later write there fail too, each process with a line of
// its own that does not say why; so the folder itself is tried (a small file
// written, given the room the failed write needed, and removed), and when it
// is full or cannot be written that is said once, with the folder, and once
// again when a write there works (on a full disk, one of the size that
// failed): in
// the journal when running as the service, in the trace log otherwise (the
// trace log's own folder failing, its lines still reach the journal), in the
// wording of the shop database's faults (app/ShopHealth.h). The failures in
// between are counted, not said one by one.

#include <QString>
#include <QStringList>

namespace folderhealth {

enum class Fault : int { None = 0, DiskFull, ReadOnly };
// A write's errno as a fault of its folder: ENOSPC and EDQUOT a full disk;
// EACCES, EPERM (an immutable folder or file) and EROFS a folder that cannot
// be written; anything else none.
Fault faultOfErrno(int error);
// "disk full", "read-only".
QString faultName(Fault fault);

// A write of path (a file, or a folder) failed: its folder is tried with a
// write of `bytes` (the size the failed write needed, as far as the writer
// knows it), and a full or unwritable one begins a fault (or is counted as
// its repeat). A full disk's fault ends only once a write of the largest
// size that failed there fits again, not at the first small write.
void noteFailure(const QString &path, qint64 bytes = 1);
// A write of path worked: a fault of its folder ends (a full disk's when
// the size that failed fits again).
void noteSuccess(const QString &path);
// The two by the outcome.
void noteWrite(const QString &path, bool worked);

// Every faulted folder tried again; those that take a write again end their
// fault (the queue runner's tick).
void recheck();
// The program's own folders tried, when something may have failed because
// of one of them (a process that failed): the failed process counts as a
// failure of each faulted folder where no failed write was noted since.
void checkOwnFolders();

bool faulted();
// The folders with a fault, each ending with "/".
QStringList faultedFolders();

// A fault's length as its end line gives it ("h:mm:ss"); the shop
// database's fault lines share it.
QString durationText(qint64 ms);

// Forgets every fault (tests).
void reset();

} // namespace folderhealth
