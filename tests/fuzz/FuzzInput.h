#pragma once
// What the fuzz targets share: the input as text. The first byte picks the
// form: even, the rest is UTF-8 (what files hold); odd, the rest is UTF-16
// code units as they are, so that half surrogate pairs and NULs reach the
// code under test as a QString can hold them.

#include <QString>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

namespace fuzzinput {

inline QString text(const uint8_t *data, size_t size) {
  if (size == 0) {
    return QString();
  }
  const char *rest = reinterpret_cast<const char *>(data + 1);
  const qsizetype n = qsizetype(size - 1);
  if ((data[0] & 1) == 0) {
    return QString::fromUtf8(rest, n);
  }
  QString out;
  out.reserve(n / 2);
  for (qsizetype i = 0; i + 1 < n; i += 2) {
    out.append(QChar(char16_t(uint8_t(rest[i]) | uint8_t(rest[i + 1]) << 8)));
  }
  return out;
}

// One folder for the files a target writes, for the life of the process.
inline const QString &folder() {
  static QTemporaryDir dir;
  // path() gives a new string each call: keep one, not a reference to it.
  static const QString path = dir.path();
  return path;
}

} // namespace fuzzinput
