/*
 * Stores the settings of exports, imports, reports and queue processes, and uses them to time the
 * next run, to log and to react to a failed process. Each process is addressed by a type number
 * and a key: types 6, 7 and 8 have one set of options per key, while types 1, 2, 3, 5 and 9 share
 * one set per type among the global settings. A critical log line leads from the queue row to
 * these settings, which decide between pausing the row and handing retry minutes to the process
 * host, and name who gets a mail. The log routines need an open shop database and share the global
 * process ID, its override and the host's retry minutes.
 */
#include "app/mod35Scheduler.h"
#include "shopenv/ShopConnections.h"

#include "app/AppGlobals.h"
#include "app/GlobalSettingStore.h"
#include "app/OptionStore.h"
#include "app/ProcessHost.h"
#include "app/ReportMail.h"
#include "core/clsMath.h"
#include "database/DatabaseGlobals.h"
#include "database/mod35General.h"
#include "environment/mod35General.h"

#include <cmath>

namespace mod35Scheduler {

namespace {

using optionstore::Table;

// The strings are matched by position: table, key column, property column, value column, then the
// names of the reading and the saving routine. Swapping two of them still compiles but would
// address the wrong column.
const Table kExportOptions{"ExportOptions",
                           "ExpKey",
                           "ExpProperty",
                           "ExpValue",
                           "modExportOptions.GetExportOption",
                           "modExportOptions.SaveExportOption"};
// Long texts live in a table of their own, with the same key and property columns but a memo
// column for the value. The same property name can therefore exist in both export tables without a
// clash.
const Table kExportMemos{"ExportMemos",
                         "ExpKey",
                         "ExpProperty",
                         "ExpMemo",
                         "modExportOptions.GetExportMemo",
                         "modExportOptions.SaveExportMemo"};
const Table kImportOptions{"ImportOptions",
                           "ImpKey",
                           "ImpProperty",
                           "ImpValue",
                           "modImportOptions.GetImportOption",
                           "modImportOptions.SaveImportOption"};
const Table kImportMemos{"ImportMemos",
                         "ImpKey",
                         "ImpProperty",
                         "ImpMemo",
                         "modImportOptions.GetImportMemo",
                         "modImportOptions.SaveImportMemo"};
const Table kReportOptions{"ReportOptions",
                           "RptKey",
                           "RptProperty",
                           "RptValue",
                           "modScheduler.GetReportOption",
                           "modScheduler.SaveReportOption"};
const Table kReportMemos{"ReportMemos",
                         "RptKey",
                         "RptProperty",
                         "RptMemo",
                         "modScheduler.GetReportMemo",
                         "modScheduler.SaveReportMemo"};

// Shared by the three Get...Memo functions. The Read...Memo functions build their text the same
// way but start from optionstore::read, so a change here does not reach them.
QString memoText(const Table &t, int key, const QString &property, const rt::Variant &def) {
  return optionstore::storedText(optionstore::get(t, key, property, def));
}

// The choice is made anew on each call, so reading carries on over the main connection when the
// read connection is not open. Inserts and updates in this code go to gShopConnection directly and
// must not use this one.
ado::Connection &readConnection() {
  return gShopReadConnection.IsOpen() ? gShopReadConnection : gShopConnection;
}

// The server clock, or the local one while no database is open.
double serverNow() {
  // The result counts days, with the time of day as the fraction, which is why ShowProcessProgress
  // multiplies a difference by 86400 to get seconds.
  return mod35General::GetServerNow();
}

bool startsWith(const QString &message, const char *prefix) {
  return message.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

// The error settings of a process; a process without settings retries with 0
// minutes and sends nothing.
struct ErrorSettings {
  bool pause = false;
  int retryMinutes = 0;
  QString emailTo;
};

// Picks the store by process type first and then reads the same three properties through one
// function object, so the rules for defaults are written once. Any other type, including the 0
// that errorSettingsOfRow uses for a missing or unreadable row, returns the defaults of
// ErrorSettings without touching a store.
ErrorSettings errorSettingsOf(int type, int processKey) {
  ErrorSettings s;
  std::function<rt::Variant(const QString &, const rt::Variant &)> get;
  switch (type) {
  case 1:
  case 2:
  case 3:
  case 5:
  case 9:
    // These types have no options per key, so processKey is ignored and two queue rows of the same
    // type share their error settings.
    get = [type](const QString &p, const rt::Variant &d) {
      return GetQueueProcessOption(type, p, d);
    };
    break;
  case 6:
    get = [processKey](const QString &p, const rt::Variant &d) {
      return GetReportOption(processKey, p, d);
    };
    break;
  case 7:
    get = [processKey](const QString &p, const rt::Variant &d) {
      return GetImportOption(processKey, p, d);
    };
    break;
  case 8:
    get = [processKey](const QString &p, const rt::Variant &d) {
      return GetExportOption(processKey, p, d);
    };
    break;
  default:
    return s;
  }
  clsMath math;
  // Only the value 1 means pause; a missing ErrorAction counts as 0 and so leads to a retry.
  s.pause = math.ToNumber(get(QStringLiteral("ErrorAction"), 0)) == 1;
  // A process of a known type without a stored value gets 5 minutes, unlike an unknown type, which
  // keeps 0. Fractions are rounded, by default with halves going to the even number: 2.5 gives 2.
  s.retryMinutes = int(std::nearbyint(math.ToNumber(get(QStringLiteral("ErrorRetryMinutes"), 5))));
  const rt::Variant to = get(QStringLiteral("ErrorEmailTo"), QString());
  s.emailTo = to.isNull() || to.isEmpty() ? QString() : rt::CStr(to);
  return s;
}

// The error settings of the process of queue row `id`, and its description;
// a row that cannot be read has none.
ErrorSettings errorSettingsOfRow(int id, QString *description) {
  int type = 0, processKey = 0;
  try {
    // The row supplies both the type and the key, which together locate the settings. Null or
    // empty columns are turned into an empty description or key 0 before conversion.
    ado::Recordset rs = readConnection().OpenReadOnly(
        QStringLiteral(
            "SELECT IUQType,IUQDesc,IUQProcessKey FROM VavarazoRozezuvQueue %1WHERE IUQID=%2")
            .arg(gNoLockHint)
            .arg(id));
    if (!rs.Eof()) {
      type = int(rt::CDbl(rs.value(0)));
      const rt::Variant d = rs.value(1);
      *description = d.isNull() || d.isEmpty() ? QString() : rt::CStr(d);
      const rt::Variant k = rs.value(2);
      processKey = k.isNull() || k.isEmpty() ? 0 : int(rt::CDbl(k));
    }
  } catch (...) {
    // A type read before the failure is dropped, because with a key that was never read it could
    // point at another process's options.
    type = 0;
  }
  try {
    // Reading the options can fail too. It is caught here because the callers are already handling
    // an error and need an answer, even an empty one.
    return errorSettingsOf(type, processKey);
  } catch (...) {
    return ErrorSettings();
  }
}

// Splits at semicolons and drops blank pieces, so "x; ;y" gives x and y. An empty setting gives an
// empty list, which WriteProcessLog takes as "send no mail".
QStringList recipientsOf(const QString &list) {
  QStringList out;
  for (const QString &piece : list.split(QLatin1Char(';'))) {
    const QString a = piece.trimmed();
    if (!a.isEmpty())
      out << a;
  }
  return out;
}

void sendErrorReport(const QStringList &to, const QString &subject, const QString &body) {
  // The writer never fails its caller, not even for its own report: a report
  // that cannot be sent changes nothing else.
  reportmail::Send(to, subject, body);
}

} // namespace

// --- Option stores ---------------------------------------------------------

rt::Variant GetExportOption(int key, const QString &p, const rt::Variant &d) {
  return optionstore::get(kExportOptions, key, p, d);
}
QString GetExportMemo(int key, const QString &p, const rt::Variant &d) {
  return memoText(kExportMemos, key, p, d);
}
void SaveExportOption(int key, const QString &p, const rt::Variant &v) {
  optionstore::save(kExportOptions, key, p, v);
}
void SaveExportMemo(int key, const QString &p, const QString &t) {
  optionstore::save(kExportMemos, key, p, t);
}
void WriteExportOption(int key, const QString &p, const rt::Variant &v) {
  optionstore::write(kExportOptions, key, p, v);
}
void WriteExportMemo(int key, const QString &p, const QString &t) {
  optionstore::write(kExportMemos, key, p, t);
}
QString ReadExportMemo(int key, const QString &p, const rt::Variant &d) {
  return optionstore::storedText(optionstore::read(kExportMemos, key, p, d));
}
rt::Variant GetImportOption(int key, const QString &p, const rt::Variant &d) {
  return optionstore::get(kImportOptions, key, p, d);
}
QString GetImportMemo(int key, const QString &p, const rt::Variant &d) {
  return memoText(kImportMemos, key, p, d);
}
void SaveImportOption(int key, const QString &p, const rt::Variant &v) {
  optionstore::save(kImportOptions, key, p, v);
}
void SaveImportMemo(int key, const QString &p, const QString &t) {
  optionstore::save(kImportMemos, key, p, t);
}
void WriteImportOption(int key, const QString &p, const rt::Variant &v) {
  optionstore::write(kImportOptions, key, p, v);
}
void WriteImportMemo(int key, const QString &p, const QString &t) {
  optionstore::write(kImportMemos, key, p, t);
}
rt::Variant GetReportOption(int key, const QString &p, const rt::Variant &d) {
  return optionstore::get(kReportOptions, key, p, d);
}
QString GetReportMemo(int key, const QString &p, const rt::Variant &d) {
  return memoText(kReportMemos, key, p, d);
}
rt::Variant ReadReportOption(int key, const QString &p, const rt::Variant &d) {
  return optionstore::read(kReportOptions, key, p, d);
}
QString ReadReportMemo(int key, const QString &p, const rt::Variant &d) {
  return optionstore::storedText(optionstore::read(kReportMemos, key, p, d));
}
void WriteReportOption(int key, const QString &p, const rt::Variant &v) {
  optionstore::write(kReportOptions, key, p, v);
}
void WriteReportMemo(int key, const QString &p, const QString &t) {
  optionstore::write(kReportMemos, key, p, t);
}
void SaveReportOption(int key, const QString &p, const rt::Variant &v) {
  optionstore::save(kReportOptions, key, p, v);
}
void SaveReportMemo(int key, const QString &p, const QString &t) {
  optionstore::save(kReportMemos, key, p, t);
}

// Builds the name under which a setting is kept: type 1 with "ErrorAction" gives
// "SchedEmailErrorAction". An unlisted type gets no middle part, so type 4 gives
// "SchedErrorAction". The names are storage keys; changing a prefix would cut the program off from
// values already saved.
QString QueueProcessPropertyName(int processType, const QString &setting) {
  QString prefix;
  switch (processType) {
  case 1:
    prefix = QStringLiteral("Email");
    break;
  case 2:
    prefix = QStringLiteral("SMS");
    break;
  case 3:
    prefix = QStringLiteral("Fax");
    break;
  case 5:
    prefix = QStringLiteral("PO");
    break;
  case 9:
    prefix = QStringLiteral("WSRepairStatus");
    break;
  default:
    break;
  }
  return QStringLiteral("Sched") + prefix + setting;
}

rt::Variant GetQueueProcessOption(int t, const QString &p, const rt::Variant &d) {
  return globalstore::GetGlobalSetting(QueueProcessPropertyName(t, p), d);
}
QString GetQueueProcessMemo(int t, const QString &p, const rt::Variant &d) {
  return globalstore::GetGlobalMemo(QueueProcessPropertyName(t, p), d);
}
void SaveQueueProcessOption(int t, const QString &p, const rt::Variant &v) {
  globalstore::SaveGlobalSetting(QueueProcessPropertyName(t, p), v);
}
void SaveQueueProcessMemo(int t, const QString &p, const QString &text) {
  globalstore::SaveGlobalMemo(QueueProcessPropertyName(t, p), text);
}
void WriteQueueProcessOption(int t, const QString &p, const rt::Variant &v) {
  globalstore::WriteGlobalSetting(QueueProcessPropertyName(t, p), v);
}
void WriteQueueProcessMemo(int t, const QString &p, const QString &text) {
  globalstore::WriteGlobalMemo(QueueProcessPropertyName(t, p), text);
}
QString ReadQueueProcessMemo(int t, const QString &p, const rt::Variant &d) {
  return globalstore::ReadGlobalMemo(QueueProcessPropertyName(t, p), d);
}

// Gives any process's option as text, whichever store holds it. An unknown type returns an empty
// string and not def, so a caller cannot count on its default there.
QString GetProcessOption(int processType, int processKey, const QString &property,
                         const rt::Variant &def) {
  rt::Variant v;
  switch (processType) {
  case 1:
  case 2:
  case 3:
  case 5:
  case 9:
    v = GetQueueProcessOption(processType, property, def);
    break;
  case 6:
    v = GetReportOption(processKey, property, def);
    break;
  case 7:
    v = GetImportOption(processKey, property, def);
    break;
  case 8:
    v = GetExportOption(processKey, property, def);
    break;
  default:
    return QString();
  }
  if (v.isBoolean())
    return rt::CStr(v);
  return optionstore::storedText(v);
}

// --- Next run ----------------------------------------------------------------

std::optional<double> GetNextRunTime(int processType, int processKey, std::optional<double> lastRun,
                                     std::optional<double> now) {
  // A time passed by the caller is used as it is, and the server is not asked.
  const double reading = now ? *now : serverNow();
  // The schedule computation asks for its options by name through this function, so it needs no
  // knowledge of the stores.
  const ScheduleOptionReader reader = [processType, processKey](const QString &name,
                                                                const QString &def) {
    return GetProcessOption(processType, processKey, name, def);
  };
  const std::optional<double> next = ComputeNextRunTime(processType, reader, reading, lastRun);
  // Process -1 files the line under the override or running process. With level 1 it is dropped
  // when the log level is 0, but the empty result still reaches the caller.
  if (!next)
    WriteProcessLog(QStringLiteral("DATA ERROR: The schedule of this process cannot be computed; "
                                   "the process is left unscheduled."),
                    1, -1, LogDataError, 0, QString());
  return next;
}

// --- Process log -------------------------------------------------------------

QString ErrorReportSubject() {
  return QStringLiteral("MDR Vavarazo Rozezuv Error Report");
}

// Builds four parts joined by CR LF, with the process number padded to three digits: 7 becomes
// 007. Details, when there are any, follow the message on a line of their own.
QString ErrorReportBody(double serverTime, int processID, const QString &description, int errNo,
                        const QString &message, const QString &details) {
  QStringList lines;
  lines << QStringLiteral("Date: ") + rt::CStr(rt::Variant::fromDate(serverTime));
  lines << QStringLiteral("Process: ") + rt::Format(processID, QStringLiteral("000")) +
               QStringLiteral(" - ") + description;
  lines << QStringLiteral("Error No: ") + QString::number(errNo);
  QString last = QStringLiteral("Message: ") + message;
  if (!details.isEmpty())
    last += QStringLiteral("\r\n") + details;
  lines << last;
  return lines.join(QStringLiteral("\r\n"));
}

// Writes one log row and, for a critical error, carries out the consequences for the process. A
// negative processID means the running process, 0 means no queue row, and a positive one names a
// row. The start of the message overrides the level and type passed in, so the wording of a
// message decides how it is treated.
void WriteProcessLog(const QString &message, int level, int processID, int errType, int errNo,
                     const QString &detailsIn) {
  // Pending events are handled even when the line is then dropped, and before the globals are
  // read, since an event may change them.
  processHost().processEvents();
  if (gDatabaseFormat == 0 || !gShopConnection.IsOpen())
    return;
  // Level 0 lets a critical line pass the level check below even at log level 0, where data errors
  // and warnings with level 1 are dropped. Being dropped there also means no pause, retry or mail.
  if (startsWith(message.left(15), "CRITICAL ERROR:")) {
    errType = LogCriticalError;
    level = 0;
  } else if (startsWith(message.left(11), "DATA ERROR:")) {
    errType = LogDataError;
    level = 1;
  } else if (startsWith(message.left(8), "WARNING:")) {
    errType = LogWarning;
    level = 1;
  }
  if (level > gCurrentProcessLogLevel)
    return;
  // A line for the running process; a line for another process (a setup
  // dialog's) must not touch the running one's retry.
  const bool forRunning = processID < 0 || (processID != 0 && processID == gCurrentProcessID);
  // The override wins over the running process's ID when it is not 0. It changes which row is
  // logged and looked up, while forRunning still holds for a negative processID.
  int id = processID;
  if (id < 0)
    id = gLogProcessIDOverride != 0 ? gLogProcessIDOverride : gCurrentProcessID;

  double now = 0;
  // Without a clock reading the row is still written, with the zero date, since losing the line
  // would be worse than a wrong time.
  try {
    now = serverNow();
  } catch (...) {
    now = 0;
  }
  QString details = detailsIn;
  // LogMessage takes only the first 120 characters, so a longer message is repeated in full at the
  // head of the details. A message of 130 characters is cut in one column and whole in the other.
  if (message.size() > 120)
    details = details.isEmpty() ? message : message + QStringLiteral("\r\n") + details;

  try {
    // The message and details are filled in by one arg call with two values, so a "%6" inside the
    // message is not taken for a placeholder. The cut to 120 comes before the quoting, so it
    // cannot split a quoted character.
    const QString sql =
        QStringLiteral(
            "INSERT INTO VavarazoRozezuvLog (LogIUQID,LogDateTime,LogErrType,LogErrNo,LogMessage,"
            "LogDetails) VALUES (%1,%2,%3,%4,'%5',%6)")
            .arg(id)
            .arg(mod35General::SQLDateTime(rt::Variant::fromDate(now)))
            .arg(errType)
            .arg(errNo)
            .arg(mod35General::QuoteSQLText(message.left(120).trimmed()),
                 details.isEmpty()
                     ? QStringLiteral("NULL")
                     : QLatin1Char('\'') + mod35General::QuoteSQLText(details) + QLatin1Char('\''));
    gShopConnection.Execute(sql);
  } catch (...) {
  }
  // Only critical errors with a queue row go on. A failed insert above does not stop them, so the
  // process is still paused or retried and the mail still goes out.
  if (errType != LogCriticalError || id == 0)
    return;

  try {
    gShopConnection.Execute(
        QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQLogStatus=1 WHERE IUQID=%1").arg(id));
  } catch (...) {
  }
  QString description;
  const ErrorSettings settings = errorSettingsOfRow(id, &description);
  if (settings.pause) {
    // Clears the retry so that the running process is not started again after being paused.
    if (forRunning)
      processHost().setRetryMinutes(0);
    // This nested call carries none of the three prefixes, so it keeps the type 0 passed in. Level
    // 0 lets it through like the critical line itself.
    WriteProcessLog(QStringLiteral("Pausing Failed Process: ") + description, 0,
                    forRunning ? -1 : id, 0, 0, QString());
    try {
      // The condition on status 9 leaves a row alone that has meanwhile moved to another status.
      gShopConnection.Execute(
          QStringLiteral(
              "UPDATE VavarazoRozezuvQueue SET IUQStatus=8 WHERE (IUQID=%1) AND (IUQStatus=9)")
              .arg(id));
    } catch (...) {
    }
  } else if (forRunning) {
    processHost().setRetryMinutes(settings.retryMinutes);
  }
  const QStringList to = recipientsOf(settings.emailTo);
  if (to.isEmpty())
    return;
  sendErrorReport(to, ErrorReportSubject(),
                  ErrorReportBody(now, id, description, errNo, message, details));
}

// Sets the wait for another run of the current process and returns it. The row's own minutes come
// first, then those the host already holds, then 5: with 0 in both places the result is 5, so it
// is always positive.
int RetryRunningProcessLater() {
  const int id = gLogProcessIDOverride != 0 ? gLogProcessIDOverride : gCurrentProcessID;
  int minutes = processHost().RetryMinutes();
  if (id != 0 && gDatabaseFormat != 0 && gShopConnection.IsOpen()) {
    QString description;
    const ErrorSettings settings = errorSettingsOfRow(id, &description);
    // A process that would pause on an error has its retry minutes still
    // (the setup keeps them): they are the ones of a run that waits.
    if (settings.retryMinutes > 0) {
      minutes = settings.retryMinutes;
    }
  }
  if (minutes <= 0) {
    minutes = 5;
  }
  processHost().setRetryMinutes(minutes);
  return minutes;
}

// --- Progress ----------------------------------------------------------------

namespace {
double g_progressStart = 0;
qint64 g_lastShownSecond = 0;
} // namespace

// Shows the caption, counts, percentage and estimated time left, at most once per elapsed second.
// A caller starts a new run by clearing gProgressStarted; the next call then takes the start time
// and resets the FTP byte counts.
void ShowProcessProgress(qint64 current, qint64 total, bool hideCounts) {
  if (!gProgressStarted) {
    g_progressStart = serverNow();
    g_lastShownSecond = 0;
    gFTPBytesDone = 0;
    gFTPBytesTotal = 0;
  }
  const qint64 elapsed = qint64(std::nearbyint((serverNow() - g_progressStart) * 86400.0));
  // The first call of a run skips this check, so the text appears at once even though no second
  // has passed.
  if (gProgressStarted && elapsed <= g_lastShownSecond) {
    // A long import comes here once a record.
    processHost().processEventsWhileBusy();
    return;
  }
  // A total of 0 shows 0 %; no estimate is made before anything is done.
  const double percent = total > 0 ? double(current) / double(total) * 100.0 : 0.0;
  const QString counts =
      hideCounts ? QString() : QStringLiteral(" %1 of %2...").arg(current).arg(total);
  // The bracket stays open here; both branches below close it after the percent sign.
  QString text = gProgressCaption + counts + QStringLiteral(" (") +
                 QString::number(qint64(std::nearbyint(percent)));
  // An estimate needs more than 10 percent done or 5 seconds gone, since earlier ones would jump
  // about. The test on current also keeps the division below from dividing by zero.
  if ((percent > 10 || elapsed >= 5) && current > 0 && total > 0) {
    // Assumes the rest runs at the pace so far: 25 of 100 after 50 seconds gives 75 / 25 * 50 =
    // 150 seconds, shown as 0:02:30.
    const qint64 remaining =
        qint64(std::nearbyint(double(total - current) / double(current) * double(elapsed)));
    text += QStringLiteral("%)  %1:%2:%3 Remaining...")
                .arg(remaining / 3600)
                .arg((remaining / 60) % 60, 2, 10, QLatin1Char('0'))
                .arg(remaining % 60, 2, 10, QLatin1Char('0'));
  } else {
    text += QStringLiteral("%)");
  }
  processHost().setStatusText(text);
  g_lastShownSecond = elapsed;
  // Set only once the text is out, so a clock failure during the first call leaves the run
  // unstarted and the next call begins afresh.
  gProgressStarted = true;
  processHost().processEvents();
}

// Returns the lowest unused number from 1 up, so gaps are filled: with rows 1, 2 and 4 it gives 3.
// It runs one query per number tried and reserves nothing; the number is taken only when a row
// with it is inserted.
int GetFreeProcessID() {
  for (int n = 1;; ++n) {
    ado::Recordset rs = readConnection().OpenReadOnly(
        QStringLiteral("SELECT IUQID FROM VavarazoRozezuvQueue %1WHERE IUQID=%2")
            .arg(gNoLockHint)
            .arg(n));
    if (rs.Eof())
      return n;
  }
}

} // namespace mod35Scheduler
