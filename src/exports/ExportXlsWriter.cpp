// The Excel writer's worksheet as an Excel 97-2003 workbook (.xls), on the
// program's own BIFF8 writer. A cell beyond the format's limits ends the
// export with the writer's message; the workbook is then never written.
#include "core/Variant.h"
#include "exports/XlsSheet.h"
#include "platform/excel/Biff8Workbook.h"

namespace mod35ScheduledExports {

namespace {

using mdr::excel::Biff8Workbook;

class XlsSheet : public ExcelSheet {
public:
  XlsSheet(const QString &path, const QString &tempFolder, const QString &password) {
    check(book_.open(path, tempFolder, password));
  }
  void close() override {
    for (int c = 0; c < fittedColumns(); ++c) {
      if (const double width = fittedWidth(c); width > 0) {
        book_.setColumnWidth(c, widthOf(width));
      }
    }
    if (!book_.close()) {
      throw rt::RuntimeError(75, QStringLiteral("The workbook could not be written: ") +
                                     book_.errorString());
    }
  }

protected:
  void putText(int row, int col, const QString &value, Style style) override {
    check(book_.text(row, col, value, biffStyle(style)));
  }
  void putNumber(int row, int col, double value, Style style) override {
    check(book_.number(row, col, value, biffStyle(style)));
  }
  void putBoolean(int row, int col, bool value) override { check(book_.boolean(row, col, value)); }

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
  void check(bool ok) {
    if (!ok) {
      throw rt::RuntimeError(5, book_.errorString());
    }
  }
  Biff8Workbook book_;
};

} // namespace

std::unique_ptr<ExcelSheet> OpenXlsSheet(const QString &path, const QString &tempFolder,
                                         const QString &password) {
  return std::make_unique<XlsSheet>(path, tempFolder, password);
}

} // namespace mod35ScheduledExports
