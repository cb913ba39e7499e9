/*
 * Turns database credentials into one tab-separated text and back, with an encrypted variant and a
 * display text. Writing goes from the fields through CredentialList to the encryption; reading
 * goes the opposite way and ends in setCredentialList, which replaces all the fields. The two
 * cipher functions are shared by all objects and must be installed through setCipher before a
 * non-empty text is encrypted or decrypted.
 */
#include "database/clsDatabaseCredentials.h"

#include "core/Variant.h"

#include <QStringList>
#include <stdexcept>

namespace {

// The function-local static is built on the first call, so setCipher may run before this file's
// other statics exist. It starts empty, which encryptCredentials tests before calling it.
clsDatabaseCredentials::Cipher &encryptor() {
  static clsDatabaseCredentials::Cipher f;
  return f;
}
clsDatabaseCredentials::Cipher &decryptor() {
  static clsDatabaseCredentials::Cipher f;
  return f;
}

// The one place that reaches the credential encryption.
QString encryptCredentials(const QString &plain) {
  if (!encryptor()) {
    throw std::runtime_error("The credential encryption is not available");
  }
  return encryptor()(plain);
}

QString decryptCredentials(const QString &stored) {
  if (!decryptor()) {
    throw std::runtime_error("The credential encryption is not available");
  }
  return decryptor()(stored);
}

// The value of the first tab-separated item whose key (before its first "=")
// equals the wanted key without regard to case; empty when none does.
QString fieldValue(const QString &text, const QString &key) {
  // Only the first "=" splits an item, so "Password=a=b" yields "a=b". Items without "=" are
  // skipped.
  for (const QString &item : text.split(QLatin1Char('\t'))) {
    const int eq = item.indexOf(QLatin1Char('='));
    if (eq < 0) {
      continue;
    }
    if (item.left(eq).compare(key, Qt::CaseInsensitive) == 0) {
      return item.mid(eq + 1);
    }
  }
  return QString();
}

// The lenient number reader, then the nearest whole number, halves to even.
int codeOf(const QString &text) {
  return rt::CLng(rt::Variant(rt::Val(text)));
}

} // namespace

void clsDatabaseCredentials::setCipher(Cipher encrypt, Cipher decrypt) {
  encryptor() = std::move(encrypt);
  decryptor() = std::move(decrypt);
}

void clsDatabaseCredentials::setDatabaseFormat(int format) {
  databaseFormat_ = format;
  // The code is stored even when it is not listed here; the description is then empty and IsEmpty
  // reports true.
  switch (format) {
  case 1:
    formatDescription_ = QStringLiteral("Microsoft Access");
    break;
  case 2:
    formatDescription_ = QStringLiteral("Microsoft SQL");
    break;
  case 3:
    formatDescription_ = QStringLiteral("MySQL");
    break;
  default:
    formatDescription_.clear();
    break;
  }
}

QString clsDatabaseCredentials::CredentialList() const {
  return QStringList{
      QStringLiteral("ConnectionMethod=") + QString::number(connectionMethod_),
      QStringLiteral("DatabaseFormat=") + QString::number(databaseFormat_),
      QStringLiteral("DatabaseName=") + databaseName_,
      QStringLiteral("DSNName=") + dsnName_,
      QStringLiteral("Password=") + password_,
      QStringLiteral("ServerName=") + serverName_,
      QStringLiteral("UserID=") + userID_,
  }
      .join(QLatin1Char('\t'));
}

void clsDatabaseCredentials::setCredentialList(const QString &list) {
  // Both codes are converted before the first field changes, so an exception from a conversion
  // leaves the object as it was. An item missing from the list empties its field rather than
  // keeping the old value.
  const int method = codeOf(fieldValue(list, QStringLiteral("ConnectionMethod")));
  const int format = codeOf(fieldValue(list, QStringLiteral("DatabaseFormat")));
  connectionMethod_ = method;
  // Goes through the setter so that the description follows the code.
  setDatabaseFormat(format);
  databaseName_ = fieldValue(list, QStringLiteral("DatabaseName"));
  dsnName_ = fieldValue(list, QStringLiteral("DSNName"));
  password_ = fieldValue(list, QStringLiteral("Password"));
  serverName_ = fieldValue(list, QStringLiteral("ServerName"));
  userID_ = fieldValue(list, QStringLiteral("UserID"));
}

QString clsDatabaseCredentials::EncryptedCredentialList() const {
  const QString list = CredentialList();
  return encryptCredentials(list);
}

void clsDatabaseCredentials::setEncryptedCredentialList(const QString &encrypted) {
  // An empty text skips decryption, works without a cipher and resets the fields. Otherwise
  // decryption finishes before any field is touched, which keeps the old values if it throws.
  const QString list = encrypted.isEmpty() ? QString() : decryptCredentials(encrypted);
  setCredentialList(list);
}

QString clsDatabaseCredentials::DatabaseDescription() const {
  const QString &d = formatDescription_;
  if (databaseFormat_ == 1) {
    return d + QStringLiteral(" - ") + databaseName_;
  }
  if (databaseFormat_ != 2 && databaseFormat_ != 3) {
    return QString();
  }
  // The "MDR_" prefix of shop databases on a server is left out.
  const QString name = databaseName_.mid(4);
  // Both direct methods show the server as a network path: server "SRV" and database "MDR_Shop"
  // give "Microsoft SQL - \\SRV\Shop".
  if (connectionMethod_ == 1 || connectionMethod_ == 2) {
    return d + QStringLiteral(" - \\\\") + serverName_ + QLatin1Char('\\') + name;
  }
  if (connectionMethod_ == 3) {
    return d + QStringLiteral(" - DSN ") + dsnName_ + QStringLiteral(" \\ ") + name;
  }
  return QString();
}

void clsDatabaseCredentials::Clear() {
  connectionMethod_ = 0;
  // Also clears the description, which a plain assignment would leave behind.
  setDatabaseFormat(0);
  databaseName_.clear();
  dsnName_.clear();
  password_.clear();
  serverName_.clear();
  userID_.clear();
}
