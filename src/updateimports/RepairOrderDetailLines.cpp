/*
 * Writes one imported record's line into the session's working copy of a repair order, the
 * RODetails rows carrying gSessionID. A record either changes a line already there or adds a
 * package's lines, a part line or a service code line. Parts and service codes first settle what
 * the record left open from stock, customer and code tables, then both end in the same insert. The
 * functions that take the order's recordset read customer numbers from its current row, so it must
 * stand on the order. Statements built here are stored in gImportLastSQL before they run.
 */
#include "updateimports/RepairOrderDetailLines.h"

#include "core/Variant.h"
#include "core/clsMath.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "database/mod35General.h"
#include "database/mod35Session.h"
#include "documentimports/DocumentCalculations.h"
#include "imports/mod35Import.h"
#include "referenceimports/PackageExpansion.h"
#include "referenceimports/clsMDRInventoryParts.h"
#include "referenceimports/mod35Modules2.h"
#include "shopenv/ShopConnections.h"

namespace updateimports {

namespace {

ado::Recordset lookUp(const QString &sql) {
  // On the write connection: the record's own lines are not committed yet.
  mod35Import::gImportLastSQL = sql;
  return gShopConnection.OpenReadOnly(sql);
}

QString quoted(const QString &text) {
  return QLatin1Char('\'') + mod35General::QuoteSQLText(text) + QLatin1Char('\'');
}

// The cast cuts a fraction off rather than rounding, so 2.9 gives 2; the number must fit in 32
// bits.
qint32 whole(const rt::Variant &v) {
  return qint32(gMath().ToNumber(v));
}

// One line of the working copy with the values as the steps settled them.
void insertLine(qint32 orderNo, const RepairOrderLineValues &v, qint32 location,
                rt::Currency price) {
  // Columns and values are matched by position: a column added here needs its value at the same
  // place in the list below.
  QString columns = QStringLiteral(
      "SessionID,RONo,ROPartNo,ROLocation,ROLineType,ROItemDesc,ROQuantity,ROSellPrice");
  QStringList values = {QString::number(gSessionID),
                        QString::number(orderNo),
                        quoted(v.code),
                        QString::number(location),
                        QString::number(v.lineType),
                        quoted(v.description),
                        mod35General::SQLDecimal(v.quantity.value_or(0), 4),
                        mod35General::SQLDecimal(documentcalc::toDouble(price), 2)};
  // Without step fields the columns are not named at all, so the row gets the table's defaults.
  // With them, a missing date is written as NULL and missing hours as 0.
  if (v.stepFields) {
    columns += QStringLiteral(",ROStepDesc,ROStepTechnician,ROStepDate,ROStepHours");
    values << quoted(v.stepDescription) << quoted(v.technician)
           << (v.stepDate ? mod35General::SQLDate(rt::Variant::fromDate(*v.stepDate))
                          : QStringLiteral("NULL"))
           << mod35General::SQLDecimal(v.hours.value_or(0), 4);
  }
  const QString sql = QStringLiteral("INSERT INTO RODetails (") + columns +
                      QStringLiteral(") VALUES (") + values.join(QLatin1Char(',')) +
                      QLatin1Char(')');
  mod35Import::gImportLastSQL = sql;
  gShopConnection.Execute(sql);
}

// Only the presence of a row counts; the selected column is never read.
bool hasRow(const QString &partNo, qint32 location) {
  return !lookUp(QStringLiteral("SELECT InvLocation FROM Inventory") + gNoLockHint +
                 QStringLiteral(" WHERE (InvPartNo=") + quoted(partNo) +
                 QStringLiteral(") AND (InvLocation=") + QString::number(location) +
                 QLatin1Char(')'))
              .Eof();
}

} // namespace

// Changes only the first match by ROSort, so of two lines with the same part the later one stays
// as it was. A line of type -1 matches whatever type is asked for. Returns false when no line
// matches, and true for a match even if the record supplied nothing to change.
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
  // Empty text means "not supplied", so a record cannot blank a description. Quantity and price
  // are optionals instead, so a supplied 0 does overwrite the line.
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

// The first character of the code is dropped whatever it is, and the rest trimmed: "#KIT1" looks
// up KIT1. A code with nothing after that character returns false without a data error, while an
// unknown package reports one.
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

// Reads the level from the billing customer (ROBillingNo), while service code groups and part
// prices go by ROCustNo. A missing customer gives level 0. Anything outside 0 to 4 gives no level,
// because the number becomes part of a price column's name.
std::optional<int> RepairOrderMarkupLevel(const ado::Recordset &order) {
  ado::Recordset customer =
      lookUp(QStringLiteral("SELECT CustMarkupLevel FROM Customers") + gNoLockHint +
             QStringLiteral(" WHERE CustNo=") +
             QString::number(whole(order.value(QStringLiteral("ROBillingNo")))));
  const int level = customer.Eof() ? 0 : whole(customer.value(0));
  if (level < 0 || level > 4) {
    return std::nullopt;
  }
  return level;
}

// The markup level must already be checked, as it is appended to a column name: level 2 reads
// InvSellPrice2. Returns false, with nothing inserted, when the part or its replacement has no
// stock row.
bool InsertRepairOrderPart(qint32 orderNo, const ado::Recordset &order, int markupLevel,
                           RepairOrderLineValues values) {
  ado::Recordset part = lookUp(mod35Import::InventoryLineSQL(values.code, markupLevel));
  if (part.Eof()) {
    return false;
  }
  const qint32 found = whole(part.value(QStringLiteral("InvLocation")));
  const QString replacement =
      gInventoryParts().GetReplacementInventoryPartNumber(found, values.code, QString());
  // Ignoring case keeps a mere difference in spelling from counting as a replacement.
  if (replacement.compare(values.code, Qt::CaseInsensitive) != 0) {
    values.code = replacement;
    // The row is read again so that description, pick quantity and price come from the
    // replacement, at the location where the original was found.
    part =
        lookUp(QStringLiteral("SELECT InvPickQuantity,InvLocation,InvItemDesc,InvSellPrice") +
               QString::number(markupLevel) + QStringLiteral(" AS InvSellPrice FROM Inventory") +
               gNoLockHint + QStringLiteral(" WHERE (InvPartNo=") + quoted(values.code) +
               QStringLiteral(") AND (InvLocation=") + QString::number(found) + QLatin1Char(')'));
    if (part.Eof()) {
      return false;
    }
  }
  float pick = float(gMath().ToNumber(part.value(QStringLiteral("InvPickQuantity"))));
  if (pick == 0) {
    pick = 1;
  }
  qint32 location = values.location;
  // -1 leaves the location to be chosen here; any other value is kept. For example, a part found
  // at 3 while the key is 5 tries 0 first, and goes to 3 if 0 has no row.
  if (location == -1) {
    location = (found == gInventoryLocationKey && gMultiLocation) ? gInventoryLocationKey : 0;
    // A line booked where the part has no stock row would move no stock:
    // it goes to the location the part was found at.
    if (location != found && !hasRow(values.code, location)) {
      location = found;
    }
  }
  if (values.description.isEmpty()) {
    values.description = rt::TextOf(part.value(QStringLiteral("InvItemDesc")));
  }
  // A supplied quantity of 0 stays 0; only a missing one takes the pick quantity, which is at
  // least 1 when stock holds 0.
  if (!values.quantity) {
    values.quantity = double(pick);
  }
  rt::Currency price{};
  // The record's own price skips the customer pricing; otherwise the stock price at the markup
  // level, or 0 when null, is its starting point.
  if (values.price) {
    price = rt::CCur(rt::Variant(*values.price));
  } else {
    const rt::Variant stored = part.value(QStringLiteral("InvSellPrice"));
    price = mod35Modules2::RetrievePellworthRepairPartPrice(
        values.code, stored.isNull() ? rt::Currency{} : rt::CCur(stored),
        whole(order.value(QStringLiteral("ROCustNo"))));
  }
  values.lineType = 1;
  insertLine(orderNo, values, location, price);
  return true;
}

std::optional<RepairOrderServiceCodeRow> FindRepairOrderServiceCode(const ado::Recordset &order,
                                                                    const QString &code) {
  ado::Recordset customer = lookUp(QStringLiteral("SELECT CustServCodeGroup FROM Customers") +
                                   gNoLockHint + QStringLiteral(" WHERE CustNo=") +
                                   QString::number(whole(order.value(QStringLiteral("ROCustNo")))));
  // Without a customer the group is empty, so only codes with no group can match.
  const QString group = customer.Eof() ? QString() : rt::TextOf(customer.value(0));
  // The customer's group's code before the common one.
  ado::Recordset found =
      lookUp(QStringLiteral("SELECT ServType,ServDesc,ServCharge FROM ServiceCodes") + gNoLockHint +
             QStringLiteral(" WHERE (ServCode=") + quoted(code) +
             QStringLiteral(") AND ((ServCodeGroup=") + quoted(group) +
             QStringLiteral(") OR (ServCodeGroup='')) ORDER BY ServCodeGroup DESC"));
  // Descending order puts a named group ahead of the empty one, so the first row is the one to
  // use.
  if (found.Eof()) {
    return std::nullopt;
  }
  return RepairOrderServiceCodeRow{whole(found.value(QStringLiteral("ServType"))),
                                   rt::TextOf(found.value(QStringLiteral("ServDesc"))),
                                   gMath().ToNumber(found.value(QStringLiteral("ServCharge")))};
}

// The record's values win over the code's, which only fill gaps. An unknown code is still
// inserted, from the record alone. Quantity has no default here, so a missing one is written as 0.
void InsertRepairOrderServiceCode(qint32 orderNo, const ado::Recordset &order,
                                  RepairOrderLineValues values) {
  if (const auto code = FindRepairOrderServiceCode(order, values.code)) {
    if (values.lineType == -1) {
      values.lineType = code->lineType;
    }
    if (values.description.isEmpty()) {
      values.description = code->description;
    }
    if (!values.price) {
      values.price = code->charge;
    }
  }
  // Still -1 when the code is unknown or its own type is -1.
  if (values.lineType == -1) {
    values.lineType = 0;
  }
  rt::Currency price = rt::CCur(rt::Variant(values.price.value_or(0)));
  // These two types carry no price, even one the record supplied: type 6 with 25.00 is stored at
  // 0.
  if (values.lineType == 0 || values.lineType == 6) {
    price = rt::Currency{};
  }
  insertLine(orderNo, values, -1, price);
}

} // namespace updateimports
