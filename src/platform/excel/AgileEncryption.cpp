/*
 * Streams a plain package through AES-256 into a compound file and adds what a reader needs to
 * open it with a password. EncryptOpenXmlPackage drives everything: it seals the package segment
 * by segment while feeding the same bytes to an HMAC, then derives keys from the password and
 * seals the package key, a verifier and the HMAC's key and value. Those results come last in the
 * XML of encryptionInfo, because the HMAC is known only after the final segment. The helpers
 * report errors through fail, which throws, so cleanup rests on destructors.
 */
#include "platform/excel/AgileEncryption.h"

#include "core/GcryptInit.h"
#include "core/Variant.h"
#include "platform/excel/CompoundFile.h"

#include <QFile>
#include <cstring>
#include <gcrypt.h>

namespace mdr::excel {

namespace {

constexpr int kKeyBytes = 32;   // AES-256
constexpr int kHashBytes = 64;  // SHA-512
constexpr int kSaltBytes = 16;
constexpr int kBlockBytes = 16;
// A multiple of kBlockBytes, so a full segment gets no padding and only a shorter last one grows.
constexpr int kSegment = 4096;
// Used for the hashing rounds and also written as spinCount, so both stay in step when it changes.
constexpr quint32 kSpinCount = 100000;

// The block keys that tell the derived keys apart.
const char kVerifierInputBlock[] = "\xfe\xa7\xd2\x76\x3b\x4b\x9e\x79";
const char kVerifierValueBlock[] = "\xd7\xaa\x0f\x6d\x30\x61\x34\x4e";
const char kKeyValueBlock[] = "\x14\x6e\x0b\xe7\xab\xac\xd0\xd6";
const char kHmacKeyBlock[] = "\x5f\xb2\xad\x01\x0c\xb9\xe1\xf6";
const char kHmacValueBlock[] = "\xa0\x67\x7f\x02\xb2\x2c\x84\x33";

[[noreturn]] void fail(const QString &what) {
  throw rt::RuntimeError(5, QStringLiteral("The workbook cannot be encrypted: ") + what);
}

QByteArray randomBytes(int n) {
  QByteArray b(n, '\0');
  gcry_randomize(b.data(), size_t(n), GCRY_STRONG_RANDOM);
  return b;
}

// Hashes a followed by b as one message; an empty b adds nothing. The digest is copied out before
// the close because gcry_md_read returns a pointer into the handle's own memory.
QByteArray sha512(const QByteArray &a, const QByteArray &b = QByteArray()) {
  gcry_md_hd_t h = nullptr;
  if (gcry_md_open(&h, GCRY_MD_SHA512, 0)) {
    fail(QStringLiteral("no SHA-512"));
  }
  gcry_md_write(h, a.constData(), size_t(a.size()));
  gcry_md_write(h, b.constData(), size_t(b.size()));
  const QByteArray digest(reinterpret_cast<const char *>(gcry_md_read(h, GCRY_MD_SHA512)),
                          kHashBytes);
  gcry_md_close(h);
  return digest;
}

// Low byte first whatever the machine's byte order: 4096 (0x1000) becomes 00 10 00 00.
QByteArray le32(quint32 v) {
  QByteArray b(4, '\0');
  for (int i = 0; i < 4; ++i) {
    b[i] = char((v >> (8 * i)) & 0xFF);
  }
  return b;
}

// Data padded to whole cipher blocks.
QByteArray padded(QByteArray data) {
  // Data already in whole blocks is left alone, so nothing in the result marks the padding: 100
  // bytes become 112, 112 stay 112. The true length has to be kept elsewhere when it matters.
  if (const qsizetype rest = data.size() % kBlockBytes) {
    data.append(kBlockBytes - rest, '\0');
  }
  return data;
}

// One CBC cipher under one key. It owns the libgcrypt handle, hence no copying: two copies would
// close the same handle twice.
class Aes {
public:
  explicit Aes(const QByteArray &key) {
    if (gcry_cipher_open(&h_, GCRY_CIPHER_AES256, GCRY_CIPHER_MODE_CBC, 0) ||
        gcry_cipher_setkey(h_, key.constData(), size_t(key.size()))) {
      fail(QStringLiteral("no AES-256"));
    }
  }
  ~Aes() { gcry_cipher_close(h_); }
  Aes(const Aes &) = delete;
  Aes &operator=(const Aes &) = delete;
  QByteArray encrypt(const QByteArray &iv, const QByteArray &data) {
    QByteArray out = padded(data);
    // The reset and the new vector make each call independent of the one before, so one object can
    // seal many segments. Passing no input buffer makes libgcrypt encrypt out in place.
    if (gcry_cipher_reset(h_) || gcry_cipher_setiv(h_, iv.constData(), kBlockBytes) ||
        gcry_cipher_encrypt(h_, out.data(), size_t(out.size()), nullptr, 0)) {
      fail(QStringLiteral("AES-256 failed"));
    }
    return out;
  }

private:
  gcry_cipher_hd_t h_ = nullptr;
};

// The password's hash after the rounds, then the key for one block key.
QByteArray passwordHash(const QString &password, const QByteArray &salt) {
  QByteArray text;
  text.reserve(password.size() * 2);
  // The password is hashed as UTF-16 code units, low byte first, without a terminator.
  for (QChar c : password) {
    text.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
  }
  gcry_md_hd_t h = nullptr;
  if (gcry_md_open(&h, GCRY_MD_SHA512, 0)) {
    fail(QStringLiteral("no SHA-512"));
  }
  gcry_md_write(h, salt.constData(), size_t(salt.size()));
  gcry_md_write(h, text.constData(), size_t(text.size()));
  // Holds the round number in 4 bytes, then the previous 64-byte hash. Each round hashes all 68
  // bytes and puts the result back behind the counter.
  unsigned char round[4 + kHashBytes];
  std::memcpy(round + 4, gcry_md_read(h, GCRY_MD_SHA512), kHashBytes);
  // The counter starts at 0 and ends at 99,999; the salted hash above is not counted as a round.
  for (quint32 i = 0; i < kSpinCount; ++i) {
    for (int b = 0; b < 4; ++b) {
      round[b] = (i >> (8 * b)) & 0xFF;
    }
    // Reading a digest finalises the handle, so it must be reset before it takes the next round's
    // data.
    gcry_md_reset(h);
    gcry_md_write(h, round, sizeof round);
    std::memcpy(round + 4, gcry_md_read(h, GCRY_MD_SHA512), kHashBytes);
  }
  gcry_md_close(h);
  const QByteArray hash(reinterpret_cast<const char *>(round + 4), kHashBytes);
  text.fill('\0');
  std::memset(round, 0, sizeof round);
  return hash;
}

// Keeps the first 32 of the 64 hash bytes. The block key's length is given as 8 to leave out the
// literal's terminating zero.
QByteArray derivedKey(const QByteArray &hash, const char *blockKey) {
  return sha512(hash, QByteArray(blockKey, 8)).left(kKeyBytes);
}

QByteArray blockIv(const QByteArray &salt, const QByteArray &block) {
  return sha512(salt, block).left(kBlockBytes);
}

QByteArray base64(const QByteArray &b) {
  return b.toBase64();
}

// The length prefix counts bytes of text, not characters, and leaves out the zeros that fill up to
// a multiple of four. A text of 25 characters gives the prefix 50 and takes 56 bytes in all: 4 +
// 50 + 2.
QByteArray unicodeLp4(const QString &text) {
  QByteArray b = le32(quint32(text.size() * 2));
  for (QChar c : text) {
    b.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
  }
  while (b.size() % 4) {
    b.append('\0');
  }
  return b;
}

// The explicit length is needed: without it the array would end at the first zero byte.
QByteArray version1() {
  return QByteArray("\x01\x00\x00\x00", 4);
}

// The data spaces that say the package is encrypted.
void writeDataSpaces(CompoundFileWriter &cf) {
  // Two literals on purpose: in one, the D after \x06 would be read as another hex digit.
  const QString root = QStringLiteral("\x06") + QStringLiteral("DataSpaces/");
  QByteArray version = unicodeLp4(QStringLiteral("Microsoft.Container.DataSpaces"));
  version += version1() + version1() + version1();
  QByteArray entry = le32(1) + le32(0) + unicodeLp4(QStringLiteral("EncryptedPackage")) +
                     unicodeLp4(QStringLiteral("StrongEncryptionDataSpace"));
  // The entry's length counts its own four bytes: 100 bytes of content give 104.
  entry.prepend(le32(quint32(entry.size() + 4)));
  const QByteArray map = le32(8) + le32(1) + entry;
  const QByteArray definition =
      le32(8) + le32(1) + unicodeLp4(QStringLiteral("StrongEncryptionTransform"));
  const QByteArray id = unicodeLp4(QStringLiteral("{FF9A3F03-56EF-4613-BDD5-5A41C1D07246}"));
  // This length covers itself, the number after it and the identifier, but not the name that
  // follows: 8 + 80 = 88.
  QByteArray primary = le32(quint32(8 + id.size())) + le32(1) + id +
                       unicodeLp4(QStringLiteral("Microsoft.Container.EncryptionTransform")) +
                       version1() + version1() + version1();
  primary += le32(0) + le32(0) + le32(0) + le32(4);
  if (!cf.writeStream(root + QStringLiteral("Version"), version) ||
      !cf.writeStream(root + QStringLiteral("DataSpaceMap"), map) ||
      !cf.writeStream(root + QStringLiteral("DataSpaceInfo/StrongEncryptionDataSpace"),
                      definition) ||
      !cf.writeStream(root + QStringLiteral("TransformInfo/StrongEncryptionTransform/") +
                          QStringLiteral("\x06") + QStringLiteral("Primary"),
                      primary)) {
    fail(cf.errorString());
  }
}

QByteArray encryptionInfo(const QByteArray &keySalt, const QByteArray &passwordSalt,
                          const QByteArray &verifierInput, const QByteArray &verifierValue,
                          const QByteArray &keyValue, const QByteArray &hmacKey,
                          const QByteArray &hmacValue) {
  // Shared by keyData and encryptedKey, and left inside the open saltValue quote so that each can
  // append its own salt. The sizes are literal text here and must agree with the constants at the
  // top.
  const QByteArray params = "saltSize=\"16\" blockSize=\"16\" keyBits=\"256\" hashSize=\"64\" "
                            "cipherAlgorithm=\"AES\" cipherChaining=\"ChainingModeCBC\" "
                            "hashAlgorithm=\"SHA512\" saltValue=\"";
  QByteArray xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
      "<encryption xmlns=\"http://schemas.microsoft.com/office/2006/encryption\" "
      "xmlns:p=\"http://schemas.microsoft.com/office/2006/keyEncryptor/password\" "
      "xmlns:c=\"http://schemas.microsoft.com/office/2006/keyEncryptor/certificate\">"
      "<keyData " +
      params + base64(keySalt) +
      "\"/>"
      "<dataIntegrity encryptedHmacKey=\"" +
      base64(hmacKey) + "\" encryptedHmacValue=\"" + base64(hmacValue) +
      "\"/>"
      "<keyEncryptors><keyEncryptor "
      "uri=\"http://schemas.microsoft.com/office/2006/keyEncryptor/password\">"
      "<p:encryptedKey spinCount=\"" +
      QByteArray::number(kSpinCount) + "\" " + params + base64(passwordSalt) +
      "\" encryptedVerifierHashInput=\"" + base64(verifierInput) +
      "\" encryptedVerifierHashValue=\"" + base64(verifierValue) + "\" encryptedKeyValue=\"" +
      base64(keyValue) + "\"/></keyEncryptor></keyEncryptors></encryption>";
  // Version 4.4, agile.
  return QByteArray("\x04\x00\x04\x00\x40\x00\x00\x00", 8) + xml;
}

} // namespace

void EncryptOpenXmlPackage(const QString &plainPath, const QString &encryptedPath,
                           const QString &password) {
  // Has to come before the first use of libgcrypt, which is randomBytes below.
  gcryptinit::ensureReady();
  QFile plain(plainPath);
  if (!plain.open(QIODevice::ReadOnly)) {
    fail(plainPath + QStringLiteral(": ") + plain.errorString());
  }
  const QByteArray packageKey = randomBytes(kKeyBytes);
  const QByteArray keySalt = randomBytes(kSaltBytes);
  const QByteArray passwordSalt = randomBytes(kSaltBytes);

  // Done only once the source is open, so an unreadable source leaves an earlier file at this path
  // untouched.
  QFile::remove(encryptedPath);
  // Deletes the unfinished output when an exception leaves the function. It is declared before cf,
  // so cf is destroyed first and the file removed afterwards.
  struct Remover {
    QString path;
    bool keep = false;
    ~Remover() {
      if (!keep) {
        QFile::remove(path);
      }
    }
  } remover{encryptedPath};

  CompoundFileWriter cf;
  if (!cf.open(encryptedPath)) {
    fail(cf.errorString());
  }
  // The package in segments, each under its own vector; the HMAC covers the
  // stream as stored, its size field included.
  gcry_md_hd_t hmac = nullptr;
  const QByteArray hmacKey = randomBytes(kHashBytes);
  if (gcry_md_open(&hmac, GCRY_MD_SHA512, GCRY_MD_FLAG_HMAC) ||
      gcry_md_setkey(hmac, hmacKey.constData(), size_t(hmacKey.size()))) {
    fail(QStringLiteral("no HMAC-SHA-512"));
  }
  struct HmacCloser {
    gcry_md_hd_t h;
    ~HmacCloser() { gcry_md_close(h); }
  } closer{hmac};
  const quint64 size = quint64(plain.size());
  // The unpadded size as 64 bits, low half first. It lets a reader drop the padding: a package of
  // 10,001 bytes has a last segment of 1,809, stored as 1,824, and the stream takes 8 + 4,096 +
  // 4,096 + 1,824 = 10,024 bytes.
  QByteArray sizeField = le32(quint32(size & 0xFFFFFFFF)) + le32(quint32(size >> 32));
  if (!cf.beginStream(QStringLiteral("EncryptedPackage")) || !cf.write(sizeField)) {
    fail(cf.errorString());
  }
  gcry_md_write(hmac, sizeField.constData(), size_t(sizeField.size()));
  Aes packageCipher(packageKey);
  for (quint32 segment = 0; !plain.atEnd(); ++segment) {
    const QByteArray chunk = plain.read(kSegment);
    // Nothing read although the end is not reached means a read error; without the throw the loop
    // would not end.
    if (chunk.isEmpty()) {
      fail(plainPath + QStringLiteral(": ") + plain.errorString());
    }
    // The vector comes from the salt and the segment number, counted from 0, so equal segments do
    // not encrypt alike.
    const QByteArray sealed = packageCipher.encrypt(blockIv(keySalt, le32(segment)), chunk);
    gcry_md_write(hmac, sealed.constData(), size_t(sealed.size()));
    if (!cf.write(sealed)) {
      fail(cf.errorString());
    }
  }
  if (!cf.endStream()) {
    fail(cf.errorString());
  }
  const QByteArray hmacValue(reinterpret_cast<const char *>(gcry_md_read(hmac, GCRY_MD_SHA512)),
                             kHashBytes);

  // The package key sealed by the password, with a verifier that tells a
  // wrong password at once.
  QByteArray hash = passwordHash(password, passwordSalt);
  const QByteArray verifier = randomBytes(kSaltBytes);
  // The three values under the password share the salt as their vector, but each has its own key
  // through its block key. A reader decrypts the verifier and its hash, then compares the hash of
  // the first with the second.
  const QByteArray verifierInput =
      Aes(derivedKey(hash, kVerifierInputBlock)).encrypt(passwordSalt, verifier);
  const QByteArray verifierValue =
      Aes(derivedKey(hash, kVerifierValueBlock)).encrypt(passwordSalt, sha512(verifier));
  const QByteArray keyValue = Aes(derivedKey(hash, kKeyValueBlock)).encrypt(passwordSalt, packageKey);
  hash.fill('\0');
  // The HMAC's key and value are sealed under the package key, not the password's keys, with block
  // keys in place of segment numbers. Both are 64 bytes, so neither is padded.
  const QByteArray sealedHmacKey =
      packageCipher.encrypt(blockIv(keySalt, QByteArray(kHmacKeyBlock, 8)), hmacKey);
  const QByteArray sealedHmacValue =
      packageCipher.encrypt(blockIv(keySalt, QByteArray(kHmacValueBlock, 8)), hmacValue);

  if (!cf.writeStream(QStringLiteral("EncryptionInfo"),
                      encryptionInfo(keySalt, passwordSalt, verifierInput, verifierValue, keyValue,
                                     sealedHmacKey, sealedHmacValue))) {
    fail(cf.errorString());
  }
  writeDataSpaces(cf);
  if (!cf.close()) {
    fail(cf.errorString());
  }
  // Set only after close has succeeded; a failure up to that point still removes the file.
  remover.keep = true;
}

} // namespace mdr::excel
