#include "QueueRunner.h"

#include "ProcessQueue.h"
#include "app/AppGlobals.h"
#include "app/ProcessHost.h"
#include "app/ProcessStop.h"
#include "app/ShopHealth.h"
#include "core/Clock.h"
#include "database/AdoError.h"
#include "database/BusyFileWait.h"
#include "database/mod35General.h"
#include "database/mod35Session.h"
#include "environment/FolderHealth.h"

#include <QLocale>
#include <cmath>
#include <optional>

using mod35General::SQLDateTime;
using mod35General::SQLNow;

namespace mdrapp {

ProcessRunnerTable &processRunners() {
  static ProcessRunnerTable table;
  return table;
}

namespace {
QString textOf(const rt::Variant &v) {
  return v.isNull() || v.isEmpty() ? QString() : rt::CStr(v);
}
int numberOf(const rt::Variant &v) {
  return v.isNull() || v.isEmpty() ? 0 : rt::CLng(v);
}
qint64 subSecondMs() {
  return rt::clock().now().toMSecsSinceEpoch();
}
QString dateLiteral(double d) {
  return SQLDateTime(rt::Variant::fromDate(d));
}

// The runner's own bookkeeping around a run (before it: the log trim, the
// marking and the start line; after it: the end line, the times, the
// status and the release of "IQ") as one commit each, on every format:
// others see each group at once and in order, and a crash or a lost
// connection inside one leaves it undone, as one before it would, so that
// the run's end is written once, whole, when the database is back (on the
// embedded format it also spares the several syncs of the file a commit
// costs). The process itself runs outside both, so its own work commits as
// it goes and others see the row running meanwhile.
class BookkeepingBatch {
public:
  BookkeepingBatch() {
    if (gDatabaseFormat != dfNone && gShopConnection.IsOpen() &&
        !gShopConnection.InTransaction()) {
      gShopConnection.BeginWriteTrans();
      open_ = true;
      hold_.emplace();
    }
  }
  ~BookkeepingBatch() {
    if (open_) {
      try {
        gShopConnection.RollbackTrans();
      } catch (const std::exception &) {
      }
    }
  }
  BookkeepingBatch(const BookkeepingBatch &) = delete;
  BookkeepingBatch &operator=(const BookkeepingBatch &) = delete;
  void commit() {
    if (open_) {
      open_ = false;
      gShopConnection.CommitTrans();
    }
    hold_.reset();
  }

private:
  bool open_ = false;
  std::optional<UserInputHold> hold_;
};
} // namespace

// --- Database faults: the health owner says them; the runner waits, tries
// to mend them at the owner's pace and ends the run one cut off.

namespace {

void showEndedRun(IMainWindowView &view, const QString &description, bool ok) {
  view.SetStatusText(
      2, QStringLiteral("Last run: ") + description + QStringLiteral(" at ") +
             QLocale().toString(rt::clock().now().time(), QLocale::ShortFormat) +
             (ok ? QStringLiteral(", completed") : QStringLiteral(", failed (see the log)")));
}

// The last run of a run that ended well (the server clock's minute, read
// once: it is also the "now" of the next run's computation) and its next run.
struct Completion {
  double lastRun = 0;
  std::optional<double> next;
};
Completion completionOf(IShopServices &services, int type, int processKey) {
  const double reading = serverNow();
  Completion c;
  c.lastRun = truncateToMinute(reading);
  const int key = (type >= ptReport && type <= ptExport) ? processKey : 0;
  c.next = services.GetNextRunTime(type, key, c.lastRun, reading);
  return c;
}
// The statement that writes a completion into the queue row `id`.
QString completionStatement(const QString &id, const Completion &c, const QString &duration) {
  return QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQLastTime=") + dateLiteral(c.lastRun) +
         QStringLiteral(",IUQLastDuration='") + duration + QStringLiteral("',IUQNextTime=") +
         (c.next ? dateLiteral(*c.next) : SQLDateTime(rt::Variant::null())) +
         QStringLiteral(" WHERE IUQID=") + id;
}

// When the run began: the server clock, and the sub-second clock for its
// duration.
struct RunStart {
  double server = 0;
  qint64 ms = 0;
};

// A run the database failed under: kept until the database is back. One that
// had delivered ends as completed then, with the duration it had.
void noteInterrupted(IMainWindowView &view, const ProcessRun &run, const RunStart &start) {
  ShopHealth &health = ShopHealth::instance();
  ShopHealth::InterruptedRun cutOff;
  cutOff.id = run.id;
  cutOff.type = run.type;
  cutOff.description = run.description;
  cutOff.processKey = run.processKey;
  cutOff.logLevel = run.logLevel;
  cutOff.words = health.words();
  if (health.delivered()) {
    cutOff.delivered = true;
    cutOff.deliveryFailed = health.deliveryFailed();
    cutOff.start = start.server;
    cutOff.durationMs = subSecondMs() - start.ms;
  }
  health.interrupted = cutOff;
  gCurrentProcessID = 0;
  gCurrentProcessLogLevel = 0;
  view.SetStatusText(1, health.statusText());
}

// The run a fault cut off ends as a failed run: the critical line applies
// the process's error action (its retry minutes, or a pause), then the
// reschedule, the return to rest and the release of "IQ", once. A run that
// had delivered ends as completed instead: its completion line, its last
// run, duration and next time; unless one of its deliveries failed, when it
// ends as failed with a line that names that delivery.
void finishInterruptedRun(QueueRunner &runner, IMainWindowView &view, IShopServices &services) {
  ShopHealth &health = ShopHealth::instance();
  if (!health.interrupted) {
    return;
  }
  const ShopHealth::InterruptedRun run = *health.interrupted;
  const bool completed = run.delivered && run.deliveryFailed.isEmpty();
  const int failuresBefore = health.faultFailures();
  gLogProcessIDOverride = 0;
  gCurrentProcessID = run.id;
  gCurrentProcessLogLevel = run.logLevel;
  processHost().setRetryMinutes(5);
  const QString id = QString::number(run.id);
  try {
    BookkeepingBatch after;
    if (!services.HoldsRecordLock(QStringLiteral("IQ"), 0)) {
      // While this copy was cut off, another one found its session ended
      // (the liveness lock went with the connection), took "IQ" and with it
      // the row, which it has put back to rest and may be running now. The
      // row is that copy's: neither the error action, nor a next time, nor
      // a status of this copy's may land on it.
      services.WriteProcessLog(
          QStringLiteral("WARNING: The run was cut off by a database fault and another copy has "
                         "taken the queue over: ") +
              run.words,
          0, -1, 0, 0, QString());
    } else {
      // Each change of the row holds only while this copy still holds
      // "IQ", in the statement itself: a copy that has just found this one
      // ended may take the lock at any moment.
      const QString stillHeld =
          QStringLiteral(" AND ") + mod35Session::HeldLockCondition(QStringLiteral("IQ"), 0);
      if (completed) {
        services.WriteProcessLog(
            QStringLiteral("The run had delivered when a database fault began; it is finished "
                           "now that the database answers: ") +
                run.words,
            1, -1, 0, 0, QString());
        services.WriteProcessLog(QStringLiteral("Process Completed Successfully: ") +
                                     run.description,
                                 1, -1, 0, 0, QString());
        const Completion done = completionOf(services, run.type, run.processKey);
        const double end = run.start + double(run.durationMs) / 86400000.0;
        gShopConnection.Execute(
            completionStatement(id, done,
                                QueueRunner::DurationText(run.start, end, 0, run.durationMs)) +
            QStringLiteral(" AND (IUQStatus>=6)") + stillHeld);
      } else if (run.delivered) {
        services.WriteProcessLog(QStringLiteral("CRITICAL ERROR: The run had delivered when a "
                                                "database fault began, but ") +
                                     run.deliveryFailed + QStringLiteral("; the database fault: ") +
                                     run.words,
                                 0, -1, 0, 0, QString());
      } else {
        services.WriteProcessLog(
            QStringLiteral("CRITICAL ERROR: The run was cut off by a database fault: ") + run.words,
            0, -1, 0, 0, QString());
      }
      if (!completed && processHost().RetryMinutes() != 0) {
        services.WriteProcessLog(QStringLiteral("Rescheduling Failed Process: ") + run.description,
                                 0, -1, 0, 0, QString());
        const double retryAt =
            double(minuteNumber(serverNow()) + processHost().RetryMinutes()) / 1440.0;
        gShopConnection.Execute(QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQNextTime=") +
                                dateLiteral(retryAt) + QStringLiteral(" WHERE (IUQID=") + id +
                                QStringLiteral(") AND (IUQStatus>=6)") + stillHeld);
      }
      gShopConnection.Execute(
          QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=IUQStatus-4 WHERE (IUQID=") +
          id + QStringLiteral(") AND (IUQStatus>=6)") + stillHeld);
      try {
        services.ReleaseRecordLock(QStringLiteral("IQ"), 0);
      } catch (const std::exception &) {
      }
    }
    after.commit();
  } catch (const std::exception &e) {
    gCurrentStep = QString::fromUtf8(e.what());
  }
  gCurrentProcessID = 0;
  gCurrentProcessLogLevel = 0;
  if (health.faultFailures() != failuresBefore) {
    return; // the database failed again: the next recovery ends it
  }
  health.interrupted.reset();
  try {
    view.DrawProcessQueue();
  } catch (const std::exception &) {
  }
  showEndedRun(view, run.description, completed);
  emit runner.processFinished(run.id, completed);
}

} // namespace

// While the shop database is faulted: one try to mend it when its pause has
// passed. True when the database works and the pass may go on.
static bool recoverDatabase(QueueRunner &runner, IMainWindowView &view, IShopServices &services) {
  ShopHealth &health = ShopHealth::instance();
  if (health.recovering) {
    return false;
  }
  if (!health.faulted()) {
    health.checkFile();
  }
  if (!health.needsAttention()) {
    return true;
  }
  if (!health.attemptDue()) {
    view.SetStatusText(1, health.statusText());
    return false;
  }
  health.recovering = true;
  const bool back = health.tryRecover();
  // What the run could not write while the database failed goes first: the
  // run is finished only with its own writes made.
  if (back && health.writeKept()) {
    finishInterruptedRun(runner, view, services);
  }
  health.recovering = false;
  if (!back || health.faulted()) {
    view.SetStatusText(1, health.statusText());
    return false;
  }
  view.SetStatusText(1, QStringLiteral("Idle..."));
  // The pass that waited for the database runs at once.
  runner.ResetLastRunMinute();
  return true;
}

QueueRunner::QueueRunner(IMainWindowView &view, IShopServices &services,
                         ProcessRunnerTable &runners, QObject *parent)
    : QObject(parent), view_(view), services_(services), runners_(runners) {
  timer_.setInterval(3000);
  ShopHealth::instance(); // hears of every failure on the shop connections from now on
  connect(&timer_, &QTimer::timeout, this, &QueueRunner::timProcess_Timer);
}

QueueRunner::~QueueRunner() = default;

void QueueRunner::start() {
  timer_.start();
}
void QueueRunner::stop() {
  timer_.stop();
}

void QueueRunner::log(const QString &message, int level, int logType, int errorNumber,
                      const QString &details) {
  services_.WriteProcessLog(message, level, -1, logType, errorNumber, details);
}

void QueueRunner::timProcess_Timer() {
  if (gRunningAsService) {
    tickCount_ = 6;
  } else {
    ++tickCount_;
  }
  if (isProcessing_ || (gServiceInstalled && !gRunningAsService) || gDatabaseFormat == dfNone ||
      gDatabaseSwitching || ado::isWaitingForBusyFile()) {
    view_.DoEvents();
    return;
  }
  // A folder fault ends as soon as its folder takes a write again.
  folderhealth::recheck();
  if (!recoverDatabase(*this, view_, services_)) {
    if (isStopRequested_ && !isProcessing_) {
      timer_.stop();
      view_.ExitProgram();
      emit programEnding();
      return;
    }
    view_.DoEvents();
    return;
  }
  // Whole minutes as integers: a floating-point comparison of date values
  // could see the same minute as new twice.
  const qint64 minute = minuteNumber(serverNow());
  if (minute <= lastRunMinute_) {
    redrawBetweenRuns();
    view_.DoEvents();
    return;
  }
  lastRunMinute_ = minute;
  if (tickCount_ > 5) {
    isProcessing_ = true;
    try {
      runPass();
    } catch (...) {
      // Whatever left the pass, it is over: the next pass, Exit and the
      // stop must not wait for it.
      isProcessing_ = false;
      throw;
    }
    if (!isProcessing_) {
      return; // ended on an unexpected error; the stop request waits
    }
  }
  if (isStopRequested_) {
    timer_.stop();
    view_.ExitProgram();
    emit programEnding();
    isProcessing_ = false;
    return;
  }
  isProcessing_ = false;
}

void QueueRunner::redrawBetweenRuns() {
  // Other copies run and change processes too: the grid follows the rows
  // between this copy's own runs. Nobody sees the service's grid.
  if (gRunningAsService) {
    return;
  }
  try {
    view_.DrawProcessQueue();
  } catch (const std::exception &e) {
    // A lost connection shows at the next run; the next tick tries again.
    gCurrentStep = QString::fromUtf8(e.what());
  }
}

void QueueRunner::redrawAfterFailure() {
  try {
    view_.DrawProcessQueue();
  } catch (const std::exception &e) {
    gCurrentStep = QString::fromUtf8(e.what());
  }
}

void QueueRunner::showLastRun(const ProcessRun &run, bool ok) {
  showEndedRun(view_, run.description, ok);
}

bool QueueRunner::stopping() const {
  return isStopRequested_ || processstop::requested();
}

void QueueRunner::runPass() {
  lockTries_ = 0;
  // A stop ends the pass after the process it is running: the rest of the
  // pass waits for the next start.
  while (!stopping() && runOneRow()) {
  }
  emit passFinished();
}

QString QueueRunner::LogTrimStatement(int hours) {
  const QString h = QString::number(hours);
  switch (gDatabaseFormat) {
  case dfSQLServer:
    if (gSQLServerVersion != 8) {
      return QStringLiteral("DELETE TOP (5000) FROM VavarazoRozezuvLog WHERE (CAST(") + SQLNow() +
             QStringLiteral("-LogDateTime AS real)*24)>=") + h;
    }
    return QStringLiteral("DELETE VavarazoRozezuvLog FROM (SELECT TOP 5000 * FROM "
                          "VavarazoRozezuvLog WHERE (CAST(") +
           SQLNow() + QStringLiteral("-LogDateTime AS real)*24)>=") + h +
           QStringLiteral(") AS X WHERE VavarazoRozezuvLog.LogKey=X.LogKey");
  case dfMySQL:
    // At least h hours old, written as a bound on the column so that the
    // delete is a range on the log's date index.
    return QStringLiteral("DELETE FROM VavarazoRozezuvLog WHERE LogDateTime<=") + SQLNow() +
           QStringLiteral("-INTERVAL ") + h + QStringLiteral(" HOUR LIMIT 5000");
  default:
    // The age test (now - date) * 24 >= h as a bound on the date: a range
    // on the date index instead of a computation for every entry.
    return QStringLiteral("DELETE FROM VavarazoRozezuvLog WHERE LogDateTime<=") + SQLNow() +
           QStringLiteral("-(") + h + QStringLiteral("/24)");
  }
}

void QueueRunner::trimLog() {
  static const int hours[] = {0, 1, 24, 168, 720};
  static const char *const words[] = {"", "hour", "day", "week", "month"};
  if (autoDeletePeriod_ < 1 || autoDeletePeriod_ > 4) {
    return;
  }
  log(QStringLiteral("Automatically deleting log entries older than 1 ") +
          QLatin1String(words[autoDeletePeriod_]),
      0);
  if (gDatabaseFormat == dfSQLServer) {
    log(QStringLiteral("SQL Server Version=") + QString::number(gSQLServerVersion), 0);
  }
  lastSql_ = LogTrimStatement(hours[autoDeletePeriod_]);
  if (gDatabaseFormat == dfSQLServer) {
    log(QStringLiteral("SQL=") + lastSql_, 0);
  }
  gShopConnection.Execute(lastSql_);
}

QString QueueRunner::DurationText(double serverStart, double serverEnd, qint64 startMs,
                                  qint64 endMs) {
  const qint64 seconds = std::llround((serverEnd - serverStart) * 86400.0);
  if (std::floor(serverStart) < std::floor(serverEnd) || seconds > 9) {
    return QString::number(seconds / 3600) + QLatin1Char(':') +
           QStringLiteral("%1").arg((seconds % 3600) / 60, 2, 10, QLatin1Char('0')) +
           QLatin1Char(':') + QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
  }
  return rt::Format(rt::Variant(double(endMs - startMs) / 1000.0), QStringLiteral("0.000")) +
         QStringLiteral(" sec");
}

// A release that fails leaves this session's "IQ" row behind; the next
// request of this program removes it (nobody here holds it any more). The
// failure is written down, and the pass goes on.
void QueueRunner::releaseQueueLock() {
  try {
    services_.ReleaseRecordLock(QStringLiteral("IQ"), 0);
  } catch (const std::exception &e) {
    QString description = QString::fromUtf8(e.what());
    if (auto *a = dynamic_cast<const ado::Error *>(&e)) {
      description = a->description();
    }
    try {
      log(QStringLiteral("WARNING: Could not release the process queue lock: ") + description, 0);
    } catch (const std::exception &) {
    }
  }
}

// Every run holds "IQ" from its marking to its end, so a row still marked
// running while this copy holds it has no live run anywhere: the copy that
// ran it ended in the middle (killed, its machine gone). Only the opener
// would clear such a row, and only when it happens to open the database
// outside every run; left there, the process never ran again. It goes back
// to rest (6 to 9 become 2 to 5, as at opening) and runs when due; a
// pending run-once request is no leftover and stays.
int QueueRunner::resetRunsOfEndedCopies() {
  int reset = 0;
  lastSql_ = QStringLiteral("SELECT IUQID,IUQDesc FROM VavarazoRozezuvQueue ") + gNoLockHint +
             QStringLiteral("WHERE (IUQStatus>=6) AND (IUQStatus<=9) ORDER BY IUQID");
  ado::Recordset rs = gShopReadConnection.OpenReadOnly(lastSql_);
  const std::optional<ShopHealth::InterruptedRun> &ownCutOff = ShopHealth::instance().interrupted;
  for (; !rs.Eof(); rs.MoveNext()) {
    const int id = numberOf(rs.value(QStringLiteral("IUQID")));
    if (ownCutOff && ownCutOff->id == id) {
      continue; // this copy's own run, ended once its database is back
    }
    lastSql_ =
        QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=IUQStatus-4 WHERE (IUQID=") +
        QString::number(id) + QStringLiteral(") AND (IUQStatus>=6) AND (IUQStatus<=9)");
    if (gShopConnection.Execute(lastSql_) > 0) {
      ++reset;
      services_.WriteProcessLog(QStringLiteral("Resetting Process Left Running by a Copy That "
                                               "Ended: ") +
                                    textOf(rs.value(QStringLiteral("IUQDesc"))),
                                0, id, leWarning);
    }
  }
  return reset;
}

// The reset above comes with a run, and a run only with a due row: a copy
// that ended in the middle of the shop's one due process (the e-mail queue,
// say) left nothing due, and its row would stay running for good. So when
// nothing is due but a row is marked running, "IQ" is asked for: a live
// copy that runs the row holds it and the request is refused at once (a
// busy database refuses it too); granted, the lock proves that nobody runs
// anything, and the rows go back to rest to run when due.
bool QueueRunner::takeOverRunsOfEndedCopies() {
  lastSql_ = QStringLiteral("SELECT IUQID FROM VavarazoRozezuvQueue ") + gNoLockHint +
             QStringLiteral("WHERE (IUQStatus>=6) AND (IUQStatus<=9)");
  ado::Recordset rs = gShopReadConnection.OpenReadOnly(lastSql_);
  const std::optional<ShopHealth::InterruptedRun> &ownCutOff = ShopHealth::instance().interrupted;
  bool others = false;
  for (; !rs.Eof() && !others; rs.MoveNext()) {
    others = !ownCutOff || ownCutOff->id != numberOf(rs.value(0));
  }
  if (!others || services_.SetRecordLock(QStringLiteral("IQ"), 0) != rlObtained) {
    return false;
  }
  int reset = 0;
  try {
    BookkeepingBatch batch;
    reset = resetRunsOfEndedCopies();
    batch.commit();
  } catch (...) {
    releaseQueueLock();
    throw;
  }
  releaseQueueLock();
  return reset > 0;
}

bool QueueRunner::dispatch(const ProcessRun &run) {
  auto call = [&](int type) -> int { // 1 ok, 0 failed, -1 no runner
    const ProcessRunnerFunction *fn = runners_.find(type);
    if (!fn) {
      return -1;
    }
    return (*fn)(run) ? 1 : 0;
  };
  int result = -1;
  switch (run.type) {
  case ptEmailQueue:
  case ptSMSQueue:
  case ptFaxQueue: {
    const int method = run.type == ptEmailQueue ? gEmailMethod
                       : run.type == ptSMSQueue ? gSMSMethod
                                                : gFaxMethod;
    if (method == 0) {
      lastSql_ = QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=6 WHERE (IUQID=") +
                 QString::number(run.id) + QStringLiteral(") AND (IUQStatus=9)");
      ProcessQueue::MarkDisabledWhileRunning(run.id);
      static const char *const lines[] = {
          "", "Disabling Process: E-mail Message Queue (E-mail not configured)",
          "Disabling Process: SMS Message Queue (SMS not configured)",
          "Disabling Process: Fax Message Queue (Fax not configured)"};
      log(QLatin1String(lines[run.type]), 0);
      return false;
    }
    result = call(run.type);
    break;
  }
  case ptReport:
    gReportRunAgain = false;
    result = call(run.type);
    view_.DoEvents();
    while (result == 1 && gReportRunAgain) {
      if (stopping()) {
        // The trigger messages left wait for the next start's run.
        processstop::noteStoppedEarly();
        break;
      }
      result = call(run.type);
    }
    break;
  case ptPurchaseOrders:
  case ptImport:
  case ptWebSite:
    result = call(run.type);
    break;
  case ptExport:
    gExportRunAgain = false;
    result = call(run.type);
    view_.DoEvents();
    while (result == 1 && gExportRunAgain) {
      if (stopping()) {
        processstop::noteStoppedEarly();
        break;
      }
      result = call(run.type);
    }
    break;
  default:
    break;
  }
  if (result == -1) {
    // Left waiting: counted as failed so it is retried later, and said in the log.
    log(QStringLiteral("WARNING: No runner for process type ") + QString::number(run.type) +
            QStringLiteral(": ") + run.description,
        0);
    return false;
  }
  return result == 1;
}

bool QueueRunner::runOneRow() {
  ProcessRun run;
  bool chosen = false;
  bool lockHeld = false;
  bool marked = false;
  RunStart began;
  ShopHealth::instance().clearDelivered();
  try {
    if (gDatabaseFormat == dfMySQL) {
      lastSql_ = QStringLiteral("SELECT IUQID,IUQType,IUQDesc,IUQProcessKey,IUQLogLevel FROM "
                                "VavarazoRozezuvQueue WHERE (IUQNextTime<=") +
                 SQLNow() +
                 QStringLiteral(") AND ((IUQStatus=5) OR (IUQStatus=10) OR (IUQStatus=11)) ORDER "
                                "BY IUQStatus DESC,IUQNextTime,IUQType LIMIT 1");
    } else {
      lastSql_ = QStringLiteral("SELECT TOP 1 IUQID,IUQDesc,IUQType,IUQProcessKey,IUQLogLevel FROM "
                                "VavarazoRozezuvQueue ") +
                 gNoLockHint + QStringLiteral("WHERE (IUQNextTime<=") + SQLNow() +
                 QStringLiteral(") AND ((IUQStatus=5) OR (IUQStatus=10) OR (IUQStatus=11)) ORDER "
                                "BY IUQStatus DESC,IUQNextTime,IUQType");
    }
    ado::Recordset rs = gShopReadConnection.OpenReadOnly(lastSql_);
    if (rs.Eof()) {
      gCurrentProcessID = 0;
      gCurrentProcessLogLevel = 0;
      if (takeOverRunsOfEndedCopies()) {
        return true; // the rows it reset run now when due
      }
      view_.DoEvents();
      return false;
    }
    run.id = numberOf(rs.value(QStringLiteral("IUQID")));
    run.type = numberOf(rs.value(QStringLiteral("IUQType")));
    run.description = textOf(rs.value(QStringLiteral("IUQDesc")));
    run.processKey = numberOf(rs.value(QStringLiteral("IUQProcessKey")));
    run.logLevel = numberOf(rs.value(QStringLiteral("IUQLogLevel")));
    gLogProcessIDOverride = 0;
    gCurrentProcessID = run.id;
    gCurrentProcessLogLevel = run.logLevel;
    chosen = true;

    if (services_.SetRecordLock(QStringLiteral("IQ"), 0) != rlObtained) {
      gCurrentProcessID = 0;
      gCurrentProcessLogLevel = 0;
      // A lock that stays refused must not hold the pass, and with it Close
      // Database and the service's stop, for ever: after a bounded number of
      // tries the pass ends and the next minute's pass asks again.
      if (++lockTries_ >= kLockTriesPerPass || stopping()) {
        view_.DoEvents();
        return false;
      }
      // Another workstation runs a process: wait a little, with events
      // running, before asking the server again.
      view_.WaitBetweenLockTries();
      return true;
    }
    lockHeld = true;
    BookkeepingBatch before;
    resetRunsOfEndedCopies();
    view_.SetStatusText(1, QStringLiteral("Starting Process..."));
    // Each run's elapsed and remaining times are its own.
    gProgressStarted = false;
    gProgressCaption.clear();
    processHost().setRetryMinutes(5);
    if (autoDeletePeriod_ != 0) {
      trimLog();
    }
    // Marked only while still due and runnable: a row paused, opened for
    // setup or run by another copy since the query is left alone.
    const QString id = QString::number(run.id);
    const QString due = QStringLiteral(" AND (IUQNextTime<=") + SQLNow() + QStringLiteral(")");
    lastSql_ =
        QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=IUQStatus-2 WHERE (IUQID=") + id +
        QStringLiteral(") AND (IUQStatus>=10)") + due;
    int changed = gShopConnection.Execute(lastSql_);
    lastSql_ = QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=9 WHERE (IUQID=") + id +
               QStringLiteral(") AND (IUQStatus=5)") + due;
    changed += gShopConnection.Execute(lastSql_);
    if (changed == 0) {
      releaseQueueLock();
      before.commit();
      view_.SetStatusText(1, QStringLiteral("Idle..."));
      gCurrentProcessID = 0;
      gCurrentProcessLogLevel = 0;
      view_.DoEvents();
      return true;
    }
    marked = true;
    view_.DrawProcessQueue();
    emit processStarted(run.id);

    const double start = serverNow();
    log(QStringLiteral("Starting Process: ") + run.description, 1);
    before.commit();
    const qint64 startMs = subSecondMs();
    began = RunStart{start, startMs};
    processstop::clearStoppedEarly();
    bool ok = false;
    try {
      ok = dispatch(run);
    } catch (const processstop::Stopped &) {
      processstop::noteStoppedEarly();
    }
    if (!ok) {
      // A run that failed may have failed on a full or unwritable folder of
      // the program's own: that is said once, with the folder.
      folderhealth::checkOwnFolders();
    }
    if (gShopConnection.IsOpen() &&
        (gShopConnection.InTransaction() || !gShopConnection.EndedTransaction().isEmpty())) {
      // A transaction the process left open would swallow the runner's
      // bookkeeping and every later run's (one the database ended, kept
      // whole, would refuse them): undone here.
      try {
        gShopConnection.RollbackTrans();
      } catch (const std::exception &) {
      }
      log(QStringLiteral("Rolled back a transaction the process left open: ") + run.description,
          0, leWarning);
    }
    if (ShopHealth::instance().faulted()) {
      // The database failed under the run: nothing more of it can be
      // written now. It ends once the database is back: as a failed run, or
      // as completed when it had delivered.
      noteInterrupted(view_, run, began);
      return false;
    }
    if (processstop::stoppedEarly() || (!ok && stopping())) {
      // The process left its work at a safe point on the program's stop (or
      // ended on it): what it did is kept and the rest is its next run's. No
      // run and no retry time are stored: the row goes back to wait, still
      // due, so that the next start runs it first.
      processstop::clearStoppedEarly();
      BookkeepingBatch after;
      log(QStringLiteral("Process Stopped as the Program Ends, to Run Again at the Next Start: ") +
              run.description,
          0);
      lastSql_ =
          QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=IUQStatus-4 WHERE (IUQID=") +
          id + QStringLiteral(") AND (IUQStatus>=6)");
      gShopConnection.Execute(lastSql_);
      view_.DrawProcessQueue();
      releaseQueueLock();
      after.commit();
      view_.SetStatusText(1, QStringLiteral("Idle..."));
      gCurrentProcessID = 0;
      gCurrentProcessLogLevel = 0;
      emit processFinished(run.id, false);
      return false;
    }
    Completion done;
    if (ok) {
      done = completionOf(services_, run.type, run.processKey);
    }
    double end = serverNow();
    if (end < start) {
      end = start;
    }
    const qint64 endMs = subSecondMs();
    BookkeepingBatch after;
    if (ok) {
      log(QStringLiteral("Process Completed Successfully: ") + run.description, 1);
      lastSql_ = completionStatement(id, done, DurationText(start, end, startMs, endMs));
      gShopConnection.Execute(lastSql_);
    }
    // A failed run alone does not mark the row: only a critical line the log
    // writer stores does, so a queue that is merely not set up stays plain.
    if (!ok && processHost().RetryMinutes() != 0) {
      log(QStringLiteral("Rescheduling Failed Process: ") + run.description, 0);
      const double retryAt =
          double(minuteNumber(serverNow()) + processHost().RetryMinutes()) / 1440.0;
      lastSql_ = QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQNextTime=") +
                 dateLiteral(retryAt) + QStringLiteral(" WHERE IUQID=") + id;
      gShopConnection.Execute(lastSql_);
    }
    lastSql_ =
        QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=IUQStatus-4 WHERE (IUQID=") + id +
        QStringLiteral(") AND (IUQStatus>=6)");
    gShopConnection.Execute(lastSql_);
    view_.DrawProcessQueue();
    releaseQueueLock();
    after.commit();
    view_.SetStatusText(1, QStringLiteral("Idle..."));
    showLastRun(run, ok);
    gCurrentProcessID = 0;
    gCurrentProcessLogLevel = 0;
    emit processFinished(run.id, ok);
    view_.DoEvents();
    return true;
  } catch (const std::exception &e) {
    if (ShopHealth::instance().faulted()) {
      // A database fault, not the runner's: said by the health owner; the
      // marked row ends as a failed run once the database is back.
      if (marked) {
        noteInterrupted(view_, run, began);
      } else if (lockHeld) {
        releaseQueueLock();
      }
      gCurrentProcessID = 0;
      gCurrentProcessLogLevel = 0;
      view_.SetStatusText(1, ShopHealth::instance().statusText());
      return false;
    }
    if (auto *a = dynamic_cast<const ado::Error *>(&e); a && !marked && ado::isBusy(*a)) {
      // The shop database was too busy to answer (another copy writing it,
      // a program reading it): no error of the queue's. Nothing of a row has
      // changed yet; the pass tries again in a moment, as for a lock held
      // elsewhere, or ends and the next pass does.
      if (lockHeld) {
        releaseQueueLock();
      }
      gCurrentProcessID = 0;
      gCurrentProcessLogLevel = 0;
      view_.SetStatusText(1, QStringLiteral("Idle..."));
      if (++lockTries_ >= kLockTriesPerPass || isStopRequested_) {
        try {
          log(QStringLiteral("The shop database stayed busy; the queue waits for the next pass: ") +
                  a->description(),
              0);
        } catch (const std::exception &) {
        }
        view_.DoEvents();
        return false;
      }
      view_.WaitBetweenLockTries();
      return true;
    }
    int number = 5;
    QString description = QString::fromUtf8(e.what());
    if (auto *a = dynamic_cast<const ado::Error *>(&e)) {
      number = a->number();
      description = a->description();
    } else if (auto *r = dynamic_cast<const rt::RuntimeError *>(&e)) {
      number = r->number();
      description = r->description();
    }
    try {
      if (!chosen) {
        gCurrentProcessID = 0;
      }
      services_.WriteProcessLog(QStringLiteral("Critical Error in Queue: ") + description, 0,
                                chosen ? run.id : 0, leCriticalError, number, lastSql_);
    } catch (const std::exception &) {
    }
    // The row goes back to rest and gets its retry time before "IQ" is let
    // go, so no process stays "running" until the next opening.
    if (marked) {
      try {
        if (processHost().RetryMinutes() != 0) {
          const double retryAt =
              double(minuteNumber(serverNow()) + processHost().RetryMinutes()) / 1440.0;
          gShopConnection.Execute(QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQNextTime=") +
                                  dateLiteral(retryAt) + QStringLiteral(" WHERE IUQID=") +
                                  QString::number(run.id));
        }
        ProcessQueue::EndRun(run.id);
      } catch (const std::exception &) {
      }
      // Nothing in here may leave: the pass would stay in progress for good
      // (no later pass, no Exit, no stop).
      redrawAfterFailure();
      showLastRun(run, false);
      emit processFinished(run.id, false);
    }
    if (lockHeld) {
      releaseQueueLock();
    }
    gCurrentProcessID = 0;
    gCurrentProcessLogLevel = 0;
    view_.SetStatusText(1, QStringLiteral("Idle..."));
    isProcessing_ = false;
    return false;
  }
}

} // namespace mdrapp
