#pragma once
// The option store of the process a setup dialog edits, whatever table it
// lives in: an export, import or report by its key, or a single-instance
// process (message queues, purchase orders, web site) by its type. The
// schedule editor and the other shared pages read and write through it and
// never name a table.
#include "core/Variant.h"

#include <QString>
#include <functional>

namespace setupkit {

struct OptionAccess {
  // The stored text, or the default unchanged when there is no row.
  std::function<rt::Variant(const QString &key, const rt::Variant &def)> get;
  std::function<QString(const QString &key, const rt::Variant &def)> getMemo;
  std::function<void(const QString &key, const rt::Variant &value)> save;
  std::function<void(const QString &key, const QString &text)> saveMemo;

  static OptionAccess forExport(int expKey);
  // An export's store for a save inside one transaction: a failing write
  // raises (ado::Error) instead of asking, so that the save is undone whole.
  static OptionAccess forExportSave(int expKey);
  static OptionAccess forImport(int impKey);
  // The same for an import's save and a report's.
  static OptionAccess forImportSave(int impKey);
  static OptionAccess forReport(int rptKey);
  static OptionAccess forReportSave(int rptKey);
  // Single-instance processes: "Sched" + the type's prefix + the key.
  static OptionAccess forQueueProcess(int processType);
  // The same for a save inside one transaction (raised as above).
  static OptionAccess forQueueProcessSave(int processType);
};

// One value a save writes, in the order of the list it stands in.
struct OptionWrite {
  QString key;
  rt::Variant value;
  bool memo = false;
};

void apply(const OptionAccess &store, const QList<OptionWrite> &writes);

} // namespace setupkit
