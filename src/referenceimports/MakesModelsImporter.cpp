// Import type 12: the makes and models with the defaults of their repair
// work and their replacement costs. A row with an empty model is the
// make's own.
#include "referenceimports/ReferenceImportFrame.h"
#include "referenceimports/ReferenceImporters.h"
#include "referenceimports/WarrantyPeriods.h"

#include "app/AppGlobals.h"
#include "core/clsStrings.h"
#include "database/Ado.h"
#include "database/mod35General.h"
#include "imports/mod35Import.h"
#include "shopenv/ShopConnections.h"

#include <cmath>

namespace mod35Import {

using referenceimports::missingValue;
using referenceimports::Outcome;
using referenceimports::ReferenceImportFrame;
using referenceimports::RowWriter;

// Make and model together are the key: writeRow gets the query for that row and a callback that
// fills it. Only an empty make is refused. The callback treats added and updated rows alike, which
// is why its Outcome argument has no name.
void ImportMakesAndModels(const ImportCall &call) {
  ReferenceImportFrame frame(QStringLiteral("Makes and Models"), call);
  frame.begin();
  frame.run([&] {
    const QString make = ReadImportText(1, 30, QString());
    // A vertical bar separates models in the lists MergeModelsList builds, so a model name holding
    // one would count as two there. It is stripped before the key is used, so the lookup and the
    // stored value agree.
    const QString model = gStrings().StripVerticalBars(ReadImportText(2, 40, QString()));
    if (make.isEmpty()) {
      return missingValue(1);
    }
    return frame.writeRow(
        QStringLiteral(
            "SELECT ModelExportRecordChanged,ModelDateRecordUpdated,Make,Model,Category,ModelDesc,"
            "ModelParts,ModelLabor,ModelShipping,ModelHandling,ModelTravel,ModelReplaceCostNew,"
            "ModelReplaceCostRefurbished,ModelBin,ModelWarranty,ModelPackCode,ModelVendNo,"
            "ModelSubcontractNotes,ModelMarkupRate,ModelNotes,ModelCopyNotes,ModelCopyAttach "
            "FROM MakesModels WHERE (Make='") +
            mod35General::QuoteSQLText(make) + QStringLiteral("') AND (Model='") +
            mod35General::QuoteSQLText(model) + QStringLiteral("')"),
        [&](ado::Recordset &rs, Outcome) {
          if (call.updateRecordChanged) {
            rs.setValue(QStringLiteral("ModelExportRecordChanged"),
                        rt::Variant(mod35General::SQLBooleanNumber(true)));
          }
          // Stamped on each row written, whether or not the export flag above is set.
          rs.setValue(QStringLiteral("ModelDateRecordUpdated"),
                      rt::Variant::fromDate(mod35General::GetServerNow()));
          // Written on an update too: where the database matched the key
          // without regard to case, the row takes the file's letters.
          rs.setValue(QStringLiteral("Make"), rt::Variant(make));
          rs.setValue(QStringLiteral("Model"), rt::Variant(model));
          RowWriter row(rs);
          row.text(3, QStringLiteral("Category"), 20);
          row.text(4, QStringLiteral("ModelDesc"), 60);
          // The five charges are added up as they are written, from the amount each money call
          // returns, so that their total can be tested once the last one is in.
          double charges = row.money(5, QStringLiteral("ModelParts"));
          charges += row.money(6, QStringLiteral("ModelLabor"));
          charges += row.money(7, QStringLiteral("ModelShipping"));
          charges += row.money(8, QStringLiteral("ModelHandling"));
          charges += row.money(9, QStringLiteral("ModelTravel"));
          // The two replacement costs are written but not added, so a high replacement cost can't
          // trip the test on the sum.
          row.money(10, QStringLiteral("ModelReplaceCostNew"));
          row.money(11, QStringLiteral("ModelReplaceCostRefurbished"));
          // The bin column holds 20 characters, as the field's help says.
          row.text(12, QStringLiteral("ModelBin"), 20);
          // Without this test, a file that has no warranty field would overwrite the stored
          // warranty with the code for an empty text.
          if (ImportFieldSupplied(13)) {
            rs.setValue(QStringLiteral("ModelWarranty"),
                        rt::Variant(referenceimports::WarrantyPeriodCode(
                            ReadImportText(13, 100, QString()), true)));
          }
          row.text(14, QStringLiteral("ModelPackCode"), 10);
          // As with the warranty, the stored vendor number is left alone when the field is not
          // supplied.
          if (ImportFieldSupplied(15)) {
            rs.setValue(QStringLiteral("ModelVendNo"), rt::Variant(ReadImportVendorNumber(15)));
          }
          row.text(16, QStringLiteral("ModelSubcontractNotes"), 0);
          row.number(17, QStringLiteral("ModelMarkupRate"), 0, 1000, 3);
          row.text(18, QStringLiteral("ModelNotes"), 0);
          row.boolean(19, QStringLiteral("ModelCopyNotes"));
          row.boolean(20, QStringLiteral("ModelCopyAttach"));
          // Each charge is within range on its own; their total may not be.
          if (std::fabs(charges) > gMaximumAmount) {
            // With a limit of 1000, charges of 600 and 500 would pass singly but total 1100 and be
            // reported here; taking the absolute value catches a total of -1100 as well.
            ImportDataError(QStringLiteral(": Sum of charges outside of valid range"));
          }
        });
  });
  frame.finish();
}

} // namespace mod35Import
