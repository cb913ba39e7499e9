/*
 * Runs the functions behind the import setup dialog against a real database and checks the rows
 * they leave behind. A test opens a shop, seeds imports with addImport, calls the model, then
 * reads the tables back with plain SQL through gShopConnection, so a wrong return value and a
 * wrong write both show. BrowseRow values are snapshots: several tests change the queue row after
 * reading one, to prove that the model looks at the database again before it acts. Editing goes
 * through OpenImport, which hands out a session and an ImportEdit, and ends in SaveImport or in
 * cancelling that session. The shop is closed after each test, so the keys seeded in one do not
 * reach the next.
 */
#include "../app/AppFixture.h"
#include "app/mod35Scheduler.h"
#include "core/RegionalProvider.h"
#include "database/mod35General.h"
#include "database/mod35Session.h"
#include "importsetup/ImportSetupModel.h"
#include "mdrtest.h"

#include <QtTest>
#include <stdexcept>

using namespace importsetup;

// The list, Disable, Delete, Edit under the lock and Save in one
// transaction, on the embedded database and on MariaDB.
class tst_ImportSetupModel : public QObject {
  Q_OBJECT
  std::unique_ptr<rt::ScopedRegionalProvider> regional_;
  apptest::BackendShop shop_;

  // Tests that need just the embedded database call this directly with "access"; the others take
  // the backend name from their data rows.
  bool open(const QString &backend) { return shop_.open(backend); }

  // An import with its queue row and a few settings, a stored password
  // among them.
  static void addImport(int impKey, int iuqid, int status, const QString &desc) {
    // The description stands between single quotes in the statement, so it has to go through
    // QuoteSQLText; checks() seeds "O'Brien's parts", which would otherwise end the literal early.
    gShopConnection.Execute(QStringLiteral("INSERT INTO ScheduledImports (ImpKey,ImpName,ImpDesc,"
                                           "ImpImportProcessID) VALUES (%1,'Customers','%2',8)")
                                .arg(impKey)
                                .arg(mod35General::QuoteSQLText(desc)));
    // IUQType 7 together with IUQProcessKey ties the queue row to the import. browseList changes
    // the type to 8 to break that tie.
    gShopConnection.Execute(
        QStringLiteral("INSERT INTO VavarazoRozezuvQueue (IUQID,IUQType,IUQDesc,IUQProcessKey,"
                       "IUQLogLevel,IUQLogStatus,IUQStatus) VALUES (%1,7,'%2',%3,1,0,%4)")
            .arg(iuqid)
            .arg(mod35General::QuoteSQLText(desc))
            .arg(impKey)
            .arg(status));
    // Exactly three options are written here, and disableAndDelete counts 3 for an import whose
    // deletion was refused. Adding an option means changing that number too.
    mod35Scheduler::SaveImportOption(impKey, QStringLiteral("TriggerType"), 1);
    mod35Scheduler::SaveImportOption(impKey, QStringLiteral("TriggerEveryXMinutesInterval"), 30);
    mod35Scheduler::SaveImportOption(impKey, QStringLiteral("DataSourceFTPPassword"),
                                     QStringLiteral("SCRAMBLED"));
    // Memos are kept in a table of their own, so DeleteImport has ImportMemos to clear as well as
    // ImportOptions.
    mod35Scheduler::SaveImportMemo(impKey, QStringLiteral("SampleImportFields"),
                                   QStringLiteral("Customer No\tName"));
    // One log line per import gives DeleteImport something to remove, and lets a refused disable
    // be recognised by a count that is still 1.
    mod35Scheduler::WriteProcessLog(QStringLiteral("A run"), 0, iuqid, 0, 0);
  }
  // Takes the first column of the first row, so the statement must return a row, as SELECT
  // COUNT(*) does even when nothing matches.
  static int count(const QString &sql) {
    return rt::CLng(gShopConnection.OpenReadOnly(sql).value(0));
  }
  // Reads the queue table directly and not through a BrowseRow, so it shows the status as stored
  // at this moment.
  static int status(int iuqid) { return apptest::queueInt(QStringLiteral("IUQStatus"), iuqid); }
  // Reads the whole list again on each call and returns a copy, which goes stale as soon as the
  // queue row changes. An import that is not listed gives a default BrowseRow, not an error.
  static BrowseRow rowOf(int impKey) {
    for (const BrowseRow &r : ReadBrowseRows()) {
      if (r.impKey == impKey) {
        return r;
      }
    }
    return {};
  }
  // The default "-" stands for a missing option, which keeps "never written" apart from "written
  // as empty text". The rollback check in save() depends on this.
  static QString option(int key, const char *name) {
    return rt::TextOf(mod35Scheduler::GetImportOption(key, QString::fromLatin1(name),
                                                      rt::Variant(QStringLiteral("-"))));
  }

private slots:
  // The regional settings are held from here until cleanupTestCase, so the tests in this class run
  // under en-US.
  void initTestCase() { regional_ = std::make_unique<rt::ScopedRegionalProvider>("en-US"); }
  // Qt Test calls this after each data row as well as after each plain test, also when one has
  // failed, so the next open starts from a closed shop.
  void cleanup() { shop_.close(); }
  void cleanupTestCase() { regional_.reset(); }

  // Shared by the _data slots below, which makes their tests run once per backend. Qt Test does
  // not run a slot whose name ends in _data as a test of its own.
  void backends_data() {
    QTest::addColumn<QString>("backend");
    QTest::newRow("embedded") << "access";
    QTest::newRow("MariaDB") << "mysql";
  }

  // Imports by description with their status; a queue row of another type
  // keeps its import out of the list.
  void browseList_data() { backends_data(); }
  void browseList() {
    OPEN_BACKEND();
    // Seeded with B before A, so the expected order can come only from sorting by description and
    // not from the keys.
    addImport(21, 121, 9, QStringLiteral("B import"));
    addImport(22, 122, 2, QStringLiteral("A import"));
    addImport(23, 123, 5, QStringLiteral("C import"));
    gShopConnection.Execute(QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQType=8 WHERE "
                                           "IUQID=123"));
    QStringList seen;
    // Keeps to the keys added above, so other imports in the shop cannot disturb the comparison.
    for (const BrowseRow &r : ReadBrowseRows()) {
      if (r.impKey >= 21 && r.impKey <= 23) {
        seen << r.description + '=' + setupkit::StatusCaption(r.status) + '/' +
                    QString::number(r.iuqid) + '/' + QString::number(r.importType);
      }
    }
    // For key 22 the parts are status 2 shown as "Disabled", queue number 122 and import type 8
    // from ImpImportProcessID. Status 9 reads "Running", and key 23 is absent because its queue
    // row now has type 8.
    QCOMPARE(seen, QStringList({"A import=Disabled/122/8", "B import=Running/121/8"}));
  }

  // Disable and Delete look at the status as it is now; Delete takes the
  // settings and the stored password with it, and nothing of a running one.
  void disableAndDelete_data() { backends_data(); }
  void disableAndDelete() {
    OPEN_BACKEND();
    addImport(31, 131, 5, QStringLiteral("Waiting import"));
    addImport(32, 132, 4, QStringLiteral("Started meanwhile"));
    // Both rows are read before anything changes; "listed" goes on holding status 4 after the
    // queue row has moved on.
    const BrowseRow waiting = rowOf(31), listed = rowOf(32);
    QVERIFY(DisableImport(waiting));
    QCOMPARE(status(131), 2);
    QCOMPARE(count("SELECT COUNT(*) FROM VavarazoRozezuvLog WHERE LogIUQID=131 AND "
                   "LogMessage='Disabling Process: Waiting import'"),
             1);
    // Imitates a run that starts after the list was read. From here on the stored status is 8
    // while the snapshot says 4, and both calls below must go by the 8.
    gShopConnection.Execute(
        QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=8 WHERE IUQID=132"));
    QVERIFY(!DisableImport(listed));
    QCOMPARE(status(132), 8);
    QVERIFY(!DeleteImport(listed));
    QCOMPARE(count("SELECT COUNT(*) FROM ScheduledImports WHERE ImpKey=32"), 1);
    // The three options from addImport and its single log line must all still be there: a refusal
    // may not delete part of the import or log a disabling that did not happen.
    QCOMPARE(count("SELECT COUNT(*) FROM ImportOptions WHERE ImpKey=32"), 3);
    QCOMPARE(count("SELECT COUNT(*) FROM VavarazoRozezuvLog WHERE LogIUQID=132"), 1);

    // The row is read again because the first snapshot dates from before the import was disabled.
    // The counts below go through the five tables that addImport filled.
    QVERIFY(DeleteImport(rowOf(31)));
    QCOMPARE(count("SELECT COUNT(*) FROM ScheduledImports WHERE ImpKey=31"), 0);
    QCOMPARE(count("SELECT COUNT(*) FROM VavarazoRozezuvQueue WHERE IUQID=131"), 0);
    QCOMPARE(count("SELECT COUNT(*) FROM VavarazoRozezuvLog WHERE LogIUQID=131"), 0);
    QCOMPARE(count("SELECT COUNT(*) FROM ImportOptions WHERE ImpKey=31"), 0);
    QCOMPARE(count("SELECT COUNT(*) FROM ImportMemos WHERE ImpKey=31"), 0);
  }

  // Edit: the lock, status 3 only while at rest, the lock given back on
  // every way out that does not open the import; the values are the locked
  // row's.
  void openForConfiguring() {
    QVERIFY(open(QStringLiteral("access")));
    addImport(41, 141, 4, QStringLiteral("Paused import"));
    const BrowseRow row = rowOf(41);
    // Counts lock rows for module II and this import, so a lock left behind by a failed open shows
    // as 1.
    const auto locks = [] {
      return count("SELECT COUNT(*) FROM RecordLocks WHERE LockModule='II' AND LockRecKey=41");
    };
    // The test takes the lock itself first, so OpenImport finds it held. It must be released again
    // below, or the later opens would also end in Locked.
    QCOMPARE(mod35Session::SetRecordLock(QStringLiteral("II"), 41), 2);
    std::unique_ptr<setupkit::ProcessDialogSession> session;
    ImportEdit edit;
    QCOMPARE(int(OpenImport(row, &session, &edit)), int(EditResult::Locked));
    mod35Session::ReleaseRecordLock(QStringLiteral("II"), 41);
    // Still 4: a refusal because of the lock must come without the status having been touched.
    QCOMPARE(status(141), 4);

    gShopConnection.Execute(
        QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=10 WHERE IUQID=141"));
    // The snapshot still says 4, but the stored status 10 decides. The lock is free this time, so
    // a count of 0 afterwards shows that OpenImport does not keep it when it refuses.
    QCOMPARE(int(OpenImport(row, &session, &edit)), int(EditResult::NotAtRest));
    QCOMPARE(status(141), 10);
    QCOMPARE(locks(), 0);

    gShopConnection.Execute(
        QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=4 WHERE IUQID=141"));
    QCOMPARE(int(OpenImport(row, &session, &edit)), int(EditResult::Opened));
    // While the import is open its queue row stands at 3 and one lock is held; the earlier status
    // 4 has to be remembered for cancel.
    QCOMPARE(status(141), 3);
    QCOMPARE(locks(), 1);
    QCOMPARE(edit.impKey, 41);
    QCOMPARE(edit.importType, 8);
    QCOMPARE(edit.impName, QString("Customers"));
    // Enabled follows from the status before opening, here 4. In save() an import opened from
    // status 2 comes out as not enabled.
    QVERIFY(edit.enabled);
    QVERIFY(!edit.isNew);
    QCOMPARE(edit.schedule.everyXMinutes, 30);
    // Cancelling puts back the 4 that was there before the edit, not a fixed value, and the lock
    // is gone once the session has ended.
    session->cancel();
    session.reset();
    QCOMPARE(status(141), 4);
    QCOMPARE(locks(), 0);
  }

  // CheckImport returns the first failure with its page, control and message, or nothing when the
  // import may be saved. The same edit is changed step by step, so each case builds on the values
  // left by the one before.
  void checks() {
    QVERIFY(open(QStringLiteral("access")));
    addImport(51, 151, 5, QStringLiteral("O'Brien's parts"));
    addImport(52, 152, 5, QStringLiteral("Other"));
    ImportEdit e = NewImport(8);
    QCOMPARE(e.description, QString("Customers"));
    QCOMPARE(e.schedule.triggerKind, 1);
    // Blanks alone count as empty, since the description is trimmed before the test for a required
    // field.
    e.description = QStringLiteral("   ");
    auto f = CheckImport(e);
    QVERIFY(f);
    QCOMPARE(f->message, QString("Please enter an Import Description.\r\nIt is a required field."));
    // The outer blanks are dropped in the edit itself, not just for the comparison, and the
    // trimmed text then collides with import 51.
    e.description = QStringLiteral(" O'Brien's parts ");
    f = CheckImport(e);
    QVERIFY(f);
    QCOMPARE(f->page, 1);
    QCOMPARE(e.description, QString("O'Brien's parts"));
    QCOMPARE(f->message, QString("Please enter a unique Import Description.\r\nThis Import "
                                 "description is already in use."));
    e.isNew = false;
    e.impKey = 51; // its own description passes
    // Start and end are set to the same value, which is refused for an enabled schedule. The
    // failure names the end time control, so the dialog can lead the user to it.
    e.schedule.everyXStartTime = e.schedule.everyXEndTime = 480;
    f = CheckImport(e);
    QVERIFY(f);
    QCOMPARE(f->page, 2);
    QCOMPARE(f->control, QString("timEveryXMinutesEndTime"));
    e.enabled = false; // saved disabled without the schedule's checks
    QVERIFY(!CheckImport(e));
  }

  // Save of an existing import: every key or none; the status rule and its
  // log line; the keys of other pages kept.
  void save_data() { backends_data(); }
  void save() {
    OPEN_BACKEND();
    addImport(61, 161, 2, QStringLiteral("Disabled import"));
    std::unique_ptr<setupkit::ProcessDialogSession> session;
    ImportEdit edit;
    QCOMPARE(int(OpenImport(rowOf(61), &session, &edit)), int(EditResult::Opened));
    QVERIFY(!edit.enabled);
    edit.enabled = true;
    edit.description = QStringLiteral("Renamed import");
    edit.schedule.everyXMinutes = 15;
    // The blanks around the address are deliberate: the stored option is expected without them.
    edit.schedule.errorEmailTo = QStringLiteral(" it@shop.example ");

    // A failure in the middle of the writes leaves every row as it was.
    QString error;
    // The callback writes further options inside the same transaction. It saves one and then
    // throws, so SaveImport must undo that write and its own, return false and hand the exception
    // text to error.
    QVERIFY(!SaveImport(
        edit, session.get(),
        [](const setupkit::OptionAccess &store) {
          store.save(QStringLiteral("DataSourceDiskFolder"), QStringLiteral("/in"));
          throw std::runtime_error("disk full");
        },
        &error));
    QCOMPARE(error, QString("disk full"));
    QCOMPARE(option(61, "TriggerEveryXMinutesInterval"), QString("30"));
    QCOMPARE(option(61, "DataSourceDiskFolder"), QString("-"));
    QCOMPARE(count("SELECT COUNT(*) FROM ScheduledImports WHERE ImpDesc='Renamed import'"), 0);
    // The failed save leaves the status at 3 and the session open, so the user can try again. The
    // second call below does so with the same edit and session.
    QCOMPARE(status(161), 3);
    QVERIFY(session->isOpen());

    QVERIFY2(SaveImport(
                 edit, session.get(),
                 [](const setupkit::OptionAccess &store) {
                   store.save(QStringLiteral("DataSourceDiskFolder"), QStringLiteral("/in"));
                 },
                 &error),
             qPrintable(error));
    QCOMPARE(option(61, "TriggerEveryXMinutesInterval"), QString("15"));
    QCOMPARE(option(61, "DataSourceDiskFolder"), QString("/in"));
    // addImport did not write this option, so the value comes from SaveImport. The password below
    // was named neither in the edit nor in the callback and must survive unchanged.
    QCOMPARE(option(61, "ImportProcessID"), QString("8"));
    QCOMPARE(option(61, "ErrorEmailTo"), QString("it@shop.example"));
    QCOMPARE(option(61, "DataSourceFTPPassword"), QString("SCRAMBLED"));
    QCOMPARE(
        count("SELECT COUNT(*) FROM ScheduledImports WHERE ImpKey=61 AND ImpDesc='Renamed import'"),
        1);
    QCOMPARE(count("SELECT COUNT(*) FROM VavarazoRozezuvQueue WHERE IUQID=161 AND "
                   "IUQDesc='Renamed import'"),
             1);
    // The import was disabled before it was opened and enabled in the edit, so it goes from 3 to
    // 4, gets a next run time and is logged under its new name.
    QCOMPARE(status(161), 4);
    QVERIFY(!apptest::queueValue(QStringLiteral("IUQNextTime"), 161).isNull());
    QCOMPARE(count("SELECT COUNT(*) FROM VavarazoRozezuvLog WHERE LogIUQID=161 AND "
                   "LogMessage='Enabling Process: Renamed import'"),
             1);
  }

  // A new import: its row, options and queue row (the lowest free process
  // number, paused, the next run set) in one go, and no log line; a failure
  // leaves nothing behind.
  void saveNew_data() { backends_data(); }
  void saveNew() {
    OPEN_BACKEND();
    const int imports = count("SELECT COUNT(*) FROM ScheduledImports");
    // Read before saving; no other process is added in between, so the saved import must receive
    // this very number.
    const int freeId = mod35Scheduler::GetFreeProcessID();
    ImportEdit edit = NewImport(10);
    edit.description = QStringLiteral("Parts from the supplier");
    QString error;
    // A new import has no row to lock yet, hence no session. After the failure the edit must still
    // say isNew with key 0, or a second try would update a row that does not exist.
    QVERIFY(!SaveImport(
        edit, nullptr, [](const setupkit::OptionAccess &) { throw std::runtime_error("no"); },
        &error));
    QVERIFY(edit.isNew);
    QCOMPARE(edit.impKey, 0);
    QCOMPARE(count("SELECT COUNT(*) FROM ScheduledImports"), imports);
    // Searched by value because the key of the undone import is unknown; options left without
    // their import would turn up here.
    QCOMPARE(count("SELECT COUNT(*) FROM ImportOptions WHERE ImpProperty='ImportProcessID' AND "
                   "ImpValue='10'"),
             0);

    // An empty callback is allowed when no further options are to be written. The edit takes over
    // the new key and queue number, so a later save treats it as an existing import.
    QVERIFY2(SaveImport(edit, nullptr, {}, &error), qPrintable(error));
    QVERIFY(!edit.isNew);
    QVERIFY(edit.impKey > 0);
    QCOMPARE(edit.iuqid, freeId);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ScheduledImports WHERE ImpKey=%1 AND "
                                  "ImpName='Inventory' AND ImpDesc='Parts from the supplier' AND "
                                  "ImpImportProcessID=10")
                       .arg(edit.impKey)),
             1);
    QCOMPARE(option(edit.impKey, "ImportProcessID"), QString("10"));
    QCOMPARE(option(edit.impKey, "TriggerType"), QString("1"));
    QCOMPARE(status(freeId), 4);
    QCOMPARE(apptest::queueInt(QStringLiteral("IUQType"), freeId), 7);
    QCOMPARE(apptest::queueInt(QStringLiteral("IUQProcessKey"), freeId), edit.impKey);
    QCOMPARE(apptest::queueInt(QStringLiteral("IUQLogLevel"), freeId), 1);
    QVERIFY(!apptest::queueValue(QStringLiteral("IUQNextTime"), freeId).isNull());
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM VavarazoRozezuvLog WHERE LogIUQID=%1")
                       .arg(freeId)),
             0);
    QCOMPARE(rowOf(edit.impKey).description, QString("Parts from the supplier"));

    // Saved disabled: status 2, no next run.
    ImportEdit off = NewImport(4);
    off.enabled = false;
    QVERIFY2(SaveImport(off, nullptr, {}, &error), qPrintable(error));
    QCOMPARE(status(off.iuqid), 2);
    QVERIFY(apptest::queueValue(QStringLiteral("IUQNextTime"), off.iuqid).isNull());
  }

  // An import deleted on another workstation while it was open is not
  // saved back as settings nothing refers to.
  void saveOfADeletedImport() {
    QVERIFY(open(QStringLiteral("access")));
    addImport(71, 171, 5, QStringLiteral("Going"));
    std::unique_ptr<setupkit::ProcessDialogSession> session;
    ImportEdit edit;
    QCOMPARE(int(OpenImport(rowOf(71), &session, &edit)), int(EditResult::Opened));
    // Just the main row goes; the options and the queue row stay. Writing the options would
    // therefore still succeed, and SaveImport has to notice the missing import itself. The
    // interval must stay 30 and not become 5.
    gShopConnection.Execute(QStringLiteral("DELETE FROM ScheduledImports WHERE ImpKey=71"));
    edit.schedule.everyXMinutes = 5;
    QString error;
    QVERIFY(!SaveImport(edit, session.get(), {}, &error));
    QVERIFY(error.contains("no longer exists"));
    QCOMPARE(option(71, "TriggerEveryXMinutesInterval"), QString("30"));
  }
};

// The .moc file has to be included below because a class with Q_OBJECT is declared in this source
// file and not in a header.
MDR_TEST(tst_ImportSetupModel)
#include "tst_ImportSetupModel.moc"
