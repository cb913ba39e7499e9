// The Excel writer: the export data as a workbook, filled row by row and
// streamed to disk so memory does not grow with the number of records. The
// workbook is an Open XML workbook (.xlsx) written with libxlsxwriter in its
// constant-memory mode, a binary workbook (.xlsb), a workbook based on an
// Excel template, or an Excel 97-2003 workbook (.xls) by the program's own
// BIFF8 writer (ExportXlsWriter.cpp); each of them on an Excel template
// too. With a password to open, the Open XML
// forms are encrypted as Excel encrypts them (agile encryption) and the .xls
// workbook with its own RC4 encryption. Nothing here waits for a person:
// messages go to the process log.
#include "app/mod35Scheduler.h"
#include "core/Variant.h"
#include "database/ShopGlobals.h"
#include "environment/FolderHealth.h"
#include "exports/ExcelSheet.h"
#include "exports/ExcelTemplate.h"
#include "exports/ExportScripts.h"
#include "exports/ExportWriterFrame.h"
#include "exports/XlsSheet.h"
#include "exports/mod35ScheduledExports.h"
#include "platform/excel/AgileEncryption.h"
#include "platform/files/ScratchFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QUuid>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <xlsxwriter.h>

namespace mod35ScheduledExports {

using namespace writerframe;

namespace {

void critical(const QString &message) {
  mod35Scheduler::WriteProcessLog(message, 0, -1, mod35Scheduler::LogCriticalError, 0, QString());
}

// A scratch file removed when the writer is done with it, also on an error.
struct ScratchPath {
  explicit ScratchPath(const QString &p) : path(p) {}
  ~ScratchPath() {
    if (!path.isEmpty()) {
      QFile::remove(path);
    }
  }
  QString path;
};

bool isTextType(int adoType) {
  return adoType >= 200 && adoType <= 203;
}

bool isDateType(int adoType) {
  return adoType == ado::adDate || adoType == ado::adDBTimeStamp;
}

// The rows' scratch file of a constant-memory worksheet, as a stream of the
// writer's own. libxlsxwriter closes its scratch file only when it puts the
// sheet together in workbook_close; a close that fails before (a full disk)
// frees the sheet and leaves the file open: a deleted file whose room is not
// given back while the program runs, one more at each retry. With the stream
// the writer's, a close the library did not do is known, and done here.
class ScratchStream {
public:
  ScratchStream(const ScratchStream &) = delete;
  ScratchStream &operator=(const ScratchStream &) = delete;
  ~ScratchStream() { closeIfOpen(); }

  // A nameless file in the folder (nothing of it stays after a crash), or
  // one removed at once where the file system has no nameless files; null
  // when the folder takes neither.
  static std::unique_ptr<ScratchStream> open(const QByteArray &folder) {
    if (folder.isEmpty()) {
      return nullptr;
    }
    const int fd = scratchfiles::openNameless(folder, "xlsxrows");
    if (fd < 0) {
      return nullptr;
    }
    std::unique_ptr<ScratchStream> s(new ScratchStream(fd));
    const cookie_io_functions_t io{&ScratchStream::read, &ScratchStream::write,
                                   &ScratchStream::seek, &ScratchStream::close};
    s->file_ = fopencookie(s.get(), "w+", io);
    if (!s->file_) {
      return nullptr;
    }
    return s;
  }

  FILE *file() const { return file_; }
  // The errno of the first write or read of the rows that failed (0: none).
  // The library does not look at what its rows' writes return, nor at what
  // it reads back when it puts the sheet together: a file cut short (a full
  // disk, a file-size limit) would make a workbook cut in its rows.
  int failure() const { return failure_; }

  // After workbook_close: the stream the library left open is closed.
  void closeIfOpen() {
    const int saved = errno;
    if (file_ && fd_ >= 0) {
      std::fclose(file_);
    } else if (fd_ >= 0) {
      ::close(fd_); // the stream was never made
      fd_ = -1;
    }
    file_ = nullptr;
    errno = saved;
  }

private:
  explicit ScratchStream(int fd) : fd_(fd) {}

  void failed(int error) {
    if (failure_ == 0) {
      failure_ = error != 0 ? error : EIO;
    }
  }
  static ssize_t read(void *cookie, char *buffer, size_t size) {
    auto *s = static_cast<ScratchStream *>(cookie);
    ssize_t n = 0;
    do {
      n = ::read(s->fd_, buffer, size);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      s->failed(errno);
    }
    return n;
  }
  // The bytes taken; 0 on a failure (errno says which), as stdio asks.
  static ssize_t write(void *cookie, const char *buffer, size_t size) {
    auto *s = static_cast<ScratchStream *>(cookie);
    size_t done = 0;
    while (done < size) {
      const ssize_t n = ::write(s->fd_, buffer + done, size - done);
      if (n < 0 && errno == EINTR) {
        continue;
      }
      if (n <= 0) {
        s->failed(n < 0 ? errno : 0);
        break;
      }
      done += size_t(n);
    }
    return ssize_t(done);
  }
  static int seek(void *cookie, off64_t *offset, int whence) {
    const off64_t at = ::lseek64(static_cast<ScratchStream *>(cookie)->fd_, *offset, whence);
    if (at < 0) {
      return -1;
    }
    *offset = at;
    return 0;
  }
  static int close(void *cookie) {
    auto *s = static_cast<ScratchStream *>(cookie);
    const int result = ::close(s->fd_);
    s->fd_ = -1;
    return result;
  }

  int fd_ = -1;
  FILE *file_ = nullptr;
  int failure_ = 0;
};

class XlsxSheet : public ExcelSheet {
public:
  XlsxSheet(const QString &path, const QString &tempFolder, const QString &sheetName) {
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    tmpdir_ = QFile::encodeName(tempFolder);
    options.tmpdir = tmpdir_.data();
    path_ = QFile::encodeName(path);
    book_ = workbook_new_opt(path_.constData(), &options);
    if (!book_) {
      throw rt::RuntimeError(75, QStringLiteral("Path/File access error: ") + path);
    }
    sheet_ = workbook_add_worksheet(
        book_, sheetName.isEmpty() ? nullptr : sheetName.left(31).toUtf8().constData());
    if (!sheet_) {
      // A name the library refuses (a template's): the sheet keeps its own.
      sheet_ = workbook_add_worksheet(book_, nullptr);
    }
    if (!sheet_) {
      workbook_close(book_);
      book_ = nullptr;
      QFile::remove(QFile::decodeName(path_));
      throw rt::RuntimeError(75, QStringLiteral("Path/File access error: ") + path);
    }
    // The sheet's rows go to the writer's own scratch stream in place of the
    // one the library made (see ScratchStream); both are in the work folder.
    if (sheet_->optimize_tmpfile && sheet_->file == sheet_->optimize_tmpfile) {
      if ((scratch_ = ScratchStream::open(tmpdir_))) {
        std::fclose(sheet_->optimize_tmpfile);
        sheet_->optimize_tmpfile = scratch_->file();
        sheet_->file = scratch_->file();
      }
    }
    formats_[Bold] = workbook_add_format(book_);
    format_set_bold(formats_[Bold]);
    formats_[Text] = workbook_add_format(book_);
    format_set_num_format(formats_[Text], "@");
    formats_[BoldText] = workbook_add_format(book_);
    format_set_bold(formats_[BoldText]);
    format_set_num_format(formats_[BoldText], "@");
    formats_[Date] = workbook_add_format(book_);
    format_set_num_format_index(formats_[Date], 14);
    formats_[DateTime] = workbook_add_format(book_);
    format_set_num_format_index(formats_[DateTime], 22);
  }
  ~XlsxSheet() override {
    if (book_) {
      // Nothing half-made is left under the file's name.
      workbook_close(book_);
      releaseScratch();
      QFile::remove(QFile::decodeName(path_));
    }
  }

  void startFrom(std::shared_ptr<const TemplateCells> cells) override {
    ExcelSheet::startFrom(cells);
    templateFormats_.assign(cells->formats.size(), nullptr);
  }

  void close() override {
    finishTemplate();
    // The template's widths, then those fitted to the written cells, a
    // range of columns as one.
    columnLooks().forEachRun([this](int first, int last, const ColumnLook &look) {
      lxw_row_col_options options{};
      options.hidden = look.hidden ? 1 : 0;
      worksheet_set_column_opt(sheet_, lxw_col_t(first), lxw_col_t(last), look.width, nullptr,
                               &options);
    });
    // Where the rows went to the library's own scratch file, what its
    // writes left pending is written out here and its failures looked at
    // (all but the last row's, which the library writes when it closes).
    int scratchError = 0;
    if (!scratch_ && sheet_->optimize_tmpfile) {
      errno = 0;
      if (std::fflush(sheet_->optimize_tmpfile) != 0 || std::ferror(sheet_->optimize_tmpfile)) {
        scratchError = errno != 0 ? errno : EIO;
      }
    }
    lxw_workbook *book = book_;
    book_ = nullptr;
    errno = 0;
    const lxw_error e = workbook_close(book);
    const int error = errno;
    if (scratch_ && scratchError == 0) {
      scratchError = scratch_->failure();
    }
    releaseScratch();
    if (e != LXW_NO_ERROR || scratchError != 0) {
      QFile::remove(QFile::decodeName(path_));
      writeFailed(e, scratchError != 0 ? scratchError : error, scratchError != 0);
    }
  }

protected:
  void putText(int row, int col, const QString &value, Style style, int templateFormat) override {
    startRow(row);
    lxw_format *f = formatOf(style, templateFormat);
    if (value.isEmpty()) {
      // Emptied (a template's cell keeps its format only).
      if (templateFormat >= 0 || style != Plain) {
        check(worksheet_write_blank(sheet_, lxw_row_t(row), lxw_col_t(col), f));
      }
      return;
    }
    const QByteArray bytes = value.toUtf8();
    handed_ += bytes.size();
    check(worksheet_write_string(sheet_, lxw_row_t(row), lxw_col_t(col), bytes.constData(), f));
  }
  void putNumber(int row, int col, double value, Style style, int templateFormat) override {
    startRow(row);
    handed_ += 8;
    check(worksheet_write_number(sheet_, lxw_row_t(row), lxw_col_t(col), value,
                                 formatOf(style, templateFormat)));
  }
  void putBoolean(int row, int col, bool value, int templateFormat) override {
    startRow(row);
    check(worksheet_write_boolean(sheet_, lxw_row_t(row), lxw_col_t(col), value ? 1 : 0,
                                  formatOf(Plain, templateFormat)));
  }
  void putTemplateCell(const TemplateCell &c) override {
    startRow(c.row);
    lxw_format *f = ownFormat(c.format);
    const lxw_row_t row = lxw_row_t(c.row);
    const lxw_col_t col = lxw_col_t(c.col);
    switch (c.kind) {
    case TemplateCell::Number:
      check(worksheet_write_number(sheet_, row, col, c.number, f));
      break;
    case TemplateCell::Text:
      check(c.text.isEmpty()
                ? worksheet_write_blank(sheet_, row, col, f)
                : worksheet_write_string(sheet_, row, col, c.text.toUtf8().constData(), f));
      break;
    case TemplateCell::Boolean:
      check(worksheet_write_boolean(sheet_, row, col, c.number != 0 ? 1 : 0, f));
      break;
    case TemplateCell::Error:
    case TemplateCell::Blank:
      check(worksheet_write_blank(sheet_, row, col, f));
      break;
    }
  }

private:
  lxw_format *formatOf(Style style, int templateFormat) {
    return style == Plain && templateFormat >= 0 ? ownFormat(templateFormat)
                                                 : formats_[style];
  }

  // A colour as the library takes it: its 0 means no colour, so black has
  // a code of its own.
  static lxw_color_t color(const mdr::excel::CellColor &c) {
    return c.rgb == 0 ? lxw_color_t(LXW_COLOR_BLACK) : lxw_color_t(c.rgb);
  }

  // The template's format as one of the workbook's, added when first used;
  // under General with the number format General.
  lxw_format *ownFormat(int index) {
    if (index < 0 || size_t(index) >= templateFormats_.size()) {
      return nullptr;
    }
    lxw_format *&format = templateFormats_[size_t(index)];
    if (format) {
      return format;
    }
    // The readers bound what a template holds; the library indexes its own
    // tables by these codes unchecked, so they are bounded here once more.
    const mdr::excel::CellFormat f = mdr::excel::Bounded(templateCells()->formats[size_t(index)]);
    format = workbook_add_format(book_);
    if (!general && !f.numberFormat.isEmpty() && f.numberFormatId >= 164) {
      format_set_num_format(format, f.numberFormat.toUtf8().constData());
    } else if (!general && f.numberFormatId > 0 && f.numberFormatId < 164) {
      format_set_num_format_index(format, uint8_t(f.numberFormatId));
    }
    format_set_font_name(format, f.fontName.toUtf8().constData());
    format_set_font_size(format, f.fontSize);
    if (f.bold) {
      format_set_bold(format);
    }
    if (f.italic) {
      format_set_italic(format);
    }
    if (f.strike) {
      format_set_font_strikeout(format);
    }
    const uint8_t underline = f.underline == 1      ? LXW_UNDERLINE_SINGLE
                              : f.underline == 2    ? LXW_UNDERLINE_DOUBLE
                              : f.underline == 0x21 ? LXW_UNDERLINE_SINGLE_ACCOUNTING
                              : f.underline == 0x22 ? LXW_UNDERLINE_DOUBLE_ACCOUNTING
                                                    : LXW_UNDERLINE_NONE;
    if (underline) {
      format_set_underline(format, underline);
    }
    if (!f.fontColor.automatic) {
      format_set_font_color(format, color(f.fontColor));
    }
    if (f.pattern) {
      format_set_pattern(format, f.pattern);
      // A solid fill is the pattern's colour; the library takes it as the
      // background colour.
      if (f.pattern == 1) {
        if (!f.patternColor.automatic) {
          format_set_bg_color(format, color(f.patternColor));
        }
      } else {
        if (!f.patternColor.automatic) {
          format_set_fg_color(format, color(f.patternColor));
        }
        if (!f.backgroundColor.automatic) {
          format_set_bg_color(format, color(f.backgroundColor));
        }
      }
    }
    const struct {
      const mdr::excel::CellBorder &border;
      void (*style)(lxw_format *, uint8_t);
      void (*color)(lxw_format *, lxw_color_t);
    } sides[] = {{f.left, format_set_left, format_set_left_color},
                 {f.right, format_set_right, format_set_right_color},
                 {f.top, format_set_top, format_set_top_color},
                 {f.bottom, format_set_bottom, format_set_bottom_color}};
    for (const auto &side : sides) {
      if (side.border.style) {
        side.style(format, side.border.style);
        if (!side.border.color.automatic) {
          side.color(format, color(side.border.color));
        }
      }
    }
    if (f.horizontal > 0 && f.horizontal <= 7) {
      format_set_align(format, f.horizontal); // the same numbers, left to distributed
    }
    static const uint8_t vertical[] = {LXW_ALIGN_VERTICAL_TOP, LXW_ALIGN_VERTICAL_CENTER, 0,
                                       LXW_ALIGN_VERTICAL_JUSTIFY,
                                       LXW_ALIGN_VERTICAL_DISTRIBUTED};
    if (f.vertical < 5 && vertical[f.vertical]) {
      format_set_align(format, vertical[f.vertical]);
    }
    if (f.wrap) {
      format_set_text_wrap(format);
    }
    if (f.indent) {
      format_set_indent(format, f.indent);
    }
    if (f.rotation == 255) {
      format_set_rotation(format, 270);
    } else if (f.rotation > 0 && f.rotation <= 90) {
      format_set_rotation(format, int16_t(f.rotation));
    } else if (f.rotation > 90 && f.rotation <= 180) {
      format_set_rotation(format, int16_t(90 - f.rotation));
    }
    return format;
  }

  // Before a row's first cell: the template's height of the row, and the
  // template's merged cells within that one row (the rows are streamed,
  // so a range over several rows cannot be set).
  void startRow(int row) {
    const TemplateCells *t = templateCells();
    if (!t || row <= row_) {
      return;
    }
    row_ = row;
    if (const auto h = t->rowHeights.find(row); h != t->rowHeights.end()) {
      check(worksheet_set_row(sheet_, lxw_row_t(row), h->second, nullptr));
    }
    for (const TemplateCells::Range &m : t->merged) {
      if (m.firstRow == row && m.lastRow == row && m.lastCol > m.firstCol) {
        check(worksheet_merge_range(sheet_, lxw_row_t(row), lxw_col_t(m.firstCol), lxw_row_t(row),
                                    lxw_col_t(m.lastCol), "", nullptr));
      }
    }
  }

  static void check(lxw_error e) {
    if (e != LXW_NO_ERROR) {
      throw rt::RuntimeError(5, QString::fromUtf8(lxw_strerror(e)));
    }
  }

  // The library names a failed file operation only by its own code (the
  // words "Zip generic error ZIP_ERRNO"): a full disk or a folder that
  // cannot be written is named with its folder, as the other writers name
  // it. A failure of the rows' scratch file is the work folder's; the
  // library's own is the fuller disk's of the two where the disk is full.
  [[noreturn]] void writeFailed(lxw_error e, int error, bool scratchFailed) {
    const QString words = e != LXW_NO_ERROR ? QString::fromUtf8(lxw_strerror(e)) : QString();
    const QString file = QFile::decodeName(path_);
    QString folder = QFileInfo(file).absolutePath();
    const QString scratch = QFileInfo(QFile::decodeName(tmpdir_)).absoluteFilePath();
    if (scratchFailed ||
        (folderhealth::faultOfErrno(error) == folderhealth::Fault::DiskFull &&
         QStorageInfo(scratch).bytesAvailable() < QStorageInfo(folder).bytesAvailable())) {
      folder = scratch;
    }
    FileNotWritten(QStringLiteral("The workbook"), file, error, words, handed_, folder);
  }

  // After workbook_close, whatever it did: the scratch stream closed.
  void releaseScratch() {
    if (scratch_) {
      scratch_->closeIfOpen();
      scratch_.reset();
    }
  }

  QByteArray path_, tmpdir_;
  std::unique_ptr<ScratchStream> scratch_;
  // The bytes of the cells handed to the library so far.
  qint64 handed_ = 0;
  lxw_workbook *book_ = nullptr;
  lxw_worksheet *sheet_ = nullptr;
  lxw_format *formats_[StyleCount] = {};
  std::vector<lxw_format *> templateFormats_;
  int row_ = -1;
};

// A data cell by the value rules of the writer; row and col are 0-based.
void dataCell(ExcelSheet &sheet, int row, int col, int adoType, const rt::Variant &v,
              qint64 recordNumber) {
  if (isTextType(adoType)) {
    if (v.isNull() || v.isEmpty()) {
      return;
    }
    const QString t = rt::TextOf(v);
    if (t == QLatin1String("{RECORDCOUNT}")) {
      sheet.number(row, col, double(recordNumber));
    } else if (!t.isEmpty()) {
      sheet.text(row, col, t, false, true);
    }
    return;
  }
  if (isDateType(adoType)) {
    if (v.isNull() || v.isEmpty()) {
      sheet.text(row, col, QString(), false, false);
      return;
    }
    const double d = rt::CDbl(v);
    if (d < 2) {
      // Before the workbook's first day: the text as the regional settings
      // write it (a time of day alone for a time-only value).
      sheet.text(row, col, rt::CStr(v), false, false);
    } else {
      sheet.date(row, col, d);
    }
    return;
  }
  if (v.isNull() || v.isEmpty()) {
    return;
  }
  if (v.isBoolean()) {
    sheet.boolean(row, col, rt::CBool(v));
  } else if (v.isString()) {
    sheet.text(row, col, rt::TextOf(v), false, false);
  } else if (v.isDate()) {
    sheet.date(row, col, rt::CDbl(v));
  } else {
    sheet.number(row, col, rt::CDbl(v));
  }
}

// A header or footer row: field i of its query goes to column i when the
// export field at the same position is exported.
void groupRow(ExcelSheet &sheet, int row, ado::Recordset &rs, const RecordWalk &walk,
              bool isHeader) {
  if (rs.Eof()) {
    throw rt::RuntimeError(
        3021, QStringLiteral("Either BOF or EOF is True, or the current record has been deleted."));
  }
  for (int i = 1; i <= rs.FieldCount(); ++i) {
    if (!walk.isIncluded(i)) {
      if (i > walk.fieldCount()) {
        throw rt::RuntimeError(9, QStringLiteral("Subscript out of range"));
      }
      continue;
    }
    const rt::Variant v = rs.value(i - 1);
    if (isTextType(rs.Field(i - 1).type)) {
      const QString t = rt::TextOf(v);
      if (!t.isEmpty()) {
        sheet.text(row, i - 1, t, isHeader, true);
      }
    } else if (!v.isNull() && !v.isEmpty()) {
      if (v.isString()) {
        sheet.text(row, i - 1, rt::TextOf(v), isHeader, false);
      } else if (v.isBoolean()) {
        sheet.boolean(row, i - 1, rt::CBool(v));
      } else {
        sheet.number(row, i - 1, rt::CDbl(v), isHeader);
      }
    }
    Yield();
  }
  rs.MoveNext();
}

} // namespace

std::unique_ptr<ExcelSheet> OpenXlsxSheet(const QString &path, const QString &tempFolder,
                                          const QString &sheetName) {
  return std::make_unique<XlsxSheet>(path, tempFolder, sheetName);
}

bool WriteExcelFile() {
  ExportRunState &s = gExportRun();
  LogStart(QStringLiteral("Exporting to temporary Microsoft Excel file "), s.gExportTempFile);
  if (QFileInfo::exists(s.gExportTempFile)) {
    QFile::remove(s.gExportTempFile);
  }
  // The .xls writer encrypts as it writes; the Open XML forms are encrypted
  // from a whole plain package below.
  const bool xls = s.gExportFileType == 3;
  // The log viewer's export is the one a user starts and waits for.
  const QString templatePath =
      ChooseExcelTemplate(s.gExportXLSTemplateFile, s.gExportFileType, s.ExpKey == -1);
  // With a password to open, the workbook is written under a scratch name
  // and only its encrypted form reaches the export's path.
  const bool encrypted = !s.gExportFilePassword.isEmpty() && !xls;
  ScratchPath plain(encrypted ? QDir(s.gExportTempFolder)
                                    .filePath(QUuid::createUuid().toString(QUuid::Id128) +
                                              QStringLiteral(".tmp"))
                              : QString());
  const QString target = encrypted ? plain.path : s.gExportTempFile;

  RecordWalk walk(s);
  const int n = walk.fieldCount();
  const int G = s.gExportGroupColumns;
  ado::Recordset header, footer;
  if (G > 0) {
    if (!s.gExportHeaderQuery.isEmpty()) {
      header = gShopReadConnection.OpenReadOnly(s.gExportHeaderQuery);
    }
    if (!s.gExportFooterQuery.isEmpty()) {
      footer = gShopReadConnection.OpenReadOnly(s.gExportFooterQuery);
    }
    s.gExportGroupSpacing = qMax(s.gExportGroupSpacing, 1);
  }

  // A .xlsx workbook on an Open XML template is the template's own
  // package; the other forms start from the template's cells and formats.
  const bool ownPackage = !templatePath.isEmpty() && s.gExportFileType == 5 &&
                          !templatePath.endsWith(QLatin1String(".xlt"), Qt::CaseInsensitive);
  const std::shared_ptr<const TemplateCells> templateCells =
      templatePath.isEmpty() || ownPackage ? nullptr : TemplateCellsFor(templatePath, s.ExpKey == -1);
  std::unique_ptr<ExcelSheet> book =
      xls                      ? OpenXlsSheet(s.gExportTempFile, s.gExportTempFolder, s.gExportFilePassword)
      : ownPackage             ? OpenTemplateSheet(templatePath, target, s.gExportTempFolder)
      : s.gExportFileType == 4 ? OpenXlsbSheet(target, s.gExportTempFolder)
                               : OpenXlsxSheet(target, s.gExportTempFolder,
                                               templateCells ? templateCells->sheetName : QString());
  ExcelSheet &sheet = *book;
  sheet.general = s.gExportXLSFormatGeneral;
  if (templateCells) {
    sheet.startFrom(templateCells);
  }
  // A negative spacing counts as none, as in the text files: a row is
  // never written over an earlier one. (With groups the group spacing is at
  // least 1 already.)
  const int rowSpacing = qMax(s.gExportRowSpacing, 0);
  int row = qMax(s.gExportTopSpacing, 0); // 0-based
  int column = 0;
  for (int i = G + 1; i <= n; ++i) {
    if (!walk.isWritten(i)) {
      continue;
    }
    if (column >= ExcelSheet::kMaxColumns) {
      throw rt::RuntimeError(5, QStringLiteral("The export has more columns than a worksheet can "
                                               "hold (%1)")
                                    .arg(ExcelSheet::kMaxColumns));
    }
    if (!s.gExportNoHeader) {
      sheet.text(row, column, exportscripts::CleanFieldName(walk.name(i), false), true, false);
    }
    ++column;
    Yield();
  }
  if (!s.gExportNoHeader) {
    ++row;
  }
  walk.countRecords();

  QString groupKey;
  const bool hasHeader = header.IsOpen();
  const bool hasFooter = footer.IsOpen();
  while (!s.gExportRecordset.Eof()) {
    if (G > 0) {
      const QString key = rt::TextOf(walk.value(1));
      if (key != groupKey) {
        if (walk.completed > 0 && hasFooter) {
          groupRow(sheet, row++, footer, walk, false);
        }
        row += s.gExportGroupSpacing;
        if (hasHeader) {
          groupRow(sheet, row++, header, walk, true);
        }
        groupKey = key;
      }
    }
    walk.decideParent();
    const int times = walk.repeatQuantity();
    for (int r = 0; r < times; ++r) {
      column = 0;
      for (int i = G + 1; i <= n; ++i) {
        if (!walk.isWritten(i)) {
          continue;
        }
        const bool parentColumn = walk.hasChildColumns() && !walk.isChildColumn(i);
        if (!(walk.sameParent && parentColumn && !s.gExportRepeatParentColumns)) {
          dataCell(sheet, row, column, walk.type(i), walk.value(i), walk.recordNumber());
        }
        ++column;
        Yield();
      }
      ++row;
      if (s.gExportChildRepeat) {
        walk.sameParent = true;
      }
    }
    row += rowSpacing;
    if (walk.completed + 1 == s.gExportRecordCount && G > 0 && hasFooter) {
      groupRow(sheet, row++, footer, walk, false);
    }
    walk.finishRecord();
  }
  sheet.close();
  if (encrypted) {
    mdr::excel::EncryptOpenXmlPackage(target, s.gExportTempFile, s.gExportFilePassword);
  }
  return true;
}

} // namespace mod35ScheduledExports
