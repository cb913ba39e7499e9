/*
 * Finds the special folders and carries out the folder operations of the program. A folder lookup
 * fills a string slot of the shared object on first use and answers from it afterwards; an empty
 * slot counts as not yet known. Some folders are built from others, so asking for one can fill
 * several slots. The deletions tidy the path first and then go through DoesFolderExist, which asks
 * for the path's file server before it looks at the disk. Creating, deleting and copying report no
 * failure to the caller.
 */
#include "environment/clsFileFolders.h"

#include "environment/Paths.h"
#include "environment/clsComputer.h"
#include "environment/clsFileServers.h"
#include "environment/clsFiles.h"
#include "environment/modFileFoldersSubclass.h"
#include "platform/knownfolders/KnownFolders.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

namespace {

// The wait pointer while a long folder operation runs, on a desktop only.
class WaitPointer {
public:
  // A console program or service has no QGuiApplication, so the cast gives null and the pointer is
  // left alone; the offscreen platform is passed over too.
  WaitPointer() {
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) &&
        QGuiApplication::platformName() != QLatin1String("offscreen")) {
      QGuiApplication::setOverrideCursor(Qt::WaitCursor);
      shown_ = true;
    }
  }
  ~WaitPointer() {
    // Qt keeps override cursors on a stack, so only an object that pushed one may pop one;
    // otherwise it would take away a pointer set elsewhere.
    if (shown_) {
      QGuiApplication::restoreOverrideCursor();
    }
  }

private:
  bool shown_ = false;
};

} // namespace

// The slot is handed over by reference, so the computed text lands in the member itself. A
// computation that gives an empty text is not remembered and runs again at the next call.
QString clsFileFolders::cached(QString &slot, QString (clsFileFolders::*compute)()) {
  if (slot.isEmpty()) {
    slot = (this->*compute)();
  }
  return slot;
}

// Each use writes out one lookup method with its own slot. Two methods may ask for the same
// folder, as LOCALAPPDATA and UserLocalData do, and still keep separate slots.
#define MDR_KNOWN(member, slot, csidl)                                                             \
  QString clsFileFolders::member() {                                                               \
    if (slot.isEmpty()) {                                                                          \
      slot = knownfolders::path(csidl);                                                            \
    }                                                                                              \
    return slot;                                                                                   \
  }

MDR_KNOWN(APPDATA, appData_, knownfolders::AppData)
MDR_KNOWN(LOCALAPPDATA, localAppData_, knownfolders::LocalAppData)
MDR_KNOWN(PROGRAMFILES, programFiles_, knownfolders::ProgramFiles)
MDR_KNOWN(SharedData, sharedData_, knownfolders::CommonAppData)
MDR_KNOWN(SharedDesktop, sharedDesktop_, knownfolders::CommonDesktop)
MDR_KNOWN(SharedDocuments, sharedDocuments_, knownfolders::CommonDocuments)
MDR_KNOWN(System, system_, knownfolders::System)
MDR_KNOWN(SystemX86, systemX86_, knownfolders::SystemX86)
MDR_KNOWN(UserDesktop, userDesktop_, knownfolders::Desktop)
MDR_KNOWN(UserLocalData, userLocalData_, knownfolders::LocalAppData)
MDR_KNOWN(UserMyDocuments, userDocuments_, knownfolders::Personal)
MDR_KNOWN(USERPROFILE, userProfile_, knownfolders::Profile)
// The per-user data folder, not the config folder: the product keeps its
// roaming folders beside the local ones.
MDR_KNOWN(UserRoamingData, userRoaming_, knownfolders::LocalAppData)
#undef MDR_KNOWN

// The machine-wide state folder plays the part of the all-users data folder.
QString clsFileFolders::PROGRAMDATA() {
  if (programData_.isEmpty()) {
    programData_ = SharedData();
  }
  return programData_;
}

// Takes its value from PROGRAMDATA, which takes it from SharedData, so all three give the same
// path and a change to SharedData moves them together.
QString clsFileFolders::ALLUSERSPROFILE() {
  if (allUsers_.isEmpty()) {
    allUsers_ = PROGRAMDATA();
  }
  return allUsers_;
}

// Linux has no public user folder.
QString clsFileFolders::PUBLIC_() {
  return public_;
}

// The service runs under an account of its own; its desktop is that
// account's desktop folder.
QString clsFileFolders::SystemDesktop() {
  if (systemDesktop_.isEmpty()) {
    systemDesktop_ = UserDesktop();
  }
  return systemDesktop_;
}

QString clsFileFolders::SYSTEMDRIVE() {
  if (systemDrive_.isEmpty()) {
    systemDrive_ = QStringLiteral("/");
  }
  return systemDrive_;
}

QString clsFileFolders::WINDIR() {
  if (windir_.isEmpty()) {
    windir_ = AddEndBackslash(knownfolders::windowsFolder());
  }
  return windir_;
}

QString clsFileFolders::UserName() {
  if (userName_.isEmpty()) {
    userName_ = gComputer().WindowsUserName();
  }
  return userName_;
}

QString clsFileFolders::Application() {
  return cached(application_, &clsFileFolders::computeApplication);
}
// GetUNCPath makes a relative installation folder absolute against the current folder at the time
// of the first call; the cached result no longer follows later changes of that folder.
QString clsFileFolders::computeApplication() {
  return AddEndBackslash(GetUNCPath(knownfolders::installationFolder()));
}

QString clsFileFolders::UserTemp() {
  return cached(userTemp_, &clsFileFolders::computeUserTemp);
}
QString clsFileFolders::computeUserTemp() {
  return AddEndBackslash(knownfolders::userTemp());
}

QString clsFileFolders::UserVirtualStore() {
  return cached(userVirtualStore_, &clsFileFolders::computeUserVirtualStore);
}
// An unknown local folder must stay empty here: adding the name to it would give the relative path
// "VirtualStore/".
QString clsFileFolders::computeUserVirtualStore() {
  const QString local = UserLocalData();
  return local.isEmpty() ? QString() : local + QStringLiteral("VirtualStore/");
}

QString clsFileFolders::ApplicationVirtualStore() {
  return cached(virtualStoreApp_, &clsFileFolders::computeApplicationVirtualStore);
}
QString clsFileFolders::computeApplicationVirtualStore() {
  // The shadow of the program folder below the per-user store: the program
  // folder without its root.
  QString app = Application();
  // The store already ends with "/", so leading slashes have to go before joining. With the
  // program in "/opt/app/" and the store at "/home/u/data/VirtualStore/", the result is
  // "/home/u/data/VirtualStore/opt/app/".
  while (app.startsWith(QLatin1Char('/'))) {
    app.remove(0, 1);
  }
  const QString store = UserVirtualStore();
  return store.isEmpty() ? QString() : store + app;
}

// Adds a slash only where none stands, so repeated calls change nothing. An empty text becomes
// "/", the root, which is why computeUserVirtualStore tests for empty before it joins.
QString clsFileFolders::AddEndBackslash(const QString &path) {
  if (path.endsWith(QLatin1Char('/'))) {
    return path;
  }
  return path + QLatin1Char('/');
}

// Takes off one slash at most: "/a/b/" becomes "/a/b", and the root "/" becomes an empty text.
QString clsFileFolders::RemoveEndBackslash(const QString &path) {
  if (path.endsWith(QLatin1Char('/'))) {
    return path.left(path.size() - 1);
  }
  return path;
}

QString clsFileFolders::GetUNCPath(const QString &path) {
  const QString trimmed = path.trimmed();
  // A drive-letter path (as older settings hold) is absolute too: it is no
  // name below the current folder.
  if (trimmed.isEmpty() || mdrpath::isNetworkPath(trimmed) || mdrpath::isDriveLetterPath(trimmed)) {
    return trimmed;
  }
  const QString p = mdrpath::toInternal(trimmed);
  QString out = QDir::cleanPath(QDir::current().absoluteFilePath(p));
  // cleanPath drops a closing slash, and callers use it to mark a folder. With "/home/u" as the
  // current folder, "data/../x/" is cleaned to "/home/u/x" and leaves as "/home/u/x/".
  if (p.endsWith(QLatin1Char('/')) && !out.endsWith(QLatin1Char('/'))) {
    out += QLatin1Char('/');
  }
  return out;
}

QString clsFileFolders::GetLongFilename(const QString &path) {
  return gFiles().GetLongFilename(path);
}

// A blank name must be turned away before GetUNCPath. For "/srv/a/b" the loop tries "/srv/",
// "/srv/a/" and "/srv/a/b/" in turn, as mkdir makes just one level and needs the parent to be
// there.
void clsFileFolders::createFolderPath(const QString &folder) {
  const QString trimmed = folder.trimmed();
  if (trimmed.isEmpty()) {
    return;
  }
  const QString p = mdrpath::toInternal(GetUNCPath(trimmed));
  if (QFileInfo(p).isDir()) {
    return;
  }
  // Rebuild the path level by level from its own beginning ("//" of a
  // network path, "/" of an absolute one), creating each missing level;
  // a level that cannot be created (a bare server) is passed over.
  QString built;
  if (p.startsWith(QLatin1String("//"))) {
    built = QStringLiteral("//");
  } else if (p.startsWith(QLatin1Char('/'))) {
    built = QStringLiteral("/");
  }
  const QStringList parts = p.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  for (const QString &part : parts) {
    built += part + QLatin1Char('/');
    if (!QFileInfo(built).isDir()) {
      QDir().mkdir(built);
    }
  }
}

void clsFileFolders::CreateFolder(const QString &folder) {
  createFolderPath(folder);
}

// The server is asked first, so that a path on a server that cannot be found is answered without
// touching the file system.
bool clsFileFolders::DoesFolderExist(const QString &folder) {
  if (folder.trimmed().isEmpty()) {
    return false;
  }
  if (!gFileServers().Server(folder).DoesServerExist()) {
    return false;
  }
  return QFileInfo(folder).isDir();
}

void clsFileFolders::DeleteFolderIfItExists(const QString &folder) {
  // The root "/" turns into an empty text here, which DoesFolderExist answers with false, so
  // nothing is removed.
  const QString f = RemoveEndBackslash(folder);
  if (DoesFolderExist(f)) {
    QDir(f).removeRecursively();
  }
}

void clsFileFolders::DeleteFolderIncludingContents(const QString &folder) {
  const QString f = RemoveEndBackslash(folder);
  if (!DoesFolderExist(f)) {
    return;
  }
  const QDir dir(f);
  // entryList gives bare names, hence the folder in front of each. This pass removes the files
  // directly in the folder; removeRecursively then takes the subfolders and the folder itself.
  for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
    QFile::remove(f + QLatin1Char('/') + name);
  }
  QDir(f).removeRecursively();
}

// Copies the files directly in the source folder, without descending into subfolders. The
// extension is compared without its dot and regardless of case, and an empty one takes every file.
// The destination folder is not created here.
void clsFileFolders::CopyNewerFilesBetweenFolders(const QString &sourceFolder,
                                                  const QString &destinationFolder,
                                                  const QString &extension) {
  if (sourceFolder == destinationFolder) {
    return;
  }
  WaitPointer wait;
  const QString destination = AddEndBackslash(destinationFolder);
  const QString ext = extension.toLower();
  const QDir source(sourceFolder);
  const QFileInfoList files = source.entryInfoList(QDir::Files | QDir::Hidden, QDir::Unsorted);
  for (const QFileInfo &file : files) {
    if (ext.isEmpty() || file.suffix().toLower() == ext) {
      const QString target = destination + file.fileName();
      const bool exists = gFiles().DoesFileExist(target);
      // Only a strictly later time counts, so files with equal times are left alone.
      if (!exists || file.lastModified() > QFileInfo(target).lastModified()) {
        if (exists) {
          // QFile::copy does not overwrite, so an older target has to go first.
          QFile::remove(target);
        }
        if (QFile::copy(file.absoluteFilePath(), target)) {
          // A copy keeps its source's modification time, so that an
          // unchanged file is not copied again.
          QFile copy(target);
          // setFileTime works only on an open file.
          if (copy.open(QIODevice::ReadWrite)) {
            copy.setFileTime(file.lastModified(), QFileDevice::FileModificationTime);
          }
        }
      }
    }
    // Runs for skipped files too, so the windows keep responding through a long list. The list was
    // read before the loop, so events handled here do not alter it.
    QCoreApplication::processEvents();
  }
}

QString clsFileFolders::BrowseToSelectFolder(const QString &startFolder, const QString &title,
                                             bool includeFiles) {
  return modFileFoldersSubclass::BrowseForFolder(startFolder, title, includeFiles);
}

// One object serves all callers, so a folder once found stays the same for the rest of the run.
clsFileFolders &gFileFolders() {
  static clsFileFolders f;
  return f;
}
