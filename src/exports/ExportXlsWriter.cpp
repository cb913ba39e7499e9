// The Excel writer's worksheet as an Excel 97-2003 workbook (.xls), on the
// program's own BIFF8 writer. A cell beyond the format's limits ends the
// export with the writer's message; the workbook is then never written.
// A template's cells are carried with their formats, as far as the format
// reaches (its rows and columns, its 4,000 cell formats, its 56 colours).
#include "core/Variant.h"
#include "exports/ExportWriterFrame.h"
#include "exports/XlsSheet.h"
#include "platform/excel/Biff8Workbook.h"

#include <QFileInfo>
#include <cmath>

namespace mod35ScheduledExports {

namespace {

using mdr::excel::Biff8Workbook;

class XlsSheet : public ExcelSheet {
public:
  XlsSheet(const QString &path, const QString &tempFolder, const QString &password)
      : path_(path) {
    check(book_.open(path, tempFolder, password));
  }
  void startFrom(std::shared_ptr<const TemplateCells> cells) override {
    ExcelSheet::startFrom(cells);
    formats_.assign(cells->formats.size(), -1);
    book_.setSheetName(cells->sheetName);
    for (const auto &[row, points] : cells->rowHeights) {
      book_.setRowHeight(row, int(std::lround(points * 20)));
    }
    for (const TemplateCells::Range &r : cells->merged) {
      book_.mergeCells(r.firstRow, r.firstCol, r.lastRow, r.lastCol);
    }
  }

  void close() override {
    finishTemplate();
    // The template's widths, then those fitted to the written cells, as
    // far as the format's columns reach.
    columnLooks(Biff8Workbook::kMaxColumns)
        .forEachRun([this](int first, int last, const ColumnLook &look) {
          const int width = look.fitted ? widthOf(look.width) : int(std::lround(look.width * 256));
          for (int col = first; col <= last; ++col) {
            book_.setColumnWidth(col, width, look.hidden);
          }
        });
    if (!book_.close()) {
      fileFailed();
      throw rt::RuntimeError(75, QStringLiteral("The workbook could not be written: ") +
                                     book_.errorString());
    }
  }

protected:
  void putText(int row, int col, const QString &value, Style style, int templateFormat) override {
    if (value.isEmpty() && style == Plain && templateFormat >= 0) {
      // Emptied: the template's cell keeps its format only.
      check(book_.blank(row, col, formatOf(templateFormat)));
      return;
    }
    check(book_.text(row, col, value, styleOf(style, templateFormat)));
  }
  void putNumber(int row, int col, double value, Style style, int templateFormat) override {
    check(book_.number(row, col, value, styleOf(style, templateFormat)));
  }
  void putBoolean(int row, int col, bool value, int templateFormat) override {
    check(book_.boolean(row, col, value, styleOf(Plain, templateFormat)));
  }
  void putTemplateCell(const TemplateCell &c) override {
    if (c.row >= Biff8Workbook::kMaxRows || c.col >= Biff8Workbook::kMaxColumns) {
      return; // beyond what the format holds
    }
    const Biff8Workbook::Style style = formatOf(c.format);
    switch (c.kind) {
    case TemplateCell::Number:
      check(book_.number(c.row, c.col, c.number, style));
      break;
    case TemplateCell::Text:
      check(c.text.isEmpty() ? book_.blank(c.row, c.col, style)
                             : book_.text(c.row, c.col, c.text.left(Biff8Workbook::kMaxTextLength),
                                          style));
      break;
    case TemplateCell::Boolean:
      check(book_.boolean(c.row, c.col, c.number != 0, style));
      break;
    case TemplateCell::Error:
      check(book_.error(c.row, c.col, quint8(c.number), style));
      break;
    case TemplateCell::Blank:
      check(book_.blank(c.row, c.col, style));
      break;
    }
  }

private:
  static Biff8Workbook::Style biffStyle(Style s) {
    switch (s) {
    case Bold:
      return Biff8Workbook::Bold;
    case Text:
      return Biff8Workbook::Text;
    case BoldText:
      return Biff8Workbook::BoldText;
    case Date:
      return Biff8Workbook::Date;
    case DateTime:
      return Biff8Workbook::DateTime;
    default:
      return Biff8Workbook::General;
    }
  }
  // The stored width of a column of w characters, as the .xlsx workbook
  // stores it: whole pixels of a 7-pixel digit plus 5 pixels of padding.
  static int widthOf(double w) {
    const int pixels = int(w * 7 + 0.5) + 5;
    return int(pixels / 7.0 * 256.0);
  }
  Biff8Workbook::Style styleOf(Style s, int templateFormat) {
    return s == Plain && templateFormat >= 0 ? formatOf(templateFormat) : biffStyle(s);
  }
  // The template's format as one of the workbook's, added when first used;
  // under General with the number format General.
  Biff8Workbook::Style formatOf(int templateFormat) {
    if (templateFormat < 0 || size_t(templateFormat) >= formats_.size()) {
      return Biff8Workbook::General;
    }
    int &mapped = formats_[size_t(templateFormat)];
    if (mapped < 0) {
      mapped = book_.addFormat(templateCellFormat(templateFormat));
    }
    return Biff8Workbook::Style(mapped);
  }
  void check(bool ok) {
    if (!ok) {
      fileFailed();
      throw rt::RuntimeError(5, book_.errorString());
    }
  }
  // A spool file or the workbook that could not be written: named by its
  // cause (a full disk, a folder that cannot be written) as every writer
  // names it.
  void fileFailed() {
    if (!book_.failedFile().isEmpty()) {
      writerframe::FileNotWritten(QStringLiteral("The workbook"), path_, book_.systemError(),
                                  book_.errorString(), book_.failedSize(),
                                  QFileInfo(book_.failedFile()).absolutePath());
    }
  }
  QString path_;
  Biff8Workbook book_;
  std::vector<int> formats_;
};

} // namespace

std::unique_ptr<ExcelSheet> OpenXlsSheet(const QString &path, const QString &tempFolder,
                                         const QString &password) {
  return std::make_unique<XlsSheet>(path, tempFolder, password);
}

} // namespace mod35ScheduledExports
