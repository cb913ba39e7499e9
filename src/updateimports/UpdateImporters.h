#pragma once
// The importers that change existing documents, and their entry in the
// import kinds' table.

#include "imports/ImportKinds.h"

namespace mod35Import {

// Import type 24.
void ImportPurchaseOrderConfirmations(const ImportCall &call);
// Import type 2.
void ImportShippingUpdates(const ImportCall &call);
// Import type 25.
void ImportRepairOrderDetails(const ImportCall &call);

} // namespace mod35Import

namespace updateimports {

// Puts the importers above into the table under their import types.
void RegisterImporters(importkinds::ImporterTable &table);

} // namespace updateimports
