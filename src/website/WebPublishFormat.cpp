/*
 * Turns repair records into encrypted script lines that can be found and opened only with the
 * identifiers they were sealed under. The identifier text goes through PBKDF2 with the site's salt
 * to a 32-byte master, and two HMACs of that master give the look-up tag and the AES key.
 * KeyDeriver keeps the masters in memory and in a cache file, because that derivation is the slow
 * part of a run. One path works on QStrings (Seal, Open, EntryLine), the other on raw bytes
 * (deriveBytes, EntryList), and both must give the same format. Cipher handle, HMAC context and IV
 * pool are kept per thread, and InitGcrypt comes before their use.
 */
#include "website/WebPublishFormat.h"

#include "core/Variant.h"
#include "environment/clsEncryption.h"
#include "platform/files/DurableFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <gcrypt.h>

namespace webpublish {

namespace {

// Zero means success and returns at once. Any other libgcrypt code becomes a RuntimeError number
// 5, so callers need no error paths of their own.
void check(gcry_error_t err, const char *what) {
  if (err) {
    throw rt::RuntimeError(5, QStringLiteral("%1 failed: %2")
                                  .arg(QLatin1String(what), QString::fromUtf8(gcry_strerror(err))));
  }
}

// One AES-256-GCM handle for the run's entries: each entry sets its own key
// and IV on it (opening a handle costs more than sealing a record).
gcry_cipher_hd_t sealingHandle() {
  // Being thread_local, the handle needs no lock, and its destructor closes it when the thread
  // ends.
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

// Strong random, used for the site salt; the far more frequent IVs come from newIv.
QByteArray randomBytes(int n) {
  InitGcrypt();
  QByteArray b(n, '\0');
  gcry_randomize(b.data(), size_t(n), GCRY_STRONG_RANDOM);
  return b;
}

// Lower case is part of the format: readHex and IsSiteSalt refuse capitals.
constexpr char kHexDigits[] = "0123456789abcdef";

// Writes 2 * n characters without a terminating zero and returns the place after them, so calls
// can be chained. The byte 63 (0x3f) becomes "3f".
char *writeHex(char *out, const unsigned char *bytes, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    *out++ = kHexDigits[bytes[i] >> 4];
    *out++ = kHexDigits[bytes[i] & 15];
  }
  return out;
}

// Lower-case hex digits back into bytes; false for anything else.
bool readHex(const char *in, size_t bytes, unsigned char *out) {
  // Built once, at the first call. Characters that are not lower-case hex digits stay at -1.
  static const auto values = [] {
    std::array<signed char, 256> v;
    v.fill(-1);
    for (int c = '0'; c <= '9'; ++c) {
      v[size_t(c)] = (signed char)(c - '0');
    }
    for (int c = 'a'; c <= 'f'; ++c) {
      v[size_t(c)] = (signed char)(c - 'a' + 10);
    }
    return v;
  }();
  for (size_t i = 0; i < bytes; ++i) {
    const int high = values[(unsigned char)in[2 * i]];
    const int low = values[(unsigned char)in[2 * i + 1]];
    // -1 has its sign bit set, so the OR is negative if either digit is bad, while two good values
    // stay between 0 and 15. "3f" gives 3 << 4 | 15 = 63. On failure the bytes before the bad pair
    // are already in out, so the caller must discard it.
    if ((high | low) < 0) {
      return false;
    }
    out[i] = (unsigned char)(high << 4 | low);
  }
  return true;
}

// Base64 as QByteArray::toBase64 writes it: the standard alphabet, padded.
char *writeBase64(char *out, const unsigned char *b, size_t n) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  size_t i = 0;
  // Three bytes make 24 bits, written as four groups of 6: the bytes of "Man" give 19, 22, 5 and
  // 46, thus "TWFu".
  for (; i + 3 <= n; i += 3) {
    const unsigned v = unsigned(b[i]) << 16 | unsigned(b[i + 1]) << 8 | b[i + 2];
    *out++ = alphabet[v >> 18];
    *out++ = alphabet[(v >> 12) & 63];
    *out++ = alphabet[(v >> 6) & 63];
    *out++ = alphabet[v & 63];
  }
  // A remainder of one byte fills two characters and one of two bytes fills three, the missing low
  // bits being zero; "=" pads to four. "M" gives "TQ==" and "Ma" gives "TWE=".
  if (n - i == 1) {
    const unsigned v = unsigned(b[i]) << 16;
    *out++ = alphabet[v >> 18];
    *out++ = alphabet[(v >> 12) & 63];
    *out++ = '=';
    *out++ = '=';
  } else if (n - i == 2) {
    const unsigned v = unsigned(b[i]) << 16 | unsigned(b[i + 1]) << 8;
    *out++ = alphabet[v >> 18];
    *out++ = alphabet[(v >> 12) & 63];
    *out++ = alphabet[(v >> 6) & 63];
    *out++ = '=';
  }
  return out;
}

// The name of a cache entry: SHA-256 of the salt, the iterations in decimal,
// a zero byte and the identifier text.
void cacheId(const QByteArray &salt, int iterations, QByteArrayView text, unsigned char *digest) {
  InitGcrypt();
  char count[16];
  // std::to_chars writes no terminator, so the length is taken from the returned pointer. An int
  // needs at most 11 characters.
  const size_t countSize =
      size_t(std::to_chars(count, count + sizeof count, iterations).ptr - count);
  // Separates the count from the text. Without it 10 iterations with the text "00a" would hash the
  // same bytes as 1000 iterations with "a".
  char zero = 0;
  gcry_buffer_t parts[4] = {{0, 0, size_t(salt.size()), const_cast<char *>(salt.constData())},
                            {0, 0, countSize, count},
                            {0, 0, 1, &zero},
                            {0, 0, size_t(text.size()), const_cast<char *>(text.data())}};
  check(gcry_md_hash_buffers(GCRY_MD_SHA256, 0, digest, parts, 4), "Digest");
}

// PBKDF2 with HMAC-SHA-256, writing exactly 32 bytes to out. Its cost grows with the iterations,
// which is why KeyDeriver avoids repeating it.
void deriveMaster(QByteArrayView pass, const QByteArray &salt, int iterations, unsigned char *out) {
  InitGcrypt();
  check(gcry_kdf_derive(pass.data(), size_t(pass.size()), GCRY_KDF_PBKDF2, GCRY_MD_SHA256,
                        salt.constData(), size_t(salt.size()), unsigned(iterations), 32, out),
        "Key derivation");
}

// HMAC-SHA-256 of two different labels under the master. The tag is published with the entry, and
// because the labels differ it does not reveal the key.
void keysOfMaster(const char *master, size_t size, KeyBytes *k) {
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
  check(gcry_md_setkey(h, master, size), "HMAC");
  const auto of = [h](const char *label, unsigned char *out, size_t n) {
    // For an HMAC context the reset drops the text hashed so far but keeps the key set above.
    gcry_md_reset(h);
    // Both labels are 7 characters long; a label of another length would need this number changed.
    gcry_md_write(h, label, 7);
    const unsigned char *digest = gcry_md_read(h, GCRY_MD_SHA256);
    if (!digest) {
      check(GPG_ERR_DIGEST_ALGO, "HMAC");
    }
    // The digest lies in the context's own buffer, which the next reset invalidates, so it is
    // copied at once. The tag takes just the first 16 of the 32 bytes.
    std::memcpy(out, digest, n);
  };
  of("mdr-tag", k->tag.data(), k->tag.size());
  of("mdr-key", k->key.data(), k->key.size());
}

DerivedKey derivedKeyOf(const KeyBytes &k) {
  char tag[32];
  writeHex(tag, k.tag.data(), k.tag.size());
  return DerivedKey{QString::fromLatin1(tag, sizeof tag),
                    QByteArray(reinterpret_cast<const char *>(k.key.data()), int(k.key.size()))};
}

// A fresh IV. An IV must never repeat under one key, not be secret: the
// library's nonce generator is made for that and far cheaper than strong
// random; it is asked for a block of IVs at a time, each handed out once.
void newIv(unsigned char *iv) {
  constexpr int kIvs = 256;
  thread_local struct Pool {
    unsigned char bytes[12 * kIvs];
    // Starting at kIvs marks the pool as used up, so the first call on a thread fills it.
    int next = kIvs;
  } pool;
  if (pool.next == kIvs) {
    InitGcrypt();
    gcry_create_nonce(pool.bytes, sizeof pool.bytes);
    pool.next = 0;
  }
  std::memcpy(iv, pool.bytes + 12 * pool.next, 12);
  // Wipes the slot once its IV has been handed out, so no used IV stays in the pool.
  std::memset(pool.bytes + 12 * pool.next, 0, 12);
  ++pool.next;
}

// The size-byte data sealed under the 32-byte key and the 12-byte IV into
// out: the ciphertext, then the 16-byte GCM tag.
void sealInto(const unsigned char *key, const unsigned char *iv, const char *data, size_t size,
              unsigned char *out) {
  InitGcrypt();
  gcry_cipher_hd_t h = sealingHandle();
  // The handle still carries the state of the previous entry, so it is reset before the new key
  // and IV. The order reset, key, IV, data, tag must stay; after a failure the remaining steps are
  // skipped and check throws.
  gcry_error_t err = gcry_cipher_reset(h);
  if (!err) {
    err = gcry_cipher_setkey(h, key, 32);
  }
  if (!err) {
    err = gcry_cipher_setiv(h, iv, 12);
  }
  if (!err) {
    // Announces that the next encrypt call brings the last of the data.
    err = gcry_cipher_final(h);
  }
  if (!err) {
    err = gcry_cipher_encrypt(h, out, size, data, size);
  }
  if (!err) {
    err = gcry_cipher_gettag(h, out + size, 16);
  }
  check(err, "Encryption");
}

} // namespace

// Roles a and b with the values 12 and X7 give "a=12&b=X7". One empty value makes the whole result
// empty, so no key is made from an incomplete set. Order counts: the same identifiers in another
// order give another key.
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

// Must build the same bytes as IdentifierText, or deriveBytes would give another key than derive.
// The text is cleared first, so the caller can use one buffer for many sets, and it is left empty
// when false is returned.
bool IdentifierUtf8(std::initializer_list<IdentifierBytes> set, QByteArray *text) {
  text->resize(0);
  for (const IdentifierBytes &id : set) {
    if (id.value.isEmpty()) {
      text->resize(0);
      return false;
    }
    // A part holds at least its role and "=", so the text is empty just before the first part.
    if (!text->isEmpty()) {
      text->append('&');
    }
    text->append(id.role).append('=').append(id.value);
  }
  return true;
}

QString NewSiteSalt() {
  return QString::fromLatin1(randomBytes(16).toHex());
}

// Accepts what NewSiteSalt makes: 16 bytes as 32 lower-case hex digits. The check matters because
// QByteArray::fromHex skips characters that are not hex digits instead of failing.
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

// The salt goes in unescaped between quotes and before the last arg call, so it must be plain hex,
// with no quote or percent sign.
QString ParametersLine(const QString &salt, int iterations) {
  return QStringLiteral("w={v:%1,s:\"%2\",c:%3};").arg(kFormatVersion).arg(salt).arg(iterations);
}

QByteArray DeriveMaster(const QString &identifierText, const QByteArray &salt, int iterations) {
  QByteArray out(32, '\0');
  deriveMaster(identifierText.toUtf8(), salt, iterations,
               reinterpret_cast<unsigned char *>(out.data()));
  return out;
}

// Gives the same tag and key as KeyDeriver does for that master, with the tag as hex text.
DerivedKey KeysOfMaster(const QByteArray &master) {
  KeyBytes k;
  keysOfMaster(master.constData(), size_t(master.size()), &k);
  return derivedKeyOf(k);
}

// A cache that is absent or unreadable is no error: the deriver starts empty and derives what it
// needs.
KeyDeriver::KeyDeriver(const QString &salt, const QString &cacheFile)
    : salt_(QByteArray::fromHex(salt.toLatin1())), cacheFile_(cacheFile) {
  QFile f(cacheFile_);
  if (cacheFile_.isEmpty() || !f.open(QIODevice::ReadOnly)) {
    return;
  }
  // Each line: the entry's name and its M, 64 hex digits each, one blank
  // between them. A line that is not one is never used, so dropped; of two
  // lines with one name the later counts.
  const QByteArray all = f.readAll();
  // A line takes 64 + 1 + 64 + 1 = 130 bytes; the extra one covers a last line without its line
  // feed.
  masters_.reserve(size_t(all.size() / 130 + 1));
  index_.reserve(masters_.capacity());
  for (qsizetype from = 0; from < all.size();) {
    qsizetype end = all.indexOf('\n', from);
    if (end < 0) {
      end = all.size();
    }
    const QByteArrayView line = QByteArrayView(all).sliced(from, end - from).trimmed();
    from = end + 1;
    Digest id;
    Digest master;
    // The length is tested first, so the reads at 64 and 65 stay inside the line.
    if (line.size() == 64 + 1 + 64 && line[64] == ' ' && readHex(line.data(), 32, id.data()) &&
        readHex(line.data() + 65, 32, master.data())) {
      find(id, true)->bytes = master;
    }
  }
  // Counts distinct names rather than lines. deriveBytes lowers it as the loaded entries are used.
  loadedUnused_ = qsizetype(masters_.size());
}

// The index holds positions, not pointers, because masters_ may move its elements when it grows.
// For the same reason a returned pointer is good only until the next insertion.
KeyDeriver::Master *KeyDeriver::find(const Digest &id, bool insert) {
  if (const auto at = index_.find(id); at != index_.end()) {
    return &masters_[at->second];
  }
  if (!insert) {
    return nullptr;
  }
  index_.emplace(id, masters_.size());
  masters_.push_back(Master{id, {}, false, false, {}});
  return &masters_.back();
}

DerivedKey KeyDeriver::derive(const QString &identifierText, int iterations) {
  return derivedKeyOf(deriveBytes(identifierText.toUtf8(), iterations));
}

// A known master is reused, whether loaded from the file or derived earlier in this run; otherwise
// it is derived now. The iterations are part of the entry's name, so changing them leads to new
// masters instead of stale ones.
KeyBytes KeyDeriver::deriveBytes(QByteArrayView identifierUtf8, int iterations) {
  Digest id;
  cacheId(salt_, iterations, identifierUtf8, id.data());
  Master *m = find(id, false);
  if (!m) {
    Digest master;
    // Derived before the entry is inserted, so an exception leaves no entry with an empty master
    // behind.
    deriveMaster(identifierUtf8, salt_, iterations, master.data());
    ++derived_;
    m = find(id, true);
    m->bytes = master;
    m->used = true;
  } else if (!m->used) {
    m->used = true;
    --loadedUnused_;
  }
  // Tag and key are worked out at the first use in the run and then kept; the file holds just the
  // masters.
  if (!m->keyed) {
    keysOfMaster(reinterpret_cast<const char *>(m->bytes.data()), m->bytes.size(), &m->keys);
    m->keyed = true;
  }
  return m->keys;
}

void KeyDeriver::saveCache() const {
  if (cacheFile_.isEmpty()) {
    return;
  }
  // Every entry of the file used and none new: the file holds what would
  // be written.
  if (derived_ == 0 && loadedUnused_ == 0 && !masters_.empty()) {
    return;
  }
  // QSaveFile writes to a temporary file and replaces the old one on commit, so a failed write
  // leaves the former cache in place.
  QSaveFile f(cacheFile_);
  if (!f.open(QIODevice::WriteOnly)) {
    return;
  }
  // Set before anything is written: whoever reads a master can compute the record's key from it
  // without the slow derivation.
  f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  QByteArray text;
  text.reserve(qsizetype(masters_.size()) * 130);
  char line[130];
  line[64] = ' ';
  line[129] = '\n';
  for (const Master &m : masters_) {
    // Entries that no record needed in this run are left out, so the cache does not grow for ever.
    // With 100 loaded, 90 of them used and 5 derived, 95 lines are written.
    if (m.used) {
      writeHex(line, m.id.data(), m.id.size());
      writeHex(line + 65, m.bytes.data(), m.bytes.size());
      text.append(line, sizeof line);
    }
  }
  f.write(text);
  // A cache that cannot be written only costs the next run time.
  if (durable::commitWhole(f)) {
    durable::syncFolder(QFileInfo(cacheFile_).absolutePath());
  }
}

SealedEntry Seal(const DerivedKey &key, const QString &record) {
  // sealInto reads 32 bytes whatever the array holds, so another length has to be refused here.
  if (key.key.size() != 32) {
    check(GPG_ERR_INV_KEYLEN, "Encryption");
  }
  const QByteArray data = record.toUtf8();
  unsigned char iv[12];
  newIv(iv);
  QByteArray sealed(data.size() + 16, Qt::Uninitialized);
  sealInto(reinterpret_cast<const unsigned char *>(key.key.constData()), iv, data.constData(),
           size_t(data.size()), reinterpret_cast<unsigned char *>(sealed.data()));
  char ivHex[24];
  writeHex(ivHex, iv, sizeof iv);
  return SealedEntry{key.tag, QString::fromLatin1(ivHex, sizeof ivHex),
                     QString::fromLatin1(sealed.toBase64())};
}

// An empty result can mean a failure or an empty record; ok, which may be null, tells them apart.
QString Open(const DerivedKey &key, const SealedEntry &entry, bool *ok) {
  InitGcrypt();
  if (ok) {
    *ok = false;
  }
  const QByteArray iv = QByteArray::fromHex(entry.iv.toLatin1());
  QByteArray all = QByteArray::fromBase64(entry.ciphertext.toLatin1());
  // Exactly 16 bytes are valid and mean an empty record, since the GCM tag alone takes 16. The
  // entry's look-up tag is compared too, before any decryption.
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
    // Null input with length zero makes libgcrypt decrypt in place. The data counts for nothing
    // until the GCM tag has been checked, so it is returned only after that.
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
  // The four-argument form of arg replaces all markers in one pass, so the inserted texts are not
  // searched for markers again.
  return QStringLiteral("r[%1]=\"%2\";n[%1]=\"%3\";d[%1]=\"%4\";")
      .arg(i, entry.tag, entry.iv, entry.ciphertext);
}

// IV, ciphertext and GCM tag lie one after another in the shared buffer: a record of 100 bytes
// takes 12 + 100 + 16 = 128. The entry keeps an offset because growing the buffer may move it.
void EntryList::seal(const KeyBytes &key, QByteArrayView record) {
  const qsizetype at = bytes_.size();
  bytes_.resize(at + 12 + record.size() + 16);
  auto *p = reinterpret_cast<unsigned char *>(bytes_.data() + at);
  newIv(p);
  sealInto(key.key.data(), p, record.data(), size_t(record.size()), p + 12);
  entries_.push_back(Entry{key.tag, at, record.size()});
}

// Lines are numbered by their place in tag order, so they do not show the order of sealing. The
// view given to take is valid only during that call, as the next line reuses the buffer.
void EntryList::forEachLine(const std::function<void(QByteArrayView line)> &take) const {
  std::vector<const Entry *> sorted;
  sorted.reserve(entries_.size());
  for (const Entry &e : entries_) {
    sorted.push_back(&e);
  }
  // Comparing the raw bytes gives the same order as comparing their lower-case hex. Entries with
  // equal tags keep the order in which they were sealed.
  std::stable_sort(sorted.begin(), sorted.end(), [](const Entry *a, const Entry *b) {
    return std::memcmp(a->tag.data(), b->tag.data(), a->tag.size()) < 0;
  });
  std::vector<char> line;
  for (size_t i = 0; i < sorted.size(); ++i) {
    const Entry &e = *sorted[i];
    const auto *sealed = reinterpret_cast<const unsigned char *>(bytes_.data() + e.at);
    const size_t dataSize = size_t(e.size) + 16;
    char index[24];
    const size_t indexSize =
        size_t(std::to_chars(index, index + sizeof index, quint64(i)).ptr - index);
    // An upper bound, because put and the writers do not check for room. The three parts each need
    // the index and 7 more characters, 8 being allowed; tag and IV take 32 and 24 digits. For 117
    // data bytes the last term allows 160 characters where 156 are used.
    line.resize(3 * (indexSize + 8) + 32 + 24 + 4 * (dataSize / 3 + 1));
    char *out = line.data();
    const auto put = [&out](const char *text, size_t n) {
      std::memcpy(out, text, n);
      out += n;
    };
    const auto head = [&](char name) {
      *out++ = name;
      *out++ = '[';
      put(index, indexSize);
      put("]=\"", 3);
    };
    head('r');
    out = writeHex(out, e.tag.data(), e.tag.size());
    put("\";", 2);
    head('n');
    out = writeHex(out, sealed, 12);
    put("\";", 2);
    head('d');
    out = writeBase64(out, sealed + 12, dataSize);
    put("\";", 2);
    // Passes the length really written, which can be less than the size reserved.
    take(QByteArrayView(line.data(), out - line.data()));
  }
}

} // namespace webpublish
