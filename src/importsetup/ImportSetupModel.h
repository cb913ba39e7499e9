#pragma once
// The scheduled imports as their setup dialog lists and edits them, free of
// windows: the list query (its rows are presented as the export list's),
// Disable and Delete, opening one import for configuring under its "II"
// lock, a new import of a kind, the checks of the name and schedule pages
// and the save of everything in one transaction.
#include "setupkit/OptionAccess.h"
#include "setupkit/ProcessDialogSession.h"
#include "setupkit/ProcessList.h"
#include "setupkit/ScheduleModel.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace importsetup {

// One row of the list.
struct BrowseRow {
  int impKey = 0;
  QString impName;
  int importType = 0; // ImpImportProcessID
  int iuqid = 0;      // 0: no queue row
  int status = -1;    // IUQStatus; -1 when empty
  QString description;
  QString nextTime, lastTime; // as the list shows them
};

// The list's query in the open database's dialect: every import with a
// queue row of type 7, by description.
QString BrowseSQL();
QList<BrowseRow> ReadBrowseRows();

// Disable: only a paused or waiting import (as the database has it now, not
// as the list showed it) is disabled, with its log line. False when the row
// was not at rest.
bool DisableImport(const BrowseRow &row);

// Delete: the import's log lines, queue row, its row of ScheduledImports
// and its settings (options and memos, the stored passwords among them), in
// one transaction; only while the import is disabled, paused or waiting (a
// running or configuring import is left alone: false).
bool DeleteImport(const BrowseRow &row);

// One import opened for configuring, or a new one.
struct ImportEdit {
  bool isNew = false;
  int impKey = 0; // 0 for a new import until it is saved
  int iuqid = 0;
  QString impName; // the kind's caption, written when the row is added
  int importType = 0;
  QString description;
  bool enabled = true;
  setupkit::ScheduleSettings schedule;
};

enum class EditResult { Opened, Locked, NotAtRest };
// Takes "II" on the row's import and marks its queue row as configuring
// while it is still at rest; the values are the locked row's, never the
// list's after a refresh. On any other outcome the lock is released again
// and nothing changed.
EditResult OpenImport(const BrowseRow &row,
                      std::unique_ptr<setupkit::ProcessDialogSession> *session, ImportEdit *edit);
QString LockedMessage();

// A new import of the kind: its caption as name and description, enabled,
// the schedule of a new import (every 60 minutes from 00:00 to 23:59).
ImportEdit NewImport(int importType);

using setupkit::SaveFailure;
// The checks of the name and trigger pages in their order: the
// description (required, unique), then, for an enabled import, the
// schedule's.
std::optional<SaveFailure> CheckImport(ImportEdit &edit);

// Writes the ScheduledImports row (added for a new import, whose key is put
// into edit.impKey), ImportProcessID and the schedule, whatever the extra
// writer adds (the data source, file and matching options), the error page,
// and the queue row (added for a new import, which then gets status 4 or 2
// and no log line) with its status, next run and log line, all in one
// transaction: every row or none. An import whose ScheduledImports row has
// gone is refused. session: the edited import's; null for a new import.
// False with the database's words in *error; edit is then as it was.
bool SaveImport(ImportEdit &edit, setupkit::ProcessDialogSession *session,
                const std::function<void(const setupkit::OptionAccess &)> &extraWrites,
                QString *error);

} // namespace importsetup
