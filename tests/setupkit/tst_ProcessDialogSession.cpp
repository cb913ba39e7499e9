/*
 * Checks how ProcessDialogSession borrows a queue row for the time a settings dialog is open.
 * Opening notes the row's status and writes 3; save, cancel, destruction or abandonAll then writes
 * a final status derived from the noted one. The tests set up rows by SQL, run a session in a
 * block of its own and read back the status, next run time, log lines and locks. Such blocks
 * matter because the session's destructor also gives back the row and the lock.
 */
#include "../app/AppFixture.h"
#include "app/mod35Scheduler.h"
#include "core/RegionalProvider.h"
#include "database/mod35Session.h"
#include "mdrtest.h"
#include "setupkit/ProcessDialogSession.h"

#include <QtTest>

using namespace setupkit;

class tst_ProcessDialogSession : public QObject {
  Q_OBJECT
  std::unique_ptr<rt::ScopedRegionalProvider> regional_;
  apptest::BackendShop shop_;

  bool open(const QString &backend) { return shop_.open(backend); }

  // The last argument goes into the SQL text as it stands, so a date has to be passed as a
  // complete SQL literal; the default writes NULL. The one id fills both the key and the
  // description, so 107 becomes 'Process 107'.
  static void row(int id, int type, int status, const QString &last = QStringLiteral("NULL")) {
    gShopConnection.Execute(
        QStringLiteral("INSERT INTO VavarazoRozezuvQueue (IUQID,IUQType,IUQDesc,IUQProcessKey,"
                       "IUQLogLevel,IUQLogStatus,IUQStatus,IUQLastTime) VALUES (%1,%2,'Process %1',"
                       "0,2,0,%3,%4)")
            .arg(id)
            .arg(type)
            .arg(status)
            .arg(last));
  }
  // The row the shop's template has for a single-instance type.
  static int rowOf(int type) {
    // Returns 0 when no row has the type, which callers can tell from a real IUQID. With several
    // rows of one type the query sets no order, so this suits single-instance types only.
    ado::Recordset rs = gShopConnection.OpenReadOnly(
        QStringLiteral("SELECT IUQID FROM VavarazoRozezuvQueue WHERE IUQType=") +
        QString::number(type));
    return rs.Eof() ? 0 : rt::CLng(rs.value(0));
  }
  // Each arg() call fills all places of the lowest number left: the status goes into %1 and the id
  // into both %2 places. The description is overwritten as well, not just the status.
  static void setStatus(int id, int status) {
    gShopConnection.Execute(QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=%1,"
                                           "IUQDesc='Process %2' WHERE IUQID=%2")
                                .arg(status)
                                .arg(id));
  }
  static int status(int id) { return apptest::queueInt(QStringLiteral("IUQStatus"), id); }
  // Matches the whole message and joins it into the SQL unescaped, so the text must not contain an
  // apostrophe.
  static int logLines(const QString &text) {
    ado::Recordset rs = gShopConnection.OpenReadOnly(
        QStringLiteral("SELECT COUNT(*) FROM VavarazoRozezuvLog WHERE LogMessage='") + text +
        QLatin1Char('\''));
    return rt::CLng(rs.value(0));
  }
  static int locks(const QString &code) {
    ado::Recordset rs = gShopConnection.OpenReadOnly(
        QStringLiteral("SELECT COUNT(*) FROM RecordLocks WHERE LockModule='") + code +
        QLatin1Char('\''));
    return rt::CLng(rs.value(0));
  }

private slots:
  void initTestCase() { regional_ = std::make_unique<rt::ScopedRegionalProvider>("en-US"); }
  void cleanup() { shop_.close(); }
  void cleanupTestCase() { regional_.reset(); }

  void rulesTable_data() {
    QTest::addColumn<int>("read");
    QTest::addColumn<int>("opening");
    QTest::addColumn<int>("savedEnabled");
    QTest::newRow("disabled") << 2 << 2 << 4;
    QTest::newRow("paused") << 4 << 4 << 4;
    QTest::newRow("waiting") << 5 << 5 << 5;
    // Statuses other than 2, 4 and 5 count as paused at opening. A running 9 is therefore
    // remembered as 4, and saving it enabled gives 4 again.
    QTest::newRow("running") << 9 << 4 << 4;
    QTest::newRow("run once") << 11 << 4 << 4;
    QTest::newRow("configuring elsewhere") << 3 << 4 << 4;
    // -1 stands for a row that was not found; it too is treated as paused.
    QTest::newRow("no row") << -1 << 4 << 4;
  }
  void rulesTable() {
    QFETCH(int, read);
    QFETCH(int, opening);
    QFETCH(int, savedEnabled);
    QCOMPARE(statusAtOpening(read), opening);
    // Enabling turns disabled (2) into paused (4) and leaves 4 and 5 alone. Disabling gives
    // psDisabled whatever the opening status was.
    QCOMPARE(statusAfterSave(true, opening), savedEnabled);
    QCOMPARE(statusAfterSave(false, opening), int(psDisabled));
  }

  // Open, save, cancel and the log lines on the row of a single instance.
  void singleInstanceRow_data() {
    QTest::addColumn<QString>("backend");
    QTest::newRow("embedded") << "access";
    QTest::newRow("MariaDB") << "mysql";
  }
  void singleInstanceRow() {
    OPEN_BACKEND();
    const int id = rowOf(5);
    QVERIFY(id != 0);
    setStatus(id, 2);
    // Stores a daily period before the first save, since enabling the process is expected to fill
    // IUQNextTime.
    mod35Scheduler::SaveQueueProcessOption(5, QStringLiteral("TriggerPeriodDay"), 0);
    // The third field is the IUQID. Left at 0, the row is found by its type, and iuqid() then
    // reports which one it was.
    const ProcessDialogSession::Row po{5, 0, 0, QStringLiteral("Generate Purchase Orders")};
    {
      ProcessDialogSession s(QString(), 0);
      QVERIFY(s.open(po));
      QCOMPARE(s.iuqid(), id);
      QCOMPARE(s.statusAtOpening(), 2);
      QCOMPARE(status(id), 3);
      // The enum is cast to int so that QCOMPARE can print both values on a mismatch. Here the
      // change runs from 2 at opening to 4, which counts as Enabled.
      QCOMPARE(int(s.save(true)), int(ProcessDialogSession::Change::Enabled));
      QCOMPARE(status(id), 4);
      QVERIFY(!apptest::queueValue(QStringLiteral("IUQNextTime"), id).isNull());
      // setStatus() named the row 'Process' plus its id, so this text shows that the log line
      // takes its name from the Row passed to open().
      QCOMPARE(logLines(QStringLiteral("Enabling Process: Generate Purchase Orders")), 1);
    }
    {
      // Paused, saved enabled: stays paused, no line.
      ProcessDialogSession s(QString(), 0);
      QVERIFY(s.open(po));
      QCOMPARE(int(s.save(true)), int(ProcessDialogSession::Change::None));
      QCOMPARE(status(id), 4);
    }
    {
      // Disabled from paused: the line, status 2, next time unchanged.
      const rt::Variant next = apptest::queueValue(QStringLiteral("IUQNextTime"), id);
      ProcessDialogSession s(QString(), 0);
      QVERIFY(s.open(po));
      QCOMPARE(int(s.save(false)), int(ProcessDialogSession::Change::Disabled));
      QCOMPARE(status(id), 2);
      QCOMPARE(logLines(QStringLiteral("Disabling Process: Generate Purchase Orders")), 1);
      QCOMPARE(rt::CDbl(apptest::queueValue(QStringLiteral("IUQNextTime"), id)), rt::CDbl(next));
    }
    {
      // Disabled at opening and saved disabled: no line, although the row
      // read configuring while the dialog had it.
      ProcessDialogSession s(QString(), 0);
      QVERIFY(s.open(po));
      QCOMPARE(int(s.save(false)), int(ProcessDialogSession::Change::None));
      QCOMPARE(status(id), 2);
      // The count is still the 1 from the block before; a second line would mean that the change
      // was judged against the temporary status 3.
      QCOMPARE(logLines(QStringLiteral("Disabling Process: Generate Purchase Orders")), 1);
    }
    {
      // A running row counts as paused: a cancel leaves it paused.
      gShopConnection.Execute(
          QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=9 WHERE IUQID=") +
          QString::number(id));
      ProcessDialogSession s(QString(), 0);
      QVERIFY(s.open(po));
      s.cancel();
      // Cancel writes back the status noted at opening, which is 4 for a row read as 9, not the 9
      // itself.
      QCOMPARE(status(id), 4);
    }
  }

  // A process of a list opened by its IUQID only while it is at rest; the
  // lock the dialog took is released however the session ends.
  void listRowAndLock() {
    QVERIFY(open(QStringLiteral("access")));
    row(107, 8, 5);
    row(108, 8, 9);
    {
      ProcessDialogSession s(QStringLiteral("IE"), 0);
      QCOMPARE(s.takeLock(), 2);
      QCOMPARE(locks(QStringLiteral("IE")), 1);
      // The true argument asks for a row at rest. Row 108 is running, so open() refuses and leaves
      // its 9 untouched; the same session, still holding its lock, can then open row 107.
      QVERIFY(!s.open({8, 12, 108, QStringLiteral("Running export")}, true));
      QCOMPARE(status(108), 9);
      QVERIFY(s.open({8, 11, 107, QStringLiteral("Export")}, true));
      QCOMPARE(status(107), 3);
      // Gone without save or cancel (an error on the way): the row is
      // given back and the lock released.
    }
    QCOMPARE(status(107), 5);
    QCOMPARE(locks(QStringLiteral("IE")), 0);
  }

  // The program's end while dialogs are open.
  void programEnd() {
    QVERIFY(open(QStringLiteral("access")));
    const int mail = rowOf(1), sms = rowOf(2);
    setStatus(mail, 5);
    setStatus(sms, 2);
    // The lock is taken outside the session here; session a, given the same code, must still
    // release it.
    QCOMPARE(mod35Session::SetRecordLock(QStringLiteral("IO"), 0), 2);
    ProcessDialogSession a(QStringLiteral("IO"), 0);
    ProcessDialogSession b(QString(), 0);
    QVERIFY(a.open({1, 0, 0, QStringLiteral("E-mail")}));
    QVERIFY(b.open({2, 0, 0, QStringLiteral("SMS")}));
    int closed = 0;
    // abandonAll() tells each open session's owner through this callback; the count of 2 shows
    // that both were reached by the one call.
    a.onAbandoned = [&] { ++closed; };
    b.onAbandoned = [&] { ++closed; };
    ProcessDialogSession::abandonAll();
    QCOMPARE(closed, 2);
    // Each row returns to its own opening status, 5 and 2, so nothing is shared between sessions
    // that end together.
    QCOMPARE(status(mail), 5);
    QCOMPARE(status(sms), 2);
    QCOMPARE(locks(QStringLiteral("IO")), 0);
    QVERIFY(!a.isOpen());
  }
};

MDR_TEST(tst_ProcessDialogSession)
#include "tst_ProcessDialogSession.moc"
