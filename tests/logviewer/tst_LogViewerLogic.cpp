/*
 * Checks the SQL, texts and colours that LogViewerLogic produces for the log viewer. The first
 * tests compare results with fixed expectations and need no database; the later ones run the
 * generated filter and delete statements on real shops made by the LogDb.h helpers. Format 1
 * stands for Access, 2 for SQL Server and 3 for MySQL throughout. Each database test makes its own
 * shop, so the tests do not depend on their order.
 */
#include "LogDb.h"
#include "logviewer/LogViewerLogic.h"
#include "mdrtest.h"

#include <QDir>
#include <QtTest>

using logviewer::LogFilter;
using logviewer::LogViewerLogic;

class tst_LogViewerLogic : public QObject {
  Q_OBJECT
private slots:
  // Process -1 and type index 0 set no condition. The type index is one above the stored
  // LogErrType, because 0 is taken by "any": index 1 looks for type 0, index 4 for type 3.
  void countQuery_data() {
    QTest::addColumn<int>("process");
    QTest::addColumn<int>("typeIndex");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("sql");
    QTest::newRow("nothing") << -1 << 0 << QString() << 1
                             << "SELECT COUNT(*) AS Total FROM VavarazoRozezuvLog ";
    // The text is trimmed before it is judged empty; otherwise this row would search for three
    // spaces.
    QTest::newRow("only spaces") << -1 << 0 << "   " << 3 << "SELECT COUNT(*) AS Total FROM VavarazoRozezuvLog ";
    QTest::newRow("system and type") << 0 << 1 << QString() << 1
                                     << "SELECT COUNT(*) AS Total FROM VavarazoRozezuvLog WHERE (LogIUQID=0) "
                                        "AND (LogErrType=0) ";
    QTest::newRow("sql server hint") << 7 << 4 << QString() << 2
                                     << "SELECT COUNT(*) AS Total FROM VavarazoRozezuvLog  (NOLOCK) WHERE "
                                        "(LogIUQID=7) AND (LogErrType=3) ";
    // Outer spaces go, and the apostrophe must not end the literal: Access gets it joined in as
    // CHR(39), MySQL gets it with a backslash.
    QTest::newRow("apostrophe access") << -1 << 0 << " O'Brien " << 1
                                       << "SELECT COUNT(*) AS Total FROM VavarazoRozezuvLog WHERE (LogMessage "
                                          "LIKE '%O'+CHR(39)+'Brien%') ";
    QTest::newRow("apostrophe mysql") << -1 << 0 << "it's" << 3
                                      << "SELECT COUNT(*) AS Total FROM VavarazoRozezuvLog WHERE (LogMessage "
                                         "LIKE '%it\\'s%') ";
  }
  void countQuery() {
    QFETCH(int, process);
    QFETCH(int, typeIndex);
    QFETCH(QString, text);
    QFETCH(int, format);
    QFETCH(QString, sql);
    // The comparison is exact, so the space at the end counts too: browseSql puts ORDER BY
    // straight after the same kind of WHERE clause.
    QCOMPARE(LogViewerLogic::countSql(LogFilter{process, typeIndex, text}, format), sql);
  }

  // 5000 is the most rows the viewer loads. At 5000 the plain query is enough; from 5001 an inner
  // query picks the 5000 newest by LogKey DESC and an outer one puts them in the wanted order.
  void browseQueryLimit_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("sql");
    // CHOOSE counts from 1, hence LogErrType+1: type 0 gives the empty text and type 3 "Critical
    // Error". The MySQL form below compares the type directly.
    const QString access = "SELECT LogKey,LogErrType,LogDetails,LogIUQID AS [Process ID],LogDateTime,"
                           "CHOOSE(LogErrType+1,'','Warning','Data Error','Critical Error') AS Type,"
                           "LogErrNo AS [Err No],LogMessage AS Message FROM VavarazoRozezuvLog WHERE (LogIUQID=3) ";
    const QString accessTop = "SELECT TOP 5000 LogKey,LogErrType,LogDetails,LogIUQID AS [Process ID],LogDateTime,"
                              "CHOOSE(LogErrType+1,'','Warning','Data Error','Critical Error') AS Type,"
                              "LogErrNo AS [Err No],LogMessage AS Message FROM VavarazoRozezuvLog WHERE (LogIUQID=3) ";
    const QString mysql = "SELECT LogKey,LogErrType,LogDetails,LogIUQID AS `Process ID`,LogDateTime,"
                          "CASE LogErrType WHEN 0 THEN '' WHEN 1 THEN 'Warning' WHEN 2 THEN 'Data Error' WHEN 3 "
                          "THEN 'Critical Error' END AS Type,LogErrNo AS `Err No`,LogMessage AS Message FROM "
                          "VavarazoRozezuvLog WHERE (LogIUQID=3) ";
    QTest::newRow("access 5000") << 1 << 5000 << access + "ORDER BY LogKey DESC";
    QTest::newRow("access 5001") << 1 << 5001
                                 << "SELECT * FROM (" + accessTop + "ORDER BY LogKey DESC) AS X ORDER BY LogKey DESC";
    QTest::newRow("mysql 5000") << 3 << 5000 << mysql + "ORDER BY LogKey DESC";
    // MySQL has no TOP, so the limit stands at the end of the inner query, after its ORDER BY.
    QTest::newRow("mysql 5001") << 3 << 5001
                                << "SELECT * FROM (" + mysql + "ORDER BY LogKey DESC LIMIT 5000) AS X ORDER BY LogKey DESC";
  }
  void browseQueryLimit() {
    QFETCH(int, format);
    QFETCH(int, count);
    QFETCH(QString, sql);
    QCOMPARE(LogViewerLogic::browseSql(LogFilter{3, 0, QString()}, "LogKey DESC", count, format), sql);
  }

  void sqlServerTopGoesAfterSelect() {
    // The wanted order is ascending, yet the inner query must still sort descending. With the
    // wanted order inside, TOP 5000 of 9000 rows would keep the oldest entries.
    const QString sql = LogViewerLogic::browseSql(LogFilter{}, "LogKey", 9000, 2);
    QVERIFY(sql.startsWith("SELECT * FROM (SELECT TOP 5000 LogKey,"));
    QVERIFY(sql.contains("FROM VavarazoRozezuvLog  (NOLOCK) ORDER BY LogKey DESC) AS X ORDER BY LogKey"));
    QVERIFY(sql.endsWith(") AS X ORDER BY LogKey"));
  }

  // A stored sort order is never copied into the SQL text.
  void storedSortOrder_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("accepted");
    QTest::newRow("ascending") << "LogKey" << "LogKey";
    QTest::newRow("descending") << "LogKey DESC" << "LogKey DESC";
    QTest::newRow("empty") << "" << "LogKey";
    QTest::newRow("other column") << "LogMessage" << "LogKey";
    QTest::newRow("injected") << "LogKey; DELETE FROM Users" << "LogKey";
    QTest::newRow("subquery") << "LogKey DESC,(SELECT 1)" << "LogKey";
    // Only the two exact spellings are accepted; a different case also falls back to ascending.
    QTest::newRow("lower case") << "logkey desc" << "LogKey";
  }
  void storedSortOrder() {
    QFETCH(QString, stored);
    QFETCH(QString, accepted);
    QCOMPARE(LogViewerLogic::acceptedSortOrder(stored), accepted);
    // The raw stored text is passed here, so browseSql has to do its own check. A count of 10
    // stays under the limit, which leaves ORDER BY as the end of the statement.
    const QString sql = LogViewerLogic::browseSql(LogFilter{}, stored, 10, 1);
    QVERIFY(sql.endsWith("ORDER BY " + accepted));
    QCOMPARE(LogViewerLogic::toggledSortOrder(LogViewerLogic::toggledSortOrder(accepted)), accepted);
  }

  // The export's first folder: the desktop where it exists, else home.
  void defaultExportFolder_data() {
    QTest::addColumn<QString>("desktop");
    QTest::addColumn<QString>("expected");
    // The temp folder serves as a desktop that exists. "<home>" in the expected column is a marker
    // that the test replaces with its own home path.
    const QString home = QDir::tempPath();
    QTest::newRow("desktop there") << home << home;
    QTest::newRow("no desktop folder") << home + "/no-such-desktop" << "<home>";
    QTest::newRow("no desktop named") << QString() << "<home>";
  }
  void defaultExportFolder() {
    QFETCH(QString, desktop);
    QFETCH(QString, expected);
    const QString home = QStringLiteral("/home/shop");
    QCOMPARE(LogViewerLogic::defaultExportFolder(desktop, home),
             expected == QLatin1String("<home>") ? home : expected);
  }

  void totalLabel_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("red");
    QTest::newRow("0") << 0 << "0 Log Entries" << false;
    QTest::newRow("12") << 12 << "12 Log Entries" << false;
    QTest::newRow("5000") << 5000 << "5000 Log Entries" << false;
    // The first count above the limit: the label then names both the rows shown and the total, and
    // turns red.
    QTest::newRow("5001") << 5001 << "5000 of 5001 Log Entries" << true;
  }
  void totalLabel() {
    QFETCH(int, count);
    QFETCH(QString, text);
    QFETCH(bool, red);
    QCOMPARE(LogViewerLogic::totalLabelText(count), text);
    // The colour is optional, and no value means the normal look. It may be read only when red is
    // expected, after the check that it is there.
    const auto colour = LogViewerLogic::totalLabelColor(count);
    QCOMPARE(colour.has_value(), red);
    if (red) {
      QCOMPARE(*colour, QColor(255, 128, 128));
    }
  }

  void typeTextsAndColours() {
    QCOMPARE(LogViewerLogic::typeText(0), QString());
    QCOMPARE(LogViewerLogic::typeText(2), QStringLiteral("Data Error"));
    QVERIFY(!LogViewerLogic::typeColor(0));
    QCOMPARE(*LogViewerLogic::typeColor(1), QColor(255, 255, 128));
    QCOMPARE(*LogViewerLogic::typeColor(2), QColor(255, 192, 128));
    QCOMPARE(*LogViewerLogic::typeColor(3), QColor(255, 128, 128));
    // The process number is padded to three digits.
    QCOMPARE(LogViewerLogic::processItemText("Import Orders", 7), QStringLiteral("Import Orders (007)"));
  }

  // The version matters only for SQL Server: DELETE TOP (n) is not available in version 8, so the
  // batch is picked by a subquery and joined on LogKey. Access deletes everything in one
  // statement, without a limit.
  void deleteStatements_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("sql");
    QTest::newRow("access") << 1 << 0 << "DELETE FROM VavarazoRozezuvLog WHERE LogIUQID=12";
    QTest::newRow("sql server 8") << 2 << 8
                                  << "DELETE VavarazoRozezuvLog FROM (SELECT TOP 5000 * FROM VavarazoRozezuvLog "
                                     "WHERE LogIUQID=12) AS X WHERE VavarazoRozezuvLog.LogKey=X.LogKey";
    QTest::newRow("sql server 10") << 2 << 10 << "DELETE TOP (5000) FROM VavarazoRozezuvLog WHERE LogIUQID=12";
    QTest::newRow("mysql") << 3 << 0 << "DELETE FROM VavarazoRozezuvLog WHERE LogIUQID=12 LIMIT 5000";
  }
  void deleteStatements() {
    QFETCH(int, format);
    QFETCH(int, version);
    QFETCH(QString, sql);
    QCOMPARE(LogViewerLogic::deleteSql(12, format, version), sql);
  }

  // The filter queries run on each back end and find what they should.
  void filtersOnDatabase_data() {
    QTest::addColumn<QString>("backend");
    QTest::newRow("access") << "access";
    QTest::newRow("mysql") << "mysql";
  }
  void filtersOnDatabase() {
    QFETCH(QString, backend);
    QString dbName;
    ado::Connection c;
    // Only the MariaDB row can be skipped; the Access row needs no server.
    if (backend == "mysql") {
      if (!lvtest::haveMySql()) {
        QSKIP("MariaDB peer not running (MDR_PEER_MYSQL_* not set)");
      }
      c = lvtest::newMySqlShop(&dbName);
    } else {
      c = lvtest::newAccessShop();
    }
    // Six rows in all: two of process 0, then four of process 4, three of them warnings and one
    // critical. The counts below follow from this.
    lvtest::addLogRows(c, 0, 2, 0, "Started");
    lvtest::addLogRows(c, 4, 3, 1, "Customer O'Brien not found");
    lvtest::addLogRows(c, 4, 1, 3, "Mail server down");
    const int f = c.Format();
    auto count = [&](const LogFilter &filter) { return lvtest::countOf(c, LogViewerLogic::countSql(filter, f)); };
    QCOMPARE(count(LogFilter{}), 6);
    QCOMPARE(count(LogFilter{0, 0, {}}), 2);
    // Type index 2 means LogErrType 1, so the critical row of process 4 is left out.
    QCOMPARE(count(LogFilter{4, 2, {}}), 3);
    QCOMPARE(count(LogFilter{-1, 0, "  "}), 6);
    QCOMPARE(count(LogFilter{-1, 0, " O'Brien "}), 3);
    QCOMPARE(count(LogFilter{-1, 0, "server down"}), 1);
    QCOMPARE(count(LogFilter{-1, 0, "nothing like this"}), 0);
    ado::Recordset rs = c.OpenReadOnly(LogViewerLogic::browseSql(LogFilter{4, 0, {}}, "LogKey DESC", 4, f));
    QCOMPARE(rs.RecordCount(), 4);
    // Descending order puts the row added last first: type 3, with error number 300.
    QCOMPARE(rt::CStr(rs.value("Type")), QStringLiteral("Critical Error"));
    QCOMPARE(rt::CLng(rs.value("Err No")), 300);
    // The newest-rows form of the query runs too.
    rs = c.OpenReadOnly(LogViewerLogic::browseSql(LogFilter{}, "LogKey", 5001, f));
    // The count of 5001 is made up to force the nested form. All six rows still come back, and the
    // outer ascending order puts the oldest first.
    QCOMPARE(rs.RecordCount(), 6);
    QCOMPARE(rt::CStr(rs.value("Message")), QStringLiteral("Started"));
    c.Close();
    // The name stays empty for Access, where there is no server database to drop.
    if (!dbName.isEmpty()) {
      lvtest::dropMySql(dbName);
    }
  }

  // 12000 rows go in batches of 5000, 5000 and 2000. The callback runs after each statement and
  // counts what is left: 7000, 2000, 0. The rows of process 6 must survive.
  void deleteInBatchesOnMySql() {
    if (!lvtest::haveMySql()) {
      QSKIP("MariaDB peer not running (MDR_PEER_MYSQL_* not set)");
    }
    QString dbName;
    ado::Connection c = lvtest::newMySqlShop(&dbName);
    lvtest::addLogRows(c, 5, 12000);
    lvtest::addLogRows(c, 6, 3);
    QList<int> seen;
    int statements = 0;
    const QString left = LogViewerLogic::deleteCountSql(5, 3);
    QVERIFY(LogViewerLogic::deleteProcesses(c, c, {5}, 0, [&] { seen << lvtest::countOf(c, left); }, &statements));
    QCOMPARE(statements, 3);
    QCOMPARE(seen, (QList<int>{7000, 2000, 0}));
    QCOMPARE(lvtest::countOf(c, "SELECT COUNT(*) FROM VavarazoRozezuvLog WHERE LogIUQID=6"), 3);
    c.Close();
    lvtest::dropMySql(dbName);
  }

  // Process 0 has no rows and adds nothing to the statement count, so the 30 rows of process 5
  // account for the single one. An empty callback is allowed, and the two rows of process 9 stay.
  void deleteAtOnceOnAccess() {
    ado::Connection c = lvtest::newAccessShop();
    lvtest::addLogRows(c, 5, 30);
    lvtest::addLogRows(c, 9, 2);
    int statements = 0;
    QVERIFY(LogViewerLogic::deleteProcesses(c, c, {0, 5}, 0, {}, &statements));
    QCOMPARE(statements, 1);
    QCOMPARE(lvtest::countOf(c, "SELECT COUNT(*) FROM VavarazoRozezuvLog"), 2);
  }

  void deleteStopsOnError() {
    ado::Connection c = lvtest::newAccessShop();
    lvtest::addLogRows(c, 5, 2);
    // Without the table the delete cannot work. The failure has to come back as false with an
    // error text, not as an exception, and the statement counter may be null.
    c.Execute("DROP TABLE VavarazoRozezuvLog");
    QString error;
    QVERIFY(!LogViewerLogic::deleteProcesses(c, c, {5}, 0, {}, nullptr, &error));
    QVERIFY(!error.isEmpty());
  }
};

// The moc include has to follow, because the Q_OBJECT class is defined in this source file and not
// in a header.
MDR_TEST(tst_LogViewerLogic)
#include "tst_LogViewerLogic.moc"
