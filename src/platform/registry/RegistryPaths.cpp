#include "platform/registry/RegistryPaths.h"

#include <QCoreApplication>
#include <QStandardPaths>

namespace mdrregistry {

QString installationConfigFolder() {
  const QString fromEnv = qEnvironmentVariable("MDR_INSTALL_CONFIG_DIR");
  if (!fromEnv.isEmpty()) {
    return fromEnv;
  }
  QString app = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                             : QStringLiteral(".");
  return app + QStringLiteral("/config");
}

QString hiveFile(std::uint32_t hive) {
  switch (hive) {
  case 0x80000000u:
    return installationConfigFolder() + QStringLiteral("/registry/HKEY_CLASSES_ROOT.xml");
  case 0x80000001u: {
    // QStandardPaths honours XDG_CONFIG_HOME.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return config + QStringLiteral("/Mendora/registry/HKEY_CURRENT_USER.xml");
  }
  case 0x80000002u:
    return installationConfigFolder() + QStringLiteral("/registry/HKEY_LOCAL_MACHINE.xml");
  default:
    return QString();
  }
}

} // namespace mdrregistry
