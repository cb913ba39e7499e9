// The small pick lists: fault codes, repair steps, shipping methods,
// standard notes and warranty plans.
#include "referenceimports/ReferenceImportFrame.h"
#include "referenceimports/ReferenceImporters.h"
#include "referenceimports/WarrantyPeriods.h"

#include "core/clsStrings.h"
#include "database/Ado.h"
#include "database/ShopGlobals.h"
#include "database/mod35General.h"
#include "imports/mod35Import.h"

#include <QHash>

namespace mod35Import {

namespace {

using referenceimports::missingValue;
using referenceimports::Outcome;
using referenceimports::ReferenceImportFrame;
using referenceimports::RowWriter;

// Returns the text with its enclosing apostrophes, so ABC becomes 'ABC'. The statements that use
// it must not add apostrophes of their own. The two extra characters reserved are for that pair.
QString quoted(const QString &text) {
  const QString inner = mod35General::QuoteSQLText(text);
  QString literal;
  literal.reserve(inner.size() + 2);
  literal.append(QLatin1Char('\'')).append(inner).append(QLatin1Char('\''));
  return literal;
}

// A key the list keeps without apostrophes.
QString readKey(int field, int length) {
  // Callers test for an empty key after this step, so a field holding nothing but apostrophes is
  // refused as missing.
  return gStrings().StripApostrophes(ReadImportText(field, length, QString()));
}

// The tracking courier a word names (spaces removed, upper case), -1 for a
// word that names none.
int courierCode(const QString &word) {
  // Built once, on the first call. Several spellings may share a code: "Canada Post" arrives as
  // CANADAPOST and gives 2, the same as CANPOST. An empty word gives 0 like NONE, because a null
  // and an empty QString compare equal.
  static const QHash<QString, int> codes = {
      {QString(), 0},
      {QStringLiteral("NONE"), 0},
      {QStringLiteral("ANC"), 1},
      {QStringLiteral("CANPOST"), 2},
      {QStringLiteral("CANADAPOST"), 2},
      {QStringLiteral("CANPAR"), 3},
      {QStringLiteral("DHLCANADA"), 4},
      {QStringLiteral("DHLUSA"), 5},
      {QStringLiteral("FEDEX"), 6},
      {QStringLiteral("FEDERALEXPRESS"), 6},
      {QStringLiteral("PUROLATOR"), 7},
      {QStringLiteral("TNT"), 8},
      {QStringLiteral("UPS"), 9},
      {QStringLiteral("USPS"), 10},
      {QStringLiteral("USPOSTALSERVICE"), 10},
      {QStringLiteral("USMAIL"), 10},
      {QStringLiteral("AUSTRALIAPOST"), 11},
      {QStringLiteral("AUSPOST"), 11},
      {QStringLiteral("CITYLINK"), 12},
      {QStringLiteral("COURIERSPLEASE"), 13},
      {QStringLiteral("INTERLINK"), 14},
      {QStringLiteral("INTERLINKEXPRESS"), 14},
  };
  // DHL alone depends on the shop's location: 5 in the USA and 4 elsewhere. The table has only the
  // two spelled-out forms, so without this test the bare word would give -1.
  if (word == QLatin1String("DHL")) {
    return gIsUSALocation ? 5 : 4;
  }
  return codes.value(word, -1);
}

// The parts of the product a standard note is offered in, as the letters
// the text holds, in their fixed order; upper case only.
QString moduleLetters(const QString &text) {
  // The loop runs over the known letters and not over the text, so repeats collapse and other
  // characters drop out. "W, C, C" gives "CW", and "w, c" gives an empty string, which
  // ImportStandardNotes refuses.
  QString letters;
  for (const QChar c : QStringLiteral("CDEFIKMNPRSVW")) {
    if (text.contains(c)) {
      letters += c;
    }
  }
  return letters;
}

} // namespace

// A fault code is identified by make and code together, so the same code can exist under several
// makes. Only the code loses its apostrophes; the make keeps them and relies on quoted for the
// statement.
void ImportFaultCodes(const ImportCall &call) {
  ReferenceImportFrame frame(QStringLiteral("Fault Codes"), call);
  frame.begin();
  frame.run([&] {
    // The make may be empty: an empty make is a key of its own.
    const QString make = ReadImportText(1, 30, QString());
    const QString code = readKey(2, 6);
    if (code.isEmpty()) {
      return missingValue(2);
    }
    return frame.writeRow(
        QStringLiteral("SELECT FaultMake,FaultCode,FaultCategory,FaultDesc,FaultResolution "
                       "FROM FaultCodes WHERE (FaultMake=") +
            quoted(make) + QStringLiteral(") AND (FaultCode=") + quoted(code) + QLatin1Char(')'),
        [&](ado::Recordset &rs, Outcome) {
          // The key columns are written for added and updated rows alike. A new row needs them,
          // and a row that was found takes the spelling of the file.
          rs.setValue(QStringLiteral("FaultMake"), rt::Variant(make));
          rs.setValue(QStringLiteral("FaultCode"), rt::Variant(code));
          RowWriter row(rs);
          row.text(3, QStringLiteral("FaultCategory"), 20);
          row.text(4, QStringLiteral("FaultDesc"), 80);
          row.text(5, QStringLiteral("FaultResolution"), 0);
        });
  });
  frame.finish();
}

// The description is the key and also the only column, so an update merely writes the same step
// again.
void ImportRepairSteps(const ImportCall &call) {
  ReferenceImportFrame frame(QStringLiteral("Repair Steps"), call);
  frame.begin();
  frame.run([&] {
    const QString step = readKey(1, 20);
    if (step.isEmpty()) {
      return missingValue(1);
    }
    return frame.writeRow(QStringLiteral("SELECT StepDesc FROM RepairSteps WHERE StepDesc=") +
                              quoted(step),
                          [&](ado::Recordset &rs, Outcome) {
                            rs.setValue(QStringLiteral("StepDesc"), rt::Variant(step));
                          });
  });
  frame.finish();
}

// The method name is the key, and the courier is optional. The outcome is ignored because added
// and updated rows are treated alike.
void ImportShippingMethods(const ImportCall &call) {
  ReferenceImportFrame frame(QStringLiteral("Shipping Methods"), call);
  frame.begin();
  frame.run([&] {
    const QString method = readKey(1, 20);
    if (method.isEmpty()) {
      return missingValue(1);
    }
    return frame.writeRow(
        QStringLiteral("SELECT ShipVia,ShipTracking FROM Shipping WHERE ShipVia=") + quoted(method),
        [&](ado::Recordset &rs, Outcome) {
          rs.setValue(QStringLiteral("ShipVia"), rt::Variant(method));
          // Without field 2 the tracking column is not touched, so an existing method keeps its
          // courier.
          if (!ImportFieldSupplied(2)) {
            return;
          }
          // Spaces go and letters are raised first because the table compares exactly: "Australia
          // Post" becomes AUSTRALIAPOST and gives 11.
          int code =
              courierCode(gStrings().StripSpaces(ReadImportText(2, 100, QString())).toUpper());
          // An unknown word is stored as 0, the same code as NONE, but with a warning. The record
          // itself is still imported.
          if (code < 0) {
            code = 0;
            ImportWarning(2, QStringLiteral(": Invalid data (Defaulted to no Shipment Tracking)"));
          }
          rs.setValue(QStringLiteral("ShipTracking"), rt::Variant(code));
        });
  });
  frame.finish();
}

// Caption, note and module letters are all required. They are tested in field order, so a record
// lacking several is reported for the first one only.
void ImportStandardNotes(const ImportCall &call) {
  ReferenceImportFrame frame(QStringLiteral("Standard Notes"), call);
  frame.begin();
  frame.run([&] {
    // The caption keeps its apostrophes.
    const QString caption = ReadImportText(1, 50, QString());
    const QString note = ReadImportText(2, 0, QString());
    // Reduced to the known letters before the test below, so a field with text but no valid letter
    // is reported as missing.
    const QString modules = moduleLetters(ReadImportText(3, 0, QString()));
    if (caption.isEmpty()) {
      return missingValue(1);
    }
    if (note.isEmpty()) {
      return missingValue(2);
    }
    if (modules.isEmpty()) {
      return missingValue(3);
    }
    return frame.writeRow(
        QStringLiteral("SELECT NoteDesc,NoteMemo,NoteModules FROM StandardNotes WHERE NoteDesc=") +
            quoted(caption),
        [&](ado::Recordset &rs, Outcome) {
          // The caption finds the row, and the note and letters replace the stored ones outright.
          // The letters are not merged with those the note had before.
          rs.setValue(QStringLiteral("NoteDesc"), rt::Variant(caption));
          rs.setValue(QStringLiteral("NoteMemo"), rt::Variant(note));
          rs.setValue(QStringLiteral("NoteModules"), rt::Variant(modules));
        });
  });
  frame.finish();
}

// Only the plan name is required. It is looked up without apostrophes, in the same form in which
// it is stored.
void ImportWarrantyPlans(const ImportCall &call) {
  ReferenceImportFrame frame(QStringLiteral("Warranty Plans"), call);
  frame.begin();
  frame.run([&] {
    const QString plan = readKey(1, 20);
    if (plan.isEmpty()) {
      return missingValue(1);
    }
    return frame.writeRow(
        QStringLiteral("SELECT PlanName,PlanDesc,PlanWarranty FROM WarrantyPlans WHERE PlanName=") +
            quoted(plan),
        [&](ado::Recordset &rs, Outcome) {
          rs.setValue(QStringLiteral("PlanName"), rt::Variant(plan));
          RowWriter(rs).text(2, QStringLiteral("PlanDesc"), 80);
          // The period is converted only when the file supplies it; otherwise the column is left
          // alone and an existing plan keeps its warranty.
          if (ImportFieldSupplied(3)) {
            rs.setValue(QStringLiteral("PlanWarranty"),
                        rt::Variant(referenceimports::WarrantyPeriodCode(
                            ReadImportText(3, 100, QString()), true)));
          }
        });
  });
  frame.finish();
}

} // namespace mod35Import
