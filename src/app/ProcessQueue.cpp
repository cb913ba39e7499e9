/*
 * Moves queue rows between statuses by UPDATE statements and gives statuses, types and log levels
 * their display texts. The numbers are spaced so that a running or run-once status still tells
 * which resting status follows: a run-once request adds 6, MarkRunning takes 2 off such a status
 * and EndRun takes off 4. A waiting process thus goes 5, 9, 5, and a paused one run once goes 4,
 * 10, 8, 4. A result of 0 means that no row was in a status the change starts from.
 */
#include "ProcessQueue.h"

#include "app/AppGlobals.h"
#include "database/mod35General.h"

#include <QStringList>

namespace mdrapp {

namespace ProcessQueue {

namespace {
int exec(const QString &sql) {
  return gShopConnection.Execute(sql);
}
QString idText(int id) {
  return QString::number(id);
}
} // namespace

bool isRunning(int status) {
  return status >= psRunningThenDisabled && status <= psRunning;
}
bool isRunOnce(int status) {
  return status == psRunOnceFromPaused || status == psRunOnceFromWaiting;
}
bool isRunnable(int status) {
  return status == psWaiting || isRunOnce(status);
}

int restingStatus(int status) {
  if (isRunOnce(status)) {
    return status - 6;
  }
  if (isRunning(status)) {
    // 6 to 9 become 2 to 5, the same step that EndRun takes in the table.
    return status - 4;
  }
  return status;
}

QString statusText(int status) {
  // Indexed by ProcessStatus, so the order must follow the enum. The dots mark runs that will end
  // in disabled, configuring or paused; plain "Running" returns to waiting.
  static const QStringList texts = {
      QStringLiteral("Installing"),  QStringLiteral("Creating"),   QStringLiteral("Disabled"),
      QStringLiteral("Configuring"), QStringLiteral("Paused"),     QStringLiteral("Waiting"),
      QStringLiteral("Running..."),  QStringLiteral("Running..."), QStringLiteral("Running..."),
      QStringLiteral("Running"),     QStringLiteral("Run Once"),   QStringLiteral("Run Once")};
  return status >= 0 && status < texts.size() ? texts.at(status) : QString();
}

QString typeText(int type) {
  static const QStringList texts = {
      QStringLiteral("Message Queue"),    QStringLiteral("Message Queue"),
      QStringLiteral("Message Queue"),    QStringLiteral("Message Queue"),
      QStringLiteral("Unused"),           QStringLiteral("Scheduled PO"),
      QStringLiteral("Scheduled Report"), QStringLiteral("Scheduled Import"),
      QStringLiteral("Scheduled Export"), QStringLiteral("Web Site")};
  return type >= 0 && type < texts.size() ? texts.at(type) : QString();
}

QString logLevelText(int level) {
  switch (level) {
  case plMinimal:
    return QStringLiteral("Minimal");
  case plStandard:
    return QStringLiteral("Standard");
  case plVerbose:
    return QStringLiteral("Verbose");
  default:
    return QString();
  }
}

int MarkRunning(int id) {
  int n =
      exec(QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=IUQStatus-2 WHERE (IUQID=") +
           idText(id) + QStringLiteral(") AND (IUQStatus>=10)"));
  n += exec(QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=9 WHERE (IUQID=") +
            idText(id) + QStringLiteral(") AND (IUQStatus=5)"));
  return n;
}

// Only a plain run (9) changes; EndRun then takes 6 to 2, disabled. A run marked to pause (8)
// stays as it is and gives 0.
int MarkDisabledWhileRunning(int id) {
  return exec(QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=6 WHERE (IUQID=") +
              idText(id) + QStringLiteral(") AND (IUQStatus=9)"));
}

int EndRun(int id) {
  return exec(
      QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=IUQStatus-4 WHERE (IUQID=") +
      idText(id) + QStringLiteral(") AND (IUQStatus>=6)"));
}

namespace {
// An empty condition drops the AND as well, so the change covers the whole table. No caller's
// second start status equals its first target, so no row is moved twice.
int moveTwo(const QString &idCondition, int fromA, int toA, int fromB, int toB) {
  const QString and_ = idCondition.isEmpty() ? QString() : idCondition + QStringLiteral(" AND ");
  int n = exec(QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=%1 WHERE %2(IUQStatus=%3)")
                   .arg(toA)
                   .arg(and_)
                   .arg(fromA));
  n += exec(QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=%1 WHERE %2(IUQStatus=%3)")
                .arg(toB)
                .arg(and_)
                .arg(fromB));
  return n;
}
QString idCond(int id) {
  return QStringLiteral("(IUQID=") + idText(id) + QStringLiteral(")");
}
} // namespace

int PauseProcess(int id) {
  return moveTwo(idCond(id), 9, 8, 5, 4);
}
int ResumeProcess(int id) {
  return moveTwo(idCond(id), 8, 9, 4, 5);
}
int PauseAllProcesses() {
  return moveTwo(QString(), 9, 8, 5, 4);
}
int ResumeAllProcesses() {
  return moveTwo(QString(), 8, 9, 4, 5);
}

int RunProcessOnceNow(int id) {
  // Whole minutes become days, 1440 to the day: minute 2881 gives 2880 / 1440 = 2.0.
  const double next = static_cast<double>(minuteNumber(serverNow()) - 1) / 1440.0;
  // A second request finds 10 or 11 and changes nothing, so 6 is not added twice.
  return exec(QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=IUQStatus+6,IUQNextTime=") +
              mod35General::SQLDateTime(rt::Variant::fromDate(next)) +
              QStringLiteral(" WHERE (IUQID=") + idText(id) +
              QStringLiteral(") AND ((IUQStatus=4) OR (IUQStatus=5))"));
}

} // namespace ProcessQueue

} // namespace mdrapp
