/*
 * Encrypts credentials for storage and reads them back with a key derived from the installation's
 * pass phrase. The default constructor fetches the phrase with loadPassPhrase, and deriveKey turns
 * it into key_, on which Encrypt and Decrypt depend. Failures come out as empty strings, not
 * exceptions, and an object without a key stays usable but gives empty results. The
 * process-password pair adds a marker and turns to the legacy scrambler where the keyed form does
 * not apply.
 */
#include "environment/clsEncryption.h"

#include "core/GcryptInit.h"
#include "environment/clsEncryptionLegacy.h"
#include "platform/files/DurableFiles.h"
#include "platform/knownfolders/KnownFolders.h"
#include "platform/registry/RegistryPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QSaveFile>
#include <gcrypt.h>
#include <mutex>

namespace {

Q_LOGGING_CATEGORY(lcEncryption, "mdr.encryption")

constexpr int kBlock = 16;

} // namespace

void InitGcrypt() {
  gcryptinit::ensureReady();
}

namespace {

void initGcrypt() {
  InitGcrypt();
}

// Writes the low byte first whatever the machine's own byte order: "A" becomes 41 00 in hex.
// Decrypt joins the pairs in the same order.
QByteArray utf16le(const QString &t) {
  QByteArray b;
  b.reserve(t.size() * 2);
  for (QChar c : t) {
    b.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
  }
  return b;
}

// The cipher with the mode, padding and IV of the stored form: CBC, a zero
// IV and PKCS#7 padding, so the same text always gives the same stored text.
bool runCipher(const QByteArray &key, QByteArray &data, bool encrypt) {
  gcry_cipher_hd_t hd = nullptr;
  if (gcry_cipher_open(&hd, GCRY_CIPHER_TWOFISH128, GCRY_CIPHER_MODE_CBC, 0)) {
    return false;
  }
  const QByteArray iv(kBlock, '\0');
  // The gcrypt calls return zero for success, hence the negations; the IV is set after the key and
  // before any data passes.
  bool ok = !gcry_cipher_setkey(hd, key.constData(), size_t(key.size())) &&
            !gcry_cipher_setiv(hd, iv.constData(), size_t(iv.size()));
  if (ok) {
    auto *p = reinterpret_cast<unsigned char *>(data.data());
    // With no separate input the cipher works in place, so the data must already be a whole number
    // of blocks; Encrypt pads for this and Decrypt checks it through IsCurrentForm.
    ok = encrypt ? !gcry_cipher_encrypt(hd, p, size_t(data.size()), nullptr, 0)
                 : !gcry_cipher_decrypt(hd, p, size_t(data.size()), nullptr, 0);
  }
  gcry_cipher_close(hd);
  return ok;
}

QString makePassPhrase() {
  // 18 characters like the phrase installations were always given: letters
  // of both cases, one digit and punctuation.
  static const QString letters =
      QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz");
  static const QString punctuation = QStringLiteral("!#$%*+-.:;=?@^_~");
  auto *rng = QRandomGenerator::system();
  QString p;
  for (int i = 0; i < 15; ++i) {
    p += letters[int(rng->bounded(quint32(letters.size())))];
  }
  // With 15 letters in place there are 16 gaps, 0 to 15, so the digit may also stand first or
  // last. The two marks below are placed the same way, which brings the length to 18.
  p.insert(int(rng->bounded(16u)), QChar(u'0' + int(rng->bounded(10u))));
  for (int i = 0; i < 2; ++i) {
    p.insert(int(rng->bounded(quint32(p.size() + 1))),
             punctuation[int(rng->bounded(quint32(punctuation.size())))]);
  }
  return p;
}

// The owner writes; the installation's group (the service and the desktop
// users) reads; others get nothing.
constexpr QFile::Permissions kOwnerAndGroupRead =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;

} // namespace

// The two parts are joined without a separator, so the known folder's path has to end in one.
QString clsEncryption::passPhraseFile() {
  return knownfolders::path(knownfolders::CommonAppData) +
         QStringLiteral("Mendora/System/credential-passphrase");
}

QString clsEncryption::olderPassPhraseFile() {
  return mdrregistry::installationConfigFolder() + QStringLiteral("/credential-passphrase");
}

QString clsEncryption::loadPassPhrase(QString *error) {
  const QString file = passPhraseFile();
  auto readIt = [&](QString *out) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
      return false;
    }
    *out = QString::fromUtf8(f.readAll()).trimmed();
    // A file that holds nothing but white space counts as unreadable, since an empty phrase gives
    // no key.
    return !out->isEmpty();
  };
  QString phrase;
  if (!QFileInfo::exists(file)) {
    // A new installation: make its phrase once, under a lock so that two
    // first starts agree on one.
    QDir().mkpath(QFileInfo(file).absolutePath());
    QLockFile lock(file + QStringLiteral(".lock"));
    // The second existence test matters: another process may have made the file while this one
    // waited up to ten seconds for the lock. Replacing it would give the two processes different
    // keys. If the lock is not obtained, the read below still picks up a phrase the other process
    // has finished writing.
    if (lock.tryLock(10000) && !QFileInfo::exists(file)) {
      QByteArray older;
      QFile old(olderPassPhraseFile());
      if (old.open(QIODevice::ReadOnly)) {
        older = old.readAll().trimmed();
      }
      QSaveFile f(file);
      if (f.open(QIODevice::WriteOnly)) {
        // The rights are set before the commit, while the text is not yet under its final name.
        // The line end written next is trimmed off again on reading.
        f.setPermissions(kOwnerAndGroupRead);
        f.write((older.isEmpty() ? makePassPhrase().toUtf8() : older) + '\n');
        if (!durable::commitWhole(f) && error) {
          *error = QStringLiteral("cannot write ") + file;
        }
      }
    }
  }
  QFileInfo info(file);
  if (info.exists() && info.isWritable() &&
      (info.permissions() & (QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther))) {
    qCWarning(lcEncryption)
        << "the credential pass phrase file" << file
        << "could be read by other users; restricting it to its owner and group";
    // The mask can take rights away but not add any: 0644 becomes 0640, and 0600 would stay as it
    // is.
    QFile::setPermissions(file, info.permissions() & kOwnerAndGroupRead);
  }
  if (!readIt(&phrase)) {
    if (error) {
      *error = QStringLiteral("cannot read ") + file;
    }
    qCWarning(lcEncryption) << "no credential pass phrase in" << file
                            << "- stored credentials cannot be read or written";
    return QString();
  }
  return phrase;
}

clsEncryption::clsEncryption() {
  deriveKey(loadPassPhrase());
}

clsEncryption::clsEncryption(const QString &passPhrase) {
  deriveKey(passPhrase);
}

void clsEncryption::deriveKey(const QString &passPhrase) {
  // Clearing first means that an empty phrase or a failed derivation leaves isReady false instead
  // of keeping an earlier key.
  key_.clear();
  if (passPhrase.isEmpty()) {
    return;
  }
  initGcrypt();
  // The salt, the hash, the 10000 rounds and the key length together fix the key; changing one of
  // them makes every credential stored so far unreadable.
  static const QByteArray salt("MDRINet stored credential");
  const QByteArray pass = passPhrase.toUtf8();
  // The cipher's key is 16 bytes long, the same as its block, and isReady tests for that size.
  QByteArray key(kBlock, '\0');
  if (!gcry_kdf_derive(pass.constData(), size_t(pass.size()), GCRY_KDF_PBKDF2, GCRY_MD_SHA256,
                       salt.constData(), size_t(salt.size()), 10000, size_t(key.size()),
                       key.data())) {
    key_ = key;
  }
}

QString clsEncryption::Encrypt(const QString &plain) const {
  if (plain.isEmpty() || !isReady()) {
    return QString();
  }
  QByteArray data = utf16le(plain);
  // Padding is added even when the data fill their blocks: two characters are 4 bytes and get 12
  // bytes of value 12, while eight characters are 16 bytes and get a whole block of value 16.
  // Decrypt can therefore rely on a last byte that gives the pad length.
  const int pad = kBlock - data.size() % kBlock;
  data.append(QByteArray(pad, char(pad)));
  if (!runCipher(key_, data, true)) {
    return QString();
  }
  return QString::fromLatin1(data.toBase64());
}

bool clsEncryption::IsCurrentForm(const QString &stored) {
  if (stored.isEmpty()) {
    return false;
  }
  const QByteArray ascii = stored.toLatin1();
  // Characters outside Latin-1 are lost in the conversion, so the text that comes back differs and
  // is refused.
  if (QString::fromLatin1(ascii) != stored) {
    return false;
  }
  auto decoded = QByteArray::fromBase64Encoding(ascii, QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || decoded.decoded.isEmpty() || decoded.decoded.size() % kBlock != 0) {
    return false;
  }
  // Strict: the text must be exactly what encoding those bytes gives.
  return decoded.decoded.toBase64() == ascii;
}

QString clsEncryption::Decrypt(const QString &stored) const {
  // IsCurrentForm guarantees at least one whole block, which the in-place cipher and the look at
  // the last byte below need.
  if (stored.isEmpty() || !isReady() || !IsCurrentForm(stored)) {
    return QString();
  }
  QByteArray data = QByteArray::fromBase64(stored.toLatin1());
  if (!runCipher(key_, data, false)) {
    return QString();
  }
  // Read as unsigned, because a plain char may turn bytes above 127 negative. A length outside 1
  // to 16, or pad bytes that differ, means the text does not belong to this key.
  const int pad = quint8(data.back());
  if (pad < 1 || pad > kBlock) {
    return QString();
  }
  for (int i = data.size() - pad; i < data.size(); ++i) {
    if (quint8(data[i]) != pad) {
      return QString();
    }
  }
  data.chop(pad);
  // Characters take two bytes each, so an odd rest, such as 13 bytes after a pad of 3, cannot be
  // text.
  if (data.size() % 2 != 0) {
    return QString();
  }
  QString out;
  out.reserve(data.size() / 2);
  for (int i = 0; i < data.size(); i += 2) {
    out.append(QChar(ushort(quint8(data[i]) | quint8(data[i + 1]) << 8)));
  }
  return out;
}

QString clsEncryption::EncryptProcessPassword(const QString &plain) const {
  if (plain.isEmpty()) {
    return QString();
  }
  // The input is not empty here, so an empty result means that the key is missing or the cipher
  // failed.
  const QString stored = Encrypt(plain);
  if (stored.isEmpty()) {
    // Without a pass phrase keep the form every earlier version wrote rather
    // than losing the password.
    qCWarning(lcEncryption) << "no credential key: process password kept in the older form";
    return gEncryptionLegacy().EncryptPassword(plain);
  }
  return ProcessPasswordMarker() + stored;
}

QString clsEncryption::DecryptProcessPassword(const QString &stored) const {
  // The marker alone decides the reader. A marked text that does not decrypt gives an empty
  // password and is not tried as the older form.
  if (stored.startsWith(ProcessPasswordMarker())) {
    return Decrypt(stored.mid(ProcessPasswordMarker().size()));
  }
  return gEncryptionLegacy().DecryptPassword(stored);
}

// The first call reads or creates the pass phrase file; a later change to that file does not reach
// this object.
clsEncryption &gEncryption() {
  static clsEncryption instance;
  return instance;
}
