/*
 * Keeps a tree of registry keys and values in one XML file: load fills root_, find walks it along
 * a backslash path, and save writes the whole tree back. A change goes through modify, which takes
 * a lock file, loads afresh, lets the callback alter the root and then saves; loading under the
 * lock keeps what another process wrote meanwhile. In memory value data are raw bytes, strings
 * being little-endian UTF-16, and the file holds them as text only where the same bytes can be
 * read back. Names are matched without regard to case.
 */
#include "platform/registry/RegistryHive.h"

#include "platform/files/DurableFiles.h"
#include "platform/files/StateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>

Q_LOGGING_CATEGORY(lcHive, "mdr.registry")

namespace mdrregistry {

namespace {

bool sameName(const QString &a, const QString &b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Text that the XML file can hold as it stands; anything else (NUL
// separators of multi-strings, control characters, carriage returns that
// a reader would fold) is kept as hex.
bool isPlainText(const QString &t) {
  for (QChar c : t) {
    ushort u = c.unicode();
    // Characters are looked at one by one, so whole surrogate pairs take the hex way too, not just
    // halves.
    if ((u < 0x20 && u != '\t' && u != '\n') || c.isSurrogate() || u == 0xFFFE || u == 0xFFFF) {
      return false;
    }
  }
  return true;
}

// A name goes into its attribute as it stands when XML can hold it; any
// other (NUL, control characters, half a surrogate pair) as the hex of its
// UTF-16, so that it reads back as the same name.
void writeName(QXmlStreamWriter &w, const QString &name) {
  // Stricter than for element text: an XML reader turns a bare tab or line break in an attribute
  // into a blank.
  if (isPlainText(name) && !name.contains(QLatin1Char('\n')) && !name.contains(QLatin1Char('\t'))) {
    w.writeAttribute(QStringLiteral("name"), name);
  } else {
    w.writeAttribute(QStringLiteral("nameEncoding"), QStringLiteral("hex"));
    w.writeAttribute(QStringLiteral("name"),
                     QString::fromLatin1(utf16Bytes(name, false).toHex().toUpper()));
  }
}

QString readName(const QXmlStreamAttributes &a) {
  const QString name = a.value(QLatin1String("name")).toString();
  if (a.value(QLatin1String("nameEncoding")) == QLatin1String("hex")) {
    return textFromUtf16(QByteArray::fromHex(name.toLatin1()));
  }
  return name;
}

// Writes the content of a key, values first and then the subkeys by recursion. The name of a key
// is written by its parent, so the root has none in the file.
void writeKey(QXmlStreamWriter &w, const RegKey &key) {
  for (const RegValue &v : key.values) {
    w.writeStartElement(QStringLiteral("value"));
    writeName(w, v.name);
    w.writeAttribute(QStringLiteral("type"), QString::number(v.type));
    bool stringType = v.type == 1 || v.type == 2 || v.type == 7;
    QString text;
    bool plain = false;
    // The text form needs an even length and a closing NUL, because readKey adds one to each text
    // value. The bytes 41 00 00 00 are written as "A" and come back the same; string data without
    // that NUL go as hex, or they would grow by two bytes.
    if (stringType && v.data.size() % 2 == 0 && v.data.size() >= 2 &&
        v.data.endsWith(QByteArray(2, '\0'))) {
      text = textFromUtf16(v.data.left(v.data.size() - 2));
      plain = isPlainText(text);
    } else if (v.type == 4 && v.data.size() == 4) {
      quint32 n = quint32(quint8(v.data[0])) | quint32(quint8(v.data[1])) << 8 |
                  quint32(quint8(v.data[2])) << 16 | quint32(quint8(v.data[3])) << 24;
      // Only for people reading the file: plain stays false, so the data also go out as hex, and
      // readKey uses that. The bytes 01 02 00 00 show as 513.
      w.writeAttribute(QStringLiteral("dword"), QString::number(n));
    }
    if (plain) {
      w.writeCharacters(text);
    } else {
      w.writeAttribute(QStringLiteral("encoding"), QStringLiteral("hex"));
      w.writeCharacters(QString::fromLatin1(v.data.toHex().toUpper()));
    }
    w.writeEndElement();
  }
  for (const auto &sub : key.subkeys) {
    w.writeStartElement(QStringLiteral("key"));
    writeName(w, sub->name);
    writeKey(w, *sub);
    w.writeEndElement();
  }
}

bool readKey(QXmlStreamReader &r, RegKey &key, int depth) {
  // The root is depth 0. The limit keeps a deeply nested file from using up the stack through the
  // recursion.
  if (depth > kMaxKeyDepth) {
    r.raiseError(QStringLiteral("keys nested deeper than %1 levels").arg(kMaxKeyDepth));
    return false;
  }
  // Where each value name already is: one look-up per value, not a scan.
  QHash<QString, qsizetype> valueAt;
  // The key may already hold values: when a key element occurs twice, subkeyCreate returns the
  // same key and the second element is merged into it.
  for (qsizetype i = 0; i < key.values.size(); ++i) {
    valueAt.insert(key.values[i].name.toCaseFolded(), i);
  }
  while (r.readNextStartElement()) {
    if (r.name() == QLatin1String("key")) {
      RegKey *sub = key.subkeyCreate(readName(r.attributes()));
      if (!readKey(r, *sub, depth + 1)) {
        return false;
      }
    } else if (r.name() == QLatin1String("value")) {
      RegValue v;
      v.name = readName(r.attributes());
      v.type = r.attributes().value(QLatin1String("type")).toUInt();
      bool hex = r.attributes().value(QLatin1String("encoding")) == QLatin1String("hex");
      // This moves the reader past the end tag, so the attributes have to be read before it.
      QString text = r.readElementText();
      if (hex) {
        v.data = QByteArray::fromHex(text.toLatin1());
      } else {
        v.data = utf16Bytes(text, true);
      }
      const QString folded = v.name.toCaseFolded();
      const auto at = valueAt.constFind(folded);
      if (at != valueAt.constEnd()) {
        // Of values with the same name the later one wins, in the place of the earlier.
        key.values[at.value()] = v;
      } else {
        valueAt.insert(folded, key.values.size());
        key.values.append(v);
      }
    } else {
      // Unknown elements are passed over with all their content and are not kept, so the next save
      // leaves them out.
      r.skipCurrentElement();
    }
  }
  return !r.hasError();
}

} // namespace

QByteArray utf16Bytes(const QString &text, bool withNul) {
  QByteArray out;
  out.reserve((text.size() + 1) * 2);
  for (QChar c : text) {
    // Low byte first on any machine: "A", U+0041, becomes 41 00.
    out.append(char(c.unicode() & 0xFF));
    out.append(char(c.unicode() >> 8));
  }
  if (withNul) {
    out.append(2, '\0');
  }
  return out;
}

QString textFromUtf16(const QByteArray &data) {
  QString out;
  out.reserve(data.size() / 2);
  // An odd last byte is dropped. The casts to quint8 keep bytes from 0x80 up from being
  // sign-extended into the other half.
  for (int i = 0; i + 1 < data.size(); i += 2) {
    out.append(QChar(ushort(quint8(data[i]) | quint8(data[i + 1]) << 8)));
  }
  return out;
}

QStringList splitKeyPath(const QString &path) {
  // Empty parts are dropped, so leading, trailing and doubled backslashes make no difference, and
  // an empty path leads find to the root.
  return path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

namespace {
// Must use the same comparison as sameName, or the binary searches would miss existing keys.
bool sortsBefore(const std::shared_ptr<RegKey> &a, const QString &b) {
  return a->name.compare(b, Qt::CaseInsensitive) < 0;
}
} // namespace

// Subkeys are kept sorted without case, so both look-ups are binary searches.
RegKey *RegKey::findSubkey(const QString &n) const {
  auto pos = std::lower_bound(subkeys.begin(), subkeys.end(), n, sortsBefore);
  return pos != subkeys.end() && sameName((*pos)->name, n) ? pos->get() : nullptr;
}

RegKey *RegKey::subkeyCreate(const QString &n) {
  auto pos = std::lower_bound(subkeys.begin(), subkeys.end(), n, sortsBefore);
  if (pos != subkeys.end() && sameName((*pos)->name, n)) {
    return pos->get();
  }
  auto k = std::make_shared<RegKey>();
  k->name = n;
  // Inserting at the position found keeps the list sorted. The list holds shared pointers, so keys
  // handed out earlier stay where they are when it grows.
  subkeys.insert(pos, k);
  return k.get();
}

RegValue *RegKey::findValue(const QString &n) {
  for (RegValue &v : values) {
    if (sameName(v.name, n)) {
      // Points into the list of values, so it must not be used after a value was added or removed.
      return &v;
    }
  }
  return nullptr;
}

bool RegKey::removeSubkey(const QString &n) {
  for (int i = 0; i < subkeys.size(); ++i) {
    if (sameName(subkeys[i]->name, n)) {
      // A key that still has subkeys is not removed, while its values go with it. False therefore
      // means either not found or not empty.
      if (!subkeys[i]->subkeys.isEmpty()) {
        return false;
      }
      subkeys.removeAt(i);
      return true;
    }
  }
  return false;
}

bool RegKey::removeValue(const QString &n) {
  for (int i = 0; i < values.size(); ++i) {
    if (sameName(values[i].name, n)) {
      values.removeAt(i);
      return true;
    }
  }
  return false;
}

bool RegistryHive::load() {
  // Emptied first, so that a load that fails leaves nothing of the former tree. Pointers got from
  // find before may not be used afterwards.
  root_ = RegKey();
  if (file_.isEmpty()) {
    return false;
  }
  QFile f(file_);
  if (!f.exists()) {
    // A missing file is an empty hive and no failure; this lets modify create the file with its
    // first change.
    return true;
  }
  if (!f.open(QIODevice::ReadOnly)) {
    qCWarning(lcHive) << "registry file" << file_ << "cannot be read:" << f.errorString();
    return false;
  }
  QXmlStreamReader r(&f);
  if (!r.readNextStartElement() || r.name() != QLatin1String("registry") || !readKey(r, root_, 0)) {
    // Every read then gives its default and every write is refused: say why.
    qCWarning(lcHive).nospace() << "registry file " << file_ << " is damaged (line "
                                << r.lineNumber() << ", column " << r.columnNumber() << "): "
                                << (r.hasError() ? r.errorString()
                                                 : QStringLiteral("no <registry> element"));
    // Drops the keys read before the damaged place, so that no half of a hive is taken for the
    // whole.
    root_ = RegKey();
    return false;
  }
  return true;
}

RegKey *RegistryHive::find(const QString &path) const {
  const RegKey *k = &root_;
  for (const QString &part : splitKeyPath(path)) {
    k = k->findSubkey(part);
    if (!k) {
      return nullptr;
    }
  }
  return const_cast<RegKey *>(k);
}

bool RegistryHive::save() {
  QFileInfo info(file_);
  if (!QDir().mkpath(info.absolutePath())) {
    return false;
  }
  QSaveFile f(file_);
  // The permissions are set on the temporary file, before it takes the place of the old one.
  if (!f.open(QIODevice::WriteOnly) || !f.setPermissions(statefiles::kShared)) {
    return false;
  }
  QXmlStreamWriter w(&f);
  // One tab a level: deep hives stay small.
  w.setAutoFormatting(true);
  w.setAutoFormattingIndent(-1);
  w.writeStartDocument();
  w.writeStartElement(QStringLiteral("registry"));
  writeKey(w, root_);
  w.writeEndElement();
  w.writeEndDocument();
  if (w.hasError()) {
    // Never let a half-written hive replace the good one.
    f.cancelWriting();
    // After cancelWriting, commit only discards the temporary file; the existing hive stays.
    f.commit();
    qCWarning(lcHive) << "registry file" << file_ << "was not written:" << f.errorString();
    return false;
  }
  return durable::commitWhole(f);
}

bool RegistryHive::modify(const std::function<bool(RegKey &root)> &change) {
  if (file_.isEmpty()) {
    return false;
  }
  QFileInfo info(file_);
  if (!QDir().mkpath(info.absolutePath())) {
    return false;
  }
  QLockFile lock(file_ + QStringLiteral(".lock"));
  lock.setStaleLockTime(30000);
  // Waits up to ten seconds for another writer. The lock is held until the function returns, so it
  // covers load, change and save together.
  if (!lock.tryLock(10000)) {
    return false;
  }
  if (!load()) {
    return false; // never overwrite a hive that we could not read
  }
  // False from the callback means nothing to save and still counts as success. The file stays
  // untouched, but whatever the callback altered remains in root_ until the next load.
  if (!change(root_)) {
    return true;
  }
  return save();
}

} // namespace mdrregistry
