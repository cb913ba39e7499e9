/*
 * Works out a set of folder paths in one go, when the object is built, by asking knownfolders,
 * clsFileFolders and gComputer(), and stores the answers in the members that the getters hand out.
 * The other methods leave those members alone: they pass folder creation, browsing and path forms
 * on to helpers, while deletion works directly on the file. g35Folders() supplies one shared
 * object.
 */
#include "environment/cls35Folders.h"

#include "environment/clsComputer.h"
#include "environment/clsFileFolders.h"
#include "environment/clsFiles.h"
#include "environment/modFileFoldersSubclass.h"
#include "platform/knownfolders/KnownFolders.h"

#include <QFile>
#include <QFileInfo>

cls35Folders::cls35Folders() {
  windir_ = clsFileFolders::AddEndBackslash(knownfolders::windowsFolder());
  systemDrive_ = QStringLiteral("/");
  userName_ = gComputer().WindowsUserName();
  programFiles_ = knownfolders::path(knownfolders::ProgramFiles);
  appData_ = knownfolders::path(knownfolders::AppData);
  userProfile_ = knownfolders::path(knownfolders::Profile);
  localAppData_ = knownfolders::path(knownfolders::LocalAppData);
  programData_ = knownfolders::path(knownfolders::CommonAppData);
  public_ = QString(); // Linux has no public user folder
  // Copies a member instead of asking again, so programData_ must be set above this line;
  // userVirtualStore_ and systemDesktop_ depend in the same way on userData_ and userDesktop_.
  allUsers_ = programData_;
  application_ = clsFileFolders::AddEndBackslash(
      clsFileFolders::GetUNCPath(knownfolders::installationFolder()));
  userTemp_ = clsFileFolders::AddEndBackslash(knownfolders::userTemp());
  sharedData_ = knownfolders::path(knownfolders::CommonAppData);
  sharedDesktop_ = knownfolders::path(knownfolders::CommonDesktop);
  sharedDocuments_ = knownfolders::path(knownfolders::CommonDocuments);
  system_ = knownfolders::path(knownfolders::System);
  systemX86_ = knownfolders::path(knownfolders::SystemX86);
  userData_ = knownfolders::path(knownfolders::LocalAppData);
  userDesktop_ = knownfolders::path(knownfolders::Desktop);
  userDocuments_ = knownfolders::path(knownfolders::Personal);
  // No User Account Control on Linux, so no virtual store.
  userVirtualStore_ = gComputer().IsUserAccountControlEnabled()
                          ? userData_ + QStringLiteral("VirtualStore/")
                          : QString();
  // The service account's desktop. Windows needs that folder to exist for
  // office automation under the system account; nothing on Linux does, so it
  // is not created here.
  systemDesktop_ = userDesktop_;
}

void cls35Folders::CreateFolder(const QString &folder) {
  clsFileFolders::createFolderPath(folder);
}

// A missing path or a folder is passed over silently. The result of the second removal is dropped
// and nothing is returned, so a caller that must know has to test for the file afterwards.
void cls35Folders::DeleteFileAfterChecking(const QString &file) {
  if (QFileInfo(file).isFile()) {
    QFile f(file);
    if (!f.remove()) {
      f.setPermissions(f.permissions() | QFileDevice::WriteOwner);
      f.remove();
    }
  }
}

QString cls35Folders::BrowseToSelectFolder(const QString &startFolder, const QString &title,
                                           bool includeFiles) {
  return modFileFoldersSubclass::BrowseForFolder(startFolder, title, includeFiles);
}

QString cls35Folders::GetLongFilename(const QString &path) {
  return gFiles().GetLongFilename(path);
}

QString cls35Folders::GetUNCPath(const QString &path) {
  return clsFileFolders::GetUNCPath(path);
}

// Built on the first call, not at program start; the paths found then are kept until the program
// ends.
cls35Folders &g35Folders() {
  static cls35Folders f;
  return f;
}
