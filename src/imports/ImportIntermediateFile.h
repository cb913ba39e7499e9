#pragma once
// The intermediate import file that every importer reads: one record per
// line, lines ending with CR LF, fields separated by the character with code
// 11, no quoting. A field never holds code 11 or a line break: the source
// converters write a tab as "{TAB}" and a line break inside a value as
// "{CRLF}" (the text field reader turns them back), a double quote as itself.
// The file is written as UTF-8 without a byte-order mark, so every character
// of the source survives; only the program's own importers read it.

#include <QFile>
#include <QString>
#include <QStringList>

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
  void write(const QString &text);
  void write(QChar c);
  void endLine();
  void writeLine(const QStringList &fields);
  void close();
  QString path() const { return file_.fileName(); }

private:
  void flush();
  QFile file_;
  QString buffer_;
};

// Reads the records of an intermediate file one at a time.
class Reader {
public:
  bool open(const QString &path);
  bool atEnd();
  // The next line split at code 11 (an empty line gives one empty field).
  QStringList nextRecord();
  QString nextLine();
  void close() { file_.close(); }

private:
  QFile file_;
};

// The number of lines of a file (for the importers' progress).
qint64 CountLines(const QString &path);

} // namespace importfile
