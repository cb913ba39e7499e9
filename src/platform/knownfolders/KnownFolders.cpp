/*
 * Works out Linux folders for special-folder numbers, taking an environment variable when it holds
 * an absolute path and otherwise a fixed, home or Qt standard location. path and userTemp go
 * through fromEnv, while installationFolder tests its own variable and then looks beside the
 * running program file. The functions create no folder and keep no answer between calls, so a
 * returned folder may not exist.
 */
#include "platform/knownfolders/KnownFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace knownfolders {

namespace {

QString withSlash(QString p) {
  // An empty path stays empty: a slash added to it would name the root folder.
  if (p.isEmpty()) {
    return p;
  }
  if (!p.endsWith(QLatin1Char('/'))) {
    p += QLatin1Char('/');
  }
  return p;
}

// An environment folder counts only when it is absolute (as the XDG rules say);
// otherwise the fallback applies.
QString fromEnv(const char *name, const QString &fallback) {
  const QString v = qEnvironmentVariable(name);
  if (!v.isEmpty() && QDir::isAbsolutePath(v)) {
    // cleanPath drops a trailing slash, which withSlash then puts back.
    return withSlash(QDir::cleanPath(v));
  }
  return withSlash(fallback);
}

QString home() {
  return withSlash(QDir::cleanPath(QDir::homePath()));
}

QString runningFileFolder() {
  QString dir;
  if (QCoreApplication::instance()) {
    dir = QCoreApplication::applicationDirPath();
  }
  if (dir.isEmpty()) {
    // Before the application object exists: the kernel knows the file.
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    // canonicalFilePath follows the link to the real program file; without it the answer would be
    // a folder under /proc.
    dir = QFileInfo(self.canonicalFilePath()).absolutePath();
  }
  return withSlash(QDir::cleanPath(dir));
}

} // namespace

QString programFileFolder() {
  return runningFileFolder();
}

QString installationFolder() {
  const QString env = qEnvironmentVariable("MDR_INSTALL_DIR");
  if (!env.isEmpty() && QDir::isAbsolutePath(env)) {
    return withSlash(QDir::cleanPath(env));
  }
  const QString exe = runningFileFolder();
  QDir dir(exe);
  if (dir.dirName() == QLatin1String("bin")) {
    // From /usr/bin/ this leads to a folder under /usr/share/; when that does not exist, the
    // program's own folder is the answer.
    const QString shared = QDir::cleanPath(exe + QStringLiteral("../share/mendora"));
    if (QFileInfo(shared).isDir()) {
      return withSlash(shared);
    }
  }
  return exe;
}

QString userTemp() {
  return fromEnv("XDG_CACHE_HOME", home() + QStringLiteral(".cache"));
}

QString windowsFolder() {
  return QStringLiteral("/usr/");
}

QString path(int csidl) {
  switch (csidl) {
  case Desktop:
    return fromEnv("XDG_DESKTOP_DIR",
                   QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
  case Personal:
    return fromEnv("XDG_DOCUMENTS_DIR",
                   QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
  case AppData:
    return fromEnv("XDG_CONFIG_HOME", home() + QStringLiteral(".config"));
  case LocalAppData:
    return fromEnv("XDG_DATA_HOME", home() + QStringLiteral(".local/share"));
  case CommonAppData:
    return fromEnv("MDR_SHARED_DIR", QStringLiteral("/var/lib"));
  case System:
  case SystemX86:
    return QStringLiteral("/usr/lib/");
  case ProgramFiles:
    return QStringLiteral("/opt/");
  case Profile:
    return home();
  // CommonDesktop and CommonDocuments end here as well.
  default:
    return QString();
  }
}

} // namespace knownfolders
