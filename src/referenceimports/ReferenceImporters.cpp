#include "referenceimports/ReferenceImporters.h"

namespace referenceimports {

void RegisterImporters(importkinds::ImporterTable &table) {
  // The run loads each kind's catalogue itself (no loader of our own).
  table.registerImporter(4, {nullptr, mod35Import::ImportAdvertisingMethods});
  table.registerImporter(5, {nullptr, mod35Import::ImportApprovalMethods});
  table.registerImporter(6, {nullptr, mod35Import::ImportConditions});
  table.registerImporter(7, {nullptr, mod35Import::ImportCustomerContacts});
  table.registerImporter(8, {nullptr, mod35Import::ImportCustomers});
}

} // namespace referenceimports
