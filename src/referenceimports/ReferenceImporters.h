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
// Import type 10: inventory items with their stock ledger; the stock status
// of every item is worked out again at the end.
void ImportInventory(const ImportCall &call);
// Import type 13: package headers and one package line per record.
void ImportPackageCodes(const ImportCall &call);
// Import type 16.
void ImportServiceCodes(const ImportCall &call);

// The stock status of every item from its quantity and minimum, then code
// 2 for the items with an open purchase-order line, and the two statements
// in the open database's dialect.
void RecalculateInventoryStatus();
QString InventoryStatusSQL();
QString InventoryOnOrderStatusSQL();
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
