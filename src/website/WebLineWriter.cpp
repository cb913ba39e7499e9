#include "website/WebLineWriter.h"

#include "core/Variant.h"
#include "environment/AnsiText.h"

namespace mod35ProcessWebSiteRepairStatus {

namespace {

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

WebFile::~WebFile() {
  if (file_.isOpen()) {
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
  QByteArray bytes;
  if (kind_ == WebFileKind::Unicode) {
    bytes.resize(text.size() * 2);
    char *out = bytes.data();
    for (const QChar c : text) {
      *out++ = char(c.unicode() & 0xFF);
      *out++ = char(c.unicode() >> 8);
    }
  } else {
    bytes = ansitext::encode(text);
  }
  if (file_.write(bytes) != bytes.size()) {
    fail(QStringLiteral("write"));
  }
}

void WebFile::close() {
  if (!file_.isOpen()) {
    return;
  }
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
  AbandonCurrentWebFile();
  CurrentWebFile() = std::make_unique<WebFile>(path, kind);
}

void CloseCurrentWebFile() {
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
    if (u >= 128 && u <= 32767) {
      out += QStringLiteral("&#") + QString::number(u) + QLatin1Char(';');
    } else {
      out += c;
    }
  }
  return out;
}

void WriteWebLine(const QString &line) {
  if (!CurrentWebFile()) {
    throw rt::RuntimeError(52, QStringLiteral("No web file is open for writing"));
  }
  CurrentWebFile()->writeLine(line);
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
  if (yieldHook()) {
    yieldHook()();
  }
}

} // namespace mod35ProcessWebSiteRepairStatus
