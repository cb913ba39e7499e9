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
#include "exports/ExcelSheet.h"
#include "exports/ExcelTemplate.h"
#include "exports/ExportScripts.h"
#include "exports/ExportWriterFrame.h"
#include "exports/XlsSheet.h"
#include "exports/mod35ScheduledExports.h"
#include "platform/excel/AgileEncryption.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <cmath>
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

class XlsxSheet : public ExcelSheet {
public:
  XlsxSheet(const QString &path, const QString &tempFolder) {
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    tmpdir_ = QFile::encodeName(tempFolder);
    options.tmpdir = tmpdir_.data();
    path_ = QFile::encodeName(path);
    book_ = workbook_new_opt(path_.constData(), &options);
    if (!book_) {
      throw rt::RuntimeError(75, QStringLiteral("Path/File access error: ") + path);
    }
    sheet_ = workbook_add_worksheet(book_, nullptr);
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
      QFile::remove(QFile::decodeName(path_));
    }
  }

  void close() override {
    for (int c = 0; c < fittedColumns(); ++c) {
      if (const double width = fittedWidth(c); width > 0) {
        worksheet_set_column(sheet_, lxw_col_t(c), lxw_col_t(c), width, nullptr);
      }
    }
    lxw_workbook *book = book_;
    book_ = nullptr;
    if (const lxw_error e = workbook_close(book); e != LXW_NO_ERROR) {
      QFile::remove(QFile::decodeName(path_));
      throw rt::RuntimeError(75, QStringLiteral("The workbook could not be written: ") +
                                     QString::fromUtf8(lxw_strerror(e)));
    }
  }

protected:
  void putText(int row, int col, const QString &value, Style style, int) override {
    check(worksheet_write_string(sheet_, lxw_row_t(row), lxw_col_t(col), value.toUtf8().constData(),
                                 formats_[style]));
  }
  void putNumber(int row, int col, double value, Style style, int) override {
    check(worksheet_write_number(sheet_, lxw_row_t(row), lxw_col_t(col), value, formats_[style]));
  }
  void putBoolean(int row, int col, bool value, int) override {
    check(worksheet_write_boolean(sheet_, lxw_row_t(row), lxw_col_t(col), value ? 1 : 0, nullptr));
  }

private:
  static void check(lxw_error e) {
    if (e != LXW_NO_ERROR) {
      throw rt::RuntimeError(5, QString::fromUtf8(lxw_strerror(e)));
    }
  }

  QByteArray path_, tmpdir_;
  lxw_workbook *book_ = nullptr;
  lxw_worksheet *sheet_ = nullptr;
  lxw_format *formats_[StyleCount] = {};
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

std::unique_ptr<ExcelSheet> OpenXlsxSheet(const QString &path, const QString &tempFolder) {
  return std::make_unique<XlsxSheet>(path, tempFolder);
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

  // A .xlsx workbook is the template's own package; the binary forms start
  // from the template's cells and formats.
  const bool ownPackage = !templatePath.isEmpty() && s.gExportFileType == 5;
  std::unique_ptr<ExcelSheet> book =
      xls                      ? OpenXlsSheet(s.gExportTempFile, s.gExportTempFolder, s.gExportFilePassword)
      : ownPackage             ? OpenTemplateSheet(templatePath, target, s.gExportTempFolder)
      : s.gExportFileType == 4 ? OpenXlsbSheet(target, s.gExportTempFolder)
                               : OpenXlsxSheet(target, s.gExportTempFolder);
  ExcelSheet &sheet = *book;
  sheet.general = s.gExportXLSFormatGeneral;
  if (!templatePath.isEmpty() && !ownPackage) {
    if (std::shared_ptr<const TemplateCells> cells = TemplateCellsFor(templatePath, s.ExpKey == -1)) {
      sheet.startFrom(std::move(cells));
    }
  }
  int row = s.gExportTopSpacing; // 0-based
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
    row += s.gExportRowSpacing;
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
