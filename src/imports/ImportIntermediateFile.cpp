#include "imports/ImportIntermediateFile.h"

#include "core/Variant.h"

namespace importfile {

namespace {
constexpr qsizetype kFlushAt = 64 * 1024;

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
  file_.setFileName(path);
  if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    fileError(file_);
  }
}

void Writer::write(const QString &text) {
  buffer_ += text;
  if (buffer_.size() >= kFlushAt) {
    flush();
  }
}

void Writer::write(QChar c) {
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
  buffer_.clear();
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
  file_.setFileName(path);
  return file_.open(QIODevice::ReadOnly);
}

bool Reader::atEnd() {
  return file_.atEnd();
}

QString Reader::nextLine() {
  QByteArray line = file_.readLine();
  if (line.endsWith('\n')) {
    line.chop(1);
  }
  if (line.endsWith('\r')) {
    line.chop(1);
  }
  return QString::fromUtf8(line);
}

QStringList Reader::nextRecord() {
  return nextLine().split(kFieldSeparator);
}

qint64 CountLines(const QString &path) {
  Reader r;
  if (!r.open(path)) {
    return 0;
  }
  qint64 n = 0;
  while (!r.atEnd()) {
    r.nextLine();
    ++n;
  }
  return n;
}

} // namespace importfile
