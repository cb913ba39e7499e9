#pragma once
// The importers of reference and master records that this folder holds, and
// their entry in the import kinds' table.

#include "imports/ImportKinds.h"

#include <optional>

namespace mod35Import {

// Import type 3: payments against existing invoices and credit notes.
void ImportInvoicePayments(const ImportCall &call);

// The one-field lists (import types 4, 5 and 6).
void ImportAdvertisingMethods(const ImportCall &call);
void ImportApprovalMethods(const ImportCall &call);
void ImportConditions(const ImportCall &call);
// Import type 7.
void ImportCustomerContacts(const ImportCall &call);
// Import type 8, with its verification pass.
void ImportCustomers(const ImportCall &call);
// Import type 21: vendors and their web-access rows.
void ImportVendors(const ImportCall &call);
// Import type 22.
void ImportWarrantyCards(const ImportCall &call);

} // namespace mod35Import

namespace referenceimports {

// The days a warranty period code lasts (codes 0 to 19); none for lifetime,
// the system default or any other code.
std::optional<int> WarrantyPeriodDays(int code);

// Puts the importers above into the table under their import types.
void RegisterImporters(importkinds::ImporterTable &table);

} // namespace referenceimports
