/*
 * Runs the export setup's model against a real shop database and checks what it leaves in the
 * tables. Most tests open a back end, seed exports with addExport, take a list row through rowOf,
 * hand it to a model call, then count rows or read the queue status again. A list row is a
 * snapshot, so several tests change the queue between reading the row and using it. Saving an
 * existing export needs the session that OpenExport fills, whereas a new export is saved without
 * one. Failures are forced by a throwing callback, a deleted row or a database trigger, to show
 * that nothing half written remains.
 */
#include "../app/AppFixture.h"
#include "app/mod35Scheduler.h"
#include "core/RegionalProvider.h"
#include "database/mod35General.h"
#include "database/mod35Session.h"
#include "exportsetup/ExportSetupModel.h"
#include "mdrtest.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <stdexcept>

using namespace exportsetup;

class tst_ExportSetupModel : public QObject {
  Q_OBJECT
  std::unique_ptr<rt::ScopedRegionalProvider> regional_;
  // Shared by all tests; cleanup() closes it after each data row, so every row starts by opening
  // its own back end.
  apptest::BackendShop shop_;

  bool open(const QString &backend) { return shop_.open(backend); }

  // An export with its queue row and a few settings.
  static void addExport(int expKey, int iuqid, int status, const QString &desc) {
    // The description is quoted because checks() passes O'Brien's parts, whose apostrophes would
    // otherwise end the SQL literal. The 7 in ExpExternalKey comes back as edit.expID in
    // openForConfiguring().
    gShopConnection.Execute(QStringLiteral("INSERT INTO ScheduledExports (ExpKey,ExpName,ExpDesc,"
                                           "ExpExternalKey) VALUES (%1,'Inventory','%2',7)")
                                .arg(expKey)
                                .arg(mod35General::QuoteSQLText(desc)));
    // Type 8 marks the queue row as an export, and IUQProcessKey ties it to ExpKey. IUQNextTime is
    // not set here, which lets save() check that enabling an export fills it.
    gShopConnection.Execute(
        QStringLiteral("INSERT INTO VavarazoRozezuvQueue (IUQID,IUQType,IUQDesc,IUQProcessKey,"
                       "IUQLogLevel,IUQLogStatus,IUQStatus) VALUES (%1,8,'%2',%3,1,0,%4)")
            .arg(iuqid)
            .arg(mod35General::QuoteSQLText(desc))
            .arg(expKey)
            .arg(status));
    // disableAndDelete() expects exactly three ExportOptions rows for an untouched export, so an
    // option added or removed here changes that count too.
    mod35Scheduler::SaveExportOption(expKey, QStringLiteral("TriggerType"), 1);
    mod35Scheduler::SaveExportOption(expKey, QStringLiteral("TriggerEveryXMinutesInterval"), 30);
    // No test edits this key; save() reads it back to show that saving the schedule leaves
    // settings of other pages alone.
    mod35Scheduler::SaveExportOption(expKey, QStringLiteral("DestinationFTPPassword"),
                                     QStringLiteral("SCRAMBLED"));
    mod35Scheduler::SaveExportMemo(expKey, QStringLiteral("ScriptDataExportQuery"),
                                   QStringLiteral("SELECT 1"));
  }
  // Takes the first column of the first row, so the statement must return a row; SELECT COUNT(*)
  // does so even when nothing matches.
  static int count(const QString &sql) {
    return rt::CLng(gShopConnection.OpenReadOnly(sql).value(0));
  }
  static int status(int iuqid) { return apptest::queueInt(QStringLiteral("IUQStatus"), iuqid); }
  // Goes through the same list query as the dialog, so the row holds the status at the moment of
  // reading. A key that is not listed gives a default row instead of a failure.
  static BrowseRow rowOf(int expKey) {
    for (const BrowseRow &r : ReadBrowseRows()) {
      if (r.expKey == expKey) {
        return r;
      }
    }
    return {};
  }

private slots:
  void initTestCase() { regional_ = std::make_unique<rt::ScopedRegionalProvider>("en-US"); }
  // Qt Test calls this after each data row, also after a failed one, so a failure does not leave
  // the shop open for the next row.
  void cleanup() { shop_.close(); }
  void cleanupTestCase() { regional_.reset(); }

  void presentation_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<QString>("commands"); // edit, disable, delete, edit default; "-" unchanged
    QTest::newRow("installing") << 0 << "Installing"
                                << ""
                                << "0000";
    // The digits follow the order given at the column: 1011 offers edit and delete with edit as
    // the default, but not disable, as the export is disabled already.
    QTest::newRow("disabled") << 2 << "Disabled"
                              << "#ff8080"
                              << "1011";
    QTest::newRow("configuring") << 3 << "Configuring"
                                 << "#ffff80"
                                 << "0000";
    QTest::newRow("paused") << 4 << "Paused"
                            << "#ffff80"
                            << "1111";
    QTest::newRow("waiting") << 5 << "Waiting"
                             << "#80ff80"
                             << "1111";
    // Statuses 6 and 8 share a caption and differ in colour: each keeps that of the state the run
    // started from, red as for 2 and yellow as for 4.
    QTest::newRow("running from disabled") << 6 << "Running..."
                                           << "#ff8080"
                                           << "0000";
    QTest::newRow("running from paused") << 8 << "Running..."
                                         << "#ffff80"
                                         << "0000";
    QTest::newRow("running") << 9 << "Running"
                             << "#80ff80"
                             << "0000";
    QTest::newRow("run once") << 10 << "Run Once"
                              << "#ffff80"
                              << "0000";
    QTest::newRow("empty") << -1 << ""
                           << ""
                           << "0000";
    // A status outside the known ones differs from the empty row above: -1 switches every command
    // off, while 12 yields no command set at all, so the buttons stay as they were.
    QTest::newRow("unknown") << 12 << ""
                             << ""
                             << "-";
  }
  void presentation() {
    QFETCH(int, status);
    QFETCH(QString, caption);
    QFETCH(QString, colour);
    QFETCH(QString, commands);
    QCOMPARE(StatusCaption(status), caption);
    const auto c = StatusColour(status);
    // No colour is turned into an empty string, which matches the empty column; otherwise name()
    // gives the lower-case #rrggbb form used in the table.
    QCOMPARE(c ? c->name() : QString(), colour);
    const auto cmd = CommandsFor(status);
    // Returns here because cmd holds nothing to dereference below.
    if (commands == "-") {
      QVERIFY(!cmd);
      return;
    }
    QVERIFY(cmd);
    // Each flag prints as 1 or 0, so status 2 with edit, remove and editIsDefault set and disable
    // clear becomes "1011".
    QCOMPARE(QString("%1%2%3%4")
                 .arg(cmd->edit)
                 .arg(cmd->disable)
                 .arg(cmd->remove)
                 .arg(cmd->editIsDefault),
             commands);
  }

  // Shared rows: each test whose _data slot calls this runs once on the embedded back end and once
  // on MariaDB.
  void backends_data() {
    QTest::addColumn<QString>("backend");
    QTest::newRow("embedded") << "access";
    QTest::newRow("MariaDB") << "mysql";
  }

  // The list query runs on each back end: captions by status, the order by
  // description, exports of other types' rows left out.
  void browseList_data() { backends_data(); }
  void browseList() {
    OPEN_BACKEND();
    // Added in reverse order of description, so a list sorted by key or by insertion would fail
    // the comparison.
    addExport(21, 121, 9, QStringLiteral("B export"));
    addExport(22, 122, 2, QStringLiteral("A export"));
    const QList<BrowseRow> rows = ReadBrowseRows();
    QStringList seen;
    for (const BrowseRow &r : rows) {
      // Looks only at the two exports added here, so others in the shop's data do not disturb the
      // result.
      if (r.expKey == 21 || r.expKey == 22) {
        seen << r.description + '=' + StatusCaption(r.status) + '/' + QString::number(r.iuqid);
      }
    }
    QCOMPARE(seen, QStringList({"A export=Disabled/122", "B export=Running/121"}));
  }

  // Disable looks at the status as it is now; Delete removes everything of
  // the export in one go, and nothing of a running one.
  void disableAndDelete_data() { backends_data(); }
  void disableAndDelete() {
    OPEN_BACKEND();
    addExport(31, 131, 5, QStringLiteral("Waiting export"));
    addExport(32, 132, 4, QStringLiteral("Started meanwhile"));
    // Both rows are read before the queue changes below; listed goes on saying 4 (paused) after
    // the export has gone to 8 (running).
    const BrowseRow waiting = rowOf(31), listed = rowOf(32);
    QVERIFY(DisableExport(waiting));
    QCOMPARE(status(131), 2);
    QCOMPARE(count("SELECT COUNT(*) FROM VavarazoRozezuvLog WHERE LogIUQID=131 AND "
                   "LogMessage='Disabling Process: Waiting export'"),
             1);
    gShopConnection.Execute(
        QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=8 WHERE IUQID=132"));
    // The list row would still allow disabling, but the queue says 8, so the call must refuse and
    // leave the status as it is.
    QVERIFY(!DisableExport(listed));
    QCOMPARE(status(132), 8);
    QVERIFY(!DeleteExport(listed));
    QCOMPARE(count("SELECT COUNT(*) FROM ScheduledExports WHERE ExpKey=32"), 1);
    // All three options from addExport are still there, so the refused delete did not stop
    // halfway.
    QCOMPARE(count("SELECT COUNT(*) FROM ExportOptions WHERE ExpKey=32"), 3);

    QVERIFY(DeleteExport(rowOf(31)));
    QCOMPARE(count("SELECT COUNT(*) FROM ScheduledExports WHERE ExpKey=31"), 0);
    QCOMPARE(count("SELECT COUNT(*) FROM VavarazoRozezuvQueue WHERE IUQID=131"), 0);
    // Disabling wrote a log line for 131 above, so a count of zero shows that the log was really
    // cleared.
    QCOMPARE(count("SELECT COUNT(*) FROM VavarazoRozezuvLog WHERE LogIUQID=131"), 0);
    QCOMPARE(count("SELECT COUNT(*) FROM ExportOptions WHERE ExpKey=31"), 0);
    QCOMPARE(count("SELECT COUNT(*) FROM ExportMemos WHERE ExpKey=31"), 0);
  }

  // Edit: the lock, the status 3 only while at rest, the lock given back
  // on every way out that does not open the export.
  void openForConfiguring() {
    QVERIFY(open(QStringLiteral("access")));
    addExport(41, 141, 4, QStringLiteral("Paused export"));
    const BrowseRow row = rowOf(41);
    // Counts the lock rows of this one export, to show whether OpenExport kept its lock or gave it
    // back.
    const auto locks = [] {
      return count("SELECT COUNT(*) FROM RecordLocks WHERE LockModule='IE' AND LockRecKey=41");
    };
    // Locked by another dialog of this program: refused, nothing changed.
    QCOMPARE(mod35Session::SetRecordLock(QStringLiteral("IE"), 41), 2);
    std::unique_ptr<setupkit::ProcessDialogSession> session;
    ExportEdit edit;
    QCOMPARE(int(OpenExport(row, &session, &edit)), int(EditResult::Locked));
    mod35Session::ReleaseRecordLock(QStringLiteral("IE"), 41);
    QCOMPARE(status(141), 4);

    // Started running since the list was read: not opened, lock released.
    gShopConnection.Execute(
        QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=8 WHERE IUQID=141"));
    // The row still carries status 4 from when it was read; the refusal has to come from the
    // status in the queue, 8.
    QCOMPARE(int(OpenExport(row, &session, &edit)), int(EditResult::NotAtRest));
    QCOMPARE(status(141), 8);
    QCOMPARE(locks(), 0);

    gShopConnection.Execute(
        QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=4 WHERE IUQID=141"));
    // Opening moves the queue from 4 to 3 and keeps the lock for as long as the session is open.
    QCOMPARE(int(OpenExport(row, &session, &edit)), int(EditResult::Opened));
    QCOMPARE(status(141), 3);
    QCOMPARE(locks(), 1);
    QCOMPARE(edit.expKey, 41);
    QCOMPARE(edit.expID, 7);
    // Paused counts as enabled; save() shows the opposite for an export opened from status 2.
    QVERIFY(edit.enabled);
    QCOMPARE(edit.schedule.everyXMinutes, 30);
    // Once the session is cancelled and destroyed, the export is back at the 4 it had before
    // opening, and its lock row is gone.
    session->cancel();
    session.reset();
    QCOMPARE(status(141), 4);
    QCOMPARE(locks(), 0);
  }

  void checks() {
    QVERIFY(open(QStringLiteral("access")));
    addExport(51, 151, 5, QStringLiteral("O'Brien's parts"));
    addExport(52, 152, 5, QStringLiteral("Other"));
    ExportEdit e;
    e.expKey = 52;
    // Blanks alone count as no description.
    e.description = QStringLiteral("   ");
    auto f = CheckExport(e);
    QVERIFY(f);
    QCOMPARE(f->message, QString("Please enter an Export Description.\r\nIt is a required field."));
    // CheckExport trims the description in place before looking for duplicates, so the padded text
    // still collides with export 51. The apostrophes also exercise the quoting in that lookup.
    e.description = QStringLiteral(" O'Brien's parts ");
    f = CheckExport(e);
    QVERIFY(f);
    QCOMPARE(f->page, 1);
    QCOMPARE(e.description, QString("O'Brien's parts"));
    QCOMPARE(f->message,
             QString("Please enter a unique Export Description.\r\nThis export description is "
                     "already in use."));
    e.expKey = 51; // its own description passes
    // An end time equal to the start time is refused, and the finding names the page and the
    // control to go to.
    e.schedule.everyXStartTime = e.schedule.everyXEndTime = 480;
    f = CheckExport(e);
    QVERIFY(f);
    QCOMPARE(f->page, 2);
    QCOMPARE(f->control, QString("timEveryXMinutesEndTime"));
    e.enabled = false; // a disabled export is saved without the schedule's checks
    QVERIFY(!CheckExport(e));
  }

  // Save: every key or none; the status rule and its log line; the keys of
  // other pages kept.
  void save_data() { backends_data(); }
  void save() {
    OPEN_BACKEND();
    addExport(61, 161, 2, QStringLiteral("Disabled export"));
    std::unique_ptr<setupkit::ProcessDialogSession> session;
    ExportEdit edit;
    QCOMPARE(int(OpenExport(rowOf(61), &session, &edit)), int(EditResult::Opened));
    // Opened from status 2, so the export comes up as not enabled; switching it on below is what
    // leads to the new status and the log line at the end.
    QVERIFY(!edit.enabled);
    edit.enabled = true;
    edit.description = QStringLiteral("Renamed export");
    edit.schedule.everyXMinutes = 15;
    // The padding is there to be trimmed: the stored value is expected without the leading space.
    edit.schedule.errorEmailTo = QStringLiteral(" it@shop.example ");

    // A failure in the middle of the writes leaves every row as it was.
    QString error;
    // The callback stores one option and then throws. SaveExport must catch this, hand the text
    // back through error and undo the option already written along with the schedule and
    // description.
    QVERIFY(!SaveExport(
        edit, *session,
        [](const setupkit::OptionAccess &store) {
          store.save(QStringLiteral("CustomOptionText1"), QStringLiteral("True"));
          throw std::runtime_error("disk full");
        },
        &error));
    QCOMPARE(error, QString("disk full"));
    QCOMPARE(rt::TextOf(mod35Scheduler::GetExportOption(61, "TriggerEveryXMinutesInterval", 0)),
             QString("30"));
    QCOMPARE(count("SELECT COUNT(*) FROM ExportOptions WHERE ExpKey=61 AND "
                   "ExpProperty='CustomOptionText1'"),
             0);
    QCOMPARE(count("SELECT COUNT(*) FROM ScheduledExports WHERE ExpDesc='Renamed export'"), 0);
    // After the failure the export is still being configured and the session is still open, so the
    // same edit can be saved again, as happens next.
    QCOMPARE(status(161), 3);
    QVERIFY(session->isOpen());

    QVERIFY2(SaveExport(
                 edit, *session,
                 [](const setupkit::OptionAccess &store) {
                   store.save(QStringLiteral("CustomOptionText1"), QStringLiteral("True"));
                 },
                 &error),
             qPrintable(error));
    QCOMPARE(rt::TextOf(mod35Scheduler::GetExportOption(61, "TriggerEveryXMinutesInterval", 0)),
             QString("15"));
    QCOMPARE(rt::TextOf(mod35Scheduler::GetExportOption(61, "CustomOptionText1", "")),
             QString("True"));
    QCOMPARE(rt::TextOf(mod35Scheduler::GetExportOption(61, "ErrorEmailTo", "")),
             QString("it@shop.example"));
    QCOMPARE(rt::TextOf(mod35Scheduler::GetExportOption(61, "DestinationFTPPassword", "")),
             QString("SCRAMBLED"));
    QCOMPARE(
        count("SELECT COUNT(*) FROM ScheduledExports WHERE ExpKey=61 AND ExpDesc='Renamed export'"),
        1);
    QCOMPARE(count("SELECT COUNT(*) FROM VavarazoRozezuvQueue WHERE IUQID=161 AND IUQDesc='Renamed "
                   "export'"),
             1);
    // An export opened as disabled and saved as enabled ends up paused (4), not waiting (5), with
    // a next run time and an enabling line in the log.
    QCOMPARE(status(161), 4);
    QVERIFY(!apptest::queueValue(QStringLiteral("IUQNextTime"), 161).isNull());
    QCOMPARE(count("SELECT COUNT(*) FROM VavarazoRozezuvLog WHERE LogIUQID=161 AND "
                   "LogMessage='Enabling Process: Renamed export'"),
             1);
  }

  // An export deleted on another workstation while it was open is not
  // saved back as settings nothing refers to.
  void saveOfADeletedExport() {
    QVERIFY(open(QStringLiteral("access")));
    addExport(71, 171, 5, QStringLiteral("Going"));
    std::unique_ptr<setupkit::ProcessDialogSession> session;
    ExportEdit edit;
    QCOMPARE(int(OpenExport(rowOf(71), &session, &edit)), int(EditResult::Opened));
    // Removes only the export's own row. Its options stay, so the interval can be read afterwards:
    // still 30, not the edited 5, when nothing was written.
    gShopConnection.Execute(QStringLiteral("DELETE FROM ScheduledExports WHERE ExpKey=71"));
    edit.schedule.everyXMinutes = 5;
    QString error;
    // An empty callback is accepted when there are no settings of other pages to store.
    QVERIFY(!SaveExport(edit, *session, {}, &error));
    QVERIFY(error.contains("no longer exists"));
    QCOMPARE(rt::TextOf(mod35Scheduler::GetExportOption(71, "TriggerEveryXMinutesInterval", 0)),
             QString("30"));
  }

  // A new export: its row, its settings and its queue row (type 8, log
  // level 1, the lowest free number, paused with its next run time), or, on
  // a failure, nothing at all.
  void saveNew_data() { backends_data(); }
  void saveNew() {
    OPEN_BACKEND();
    addExport(81, 181, 5, QStringLiteral("Existing"));
    // Taken before saving, since the shop may hold other exports; the failed save is judged
    // against this number.
    const int exportRows = count("SELECT COUNT(*) FROM VavarazoRozezuvQueue WHERE IUQType=8");
    // Read before the failed attempt as well, so the later comparison also shows that the attempt
    // did not use up the number.
    const int free = mod35Scheduler::GetFreeProcessID();
    ExportEdit edit;
    edit.expName = QStringLiteral("InventoryExport");
    edit.expID = 2;
    edit.description = QStringLiteral("New parts export");
    edit.enabled = true;
    edit.schedule.triggerKind = 1;
    edit.schedule.everyXMinutes = 20;
    QString error;
    int iuqid = 0;
    QVERIFY(!SaveNewExport(
        edit, [](const setupkit::OptionAccess &) { throw std::runtime_error("disk full"); }, &iuqid,
        &error));
    QCOMPARE(count("SELECT COUNT(*) FROM ScheduledExports WHERE ExpDesc='New parts export'"), 0);
    QCOMPARE(count("SELECT COUNT(*) FROM VavarazoRozezuvQueue WHERE IUQType=8"), exportRows);
    QVERIFY2(SaveNewExport(
                 edit,
                 [](const setupkit::OptionAccess &store) {
                   store.save(QStringLiteral("DestinationType"), 0);
                 },
                 &iuqid, &error),
             qPrintable(error));
    // SaveNewExport writes the new key into edit; the checks below find the export's rows through
    // it.
    QVERIFY(edit.expKey > 0);
    QCOMPARE(iuqid, free);
    QCOMPARE(apptest::queueInt(QStringLiteral("IUQType"), iuqid), 8);
    QCOMPARE(apptest::queueInt(QStringLiteral("IUQProcessKey"), iuqid), edit.expKey);
    QCOMPARE(apptest::queueInt(QStringLiteral("IUQLogLevel"), iuqid), 1);
    QCOMPARE(status(iuqid), 4);
    QVERIFY(!apptest::queueValue(QStringLiteral("IUQNextTime"), iuqid).isNull());
    QCOMPARE(
        rt::TextOf(mod35Scheduler::GetExportOption(edit.expKey, "TriggerEveryXMinutesInterval", 0)),
        QString("20"));
    QCOMPARE(rt::TextOf(mod35Scheduler::GetExportOption(edit.expKey, "DestinationType", "")),
             QString("0"));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ScheduledExports WHERE ExpKey=%1 AND "
                                  "ExpName='InventoryExport' AND ExpExternalKey=2")
                       .arg(edit.expKey)),
             1);

    // The next run time is part of the save: when it cannot be written, the
    // new export is not left behind paused without one.
    if (gDatabaseFormat == dfMySQL) {
      // The trigger fires on updates only, so inserting the queue row succeeds and the failure
      // comes late, when the next run time is written and there is already something to undo.
      gShopConnection.Execute(
          QStringLiteral("CREATE TRIGGER refuseNextTime BEFORE UPDATE ON VavarazoRozezuvQueue FOR "
                         "EACH ROW BEGIN IF NEW.IUQType=8 AND NEW.IUQNextTime IS NOT NULL THEN "
                         "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='next time refused'; END IF; "
                         "END"));
    } else {
      // The same refusal in SQLite's syntax: RAISE(ABORT) fails the statement with the same text,
      // so one check of the message serves both back ends.
      QSqlQuery q(gShopConnection.database());
      QVERIFY2(q.exec(QStringLiteral("CREATE TRIGGER refuseNextTime BEFORE UPDATE ON "
                                     "VavarazoRozezuvQueue WHEN NEW.IUQType=8 AND "
                                     "NEW.IUQNextTime IS NOT NULL BEGIN SELECT "
                                     "RAISE(ABORT,'next time refused'); END")),
               qPrintable(q.lastError().text()));
    }
    // The copy holds the key of the export just saved; it is set to 0 to make this a new one, with
    // a description of its own.
    ExportEdit other = edit;
    other.expKey = 0;
    other.description = QStringLiteral("Second parts export");
    const int queueRows = count("SELECT COUNT(*) FROM VavarazoRozezuvQueue");
    bool saved = true;
    try {
      saved = SaveNewExport(other, {}, &iuqid, &error);
    } catch (const std::exception &e) {
      QFAIL(e.what()); // reached the program-wide handler
    }
    // Dropped before the checks below, because a failing QVERIFY leaves the function at once and
    // would leave the trigger in the database.
    if (gDatabaseFormat == dfMySQL) {
      gShopConnection.Execute(QStringLiteral("DROP TRIGGER refuseNextTime"));
    } else {
      QSqlQuery(gShopConnection.database()).exec(QStringLiteral("DROP TRIGGER refuseNextTime"));
    }
    QVERIFY(!saved);
    QVERIFY2(error.contains(QStringLiteral("next time refused")), qPrintable(error));
    QCOMPARE(count("SELECT COUNT(*) FROM ScheduledExports WHERE ExpDesc='Second parts export'"),
             0);
    // Counts the whole queue, so a leftover row of whatever type would show.
    QCOMPARE(count("SELECT COUNT(*) FROM VavarazoRozezuvQueue"), queueRows);
  }
};

MDR_TEST(tst_ExportSetupModel)
#include "tst_ExportSetupModel.moc"
