/*
 * Turns import sources into the line-based intermediate format that importfile::Writer produces,
 * with fields divided by kFieldSeparator. The encoding is settled first by a pass over the bytes;
 * a reader then decodes the text in pieces, and a converter walks them character by character.
 * Comma and tab files give one output line per input record, while a message body of name and
 * value lines gives one line of names and one of values. Separator characters already in the
 * source text become spaces, so they cannot shift the columns. Files that cannot be opened or read
 * raise a RuntimeError, ragged rows are reported through callbacks, and an unclosed quote comes
 * back in the Result.
 */
#include "imports/ImportConversion.h"

#include "core/Variant.h"
#include "environment/AnsiText.h"
#include "imports/ImportIntermediateFile.h"

#include <QFile>
#include <QStringDecoder>

namespace importconversion {

namespace {

// A piece can end anywhere, even inside a UTF-8 sequence or between CR and LF, so the scanner,
// decoder and converters keep their state from one piece to the next.
constexpr qint64 kChunk = 64 * 1024;
constexpr QChar kSep = importfile::kFieldSeparator;

[[noreturn]] void readError(const QFile &f) {
  throw rt::RuntimeError(75, QStringLiteral("Path/File access error: ") + f.fileName() +
                                 QStringLiteral(" (") + f.errorString() + QStringLiteral(")"));
}

void openForReading(QFile &f, const QString &path) {
  f.setFileName(path);
  if (!f.open(QIODevice::ReadOnly)) {
    readError(f);
  }
}

// Counts a byte stream's valid multi-byte UTF-8 sequences and its invalid
// ones (each maximal piece that is no sequence), and the line of the first
// invalid one. Lines end at LF, CR LF or a lone CR.
struct Utf8Scan {
  qint64 multiByte = 0;
  qint64 invalid = 0;
  qint64 firstInvalidLine = 0;

  // May be called repeatedly with consecutive pieces of one stream; finish() must follow the last,
  // or a sequence cut off at the end goes uncounted.
  void feed(QByteArrayView bytes) {
    for (const char ch : bytes) {
      const uchar b = uchar(ch);
      if (need_ > 0) {
        if (b >= lo_ && b <= hi_) {
          lo_ = 0x80;
          hi_ = 0xBF;
          if (--need_ == 0) {
            ++multiByte;
          }
          continue;
        }
        // The broken sequence counts once, and this byte is then examined afresh, since it may
        // start something valid. For E2 82 41, the first two bytes make one invalid piece and 41
        // is read as plain ASCII.
        bad();
      }
      if (b == '\n') {
        if (!afterCR_) {
          ++line_;
        }
      } else if (b == '\r') {
        ++line_;
      }
      afterCR_ = b == '\r';
      if (b < 0x80) {
        continue;
      }
      lo_ = 0x80;
      hi_ = 0xBF;
      // C0 and C1 are left out because they could only begin overlong forms. They end in the last
      // branch, as do stray continuation bytes and F5 to FF.
      if (b >= 0xC2 && b <= 0xDF) {
        need_ = 1;
      } else if (b >= 0xE0 && b <= 0xEF) {
        need_ = 2;
        lo_ = b == 0xE0 ? 0xA0 : 0x80; // no overlong form
        hi_ = b == 0xED ? 0x9F : 0xBF; // no surrogate
      } else if (b >= 0xF0 && b <= 0xF4) {
        need_ = 3;
        lo_ = b == 0xF0 ? 0x90 : 0x80;
        hi_ = b == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
      } else {
        bad();
      }
    }
  }
  void finish() {
    if (need_ > 0) {
      bad();
    }
  }

private:
  void bad() {
    need_ = 0;
    if (invalid++ == 0) {
      firstInvalidLine = line_;
    }
  }
  // Continuation bytes still expected; 0 means between sequences. lo_ and hi_ bound the next one
  // only, and return to 80..BF once it is accepted.
  int need_ = 0;
  uchar lo_ = 0x80, hi_ = 0xBF;
  qint64 line_ = 1;
  bool afterCR_ = false;
};

// The decoded text of a file, piece by piece.
class SourceReader {
public:
  // The check opens and reads the file on its own before file_ opens it again here. The byte order
  // mark is skipped by seeking, so that it does not reach the first field.
  explicit SourceReader(const QString &path) : check_(CheckEncoding(path)) {
    openForReading(file_, path);
    switch (check_.encoding) {
    case SourceEncoding::Utf8Bom:
      file_.seek(3);
      decoder_ = QStringDecoder(QStringDecoder::Utf8);
      break;
    case SourceEncoding::Utf16LE:
      file_.seek(2);
      decoder_ = QStringDecoder(QStringDecoder::Utf16LE);
      break;
    case SourceEncoding::Utf16BE:
      file_.seek(2);
      decoder_ = QStringDecoder(QStringDecoder::Utf16BE);
      break;
    case SourceEncoding::Utf8:
      decoder_ = QStringDecoder(QStringDecoder::Utf8);
      break;
    // No decoder is set up; next() sends these bytes to ansitext::decode. With one byte per
    // character, a piece boundary cannot split anything.
    case SourceEncoding::Windows1252:
      break;
    }
  }

  // False at the end of the file.
  bool next(QString &text) {
    if (file_.atEnd()) {
      return false;
    }
    const QByteArray bytes = file_.read(kChunk);
    if (bytes.isEmpty() && file_.error() != QFileDevice::NoError) {
      readError(file_);
    }
    // decoder_ is stateful: a sequence cut by the end of one piece is completed by the start of
    // the next, so the same object must serve the whole file.
    text = check_.encoding == SourceEncoding::Windows1252 ? ansitext::decode(bytes)
                                                          : QString(decoder_(bytes));
    return true;
  }

  const EncodingCheck &check() const { return check_; }

private:
  EncodingCheck check_;
  QFile file_;
  QStringDecoder decoder_;
};

QString quoted(const QString &name) {
  return QLatin1Char('"') + name + QLatin1Char('"');
}

// The field counts of a file's records, for the ragged-row line.
class RowShape {
public:
  RowShape(const QString &name, const Callbacks &cb) : name_(name), cb_(cb) {}
  // The first record sets the expected count. Later ones that differ are only reported, and the
  // conversion goes on.
  void record(qint64 line, int fields) {
    if (expected_ < 0) {
      expected_ = fields;
    } else if (fields != expected_ && cb_.dataError) {
      cb_.dataError(QStringLiteral("Data Error: Line %1 of %2 has %3 field%4 where the first "
                                   "line has %5; missing fields are read as empty")
                        .arg(line)
                        .arg(quoted(name_))
                        .arg(fields)
                        .arg(fields == 1 ? QString() : QStringLiteral("s"))
                        .arg(expected_));
    }
  }

private:
  QString name_;
  // Held by reference, so the callbacks must outlive this object.
  const Callbacks &cb_;
  int expected_ = -1;
};

// Whether a comma file's character inside a value is written unchanged: it
// neither ends the value nor the record and is not rewritten.
bool copiedAsItIs(QChar c, bool quoted) {
  switch (c.unicode()) {
  case u'\r':
  case u'\n':
  case u'\t':
  case kSep.unicode():
    return false;
  // A quote inside an unquoted value is ordinary text, as in 5"x; inside a quoted one it may be
  // the end. The comma is the reverse.
  case u'"':
    return !quoted;
  case u',':
    return quoted;
  default:
    return true;
  }
}

// The line that says how a UTF-8 file with invalid bytes is read.
void warnOfInvalidBytes(const SourceReader &reader, const QString &name, const Callbacks &cb) {
  const qint64 line = reader.check().firstInvalidLine;
  if (line == 0 || !cb.warning) {
    return;
  }
  cb.warning(QStringLiteral("Warning: The UTF-8 file %1 holds bytes that are not valid UTF-8, "
                            "the first on line %2; it is read as UTF-8, each invalid byte "
                            "sequence as the replacement character U+FFFD")
                 .arg(quoted(name))
                 .arg(line));
}

void yieldNow(const Callbacks &cb) {
  if (cb.yield) {
    cb.yield();
  }
}

} // namespace

EncodingCheck CheckEncoding(const QString &path) {
  QFile f;
  openForReading(f, path);
  // peek leaves the position at the start, so a file without a mark is scanned from its first
  // byte.
  const QByteArray head = f.peek(3);
  EncodingCheck check;
  if (head.startsWith("\xFF\xFE")) {
    check.encoding = SourceEncoding::Utf16LE;
    return check;
  }
  if (head.startsWith("\xFE\xFF")) {
    check.encoding = SourceEncoding::Utf16BE;
    return check;
  }
  const bool bom = head.startsWith("\xEF\xBB\xBF");
  if (bom) {
    f.seek(3);
  }
  Utf8Scan scan;
  while (!f.atEnd()) {
    const QByteArray bytes = f.read(kChunk);
    if (bytes.isEmpty() && f.error() != QFileDevice::NoError) {
      readError(f);
    }
    scan.feed(bytes);
  }
  // A sequence cut off at the end of the file is not UTF-8 either.
  scan.finish();
  // Without a mark, a file with errors still counts as UTF-8 if valid multi-byte sequences are at
  // least as many as invalid pieces. Five valid and two invalid give UTF-8 with a warning line; a
  // lone E9 in ASCII text gives 0 against 1, so Windows-1252. Pure ASCII has no invalid bytes and
  // is UTF-8.
  if (bom || scan.invalid == 0 || (scan.multiByte > 0 && scan.multiByte >= scan.invalid)) {
    check.encoding = bom ? SourceEncoding::Utf8Bom : SourceEncoding::Utf8;
    check.firstInvalidLine = scan.firstInvalidLine;
  } else {
    check.encoding = SourceEncoding::Windows1252;
  }
  return check;
}

SourceEncoding DetectEncoding(const QString &path) {
  return CheckEncoding(path).encoding;
}

QString ReadSourceText(const QString &path) {
  SourceReader reader(path);
  QString all, piece;
  while (reader.next(piece)) {
    all += piece;
  }
  return all;
}

// A state machine over the decoded text. The line a,"b,c" comes out as two fields, a and b,c, with
// the quotes gone and only the first comma turned into a separator.
Result ConvertCommaFile(const QString &source, const QString &target, const QString &name,
                        const Callbacks &cb) {
  // QuoteSeen means a quote was met inside a quoted value, and the next character decides whether
  // it closed the value or was the first of a doubled pair.
  enum State { FieldStart, Unquoted, Quoted, QuoteSeen };
  SourceReader reader(source);
  warnOfInvalidBytes(reader, name, cb);
  importfile::Writer out;
  out.open(target);
  RowShape shape(name, cb);
  Result result;
  State st = FieldStart;
  // Set after a CR, so that an LF directly following is swallowed, even when it opens the next
  // piece. CR LF thus counts as one line break.
  bool pendingCR = false;
  bool content = false; // the record has a character or a separator
  int fields = 1;
  qint64 line = 1;
  // The line on which the record began. It differs from line once a quoted value has spanned line
  // breaks.
  qint64 recordLine = 1;

  auto put = [&](QChar c) { out.write(c == kSep ? QChar(u' ') : c); };
  auto endRecord = [&] {
    // A blank line still produces an output line, but it is neither counted nor compared with the
    // expected field count.
    if (content) {
      shape.record(recordLine, fields);
      ++result.records;
    }
    out.endLine();
    st = FieldStart;
    content = false;
    fields = 1;
    yieldNow(cb);
  };
  auto startContent = [&] {
    if (!content) {
      content = true;
      recordLine = line;
    }
  };

  QString piece;
  while (reader.next(piece)) {
    const QChar *p = piece.constData();
    const QChar *const end = p + piece.size();
    while (p < end) {
      if (pendingCR) {
        pendingCR = false;
        if (*p == u'\n') {
          ++p;
          continue;
        }
      }
      // Inside a value the characters that need no care are copied as one
      // run.
      if (st == Unquoted || st == Quoted) {
        const QChar *const run = p;
        while (p < end && copiedAsItIs(*p, st == Quoted)) {
          ++p;
        }
        // An empty run means the current character needs care, so it falls through to the switch,
        // which consumes it and keeps the loop moving.
        if (p != run) {
          out.write(QStringView(run, p));
          continue;
        }
      }
      const QChar c = *p++;
      switch (st) {
      case FieldStart:
      case Unquoted:
        if (c == u'"' && st == FieldStart) {
          // Marks content at the opening quote, so a line holding only "" is a record with one
          // empty field.
          startContent();
          st = Quoted;
        } else if (c == u',') {
          startContent();
          out.write(kSep);
          ++fields;
          st = FieldStart;
        } else if (c == u'\r' || c == u'\n') {
          pendingCR = c == u'\r';
          endRecord();
          ++line;
        } else {
          startContent();
          if (c == u'\t') {
            out.write(QStringLiteral("{TAB}"));
          } else {
            put(c);
          }
          st = Unquoted;
        }
        break;
      case Quoted:
        if (c == u'"') {
          st = QuoteSeen;
        } else if (c == u'\r' || c == u'\n') {
          pendingCR = c == u'\r';
          // A real line break would end the output record, so the break is written as a token; CR
          // LF gives just one.
          out.write(QStringLiteral("{CRLF}"));
          ++line;
        } else if (c == u'\t') {
          out.write(QStringLiteral("{TAB}"));
        } else {
          put(c);
        }
        break;
      case QuoteSeen:
        // A doubled quote stands for one: "a""b" yields a"b.
        if (c == u'"') {
          out.write(QChar(u'"'));
          st = Quoted;
        } else if (c == u',') {
          out.write(kSep);
          ++fields;
          st = FieldStart;
        } else if (c == u'\r' || c == u'\n') {
          pendingCR = c == u'\r';
          endRecord();
          ++line;
        } else {
          // Text after the closing quote belongs to the same field.
          put(c == u'\t' ? QChar(u' ') : c);
          st = Unquoted;
        }
        break;
      }
    }
  }
  // Reaching the end in QuoteSeen is fine, as that quote closed the value. Here the target is
  // closed but holds what was already written, so callers must look at ok.
  if (st == Quoted) {
    out.close();
    result.ok = false;
    result.dataError = QStringLiteral("Data Error: The double quote that opens a value on line %1 "
                                      "of %2 is never closed; the file is not imported")
                           .arg(recordLine)
                           .arg(quoted(name));
    return result;
  }
  // The last line may lack a line break. After a final break content is false, so no extra line is
  // added.
  if (content) {
    endRecord();
  }
  out.close();
  return result;
}

// Quotes have no special meaning here and are copied as text, so a record never spans lines and
// the current line number is also the record's.
Result ConvertTabFile(const QString &source, const QString &target, const QString &name,
                      const Callbacks &cb) {
  SourceReader reader(source);
  warnOfInvalidBytes(reader, name, cb);
  importfile::Writer out;
  out.open(target);
  RowShape shape(name, cb);
  Result result;
  bool pendingCR = false;
  bool content = false;
  int fields = 1;
  qint64 line = 1;
  auto endRecord = [&] {
    if (content) {
      shape.record(line, fields);
      ++result.records;
    }
    out.endLine();
    content = false;
    fields = 1;
    // Must follow shape.record, which reports the line just ended.
    ++line;
    yieldNow(cb);
  };
  QString piece;
  while (reader.next(piece)) {
    for (const QChar c : std::as_const(piece)) {
      if (pendingCR) {
        pendingCR = false;
        if (c == u'\n') {
          continue;
        }
      }
      if (c == u'\r' || c == u'\n') {
        pendingCR = c == u'\r';
        endRecord();
        continue;
      }
      // A tab counts as content too, so a line with a single tab is a record of two empty fields.
      content = true;
      if (c == u'\t') {
        out.write(kSep);
        ++fields;
      } else {
        out.write(c == kSep ? QChar(u' ') : c);
      }
    }
  }
  if (content) {
    endRecord();
  }
  out.close();
  return result;
}

// Returns exactly two strings, names and values in matching order. With separator ":", the lines
// "Name: Ann", "Note: x" and "y" give the names Name and Note and the values Ann and x, CR, y.
// Lines before the first name are dropped.
QStringList BodyToIntermediateLines(const QString &body, const QString &separator) {
  QString text = body;
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  const QStringList lines = text.split(QLatin1Char('\n'));
  // The index of the last line that holds more than spaces.
  qsizetype lastText = -1;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (!rt::Trim(lines[i]).isEmpty()) {
      lastText = i;
    }
  }
  QStringList names, values;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QString &l = lines[i];
    // An empty separator would be found at position 0 of every line, so it is treated as absent.
    // Only the first occurrence splits: "Time: 10:30" keeps 10:30 whole.
    const qsizetype at = separator.isEmpty() ? -1 : l.indexOf(separator);
    if (at >= 0) {
      QString fieldName = rt::Trim(l.left(at));
      fieldName.remove(QLatin1Char('\t'));
      names << fieldName;
      values << rt::Trim(l.mid(at + separator.size()));
    } else if (!names.isEmpty() && i <= lastText) {
      values.last() += QLatin1Char('\r') + l;
    }
  }
  // Must happen before the join, or a separator inside a name or value would read as an extra
  // column.
  for (QString &n : names) {
    n.replace(kSep, QLatin1Char(' '));
  }
  for (QString &v : values) {
    v.replace(kSep, QLatin1Char(' '));
  }
  return {names.join(kSep), values.join(kSep)};
}

Result ConvertBodyFile(const QString &source, const QString &target, const QString &separator) {
  const QStringList lines = BodyToIntermediateLines(ReadSourceText(source), separator);
  importfile::Writer out;
  out.open(target);
  // Indexing is valid without a check because the list has two entries even for an empty body.
  out.write(lines[0]);
  out.endLine();
  out.write(lines[1]);
  out.endLine();
  out.close();
  Result result;
  result.records = 1;
  return result;
}

} // namespace importconversion
