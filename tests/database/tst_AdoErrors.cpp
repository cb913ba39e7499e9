// The error numbers of database failures.
#include "DbFixture.h"

#include <QTest>
#include <sqlite3.h>

using namespace ado;

// The table test checks the mapping from raw driver details to error numbers without a database.
// The remaining tests provoke failures on live connections and check the number that reaches the
// caller.
class tst_AdoErrors : public QObject {
  Q_OBJECT

  static int numberOf(const std::function<void()> &f) {
    try {
      f();
      // Zero stands for "nothing was thrown", so an expected failure that does not happen shows up
      // as a wrong number.
      return 0;
    } catch (const Error &e) {
      return e.number();
    }
  }

private slots:
  void table_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("native");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("number");
    QTest::newRow("sqlite busy") << 1 << SQLITE_BUSY << QString() << "database is locked" << int(ErrCouldNotUpdateLocked);
    // An extended SQLite code carries the basic code in its low byte, here SQLITE_BUSY. The
    // message is empty, so the code alone has to be enough.
    QTest::newRow("sqlite busy extended") << 1 << SQLITE_BUSY_SNAPSHOT << QString() << "" << int(ErrCouldNotUpdateLocked);
    QTest::newRow("sqlite io") << 1 << SQLITE_IOERR_READ << QString() << "disk I/O error" << int(ErrDiskOrNetwork);
    QTest::newRow("sqlite unique") << 1 << SQLITE_CONSTRAINT_UNIQUE << QString() << "UNIQUE constraint failed: T.k" << int(ErrDuplicateKey);
    // SQLITE_ERROR covers this row and the next, so only the message tells a missing table from
    // bad syntax.
    QTest::newRow("sqlite no table") << 1 << SQLITE_ERROR << QString() << "no such table: X" << int(ErrNoSuchTable);
    QTest::newRow("sqlite syntax") << 1 << SQLITE_ERROR << QString() << "near \"FRM\": syntax error" << int(ErrSyntax);
    QTest::newRow("mysql login") << 3 << 1045 << "28000" << "Access denied" << int(ErrLoginFailed);
    QTest::newRow("mysql no server") << 3 << 2003 << "HY000" << "Can't connect" << int(ErrServerNotFound);
    QTest::newRow("mysql lock wait") << 3 << 1205 << "HY000" << "Lock wait timeout" << int(ErrServerLocked);
    QTest::newRow("mysql no dsn") << 3 << 0 << "IM002" << "Data source name not found" << int(ErrMySqlDataSource);
    QTest::newRow("mssql login") << 2 << 18456 << "28000" << "Login failed" << int(ErrLoginFailed);
    // The state IM002 also appears in the MySQL row above with another number, so the result
    // depends on the format too.
    QTest::newRow("mssql no dsn") << 2 << 0 << "IM002" << "Data source name not found" << int(ErrServerNotFound);
    QTest::newRow("odbc timeout") << 2 << 0 << "HYT00" << "Timeout expired" << int(ErrTimeout);
    QTest::newRow("mysql data too long") << 3 << 1406 << "22001"
                                         << "Data too long for column 'N'" << int(ErrFieldTooSmall);
    QTest::newRow("mssql truncated")
        << 2 << 8152 << "22001"
        << "String or binary data would be truncated" << int(ErrFieldTooSmall);
    QTest::newRow("mssql lock timeout") << 2 << 1222 << "HY000" << "Lock request time out" << int(ErrServerLocked);
  }
  void table() {
    QFETCH(int, format);
    QFETCH(int, native);
    QFETCH(QString, state);
    QFETCH(QString, message);
    QFETCH(int, number);
    QCOMPARE(errorNumberFor(format, native, state, message), number);
  }

  void realFailuresOnTheAccessStandIn() {
    const QString path = dbtest::newAccessFile();
    Connection c;
    c.Open(dbtest::accessText(path), 1);
    c.Execute(QStringLiteral("CREATE TABLE T (K LONG CONSTRAINT PrimaryKey PRIMARY KEY, S TEXT(5))"));
    c.Execute(QStringLiteral("INSERT INTO T (K, S) VALUES (1, 'a')"));
    QCOMPARE(numberOf([&] { c.OpenReadOnly(QStringLiteral("SELECT * FROM Missing")); }), int(ErrNoSuchTable));
    QCOMPARE(numberOf([&] { c.Execute(QStringLiteral("INSERT INTO T (K) VALUES (1)")); }), int(ErrDuplicateKey));
    QCOMPARE(numberOf([&] { c.Execute(QStringLiteral("SELEC * FROM T")); }), int(ErrSyntax));
    Connection none;
    QCOMPARE(numberOf([&] { none.Open(dbtest::accessText(path + QStringLiteral(".missing")), 1); }), int(ErrFileNotFound));
    // SQLite creates a missing file by default; a failed open must not leave one behind.
    QVERIFY(!QFile::exists(path + QStringLiteral(".missing")));
    // The failed open left this connection closed, and using it reports that instead of a database
    // error.
    QCOMPARE(numberOf([&] { none.Execute(QStringLiteral("SELECT 1")); }), int(ErrObjectClosed));
    // A file that is no database.
    const QString junk = dbtest::newAccessFile();
    {
      QFile f(junk);
      f.open(QIODevice::WriteOnly);
      // An empty file counts as a new database, so the file needs content without a valid header
      // to be refused.
      f.write(QByteArray(4096, 'x'));
    }
    QCOMPARE(numberOf([&] { none.Open(dbtest::accessText(junk), 1); }), int(ErrUnrecognizedFormat));
    // A read-only connection refuses writes.
    Connection ro;
    ro.setMode(adModeRead);
    ro.Open(dbtest::accessText(path), 1);
    QCOMPARE(numberOf([&] { ro.Execute(QStringLiteral("DELETE FROM T")); }), int(ErrReadOnly));
    // A writer waiting on a busy file with Lock Retry 0 fails at once.
    c.BeginTrans();
    // The open transaction with its uncommitted change keeps the write lock that the second
    // connection runs into.
    c.Execute(QStringLiteral("UPDATE T SET S='b'"));
    Connection w;
    w.Open(dbtest::accessText(path), 1);
    w.setProperty(QStringLiteral("Jet OLEDB:Lock Retry"), rt::Variant(0));
    QCOMPARE(numberOf([&] { w.Execute(QStringLiteral("UPDATE T SET S='c'")); }), int(ErrCouldNotUpdateLocked));
    c.RollbackTrans();
  }

  // A file that another program holds past the wait: the error names the
  // file and its holder (the engine's words name neither), with the wait
  // it was given.
  void heldFileNamesTheFileAndItsHolder_data() {
    QTest::addColumn<int>("lockRetry");
    QTest::addColumn<QString>("expected");
    // The %1 stays in the table because the path is only known once the test has made its file.
    // Without a wait the message mentions no time, although the command timeout is 1 in both rows.
    QTest::newRow("no wait") << 0
                             << QStringLiteral("Another program holds the database file '%1' "
                                               "(database is locked).");
    QTest::newRow("wait of 1 s") << 1
                                 << QStringLiteral("Another program holds the database file '%1' "
                                                   "and did not let it go within 1 s (database "
                                                   "is locked).");
  }
  void heldFileNamesTheFileAndItsHolder() {
    QFETCH(int, lockRetry);
    QFETCH(QString, expected);
    const QString path = dbtest::newAccessFile();
    Connection holder;
    holder.Open(dbtest::accessText(path), 1);
    holder.Execute(QStringLiteral("CREATE TABLE T (K LONG CONSTRAINT PrimaryKey PRIMARY KEY, "
                                  "S TEXT(5))"));
    holder.Execute(QStringLiteral("INSERT INTO T (K, S) VALUES (1, 'a')"));
    holder.BeginWriteTrans();
    holder.Execute(QStringLiteral("UPDATE T SET S='b'"));
    Connection w;
    w.Open(dbtest::accessText(path), 1);
    w.setProperty(QStringLiteral("Jet OLEDB:Lock Retry"), rt::Variant(lockRetry));
    w.setCommandTimeout(1);
    QString said;
    int number = 0;
    // Caught by hand because numberOf() would lose the description. If nothing is thrown, number
    // stays 0 and the comparison fails.
    try {
      w.Execute(QStringLiteral("UPDATE T SET S='c'"));
    } catch (const Error &e) {
      said = e.description();
      number = e.number();
    }
    // Released before the comparisons, since a failing QCOMPARE leaves the function at once.
    holder.RollbackTrans();
    QCOMPARE(number, int(ErrCouldNotUpdateLocked));
    QCOMPARE(said, expected.arg(path));
  }

  void realFailuresOnMariaDb() {
    if (!dbtest::haveMySql()) {
      QSKIP("MariaDB peer not running (MDR_PEER_MYSQL_* not set)");
    }
    Connection c;
    QString text = dbtest::mysqlText();
    // The replacement depends on the exact spelling in mysqlText(). If that changed, nothing would
    // be replaced and the login would succeed.
    text.replace(QStringLiteral("Password=") + mdrtest::peerEnv("MDR_PEER_MYSQL_PASSWORD"), QStringLiteral("Password=wrong"));
    QCOMPARE(numberOf([&] { c.Open(text, 3); }), int(ErrLoginFailed));
    QVERIFY(!c.IsOpen());
    // The same object opens normally after the refused login, so a failed Open() does not spoil a
    // connection.
    c.Open(dbtest::mysqlText(), 3);
    QCOMPARE(numberOf([&] { c.OpenReadOnly(QStringLiteral("SELECT * FROM no_such_table_here")); }), int(ErrNoSuchTable));
    QCOMPARE(numberOf([&] { c.Execute(QStringLiteral("SELEC 1")); }), int(ErrSyntax));
    QString closed = dbtest::mysqlText();
    // Only the port differs from the working text, so the failure comes from reaching the server
    // and not from the login.
    closed.replace(QStringLiteral("PORT=") + mdrtest::peerEnv("MDR_PEER_MYSQL_PORT"),
                   QStringLiteral("PORT=") + mdrtest::peerEnv("MDR_PEER_CLOSED_PORT"));
    Connection d;
    QCOMPARE(numberOf([&] { d.Open(closed, 3); }), int(ErrServerNotFound));
  }
};

MDR_TEST(tst_AdoErrors)
#include "tst_AdoErrors.moc"
