#pragma once
// The process queue table VavarazoRozezuvQueue: its process types and
// statuses, the guarded status changes (each one UPDATE whose WHERE names
// the status it starts from, so changes of other workstations survive).

#include <QString>

namespace mdrapp {

// ProcessType
enum ProcessType {
  ptPlaceholder = 0,
  ptEmailQueue = 1,
  ptSMSQueue = 2,
  ptFaxQueue = 3,
  ptUnused = 4,
  ptPurchaseOrders = 5,
  ptReport = 6,
  ptImport = 7,
  ptExport = 8,
  ptWebSite = 9,
};

// ProcessStatus
enum ProcessStatus {
  psInstalling = 0,
  psCreating = 1,
  psDisabled = 2,
  psConfiguring = 3,
  psPaused = 4,
  psWaiting = 5,
  psRunningThenDisabled = 6,
  psRunningThenConfiguring = 7,
  psRunningThenPaused = 8,
  psRunning = 9,
  psRunOnceFromPaused = 10,
  psRunOnceFromWaiting = 11,
};

// ProcessLogLevel
enum ProcessLogLevel { plMinimal = 0, plStandard = 1, plVerbose = 2 };

namespace ProcessQueue {

bool isRunning(int status);  // 6 to 9
bool isRunOnce(int status);  // 10, 11
bool isRunnable(int status); // 5, 10, 11
// The resting state a status returns to (running and run-once forms).
int restingStatus(int status);
QString statusText(int status);
QString typeText(int type);
QString logLevelText(int level);

// The guarded statements; each returns the number of rows it changed.
int MarkRunning(int id);              // 10/11 -> 8/9, then 5 -> 9
int MarkDisabledWhileRunning(int id); // 9 -> 6
int EndRun(int id);                   // 6..9 -> minus 4
int PauseProcess(int id);             // 9 -> 8, 5 -> 4
int ResumeProcess(int id);            // 8 -> 9, 4 -> 5
int PauseAllProcesses();
int ResumeAllProcesses();
// 4/5 -> 10/11 and the next time one minute before the current server minute.
int RunProcessOnceNow(int id);

} // namespace ProcessQueue

} // namespace mdrapp
