#pragma once
// The data callbacks every libcurl transfer of the program uses: into a
// buffer, into an open file, and out of an open file.

#include <QByteArray>
#include <QFile>
#include <curl/curl.h>

namespace mdr::net::curlio {

inline size_t writeToBuffer(char *ptr, size_t size, size_t n, void *ud) {
  static_cast<QByteArray *>(ud)->append(ptr, qsizetype(size * n));
  return size * n;
}

inline size_t writeToFile(char *ptr, size_t size, size_t n, void *ud) {
  return size_t(static_cast<QFile *>(ud)->write(ptr, qint64(size * n)));
}

inline size_t readFromFile(char *ptr, size_t size, size_t n, void *ud) {
  const qint64 got = static_cast<QFile *>(ud)->read(ptr, qint64(size * n));
  return got < 0 ? CURL_READFUNC_ABORT : size_t(got);
}

} // namespace mdr::net::curlio
