#pragma once
// A small SQLite VFS over the system's own ("unix") that fails chosen writes
// on demand, the way SQLite's own test suite brings about I/O errors: once
// installed (as the default VFS, before the files are opened), every write
// to a file whose path starts with the armed prefix (the database and its
// journal) fails with the armed code until it is disarmed, or only the
// writes from the n-th on (or the n-th alone) after arming. Reads and
// everything else go through unchanged.

#include <QString>

namespace faultvfs {

// Makes the shim the default VFS; idempotent.
void install();
// Fails every write below `pathPrefix` with `code` (SQLITE_FULL,
// SQLITE_IOERR_WRITE, SQLITE_READONLY, ...) from now on.
void arm(const QString &pathPrefix, int code);
// Lets n - 1 writes below `pathPrefix` through, then fails the n-th with
// `code`, and with `onward` every later one too (a disk that stays full),
// until disarmed.
void armAt(const QString &pathPrefix, int n, int code, bool onward = true);
void disarm();
// Answers SQLITE_BUSY, as another connection's lock on the file would, to
// `count` attempts to take the shared (reading) lock of a file below
// `pathPrefix`, from the n-th attempt after arming on; later attempts pass.
// A connection that waits for a busy file (its busy handler) tries again
// and gets the lock; one that does not fails with "database is locked".
void armBusy(const QString &pathPrefix, int n, int count = 1);
// Shared lock attempts below the prefix since the last armBusy.
int lockAttempts();
// Writes refused since the last arm.
int refused();
// Writes below the prefix tried since the last arm, refused or not.
int writes();

} // namespace faultvfs
