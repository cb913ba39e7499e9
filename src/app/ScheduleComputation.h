#pragma once
// The next-run computation of the process queue, free of the database: it
// takes the process's schedule settings through a reader and the server's
// clock reading as arguments, so that the runner can pass one reading for
// "now" and for the last run, and tests can fix both.

#include <QString>
#include <functional>
#include <optional>

namespace mod35Scheduler {

// Reads one schedule setting of the process as stored text; the default is
// the text given when the process has no row for it.
using ScheduleOptionReader = std::function<QString(const QString &name, const QString &def)>;

// TriggerKind
enum TriggerKind { TriggerCalendarPeriod = 0, TriggerEveryXMinutes = 1, TriggerPOP3Check = 2 };
// TriggerPeriodDayCode
enum TriggerPeriodDayCode { PeriodDaily = 0, PeriodWeekly = 1, PeriodMonthly = 2, PeriodYearly = 3 };

// The interval of an every-X-minutes schedule that stores none.
inline constexpr int kDefaultEveryXMinutesInterval = 60;

// The next run of a process of the given type as a date value in whole
// minutes. `now` is the server's date-time; `lastRun` is empty for a process
// that never ran. An empty result means the schedule cannot be computed (an
// unknown trigger, period or date-type code, or a day rule that matches no
// day): the caller logs a data error and leaves the process unscheduled.
// A time setting that is not a time of day, or a weekday flag that is not a
// truth value, raises rt::RuntimeError as the conversions do.
std::optional<double> ComputeNextRunTime(int processType, const ScheduleOptionReader &option,
                                         double now, std::optional<double> lastRun);

} // namespace mod35Scheduler
