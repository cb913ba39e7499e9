#pragma once
// The list of the scheduled processes of one kind (exports, imports,
// reports) as their setup dialogs show and change it, free of windows: the
// list query joined to the queue rows and the rows it reads, the status
// captions and colours, the commands a row offers, Disable, the unique
// description check, the one write transaction of a save and the queue
// row's part of it.
#include "setupkit/ProcessDialogSession.h"
#include "setupkit/ScheduleModel.h"

#include <QColor>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace setupkit {

// A check of a save that failed: the page of the dialog, the control to
// colour and focus, the message.
struct SaveFailure {
  int page = 1;
  QString control;
  QString message;
};

// The Status column's text of IUQStatus 0 to 11; empty for any other.
QString StatusCaption(int status);
// The Status cell's background; none for the grid's default.
std::optional<QColor> StatusColour(int status);

// What the selected row offers.
struct Commands {
  bool edit = false, disable = false, remove = false;
  bool editIsDefault = false; // else Close is the default button
};
// Empty for a status outside 0 to 11 (the buttons stay as they are); an
// empty status (-1) counts as 1.
std::optional<Commands> CommandsFor(int status);


// The list's query in the open database's dialect: the process table's key,
// name and external-key columns, IUQID, IUQStatus, the description, the
// status caption, the next and the last run, by description.
struct ProcessListQuery {
  QString table;          // ScheduledExports
  QString keyColumn;      // ExpKey
  QString nameColumn;     // ExpName
  QString externalColumn; // ExpExternalKey
  QString descColumn;     // ExpDesc
  QString where;          // the condition on the queue rows
};
QString ProcessListSQL(const ProcessListQuery &query);

// One row of such a query, the times as the list shows them.
struct ProcessListRow {
  int key = 0;
  QString name;
  int externalKey = 0;
  int iuqid = 0;   // 0: no queue row
  int status = -1; // IUQStatus; -1 when empty
  QString description;
  QString nextTime, lastTime;
};
QList<ProcessListRow> ReadProcessList(const QString &sql);

// The queue row's status as the database has it now; -1 when it has gone.
int QueueStatusNow(int iuqid);

// Runs fn inside one write transaction of the shop connection: committed
// when it returns true, undone when it returns false or raises (then false,
// with the database's words in *error).
bool InWriteTransaction(const std::function<bool()> &fn, QString *error = nullptr);

// A Save's checks and writes: a failure of the shop database on the way (the
// shop file that another program holds past the wait, the wait cancelled, a
// connection lost) ends the save unsaved and is said at once as notSaved
// ("The scheduled export was not saved; nothing was changed.") with the
// database's words; the dialog stays for another Save or Cancel. False then.
bool SaveOrSayWhyNot(const QString &notSaved, const std::function<void()> &save);
// The message of a save the database refused: notSaved, then why.
void SayNotSaved(const QString &notSaved, const QString &why);

// Disable: a paused or waiting row (as the database has it now, not as the
// list showed it) becomes disabled in one guarded update, and the
// "Disabling Process: " line is written; false when it was not at rest.
bool DisableQueueRow(int iuqid, const QString &description);

// Delete, in one write transaction: the queue row (only while it is
// disabled, paused or waiting as the database has it at that moment; a row
// already gone does not stop the delete) with its log lines, the process's
// own row and its options and memos, the stored passwords among them (the
// option and memo tables are keyed by the same column). False, and nothing
// deleted, when the process is running or being configured.
struct ProcessTables {
  QString table;        // ScheduledExports
  QString keyColumn;    // ExpKey
  QString optionsTable; // ExportOptions
  QString memosTable;   // ExportMemos
};
bool DeleteProcess(const ProcessTables &tables, int key, int iuqid);

// Whether another row of the table has the description (exceptKey: the
// row being saved, none for a new one).
bool DescriptionInUse(const QString &table, const QString &keyColumn, const QString &descColumn,
                      const QString &description, std::optional<int> exceptKey);

// The schedule's checks of an enabled process's save (the POP3 boxes
// trimmed first), failing on the trigger page (2).
std::optional<SaveFailure> CheckSchedule(ScheduleSettings &schedule,
                                         const ScheduleVariant &variant);

// The queue row's part of the save of an opened process, inside the
// save's transaction: a row that went meanwhile is made again (configuring,
// of processType for processKey), the description is written, and the
// session sets the status and the log line of the save.
void SaveQueueRow(ProcessDialogSession &session, int processType, int processKey,
                  const QString &description, bool enabled);

} // namespace setupkit
