/*
 * Orders low-stock inventory items from their first vendors. The run reads the stored options,
 * selects the items with one query, and turns each row into a LowStockItem that OrderLowStockItem
 * puts on a found or new purchase order. Lookups go through gShopReadConnection, while changes and
 * the transaction around each item go through gShopConnection. The helpers keep the latest
 * statement in g_currentStatement, which fail() writes to the log. Errors are thrown up to
 * ProcessScheduledPurchaseOrders, so the first failing item ends the run while the items committed
 * before it stay ordered.
 */
#include "purchasing/mod35ScheduledPurchaseOrders.h"

#include "app/AppGlobals.h"
#include "app/ProcessQueue.h"
#include "app/QueueRunner.h"
#include "app/mod35Scheduler.h"
#include "core/clsMath.h"
#include "database/Ado.h"
#include "database/AdoError.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "database/mod35Series.h"
#include "environment/mod35General.h"
#include "purchasing/PurchaseOrderQueries.h"
#include "shopenv/ShopConnections.h"
#include "shopenv/mod35Security.h"

#include <cmath>

namespace q = purchaseorderqueries;

namespace mod35ScheduledPurchaseOrders {

namespace {

// The statement about to run: written to the trace log before it runs and
// the details of the critical-error line when the run fails.
QString g_currentStatement;

// The instance is built at the first call and then shared by the functions of this namespace.
clsMath &math() {
  static clsMath instance;
  return instance;
}

QString textOf(const rt::Variant &v) {
  return rt::TextOf(v);
}

// ToNumber comes first so that an option or setting is read by the same number rules as the item
// columns; CLng then makes it a whole number.
int wholeNumber(const rt::Variant &v) {
  return rt::CLng(rt::Variant(math().ToNumber(v)));
}

// Pads to seven digits for log and error texts: vendor 123 reads "0000123". The queries take the
// plain number instead.
QString vendorText(int vendorNo) {
  return rt::Format(rt::Variant(vendorNo), QStringLiteral("0000000"));
}

// Pads to eight digits, one more than a vendor number: order 4567 reads "00004567".
QString orderText(int poNo) {
  return rt::Format(rt::Variant(poNo), QStringLiteral("00000000"));
}

// A progress line: an information line for the verbose log level, and the
// same text in the trace log.
void progress(const QString &text) {
  mod35Scheduler::WriteProcessLog(text, 2, -1, mod35Scheduler::LogInformation, 0, QString());
  mod35General::WriteTextLog(text);
}

// Must be called before the statement runs. The text stays until the next call, so an error raised
// later, for example by a recordset's Update, is logged with the last statement announced here.
void willRun(const QString &sql) {
  g_currentStatement = sql;
  mod35General::WriteTextLog(sql);
}

// Reads on gShopReadConnection, not on the connection that carries the item's transaction. Each
// item is committed before the next one is looked up, so an order created for one item can be
// found for the next.
ado::Recordset lookUp(const QString &sql) {
  willRun(sql);
  return gShopReadConnection.OpenReadOnly(sql);
}

void execute(const QString &sql) {
  willRun(sql);
  gShopConnection.Execute(sql);
}

// The optimistic lock does not hold the row from the moment it is opened; a conflicting change by
// someone else shows up as an error when Update is called.
ado::Recordset openForChange(const QString &sql) {
  willRun(sql);
  return gShopConnection.OpenKeyset(sql, ado::adLockOptimistic);
}

// Null, empty and 0 all count as "no price" for the callers. The first two are tested before the
// value is converted.
bool isZeroOrEmpty(const rt::Variant &v) {
  return v.isNull() || v.isEmpty() || math().ToNumber(v) == 0;
}

// The order column from the vendor column; a missing value is written as
// empty text.
void copyText(ado::Recordset &order, const char *column, const ado::Recordset &vendor,
              const char *vendorColumn) {
  order.setValue(QString::fromLatin1(column),
                 rt::Variant(textOf(vendor.value(QString::fromLatin1(vendorColumn)))));
}

// VendAutoPOLocations: 1 per location, 0 one open order for all locations,
// anything else (empty included) no sharing (-1).
int sharingRule(const rt::Variant &v) {
  // Blank text has to be caught before the conversion: if it were read as 0, it would select one
  // open order for all locations instead of no sharing.
  if (v.isNull() || v.isEmpty() || textOf(v).trimmed().isEmpty()) {
    return -1;
  }
  const double rule = math().ToNumber(v);
  return rule == 0 ? 0 : rule == 1 ? 1 : -1;
}

// Returns false in every case, so the catch blocks can hand its result straight back as the result
// of the run. The rollback comes before the log lines.
bool fail(bool inTransaction, int number, const QString &description) {
  if (inTransaction) {
    // The number series may already have ended the transaction.
    try {
      // The connection itself is asked because the caller sets its flag before BeginTrans, so the
      // flag is also true when BeginTrans fails. An exception from the rollback is swallowed so
      // that the original error still reaches the log below.
      if (gShopConnection.InTransaction()) {
        gShopConnection.RollbackTrans();
      }
    } catch (const std::exception &) {
    }
    progress(QStringLiteral("Rolled back purchase order transaction"));
  }
  mod35Scheduler::WriteProcessLog(QStringLiteral("Critical Error: ") + description, 0, -1,
                                  mod35Scheduler::LogCriticalError, number, g_currentStatement);
  mod35General::WriteTextLog(QStringLiteral("Critical Error: ") + QString::number(number) +
                             QStringLiteral(": ") + description);
  return false;
}

} // namespace

// Both prices and VendAutoPOLocations stay variants because LinePrice and sharingRule treat Null
// or empty as a case of its own; the quantities and keys become plain numbers here.
LowStockItem LowStockItemOf(const ado::Recordset &row) {
  auto number = [&](const char *name) {
    return math().ToNumber(row.value(QString::fromLatin1(name)));
  };
  auto text = [&](const char *name) { return textOf(row.value(QString::fromLatin1(name))); };
  LowStockItem item;
  item.InvKey = rt::CLng(rt::Variant(number("InvKey")));
  item.InvPartNo = text("InvPartNo");
  item.InvLocation = rt::CLng(rt::Variant(number("InvLocation")));
  item.InvItemDesc = text("InvItemDesc");
  item.InvQuantity = number("InvQuantity");
  item.InvMinRequired = number("InvMinRequired");
  item.InvMinOrder = number("InvMinOrder");
  item.InvAvgBuyPrice = row.value(QStringLiteral("InvAvgBuyPrice"));
  item.InvLastBuyPrice = row.value(QStringLiteral("InvLastBuyPrice"));
  item.InvMake = text("InvMake");
  item.InvModels = text("InvModels");
  item.InvVendNo1 = rt::CLng(rt::Variant(number("InvVendNo1")));
  item.InvVendorPartNo1 = text("InvVendorPartNo1");
  item.VendAutoPOLocations = row.value(QStringLiteral("VendAutoPOLocations"));
  // The column is not expected in every item query; without it the quantity on order keeps its
  // default of 0.
  if (row.FieldIndex(QStringLiteral("QtyOnOrder2")) >= 0) {
    item.QtyOnOrder2 = number("QtyOnOrder2");
  }
  return item;
}

// With a minimum of 10, a stock of 3 and 4 on order, poCountOrdered gives 10 - 7 = 3, and the
// other two codes give 10 - 3 = 7. The result is 0 or negative when the stock reaches the minimum;
// OrderedQuantity then raises it to the minimum order.
double NeededQuantity(const LowStockItem &item, int alreadyOrdered, int decimalPlaces) {
  const double have =
      item.InvQuantity + (alreadyOrdered == poCountOrdered ? item.QtyOnOrder2 : 0.0);
  return math().Round(item.InvMinRequired - have, decimalPlaces);
}

// The needed quantity is compared with the line's current quantity, not added to it, so ordering
// the same item again does not pile up. With a minimum order of 0 and 3 needed, the wanted
// quantity is 3: a line holding 2 goes up to 3, and a line holding 5 stays at 5. With 12000
// needed, the wanted quantity is 9999, but a line already at 15000 keeps it.
rt::Variant OrderedQuantity(double minimumOrder, double needed, const rt::Variant &current) {
  const double minimum = minimumOrder == 0 ? 1 : minimumOrder;
  // The cap keeps the run from ordering an absurd quantity by itself; it
  // never lowers what the shop already put on the line.
  const rt::Variant wanted =
      math().Minimum(math().Maximum(rt::Variant(minimum), rt::Variant(needed)),
                     rt::Variant(kMaximumOrderQuantity));
  // Empty is turned into Null so that Maximum receives a single form of "no quantity yet".
  const rt::Variant have = current.isEmpty() ? rt::Variant::null() : current;
  return math().Maximum(have, wanted);
}

// The option names the preferred price and the other one is the fallback: under poLastPrice, a
// last price of 0 and an average of 4.50 give 4.50. When both are missing, the fallback is
// returned as it stands, so the result can be Null, empty or 0.
rt::Variant LinePrice(const LowStockItem &item, int pricing) {
  if (pricing == poLastPrice) {
    return isZeroOrEmpty(item.InvLastBuyPrice) ? item.InvAvgBuyPrice : item.InvLastBuyPrice;
  }
  return isZeroOrEmpty(item.InvAvgBuyPrice) ? item.InvLastBuyPrice : item.InvAvgBuyPrice;
}

// The vendor's default make wins if the vendor has a single make or the item has none. For a
// single-make vendor this holds even when the default is empty, so the item's own make is then not
// used.
QString LineMake(const rt::Variant &vendSingleMake, const QString &vendDefaultMake,
                 const QString &itemMake) {
  return math().ToBoolean(vendSingleMake) || itemMake.isEmpty() ? vendDefaultMake : itemMake;
}

// "A|B|C" gives "A", text without a bar is returned whole, and text that starts with a bar gives
// an empty model.
QString FirstModel(const QString &models) {
  const int bar = models.indexOf(QLatin1Char('|'));
  return bar < 0 ? models : models.left(bar);
}

// Two numbers steer the steps. While poNo is 0, no order has been found and a new one is created;
// poSort is nonzero only when an existing line already carries the item. An order found with
// poSort still 0 therefore gets a new line, and with both set the existing line is updated.
void OrderLowStockItem(const LowStockItem &item, int alreadyOrdered, int pricing,
                       int decimalPlaces) {
  const QString vendor = vendorText(item.InvVendNo1);
  int poNo = 0;
  int poSort = 0;

  // 1. An open order that already carries the item at this location.
  ado::Recordset found =
      lookUp(q::OrderedLineQuery(item.InvVendNo1, item.InvPartNo, item.InvLocation));
  if (!found.Eof()) {
    poNo = rt::CLng(found.value(0));
    poSort = rt::CLng(found.value(1));
    progress(QStringLiteral("Found open purchase order ") + orderText(poNo) +
             QStringLiteral(" for vendor ") + vendor +
             QStringLiteral(" with the inventory item already ordered"));
  } else {
    // 2. Another open order of the vendor, as the vendor shares them.
    const QString sql =
        q::OpenOrderQuery(item.InvVendNo1, item.InvLocation, sharingRule(item.VendAutoPOLocations));
    // An empty statement means that the vendor's rule allows no sharing, so the search is skipped
    // and a new order follows. An order found here leaves poSort at 0, because the item is not on
    // it yet.
    if (!sql.isEmpty()) {
      ado::Recordset open = lookUp(sql);
      if (!open.Eof()) {
        poNo = rt::CLng(open.value(0));
        progress(QStringLiteral("Found open purchase order ") + orderText(poNo) +
                 QStringLiteral(" for vendor ") + vendor);
      }
    }
  }

  rt::Variant singleMake;
  QString defaultMake;
  if (poNo == 0) {
    // 3. A new purchase order with the vendor's details.
    ado::Recordset v = lookUp(q::VendorQuery(item.InvVendNo1));
    // The vendor is checked before GetPONo is called, so a missing vendor does not use up a
    // purchase order number.
    if (v.Eof()) {
      throw ado::Error(ado::ErrNoCurrentRecord,
                       QStringLiteral("Vendor ") + vendor + QStringLiteral(" was not found"));
    }
    singleMake = v.value(QStringLiteral("VendSingleMake"));
    defaultMake = textOf(v.value(QStringLiteral("VendDefaultMake")));
    poNo = mod35Series::GetPONo(item.InvVendNo1);
    // A number of 0 means that none could be drawn. The exception makes the run roll back the item
    // and stop, instead of writing an order under number 0.
    if (poNo == 0) {
      throw rt::RuntimeError(0, QString());
    }
    ado::Recordset order = openForChange(q::NewOrderQuery(poNo));
    order.AddNew();
    order.setValue(QStringLiteral("PODateRecordAdded"),
                   rt::Variant::fromDate(mod35General::GetServerNow()));
    order.setValue(QStringLiteral("PONo"), rt::Variant(poNo));
    // Floor drops the time of day, so PODate holds the date alone, while PODateRecordAdded above
    // keeps the time. A date value of 45000.75 becomes 45000.
    order.setValue(QStringLiteral("PODate"),
                   rt::Variant::fromDate(std::floor(mod35General::GetServerNow())));
    order.setValue(QStringLiteral("POStatus"), rt::Variant(0));
    order.setValue(QStringLiteral("POVendNo"), rt::Variant(item.InvVendNo1));
    copyText(order, "POVendName", v, "VendName");
    copyText(order, "POVendAccount", v, "VendAccount");
    copyText(order, "POContactName", v, "VendContactName");
    copyText(order, "POAddress1", v, "VendAddress1");
    copyText(order, "POAddress2", v, "VendAddress2");
    copyText(order, "POCity", v, "VendCity");
    copyText(order, "POProvince", v, "VendProvince");
    copyText(order, "POPostalCode", v, "VendPostalCode");
    copyText(order, "POCountry", v, "VendCountry");
    copyText(order, "POPhoneBusiness", v, "VendPhoneBusiness");
    copyText(order, "POPhoneTollFree", v, "VendPhoneTollFree");
    copyText(order, "POFax", v, "VendFax");
    copyText(order, "POEmail", v, "VendEmail");
    copyText(order, "POShipVia", v, "VendShipVia");
    if (math().ToBoolean(v.value(QStringLiteral("VendCopyPublicNotes")))) {
      copyText(order, "POPrintNotes", v, "VendPrintNotes");
    }
    if (math().ToBoolean(v.value(QStringLiteral("VendCopyPrivateNotes")))) {
      copyText(order, "POPrivateNotes", v, "VendPrivateNotes");
    }
    order.setValue(QStringLiteral("POExportRecordChanged"), rt::Variant(true));
    order.setValue(QStringLiteral("PODateRecordUpdated"),
                   rt::Variant::fromDate(mod35General::GetServerNow()));
    // The order row is written before the detail line further down, which refers to it by PONo.
    order.Update();
    order.Close();
    progress(QStringLiteral("Created new purchase order ") + orderText(poNo) +
             QStringLiteral(" for vendor ") + vendor);
  } else {
    // 4. An existing order: the vendor's make settings, and the order is
    // marked as changed.
    ado::Recordset v = lookUp(q::VendorMakeQuery(item.InvVendNo1));
    // The make settings are needed just for a new line. A vendor row that is gone is therefore
    // tolerated when an existing line is updated, and raised as an error when a line has to be
    // added.
    if (!v.Eof()) {
      singleMake = v.value(0);
      defaultMake = textOf(v.value(1));
    } else if (poSort == 0) {
      throw ado::Error(ado::ErrNoCurrentRecord,
                       QStringLiteral("Vendor ") + vendor + QStringLiteral(" was not found"));
    }
    execute(q::MarkOrderChangedStatement(poNo));
  }

  // 5. The line: the one found, or a new one.
  ado::Recordset line = openForChange(q::LineQuery(poSort));
  // These starting values suit a new line: a Null quantity lets the wanted quantity through, and a
  // price of 0 makes the price step below fill one in.
  rt::Variant currentQuantity = rt::Variant::null();
  rt::Variant currentPrice(0);
  if (poSort != 0) {
    // The line was found by an earlier lookup and may have been deleted since. Raising an error
    // undoes the item instead of writing to a recordset without a current row.
    if (line.Eof()) {
      throw ado::Error(ado::ErrNoCurrentRecord,
                       QStringLiteral("The detail line of purchase order ") + orderText(poNo) +
                           QStringLiteral(" no longer exists"));
    }
    currentQuantity = line.value(QStringLiteral("POQtyOrdered"));
    currentPrice = line.value(QStringLiteral("POBuyPrice"));
    progress(QStringLiteral("Updated existing detail line on purchase order ") + orderText(poNo));
  } else {
    line.AddNew();
    line.setValue(QStringLiteral("PONo"), rt::Variant(poNo));
    line.setValue(QStringLiteral("POPartNo"), rt::Variant(item.InvPartNo));
    line.setValue(QStringLiteral("POLocation"), rt::Variant(item.InvLocation));
    line.setValue(QStringLiteral("POVendorPartNo"), rt::Variant(item.InvVendorPartNo1));
    line.setValue(QStringLiteral("POMake"),
                  rt::Variant(LineMake(singleMake, defaultMake, item.InvMake)));
    line.setValue(QStringLiteral("POModel"), rt::Variant(FirstModel(item.InvModels)));
    line.setValue(QStringLiteral("POItemDesc"), rt::Variant(item.InvItemDesc));
    progress(QStringLiteral("Added detail line to purchase order ") + orderText(poNo));
  }

  // 6. The quantity, 7. the price of a line without one.
  line.setValue(QStringLiteral("POQtyOrdered"),
                OrderedQuantity(item.InvMinOrder,
                                NeededQuantity(item, alreadyOrdered, decimalPlaces),
                                currentQuantity));
  // An existing line that already has a price keeps it, even if the item's average or last price
  // has changed since.
  if (isZeroOrEmpty(currentPrice)) {
    line.setValue(QStringLiteral("POBuyPrice"), LinePrice(item, pricing));
  }
  line.Update();
  line.Close();

  // 8. The item's status.
  execute(q::StockStatusStatement(item.InvKey));
  execute(q::OnOrderStatusStatement(item.InvKey));
}

// Codes the setup dialog never stores read as the default of their option.
int ThresholdCode(int code) {
  return code == poLowStockOnly ? poLowStockOnly : poLowAndMinimumStock;
}
int AlreadyOrderedCode(int code) {
  // Code 2 stays poIgnoreOrdered, for example, while 7 or -1 becomes poCountOrdered. The result
  // can be handed to the queries without a further range check.
  return code == poSkipOrdered || code == poIgnoreOrdered ? code : poCountOrdered;
}
int PricingCode(int code) {
  return code == poLastPrice ? poLastPrice : poAveragePrice;
}

// The options are read once, before the loop, so a setting changed during the run has no effect on
// the remaining items.
bool ProcessScheduledPurchaseOrders() {
  // Cleared so that an error before the first statement is not logged with the last statement of
  // an earlier run.
  g_currentStatement.clear();
  bool inTransaction = false;
  try {
    progress(QStringLiteral("Determining configured options"));
    const int decimals = wholeNumber(
        mod35Security::GetGlobalSetting(QStringLiteral("DecimalPlaces"), rt::Variant(2)));

    QString filter;
    // Without multiple locations the switches are not read, and the filter stays empty.
    if (gMultiLocation) {
      QList<int> switchedOn;
      bool anyOff = false;
      ado::Recordset locations = lookUp(q::LocationListQuery());
      for (; !locations.Eof(); locations.MoveNext()) {
        const int key = rt::CLng(locations.value(0));
        // Each location has its own option, named by its key padded to eight digits: key 12 is
        // read from "Location00000012". The fallback is true, so a location without a stored
        // switch takes part in the run.
        const rt::Variant on = mod35Scheduler::GetQueueProcessOption(
            mdrapp::ptPurchaseOrders,
            QStringLiteral("Location") + rt::Format(rt::Variant(key), QStringLiteral("00000000")),
            rt::Variant(true));
        if (math().ToBoolean(on)) {
          switchedOn << key;
        } else {
          anyOff = true;
        }
      }
      if (switchedOn.isEmpty()) {
        // Nothing to order rather than a selection that cannot run.
        progress(QStringLiteral("Warning: No inventory locations selected"));
        return true;
      }
      filter = q::LocationFilter(switchedOn, anyOff);
    }

    const int threshold = ThresholdCode(wholeNumber(mod35Scheduler::GetQueueProcessOption(
        mdrapp::ptPurchaseOrders, QStringLiteral("ItemThreshold"), rt::Variant(0))));
    const int alreadyOrdered = AlreadyOrderedCode(wholeNumber(mod35Scheduler::GetQueueProcessOption(
        mdrapp::ptPurchaseOrders, QStringLiteral("AlreadyOrdered"), rt::Variant(1))));
    const int pricing = PricingCode(wholeNumber(mod35Scheduler::GetQueueProcessOption(
        mdrapp::ptPurchaseOrders, QStringLiteral("Pricing"), rt::Variant(0))));

    progress(QStringLiteral("Determining parts that need ordering"));
    const QString itemQuery = q::ItemQuery(alreadyOrdered, threshold, filter);
    // The count takes the same three arguments as the item query, so the total shown in the
    // progress display matches the selection. It does not control the loop, which runs until the
    // item list ends.
    ado::Recordset count = lookUp(q::CountQuery(alreadyOrdered, threshold, filter));
    const qint64 total = count.Eof() ? 0 : rt::CLng(count.value(QStringLiteral("Total")));
    count.Close();

    gProgressCaption = QStringLiteral("Processing Inventory Item");
    ado::Recordset items = lookUp(itemQuery);
    qint64 ordered = 0;
    for (; !items.Eof(); items.MoveNext()) {
      const LowStockItem item = LowStockItemOf(items);
      progress(QStringLiteral("Beginning purchase order transaction"));
      // Set before BeginTrans so that a failure in that call also passes through the rollback
      // branch of fail().
      inTransaction = true;
      gShopConnection.BeginTrans();

      ado::Recordset location = lookUp(q::LocationIdQuery(item.InvLocation));
      // The name is used in the log texts alone; an item whose location is not found is still
      // ordered, under "Unknown".
      const QString locationId =
          location.Eof() ? QStringLiteral("Unknown") : textOf(location.value(0));
      const QString vendor = vendorText(item.InvVendNo1);
      progress(QStringLiteral("Ordering part number '") + item.InvPartNo + QStringLiteral("' (") +
               item.InvItemDesc + QStringLiteral(") for inventory location '") + locationId +
               QStringLiteral("' from vendor ") + vendor);

      OrderLowStockItem(item, alreadyOrdered, pricing, decimals);

      gShopConnection.CommitTrans();
      // Reset only once CommitTrans has returned, so a failed commit is still rolled back, and an
      // error in the log lines that follow does not trigger a rollback.
      inTransaction = false;
      progress(QStringLiteral("Committed purchase order transaction"));
      progress(QStringLiteral("Completed ordering part number '") + item.InvPartNo +
               QStringLiteral("' for inventory location '") + locationId +
               QStringLiteral("' from vendor ") + vendor);
      // Counted after the commit, so the progress display includes committed items only.
      ++ordered;
      mod35Scheduler::ShowProcessProgress(ordered, total, false);
    }
    return true;
  } catch (const ado::Error &e) {
    return fail(inTransaction, e.number(), e.description());
  } catch (const rt::RuntimeError &e) {
    return fail(inTransaction, e.number(), e.description());
  } catch (const std::exception &e) {
    // The two handlers above pass on the error's own number; this general one has just a text and
    // reports the fixed number 5.
    return fail(inTransaction, 5, QString::fromUtf8(e.what()));
  }
}

void RegisterProcessRunner(mdrapp::ProcessRunnerTable &table) {
  // The run's argument is ignored, as everything the process needs comes from its stored options
  // and the global settings.
  table.registerRunner(mdrapp::ptPurchaseOrders,
                       [](const mdrapp::ProcessRun &) { return ProcessScheduledPurchaseOrders(); });
}

} // namespace mod35ScheduledPurchaseOrders
