#pragma once
// What it takes to reach one database: its format, the way of connecting and
// the names and secrets that go with them, with a one-line text form (the
// credential list: seven key=value items joined by tabs), its encrypted form
// and a display text.

#include <QString>
#include <functional>

class clsDatabaseCredentials {
public:
  clsDatabaseCredentials() = default;

  // ConnectionMethodCode: 0 not set, 1 Windows authentication, 2 SQL
  // authentication, 3 ODBC data source.
  void setConnectionMethod(int method) { connectionMethod_ = method; }
  int ConnectionMethod() const { return connectionMethod_; }

  void setCredentialList(const QString &list);
  QString CredentialList() const;

  QString DatabaseDescription() const;

  // Sets DatabaseFormatDescription with it.
  void setDatabaseFormat(int format);
  int DatabaseFormat() const { return databaseFormat_; }
  QString DatabaseFormatDescription() const { return formatDescription_; }

  void setDatabaseName(const QString &name) { databaseName_ = name; }
  QString DatabaseName() const { return databaseName_; }
  void setDSNName(const QString &name) { dsnName_ = name; }
  QString DSNName() const { return dsnName_; }

  // The credential list through the program's credential encryption. A
  // failure of the encryption reaches the caller as an exception and leaves
  // the fields as they were.
  void setEncryptedCredentialList(const QString &encrypted);
  QString EncryptedCredentialList() const;

  bool IsEmpty() const { return databaseFormat_ < 1 || databaseFormat_ > 3; }

  void setPassword(const QString &password) { password_ = password; }
  QString Password() const { return password_; }
  void setServerName(const QString &name) { serverName_ = name; }
  QString ServerName() const { return serverName_; }
  void setUserID(const QString &id) { userID_ = id; }
  QString UserID() const { return userID_; }

  void Clear();

  // The credential encryption of the settings layer (clsEncryption's Encrypt
  // and Decrypt). The program installs it at start; until then the encrypted
  // list raises an error rather than handing out a clear text.
  using Cipher = std::function<QString(const QString &)>;
  static void setCipher(Cipher encrypt, Cipher decrypt);

private:
  int connectionMethod_ = 0;
  int databaseFormat_ = 0;
  QString formatDescription_;
  QString databaseName_;
  QString dsnName_;
  QString password_;
  QString serverName_;
  QString userID_;
};
