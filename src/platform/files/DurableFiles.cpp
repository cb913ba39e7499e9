#include "platform/files/DurableFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace durable {

namespace {

QString reason(const QString &what, const QString &path, int code) {
  return what + QStringLiteral(" '") + path + QStringLiteral("': ") +
         QString::fromLocal8Bit(std::strerror(code));
}

bool syncPath(const QString &path, int flags, const QString &what, QString *error) {
  const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
  if (fd < 0) {
    if (error) {
      *error = reason(QStringLiteral("cannot open"), path, errno);
    }
    return false;
  }
  int rc;
  do {
    rc = ::fsync(fd);
  } while (rc != 0 && errno == EINTR);
  const int code = errno;
  ::close(fd);
  if (rc != 0) {
    // A folder on a file system that cannot flush folders (some network
    // shares) says EINVAL: nothing more can be done for it there.
    if ((flags & O_DIRECTORY) && (code == EINVAL || code == ENOTSUP)) {
      return true;
    }
    if (error) {
      *error = reason(what, path, code);
    }
    return false;
  }
  return true;
}

QString folderOf(const QString &path) {
  return QFileInfo(path).absolutePath();
}

bool syncFolders(const QString &from, const QString &to, QString *error) {
  const QString toFolder = folderOf(to);
  const QString fromFolder = folderOf(from);
  bool ok = syncFolder(toFolder, error);
  if (fromFolder != toFolder) {
    ok = syncFolder(fromFolder, ok ? error : nullptr) && ok;
  }
  return ok;
}

} // namespace

bool syncFile(const QString &path, QString *error) {
  return syncPath(path, O_RDONLY, QStringLiteral("cannot flush"), error);
}

bool syncFolder(const QString &folder, QString *error) {
  return syncPath(folder, O_RDONLY | O_DIRECTORY, QStringLiteral("cannot flush the folder"), error);
}

bool renameInto(const QString &from, const QString &to, QString *error) {
  if (!syncFile(from, error)) {
    return false;
  }
  if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
    if (error) {
      *error = reason(QStringLiteral("cannot rename '") + from + QStringLiteral("' to"), to, errno);
    }
    return false;
  }
  // The file is in place; a folder that cannot be flushed is reported but
  // does not undo the rename.
  return syncFolders(from, to, error);
}

bool renameIntoNew(const QString &from, const QString &to, QString *error, bool *exists) {
  if (exists) {
    *exists = false;
  }
  if (!syncFile(from, error)) {
    return false;
  }
  const QByteArray source = QFile::encodeName(from);
  const QByteArray target = QFile::encodeName(to);
  int rc =
      ::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE);
  if (rc != 0 && (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP)) {
    // A file system without the no-replace rename: a hard link fails on an
    // existing name just as well.
    rc = ::link(source.constData(), target.constData());
    if (rc == 0) {
      ::unlink(source.constData());
    }
  }
  if (rc != 0) {
    const int code = errno;
    if (exists) {
      *exists = code == EEXIST;
    }
    if (error) {
      *error = reason(QStringLiteral("cannot rename '") + from + QStringLiteral("' to"), to, code);
    }
    return false;
  }
  return syncFolders(from, to, error);
}

bool commitWhole(QSaveFile &file) {
  if (!file.flush()) {
    file.cancelWriting();
    file.commit(); // discards the passing file
    return false;
  }
  return file.commit();
}

} // namespace durable
