#include "imports/ImportIntermediateFile.h"

#include "core/Variant.h"

#include <QStringDecoder>
#include <algorithm>
#include <cstring>

namespace importfile {

namespace {
constexpr qsizetype kFlushAt = 64 * 1024;
constexpr qsizetype kReadBlock = 256 * 1024;
constexpr char kBom[] = "\xEF\xBB\xBF";

// A field as written: QString::fromUtf8 drops a byte-order mark at the
// start of what it decodes, which inside the file is the field's own data.
QString decoded(QByteArrayView bytes) {
  if (!bytes.startsWith(kBom)) {
    return QString::fromUtf8(bytes);
  }
  QStringDecoder keeping(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
  return keeping(bytes);
}

[[noreturn]] void fileError(const QFile &f) {
  throw rt::RuntimeError(75, QStringLiteral("Path/File access error: ") + f.fileName() +
                                 QStringLiteral(" (") + f.errorString() + QStringLiteral(")"));
}
} // namespace

Writer::~Writer() {
  if (file_.isOpen()) {
    try {
      close();
    } catch (const std::exception &) {
    }
  }
}

void Writer::open(const QString &path) {
  if (file_.isOpen()) {
    close();
  }
  buffer_.clear();
  atStart_ = true;
  file_.setFileName(path);
  if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    fileError(file_);
  }
}

void Writer::write(QStringView text) {
  if (atStart_ && !text.isEmpty()) {
    atStart_ = false;
    // The reader takes a mark at the very start for the file's own; a
    // first field that begins with one keeps it behind a mark of the file.
    if (text.front() == QChar(0xFEFF)) {
      buffer_ += QChar(0xFEFF);
    }
  }
  buffer_ += text;
  if (buffer_.size() >= kFlushAt) {
    flush();
  }
}

void Writer::write(QChar c) {
  if (atStart_) {
    write(QStringView(&c, 1));
    return;
  }
  buffer_ += c;
  if (buffer_.size() >= kFlushAt) {
    flush();
  }
}

void Writer::endLine() {
  write(QStringLiteral("\r\n"));
}

void Writer::writeLine(const QStringList &fields) {
  write(fields.join(kFieldSeparator));
  endLine();
}

void Writer::flush() {
  if (buffer_.isEmpty()) {
    return;
  }
  const QByteArray bytes = buffer_.toUtf8();
  // Emptied, not released: the next piece fills the same storage.
  buffer_.resize(0);
  if (file_.write(bytes) != bytes.size()) {
    fileError(file_);
  }
}

void Writer::close() {
  if (!file_.isOpen()) {
    return;
  }
  flush();
  if (!file_.flush()) {
    fileError(file_);
  }
  file_.close();
}

bool Reader::open(const QString &path) {
  buffer_.clear();
  pos_ = 0;
  file_.setFileName(path);
  if (!file_.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
    return false;
  }
  // A byte-order mark at the start is the file's, not the first field's.
  fill();
  if (buffer_.startsWith(kBom)) {
    pos_ = 3;
  }
  return true;
}

void Reader::close() {
  file_.close();
  buffer_.clear();
  pos_ = 0;
}

bool Reader::fill() {
  if (!file_.isOpen()) {
    return false;
  }
  const qsizetype rest = buffer_.size() - pos_;
  std::memmove(buffer_.data(), buffer_.constData() + pos_, size_t(rest));
  pos_ = 0;
  buffer_.resize(rest + kReadBlock);
  const qint64 got = file_.read(buffer_.data() + rest, kReadBlock);
  buffer_.resize(rest + qMax<qint64>(got, 0));
  return got > 0;
}

bool Reader::atEnd() {
  return pos_ >= buffer_.size() && !fill();
}

QByteArrayView Reader::nextLineBytes() {
  qsizetype searched = pos_;
  qsizetype end = buffer_.indexOf('\n', searched);
  while (end < 0) {
    // fill() moves the unread rest to the front of the buffer.
    searched = buffer_.size() - pos_;
    if (!fill()) {
      break;
    }
    end = buffer_.indexOf('\n', searched);
  }
  const qsizetype stop = end < 0 ? buffer_.size() : end;
  QByteArrayView line(buffer_.constData() + pos_, stop - pos_);
  pos_ = end < 0 ? buffer_.size() : end + 1;
  if (line.endsWith('\r')) {
    line.chop(1);
  }
  return line;
}

QString Reader::nextLine() {
  return decoded(nextLineBytes());
}

void Reader::nextRecord(QStringList &fields) {
  const QByteArrayView line = nextLineBytes();
  fields.clear();
  // Each field is decoded on its own: code 11 is a single byte in UTF-8 and
  // never part of another character.
  qsizetype at = 0;
  for (;;) {
    const qsizetype sep = line.indexOf(char(kFieldSeparator.unicode()), at);
    if (sep < 0) {
      fields.append(decoded(line.sliced(at)));
      return;
    }
    fields.append(decoded(line.sliced(at, sep - at)));
    at = sep + 1;
  }
}

QStringList Reader::nextRecord() {
  QStringList fields;
  nextRecord(fields);
  return fields;
}

qint64 CountLines(const QString &path, const std::function<void()> &eachBlock) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
    return 0;
  }
  QByteArray block(kReadBlock, Qt::Uninitialized);
  qint64 n = 0;
  char last = '\n';
  for (;;) {
    const qint64 got = f.read(block.data(), kReadBlock);
    if (got <= 0) {
      break;
    }
    n += std::count(block.constData(), block.constData() + got, '\n');
    last = block[qsizetype(got - 1)];
    if (eachBlock) {
      eachBlock();
    }
  }
  // A last line without its line end is a line too.
  return last == '\n' ? n : n + 1;
}

} // namespace importfile
