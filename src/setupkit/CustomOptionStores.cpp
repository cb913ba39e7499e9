/*
 * Passes the panel's reads and writes straight on to the scheduler's functions, with the store's
 * key saying which report or export is meant. The two classes differ only in the set of functions
 * they call, and neither keeps a value of its own, so a change to one usually needs its twin in
 * the other.
 */
#include "setupkit/CustomOptionStores.h"

#include "app/mod35Scheduler.h"

namespace customoptions {

rt::Variant ReportCustomOptionStore::option(const QString &property, const rt::Variant &def) {
  return mod35Scheduler::GetReportOption(key_, property, def);
}

rt::Variant ReportCustomOptionStore::memo(const QString &property, const rt::Variant &def) {
  // Wrapped so that a memo read gives the same type as an option read.
  return rt::Variant(mod35Scheduler::GetReportMemo(key_, property, def));
}

void ReportCustomOptionStore::saveOption(const QString &property, const rt::Variant &value) {
  mod35Scheduler::SaveReportOption(key_, property, value);
}

void ReportCustomOptionStore::saveMemo(const QString &property, const QString &text) {
  mod35Scheduler::SaveReportMemo(key_, property, text);
}

rt::Variant ExportCustomOptionStore::option(const QString &property, const rt::Variant &def) {
  return mod35Scheduler::GetExportOption(key_, property, def);
}

rt::Variant ExportCustomOptionStore::memo(const QString &property, const rt::Variant &def) {
  return rt::Variant(mod35Scheduler::GetExportMemo(key_, property, def));
}

void ExportCustomOptionStore::saveOption(const QString &property, const rt::Variant &value) {
  mod35Scheduler::SaveExportOption(key_, property, value);
}

void ExportCustomOptionStore::saveMemo(const QString &property, const QString &text) {
  mod35Scheduler::SaveExportMemo(key_, property, text);
}

} // namespace customoptions
