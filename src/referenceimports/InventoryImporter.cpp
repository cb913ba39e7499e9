// Import type 10: inventory items, one per part number and business
// location. A new item starts from the same part at another location when
// there is one (its data, prices and attachments); every written item posts
// its stock changes to the ledger, and after the run the stock status of
// all items is worked out again.
#include "referenceimports/InventoryRules.h"
#include "referenceimports/ReferenceImportFrame.h"
#include "referenceimports/ReferenceImporters.h"

#include "app/AppGlobals.h"
#include "core/clsMath.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "database/mod35General.h"
#include "imports/mod35Import.h"
#include "shopenv/ShopConnections.h"
#include "shopenv/mod35Security.h"

#include <cmath>

namespace mod35Import {

namespace {

using referenceimports::Outcome;
using referenceimports::ReferenceImportFrame;
using referenceimports::withoutLeadingMarks;

// Notes the statement in gImportLastSQL before handing it back, so the call can wrap the argument
// of a database call. The note is thus in place before the statement runs and names it if it
// fails.
QString lastSql(const QString &sql) {
  gImportLastSQL = sql;
  return sql;
}

// Null and empty columns count as 0, so a freshly added row can be compared and calculated with
// before its numbers are set.
double number(const rt::Variant &v) {
  return v.isNull() || v.isEmpty() ? 0 : gMath().ToNumber(v);
}

// Any nonzero number is true, so a Yes/No column reads the same whether it holds 1 or -1.
bool truth(const rt::Variant &v) {
  if (v.isBoolean()) {
    return v.boolValue();
  }
  return number(v) != 0;
}

// Columns of the keyset that record() edits and postLedger() reads from; a column newly used there
// must be added here too. InvKey is not among them, which is why the key of a new item is fetched
// separately after the insert.
const char *const kColumns =
    "InvDateRecordAdded,InvExportRecordChanged,InvDateRecordUpdated,InvPartNo,InvLocation,"
    "InvShare,InvItemDesc,InvCategory,InvVendNo1,InvVendorPartNo1,InvVendNo2,InvVendorPartNo2,"
    "InvVendNo3,InvVendorPartNo3,InvReference1,InvReference2,InvReference3,InvReference4,"
    "InvMake,InvModels,InvReplacement,InvPrevBuyPrice,InvLastBuyPrice,InvAvgBuyPrice,"
    "InvMarkupRate0,InvSellPrice0,InvMarkupRate1,InvSellPrice1,InvMarkupRate2,InvSellPrice2,"
    "InvMarkupRate3,InvSellPrice3,InvMarkupRate4,InvSellPrice4,InvBin,InvQuantity,"
    "InvMinRequired,InvMinOrder,InvPickQuantity,InvNotes";

const char *const kSourceColumns =
    "InvKey,InvItemDesc,InvCategory,InvVendNo1,InvVendorPartNo1,InvVendNo2,InvVendorPartNo2,"
    "InvVendNo3,InvVendorPartNo3,InvReference1,InvReference2,InvReference3,InvReference4,"
    "InvMake,InvModels,InvReplacement,InvAvgBuyPrice,InvMarkupRate0,InvSellPrice0,"
    "InvMarkupRate1,InvSellPrice1,InvMarkupRate2,InvSellPrice2,InvMarkupRate3,InvSellPrice3,"
    "InvMarkupRate4,InvSellPrice4";

// Holds the settings of one import run. run() loads them before the first record, since record()
// rounds quantities and prices new items with them.
class InventoryImport {
public:
  explicit InventoryImport(const ImportCall &call)
      : frame_(QStringLiteral("Inventory"), call), call_(call) {}

  void run() {
    frame_.begin();
    quantityDecimals_ = qint32(std::lround(gMath().ToNumber(
        mod35Security::GetGlobalSetting(QStringLiteral("DecimalPlaces"), rt::Variant(2)))));
    defaultMarkup_ = gMath().ToNumber(mod35Security::GetGlobalSetting(
        QStringLiteral("InventoryDefaultMarkup"), rt::Variant(QStringLiteral("0"))));
    frame_.run([this] { return record(); });
    // Done once after the records, because record() changes quantities and minimums but leaves
    // InvStatus alone. An exception from the record loop passes this by.
    RecalculateInventoryStatus();
    frame_.finish();
  }

private:
  // Returns the InvLocation value to store. 0 is the shared location: it is the result without
  // multi-location, and also when no company has the given id.
  qint32 locationKey(const QString &id) {
    if (!gMultiLocation) {
      return 0;
    }
    ado::Recordset rs = gShopReadConnection.OpenReadOnly(lastSql(
        QStringLiteral("SELECT CoKey FROM Company ") + gNoLockHint +
        QStringLiteral("WHERE CoID='") + mod35General::QuoteSQLText(id) + QLatin1Char('\'')));
    return rs.Eof() ? 0 : qint32(number(rs.value(0)));
  }

  // The same part at another location, the user's inventory location
  // first, then the shared one.
  qint32 copyFromSource(ado::Recordset &item, const QString &partNo) {
    // Ranks the candidates as a sort key, and the first row is the one used. With inventory
    // location 3, rows at locations 5, 0 and 3 rank 2, 1 and 0, so the row at 3 is copied.
    const QString order = mod35General::SQLSwitch(
        QStringLiteral("InvLocation=") + QString::number(gInventoryLocationKey) +
        QStringLiteral("|0|InvLocation=0|1|") + mod35General::SQLTrue() + QStringLiteral("|2"));
    ado::Recordset source = gShopReadConnection.OpenReadOnly(lastSql(
        QStringLiteral("SELECT ") + QLatin1String(kSourceColumns) +
        QStringLiteral(" FROM Inventory ") + gNoLockHint + QStringLiteral("WHERE InvPartNo='") +
        mod35General::QuoteSQLText(partNo) + QStringLiteral("' ORDER BY ") + order));
    if (source.Eof()) {
      // 0 tells record() that there is no source, hence no attachments to copy.
      return 0;
    }
    for (const char *c :
         {"InvItemDesc", "InvCategory", "InvReference1", "InvReference2", "InvReference3",
          "InvReference4", "InvMake", "InvModels", "InvReplacement"}) {
      const QString col = QString::fromLatin1(c);
      item.setValue(col, rt::Variant(rt::TextOf(source.value(col))));
    }
    // These values are copied as stored, without a conversion to text. The source's markup
    // replaces the default markup that record() set just before.
    for (const char *c :
         {"InvVendNo1", "InvVendNo2", "InvVendNo3", "InvVendorPartNo1", "InvVendorPartNo2",
          "InvVendorPartNo3", "InvAvgBuyPrice", "InvMarkupRate0", "InvSellPrice0"}) {
      const QString col = QString::fromLatin1(c);
      item.setValue(col, source.value(col));
    }
    return qint32(number(source.value(QStringLiteral("InvKey"))));
  }

  // Finds the row by part number and location, then lays the file's fields over it. The readers
  // get the row's present value as their default, so a field that is not supplied keeps what was
  // stored or copied. The refusals come before AddNew, so a skipped record leaves no trace in the
  // table.
  Outcome record() {
    const QString partNo = withoutLeadingMarks(ReadImportText(1, 30, QString()));
    const QString locationId = ReadImportText(2, 40, QString());
    const QString description = ReadImportText(4, 120, QString());
    if (partNo.isEmpty()) {
      ImportDataError(QStringLiteral(": Field ") + ImportFieldName(1) +
                      QStringLiteral(": No value"));
      return Outcome::Skipped;
    }
    const qint32 location = locationKey(locationId);
    ado::Recordset item = gShopConnection.OpenKeyset(
        lastSql(QStringLiteral("SELECT ") + QLatin1String(kColumns) +
                QStringLiteral(" FROM Inventory WHERE (InvPartNo='") +
                mod35General::QuoteSQLText(partNo) + QStringLiteral("') AND (InvLocation=") +
                QString::number(location) + QStringLiteral(") ORDER BY InvPartNo")));
    // Settled before AddNew, as the mode check, the ledger and the outcome all depend on whether
    // the row was there at the start.
    const bool newItem = item.Eof();
    if (newItem ? !frame_.mode().mayAdd : !frame_.mode().mayUpdate) {
      return Outcome::Skipped;
    }
    const rt::Variant trueText(mod35General::SQLTrue());
    const auto now = [] { return rt::Variant::fromDate(mod35General::GetServerNow()); };
    qint32 sourceKey = 0;
    if (newItem) {
      item.AddNew();
      item.setValue(QStringLiteral("InvDateRecordAdded"), now());
      if (call_.updateRecordChanged) {
        item.setValue(QStringLiteral("InvExportRecordChanged"), trueText);
      }
      item.setValue(QStringLiteral("InvDateRecordUpdated"), now());
      // Must come before copyFromSource(), which overwrites it; the default markup therefore stays
      // just for a part that no other location has. Field 22 can still replace either.
      item.setValue(QStringLiteral("InvMarkupRate0"), rt::Variant(defaultMarkup_));
      sourceKey = copyFromSource(item, partNo);
    }

    // Reads the row being edited, including values set earlier in this record. The price steps
    // below rely on that, so their order matters.
    auto current = [&](const char *c) { return item.value(QString::fromLatin1(c)); };
    auto set = [&](const char *c, const rt::Variant &v) {
      item.setValue(QString::fromLatin1(c), v);
    };
    auto text = [&](int field, const char *c, int length) {
      set(c, rt::Variant(ReadImportText(field, length, rt::TextOf(current(c)))));
    };
    auto amount = [&](int field, const char *c, double low, double high, int decimals) {
      set(c, rt::Variant(ReadImportNumber(field, low, high, decimals, number(current(c)))));
    };
    const double M = gMaximumAmount;
    const int D = gCurrencyDecimals;

    if (call_.updateRecordChanged) {
      set("InvExportRecordChanged", trueText);
    }
    set("InvDateRecordUpdated", now());
    set("InvPartNo", rt::Variant(partNo));
    set("InvLocation", rt::Variant(location));
    // An empty description never clears the one stored or copied.
    if (!description.isEmpty()) {
      set("InvItemDesc", rt::Variant(description));
    }
    if (gMultiLocation) {
      set("InvShare", rt::Variant(mod35General::SQLBooleanNumber(
                          ReadImportBoolean(3, truth(current("InvShare"))))));
    }
    text(5, "InvCategory", 20);
    // Vendor fields come in pairs: for v = 1, field 8 goes to InvVendNo2 and field 9 to
    // InvVendorPartNo2.
    for (int v = 0; v < 3; ++v) {
      const QByteArray vendor = "InvVendNo" + QByteArray::number(v + 1);
      const QByteArray vendorPart = "InvVendorPartNo" + QByteArray::number(v + 1);
      if (ImportFieldSupplied(6 + 2 * v)) {
        set(vendor.constData(), rt::Variant(ReadImportVendorNumber(6 + 2 * v)));
      }
      text(7 + 2 * v, vendorPart.constData(), 30);
      // A vendor without a part number of its own gets the item's part number; with vendor number
      // 0 the column stays empty.
      if (rt::TextOf(current(vendorPart.constData())).isEmpty() &&
          number(current(vendor.constData())) != 0) {
        set(vendorPart.constData(), rt::Variant(partNo));
      }
    }
    text(12, "InvReference1", 30);
    text(13, "InvReference2", 30);
    text(14, "InvReference3", 30);
    text(15, "InvReference4", 30);
    text(16, "InvMake", 30);
    if (ImportFieldSupplied(17)) {
      set("InvModels",
          rt::Variant(referenceimports::MergeModelsList(ReadImportText(17, 0, QString()),
                                                        rt::TextOf(current("InvModels")), 5000)));
    }
    text(18, "InvReplacement", 30);

    // Taken before field 21 overwrites it, for the ledger. For a new item copied from another
    // location it is already the source's average.
    const double oldAverage = number(current("InvAvgBuyPrice"));
    amount(19, "InvPrevBuyPrice", -M, M, D);
    amount(20, "InvLastBuyPrice", -M, M, D);
    amount(21, "InvAvgBuyPrice", -M, M, D);
    // A file that gives an average price but no last price fills a last price of 0. An average of
    // 12.50 then becomes the last price as well, while a last price other than 0 is kept.
    if (ImportFieldSupplied(21) && !ImportFieldSupplied(20) &&
        number(current("InvLastBuyPrice")) == 0) {
      set("InvLastBuyPrice", current("InvAvgBuyPrice"));
    }
    amount(22, "InvMarkupRate0", 0, 9999.999, 3);
    amount(23, "InvSellPrice0", -M, M, D);
    // A markup above 0 decides the selling price and overrides field 23: an average of 10.00 with
    // a markup of 25 gives 12.50, whatever price the file holds. This also applies when the markup
    // was stored, copied or defaulted. A price from field 23 stands only with a markup of 0.
    const double markup = number(current("InvMarkupRate0"));
    if (markup > 0) {
      // The rate has at most three decimals: in thousandths of a percent
      // the product stays exact for the prices a shop stores, so a half
      // rounds away from zero as it should.
      const long double average = number(current("InvAvgBuyPrice"));
      const long double rate = std::llround(markup * 1000);
      // With an average of 20 and a markup of 33.333, rate is 33333 and the result 20 * 133333 /
      // 100000 = 26.6666, which is 26.67 at two decimals.
      double price = gMath().Round(double(average * (100000.0L + rate) / 100000.0L), D);
      // The average is within the limits, but the highest markup multiplies it by almost 101, so
      // the result needs its own cap. The sign is kept for negative averages.
      if (std::fabs(price) > M) {
        price = std::copysign(M, price);
      }
      set("InvSellPrice0", rt::Variant(price));
    }

    // Must be read before field 33 replaces the quantity, or the ledger would see no change.
    const double oldQuantity = number(current("InvQuantity"));
    text(32, "InvBin", 20);
    amount(33, "InvQuantity", -99999, 99999, quantityDecimals_);
    amount(34, "InvMinRequired", 0, 99999, quantityDecimals_);
    amount(35, "InvMinOrder", 0, 9999, quantityDecimals_);
    amount(36, "InvPickQuantity", 0, 9999, quantityDecimals_);
    // A 0 from the file is treated like a missing value: the minimum order and the pick quantity
    // both end at 1 rather than 0.
    if (number(current("InvMinOrder")) == 0) {
      set("InvMinOrder", rt::Variant(1.0));
    }
    if (number(current("InvPickQuantity")) == 0) {
      set("InvPickQuantity", rt::Variant(1.0));
    }
    text(37, "InvNotes", 0);

    // Needs all item fields set, as the ledger rows are built from them. It also has to stay ahead
    // of item.Update(): no other insert may come between that and GetNewIdentity(), which must
    // return the item's key.
    postLedger(item, newItem, oldQuantity, oldAverage);
    item.Update();

    // Applies to a new item with a source. An updated item has sourceKey 0, so importing the file
    // again does not duplicate its attachments. The source keeps its own rows.
    if (sourceKey != 0) {
      const QString newKey = rt::TextOf(mod35General::GetNewIdentity(gShopConnection));
      gShopConnection.Execute(lastSql(
          QStringLiteral("INSERT INTO Attachments (AttTable,AttRecKey,AttFilename,AttType,AttData) "
                         "SELECT AttTable,") +
          newKey +
          QStringLiteral(" AS AttRecKey,AttFilename,AttType,AttData FROM Attachments WHERE "
                         "(AttTable='I') AND (AttRecKey=") +
          QString::number(sourceKey) + QStringLiteral(") ORDER BY AttFilename")));
    }
    return newItem ? Outcome::Added : Outcome::Updated;
  }

  // Compares the quantity and average price from before the import with those now in the edited
  // row; InventoryLedgerRows() turns the difference into rows, possibly none.
  void postLedger(ado::Recordset &item, bool newItem, double oldQuantity, double oldAverage) {
    const auto rows = referenceimports::InventoryLedgerRows(
        newItem, oldQuantity, oldAverage, number(item.value(QStringLiteral("InvQuantity"))),
        number(item.value(QStringLiteral("InvAvgBuyPrice"))));
    if (rows.empty()) {
      return;
    }
    // Opened for adding; the condition on LdgKey keeps the existing ledger from being loaded.
    ado::Recordset ledger = gShopConnection.OpenKeyset(lastSql(QStringLiteral(
        "SELECT LdgKey,LdgRecDate,LdgTrnDate,LdgLocation,LdgPartNo,LdgBin,LdgUser,LdgQuantity,"
        "LdgBuyPrice,LdgFormType FROM LedgerInventory WHERE LdgKey=0")));
    for (const auto &row : rows) {
      ledger.AddNew();
      ledger.setValue(QStringLiteral("LdgRecDate"),
                      rt::Variant::fromDate(mod35General::GetServerNow()));
      ledger.setValue(QStringLiteral("LdgTrnDate"),
                      rt::Variant::fromDate(mod35General::GetServerDate()));
      ledger.setValue(QStringLiteral("LdgLocation"), item.value(QStringLiteral("InvLocation")));
      ledger.setValue(QStringLiteral("LdgPartNo"), item.value(QStringLiteral("InvPartNo")));
      ledger.setValue(QStringLiteral("LdgBin"), item.value(QStringLiteral("InvBin")));
      ledger.setValue(QStringLiteral("LdgUser"), rt::Variant(gCurrentUserName));
      ledger.setValue(QStringLiteral("LdgQuantity"), rt::Variant(row.quantity));
      ledger.setValue(QStringLiteral("LdgBuyPrice"), rt::Variant(row.buyPrice));
      if (row.revaluation) {
        ledger.setValue(QStringLiteral("LdgFormType"), rt::Variant(QStringLiteral("I")));
      }
      ledger.Update();
    }
    ledger.Close();
  }

  ReferenceImportFrame frame_;
  ImportCall call_;
  qint32 quantityDecimals_ = 2;
  double defaultMarkup_ = 0;
};

} // namespace

// The first matching case wins: 4 below the minimum, 3 exactly at a minimum above 0, 1 for other
// nonzero quantities, else 0. With a minimum of 5, quantities 2, 5 and 7 give 4, 3 and 1. The
// WHERE clause spares rows whose status already fits.
QString InventoryStatusSQL() {
  const QString status = mod35General::SQLSwitch(
      QStringLiteral("InvQuantity<InvMinRequired|4|InvQuantity=InvMinRequired AND "
                     "InvMinRequired>0|3|InvQuantity<>0|1|") +
      mod35General::SQLTrue() + QStringLiteral("|0"));
  return QStringLiteral("UPDATE Inventory SET InvStatus=") + status +
         QStringLiteral(" WHERE InvStatus<>") + status;
}

// Gives status 2 to items with a purchase order line not yet fully received, whatever status they
// had. The part number and the location must both match.
QString InventoryOnOrderStatusSQL() {
  const QString condition = QStringLiteral(
      "WHERE (InvPartNo=POPartNo) AND (InvLocation=POLocation) AND (POQtyOrdered>POQtyReceived) "
      "AND (SessionID=0) AND (InvStatus<>2)");
  // The two database formats differ in how an UPDATE joins a second table; the condition is the
  // same for both.
  if (gDatabaseFormat == 2) {
    return QStringLiteral("UPDATE Inventory SET InvStatus=2 FROM Inventory,PODetails ") + condition;
  }
  return QStringLiteral("UPDATE Inventory,PODetails SET InvStatus=2 ") + condition;
}

// The order matters: the first statement never yields 2 and so resets items no longer on order,
// and the second then marks those that are. Reversed, the on-order status would be lost.
void RecalculateInventoryStatus() {
  gShopConnection.Execute(lastSql(InventoryStatusSQL()));
  gShopConnection.Execute(lastSql(InventoryOnOrderStatusSQL()));
}

void ImportInventory(const ImportCall &call) {
  InventoryImport(call).run();
}

} // namespace mod35Import
