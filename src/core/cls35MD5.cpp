/*
 * Narrows each UTF-16 unit to its low byte before hashing, so U+0141 and "A" (0x41) give the same
 * digest.
 */
#include "core/cls35MD5.h"

#include <QByteArray>
#include <QCryptographicHash>

QString cls35MD5::MD5(const QString &text) const {
  QByteArray bytes;
  bytes.resize(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    bytes[i] = static_cast<char>(text.at(i).unicode() & 0xFF);
  }
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}
