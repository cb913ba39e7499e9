/*
 * Exports a report fixture to PDF against a live MySQL-compatible server and checks the text that
 * comes out, then repeats the export with a bad password and checks the error. The setup slot
 * fills the connection fields, then builds a scratch database that the cleanup slot drops again.
 * Both tests open their own report and point its tables at that database, so neither depends on
 * the other having run, but both need the setup to have succeeded.
 */
#include "ReportTestSupport.h"
#include "core/RegionalProvider.h"
#include "mdrtest.h"
#include "platform/reportengine/Report.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

using namespace reportengine;
using namespace reporttest;

// A report read from a MySQL shop database through ODBC, connected the way a
// scheduled report on MySQL is: one "Connection URL" property per table.
class tst_ReportServer : public QObject {
  Q_OBJECT
  rt::ScopedRegionalProvider regional_{QStringLiteral("en-US")};
  QTemporaryDir dir_;
  // Filled in initTestCase and read by the later slots. An empty port_ also tells cleanupTestCase
  // that nothing was created.
  QString host_, port_, user_, password_, driver_;
  const QString database_ = QStringLiteral("mdrtest_reportengine");

  // Logs the statement with the driver's error because QVERIFY at the call site would print only
  // the expression that was false.
  bool exec(QSqlDatabase &db, const QString &sql) {
    QSqlQuery q(db);
    if (!q.exec(sql)) {
      qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
      return false;
    }
    return true;
  }

private slots:
  void initTestCase() {
    host_ = mdrtest::peerEnv("MDR_PEER_MYSQL_HOST");
    port_ = mdrtest::peerEnv("MDR_PEER_MYSQL_PORT");
    user_ = mdrtest::peerEnv("MDR_PEER_MYSQL_USER");
    password_ = mdrtest::peerEnv("MDR_PEER_MYSQL_PASSWORD");
    driver_ = mdrtest::peerEnv("MDR_PEER_MYSQL_ODBC_DRIVER");
    // A skip here skips the test slots too, but Qt Test still calls cleanupTestCase, which is why
    // that slot checks port_ itself.
    if (port_.isEmpty() || driver_.isEmpty()) {
      QSKIP("the MariaDB test peer is not running (scripts/test starts it)");
    }
    QVERIFY(dir_.isValid());
    {
      // The inner scope destroys the handle before removeDatabase runs; Qt warns about a
      // connection still in use otherwise.
      QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QStringLiteral("setup"));
      // Logs in to mdrtest because the scratch database is dropped and recreated over this same
      // connection.
      db.setDatabaseName(
          QStringLiteral("DRIVER={%1};SERVER=%2;PORT=%3;DATABASE=mdrtest;UID=%4;PWD=%5")
              .arg(driver_, host_, port_, user_, password_));
      QVERIFY2(db.open(), qPrintable(db.lastError().text()));
      // Clears what an interrupted earlier run may have left, so CREATE DATABASE does not fail on
      // an existing name.
      QVERIFY(exec(db, QStringLiteral("DROP DATABASE IF EXISTS ") + database_));
      QVERIFY(exec(db, QStringLiteral("CREATE DATABASE ") + database_ +
                           QStringLiteral(" CHARACTER SET utf8mb4")));
      // The unqualified table names below resolve to the scratch database only after this.
      QVERIFY(exec(db, QStringLiteral("USE ") + database_));
      QVERIFY(exec(db, QStringLiteral("CREATE TABLE RepairOrders(RONo INT, ROCustKey INT, "
                                      "RODescription VARCHAR(200), ROStatus VARCHAR(20))")));
      QVERIFY(
          exec(db, QStringLiteral("CREATE TABLE Customers(CustKey INT, CustName VARCHAR(50))")));
      QVERIFY(exec(db, QStringLiteral("CREATE TABLE Company(CoAddress VARCHAR(50))")));
      // The doubled quote is SQL escaping, so the stored name is Zoë's Bikes. Acme has the higher
      // key but sorts first by name.
      QVERIFY(
          exec(db, QStringLiteral("INSERT INTO Customers VALUES(1, 'Zoë''s Bikes'), (2, 'Acme')")));
      QVERIFY(exec(db, QStringLiteral("INSERT INTO Company VALUES('9 Server Road')")));
      // Order 201 has a NULL status, to exercise the report's handling of a missing value.
      QVERIFY(exec(db, QStringLiteral("INSERT INTO RepairOrders VALUES(201, 1, 'Wheel', NULL), "
                                      "(202, 2, 'Brakes', 'Open')")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("setup"));
  }

  void cleanupTestCase() {
    if (port_.isEmpty()) {
      return;
    }
    {
      QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QStringLiteral("drop"));
      db.setDatabaseName(
          QStringLiteral("DRIVER={%1};SERVER=%2;PORT=%3;DATABASE=mdrtest;UID=%4;PWD=%5")
              .arg(driver_, host_, port_, user_, password_));
      // Failure to connect or drop is tolerated here: it does not fail the run, and the next setup
      // drops the database anyway.
      if (db.open()) {
        exec(db, QStringLiteral("DROP DATABASE IF EXISTS ") + database_);
      }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("drop"));
  }

  void rendersFromMySqlByConnectionUrl() {
    Application app;
    auto report = app.OpenReport(fixture(QStringLiteral("RepairOrdersByCustomer.rpt")), 1);
    // The test server listens on its own port, which the URL carries as one more key.
    const QString url = QStringLiteral("PROVIDER=MSDASQL;DRIVER=") + driver_ +
                        QStringLiteral(";DATABASE=") + database_ + QStringLiteral(";SERVER=") +
                        host_ + QStringLiteral(";USER ID=") + user_ + QStringLiteral(";PASSWORD=") +
                        password_ + QStringLiteral(";OPTION=2;PORT=") + port_;
    for (const auto &table : report->Database().Tables()) {
      // Emptying the properties first leaves the URL as the only one set on the table.
      table->ConnectionProperties().DeleteAll();
      table->ConnectionProperties().Add(QStringLiteral("Connection URL"), url);
    }
    // Both inserted orders, 201 and 202, satisfy this, so both customers stay in the output.
    report->SetRecordSelectionFormula(QStringLiteral("{RepairOrders.RONo} >= 201"));
    const QString pdf = dir_.filePath(QStringLiteral("server.pdf"));
    try {
      report->ExportToPdf(pdf);
    } catch (const ReportError &e) {
      QFAIL(qPrintable(e.description()));
    }
    const QString text = pdfText(pdf);
    // The number is not CustKey: Acme has key 2 yet is expected as Customer 1, and Zoë's Bikes has
    // key 1 yet is expected as Customer 2.
    QVERIFY2(text.contains(QStringLiteral("Customer 1: Acme")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Customer 2: Zoë's Bikes")));
    QVERIFY(text.contains(QLatin1String("no status")));
    QVERIFY(text.contains(QLatin1String("9 Server Road")));
  }

  void wrongPasswordFailsWithoutShowingIt() {
    Application app;
    auto report = app.OpenReport(fixture(QStringLiteral("RepairOrdersByCustomer.rpt")), 1);
    const QString wrong = QStringLiteral("not-the-password-42");
    for (const auto &table : report->Database().Tables()) {
      table->ConnectionProperties().DeleteAll();
      table->ConnectionProperties().Add(
          QStringLiteral("Connection URL"),
          QStringLiteral("PROVIDER=MSDASQL;DRIVER=%1;DATABASE=%2;SERVER=%3;USER ID=%4;PASSWORD=%5;"
                         "OPTION=2;PORT=%6")
              .arg(driver_, database_, host_, user_, wrong, port_));
    }
    try {
      report->ExportToPdf(dir_.filePath(QStringLiteral("denied.pdf")));
      // QFAIL records the failure and returns from the slot, so an export that succeeds cannot
      // pass unnoticed.
      QFAIL("exported");
    } catch (const ReportError &e) {
      QVERIFY2(e.description().contains(QLatin1String("Unable to open the database")),
               qPrintable(e.description()));
      // The description may reach logs or users, so it must not repeat the password given in the
      // URL.
      QVERIFY(!e.description().contains(wrong));
    }
  }
};

MDR_TEST(tst_ReportServer)
#include "tst_ReportServer.moc"
