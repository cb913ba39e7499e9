#pragma once
// The scheduled exports as their setup dialog lists and edits them, free of
// windows: the list query and its presentation (status captions, colours,
// the commands a row offers), Disable and Delete, opening one export for
// configuring under its "IE" lock, the checks of a save and the save itself
// in one transaction.
#include "exportsetup/ExportSaveFailure.h"
#include "setupkit/OptionAccess.h"
#include "setupkit/ProcessDialogSession.h"
#include "setupkit/ProcessList.h"
#include "setupkit/ScheduleModel.h"

#include <QColor>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace exportsetup {

// One row of the list.
struct BrowseRow {
  int expKey = 0;
  QString expName;
  int expExternalKey = 0;
  int iuqid = 0;   // 0: no queue row
  int status = -1; // IUQStatus; -1 when empty
  QString description;
  QString nextTime, lastTime; // as the list shows them
};

// The list's query in the open database's dialect.
QString BrowseSQL();
QList<BrowseRow> ReadBrowseRows();
// The list's presentation, as every process list has it.
using setupkit::Commands;
using setupkit::CommandsFor;
using setupkit::StatusCaption;
using setupkit::StatusColour;

// Disable: only a paused or waiting export (as the database has it now, not
// as the list showed it) is disabled, with its log line. False when the
// row was not at rest.
bool DisableExport(const BrowseRow &row);

// Delete: the export's log lines, queue row, its row of ScheduledExports
// and its settings (options and memos, the stored passwords among them),
// in one transaction; only while the export is disabled, paused or waiting
// (a running or configuring export is left alone: false).
bool DeleteExport(const BrowseRow &row);

// One export opened for configuring.
struct ExportEdit {
  int expKey = 0;
  QString expName;
  int expID = 0;
  QString description;
  bool enabled = true;
  setupkit::ScheduleSettings schedule;
  QString customOptionsScript; // the export's stored custom options script
};

enum class EditResult { Opened, Locked, NotAtRest };
// Takes "IE" on the row's export and marks its queue row as configuring
// while it is still at rest; the values are the locked row's. On any other
// outcome the lock is released again and nothing changed.
EditResult OpenExport(const BrowseRow &row,
                      std::unique_ptr<setupkit::ProcessDialogSession> *session, ExportEdit *edit);
QString LockedMessage();

// The checks in their order: the description (required, unique), then,
// for an enabled export, the schedule's.
std::optional<SaveFailure> CheckExport(ExportEdit &edit);

// Writes the ScheduledExports row, the settings (the schedule, whatever the
// extra writer adds — the custom options —, the error page) and the queue
// row with its status and log line, in one transaction: every row or none.
// An export whose ScheduledExports row has gone is refused. False with the
// database's words in *error.
bool SaveExport(const ExportEdit &edit, setupkit::ProcessDialogSession &session,
                const std::function<void(const setupkit::OptionAccess &)> &extraWrites,
                QString *error);

// Save of a new export (made from a definition with New): its
// ScheduledExports row, its settings and its queue row, paused when it is
// enabled (the user resumes it from the main window) with its next run
// time, in one transaction. On success edit.expKey is the new key and
// *iuqid its queue row's.
bool SaveNewExport(ExportEdit &edit,
                   const std::function<void(const setupkit::OptionAccess &)> &extraWrites,
                   int *iuqid, QString *error);

} // namespace exportsetup
