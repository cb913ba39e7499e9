#pragma once
// The scheduler machinery every process uses: the option stores of the
// processes, the next run time, the process log writer with its error
// actions, the progress display and the free process number.
#include "app/ScheduleComputation.h"
#include "core/Variant.h"
#include <QString>
#include <optional>

namespace mod35Scheduler {

// LogErrorType
enum LogErrorType : int {
  LogInformation = 0,
  LogWarning = 1,
  LogDataError = 2,
  LogCriticalError = 3
};

// --- Option stores. Gets return the stored text, or the default unchanged
// when there is no row; memo gets always return text. Saves store a truth
// value as "1"/"0" and everything else as its regional text.
rt::Variant GetExportOption(int key, const QString &property, const rt::Variant &def);
QString GetExportMemo(int key, const QString &property, const rt::Variant &def);
void SaveExportOption(int key, const QString &property, const rt::Variant &value);
void SaveExportMemo(int key, const QString &property, const QString &text);
// The saves of a setup dialog inside its one transaction: a database error
// is raised (ado::Error), so that the dialog undoes the whole save.
void WriteExportOption(int key, const QString &property, const rt::Variant &value);
void WriteExportMemo(int key, const QString &property, const QString &text);
// A memo read by the export run: a database error is raised (ado::Error).
QString ReadExportMemo(int key, const QString &property, const rt::Variant &def);
rt::Variant GetImportOption(int key, const QString &property, const rt::Variant &def);
QString GetImportMemo(int key, const QString &property, const rt::Variant &def);
void SaveImportOption(int key, const QString &property, const rt::Variant &value);
void SaveImportMemo(int key, const QString &property, const QString &text);
// The import setup's saves inside its one transaction (raised as above).
void WriteImportOption(int key, const QString &property, const rt::Variant &value);
void WriteImportMemo(int key, const QString &property, const QString &text);
rt::Variant GetReportOption(int key, const QString &property, const rt::Variant &def);
QString GetReportMemo(int key, const QString &property, const rt::Variant &def);
// The report run's reads and its counter save: a database error is raised
// (ado::Error) rather than asked about, so that the run logs it and fails.
rt::Variant ReadReportOption(int key, const QString &property, const rt::Variant &def);
QString ReadReportMemo(int key, const QString &property, const rt::Variant &def);
void WriteReportOption(int key, const QString &property, const rt::Variant &value);
void WriteReportMemo(int key, const QString &property, const QString &text);
void SaveReportOption(int key, const QString &property, const rt::Variant &value);
void SaveReportMemo(int key, const QString &property, const QString &text);
// The single-instance processes (types 1, 2, 3, 5, 9), in the shop-wide
// options under "Sched" + the type's prefix + the setting's name.
QString QueueProcessPropertyName(int processType, const QString &setting);
rt::Variant GetQueueProcessOption(int processType, const QString &property, const rt::Variant &def);
QString GetQueueProcessMemo(int processType, const QString &property, const rt::Variant &def);
void SaveQueueProcessOption(int processType, const QString &property, const rt::Variant &value);
void SaveQueueProcessMemo(int processType, const QString &property, const QString &text);
// The setup dialogs' saves inside their one transaction (raised as above).
void WriteQueueProcessOption(int processType, const QString &property, const rt::Variant &value);
void WriteQueueProcessMemo(int processType, const QString &property, const QString &text);
// A memo read by the process's run: a database error is raised (ado::Error).
QString ReadQueueProcessMemo(int processType, const QString &property, const rt::Variant &def);
// One setting of any process by its type and key, as text; types without
// settings (0 or less, 4, 10 or more) give "".
QString GetProcessOption(int processType, int processKey, const QString &property,
                         const rt::Variant &def);

// --- Next run. `lastRun` is empty for a process that never ran; `now` is the
// server's date-time reading the caller already has (the runner passes the
// same reading it writes as the last run), otherwise the server is asked
// once. Empty when the schedule cannot be computed: a data error has then
// been logged and the caller leaves the process unscheduled.
std::optional<double> GetNextRunTime(int processType, int processKey, std::optional<double> lastRun,
                                     std::optional<double> now = std::nullopt);

// --- Process log. processID: negative for the running process, 0 for none.
void WriteProcessLog(const QString &message, int level, int processID = -1, int errType = 0,
                     int errNo = 0, const QString &details = QString());
// A run of the running process that ends without its work for a reason that
// is no error (a mail server asked to try again later): the run is tried
// again after the process's retry minutes, as a failed one is, whatever its
// error action; the error action itself (a pause, an error report) is not
// taken. Answers the minutes; the caller returns failure and the runner
// reschedules.
int RetryRunningProcessLater();
// The error report e-mail's subject and body (also used by tests).
QString ErrorReportSubject();
QString ErrorReportBody(double serverTime, int processID, const QString &description, int errNo,
                        const QString &message, const QString &details);

// --- Progress and the free process number.
void ShowProcessProgress(qint64 current, qint64 total, bool hideCounts);
int GetFreeProcessID();

} // namespace mod35Scheduler
