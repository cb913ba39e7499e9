#include "environment/mod35Folders.h"

#include "environment/Paths.h"
#include "environment/clsFileFolders.h"
#include "environment/clsFiles.h"
#include "environment/clsMDRFileFolders.h"
#include "environment/mod35General.h"
#include "platform/knownfolders/KnownFolders.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace mod35Folders {

namespace {

QByteArray digestOf(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    return QByteArray();
  }
  QCryptographicHash h(QCryptographicHash::Sha256);
  h.addData(&f);
  return h.result();
}

bool sameContent(const QString &a, const QString &b) {
  const QFileInfo ia(a), ib(b);
  if (ia.size() != ib.size()) {
    return false;
  }
  const QByteArray da = digestOf(a);
  return !da.isEmpty() && da == digestOf(b);
}

// Removed without forcing, so a read-only file (no write permission for its
// owner, whoever runs the program) stays.
void removeUnforced(const QString &path) {
  if (QFileInfo(path).permissions() & QFileDevice::WriteOwner) {
    QFile::remove(path);
  }
}

// Moves a file into folder; when folder holds a file of that name already,
// an identical file is simply dropped, another one goes under a free name.
void moveInto(const QString &file, const QString &folder) {
  const QString name = QFileInfo(file).fileName();
  const QString target = folder + name;
  if (gFiles().DoesFileExist(target)) {
    if (sameContent(file, target)) {
      removeUnforced(file);
      return;
    }
    const QString free = folder + mdrpath::nonClashingName(folder, name);
    if (QFile::copy(file, free)) {
      removeUnforced(file);
    }
    return;
  }
  if (QFile::copy(file, target)) {
    removeUnforced(file);
  }
}

void clearDuplicatesOf(const QString &root, const QString &subfolder) {
  const QDir dir(root + subfolder);
  if (!dir.exists()) {
    return;
  }
  for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden)) {
    const QString loose = root + name;
    if (QFileInfo(loose).isFile() && sameContent(loose, dir.filePath(name))) {
      removeUnforced(loose);
    }
  }
}

} // namespace

void CreateDataFolders(const QString &localDataFolder) {
  QString local = localDataFolder;
  if (local.isEmpty()) {
    local = clsFileFolders::AddEndBackslash(
                mod35General::GetSpecialFolderPath(knownfolders::LocalAppData)) +
            QStringLiteral("Mendora/");
  }
  // Create folders
  QDir().mkpath(local);
  QDir().mkpath(local + QStringLiteral("Print/"));

  // Loop through files in the main application folder
  const QString root = gMDRFileFolders().InstalledRoot();
  const QString sharedLog = gMDRFileFolders().SharedLog();
  const QDir installed(root);
  for (const QString &name : installed.entryList(QDir::Files | QDir::Hidden, QDir::Unsorted)) {
    const QString ext = QFileInfo(name).suffix().toLower();
    if (ext == QLatin1String("log")) {
      // Move log files
      moveInto(root + name, sharedLog);
    } else if (ext == QLatin1String("rpt")) {
      // Move custom report files
      QDir().mkpath(root + QStringLiteral("Custom/"));
      moveInto(root + name, root + QStringLiteral("Custom/"));
    }
  }
  // Clear Print and Template subfolder files from the main application folder
  clearDuplicatesOf(root, QStringLiteral("Print/"));
  clearDuplicatesOf(root, QStringLiteral("Template/"));
  // Delete obsolete log files
  gFiles().DeleteFileIfItExists(sharedLog + QStringLiteral("mdrinetftp.log"));
}

} // namespace mod35Folders
