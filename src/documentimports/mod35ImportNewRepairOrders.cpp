#include "documentimports/mod35ImportNewRepairOrders.h"

#include "app/AppGlobals.h"
#include "app/mod35Scheduler.h"
#include "database/ShopGlobals.h"
#include "documentimports/NewRepairOrderBuild.h"
#include "imports/mod35Import.h"
#include "messaging/mod35PrintFormsNotices.h"
#include "printing/mod35PrintForms.h"
#include "referenceimports/PackageExpansion.h"
#include "referenceimports/ReferenceImportFrame.h"

#include <QCoreApplication>
#include <exception>

namespace mod35ImportNewRepairOrders {

using namespace newrepairorders;

namespace {

StatusActions &actions() {
  static StatusActions a;
  return a;
}

void yieldNow() {
  QCoreApplication::processEvents();
}

void writeLog(const QString &text, int level) {
  mod35Scheduler::WriteProcessLog(text, level, -1, 0, 0, QString());
}

// The record of the import run's context, read through the import's
// field readers.
class ImportRecord : public NewRepairOrderRecord {
public:
  bool isMapped(int field) const override { return mod35Import::ImportFieldSupplied(field); }
  QString readText(int field, int maxLength, const QString &def) override {
    return mod35Import::ReadImportText(field, maxLength, def);
  }
  double readNumber(int field, double minimum, double maximum, int decimals, double def) override {
    return mod35Import::ReadImportNumber(field, minimum, maximum, decimals, def);
  }
  bool readBoolean(int field, bool def) override {
    return mod35Import::ReadImportBoolean(field, def);
  }
  rt::Variant readDate(int field, const rt::Variant &def) override {
    return mod35Import::ReadImportDate(field, def);
  }
  qint32 readCustomerNumber(int field) override {
    return mod35Import::ReadImportCustomerNumber(field);
  }
  std::optional<qint32> readKeyNumber(int field, qint32 minimum, qint32 maximum,
                                      qint32 def) override {
    return mod35Import::ReadImportKeyNumber(field, minimum, maximum, def);
  }
  QString caption(int field) const override { return mod35Import::ImportFieldName(field); }
  int recordNumber() const override { return mod35Import::gImportRecordNumber; }
  int recordTotal() const override { return mod35Import::gImportRecordCount; }
};

// A record's transaction also holds the log lines written meanwhile (the
// log shares the shop connection): they are taken out before a rollback
// and written again after it, so that a record undone by a failure still
// leaves its warnings in the log.
class RecordLogLines {
public:
  RecordLogLines() {
    ado::Recordset rs =
        gShopConnection.OpenReadOnly(QStringLiteral("SELECT MAX(LogKey) FROM VavarazoRozezuvLog"));
    last_ = rs.Eof() || rs.value(0).isNull() ? 0 : rt::CLng(rs.value(0));
  }
  void keep() {
    ado::Recordset rs =
        gShopConnection.OpenReadOnly(QStringLiteral("SELECT ") + kColumns +
                                     QStringLiteral(" FROM VavarazoRozezuvLog WHERE LogKey>") +
                                     QString::number(last_) + QStringLiteral(" ORDER BY LogKey"));
    for (; !rs.Eof(); rs.MoveNext()) {
      QList<rt::Variant> row;
      for (int i = 0; i < rs.FieldCount(); ++i) {
        row.append(rs.value(i));
      }
      rows_.append(row);
    }
  }
  void writeAgain() {
    if (rows_.isEmpty()) {
      return;
    }
    ado::Recordset rs =
        gShopConnection.OpenKeyset(QStringLiteral("SELECT ") + kColumns +
                                   QStringLiteral(" FROM VavarazoRozezuvLog WHERE LogKey=-1"));
    for (const QList<rt::Variant> &row : std::as_const(rows_)) {
      rs.AddNew();
      for (int i = 0; i < row.size(); ++i) {
        rs.setValue(i, row[i]);
      }
      rs.Update();
    }
    rs.Close();
  }

  // Takes the lines out when the record's work is left by an error, before
  // the transaction made earlier is undone.
  class KeptOnFailure {
  public:
    explicit KeptOnFailure(RecordLogLines &lines)
        : lines_(lines), errors_(std::uncaught_exceptions()) {}
    ~KeptOnFailure() {
      if (std::uncaught_exceptions() > errors_) {
        try {
          lines_.keep();
        } catch (const std::exception &) {
        }
      }
    }
    KeptOnFailure(const KeptOnFailure &) = delete;
    KeptOnFailure &operator=(const KeptOnFailure &) = delete;

  private:
    RecordLogLines &lines_;
    int errors_;
  };

private:
  static inline const QString kColumns =
      QStringLiteral("LogIUQID,LogDateTime,LogErrType,LogErrNo,LogMessage,LogDetails");
  qint32 last_ = 0;
  QList<QList<rt::Variant>> rows_;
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

// Builds one accepted record's order inside the record's transaction: the
// order, its lines, attachments, stock and the notices its status queues
// (rows of the shop's message queues) are kept together or not at all, so
// that a cut before the commit leaves neither and a resumed run queues
// none twice.
Refusal buildOrder(NewRepairOrderRun &run, NewRepairOrderBuild &b, NewRepairOrderRecord &r) {
  RecordLogLines lines;
  Refusal refused;
  try {
    referenceimports::ImportRecordTransaction transaction;
    RecordLogLines::KeptOnFailure kept(lines);
    if (Refusal taken = CreateOrderRow(run, b, r)) {
      return taken;
    }
    ApplyNewOrderDefaults(run, b);
    ApplyInitialStatus(run, b);
    ApplyCustomer(run, b, r);
    ApplyContactAndAddress(run, b, r);
    ApplyMakeAndModel(run, b, r);
    ApplySerialHistory(run, b);
    ApplyUnitAndWarranty(run, b, r);
    ApplyBillingAndProblem(run, b, r);
    AddDetailLines(run, b, r);
    ApplySubcontractAndDates(run, b, r);
    refused = ApplyTotals(run, b, r);
    if (!refused) {
      PostStock(run, b);
      b.order.Update();
      b.order.Close();
      b.details.Close();
      queueNotices(b.orderNumber);
      transaction.commit();
      return std::nullopt;
    }
    // A refused order is undone with its lines; what it logged is kept.
    lines.keep();
    closeQuietly(b.order);
    closeQuietly(b.details);
  } catch (...) {
    // The transaction has been undone by now; the order was never kept.
    closeQuietly(b.order);
    closeQuietly(b.details);
    --run.added;
    try {
      lines.writeAgain();
    } catch (const std::exception &) {
    }
    throw;
  }
  --run.added;
  lines.writeAgain();
  return refused;
}

} // namespace

void SetStatusActions(StatusActions a) {
  actions() = std::move(a);
}

void ImportNewRepairOrders(const ImportCall &call) {
  writeLog(QStringLiteral("Beginning New Repair Orders import"), 2);
  NewRepairOrderRun run;
  run.duplicateSearch = call.importMode == 2 || call.importMode == 3;
  run.updateRecordChanged = call.updateRecordChanged;
  run.noteSQL = [](const QString &sql) { mod35Import::gImportLastSQL = sql; };
  run.addPackageLines = [](qint32 order, const QString &code, bool) {
    mod35Import::AddPackageRODetails(order, code);
  };

  mod35Import::ImportRecordWalk walk(call);
  run.options = ReadNewRepairOrderOptions();
  ImportRecord record;
  while (walk.next()) {
    Refusal refused;
    NewRepairOrderBuild b;
    if (walk.blank()) {
      refused = QStringLiteral(": Blank row");
    } else {
      refused = CheckRecord(run, b, record);
      if (!refused) {
        refused = buildOrder(run, b, record);
      }
    }
    if (refused) {
      ++run.skipped;
      if (!refused->isEmpty()) {
        mod35Import::ImportDataError(*refused);
      }
    } else {
      // Printed once the order is stored (no undo takes a print back). A
      // billing account of 0 is none: only an account of its own bills
      // someone else.
      printForms(b.orderNumber, rt::Variant(b.keptStatus),
                 b.billingNumber != 0 && b.billingNumber != b.customerNumber);
    }
    mod35Import::ShowImportProgress(QStringLiteral("Importing Record"));
    yieldNow();
  }
  writeLog(CompletionLine(run.added, run.skipped), 1);
}

void RegisterImporter(importkinds::ImporterTable &table) {
  importkinds::Importer importer;
  importer.import = ImportNewRepairOrders;
  table.registerImporter(kImportType, std::move(importer));
}

} // namespace mod35ImportNewRepairOrders
