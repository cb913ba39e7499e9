#pragma once
// The intermediate import file that every importer reads: one record per
// line, lines ending with CR LF, fields separated by the character with code
// 11, no quoting. A field never holds code 11 or a line break: the source
// converters write a tab as "{TAB}" and a line break inside a value as
// "{CRLF}" (the text field reader turns them back), a double quote as itself.
// The file is written as UTF-8 without a byte-order mark (but for one when
// its first field begins with U+FEFF, which the reader takes for the file's
// own and skips), so every character of the source survives, a U+FEFF that
// begins a field too; only the program's own importers read it.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <functional>

namespace importfile {

inline constexpr QChar kFieldSeparator = QChar(11);

// Buffered writer; a failing write raises rt::RuntimeError (number 75).
class Writer {
public:
  Writer() = default;
  ~Writer();
  Writer(const Writer &) = delete;
  Writer &operator=(const Writer &) = delete;
  // Creates or replaces the file.
  void open(const QString &path);
  // Text of a record in progress (no line end).
  void write(QStringView text);
  void write(QChar c);
  void endLine();
  void writeLine(const QStringList &fields);
  void close();
  QString path() const { return file_.fileName(); }

private:
  void flush();
  QFile file_;
  QString buffer_;
  bool atStart_ = true;
};

// Reads the records of an intermediate file one at a time. Lines end at LF
// (a CR before it is dropped); the file is read in large blocks.
class Reader {
public:
  bool open(const QString &path);
  bool atEnd();
  // The next line split at code 11 (an empty line gives one empty field).
  QStringList nextRecord();
  // The same into `fields`, whose storage is reused from line to line.
  void nextRecord(QStringList &fields);
  QString nextLine();
  void close();

private:
  // The next line's bytes without its line end; valid until the next read.
  QByteArrayView nextLineBytes();
  // Appends the next block of the file to what is left unread.
  bool fill();
  QFile file_;
  QByteArray buffer_;
  qsizetype pos_ = 0;
};

// The number of lines of a file (for the importers' progress); a last line
// without a line end counts. `eachBlock` runs after each block read (to let
// window events run on a large file).
qint64 CountLines(const QString &path, const std::function<void()> &eachBlock = {});

} // namespace importfile
