#pragma once
// Cross-process row locks for the Access stand-in. Jet keeps a pending
// pessimistic edit as a lock that other programs see and that vanishes when
// the holder's connection or process ends; SQLite has no row locks, so each
// connection opens its own description of a side file next to the database
// ("<file>.locks") and takes an open-file-description lock (F_OFD_SETLK) on
// one byte whose position is derived from the table and the row's key.
// Such locks belong to the open description: two connections of one process
// exclude each other as two processes do, and closing the description (or the
// process ending) releases them.

#include <QString>

namespace adoplat {

class RowLockFile {
public:
  explicit RowLockFile(const QString &databasePath);
  ~RowLockFile();
  RowLockFile(const RowLockFile &) = delete;
  RowLockFile &operator=(const RowLockFile &) = delete;

  bool isValid() const { return fd_ >= 0; }
  QString errorText() const { return error_; }

  // Takes the lock of the row; false at once when another description holds
  // it (or the file cannot be locked: errorText says why).
  bool tryLock(const QString &table, const QString &key);
  void unlock(const QString &table, const QString &key);
  // True when another description holds the row's lock.
  bool isLockedElsewhere(const QString &table, const QString &key);

  // Every connection holds a shared lock on the file's first byte while it
  // is open; an exclusive opening needs it alone.
  bool markOpen();
  bool tryExclusive();

  static QString sidePath(const QString &databasePath);

private:
  int fd_ = -1;
  QString error_;
};

} // namespace adoplat
