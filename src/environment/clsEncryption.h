#pragma once
// The current stored-credential form: Twofish-128 over the text's UTF-16LE
// bytes, given out as Base64. The key comes from the installation's pass
// phrase, which lives in a file of the machine-wide state folder: the service
// and every desktop copy must read the same phrase, so the file is readable
// by its owner and the installation's group (which owns the state folder)
// and by nobody else; it is never part of the program.

#include <QByteArray>
#include <QString>

class clsEncryption {
public:
  // Reads (or, on a new installation, creates) the pass phrase file.
  clsEncryption();
  explicit clsEncryption(const QString &passPhrase);

  // Plain text; empty for empty input and for text this key cannot decrypt.
  QString Decrypt(const QString &stored) const;
  // Stored credential text; empty for empty input.
  QString Encrypt(const QString &plain) const;

  // Whether the text has the shape of the current form: strict Base64 of a
  // whole number of cipher blocks. A text of that shape that does not decrypt
  // was made with another pass phrase, not by an older scrambler.
  static bool IsCurrentForm(const QString &stored);

  // Passwords that only this program reads back (process options) are kept
  // in the keyed form behind a marker; reading still accepts the older
  // scrambled form that earlier versions wrote.
  static QString ProcessPasswordMarker() { return QStringLiteral("~K~"); }
  QString EncryptProcessPassword(const QString &plain) const;
  QString DecryptProcessPassword(const QString &stored) const;

  bool isReady() const { return key_.size() == 16; }

  // Where the pass phrase is kept and how it is read or created there. A
  // phrase left by an older version in the installation's configuration
  // folder is taken over, so that stored credentials stay readable.
  static QString passPhraseFile();
  static QString olderPassPhraseFile();
  static QString loadPassPhrase(QString *error = nullptr);

private:
  void deriveKey(const QString &passPhrase);
  QByteArray key_;
};

clsEncryption &gEncryption();

// Initialises the cryptography library once for the whole program; every
// user of it calls this first.
void InitGcrypt();
