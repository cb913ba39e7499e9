// Import type 16: service codes, one row per code and customer group. A
// code carries either a description or a dropdown list of descriptions,
// and is a labor code until a type says otherwise; it is never a parts line.
#include "referenceimports/InventoryRules.h"
#include "referenceimports/ReferenceImportFrame.h"
#include "referenceimports/ReferenceImporters.h"

#include "app/AppGlobals.h"
#include "core/clsStrings.h"
#include "database/ShopGlobals.h"
#include "database/mod35General.h"
#include "imports/mod35Import.h"
#include "shopenv/ShopConnections.h"

namespace mod35Import {

namespace {

// The code type of a type word; 2 (labor) for an empty word and for one
// the table does not know. A service code is never a parts line.
int serviceCodeType(const QString &word, bool *known) {
  // Type 1 is the parts line and a negative type means no match. Both come back as 2 with known
  // set to false, which makes the caller warn. An empty word counts as known, so it falls back to
  // 2 without a warning.
  const int type = referenceimports::DetailLineTypeOfWord(word);
  *known = (type >= 0 && type != 1) || word.isEmpty();
  return *known && type >= 0 ? type : 2;
}

} // namespace

// Handles one record in the body given to run, between begin and finish. The key is the cleaned
// code together with the customer group, and an empty group is a valid part of it.
void ImportServiceCodes(const ImportCall &call) {
  using referenceimports::Outcome;
  referenceimports::ReferenceImportFrame frame(QStringLiteral("Service Codes"), call);
  frame.begin();
  frame.run([&] {
    const QString group = ReadImportText(2, 10, QString());
    // The code is cleaned before it is tested and looked up, so a code that cleaning leaves empty
    // is refused below.
    const QString code = referenceimports::withoutLeadingMarks(
        gStrings().StripSpaces(ReadImportText(1, 30, QString())));
    const QString description = ReadImportText(5, 120, QString());
    // The dropdown list is read only when there is no description. When a record supplies both,
    // the description wins and the list is not used.
    const QString dropdown = description.isEmpty() ? ReadImportText(6, 0, QString()) : QString();
    // The error names field 1 when the code is missing. Otherwise it names field 6, although a
    // description in field 5 would have been enough too.
    if (code.isEmpty() || (description.isEmpty() && dropdown.isEmpty())) {
      ImportDataError(QStringLiteral(": Field ") + ImportFieldName(code.isEmpty() ? 1 : 6) +
                      QStringLiteral(": No value"));
      return Outcome::Skipped;
    }
    const QString sql =
        QStringLiteral("SELECT ServDateRecordAdded,ServCode,ServCodeGroup,ServType,ServDesc,"
                       "ServDropdown,ServCategory,ServCharge,ServNotes FROM ServiceCodes WHERE "
                       "(ServCode='") +
        mod35General::QuoteSQLText(code) + QStringLiteral("') AND (ServCodeGroup='") +
        mod35General::QuoteSQLText(group) + QStringLiteral("')");
    // Kept before the query is opened, so that it already holds this statement if opening fails.
    gImportLastSQL = sql;
    ado::Recordset row = gShopConnection.OpenKeyset(sql);
    const bool newCode = row.Eof();
    // Whether the key was found decides which permission counts: adding for a new code, updating
    // for an existing one. The test comes before AddNew, so a skipped record leaves no begun row.
    if (newCode ? !frame.mode().mayAdd : !frame.mode().mayUpdate) {
      return Outcome::Skipped;
    }
    if (newCode) {
      row.AddNew();
      row.setValue(QStringLiteral("ServDateRecordAdded"),
                   rt::Variant::fromDate(mod35General::GetServerNow()));
      // The labor type has to be set here because the type is written further down only if field 3
      // is supplied.
      row.setValue(QStringLiteral("ServType"), rt::Variant(2));
    }
    // Passes the column's present value as the default of the read, so the row's own text is what
    // a read without a value of its own falls back on.
    auto text = [&](int field, const char *column, int length) {
      const QString c = QString::fromLatin1(column);
      row.setValue(c, rt::Variant(ReadImportText(field, length, rt::TextOf(row.value(c)))));
    };
    row.setValue(QStringLiteral("ServCode"), rt::Variant(code));
    row.setValue(QStringLiteral("ServCodeGroup"), rt::Variant(group));
    // A null or empty stored charge counts as 0 when it serves as the default for field 7.
    const rt::Variant charge = row.value(QStringLiteral("ServCharge"));
    row.setValue(
        QStringLiteral("ServCharge"),
        rt::Variant(ReadImportNumber(7, -gMaximumAmount, gMaximumAmount, gCurrencyDecimals,
                                     charge.isNull() || charge.isEmpty() ? 0 : rt::CDbl(charge))));
    if (ImportFieldSupplied(3)) {
      bool known = true;
      const int type = serviceCodeType(
          rt::UCase(gStrings().StripSpaces(ReadImportText(3, 100, QString()))), &known);
      row.setValue(QStringLiteral("ServType"), rt::Variant(type));
      // Type 0 carries no charge. This must stay after the charge from field 7 is written, or that
      // amount would replace the zero.
      if (type == 0) {
        row.setValue(QStringLiteral("ServCharge"), rt::Variant(0.0));
      }
      if (!known) {
        ImportWarning(3, QStringLiteral(": Invalid data (Defaulted to ") + gLabourWord +
                             QStringLiteral(" line type"));
      }
    }
    text(4, "ServCategory", 20);
    // Both columns are written every time, so a code that changes from a list to a description
    // loses its old list. A code with a list gets an empty description.
    row.setValue(QStringLiteral("ServDesc"), rt::Variant(description));
    row.setValue(QStringLiteral("ServDropdown"),
                 dropdown.isEmpty() ? rt::Variant::null() : rt::Variant(dropdown));
    text(8, "ServNotes", 0);
    row.Update();
    return newCode ? Outcome::Added : Outcome::Updated;
  });
  frame.finish();
}

} // namespace mod35Import
