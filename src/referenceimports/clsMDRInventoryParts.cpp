/*
 * Follows replacements from part to part, one Inventory row at a time, and notes each step as
 * text. A walk resets the chain text, the circular flag and the list of visited parts, so the
 * first two describe the latest walk and have to be read before the next one starts.
 * gInventoryParts() hands out one shared instance, so its callers share that state as well.
 */
#include "referenceimports/clsMDRInventoryParts.h"

#include "core/Variant.h"
#include "core/clsStrings.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "database/clsSQL.h"

namespace {

const QChar kTab(9);

QString stepLine(const QString &from, const QString &to) {
  return QStringLiteral("Inventory part number <b>") + from +
         QStringLiteral("</b> was replaced with inventory part number <b>") + to +
         QStringLiteral("</b>");
}

QString visitedEntry(const QString &part) {
  return rt::UCase(part) + kTab;
}

} // namespace

QString clsMDRInventoryParts::FormattedInventoryPartReplacementChain() const {
  return gStrings().TrimCRLF(rt::Variant(chain_));
}

bool clsMDRInventoryParts::IsCircularReferenceInInventoryPartReplacementChain() const {
  return circular_;
}

QString clsMDRInventoryParts::GetInventoryPartReplacement(qint32 Location,
                                                          const QString &PartNumber) {
  ado::Recordset rs = gShopReadConnection.OpenReadOnly(
      QStringLiteral("SELECT InvReplacement FROM Inventory ") + gNoLockHint +
      QStringLiteral("WHERE (InvPartNo='") + gSQL().FormatText(rt::Variant(PartNumber)) +
      QStringLiteral("') AND (InvLocation=") + QString::number(Location) + QLatin1Char(')'));
  return rs.Eof() ? QString() : rt::TextOf(rs.value(0));
}

QString clsMDRInventoryParts::GetReplacementInventoryPartNumber(qint32 Location,
                                                                const QString &PartNumber,
                                                                const QString &FirstReplacement) {
  QString current;
  if (FirstReplacement.isEmpty()) {
    chain_.clear();
    circular_ = false;
    // Entries are upper case with a tab on both sides, so the search ignores case and matches
    // whole part numbers: "A1" is not found inside "BA1".
    visited_ = kTab + visitedEntry(PartNumber);
    current = PartNumber;
  } else {
    chain_ = stepLine(PartNumber, FirstReplacement);
    // A part given as its own replacement ends here, before any row is read.
    if (rt::UCase(PartNumber) == rt::UCase(FirstReplacement)) {
      circular_ = true;
      return FirstReplacement;
    }
    circular_ = false;
    visited_ = kTab + visitedEntry(PartNumber) + visitedEntry(FirstReplacement);
    current = FirstReplacement;
  }
  // Every step reads one row; the walk ends at a part without replacement
  // or at the first part number met twice, so it needs no step limit.
  for (;;) {
    const QString next = GetInventoryPartReplacement(Location, current);
    if (next.isEmpty()) {
      return current;
    }
    // The step is noted before the circle check, so the text also shows the step that closes the
    // circle.
    chain_ += QStringLiteral("\r\n") + stepLine(current, next);
    if (visited_.contains(kTab + visitedEntry(next))) {
      circular_ = true;
      return PartNumber;
    }
    visited_ += visitedEntry(next);
    current = next;
  }
}

clsMDRInventoryParts &gInventoryParts() {
  static clsMDRInventoryParts instance;
  return instance;
}
