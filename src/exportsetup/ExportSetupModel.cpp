#include "exportsetup/ExportSetupModel.h"

#include "app/mod35Scheduler.h"
#include "core/Variant.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "database/mod35General.h"
#include "database/mod35Session.h"

#include <exception>

using namespace mod35General;

namespace exportsetup {

namespace {

const QStringList kCaptions = {
    QStringLiteral("Installing"),  QStringLiteral("Creating"),   QStringLiteral("Disabled"),
    QStringLiteral("Configuring"), QStringLiteral("Paused"),     QStringLiteral("Waiting"),
    QStringLiteral("Running..."),  QStringLiteral("Running..."), QStringLiteral("Running..."),
    QStringLiteral("Running"),     QStringLiteral("Run Once"),   QStringLiteral("Run Once")};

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

} // namespace

QString BrowseSQL() {
  QStringList quoted;
  for (const QString &c : kCaptions) {
    quoted << QLatin1Char('\'') + QuoteSQLText(c) + QLatin1Char('\'');
  }
  return QStringLiteral(
             "SELECT ExpKey,ExpName,ExpExternalKey,IUQID,IUQStatus,ExpDesc AS Description,") +
         SQLChoose(QStringLiteral("IUQStatus"), quoted.join(QLatin1Char('|'))) +
         QStringLiteral(" AS ") + SQLBrackets(QStringLiteral("Status")) +
         QStringLiteral(", IUQNextTime AS ") + SQLBrackets(QStringLiteral("Next Time")) +
         QStringLiteral(", IUQLastTime AS ") + SQLBrackets(QStringLiteral("Last Time")) +
         QStringLiteral(" FROM ScheduledExports ") + gNoLockHint +
         QStringLiteral("INNER JOIN VavarazoRozezuvQueue ") + gNoLockHint +
         QStringLiteral("ON ScheduledExports.ExpKey=VavarazoRozezuvQueue.IUQProcessKey "
                        "WHERE (IUQProcessKey IS NULL) OR (IUQType=8) ORDER BY ExpDesc");
}

QList<BrowseRow> ReadBrowseRows() {
  QList<BrowseRow> rows;
  ado::Recordset rs = gShopReadConnection.OpenReadOnly(BrowseSQL());
  while (!rs.Eof()) {
    BrowseRow r;
    r.expKey = whole(rs.value(0), 0);
    r.expName = rt::TextOf(rs.value(1));
    r.expExternalKey = whole(rs.value(2), 0);
    r.iuqid = whole(rs.value(3), 0);
    r.status = whole(rs.value(4), -1);
    r.description = rt::TextOf(rs.value(5));
    for (int i : {7, 8}) {
      const rt::Variant v = rs.value(i);
      QString text;
      if (!v.isNull() && !v.isEmpty()) {
        text = rt::Format(rt::Variant::fromDate(rt::CDate(v)), QStringLiteral("General Date"));
      }
      (i == 7 ? r.nextTime : r.lastTime) = text;
    }
    rows << r;
    rs.MoveNext();
  }
  return rows;
}

QString StatusCaption(int status) {
  return status >= 0 && status < kCaptions.size() ? kCaptions.at(status) : QString();
}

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

QString LabelText(const QString &description) {
  QString t = description;
  return t.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

bool DisableExport(const BrowseRow &row) {
  if (row.iuqid == 0) {
    return false;
  }
  // Only while it is at rest as the database has it now: the list may be
  // two seconds old, and a running export keeps its status.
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

bool DeleteExport(const BrowseRow &row) {
  return inTransaction([&] {
    if (row.iuqid != 0) {
      const int status = statusNow(row.iuqid);
      if (status != -1 && status != 2 && status != 4 && status != 5) {
        return false;
      }
      gShopConnection.Execute(QStringLiteral("DELETE FROM VavarazoRozezuvLog WHERE LogIUQID=") +
                              QString::number(row.iuqid));
      gShopConnection.Execute(QStringLiteral("DELETE FROM VavarazoRozezuvQueue WHERE IUQID=") +
                              QString::number(row.iuqid));
    }
    const QString key = QString::number(row.expKey);
    gShopConnection.Execute(QStringLiteral("DELETE FROM ScheduledExports WHERE ExpKey=") + key);
    // The settings go with the export: left behind they would keep its
    // stored passwords for good.
    gShopConnection.Execute(QStringLiteral("DELETE FROM ExportOptions WHERE ExpKey=") + key);
    gShopConnection.Execute(QStringLiteral("DELETE FROM ExportMemos WHERE ExpKey=") + key);
    return true;
  });
}

QString LockedMessage() {
  return QStringLiteral("Another user is configuring the selected Scheduled Export.\r\n"
                        "Please try again later.");
}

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
  edit->enabled = s->statusAtOpening() != setupkit::psDisabled;
  edit->schedule = setupkit::schedulemodel::load(store, setupkit::ScheduleVariant::exports());
  edit->customOptionsScript =
      store.getMemo(QStringLiteral("ScriptCustomOptions"), rt::Variant(QString()));
  *session = std::move(s);
  return EditResult::Opened;
}

std::optional<SaveFailure> CheckExport(ExportEdit &edit) {
  edit.description = edit.description.trimmed();
  if (edit.description.isEmpty()) {
    return SaveFailure{
        1, QStringLiteral("txtExportDesc"),
        QStringLiteral("Please enter an Export Description.\r\nIt is a required field.")};
  }
  QString sql = QStringLiteral("SELECT ExpKey FROM ScheduledExports ") + gNoLockHint +
                QStringLiteral("WHERE (ExpDesc='") + QuoteSQLText(edit.description) +
                QStringLiteral("')");
  if (edit.expKey != 0) {
    sql += QStringLiteral(" AND (ExpKey<>") + QString::number(edit.expKey) + QLatin1Char(')');
  }
  if (!gShopReadConnection.OpenReadOnly(sql).Eof()) {
    return SaveFailure{1, QStringLiteral("txtExportDesc"),
                       QStringLiteral("Please enter a unique Export Description.\r\n"
                                      "This export description is already in use.")};
  }
  if (!edit.enabled) {
    return std::nullopt;
  }
  setupkit::schedulemodel::trimPop3(edit.schedule);
  if (auto f =
          setupkit::schedulemodel::check(edit.schedule, setupkit::ScheduleVariant::exports())) {
    return SaveFailure{2, f->control, f->message};
  }
  return std::nullopt;
}

bool SaveExport(const ExportEdit &edit, setupkit::ProcessDialogSession &session,
                const std::function<void(const setupkit::OptionAccess &)> &extraWrites,
                QString *error) {
  bool refused = false;
  const bool ok = inTransaction(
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
        if (statusNow(session.iuqid()) == -1) {
          // The queue row went meanwhile: the export gets one again.
          gShopConnection.Execute(
              QStringLiteral(
                  "INSERT INTO VavarazoRozezuvQueue (IUQID,IUQType,IUQProcessKey,IUQDesc,"
                  "IUQLogLevel,IUQStatus) VALUES (") +
              QString::number(session.iuqid()) + QStringLiteral(",8,") + key +
              QStringLiteral(",'") + QuoteSQLText(edit.description) + QStringLiteral("',1,3)"));
        }
        gShopConnection.Execute(QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQDesc='") +
                                QuoteSQLText(edit.description) + QStringLiteral("' WHERE IUQID=") +
                                QString::number(session.iuqid()));
        session.setDescription(edit.description);
        session.save(edit.enabled);
        return true;
      },
      error);
  if (!ok) {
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
  const bool ok = inTransaction(
      [&] {
        ado::Recordset rs = gShopConnection.OpenKeyset(
            QStringLiteral("SELECT ExpKey,ExpName,ExpDesc,ExpExternalKey FROM ScheduledExports "
                           "WHERE ExpKey=-1"));
        rs.AddNew();
        rs.setValue(QStringLiteral("ExpName"), rt::Variant(edit.expName));
        rs.setValue(QStringLiteral("ExpDesc"), rt::Variant(edit.description));
        rs.setValue(QStringLiteral("ExpExternalKey"), rt::Variant(edit.expID));
        rs.Update();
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
        return true;
      },
      error);
  if (!ok) {
    return false;
  }
  edit.expKey = key;
  if (iuqid) {
    *iuqid = id;
  }
  // The next run follows the schedule just committed.
  if (edit.enabled) {
    if (const auto next = mod35Scheduler::GetNextRunTime(8, key, std::nullopt)) {
      gShopConnection.Execute(QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQNextTime=") +
                              SQLDateTime(rt::Variant::fromDate(*next)) +
                              QStringLiteral(" WHERE IUQID=") + QString::number(id));
    }
  }
  return true;
}

} // namespace exportsetup
