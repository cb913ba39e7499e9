#include "platform/registry/RegistryHive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>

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
    if ((u < 0x20 && u != '\t' && u != '\n') || c.isSurrogate() || u == 0xFFFE || u == 0xFFFF) {
      return false;
    }
  }
  return true;
}

void writeKey(QXmlStreamWriter &w, const RegKey &key) {
  for (const RegValue &v : key.values) {
    w.writeStartElement(QStringLiteral("value"));
    w.writeAttribute(QStringLiteral("name"), v.name);
    w.writeAttribute(QStringLiteral("type"), QString::number(v.type));
    bool stringType = v.type == 1 || v.type == 2 || v.type == 7;
    QString text;
    bool plain = false;
    if (stringType && v.data.size() % 2 == 0 && v.data.size() >= 2 &&
        v.data.endsWith(QByteArray(2, '\0'))) {
      text = textFromUtf16(v.data.left(v.data.size() - 2));
      plain = isPlainText(text);
    } else if (v.type == 4 && v.data.size() == 4) {
      quint32 n = quint32(quint8(v.data[0])) | quint32(quint8(v.data[1])) << 8 |
                  quint32(quint8(v.data[2])) << 16 | quint32(quint8(v.data[3])) << 24;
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
    w.writeAttribute(QStringLiteral("name"), sub->name);
    writeKey(w, *sub);
    w.writeEndElement();
  }
}

bool readKey(QXmlStreamReader &r, RegKey &key) {
  while (r.readNextStartElement()) {
    if (r.name() == QLatin1String("key")) {
      RegKey *sub = key.subkeyCreate(r.attributes().value(QLatin1String("name")).toString());
      if (!readKey(r, *sub)) {
        return false;
      }
    } else if (r.name() == QLatin1String("value")) {
      RegValue v;
      v.name = r.attributes().value(QLatin1String("name")).toString();
      v.type = r.attributes().value(QLatin1String("type")).toUInt();
      bool hex = r.attributes().value(QLatin1String("encoding")) == QLatin1String("hex");
      QString text = r.readElementText();
      if (hex) {
        v.data = QByteArray::fromHex(text.toLatin1());
      } else {
        v.data = utf16Bytes(text, true);
      }
      if (RegValue *old = key.findValue(v.name)) {
        *old = v;
      } else {
        key.values.append(v);
      }
    } else {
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
  for (int i = 0; i + 1 < data.size(); i += 2) {
    out.append(QChar(ushort(quint8(data[i]) | quint8(data[i + 1]) << 8)));
  }
  return out;
}

QStringList splitKeyPath(const QString &path) {
  return path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

RegKey *RegKey::findSubkey(const QString &n) const {
  for (const auto &k : subkeys) {
    if (sameName(k->name, n)) {
      return k.get();
    }
  }
  return nullptr;
}

RegKey *RegKey::subkeyCreate(const QString &n) {
  if (RegKey *k = findSubkey(n)) {
    return k;
  }
  auto k = std::make_shared<RegKey>();
  k->name = n;
  auto pos = std::lower_bound(subkeys.begin(), subkeys.end(), n,
                              [](const std::shared_ptr<RegKey> &a, const QString &b) {
                                return a->name.compare(b, Qt::CaseInsensitive) < 0;
                              });
  subkeys.insert(pos, k);
  return k.get();
}

RegValue *RegKey::findValue(const QString &n) {
  for (RegValue &v : values) {
    if (sameName(v.name, n)) {
      return &v;
    }
  }
  return nullptr;
}

bool RegKey::removeSubkey(const QString &n) {
  for (int i = 0; i < subkeys.size(); ++i) {
    if (sameName(subkeys[i]->name, n)) {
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
  root_ = RegKey();
  if (file_.isEmpty()) {
    return false;
  }
  QFile f(file_);
  if (!f.exists()) {
    return true;
  }
  if (!f.open(QIODevice::ReadOnly)) {
    return false;
  }
  QXmlStreamReader r(&f);
  if (!r.readNextStartElement() || r.name() != QLatin1String("registry")) {
    return false;
  }
  if (!readKey(r, root_)) {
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
  if (!f.open(QIODevice::WriteOnly)) {
    return false;
  }
  QXmlStreamWriter w(&f);
  w.setAutoFormatting(true);
  w.writeStartDocument();
  w.writeStartElement(QStringLiteral("registry"));
  writeKey(w, root_);
  w.writeEndElement();
  w.writeEndDocument();
  return f.commit();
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
  if (!lock.tryLock(10000)) {
    return false;
  }
  if (!load()) {
    return false; // never overwrite a hive that we could not read
  }
  if (!change(root_)) {
    return true;
  }
  return save();
}

} // namespace mdrregistry
