#include "ShopServices.h"

#include "ScheduleComputation.h"
#include "ShopGlobals.h"
#include "database/AdoError.h"
#include "database/mod35General.h"

#include <QHostInfo>
#include <QMap>

using mod35General::QuoteSQLText;
using mod35General::SQLNow;

namespace mdrapp {

namespace {
std::function<void(int)> &retrySink() {
  static std::function<void(int)> sink;
  return sink;
}
QString q(const QString &text) { return QStringLiteral("'") + QuoteSQLText(text) + QStringLiteral("'"); }
QString textOf(const rt::Variant &v) { return v.isNull() || v.isEmpty() ? QString() : rt::CStr(v); }
} // namespace

void setRetryMinutesSink(std::function<void(int)> sink) { retrySink() = std::move(sink); }
void setRetryMinutesOfRunner(int minutes) {
  if (retrySink()) {
    retrySink()(minutes);
  }
}

// A held lock: on Access a pending pessimistic edit of the lock's own
// RecordLocks row (the stand-in's row locks are shared by every process on
// the machine and vanish with the process); on MySQL a named server lock of
// the connection.
struct DefaultShopServices::HeldLock {
  QMap<QString, ado::Recordset> rows;
};

bool DefaultShopServices::CheckDatabaseVersion() {
  ado::Recordset rs = gShopConnection.OpenReadOnly(QStringLiteral("SELECT Major,Minor,Build FROM Version"));
  if (rs.Eof()) {
    return false;
  }
  const qint64 v = qint64(rt::CLng(rs.value(QStringLiteral("Major")))) * 1000000 +
                   qint64(rt::CLng(rs.value(QStringLiteral("Minor")))) * 10000 + rt::CLng(rs.value(QStringLiteral("Build")));
  if (v < 2070000) {
    return false;
  }
  return true;
}

void DefaultShopServices::StartSession(int sessionType) {
  gShopConnection.Execute(QStringLiteral("INSERT INTO Session (SessionStart,SessionUser,SessionWorkstation,SessionType) VALUES (") +
                          SQLNow() + QStringLiteral(",") + q(gCurrentUserName) + QStringLiteral(",") +
                          q(QHostInfo::localHostName().left(50)) + QStringLiteral(",") + QString::number(sessionType) +
                          QStringLiteral(")"));
  sessionId_ = rt::CLng(gShopConnection.LastIdentity());
}

void DefaultShopServices::EndSession(bool keepSession) {
  if (sessionId_ != 0 && !keepSession && gShopConnection.IsOpen()) {
    gShopConnection.Execute(QStringLiteral("DELETE FROM Session WHERE SessionID=") + QString::number(sessionId_));
  }
  if (locks_) {
    static_cast<HeldLock *>(locks_.get())->rows.clear();
  }
  sessionId_ = 0;
}

int DefaultShopServices::SetRecordLock(const QString &moduleCode, int recordKey) {
  if (!gShopConnection.IsOpen()) {
    return rlInUse;
  }
  if (!locks_) {
    locks_ = std::make_shared<HeldLock>();
  }
  auto *held = static_cast<HeldLock *>(locks_.get());
  const QString id = moduleCode + QLatin1Char('/') + QString::number(recordKey);
  if (held->rows.contains(id)) {
    return rlObtained; // already ours
  }
  if (gDatabaseFormat == dfMySQL) {
    ado::Recordset rs = gShopConnection.OpenReadOnly(QStringLiteral("SELECT GET_LOCK(") + q(gSQLDatabaseName + QLatin1Char('_') + id) +
                                                     QStringLiteral(",0) AS L"));
    if (rs.Eof() || rs.value(0).isNull() || rt::CLng(rs.value(0)) != 1) {
      return rlInUse;
    }
    held->rows.insert(id, ado::Recordset());
    return rlObtained;
  }
  const QString where = QStringLiteral(" WHERE (LockModule=") + q(moduleCode) + QStringLiteral(") AND (LockRecKey=") +
                        QString::number(recordKey) + QStringLiteral(") AND (SessionID=-1)");
  ado::Recordset probe = gShopConnection.OpenReadOnly(QStringLiteral("SELECT LockKey FROM RecordLocks") + where);
  if (probe.Eof()) {
    gShopConnection.Execute(QStringLiteral("INSERT INTO RecordLocks (LockDateTime,LockModule,LockRecKey,SessionID) VALUES (") +
                            SQLNow() + QStringLiteral(",") + q(moduleCode) + QStringLiteral(",") + QString::number(recordKey) +
                            QStringLiteral(",-1)"));
  }
  const rt::Variant retry = gShopConnection.property(QStringLiteral("Jet OLEDB:Lock Retry"));
  gShopConnection.setProperty(QStringLiteral("Jet OLEDB:Lock Retry"), rt::Variant(0));
  int result = rlInUse;
  try {
    ado::Recordset rs = gShopConnection.OpenKeyset(QStringLiteral("SELECT TOP 1 LockKey,LockDateTime FROM RecordLocks") + where +
                                                       QStringLiteral(" ORDER BY LockKey"),
                                                   ado::adLockPessimistic);
    if (!rs.Eof()) {
      rs.setValue(QStringLiteral("LockDateTime"), rt::Variant::fromDate(serverNow())); // the pending edit is the lock
      held->rows.insert(id, rs);
      result = rlObtained;
    }
  } catch (const ado::Error &) {
    result = rlInUse;
  }
  gShopConnection.setProperty(QStringLiteral("Jet OLEDB:Lock Retry"), retry);
  return result;
}

void DefaultShopServices::ReleaseRecordLock(const QString &moduleCode, int recordKey) {
  if (!locks_) {
    return;
  }
  auto *held = static_cast<HeldLock *>(locks_.get());
  const QString id = moduleCode + QLatin1Char('/') + QString::number(recordKey);
  auto it = held->rows.find(id);
  if (it == held->rows.end()) {
    return;
  }
  ado::Recordset rs = it.value();
  held->rows.erase(it);
  try {
    if (gDatabaseFormat == dfMySQL) {
      if (gShopConnection.IsOpen()) {
        gShopConnection.OpenReadOnly(QStringLiteral("SELECT RELEASE_LOCK(") + q(gSQLDatabaseName + QLatin1Char('_') + id) +
                                     QStringLiteral(") AS L"));
      }
    } else if (rs.IsOpen()) {
      rs.CancelUpdate();
      rs.Close();
    }
  } catch (const ado::Error &) {
    // a closed connection has let the lock go already
  }
}

void DefaultShopServices::WriteProcessLog(const QString &message, int level, int processId, int logType, int errorNumber,
                                          const QString &details) {
  if (level > gCurrentProcessLogLevel || !gShopConnection.IsOpen()) {
    return;
  }
  int id = processId;
  if (id == -1) {
    id = gLogProcessIDOverride != 0 ? gLogProcessIDOverride : gCurrentProcessID;
  }
  int type = logType < 0 ? leInformation : logType;
  const QString upper = message.toUpper();
  if (upper.startsWith(QLatin1String("WARNING:"))) {
    type = leWarning;
  } else if (upper.startsWith(QLatin1String("DATA ERROR:"))) {
    type = leDataError;
  } else if (upper.startsWith(QLatin1String("CRITICAL ERROR:"))) {
    type = leCriticalError;
  }
  gShopConnection.Execute(
      QStringLiteral("INSERT INTO VavarazoRozezuvLog (LogIUQID,LogDateTime,LogErrType,LogErrNo,LogMessage,LogDetails) VALUES (") +
      QString::number(id) + QStringLiteral(",") + SQLNow() + QStringLiteral(",") + QString::number(type) + QStringLiteral(",") +
      QString::number(errorNumber) + QStringLiteral(",") + q(message.left(120)) + QStringLiteral(",") + q(details) +
      QStringLiteral(")"));
  if (type != leCriticalError || id == 0) {
    return;
  }
  gShopConnection.Execute(QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQLogStatus=1 WHERE IUQID=") + QString::number(id));
  ado::Recordset row = gShopReadConnection.OpenReadOnly(
      QStringLiteral("SELECT IUQType,IUQProcessKey,IUQDesc FROM VavarazoRozezuvQueue WHERE IUQID=") + QString::number(id));
  if (row.Eof()) {
    return;
  }
  const int ptype = rt::CLng(row.value(QStringLiteral("IUQType")));
  const int pkey = rt::CLng(row.value(QStringLiteral("IUQProcessKey")));
  const int action = rt::CLng(rt::Variant(GetProcessOption(ptype, pkey, QStringLiteral("ErrorAction"), QStringLiteral("0"))));
  if (action == 1) {
    setRetryMinutesOfRunner(0);
    WriteProcessLog(QStringLiteral("Pausing Failed Process: ") + textOf(row.value(QStringLiteral("IUQDesc"))), 0, id);
    gShopConnection.Execute(QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=8 WHERE (IUQID=") + QString::number(id) +
                            QStringLiteral(") AND (IUQStatus=9)"));
  } else {
    setRetryMinutesOfRunner(
        rt::CLng(rt::Variant(GetProcessOption(ptype, pkey, QStringLiteral("ErrorRetryMinutes"), QStringLiteral("5")))));
  }
  // The error report e-mail to ErrorEmailTo belongs to the outgoing messages.
}

QString DefaultShopServices::GetProcessOption(int processType, int processKey, const QString &name,
                                              const QString &defaultValue) {
  QString sql;
  switch (processType) {
  case 6:
    sql = QStringLiteral("SELECT RptValue FROM ReportOptions WHERE (RptKey=%1) AND (RptProperty=%2)");
    break;
  case 7:
    sql = QStringLiteral("SELECT ImpValue FROM ImportOptions WHERE (ImpKey=%1) AND (ImpProperty=%2)");
    break;
  case 8:
    sql = QStringLiteral("SELECT ExpValue FROM ExportOptions WHERE (ExpKey=%1) AND (ExpProperty=%2)");
    break;
  default:
    return GetGlobalSetting(QStringLiteral("Sched") + QString::number(processType) + name, defaultValue);
  }
  ado::Recordset rs = gShopReadConnection.OpenReadOnly(sql.arg(processKey).arg(q(name)));
  if (rs.Eof() || rs.value(0).isNull()) {
    return defaultValue;
  }
  return rt::CStr(rs.value(0));
}

std::optional<double> DefaultShopServices::GetNextRunTime(int processType, int processKey, double lastRun) {
  auto reader = [&](const QString &name, const QString &def) { return GetProcessOption(processType, processKey, name, def); };
  return mod35Scheduler::ComputeNextRunTime(processType, reader, serverNow(), lastRun);
}

QString DefaultShopServices::GetGlobalSetting(const QString &name, const QString &defaultValue) {
  ado::Recordset rs = gShopReadConnection.OpenReadOnly(QStringLiteral("SELECT OptValue FROM GlobalOptions WHERE OptProperty=") + q(name));
  if (rs.Eof() || rs.value(0).isNull()) {
    return defaultValue;
  }
  return rt::CStr(rs.value(0));
}

QString DefaultShopServices::LatestMySQLODBCDriverName() { return driver_; }

} // namespace mdrapp
