#pragma once
// The converters of import sources into the intermediate import file: comma
// files (RFC 4180: quoted fields with doubled quotes, quoted separators and
// line breaks), tab files and e-mail message bodies. Source files are read
// as what they are: UTF-8 with or without a byte-order mark, UTF-16 with a
// byte-order mark, otherwise Windows-1252. A file that is UTF-8 but for a
// few bytes (a line pasted from another program) is read as UTF-8, each of
// its invalid byte sequences as the replacement character U+FFFD, with a
// warning naming the first line that holds one: reading it all as
// Windows-1252 would garble every one of its valid lines. Files are read and
// written in pieces, so a large file needs no more memory than a small one.

#include <QString>
#include <QStringList>
#include <functional>

namespace importconversion {

enum class SourceEncoding { Utf8Bom, Utf16LE, Utf16BE, Utf8, Windows1252 };

struct EncodingCheck {
  SourceEncoding encoding = SourceEncoding::Utf8;
  // Read as UTF-8 (with or without a byte-order mark) though it holds byte
  // sequences that are not UTF-8: the first line (from 1) that holds one;
  // 0 when there is none.
  qint64 firstInvalidLine = 0;
};

// The encoding of a file, from its byte-order mark or, without one, from
// its bytes: UTF-8 when all of it is valid UTF-8, or when its valid
// multi-byte sequences are at least as many as its invalid ones (a real
// Windows-1252 text has almost none of the first kind); otherwise
// Windows-1252. A file that cannot be read raises rt::RuntimeError.
EncodingCheck CheckEncoding(const QString &path);
SourceEncoding DetectEncoding(const QString &path);
// The whole file decoded (for small files such as message bodies).
QString ReadSourceText(const QString &path);

// What a conversion found. `ok` false: the file cannot be imported as it
// stands (`dataError` holds the "Data Error: " line); the target is then
// incomplete and must not be imported.
struct Result {
  bool ok = true;
  QString dataError;
  qint64 records = 0;
};

struct Callbacks {
  // A "Data Error: " line about a record that is converted all the same.
  std::function<void(const QString &)> dataError;
  // A "Warning: " line about the file (how it is read).
  std::function<void(const QString &)> warning;
  // Lets pending window events run (after each line).
  std::function<void()> yield;
};

// `name` is how log lines name the file (its name at its source).
Result ConvertCommaFile(const QString &source, const QString &target, const QString &name,
                        const Callbacks &callbacks);
Result ConvertTabFile(const QString &source, const QString &target, const QString &name,
                      const Callbacks &callbacks);

// The two lines (names, values) of a message body; a line with the field
// separator starts a field, the lines after it without one continue its
// value (joined by CR), blank lines at the end are dropped.
QStringList BodyToIntermediateLines(const QString &body, const QString &separator);
Result ConvertBodyFile(const QString &source, const QString &target, const QString &separator);

} // namespace importconversion
