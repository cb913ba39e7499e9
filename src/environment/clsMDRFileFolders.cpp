/*
 * Works out the product's folder roots, creates the folders it writes to and clears up places used
 * by older layouts. The constructor does this in a fixed order: the roots first, then the folders
 * derived from them, then the tidying, which moves old logs into the shared log folder. After that
 * the roots stay as they are, and only the monthly log folder is still worked out and created on
 * demand.
 */
#include "environment/clsMDRFileFolders.h"

#include "core/Clock.h"
#include "environment/Paths.h"
#include "environment/clsFileFolders.h"
#include "environment/clsFiles.h"
#include "environment/clsWindowsOS.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>

namespace {
// The closing slash matters: the path getters append their relative part directly to a root.
const QLatin1String kProduct("Mendora/");

// An empty base leaves only the relative part, as the layout has always done.
QString productRoot(const QString &base) {
  // A base of "/var/lib" gives "/var/lib/Mendora/", whether or not it came with a slash at its
  // end.
  return base.isEmpty() ? QString(kProduct) : clsFileFolders::AddEndBackslash(base) + kProduct;
}
} // namespace

clsMDRFileFolders::clsMDRFileFolders(clsFileFolders *given) {
  clsFileFolders &folders = given ? *given : gFileFolders();

  // The cast gives null when there is no application object or only a console one. The override
  // cursor belongs to QGuiApplication, so it is left alone in that case.
  const bool pointer = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) &&
                       QGuiApplication::platformName() != QLatin1String("offscreen");
  if (pointer) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  }

  // The installation folder is taken as it is, without the product name added. All six roots must
  // be set before the list below, whose getters read them.
  installedRoot_ = folders.Application();
  sharedRoot_ = productRoot(folders.SharedData());
  userLocalRoot_ = productRoot(folders.UserLocalData());
  userRoamingRoot_ = productRoot(folders.UserRoamingData());
  userDocuments_ = productRoot(folders.UserMyDocuments());
  tempRoot_ = productRoot(folders.UserTemp());

  const QString created[] = {DefaultSharedAttachedFiles(),
                             DefaultSharedAttachedPhotos(),
                             DefaultSharedAttachedScannedDocuments(),
                             DefaultSharedDatabaseBackups(),
                             SharedCustomDictionary(),
                             SharedCustomMacros(),
                             SharedCustomOfficeTemplates(),
                             SharedCustomEnglishReports(),
                             SharedCustomFrenchReports(),
                             SharedCustomSpanishReports(),
                             SharedDatabases(),
                             SharedLog(),
                             SharedSystem(),
                             DefaultUserTetheredCamera(),
                             DefaultUserScannedDocuments(),
                             UserCustomDictionary(),
                             UserCustomMacros(),
                             UserCustomOfficeTemplates(),
                             UserMyDocuments(),
                             UserSystem(),
                             TempRoot(),
                             TempMail(),
                             TempExport(),
                             TempImport(),
                             TempFTP(),
                             TempGlobalPaymentsIntegrated(),
                             TempPrint(),
                             TempSystem()};
  for (const QString &f : created) {
    folders.CreateFolder(f);
  }

  // Qt keeps override cursors on a stack, so this must run exactly when the wait cursor was set
  // above.
  if (pointer) {
    QGuiApplication::restoreOverrideCursor();
  }
  // Comes after the folders are created, because old logs are renamed into the shared log folder.
  tidyOlderLocations(folders);
}

void clsMDRFileFolders::mergeLogFolder(clsFileFolders &folders, const QString &oldFolder) {
  if (oldFolder.isEmpty() || !folders.DoesFolderExist(oldFolder)) {
    return;
  }
  const QString sharedLog = SharedLog();
  const QDir dir(oldFolder);
  for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden)) {
    // A log whose name the shared folder holds already is kept under a
    // free name rather than lost with the old folder.
    const QString target = sharedLog + mdrpath::nonClashingName(sharedLog, name);
    // The result is not checked here: a file that could not be moved stays behind and turns up in
    // the second listing below.
    QFile::rename(mdrpath::join(oldFolder, name), target);
  }
  // Only what could not be moved is left; keep the folder then, so that no
  // log is lost.
  if (QDir(oldFolder).entryList(QDir::Files | QDir::Hidden).isEmpty()) {
    folders.DeleteFolderIncludingContents(oldFolder);
  }
}

void clsMDRFileFolders::tidyOlderLocations(clsFileFolders &folders) {
  // The per-user and virtual store places are visited only when the system is not pre-Vista; the
  // installation folder is visited either way.
  const bool preVista = gWindowsOS().IsPreVista();
  const QString virtualStore = folders.ApplicationVirtualStore();
  if (!preVista) {
    mergeLogFolder(folders, userLocalRoot_ + QStringLiteral("Log/"));
  }
  mergeLogFolder(folders, installedRoot_ + QStringLiteral("Log/"));
  if (!preVista && !virtualStore.isEmpty()) {
    mergeLogFolder(folders, virtualStore + QStringLiteral("Log/"));
  }
  // These folders are deleted with their contents and nothing is moved out first, so a name still
  // in use must not be added. The match is on the whole name: "Doc/" does not touch the installed
  // "Documents/".
  for (const char *obsolete : {"Doc", "Mail", "Web", "XCharge"}) {
    const QString name = QString::fromLatin1(obsolete) + QLatin1Char('/');
    if (!preVista) {
      folders.DeleteFolderIncludingContents(userLocalRoot_ + name);
    }
    folders.DeleteFolderIncludingContents(installedRoot_ + name);
    if (!preVista && !virtualStore.isEmpty()) {
      folders.DeleteFolderIncludingContents(virtualStore + name);
    }
  }
}

QString clsMDRFileFolders::DatedSharedLog() {
  // In March 2024 this ends in "Log_202403/". The clock is read on each call, so a program running
  // into April gets a new path, and the comparison below then creates that folder.
  const QString path = SharedLog() + QStringLiteral("Log_") +
                       rt::clock().now().toString(QStringLiteral("yyyyMM")) + QLatin1Char('/');
  if (path != lastDatedLog_) {
    clsFileFolders::createFolderPath(path);
    lastDatedLog_ = path;
  }
  return path;
}

clsMDRFileFolders &gMDRFileFolders() {
  // The first call runs the whole constructor, with its folder creation and log moves. Code
  // reached from that constructor must not call this function, since re-entering the
  // initialisation of a local static is undefined; gLog does so when it has no folder set.
  static clsMDRFileFolders f;
  return f;
}
