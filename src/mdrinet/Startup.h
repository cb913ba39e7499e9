#pragma once
// The program's start: service or desktop, the automatic open of the first
// recent database, and the one timer that runs (the queue runner, or the
// service-status display of a desktop copy beside an installed service).
#include "mdrinet/ShopSession.h"
#include <QStringList>

namespace mdrinet {
class frmMain;

struct StartResult {
  frmMain *window = nullptr; // none in service mode
  bool ended = false;        // the program must end at once (exit code set)
  int exitCode = 0;
  QStringList steps;         // the start's steps in order, for the trace
};

// Runs the start once QApplication exists.
StartResult Start(ShopSession &s);
// The default runner tick: prints the queue rows, one log line each.
void PrintQueue(ShopSession &s);
} // namespace mdrinet
