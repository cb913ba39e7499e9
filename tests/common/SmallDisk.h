#pragma once
// A real small file system for the tests that must meet a full or read-only
// disk as a shop does: a tmpfs mounted over a folder (root only; the caller
// skips when it cannot be mounted), filled with a filler file and freed
// again. Whatever the test did, the object leaves the folder unmounted.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/statvfs.h>

namespace mdrtest {

// Runs a system command (chattr, ...): true when it ended well.
inline bool runsCommand(const QString &program, const QStringList &args) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

class SmallDisk {
public:
  SmallDisk() = default;
  SmallDisk(const SmallDisk &) = delete;
  SmallDisk &operator=(const SmallDisk &) = delete;
  ~SmallDisk() { unmount(); }

  // Mounts a tmpfs of `size` ("64k", "8m") over the folder, which must
  // exist; false, with the reason in why(), when that is not permitted.
  bool mount(const QString &folder, const QString &size) {
    unmount();
    const QByteArray target = QFile::encodeName(folder);
    const QByteArray options = "size=" + size.toLatin1();
    if (::mount("mdrfull", target.constData(), "tmpfs", 0, options.constData()) != 0) {
      why_ = QStringLiteral("cannot mount a tmpfs over %1: %2")
                 .arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
      return false;
    }
    folder_ = folder;
    return true;
  }

  // Takes all the room of the file system but `roomBytes` with a filler
  // file; false when the file system did not become that full.
  bool fill(qint64 roomBytes = 0) {
    QFile filler(fillerPath());
    if (folder_.isEmpty() || !filler.open(QIODevice::WriteOnly | QIODevice::Append)) {
      return false;
    }
    const QByteArray block(4096, 'f');
    while (room() > roomBytes + block.size()) {
      if (filler.write(block) != block.size() || !filler.flush()) {
        break;
      }
    }
    if (roomBytes == 0) {
      // The last partial block too, until a write is refused.
      while (filler.write(block.left(512)) == 512 && filler.flush()) {
      }
    }
    return room() <= roomBytes + block.size();
  }

  // Gives the filler's room back.
  bool free() { return QFile::remove(fillerPath()); }

  // Mounts the file system read-only, or writable again.
  bool remount(bool readOnly) {
    const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0UL);
    return !folder_.isEmpty() &&
           ::mount(nullptr, QFile::encodeName(folder_).constData(), nullptr, flags, nullptr) == 0;
  }

  void unmount() {
    if (!folder_.isEmpty()) {
      ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
      folder_.clear();
    }
  }

  QString why() const { return why_; }

private:
  QString fillerPath() const { return QDir(folder_).filePath(QStringLiteral(".filler")); }
  qint64 room() const {
    struct statvfs fs {};
    if (::statvfs(QFile::encodeName(folder_).constData(), &fs) != 0) {
      return 0;
    }
    return qint64(fs.f_bavail) * qint64(fs.f_frsize);
  }

  QString folder_;
  QString why_;
};

} // namespace mdrtest
