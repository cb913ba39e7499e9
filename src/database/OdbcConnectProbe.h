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

#include <functional>

namespace ado {

struct OdbcProbeResult {
  bool connected = false;
  bool timedOut = false;  // the driver was still waiting when the time ran out
  bool cancelled = false; // the waiting thread gave the attempt up (state HY008)
  int native = 0;        // the first diagnostic record's native error number
  QString state;         // and its five-character state
  QString message;       // the driver's messages
};

// Connects with connectionText (the driver manager's form, "DSN=" included)
// and disconnects again. seconds > 0 is the log-in time-out given to the
// driver, and the wait ends a moment after it in any case; 0 waits for the
// driver.
OdbcProbeResult probeOdbcConnect(const QString &connectionText, int seconds);

// While it lives, a wait of this thread for a server calls turn every few
// milliseconds instead of letting the pending events other than user input
// run; turn returns false to give the attempt up at once (it then fails with
// the state HY008, cancelled). A window that offers Cancel during the wait
// sets one: it lets the user's input run too and tells when Cancel came.
class ScopedServerWait {
public:
  explicit ScopedServerWait(std::function<bool()> turn);
  ~ScopedServerWait();
  ScopedServerWait(const ScopedServerWait &) = delete;
  ScopedServerWait &operator=(const ScopedServerWait &) = delete;

private:
  std::function<bool()> previous_;
};

} // namespace ado
