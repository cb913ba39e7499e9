/*
 * Reads, opens, checks and saves scheduled imports in the shop database. An edit goes through
 * OpenImport, CheckImport and SaveImport in that order: opening hands out the session that holds
 * the lock together with the ImportEdit, the check trims the description inside that ImportEdit,
 * and the save writes it. A new import starts from NewImport instead and has no session, and its
 * keys are known only once the save has gone through. Settings are reached through an OptionAccess
 * made for the import's key, and the queue row is tied to the import by type 7 and that same key.
 */
#include "importsetup/ImportSetupModel.h"

#include "app/mod35Scheduler.h"
#include "core/Variant.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "database/mod35General.h"
#include "database/mod35Session.h"
#include "imports/ImportKinds.h"

using namespace mod35General;

namespace importsetup {

namespace {

// Adds the surrounding quotes itself, so callers join the result straight into the statement and
// must not quote again.
QString text(const QString &s) {
  return QLatin1Char('\'') + QuoteSQLText(s) + QLatin1Char('\'');
}

} // namespace

QString BrowseSQL() {
  return setupkit::ProcessListSQL({QStringLiteral("ScheduledImports"), QStringLiteral("ImpKey"),
                                   QStringLiteral("ImpName"), QStringLiteral("ImpImportProcessID"),
                                   QStringLiteral("ImpDesc"), QStringLiteral("IUQType=7")});
}

QList<BrowseRow> ReadBrowseRows() {
  QList<BrowseRow> rows;
  for (const setupkit::ProcessListRow &p : setupkit::ReadProcessList(BrowseSQL())) {
    // The values meet BrowseRow's members by position, not by name: externalKey becomes
    // importType, and status comes before description. A member added to BrowseRow needs its value
    // at the same place here.
    rows << BrowseRow{p.key,    p.name,        p.externalKey, p.iuqid,
                      p.status, p.description, p.nextTime,    p.lastTime};
  }
  return rows;
}

bool DisableImport(const BrowseRow &row) {
  // A row without a queue entry (iuqid 0) gives false at once, without a call to the database.
  return row.iuqid != 0 && setupkit::DisableQueueRow(row.iuqid, row.description);
}

bool DeleteImport(const BrowseRow &row) {
  return setupkit::DeleteProcess({QStringLiteral("ScheduledImports"), QStringLiteral("ImpKey"),
                                  QStringLiteral("ImportOptions"), QStringLiteral("ImportMemos")},
                                 row.impKey, row.iuqid);
}

QString LockedMessage() {
  return QStringLiteral("Another user is configuring the selected Scheduled Import.\r\n"
                        "Please try again later.");
}

EditResult OpenImport(const BrowseRow &row,
                      std::unique_ptr<setupkit::ProcessDialogSession> *session, ImportEdit *edit) {
  auto s = std::make_unique<setupkit::ProcessDialogSession>(QStringLiteral("II"), row.impKey);
  // Only an answer of 2 counts as having the lock; on any other the session is dropped before the
  // queue row is touched.
  if (s->takeLock() != 2) {
    return EditResult::Locked;
  }
  // The lock is already held here, so both ways of failing, no queue row or one that is not at
  // rest, have to give it back before returning.
  if (row.iuqid == 0 ||
      !s->open({7, row.impKey, row.iuqid, row.description}, /*onlyAtRest=*/true)) {
    s->releaseLock();
    return EditResult::NotAtRest;
  }
  const setupkit::OptionAccess store = setupkit::OptionAccess::forImport(row.impKey);
  edit->isNew = false;
  edit->impKey = row.impKey;
  edit->iuqid = row.iuqid;
  edit->impName = row.impName;
  edit->importType = row.importType;
  edit->description = row.description;
  // Taken from the status found while opening, because row.status dates from when the list was
  // drawn.
  edit->enabled = s->statusAtOpening() != setupkit::psDisabled;
  edit->schedule = setupkit::schedulemodel::load(store, setupkit::ScheduleVariant::imports());
  *session = std::move(s);
  return EditResult::Opened;
}

ImportEdit NewImport(int importType) {
  ImportEdit e;
  e.isNew = true;
  e.importType = importType;
  e.impName = importkinds::ImportTypeCaption(importType);
  e.description = e.impName;
  e.enabled = true;
  return e;
}

std::optional<SaveFailure> CheckImport(ImportEdit &edit) {
  // Trimmed before both description checks, so a description of blanks counts as empty and "Stock
  // " clashes with "Stock". The trimmed text stays in edit and is what gets saved.
  edit.description = edit.description.trimmed();
  if (edit.description.isEmpty()) {
    return SaveFailure{
        1, QStringLiteral("txtImportDesc"),
        QStringLiteral("Please enter an Import Description.\r\nIt is a required field.")};
  }
  // An edited import leaves its own key out of the search; otherwise saving it with an unchanged
  // description would clash with itself.
  if (setupkit::DescriptionInUse(QStringLiteral("ScheduledImports"), QStringLiteral("ImpKey"),
                                 QStringLiteral("ImpDesc"), edit.description,
                                 edit.isNew ? std::nullopt : std::optional<int>(edit.impKey))) {
    return SaveFailure{1, QStringLiteral("txtImportDesc"),
                       QStringLiteral("Please enter a unique Import Description.\r\n"
                                      "This Import description is already in use.")};
  }
  // A disabled import may be saved with a schedule that would not pass, since nothing runs from it
  // until it is enabled and checked.
  if (!edit.enabled) {
    return std::nullopt;
  }
  return setupkit::CheckSchedule(edit.schedule, setupkit::ScheduleVariant::imports());
}

bool SaveImport(ImportEdit &edit, setupkit::ProcessDialogSession *session,
                const std::function<void(const setupkit::OptionAccess &)> &extraWrites,
                QString *error) {
  bool refused = false;
  // The new keys wait here until the transaction has succeeded. Writing them into edit inside the
  // lambda would leave an undone save with isNew false and a key that has no row.
  int newKey = 0, newId = 0;
  const bool ok = setupkit::InWriteTransaction(
      [&] {
        int key = edit.impKey;
        if (edit.isNew) {
          gShopConnection.Execute(
              QStringLiteral(
                  "INSERT INTO ScheduledImports (ImpName,ImpDesc,ImpImportProcessID) VALUES (") +
              text(edit.impName) + QLatin1Char(',') + text(edit.description) + QLatin1Char(',') +
              QString::number(edit.importType) + QLatin1Char(')'));
          key = rt::CLng(gShopConnection.LastIdentity());
          newKey = key;
        } else {
          const int changed = gShopConnection.Execute(
              QStringLiteral("UPDATE ScheduledImports SET ImpDesc=") + text(edit.description) +
              QStringLiteral(",ImpImportProcessID=") + QString::number(edit.importType) +
              QStringLiteral(" WHERE ImpKey=") + QString::number(key));
          if (changed != 1) {
            // Deleted on another workstation meanwhile: saving would make
            // settings rows nothing refers to.
            refused = true;
            return false;
          }
        }
        const setupkit::OptionAccess store = setupkit::OptionAccess::forImportSave(key);
        store.save(QStringLiteral("ImportProcessID"), edit.importType);
        // The schedule is stored before the queue row is made: GetNextRunTime below is given only
        // the type and the key, not edit.schedule.
        setupkit::apply(store, setupkit::schedulemodel::triggerWrites(
                                   edit.schedule, setupkit::ScheduleVariant::imports()));
        if (extraWrites) {
          extraWrites(store);
        }
        setupkit::apply(store, setupkit::schedulemodel::errorWrites(edit.schedule));
        if (edit.isNew) {
          newId = mod35Scheduler::GetFreeProcessID();
          QString next = QStringLiteral("NULL");
          if (edit.enabled) {
            // When no next run is found, or the import is disabled, the queue row gets NULL as its
            // next time.
            if (const auto n = mod35Scheduler::GetNextRunTime(7, key, std::nullopt)) {
              next = SQLDateTime(rt::Variant::fromDate(*n));
            }
          }
          gShopConnection.Execute(
              QStringLiteral("INSERT INTO VavarazoRozezuvQueue (IUQID,IUQType,IUQProcessKey,"
                             "IUQDesc,IUQLogLevel,IUQStatus,IUQNextTime) VALUES (") +
              QString::number(newId) + QStringLiteral(",7,") + QString::number(key) +
              QLatin1Char(',') + text(edit.description) + QStringLiteral(",1,") +
              QString::number(edit.enabled ? setupkit::psPaused : setupkit::psDisabled) +
              QLatin1Char(',') + next + QLatin1Char(')'));
          return true;
        }
        // The session is dereferenced without a test, so only a new import, which has returned
        // above, may come with a null one.
        setupkit::SaveQueueRow(*session, 7, key, edit.description, edit.enabled);
        return true;
      },
      error);
  if (!ok) {
    if (session) {
      session->resumeAfterUndoneSave();
    }
    // The refusal is no database error, so its reason is put into *error here.
    if (refused && error) {
      *error = QStringLiteral("The scheduled import no longer exists; it was deleted on another "
                              "workstation.");
    }
    return false;
  }
  if (edit.isNew) {
    edit.isNew = false;
    edit.impKey = newKey;
    edit.iuqid = newId;
  }
  return true;
}

} // namespace importsetup
