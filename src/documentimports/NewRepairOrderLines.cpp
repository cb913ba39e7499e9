// The last steps of a new repair order: its detail cells as lines, the
// subcontract vendor, the dates its status stands for and the record's
// notes, then its money worked out from the lines and its parts taken out
// of stock.
#include "documentimports/NewRepairOrderBuild.h"

#include "app/AppGlobals.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "database/mod35General.h"
#include "documentimports/DetailCells.h"
#include "documentimports/DocumentCalculations.h"
#include "referenceimports/ReferenceImportFrame.h"
#include "shopenv/ShopConnections.h"

namespace newrepairorders {

namespace {

QString text(const ado::Recordset &rs, const QString &column) {
  return rt::TextOf(rs.value(column));
}

// AppendNote leaves the column as it is when it already holds t, so a note that came with the
// customer isn't repeated by the vendor. An empty t counts as held and adds nothing.
void appendNote(ado::Recordset &o, const QString &column, const QString &t) {
  o.setValue(column, rt::Variant(AppendNote(text(o, column), t)));
}

} // namespace

// Works through the detail cells in field order and turns each filled one into a package or a
// single line. b.details must be open by then, and the order number, markup level and service code
// group settled, since they decide where a line goes and how its cell is classified.
void AddDetailLines(NewRepairOrderRun &run, NewRepairOrderBuild &b, NewRepairOrderRecord &r) {
  const auto read = [&run](const QString &sql) { return lookUp(run, sql); };
  for (int f = fDetailField1; f < fDetailField1 + kDetailFields; ++f) {
    const QString cell = r.readText(f, 30, QString());
    if (cell.isEmpty()) {
      continue;
    }
    // A package cell adds no line of its own here. Its lines come from the addPackageLines
    // callback, and without that callback the cell is passed over.
    if (const std::optional<QString> package = mod35Import::DetailCellPackage(cell)) {
      if (run.addPackageLines) {
        run.addPackageLines(b.orderNumber, *package, run.options.stepFields);
      }
      continue;
    }
    const mod35Import::DetailCellLine line =
        mod35Import::ClassifyDetailCell(cell, b.markupLevel, b.serviceCodeGroup, read);
    AddOrderLine(run, b, line.partNo, line.location, line.lineType, line.description, line.quantity,
                 line.price);
  }
}

// Completes what the model row began: ApplyMakeAndModel may have stored a vendor number, which is
// checked here, and ApplyInitialStatus must have set the equivalent status that picks the dates.
void ApplySubcontractAndDates(NewRepairOrderRun &run, NewRepairOrderBuild &b,
                              NewRepairOrderRecord &r) {
  ado::Recordset &o = b.order;
  const qint32 vendor = qint32(numberOf(o.value(QStringLiteral("ROSubcontractVendNo"))));
  if (vendor != 0) {
    ado::Recordset v = lookUp(
        run, QStringLiteral("SELECT VendReference1,VendReference2,VendReference3,VendReference4,"
                            "VendCopyPublicNotes,VendPrintNotes,VendCopyPrivateNotes,"
                            "VendPrivateNotes FROM Vendors ") +
                 gNoLockHint + QStringLiteral("WHERE VendNo=") + QString::number(vendor));
    if (v.Eof()) {
      log(run, QStringLiteral("Warning: Record ") + QString::number(r.recordNumber()) +
                   QStringLiteral(" of ") + QString::number(r.recordTotal()) +
                   QStringLiteral(": Subcontract Vendor Number ") +
                   referenceimports::accountText(vendor) +
                   QStringLiteral(" not found (Defaulted to account 0000000)"));
      // Without a vendor the order is not sent out, so it is no
      // subcontract: its parts are then the shop's to take out of stock.
      o.setValue(QStringLiteral("ROSubcontractVendNo"), rt::Variant(0));
      o.setValue(QStringLiteral("ROSubcontracted"),
                 rt::Variant(mod35General::SQLBooleanNumber(false)));
      o.setValue(QStringLiteral("ROSubcontractNotes"), rt::Variant(QString()));
    } else {
      for (int i = 1; i <= 4; ++i) {
        const QString column = QStringLiteral("ROReference%1").arg(i);
        // The vendor's reference only fills a gap: the option must be on, the record must not map
        // that field, and the column must still be empty. With i = 3 that tests copyVendRef[2] and
        // ROReference3, so a reference copied from the customer stays.
        if (run.options.copyVendRef[std::size_t(i - 1)] && !r.isMapped(fReference1 + i - 1) &&
            text(o, column).isEmpty()) {
          o.setValue(column, rt::Variant(text(v, QStringLiteral("VendReference%1").arg(i))));
        }
      }
      if (flag(v.value(QStringLiteral("VendCopyPublicNotes")))) {
        appendNote(o, QStringLiteral("ROPrintNotes"), text(v, QStringLiteral("VendPrintNotes")));
      }
      if (flag(v.value(QStringLiteral("VendCopyPrivateNotes")))) {
        appendNote(o, QStringLiteral("ROPrivateNotes"),
                   text(v, QStringLiteral("VendPrivateNotes")));
      }
    }
  }

  const int e = b.statusEquivalence;
  const rt::Variant today = rt::Variant::fromDate(mod35General::GetServerDate());
  // An equivalent status of 0 leaves the order undated, and a date already present is kept.
  if (e != 0 && o.value(QStringLiteral("RODate")).isNull()) {
    log(run, QStringLiteral("RODate3=") + text(o, QStringLiteral("RODate")));
    o.setValue(QStringLiteral("RODate"), today);
    log(run, QStringLiteral("RODate4=") + text(o, QStringLiteral("RODate")));
  }
  // The groups overlap, so one status can set several dates. Equivalent 12 is completed, approved
  // and subcontracted and gets all four dates; 10 is a re-estimate that is completed and
  // subcontracted but not approved; 9 gets the subcontract date alone.
  const bool reEstimate = e == 3 || e == 10;
  const bool completed = e == 4 || e == 5 || e == 6 || (e >= 10 && e <= 13);
  const bool approved = e == 5 || e == 6 || e == 12 || e == 13;
  const bool subcontracted = e >= 9 && e <= 13;
  if (reEstimate) {
    o.setValue(QStringLiteral("ROReEstimate"), rt::Variant(mod35General::SQLBooleanNumber(true)));
  }
  if (completed) {
    o.setValue(QStringLiteral("RODateEstimateCompleted"), today);
  }
  if (approved) {
    o.setValue(QStringLiteral("RODateEstimateSent"), today);
    o.setValue(QStringLiteral("RODateEstimateApproved"), today);
  }
  if (subcontracted) {
    o.setValue(QStringLiteral("RODateSubcontracted"), today);
  }

  o.setValue(
      QStringLiteral("ROPreapproved"),
      rt::Variant(r.readNumber(fPreapproved, -gMaximumAmount, gMaximumAmount, gCurrencyDecimals,
                               numberOf(o.value(QStringLiteral("ROPreapproved"))))));
  // What readText returns takes the place of the public notes gathered so far, which serve as its
  // default. Private notes are appended instead.
  o.setValue(QStringLiteral("ROPrintNotes"),
             rt::Variant(r.readText(fPrintNotes, 0, text(o, QStringLiteral("ROPrintNotes")))));
  // The record's notes join the history the import wrote (notices, earlier
  // repairs, warranty, resolutions): a mapped column never wipes it.
  const QString privateNotes = text(o, QStringLiteral("ROPrivateNotes"));
  // When readText hands back its default, AppendNote finds that text already there and changes
  // nothing, so the history isn't doubled.
  o.setValue(QStringLiteral("ROPrivateNotes"),
             rt::Variant(AppendNote(privateNotes, r.readText(fPrivateNotes, 0, privateNotes))));
}

Refusal ApplyTotals(NewRepairOrderRun &run, NewRepairOrderBuild &b, NewRepairOrderRecord &r) {
  // A line without its quantity or price has no amount: the order would
  // be stored with totals that are not its own.
  const QString incomplete =
      QStringLiteral("SELECT COUNT(*) FROM RODetails WHERE (RONo=") +
      QString::number(b.orderNumber) +
      QStringLiteral(") AND (SessionID=0) AND (ROLineType>=1) AND (ROLineType<=5) AND "
                     "((ROQuantity IS NULL) OR (ROSellPrice IS NULL))");
  note(run, incomplete);
  // The count runs on gShopConnection, through which the detail recordset saved the lines.
  // COUNT(*) gives a row even when nothing matches, so the value can be read without testing for
  // the end.
  if (rt::CLng(gShopConnection.OpenReadOnly(incomplete).value(0)) != 0) {
    return QStringLiteral(": A detail line has no quantity or no price");
  }
  bool outOfRange = false;
  documentcalc::DocumentInputs in = mod35Import::RepairOrderInputs(
      b.order, float(numberOf(b.order.value(QStringLiteral("RODiscountRate")))));
  // Set after RepairOrderInputs, because that call supplies the whole structure and would replace
  // an earlier kind. The log line below uses it too.
  in.kind = documentcalc::DocumentKind::NewRepairOrder;
  mod35Import::CalculateDocumentTotals(in, b.orderNumber, &b.order, outOfRange,
                                       {gCurrencyDecimals, gMaximumAmount});
  // An amount out of range is logged but doesn't refuse the record, unlike a line without quantity
  // or price.
  if (outOfRange) {
    log(run, mod35Import::OutOfRangeLine(in.kind, r.recordNumber(), r.recordTotal()));
  }
  return std::nullopt;
}

// Reads the subcontract flag from the order itself, so it belongs after ApplySubcontractAndDates,
// which clears that flag when the vendor isn't found.
void PostStock(NewRepairOrderRun &, NewRepairOrderBuild &b) {
  mod35Import::UpdateDocumentInventory(documentcalc::DocumentKind::NewRepairOrder, b.orderNumber,
                                       flag(b.order.value(QStringLiteral("ROSubcontracted"))),
                                       b.statusEquivalence);
}

} // namespace newrepairorders
