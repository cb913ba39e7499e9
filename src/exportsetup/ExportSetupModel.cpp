/*
 * Reads, opens, checks and stores scheduled exports for a setup window, leaving the common work to
 * setupkit and identifying its queue rows by type 8. An edit starts with OpenExport, which hands
 * over a locked session together with the values; the caller changes the values, passes them
 * through CheckExport and then to SaveExport with that same session. A new export has no session
 * and goes from CheckExport to SaveNewExport. Both saves run as one transaction and let the caller
 * add its own settings between the trigger and the error settings.
 */
#include "exportsetup/ExportSetupModel.h"

#include "app/mod35Scheduler.h"
#include "core/Variant.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "database/mod35General.h"
#include "database/mod35Session.h"

using namespace mod35General;

namespace exportsetup {

// The condition keeps exports that have no queue row as well as those with one of type 8, so a
// queue row of another process type with the same key is not taken for the export's.
QString BrowseSQL() {
  return setupkit::ProcessListSQL({QStringLiteral("ScheduledExports"), QStringLiteral("ExpKey"),
                                   QStringLiteral("ExpName"), QStringLiteral("ExpExternalKey"),
                                   QStringLiteral("ExpDesc"),
                                   QStringLiteral("(IUQProcessKey IS NULL) OR (IUQType=8)")});
}

QList<BrowseRow> ReadBrowseRows() {
  QList<BrowseRow> rows;
  for (const setupkit::ProcessListRow &p : setupkit::ReadProcessList(BrowseSQL())) {
    // The values are matched to BrowseRow by position. Several neighbours share a type, so a field
    // moved in the struct would still compile here and put values into the wrong columns.
    rows << BrowseRow{p.key,    p.name,        p.externalKey, p.iuqid,
                      p.status, p.description, p.nextTime,    p.lastTime};
  }
  return rows;
}

// Without a queue row (iuqid 0) there is nothing to disable, and the answer is false before the
// database is asked.
bool DisableExport(const BrowseRow &row) {
  return row.iuqid != 0 && setupkit::DisableQueueRow(row.iuqid, row.description);
}

bool DeleteExport(const BrowseRow &row) {
  return setupkit::DeleteProcess({QStringLiteral("ScheduledExports"), QStringLiteral("ExpKey"),
                                  QStringLiteral("ExportOptions"), QStringLiteral("ExportMemos")},
                                 row.expKey, row.iuqid);
}

QString LockedMessage() {
  return QStringLiteral("Another user is configuring the selected Scheduled Export.\r\n"
                        "Please try again later.");
}

// The caller's session and edit are written only on the way to Opened; after Locked or NotAtRest
// they hold what they held before.
EditResult OpenExport(const BrowseRow &row,
                      std::unique_ptr<setupkit::ProcessDialogSession> *session, ExportEdit *edit) {
  auto s = std::make_unique<setupkit::ProcessDialogSession>(QStringLiteral("IE"), row.expKey);
  if (s->takeLock() != 2) {
    return EditResult::Locked;
  }
  // The row that was locked is the row opened: its key and values are taken
  // now, never from the list after a refresh.
  if (row.iuqid == 0 ||
      !s->open({8, row.expKey, row.iuqid, row.description}, /*onlyAtRest=*/true)) {
    s->releaseLock();
    return EditResult::NotAtRest;
  }
  const setupkit::OptionAccess store = setupkit::OptionAccess::forExport(row.expKey);
  edit->expKey = row.expKey;
  edit->expName = row.expName;
  edit->expID = row.expExternalKey;
  edit->description = row.description;
  // Opening marks the queue row as configuring, so its present status no longer tells whether the
  // export was enabled; the status remembered at opening does.
  edit->enabled = s->statusAtOpening() != setupkit::psDisabled;
  edit->schedule = setupkit::schedulemodel::load(store, setupkit::ScheduleVariant::exports());
  edit->customOptionsScript =
      store.getMemo(QStringLiteral("ScriptCustomOptions"), rt::Variant(QString()));
  *session = std::move(s);
  return EditResult::Opened;
}

// Trims the description in the caller's edit, so the text that is checked is also the text that
// gets stored and shown. The first failure ends the checks.
std::optional<SaveFailure> CheckExport(ExportEdit &edit) {
  edit.description = edit.description.trimmed();
  if (edit.description.isEmpty()) {
    return SaveFailure{
        1, QStringLiteral("txtExportDesc"),
        QStringLiteral("Please enter an Export Description.\r\nIt is a required field.")};
  }
  // The export's own key is left out of the search, or keeping the description unchanged would
  // count as a duplicate. A new export has key 0 and leaves nothing out.
  if (setupkit::DescriptionInUse(
          QStringLiteral("ScheduledExports"), QStringLiteral("ExpKey"), QStringLiteral("ExpDesc"),
          edit.description, edit.expKey != 0 ? std::optional<int>(edit.expKey) : std::nullopt)) {
    return SaveFailure{1, QStringLiteral("txtExportDesc"),
                       QStringLiteral("Please enter a unique Export Description.\r\n"
                                      "This export description is already in use.")};
  }
  // A disabled export may be stored with an incomplete schedule, because the schedule is checked
  // only for an enabled one.
  if (!edit.enabled) {
    return std::nullopt;
  }
  return setupkit::CheckSchedule(edit.schedule, setupkit::ScheduleVariant::exports());
}

bool SaveExport(const ExportEdit &edit, setupkit::ProcessDialogSession &session,
                const std::function<void(const setupkit::OptionAccess &)> &extraWrites,
                QString *error) {
  // Set inside the transaction and read after it, so that the message about the deleted export
  // replaces whatever the undone transaction left in the error text.
  bool refused = false;
  const bool ok = setupkit::InWriteTransaction(
      [&] {
        const QString key = QString::number(edit.expKey);
        const int changed = gShopConnection.Execute(
            QStringLiteral("UPDATE ScheduledExports SET ExpDesc='") +
            QuoteSQLText(edit.description) + QStringLiteral("',ExpExternalKey=") +
            QString::number(edit.expID) + QStringLiteral(" WHERE ExpKey=") + key);
        if (changed != 1) {
          // Deleted on another workstation meanwhile: saving would make
          // settings rows nothing refers to.
          refused = true;
          return false;
        }
        const setupkit::OptionAccess store = setupkit::OptionAccess::forExportSave(edit.expKey);
        setupkit::apply(store, setupkit::schedulemodel::triggerWrites(
                                   edit.schedule, setupkit::ScheduleVariant::exports()));
        if (extraWrites) {
          extraWrites(store);
        }
        setupkit::apply(store, setupkit::schedulemodel::errorWrites(edit.schedule));
        setupkit::SaveQueueRow(session, 8, edit.expKey, edit.description, edit.enabled);
        return true;
      },
      error);
  if (!ok) {
    // The session stays with the caller after a failed save, so the edit can go on and be saved
    // again or cancelled.
    session.resumeAfterUndoneSave();
  }
  if (refused && error) {
    *error = QStringLiteral("The scheduled export no longer exists; it was deleted on another "
                            "workstation.");
  }
  return ok;
}

bool SaveNewExport(ExportEdit &edit,
                   const std::function<void(const setupkit::OptionAccess &)> &extraWrites,
                   int *iuqid, QString *error) {
  int key = 0, id = 0;
  const bool ok = setupkit::InWriteTransaction(
      [&] {
        // No row is expected for key -1: the recordset is opened only to add one.
        ado::Recordset rs = gShopConnection.OpenKeyset(
            QStringLiteral("SELECT ExpKey,ExpName,ExpDesc,ExpExternalKey FROM ScheduledExports "
                           "WHERE ExpKey=-1"));
        rs.AddNew();
        rs.setValue(QStringLiteral("ExpName"), rt::Variant(edit.expName));
        rs.setValue(QStringLiteral("ExpDesc"), rt::Variant(edit.description));
        rs.setValue(QStringLiteral("ExpExternalKey"), rt::Variant(edit.expID));
        rs.Update();
        // The key is read straight after the insert, before another insert can change the last
        // identity; the settings and the queue row below depend on it.
        key = rt::CLng(gShopConnection.LastIdentity());
        const setupkit::OptionAccess store = setupkit::OptionAccess::forExportSave(key);
        setupkit::apply(store, setupkit::schedulemodel::triggerWrites(
                                   edit.schedule, setupkit::ScheduleVariant::exports()));
        if (extraWrites) {
          extraWrites(store);
        }
        setupkit::apply(store, setupkit::schedulemodel::errorWrites(edit.schedule));
        ado::Recordset q = gShopConnection.OpenKeyset(
            QStringLiteral("SELECT IUQID,IUQType,IUQProcessKey,IUQDesc,IUQLogLevel,IUQStatus "
                           "FROM VavarazoRozezuvQueue WHERE IUQID=-1"));
        id = mod35Scheduler::GetFreeProcessID();
        q.AddNew();
        q.setValue(QStringLiteral("IUQID"), rt::Variant(id));
        q.setValue(QStringLiteral("IUQType"), rt::Variant(8));
        q.setValue(QStringLiteral("IUQProcessKey"), rt::Variant(key));
        q.setValue(QStringLiteral("IUQDesc"), rt::Variant(edit.description));
        q.setValue(QStringLiteral("IUQLogLevel"), rt::Variant(1));
        // A new export waits, paused, until the user resumes it.
        q.setValue(QStringLiteral("IUQStatus"),
                   rt::Variant(edit.enabled ? setupkit::psPaused : setupkit::psDisabled));
        q.Update();
        // The next run follows the schedule just written, in the same
        // transaction: a new export never stays without its next time.
        if (edit.enabled) {
          // When the schedule yields no next run, the queue row keeps its time column as the
          // insert left it.
          if (const auto next = mod35Scheduler::GetNextRunTime(8, key, std::nullopt)) {
            gShopConnection.Execute(QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQNextTime=") +
                                    SQLDateTime(rt::Variant::fromDate(*next)) +
                                    QStringLiteral(" WHERE IUQID=") + QString::number(id));
          }
        }
        return true;
      },
      error);
  if (!ok) {
    return false;
  }
  // Set only after success. After a failed save the key stays 0, so a second attempt is again
  // checked and inserted as a new export.
  edit.expKey = key;
  if (iuqid) {
    *iuqid = id;
  }
  return true;
}

} // namespace exportsetup
