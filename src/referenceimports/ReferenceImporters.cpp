/*
 * Fills the import kinds' table so that an import type number leads to the function that imports
 * that kind of record. Every entry has a null first member and an importer taking an ImportCall as
 * its second. The importers themselves are declared in the header, and nothing runs here beyond
 * the registration.
 */
#include "referenceimports/ReferenceImporters.h"

namespace referenceimports {

// The numbers must stay paired with their functions. All the importers share one signature, so a
// swapped pair would still compile and would send one kind's records through another kind's
// importer. Types 3 to 23 are each entered once, though not in numeric order.
void RegisterImporters(importkinds::ImporterTable &table) {
  // The run loads each kind's catalogue itself (no loader of our own).
  table.registerImporter(3, {nullptr, mod35Import::ImportInvoicePayments});
  table.registerImporter(4, {nullptr, mod35Import::ImportAdvertisingMethods});
  table.registerImporter(5, {nullptr, mod35Import::ImportApprovalMethods});
  table.registerImporter(6, {nullptr, mod35Import::ImportConditions});
  table.registerImporter(7, {nullptr, mod35Import::ImportCustomerContacts});
  table.registerImporter(8, {nullptr, mod35Import::ImportCustomers});
  table.registerImporter(9, {nullptr, mod35Import::ImportFaultCodes});
  table.registerImporter(11, {nullptr, mod35Import::ImportInventorySerialNumbers});
  table.registerImporter(12, {nullptr, mod35Import::ImportMakesAndModels});
  table.registerImporter(14, {nullptr, mod35Import::ImportRepairSteps});
  table.registerImporter(15, {nullptr, mod35Import::ImportSerialNumberNotices});
  table.registerImporter(17, {nullptr, mod35Import::ImportShippingMethods});
  table.registerImporter(18, {nullptr, mod35Import::ImportStandardNotes});
  table.registerImporter(19, {nullptr, mod35Import::ImportTechnicians});
  table.registerImporter(20, {nullptr, mod35Import::ImportVendorContacts});
  table.registerImporter(23, {nullptr, mod35Import::ImportWarrantyPlans});
  table.registerImporter(10, {nullptr, mod35Import::ImportInventory});
  table.registerImporter(13, {nullptr, mod35Import::ImportPackageCodes});
  table.registerImporter(16, {nullptr, mod35Import::ImportServiceCodes});
  table.registerImporter(21, {nullptr, mod35Import::ImportVendors});
  table.registerImporter(22, {nullptr, mod35Import::ImportWarrantyCards});
}

} // namespace referenceimports
