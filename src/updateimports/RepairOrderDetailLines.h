#pragma once
// The line steps of the repair-order details import that work on the
// working copy (RepairOrderWorkingCopy.h).

#include <QString>

#include <optional>

namespace updateimports {

// The values one record gives for a detail line. A value the record does
// not supply is empty (no optional value, an empty text): a real value such
// as a return quantity of -1 is never mistaken for "not given".
struct RepairOrderLineValues {
  QString code;
  int lineType = -1; // -1: no line type given
  QString description;
  std::optional<double> quantity;
  std::optional<double> price;
  // The repair-step values, used only when the shop keeps them on lines.
  bool stepFields = false;
  QString stepDescription;
  QString technician;
  std::optional<double> stepDate; // a date value
  std::optional<double> hours;
};

// Replaces the values of the working copy's first line (ROSort order) with
// the code and line type (or of line type -1): each supplied value changes
// the line, the others keep theirs. Code, line type and location never
// change. False when the copy has no such line.
bool ReplaceRepairOrderDetailLine(qint32 orderNo, const RepairOrderLineValues &values);

// Adds the lines of the package the record's code names ("*" or "%" and the
// package code) to the working copy, placing its part lines as new
// documents do. False, with a data error for a code that names no
// package, when there is nothing to add: the record is to be refused.
bool InsertRepairOrderPackage(qint32 orderNo, const QString &code);

} // namespace updateimports
