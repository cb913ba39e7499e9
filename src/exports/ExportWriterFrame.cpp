#include "exports/ExportWriterFrame.h"

#include "app/ProcessHost.h"
#include "app/ProcessStop.h"
#include "app/mod35Scheduler.h"
#include "core/clsMath.h"
#include "environment/AnsiText.h"
#include "environment/FolderHealth.h"
#include "platform/jet/JetText.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace mod35ScheduledExports::writerframe {

FieldClass ClassOf(int adoType) {
  switch (adoType) {
  case ado::adBoolean:
    return FieldClass::Boolean;
  case ado::adSmallInt:
  case ado::adInteger:
  case ado::adTinyInt:
  case ado::adUnsignedTinyInt:
  case 18: // unsigned small int
  case 19: // unsigned int
  case ado::adBigInt:
  case 21: // unsigned big int
    return FieldClass::Whole;
  case ado::adSingle:
  case ado::adDouble:
  case ado::adCurrency:
  case ado::adNumeric:
  case 139: // variable numeric
    return FieldClass::Decimal;
  case ado::adDate:
  case ado::adDBDate:
  case ado::adDBTime:
  case ado::adDBTimeStamp:
    return FieldClass::Date;
  case 8: // BSTR
  case ado::adVarChar:
  case ado::adLongVarChar:
  case ado::adVarWChar:
  case ado::adLongVarWChar:
    return FieldClass::Text;
  default:
    // adDecimal and the fixed-length texts (adChar, adWChar) among them:
    // their values are written as they read, digits and spaces kept.
    return FieldClass::Other;
  }
}

// Pending events run at most every few milliseconds: the window stays
// alive, and a file of many small fields is not slowed by the event loop.
void Yield() {
  static QElapsedTimer since;
  static bool started = false;
  static unsigned calls = 0;
  // The clock is asked every eighth call: a field takes microseconds.
  if ((++calls & 7) != 0 && started) {
    return;
  }
  if (!started || since.elapsed() >= 15) {
    processHost().processEvents();
    since.restart();
    started = true;
  }
}

void LogDataError(const QString &message) {
  mod35Scheduler::WriteProcessLog(QStringLiteral("Data Error: ") + message, 1, -1,
                                  mod35Scheduler::LogDataError);
}

void LogStart(const QString &text, const QString &path) {
  mod35Scheduler::WriteProcessLog(text + QLatin1Char('"') + path + QLatin1Char('"'), 2);
}

// --- The file.

ExportTextFile::ExportTextFile(const QString &path, bool unicode)
    : file_(path), unicode_(unicode), buffer_(1 << 17) {
  if (QFileInfo::exists(path)) {
    QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner);
    QFile::remove(path);
  }
  if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    throw rt::RuntimeError(75, QStringLiteral("Path/File access error: ") + path);
  }
  if (unicode_) {
    append("\xFF\xFE", 2);
  }
}

ExportTextFile::~ExportTextFile() {
  if (file_.isOpen()) {
    file_.close();
  }
}

void ExportTextFile::grow(qsizetype n) {
  buffer_.resize(size_t(std::max(2 * qsizetype(buffer_.size()), used_ + n)));
}

void ExportTextFile::write(const QString &text) {
  const qsizetype n = text.size();
  const QChar *c = text.constData();
  if (unicode_) {
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
      append(reinterpret_cast<const char *>(c), n * 2);
    } else {
      char *out = room(2 * n);
      for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = c[i].unicode();
        out[2 * i] = char(u & 0xFF);
        out[2 * i + 1] = char(u >> 8);
      }
    }
  } else {
    // Characters Windows-1252 keeps at their own code (ASCII and the
    // Latin-1 letters) go straight into the buffer; a text with any other
    // character is encoded as a whole.
    const qsizetype start = used_;
    char *out = room(n);
    for (qsizetype i = 0; i < n; ++i) {
      const char16_t u = c[i].unicode();
      if (u >= 0x80 && (u < 0xA0 || u > 0xFF)) {
        used_ = start;
        const QByteArray bytes = ansitext::encode(text);
        replaced_ += bytes.count('?') - text.count(QLatin1Char('?'));
        append(bytes.constData(), bytes.size());
        break;
      }
      out[i] = char(u);
    }
  }
  if (used_ > (1 << 16)) {
    flush();
  }
}

void ExportTextFile::putAscii(const char *text, qsizetype n) {
  if (!unicode_) {
    append(text, n);
    return;
  }
  char *out = room(2 * n);
  for (qsizetype i = 0; i < n; ++i) {
    out[2 * i] = text[i];
    out[2 * i + 1] = '\0';
  }
}

void ExportTextFile::putUtf8(const char *text, qsizetype n) {
  // ASCII, and in Windows-1252 the Latin-1 letters (two bytes each in
  // UTF-8), go straight into the buffer; any other text is decoded first.
  const qsizetype start = used_;
  if (!unicode_) {
    char *out = room(n);
    qsizetype o = 0;
    for (qsizetype i = 0; i < n; ++i) {
      const auto b = static_cast<unsigned char>(text[i]);
      if (b < 0x80) {
        out[o++] = char(b);
        continue;
      }
      if ((b == 0xC2 || b == 0xC3) && i + 1 < n) {
        const auto t = static_cast<unsigned char>(text[i + 1]);
        const unsigned u = (unsigned(b & 0x1F) << 6) | (t & 0x3F);
        if ((t & 0xC0) == 0x80 && u >= 0xA0) {
          out[o++] = char(u);
          ++i;
          continue;
        }
      }
      used_ = start;
      write(jet::storedText(text, n));
      return;
    }
    used_ = start + o;
    return;
  }
  for (qsizetype i = 0; i < n; ++i) {
    if (static_cast<unsigned char>(text[i]) >= 0x80) {
      write(jet::storedText(text, n));
      return;
    }
  }
  putAscii(text, n);
}

void ExportTextFile::endLine() {
  if (unicode_) {
    append("\r\0\n\0", 4);
  } else {
    append("\r\n", 2);
  }
  if (used_ > (1 << 16)) {
    flush();
  }
}

void ExportTextFile::line(const QString &text) {
  write(text);
  endLine();
}

void ExportTextFile::flush() {
  errno = 0;
  if (used_ > 0 && file_.write(buffer_.data(), used_) != used_) {
    failed(used_, errno);
  }
  written_ += used_;
  used_ = 0;
}

// The folder's health learns of the failed write with the size the file
// would have had by now: a full disk is mended only once that fits.
void ExportTextFile::failed(qint64 pending, int error) {
  FileNotWritten(QStringLiteral("The export file"), file_.fileName(), error, file_.errorString(),
                 written_ + pending);
}

void ExportTextFile::close() {
  flush();
  errno = 0;
  file_.close();
  if (file_.error() != QFile::NoError) {
    failed(0, errno);
  }
  if (replaced_ > 0) {
    mod35Scheduler::WriteProcessLog(
        QStringLiteral(
            "%1 character%2 that the ANSI code page cannot hold written as \"?\" in \"%3\"")
            .arg(replaced_)
            .arg(replaced_ == 1 ? QString() : QStringLiteral("s"))
            .arg(file_.fileName()),
        1, -1, mod35Scheduler::LogWarning);
  }
}

void FileNotWritten(const QString &what, const QString &path, int error, const QString &words,
                    qint64 size, const QString &folder) {
  const QString dir = folder.isEmpty() ? QFileInfo(path).absolutePath() : QDir::cleanPath(folder);
  folderhealth::noteFailure(folder.isEmpty() ? path : dir + QLatin1Char('/'),
                            qMax<qint64>(size, 1));
  // A write the disk took only in part leaves the file with no reason of
  // its own ("Unknown error"): the system's words are the reason then.
  const QString system = error != 0 ? QString::fromLocal8Bit(std::strerror(error)) : QString();
  QString reason = system;
  if (!words.isEmpty() && (system.isEmpty() || !words.contains(system)) &&
      (error == 0 || words != QLatin1String("Unknown error"))) {
    reason = system.isEmpty() ? words : system + QStringLiteral("; ") + words;
  }
  const folderhealth::Fault fault = folderhealth::faultOfErrno(error);
  const QString head = what + QStringLiteral(" \"") + QFileInfo(path).fileName() +
                       QStringLiteral("\" could not be written: ");
  if (fault == folderhealth::Fault::None) {
    throw rt::RuntimeError(57,
                           head + (reason.isEmpty() ? QStringLiteral("Unknown error") : reason));
  }
  const QString cause = fault == folderhealth::Fault::DiskFull
                            ? QStringLiteral("the disk of the folder \"%1\" is full")
                            : QStringLiteral("the folder \"%1\" cannot be written");
  throw rt::RuntimeError(fault == folderhealth::Fault::DiskFull ? 61 : 75,
                         head + cause.arg(dir) + QStringLiteral(" (") + reason + QLatin1Char(')'));
}

// --- The walk.

RecordWalk::RecordWalk(ExportRunState &state) : s(state) {
  // Column numbers beyond the data cannot be honoured.
  const int n = fieldCount();
  if (s.gExportFirstChildColumn > n || s.gExportLastChildColumn > n) {
    throw rt::RuntimeError(3265, QStringLiteral("Item cannot be found in the collection "
                                                "corresponding to the requested name or ordinal."));
  }
}

int RecordWalk::fieldCount() const {
  return s.gExportRecordset.FieldCount();
}

bool RecordWalk::isChildColumn(int field) const {
  return field >= s.gExportFirstChildColumn && field <= s.gExportLastChildColumn;
}

bool RecordWalk::isIncluded(int field) const {
  return field < s.gExportFieldIncluded.size() && s.gExportFieldIncluded.at(field);
}

bool RecordWalk::isWritten(int field) const {
  return field > s.gExportGroupColumns && isIncluded(field) &&
         !(s.gExportChildRepeat && field == s.gExportFirstChildColumn);
}

rt::Variant RecordWalk::value(int field) const {
  return s.gExportRecordset.value(field - 1);
}

ado::Recordset::RawValue RecordWalk::raw(int field) const {
  return s.gExportRecordset.raw(field - 1);
}

const QString &RecordWalk::name(int field) const {
  return s.gExportRecordset.Field(field - 1).name;
}

int RecordWalk::type(int field) const {
  return s.gExportRecordset.Field(field - 1).type;
}

void RecordWalk::countRecords() {
  if (s.gExportRecordCount == 0) {
    s.gExportRecordCount = s.gExportRecordset.RecordCount();
  }
}

void RecordWalk::decideParent() {
  sameParent = false;
  if (!hasChildColumns() || s.gExportRepeatParentColumns) {
    return;
  }
  QString parent;
  for (int f = s.gExportGroupColumns + 1; f <= fieldCount(); ++f) {
    if (isIncluded(f) && !isChildColumn(f)) {
      parent += rt::TextOf(value(f));
    }
  }
  sameParent = parent == previousParent_;
  previousParent_ = parent;
}

int RecordWalk::repeatQuantity() const {
  if (!s.gExportChildRepeat || s.gExportFirstChildColumn < 1) {
    return 1;
  }
  const double n =
      std::floor(gMath().ToNumber(rt::Variant(rt::TextOf(value(s.gExportFirstChildColumn)))));
  return n < 1 ? 1 : n > 1e9 ? 1000000000 : int(n);
}

void RecordWalk::finishRecord() {
  // Between two records of the work file, on the program's stop: the run
  // leaves it as a crash here would (the work file is removed, nothing is
  // delivered) and the next start's run writes the export again.
  processstop::throwIfRequested();
  ++completed;
  // The progress display asks the server's clock: a few times a second is
  // enough for it, and the last record is always shown. The clock is asked
  // every eighth record: a record takes microseconds.
  if (completed == 1 || completed == s.gExportRecordCount ||
      ((completed & 7) == 0 && shown_.elapsed() >= 250)) {
    mod35Scheduler::ShowProcessProgress(completed, s.gExportRecordCount, false);
    shown_.restart();
  }
  Yield();
  s.gExportRecordset.MoveNext();
}

// --- Values.

QString NumberText(const rt::Variant &value, const QString &pattern) {
  return rt::Format(value, pattern.isEmpty() ? QStringLiteral("0") : pattern);
}

QString DateText(const rt::Variant &value, const QString &pattern) {
  if (pattern.isEmpty()) {
    return rt::TextOf(rt::Variant::fromDate(rt::CDate(value)));
  }
  return rt::Format(rt::Variant::fromDate(rt::CDate(value)), pattern);
}

QString TextValue(const rt::Variant &value, qint64 recordNumber, const QString &fieldEol) {
  QString text = rt::TextOf(value);
  // Most texts have neither: one quick look first.
  for (const QChar c : std::as_const(text)) {
    if (c == QLatin1Char('{') || c == QLatin1Char('\r')) {
      text.replace(QLatin1String("{RECORDCOUNT}"), QString::number(recordNumber));
      text.replace(QLatin1String("\r\n"), fieldEol);
      break;
    }
  }
  return text;
}

QString FitNumber(const QString &text, int width, QChar pad, const QString &fieldName,
                  qint64 recordNumber) {
  if (width <= 0 || text.size() == width) {
    return text;
  }
  if (text.size() < width) {
    return QString(width - text.size(), pad) + text;
  }
  LogDataError(QStringLiteral("The value %1 of field \"%2\" in record %3 does not fit its width "
                              "of %4; it is written in full")
                   .arg(text, fieldName)
                   .arg(recordNumber)
                   .arg(width));
  return text;
}

QString ZeroPaddedWhole(const rt::Variant &value, const QString &pattern, int width,
                        const QString &fieldName, qint64 recordNumber) {
  if (value.isNull()) {
    return QString(qMax(width, 0), QLatin1Char('0'));
  }
  const double number = rt::CDbl(value);
  QString digits = NumberText(rt::Variant(std::fabs(number)), pattern);
  // A negative number keeps its sign in front of the zeros.
  const bool negative = number < 0 && digits.contains(QRegularExpression(QStringLiteral("[1-9]")));
  if (!negative) {
    return FitNumber(digits, width, QLatin1Char('0'), fieldName, recordNumber);
  }
  if (width > 0 && digits.size() + 1 > width) {
    FitNumber(QLatin1Char('-') + digits, width, QLatin1Char('0'), fieldName, recordNumber);
    return QLatin1Char('-') + digits;
  }
  return QLatin1Char('-') +
         FitNumber(digits, width - 1, QLatin1Char('0'), fieldName, recordNumber);
}

void NullCannotBeConverted(const QString &fieldName) {
  throw rt::RuntimeError(94, QStringLiteral("Invalid use of Null (field \"") + fieldName +
                                 QStringLiteral("\")"));
}

QString ValueText(const RecordWalk &walk, int f, const rt::Variant &v, DecimalForm form) {
  const ExportRunState &s = walk.s;
  const QString &name = walk.name(f);
  const int width = s.gExportFieldWidth.value(f);
  const QString pattern = s.gExportFieldNumberFormat.value(f);
  switch (ClassOf(walk.type(f))) {
  case FieldClass::Boolean:
    if (v.isNull()) {
      NullCannotBeConverted(name);
    }
    return rt::CBool(v) ? s.gExportFieldTrueText.value(f) : s.gExportFieldFalseText.value(f);
  case FieldClass::Whole:
    if (s.gExportFieldPadCharacter.value(f) == QLatin1String("0")) {
      return ZeroPaddedWhole(v, pattern, width, name, walk.recordNumber());
    }
    return v.isNull() ? QString() : NumberText(v, pattern);
  case FieldClass::Decimal: {
    if (v.isNull()) {
      NullCannotBeConverted(name);
    }
    QString number = NumberText(v, pattern);
    if (form == DecimalForm::Point) {
      number.replace(QLatin1Char(','), QLatin1Char('.'));
    } else if (form == DecimalForm::Comma) {
      number.replace(QLatin1Char('.'), QLatin1Char(','));
    } else {
      const QString decimalText = s.gExportFieldFormat2.value(f);
      number.replace(QLatin1String("."), decimalText);
      number.replace(QLatin1String(","), decimalText);
      number = FitNumber(number, width, QLatin1Char(' '), name, walk.recordNumber());
    }
    return number;
  }
  case FieldClass::Date:
    return v.isNull() ? QString() : DateText(v, s.gExportFieldDateFormat.value(f));
  case FieldClass::Text: {
    const QString text = TextValue(v, walk.recordNumber(), s.gExportFieldEOL);
    return width > 0 ? text.left(width) : text;
  }
  case FieldClass::Other:
    break;
  }
  return rt::TextOf(v);
}

} // namespace mod35ScheduledExports::writerframe
