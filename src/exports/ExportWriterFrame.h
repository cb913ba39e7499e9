#pragma once
// What the export file writers share: the field classes by data type, the
// value forms, the output file in its encoding, the walk over the records
// (record number, parent and child columns, repeat quantity, progress).
// Every writer streams: one line is built, written and forgotten, so memory
// does not grow with the number of records.

#include "core/Variant.h"
#include "exports/ExportRunState.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <cstring>
#include <vector>

namespace mod35ScheduledExports::writerframe {

enum class FieldClass { Boolean, Whole, Decimal, Date, Text, Other };
FieldClass ClassOf(int adoType);

// Lets pending window events run.
void Yield();
// A "Data Error:" line of the running process.
void LogDataError(const QString &message);
// The verbose first line of a writer: text and the quoted path.
void LogStart(const QString &text, const QString &path);

// A file of the export that could not be written whole: the run's error,
// which leads with the cause: a full disk or a folder that cannot be
// written, named with its folder (`folder`, or the file's own), and the
// system's words for `error` (the errno of the refused write; 0 when none
// was given, and then `words` alone). The folder's health learns of it
// with the size the file would have had by then.
[[noreturn]] void FileNotWritten(const QString &what, const QString &path, int error,
                                 const QString &words, qint64 size,
                                 const QString &folder = QString());

// The temporary export file: deleted when it exists, then written as
// Windows-1252 (a character it cannot hold becomes "?", counted and named
// in one warning line when the file is closed) or as UTF-16LE after a byte
// order mark.
class ExportTextFile {
public:
  ExportTextFile(const QString &path, bool unicode);
  ~ExportTextFile();
  void write(const QString &text);
  // Pieces of a line as write() writes them: ASCII characters, a text given
  // as UTF-8.
  void putAscii(char c) {
    char *out = room(unicode_ ? 2 : 1);
    out[0] = c;
    if (unicode_) {
      out[1] = '\0';
    }
  }
  void putAscii(const char *text, qsizetype n);
  void putUtf8(const char *text, qsizetype n);
  // CR LF.
  void endLine();
  // The text and CR LF.
  void line(const QString &text = QString());
  void close();

private:
  // n more bytes at the end of the buffer, to be filled.
  char *room(qsizetype n) {
    if (used_ + n > qsizetype(buffer_.size())) {
      grow(n);
    }
    char *out = buffer_.data() + used_;
    used_ += n;
    return out;
  }
  void grow(qsizetype n);
  void append(const char *bytes, qsizetype n) { std::memcpy(room(n), bytes, size_t(n)); }
  void flush();
  [[noreturn]] void failed(qint64 pending, int error);
  QFile file_;
  bool unicode_;
  // The bytes not written yet: the first used_ of the buffer, which keeps
  // its room from line to line.
  std::vector<char> buffer_;
  qsizetype used_ = 0;
  qint64 written_ = 0;
  qint64 replaced_ = 0;
};

// The walk over gExportRecordset shared by the writers. Field numbers are
// 1-based as in the export's settings.
class RecordWalk {
public:
  explicit RecordWalk(ExportRunState &state);
  ExportRunState &s;
  qint64 completed = 0;
  bool sameParent = false;

  int fieldCount() const;
  // 1-based number of the record being written.
  qint64 recordNumber() const { return completed + 1; }
  bool hasChildColumns() const { return s.gExportFirstChildColumn != 0; }
  bool isChildColumn(int field) const;
  // Written: after the group columns, included, and not the repeat
  // quantity column.
  bool isWritten(int field) const;
  bool isIncluded(int field) const;
  rt::Variant value(int field) const;
  // The value in the database's own form where it has one (Recordset::raw).
  ado::Recordset::RawValue raw(int field) const;
  const QString &name(int field) const;
  int type(int field) const;
  // Fills gExportRecordCount when it is 0.
  void countRecords();
  // Sets sameParent for the current record from its exported parent columns.
  void decideParent();
  // How many times the record is written (1 without a repeat quantity).
  int repeatQuantity() const;
  // Progress, events and the move to the next record.
  void finishRecord();

private:
  QString previousParent_;
  QElapsedTimer shown_;
};

// A number pattern's text ("0" or "0." and zeros), in regional settings.
QString NumberText(const rt::Variant &value, const QString &pattern);
// A date pattern's text; the general date form for an empty pattern.
QString DateText(const rt::Variant &value, const QString &pattern);
// A text value: "{RECORDCOUNT}" and then each CR LF replaced.
QString TextValue(const rt::Variant &value, qint64 recordNumber, const QString &fieldEol);
// A number right-aligned in width characters. A number that does not fit
// is written in full with a data-error line naming the field and the
// (1-based) record: digits and signs are never cut away. A width of 0 or
// less writes the number as it is.
QString FitNumber(const QString &text, int width, QChar pad, const QString &fieldName,
                  qint64 recordNumber);
// A whole number padded with zeros to width, its sign kept in front.
QString ZeroPaddedWhole(const rt::Variant &value, const QString &pattern, int width,
                        const QString &fieldName, qint64 recordNumber);
// A Null in a field that must hold a value (Boolean, decimal number).
[[noreturn]] void NullCannotBeConverted(const QString &fieldName);

// How a decimal number shows its decimal separator: always ".", always ",",
// or the field's own text (its second format) right-aligned in its width.
enum class DecimalForm { Point, Comma, Format2 };
// The text of a field's value for the line writers, by the field's class:
// Booleans as their texts, numbers and dates in their patterns, texts with
// their replacements and cut to the field's width, other values as they
// read. Not quoted. A Null Boolean or decimal number raises.
QString ValueText(const RecordWalk &walk, int field, const rt::Variant &value, DecimalForm form);

// An XML element name made valid: "_" for characters a name cannot hold,
// "_" in front of a name that cannot start as it does.
QString ValidXmlName(const QString &name);
// XML element text: escaped, characters XML cannot hold dropped (logged).
QString XmlText(const QString &text, const QString &elementName);

} // namespace mod35ScheduledExports::writerframe
