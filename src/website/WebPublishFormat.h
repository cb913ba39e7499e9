#pragma once
// The published format of the repair-status data: what a visitor's browser
// can read from the data scripts (mdrd*.js, mdrx*.js) and the accounts
// script (mdrm.js), and what it needs to know to read it.
//
// Design note. The web files lie on a public web server (often plain HTTP),
// and anyone can download every one of them. An older format scrambled the
// texts with a keyless substitution whose inverse was shipped with the pages
// and paired every customer number with the unsalted MD5 of the customer's
// web password: all personal data of every open repair was public and weak
// passwords fell to an offline search. Both sides of the format are written
// by this program (the page scripts too), so the data are now published such
// that nothing of a record can be read, or even told apart, without the
// identifiers the look-up rules ask of the visitor:
//
// - Identifier sets. A record is published once for each set of identifiers
//   by which the look-up rules let a visitor find it: order number with
//   reference 1, order number with serial number (number files); reference 1
//   with serial number (reference files); with the extended look-up also
//   reference 1 alone and reference 3 alone; customer number with password
//   (accounts script). A set with an empty member is not published.
// - Identifier text: the members in the fixed role order O (order number),
//   R (reference 1), S (serial number), T (reference 3), C (customer
//   number), P (password), each written "role=value" and joined with "&",
//   e.g. "O=1234&S=AB12C". Order and customer numbers are plain decimal
//   without leading zeros; references and serial numbers are upper case with
//   only A-Z and 0-9 kept (what the look-up form sends); the password is
//   taken exactly as stored. The text is digested as UTF-8.
// - Key derivation: M = PBKDF2-HMAC-SHA-256(identifier text, site salt,
//   iterations, 32 bytes). The site salt is 16 random bytes made on the
//   first run and kept as a process option; the iterations are 10,000 for
//   the look-up sets and 100,000 for the accounts (a password is the
//   customer's only secret there). Both are written at the head of every
//   file, so they can change without a change of the page scripts.
// - From M: tag = the first 16 bytes of HMAC-SHA-256(M, "mdr-tag"), written
//   as 32 lower-case hex digits; key = HMAC-SHA-256(M, "mdr-key").
// - Each published entry: a fresh random 12-byte IV and the record sealed
//   with AES-256-GCM under the key (no associated data); the ciphertext with
//   its 16-byte authentication tag appended is written in Base64.
// - File layout (UTF-16 LE with BOM, CR LF, through WriteWebLine):
//     r=new Array(); n=new Array(); d=new Array();
//     w={v:1,s:"<salt, 32 hex digits>",c:<iterations>};
//     r[0]="<tag>";n[0]="<IV, 24 hex digits>";d[0]="<Base64>";
//     ...
//   The entries are sorted by tag, so their order tells nothing of the
//   orders' numbers or ages; entries of one tag (two orders that share a
//   reference, say) keep the order of their order numbers, so the first
//   match is the one the look-up always found first. A visitor's browser derives M from what was
//   typed, looks for the tag in r, and opens d with the key and the IV.
// - The sealed record (UTF-8, elements separated by LF; every CR and LF of
//   the data removed first):
//   * data scripts: the key element, the figures element and the details
//     element as the order data scripts always had them (fields joined with
//     "-", "Z" and "|", numbers, hundredths and dates in base 32 with the
//     sign letter W, texts upper case and cleaned), but not scrambled, and
//     without the customer number, which no look-up shows. The note field of
//     the extended look-up is HTML already (escaped, "<BR>" for a line
//     break); every other text is plain and must be escaped where it is
//     shown.
//   * accounts script: one entry per customer with a password that can be
//     read; its record is the account line ("**0||||" + name + "|||")
//     followed by one line per current order of the customer, then per
//     order billed to it, each in the data-text layout of the accounts
//     script (status code, order number in base 32, then the eight text
//     fields and the empty last one), not scrambled. The lines take the place
//     of the script's entries: line 0 is the account line, and paging counts
//     lines.
//   No MD5 or other fast digest of a password or identifier is published.
//
// Deriving M costs the same for this program as for someone guessing, so a
// run remembers the M of every identifier text it published (keyed by a
// digest of the salt, the iterations and the text) in a private file of the
// product's temporary folder, beside the shop data it was made from; a run
// derives only what is new, and drops what it no longer publishes.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <cstring>
#include <initializer_list>
#include <unordered_map>
#include <vector>

namespace webpublish {

constexpr int kFormatVersion = 1;
constexpr int kLookupIterations = 10000;
constexpr int kAccountIterations = 100000;

// One identifier of a set: its role letter and its value.
struct Identifier {
  QChar role;
  QString value;
};

// "O=1234&S=AB12C"; empty when a member's value is empty.
QString IdentifierText(const QList<Identifier> &set);
// The same as UTF-8 bytes from members whose values are UTF-8 already, into
// *text (replaced); false, *text empty, when a member's value is empty.
struct IdentifierBytes {
  char role;
  QByteArrayView value;
};
bool IdentifierUtf8(std::initializer_list<IdentifierBytes> set, QByteArray *text);

// 16 random bytes as 32 lower-case hex digits.
QString NewSiteSalt();
// Whether the text is a salt that NewSiteSalt could have made.
bool IsSiteSalt(const QString &salt);

// The file's second line.
QString ParametersLine(const QString &salt, int iterations);

struct DerivedKey {
  QString tag;    // 32 hex digits
  QByteArray key; // 32 bytes
};
// The same as bytes, the form a run seals with.
struct KeyBytes {
  std::array<unsigned char, 16> tag;
  std::array<unsigned char, 32> key;
};

// The derivation of one identifier text, with the cache described above.
class KeyDeriver {
public:
  KeyDeriver(const QString &salt, const QString &cacheFile);
  // Derives (or takes from the cache) the tag and key of the text.
  DerivedKey derive(const QString &identifierText, int iterations);
  // The same for the text's UTF-8 bytes.
  KeyBytes deriveBytes(QByteArrayView identifierUtf8, int iterations);
  // Writes the cache back with only the entries used since construction
  // (nothing when that is exactly what the file holds).
  void saveCache() const;
  int derivedCount() const { return derived_; }

private:
  using Digest = std::array<unsigned char, 32>;
  struct Master {
    Digest id; // the digest naming the entry
    Digest bytes;
    bool used = false;
    bool keyed = false; // keys below made (a text can repeat within a run)
    KeyBytes keys;
  };
  // The entry of the id, or null; with insert, a new unused one.
  Master *find(const Digest &id, bool insert);
  QByteArray salt_;
  QString cacheFile_;
  // The ids are digests, uniform already: their first bytes are their hash.
  struct DigestHash {
    size_t operator()(const Digest &d) const {
      size_t h;
      std::memcpy(&h, d.data(), sizeof h);
      return h;
    }
  };
  // The file's entries and this run's, in the file's order, found by id.
  std::vector<Master> masters_;
  std::unordered_map<Digest, size_t, DigestHash> index_; // positions in masters_
  qsizetype loadedUnused_ = 0; // loaded entries this run has not used yet
  int derived_ = 0;
};

// The PBKDF2 step alone (tests and the bench compare it with the reference).
QByteArray DeriveMaster(const QString &identifierText, const QByteArray &salt, int iterations);
DerivedKey KeysOfMaster(const QByteArray &master);

// One published entry.
struct SealedEntry {
  QString tag;
  QString iv;         // 24 hex digits
  QString ciphertext; // Base64 of ciphertext + GCM tag
};
SealedEntry Seal(const DerivedKey &key, const QString &record);
// The record back, or an empty text when the key does not open the entry.
QString Open(const DerivedKey &key, const SealedEntry &entry, bool *ok = nullptr);

// "r[i]=...;n[i]=...;d[i]=...;"
QString EntryLine(int index, const SealedEntry &entry);

// The entries of one data script as bytes until the script is written: a
// run seals tens of thousands of records, and each entry's texts (hex,
// Base64) are made once, straight into its line.
class EntryList {
public:
  // Seals the UTF-8 record under the key with a fresh IV.
  void seal(const KeyBytes &key, QByteArrayView record);
  qsizetype size() const { return qsizetype(entries_.size()); }
  // Each entry's line (EntryLine's text, ASCII only), sorted by tag,
  // entries of one tag in the order sealed.
  void forEachLine(const std::function<void(QByteArrayView line)> &take) const;

private:
  struct Entry {
    std::array<unsigned char, 16> tag;
    qsizetype at;   // of its IV, ciphertext and GCM tag in bytes_
    qsizetype size; // of the ciphertext
  };
  std::vector<Entry> entries_;
  std::vector<char> bytes_;
};

} // namespace webpublish
