#pragma once
// The settings store: one setting by its key in one of six stores (the shared
// and user settings files, the product's current-user and local-machine
// registry keys, and the two older stores that earlier versions used, which
// are read once, moved into the files and blanked).
//
// Several copies of the program write the shared file: every write takes the
// file's lock around load, change and replace, and the file is replaced
// atomically, so overlapping writes keep both values and a reader never sees
// half a file.

#include "core/Variant.h"

#include <QList>
#include <QPair>
#include <QString>

class clsMDRRegistry {
public:
  // Files in the product's settings folders; records the user name.
  clsMDRRegistry();
  // Explicit files (tests, tools).
  clsMDRRegistry(const QString &sharedFile, const QString &userFile, bool recordUserName = true);

  QString SharedXMLFilename() const { return sharedFile_; }
  QString UserXMLFilename() const { return userFile_; }
  bool WasLastXMLValueFound() const { return lastFound_; }
  // Why the last write that failed was not kept (the file locked, read-only,
  // in a folder that cannot be written, ...), for a message to the user.
  QString LastWriteError() const { return lastWriteError_; }

  // Every writer tells whether the value was kept.
  bool SaveCURRENTUSERValue(const QString &key, const rt::Variant &value);
  bool SaveLOCALMACHINEValue(const QString &key, const rt::Variant &value);
  bool SaveSharedXMLValue(const QString &key, const rt::Variant &value);
  bool SaveUserXMLValue(const QString &key, const rt::Variant &value);
  // Several values of the shared file in one replace: all are kept, or none.
  bool SaveSharedXMLValues(const QList<QPair<QString, rt::Variant>> &values);

  bool GetCURRENTUSERBooleanValue(const QString &key, bool dflt);
  double GetCURRENTUSERDateValue(const QString &key, double dflt);
  double GetCURRENTUSERDecimalValue(const QString &key, double dflt, double minimum = 0,
                                    double maximum = 0);
  double GetCURRENTUSERIntegerValue(const QString &key, double dflt, double minimum = 0,
                                    double maximum = 0);
  QString GetCURRENTUSERTextValue(const QString &key, const QString &dflt);
  double GetCURRENTUSERTimeValue(const QString &key, double dflt);

  QString GetLegacyContextTextValue(const QString &key);
  QString GetLegacySharedTextValue(const QString &key);
  // Reads a per-server credential; the older per-server value is left in
  // place when *olderFound is given (the caller blanks it with
  // BlankLegacySQLValue once it has saved and read back what it decoded).
  QString GetLegacySQLTextValue(const QString &keyPrefix, const QString &elementName,
                                const QString &olderValueName, bool *olderFound = nullptr);
  void BlankLegacySQLValue(const QString &olderValueName);
  QString GetLegacyUserTextValue(const QString &key);

  bool GetLOCALMACHINEBooleanValue(const QString &key, bool dflt);
  double GetLOCALMACHINEDateValue(const QString &key, double dflt);
  double GetLOCALMACHINEDecimalValue(const QString &key, double dflt, double minimum = 0,
                                     double maximum = 0);
  double GetLOCALMACHINEIntegerValue(const QString &key, double dflt, double minimum = 0,
                                     double maximum = 0);
  QString GetLOCALMACHINETextValue(const QString &key, const QString &dflt);
  double GetLOCALMACHINETimeValue(const QString &key, double dflt);

  bool GetSharedXMLBooleanValue(const QString &key, bool dflt);
  double GetSharedXMLDateValue(const QString &key, double dflt);
  double GetSharedXMLDecimalValue(const QString &key, double dflt, double minimum = 0,
                                  double maximum = 0);
  double GetSharedXMLIntegerValue(const QString &key, double dflt, double minimum = 0,
                                  double maximum = 0);
  QString GetSharedXMLTextValue(const QString &key, const QString &dflt);
  double GetSharedXMLTimeValue(const QString &key, double dflt);

  bool GetUserXMLBooleanValue(const QString &key, bool dflt);
  double GetUserXMLDateValue(const QString &key, double dflt);
  double GetUserXMLDecimalValue(const QString &key, double dflt, double minimum = 0,
                                double maximum = 0);
  double GetUserXMLIntegerValue(const QString &key, double dflt, double minimum = 0,
                                double maximum = 0);
  QString GetUserXMLTextValue(const QString &key, const QString &dflt);
  double GetUserXMLTimeValue(const QString &key, double dflt);

  // The service copy skips the older per-user store for credentials.
  static void setRunningAsService(bool on);
  static bool runningAsService();

  // How long a write waits for another copy's lock on a settings file.
  static void setLockWaitMs(int ms);

  // Names of the older stores.
  static QString olderMachineKey(const QString &section); // "~Machine" or "~SQL"
  static QString olderApplicationName();
  static QString productKey(const QString &parentPath);

private:
  enum class Kind { Boolean, Date, Decimal, Integer, Time };
  QString readFileText(const QString &file, const QString &key, const QString &dflt,
                       bool *found) const;
  bool writeFile(const QString &file, const QList<QPair<QString, QString>> &texts);
  double readFileTyped(const QString &file, const QString &key, Kind kind, double dflt,
                       double minimum, double maximum);
  double readRegistryTyped(std::uint32_t hive, const QString &key, Kind kind, double dflt,
                           double minimum, double maximum);
  QString readRegistryText(std::uint32_t hive, const QString &key, const QString &dflt) const;
  bool saveRegistry(std::uint32_t hive, const QString &key, const rt::Variant &value);
  QString migrate(const QString &file, const QString &key, bool readMachineStore);

  QString sharedFile_;
  QString userFile_;
  bool lastFound_ = false;
  QString lastWriteError_;
};

clsMDRRegistry &gMDRRegistry();
