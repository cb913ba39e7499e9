#pragma once
// The importer of new repair orders (import type 0): every accepted record
// of the intermediate file becomes one new order with its lines, in one
// transaction of its own with the notices its status queues, so that a
// failure inside a record leaves nothing of it behind; once it is stored the
// order's status prints its forms.

#include "core/Variant.h"
#include "imports/ImportKinds.h"

#include <functional>

namespace mod35ImportNewRepairOrders {

constexpr int kImportType = 0;

void ImportNewRepairOrders(const ImportCall &call);

// What a saved order's status asks for. The form printing and the notices
// of the program unless a test installs its own; empty members restore them.
struct StatusActions {
  // (order, status number, the order has a billing customer of its own)
  std::function<void(qint32, const rt::Variant &, bool)> printForms;
  std::function<void(qint32)> queueNotices;
};
void SetStatusActions(StatusActions actions);

// Puts the importer and its field catalogue into the import run's table.
void RegisterImporter(importkinds::ImporterTable &table);

} // namespace mod35ImportNewRepairOrders
