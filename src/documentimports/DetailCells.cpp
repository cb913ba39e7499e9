/*
 * Turns the text of an imported detail cell into a document line. The whole text is first looked
 * up as an inventory part; only if no row is found are its words tried as service codes. Queries
 * run through the caller's lookUp function, and the first row of each result is used. Package
 * cells are recognised by a separate function that ClassifyDetailCell does not call.
 */
#include "documentimports/DetailCells.h"

#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "database/mod35General.h"
#include "documentimports/DocumentCalculations.h"

#include <optional>

namespace mod35Import {

using documentcalc::operator+;

namespace {

QString quoted(const QString &text) {
  return QLatin1Char('\'') + mod35General::QuoteSQLText(text) + QLatin1Char('\'');
}

// Words without a matching code are skipped. Charges add up, so codes at 10 and 5 give a price of
// 15, and descriptions are joined, but the line type is that of the last code found.
DetailCellLine serviceCodes(const QString &cell, const QString &group,
                            const std::function<ado::Recordset(const QString &)> &lookUp) {
  QString description;
  documentcalc::Money charge{};
  std::optional<qint32> lineType;
  for (const QString &word : cell.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    ado::Recordset code =
        lookUp(QStringLiteral("SELECT ServType,ServDesc,ServCharge FROM ServiceCodes") +
               gNoLockHint + QStringLiteral(" WHERE (ServCode=") + quoted(word) +
               QStringLiteral(") AND ((ServCodeGroup=") + quoted(group) +
               QStringLiteral(") OR (ServCodeGroup='')) ORDER BY ServCodeGroup DESC"));
    // The descending order puts the given group's row ahead of the one with an empty group, which
    // thus serves as the fallback.
    if (code.Eof()) {
      continue;
    }
    lineType = rt::CLng(code.value(QStringLiteral("ServType")));
    description += rt::TextOf(code.value(QStringLiteral("ServDesc"))) + QLatin1Char(' ');
    charge = charge + rt::CCur(code.value(QStringLiteral("ServCharge")));
  }
  DetailCellLine line;
  line.partNo = cell;
  line.quantity = rt::Variant(1);
  if (lineType) {
    line.lineType = *lineType;
    line.description = rt::Trim(description.left(120));
    line.price = rt::Variant(charge);
  } else {
    line.price = rt::Variant(documentcalc::Money{});
  }
  return line;
}

} // namespace

std::optional<QString> DetailCellPackage(const QString &cell) {
  if (cell.startsWith(QLatin1Char('*')) || cell.startsWith(QLatin1Char('%'))) {
    // A lone "*" gives an empty string, which still differs from the nullopt of an ordinary cell.
    return cell.mid(1);
  }
  return std::nullopt;
}

DetailCellLine ClassifyDetailCell(const QString &cell, int markupLevel,
                                  const QString &serviceCodeGroup,
                                  const std::function<ado::Recordset(const QString &)> &lookUp) {
  ado::Recordset part = lookUp(InventoryLineSQL(cell, markupLevel));
  if (part.Eof()) {
    return serviceCodes(cell, serviceCodeGroup, lookUp);
  }
  const qint32 found = rt::CLng(part.value(QStringLiteral("InvLocation")));
  qint32 location = (found == gInventoryLocationKey && gMultiLocation && !gLimitToInventoryLocation)
                        ? gInventoryLocationKey
                        : 0;
  if (location != found) {
    // A line booked where the part has no stock row would sell without
    // taking the part out of stock: it goes to the location it was found at.
    ado::Recordset there = lookUp(QStringLiteral("SELECT InvLocation FROM Inventory") +
                                  gNoLockHint + QStringLiteral(" WHERE (InvPartNo=") +
                                  quoted(cell) + QStringLiteral(") AND (InvLocation=") +
                                  QString::number(location) + QLatin1Char(')'));
    // For example, a part found at location 2 while the own location is 5 is tried at 0 first, and
    // keeps 2 if it has no row there.
    if (there.Eof()) {
      location = found;
    }
  }
  float quantity = rt::CSng(part.value(QStringLiteral("InvPickQuantity")));
  // A pick quantity of zero counts as one piece.
  if (quantity == 0) {
    quantity = 1;
  }
  DetailCellLine line;
  line.partNo = cell;
  line.location = location;
  line.lineType = 1;
  line.description = rt::TextOf(part.value(QStringLiteral("InvItemDesc")));
  line.quantity = rt::Variant(quantity);
  line.price = part.value(QStringLiteral("InvSellPrice"));
  return line;
}

} // namespace mod35Import
