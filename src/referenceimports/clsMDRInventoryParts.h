#pragma once
// The replacement chain of inventory parts: a part's Inventory row at a
// location may name the part that supersedes it (InvReplacement), which may
// be superseded in turn. The chain is followed within one location to the
// part that is actually stocked; a chain that comes back to a part it met
// (also a part replaced by itself) ends the walk with the part asked about.
// The steps of the last walk are kept as text with HTML bold markers.

#include <QString>

class clsMDRInventoryParts {
public:
  // The steps of the last walk, one per line (CR LF between them).
  QString FormattedInventoryPartReplacementChain() const;
  bool IsCircularReferenceInInventoryPartReplacementChain() const;
  // The part at the end of the chain that starts at PartNumber. A non-empty
  // FirstReplacement is taken as PartNumber's replacement without reading
  // PartNumber's row.
  QString GetReplacementInventoryPartNumber(qint32 Location, const QString &PartNumber,
                                            const QString &FirstReplacement);
  // PartNumber's InvReplacement at Location; empty without a row.
  QString GetInventoryPartReplacement(qint32 Location, const QString &PartNumber);

private:
  QString chain_;
  bool circular_ = false;
  QString visited_;
};

clsMDRInventoryParts &gInventoryParts();
