/*
 * Binds the four callbacks of an option store to the scheduler's functions for one export, import,
 * report or queue process. Each factory captures its key or type by value, so the returned store
 * stays valid after the call and can be copied. The variants for saving start from the plain store
 * and exchange the two writers, which leaves reading the same in both. apply() then plays a list
 * of writes into whichever store it is given, without knowing the table behind it.
 */
#include "setupkit/OptionAccess.h"

#include "app/mod35Scheduler.h"

namespace setupkit {

OptionAccess OptionAccess::forExport(int key) {
  // The braces fill the struct by position (get, getMemo, save, saveMemo), so the lambdas must
  // stay in the order the header declares.
  return {[key](const QString &k, const rt::Variant &d) {
            return mod35Scheduler::GetExportOption(key, k, d);
          },
          [key](const QString &k, const rt::Variant &d) {
            return mod35Scheduler::GetExportMemo(key, k, d);
          },
          [key](const QString &k, const rt::Variant &v) {
            mod35Scheduler::SaveExportOption(key, k, v);
          },
          [key](const QString &k, const QString &t) { mod35Scheduler::SaveExportMemo(key, k, t); }};
}

OptionAccess OptionAccess::forExportSave(int key) {
  OptionAccess a = forExport(key);
  // Both writers have to be exchanged. If one kept the plain Save function, its failure would not
  // raise, and the surrounding transaction could commit half a save.
  a.save = [key](const QString &k, const rt::Variant &v) {
    mod35Scheduler::WriteExportOption(key, k, v);
  };
  a.saveMemo = [key](const QString &k, const QString &t) {
    mod35Scheduler::WriteExportMemo(key, k, t);
  };
  return a;
}

OptionAccess OptionAccess::forImport(int key) {
  return {[key](const QString &k, const rt::Variant &d) {
            return mod35Scheduler::GetImportOption(key, k, d);
          },
          [key](const QString &k, const rt::Variant &d) {
            return mod35Scheduler::GetImportMemo(key, k, d);
          },
          [key](const QString &k, const rt::Variant &v) {
            mod35Scheduler::SaveImportOption(key, k, v);
          },
          [key](const QString &k, const QString &t) { mod35Scheduler::SaveImportMemo(key, k, t); }};
}

OptionAccess OptionAccess::forImportSave(int key) {
  OptionAccess a = forImport(key);
  a.save = [key](const QString &k, const rt::Variant &v) {
    mod35Scheduler::WriteImportOption(key, k, v);
  };
  a.saveMemo = [key](const QString &k, const QString &t) {
    mod35Scheduler::WriteImportMemo(key, k, t);
  };
  return a;
}

OptionAccess OptionAccess::forReport(int key) {
  return {[key](const QString &k, const rt::Variant &d) {
            return mod35Scheduler::GetReportOption(key, k, d);
          },
          [key](const QString &k, const rt::Variant &d) {
            return mod35Scheduler::GetReportMemo(key, k, d);
          },
          [key](const QString &k, const rt::Variant &v) {
            mod35Scheduler::SaveReportOption(key, k, v);
          },
          [key](const QString &k, const QString &t) { mod35Scheduler::SaveReportMemo(key, k, t); }};
}

OptionAccess OptionAccess::forReportSave(int key) {
  OptionAccess a = forReport(key);
  a.save = [key](const QString &k, const rt::Variant &v) {
    mod35Scheduler::WriteReportOption(key, k, v);
  };
  a.saveMemo = [key](const QString &k, const QString &t) {
    mod35Scheduler::WriteReportMemo(key, k, t);
  };
  return a;
}

OptionAccess OptionAccess::forQueueProcess(int type) {
  // The captured number is a process type and not a row key, so everything of one type shares one
  // set of options.
  return {[type](const QString &k, const rt::Variant &d) {
            return mod35Scheduler::GetQueueProcessOption(type, k, d);
          },
          [type](const QString &k, const rt::Variant &d) {
            return mod35Scheduler::GetQueueProcessMemo(type, k, d);
          },
          [type](const QString &k, const rt::Variant &v) {
            mod35Scheduler::SaveQueueProcessOption(type, k, v);
          },
          [type](const QString &k, const QString &t) {
            mod35Scheduler::SaveQueueProcessMemo(type, k, t);
          }};
}

OptionAccess OptionAccess::forQueueProcessSave(int type) {
  OptionAccess a = forQueueProcess(type);
  a.save = [type](const QString &k, const rt::Variant &v) {
    mod35Scheduler::WriteQueueProcessOption(type, k, v);
  };
  a.saveMemo = [type](const QString &k, const QString &t) {
    mod35Scheduler::WriteQueueProcessMemo(type, k, t);
  };
  return a;
}

// Writes run in list order and nothing is caught here. When a writer raises, earlier entries have
// already gone to the store and later ones are not tried, so undoing them is up to a transaction
// around the call. A key listed twice is written twice.
void apply(const OptionAccess &store, const QList<OptionWrite> &writes) {
  for (const OptionWrite &w : writes) {
    if (w.memo) {
      store.saveMemo(w.key, rt::TextOf(w.value));
    } else {
      store.save(w.key, w.value);
    }
  }
}

} // namespace setupkit
