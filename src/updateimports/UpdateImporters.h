#pragma once
// The importers that change existing documents, and their entry in the
// import kinds' table.

#include "imports/ImportKinds.h"

#include <optional>

namespace mod35Import {

// Import type 1.
void ImportRepairOrderUpdates(const ImportCall &call);
// Import type 24.
void ImportPurchaseOrderConfirmations(const ImportCall &call);
// Import type 2.
void ImportShippingUpdates(const ImportCall &call);
// Import type 25.
void ImportRepairOrderDetails(const ImportCall &call);

} // namespace mod35Import

namespace updateimports {

// The number of the existing document the record names in the field, 1
// to largest. None, with "Data Error: Record n of m: Field X: Invalid
// value" and no range warning, for a cell that is missing, holds no number
// or lies outside: such a record changes no other document in its place.
std::optional<qint32> ReadDocumentNumber(int field, qint32 largest);

// Puts the importers above into the table under their import types.
void RegisterImporters(importkinds::ImporterTable &table);

} // namespace updateimports
