#pragma once
// The detail cells of a new document's record (a new repair order's or a
// new sales invoice's "Detail Field" cells): what line each of them gives.
// A cell that begins with "*" or "%" names a package, which its importer
// expands; any other cell is an inventory part, else one or more service
// codes separated by spaces, else a line of type Field that keeps the text.

#include "core/Variant.h"
#include "database/Ado.h"

#include <QString>
#include <functional>
#include <optional>

namespace mod35Import {

// The line a cell gives, as its importer stores it.
struct DetailCellLine {
  QString partNo;
  qint32 location = -1;
  qint32 lineType = 6;
  QString description;
  rt::Variant quantity;
  rt::Variant price;
};

// The package code of a package cell (the text after its marker), or
// nothing for another cell.
std::optional<QString> DetailCellPackage(const QString &cell);

// Classifies a cell that names no package. `lookUp` runs one look-up (the
// importer's connection and last SQL). A part is priced at the markup
// level's selling price (0 to 4) and booked at the user's inventory
// location when the shop has several and the user is not held to one, else
// at location 0; where the part has no item at that location, at the
// location of the item found, so that the line is taken out of the stock
// it was priced from.
DetailCellLine ClassifyDetailCell(const QString &cell, int markupLevel,
                                  const QString &serviceCodeGroup,
                                  const std::function<ado::Recordset(const QString &)> &lookUp);

} // namespace mod35Import
