#pragma once
// The process queue table VavarazoRozezuvQueue: its process types and
// statuses, the guarded status changes (each one UPDATE whose WHERE names
// the status it starts from, so changes of other workstations survive) and
// the table model that the queue grid shows.

#include <QAbstractTableModel>
#include <QString>
#include <QVector>

namespace mdrapp {

// ProcessType
enum ProcessType {
  ptPlaceholder = 0,
  ptEmailQueue = 1,
  ptSMSQueue = 2,
  ptFaxQueue = 3,
  ptUnused = 4,
  ptPurchaseOrders = 5,
  ptReport = 6,
  ptImport = 7,
  ptExport = 8,
  ptWebSite = 9,
};

// ProcessStatus
enum ProcessStatus {
  psInstalling = 0,
  psCreating = 1,
  psDisabled = 2,
  psConfiguring = 3,
  psPaused = 4,
  psWaiting = 5,
  psRunningThenDisabled = 6,
  psRunningThenConfiguring = 7,
  psRunningThenPaused = 8,
  psRunning = 9,
  psRunOnceFromPaused = 10,
  psRunOnceFromWaiting = 11,
};

// ProcessLogLevel
enum ProcessLogLevel { plMinimal = 0, plStandard = 1, plVerbose = 2 };

namespace ProcessQueue {

bool isRunning(int status);  // 6 to 9
bool isRunOnce(int status);  // 10, 11
bool isRunnable(int status); // 5, 10, 11
// The resting state a status returns to (running and run-once forms).
int restingStatus(int status);
QString statusText(int status);
QString typeText(int type);
QString logLevelText(int level);

// The guarded statements; each returns the number of rows it changed.
int MarkRunning(int id);              // 10/11 -> 8/9, then 5 -> 9
int MarkDisabledWhileRunning(int id); // 9 -> 6
int EndRun(int id);                   // 6..9 -> minus 4
int PauseProcess(int id);             // 9 -> 8, 5 -> 4
int ResumeProcess(int id);            // 8 -> 9, 4 -> 5
int PauseAllProcesses();
int ResumeAllProcesses();
// 4/5 -> 10/11 and the next time one minute before the current server minute.
int RunProcessOnceNow(int id);

} // namespace ProcessQueue

// One row of the queue as the grid shows it.
struct QueueRow {
  int id = 0;
  int type = 0;
  QString description;
  int processKey = 0;
  int logLevel = 0;
  int logStatus = 0;
  int status = 0;
  double nextTime = 0; // 0: none
  double lastTime = 0;
  QString lastDuration;
};

class ProcessQueueModel : public QAbstractTableModel {
  Q_OBJECT
public:
  enum Column {
    colID,
    colType,
    colDescription,
    colStatus,
    colNextTime,
    colLastTime,
    colLastDuration,
    colLogLevel,
    colCount
  };
  using QAbstractTableModel::QAbstractTableModel;

  // Reads every row except placeholder rows of type 0, in IUQID order.
  void refresh();
  const QVector<QueueRow> &rows() const { return rows_; }

  int rowCount(const QModelIndex &parent = QModelIndex()) const override;
  int columnCount(const QModelIndex &parent = QModelIndex()) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

private:
  QVector<QueueRow> rows_;
};

} // namespace mdrapp
