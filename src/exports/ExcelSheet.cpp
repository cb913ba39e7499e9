// What every workbook form shares: the styles a cell gets, the date numbers,
// the fitted column widths and the sheet's limits.
#include "exports/ExcelSheet.h"

#include "core/Variant.h"

#include <cmath>

namespace mod35ScheduledExports {

void ExcelSheet::text(int row, int col, const QString &value, bool bold, bool asText) {
  // The check comes before reach, so a rejected cell moves no template cells along.
  checkCell(row, col, value.size());
  const Style style = asText && !general ? (bold ? BoldText : Text) : (bold ? Bold : Plain);
  putText(row, col, value, style, reach(row, col));
  fit(col, int(value.size()));
}

void ExcelSheet::number(int row, int col, double value, bool bold) {
  checkCell(row, col);
  putNumber(row, col, value, bold ? Bold : Plain, reach(row, col));
  fit(col, int(QString::number(value).size()));
}

void ExcelSheet::boolean(int row, int col, bool value) {
  checkCell(row, col);
  putBoolean(row, col, value, reach(row, col));
  // Five characters fit the longer word, FALSE.
  fit(col, 5);
}

// 28 February 1900 arrives as 60 and is stored as 59; 1 March 1900 is 61 in both counts. A
// fractional part means a time of day and selects the wider style.
void ExcelSheet::date(int row, int col, double value) {
  checkCell(row, col);
  // The workbook's day numbers count a 29 February 1900 that never was:
  // the days before 1 March 1900 are one lower.
  const double serial = value < 61 ? value - 1 : value;
  const bool hasTime = std::floor(value) != value;
  putNumber(row, col, serial, general ? Plain : (hasTime ? DateTime : Date), reach(row, col));
  fit(col, hasTime ? 19 : 10);
}

// Merges the template's cells into the stream of written ones. The cursor only moves forward,
// which is why cells must arrive by row and then by column. Every put call takes its format from
// here, so the template cells before it are written first.
int ExcelSheet::reach(int row, int col) {
  if (!template_) {
    return -1;
  }
  const std::vector<TemplateCell> &cells = template_->cells;
  while (nextTemplateCell_ < cells.size() &&
         (cells[nextTemplateCell_].row < row ||
          (cells[nextTemplateCell_].row == row && cells[nextTemplateCell_].col < col))) {
    putTemplateCell(cells[nextTemplateCell_++]);
  }
  if (nextTemplateCell_ < cells.size() && cells[nextTemplateCell_].row == row &&
      cells[nextTemplateCell_].col == col) {
    // Steps past the template cell without writing it, since the caller's value takes its place.
    return cells[nextTemplateCell_++].format;
  }
  return -1;
}

void ExcelSheet::finishTemplate() {
  // A position below the last possible row makes every remaining template cell count as earlier.
  reach(kMaxRows, 0);
}

double ExcelSheet::fittedWidth(int col) const {
  if (col >= widths_.size() || widths_[col] <= 0) {
    return 0;
  }
  // Ten characters give a width of 12; anything from 100 characters up gives 111.
  return qMin(widths_[col], 100) * 1.1 + 1;
}

ColumnSpans<ColumnLook> ExcelSheet::columnLooks(int maxColumns) const {
  ColumnSpans<ColumnLook> looks;
  if (template_) {
    for (const TemplateCells::Columns &c : template_->columns) {
      // A range wholly beyond maxColumns ends up with first above last, which set ignores.
      looks.set(qMax(c.first, 0), qMin(c.last, maxColumns - 1), {c.width, c.hidden, false});
    }
  }
  for (int c = 0; c < qMin(fittedColumns(), maxColumns); ++c) {
    if (const double width = fittedWidth(c); width > 0) {
      // Read before set replaces the span it points into. With columns 0 to 9 hidden, fitting
      // column 2 leaves it hidden at its new width and splits the range around it.
      const ColumnLook *under = looks.at(c);
      looks.set(c, c, {width, under && under->hidden, true});
    }
  }
  return looks;
}

// Positions count from 0, so row 1048575 is the last accepted; the message adds 1 to show the row
// as users count it.
void ExcelSheet::checkCell(int row, int col, qsizetype textLength) {
  if (row >= kMaxRows) {
    throw rt::RuntimeError(
        5, QStringLiteral("The export has more rows than a worksheet can hold (%1)").arg(kMaxRows));
  }
  if (col >= kMaxColumns) {
    throw rt::RuntimeError(
        5, QStringLiteral("The export has more columns than a worksheet can hold (%1)")
               .arg(kMaxColumns));
  }
  if (textLength > kMaxTextLength) {
    throw rt::RuntimeError(5, QStringLiteral("A text of %1 characters is longer than a worksheet "
                                             "cell holds (%2), in row %3")
                                  .arg(textLength)
                                  .arg(kMaxTextLength)
                                  .arg(row + 1));
  }
}

// Columns skipped on the way get 0, which fittedWidth reports as nothing written.
void ExcelSheet::fit(int col, int length) {
  if (col >= widths_.size()) {
    widths_.resize(col + 1, 0);
  }
  widths_[col] = qMax(widths_[col], length);
}

} // namespace mod35ScheduledExports
