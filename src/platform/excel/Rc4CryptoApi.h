#pragma once
// The password to open of an Excel 97-2003 workbook: RC4 with CryptoAPI key
// derivation (SHA-1, 128-bit keys), as Excel writes it. The workbook stream
// is encrypted by stream position: every 1024-byte block of the stream has
// its own key, made from the password's hash and the block's number, and
// record headers (and the few records Excel leaves in the clear) take up
// their keystream without being changed.
//
// The password lives only in this object's hash of it; nothing is written
// anywhere but the FilePass record's salt and verifier.

#include <QByteArray>
#include <QString>

struct gcry_cipher_handle;

namespace mdr::excel {

class Rc4CryptoApi {
public:
  // A new random salt and verifier for the password.
  explicit Rc4CryptoApi(const QString &password);
  ~Rc4CryptoApi();
  Rc4CryptoApi(const Rc4CryptoApi &) = delete;
  Rc4CryptoApi &operator=(const Rc4CryptoApi &) = delete;

  // The data of the FilePass record that tells a reader how the workbook
  // is encrypted and lets it check a password.
  QByteArray filePassData() const;

  // The next n bytes of the stream, from position 0 on: encrypted in place,
  // or (encrypt false) left as they are while their keystream is used up.
  void process(char *data, qsizetype n, bool encrypt);
  qint64 position() const { return position_; }

private:
  QByteArray blockKey(quint32 block) const;
  void rekey(quint32 block);

  QByteArray salt_, hash0_, encryptedVerifier_, encryptedVerifierHash_;
  gcry_cipher_handle *cipher_ = nullptr;
  qint64 position_ = 0;
};

} // namespace mdr::excel
