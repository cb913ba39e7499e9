#pragma once
// The importers of new documents, and their entry in the import kinds'
// table.

#include "imports/ImportKinds.h"

namespace mod35Import {

// Import type 27.
void ImportNewSalesInvoices(const ImportCall &call);

} // namespace mod35Import

namespace documentimports {

// Puts the importers above into the table under their import types.
void RegisterImporters(importkinds::ImporterTable &table);

} // namespace documentimports
