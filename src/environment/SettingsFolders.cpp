#include "environment/SettingsFolders.h"

#include <QDir>
#include <QStandardPaths>
#include <pwd.h>
#include <unistd.h>

namespace mdrsettings {

namespace {
QString ensured(const QString &folder) {
  QDir().mkpath(folder);
  return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}
QString dataRoot() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
         QStringLiteral("/Mendora/");
}
} // namespace

QString sharedSystemFolder() {
  const QString env = qEnvironmentVariable("MDR_SHARED_DATA_DIR");
  return ensured((env.isEmpty() ? dataRoot() + QStringLiteral("Shared") : env) +
                 QStringLiteral("/System/"));
}

QString userSystemFolder() { return ensured(dataRoot() + QStringLiteral("User/System/")); }

QString currentUserName() {
  if (const passwd *pw = getpwuid(geteuid())) {
    return QString::fromLocal8Bit(pw->pw_name);
  }
  return qEnvironmentVariable("USER");
}

} // namespace mdrsettings
