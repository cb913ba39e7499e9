#pragma once
// The converters of import sources into the intermediate import file: comma
// files (RFC 4180: quoted fields with doubled quotes, quoted separators and
// line breaks), tab files and e-mail message bodies. Source files are read
// as what they are: UTF-8 with or without a byte-order mark, UTF-16 with a
// byte-order mark, otherwise Windows-1252. Files are read and written in
// pieces, so a large file needs no more memory than a small one.

#include <QString>
#include <QStringList>
#include <functional>

namespace importconversion {

enum class SourceEncoding { Utf8Bom, Utf16LE, Utf16BE, Utf8, Windows1252 };

// The encoding of a file, from its byte-order mark or, without one, from
// whether all of it is valid UTF-8. A file that cannot be read raises
// rt::RuntimeError.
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
