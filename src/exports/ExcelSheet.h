#pragma once
// The worksheet the Excel writer fills, whatever the workbook's form: .xlsx
// through libxlsxwriter, .xlsb records, or a workbook based on a template.
// Cells arrive row by row and left to right within a row, so that every
// form streams its rows to disk and memory does not grow with the records.
// Rows and columns count from 0.
#include "platform/excel/CellFormat.h"

#include <QList>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace mod35ScheduledExports {

// The cells of a template's worksheet with their formats, for the workbook
// forms that are not the template's own (.xls, .xlsb). A template is small:
// it is held whole, the export's rows are not.
struct TemplateCell {
  int row, col; // from 0
  enum Kind { Blank, Number, Text, Boolean, Error } kind;
  double number; // the number, the truth value (0 or 1) or the error's code
  QString text;
  int format; // index into TemplateCells::formats
};

struct TemplateCells {
  QString sheetName;
  std::vector<mdr::excel::CellFormat> formats; // the template's cell formats, in its order
  std::vector<TemplateCell> cells;             // by row, then by column
  struct Columns {
    int first, last; // from 0
    double width;    // in characters, as stored
    bool hidden = false;
  };
  std::vector<Columns> columns;
  std::map<int, double> rowHeights; // points, rows from 0
  struct Range {
    int firstRow, firstCol, lastRow, lastCol;
  };
  std::vector<Range> merged;
};

// The settings of a worksheet's columns as the workbook stores them: by
// ranges. A setting given to a range holds for each of its columns until
// another is given over part of it, and a range costs the same however many
// columns it covers (a template that formats or hides every column up to
// the sheet's last is one range, not 16,000 columns).
template <typename Setting> class ColumnSpans {
public:
  // The setting of the columns first to last, both included.
  void set(int first, int last, const Setting &setting) {
    if (first > last) {
      return;
    }
    std::optional<Setting> after;
    if (const Setting *s = at(last + 1)) {
      after = *s;
    }
    spans_.erase(spans_.lower_bound(first), spans_.upper_bound(last + 1));
    spans_.emplace(first, setting);
    spans_.emplace(last + 1, std::move(after));
  }
  // The setting of a column, or null when it has none.
  const Setting *at(int col) const {
    auto it = spans_.upper_bound(col);
    if (it == spans_.begin()) {
      return nullptr;
    }
    --it;
    return it->second ? &*it->second : nullptr;
  }
  bool empty() const { return spans_.empty(); }
  // Calls run(first, last, setting) for each run of neighbouring columns
  // with the same setting, in the order of the columns: one column record
  // stands for the whole run.
  template <typename Run> void forEachRun(Run run) const {
    std::optional<std::pair<int, int>> open; // the run not yet handed on
    const Setting *openSetting = nullptr;
    for (auto it = spans_.begin(); it != spans_.end(); ++it) {
      auto next = std::next(it);
      if (!it->second || next == spans_.end()) {
        continue;
      }
      const int first = it->first;
      const int last = next->first - 1;
      if (open && open->second + 1 == first && *openSetting == *it->second) {
        open->second = last;
        continue;
      }
      if (open) {
        run(open->first, open->second, *openSetting);
      }
      open = std::make_pair(first, last);
      openSetting = &*it->second;
    }
    if (open) {
      run(open->first, open->second, *openSetting);
    }
  }

private:
  // Where a setting starts, and the setting up to the next start (none:
  // those columns have none). The last start always holds none.
  std::map<int, std::optional<Setting>> spans_;
};

// A column's width (in characters, as stored) and whether it is hidden;
// fitted: the width fitted to the written cells rather than the template's.
struct ColumnLook {
  double width = 0;
  bool hidden = false;
  bool fitted = false;
  bool operator==(const ColumnLook &) const = default;
};

class ExcelSheet {
public:
  virtual ~ExcelSheet() = default;
  ExcelSheet() = default;
  ExcelSheet(const ExcelSheet &) = delete;
  ExcelSheet &operator=(const ExcelSheet &) = delete;

  // General: every cell keeps the number format General (no text format,
  // no date format).
  bool general = false;

  // A text; asText gives it the text number format "@". An empty text
  // empties the cell.
  void text(int row, int col, const QString &value, bool bold, bool asText);
  void number(int row, int col, double value, bool bold = false);
  void boolean(int row, int col, bool value);
  // A date value (days since 30 December 1899) on or after 1 January 1900.
  void date(int row, int col, double value);
  // Fits the widths and writes the workbook at its path; an error throws,
  // and nothing half-made is left at the path.
  virtual void close() = 0;

  // The template's cells the workbook starts from: each is written as the
  // rows pass it, unless the writer writes that cell, which then keeps the
  // template cell's format when it has no style of its own (a plain number,
  // say). Only the forms that take a template's cells (.xls, .xlsb).
  virtual void startFrom(std::shared_ptr<const TemplateCells> cells) { template_ = std::move(cells); }

  // The largest sheet and cell of the workbook forms written here.
  static constexpr int kMaxRows = 1048576;
  static constexpr int kMaxColumns = 16384;
  static constexpr int kMaxTextLength = 32767;

protected:
  enum Style { Plain = 0, Bold, Text, BoldText, Date, DateTime, StyleCount };
  // templateFormat: the format of the template's cell written over, or -1.
  virtual void putText(int row, int col, const QString &value, Style style,
                       int templateFormat) = 0;
  virtual void putNumber(int row, int col, double value, Style style, int templateFormat) = 0;
  virtual void putBoolean(int row, int col, bool value, int templateFormat) = 0;
  // A template cell the writer does not write.
  virtual void putTemplateCell(const TemplateCell &) {}
  // The template cells after the last written cell; called by close().
  void finishTemplate();
  const TemplateCells *templateCells() const { return template_.get(); }
  // The template's format index (a valid one) as this workbook writes it:
  // under General with the number format General.
  mdr::excel::CellFormat templateCellFormat(int index) const {
    mdr::excel::CellFormat f = template_->formats[size_t(index)];
    if (general) {
      f.numberFormatId = 0;
      f.numberFormat.clear();
    }
    return f;
  }
  // The width of column col fitted to what was written into it, in
  // characters; 0 when nothing was.
  double fittedWidth(int col) const;
  int fittedColumns() const { return int(widths_.size()); }
  // The template's column ranges (up to the sheet's last column) with the
  // widths fitted to the written cells over them; a written column keeps
  // the template's hidden flag.
  ColumnSpans<ColumnLook> columnLooks(int maxColumns = kMaxColumns) const;
  // Throws the sheet's own error for a cell outside the sheet or a text
  // longer than a cell holds.
  static void checkCell(int row, int col, qsizetype textLength = 0);

private:
  void fit(int col, int length);
  // The template's cells before (row, col) written; the format of the one
  // at (row, col), which the writer replaces, or -1.
  int reach(int row, int col);
  QList<int> widths_;
  std::shared_ptr<const TemplateCells> template_;
  size_t nextTemplateCell_ = 0;
};

// The workbook forms; each writes its workbook at path, with its scratch
// files in tempFolder.
std::unique_ptr<ExcelSheet> OpenXlsxSheet(const QString &path, const QString &tempFolder,
                                          const QString &sheetName = QString());
std::unique_ptr<ExcelSheet> OpenXlsbSheet(const QString &path, const QString &tempFolder);

} // namespace mod35ScheduledExports
