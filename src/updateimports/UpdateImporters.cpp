/*
 * Checks the document numbers that records name, and ties import types 1, 2, 24 and 25 to the
 * functions that handle them.
 */
#include "updateimports/UpdateImporters.h"

#include "imports/mod35Import.h"

namespace updateimports {

std::optional<qint32> ReadDocumentNumber(int field, qint32 largest) {
  using namespace mod35Import;
  // The wide bounds leave the range check to the next test. A field that is not supplied counts as
  // 0 and so fails it.
  const double read = ImportFieldSupplied(field) ? ReadImportNumber(field, -1e15, 1e15, 0, 0) : 0;
  if (read < 1 || read > largest) {
    ImportDataError(QStringLiteral(": Field ") + ImportFieldName(field) +
                    QStringLiteral(": Invalid value"));
    return std::nullopt;
  }
  return qint32(read);
}

void RegisterImporters(importkinds::ImporterTable &table) {
  // The run loads each kind's catalogue itself.
  table.registerImporter(1, {nullptr, mod35Import::ImportRepairOrderUpdates});
  table.registerImporter(24, {nullptr, mod35Import::ImportPurchaseOrderConfirmations});
  table.registerImporter(2, {nullptr, mod35Import::ImportShippingUpdates});
  table.registerImporter(25, {nullptr, mod35Import::ImportRepairOrderDetails});
}

} // namespace updateimports
