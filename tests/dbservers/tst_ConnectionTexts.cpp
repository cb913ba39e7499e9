// The SQL Server and MySQL connection texts and the SQL Server statements,
// as text: no SQL Server can run on the test machine.
#include "dbservers/MySQLText.h"
#include "dbservers/SQLServerConnection.h"
#include "dbservers/clsMySQLDatabase.h"
#include "mdrtest.h"

#include <QtTest>

// Compares connection texts and SQL fragments as plain strings, so no server or driver is opened.
// Each method ending in _data fills a table, and Qt Test runs the method of the same name without
// that ending once per row. The SQL Server rows hold inputs and the test calls the builder, while
// the MySQL text rows call the builder as the table is filled, leaving the test only the
// comparison. The match is exact, so item order and quoting are fixed too.
class tst_ConnectionTexts : public QObject {
  Q_OBJECT
private slots:
  void sqlServer_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("dsn");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("expected");
    const QString head = QStringLiteral("DRIVER=SQL Server;DATABASE=master;APP=Microsoft Open Database Connectivity;");
    // Type 0 is the Windows login: no user or password item is written, only Trusted_Connection.
    QTest::newRow("windows") << 0 << "SHOP\\SQLEXPRESS" << "" << "" << ""
                             << head + "SERVER=SHOP\\SQLEXPRESS;Trusted_Connection=Yes";
    QTest::newRow("sql") << 1 << "db1" << "" << "sa" << "pw" << head + "SERVER=db1;User ID=sa;Password=pw";
    // Type 2 goes through a data source, so the driver, server and APP items are gone and the
    // login is spelled UID and PWD.
    QTest::newRow("dsn") << 2 << "" << "Shop" << "u" << "p" << "DSN=Shop;DATABASE=master;UID=u;PWD=p";
    // Typed values cannot add items to the text.
    QTest::newRow("quoted password") << 1 << "db1" << "" << "sa" << "x;DATABASE=other"
                                     << head + "SERVER=db1;User ID=sa;Password={x;DATABASE=other}";
    // Inside a braced value a closing brace is doubled, so a}b becomes {a}}b}. An empty password
    // still leaves its PWD= item.
    QTest::newRow("brace in user") << 2 << "" << "Shop" << "a}b" << "" << "DSN=Shop;DATABASE=master;UID={a}}b};PWD=";
  }
  void sqlServer() {
    QFETCH(int, type);
    QFETCH(QString, server);
    QFETCH(QString, dsn);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, expected);
    QCOMPARE(sqlserver::loginConnectionText(type, server, dsn, user, password), expected);
  }

  void sqlServerStatements() {
    QCOMPARE(sqlserver::dateFormatStatement(), QStringLiteral("SET DATEFORMAT mdy"));
  }

  void mySql_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("server") << mysqltext::sqlAuthenticationText("MariaDB Unicode", "information_schema", "db1", "u", "p")
                            << "DRIVER=MariaDB Unicode;DATABASE=information_schema;SERVER=db1;USER=u;Password=p;OPTION=3";
    QTest::newRow("server with port")
        << mysqltext::sqlAuthenticationText("MySQL ODBC 8.0 Driver", "MDR_Main", "127.0.0.1:3307", "u", "")
        << "DRIVER=MySQL ODBC 8.0 Driver;DATABASE=MDR_Main;SERVER=127.0.0.1;PORT=3307;USER=u;Password=;OPTION=3";
    // Only the closing brace is doubled before the outer braces go on, so {p} becomes {{p}}}.
    QTest::newRow("quoted") << mysqltext::sqlAuthenticationText("D", "db", "h", "u;x=1", "{p}")
                            << "DRIVER=D;DATABASE=db;SERVER=h;USER={u;x=1};Password={{p}}};OPTION=3";
    QTest::newRow("dsn 3.51") << mysqltext::dataSourceText("Shop", "MDR_Main", 3) << "DSN=Shop;DATABASE=MDR_Main;OPTION=3";
    QTest::newRow("dsn 5.1") << mysqltext::dataSourceText("Shop", "MDR_Main", 67) << "DSN=Shop;DATABASE=MDR_Main;OPTION=67";
  }
  void mySql() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(text, expected);
  }

  void mySqlConversions_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("expected");
    QTest::newRow("boolean") << "tinyint(2)" << "IF(`f___`<>0,1,0)";
    QTest::newRow("date") << "datetime" << "CAST(`f___` AS datetime)";
    QTest::newRow("memo") << "text" << "CAST(`f___` AS char)";
    // The declared length is taken from the type, so a value of 25 characters is cut to 20.
    QTest::newRow("text") << "varchar(20)" << "LEFT(CAST(`f___` AS char),20)";
    QTest::newRow("integer") << "smallint" << "CAST(`f___` AS signed)";
    QTest::newRow("byte") << "tinyint UNSIGNED" << "CAST(`f___` AS unsigned)";
    QTest::newRow("currency") << "numeric(10,2)" << "CAST(`f___` AS decimal(10,2))";
    QTest::newRow("single") << "real" << "CAST(`f___` AS double)";
  }
  void mySqlConversions() {
    QFETCH(QString, type);
    QFETCH(QString, expected);
    QCOMPARE(clsMySQLDatabase::conversionExpression(QStringLiteral("f___"), type), expected);
  }

  void mySqlLiterals() {
    // The escaped text comes back without surrounding quotes, which the caller has to add; name()
    // below does add its backticks.
    QCOMPARE(mysqltext::literal(QStringLiteral("O'B\\r\"\t")), QStringLiteral("O\\'B\\\\r\\\"\\t"));
    QCOMPARE(mysqltext::name(QStringLiteral("a`b")), QStringLiteral("`a``b`"));
  }
};

MDR_TEST(tst_ConnectionTexts)
#include "tst_ConnectionTexts.moc"
