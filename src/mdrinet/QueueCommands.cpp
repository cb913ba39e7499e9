/*
 * Reads and changes process statuses in the queue table: lookups go through the session's read
 * connection, changes through its main connection. Pausing and resuming share two helpers that
 * take a pair of old statuses and the pair replacing them, so each command is only a choice of
 * four statuses and a log text. Each status change repeats the old status in its WHERE clause, so
 * a row that has moved on meanwhile is left alone.
 */
#include "mdrinet/QueueCommands.h"
#include "database/DatabaseGlobals.h"
#include "database/mod35General.h"

namespace mdrinet::queue {
namespace {
// Callers append WHERE directly, so a hint that is not empty must end with its own space.
QString from() {
  return QStringLiteral("FROM VavarazoRozezuvQueue ") + gNoLockHint;
}
int firstInt(ShopSession &s, const QString &sql) {
  ado::Recordset rs = s.readConnection.OpenReadOnly(sql);
  if (rs.Eof()) {
    return -1;
  }
  return rt::CLng(rs.value(0));
}
void log(ShopSession &s, int id, const QString &text) {
  if (s.processLog) {
    s.processLog(id, 0, text);
  }
}
// Pausing turns 9 into 8 and 5 into 4; resuming does the reverse. toA must differ from b, or the
// second UPDATE would change the row again.
void changeOne(ShopSession &s, int m, const QString &desc, int a, int b, int toA, int toB,
               const QString &text) {
  const QString id = QString::number(m);
  const int found = firstInt(s, QStringLiteral("SELECT IUQID ") + from() + QStringLiteral("WHERE (IUQID=") + id +
                                    QStringLiteral(") AND ((IUQStatus=%1) OR (IUQStatus=%2))").arg(a).arg(b));
  if (found >= 0) {
    log(s, m, text + desc);
  }
  s.connection.Execute(QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=%1 WHERE (IUQID=%2) AND (IUQStatus=%3)")
                           .arg(toA).arg(id).arg(a));
  s.connection.Execute(QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=%1 WHERE (IUQID=%2) AND (IUQStatus=%3)")
                           .arg(toB).arg(id).arg(b));
}
void changeAll(ShopSession &s, int a, int b, int toA, int toB, const QString &text) {
  ado::Recordset rs = s.readConnection.OpenReadOnly(
      QStringLiteral("SELECT IUQID,IUQDesc ") + from() + QStringLiteral("WHERE (IUQStatus=%1) OR (IUQStatus=%2)").arg(a).arg(b));
  // The rows are logged before the updates, since afterwards their old statuses can no longer be
  // selected. A null description leaves just the text.
  while (!rs.Eof()) {
    log(s, rt::CLng(rs.value(0)), text + (rs.value(1).isNull() ? QString() : rt::CStr(rs.value(1))));
    rs.MoveNext();
  }
  s.connection.Execute(QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=%1 WHERE IUQStatus=%2").arg(toA).arg(a));
  s.connection.Execute(QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=%1 WHERE IUQStatus=%2").arg(toB).arg(b));
}
int count(ShopSession &s, int a, int b) {
  return firstInt(s, QStringLiteral("SELECT COUNT(*) AS Total ") + from() +
                         QStringLiteral("WHERE (IUQStatus=%1) OR (IUQStatus=%2)").arg(a).arg(b));
}
} // namespace

int Status(ShopSession &s, int m) {
  return firstInt(s, QStringLiteral("SELECT IUQStatus ") + from() + QStringLiteral("WHERE IUQID=") + QString::number(m));
}
int LogLevel(ShopSession &s, int m) {
  return firstInt(s, QStringLiteral("SELECT IUQLogLevel ") + from() + QStringLiteral("WHERE IUQID=") + QString::number(m));
}

void SingleStates(int status, bool *runNow, bool *pause, bool *resume) {
  *runNow = status == psPaused || status == psWaiting;
  *pause = status == psWaiting || status == psRunning;
  *resume = status == psPaused || status == psRunningPause;
}

QueueMenuState MenuState(ShopSession &s, int m) {
  QueueMenuState st;
  if (gDatabaseFormat == dfNone || gDatabaseSwitching || !s.isOpen()) {
    return st;
  }
  // A missing row gives status -1, which matches no case, so all three single items stay off.
  SingleStates(Status(s, m), &st.runNow, &st.pause, &st.resume);
  st.pauseAll = count(s, psWaiting, psRunning) > 0;
  st.resumeAll = count(s, psPaused, psRunningPause) > 0;
  return st;
}

void PauseProcess(ShopSession &s, int m, const QString &desc) {
  changeOne(s, m, desc, psRunning, psWaiting, psRunningPause, psPaused, QStringLiteral("Pausing Process: "));
}
void ResumeProcess(ShopSession &s, int m, const QString &desc) {
  changeOne(s, m, desc, psRunningPause, psPaused, psRunning, psWaiting, QStringLiteral("Resuming Process: "));
}
void PauseAll(ShopSession &s) {
  changeAll(s, psRunning, psWaiting, psRunningPause, psPaused, QStringLiteral("Pausing Process: "));
}
void ResumeAll(ShopSession &s) {
  changeAll(s, psRunningPause, psPaused, psRunning, psWaiting, QStringLiteral("Resuming Process: "));
}

void RunOnceNow(ShopSession &s, int m, const QDateTime &serverNow) {
  QDateTime t = serverNow;
  // Dropping the seconds and going back a minute turns 14:05:37 into 14:04:00; 00:00:20 becomes
  // 23:59:00 of the day before.
  t.setTime(QTime(t.time().hour(), t.time().minute()));
  t = t.addSecs(-60);
  // Adding 6 maps paused 4 to 10 and waiting 5 to 11, so the row still shows which it was. These
  // literals must stay in step with ProcessStatus.
  s.connection.Execute(QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=IUQStatus+6,IUQNextTime=") +
                       SQLDateTime(t) + QStringLiteral(" WHERE (IUQID=%1) AND ((IUQStatus=4) OR (IUQStatus=5))").arg(m));
}

void SetLogLevel(ShopSession &s, int m, int level) {
  s.connection.Execute(QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQLogLevel=%1 WHERE IUQID=%2").arg(level).arg(m));
}
} // namespace mdrinet::queue
