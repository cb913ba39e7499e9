/*
 * Builds the SQL text, labels and colours of the log viewer from plain values, and runs the
 * batched deletion. A caller first runs countSql and hands the result to browseSql and
 * totalLabelText, which both switch form above kMaxBrowseRows. countSql and browseSql share
 * whereClause, so the count and the rows obey the same filter. The functions keep no state between
 * calls. Only deleteProcesses is given connections; it alternates a count on one with a delete on
 * the other.
 */
#include "logviewer/LogViewerLogic.h"

#include "core/Variant.h"
#include "database/DatabaseGlobals.h"
#include "database/mod35General.h"

#include <QFileInfo>

namespace logviewer {

namespace {

// acceptedSortOrder returns one of these two texts and nothing else, and browseSql appends it to
// ORDER BY as it is.
const QString kAsc = QStringLiteral("LogKey");
const QString kDesc = QStringLiteral("LogKey DESC");

} // namespace

QString LogViewerLogic::noLockHint(int format) {
  return format == dfSQLServer ? QStringLiteral(" (NOLOCK) ") : QString();
}

// Each condition is added as "AND (...) " and the first four characters are cut off at the end.
// Process 7 with type index 2 gives "WHERE (LogIUQID=7) AND (LogErrType=1) ". The trailing space
// lets ORDER BY follow directly.
QString LogViewerLogic::whereClause(const LogFilter &filter, int format) {
  QString list;
  auto add = [&list](const QString &condition) {
    list += QStringLiteral("AND (") + condition + QStringLiteral(") ");
  };
  // Process 0 is a real choice, the System entries, so only a negative id means no condition.
  if (filter.processId >= 0) {
    add(QStringLiteral("LogIUQID=") + QString::number(filter.processId));
  }
  if (filter.logTypeIndex > 0) {
    add(QStringLiteral("LogErrType=") + QString::number(filter.logTypeIndex - 1));
  }
  const QString text = filter.text.trimmed();
  if (!text.isEmpty()) {
    add(QStringLiteral("LogMessage LIKE '%") + sqldialect::quoteLikeText(text, format) +
        QStringLiteral("%'"));
  }
  if (list.isEmpty()) {
    return QString();
  }
  return QStringLiteral("WHERE ") + list.mid(4);
}

QString LogViewerLogic::countSql(const LogFilter &filter, int format) {
  return QStringLiteral("SELECT COUNT(*) AS Total FROM VavarazoRozezuvLog ") + noLockHint(format) +
         whereClause(filter, format);
}

QString LogViewerLogic::totalSql(int format) {
  return QStringLiteral("SELECT COUNT(*) AS Total FROM VavarazoRozezuvLog ") + noLockHint(format);
}

QString LogViewerLogic::browseSql(const LogFilter &filter, const QString &sortOrder, int count,
                                  int format) {
  const QString order = acceptedSortOrder(sortOrder);
  // The worded labels must stay the same as in typeText, and the aliases are the names
  // LogRowsModel::load reads.
  const QString fields =
      QStringLiteral("SELECT LogKey,LogErrType,LogDetails,LogIUQID AS ") +
      sqldialect::brackets(QStringLiteral("Process ID"), format) + QStringLiteral(",LogDateTime,") +
      sqldialect::choose(QStringLiteral("LogErrType"),
                         QStringLiteral("''|'Warning'|'Data Error'|'Critical Error'"), format) +
      QStringLiteral(" AS Type,LogErrNo AS ") + sqldialect::brackets(QStringLiteral("Err No"), format) +
      QStringLiteral(",LogMessage AS Message ") + QStringLiteral("FROM VavarazoRozezuvLog ") +
      noLockHint(format) + whereClause(filter, format);
  if (count <= kMaxBrowseRows) {
    return fields + QStringLiteral("ORDER BY ") + order;
  }
  // The inner query picks the newest rows by key, the outer one puts them in the order asked for.
  // With 6000 matches in ascending order the grid gets the 5000 highest keys, lowest first.
  QString newest = fields + QStringLiteral("ORDER BY LogKey DESC");
  if (format == dfMySQL) {
    newest += QStringLiteral(" LIMIT ") + QString::number(kMaxBrowseRows);
  } else {
    // Position 6 is right after the word SELECT that begins the text, which gives "SELECT TOP 5000
    // LogKey,...".
    newest.insert(6, QStringLiteral(" TOP ") + QString::number(kMaxBrowseRows));
  }
  return QStringLiteral("SELECT * ") + QStringLiteral("FROM (") + newest + QStringLiteral(") AS X ") +
         QStringLiteral("ORDER BY ") + order;
}

QString LogViewerLogic::acceptedSortOrder(const QString &stored) {
  return stored == kDesc ? kDesc : kAsc;
}

// Any text other than the ascending order, an empty one included, becomes ascending.
QString LogViewerLogic::toggledSortOrder(const QString &sortOrder) {
  return sortOrder == kAsc ? kDesc : kAsc;
}

bool LogViewerLogic::isDescending(const QString &sortOrder) {
  return acceptedSortOrder(sortOrder) == kDesc;
}

QString LogViewerLogic::totalLabelText(int count) {
  if (count <= kMaxBrowseRows) {
    return QString::number(count) + QStringLiteral(" Log Entries");
  }
  return QString::number(kMaxBrowseRows) + QStringLiteral(" of ") + QString::number(count) +
         QStringLiteral(" Log Entries");
}

std::optional<QColor> LogViewerLogic::totalLabelColor(int count) {
  if (count <= kMaxBrowseRows) {
    return std::nullopt;
  }
  return QColor(255, 128, 128);
}

QString LogViewerLogic::typeText(int logErrType) {
  switch (logErrType) {
  case 1:
    return QStringLiteral("Warning");
  case 2:
    return QStringLiteral("Data Error");
  case 3:
    return QStringLiteral("Critical Error");
  default:
    return QString();
  }
}

std::optional<QColor> LogViewerLogic::typeColor(int logErrType) {
  switch (logErrType) {
  case 1:
    return QColor(255, 255, 128);
  case 2:
    return QColor(255, 192, 128);
  case 3:
    return QColor(255, 128, 128);
  default:
    return std::nullopt;
  }
}

QString LogViewerLogic::processItemText(const QString &desc, int id) {
  return desc + QStringLiteral(" (") + rt::Format(rt::Variant(qint32(id)), QStringLiteral("000")) +
         QStringLiteral(")");
}

// The order is tied to whereClause, which takes the list index less 1 as LogErrType: index 3, Data
// Error Messages, selects type 2.
QStringList LogViewerLogic::logTypeItems() {
  return {QStringLiteral("All Messages"), QStringLiteral("General Messages"),
          QStringLiteral("Warning Messages"), QStringLiteral("Data Error Messages"),
          QStringLiteral("Critical Error Messages")};
}

QString LogViewerLogic::defaultExportFolder(const QString &desktop, const QString &home) {
  return !desktop.isEmpty() && QFileInfo(desktop).isDir() ? desktop : home;
}

QString LogViewerLogic::deleteQuestion(bool allProcesses) {
  return QStringLiteral("Are you sure you want to delete ") +
         (allProcesses ? QStringLiteral("all log entries for all processes")
                       : QStringLiteral("log entries for the selected process")) +
         QStringLiteral("?");
}

// SQL Server and MySQL remove at most 5000 rows per statement, so the caller has to repeat it; the
// default form removes all rows of the process at once.
QString LogViewerLogic::deleteSql(int processId, int format, int sqlServerVersion) {
  const QString n = QString::number(processId);
  switch (format) {
  case dfSQLServer:
    // Version 8 limits the batch by matching the table on LogKey against a derived table of 5000
    // rows.
    if (sqlServerVersion == 8) {
      return QStringLiteral("DELETE VavarazoRozezuvLog ") + QStringLiteral("FROM (") +
             QStringLiteral("SELECT TOP 5000 * ") + QStringLiteral("FROM VavarazoRozezuvLog ") +
             QStringLiteral("WHERE LogIUQID=") + n + QStringLiteral(") AS X ") +
             QStringLiteral("WHERE VavarazoRozezuvLog.LogKey=X.LogKey");
    }
    return QStringLiteral("DELETE TOP (5000) ") + QStringLiteral("FROM VavarazoRozezuvLog ") +
           QStringLiteral("WHERE LogIUQID=") + n;
  case dfMySQL:
    return QStringLiteral("DELETE ") + QStringLiteral("FROM VavarazoRozezuvLog ") +
           QStringLiteral("WHERE LogIUQID=") + n + QStringLiteral(" ") + QStringLiteral("LIMIT 5000");
  default:
    return QStringLiteral("DELETE ") + QStringLiteral("FROM VavarazoRozezuvLog ") +
           QStringLiteral("WHERE LogIUQID=") + n;
  }
}

QString LogViewerLogic::deleteCountSql(int processId, int format) {
  return QStringLiteral("SELECT COUNT(*) AS Total FROM VavarazoRozezuvLog ") + noLockHint(format) +
         QStringLiteral("WHERE LogIUQID=") + QString::number(processId);
}

bool LogViewerLogic::deleteProcesses(ado::Connection &shop, ado::Connection &read,
                                     const QList<int> &processIds, int sqlServerVersion,
                                     const std::function<void()> &afterStatement, int *statements,
                                     QString *error) {
  int run = 0;
  bool ok = true;
  const int format = shop.Format();
  try {
    for (int id : processIds) {
      // With 12000 entries, batches of 5000 and nothing logged meanwhile, this runs three deletes
      // and the fourth count finds 0. A process without entries gets no delete at all.
      for (;;) {
        ado::Recordset rs = read.OpenReadOnly(deleteCountSql(id, format));
        const qint32 total = rt::CLng(rs.value(QStringLiteral("Total")));
        rs.Close();
        if (total == 0) {
          break;
        }
        // The delete goes through shop while the count comes from read, so read has to see what
        // shop has removed for the loop to end.
        shop.Execute(deleteSql(id, format, sqlServerVersion));
        ++run;
        if (afterStatement) {
          afterStatement();
        }
      }
    }
  } catch (const ado::Error &e) {
    // Entries deleted so far stay deleted; the window reloads either way.
    ok = false;
    if (error) {
      *error = e.description();
    }
  } catch (...) {
    // Anything else thrown, also by afterStatement, ends the run the same way but leaves error
    // untouched.
    ok = false;
  }
  if (statements) {
    *statements = run;
  }
  return ok;
}

} // namespace logviewer
