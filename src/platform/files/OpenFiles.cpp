/*
 * Walks the numeric entries of /proc and reads each descriptor's link to find files under the
 * folder. A link that matches has its access mode checked through fdinfo, and only write-only or
 * read-write descriptors count. Processes or descriptors that vanish or cannot be read during the
 * walk are skipped, so the result is a snapshot.
 */
#include "platform/files/OpenFiles.h"

#include <QFile>
#include <QFileInfo>

#include <cctype>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace openfiles {

namespace {

// The access mode of a descriptor, from the "flags:" line of its fdinfo
// (octal); -1 when it cannot be read.
int accessMode(const std::string &fdinfo) {
  QFile f(QString::fromStdString(fdinfo));
  if (!f.open(QIODevice::ReadOnly)) {
    return -1;
  }
  for (const QByteArray &line : f.readAll().split('\n')) {
    if (line.startsWith("flags:")) {
      bool ok = false;
      // "flags: 0100002" is octal; masked with O_ACCMODE it leaves 2, which is O_RDWR.
      const int flags = line.mid(6).trimmed().toInt(&ok, 8);
      return ok ? (flags & O_ACCMODE) : -1;
    }
  }
  return -1;
}

} // namespace

QSet<QString> OpenForWritingIn(const QString &folder) {
  QSet<QString> found;
  const QString canonical = QFileInfo(folder).canonicalFilePath();
  if (canonical.isEmpty()) {
    return found;
  }
  // The links hold resolved paths, hence the canonical folder. The closing slash keeps /data/a
  // from matching /data/ab.
  const QByteArray prefix = QFile::encodeName(canonical) + '/';
  DIR *proc = ::opendir("/proc");
  if (proc == nullptr) {
    return found;
  }
  while (const dirent *p = ::readdir(proc)) {
    if (std::isdigit(static_cast<unsigned char>(p->d_name[0])) == 0) {
      continue;
    }
    const std::string pid = std::string("/proc/") + p->d_name;
    DIR *fds = ::opendir((pid + "/fd").c_str());
    if (fds == nullptr) {
      continue; // gone, or another user's
    }
    while (const dirent *d = ::readdir(fds)) {
      if (d->d_name[0] == '.') {
        continue;
      }
      char target[PATH_MAX];
      const ssize_t n = ::readlink((pid + "/fd/" + d->d_name).c_str(), target, sizeof target);
      // readlink adds no terminator and cuts silently, so a completely filled buffer may hold a
      // partial path.
      if (n <= 0 || n >= ssize_t(sizeof target)) {
        continue;
      }
      const QByteArray path(target, n);
      if (!path.startsWith(prefix)) {
        continue;
      }
      const int mode = accessMode(pid + "/fdinfo/" + d->d_name);
      if (mode == O_WRONLY || mode == O_RDWR) {
        found.insert(QFile::decodeName(path));
      }
    }
    ::closedir(fds);
  }
  ::closedir(proc);
  return found;
}

} // namespace openfiles
