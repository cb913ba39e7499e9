/*
 * Moves the options of the purchase-order process between their store and one
 * PurchaseOrderSettings value. The first load reads the Company rows and passes them to the
 * second, which adds the stored schedule, switches and codes. After editing, check returns the
 * first problem found, and save applies the result of saveWrites before the session updates the
 * queue row. Neither save nor saveWrites calls check, so the caller must do that first.
 */
#include "purchasing/PurchaseOrderSetup.h"

#include "core/clsMath.h"
#include "database/Ado.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "database/mod35General.h"
#include "purchasing/mod35ScheduledPurchaseOrders.h"
#include "setupkit/ProcessDialogSession.h"

#include <algorithm>

using mod35General::QuoteSQLText;
using mod35General::SQLIf;

namespace purchaseordersetup {

namespace {

clsMath &math() {
  static clsMath instance;
  return instance;
}

// A stored code as the whole number nearest to it.
int code(const setupkit::OptionAccess &store, const QString &key, int def) {
  // The stored value passes through ToNumber before it is rounded, so an option kept as text can
  // still be read as a code.
  return rt::CLng(rt::Variant(math().ToNumber(store.get(key, rt::Variant(def)))));
}

} // namespace

QString processName() {
  return QStringLiteral("Generate Purchase Orders for Low-Stock Items");
}

// Position 0 corresponds to the "<=" comparisons of StockCondition and position 1 to the strict
// "<". Reordering the entries would change the meaning of codes already stored.
QStringList thresholdEntries() {
  return {QStringLiteral("Low- and Minimum-Stock Items"), QStringLiteral("Low-Stock Items Only")};
}

// The positions match the cases of StockCondition: 0 requires nothing on order, 1 adds the
// quantity on order to the stock, 2 leaves it out.
QStringList alreadyOrderedEntries() {
  return {QStringLiteral("Do not order part"),
          QStringLiteral("Include on-order parts when determining stock quantity"),
          QStringLiteral("Ignore on-order parts when determining stock quantity")};
}

QStringList pricingEntries() {
  return {QStringLiteral("Average Purchase Price"), QStringLiteral("Last Purchase Price")};
}

QString locationKey(int coKey) {
  // Key 12 gives "Location00000012". load and saveWrites both build the name here, so a change of
  // format would lose the switches already stored.
  return QStringLiteral("Location") + rt::Format(rt::Variant(coKey), QStringLiteral("00000000"));
}

QString locationListQuery(bool multiLocation) {
  const QString first = QStringLiteral("CoKey=0");
  // CoKey 0 gets fixed texts in place of its CoID and CoCity, so its entry reads "Shared - All
  // Locations" once load has joined the two columns.
  return QStringLiteral("SELECT CoKey,") +
         SQLIf(first,
               QString(QLatin1Char('\'') + QuoteSQLText(QStringLiteral("Shared")) +
                       QLatin1Char('\'')),
               QStringLiteral("CoID")) +
         QStringLiteral(" AS Location,") +
         SQLIf(first, QStringLiteral("'All Locations'"), QStringLiteral("CoCity")) +
         QStringLiteral(" AS City FROM Company ") + gNoLockHint +
         (multiLocation ? QString() : QStringLiteral("WHERE CoKey=0 ")) +
         QStringLiteral("ORDER BY ") + SQLIf(first, QStringLiteral("''"), QStringLiteral("CoID")) +
         QStringLiteral(",CoKey DESC");
}

PurchaseOrderSettings load(const setupkit::OptionAccess &store, bool enabled, bool multiLocation) {
  QList<LocationRow> rows;
  ado::Recordset rs = gShopReadConnection.OpenReadOnly(locationListQuery(multiLocation));
  for (; !rs.Eof(); rs.MoveNext()) {
    rows.append({rt::CLng(rs.value(QStringLiteral("CoKey"))),
                 rt::TextOf(rs.value(QStringLiteral("Location"))),
                 rt::TextOf(rs.value(QStringLiteral("City")))});
  }
  rs.Close();
  return load(store, enabled, rows, multiLocation);
}

PurchaseOrderSettings load(const setupkit::OptionAccess &store, bool enabled,
                           const QList<LocationRow> &rows, bool multiLocation) {
  namespace po = mod35ScheduledPurchaseOrders;
  PurchaseOrderSettings s;
  s.enabled = enabled;
  s.schedule = setupkit::schedulemodel::load(store, setupkit::ScheduleVariant::purchaseOrders());
  for (const LocationRow &row : rows) {
    LocationEntry e;
    e.coKey = row.coKey;
    e.text = row.location + QStringLiteral(" - ") + row.city;
    // A location without a stored switch counts as selected, so a newly added location takes part
    // until someone clears it.
    e.selected = math().ToBoolean(store.get(locationKey(row.coKey), rt::Variant(true)));
    s.locations.append(e);
  }
  s.locationsEditable = multiLocation;
  // The three codes are brought into their lists here, because the dialog uses them directly as
  // drop-down positions.
  s.threshold = po::ThresholdCode(code(store, QStringLiteral("ItemThreshold"), 0));
  s.alreadyOrdered = po::AlreadyOrderedCode(code(store, QStringLiteral("AlreadyOrdered"), 1));
  s.pricing = po::PricingCode(code(store, QStringLiteral("Pricing"), 0));
  return s;
}

std::optional<CheckFailure> check(const PurchaseOrderSettings &s) {
  // Incomplete settings can be saved while the process is disabled.
  if (!s.enabled) {
    return std::nullopt;
  }
  if (const auto failure =
          setupkit::schedulemodel::check(s.schedule, setupkit::ScheduleVariant::purchaseOrders())) {
    // The schedule's own check names just a control and a message; the page is added here so that
    // the dialog can bring it to the front.
    return CheckFailure{pgTrigger, failure->control, failure->message};
  }
  if (s.locationsEditable && std::none_of(s.locations.begin(), s.locations.end(),
                                          [](const LocationEntry &e) { return e.selected; })) {
    return CheckFailure{pgOptions, QStringLiteral("lstLocations"),
                        QStringLiteral("Please select one or more locations.\r\n"
                                       "This is a required field.")};
  }
  return std::nullopt;
}

QList<setupkit::OptionWrite> saveWrites(const PurchaseOrderSettings &s) {
  QList<setupkit::OptionWrite> w = setupkit::schedulemodel::triggerWrites(
      s.schedule, setupkit::ScheduleVariant::purchaseOrders());
  for (const LocationEntry &e : s.locations) {
    // Cleared locations are written as false rather than skipped, since load reads a missing
    // switch as selected.
    w.append({locationKey(e.coKey), rt::Variant(e.selected), false});
  }
  w.append({QStringLiteral("ItemThreshold"), rt::Variant(s.threshold), false});
  w.append({QStringLiteral("AlreadyOrdered"), rt::Variant(s.alreadyOrdered), false});
  w.append({QStringLiteral("Pricing"), rt::Variant(s.pricing), false});
  w.append(setupkit::schedulemodel::errorWrites(s.schedule));
  return w;
}

void save(const PurchaseOrderSettings &s, const setupkit::OptionAccess &store,
          setupkit::ProcessDialogSession &session) {
  // The options go first and the queue row second. No transaction is opened here, so a caller that
  // needs both or neither must wrap the call in one.
  setupkit::apply(store, saveWrites(s));
  session.save(s.enabled);
}

} // namespace purchaseordersetup
