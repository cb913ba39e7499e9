#pragma once
// The line steps of the repair-order details import that work on the
// working copy (RepairOrderWorkingCopy.h).

#include "database/Ado.h"

#include <QString>

#include <optional>

namespace updateimports {

// The values one record gives for a detail line. A value the record does
// not supply is empty (no optional value, an empty text): a real value such
// as a return quantity of -1 is never mistaken for "not given".
struct RepairOrderLineValues {
  QString code;
  int lineType = -1; // -1: no line type given
  // A part line's inventory location: -1 not given, 0 the shared stock,
  // else the CoKey of a business location.
  qint32 location = -1;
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

// The markup level (0 to 4) of the order's billing customer, which picks
// the sell price column of its part lines: 0 for an account that does not
// exist, none for a level that names no price column (the record is to be
// refused).
std::optional<int> RepairOrderMarkupLevel(const ado::Recordset &order);

// Adds the inventory part the code names to the working copy, after its
// replacement chain at the location it was found, priced at the markup
// level (or by the shop's own repair-part price), with the part's pick
// quantity and description for values not given. False when inventory does
// not hold the part, or its last replacement where the part was found:
// the record is to be cancelled.
bool InsertRepairOrderPart(qint32 orderNo, const ado::Recordset &order, int markupLevel,
                           RepairOrderLineValues values);

// A service code as the order's customer has it: the code of the
// customer's service-code group before the common one; none when the code
// has neither.
struct RepairOrderServiceCodeRow {
  int lineType = 0;
  QString description;
  double charge = 0;
};
std::optional<RepairOrderServiceCodeRow> FindRepairOrderServiceCode(const ado::Recordset &order,
                                                                    const QString &code);

// Adds a service-code line: the code in the service-code group of the
// order's customer (or the common one) gives the line type, description and
// price the record leaves out; a code that is no service code still adds a
// line of the record's type (a note when it gives none), quantity and price
// 0 when not given. Notes and field lines carry no price.
void InsertRepairOrderServiceCode(qint32 orderNo, const ado::Recordset &order,
                                  RepairOrderLineValues values);

} // namespace updateimports
