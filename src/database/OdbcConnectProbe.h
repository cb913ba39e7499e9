#pragma once
// A server connection is tried once on a worker thread before QtSql's ODBC
// driver makes the real one on the calling thread. QtSql's connect blocks its
// thread for as long as the driver waits for the server, so the worker does
// the waiting: the calling thread keeps its window painted and its timers
// running (user input waits), and a server that does not answer is given up
// after the connection's time-out even when the driver would wait longer.
// The worker's connection is closed again at once; the real connect that
// follows meets a server that has just answered.

#include <QString>

namespace ado {

struct OdbcProbeResult {
  bool connected = false;
  bool timedOut = false; // the driver was still waiting when the time ran out
  int native = 0;        // the first diagnostic record's native error number
  QString state;         // and its five-character state
  QString message;       // the driver's messages
};

// Connects with connectionText (the driver manager's form, "DSN=" included)
// and disconnects again. seconds > 0 is the log-in time-out given to the
// driver, and the wait ends a moment after it in any case; 0 waits for the
// driver.
OdbcProbeResult probeOdbcConnect(const QString &connectionText, int seconds);

} // namespace ado
