#include "updateimports/RepairOrderDetailLines.h"

#include "core/Variant.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "database/mod35General.h"
#include "database/mod35Session.h"
#include "imports/mod35Import.h"
#include "referenceimports/PackageExpansion.h"
#include "shopenv/ShopConnections.h"

namespace updateimports {

bool ReplaceRepairOrderDetailLine(qint32 orderNo, const RepairOrderLineValues &values) {
  const QString sql =
      QStringLiteral("SELECT ROSort,ROLineType,ROItemDesc,ROQuantity,ROSellPrice,ROStepDesc,"
                     "ROStepTechnician,ROStepDate,ROStepHours FROM RODetails WHERE (RONo=%1) AND "
                     "(ROPartNo='%2') AND (SessionID=%3) AND ((ROLineType=%4) OR (ROLineType=-1)) "
                     "ORDER BY ROSort")
          .arg(orderNo)
          .arg(mod35General::QuoteSQLText(values.code))
          .arg(gSessionID)
          .arg(values.lineType);
  mod35Import::gImportLastSQL = sql;
  ado::Recordset line = gShopConnection.OpenKeyset(sql);
  if (line.Eof()) {
    line.Close();
    return false;
  }
  bool changed = false;
  const auto set = [&](const QString &column, const rt::Variant &value) {
    line.setValue(column, value);
    changed = true;
  };
  if (!values.description.isEmpty()) {
    set(QStringLiteral("ROItemDesc"), rt::Variant(values.description));
  }
  if (values.quantity) {
    set(QStringLiteral("ROQuantity"), rt::Variant(*values.quantity));
  }
  if (values.price) {
    set(QStringLiteral("ROSellPrice"), rt::Variant(rt::CCur(rt::Variant(*values.price))));
  }
  if (values.stepFields) {
    if (!values.stepDescription.isEmpty()) {
      set(QStringLiteral("ROStepDesc"), rt::Variant(values.stepDescription));
    }
    if (!values.technician.isEmpty()) {
      set(QStringLiteral("ROStepTechnician"), rt::Variant(values.technician));
    }
    if (values.stepDate) {
      set(QStringLiteral("ROStepDate"), rt::Variant::fromDate(*values.stepDate));
    }
    // Hours the record does not supply keep the line's own.
    if (values.hours) {
      set(QStringLiteral("ROStepHours"), rt::Variant(*values.hours));
    }
  }
  if (changed) {
    line.Update();
  }
  line.Close();
  return true;
}

bool InsertRepairOrderPackage(qint32 orderNo, const QString &code) {
  const QString package = rt::Trim(code.mid(1));
  if (package.isEmpty()) {
    return false;
  }
  const QString sql = QStringLiteral("SELECT PackCode FROM Packages ") + gNoLockHint +
                      QStringLiteral("WHERE PackCode='") + mod35General::QuoteSQLText(package) +
                      QLatin1Char('\'');
  mod35Import::gImportLastSQL = sql;
  ado::Recordset found = gShopReadConnection.OpenReadOnly(sql);
  const bool known = !found.Eof();
  found.Close();
  if (!known) {
    // The record is refused for it: a data error, not a warning.
    mod35Import::ImportDataError(QStringLiteral(": Field Package Code: Invalid value"));
    return false;
  }
  mod35Import::AddPackageRODetails(orderNo, package, gSessionID);
  return true;
}

} // namespace updateimports
