#pragma once
// The pure rules of the inventory, package and service code importers: how
// an imported models text joins a stored models list, which stock-ledger
// rows a written item gives, and the words of the detail line types.

#include <QString>
#include <vector>

namespace referenceimports {

// The models list after an imported text: a text with a "|" anywhere
// replaces the list, one without appends to it. Each piece is trimmed and
// cut to 40 characters; a model already listed (whatever its case) is not
// added again. The list is cut to totalLength characters (a trailing "|"
// dropped) and, with two models or more, sorted ignoring case.
QString MergeModelsList(const QString &text, const QString &current, int totalLength);

// One stock-ledger row of an imported item: the quantity moved and its
// purchase price; a revaluation row takes the stock out at its old cost.
struct InventoryLedgerRow {
  double quantity = 0;
  double buyPrice = 0;
  bool revaluation = false;
  bool operator==(const InventoryLedgerRow &) const = default;
};

// The rows for an item written by an import: a new item starts with its
// stock; an existing item whose stock on hand changes its average cost
// leaves at the old cost and comes back whole at the new one; otherwise the
// quantity's change is posted, also a drop to zero, so that the ledger
// always adds up to the quantity on hand.
std::vector<InventoryLedgerRow> InventoryLedgerRows(bool newItem, double oldQuantity,
                                                    double oldAverage, double newQuantity,
                                                    double newAverage);

// The detail line type a type word names (spaces removed, upper case):
// 0 note, 1 parts, 2 labor, 3 shipping, 4 handling, 5 travel, 6 field;
// -1 for the empty word and a word that names none.
int DetailLineTypeOfWord(const QString &word);

} // namespace referenceimports
