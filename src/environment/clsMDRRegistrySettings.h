#pragma once
// The program's configuration: one typed property for every setting kept
// outside the shop database, each mapped to its key and store, with its
// default (often another setting or a fact of the system) and with
// credentials kept encrypted. Setters tell whether the value was saved.

#include "core/Variant.h"

#include <QList>
#include <QPair>
#include <QString>
#include <cstdint>
#include <functional>

class clsMDRRegistry;
class clsEncryption;
class clsEncryptionLegacy;

class clsMDRRegistrySettings {
public:
  clsMDRRegistrySettings();
  clsMDRRegistrySettings(clsMDRRegistry &store, clsEncryption &encryption,
                         clsEncryptionLegacy &legacy);

  // The reflected-text parameter with which earlier versions stored the four
  // e-mail, fax and SMS user names.
  static constexpr int kLegacyUserNameParameter = 7;

  // Facts from neighbouring parts, supplied by them at start-up: the default
  // MAPI profile's name and the installed printer that a stored name maps to
  // (the Windows default printer's device name when it is not installed).
  static void setDefaultMAPIProfileNameProvider(std::function<QString()> provider);
  static void setPrinterResolver(std::function<QString(const QString &)> resolver);

#define MDR_SETTING(Type, Name)                                                                    \
  Type Name();                                                                                     \
  bool set##Name(Type value);

  MDR_SETTING(int, EmailMethod)
  MDR_SETTING(QString, EmailSMTPServers)
  MDR_SETTING(int, EmailSMTPPort)
  MDR_SETTING(int, EmailSSLType)
  MDR_SETTING(bool, EmailESMTPAuthentication)
  MDR_SETTING(QString, EmailESMTPUserName)
  MDR_SETTING(QString, EmailESMTPPassword)
  MDR_SETTING(QString, EmailSMTPReplyEmail)
  MDR_SETTING(QString, EmailMAPIProfile)
  MDR_SETTING(QString, EmailMAPIReplyEmail)

  MDR_SETTING(int, FaxMethod)
  MDR_SETTING(int, FaxEmailMethod)
  MDR_SETTING(QString, FaxSMTPServers)
  MDR_SETTING(int, FaxSMTPPort)
  MDR_SETTING(int, FaxSSLType)
  MDR_SETTING(bool, FaxESMTPAuthentication)
  MDR_SETTING(QString, FaxESMTPUserName)
  MDR_SETTING(QString, FaxESMTPPassword)
  MDR_SETTING(QString, FaxReplyEmail)
  MDR_SETTING(QString, FaxMAPIProfile)

  MDR_SETTING(int, SMSMethod)
  MDR_SETTING(int, SMSEmailMethod)
  MDR_SETTING(QString, SMSSMTPServers)
  MDR_SETTING(int, SMSSMTPPort)
  MDR_SETTING(int, SMSSSLType)
  MDR_SETTING(bool, SMSESMTPAuthentication)
  MDR_SETTING(QString, SMSESMTPUserName)
  MDR_SETTING(QString, SMSESMTPPassword)
  MDR_SETTING(QString, SMSReplyEmail)
  MDR_SETTING(QString, SMSMAPIProfile)
  MDR_SETTING(QString, SMSUserName)
  MDR_SETTING(QString, SMSPassword)
  MDR_SETTING(QString, SMSNetworkID)
  MDR_SETTING(QString, SMSSenderID)
  MDR_SETTING(bool, SMSAuto1Prefix)

  MDR_SETTING(QString, VavarazoRozezuvPrinter)
  MDR_SETTING(int, ProxyType)
  MDR_SETTING(QString, ProxyAddress)
  MDR_SETTING(int, ProxyPort)
  MDR_SETTING(QString, RepairStatusWebSiteFTPServer)
  MDR_SETTING(QString, RepairStatusWebSiteFTPFolder)
  MDR_SETTING(QString, RepairStatusWebSiteFTPUserName)
  MDR_SETTING(QString, RepairStatusWebSiteFTPPassword)
  MDR_SETTING(bool, WillAutoConfigureRepairStatusWebSite)

  MDR_SETTING(QString, Language)
  MDR_SETTING(int, MinimizeWindowTo)
  MDR_SETTING(bool, WillStartMinimized)
  MDR_SETTING(bool, WillDelayVavarazoRozezuvServiceStartup)
  MDR_SETTING(bool, WillAutoOpenDatabase)
  MDR_SETTING(int, MicrosoftSQLConnectionType)
  MDR_SETTING(int, MySQLConnectionType)
  // Whether the two were ever saved (their defaults are read otherwise).
  bool IsMicrosoftSQLConnectionTypeSaved();
  bool IsMySQLConnectionTypeSaved();
  // The ODBC driver of MySQL connections when the machine's MySQL driver is
  // registered under its own name (Debian's "MariaDB Unicode"); empty: the
  // newest "MySQL ODBC ..." driver.
  MDR_SETTING(QString, MySQLODBCDriverName)
  // The auto-start flag, in the user settings file; setting it also creates
  // or removes the user's autostart entry for the auto-start program.
  MDR_SETTING(bool, WillAutoStartVavarazoRozezuv)
#undef MDR_SETTING

  QString RecentFile(int index);
  bool setRecentFile(int index, const QString &value);
  QString SQLUserName(const QString &server);
  bool setSQLUserName(const QString &server, const QString &value);
  QString SQLPassword(const QString &server);
  bool setSQLPassword(const QString &server, const QString &value);
  bool SkipMessageBox(const QString &id);
  bool setSkipMessageBox(const QString &id, bool value);
  bool SkipMessageBox(int id) {
    return SkipMessageBox(QString::number(id));
  }
  bool setSkipMessageBox(int id, bool value) {
    return setSkipMessageBox(QString::number(id), value);
  }

  QString RegistryReplyEmail();
  double ProgramInstallationDateTime();
  QString ProgramInstallationFolder();
  QString ProgramInstallerVersion();

  bool SaveWindowsUserName();

  // Collects the shared-file writes of the setters from here on, so that
  // several settings change together: commitSharedBatch writes them all in
  // one replace of the file, or none when any cannot be kept (a credential
  // without an encryption key, an unwritable file); abandonSharedBatch drops
  // them. While collecting, setters answer whether the value was taken and
  // getters still read the file as it is.
  void beginSharedBatch();
  bool commitSharedBatch();
  void abandonSharedBatch();
  // The shared settings file, and why its last write was not kept.
  QString SharedFileName() const;
  QString LastWriteError() const;

  // The relative key of a per-server credential element ("_UserName" or
  // "_Password" after the cleaned server name). A server name that no XML
  // element name can hold, such as "(local)" or "srv,1433", gets a reversibly
  // encoded name instead of a write that can never succeed.
  static QString SQLCredentialElementName(const QString &server, const QString &suffix);
  // The XDG autostart entry of the auto-start program, and its text for the
  // auto-start program's file (the one beside the running program).
  static QString autoStartEntryFile();
  static QString AutoStartEntryText(const QString &autoStartProgram);

private:
  enum class Legacy { ReflectedFixed, ReflectedLength, Scrambled };
  QString key(const QString &relative) const;
  QString readShared(const QString &relative);
  int readInt(const QString &relative, int dflt);
  bool readBool(const QString &relative, bool dflt);
  QString readText(const QString &relative, const QString &dflt);
  bool saveSharedValue(const QString &relative, const rt::Variant &value);
  bool saveShared(const QString &relative, int value);
  bool saveSharedBool(const QString &relative, bool value);
  bool saveSharedText(const QString &relative, const QString &value);
  QString readCredential(const QString &relative, Legacy legacy,
                         const std::function<QString()> &userName,
                         const std::function<bool(const QString &)> &setter);
  bool saveCredential(const QString &relative, const QString &plain);
  QString sqlCredential(const QString &server, bool wantUserName);
  QString DefaultMailAccountKey();
  bool updateAutoStartEntry(bool on);

  bool batching_ = false;
  bool batchFailed_ = false;
  QList<QPair<QString, rt::Variant>> batch_;

  clsMDRRegistry &store_;
  clsEncryption &encryption_;
  clsEncryptionLegacy &legacy_;
  const QString context_ = QStringLiteral("RadavodAriradi\\");

  bool mailKeyRead_ = false;
  QString mailKey_;
  bool installDateRead_ = false;
  double installDate_ = 0;
  bool installFolderRead_ = false;
  QString installFolder_;
  bool installVersionRead_ = false;
  QString installVersion_;
};

clsMDRRegistrySettings &gMDRRegistrySettings();
