#pragma once
// Sample files for the import setup's tests.

#include <QFile>
#include <QTemporaryDir>

namespace importtest {

// The file name in dir holding bytes; its path.
inline QString writeSample(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes) {
  const QString path = dir.filePath(name);
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(bytes);
  return path;
}

} // namespace importtest
