#include "documentimports/mod35ImportNewRepairOrders.h"

#include "app/AppGlobals.h"
#include "app/mod35Scheduler.h"
#include "database/ShopGlobals.h"
#include "documentimports/NewRepairOrderBuild.h"
#include "imports/ImportIntermediateFile.h"
#include "imports/mod35ScheduledImports.h"
#include "messaging/mod35PrintFormsNotices.h"
#include "printing/mod35PrintForms.h"

#include <QCoreApplication>

namespace mod35ImportNewRepairOrders {

using namespace newrepairorders;

namespace {

StatusActions &actions() {
  static StatusActions a;
  return a;
}

RecordFactory &factory() {
  static RecordFactory f;
  return f;
}

void yieldNow() {
  QCoreApplication::processEvents();
}

void writeLog(const QString &text, int level) {
  mod35Scheduler::WriteProcessLog(text, level, -1, 0, 0, QString());
}

// The lines a record writes while its transaction is open are kept back
// and written once it has ended, so that a record undone by a failure still
// leaves its warnings in the log.
class RecordLog {
public:
  void add(const QString &text, int level) {
    if (holding_) {
      held_.append({text, level});
    } else {
      writeLog(text, level);
    }
  }
  void hold() { holding_ = true; }
  void release() {
    holding_ = false;
    const auto lines = std::exchange(held_, {});
    for (const auto &l : lines) {
      writeLog(l.first, l.second);
    }
  }

private:
  bool holding_ = false;
  QList<std::pair<QString, int>> held_;
};

void printForms(qint32 order, const rt::Variant &status, bool billing) {
  if (actions().printForms) {
    actions().printForms(order, status, billing);
  } else {
    mod35PrintForms::PrintFormsForStatus(order, status, mod35PrintForms::scaImport, billing,
                                         QString());
  }
}

void queueNotices(qint32 order) {
  if (actions().queueNotices) {
    actions().queueNotices(order);
  } else {
    mod35PrintForms::QueueStatusNotices(order, mod35PrintForms::scaImport, 0);
  }
}

void closeQuietly(ado::Recordset &rs) {
  try {
    if (rs.IsOpen()) {
      if (rs.EditMode() != 0) {
        rs.CancelUpdate();
      }
      rs.Close();
    }
  } catch (const std::exception &) {
  }
}

// Builds one accepted record's order inside its own transaction; the
// refusal line when the record is refused on the way.
Refusal buildOrder(NewRepairOrderRun &run, NewRepairOrderBuild &b, NewRepairOrderRecord &r,
                   RecordLog &log) {
  log.hold();
  gShopConnection.BeginWriteTrans();
  try {
    if (Refusal refused = CreateOrderRow(run, b, r)) {
      gShopConnection.RollbackTrans();
      log.release();
      return refused;
    }
    ApplyNewOrderDefaults(run, b);
    ApplyInitialStatus(run, b);
    ApplyCustomer(run, b, r);
    ApplyContactAndAddress(run, b, r);
    ApplyMakeAndModel(run, b, r);
    b.order.Update();
    b.order.Close();
    b.details.Close();
    gShopConnection.CommitTrans();
  } catch (...) {
    closeQuietly(b.order);
    closeQuietly(b.details);
    try {
      if (gShopConnection.InTransaction()) {
        gShopConnection.RollbackTrans();
      }
    } catch (const std::exception &) {
    }
    // The order was never kept.
    --run.added;
    log.release();
    throw;
  }
  log.release();
  return std::nullopt;
}

} // namespace

void SetStatusActions(StatusActions a) {
  actions() = std::move(a);
}

void SetRecordFactory(RecordFactory f) {
  factory() = std::move(f);
}

void ImportNewRepairOrders(const ImportCall &call) {
  RecordLog log;
  writeLog(QStringLiteral("Beginning New Repair Orders import"), 2);
  NewRepairOrderRun run;
  run.duplicateSearch = call.importMode == 2 || call.importMode == 3;
  run.updateRecordChanged = call.updateRecordChanged;
  run.log = [&log](const QString &text, int level) { log.add(text, level); };
  run.noteSQL = [](const QString &sql) { mod35ScheduledImports::SetLastSQL(sql); };

  int m = int(importfile::CountLines(call.intermediateFile));
  importfile::Reader file;
  if (!file.open(call.intermediateFile)) {
    throw rt::RuntimeError(53, QStringLiteral("File not found"));
  }
  if (m > 0 && call.firstRow) {
    file.nextLine();
    --m;
  }
  run.options = ReadNewRepairOrderOptions();

  int n = 0;
  while (!file.atEnd()) {
    const QString line = file.nextLine();
    const QStringList fields = line.split(importfile::kFieldSeparator);
    ++n;
    std::unique_ptr<NewRepairOrderRecord> record = factory()(fields, call.fieldMap, n, m);
    if (line.isEmpty()) {
      ++run.skipped;
      log.add(RefusalLine(*record, QStringLiteral(": Blank row")), 2);
    } else {
      NewRepairOrderBuild b;
      Refusal refused = CheckRecord(run, b, *record);
      if (!refused) {
        refused = buildOrder(run, b, *record, log);
      }
      if (refused) {
        ++run.skipped;
        log.add(RefusalLine(*record, *refused), 2);
      } else {
        printForms(b.orderNumber, rt::Variant(b.keptStatus),
                   b.customerNumber != b.billingNumber && b.billingNumber != 0);
        queueNotices(b.orderNumber);
      }
    }
    gProgressCaption =
        mod35ScheduledImports::DataSourceLabel() + QStringLiteral("Importing Record");
    mod35Scheduler::ShowProcessProgress(n, m, false);
    yieldNow();
  }
  file.close();
  writeLog(CompletionLine(run.added, run.skipped), 1);
}

void RegisterImporter(importkinds::ImporterTable &table) {
  importkinds::Importer importer;
  importer.import = ImportNewRepairOrders;
  table.registerImporter(kImportType, std::move(importer));
}

} // namespace mod35ImportNewRepairOrders
