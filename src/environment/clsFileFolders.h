#pragma once
// Where each special folder lies, and the folder operations of the whole
// program. Folder paths end with "/". On Linux the special folders map to the
// XDG and FHS folders of platform/knownfolders (each can be pointed elsewhere
// through the environment); a folder Linux has no counterpart for is empty.

#include <QString>

class clsFileFolders {
public:
  QString ALLUSERSPROFILE();
  QString APPDATA();
  QString Application();
  QString ApplicationVirtualStore();
  QString LOCALAPPDATA();
  QString PROGRAMDATA();
  QString PROGRAMFILES();
  QString PUBLIC_();
  QString SharedData();
  QString SharedDesktop();
  QString SharedDocuments();
  QString System();
  QString SystemDesktop();
  QString SYSTEMDRIVE();
  QString SystemX86();
  QString UserDesktop();
  QString UserLocalData();
  QString UserMyDocuments();
  QString UserName();
  QString USERPROFILE();
  QString UserRoamingData();
  QString UserTemp();
  QString UserVirtualStore();
  QString WINDIR();

  void CopyNewerFilesBetweenFolders(const QString &sourceFolder, const QString &destinationFolder,
                                    const QString &extension);
  void CreateFolder(const QString &folder);
  void DeleteFolderIfItExists(const QString &folder);
  void DeleteFolderIncludingContents(const QString &folder);
  bool DoesFolderExist(const QString &folder);
  // Raise rt::RuntimeError with the file system's error when the move fails.
  void MoveFolder(const QString &fromFolder, const QString &toFolder);
  void RenameFolder(const QString &fromFolder, const QString &toFolder);
  static QString AddEndBackslash(const QString &path);
  QString BrowseToSelectFolder(const QString &startFolder, const QString &title, bool includeFiles);
  QString GetLongFilename(const QString &path);
  // No mapped drives on Linux: the absolute form of the path (network forms
  // and drive-letter paths unchanged, a trailing "/" kept).
  static QString GetUNCPath(const QString &path);
  static QString RemoveEndBackslash(const QString &path);

  // The level-by-level creation shared by both folder classes and the
  // general helpers; errors are ignored.
  static void createFolderPath(const QString &folder);

private:
  QString cached(QString &slot, QString (clsFileFolders::*compute)());
  QString computeApplication();
  QString computeApplicationVirtualStore();
  QString computeUserTemp();
  QString computeUserVirtualStore();

  QString allUsers_, appData_, application_, virtualStoreApp_, localAppData_, programData_,
      programFiles_, public_, sharedData_, sharedDesktop_, sharedDocuments_, system_,
      systemDesktop_, systemDrive_, systemX86_, userDesktop_, userLocalData_, userDocuments_,
      userName_, userProfile_, userRoaming_, userTemp_, userVirtualStore_, windir_;
};

clsFileFolders &gFileFolders();
