#pragma once
// The worksheet the Excel writer fills, whatever the workbook's form: .xlsx
// through libxlsxwriter, .xlsb records, or a workbook based on a template.
// Cells arrive row by row and left to right within a row, so that every
// form streams its rows to disk and memory does not grow with the records.
// Rows and columns count from 0.
#include <QList>
#include <QString>
#include <memory>

namespace mod35ScheduledExports {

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

  // The largest sheet and cell of the workbook forms written here.
  static constexpr int kMaxRows = 1048576;
  static constexpr int kMaxColumns = 16384;
  static constexpr int kMaxTextLength = 32767;

protected:
  enum Style { Plain = 0, Bold, Text, BoldText, Date, DateTime, StyleCount };
  virtual void putText(int row, int col, const QString &value, Style style) = 0;
  virtual void putNumber(int row, int col, double value, Style style) = 0;
  virtual void putBoolean(int row, int col, bool value) = 0;
  // The width of column col fitted to what was written into it, in
  // characters; 0 when nothing was.
  double fittedWidth(int col) const;
  int fittedColumns() const { return int(widths_.size()); }
  // Throws the sheet's own error for a cell outside the sheet or a text
  // longer than a cell holds.
  static void checkCell(int row, int col, qsizetype textLength = 0);

private:
  void fit(int col, int length);
  QList<int> widths_;
};

// The workbook forms; each writes its workbook at path, with its scratch
// files in tempFolder.
std::unique_ptr<ExcelSheet> OpenXlsxSheet(const QString &path, const QString &tempFolder);
std::unique_ptr<ExcelSheet> OpenXlsbSheet(const QString &path, const QString &tempFolder);

} // namespace mod35ScheduledExports
