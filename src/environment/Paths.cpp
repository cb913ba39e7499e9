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

#include <QFileInfo>

namespace mdrpath {
QString nonClashingName(const QString &folder, const QString &fileName) {
  const QString dir = withEndSlash(folder);
  if (!QFileInfo::exists(dir + fileName)) {
    return fileName;
  }
  const int dot = fileName.lastIndexOf(QLatin1Char('.'));
  const QString base = dot > 0 ? fileName.left(dot) : fileName;
  const QString ext = dot > 0 ? fileName.mid(dot) : QString();
  for (int n = 2;; ++n) {
    const QString candidate =
        base + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')') + ext;
    if (!QFileInfo::exists(dir + candidate)) {
      return candidate;
    }
  }
}
} // namespace mdrpath
