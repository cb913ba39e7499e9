/*
 * Classifies and joins path texts by their characters alone, then fits file names to what a
 * folder's file system takes. Only the second half touches the disk: nonClashingName gets the
 * limit from nameLimit, shortens with fittedName and probes names until one is free. Lengths there
 * are bytes of the encoded name, not QString characters, because the limit counts bytes.
 */
#include "environment/Paths.h"

#include <QRegularExpression>

namespace mdrpath {

bool isNetworkPath(const QString &path) {
  const QString p = path.trimmed();
  if (p.startsWith(QLatin1String("//")) || p.startsWith(QLatin1String("\\\\"))) {
    return true;
  }
  static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+://[^/]"));
  return scheme.match(p).hasMatch();
}

bool isDriveLetterPath(const QString &path) {
  const QString p = path.trimmed();
  return p.size() >= 2 && p[1] == QLatin1Char(':') && p[0].isLetter() && p[0].unicode() < 128 &&
         (p.size() == 2 || p[2] == QLatin1Char('\\') || p[2] == QLatin1Char('/'));
}

QString toInternal(const QString &path) {
  QString p = path;
  p.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return p;
}

QString join(const QString &folder, const QString &name) {
  if (folder.isEmpty()) {
    return name;
  }
  QString n = name;
  while (n.startsWith(QLatin1Char('/'))) {
    n.remove(0, 1);
  }
  return withEndSlash(folder) + n;
}

QString withEndSlash(const QString &path) {
  if (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'))) {
    return path;
  }
  return path + QLatin1Char('/');
}

} // namespace mdrpath

#include <QFile>
#include <QFileInfo>
#include <QTextBoundaryFinder>
#include <unistd.h>

namespace mdrpath {

namespace {

qsizetype storedBytes(QStringView text) {
  return QFile::encodeName(text.toString()).size();
}

// A hidden file's leading dot starts no extension.
void splitAtExtension(const QString &name, QString &base, QString &ext) {
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  base = dot > 0 ? name.left(dot) : name;
  ext = dot > 0 ? name.mid(dot) : QString();
}

} // namespace

int nameLimit(const QString &folder) {
  QString existing = folder.isEmpty() ? QStringLiteral(".") : folder;
  // A folder that does not exist yet has no limit to ask for, so the walk climbs to the nearest
  // existing one. The root is its own parent, which ends the loop.
  while (!QFileInfo(existing).isDir()) {
    const QString parent = QFileInfo(existing).path();
    if (parent == existing) {
      break;
    }
    existing = parent;
  }
  const long limit = ::pathconf(QFile::encodeName(existing).constData(), _PC_NAME_MAX);
  // pathconf gives -1 on failure or when there is no fixed limit; that and values of 4096 or more
  // fall back to 255.
  return limit > 0 && limit < 4096 ? int(limit) : 255;
}

QString fittedName(const QString &name, int maxBytes) {
  if (storedBytes(name) <= maxBytes) {
    return name;
  }
  const QString mark = QStringLiteral("~");
  QString base, ext;
  splitAtExtension(name, base, ext);
  if (storedBytes(ext) > maxBytes / 2) {
    base = name;
    ext.clear();
  }
  // With maxBytes 20, a 20-letter base and ".txt" leave 20 - 4 - 1 = 15 bytes, so 15 letters are
  // kept and the result is exactly 20 bytes.
  const qsizetype room = maxBytes - storedBytes(ext) - storedBytes(mark);
  // Cut between two characters as a reader sees them: a letter keeps its
  // accents, a multi-byte character is never split.
  QTextBoundaryFinder bounds(QTextBoundaryFinder::Grapheme, base);
  qsizetype keep = 0;
  qsizetype used = 0;
  for (qsizetype at = bounds.toNextBoundary(); at > 0; at = bounds.toNextBoundary()) {
    const qsizetype more = storedBytes(QStringView(base).mid(keep, at - keep));
    if (used + more > room) {
      break;
    }
    used += more;
    keep = at;
  }
  return base.left(keep) + mark + ext;
}

QString fitName(const QString &folder, const QString &name, int otherBytes) {
  return fittedName(name, nameLimit(folder) - otherBytes);
}
QString nonClashingName(const QString &folder, const QString &fileName) {
  const QString dir = withEndSlash(folder);
  const int limit = nameLimit(dir);
  const QString name = fittedName(fileName, limit);
  if (!QFileInfo::exists(dir + name)) {
    return name;
  }
  for (int n = 2;; ++n) {
    const QString number = QStringLiteral(" (") + QString::number(n) + QLatin1Char(')');
    QString base, ext;
    // The original name is fitted anew on each pass because the number grows: " (2)" takes 4 bytes
    // and " (10)" takes 5, so a limit of 255 leaves 251, then 250. The number goes in after the
    // cut and is never shortened itself.
    splitAtExtension(fittedName(fileName, limit - int(storedBytes(number))), base, ext);
    const QString candidate = base + number + ext;
    if (!QFileInfo::exists(dir + candidate)) {
      return candidate;
    }
  }
}
} // namespace mdrpath
