#pragma once
// What the purchase-order setup dialog edits, free of windows: the enable
// box, the calendar schedule and error settings, the business locations to
// order for and the three ordering options, read from the process's
// single-instance options ("Sched" + "PO" + key), checked and turned back
// into the ordered writes of a save; and the save itself with the queue
// row's status, next run time and log line.
#include "setupkit/OptionAccess.h"
#include "setupkit/ScheduleModel.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace setupkit {
class ProcessDialogSession;
}

namespace purchaseordersetup {

// The name the process log lines give the process.
QString processName();

// The pages of tabSchedule.
enum Page : int { pgStatus = 0, pgTrigger = 1, pgOptions = 2, pgError = 3 };

// The entries of the drop-down lists; the position is the stored code.
QStringList thresholdEntries();
QStringList alreadyOrderedEntries();
QStringList pricingEntries();

// The option key of a location's switch: "Location" and the key in eight
// digits.
QString locationKey(int coKey);

// One entry of lstLocations.
struct LocationEntry {
  int coKey = 0;
  QString text; // location, " - " and city
  bool selected = true;
};

// The location rows: the shared one (CoKey 0) first, then by CoID, equal
// identifiers by CoKey from high to low; only the shared one in a
// database with one business location. Columns CoKey, Location, City.
QString locationListQuery(bool multiLocation);

struct PurchaseOrderSettings {
  bool enabled = false;
  // The calendar (the kit's purchase-order variant) and the error page.
  setupkit::ScheduleSettings schedule;
  QList<LocationEntry> locations;
  // Whether the user can change the locations: a database with more than
  // one business location.
  bool locationsEditable = false;
  int threshold = 0;      // POItemThresholdCode
  int alreadyOrdered = 1; // POAlreadyOrderedCode
  int pricing = 0;        // POPricingCode
};

// Reads the settings: the locations from the shop's Company rows (on the
// read connection), every option with its default. A code outside its list
// shows the entry the run would act on.
PurchaseOrderSettings load(const setupkit::OptionAccess &store, bool enabled, bool multiLocation);
// The same from location rows already read (CoKey, location, city).
struct LocationRow {
  int coKey = 0;
  QString location;
  QString city;
};
PurchaseOrderSettings load(const setupkit::OptionAccess &store, bool enabled,
                           const QList<LocationRow> &rows, bool multiLocation);

// A failed check of a save: the page to show, the control to colour red
// and focus, and the message (style 48).
struct CheckFailure {
  int page = pgStatus;
  QString control;
  QString message;
};

// The checks of a save, made only while the process is enabled: the weekly
// days, then at least one location. With one business location the run
// orders for every location whatever is stored, and the list cannot be
// changed: no location is required then.
std::optional<CheckFailure> check(const PurchaseOrderSettings &s);

// The writes of a save in their order: the schedule, each location's
// switch in list order, ItemThreshold, AlreadyOrdered, Pricing and the
// error page.
QList<setupkit::OptionWrite> saveWrites(const PurchaseOrderSettings &s);

// Saves: the options, then the queue row (status, next run time) and its
// log line through the dialog's session. Database errors are raised.
void save(const PurchaseOrderSettings &s, const setupkit::OptionAccess &store,
          setupkit::ProcessDialogSession &session);

} // namespace purchaseordersetup
