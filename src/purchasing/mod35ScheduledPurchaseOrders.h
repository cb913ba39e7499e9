#pragma once
// The scheduled purchase orders (process type 5): the run that selects the
// low-stock items of the chosen locations whose first vendor takes
// automatic orders, and the ordering of each item on an open or new
// purchase order of that vendor, one transaction per item. The run only
// creates and extends orders; it neither prints nor sends them.

#include "core/Variant.h"

#include <QString>

namespace ado {
class Recordset;
}
namespace mdrapp {
class ProcessRunnerTable;
}

namespace mod35ScheduledPurchaseOrders {

// POItemThresholdCode
enum POItemThresholdCode : int { poLowAndMinimumStock = 0, poLowStockOnly = 1 };
// POAlreadyOrderedCode
enum POAlreadyOrderedCode : int { poSkipOrdered = 0, poCountOrdered = 1, poIgnoreOrdered = 2 };
// POPricingCode
enum POPricingCode : int { poAveragePrice = 0, poLastPrice = 1 };

// A stored code as the run and the setup dialog take it: a value outside
// its set counts as the option's default.
int ThresholdCode(int code);
int AlreadyOrderedCode(int code);
int PricingCode(int code);

// The highest quantity the run puts on a line.
constexpr double kMaximumOrderQuantity = 9999;

// One row of the item query.
struct LowStockItem {
  int InvKey = 0;
  QString InvPartNo;
  int InvLocation = 0;
  QString InvItemDesc;
  double InvQuantity = 0;
  double InvMinRequired = 0;
  double InvMinOrder = 0;
  rt::Variant InvAvgBuyPrice;
  rt::Variant InvLastBuyPrice;
  QString InvMake;
  QString InvModels;
  int InvVendNo1 = 0;
  QString InvVendorPartNo1;
  rt::Variant VendAutoPOLocations;
  double QtyOnOrder2 = 0; // 0 under the rule that ignores the quantity on order
};

// Runs the process once: true when every selected item was ordered (also
// when none was), false after a failure, which has been logged as a
// critical error with the statement that failed.
bool ProcessScheduledPurchaseOrders();

// Puts one item on an order of its first vendor inside the caller's open
// transaction on the shop connection. It has no error handling of its own:
// a database error, a missing vendor and a purchase-order number that
// cannot be drawn (rt::RuntimeError number 0) are raised to the run, which
// rolls the item back.
void OrderLowStockItem(const LowStockItem &item, int alreadyOrdered, int pricing,
                       int decimalPlaces);

// The parts of the ordering that are pure rules.
LowStockItem LowStockItemOf(const ado::Recordset &row);
double NeededQuantity(const LowStockItem &item, int alreadyOrdered, int decimalPlaces);
// The line's quantity from the minimum order (0 means 1), the needed
// quantity and the line's current quantity (Null or 0 for a new line).
rt::Variant OrderedQuantity(double minimumOrder, double needed, const rt::Variant &current);
// The price of a line that has none yet.
rt::Variant LinePrice(const LowStockItem &item, int pricing);
// The make and the model of a new line.
QString LineMake(const rt::Variant &vendSingleMake, const QString &vendDefaultMake,
                 const QString &itemMake);
QString FirstModel(const QString &models);

// Puts the run into the queue runner's table under process type 5.
void RegisterProcessRunner(mdrapp::ProcessRunnerTable &table);

} // namespace mod35ScheduledPurchaseOrders
