/*
 * Marks a queue row as being configured while a dialog has it open and gives it a resting status
 * when the dialog ends. open() remembers the status it read and then writes 3; save() and cancel()
 * work from the remembered value, because the database no longer has it. Two flags record whether
 * a row is still to be put back and whether a lock is still to be released, so repeated closing
 * calls do nothing more. A list of the living sessions lets abandonAll() end them when the program
 * stops.
 */
#include "setupkit/ProcessDialogSession.h"

#include "app/mod35Scheduler.h"
#include "core/Variant.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "database/mod35General.h"
#include "database/mod35Session.h"

#include <QList>
#include <algorithm>

using namespace mod35General;

namespace setupkit {

namespace {

// The pointers are not owned: the constructor adds a session and the destructor takes it out.
QList<ProcessDialogSession *> &openSessions() {
  static QList<ProcessDialogSession *> sessions;
  return sessions;
}

// The trailing space lets the next SQL fragment follow directly.
const QString kQueue = QStringLiteral("VavarazoRozezuvQueue ");

} // namespace

// A row found at 3, or a missing one read as -1, also counts as paused (4), so cancel() never
// writes 3 back.
int statusAtOpening(int readStatus) {
  return readStatus == psDisabled || readStatus == psPaused || readStatus == psWaiting ? readStatus
                                                                                       : psPaused;
}

int statusAfterSave(bool enabled, int opening) {
  if (!enabled) {
    return psDisabled;
  }
  return opening == psWaiting ? psWaiting : psPaused;
}

// A non-empty code means the caller already holds the lock: the session will release it even if
// takeLock() is never called.
ProcessDialogSession::ProcessDialogSession(const QString &lockCode, int lockKey)
    : lockCode_(lockCode), lockKey_(lockKey), lockHeld_(!lockCode.isEmpty()) {
  openSessions().append(this);
}

ProcessDialogSession::~ProcessDialogSession() {
  abandon();
  openSessions().removeAll(this);
}

int ProcessDialogSession::takeLock() {
  const int r = mod35Session::SetRecordLock(lockCode_, lockKey_);
  // Any other result clears the flag, so the session does not release a lock it failed to get.
  lockHeld_ = r == 2;
  return r;
}

QString ProcessDialogSession::rowWhere() const {
  return row_.iuqid != 0 ? QStringLiteral("WHERE IUQID=") + QString::number(row_.iuqid)
                         : QStringLiteral("WHERE IUQType=") + QString::number(row_.processType);
}

bool ProcessDialogSession::open(const Row &row, bool onlyAtRest) {
  row_ = row;
  ado::Recordset rs = gShopReadConnection.OpenReadOnly(
      QStringLiteral("SELECT IUQID,IUQStatus FROM ") + kQueue + gNoLockHint + rowWhere());
  int read = -1;
  if (!rs.Eof()) {
    const rt::Variant id = rs.value(0), status = rs.value(1);
    // From here on rowWhere() selects by IUQID, so later statements hit this one row even though
    // the caller named only a type.
    if (row_.iuqid == 0 && !id.isNull()) {
      row_.iuqid = rt::CLng(id);
    }
    read = status.isNull() ? -1 : rt::CLng(status);
  }
  if (onlyAtRest) {
    // Marked only while still at rest, so that a row the runner picked up
    // since the list was drawn keeps its running status.
    const int changed = gShopConnection.Execute(QStringLiteral("UPDATE ") + kQueue +
                                                QStringLiteral("SET IUQStatus=3 ") + rowWhere() +
                                                QStringLiteral(" AND IUQStatus IN (2,4,5)"));
    // Nothing was marked, and open_ stays unset so that cancel() will not touch a row that belongs
    // to the runner.
    if (changed != 1) {
      return false;
    }
  } else {
    gShopConnection.Execute(QStringLiteral("UPDATE ") + kQueue +
                            QStringLiteral("SET IUQStatus=3 ") + rowWhere());
  }
  // The qualifier is needed: inside the class the bare name finds the getter, which takes no
  // argument.
  statusAtOpening_ = setupkit::statusAtOpening(read);
  open_ = true;
  return true;
}

void ProcessDialogSession::setStatus(int status) {
  gShopConnection.Execute(QStringLiteral("UPDATE ") + kQueue + QStringLiteral("SET IUQStatus=") +
                          QString::number(status) + QLatin1Char(' ') + rowWhere());
}

ProcessDialogSession::Change ProcessDialogSession::save(bool enabled) {
  ado::Recordset rs = gShopConnection.OpenReadOnly(QStringLiteral("SELECT IUQLastTime FROM ") +
                                                   kQueue + rowWhere());
  std::optional<double> lastRun;
  if (!rs.Eof() && !rs.value(0).isNull()) {
    lastRun = rt::CDate(rs.value(0));
  }
  Change change = Change::None;
  QString sql = QStringLiteral("UPDATE ") + kQueue + QStringLiteral("SET IUQStatus=") +
                QString::number(statusAfterSave(enabled, statusAtOpening_));
  if (enabled) {
    if (statusAtOpening_ == psDisabled) {
      change = Change::Enabled;
    }
    // The schedule is not passed in but read from the store, so changed schedule options must be
    // written before save() runs. Without a result, IUQNextTime keeps its old value.
    const std::optional<double> next =
        mod35Scheduler::GetNextRunTime(row_.processType, row_.processKey, lastRun);
    if (next) {
      sql += QStringLiteral(",IUQNextTime=") + SQLDateTime(rt::Variant::fromDate(*next));
    }
  } else if (statusAtOpening_ != psDisabled) {
    // Decided by the status the row had before the dialog marked it as
    // being configured: a process that was disabled already is not
    // "disabled" again.
    change = Change::Disabled;
  }
  gShopConnection.Execute(sql + QLatin1Char(' ') + rowWhere());
  open_ = false;
  if (change == Change::Enabled) {
    mod35Scheduler::WriteProcessLog(QStringLiteral("Enabling Process: ") + row_.description, 0,
                                    row_.iuqid, 0, 0);
  } else if (change == Change::Disabled) {
    mod35Scheduler::WriteProcessLog(QStringLiteral("Disabling Process: ") + row_.description, 0,
                                    row_.iuqid, 0, 0);
  }
  return change;
}

void ProcessDialogSession::cancel() {
  if (open_) {
    // The flag falls only after the update, so if the update raises, cancel() can be tried again.
    setStatus(statusAtOpening_);
    open_ = false;
  }
}

void ProcessDialogSession::abandon() {
  try {
    if (open_ && gShopConnection.IsOpen()) {
      cancel();
    }
  } catch (const std::exception &) {
    // The program is ending; the opener's repair of rows left configuring
    // puts this one right at the next start.
  }
  open_ = false;
  releaseLock();
}

void ProcessDialogSession::releaseLock() {
  if (!lockHeld_) {
    return;
  }
  // Cleared before the attempt, so a release that fails is not repeated by the destructor.
  lockHeld_ = false;
  try {
    if (gShopConnection.IsOpen()) {
      mod35Session::ReleaseRecordLock(lockCode_, lockKey_);
    }
  } catch (const std::exception &) {
    // The lock ends with the session's liveness lock when it cannot be
    // released here.
  }
}

void ProcessDialogSession::abandonAll() {
  // Iterates over a copy, because a callback may close a dialog and destroy its session, which
  // changes the shared list. A callback must not destroy another session still waiting in the
  // copy.
  const QList<ProcessDialogSession *> sessions = openSessions();
  for (ProcessDialogSession *s : sessions) {
    // Taken before abandon() clears both flags; a session that held neither row nor lock gets no
    // callback.
    const bool wasOpen = s->open_ || s->lockHeld_;
    s->abandon();
    if (wasOpen && s->onAbandoned) {
      s->onAbandoned();
    }
  }
}

} // namespace setupkit
