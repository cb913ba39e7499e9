#pragma once
// The importers of reference and master records that this folder holds, and
// their entry in the import kinds' table.

#include "imports/ImportKinds.h"

namespace mod35Import {

// The one-field lists (import types 4, 5 and 6).
void ImportAdvertisingMethods(const ImportCall &call);
void ImportApprovalMethods(const ImportCall &call);
void ImportConditions(const ImportCall &call);
// Import type 7.
void ImportCustomerContacts(const ImportCall &call);
// Import type 8, with its verification pass.
void ImportCustomers(const ImportCall &call);

} // namespace mod35Import

namespace referenceimports {

// Puts the importers above into the table under their import types.
void RegisterImporters(importkinds::ImporterTable &table);

} // namespace referenceimports
