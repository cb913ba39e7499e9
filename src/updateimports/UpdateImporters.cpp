#include "updateimports/UpdateImporters.h"

namespace updateimports {

void RegisterImporters(importkinds::ImporterTable &table) {
  // The run loads each kind's catalogue itself.
  table.registerImporter(24, {nullptr, mod35Import::ImportPurchaseOrderConfirmations});
  table.registerImporter(2, {nullptr, mod35Import::ImportShippingUpdates});
  table.registerImporter(25, {nullptr, mod35Import::ImportRepairOrderDetails});
}

} // namespace updateimports
