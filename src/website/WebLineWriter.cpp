/*
 * Turns lines of text into the bytes of one web file at a time. Each line is converted for the
 * file's kind and gathers in a buffer of the WebFile, which goes to disk once it holds kPiece
 * bytes or more. A single shared slot holds the current file: a caller opens it, writes its lines,
 * then either closes it, which reports late write errors, or abandons it, which does not.
 */
#include "website/WebLineWriter.h"

#include "core/Variant.h"
#include "environment/AnsiText.h"

#include <QtEndian>
#include <cstring>

namespace mod35ProcessWebSiteRepairStatus {

namespace {

// The lines' bytes are handed to the file in pieces of this size.
constexpr qsizetype kPiece = 1 << 18;

std::function<void()> &yieldHook() {
  static std::function<void()> hook;
  return hook;
}

} // namespace

WebFile::WebFile(const QString &path, WebFileKind kind) : file_(path), kind_(kind) {
  if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    fail(QStringLiteral("create"));
  }
  if (kind_ == WebFileKind::Unicode) {
    file_.write("\xFF\xFE", 2);
  }
}

// Ignores write results, because an exception leaving a destructor would end the program; after a
// successful close() it does nothing.
WebFile::~WebFile() {
  if (file_.isOpen()) {
    file_.write(pending_);
    file_.close();
  }
}

void WebFile::fail(const QString &what) {
  const QString message = QStringLiteral("Unable to %1 the web file \"%2\": %3")
                              .arg(what, file_.fileName(), file_.errorString());
  throw rt::RuntimeError(75, message);
}

void WebFile::writeLine(const QString &line) {
  const QString text = WebLineText(line) + QStringLiteral("\r\n");
  if (kind_ == WebFileKind::Unicode) {
    const qsizetype at = pending_.size();
    pending_.resize(at + text.size() * 2);
    char *out = pending_.data() + at;
    for (const QChar c : text) {
      *out++ = char(c.unicode() & 0xFF);
      *out++ = char(c.unicode() >> 8);
    }
  } else {
    pending_ += ansitext::encode(text);
  }
  writePending(kPiece);
}

void WebFile::writeAsciiLine(QByteArrayView line) {
  // ASCII is the same in Windows-1252; in UTF-16 LE each character is its
  // byte and a zero.
  const qsizetype at = pending_.size();
  if (kind_ == WebFileKind::Unicode) {
    // Two extra characters for CR LF, two bytes each: a line of 10 takes 24 bytes.
    pending_.resize(at + (line.size() + 2) * 2);
    char *out = pending_.data() + at;
    const char *in = line.data();
    const char *const end = in + line.size();
    // Four characters at a time: their bytes spread apart by a zero each.
    for (; end - in >= 4; in += 4, out += 8) {
      quint64 w = qFromUnaligned<quint32>(in);
      w = qFromLittleEndian(quint32(w));
      // For "abcd", w goes from 0x64636261 to 0x0000646300006261 here, then to 0x0064006300620061,
      // stored low byte first as 61 00 62 00 63 00 64 00.
      w = (w | w << 16) & 0x0000FFFF0000FFFFull;
      w = (w | w << 8) & 0x00FF00FF00FF00FFull;
      qToLittleEndian(w, out);
    }
    for (; in != end; ++in) {
      *out++ = *in;
      *out++ = '\0';
    }
    std::memcpy(out, "\r\0\n\0", 4);
  } else {
    pending_.append(line.data(), line.size()).append("\r\n", 2);
  }
  writePending(kPiece);
}

void WebFile::writePending(qsizetype atLeast) {
  if (pending_.isEmpty() || pending_.size() < atLeast) {
    return;
  }
  if (file_.write(pending_) != pending_.size()) {
    fail(QStringLiteral("write"));
  }
  // Reached only after a full write, so a failed one keeps its lines pending.
  pending_.resize(0);
}

void WebFile::close() {
  if (!file_.isOpen()) {
    return;
  }
  writePending(0);
  // The result is kept because QFile's close() ignores errors from its own flush.
  const bool flushed = file_.flush();
  file_.close();
  if (!flushed || file_.error() != QFileDevice::NoError) {
    fail(QStringLiteral("write"));
  }
}

std::unique_ptr<WebFile> &CurrentWebFile() {
  static std::unique_ptr<WebFile> current;
  return current;
}

void OpenCurrentWebFile(const QString &path, WebFileKind kind) {
  // The old file is closed first, so the slot is empty if creating the new one raises.
  AbandonCurrentWebFile();
  CurrentWebFile() = std::make_unique<WebFile>(path, kind);
}

void CloseCurrentWebFile() {
  // Moving the file out empties the slot even when close() raises.
  std::unique_ptr<WebFile> file = std::move(CurrentWebFile());
  if (file) {
    file->close();
  }
}

void AbandonCurrentWebFile() {
  CurrentWebFile().reset();
}

QString WebLineText(const QString &line) {
  QString out;
  out.reserve(line.size());
  for (const QChar c : line) {
    const ushort u = c.unicode();
    // For example, é (233) becomes "&#233;", while surrogate halves, being above 32767, pass
    // unchanged.
    if (u >= 128 && u <= 32767) {
      out += QStringLiteral("&#") + QString::number(u) + QLatin1Char(';');
    } else {
      out += c;
    }
  }
  return out;
}

namespace {

WebFile &fileToWrite() {
  if (!CurrentWebFile()) {
    throw rt::RuntimeError(52, QStringLiteral("No web file is open for writing"));
  }
  return *CurrentWebFile();
}

} // namespace

void WriteWebLine(const QString &line) {
  fileToWrite().writeLine(line);
  WebYield();
}

void WriteWebAsciiLine(QByteArrayView line) {
  fileToWrite().writeAsciiLine(line);
  WebYield();
}

QString CleanWebText(const QString &text) {
  QString out = text;
  out.replace(QLatin1Char('"'), QLatin1Char('\''));
  return out;
}

void setWebYield(std::function<void()> yield) {
  yieldHook() = std::move(yield);
}

void WebYield() {
  // Calling an empty std::function would throw, so an unset hook is skipped.
  if (yieldHook()) {
    yieldHook()();
  }
}

} // namespace mod35ProcessWebSiteRepairStatus
