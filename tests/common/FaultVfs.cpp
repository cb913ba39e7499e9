/*
 * Registers a SQLite VFS that hands its calls to the "unix" one and answers chosen writes and
 * shared lock requests with an error instead. SQLite calls a shim handle, which forwards to the
 * real handle stored behind it in the same memory block. The arming functions and the file methods
 * meet in one shared state under a mutex, so a test can change it while connections are at work.
 * install() has to come before the databases are opened, since a file opened earlier keeps the
 * methods of its own VFS.
 */
#include "FaultVfs.h"

#include <QByteArray>
#include <atomic>
#include <cstring>
#include <mutex>
#include <sqlite3.h>

namespace faultvfs {

namespace {

struct Armed {
  std::mutex mutex;
  QByteArray prefix;
  int code = SQLITE_OK;
  int from = 1;       // the first write that fails
  bool onward = true; // and every later one
  // The counters are atomic because refused(), writes() and lockAttempts() read them without the
  // mutex.
  std::atomic<int> refused{0};
  std::atomic<int> writes{0};
  // Busy answers to shared lock attempts.
  QByteArray busyPrefix;
  int busyFrom = 0;
  int busyCount = 0;
  std::atomic<int> lockAttempts{0};
};
// Built on first use, so arming works whether or not install() has run yet.
Armed &armed() {
  static Armed a;
  return a;
}

sqlite3_vfs *g_real = nullptr;
sqlite3_vfs g_vfs;

struct File {
  sqlite3_file base;  // our methods
  sqlite3_file *real; // the real file, allocated right after us
  char path[512];
};

// Counts a write to a matching file and decides its result. After armAt with n = 3, writes 1 and 2
// pass and write 3 fails; write 4 fails too when onward is true and passes when it is false.
int failureFor(const File *f) {
  Armed &a = armed();
  std::lock_guard<std::mutex> lock(a.mutex);
  // The empty prefix needs its own test: a comparison over zero bytes would match every file.
  // Writes that leave here are not counted.
  if (a.code == SQLITE_OK || a.prefix.isEmpty() ||
      std::strncmp(f->path, a.prefix.constData(), size_t(a.prefix.size())) != 0) {
    return SQLITE_OK;
  }
  const int n = ++a.writes;
  if (n < a.from || (!a.onward && n > a.from)) {
    return SQLITE_OK;
  }
  ++a.refused;
  return a.code;
}

File *self(sqlite3_file *f) {
  return reinterpret_cast<File *>(f);
}

int xClose(sqlite3_file *f) {
  const int rc =
      self(f)->real->pMethods ? self(f)->real->pMethods->xClose(self(f)->real) : SQLITE_OK;
  return rc;
}
int xRead(sqlite3_file *f, void *b, int n, sqlite3_int64 o) {
  return self(f)->real->pMethods->xRead(self(f)->real, b, n, o);
}
int xWrite(sqlite3_file *f, const void *b, int n, sqlite3_int64 o) {
  // A refused write returns before the real file is touched, so none of its bytes reach the disk.
  if (const int rc = failureFor(self(f)); rc != SQLITE_OK) {
    return rc;
  }
  return self(f)->real->pMethods->xWrite(self(f)->real, b, n, o);
}
int xTruncate(sqlite3_file *f, sqlite3_int64 size) {
  return self(f)->real->pMethods->xTruncate(self(f)->real, size);
}
int xSync(sqlite3_file *f, int flags) {
  return self(f)->real->pMethods->xSync(self(f)->real, flags);
}
int xFileSize(sqlite3_file *f, sqlite3_int64 *size) {
  return self(f)->real->pMethods->xFileSize(self(f)->real, size);
}
// The busy answers cover a window of attempts: with busyFrom = 2 and busyCount = 3, attempts 2, 3
// and 4 are busy, and attempt 5 passes. Attempts that pass count as well.
bool busyFor(const File *f) {
  Armed &a = armed();
  std::lock_guard<std::mutex> lock(a.mutex);
  if (a.busyPrefix.isEmpty() ||
      std::strncmp(f->path, a.busyPrefix.constData(), size_t(a.busyPrefix.size())) != 0) {
    return false;
  }
  const int n = ++a.lockAttempts;
  return n >= a.busyFrom && n < a.busyFrom + a.busyCount;
}

int xLock(sqlite3_file *f, int l) {
  // Only requests for the shared level are counted or refused; a connection moving up to a higher
  // lock goes straight to the real file.
  if (l == SQLITE_LOCK_SHARED && busyFor(self(f))) {
    return SQLITE_BUSY;
  }
  return self(f)->real->pMethods->xLock(self(f)->real, l);
}
int xUnlock(sqlite3_file *f, int l) {
  return self(f)->real->pMethods->xUnlock(self(f)->real, l);
}
int xCheckReservedLock(sqlite3_file *f, int *out) {
  return self(f)->real->pMethods->xCheckReservedLock(self(f)->real, out);
}
int xFileControl(sqlite3_file *f, int op, void *arg) {
  return self(f)->real->pMethods->xFileControl(self(f)->real, op, arg);
}
int xSectorSize(sqlite3_file *f) {
  return self(f)->real->pMethods->xSectorSize(self(f)->real);
}
int xDeviceCharacteristics(sqlite3_file *f) {
  return self(f)->real->pMethods->xDeviceCharacteristics(self(f)->real);
}

// Version 1 methods only: no shared-memory (WAL) or memory-mapped I/O, which
// the embedded files do not use, so every page goes through xWrite.
const sqlite3_io_methods kMethods = {1,
                                     xClose,
                                     xRead,
                                     xWrite,
                                     xTruncate,
                                     xSync,
                                     xFileSize,
                                     xLock,
                                     xUnlock,
                                     xCheckReservedLock,
                                     xFileControl,
                                     xSectorSize,
                                     xDeviceCharacteristics,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr};

int xOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *f, int flags, int *outFlags) {
  File *file = self(f);
  // The real handle starts directly behind our struct, in the room that szOsFile reserves in
  // install().
  file->real = reinterpret_cast<sqlite3_file *>(reinterpret_cast<char *>(f) + sizeof(File));
  file->path[0] = 0;
  // SQLite passes no name for some temporary files. Their path stays empty and so matches no armed
  // prefix.
  if (name) {
    std::strncpy(file->path, name, sizeof(file->path) - 1);
    // strncpy leaves no terminator when the name fills the buffer. Longer paths are compared by
    // their first 511 bytes.
    file->path[sizeof(file->path) - 1] = 0;
  }
  // SQLite calls xClose after xOpen only if pMethods is set, so it stays null unless the real open
  // succeeded.
  f->pMethods = nullptr;
  const int rc = g_real->xOpen(g_real, name, file->real, flags, outFlags);
  if (rc == SQLITE_OK && file->real->pMethods) {
    f->pMethods = &kMethods;
  }
  return rc;
}

int xDelete(sqlite3_vfs *, const char *name, int syncDir) {
  return g_real->xDelete(g_real, name, syncDir);
}
int xAccess(sqlite3_vfs *, const char *name, int flags, int *out) {
  return g_real->xAccess(g_real, name, flags, out);
}
int xFullPathname(sqlite3_vfs *, const char *name, int n, char *out) {
  return g_real->xFullPathname(g_real, name, n, out);
}
void *xDlOpen(sqlite3_vfs *, const char *name) {
  return g_real->xDlOpen(g_real, name);
}
void xDlError(sqlite3_vfs *, int n, char *msg) {
  g_real->xDlError(g_real, n, msg);
}
void (*xDlSym(sqlite3_vfs *, void *h, const char *sym))(void) {
  return g_real->xDlSym(g_real, h, sym);
}
void xDlClose(sqlite3_vfs *, void *h) {
  g_real->xDlClose(g_real, h);
}
int xRandomness(sqlite3_vfs *, int n, char *out) {
  return g_real->xRandomness(g_real, n, out);
}
int xSleep(sqlite3_vfs *, int us) {
  return g_real->xSleep(g_real, us);
}
int xCurrentTime(sqlite3_vfs *, double *out) {
  return g_real->xCurrentTime(g_real, out);
}
int xGetLastError(sqlite3_vfs *, int n, char *out) {
  return g_real->xGetLastError ? g_real->xGetLastError(g_real, n, out) : 0;
}
int xCurrentTimeInt64(sqlite3_vfs *, sqlite3_int64 *out) {
  return g_real->xCurrentTimeInt64(g_real, out);
}

} // namespace

void install() {
  // A set g_real marks the shim as installed; a second call must not clear g_vfs while SQLite
  // holds it.
  if (g_real) {
    return;
  }
  sqlite3_initialize();
  g_real = sqlite3_vfs_find("unix");
  std::memset(&g_vfs, 0, sizeof g_vfs);
  g_vfs.iVersion = 2;
  // SQLite allocates this many bytes per file handle, enough for our struct and the real handle
  // after it.
  g_vfs.szOsFile = int(sizeof(File)) + g_real->szOsFile;
  g_vfs.mxPathname = g_real->mxPathname;
  g_vfs.zName = "mdrfault";
  g_vfs.xOpen = xOpen;
  g_vfs.xDelete = xDelete;
  g_vfs.xAccess = xAccess;
  g_vfs.xFullPathname = xFullPathname;
  g_vfs.xDlOpen = xDlOpen;
  g_vfs.xDlError = xDlError;
  g_vfs.xDlSym = xDlSym;
  g_vfs.xDlClose = xDlClose;
  g_vfs.xRandomness = xRandomness;
  g_vfs.xSleep = xSleep;
  g_vfs.xCurrentTime = xCurrentTime;
  g_vfs.xGetLastError = xGetLastError;
  g_vfs.xCurrentTimeInt64 = xCurrentTimeInt64;
  // SQLite keeps the pointer, hence the static g_vfs. The 1 makes it the default for connections
  // that name no VFS.
  sqlite3_vfs_register(&g_vfs, 1);
}

void arm(const QString &pathPrefix, int code) {
  armAt(pathPrefix, 1, code, true);
}

// Replaces the earlier write fault and restarts both write counters; the busy settings stay as
// they are.
void armAt(const QString &pathPrefix, int n, int code, bool onward) {
  Armed &a = armed();
  std::lock_guard<std::mutex> lock(a.mutex);
  // Kept as UTF-8 because SQLite hands file names to a VFS in that encoding, and the match is byte
  // by byte.
  a.prefix = pathPrefix.toUtf8();
  a.code = code;
  a.from = n;
  a.onward = onward;
  a.refused = 0;
  a.writes = 0;
}

// Ends both kinds of fault but leaves the counters, so a test can still read them afterwards.
void disarm() {
  Armed &a = armed();
  std::lock_guard<std::mutex> lock(a.mutex);
  a.code = SQLITE_OK;
  a.prefix.clear();
  a.busyPrefix.clear();
}

void armBusy(const QString &pathPrefix, int n, int count) {
  Armed &a = armed();
  std::lock_guard<std::mutex> lock(a.mutex);
  a.busyPrefix = pathPrefix.toUtf8();
  a.busyFrom = n;
  a.busyCount = count;
  a.lockAttempts = 0;
}

int lockAttempts() {
  return armed().lockAttempts;
}

int refused() {
  return armed().refused;
}

int writes() {
  return armed().writes;
}

} // namespace faultvfs
