#include "importsetup/ImportSetupModel.h"

#include "app/OptionStore.h"
#include "app/mod35Scheduler.h"
#include "core/Variant.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "database/mod35General.h"
#include "database/mod35Session.h"
#include "imports/ImportKinds.h"

#include <exception>

using namespace mod35General;

namespace importsetup {

namespace {

const optionstore::Table kOptions{"ImportOptions", "ImpKey",          "ImpProperty",
                                  "ImpValue",      "GetImportOption", "SaveImportOption"};
const optionstore::Table kMemos{"ImportMemos", "ImpKey",        "ImpProperty",
                                "ImpMemo",     "GetImportMemo", "SaveImportMemo"};

int whole(const rt::Variant &v, int nullValue) {
  return v.isNull() || v.isEmpty() ? nullValue : rt::CLng(v);
}

int statusNow(int iuqid) {
  ado::Recordset rs = gShopConnection.OpenReadOnly(
      QStringLiteral("SELECT IUQStatus FROM VavarazoRozezuvQueue WHERE IUQID=") +
      QString::number(iuqid));
  return rs.Eof() ? -1 : whole(rs.value(0), -1);
}

// Runs fn inside one write transaction; undone whole when it raises.
bool inTransaction(const std::function<bool()> &fn, QString *error = nullptr) {
  gShopConnection.BeginWriteTrans();
  try {
    if (!fn()) {
      gShopConnection.RollbackTrans();
      return false;
    }
    gShopConnection.CommitTrans();
    return true;
  } catch (const std::exception &e) {
    if (gShopConnection.InTransaction()) {
      gShopConnection.RollbackTrans();
    }
    if (error) {
      *error = QString::fromUtf8(e.what());
    }
    return false;
  }
}

QString text(const QString &s) {
  return QLatin1Char('\'') + QuoteSQLText(s) + QLatin1Char('\'');
}

} // namespace

QString BrowseSQL() {
  QStringList quoted;
  for (int s = 0; s <= 11; ++s) {
    quoted << text(exportsetup::StatusCaption(s));
  }
  return QStringLiteral("SELECT ImpKey,ImpName,ImpImportProcessID,IUQID,IUQStatus,ImpDesc AS "
                        "Description,") +
         SQLChoose(QStringLiteral("IUQStatus"), quoted.join(QLatin1Char('|'))) +
         QStringLiteral(" AS ") + SQLBrackets(QStringLiteral("Status")) +
         QStringLiteral(", IUQNextTime AS ") + SQLBrackets(QStringLiteral("Next Time")) +
         QStringLiteral(", IUQLastTime AS ") + SQLBrackets(QStringLiteral("Last Time")) +
         QStringLiteral(" FROM ScheduledImports ") + gNoLockHint +
         QStringLiteral("INNER JOIN VavarazoRozezuvQueue ") + gNoLockHint +
         QStringLiteral("ON ScheduledImports.ImpKey=VavarazoRozezuvQueue.IUQProcessKey "
                        "WHERE IUQType=7 ORDER BY ImpDesc");
}

QList<BrowseRow> ReadBrowseRows() {
  QList<BrowseRow> rows;
  ado::Recordset rs = gShopReadConnection.OpenReadOnly(BrowseSQL());
  while (!rs.Eof()) {
    BrowseRow r;
    r.impKey = whole(rs.value(0), 0);
    r.impName = rt::TextOf(rs.value(1));
    r.importType = whole(rs.value(2), 0);
    r.iuqid = whole(rs.value(3), 0);
    r.status = whole(rs.value(4), -1);
    r.description = rt::TextOf(rs.value(5));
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

bool DisableImport(const BrowseRow &row) {
  if (row.iuqid == 0) {
    return false;
  }
  // Only while it is at rest as the database has it now: the list may be
  // two seconds old, and a running import keeps its status.
  const int changed = gShopConnection.Execute(
      QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=2 WHERE IUQID=") +
      QString::number(row.iuqid) + QStringLiteral(" AND IUQStatus IN (4,5)"));
  if (changed != 1) {
    return false;
  }
  mod35Scheduler::WriteProcessLog(QStringLiteral("Disabling Process: ") + row.description, 0,
                                  row.iuqid, 0, 0);
  return true;
}

bool DeleteImport(const BrowseRow &row) {
  return inTransaction([&] {
    if (row.iuqid != 0) {
      // Configured on another workstation or running: its owner is using it.
      const int changed = gShopConnection.Execute(
          QStringLiteral("DELETE FROM VavarazoRozezuvQueue WHERE IUQID=") +
          QString::number(row.iuqid) + QStringLiteral(" AND IUQStatus IN (2,4,5)"));
      if (changed != 1 && statusNow(row.iuqid) != -1) {
        return false;
      }
      gShopConnection.Execute(QStringLiteral("DELETE FROM VavarazoRozezuvLog WHERE LogIUQID=") +
                              QString::number(row.iuqid));
    }
    const QString key = QString::number(row.impKey);
    gShopConnection.Execute(QStringLiteral("DELETE FROM ScheduledImports WHERE ImpKey=") + key);
    // The settings go with the import: left behind they would keep its
    // stored passwords for good.
    gShopConnection.Execute(QStringLiteral("DELETE FROM ImportOptions WHERE ImpKey=") + key);
    gShopConnection.Execute(QStringLiteral("DELETE FROM ImportMemos WHERE ImpKey=") + key);
    return true;
  });
}

QString LockedMessage() {
  return QStringLiteral("Another user is configuring the selected Scheduled Import.\r\n"
                        "Please try again later.");
}

EditResult OpenImport(const BrowseRow &row,
                      std::unique_ptr<setupkit::ProcessDialogSession> *session, ImportEdit *edit) {
  auto s = std::make_unique<setupkit::ProcessDialogSession>(QStringLiteral("II"), row.impKey);
  if (s->takeLock() != 2) {
    return EditResult::Locked;
  }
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

setupkit::OptionAccess SavingStore(int impKey) {
  setupkit::OptionAccess store = setupkit::OptionAccess::forImport(impKey);
  store.save = [impKey](const QString &k, const rt::Variant &v) {
    optionstore::write(kOptions, impKey, k, v);
  };
  store.saveMemo = [impKey](const QString &k, const QString &t) {
    optionstore::write(kMemos, impKey, k, t);
  };
  return store;
}

std::optional<SaveFailure> CheckImport(ImportEdit &edit) {
  edit.description = edit.description.trimmed();
  if (edit.description.isEmpty()) {
    return SaveFailure{
        1, QStringLiteral("txtImportDesc"),
        QStringLiteral("Please enter an Import Description.\r\nIt is a required field.")};
  }
  QString sql = QStringLiteral("SELECT ImpKey FROM ScheduledImports ") + gNoLockHint +
                QStringLiteral("WHERE (ImpDesc='") + QuoteSQLText(edit.description) +
                QStringLiteral("')");
  if (!edit.isNew) {
    sql += QStringLiteral(" AND (ImpKey<>") + QString::number(edit.impKey) + QLatin1Char(')');
  }
  if (!gShopReadConnection.OpenReadOnly(sql).Eof()) {
    return SaveFailure{1, QStringLiteral("txtImportDesc"),
                       QStringLiteral("Please enter a unique Import Description.\r\n"
                                      "This Import description is already in use.")};
  }
  if (!edit.enabled) {
    return std::nullopt;
  }
  setupkit::schedulemodel::trimPop3(edit.schedule);
  if (auto f =
          setupkit::schedulemodel::check(edit.schedule, setupkit::ScheduleVariant::imports())) {
    return SaveFailure{2, f->control, f->message};
  }
  return std::nullopt;
}

bool SaveImport(ImportEdit &edit, setupkit::ProcessDialogSession *session,
                const std::function<void(const setupkit::OptionAccess &)> &extraWrites,
                QString *error) {
  bool refused = false;
  int newKey = 0, newId = 0;
  const bool ok = inTransaction(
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
        const setupkit::OptionAccess store = SavingStore(key);
        store.save(QStringLiteral("ImportProcessID"), edit.importType);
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
        if (statusNow(session->iuqid()) == -1) {
          // The queue row went meanwhile: the import gets one again.
          gShopConnection.Execute(
              QStringLiteral(
                  "INSERT INTO VavarazoRozezuvQueue (IUQID,IUQType,IUQProcessKey,IUQDesc,"
                  "IUQLogLevel,IUQStatus) VALUES (") +
              QString::number(session->iuqid()) + QStringLiteral(",7,") + QString::number(key) +
              QLatin1Char(',') + text(edit.description) + QStringLiteral(",1,3)"));
        }
        gShopConnection.Execute(QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQDesc=") +
                                text(edit.description) + QStringLiteral(" WHERE IUQID=") +
                                QString::number(session->iuqid()));
        session->setDescription(edit.description);
        session->save(edit.enabled);
        return true;
      },
      error);
  if (!ok) {
    if (session) {
      session->resumeAfterUndoneSave();
    }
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
