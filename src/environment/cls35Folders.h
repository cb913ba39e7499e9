/*
 * Getters return copies of strings that have no setters, so a path stays as the constructor found
 * it while the object lives. Some getters give the same folder under different names. The methods
 * after them act on a path passed in and leave the stored values alone.
 */
#pragma once
// The older folder class: the same kind of special folders, all worked out
// when the object is made, plus folder creation, checked file deletion, the
// browse dialog and the path forms.

#include <QString>

class cls35Folders {
public:
  cls35Folders();

  // Same folder as PROGRAMDATA(), copied from it; SharedData() is asked for under the same folder
  // key.
  QString ALLUSERSPROFILE() const { return allUsers_; }
  QString APPDATA() const { return appData_; }
  QString Application() const { return application_; }
  QString LOCALAPPDATA() const { return localAppData_; }
  QString PROGRAMDATA() const { return programData_; }
  QString PROGRAMFILES() const { return programFiles_; }
  // Empty on this platform, so test for that before joining a file name to it: the result would
  // have no folder part.
  QString PUBLIC_() const { return public_; }
  QString SharedData() const { return sharedData_; }
  QString SharedDesktop() const { return sharedDesktop_; }
  QString SharedDocuments() const { return sharedDocuments_; }
  QString System() const { return system_; }
  QString SystemDesktop() const { return systemDesktop_; }
  QString SYSTEMDRIVE() const { return systemDrive_; }
  QString SystemX86() const { return systemX86_; }
  QString UserData() const { return userData_; }
  QString UserDesktop() const { return userDesktop_; }
  QString UserDocuments() const { return userDocuments_; }
  QString UserName() const { return userName_; }
  QString USERPROFILE() const { return userProfile_; }
  QString UserTemp() const { return userTemp_; }
  // Empty unless gComputer() reports User Account Control as enabled; otherwise a folder name
  // added to UserData().
  QString UserVirtualStore() const { return userVirtualStore_; }
  QString WINDIR() const { return windir_; }

  void CreateFolder(const QString &folder);
  void DeleteFileAfterChecking(const QString &file);
  QString BrowseToSelectFolder(const QString &startFolder, const QString &title, bool includeFiles);
  QString GetLongFilename(const QString &path);
  QString GetUNCPath(const QString &path);

private:
  QString allUsers_, appData_, application_, localAppData_, programData_, programFiles_, public_,
      sharedData_, sharedDesktop_, sharedDocuments_, system_, systemDesktop_, systemDrive_,
      systemX86_, userData_, userDesktop_, userDocuments_, userName_, userProfile_, userTemp_,
      userVirtualStore_, windir_;
};

cls35Folders &g35Folders();
