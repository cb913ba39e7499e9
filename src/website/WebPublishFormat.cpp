#include "website/WebPublishFormat.h"

#include "core/Variant.h"
#include "environment/clsEncryption.h"
#include "platform/files/DurableFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <gcrypt.h>

namespace webpublish {

namespace {

void check(gcry_error_t err, const char *what) {
  if (err) {
    throw rt::RuntimeError(5, QStringLiteral("%1 failed: %2")
                                  .arg(QLatin1String(what), QString::fromUtf8(gcry_strerror(err))));
  }
}

// One AES-256-GCM handle for the run's entries: each entry sets its own key
// and IV on it (opening a handle costs more than sealing a record).
gcry_cipher_hd_t sealingHandle() {
  thread_local struct Handle {
    gcry_cipher_hd_t h = nullptr;
    ~Handle() {
      if (h) {
        gcry_cipher_close(h);
      }
    }
  } handle;
  if (!handle.h) {
    check(gcry_cipher_open(&handle.h, GCRY_CIPHER_AES256, GCRY_CIPHER_MODE_GCM, 0), "Encryption");
  }
  return handle.h;
}

QByteArray randomBytes(int n) {
  InitGcrypt();
  QByteArray b(n, '\0');
  gcry_randomize(b.data(), size_t(n), GCRY_STRONG_RANDOM);
  return b;
}

QByteArray cacheId(const QByteArray &salt, int iterations, const QString &text) {
  InitGcrypt();
  const QByteArray count = QByteArray::number(iterations);
  const QByteArray utf8 = text.toUtf8();
  char zero = 0;
  gcry_buffer_t parts[4] = {{0, 0, size_t(salt.size()), const_cast<char *>(salt.constData())},
                            {0, 0, size_t(count.size()), const_cast<char *>(count.constData())},
                            {0, 0, 1, &zero},
                            {0, 0, size_t(utf8.size()), const_cast<char *>(utf8.constData())}};
  QByteArray digest(32, '\0');
  check(gcry_md_hash_buffers(GCRY_MD_SHA256, 0, digest.data(), parts, 4), "Digest");
  return digest.toHex();
}

} // namespace

QString IdentifierText(const QList<Identifier> &set) {
  QStringList parts;
  for (const Identifier &id : set) {
    if (id.value.isEmpty()) {
      return QString();
    }
    parts << QString(id.role) + QLatin1Char('=') + id.value;
  }
  return parts.join(QLatin1Char('&'));
}

QString NewSiteSalt() {
  return QString::fromLatin1(randomBytes(16).toHex());
}

bool IsSiteSalt(const QString &salt) {
  if (salt.size() != 32) {
    return false;
  }
  for (const QChar c : salt) {
    if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
          (c >= QLatin1Char('a') && c <= QLatin1Char('f')))) {
      return false;
    }
  }
  return true;
}

QString ParametersLine(const QString &salt, int iterations) {
  return QStringLiteral("w={v:%1,s:\"%2\",c:%3};").arg(kFormatVersion).arg(salt).arg(iterations);
}

QByteArray DeriveMaster(const QString &identifierText, const QByteArray &salt, int iterations) {
  InitGcrypt();
  const QByteArray pass = identifierText.toUtf8();
  QByteArray out(32, '\0');
  check(gcry_kdf_derive(pass.constData(), size_t(pass.size()), GCRY_KDF_PBKDF2, GCRY_MD_SHA256,
                        salt.constData(), size_t(salt.size()), unsigned(iterations),
                        size_t(out.size()), out.data()),
        "Key derivation");
  return out;
}

DerivedKey KeysOfMaster(const QByteArray &master) {
  // Both under one key: one keyed context, reset to the key between them.
  InitGcrypt();
  thread_local struct Handle {
    gcry_md_hd_t h = nullptr;
    ~Handle() {
      if (h) {
        gcry_md_close(h);
      }
    }
  } handle;
  if (!handle.h) {
    check(gcry_md_open(&handle.h, GCRY_MD_SHA256, GCRY_MD_FLAG_HMAC), "HMAC");
  }
  gcry_md_hd_t h = handle.h;
  check(gcry_md_setkey(h, master.constData(), size_t(master.size())), "HMAC");
  const auto of = [h](const char *label) {
    gcry_md_reset(h);
    gcry_md_write(h, label, 7);
    const unsigned char *digest = gcry_md_read(h, GCRY_MD_SHA256);
    if (!digest) {
      check(GPG_ERR_DIGEST_ALGO, "HMAC");
    }
    return QByteArray(reinterpret_cast<const char *>(digest), 32);
  };
  DerivedKey k;
  k.tag = QString::fromLatin1(of("mdr-tag").left(16).toHex());
  k.key = of("mdr-key");
  return k;
}

KeyDeriver::KeyDeriver(const QString &salt, const QString &cacheFile)
    : salt_(QByteArray::fromHex(salt.toLatin1())), cacheFile_(cacheFile) {
  QFile f(cacheFile_);
  if (cacheFile_.isEmpty() || !f.open(QIODevice::ReadOnly)) {
    return;
  }
  while (!f.atEnd()) {
    const QByteArray line = f.readLine().trimmed();
    const int space = line.indexOf(' ');
    if (space == 64 && line.size() == 64 + 1 + 64) {
      cached_.insert(line.left(64), QByteArray::fromHex(line.mid(65)));
    }
  }
}

DerivedKey KeyDeriver::derive(const QString &identifierText, int iterations) {
  const QByteArray id = cacheId(salt_, iterations, identifierText);
  QByteArray master = used_.value(id);
  if (master.isEmpty()) {
    master = cached_.value(id);
  }
  if (master.size() != 32) {
    master = DeriveMaster(identifierText, salt_, iterations);
    ++derived_;
  }
  used_.insert(id, master);
  return KeysOfMaster(master);
}

void KeyDeriver::saveCache() const {
  if (cacheFile_.isEmpty()) {
    return;
  }
  QSaveFile f(cacheFile_);
  if (!f.open(QIODevice::WriteOnly)) {
    return;
  }
  f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  for (auto it = used_.cbegin(); it != used_.cend(); ++it) {
    f.write(it.key() + ' ' + it.value().toHex() + '\n');
  }
  // A cache that cannot be written only costs the next run time.
  if (f.commit()) {
    durable::syncFolder(QFileInfo(cacheFile_).absolutePath());
  }
}

SealedEntry Seal(const DerivedKey &key, const QString &record) {
  InitGcrypt();
  // An IV must never repeat under one key, not be secret: the library's
  // nonce generator is made for that and far cheaper than strong random.
  QByteArray iv(12, '\0');
  gcry_create_nonce(iv.data(), size_t(iv.size()));
  QByteArray data = record.toUtf8();
  gcry_cipher_hd_t h = sealingHandle();
  QByteArray tag(16, '\0');
  gcry_error_t err = gcry_cipher_reset(h);
  if (!err) {
    err = gcry_cipher_setkey(h, key.key.constData(), size_t(key.key.size()));
  }
  if (!err) {
    err = gcry_cipher_setiv(h, iv.constData(), size_t(iv.size()));
  }
  if (!err) {
    err = gcry_cipher_final(h);
  }
  if (!err) {
    err = gcry_cipher_encrypt(h, data.data(), size_t(data.size()), nullptr, 0);
  }
  if (!err) {
    err = gcry_cipher_gettag(h, tag.data(), size_t(tag.size()));
  }
  check(err, "Encryption");
  return SealedEntry{key.tag, QString::fromLatin1(iv.toHex()),
                     QString::fromLatin1((data + tag).toBase64())};
}

QString Open(const DerivedKey &key, const SealedEntry &entry, bool *ok) {
  InitGcrypt();
  if (ok) {
    *ok = false;
  }
  const QByteArray iv = QByteArray::fromHex(entry.iv.toLatin1());
  QByteArray all = QByteArray::fromBase64(entry.ciphertext.toLatin1());
  if (iv.size() != 12 || all.size() < 16 || entry.tag != key.tag) {
    return QString();
  }
  QByteArray data = all.left(all.size() - 16);
  const QByteArray tag = all.right(16);
  gcry_cipher_hd_t h = nullptr;
  if (gcry_cipher_open(&h, GCRY_CIPHER_AES256, GCRY_CIPHER_MODE_GCM, 0)) {
    return QString();
  }
  gcry_error_t err = gcry_cipher_setkey(h, key.key.constData(), size_t(key.key.size()));
  if (!err) {
    err = gcry_cipher_setiv(h, iv.constData(), size_t(iv.size()));
  }
  if (!err) {
    err = gcry_cipher_final(h);
  }
  if (!err) {
    err = gcry_cipher_decrypt(h, data.data(), size_t(data.size()), nullptr, 0);
  }
  if (!err) {
    err = gcry_cipher_checktag(h, tag.constData(), size_t(tag.size()));
  }
  gcry_cipher_close(h);
  if (err) {
    return QString();
  }
  if (ok) {
    *ok = true;
  }
  return QString::fromUtf8(data);
}

QString EntryLine(int index, const SealedEntry &entry) {
  const QString i = QString::number(index);
  return QStringLiteral("r[%1]=\"%2\";n[%1]=\"%3\";d[%1]=\"%4\";")
      .arg(i, entry.tag, entry.iv, entry.ciphertext);
}

} // namespace webpublish
