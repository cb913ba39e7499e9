#include "database/OdbcConnectProbe.h"

#include "platform/service/StopSignal.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <sql.h>
#include <sqlext.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace ado {

namespace {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the driver manager's wide text is UTF-16");

// What the worker and the waiting thread share; the worker may outlive the
// wait (a driver that ignores its time-out), so it holds its own reference.
struct ProbeState {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  OdbcProbeResult result;
};

void readDiagnostics(SQLSMALLINT type, SQLHANDLE handle, OdbcProbeResult &r) {
  for (SQLSMALLINT i = 1;; ++i) {
    SQLWCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLWCHAR text[1024] = {};
    SQLSMALLINT length = 0;
    const SQLRETURN rc = SQLGetDiagRecW(type, handle, i, state, &native, text,
                                        SQLSMALLINT(std::size(text)), &length);
    if (!SQL_SUCCEEDED(rc)) {
      return;
    }
    if (i == 1) {
      r.native = int(native);
      r.state = QString::fromUtf16(reinterpret_cast<const char16_t *>(state), 5);
    }
    const QString line = QString::fromUtf16(reinterpret_cast<const char16_t *>(text),
                                            qMin<int>(length, int(std::size(text)) - 1));
    if (!line.isEmpty() && !r.message.contains(line)) {
      r.message += (r.message.isEmpty() ? QString() : QStringLiteral(" ")) + line;
    }
  }
}

OdbcProbeResult connectOnce(const QString &connectionText, int seconds) {
  OdbcProbeResult r;
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
    r.message = QStringLiteral("The ODBC driver manager cannot be used.");
    return r;
  }
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
    readDiagnostics(SQL_HANDLE_ENV, env, r);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return r;
  }
  if (seconds > 0) {
    SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(seconds)),
                      0);
  }
  std::u16string text(reinterpret_cast<const char16_t *>(connectionText.utf16()),
                      size_t(connectionText.size()));
  SQLWCHAR completed[1024] = {};
  SQLSMALLINT completedLength = 0;
  const SQLRETURN rc = SQLDriverConnectW(
      dbc, nullptr, reinterpret_cast<SQLWCHAR *>(text.data()), SQLSMALLINT(text.size()), completed,
      SQLSMALLINT(std::size(completed)), &completedLength, SQL_DRIVER_NOPROMPT);
  if (SQL_SUCCEEDED(rc)) {
    r.connected = true;
    SQLDisconnect(dbc);
  } else {
    readDiagnostics(SQL_HANDLE_DBC, dbc, r);
  }
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return r;
}

// The turn of this thread's waits, when a ScopedServerWait is set.
std::function<bool()> &waitTurn() {
  thread_local std::function<bool()> turn;
  return turn;
}

bool onEventThread() {
  const QCoreApplication *app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

} // namespace

OdbcProbeResult probeOdbcConnect(const QString &connectionText, int seconds) {
  auto state = std::make_shared<ProbeState>();
  std::thread([state, connectionText, seconds] {
    OdbcProbeResult r = connectOnce(connectionText, seconds);
    std::lock_guard<std::mutex> lock(state->mutex);
    state->result = std::move(r);
    state->done = true;
    state->finished.notify_all();
  }).detach();

  // A moment beyond the driver's own time-out, so that its message (which
  // names the cause) normally comes first.
  QDeadlineTimer deadline(QDeadlineTimer::Forever);
  if (seconds > 0) {
    deadline.setRemainingTime(qint64(seconds) * 1000 + 1500);
  }
  const std::function<bool()> turn = waitTurn();
  const bool pumpEvents = onEventThread();
  std::unique_lock<std::mutex> lock(state->mutex);
  while (!state->done) {
    // The program's stop does not wait for a server that does not answer
    // (a time-out of 0 waits for ever).
    const bool stopping = service::stopRequested();
    if (deadline.hasExpired() || stopping) {
      OdbcProbeResult r;
      r.timedOut = true;
      // Not reached, as a refused connection is: a time-out state would
      // have the error routine retry the whole wait on its own.
      r.state = QStringLiteral("08001");
      r.message = stopping
                      ? QStringLiteral("The server did not answer before the program stopped.")
                      : QStringLiteral("The server did not answer within %1 seconds.").arg(seconds);
      return r;
    }
    if (turn) {
      lock.unlock();
      const bool goOn = turn();
      lock.lock();
      if (!goOn && !state->done) {
        // The worker finishes on its own; what it finds is dropped.
        OdbcProbeResult r;
        r.cancelled = true;
        r.state = QStringLiteral("HY008");
        r.message = QStringLiteral("The connection attempt was cancelled.");
        return r;
      }
      state->finished.wait_for(lock, std::chrono::milliseconds(10));
    } else if (pumpEvents) {
      lock.unlock();
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      lock.lock();
      state->finished.wait_for(lock, std::chrono::milliseconds(10));
    } else {
      state->finished.wait_for(lock, std::chrono::milliseconds(100));
    }
  }
  return state->result;
}

ScopedServerWait::ScopedServerWait(std::function<bool()> turn)
    : previous_(std::exchange(waitTurn(), std::move(turn))) {}

ScopedServerWait::~ScopedServerWait() {
  waitTurn() = std::move(previous_);
}

} // namespace ado
