// The Excel writer's worksheet as an Excel 97-2003 workbook (.xls), on the
// program's own BIFF8 writer. A cell beyond the format's limits ends the
// export with the writer's message; the workbook is then never written.
#include "core/Variant.h"
#include "exports/ExcelSheet.h"
#include "platform/excel/Biff8Workbook.h"

namespace mod35ScheduledExports {

namespace {

using mdr::excel::Biff8Workbook;

Biff8Workbook::Style biffStyle(ExcelSheet::Style s) {
  switch (s) {
  case ExcelSheet::Style::Bold:
    return Biff8Workbook::Bold;
  case ExcelSheet::Style::Text:
    return Biff8Workbook::Text;
  case ExcelSheet::Style::BoldText:
    return Biff8Workbook::BoldText;
  case ExcelSheet::Style::Date:
    return Biff8Workbook::Date;
  case ExcelSheet::Style::DateTime:
    return Biff8Workbook::DateTime;
  case ExcelSheet::Style::General:
    break;
  }
  return Biff8Workbook::General;
}

class XlsSheet : public ExcelSheet {
public:
  XlsSheet(const QString &path, const QString &tempFolder, const QString &password) {
    check(book_.open(path, tempFolder, password));
  }
  int maxColumns() const override { return Biff8Workbook::kMaxColumns; }

protected:
  void putText(int row, int col, const QString &value, Style style) override {
    check(book_.text(row, col, value, biffStyle(style)));
  }
  void putNumber(int row, int col, double value, Style style) override {
    check(book_.number(row, col, value, biffStyle(style)));
  }
  void putBoolean(int row, int col, bool value) override { check(book_.boolean(row, col, value)); }
  void finish(const QList<int> &lengths) override {
    for (int c = 0; c < lengths.size(); ++c) {
      if (lengths[c] > 0) {
        book_.setColumnWidth(c, widthOf(ColumnWidth(lengths[c])));
      }
    }
    if (!book_.close()) {
      throw rt::RuntimeError(75, QStringLiteral("The workbook could not be written: ") +
                                     book_.errorString());
    }
  }

private:
  // The stored width of a column of w characters, as the .xlsx workbook
  // stores it: whole pixels of a 7-pixel digit plus 5 pixels of padding.
  static int widthOf(double w) {
    const int pixels = int(w * 7 + 0.5) + 5;
    return int(pixels / 7.0 * 256.0);
  }
  void check(bool ok) {
    if (!ok) {
      throw rt::RuntimeError(5, book_.errorString());
    }
  }
  Biff8Workbook book_;
};

} // namespace

std::unique_ptr<ExcelSheet> NewXlsSheet(const QString &path, const QString &tempFolder,
                                        const QString &password) {
  return std::make_unique<XlsSheet>(path, tempFolder, password);
}

} // namespace mod35ScheduledExports
