#include "documentimports/DocumentImporters.h"

namespace documentimports {

void RegisterImporters(importkinds::ImporterTable &table) {
  // The run loads each kind's catalogue itself.
  table.registerImporter(27, {nullptr, mod35Import::ImportNewSalesInvoices});
}

} // namespace documentimports
