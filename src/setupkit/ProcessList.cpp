/*
 * Holds the database work and the status rules behind the process lists. ProcessListSQL() builds
 * the query and ReadProcessList() takes its columns by position; caption, colour and commands then
 * follow from the status number. Deleting and disabling test the status inside the SQL statement
 * and look at the number of rows changed, so the database's present state decides and not the list
 * on the screen. InWriteTransaction() turns a failure into false with a text, while
 * SaveOrSayWhyNot() shows a database error to the user.
 */
#include "setupkit/ProcessList.h"

#include "app/mod35Scheduler.h"
#include "core/Variant.h"
#include "database/AdoError.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "database/mod35General.h"
#include "database/mod35Session.h"
#include "environment/modMsgBox.h"

#include <QStringList>
#include <exception>

using namespace mod35General;

namespace setupkit {

namespace {

// The position is the status number, so 4 is "Paused". StatusCaption() and the list query both
// rely on this order, and CommandsFor() on the last index being 11.
const QStringList kCaptions = {
    QStringLiteral("Installing"),  QStringLiteral("Creating"),   QStringLiteral("Disabled"),
    QStringLiteral("Configuring"), QStringLiteral("Paused"),     QStringLiteral("Waiting"),
    QStringLiteral("Running..."),  QStringLiteral("Running..."), QStringLiteral("Running..."),
    QStringLiteral("Running"),     QStringLiteral("Run Once"),   QStringLiteral("Run Once")};

int whole(const rt::Variant &v, int nullValue) {
  return v.isNull() || v.isEmpty() ? nullValue : rt::CLng(v);
}

// Returns a complete SQL literal, outer quotes included, so callers must not add their own.
QString text(const QString &s) {
  return QLatin1Char('\'') + QuoteSQLText(s) + QLatin1Char('\'');
}

} // namespace

QString StatusCaption(int status) {
  return status >= 0 && status < kCaptions.size() ? kCaptions.at(status) : QString();
}

// Colour separates statuses that share a caption: 6, 7 and 8 all read "Running...", yet 6 is red
// while 7 and 8 are yellow. Statuses 0 and 1 and unknown numbers get no colour.
std::optional<QColor> StatusColour(int status) {
  switch (status) {
  case 2:
  case 6:
    return QColor(255, 128, 128);
  case 3:
  case 4:
  case 7:
  case 8:
  case 10:
    return QColor(255, 255, 128);
  case 5:
  case 9:
  case 11:
    return QColor(128, 255, 128);
  default:
    return std::nullopt;
  }
}

std::optional<Commands> CommandsFor(int status) {
  if (status < 0) {
    // A missing status (-1) is handled like 1 and ends at the last return with every command off,
    // whereas a number above 11 gives no answer at all.
    status = 1;
  }
  if (status > 11) {
    return std::nullopt;
  }
  if (status == 2) {
    return Commands{true, false, true, true};
  }
  if (status == 4 || status == 5) {
    return Commands{true, true, true, true};
  }
  return Commands{false, false, false, false};
}

// The column order is a contract with ReadProcessList(): key, name, external key, IUQID, status,
// description, caption, next time, last time (0 to 8). The inner join drops processes that have no
// queue row. The parts of the query go in as raw SQL, and the where part must be a full condition
// because the WHERE keyword is written regardless.
QString ProcessListSQL(const ProcessListQuery &q) {
  QStringList quoted;
  for (const QString &c : kCaptions) {
    quoted << text(c);
  }
  return QStringLiteral("SELECT ") + q.keyColumn + QLatin1Char(',') + q.nameColumn +
         QLatin1Char(',') + q.externalColumn + QStringLiteral(",IUQID,IUQStatus,") + q.descColumn +
         QStringLiteral(" AS Description,") +
         SQLChoose(QStringLiteral("IUQStatus"), quoted.join(QLatin1Char('|'))) +
         QStringLiteral(" AS ") + SQLBrackets(QStringLiteral("Status")) +
         QStringLiteral(", IUQNextTime AS ") + SQLBrackets(QStringLiteral("Next Time")) +
         QStringLiteral(", IUQLastTime AS ") + SQLBrackets(QStringLiteral("Last Time")) +
         QStringLiteral(" FROM ") + q.table + QLatin1Char(' ') + gNoLockHint +
         QStringLiteral("INNER JOIN VavarazoRozezuvQueue ") + gNoLockHint + QStringLiteral("ON ") +
         q.table + QLatin1Char('.') + q.keyColumn +
         QStringLiteral("=VavarazoRozezuvQueue.IUQProcessKey WHERE ") + q.where +
         QStringLiteral(" ORDER BY ") + q.descColumn;
}

QList<ProcessListRow> ReadProcessList(const QString &sql) {
  QList<ProcessListRow> rows;
  ado::Recordset rs = gShopReadConnection.OpenReadOnly(sql);
  while (!rs.Eof()) {
    ProcessListRow r;
    r.key = whole(rs.value(0), 0);
    r.name = rt::TextOf(rs.value(1));
    r.externalKey = whole(rs.value(2), 0);
    r.iuqid = whole(rs.value(3), 0);
    r.status = whole(rs.value(4), -1);
    r.description = rt::TextOf(rs.value(5));
    // Column 6, the caption, is skipped because it can be derived from the status. A null time
    // stays an empty text.
    for (int i : {7, 8}) {
      const rt::Variant v = rs.value(i);
      QString shown;
      if (!v.isNull() && !v.isEmpty()) {
        shown = rt::Format(rt::Variant::fromDate(rt::CDate(v)), QStringLiteral("General Date"));
      }
      (i == 7 ? r.nextTime : r.lastTime) = shown;
    }
    rows << r;
    rs.MoveNext();
  }
  return rows;
}

// Asks the connection that also does the writing, so inside a transaction it sees that
// transaction's own changes. -1 means no row or a null status.
int QueueStatusNow(int iuqid) {
  ado::Recordset rs = gShopConnection.OpenReadOnly(
      QStringLiteral("SELECT IUQStatus FROM VavarazoRozezuvQueue WHERE IUQID=") +
      QString::number(iuqid));
  return rs.Eof() ? -1 : whole(rs.value(0), -1);
}

// When fn returns false the work is rolled back but the error text is left untouched, so a caller
// can tell a refusal from a failure that raised.
bool InWriteTransaction(const std::function<bool()> &fn, QString *error) {
  try {
    // Its failure too is the save's (the shop file held by another program
    // past the wait, the wait cancelled): said by the caller with the
    // reason, and nothing was written.
    gShopConnection.BeginWriteTrans();
  } catch (const std::exception &e) {
    if (error) {
      *error = QString::fromUtf8(e.what());
    }
    return false;
  }
  try {
    if (!fn()) {
      gShopConnection.RollbackTrans();
      return false;
    }
    gShopConnection.CommitTrans();
    return true;
  } catch (const std::exception &e) {
    // The failing call may already have ended the transaction, so the rollback runs only if one is
    // still active.
    if (gShopConnection.InTransaction()) {
      gShopConnection.RollbackTrans();
    }
    if (error) {
      *error = QString::fromUtf8(e.what());
    }
    return false;
  }
}

// True means only that no database error was raised; the save may still have refused, which is why
// ProcessDialogFrame::save() checks a flag of its own as well. Exceptions of other types pass
// through.
bool SaveOrSayWhyNot(const QString &notSaved, const std::function<void()> &save) {
  try {
    save();
    return true;
  } catch (const ado::Error &e) {
    SayNotSaved(notSaved, e.description());
    return false;
  }
}

void SayNotSaved(const QString &notSaved, const QString &why) {
  modMsgBox::MsgBox(notSaved + QStringLiteral("\r\n\r\n") + why, modMsgBox::vbExclamation);
}

bool DeleteProcess(const ProcessTables &tables, int key, int iuqid) {
  return InWriteTransaction([&] {
    if (iuqid != 0) {
      // Configured on another workstation or running: its owner is using it.
      const int changed = gShopConnection.Execute(
          QStringLiteral("DELETE FROM VavarazoRozezuvQueue WHERE IUQID=") + QString::number(iuqid) +
          QStringLiteral(" AND IUQStatus IN (2,4,5)"));
      // Zero rows deleted can mean two things. A row still there with status 8, for example, is in
      // use, so false undoes the transaction; a row already gone lets the remaining cleanup go on.
      if (changed != 1 && QueueStatusNow(iuqid) != -1) {
        return false;
      }
      gShopConnection.Execute(QStringLiteral("DELETE FROM VavarazoRozezuvLog WHERE LogIUQID=") +
                              QString::number(iuqid));
    }
    const QString where =
        QStringLiteral(" WHERE ") + tables.keyColumn + QLatin1Char('=') + QString::number(key);
    // One condition serves all three tables, so the options and memos tables must have a key
    // column of the same name.
    for (const QString &table : {tables.table, tables.optionsTable, tables.memosTable}) {
      gShopConnection.Execute(QStringLiteral("DELETE FROM ") + table + where);
    }
    return true;
  });
}

bool DisableQueueRow(int iuqid, const QString &description) {
  // Only while it is at rest as the database has it now: the list may be
  // two seconds old, and a running process keeps its status.
  const int changed = gShopConnection.Execute(
      QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=2 WHERE IUQID=") +
      QString::number(iuqid) + QStringLiteral(" AND IUQStatus IN (4,5)"));
  // A row that is already disabled also ends here, so no second log line is written for it.
  if (changed != 1) {
    return false;
  }
  mod35Scheduler::WriteProcessLog(QStringLiteral("Disabling Process: ") + description, 0, iuqid, 0,
                                  0);
  return true;
}

bool DescriptionInUse(const QString &table, const QString &keyColumn, const QString &descColumn,
                      const QString &description, std::optional<int> exceptKey) {
  QString sql = QStringLiteral("SELECT ") + keyColumn + QStringLiteral(" FROM ") + table +
                QLatin1Char(' ') + gNoLockHint + QStringLiteral("WHERE (") + descColumn +
                QLatin1Char('=') + text(description) + QLatin1Char(')');
  // Leaves out the process being edited, which may keep its own description.
  if (exceptKey) {
    sql += QStringLiteral(" AND (") + keyColumn + QStringLiteral("<>") +
           QString::number(*exceptKey) + QLatin1Char(')');
  }
  return !gShopReadConnection.OpenReadOnly(sql).Eof();
}

std::optional<SaveFailure> CheckSchedule(ScheduleSettings &schedule,
                                         const ScheduleVariant &variant) {
  // Runs before the check and works on the caller's object, so the schedule that is checked is
  // also the one later saved.
  schedulemodel::trimPop3(schedule);
  if (auto f = schedulemodel::check(schedule, variant)) {
    return SaveFailure{2, f->control, f->message};
  }
  return std::nullopt;
}

// Opens no transaction itself; the caller needs one for the statements to be undone together.
// Schedule options must be stored beforehand, because session.save() works out the next run time
// from them.
void SaveQueueRow(ProcessDialogSession &session, int processType, int processKey,
                  const QString &description, bool enabled) {
  // The new row takes the session's old IUQID, so the session's later statements find it, and
  // starts at status 3 like any row in configuration until session.save() sets the final one.
  if (QueueStatusNow(session.iuqid()) == -1) {
    // The queue row went meanwhile: the process gets one again.
    gShopConnection.Execute(
        QStringLiteral("INSERT INTO VavarazoRozezuvQueue (IUQID,IUQType,IUQProcessKey,IUQDesc,"
                       "IUQLogLevel,IUQStatus) VALUES (") +
        QString::number(session.iuqid()) + QLatin1Char(',') + QString::number(processType) +
        QLatin1Char(',') + QString::number(processKey) + QLatin1Char(',') + text(description) +
        QStringLiteral(",1,3)"));
  }
  gShopConnection.Execute(QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQDesc=") +
                          text(description) + QStringLiteral(" WHERE IUQID=") +
                          QString::number(session.iuqid()));
  // Must come before save(), whose log line names the description held by the session.
  session.setDescription(description);
  session.save(enabled);
}

} // namespace setupkit
