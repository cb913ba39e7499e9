#pragma once
// The worksheet that the Excel writer fills, whatever the workbook's format:
// the cell rules that every format shares (which cells are texts with the
// format "@", which are bold, dates and their formats, the widths fitted to
// the content), with each format's own writer behind them.

#include <QList>
#include <QString>
#include <cmath>
#include <memory>

namespace mod35ScheduledExports {

class ExcelSheet {
public:
  enum class Style { General, Bold, Text, BoldText, Date, DateTime };

  virtual ~ExcelSheet() = default;

  // General: every cell keeps the number format General (no text format).
  bool general = false;

  // The number of columns the format's worksheet holds.
  virtual int maxColumns() const = 0;

  void text(int row, int col, const QString &value, bool isBold, bool asText) {
    const Style s = asText && !general ? (isBold ? Style::BoldText : Style::Text)
                                       : (isBold ? Style::Bold : Style::General);
    putText(row, col, value, s);
    fit(col, int(value.size()));
  }
  void number(int row, int col, double value, bool isBold = false) {
    putNumber(row, col, value, isBold ? Style::Bold : Style::General);
    fit(col, int(QString::number(value).size()));
  }
  void boolean(int row, int col, bool value) {
    putBoolean(row, col, value);
    fit(col, 5);
  }
  // A date value (days since 30 December 1899) on or after 1 January 1900.
  void date(int row, int col, double value) {
    // The workbook's day numbers count a 29 February 1900 that never was:
    // the days before 1 March 1900 are one lower.
    const double serial = value < 61 ? value - 1 : value;
    const bool hasTime = std::floor(value) != value;
    putNumber(row, col, serial,
              general ? Style::General : (hasTime ? Style::DateTime : Style::Date));
    fit(col, hasTime ? 19 : 10);
  }
  // Fits the widths and writes the workbook.
  void close() { finish(widths_); }

  // The width of a column, in characters of the digit zero, for the longest
  // content of that many characters.
  static double ColumnWidth(int length) { return qMin(length, 100) * 1.1 + 1; }

protected:
  virtual void putText(int row, int col, const QString &value, Style style) = 0;
  virtual void putNumber(int row, int col, double value, Style style) = 0;
  virtual void putBoolean(int row, int col, bool value) = 0;
  // lengths: per column from 0, its longest content in characters (0: none).
  virtual void finish(const QList<int> &lengths) = 0;

private:
  void fit(int col, int length) {
    if (col >= widths_.size()) {
      widths_.resize(col + 1, 0);
    }
    widths_[col] = qMax(widths_[col], length);
  }
  QList<int> widths_;
};

// The Excel 97-2003 (.xls) worksheet at path, encrypted with the password to
// open when one is given; its spool files go to tempFolder.
std::unique_ptr<ExcelSheet> NewXlsSheet(const QString &path, const QString &tempFolder,
                                        const QString &password);

} // namespace mod35ScheduledExports
