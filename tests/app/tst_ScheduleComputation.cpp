/*
 * Checks the next run time worked out from a process type, its settings, the current time and the
 * last run. Dates are written as readable text, turned into day-number doubles for
 * ComputeNextRunTime, and the answer is turned back into text for comparison. Most cases are rows
 * of one table; separate tests cover seconds in the current time and a time setting that can't be
 * read. The expectations also pin down the defaults, since many rows leave options out.
 */
#include "app/ScheduleComputation.h"
#include "core/RegionalProvider.h"
#include "core/Variant.h"
#include "mdrtest.h"

#include <QtTest>

using mod35Scheduler::ComputeNextRunTime;

namespace {

// Whole days since 30 December 1899, with the time as a fraction of a day: 06:00 adds 0.25.
double dateValue(const QString &text) {
  const QDateTime dt = QDateTime::fromString(text, "yyyy-MM-dd HH:mm");
  return QDate(1899, 12, 30).daysTo(dt.date()) + (dt.time().hour() * 60 + dt.time().minute()) / 1440.0;
}

// Rounds to the whole minute before splitting, because most minutes have no exact binary fraction
// and truncating could show 10:06 for 10:07. Thirty seconds or more therefore show as the next
// minute.
QString dateText(double value) {
  const qint64 minutes = qRound64(value * 1440);
  const QDate d = QDate(1899, 12, 30).addDays(minutes / 1440);
  return d.toString("yyyy-MM-dd") + QTime(0, 0).addSecs((minutes % 1440) * 60).toString(" HH:mm");
}

// "Key=Value;Key=Value" as the settings of one process.
mod35Scheduler::ScheduleOptionReader reader(const QString &settings) {
  QHash<QString, QString> map;
  // The key ends at the first '=', and a key given twice keeps its last value.
  for (const QString &pair : settings.split(';', Qt::SkipEmptyParts)) {
    map.insert(pair.section('=', 0, 0), pair.section('=', 1));
  }
  // The map is captured by value, since the returned function outlives this call. An option left
  // out gets the caller's default; one written with an empty value returns empty text instead.
  return [map](const QString &name, const QString &def) { return map.value(name, def); };
}

} // namespace

class tst_ScheduleComputation : public QObject {
  Q_OBJECT
private slots:
  // The regional provider stays in place across all the test functions, and cleanupTestCase
  // releases it.
  void initTestCase() { regional_ = std::make_unique<rt::ScopedRegionalProvider>("en-US"); }
  void cleanupTestCase() { regional_.reset(); }

  // An empty lastRun means the process has never run, and "none" means that no next time is
  // expected.
  void nextRun_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("now");
    QTest::addColumn<QString>("lastRun");
    QTest::addColumn<QString>("expected");

    const QString window = "TriggerType=1;TriggerEveryXMinutesStartTime=08:00;"
                           "TriggerEveryXMinutesEndTime=17:00;TriggerEveryXMinutesInterval=15";
    QTest::newRow("every 15 in window") << 8 << window << "2024-01-10 10:07" << "2024-01-10 10:07"
                                        << "2024-01-10 10:22";
    // 16:50 plus 15 minutes is 17:05, past the 17:00 end, so the run moves to the next day's
    // start.
    QTest::newRow("every 15 past window end") << 8 << window << "2024-01-10 16:50"
                                              << "2024-01-10 16:50" << "2024-01-11 08:00";
    QTest::newRow("every 15 never run before window") << 8 << window << "2024-01-10 06:30" << ""
                                                      << "2024-01-10 08:00";
    // Yesterday's 09:00 plus 15 minutes is long past, so the process is due at once, at the
    // current minute.
    QTest::newRow("every 15 last run yesterday") << 8 << window << "2024-01-10 10:07"
                                                 << "2024-01-09 09:00" << "2024-01-10 10:07";
    // With an end earlier than the start, the window doesn't run on through the night: after the
    // 22:00 run the next is 22:00 the following day, and at 02:00 it is 22:00 that day.
    QTest::newRow("window ends before it starts, late")
        << 1 << "TriggerEveryXMinutesStartTime=22:00;TriggerEveryXMinutesEndTime=06:00"
        << "2024-01-10 22:00" << "2024-01-10 22:00" << "2024-01-11 22:00";
    QTest::newRow("window ends before it starts, early")
        << 1 << "TriggerEveryXMinutesStartTime=22:00;TriggerEveryXMinutesEndTime=06:00"
        << "2024-01-10 02:00" << "2024-01-10 02:00" << "2024-01-10 22:00";
    // The interval is left out here, so the hour's gap comes from the defaults; the next row
    // likewise gets five minutes and carries the date past midnight.
    QTest::newRow("message queue ignores TriggerType") << 2 << "TriggerType=0" << "2024-01-10 10:00"
                                                       << "2024-01-10 10:00" << "2024-01-10 11:00";
    QTest::newRow("pop3 check over midnight") << 7 << "TriggerType=2" << "2024-01-10 23:58"
                                              << "2024-01-10 23:58" << "2024-01-11 00:03";

    const QString daily2 = "TriggerType=0;TriggerPeriodDay=0;TriggerDailyInterval=2;TriggerPeriodTime=06:30";
    QTest::newRow("daily every 2, not yet past") << 6 << daily2 << "2024-01-01 07:00"
                                                 << "2024-01-01 06:30" << "2024-01-03 06:30";
    // The missed slot of 3 January isn't caught up in steps of two days, which would give the 7th:
    // once today's 06:30 is past, tomorrow's is taken. In the next row 06:30 is still ahead, so
    // today is taken.
    QTest::newRow("daily every 2, past, after time") << 6 << daily2 << "2024-01-05 09:00"
                                                     << "2024-01-01 06:30" << "2024-01-06 06:30";
    QTest::newRow("daily every 2, past, before time") << 6 << daily2 << "2024-01-05 05:00"
                                                      << "2024-01-01 06:30" << "2024-01-05 06:30";
    // A process that has never run is due in the very minute of its set time.
    QTest::newRow("daily never run at the minute") << 5 << "TriggerPeriodTime=06:30"
                                                   << "2024-01-05 06:30" << "" << "2024-01-05 06:30";

    const QString weekly2 = "TriggerPeriodDay=1;TriggerWeeklyInterval=2;TriggerPeriodTime=09:00";
    // 5 January 2024 is a Friday, the last selected day of its week, so the interval of two skips
    // the week of the 8th and lands on Monday the 15th. The next row stays within its week, going
    // from Wednesday to Thursday, where the interval plays no part.
    QTest::newRow("weekly every 2 after the last weekday") << 5 << weekly2 << "2024-01-05 09:00"
                                                           << "2024-01-05 09:00" << "2024-01-15 09:00";
    QTest::newRow("weekly every 2 inside the week") << 5 << weekly2 << "2024-01-03 09:00"
                                                    << "2024-01-03 09:00" << "2024-01-04 09:00";
    // Day 6 is Saturday, and the flags are read both as numbers and as True or False.
    QTest::newRow("weekly saturday only")
        << 5
        << "TriggerPeriodDay=1;TriggerPeriodTime=09:00;TriggerWeeklyDay1=0;TriggerWeeklyDay2=0;"
           "TriggerWeeklyDay3=0;TriggerWeeklyDay4=False;TriggerWeeklyDay5=0;TriggerWeeklyDay6=True"
        << "2024-01-11 12:00" << "" << "2024-01-13 09:00";
    // Days 6 and 7 are left out, so "none" also shows that the weekend is off by default.
    QTest::newRow("weekly no day selected")
        << 5
        << "TriggerPeriodDay=1;TriggerWeeklyDay1=0;TriggerWeeklyDay2=0;TriggerWeeklyDay3=0;"
           "TriggerWeeklyDay4=0;TriggerWeeklyDay5=0"
        << "2024-01-11 12:00" << "" << "none";

    // A month without the set day is skipped, not shortened: February has no 31st, so March is
    // next.
    QTest::newRow("monthly day 31 passes over february")
        << 5 << "TriggerPeriodDay=2;TriggerMonthlySetDay=31;TriggerPeriodTime=08:00"
        << "2024-01-31 08:01" << "2024-01-31 08:01" << "2024-03-31 08:00";
    QTest::newRow("monthly day 15 every 3 months")
        << 5 << "TriggerPeriodDay=2;TriggerMonthlySetDay=15;TriggerMonthlySetInterval=3;TriggerPeriodTime=08:00"
        << "2024-02-01 00:00" << "2024-01-15 08:00" << "2024-04-15 08:00";
    QTest::newRow("monthly second tuesday")
        << 5
        << "TriggerPeriodDay=2;TriggerMonthlyType=1;TriggerMonthlyDetermineWeek=2;"
           "TriggerMonthlyDetermineDay=2;TriggerPeriodTime=07:30"
        << "2024-02-13 07:30" << "2024-02-13 07:30" << "2024-03-12 07:30";
    // Week 5 stands for the last one and day 9 for any Monday to Friday. March's last weekday was
    // Friday the 29th, already past, so April's is taken.
    QTest::newRow("monthly last weekday passed")
        << 5
        << "TriggerPeriodDay=2;TriggerMonthlyType=1;TriggerMonthlyDetermineWeek=5;"
           "TriggerMonthlyDetermineDay=9;TriggerPeriodTime=08:00"
        << "2024-03-30 10:00" << "" << "2024-04-30 08:00";
    // Day 10 matches Saturday or Sunday; May 2024 starts on a Wednesday, making Saturday the 4th
    // the first.
    QTest::newRow("monthly first weekend day")
        << 5
        << "TriggerPeriodDay=2;TriggerMonthlyType=1;TriggerMonthlyDetermineWeek=1;"
           "TriggerMonthlyDetermineDay=10;TriggerPeriodTime=08:00"
        << "2024-05-01 00:00" << "" << "2024-05-04 08:00";
    QTest::newRow("monthly unknown type") << 5 << "TriggerPeriodDay=2;TriggerMonthlyType=4"
                                          << "2024-01-01 00:00" << "" << "none";

    // Unlike the monthly day 31, a yearly 29 February isn't skipped in a common year but carries
    // over to 1 March.
    QTest::newRow("yearly 29 february with carry")
        << 5 << "TriggerPeriodDay=3;TriggerYearlySetMonth=2;TriggerYearlySetDay=29;TriggerPeriodTime=08:00"
        << "2025-03-01 00:00" << "" << "2026-03-01 08:00";
    QTest::newRow("yearly last friday of november")
        << 5
        << "TriggerPeriodDay=3;TriggerYearlyType=1;TriggerYearlyDetermineMonth=11;"
           "TriggerYearlyDetermineWeek=5;TriggerYearlyDetermineDay=5;TriggerPeriodTime=08:00"
        << "2024-12-01 00:00" << "" << "2025-11-28 08:00";
    // The last run falls in the current minute, so this year's slot counts as used; without that
    // the process would be due again at once.
    QTest::newRow("yearly run in its minute is not due again")
        << 5 << "TriggerPeriodDay=3;TriggerYearlySetMonth=6;TriggerYearlySetDay=1;TriggerPeriodTime=08:00"
        << "2024-06-01 08:00" << "2024-06-01 08:00" << "2025-06-01 08:00";
    QTest::newRow("yearly leap day in a leap year")
        << 5 << "TriggerPeriodDay=3;TriggerYearlySetMonth=2;TriggerYearlySetDay=29;TriggerPeriodTime=08:00"
        << "2024-01-15 00:00" << "" << "2024-02-29 08:00";

    QTest::newRow("unknown trigger type") << 8 << "TriggerType=3" << "2024-01-01 00:00" << "" << "none";
    QTest::newRow("unknown period") << 5 << "TriggerPeriodDay=4" << "2024-01-01 00:00" << "" << "none";
  }

  void nextRun() {
    QFETCH(int, type);
    QFETCH(QString, settings);
    QFETCH(QString, now);
    QFETCH(QString, lastRun);
    QFETCH(QString, expected);
    std::optional<double> last;
    if (!lastRun.isEmpty()) {
      last = dateValue(lastRun);
    }
    // Compared as text, so tiny floating-point differences don't matter and a missing result can
    // be matched as "none".
    const auto result = ComputeNextRunTime(type, reader(settings), dateValue(now), last);
    QCOMPARE(result ? dateText(*result) : QString("none"), expected);
  }

  void secondsOfNowAreDropped() {
    // 42 seconds is more than half a minute: if they were kept, 10:12:42 would round to 10:13 in
    // dateText and the test would fail.
    const double now = dateValue("2024-01-10 10:07") + 42.0 / 86400;
    const auto result = ComputeNextRunTime(1, reader("TriggerEveryXMinutesInterval=5"), now, now);
    QCOMPARE(dateText(*result), QString("2024-01-10 10:12"));
  }

  // A time that can't be parsed raises an error, whereas an unknown trigger or period number
  // quietly gives no next time.
  void unreadableTimeRaises() {
    QVERIFY_THROWS_EXCEPTION(rt::RuntimeError,
                             ComputeNextRunTime(5, reader("TriggerPeriodTime=soon"),
                                                dateValue("2024-01-10 10:07"), std::nullopt));
  }

private:
  std::unique_ptr<rt::ScopedRegionalProvider> regional_;
};

MDR_TEST(tst_ScheduleComputation)
#include "tst_ScheduleComputation.moc"
