#pragma once
// The queue runner of the main window (timProcess_Timer): at most once per
// new minute of the server clock it runs every due row of the process queue,
// one after another, under the cross-process record lock "IQ", through the
// runner function that the process's subsystem registered for its type.
// Headless: the window shows what the runner tells through IMainWindowView
// and the signals.

#include "MainWindowView.h"
#include "ShopServices.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <map>

namespace mdrapp {

// The row that a runner function runs.
struct ProcessRun {
  int id = 0;
  int type = 0;
  QString description;
  int processKey = 0;
  int logLevel = 0;
};

// True for a successful run. A runner logs its own failures; a critical
// error that it logs applies the process's error action.
using ProcessRunnerFunction = std::function<bool(const ProcessRun &)>;

// The dispatch table by ProcessType; each process subsystem registers its
// runner at start (types 1 to 3, 5 to 9).
class ProcessRunnerTable {
public:
  void registerRunner(int processType, ProcessRunnerFunction runner) {
    runners_[processType] = std::move(runner);
  }
  void unregisterRunner(int processType) { runners_.erase(processType); }
  const ProcessRunnerFunction *find(int processType) const {
    auto it = runners_.find(processType);
    return it == runners_.end() ? nullptr : &it->second;
  }
  void clear() { runners_.clear(); }

private:
  std::map<int, ProcessRunnerFunction> runners_;
};

// The program's one table.
ProcessRunnerTable &processRunners();

class QueueRunner : public QObject {
  Q_OBJECT
public:
  QueueRunner(IMainWindowView &view, IShopServices &services,
              ProcessRunnerTable &runners = processRunners(), QObject *parent = nullptr);
  ~QueueRunner() override;

  // The timer timProcess (3000 ms).
  void start();
  void stop();
  bool isActive() const { return timer_.isActive(); }
  QTimer &timer() { return timer_; }

  // One tick; also called directly by Run Process Once Now.
  void timProcess_Timer();

  bool IsProcessing() const { return isProcessing_; }
  bool IsStopRequested() const { return isStopRequested_; }
  // The stop request, or the program's stop signal that it has not seen yet.
  bool stopping() const;
  // The service's stop event: the program ends after the process it is
  // running (which leaves its work at its next safe point, see
  // ProcessStop.h); the rest of the pass waits for the next start.
  void RequestStop() { isStopRequested_ = true; }
  int AutoDeletePeriod() const { return autoDeletePeriod_; }
  void setAutoDeletePeriod(int period) { autoDeletePeriod_ = period; }
  // Run Process Once Now resets the minute so the next tick acts.
  void ResetLastRunMinute() { lastRunMinute_ = 0; }
  qint64 LastRunMinute() const { return lastRunMinute_; }
  int TickCount() const { return tickCount_; }

  // The duration text of a run from the server clock (start, end) and the
  // sub-second clock (milliseconds).
  static QString DurationText(double serverStart, double serverEnd, qint64 startMs, qint64 endMs);
  // The log trimming statement of the open database's dialect.
  static QString LogTrimStatement(int hours);

signals:
  void processStarted(int processId);
  void processFinished(int processId, bool succeeded);
  void passFinished();
  // The stop request was honoured: the timer is off and Exit has run.
  void programEnding();

private:
  void runPass();
  void redrawBetweenRuns();
  // The grid after a run that failed: a failure of the redraw itself is
  // noted, not raised.
  void redrawAfterFailure();
  // Status bar panel 2: which process ran last, when, and how it ended.
  void showLastRun(const ProcessRun &run, bool ok);
  bool runOneRow(); // false: no due row left, or the pass ended on an error
  void trimLog();
  void log(const QString &message, int level, int logType = -1, int errorNumber = 0,
           const QString &details = QString());
  bool dispatch(const ProcessRun &run);
  void releaseQueueLock();
  // With "IQ" held: rows left running by a copy that ended go back to rest;
  // how many.
  int resetRunsOfEndedCopies();
  // Nothing due, but a row marked running: "IQ" is asked for to learn
  // whether the copy that runs it lives. True when rows were reset.
  bool takeOverRunsOfEndedCopies();

  IMainWindowView &view_;
  IShopServices &services_;
  ProcessRunnerTable &runners_;
  QTimer timer_;
  int tickCount_ = 0;
  qint64 lastRunMinute_ = 0;
  bool isProcessing_ = false;
  bool isStopRequested_ = false;
  int autoDeletePeriod_ = 0;
  QString lastSql_;
  // Refused "IQ" requests in this pass, and how many a pass makes at most
  // (with about a second between them).
  int lockTries_ = 0;
  static constexpr int kLockTriesPerPass = 20;
};

} // namespace mdrapp
