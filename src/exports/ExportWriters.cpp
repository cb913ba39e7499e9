// The writer table by file type, and the comma-separated writer.
#include "app/AppGlobals.h"
#include "app/mod35Scheduler.h"
#include "environment/AnsiText.h"
#include "exports/ExportScripts.h"
#include "exports/mod35ScheduledExports.h"

#include <QElapsedTimer>
#include <QFile>
#include <map>

namespace mod35ScheduledExports {

namespace {

std::map<int, ExportWriter> &writers() {
  static std::map<int, ExportWriter> table = [] {
    std::map<int, ExportWriter> t;
    t[0] = WriteCommaSeparatedFile;
    t[1] = WriteCommaSeparatedFile;
    return t;
  }();
  return table;
}

// One value as a field of a comma-separated line: quoted (with its quotes
// doubled) when it holds the separator, a quote or a line break, so that
// every file parses back into its values.
QString separatedField(const QString &text) {
  if (text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) ||
      text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'))) {
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
  }
  return text;
}

// Writes the text in the file's encoding: ANSI, or UTF-16LE after a byte
// order mark when Unicode is asked for.
class TextOut {
public:
  TextOut(QFile &file, bool unicode) : file_(file), unicode_(unicode) {
    if (unicode_) {
      buffer_.append("\xFF\xFE", 2);
    }
  }
  void write(const QString &text) {
    if (unicode_) {
      for (QChar c : text) {
        const char16_t u = c.unicode();
        buffer_.append(char(u & 0xFF));
        buffer_.append(char(u >> 8));
      }
    } else {
      buffer_.append(ansitext::encode(text));
    }
    if (buffer_.size() > (1 << 16)) {
      flush();
    }
  }
  void flush() {
    if (!buffer_.isEmpty() && file_.write(buffer_) != buffer_.size()) {
      throw rt::RuntimeError(57, QStringLiteral("Device I/O error writing ") + file_.fileName());
    }
    buffer_.clear();
  }

private:
  QFile &file_;
  bool unicode_;
  QByteArray buffer_;
};

} // namespace

void RegisterExportWriter(int fileType, ExportWriter writer) {
  writers()[fileType] = std::move(writer);
}

void UnregisterExportWriter(int fileType) {
  writers().erase(fileType);
}

const ExportWriter *FindExportWriter(int fileType) {
  auto it = writers().find(fileType);
  return it == writers().end() || !it->second ? nullptr : &it->second;
}

bool WriteCommaSeparatedFile() {
  ExportRunState &s = gExportRun();
  ado::Recordset &rs = s.gExportRecordset;
  QFile file(s.gExportTempFile);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    throw rt::RuntimeError(75, QStringLiteral("Path/File access error: ") + s.gExportTempFile);
  }
  if (s.gExportRecordCount == 0) {
    s.gExportRecordCount = rs.RecordCount();
  }
  TextOut out(file, s.gExportUnicode);
  const QString eol = QStringLiteral("\r\n");
  const int n = rs.FieldCount();
  auto included = [&](int i) {
    return i >= s.gExportGroupColumns && i + 1 < s.gExportFieldIncluded.size() &&
           s.gExportFieldIncluded.at(i + 1);
  };
  for (int i = 0; i < s.gExportTopSpacing; ++i) {
    out.write(eol);
  }
  if (!s.gExportNoHeader) {
    QStringList captions;
    for (int i = 0; i < n; ++i) {
      if (included(i)) {
        captions << separatedField(exportscripts::CleanFieldName(rs.Field(i).name, false));
      }
    }
    out.write(captions.join(QLatin1Char(',')) + eol);
  }
  QElapsedTimer shown;
  shown.start();
  qint64 record = 0;
  for (; !rs.Eof(); rs.MoveNext()) {
    ++record;
    QString line;
    bool first = true;
    for (int i = 0; i < n; ++i) {
      if (!included(i)) {
        continue;
      }
      const rt::Variant v = rs.value(i);
      if (v.isNull() && s.gExportSkipNullFields) {
        continue;
      }
      QString text;
      if (v.isBoolean()) {
        text = v.boolValue() ? s.gExportFieldTrueText.value(i + 1)
                             : s.gExportFieldFalseText.value(i + 1);
      } else {
        text = rt::TextOf(v);
        text.replace(QLatin1String("\r\n"), s.gExportFieldEOL);
      }
      if (!first) {
        line += QLatin1Char(',');
      }
      first = false;
      line += separatedField(text);
    }
    line += eol;
    for (int i = 0; i < s.gExportRowSpacing; ++i) {
      line += eol;
    }
    out.write(line);
    // The progress display asks the server's clock: a few times a second
    // is enough for it and keeps the window alive.
    if (shown.elapsed() >= 250 || record == s.gExportRecordCount) {
      mod35Scheduler::ShowProcessProgress(record, s.gExportRecordCount, false);
      shown.restart();
    }
  }
  out.flush();
  file.close();
  if (file.error() != QFile::NoError) {
    throw rt::RuntimeError(57, QStringLiteral("Device I/O error writing ") + s.gExportTempFile);
  }
  return true;
}

} // namespace mod35ScheduledExports
