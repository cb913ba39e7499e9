#include "environment/TempFiles.h"

#include "environment/clsFileFolders.h"
#include "environment/clsMDRFileFolders.h"

#include <QDir>
#include <QTemporaryFile>

namespace mdrtemp {

QString createUniqueFile(const QString &nameTemplate, const QString &folder) {
  const QString dir =
      clsFileFolders::AddEndBackslash(folder.isEmpty() ? gMDRFileFolders().TempRoot() : folder);
  QDir().mkpath(dir);
  QString name = nameTemplate;
  if (!name.contains(QLatin1String("XXXXXX"))) {
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    name = dot > 0 ? name.left(dot) + QStringLiteral("_XXXXXX") + name.mid(dot)
                   : name + QStringLiteral("_XXXXXX");
  }
  QTemporaryFile file(dir + name);
  file.setAutoRemove(false);
  if (!file.open()) {
    return QString();
  }
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  return file.fileName();
}

} // namespace mdrtemp
