// Import type 2: shipping facts, references and notes for documents that
// already exist. A record names one module (repair orders, sales invoices,
// credit notes or purchase orders) and up to three lists of its document
// numbers; each named document takes the record's values. Nothing is added
// or deleted, and a record's documents are written together or not at all.
#include "updateimports/UpdateImporters.h"

#include "app/ProcessHost.h"
#include "core/clsMath.h"
#include "core/clsStrings.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "database/mod35General.h"
#include "imports/mod35Import.h"
#include "referenceimports/ReferenceImportFrame.h"
#include "shopenv/ShopConnections.h"
#include "updateimports/RepairOrderSave.h"

#include <optional>

namespace mod35Import {

using referenceimports::Outcome;
using referenceimports::ReferenceImportFrame;

namespace {

enum Field : int {
  fModule = 1,
  fNumbers1,
  fNumbers2,
  fNumbers3,
  fShipVia,
  fTracking,
  fReference1,
  fReference2,
  fReference3,
  fReference4,
  fBin,
  fDateSubcontracted,
  fDateReturned,
  fPrintNotes,
  fPrivateNotes
};

constexpr double kLargestFormNumber = 99999999;

// Where a module's documents live and how one of them is named.
struct Module {
  QString table;
  QString prefix; // of every column: "RO", "Inv", "PO"
  QString key;
  QString invoiceType; // 'I' or 'C' for the two kinds of invoice
  bool repairOrder() const { return prefix == QLatin1String("RO"); }
  QString condition(qint32 no) const {
    if (invoiceType.isEmpty()) {
      return key + QLatin1Char('=') + QString::number(no);
    }
    return QStringLiteral("(") + key + QLatin1Char('=') + QString::number(no) +
           QStringLiteral(") AND (InvType='") + invoiceType + QStringLiteral("')");
  }
  QString column(const char *name) const { return prefix + QLatin1String(name); }
};

// The letter is taken as it stands: "r" names no module.
std::optional<Module> moduleOf(const QString &letter) {
  if (letter == QLatin1String("R")) {
    return Module{QStringLiteral("RepairOrders"), QStringLiteral("RO"), QStringLiteral("RONo"), {}};
  }
  if (letter == QLatin1String("S") || letter == QLatin1String("C")) {
    return Module{QStringLiteral("Invoices"), QStringLiteral("Inv"), QStringLiteral("InvNo"),
                  letter == QLatin1String("S") ? QStringLiteral("I") : QStringLiteral("C")};
  }
  if (letter == QLatin1String("P")) {
    return Module{
        QStringLiteral("PurchaseOrders"), QStringLiteral("PO"), QStringLiteral("PONo"), {}};
  }
  return std::nullopt;
}

// The existing documents that the three number lists name, in their order,
// repeats kept. A piece that is not a plain number from 1 to 99999999, or
// names no document of the module, is left out.
QList<qint32> documentNumbers(const Module &module) {
  QList<qint32> found;
  for (int field : {fNumbers1, fNumbers2, fNumbers3}) {
    QString list = ReadImportText(field, 0, QString());
    list.replace(QLatin1Char(','), QLatin1Char(' '));
    const QStringList pieces = list.trimmed().split(QLatin1Char(' '));
    for (const QString &piece : pieces) {
      const double value = gMath().ToNumber(rt::Variant(piece));
      if (gStrings().StripAllExceptDigits(piece) == piece && value > 0 &&
          value <= kLargestFormNumber) {
        const qint32 no = qint32(value);
        if (referenceimports::rowFound(
                QStringLiteral("SELECT ") + module.key + QStringLiteral(" FROM ") + module.table +
                QLatin1Char(' ') + gNoLockHint + QStringLiteral("WHERE ") + module.condition(no))) {
          found << no;
        }
      }
      processHost().processEvents();
    }
  }
  return found;
}

// The columns one document's update reads or writes.
QString selectList(const Module &module) {
  QStringList columns{module.key,
                      module.column("ExportRecordChanged"),
                      module.column("DateRecordUpdated"),
                      module.column("ShipVia"),
                      module.column("Tracking"),
                      module.column("Reference1"),
                      module.column("Reference2"),
                      module.column("Reference3"),
                      module.column("Reference4"),
                      module.column("PrintNotes"),
                      module.column("PrivateNotes")};
  if (module.repairOrder()) {
    columns << QStringLiteral("ROBin") << QStringLiteral("RODateSubcontracted")
            << QStringLiteral("RODateReturned") << QStringLiteral("ROEditLock");
  }
  return columns.join(QLatin1Char(','));
}

// Writes the record's values into one document. A repair order that is
// being edited elsewhere is left alone: false then.
bool updateDocument(const Module &module, qint32 no, const QString &recordShipVia,
                    bool updateRecordChanged) {
  const QString sql = referenceimports::lastSql(QStringLiteral("SELECT ") + selectList(module) +
                                                QStringLiteral(" FROM ") + module.table +
                                                QStringLiteral(" WHERE ") + module.condition(no));
  ado::Recordset rs = gShopConnection.OpenKeyset(sql);
  if (rs.Eof()) {
    // Gone since the look-up: nothing to write.
    rs.Close();
    return false;
  }
  if (module.repairOrder() && updateimports::RepairOrderEditLocked(rs)) {
    rs.Close();
    ImportDataError(QStringLiteral(": The Repair Order is locked (") + QString::number(no) +
                    QLatin1Char(')'));
    return false;
  }
  if (updateRecordChanged) {
    rs.setValue(module.column("ExportRecordChanged"),
                rt::Variant(mod35General::SQLBooleanNumber(true)));
  }
  rs.setValue(module.column("DateRecordUpdated"),
              rt::Variant::fromDate(mod35General::GetServerNow()));

  referenceimports::RowWriter row(rs);
  // A repair order keeps its Ship Via unless the record names one; the
  // other documents take the cell as it is, an empty one too.
  if (module.repairOrder()) {
    if (!recordShipVia.isEmpty()) {
      rs.setValue(QStringLiteral("ROShipVia"), rt::Variant(recordShipVia));
    }
  } else {
    row.text(fShipVia, module.column("ShipVia"), 40);
  }
  row.text(fTracking, module.column("Tracking"), 30);
  for (int n = 0; n < 4; ++n) {
    row.text(fReference1 + n, module.prefix + QStringLiteral("Reference") + QString::number(n + 1),
             30);
  }
  if (module.repairOrder()) {
    row.text(fBin, QStringLiteral("ROBin"), 20);
    for (const auto &[field, column] : {std::pair{fDateSubcontracted, "RODateSubcontracted"},
                                        std::pair{fDateReturned, "RODateReturned"}}) {
      if (ImportFieldSupplied(field)) {
        const QString name = QString::fromLatin1(column);
        rs.setValue(name, ReadImportDate(field, rs.value(name)));
      }
    }
  }
  for (const auto &[field, column] :
       {std::pair{fPrintNotes, "PrintNotes"}, std::pair{fPrivateNotes, "PrivateNotes"}}) {
    const QString name = module.column(column);
    const QString stored = rt::TextOf(rs.value(name));
    const QString notes = AppendImportNote(stored, ReadImportText(field, 0, QString()));
    if (notes != stored) {
      rs.setValue(name, rt::Variant(notes));
    }
  }
  referenceimports::lastSql(sql);
  rs.Update();
  rs.Close();
  return true;
}

} // namespace

void ImportShippingUpdates(const ImportCall &call) {
  ReferenceImportFrame frame(QStringLiteral("Shipping Updates"), call);
  frame.begin();
  frame.run([&] {
    const QString letter = ReadImportText(fModule, 1, QString());
    const QString shipVia = ReadImportText(fShipVia, 40, QString());
    // A record whose module is missing or unknown is reported, not passed
    // over without a trace.
    if (letter.isEmpty()) {
      return referenceimports::missingValue(fModule);
    }
    const std::optional<Module> module = moduleOf(letter);
    if (!module) {
      return referenceimports::refuseField(fModule, QStringLiteral(": Invalid value"));
    }
    const QList<qint32> numbers = documentNumbers(*module);
    if (numbers.isEmpty()) {
      return referenceimports::refuseField(fNumbers1, QStringLiteral(": Invalid values"));
    }
    bool updated = false;
    for (qint32 no : numbers) {
      updated = updateDocument(*module, no, shipVia, call.updateRecordChanged) || updated;
      processHost().processEvents();
    }
    return updated ? Outcome::Updated : Outcome::Skipped;
  });
  frame.finish();
}

} // namespace mod35Import
