#pragma once
// The Queue and pop-up commands on the process queue: each is one or two
// guarded UPDATE statements plus a process log line per affected process.
#include "mdrinet/ShopSession.h"
#include <QDateTime>

namespace mdrinet {

// Process statuses of the queue.
enum ProcessStatus : int {
  psInstalling = 0, psCreating = 1, psDisabled = 2, psConfiguring = 3, psPaused = 4,
  psWaiting = 5, psRunningDisable = 6, psRunningConfigure = 7, psRunningPause = 8,
  psRunning = 9, psRunOncePaused = 10, psRunOnceWaiting = 11,
};

struct QueueMenuState {
  bool runNow = false, pause = false, resume = false, pauseAll = false, resumeAll = false;
};

namespace queue {
// Status of one process, -1 when there is no row.
int Status(ShopSession &s, int processId);
int LogLevel(ShopSession &s, int processId);
QueueMenuState MenuState(ShopSession &s, int processId);
// Single-process items: by status 4 run now+resume, 5 run now+pause, 8 resume, 9 pause.
void SingleStates(int status, bool *runNow, bool *pause, bool *resume);
void PauseProcess(ShopSession &s, int processId, const QString &desc);
void ResumeProcess(ShopSession &s, int processId, const QString &desc);
void PauseAll(ShopSession &s);
void ResumeAll(ShopSession &s);
// serverNow: the server's time; the process becomes due one minute before
// its minute.
void RunOnceNow(ShopSession &s, int processId, const QDateTime &serverNow);
void SetLogLevel(ShopSession &s, int processId, int level);
} // namespace queue
} // namespace mdrinet
