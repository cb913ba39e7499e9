/*
 * Maps each row to one byte of the side file and locks that byte through fcntl on the descriptor
 * opened by the constructor. Row locks sit at odd positions from 1 up, while byte 0 is kept for
 * markOpen and tryExclusive. No call waits, and without a descriptor each answers false or does
 * nothing.
 */
#include "platform/ado/RowLockFile.h"

#include <QCryptographicHash>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace adoplat {

namespace {

// A stable byte position for the row: 62 bits of a digest of the names, so
// that positions of different rows practically never meet.
off_t positionOf(const QString &table, const QString &key) {
  // The table name ignores case but the key does not. The separator keeps "AB" with "C" apart from
  // "A" with "BC". Programs sharing a database must derive the same position, or they would not
  // see each other's locks.
  const QByteArray text = table.toUpper().toUtf8() + '\x1f' + key.toUtf8();
  const QByteArray digest = QCryptographicHash::hash(text, QCryptographicHash::Sha1);
  quint64 v = 0;
  for (int i = 0; i < 8; ++i) {
    v = (v << 8) | quint8(digest[i]);
  }
  // Clearing the top two bits keeps the offset positive.
  return off_t((v & 0x3fffffffffffffffULL) | 1); // never 0: the open marker
}

struct flock rangeOf(short type, const QString &table, const QString &key) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = positionOf(table, key);
  // A lock may lie beyond the end of the file, so the side file never has to grow.
  fl.l_len = 1;
  fl.l_pid = 0; // required for OFD locks
  return fl;
}

} // namespace

QString RowLockFile::sidePath(const QString &databasePath) { return databasePath + QStringLiteral(".locks"); }

RowLockFile::RowLockFile(const QString &databasePath) {
  const QByteArray path = QFile::encodeName(sidePath(databasePath));
  // O_CLOEXEC keeps a started program from inheriting the description, which would hold the locks
  // after this process closed it.
  fd_ = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    error_ = QString::fromLocal8Bit(std::strerror(errno));
  }
}

RowLockFile::~RowLockFile() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

bool RowLockFile::tryLock(const QString &table, const QString &key) {
  if (fd_ < 0) {
    return false;
  }
  struct flock fl = rangeOf(F_WRLCK, table, key);
  if (::fcntl(fd_, F_OFD_SETLK, &fl) == 0) {
    return true;
  }
  // These two codes mean that another holder has the row, an ordinary answer that leaves error_
  // untouched.
  if (errno != EAGAIN && errno != EACCES) {
    error_ = QString::fromLocal8Bit(std::strerror(errno));
  }
  return false;
}

// Locks are not counted: a second tryLock on the same object succeeds too, and one unlock releases
// the row.
void RowLockFile::unlock(const QString &table, const QString &key) {
  if (fd_ < 0) {
    return;
  }
  struct flock fl = rangeOf(F_UNLCK, table, key);
  ::fcntl(fd_, F_OFD_SETLK, &fl);
}

namespace {
bool lockFirstByte(int fd, short type) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 1;
  return fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}
} // namespace

bool RowLockFile::markOpen() { return lockFirstByte(fd_, F_RDLCK); }
// Converts this description's own shared mark if it has one, and fails while another description
// still holds its mark.
bool RowLockFile::tryExclusive() { return lockFirstByte(fd_, F_WRLCK); }

bool RowLockFile::isLockedElsewhere(const QString &table, const QString &key) {
  if (fd_ < 0) {
    return false;
  }
  // The kernel overwrites fl with a conflicting lock, or sets F_UNLCK if there is none. This
  // object's own locks do not conflict, and nothing is taken, so the answer can be outdated at
  // once.
  struct flock fl = rangeOf(F_WRLCK, table, key);
  if (::fcntl(fd_, F_OFD_GETLK, &fl) != 0) {
    return false;
  }
  return fl.l_type != F_UNLCK;
}

} // namespace adoplat
