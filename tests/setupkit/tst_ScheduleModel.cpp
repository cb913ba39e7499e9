/*
 * Tests the schedule rules without any window or database. Settings are turned into a list of key
 * writes, applied to an in-memory option store, and then either loaded back or given to the
 * scheduler, which computes the next run from the stored texts. Times of day are held as minutes
 * since midnight, and only the keys of the chosen trigger kind, period and sub-type are written.
 * Further tests cover the messages of the input checks, day and interval limits, the handling of
 * the POP3 password and the result texts.
 */
#include "app/OptionStore.h"
#include "app/ScheduleComputation.h"
#include "core/RegionalProvider.h"
#include "core/Variant.h"
#include "environment/clsEncryptionLegacy.h"
#include "mdrtest.h"
#include "setupkit/ConnectionTests.h"
#include "setupkit/ScheduleModel.h"

#include <QtTest>
#include <memory>

using namespace setupkit;

namespace {

// An option store held in memory: the texts a save would store, by key.
struct MemoryStore {
  // Ordinary options and memo texts are kept apart, so a long text written to the wrong place
  // would not be found again on loading.
  QMap<QString, QString> options, memos;
  // The four functions read an option, read a memo, write an option and write a memo. They hold a
  // pointer to this store, so the store must outlive the access object. A missing key yields the
  // caller's default, which is how the tests get to see the defaults.
  OptionAccess access() {
    return {
        [this](const QString &k, const rt::Variant &d) {
          return options.contains(k) ? rt::Variant(options.value(k)) : d;
        },
        [this](const QString &k, const rt::Variant &d) {
          return memos.contains(k) ? memos.value(k) : rt::TextOf(d);
        },
        [this](const QString &k, const rt::Variant &v) { options[k] = optionstore::storedText(v); },
        [this](const QString &k, const QString &t) { memos[k] = t; }};
  }
};

// Converts to days since 30 December 1899 with the time as a fraction, the form in which the
// scheduler takes dates. 2026-03-02 10:00 is day 46083 plus 600/1440, about 46083.4167. The text
// must match the format exactly; callers do not pass an empty one.
double dateValue(const QString &text) {
  const QDateTime dt = QDateTime::fromString(text, "yyyy-MM-dd HH:mm");
  return QDate(1899, 12, 30).daysTo(dt.date()) +
         (dt.time().hour() * 60 + dt.time().minute()) / 1440.0;
}

// The inverse of dateValue(). Rounding to whole minutes first keeps a fraction a hair below 08:00
// from printing as 07:59; the minutes are then split into days (divided by 1440) and the rest of
// the day.
QString dateText(double value) {
  const qint64 minutes = qRound64(value * 1440);
  const QDate d = QDate(1899, 12, 30).addDays(minutes / 1440);
  return d.toString("yyyy-MM-dd") + QTime(0, 0).addSecs((minutes % 1440) * 60).toString(" HH:mm");
}

// Keeps the order of the writes, so comparing the result checks the sequence as well as keys and
// values. Values appear as they would be stored, and a write to the memo store is marked, as in
// "key=text(memo)".
QString writesText(const QList<OptionWrite> &writes) {
  QStringList out;
  for (const OptionWrite &w : writes) {
    out << w.key + QLatin1Char('=') + optionstore::storedText(w.value) + (w.memo ? "(memo)" : "");
  }
  return out.join(';');
}

// A settings change by name, so that the table reads as the user's choices.
using Edit = std::function<void(ScheduleSettings &)>;

} // namespace

// Lets QTest carry the function type in a table column, which addColumn and QFETCH need.
Q_DECLARE_METATYPE(Edit)

class tst_ScheduleModel : public QObject {
  Q_OBJECT
  std::unique_ptr<rt::ScopedRegionalProvider> regional_;

private slots:
  void initTestCase() { regional_ = std::make_unique<rt::ScopedRegionalProvider>("en-US"); }
  void cleanupTestCase() { regional_.reset(); }

  // Each trigger kind and period: the keys a save writes, and the next run
  // the scheduler computes from what was stored.
  void writesAndNextRun_data() {
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QString>("writes");
    QTest::addColumn<QString>("now");
    QTest::addColumn<QString>("next");

    // Untouched settings mean every 60 minutes from 00:00 to 23:59. With the time inside that
    // window the process is due at once, so the next run equals the current time of 10:07.
    QTest::newRow("new: every 60 minutes")
        << Edit([](ScheduleSettings &) {})
        << "TriggerType=1;TriggerEveryXMinutesInterval=60;TriggerEveryXMinutesStartTime=00:00;"
           "TriggerEveryXMinutesEndTime=23:59"
        << "2026-03-02 10:07"
        << "2026-03-02 10:07";
    // 8 * 60 is 480, stored as 08:00. At 06:30 the window has not opened, so the first run waits
    // for its start instead of falling due immediately.
    QTest::newRow("every 15 in a window")
        << Edit([](ScheduleSettings &s) {
             s.everyXMinutes = 15;
             s.everyXStartTime = 8 * 60;
             s.everyXEndTime = 17 * 60;
           })
        << "TriggerType=1;TriggerEveryXMinutesInterval=15;TriggerEveryXMinutesStartTime=08:00;"
           "TriggerEveryXMinutesEndTime=17:00"
        << "2026-03-02 06:30"
        << "2026-03-02 08:00";
    // 21 * 60 + 5 is 1265 minutes, stored as 21:05. At 22:00 that time has passed for the day, so
    // the next run is the following evening; the interval of 2 days does not push this one to 4
    // March.
    QTest::newRow("daily every 2 days at 21:05") << Edit([](ScheduleSettings &s) {
      s.triggerKind = 0;
      s.periodTime = 21 * 60 + 5;
      s.dailyInterval = 2;
    }) << "TriggerType=0;TriggerPeriodTime=21:05;TriggerPeriodDay=0;TriggerDailyInterval=2"
                                                 << "2026-03-02 22:00"
                                                 << "2026-03-03 21:05";
    // The array starts at 0 with Monday while the keys start at 1, so index 2 becomes
    // TriggerWeeklyDay3. All seven days are written, the unchecked ones as 0, so that a day
    // checked earlier is cleared. 2 March 2026 is a Monday, which makes the 4th the Wednesday.
    QTest::newRow("weekly on Wednesday")
        << Edit([](ScheduleSettings &s) {
             s.triggerKind = 0;
             s.periodDay = 1;
             s.weeklyDays = {false, false, true, false, false, false, false};
           })
        << "TriggerType=0;TriggerPeriodTime=06:00;TriggerPeriodDay=1;TriggerWeeklyInterval=1;"
           "TriggerWeeklyDay1=0;TriggerWeeklyDay2=0;TriggerWeeklyDay3=1;TriggerWeeklyDay4=0;"
           "TriggerWeeklyDay5=0;TriggerWeeklyDay6=0;TriggerWeeklyDay7=0"
        << "2026-03-02 10:00"
        << "2026-03-04 06:00";
    QTest::newRow("monthly on the 15th")
        << Edit([](ScheduleSettings &s) {
             s.triggerKind = 0;
             s.periodDay = 2;
             s.monthlySetDay = 15;
           })
        << "TriggerType=0;TriggerPeriodTime=06:00;TriggerPeriodDay=2;TriggerMonthlyType=0;"
           "TriggerMonthlySetDay=15;TriggerMonthlySetInterval=1"
        << "2026-03-02 10:00"
        << "2026-03-15 06:00";
    // Week 5 means the last one in the month, not the fifth. March 2026 has Fridays on the 6th,
    // 13th, 20th and 27th, so the run falls on the 27th although there is no fifth Friday.
    QTest::newRow("monthly on the last Friday")
        << Edit([](ScheduleSettings &s) {
             s.triggerKind = 0;
             s.periodDay = 2;
             s.monthlyType = 1;
             s.monthlyDetermineWeek = 5;
             s.monthlyDetermineDay = 5;
           })
        << "TriggerType=0;TriggerPeriodTime=06:00;TriggerPeriodDay=2;TriggerMonthlyType=1;"
           "TriggerMonthlyDetermineWeek=5;TriggerMonthlyDetermineDay=5;"
           "TriggerMonthlyDetermineInterval=1"
        << "2026-03-02 10:00"
        << "2026-03-27 06:00";
    QTest::newRow("yearly on 4 July")
        << Edit([](ScheduleSettings &s) {
             s.triggerKind = 0;
             s.periodDay = 3;
             s.yearlySetMonth = 7;
             s.yearlySetDay = 4;
           })
        << "TriggerType=0;TriggerPeriodTime=06:00;TriggerPeriodDay=3;TriggerYearlyType=0;"
           "TriggerYearlySetMonth=7;TriggerYearlySetDay=4"
        << "2026-03-02 10:00"
        << "2026-07-04 06:00";
    // Day 9 stands for any weekday, beyond the seven named days. 1 September 2026 is a Tuesday, so
    // the first weekday is the 1st itself. The week was not set and is written with its default of
    // 1.
    QTest::newRow("yearly on the first weekday of September")
        << Edit([](ScheduleSettings &s) {
             s.triggerKind = 0;
             s.periodDay = 3;
             s.yearlyType = 1;
             s.yearlyDetermineDay = 9;
             s.yearlyDetermineMonth = 9;
           })
        << "TriggerType=0;TriggerPeriodTime=06:00;TriggerPeriodDay=3;TriggerYearlyType=1;"
           "TriggerYearlyDetermineWeek=1;TriggerYearlyDetermineDay=9;TriggerYearlyDetermineMonth=9"
        << "2026-03-02 10:00"
        << "2026-09-01 06:00";
    // Covers how the texts are stored: server and domain list lose their outer blanks, the inner
    // one after the semicolon stays, and the list goes to the memo store. The placeholder leaves
    // the stored password as it was, and port 1995 is kept although the SSL type suggests 995. A
    // subject of "True" remains that text, while the real boolean of the automatic deletion
    // becomes 1.
    QTest::newRow("POP3 check over TLS")
        << Edit([](ScheduleSettings &s) {
             s.triggerKind = 2;
             s.pop3.server = "  pop.example.com ";
             s.pop3.userId = "shop";
             s.pop3.passwordText = passwordPlaceholder();
             s.pop3.passwordTag = "STORED";
             s.pop3.sslType = 1;
             s.pop3.port = 1995;
             s.pop3.minutes = 10;
             s.pop3.validDomains = " vendor.example; a@b.example ";
             s.pop3.subject = "True";
             s.pop3.autoDelete = true;
           })
        << "TriggerType=2;TriggerPOP3Server=pop.example.com;TriggerPOP3UserID=shop;"
           "TriggerPOP3Password=STORED;TriggerPOP3SSLType=1;TriggerPOP3Port=1995;"
           "TriggerPOP3Minutes=10;TriggerPOP3StartTime=00:00;TriggerPOP3EndTime=23:59;"
           "TriggerPOP3ValidEmailDomains=vendor.example; a@b.example(memo);"
           "TriggerPOP3EmailSubject=True;TriggerPOP3EmailSubjectMatch=0;TriggerPOP3AutoDelete=1"
        << ""
        << "";
  }
  void writesAndNextRun() {
    QFETCH(Edit, edit);
    QFETCH(QString, writes);
    QFETCH(QString, now);
    QFETCH(QString, next);
    // A fresh object has its own starting values, which are not those of an empty store: its
    // calendar time is 06:00, where loading without a stored time gives 00:00.
    ScheduleSettings s;
    edit(s);
    const ScheduleVariant v = ScheduleVariant::exports();
    const QList<OptionWrite> w = schedulemodel::triggerWrites(s, v);
    QCOMPARE(writesText(w), writes);
    // Rows without a current time, such as the POP3 one, check only the written keys.
    if (now.isEmpty()) {
      return;
    }
    MemoryStore store;
    apply(store.access(), w);
    // The scheduler sees nothing but the stored texts, never the settings object, so a key written
    // under a wrong name or in a wrong format shows up as a wrong run time.
    const auto reader = [&store](const QString &k, const QString &d) {
      return store.options.value(k, d);
    };
    const std::optional<double> at =
        mod35Scheduler::ComputeNextRunTime(8, reader, dateValue(now), {});
    QVERIFY(at.has_value());
    QCOMPARE(dateText(*at), next);
  }

  // The POP3 trigger's special conditions: the report dialog stores the
  // choice and shows it again; the export dialog writes no such key.
  void pop3SpecialRulesFollowTheVariant_data() {
    QTest::addColumn<bool>("reports");
    QTest::addColumn<QString>("written");
    QTest::addColumn<int>("loaded");
    QTest::newRow("export") << false << "<none>" << 0;
    QTest::newRow("report") << true << "2" << 2;
  }
  void pop3SpecialRulesFollowTheVariant() {
    QFETCH(bool, reports);
    QFETCH(QString, written);
    QFETCH(int, loaded);
    const ScheduleVariant v = reports ? ScheduleVariant::reports() : ScheduleVariant::exports();
    ScheduleSettings s;
    s.triggerKind = 2;
    s.pop3.server = "pop.example.com";
    s.pop3.specialRules = 2;
    MemoryStore store;
    apply(store.access(), schedulemodel::triggerWrites(s, v));
    QCOMPARE(store.options.value("TriggerPOP3SpecialRules", "<none>"), written);
    QCOMPARE(schedulemodel::load(store.access(), v).pop3.specialRules, loaded);
    // Written after the subject rule, before the automatic deletion.
    if (reports) {
      const QStringList keys = writesText(schedulemodel::triggerWrites(s, v)).split(';');
      const int at = int(keys.indexOf("TriggerPOP3SpecialRules=2"));
      // The list must hold the key somewhere after its first entry, since the next line reads the
      // entry before it; indexOf gives -1 when the key is absent.
      QVERIFY(at > 0);
      QVERIFY(keys.at(at - 1).startsWith("TriggerPOP3EmailSubjectMatch="));
      QVERIFY(keys.at(at + 1).startsWith("TriggerPOP3AutoDelete="));
    }
  }

  // What the pages show for stored keys, and that a save of what they show
  // writes the same keys again.
  void loadShowsStoredKeys_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");

    // The monthly group reads type, set day, set interval, week, day and interval; the yearly one
    // type, set month, set day, week, day and month. In both, the calculated day defaults to 8.
    // The weekdays run from Monday, so 1111100 is Monday to Friday.
    QTest::newRow("nothing stored: the defaults the run uses")
        << ""
        << "kind=1 period=0 time=00:00 daily=1 weekdays=1111100 monthly=0/1/1/1/8/1 "
           "yearly=0/1/1/1/8/1 every=60 00:00-23:59 pop3=//0/110/5 error=0/5/";
    // Stored days are laid over the default one by one: 1111100 with day 1 off and day 6 on
    // becomes 0111110, and days without a key keep their default.
    QTest::newRow("weekly calendar")
        << "TriggerType=0;TriggerPeriodDay=1;TriggerPeriodTime=18:30;TriggerWeeklyInterval=2;"
           "TriggerWeeklyDay1=0;TriggerWeeklyDay6=1;ErrorAction=1;ErrorRetryMinutes=30;"
           "ErrorEmailTo=it@shop.example"
        << "kind=0 period=1 time=18:30 daily=1 weekdays=0111110 monthly=0/1/1/1/8/1 "
           "yearly=0/1/1/1/8/1 every=60 00:00-23:59 pop3=//0/110/5 error=1/30/it@shop.example";
    // Loading does not apply the month's day limit, so the user sees the 31 that is really stored.
    // The limit is a separate rule, tested in monthDayLimit().
    QTest::newRow("a stored 31 February is shown as stored")
        << "TriggerType=0;TriggerPeriodDay=3;TriggerYearlySetMonth=2;TriggerYearlySetDay=31"
        << "kind=0 period=3 time=00:00 daily=1 weekdays=1111100 monthly=0/1/1/1/8/1 "
           "yearly=0/2/31/1/8/1 every=60 00:00-23:59 pop3=//0/110/5 error=0/5/";
    QTest::newRow("an interval of 0 months shows 1")
        << "TriggerType=0;TriggerPeriodDay=2;TriggerMonthlySetInterval=0"
        << "kind=0 period=2 time=00:00 daily=1 weekdays=1111100 monthly=0/1/1/1/8/1 "
           "yearly=0/1/1/1/8/1 every=60 00:00-23:59 pop3=//0/110/5 error=0/5/";
    // Numbers out of range are moved to the nearest limit and not to the default: type 7 becomes
    // 2, period 9 becomes 3, 5000 days become 999, month 13 becomes 12 and day 0 becomes 1. A time
    // that cannot be read falls back to 00:00.
    QTest::newRow("out of range and unreadable values")
        << "TriggerType=7;TriggerPeriodDay=9;TriggerPeriodTime=noon;TriggerDailyInterval=5000;"
           "TriggerYearlySetMonth=13;TriggerMonthlyDetermineDay=0"
        << "kind=2 period=3 time=00:00 daily=999 weekdays=1111100 monthly=0/1/1/1/1/1 "
           "yearly=0/12/1/1/8/1 every=60 00:00-23:59 pop3=//0/110/5 error=0/5/";
    // The stored port wins over the usual 995 of SSL type 1. The password is not part of the shown
    // line; it is compared on its own further down.
    QTest::newRow("POP3 with a stored port and password")
        << "TriggerType=2;TriggerPOP3Server=pop.example.com;TriggerPOP3UserID=shop;"
           "TriggerPOP3Password=ENC;TriggerPOP3SSLType=1;TriggerPOP3Port=1995"
        << "kind=2 period=0 time=00:00 daily=1 weekdays=1111100 monthly=0/1/1/1/8/1 "
           "yearly=0/1/1/1/8/1 every=60 00:00-23:59 "
           "pop3=pop.example.com/shop/1/1995/5 error=0/5/";
  }
  void loadShowsStoredKeys() {
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    MemoryStore store;
    for (const QString &pair : stored.split(';', Qt::SkipEmptyParts)) {
      // The value is everything after the first equals sign, so one that contains such a sign
      // itself is still stored whole.
      store.options.insert(pair.section('=', 0, 0), pair.section('=', 1));
    }
    const ScheduleSettings s = schedulemodel::load(store.access(), ScheduleVariant::exports());
    QString days;
    for (bool d : s.weeklyDays) {
      days += d ? '1' : '0';
    }
    // Folds the loaded settings into one line, so a single comparison covers the pages and a
    // failure shows all of the values side by side. Each arg() call fills the lowest place left,
    // so the order of the calls must follow the numbers in the text.
    const QString text =
        QStringLiteral(
            "kind=%1 period=%2 time=%3 daily=%4 weekdays=%5 monthly=%6/%7/%8/%9/%10/%11 ")
            .arg(s.triggerKind)
            .arg(s.periodDay)
            .arg(schedulemodel::timeText(s.periodTime))
            .arg(s.dailyInterval)
            .arg(days)
            .arg(s.monthlyType)
            .arg(s.monthlySetDay)
            .arg(s.monthlySetInterval)
            .arg(s.monthlyDetermineWeek)
            .arg(s.monthlyDetermineDay)
            .arg(s.monthlyDetermineInterval) +
        QStringLiteral("yearly=%1/%2/%3/%4/%5/%6 every=%7 %8-%9 ")
            .arg(s.yearlyType)
            .arg(s.yearlySetMonth)
            .arg(s.yearlySetDay)
            .arg(s.yearlyDetermineWeek)
            .arg(s.yearlyDetermineDay)
            .arg(s.yearlyDetermineMonth)
            .arg(s.everyXMinutes)
            .arg(schedulemodel::timeText(s.everyXStartTime),
                 schedulemodel::timeText(s.everyXEndTime)) +
        QStringLiteral("pop3=%1/%2/%3/%4/%5 error=%6/%7/%8")
            .arg(s.pop3.server, s.pop3.userId)
            .arg(s.pop3.sslType)
            .arg(s.pop3.port)
            .arg(s.pop3.minutes)
            .arg(s.errorAction)
            .arg(s.errorRetryMinutes)
            .arg(s.errorEmailTo);
    QCOMPARE(text, shown);
    // The password box shows the placeholder for a stored password only.
    QCOMPARE(s.pop3.passwordText, store.options.value("TriggerPOP3Password").isEmpty()
                                      ? QString()
                                      : passwordPlaceholder());

    // Saved as shown and read again: the same pages.
    MemoryStore again;
    // The second store starts empty, so whatever is loaded from it comes from these two writes or
    // from the defaults. Trigger and error settings are written by separate functions, and both
    // are needed for a complete save.
    apply(again.access(), schedulemodel::triggerWrites(s, ScheduleVariant::exports()));
    apply(again.access(), schedulemodel::errorWrites(s));
    const ScheduleSettings back = schedulemodel::load(again.access(), ScheduleVariant::exports());
    const QList<OptionWrite> first = schedulemodel::triggerWrites(s, ScheduleVariant::exports());
    // The written keys are compared and not the settings themselves: values of the kinds not
    // chosen are not saved, so in the second object they may have gone back to their defaults.
    QCOMPARE(writesText(schedulemodel::triggerWrites(back, ScheduleVariant::exports())),
             writesText(first));
    QCOMPARE(writesText(schedulemodel::errorWrites(back)),
             writesText(schedulemodel::errorWrites(s)));
  }

  // The keys of the other kinds, periods and sub-types keep their rows.
  void saveKeepsOtherKinds() {
    MemoryStore store;
    // A POP3 trigger with leftovers from weekly and monthly calendars. Changing it to a yearly
    // calendar must replace TriggerType and leave the three other keys in place, so that a user
    // who switches back finds the old entries.
    store.options = {{"TriggerType", "2"},
                     {"TriggerPOP3Server", "pop.example.com"},
                     {"TriggerWeeklyDay3", "1"},
                     {"TriggerMonthlySetDay", "12"}};
    ScheduleSettings s = schedulemodel::load(store.access(), ScheduleVariant::exports());
    s.triggerKind = 0;
    s.periodDay = 3;
    s.yearlyType = 1;
    apply(store.access(), schedulemodel::triggerWrites(s, ScheduleVariant::exports()));
    QCOMPARE(store.options.value("TriggerType"), QString("0"));
    QCOMPARE(store.options.value("TriggerPOP3Server"), QString("pop.example.com"));
    QCOMPARE(store.options.value("TriggerWeeklyDay3"), QString("1"));
    QCOMPARE(store.options.value("TriggerMonthlySetDay"), QString("12"));
    // The split goes down to the sub-type: with the calculated yearly day chosen, the keys of the
    // fixed date are not written, whereas the calculated month is stored with its default of 1.
    QVERIFY(!store.options.contains("TriggerYearlySetMonth"));
    QCOMPARE(store.options.value("TriggerYearlyDetermineMonth"), QString("1"));
  }

  // The purchase orders have the calendar only: no TriggerType is written.
  void purchaseOrdersCalendarOnly() {
    ScheduleSettings s;
    s.triggerKind = 1; // ignored without trigger kinds
    s.periodDay = 0;
    QCOMPARE(writesText(schedulemodel::triggerWrites(s, ScheduleVariant::purchaseOrders())),
             QString("TriggerPeriodTime=06:00;TriggerPeriodDay=0;TriggerDailyInterval=1"));
    MemoryStore store;
    // A stored TriggerType of 1 is ignored on loading as well: this variant comes back as kind 0,
    // the calendar, while the stored period is read as usual.
    store.options = {{"TriggerType", "1"}, {"TriggerPeriodDay", "1"}};
    const ScheduleSettings back =
        schedulemodel::load(store.access(), ScheduleVariant::purchaseOrders());
    QCOMPARE(back.triggerKind, 0);
    QCOMPARE(back.periodDay, 1);
  }

  void checks_data() {
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("message");
    const QString endAfterStart = "The end time must be later than the start time.";
    const QString pop3Required =
        "\r\nIt is a required field if you are using a POP3 e-mail trigger.";
    auto pop3 = [](ScheduleSettings &s) {
      s.triggerKind = 2;
      s.pop3.server = "pop.example.com";
      s.pop3.userId = "shop";
      s.pop3.passwordText = "secret";
    };
    // An empty control and message stand for a check that found nothing to complain about.
    QTest::newRow("defaults pass") << Edit([](ScheduleSettings &) {}) << ""
                                   << "";
    QTest::newRow("weekly without a day")
        << Edit([](ScheduleSettings &s) {
             s.triggerKind = 0;
             s.periodDay = 1;
             s.weeklyDays.fill(false);
           })
        << "lstWeeklyDays"
        << "Please select one or more days of the week.\r\nThis is a required field.";
    // Only the chosen kind is checked. The settings are still on the interval trigger here, so an
    // empty week on the calendar page does not block the save.
    QTest::newRow("weekly days unchecked on another page") << Edit([](ScheduleSettings &s) {
      s.periodDay = 1;
      s.weeklyDays.fill(false);
    }) << ""
                                                           << "";
    QTest::newRow("monthly every 0 months") << Edit([](ScheduleSettings &s) {
      s.triggerKind = 0;
      s.periodDay = 2;
      s.monthlySetInterval = 0;
    }) << "numMonthlySetInterval"
                                            << "Please enter an interval of 1 to 999 months.";
    // Both times are 480 minutes, 08:00. A window needs its end after its start, so equal times
    // fail, and the control named is the end time.
    QTest::newRow("window 08:00 to 08:00")
        << Edit([](ScheduleSettings &s) { s.everyXStartTime = s.everyXEndTime = 480; })
        << "timEveryXMinutesEndTime" << endAfterStart;
    // 481 is 08:01; one minute of difference is enough to pass.
    QTest::newRow("window 08:00 to 08:01") << Edit([](ScheduleSettings &s) {
      s.everyXStartTime = 480;
      s.everyXEndTime = 481;
    }) << ""
                                           << "";
    QTest::newRow("POP3 complete") << Edit(pop3) << ""
                                   << "";
    QTest::newRow("POP3 server of blanks") << Edit([&](ScheduleSettings &s) {
      pop3(s);
      s.pop3.server = "   ";
    }) << "txtPOP3Server"
                                           << "Please enter a POP3 Server." + pop3Required;
    QTest::newRow("POP3 no user") << Edit([&](ScheduleSettings &s) {
      pop3(s);
      s.pop3.userId.clear();
    }) << "txtPOP3UserID"
                                  << "Please enter a POP3 User ID." + pop3Required;
    // A stored password does not help once the box has been emptied: the check goes by the text in
    // the box, not by the tag kept from loading.
    QTest::newRow("POP3 password cleared") << Edit([&](ScheduleSettings &s) {
      pop3(s);
      s.pop3.passwordText.clear();
      s.pop3.passwordTag = "STORED";
    }) << "txtPOP3Password"
                                           << "Please enter a POP3 Password." + pop3Required;
    QTest::newRow("POP3 placeholder passes") << Edit([&](ScheduleSettings &s) {
      pop3(s);
      s.pop3.passwordText = passwordPlaceholder();
    }) << ""
                                             << "";
    // The POP3 trigger has its own pair of times, so the same message must name the POP3 control.
    // 600 is 10:00.
    QTest::newRow("POP3 window equal") << Edit([&](ScheduleSettings &s) {
      pop3(s);
      s.pop3.startTime = s.pop3.endTime = 600;
    }) << "timPOP3EndTime" << endAfterStart;
  }
  void checks() {
    QFETCH(Edit, edit);
    QFETCH(QString, control);
    QFETCH(QString, message);
    ScheduleSettings s;
    edit(s);
    // A failure gives the name of the control at fault together with the text for the user; no
    // failure is turned into two empty strings, to match the table.
    const auto failure = schedulemodel::check(s, ScheduleVariant::exports());
    QCOMPARE(failure ? failure->control : QString(), control);
    QCOMPARE(failure ? failure->message : QString(), message);
  }

  void monthDayLimit_data() {
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("shown");
    // No year is known to this rule, so February allows 29 in any case. A day within the month's
    // limit is returned unchanged, like 28 in February or 31 in March.
    QTest::newRow("31 February") << 31 << 2 << 29;
    QTest::newRow("30 February") << 30 << 2 << 29;
    QTest::newRow("31 April") << 31 << 4 << 30;
    QTest::newRow("31 November") << 31 << 11 << 30;
    QTest::newRow("31 January") << 31 << 1 << 31;
    QTest::newRow("31 March") << 31 << 3 << 31;
    QTest::newRow("28 February") << 28 << 2 << 28;
  }
  void monthDayLimit() {
    QFETCH(int, day);
    QFETCH(int, month);
    QFETCH(int, shown);
    QCOMPARE(yearlyDayForMonth(day, month), shown);
  }

  // The monthly interval starts at 1 like every other interval.
  void intervalRanges() {
    // Ranges are looked up by the name of the control. The minimum of 1 agrees with loading, where
    // a stored interval of 0 months is shown as 1.
    QCOMPARE(rangeOf("numMonthlySetInterval").minimum, 1);
    QCOMPARE(rangeOf("numMonthlyDetermineInterval").minimum, 1);
    QCOMPARE(rangeOf("numPOP3Port").maximum, 65535);
  }

  void passwordRule() {
    Pop3TriggerSettings p;
    // While the box shows the placeholder, the tag counts: a connection test decrypts it, and a
    // save writes it back without encrypting it again.
    p.passwordTag = gEncryptionLegacy().EncryptPassword("stored-secret");
    p.passwordText = passwordPlaceholder();
    QCOMPARE(p.passwordForTest(), QString("stored-secret"));
    QCOMPARE(p.passwordForSave(), p.passwordTag);
    // Any other text is a new password. Its outer blanks are cut, so "  typed " is tested as
    // "typed", and a save stores it encrypted and not as typed.
    p.passwordText = "  typed ";
    QCOMPARE(p.passwordForTest(), QString("typed"));
    QCOMPARE(gEncryptionLegacy().DecryptPassword(p.passwordForSave()), QString("typed"));
    QVERIFY(p.passwordForSave() != "typed");
    // Only the exact placeholder stands for the stored password. A row of 29 asterisks is an
    // ordinary password and is used literally.
    p.passwordText = QString(29, '*');
    QCOMPARE(p.passwordForTest(), QString(29, '*'));

    Pop3TriggerSettings e;
    e.server = "pop";
    e.userId = "u";
    // The test button needs server, user and password, and blanks alone do not count. The
    // placeholder does count as a password, as the next steps show, until the user ID is reduced
    // to a blank.
    e.passwordText = "   ";
    QVERIFY(!e.testEnabled());
    e.passwordText = passwordPlaceholder();
    QVERIFY(e.testEnabled());
    e.userId = " ";
    QVERIFY(!e.testEnabled());
    // SSL type 1 suggests port 995 and type 0 port 110, the standard POP3 ports with and without
    // TLS.
    QCOMPARE(Pop3TriggerSettings::portForSslType(1), 995);
    QCOMPARE(Pop3TriggerSettings::portForSslType(0), 110);
  }

  void pop3Texts() {
    // Only a count of exactly 1 takes the singular; 0 uses the plural like 12 does. The texts use
    // \r\n, and the comparison covers these line ends too.
    QCOMPARE(Pop3PassedText(1),
             QString("The POP3 server settings PASSED testing.\r\n\r\n1 message found."));
    QCOMPARE(Pop3PassedText(0),
             QString("The POP3 server settings PASSED testing.\r\n\r\n0 messages found."));
    QCOMPARE(Pop3PassedText(12),
             QString("The POP3 server settings PASSED testing.\r\n\r\n12 messages found."));
  }
};

MDR_TEST(tst_ScheduleModel)
#include "tst_ScheduleModel.moc"
