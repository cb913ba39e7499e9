/*
 * Computes when a queued process runs next, using whole minute numbers counted from 30 December
 * 1899 so that comparisons are exact. ComputeNextRunTime turns the clock readings into N (now) and
 * L (last run, 0 for none), picks the trigger kind and passes both to everyXMinutes or
 * calendarPeriod. These read their options through Settings, form a candidate minute and move it
 * forward until it fits the schedule. The day, month and year searches are bounded, so a rule that
 * matches nothing ends in an empty result.
 */
#include "app/ScheduleComputation.h"

#include "core/Variant.h"

#include <QDate>
#include <cmath>

namespace mod35Scheduler {

namespace {

constexpr qint64 kMinutesPerDay = 1440;
// A search day by day that has not matched within this many days never will
// (no weekday selected, a fixed day of 32 and the like).
constexpr int kSearchDayLimit = 366 * 8;

const QDate kDayZero(1899, 12, 30);

// The minute number of a date value with its seconds dropped.
qint64 wholeMinute(double date) { return static_cast<qint64>(std::floor(date * kMinutesPerDay + 1e-6)); }
// Floor, not truncation, keeps minutes before day 0 in the right day: minute -1 belongs to day -1,
// and minuteOfDay then gives 1439.
qint64 dayOf(qint64 minute) { return static_cast<qint64>(std::floor(double(minute) / kMinutesPerDay)); }
qint64 minuteOfDay(qint64 minute) { return minute - dayOf(minute) * kMinutesPerDay; }
QDate dateOf(qint64 day) { return kDayZero.addDays(day); }
qint64 dayNumber(const QDate &d) { return kDayZero.daysTo(d); }
qint64 at(qint64 day, qint64 minuteOfDay) { return day * kMinutesPerDay + minuteOfDay; }

// Year, month and day with carry: month 14 runs into the next year, day 31 of
// February into March.
QDate compose(int year, int month, int day) {
  // The month is made zero-based so that division yields the year carry. Month 14 becomes 13,
  // which adds one year and leaves 1, February; month 0 becomes -1, which takes one year off and
  // leaves 11, December.
  int m0 = month - 1;
  year += m0 >= 0 ? m0 / 12 : (m0 - 11) / 12;
  m0 -= (m0 >= 0 ? m0 / 12 : (m0 - 11) / 12) * 12;
  // The day is an offset from the first of the month, so 31 February of a common year comes out as
  // 3 March.
  return QDate(year, m0 + 1, 1).addDays(day - 1);
}

// Typed access to the stored option texts. It keeps only a reference to the reader, which must
// outlive it.
class Settings {
public:
  explicit Settings(const ScheduleOptionReader &reader) : reader_(reader) {}

  double number(const QString &name, const QString &def) const {
    const QString text = reader_(name, def);
    // A text that is not numeric as a whole goes to Val instead of to CDbl.
    return rt::IsNumeric(rt::Variant(text)) ? rt::CDbl(rt::Variant(text)) : rt::Val(text);
  }
  // Whole numbers are rounded halves to even, as the classic conversion does.
  int whole(const QString &name, const QString &def) const {
    // 2.5 gives 2 and 3.5 gives 4.
    return static_cast<int>(rt::BankersRound(number(name, def)));
  }
  // A time of day in minutes; an unreadable text raises.
  qint64 timeOfDay(const QString &name, const QString &def) const {
    const double d = rt::CDate(rt::Variant(reader_(name, def)));
    return rt::Hour(d) * 60 + rt::Minute(d);
  }
  bool flag(const QString &name, const QString &def) const {
    return rt::CBool(rt::Variant(reader_(name, def)));
  }

private:
  const ScheduleOptionReader &reader_;
};

int weekdayMon1(qint64 day) { return dateOf(day).dayOfWeek(); }

// The calculated day of a month for a week code (1-4 the n-th, 5 the last)
// and a day code (1-7 Monday to Sunday, 8 day, 9 weekday, 10 weekend day).
qint64 calculatedDay(int year, int month, int weekCode, int dayCode) {
  const QDate first(year, month, 1);
  const qint64 firstDay = dayNumber(first);
  const qint64 lastDay = firstDay + first.daysInMonth() - 1;
  auto matches = [&](qint64 day) {
    const int wd = weekdayMon1(day);
    if (dayCode >= 1 && dayCode <= 7) {
      return wd == dayCode;
    }
    if (dayCode == 8) {
      return true;
    }
    if (dayCode == 9) {
      return wd <= 5;
    }
    return wd >= 6; // 10
  };
  // A code out of range yields the first of the month, not an empty result, so the schedule still
  // gets a date.
  if (weekCode < 1 || weekCode > 5 || dayCode < 1 || dayCode > 10) {
    return firstDay;
  }
  if (weekCode == 5) {
    for (qint64 d = lastDay; d >= firstDay; --d) {
      if (matches(d)) {
        return d;
      }
    }
    return firstDay;
  }
  int seen = 0;
  for (qint64 d = firstDay; d <= lastDay; ++d) {
    // The counter moves only on matching days. For the second Monday of a month that begins on a
    // Wednesday, the 6th counts as 1 and the 13th is returned.
    if (matches(d) && ++seen == weekCode) {
      return d;
    }
  }
  return firstDay;
}

double toDate(qint64 minute) { return double(minute) / kMinutesPerDay; }

std::optional<double> everyXMinutes(const Settings &s, const QString &prefix, const QString &intervalKey,
                                    const QString &defInterval, qint64 N, qint64 L) {
  const qint64 S = s.timeOfDay(prefix + "StartTime", "00:00");
  const qint64 E = s.timeOfDay(prefix + "EndTime", "23:59");
  qint64 candidate = N;
  if (L != 0) {
    // The interval may have a fraction; rounding comes after the addition, so L 1000 with 7.5
    // gives 1008.
    candidate = std::llround(double(L) + s.number(intervalKey, defInterval));
    // The interval takes effect when the last run is not before the current minute, as when one
    // reading serves for both. An earlier last run makes the process due at N.
    if (L < N) {
      candidate = N;
    }
  }
  // Both ends of the window are included. With 08:00 to 18:00, a candidate at 07:30 moves to
  // 08:00, 18:00 stays, and 18:01 moves to 08:00 the next day.
  const qint64 m = minuteOfDay(candidate);
  if (m < S) {
    candidate = at(dayOf(candidate), S);
  } else if (m > E) {
    candidate = at(dayOf(candidate) + 1, S);
  }
  return toDate(candidate);
}

std::optional<double> calendarPeriod(const Settings &s, qint64 N, qint64 L) {
  const qint64 T = s.timeOfDay("TriggerPeriodTime", "00:00");
  const qint64 today = dayOf(N);
  const qint64 n = minuteOfDay(N);
  // The trigger minute itself still counts as today: with T at 06:00, a reading of 06:00 gives
  // today and 06:01 gives tomorrow.
  const qint64 todayOrTomorrow = n <= T ? at(today, T) : at(today + 1, T);
  const QDate nowDate = dateOf(today);

  const double periodDay = s.number("TriggerPeriodDay", "0");
  // The code is compared unrounded, so a value such as 1.5 matches no period and ends in the empty
  // result.
  if (periodDay == double(PeriodDaily)) {
    const int D = s.whole("TriggerDailyInterval", "1");
    if (L != 0) {
      // Counts from the day of the last run, not its time. If that date has already passed, the
      // next occurrence of T is used instead.
      const qint64 candidate = at(dayOf(L) + D, T);
      if (candidate >= N) {
        return toDate(candidate);
      }
    }
    return toDate(todayOrTomorrow);
  }

  if (periodDay == double(PeriodWeekly)) {
    const int W = s.whole("TriggerWeeklyInterval", "1");
    bool selected[8] = {false};
    int Z = 0;
    for (int wd = 1; wd <= 7; ++wd) {
      selected[wd] = s.flag(QStringLiteral("TriggerWeeklyDay%1").arg(wd), wd <= 5 ? "1" : "0");
      if (selected[wd]) {
        // Z ends as the last selected weekday of the week, Monday being 1; 0 means none is
        // selected.
        Z = wd;
      }
    }
    if (Z == 0) {
      return std::nullopt;
    }
    qint64 candidate = todayOrTomorrow;
    if (L != 0) {
      const qint64 lastDay = dayOf(L);
      // The week interval applies only after the week's last selected day has run. With Z 5 and W
      // 2, a run on Friday adds 7 + 3 days, which skips a full week and starts on a Monday. After
      // an earlier weekday the search goes on from the next day.
      candidate = weekdayMon1(lastDay) == Z ? at(lastDay + qint64(W - 1) * 7 + (8 - Z), T)
                                            : at(lastDay + 1, T);
    }
    for (int i = 0; i < kSearchDayLimit; ++i, candidate += kMinutesPerDay) {
      if (selected[weekdayMon1(dayOf(candidate))] && candidate >= N) {
        return toDate(candidate);
      }
    }
    return std::nullopt;
  }

  if (periodDay == double(PeriodMonthly)) {
    const double type = s.number("TriggerMonthlyType", "0");
    if (type == 0) {
      const int F = s.whole("TriggerMonthlySetDay", "1");
      const int M = s.whole("TriggerMonthlySetInterval", "1");
      qint64 candidate = todayOrTomorrow;
      if (L != 0) {
        const QDate last = dateOf(dayOf(L));
        // The search starts M months after the last run's day; 15 March with M 2 starts at 15 May.
        candidate = at(dayNumber(compose(last.year(), last.month() + M, last.day())), T);
      }
      for (int i = 0; i < kSearchDayLimit; ++i, candidate += kMinutesPerDay) {
        // Months without day F are passed over: from 1 April, F 31 gives 31 May.
        if (dateOf(dayOf(candidate)).day() == F && candidate >= N) {
          return toDate(candidate);
        }
      }
      return std::nullopt;
    }
    if (type == 1) {
      const int K = s.whole("TriggerMonthlyDetermineWeek", "1");
      const int C = s.whole("TriggerMonthlyDetermineDay", "8");
      const int M = s.whole("TriggerMonthlyDetermineInterval", "1");
      QDate month = QDate(nowDate.year(), nowDate.month(), 1);
      if (L != 0) {
        const QDate last = dateOf(dayOf(L));
        month = compose(last.year(), last.month() + M, 1);
      }
      // Starts at the current month, or M months after the last run's month, and tries 96 months
      // one by one until the calculated day is not before now.
      for (int i = 0; i < 12 * 8; ++i, month = month.addMonths(1)) {
        const qint64 candidate = at(calculatedDay(month.year(), month.month(), K, C), T);
        if (candidate >= N) {
          return toDate(candidate);
        }
      }
      return std::nullopt;
    }
    return std::nullopt;
  }

  if (periodDay == double(PeriodYearly)) {
    const double type = s.number("TriggerYearlyType", "0");
    if (type != 0 && type != 1) {
      return std::nullopt;
    }
    const bool fixed = type == 0;
    const int month = fixed ? s.whole("TriggerYearlySetMonth", "1")
                            : s.whole("TriggerYearlyDetermineMonth", "1");
    const int day = fixed ? s.whole("TriggerYearlySetDay", "1") : 0;
    const int K = fixed ? 0 : s.whole("TriggerYearlyDetermineWeek", "1");
    const int C = fixed ? 0 : s.whole("TriggerYearlyDetermineDay", "8");
    // A month that has already gone by this year starts the search in the next one.
    int year = nowDate.year() + (month < nowDate.month() ? 1 : 0);
    for (int i = 0; i < 8; ++i, ++year) {
      qint64 candidate = 0;
      if (fixed) {
        // The carry in compose applies here too: 29 February becomes 1 March in a common year.
        candidate = at(dayNumber(compose(year, month, day)), T);
      } else {
        const QDate m = compose(year, month, 1);
        candidate = at(calculatedDay(m.year(), m.month(), K, C), T);
      }
      // A run in the scheduled minute must not make that same minute due again.
      if (candidate >= N && (L == 0 || candidate > L)) {
        return toDate(candidate);
      }
    }
    return std::nullopt;
  }
  return std::nullopt;
}

} // namespace

std::optional<double> ComputeNextRunTime(int processType, const ScheduleOptionReader &option,
                                         double now, std::optional<double> lastRun) {
  const Settings s(option);
  const qint64 N = wholeMinute(now);
  const qint64 L = lastRun ? wholeMinute(*lastRun) : 0;

  double kind = double(TriggerCalendarPeriod);
  // These types ignore a stored TriggerType. Types 6 to 8 choose by it, with every X minutes as
  // the default, and the remaining types follow the calendar.
  if (processType == 1 || processType == 2 || processType == 3 || processType == 9) {
    kind = double(TriggerEveryXMinutes);
  } else if (processType >= 6 && processType <= 8) {
    kind = s.number("TriggerType", "1");
  }

  if (kind == double(TriggerEveryXMinutes)) {
    return everyXMinutes(s, "TriggerEveryXMinutes", "TriggerEveryXMinutesInterval",
                         QString::number(kDefaultEveryXMinutesInterval), N, L);
  }
  if (kind == double(TriggerPOP3Check)) {
    return everyXMinutes(s, "TriggerPOP3", "TriggerPOP3Minutes", "5", N, L);
  }
  if (kind == double(TriggerCalendarPeriod)) {
    return calendarPeriod(s, N, L);
  }
  return std::nullopt;
}

} // namespace mod35Scheduler
