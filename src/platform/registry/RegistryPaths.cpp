/*
 * Works out where each registry hive's XML file lives, from environment variables, the running
 * program's location and the user's config folder. hiveFile() maps a hive number to a path and,
 * for classes root and local machine, builds on installationConfigFolder(). Neither function keeps
 * its result, so a changed environment variable counts from the next call.
 */
#include "platform/registry/RegistryPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace mdrregistry {

QString installationConfigFolder() {
  const QString fromEnv = qEnvironmentVariable("MDR_INSTALL_CONFIG_DIR");
  if (!fromEnv.isEmpty()) {
    return fromEnv;
  }
  // The installation folder as the product's folder layout finds it; the
  // auto-start program has no copy of that layer, so the rule is repeated here.
  const QString install = qEnvironmentVariable("MDR_INSTALL_DIR");
  // A relative folder is ignored, since the hives would then move with the working directory.
  if (!install.isEmpty() && QDir::isAbsolutePath(install)) {
    return QDir::cleanPath(install) + QStringLiteral("/config");
  }
  // applicationDirPath() needs an application object; without one, the /proc link leads to the
  // running binary.
  QString exe = QCoreApplication::instance()
                    ? QCoreApplication::applicationDirPath()
                    : QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath())
                          .absolutePath();
  exe = QDir::cleanPath(exe);
  // A program in /usr/bin gets /usr/share/mendora/config if /usr/share/mendora exists, otherwise
  // /usr/bin/config.
  if (QDir(exe).dirName() == QLatin1String("bin")) {
    const QString shared = QDir::cleanPath(exe + QStringLiteral("/../share/mendora"));
    if (QFileInfo(shared).isDir()) {
      return shared + QStringLiteral("/config");
    }
  }
  return exe + QStringLiteral("/config");
}

QString hiveFile(std::uint32_t hive) {
  switch (hive) {
  case 0x80000000u:
    return installationConfigFolder() + QStringLiteral("/registry/HKEY_CLASSES_ROOT.xml");
  case 0x80000001u: {
    // QStandardPaths honours XDG_CONFIG_HOME.
    const QString config =
        QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    return config + QStringLiteral("/Mendora/registry/HKEY_CURRENT_USER.xml");
  }
  case 0x80000002u:
    return installationConfigFolder() + QStringLiteral("/registry/HKEY_LOCAL_MACHINE.xml");
  default:
    return QString();
  }
}

} // namespace mdrregistry
