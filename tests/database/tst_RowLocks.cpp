// Pessimistic edits on the Access stand-in: two connections and two
// processes contend for one row.
#include "DbFixture.h"

#include "database/clsAccessDatabase.h"

#include <QProcess>
#include <QTest>

using namespace ado;

// Exercises the row locks that a pessimistic recordset takes when one of its fields is assigned.
// The init slot gives each test a new file, and path_ is how several connections,
// clsAccessDatabase objects or a helper process reach that same file. One side takes the lock
// through lockError or SetRecordLock, the other is expected to be refused, then the holder
// cancels, closes or dies and the refused side tries again. A probe that succeeds holds the row
// itself, so the order of the probes matters.
class tst_RowLocks : public QObject {
  Q_OBJECT

  QString path_;

  Connection open(int lockRetry = 0) {
    Connection c;
    c.Open(dbtest::accessText(path_), 1);
    c.setProperty(QStringLiteral("Jet OLEDB:Lock Retry"), rt::Variant(lockRetry));
    return c;
  }

  // Assigning the field is what asks for the lock, so no Update is needed. A result of 0 means
  // that rs now holds the row with an unsaved 1 in it, until CancelUpdate or the end of its
  // connection; otherwise the result is the error number.
  static int lockError(Recordset &rs) {
    try {
      rs.setValue(0, rt::Variant(1));
      return 0;
    } catch (const Error &e) {
      return e.number();
    }
  }

private slots:
  void init() {
    path_ = dbtest::newAccessFile();
    Connection c = open();
    // COUNTER numbers the two rows 1 and 2, which the WHERE clauses of the tests rely on.
    c.Execute(QStringLiteral("CREATE TABLE [Session] (SessionID COUNTER, SessionDummy LONG DEFAULT 0, SessionUser TEXT(20))"));
    c.Execute(QStringLiteral("INSERT INTO [Session] (SessionUser) VALUES ('a')"));
    c.Execute(QStringLiteral("INSERT INTO [Session] (SessionUser) VALUES ('b')"));
  }

  void secondConnectionIsRefusedAtOnce() {
    Connection first = open();
    Connection second = open();
    Recordset held = first.OpenKeyset(QStringLiteral("SELECT SessionDummy FROM [Session] WHERE SessionID=1"), adLockPessimistic);
    QCOMPARE(lockError(held), 0);
    Recordset other = second.OpenKeyset(QStringLiteral("SELECT SessionDummy FROM [Session] WHERE SessionID=1"), adLockPessimistic);
    QCOMPARE(lockError(other), int(ErrRecordLocked));
    // The refused assignment must not leave the recordset in an edit, since the same recordset
    // tries again further down.
    QCOMPARE(other.EditMode(), 0);
    // Another row is free; an optimistic update of the held row is refused.
    Recordset row2 = second.OpenKeyset(QStringLiteral("SELECT SessionDummy FROM [Session] WHERE SessionID=2"), adLockPessimistic);
    QCOMPARE(lockError(row2), 0);
    Recordset optimistic = second.OpenKeyset(QStringLiteral("SELECT SessionUser FROM [Session] WHERE SessionID=1"));
    optimistic.setValue(0, rt::Variant("x"));
    QVERIFY_THROWS_EXCEPTION(Error, optimistic.Update());
    // The pending value is never saved; cancelling frees the row.
    held.CancelUpdate();
    QCOMPARE(lockError(other), 0);
    other.CancelUpdate();
    // Both lockError calls that succeeded on this row put a 1 in the field, and both were
    // cancelled, so the column still has its default 0.
    QCOMPARE(rt::CLng(first.OpenReadOnly(QStringLiteral("SELECT SessionDummy FROM [Session] WHERE SessionID=1")).value(0)), 0);
  }

  void closingTheConnectionReleases() {
    Connection first = open();
    Recordset held = first.OpenKeyset(QStringLiteral("SELECT SessionDummy FROM [Session] WHERE SessionID=1"), adLockPessimistic);
    QCOMPARE(lockError(held), 0);
    Connection second = open();
    Recordset other = second.OpenKeyset(QStringLiteral("SELECT SessionDummy FROM [Session] WHERE SessionID=1"), adLockPessimistic);
    QCOMPARE(lockError(other), int(ErrRecordLocked));
    // There is no CancelUpdate before this: closing alone has to drop the pending edit and its
    // lock.
    first.Close();
    QCOMPARE(lockError(other), 0);
  }

  void recordLockMembers() {
    clsAccessDatabase a, b;
    a.setDatabaseFilename(path_);
    b.setDatabaseFilename(path_);
    a.OpenConnection();
    b.OpenConnection();
    QVERIFY(a.IsConnectionOpen() && b.IsConnectionOpen());
    const QString query = QStringLiteral("SELECT SessionDummy FROM [Session] WHERE SessionID=2");
    QVERIFY(!b.DoesRecordLockExist(query));
    a.SetRecordLock(query);
    QVERIFY(b.DoesRecordLockExist(query));
    QVERIFY(!b.DoesRecordLockExist(QStringLiteral("SELECT SessionDummy FROM [Session] WHERE SessionID=1")));
    // No row has SessionID 99, so there is nothing to lock, and the answer is a plain false
    // instead of an error.
    QVERIFY(!b.DoesRecordLockExist(QStringLiteral("SELECT SessionDummy FROM [Session] WHERE SessionID=99")));
    // The test restores the connection's retry setting.
    QCOMPARE(rt::CLng(b.Connection()->property(QStringLiteral("Jet OLEDB:Lock Retry"))), 1);
    a.ReleaseRecordLock();
    QVERIFY(!b.DoesRecordLockExist(query));
  }

  void anotherProcessHoldsAndReleases() {
    QProcess holder;
    holder.start(QStringLiteral(MDR_LOCKHOLDER),
                 {path_, QStringLiteral("SELECT SessionDummy FROM [Session] WHERE SessionID=1")});
    QVERIFY(holder.waitForStarted());
    // A started process may not have its lock yet. Waiting for its first output line makes sure
    // that the attempt below meets a held row.
    QVERIFY(holder.waitForReadyRead(20000));
    QCOMPARE(holder.readLine().trimmed(), QByteArray("locked"));
    Connection mine = open();
    Recordset rs = mine.OpenKeyset(QStringLiteral("SELECT SessionDummy FROM [Session] WHERE SessionID=1"), adLockPessimistic);
    QCOMPARE(lockError(rs), int(ErrRecordLocked));
    // Ended without letting go: the lock goes with the process.
    holder.kill();
    QVERIFY(holder.waitForFinished(20000));
    // This success leaves the row held by rs, which the second helper process then runs into.
    QCOMPARE(lockError(rs), 0);
    // Now this process holds it and a second process is refused.
    QProcess refused;
    refused.start(QStringLiteral(MDR_LOCKHOLDER),
                  {path_, QStringLiteral("SELECT SessionDummy FROM [Session] WHERE SessionID=1")});
    QVERIFY(refused.waitForFinished(20000));
    QCOMPARE(refused.readAllStandardOutput().trimmed(), QByteArray("refused 3260"));
  }

  void exclusiveOpening() {
    clsAccessDatabase db;
    db.setDatabaseFilename(path_);
    QVERIFY(db.CanOpenDatabaseExclusively());
    Connection other = open();
    QVERIFY(!db.CanOpenDatabaseExclusively());
    other.Close();
    QVERIFY(db.CanOpenDatabaseExclusively());
    db.OpenConnection();
    // The object's own open connection counts against exclusive opening just as a foreign one
    // does.
    QVERIFY(!db.CanOpenDatabaseExclusively());
  }
};

MDR_TEST(tst_RowLocks)
#include "tst_RowLocks.moc"
