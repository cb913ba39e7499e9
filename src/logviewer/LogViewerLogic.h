#pragma once
// What the log viewer computes without its window: the browse queries of
// each dialect, the count label, the type texts and colours, the sort order
// and the deletion of a process's log entries in batches.

#include "database/Ado.h"

#include <QColor>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace logviewer {

// The most entries the grid holds.
constexpr int kMaxBrowseRows = 5000;

// The browse tab's choices.
struct LogFilter {
  int processId = -1;   // -1 all processes, 0 System, else IUQID
  int logTypeIndex = 0; // index of the message-type list: 0 all, else LogErrType + 1
  QString text;         // the filter text as typed
};

class LogViewerLogic {
public:
  // The read hint after a table name in the format (" (NOLOCK) " on SQL
  // Server).
  static QString noLockHint(int format);

  // "WHERE ..." of the filter, or empty.
  static QString whereClause(const LogFilter &filter, int format);
  static QString countSql(const LogFilter &filter, int format);
  // The grid's query for a matching count; above kMaxBrowseRows only the
  // newest entries, still in the sort order.
  static QString browseSql(const LogFilter &filter, const QString &sortOrder, int count,
                           int format);
  // The whole log's count (Send tab).
  static QString totalSql(int format);

  // The sort order a stored text stands for: only "LogKey DESC" keeps its
  // direction, anything else is "LogKey", so a stored value never reaches
  // the SQL text.
  static QString acceptedSortOrder(const QString &stored);
  static QString toggledSortOrder(const QString &sortOrder);
  static bool isDescending(const QString &sortOrder);

  // Count label.
  static QString totalLabelText(int count);
  // The light red background above the limit; nothing (the normal button
  // face) otherwise.
  static std::optional<QColor> totalLabelColor(int count);

  static QString typeText(int logErrType);
  static std::optional<QColor> typeColor(int logErrType);
  static QString processItemText(const QString &desc, int id);
  static QStringList logTypeItems();

  // The export's first folder: the desktop folder where there is one (a
  // server often has none), else the home folder.
  static QString defaultExportFolder(const QString &desktop, const QString &home);

  static QString deleteQuestion(bool allProcesses);
  // One delete statement of process n in the format; sqlServerVersion is
  // the major version of a SQL Server (8 has no DELETE TOP).
  static QString deleteSql(int processId, int format, int sqlServerVersion = 0);
  static QString deleteCountSql(int processId, int format);

  // Deletes every entry of each process: recount, one statement, repeat
  // until the count is 0. afterStatement runs after each statement (the
  // window lets events run and shows the count). Stops at the first
  // database error; returns false then. statements, when given, receives
  // the number of delete statements run.
  static bool deleteProcesses(ado::Connection &shop, ado::Connection &read,
                              const QList<int> &processIds, int sqlServerVersion,
                              const std::function<void()> &afterStatement = {},
                              int *statements = nullptr, QString *error = nullptr);
};

} // namespace logviewer
