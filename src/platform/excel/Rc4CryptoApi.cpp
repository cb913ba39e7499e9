/*
 * Derives RC4 keys from a password and runs the workbook stream through them in blocks of 1024
 * bytes. The constructor makes the salt, the base hash and the encrypted verifier, then sets the
 * cipher back to the start of block 0. After that, process() has to see the stream's bytes in
 * order and without gaps, because cipher state and position advance together. filePassData() reads
 * only what the constructor stored, so it can be called at any point.
 */
#include "platform/excel/Rc4CryptoApi.h"

#include "core/GcryptInit.h"

#include <QtEndian>
#include <gcrypt.h>
#include <mutex>

namespace mdr::excel {

namespace {

constexpr qsizetype kBlock = 1024;
constexpr int kKeyBytes = 16; // 128-bit keys
// The cryptographic provider Excel names for these keys.
constexpr char16_t kProvider[] = u"Microsoft Enhanced Cryptographic Provider v1.0";

QByteArray sha1(const QByteArray &data) {
  QByteArray out(20, '\0');
  gcry_md_hash_buffer(GCRY_MD_SHA1, out.data(), data.constData(), size_t(data.size()));
  return out;
}

void put32(QByteArray &b, quint32 v) {
  char le[4];
  qToLittleEndian(v, le);
  b.append(le, 4);
}

// The volatile pointer keeps the compiler from dropping writes to memory that is not read again.
// data() detaches a shared array, so only a sole holder's bytes are really cleared.
void wipe(QByteArray &b) {
  if (!b.isEmpty()) {
    volatile char *p = b.data();
    for (qsizetype i = 0; i < b.size(); ++i) {
      p[i] = 0;
    }
  }
}

} // namespace

Rc4CryptoApi::Rc4CryptoApi(const QString &password) {
  gcryptinit::ensureReady();
  salt_.resize(16);
  gcry_randomize(salt_.data(), size_t(salt_.size()), GCRY_STRONG_RANDOM);
  QByteArray key = salt_;
  for (const QChar c : password) {
    // Each UTF-16 unit goes in low byte first: "A" adds 41 00.
    const char16_t u = c.unicode();
    key.append(char(u & 0xFF));
    key.append(char(u >> 8));
  }
  hash0_ = sha1(key);
  wipe(key);
  gcry_cipher_open(&cipher_, GCRY_CIPHER_ARCFOUR, GCRY_CIPHER_MODE_STREAM, 0);

  // The verifier and its hash, encrypted one after the other with the key
  // of block 0.
  QByteArray verifier(16, '\0');
  gcry_randomize(verifier.data(), size_t(verifier.size()), GCRY_STRONG_RANDOM);
  QByteArray both = verifier + sha1(verifier);
  rekey(0);
  gcry_cipher_encrypt(cipher_, both.data(), size_t(both.size()), nullptr, 0);
  encryptedVerifier_ = both.left(16);
  encryptedVerifierHash_ = both.mid(16);
  wipe(verifier);
  // The verifier used up 36 bytes of block 0's keystream; setting the key again restarts it for
  // stream position 0.
  rekey(0);
}

Rc4CryptoApi::~Rc4CryptoApi() {
  wipe(hash0_);
  if (cipher_) {
    gcry_cipher_close(cipher_);
  }
}

QByteArray Rc4CryptoApi::blockKey(quint32 block) const {
  QByteArray in = hash0_;
  put32(in, block);
  QByteArray key = sha1(in).left(kKeyBytes);
  wipe(in);
  return key;
}

void Rc4CryptoApi::rekey(quint32 block) {
  QByteArray key = blockKey(block);
  gcry_cipher_setkey(cipher_, key.constData(), size_t(key.size()));
  wipe(key);
}

QByteArray Rc4CryptoApi::filePassData() const {
  QByteArray header;
  const quint32 flags = 0x04; // CryptoAPI, not AES
  put32(header, flags);
  put32(header, 0);      // no extra size
  put32(header, 0x6801); // RC4
  put32(header, 0x8004); // SHA-1
  put32(header, kKeyBytes * 8);
  put32(header, 1); // RSA full provider type
  put32(header, 0);
  put32(header, 0);
  // Written as UTF-16LE with a two-byte terminator: 32 bytes of fields and 94 of name make a
  // header of 126 bytes.
  for (const char16_t *c = kProvider; *c; ++c) {
    header.append(char(*c & 0xFF));
    header.append(char(*c >> 8));
  }
  header.append("\0\0", 2);

  QByteArray d;
  d.append("\x01\x00", 2); // RC4 encryption
  // Version 4.2: RC4 with CryptoAPI. 2.2 and 3.2 name the same cipher, but
  // LibreOffice opens the workbook only under 4.2.
  d.append("\x04\x00\x02\x00", 4);
  put32(d, flags);
  put32(d, quint32(header.size()));
  d.append(header);
  put32(d, quint32(salt_.size()));
  d.append(salt_);
  d.append(encryptedVerifier_);
  put32(d, quint32(encryptedVerifierHash_.size()));
  d.append(encryptedVerifierHash_);
  return d;
}

void Rc4CryptoApi::process(char *data, qsizetype n, bool encrypt) {
  char scratch[kBlock]{};
  while (n > 0) {
    const qsizetype inBlock = position_ % kBlock;
    // A piece never crosses a block border. With position 1000 and n 100, the first takes 24
    // bytes, block 1 is keyed, and the second takes 76.
    const qsizetype take = qMin(n, kBlock - inBlock);
    if (encrypt) {
      gcry_cipher_encrypt(cipher_, data, size_t(take), nullptr, 0);
    } else {
      // Encrypting throwaway bytes advances the keystream by the same amount and leaves data
      // untouched.
      gcry_cipher_encrypt(cipher_, scratch, size_t(take), nullptr, 0);
    }
    data += take;
    n -= take;
    position_ += take;
    if (position_ % kBlock == 0) {
      rekey(quint32(position_ / kBlock));
    }
  }
}

} // namespace mdr::excel
