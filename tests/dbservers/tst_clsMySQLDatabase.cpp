// clsMySQLServer and clsMySQLDatabase against the MariaDB test peer.
#include "MariaDbPeer.h"
#include "core/Clock.h"
#include "core/Variant.h"
#include "database/AdoError.h"
#include "dbservers/clsMySQLDatabase.h"
#include "dbservers/clsMySQLServer.h"

#include <QUuid>
#include <QtTest>

// Runs the MySQL server and database classes against a live MariaDB server and reads the outcome
// back with SQL. Most tests open their own connection from the login in peer_, while the data
// source test depends on the ini file written before the tests start. Tables, views and databases
// outlast a connection and a run, so tests drop what they need fresh or create it only if it is
// absent. The field and index methods work on the table chosen with setTableName, which therefore
// has to come first.
class tst_clsMySQLDatabase : public QObject {
  Q_OBJECT

  mariadbpeer::Peer peer_;
  // Holds the temporary odbc.ini, which connectByDataSource reads again after connecting.
  QString folder_;

  // Method 2 connects by server name and login. The settings must be in place before
  // OpenConnection, which uses them. The caller owns the result and should not take an open
  // connection for granted: with a setting missing, OpenConnection can return without an error, as
  // missingCredentialsOpenNothing shows.
  std::unique_ptr<clsMySQLDatabase> openByServer() {
    auto db = std::make_unique<clsMySQLDatabase>();
    db->setConnectionMethod(2);
    db->setServerName(peer_.server());
    db->setUserID(peer_.user);
    db->setPassword(peer_.password);
    db->setDatabaseName(peer_.database);
    db->OpenConnection();
    return db;
  }

  // Gives the type in the server's own spelling, such as "tinyint(2) unsigned", or an empty text
  // when there is no such column. DATABASE() limits the search to the connected database, so a
  // table of the same name elsewhere does not answer.
  QString columnType(clsMySQLDatabase &db, const QString &table, const QString &column) {
    return rt::CStr(db.GetReadOnlyValue(
        QStringLiteral(
            "SELECT column_type FROM information_schema.columns WHERE table_schema=DATABASE() AND "
            "table_name='%1' AND column_name='%2'")
            .arg(table, column),
        QString()));
  }

private slots:
  void initTestCase() {
    peer_ = mariadbpeer::peer();
    if (!peer_.valid()) {
      // A skip in initTestCase skips all tests of the class, so the others need no check of their
      // own.
      QSKIP("MariaDB test peer not running (MDR_PEER_MYSQL_* unset)");
    }
    folder_ = mdrtest::scratchDir();
    // This call also sets ODBCINI for the process, so it has to run before any connection by data
    // source name.
    QVERIFY(!mariadbpeer::writeUserDataSource(folder_, peer_, QStringLiteral("mdrpeer")).isEmpty());
  }

  void pureFacts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("version");
    QTest::newRow("5.0.45") << "5.0.45-log" << 3;
    QTest::newRow("5.1.73") << "5.1.73" << 4;
    QTest::newRow("5.7.44") << "5.7.44" << 7;
    // A version without a code of its own gives 0, as 8.0 does here and MariaDB 10.11 below.
    QTest::newRow("8.0.33") << "8.0.33" << 0;
    QTest::newRow("4.1.22") << "4.1.22" << 2;
    QTest::newRow("MariaDB 10.11") << "10.11.6-MARIADB-0+DEB12U1" << 0;
  }
  void pureFacts() {
    QFETCH(QString, text);
    QFETCH(int, version);
    QCOMPARE(clsMySQLDatabase::serverVersionCode(text), version);
  }

  void hostAndConnector() {
    QCOMPARE(clsMySQLDatabase::hostOSCode(QStringLiteral("Win64")), 1);
    QCOMPARE(clsMySQLDatabase::hostOSCode(QStringLiteral("debian-linux-gnu")), 2);
    QCOMPARE(clsMySQLDatabase::hostOSCode(QStringLiteral("osx10.14")), 0);
    QCOMPARE(clsMySQLDatabase::hostOSCode(QStringLiteral("darwin")), 1);
    QString d;
    QCOMPARE(clsMySQLDatabase::connectorVersionCode(
                 QStringLiteral("C:\\Program Files\\MySQL\\Connector ODBC 5.1\\myodbc5.dll"), &d),
             2);
    QCOMPARE(d, QStringLiteral("5.1"));
    // With both versions in the text the result is 1, not the 2 that 5.1 gives alone.
    QCOMPARE(clsMySQLDatabase::connectorVersionCode(QStringLiteral("3.51 and 5.1"), &d), 1);
    // Without a known version the code is 0 and the description is the whole text passed in, not a
    // version number.
    QCOMPARE(clsMySQLDatabase::connectorVersionCode(QStringLiteral("/usr/lib/libmaodbc.so"), &d),
             0);
    QCOMPARE(d, QStringLiteral("/usr/lib/libmaodbc.so"));
  }

  void connectByServer() {
    // The local clock three minutes behind the server's.
    auto probe = openByServer();
    // The server's own time is the starting point, so the test works even if the clocks of the two
    // machines disagree.
    const double serverNow =
        rt::CDate(probe->GetReadOnlyValue(QStringLiteral("SELECT NOW()"), 0.0));
    // Dates are counted in days of 1440 minutes, so 3.0 / 1440.0 is three minutes.
    auto clock = std::make_shared<rt::FixedClock>(rt::ToQDateTime(serverNow - 3.0 / 1440.0));
    // The fixed clock is needed only while the connection opens, because the offset is measured
    // then. It is removed before the checks, and the offset read later is still 3.
    rt::setClockProvider(clock);
    auto db = openByServer();
    rt::setClockProvider(nullptr);
    QVERIFY(db->IsConnectionOpen());
    // 2 is the code hostOSCode gives for "debian-linux-gnu".
    QCOMPARE(db->ServerHostOS(), 2);
    QVERIFY(db->ServerVersionDescription().contains(QStringLiteral("MARIADB")));
    QCOMPARE(db->ODBCConnectorVersion(), 0);
    QVERIFY(db->DatabaseFolder().endsWith(QLatin1Char('\\')));
    QCOMPARE(db->DBTimeOffsetMinutes(), 3);
    db->CloseConnection();
    QVERIFY(!db->IsConnectionOpen());
    // Closing clears what was learned from the server, such as version and time offset, but keeps
    // the settings, such as the server name.
    QCOMPARE(db->ServerVersionDescription(), QString());
    QCOMPARE(db->DBTimeOffsetMinutes(), 0);
    QCOMPARE(db->ServerName(), peer_.server());
  }

  void connectByDataSource() {
    clsMySQLServer server;
    // Method 3 connects by data source name. No user or password is set, so the login has to come
    // from the entry in odbc.ini.
    server.setConnectionMethod(3);
    server.setDSNName(QStringLiteral("mdrpeer"));
    try {
      server.OpenConnection();
    } catch (const ado::Error &e) {
      // Turns the exception into a test failure that shows the driver's own message.
      QFAIL(qPrintable(e.description()));
    }
    QCOMPARE(server.ServerHostOS(), 2);
    // The library name carries no known version, so the description is the text itself, as for
    // libmaodbc.so in hostAndConnector.
    QVERIFY(server.ODBCConnectorVersionDescription().contains(QStringLiteral("maodbc")));
    QVERIFY(server.DatabaseNameList(QString())
                .split(QLatin1Char('\t'))
                .contains(QStringLiteral("information_schema")));
    server.CloseConnection();
    // The server object leaves the data source's own default database.
    QFile f(folder_ + QStringLiteral("/odbc.ini"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString ini = QString::fromUtf8(f.readAll());
    // The equals sign makes the search look for a value: the entry must still name the peer's
    // database, and information_schema must not have been written into the file.
    QVERIFY2(ini.contains(QStringLiteral("=") + peer_.database) &&
                 !ini.contains(QStringLiteral("information_schema")),
             qPrintable(ini));
  }

  void missingCredentialsOpenNothing() {
    clsMySQLDatabase db;
    db.setConnectionMethod(2);
    db.setServerName(peer_.server());
    db.setDatabaseName(peer_.database);
    // Opening without a user raises no error. The caller sees it only from IsConnectionOpen, or
    // from the exception when a statement is run.
    db.OpenConnection(); // no user
    QVERIFY(!db.IsConnectionOpen());
    QVERIFY_THROWS_EXCEPTION(ado::Error, db.Execute(QStringLiteral("SELECT 1")));
  }

  void databaseList() {
    auto db = openByServer();
    // The databases are not dropped, because tests running at the same time may use the same
    // names.
    db->Execute(QStringLiteral("CREATE DATABASE IF NOT EXISTS `MDR_Main`"));
    db->Execute(QStringLiteral("CREATE DATABASE IF NOT EXISTS `MDR_Branch`"));
    db->Execute(QStringLiteral("CREATE DATABASE IF NOT EXISTS `MDRX`"));
    db->Execute(QStringLiteral("CREATE DATABASE IF NOT EXISTS `O'Brien`"));
    clsMySQLServer server;
    server.setConnectionMethod(2);
    server.setServerName(peer_.server());
    server.setUserID(peer_.user);
    server.setPassword(peer_.password);
    // The list is read through the open connection, so asking before OpenConnection throws.
    QVERIFY_THROWS_EXCEPTION(ado::Error, server.DatabaseNameList(QString()));
    server.OpenConnection();
    // Other tests may create MDR_ databases on the same server at the same time.
    const QStringList mdr =
        server.DatabaseNameList(QStringLiteral("MDR\\_%")).split(QLatin1Char('\t'));
    QVERIFY(mdr.contains(QStringLiteral("MDR_Branch")) && mdr.contains(QStringLiteral("MDR_Main")));
    // In a LIKE pattern a bare underscore matches any one character and would let MDRX through;
    // the backslash in the pattern makes it literal.
    QVERIFY(!mdr.contains(QStringLiteral("MDRX")));
    for (const QString &name : mdr) {
      QVERIFY2(name.startsWith(QStringLiteral("MDR_")), qPrintable(name));
    }
    // The list is sorted by name: MDR_Branch comes first although MDR_Main was created before it.
    QVERIFY(mdr.indexOf(QStringLiteral("MDR_Branch")) < mdr.indexOf(QStringLiteral("MDR_Main")));
    // The quote in the pattern has to be escaped on its way into the statement, or it would end
    // the SQL text after the O.
    QCOMPARE(server.DatabaseNameList(QStringLiteral("O'B%")), QStringLiteral("O'Brien"));
    const QStringList all = server.DatabaseNameList(QString()).split(QLatin1Char('\t'));
    QVERIFY(all.contains(QStringLiteral("information_schema")) &&
            all.contains(QStringLiteral("MDRX")));
    server.CloseConnection();
    QCOMPARE(server.ServerVersion(), 0);
    server.OpenConnection(); // the settings stayed
    QVERIFY(!server.ServerVersionDescription().isEmpty());
  }

  void namedLocks() {
    auto a = openByServer();
    auto b = openByServer();
    // Named locks belong to the whole server, so a random part keeps other runs from holding the
    // same one. The quote in the name checks that the lock statements escape it.
    const QString lock = QStringLiteral("IQ'") + QUuid::createUuid().toString(QUuid::Id128);
    QVERIFY(!b->DoesNamedLockExist(lock));
    a->SetNamedLock(lock);
    QVERIFY(a->DoesNamedLockExist(lock));
    QVERIFY(b->DoesNamedLockExist(lock));
    // The failed attempt returns without an error, so a caller cannot tell from the call itself
    // whether it holds the lock. Had b obtained it, the wait below would time out, since b stays
    // connected.
    b->SetNamedLock(lock); // not obtained: still a's
    a->CloseConnection();
    // The server lets go of the lock once it has seen the disconnection.
    QTRY_VERIFY_WITH_TIMEOUT(!b->DoesNamedLockExist(lock), 10000);
  }

  void transactions() {
    auto db = openByServer();
    db->Execute(QStringLiteral("DROP TABLE IF EXISTS tx"));
    // InnoDB is named because rollback needs an engine with transactions, whatever the server's
    // default is.
    db->Execute(QStringLiteral("CREATE TABLE tx (n int) ENGINE=InnoDB"));
    db->BeginTransaction();
    db->Execute(QStringLiteral("INSERT INTO tx VALUES (1)"));
    // A second begin while one is pending is refused, and the pending work
    // stays pending (not committed).
    QVERIFY_THROWS_EXCEPTION(ado::Error, db->BeginTransaction());
    QVERIFY(db->IsTransactionStarted());
    db->RollbackTransaction();
    // A count of 0 shows that the refused second begin did not commit the first row on the way.
    QCOMPARE(rt::CLng(db->GetReadOnlyValue(QStringLiteral("SELECT COUNT(*) FROM tx"), 0)), 0);
    db->BeginTransaction();
    db->Execute(QStringLiteral("INSERT INTO tx VALUES (2)"));
    db->CommitTransaction();
    db->BeginTransaction();
    db->Execute(QStringLiteral("INSERT INTO tx VALUES (3)"));
    db->CloseConnection(); // pending work is rolled back, not committed
    db = openByServer();
    // Only the committed 2 may be left. A surviving 1 would make the sum 3, and a 3 saved on
    // closing would make it 5.
    QCOMPARE(rt::CLng(db->GetReadOnlyValue(QStringLiteral("SELECT SUM(n) FROM tx"), 0)), 2);
    // A NULL from the server is replaced by the default, so the result is a string.
    QVERIFY(db->GetReadOnlyValue(QStringLiteral("SELECT NULL"), QStringLiteral("dflt")).isString());
    QVERIFY(db->DoRecordsExist(QStringLiteral("SELECT * FROM tx")));
    QCOMPARE(db->ExecuteAndReturnAffectedRecordCount(QStringLiteral("UPDATE tx SET n=n+1")), 1);
    db->Execute(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS ai (id int NOT NULL AUTO_INCREMENT KEY, v int)"));
    db->Execute(QStringLiteral("INSERT INTO ai (v) VALUES (7)"));
    // The table is kept between runs and its counter goes on rising, so the value is only checked
    // to be above 0.
    QVERIFY(rt::CLng(db->LastAutoIncrementValue()) > 0);
    QVERIFY(db->DatabaseSize() > 0);
    // The clone takes over the settings but not the connection; it has to be opened before use.
    auto clone = db->Clone();
    QVERIFY(!clone->IsConnectionOpen());
    QCOMPARE(clone->UserID(), peer_.user);
  }

  void schemaTables() {
    auto db = openByServer();
    db->Execute(QStringLiteral("DROP TABLE IF EXISTS s1"));
    // A table s2 left by an earlier run would make the rename below fail.
    db->Execute(QStringLiteral("DROP TABLE IF EXISTS s2"));
    db->Execute(QStringLiteral("DROP VIEW IF EXISTS v1"));
    db->setTableName(QStringLiteral("s1"));
    QVERIFY(!db->DoesTableExist());
    QCOMPARE(db->FieldList(), QString());
    // The table does not exist yet, so this call creates it with id as its only column. The other
    // fields are then added to it.
    db->CreateAutoIncrementField(QStringLiteral("id"));
    QVERIFY(db->DoesTableExist(QStringLiteral("s1")));
    // The default holds a quote and a backslash, which both need escaping. The empty INSERT below
    // stores the default, and reading it back shows whether it arrived unchanged.
    db->CreateTextField(QStringLiteral("a"), 20, QStringLiteral("it's a \\ test"));
    db->CreateLongField(QStringLiteral("b"), 5);
    // The field list begins with a blank, which callers comparing it must allow for.
    QCOMPARE(db->FieldList(QStringLiteral("s1")), QStringLiteral(" `id`,`a`,`b`"));
    QCOMPARE(db->FieldListWithTableNames(), QStringLiteral(" `s1`.`id`,`s1`.`a`,`s1`.`b`"));
    db->Execute(QStringLiteral("INSERT INTO s1 () VALUES ()"));
    QCOMPARE(rt::CStr(db->GetReadOnlyValue(QStringLiteral("SELECT a FROM s1"), QString())),
             QStringLiteral("it's a \\ test"));
    // A view named like a table is no table.
    db->Execute(QStringLiteral("CREATE VIEW v1 AS SELECT id FROM s1"));
    QVERIFY(!db->DoesTableExist(QStringLiteral("v1")));
    db->setTableName(QStringLiteral("s1"));
    db->RenameTable(QStringLiteral("s2"));
    // Called without a name, this looks for the current table. RenameTable has moved that name on
    // to s2, so DeleteTable below drops s2 as well.
    QVERIFY(db->DoesTableExist());
    db->DeleteTable();
    QVERIFY(!db->DoesTableExist(QStringLiteral("s2")));
  }

  void rebuildKeepsValues() {
    auto db = openByServer();
    db->Execute(QStringLiteral("DROP TABLE IF EXISTS r1"));
    db->Execute(QStringLiteral(
        "CREATE TABLE r1 (k int NOT NULL KEY, f int NULL, t varchar(10) NOT NULL DEFAULT 'x', "
        "d varchar(30) NULL, m int NULL)"));
    // The rows cover what a conversion can meet: ordinary values, NULL, zero, a text that is no
    // date and texts longer than the new size.
    db->Execute(QStringLiteral("INSERT INTO r1 VALUES (1, 5, 'abc', '2024-03-01 10:00:00', 12), "
                               "(2, NULL, 'de', 'not a date', NULL), (3, 0, 'fgh', NULL, 0)"));
    db->setTableName(QStringLiteral("r1"));
    // 5 becomes 1 and 0 stays 0, while the NULL in row 2 takes the default true, which gives
    // 1,1,0.
    db->CreateBooleanField(QStringLiteral("f"), true);
    QCOMPARE(columnType(*db, QStringLiteral("r1"), QStringLiteral("f")),
             QStringLiteral("tinyint(2) unsigned"));
    QCOMPARE(rt::CStr(db->GetReadOnlyValue(
                 QStringLiteral("SELECT GROUP_CONCAT(f ORDER BY k) FROM r1"), QString())),
             QStringLiteral("1,1,0"));
    db->CreateDateField(QStringLiteral("d"));
    // COUNT skips NULL. The text that is no date has become NULL instead of stopping the
    // conversion, so only row 1 is counted.
    QCOMPARE(rt::CLng(db->GetReadOnlyValue(QStringLiteral("SELECT COUNT(d) FROM r1"), 0)), 1);
    // Currency is scaled by 10000, so 15000 is 1.50. It replaces the NULL in row 2, while the 0 in
    // row 3 is a real value and stays.
    db->CreateCurrencyField(QStringLiteral("m"), rt::Currency::fromScaled(15000));
    QCOMPARE(rt::CStr(db->GetReadOnlyValue(
                 QStringLiteral("SELECT GROUP_CONCAT(m ORDER BY k) FROM r1"), QString())),
             QStringLiteral("12.00,1.50,0.00"));
    // Values are cut to the new length instead of being refused: abc becomes ab and fgh becomes
    // fg.
    db->ResizeTextField(QStringLiteral("t"), 2, QStringLiteral("y"));
    QCOMPARE(rt::CStr(db->GetReadOnlyValue(
                 QStringLiteral("SELECT GROUP_CONCAT(t ORDER BY k) FROM r1"), QString())),
             QStringLiteral("ab,de,fg"));
    db->CreateMemoField(QStringLiteral("t"));
    QCOMPARE(columnType(*db, QStringLiteral("r1"), QStringLiteral("t")), QStringLiteral("text"));
    // The helper column used in a rebuild has ___ in its name, as in f___, and none may be left
    // behind.
    QVERIFY(!db->FieldList().contains(QStringLiteral("___")));
    // Resizing a field that does not exist does nothing; it neither throws nor creates the field.
    db->ResizeTextField(QStringLiteral("nothere"), 5, QString());
    QVERIFY(!db->DoesFieldExist(QStringLiteral("nothere")));
  }

  void failedRebuildPutsColumnBack() {
    auto db = openByServer();
    db->Execute(QStringLiteral("DROP TABLE IF EXISTS r2"));
    db->Execute(QStringLiteral("CREATE TABLE r2 (k int NOT NULL KEY, v int NULL)"));
    db->Execute(QStringLiteral("INSERT INTO r2 VALUES (1, 300), (2, 7)"));
    db->setTableName(QStringLiteral("r2"));
    // 300 does not fit a byte: the copy fails on a strict server.
    QVERIFY_THROWS_EXCEPTION(ado::Error, db->CreateByteField(QStringLiteral("v"), 0));
    // Both columns are back under their own names and in their old order, with no helper column
    // left over.
    QCOMPARE(db->FieldList(), QStringLiteral(" `k`,`v`"));
    QCOMPARE(columnType(*db, QStringLiteral("r2"), QStringLiteral("v")), QStringLiteral("int(11)"));
    // 300 + 7 = 307, so the value that did not fit is intact as well.
    QCOMPARE(rt::CLng(db->GetReadOnlyValue(QStringLiteral("SELECT SUM(v) FROM r2"), 0)), 307);
    // A type without a text is refused by the server, and nothing is lost.
    QVERIFY_THROWS_EXCEPTION(ado::Error, db->CreateNumberField(QStringLiteral("v"), 5, 0));
    QCOMPARE(db->FieldList(), QStringLiteral(" `k`,`v`"));
  }

  void renameField() {
    auto db = openByServer();
    db->Execute(QStringLiteral("DROP TABLE IF EXISTS r3"));
    db->Execute(QStringLiteral(
        "CREATE TABLE r3 (id int NOT NULL AUTO_INCREMENT KEY, a varchar(20) NOT NULL DEFAULT "
        "'x', n int NULL)"));
    db->Execute(QStringLiteral("INSERT INTO r3 (a, n) VALUES ('v1', 4)"));
    db->setTableName(QStringLiteral("r3"));
    db->RenameField(QStringLiteral("a"), QStringLiteral("b"));
    db->RenameField(QStringLiteral("n"), QStringLiteral("n2")); // no default: none added
    db->RenameField(QStringLiteral("id"),
                    QStringLiteral("id2")); // primary key and auto-increment kept
    // Renaming a field that does not exist is passed over without an error.
    db->RenameField(QStringLiteral("missing"), QStringLiteral("z"));
    QCOMPARE(db->FieldList(), QStringLiteral(" `id2`,`b`,`n2`"));
    // SHOW FIELDS gives one row per column in table order, so the first row is id2 and MoveNext
    // leads to b. The rename must carry over the type, NOT NULL and the default.
    ado::Recordset rs = db->OpenReadOnlyRecordset(QStringLiteral("SHOW FIELDS FROM r3"));
    QCOMPARE(rt::CStr(rs.value(QStringLiteral("Key"))), QStringLiteral("PRI"));
    QVERIFY(rt::CStr(rs.value(QStringLiteral("Extra"))).contains(QStringLiteral("auto_increment")));
    rs.MoveNext();
    QCOMPARE(rt::CStr(rs.value(QStringLiteral("Type"))), QStringLiteral("varchar(20)"));
    QCOMPARE(rt::CStr(rs.value(QStringLiteral("Null"))), QStringLiteral("NO"));
    // Looking for x alone accepts a default reported with or without quotes.
    QVERIFY(rt::CStr(rs.value(QStringLiteral("Default"))).contains(QLatin1Char('x')));
    QCOMPARE(rt::CStr(db->GetReadOnlyValue(QStringLiteral("SELECT b FROM r3"), QString())),
             QStringLiteral("v1"));
  }

  void indexes() {
    auto db = openByServer();
    db->Execute(QStringLiteral("DROP TABLE IF EXISTS i1"));
    // One column is called ix like the index, for the case below where no column is named.
    db->Execute(QStringLiteral("CREATE TABLE i1 (ix int, DateIn datetime, a int, b int)"));
    db->setTableName(QStringLiteral("i1"));
    // The leading minus is not part of the column name: the index ends up on DateIn.
    db->CreateIndex(QStringLiteral("ix"), QStringLiteral("-DateIn"), QString(), QString(), false);
    ado::Recordset rs =
        db->OpenReadOnlyRecordset(QStringLiteral("SHOW INDEX FROM i1 WHERE Key_name='ix'"));
    QCOMPARE(rs.RecordCount(), 1);
    QCOMPARE(rt::CStr(rs.value(QStringLiteral("Column_name"))), QStringLiteral("DateIn"));
    // With no column given, the index name serves as the column name. An index that already has
    // this name is dropped first, so the call can be repeated.
    db->CreateIndex(QStringLiteral("ix"), QString(), QString(), QString(),
                    true); // replaced, on column ix
    rs = db->OpenReadOnlyRecordset(QStringLiteral("SHOW INDEX FROM i1 WHERE Key_name='ix'"));
    QCOMPARE(rt::CStr(rs.value(QStringLiteral("Column_name"))), QStringLiteral("ix"));
    // Non_unique is 0 for a unique index, which the last argument asked for.
    QCOMPARE(rt::CLng(rs.value(QStringLiteral("Non_unique"))), 0);
    // SHOW INDEX lists this index in two rows, one for each column, so a loop over the rows meets
    // its name twice.
    db->CreateIndex(QStringLiteral("ab"), QStringLiteral("a"), QStringLiteral("b"), QString(),
                    false);
    QVERIFY(db->DoesIndexExist(QStringLiteral("ab")));
    // The two-column index is dropped once.
    db->DeleteAllIndexes();
    QVERIFY(!db->DoRecordsExist(QStringLiteral("SHOW INDEX FROM i1")));
    // The index is already gone here, and deleting it again must not throw.
    db->DeleteIndex(QStringLiteral("ab"));
  }

  void views() {
    auto db = openByServer();
    db->Execute(QStringLiteral("DROP VIEW IF EXISTS v2"));
    db->Execute(QStringLiteral("CREATE TABLE IF NOT EXISTS vt (a int)"));
    db->CreateView(QStringLiteral("v2"), QStringLiteral("SELECT a FROM vt"));
    // The server stores a view in its own rewritten form, so the text is read back from it instead
    // of reusing the SELECT passed in.
    const QString stored = rt::CStr(db->GetReadOnlyValue(
        QStringLiteral(
            "SELECT view_definition FROM information_schema.views WHERE table_name='v2'"),
        QString()));
    db->Execute(QStringLiteral("CREATE TABLE IF NOT EXISTS vmark (x int)"));
    // The same definition in other case and blanks changes nothing (the
    // view would otherwise be re-created over the dropped column below).
    db->CreateView(QStringLiteral("v2"),
                   QStringLiteral("  ") + stored.toLower() + QStringLiteral(" "));
    // A definition that really differs replaces the existing view, with no need to delete it
    // first.
    db->CreateView(QStringLiteral("v2"), QStringLiteral("SELECT a, a AS b FROM vt"));
    // The statement fails unless the view now has column b. The UNION supplies a row, because vt
    // may be empty and the check needs at least one record.
    QVERIFY(db->DoRecordsExist(QStringLiteral("SELECT b FROM v2 UNION SELECT 1")));
    db->DeleteView(QStringLiteral("v2"));
    QVERIFY(!db->DoRecordsExist(
        QStringLiteral("SELECT 1 FROM information_schema.views WHERE table_name='v2'")));
  }
};

MDR_TEST(tst_clsMySQLDatabase)
#include "tst_clsMySQLDatabase.moc"
