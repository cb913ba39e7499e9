#pragma once
// A statement on the embedded shop file that meets the file held by another
// program (a lock the engine reports as busy) waits for it, up to the
// connection's command time-out. The desktop program's window must not
// freeze meanwhile: it installs a waiter, which the wait calls over and over
// and which lets the window's events run for a moment and shows why the
// program waits. The service and the tools install none: their statements
// sleep between tries as the engine's own busy time-out does.

#include <QString>
#include <functional>

namespace ado {

struct BusyFileWait {
  QString path;        // the file that another program holds
  qint64 waitedMs = 0; // how long this statement has waited for it so far
};

// Lets a few milliseconds pass and returns whether to go on waiting; false
// gives the wait up: the statement then fails with ErrCancelled.
using BusyFileWaiter = std::function<bool(const BusyFileWait &)>;
void setBusyFileWaiter(BusyFileWaiter waiter);

// True while a waiter runs: a statement is inside the database engine,
// waiting, and what the waiter's events run must start no statement of the
// program's own work (the queue runner's pass, the grid's redraw, a menu's
// query). A statement on the waiting connection itself fails at once as busy.
bool isWaitingForBusyFile();

} // namespace ado
