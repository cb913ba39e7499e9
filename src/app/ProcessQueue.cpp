#include "ProcessQueue.h"

#include "app/AppGlobals.h"
#include "database/mod35General.h"

#include <QColor>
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
    return status - 4;
  }
  return status;
}

QString statusText(int status) {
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
  const double next = static_cast<double>(minuteNumber(serverNow()) - 1) / 1440.0;
  return exec(QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=IUQStatus+6,IUQNextTime=") +
              mod35General::SQLDateTime(rt::Variant::fromDate(next)) +
              QStringLiteral(" WHERE (IUQID=") + idText(id) +
              QStringLiteral(") AND ((IUQStatus=4) OR (IUQStatus=5))"));
}

} // namespace ProcessQueue

void ProcessQueueModel::refresh() {
  beginResetModel();
  rows_.clear();
  if (gDatabaseFormat != dfNone && gShopReadConnection.IsOpen()) {
    ado::Recordset rs = gShopReadConnection.OpenReadOnly(
        QStringLiteral("SELECT "
                       "IUQID,IUQType,IUQDesc,IUQProcessKey,IUQLogLevel,IUQLogStatus,IUQStatus,"
                       "IUQNextTime,IUQLastTime,"
                       "IUQLastDuration FROM VavarazoRozezuvQueue") +
        gNoLockHint + QStringLiteral(" WHERE IUQType<>0 ORDER BY IUQID"));
    auto num = [&](const char *c) {
      const rt::Variant v = rs.value(QString::fromLatin1(c));
      return v.isNull() || v.isEmpty() ? 0 : rt::CLng(v);
    };
    auto date = [&](const char *c) {
      const rt::Variant v = rs.value(QString::fromLatin1(c));
      return v.isNull() || v.isEmpty() ? 0.0 : rt::CDate(v);
    };
    auto text = [&](const char *c) {
      const rt::Variant v = rs.value(QString::fromLatin1(c));
      return v.isNull() || v.isEmpty() ? QString() : rt::CStr(v);
    };
    for (; !rs.Eof(); rs.MoveNext()) {
      QueueRow r;
      r.id = num("IUQID");
      r.type = num("IUQType");
      r.description = text("IUQDesc");
      r.processKey = num("IUQProcessKey");
      r.logLevel = num("IUQLogLevel");
      r.logStatus = num("IUQLogStatus");
      r.status = num("IUQStatus");
      r.nextTime = date("IUQNextTime");
      r.lastTime = date("IUQLastTime");
      r.lastDuration = text("IUQLastDuration");
      rows_.push_back(r);
    }
  }
  endResetModel();
}

int ProcessQueueModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : rows_.size();
}
int ProcessQueueModel::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : colCount;
}

QVariant ProcessQueueModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() >= rows_.size()) {
    return {};
  }
  const QueueRow &r = rows_.at(index.row());
  if (role == Qt::BackgroundRole && index.column() == colDescription && r.logStatus == 1) {
    return QColor(255, 192, 192); // a critical error since the log was last viewed
  }
  if (role != Qt::DisplayRole) {
    return {};
  }
  auto dateText = [](double d) {
    return d == 0 ? QString() : rt::Format(rt::Variant::fromDate(d), QString());
  };
  switch (index.column()) {
  case colID:
    return rt::Format(rt::Variant(r.id), QStringLiteral("000"));
  case colType:
    return ProcessQueue::typeText(r.type);
  case colDescription:
    return r.description;
  case colStatus:
    return ProcessQueue::statusText(r.status);
  case colNextTime:
    return dateText(r.nextTime);
  case colLastTime:
    return dateText(r.lastTime);
  case colLastDuration:
    return r.lastDuration;
  case colLogLevel:
    return ProcessQueue::logLevelText(r.logLevel);
  default:
    return {};
  }
}

QVariant ProcessQueueModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
    return {};
  }
  static const QStringList heads = {QStringLiteral("ID"),          QStringLiteral("Type"),
                                    QStringLiteral("Description"), QStringLiteral("Status"),
                                    QStringLiteral("Next Run"),    QStringLiteral("Last Run"),
                                    QStringLiteral("Duration"),    QStringLiteral("Logging")};
  return section >= 0 && section < heads.size() ? QVariant(heads.at(section)) : QVariant();
}

} // namespace mdrapp
