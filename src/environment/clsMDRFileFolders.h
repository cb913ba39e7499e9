#pragma once
// Where the product's files lie: the installation folder and its resource
// folders (read only), the machine-wide shared folders (settings, logs,
// custom reports, attachments, databases) that every copy and the service
// share, the per-user folders and the per-user temporary work folders. All
// paths are worked out when the object is made, and every folder the product
// writes to is created then, so that callers never create them.
//
// On Linux (see platform/knownfolders for the environment overrides):
//   InstalledRoot        the installation folder (MDR_INSTALL_DIR)
//   SharedRoot           $MDR_SHARED_DIR/Mendora/   (default /var/lib/Mendora/)
//   UserLocalDataRoot    $XDG_DATA_HOME/Mendora/    (also UserRoamingDataRoot)
//   UserMyDocuments      $XDG_DOCUMENTS_DIR/Mendora/
//   TempRoot             $XDG_CACHE_HOME/Mendora/

#include <QString>

class clsFileFolders;

class clsMDRFileFolders {
public:
  // The folders come from the shared folder object unless one is given.
  explicit clsMDRFileFolders(clsFileFolders *folders = nullptr);

  QString InstalledRoot() const { return installedRoot_; }
  QString InstalledData() const { return installedRoot_ + QStringLiteral("Resources/Data/"); }
  QString InstalledDatabaseVersionTemplates() const {
    return installedRoot_ + QStringLiteral("Resources/Database Version Templates/");
  }
  QString InstalledDictionaries() const {
    return installedRoot_ + QStringLiteral("Resources/Dictionaries/");
  }
  QString InstalledDocuments() const { return installedRoot_ + QStringLiteral("Documents/"); }
  QString InstalledImages() const { return installedRoot_ + QStringLiteral("Resources/Images/"); }
  QString InstalledOfficeTemplates() const {
    return installedRoot_ + QStringLiteral("Templates/Office Templates/");
  }
  QString InstalledSampleDatabases() const {
    return installedRoot_ + QStringLiteral("Templates/Sample Databases/");
  }

  QString SharedRoot() const { return sharedRoot_; }
  QString DefaultSharedAttachedFiles() const {
    return sharedRoot_ + QStringLiteral("Attachments/Files/");
  }
  QString DefaultSharedAttachedPhotos() const {
    return sharedRoot_ + QStringLiteral("Attachments/Photos/");
  }
  QString DefaultSharedAttachedScannedDocuments() const {
    return sharedRoot_ + QStringLiteral("Attachments/Scanned Documents/");
  }
  QString DefaultSharedDatabaseBackups() const {
    return sharedRoot_ + QStringLiteral("Database Backups/");
  }
  QString SharedCustomDictionary() const {
    return sharedRoot_ + QStringLiteral("Custom/Dictionary/");
  }
  QString SharedCustomMacros() const { return sharedRoot_ + QStringLiteral("Custom/Macros/"); }
  QString SharedCustomOfficeTemplates() const {
    return sharedRoot_ + QStringLiteral("Custom/Office Templates/");
  }
  QString SharedCustomEnglishReports() const {
    return sharedRoot_ + QStringLiteral("Custom/Reports/English/");
  }
  QString SharedCustomFrenchReports() const {
    return sharedRoot_ + QStringLiteral("Custom/Reports/French/");
  }
  QString SharedCustomSpanishReports() const {
    return sharedRoot_ + QStringLiteral("Custom/Reports/Spanish/");
  }
  QString SharedDatabases() const { return sharedRoot_ + QStringLiteral("Databases/"); }
  QString SharedLog() const { return sharedRoot_ + QStringLiteral("Log/"); }
  QString SharedSystem() const { return sharedRoot_ + QStringLiteral("System/"); }
  // SharedLog + "Log_yyyymm/" of today; created on the first read of a month.
  QString DatedSharedLog();

  QString UserLocalDataRoot() const { return userLocalRoot_; }
  QString DefaultUserTetheredCamera() const {
    return userLocalRoot_ + QStringLiteral("Tethered Camera/");
  }
  QString DefaultUserScannedDocuments() const {
    return userLocalRoot_ + QStringLiteral("Scanned Documents/");
  }
  QString UserSystem() const { return userLocalRoot_ + QStringLiteral("System/"); }
  QString UserRoamingDataRoot() const { return userRoamingRoot_; }
  QString UserCustomDictionary() const {
    return userRoamingRoot_ + QStringLiteral("Custom/Dictionary/");
  }
  QString UserCustomMacros() const { return userRoamingRoot_ + QStringLiteral("Custom/Macros/"); }
  QString UserCustomOfficeTemplates() const {
    return userRoamingRoot_ + QStringLiteral("Custom/Office Templates/");
  }
  QString UserMyDocuments() const { return userDocuments_; }

  QString TempRoot() const { return tempRoot_; }
  QString TempMail() const { return tempRoot_ + QStringLiteral("Mail/"); }
  QString TempExport() const { return tempRoot_ + QStringLiteral("Export/"); }
  QString TempImport() const { return tempRoot_ + QStringLiteral("Import/"); }
  QString TempFTP() const { return tempRoot_ + QStringLiteral("FTP/"); }
  QString TempGlobalPaymentsIntegrated() const {
    return tempRoot_ + QStringLiteral("Global Payments Integrated/");
  }
  QString TempPrint() const { return tempRoot_ + QStringLiteral("Print/"); }
  QString TempSystem() const { return tempRoot_ + QStringLiteral("System/"); }

private:
  void tidyOlderLocations(clsFileFolders &folders);
  void mergeLogFolder(clsFileFolders &folders, const QString &oldFolder);

  QString installedRoot_, sharedRoot_, userLocalRoot_, userRoamingRoot_, userDocuments_, tempRoot_;
  QString lastDatedLog_;
};

clsMDRFileFolders &gMDRFileFolders();
