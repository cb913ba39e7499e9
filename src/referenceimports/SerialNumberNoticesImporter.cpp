// Import type 15: the notices shown for a make, model and serial number (or
// a range of serial numbers starting there).
#include "referenceimports/ReferenceImportFrame.h"
#include "referenceimports/ReferenceImporters.h"

#include "core/clsStrings.h"
#include "database/Ado.h"
#include "database/mod35General.h"
#include "imports/mod35Import.h"
#include "shopenv/ShopConnections.h"

namespace mod35Import {

using referenceimports::missingValue;
using referenceimports::Outcome;
using referenceimports::ReferenceImportFrame;
using referenceimports::RowWriter;

void ImportSerialNumberNotices(const ImportCall &call) {
  ReferenceImportFrame frame(QStringLiteral("Serial Number Notices"), call);
  frame.begin();
  frame.run([&] {
    const QString make = ReadImportText(1, 30, QString());
    const QString model = gStrings().StripVerticalBars(ReadImportText(2, 40, QString()));
    const QString serial = ReadImportText(3, 40, QString());
    const QString end = ReadImportText(4, 40, QString());
    if (serial.isEmpty()) {
      return missingValue(3);
    }
    return frame.writeRow(
        QStringLiteral("SELECT NotDateRecordAdded,NotMake,NotModel,NotSerialNo,NotSerialNoEnd,"
                       "NotCategory,NotNotice FROM Notices WHERE (NotMake='") +
            mod35General::QuoteSQLText(make) + QStringLiteral("') AND (NotModel='") +
            mod35General::QuoteSQLText(model) + QStringLiteral("') AND (NotSerialNo='") +
            mod35General::QuoteSQLText(serial) + QStringLiteral("')"),
        [&](ado::Recordset &rs, Outcome outcome) {
          if (outcome == Outcome::Added) {
            rs.setValue(QStringLiteral("NotDateRecordAdded"),
                        rt::Variant::fromDate(mod35General::GetServerNow()));
          }
          rs.setValue(QStringLiteral("NotMake"), rt::Variant(make));
          rs.setValue(QStringLiteral("NotModel"), rt::Variant(model));
          rs.setValue(QStringLiteral("NotSerialNo"), rt::Variant(serial));
          // The range ends after its start, by plain comparison of the
          // texts; an end the file does not supply stays as stored (the
          // end is not read twice, so a long one is warned about once).
          if (!end.isEmpty() && !(end > serial)) {
            rs.setValue(QStringLiteral("NotSerialNoEnd"), rt::Variant(QString()));
            ImportWarning(4, QStringLiteral(": Not greater than starting serial number "
                                            "(Defaulted to no End of Range)"));
          } else if (ImportFieldSupplied(4)) {
            rs.setValue(QStringLiteral("NotSerialNoEnd"), rt::Variant(end));
          }
          RowWriter row(rs);
          row.text(5, QStringLiteral("NotCategory"), 50);
          row.text(6, QStringLiteral("NotNotice"), 0);
        });
  });
  frame.finish();
}

} // namespace mod35Import
