#pragma once
// A password to open an Open XML workbook (.xlsx, .xlsb), as Excel sets
// it: the package encrypted with AES-256 in 4,096-byte segments under a
// random key, that key sealed by a key derived from the password with
// SHA-512 (100,000 rounds), an HMAC over the encrypted package, all in a
// compound file with the EncryptionInfo and EncryptedPackage streams.
#include <QString>

namespace mdr::excel {

// Encrypts the package at plainPath into a new file at encryptedPath; an
// error throws rt::RuntimeError and leaves no file at encryptedPath. The
// password is used in memory only.
void EncryptOpenXmlPackage(const QString &plainPath, const QString &encryptedPath,
                           const QString &password);

} // namespace mdr::excel
