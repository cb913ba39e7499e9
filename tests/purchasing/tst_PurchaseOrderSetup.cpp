// What the purchase-order setup dialog edits, without its window: the
// location entries and their order, the stored codes as the lists show
// them, the checks of a save, the writes of a save in their order, and the
// queue row's status and log line after a save or a cancel.
#include "../app/AppFixture.h"
#include "app/ProcessQueue.h"
#include "app/mod35Scheduler.h"
#include "core/RegionalProvider.h"
#include "database/mod35General.h"
#include "purchasing/PurchaseOrderSetup.h"
#include "setupkit/ProcessDialogSession.h"

#include <QHash>
#include <QTest>

using namespace purchaseordersetup;
using setupkit::OptionAccess;

namespace {

const int kProcessId = 4; // the template's row of process type 5

// Options kept in memory, as the store hands them back: text.
struct MemoryStore {
  QHash<QString, QString> values;
  // The functions hold a pointer to this store, so the store must outlive the returned access. A
  // key that was never saved yields the caller's default, which is how the tests see the defaults
  // of load().
  OptionAccess access() {
    OptionAccess a;
    a.get = [this](const QString &k, const rt::Variant &d) {
      return values.contains(k) ? rt::Variant(values.value(k)) : d;
    };
    a.getMemo = [](const QString &, const rt::Variant &d) { return rt::TextOf(d); };
    a.save = [this](const QString &k, const rt::Variant &v) { values[k] = rt::TextOf(v); };
    a.saveMemo = [this](const QString &k, const QString &t) { values[k] = t; };
    return a;
  }
};

QString text(const QString &sql) {
  ado::Recordset rs = gShopConnection.OpenReadOnly(sql);
  return rs.Eof() || rs.value(0).isNull() ? QStringLiteral("<none>") : rt::TextOf(rs.value(0));
}

int logCount(const QString &message) {
  return text(QStringLiteral("SELECT COUNT(*) FROM VavarazoRozezuvLog WHERE LogMessage='") +
              mod35General::QuoteSQLText(message) + QStringLiteral("'"))
      .toInt();
}

// Key, text and switch go into one string for each entry, such as "2:WEST - Westburg [ ]", so a
// single comparison of lists also proves the order.
QStringList entryTexts(const PurchaseOrderSettings &s) {
  QStringList t;
  for (const LocationEntry &e : s.locations) {
    t << QString::number(e.coKey) + QLatin1Char(':') + e.text +
             (e.selected ? QStringLiteral(" [x]") : QStringLiteral(" [ ]"));
  }
  return t;
}

} // namespace

// The settings are tested at three depths: values held in memory, the options in a shop's
// database, and the queue row through a dialog session. load() builds the settings, check() judges
// them, and saveWrites() turns them into writes that can be looked at before they are applied.
// Tests that need a database open one of their own and close it in cleanup().
class tst_PurchaseOrderSetup : public QObject {
  Q_OBJECT
  std::unique_ptr<rt::ScopedRegionalProvider> regional_;
  apptest::BackendShop shop_;

  // The data rows shared by tests that must give the same result on both engines.
  static void backends() {
    QTest::addColumn<QString>("backend");
    QTest::newRow("embedded") << QStringLiteral("access");
    QTest::newRow("mysql") << QStringLiteral("mysql");
  }
  bool open(const QString &backend) { return shop_.open(backend); }

  // Locations 0 MAIN, 1 EAST, 2 WEST and 3 EAST again; the switch of 2 is
  // off.
  static void buildLocations() {
    // The row with key 0 exists already and is changed; the other three are added.
    gShopConnection.Execute(
        QStringLiteral("UPDATE Company SET CoID='MAIN',CoCity='Springfield' WHERE CoKey=0"));
    // Each text is the inside of a VALUES list: key, identifier and city. Two rows share the
    // identifier EAST so that the order of equal identifiers can be tested.
    for (const char *row : {"1,'EAST','Eastville'", "2,'WEST','Westburg'", "3,'EAST','Easton'"}) {
      gShopConnection.Execute(QStringLiteral("INSERT INTO Company (CoKey,CoID,CoCity) VALUES (") +
                              QLatin1String(row) + QLatin1Char(')'));
    }
    // Only key 2 gets a stored switch. Keys 1 and 3 have none and are expected to show as
    // selected, so a location without a stored switch counts as on.
    mod35Scheduler::SaveQueueProcessOption(mdrapp::ptPurchaseOrders,
                                           QStringLiteral("Location00000002"), false);
  }

private slots:
  // The regional settings are fixed for the whole class, so texts made from numbers and times do
  // not follow the machine's own settings. cleanupTestCase() releases them before the test object
  // itself goes.
  void initTestCase() { regional_ = std::make_unique<rt::ScopedRegionalProvider>("en-US"); }
  // Runs after each data row, also after a failed one. The global switch would otherwise carry
  // over into the next test.
  void cleanup() {
    gMultiLocation = false;
    shop_.close();
  }
  void cleanupTestCase() { regional_.reset(); }

  void listsAndKeys() {
    // The position in a list is the stored code, so reordering the entries would change what saved
    // options mean.
    QCOMPARE(thresholdEntries().size(), 2);
    QCOMPARE(alreadyOrderedEntries().value(2),
             QStringLiteral("Ignore on-order parts when determining stock quantity"));
    QCOMPARE(pricingEntries().value(1), QStringLiteral("Last Purchase Price"));
    // The key is padded with zeros to eight digits. The run's tests build the same form by hand,
    // so a change of width would lose the stored switches.
    QCOMPARE(locationKey(0), QStringLiteral("Location00000000"));
    QCOMPARE(locationKey(12345), QStringLiteral("Location00012345"));
  }

  // The entries from the shop's Company rows: the shared one first, then by
  // identifier, equal identifiers by key from high to low; one location
  // shows only the shared entry, which cannot be changed.
  void locationEntries_data() { backends(); }
  void locationEntries() {
    OPEN_BACKEND();
    buildLocations();
    const OptionAccess store = OptionAccess::forQueueProcess(mdrapp::ptPurchaseOrders);
    // The last argument asks for several locations. This form of load() finds the locations
    // itself; the tests without a database use the form that is handed a list.
    const PurchaseOrderSettings multi = load(store, true, true);
    QCOMPARE(entryTexts(multi), QStringList({QStringLiteral("0:Shared - All Locations [x]"),
                                             QStringLiteral("3:EAST - Easton [x]"),
                                             QStringLiteral("1:EAST - Eastville [x]"),
                                             QStringLiteral("2:WEST - Westburg [ ]")}));
    QVERIFY(multi.locationsEditable);
    // The other Company rows are still there. It is the argument alone that reduces the list to
    // the shared entry.
    const PurchaseOrderSettings single = load(store, true, false);
    QCOMPARE(entryTexts(single), QStringList{QStringLiteral("0:Shared - All Locations [x]")});
    QVERIFY(!single.locationsEditable);
  }

  // Nothing stored: the defaults of the run and of the schedule.
  void defaults() {
    MemoryStore m;
    // The store is empty, so each value compared below is a default that load() supplies.
    const PurchaseOrderSettings s =
        load(m.access(), false, {{0, "Shared", "All Locations"}}, false);
    QCOMPARE(s.threshold, 0);
    QCOMPARE(s.alreadyOrdered, 1);
    QCOMPARE(s.pricing, 0);
    QCOMPARE(s.schedule.periodDay, 0);
    QCOMPARE(s.schedule.periodTime, 0); // the run's midnight, not a new process's 06:00
    QCOMPARE(s.schedule.errorAction, 0);
    QCOMPARE(s.schedule.errorRetryMinutes, 5);
    // value(0) yields a default entry when the list is empty, where an index would be out of
    // range.
    QVERIFY(s.locations.value(0).selected);
  }

  // A stored code is the nearest whole number; one outside its list shows
  // the entry the run acts on then (the option's default).
  void storedCodes_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("shown");
    QTest::newRow("threshold 1") << "ItemThreshold"
                                 << "1" << 1;
    // 0.6 is rounded to 1; cutting off the fraction would give 0.
    QTest::newRow("threshold nearest") << "ItemThreshold"
                                       << "0.6" << 1;
    QTest::newRow("threshold outside") << "ItemThreshold"
                                       << "5" << 0;
    QTest::newRow("already ordered 0") << "AlreadyOrdered"
                                       << "0" << 0;
    QTest::newRow("already ordered 2") << "AlreadyOrdered"
                                       << "2" << 2;
    // 7 is not in the list, so the default of this option, 1, is shown. The threshold and the
    // pricing fall back to 0 instead.
    QTest::newRow("already ordered outside") << "AlreadyOrdered"
                                             << "7" << 1;
    // Text that is no number counts as 0, and 0 is a valid code here. The result is therefore 0
    // and not the default 1.
    QTest::newRow("already ordered not a number") << "AlreadyOrdered"
                                                  << "abc" << 0;
    QTest::newRow("pricing 1") << "Pricing"
                               << "1" << 1;
    QTest::newRow("pricing outside") << "Pricing"
                                     << "-1" << 0;
  }
  void storedCodes() {
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(int, shown);
    MemoryStore m;
    m.values[key] = stored;
    // The codes do not depend on the locations, so an empty list will do.
    const PurchaseOrderSettings s = load(m.access(), true, {}, false);
    // Keys other than the first two are taken to be Pricing; a row for a new option needs its own
    // branch here.
    const int value = key == QLatin1String("ItemThreshold")    ? s.threshold
                      : key == QLatin1String("AlreadyOrdered") ? s.alreadyOrdered
                                                               : s.pricing;
    QCOMPARE(value, shown);
  }

  // The checks of a save: only while enabled; the weekly days first, then
  // the locations, which one business location does not need.
  void checks_data() {
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("weeklyWithoutDays");
    QTest::addColumn<QString>("locations"); // x selected, - not
    QTest::addColumn<bool>("editable");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("control");
    // Page -1 with an empty control means that check() found nothing to report.
    QTest::newRow("all well") << true << false << "x-" << true << -1 << "";
    // No location is selected in this row either, so the answer lstWeeklyDays also proves that the
    // days are checked first.
    QTest::newRow("no day of the week")
        << true << true << "" << true << int(pgTrigger) << "lstWeeklyDays";
    QTest::newRow("no location") << true << false << "--" << true << int(pgOptions)
                                 << "lstLocations";
    QTest::newRow("disabled: no checks") << false << true << "--" << true << -1 << "";
    // The single location is off, yet nothing is reported: the user could not change it, so the
    // locations are not checked while the list is locked.
    QTest::newRow("one location stored off") << true << false << "-" << false << -1 << "";
    QTest::newRow("no location rows at all") << true << false << "" << false << -1 << "";
  }
  void checks() {
    QFETCH(bool, enabled);
    QFETCH(bool, weeklyWithoutDays);
    QFETCH(QString, locations);
    QFETCH(bool, editable);
    QFETCH(int, page);
    QFETCH(QString, control);
    PurchaseOrderSettings s;
    s.enabled = enabled;
    s.locationsEditable = editable;
    // Period 1 is the weekly one. The days are cleared because the check concerns a weekly
    // schedule without a chosen day.
    if (weeklyWithoutDays) {
      s.schedule.periodDay = 1;
      s.schedule.weeklyDays.fill(false);
    }
    // Each character makes one entry, with its position as the key; "x-" gives key 0 selected and
    // key 1 not.
    for (int i = 0; i < locations.size(); ++i) {
      s.locations.append({i, QString(), locations.at(i) == QLatin1Char('x')});
    }
    const std::optional<CheckFailure> f = check(s);
    // An empty optional is turned into the -1 and the empty text used in the rows, so success and
    // failure go through the same comparisons.
    QCOMPARE(f ? f->page : -1, page);
    QCOMPARE(f ? f->control : QString(), control);
    if (control == QLatin1String("lstLocations")) {
      QCOMPARE(f->message, QStringLiteral("Please select one or more locations.\r\n"
                                          "This is a required field."));
    }
  }

  // The writes of a save in their order: the chosen period's keys only,
  // every location's switch, the options, the error page; Booleans stored
  // as 1 and 0.
  void writesInOrder() {
    MemoryStore m;
    PurchaseOrderSettings s =
        load(m.access(), true, {{0, "Shared", "All Locations"}, {4, "NORTH", "Northam"}}, true);
    s.schedule.periodDay = 1;
    // Times are kept as minutes after midnight: 21 * 60 + 5 = 1265, which is stored as the text
    // 21:05 below.
    s.schedule.periodTime = 21 * 60 + 5;
    // The index is the place in the list and not the key; entry 1 is the location with key 4.
    s.locations[1].selected = false;
    s.threshold = 1;
    s.alreadyOrdered = 2;
    s.pricing = 1;
    s.schedule.errorAction = 1;
    // The blanks at both ends are there to be trimmed; the stored value below has none.
    s.schedule.errorEmailTo = QStringLiteral("  boss@example.com ");
    QStringList keys;
    // saveWrites() only lists the writes, so their order can be compared before any database is
    // open.
    for (const setupkit::OptionWrite &w : saveWrites(s)) {
      keys << w.key;
    }
    QCOMPARE(keys, QStringList({"TriggerPeriodTime", "TriggerPeriodDay", "TriggerWeeklyInterval",
                                "TriggerWeeklyDay1", "TriggerWeeklyDay2", "TriggerWeeklyDay3",
                                "TriggerWeeklyDay4", "TriggerWeeklyDay5", "TriggerWeeklyDay6",
                                "TriggerWeeklyDay7", "Location00000000", "Location00000004",
                                "ItemThreshold", "AlreadyOrdered", "Pricing", "ErrorAction",
                                "ErrorRetryMinutes", "ErrorEmailTo"}));
    QVERIFY(!keys.contains(QStringLiteral("TriggerType")));

    QVERIFY(open(QStringLiteral("access")));
    // From here the same settings go to a real shop. The list of writes is made again from the
    // unchanged settings and applied.
    const OptionAccess store = OptionAccess::forQueueProcess(mdrapp::ptPurchaseOrders);
    setupkit::apply(store, saveWrites(s));
    // The queue process keeps its options under names that begin with SchedPO, so Pricing is
    // stored as SchedPOPricing. Reading the table directly checks the stored text itself, without
    // the conversions of load().
    auto stored = [](const QString &key) {
      return text(QStringLiteral("SELECT OptValue FROM GlobalOptions WHERE OptProperty='SchedPO") +
                  key + QLatin1Char('\''));
    };
    QCOMPARE(stored(QStringLiteral("TriggerPeriodTime")), QStringLiteral("21:05"));
    QCOMPARE(stored(QStringLiteral("Location00000000")), QStringLiteral("1"));
    QCOMPARE(stored(QStringLiteral("Location00000004")), QStringLiteral("0"));
    QCOMPARE(stored(QStringLiteral("AlreadyOrdered")), QStringLiteral("2"));
    QCOMPARE(stored(QStringLiteral("ErrorEmailTo")), QStringLiteral("boss@example.com"));
    // Read back, the dialog shows what it saved.
    const PurchaseOrderSettings back =
        load(store, true, {{0, "Shared", "All Locations"}, {4, "NORTH", "Northam"}}, true);
    // Compares keys, order, texts and switches in one go; the location with key 4 must come back
    // switched off.
    QCOMPARE(entryTexts(back), entryTexts(s));
    QCOMPARE(back.threshold, 1);
    QCOMPARE(back.alreadyOrdered, 2);
    QCOMPARE(back.pricing, 1);
    QCOMPARE(back.schedule.periodDay, 1);
    QCOMPARE(back.schedule.periodTime, 21 * 60 + 5);
    QCOMPARE(back.schedule.errorAction, 1);
  }

  // The process row through the dialog: the status it had, the enable box
  // at saving, and what the row and the log show afterwards. A process
  // that was disabled already and is saved disabled gets no line.
  void statusRules_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("action"); // 1 save enabled, 0 save disabled, -1 cancel
    QTest::addColumn<int>("after");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("newNextTime");
    // The status codes in the rows are named by their labels: 2 disabled, 4 paused, 5 waiting, 9
    // running, 11 run once. A row that was disabled and is enabled goes to 4, and only a waiting
    // one stays at 5.
    for (const char *backend : {"access", "mysql"}) {
      // An auto return type would drop the reference and try to copy the row, which Qt does not
      // allow. The pointer avoids that, and the caller follows it to add the values.
      auto row = [backend](const char *name) {
        return &QTest::newRow(
            qPrintable(QString::fromLatin1(backend) + QStringLiteral(": ") + QLatin1String(name)));
      };
      *row("disabled, enabled") << backend << 2 << 1 << 4 << "Enabling Process: " << true;
      *row("disabled, left disabled") << backend << 2 << 0 << 2 << "" << false;
      *row("paused, enabled") << backend << 4 << 1 << 4 << "" << true;
      *row("waiting, enabled") << backend << 5 << 1 << 5 << "" << true;
      *row("waiting, disabled") << backend << 5 << 0 << 2 << "Disabling Process: " << false;
      *row("running, enabled") << backend << 9 << 1 << 4 << "" << true;
      *row("run once, cancelled") << backend << 11 << -1 << 4 << "" << false;
      *row("disabled, cancelled") << backend << 2 << -1 << 2 << "" << false;
    }
  }
  void statusRules() {
    OPEN_BACKEND();
    QFETCH(int, before);
    QFETCH(int, action);
    QFETCH(int, after);
    QFETCH(QString, line);
    QFETCH(bool, newNextTime);
    const QString id = QString::number(kProcessId);
    // Both times are emptied first, so a next time found at the end can only have been set after
    // this point.
    gShopConnection.Execute(
        QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=%1,IUQNextTime=NULL,"
                       "IUQLastTime=NULL WHERE IUQID=%2")
            .arg(before)
            .arg(id));
    const OptionAccess store = OptionAccess::forQueueProcess(mdrapp::ptPurchaseOrders);
    setupkit::ProcessDialogSession session(QString(), 0);
    // Opening the session puts the row into status 3 and keeps the former status. It must come
    // before load(), which needs statusAtOpening() to fill the enable box.
    QVERIFY(session.open({mdrapp::ptPurchaseOrders, 0, 0, processName()}));
    QCOMPARE(apptest::queueInt(QStringLiteral("IUQStatus"), kProcessId), 3);
    PurchaseOrderSettings s = load(store, session.statusAtOpening() != 2, false);
    QCOMPARE(s.enabled, before != 2);
    // Cancelling writes no settings but must still bring the row out of status 3: a disabled row
    // returns to 2, a run-once row goes to 4.
    if (action < 0) {
      session.cancel();
    } else {
      s.enabled = action == 1;
      save(s, store, session);
    }
    QCOMPARE(apptest::queueInt(QStringLiteral("IUQStatus"), kProcessId), after);
    QCOMPARE(!apptest::queueValue(QStringLiteral("IUQNextTime"), kProcessId).isNull(), newNextTime);
    // Both kinds of line are counted in each row, so a row with an empty text proves that neither
    // was written.
    const int enabling = logCount(QStringLiteral("Enabling Process: ") + processName());
    const int disabling = logCount(QStringLiteral("Disabling Process: ") + processName());
    QCOMPARE(enabling, line.startsWith(QLatin1String("Enabling")) ? 1 : 0);
    QCOMPARE(disabling, line.startsWith(QLatin1String("Disabling")) ? 1 : 0);
  }
};

MDR_TEST(tst_PurchaseOrderSetup)
#include "tst_PurchaseOrderSetup.moc"
