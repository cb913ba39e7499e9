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
// The small pick lists: import types 9, 14, 17, 18 and 23.
void ImportFaultCodes(const ImportCall &call);
void ImportRepairSteps(const ImportCall &call);
void ImportShippingMethods(const ImportCall &call);
void ImportStandardNotes(const ImportCall &call);
void ImportWarrantyPlans(const ImportCall &call);
// Import type 11: serial numbers added to existing inventory items.
void ImportInventorySerialNumbers(const ImportCall &call);
// Import type 12.
void ImportMakesAndModels(const ImportCall &call);
// Import type 15.
void ImportSerialNumberNotices(const ImportCall &call);
// Import type 19.
void ImportTechnicians(const ImportCall &call);
// Import type 20: the contact persons of existing vendors.
void ImportVendorContacts(const ImportCall &call);

} // namespace mod35Import

namespace referenceimports {

// Puts the importers above into the table under their import types.
void RegisterImporters(importkinds::ImporterTable &table);

} // namespace referenceimports
