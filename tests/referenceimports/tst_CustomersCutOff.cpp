// A customers import cut off in its first pass, through the scheduled
// import run on the embedded shop (and on MariaDB): the run that takes the file up again
// settles in its second pass the customers that the cut-off run stored as
// well as its own, and a second pass counts only the customers that were
// stored, not those of a group the full disk undid; the program's stop in
// either pass leaves the rest of the work to the next run.
#include "../imports/ImportFaults.h"
#include "app/ProcessStop.h"
#include "app/ShopHealth.h"
#include "database/AdoInternal.h"
#include "database/mod35General.h"
#include "imports/ImportProgress.h"
#include "platform/service/StopSignal.h"
#include "referenceimports/ReferenceImporters.h"

#include <csignal>
#include <sqlite3.h>

using namespace importtest;

namespace {

// New customers named "Cust 1" ... with the name at `special` replaced; no
// tax field, so that the province's default row gives every tax setting.
QByteArray customersFile(int records, int special = 0, const QByteArray &name = {}) {
  QByteArray bytes = "Customer Name,City\r\n";
  for (int i = 1; i <= records; ++i) {
    bytes += (i == special ? name : "Cust " + QByteArray::number(i)) + ",Springfield\r\n";
  }
  return bytes;
}

int number(const QString &sql) {
  ado::Recordset rs = gShopConnection.OpenReadOnly(sql);
  return rs.Eof() ? 0 : rt::CLng(rs.value(0));
}

void raw(const char *sql) {
  char *error = nullptr;
  const int rc = sqlite3_exec(gShopConnection.impl()->handle, sql, nullptr, nullptr, &error);
  const QString why = QString::fromUtf8(error ? error : "");
  sqlite3_free(error);
  QVERIFY2(rc == SQLITE_OK, qPrintable(why));
}

QStringList names(const QString &sql) {
  QStringList out;
  for (ado::Recordset rs = gShopConnection.OpenReadOnly(sql); !rs.Eof(); rs.MoveNext()) {
    out << rt::TextOf(rs.value(0));
  }
  return out;
}

QString gShopPath;

// Called by the trigger below: the next write to the shop file fails, as on
// a disk that was full for a moment.
void fullOnce(sqlite3_context *context, int, sqlite3_value **) {
  faultvfs::armAt(gShopPath, 1, SQLITE_FULL, false);
  sqlite3_result_null(context);
}

// Called by a trigger: the program is told to stop, as the service manager
// tells it.
void stopNow(sqlite3_context *context, int, sqlite3_value **) {
  ::raise(SIGTERM);
  sqlite3_result_null(context);
}

QString lastLineStarting(const QString &start) {
  QString found;
  for (const QString &line : logLines()) {
    if (line.startsWith(start)) {
      found = line;
    }
  }
  return found;
}

// The file's customers (those `stored` finds) each stored once and settled
// by a second pass over all of them: each has the province's tax 1, on
// parts, and nothing is left for a later run.
void settledOnce(const QString &stored, int records) {
  QCOMPARE(number(QStringLiteral("SELECT COUNT(*) FROM Customers WHERE ") + stored), records);
  QCOMPARE(number(QStringLiteral("SELECT COUNT(DISTINCT CustName) FROM Customers WHERE ") + stored),
           records);
  QCOMPARE(names(QStringLiteral("SELECT CustName FROM Customers WHERE CustNo<>0 AND "
                                "((CustTax1Rate<>5) OR (CustTax1Rules<>1)) ORDER BY CustNo")),
           QStringList());
  QCOMPARE(lastLineStarting(QStringLiteral("Pass 2: Verifying")),
           QStringLiteral("Pass 2: Verifying %1 Customers").arg(records));
  QCOMPARE(number(QStringLiteral("SELECT COUNT(*) FROM ImportPending")), 0);
  QCOMPARE(number(QStringLiteral("SELECT COUNT(*) FROM ImportProgress")), 0);
}

} // namespace

class tst_CustomersCutOff : public QObject {
  Q_OBJECT
  Shop shop_;
  apptest::BackendShop peerShop_;

  // The embedded shop, or with "mariadb" a shop on the MariaDB peer.
  bool open(const QString &backend = QStringLiteral("embedded")) {
    if (backend == QLatin1String("mariadb")) {
      if (!peerShop_.open(QStringLiteral("mysql"))) {
        return false;
      }
      gCurrentProcessID = kProcessId;
      gCurrentProcessLogLevel = 2;
    } else if (!shop_.open()) {
      return false;
    }
    importprogress::ForgetTableForTests();
    gShopConnection.Execute(QStringLiteral("UPDATE Company SET NextCustNo=1000 WHERE CoKey=0"));
    // Every province takes the default row: tax 1 at 5 %, on parts.
    gShopConnection.Execute(
        QStringLiteral(
            "INSERT INTO Taxes (TaxProvince,SessionID,TaxRate1,TaxParts1) VALUES ('~',0,5,%1)")
            .arg(mod35General::SQLTrue()));
    resetRun();
    importkinds::importers().clear();
    referenceimports::RegisterImporters(importkinds::importers());
    return true;
  }

private slots:
  void initTestCase() { importtest::beginFaultTests(); }
  void cleanupTestCase() { importtest::endFaultTests(); }
  void cleanup() {
    service::onStopRequest([] {});
    processstop::clearStoppedEarly();
    endFullDisk();
    mdrapp::ShopHealth::instance().reset();
    importkinds::importers().clear();
    shop_.close();
    gCurrentProcessID = 0;
    gCurrentProcessLogLevel = 0;
    peerShop_.close();
  }

  // The run stops at record 30 with the database refusing its writes from
  // there on (the second pass of the cut-off run cannot store anything);
  // the next run takes the file up at record 30.
  void resumedRunSettlesTheCutOffRunsCustomers_data() {
    QTest::addColumn<QString>("backend");
    QTest::newRow("embedded") << QStringLiteral("embedded");
    QTest::newRow("MariaDB") << QStringLiteral("mariadb");
  }
  void resumedRunSettlesTheCutOffRunsCustomers() {
    QFETCH(QString, backend);
    const bool mariadb = backend == QLatin1String("mariadb");
    if (mariadb && !apptest::haveMySql()) {
      QSKIP("MariaDB peer not running (MDR_PEER_MYSQL_* not set)");
    }
    QVERIFY(open(backend));
    constexpr int kRecords = 60;
    if (mariadb) {
      gShopConnection.Execute(QStringLiteral(
          "CREATE TRIGGER cut_insert BEFORE INSERT ON Customers FOR EACH ROW BEGIN IF "
          "NEW.CustName='Cut' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='cut off'; END IF; "
          "END"));
      gShopConnection.Execute(QStringLiteral(
          "CREATE TRIGGER cut_update BEFORE UPDATE ON Customers FOR EACH ROW SIGNAL SQLSTATE "
          "'45000' SET MESSAGE_TEXT='cut off'"));
    } else {
      raw("CREATE TRIGGER cut_insert BEFORE INSERT ON Customers WHEN NEW.CustName='Cut' "
          "BEGIN SELECT RAISE(ABORT,'cut off'); END;"
          "CREATE TRIGGER cut_update BEFORE UPDATE ON Customers "
          "BEGIN SELECT RAISE(ABORT,'cut off'); END;");
    }
    prepareFolderImport(8, QStringLiteral("customers"), customersFile(kRecords, 30, "Cut"), 1);
    QVERIFY(!mod35ScheduledImports::ProcessScheduledImport(1));
    QCOMPARE(number(QStringLiteral("SELECT COUNT(*) FROM Customers WHERE CustName LIKE 'Cust %'")),
             29);
    // Nothing settled yet: the cut-off run's pass stored nothing.
    QCOMPARE(number(QStringLiteral("SELECT COUNT(*) FROM Customers WHERE CustTax1Rate=5")), 0);

    if (mariadb) {
      gShopConnection.Execute(QStringLiteral("DROP TRIGGER cut_insert"));
      gShopConnection.Execute(QStringLiteral("DROP TRIGGER cut_update"));
    } else {
      raw("DROP TRIGGER cut_insert; DROP TRIGGER cut_update;");
    }
    mod35ScheduledImports::ForgetDataSourcesForTests();
    QVERIFY(runImportUntilDone());
    // Each customer of the file, stored by either run, has the province's
    // tax 1, on parts.
    settledOnce(QStringLiteral("CustName LIKE 'Cust %' OR CustName='Cut'"), kRecords);
  }

  // A write fails once inside the group that holds record 40: the database
  // undoes the whole group. The run's second pass, which the run still
  // makes for the customers stored before, counts those only, and the run
  // that takes the file up again stores and settles the rest.
  void passCountsOnlyTheStoredCustomers() {
    QVERIFY(open());
    constexpr int kRecords = 60;
    gShopPath = shop_.path();
    QCOMPARE(sqlite3_create_function_v2(gShopConnection.impl()->handle, "mdr_full_once", 0,
                                        SQLITE_UTF8, nullptr, fullOnce, nullptr, nullptr, nullptr),
             SQLITE_OK);
    raw("CREATE TRIGGER full_once AFTER INSERT ON Customers WHEN NEW.CustName='Full' "
        "BEGIN SELECT mdr_full_once(); END;");
    prepareFolderImport(8, QStringLiteral("customers"), customersFile(kRecords, 40, "Full"), 1);
    QVERIFY(!mod35ScheduledImports::ProcessScheduledImport(1));
    faultvfs::disarm();
    raw("DROP TRIGGER full_once;");
    const int stored =
        number(QStringLiteral("SELECT COUNT(*) FROM Customers WHERE CustName LIKE 'Cust %'"));
    QVERIFY2(stored < 40, qPrintable(QString::number(stored)));
    QVERIFY(!lastLineStarting(QStringLiteral("Critical Error: Record")).isEmpty());
    QCOMPARE(lastLineStarting(QStringLiteral("Pass 2: Verifying")),
             QStringLiteral("Pass 2: Verifying %1 Customer%2")
                 .arg(stored)
                 .arg(stored == 1 ? QString() : QStringLiteral("s")));
    QCOMPARE(number(QStringLiteral("SELECT COUNT(*) FROM Customers WHERE CustTax1Rate=5")), stored);

    mod35ScheduledImports::ForgetDataSourcesForTests();
    QVERIFY(runImportUntilDone());
    QCOMPARE(number(QStringLiteral("SELECT COUNT(*) FROM Customers WHERE CustName LIKE 'Cust %' OR "
                                   "CustName='Full'")),
             kRecords);
    QCOMPARE(number(QStringLiteral("SELECT COUNT(*) FROM Customers WHERE CustNo<>0 AND "
                                   "CustTax1Rate=5 AND CustTax1Rules=1")),
             kRecords);
  }

  // The program's stop while pass 1 stores the 30th customer, or while pass
  // 2 settles the 10th: the run ends before the next customer, settling
  // none of the others, and the next run (taking the file up after the
  // records stored) stores each customer once and settles every one.
  void stopLeavesTheRestToTheNextRun_data() {
    QTest::addColumn<QString>("when");
    QTest::addColumn<int>("settled");
    QTest::newRow("pass 1") << QStringLiteral(
                                   "AFTER INSERT ON Customers WHEN NEW.CustName='Cust 30'")
                            << 0;
    QTest::newRow("pass 2") << QStringLiteral(
                                   "AFTER UPDATE ON Customers WHEN NEW.CustName='Cust 10'")
                            << 10;
  }
  void stopLeavesTheRestToTheNextRun() {
    QFETCH(QString, when);
    QFETCH(int, settled);
    QVERIFY(open());
    constexpr int kRecords = 60;
    service::onStopRequest([] {});
    QCOMPARE(sqlite3_create_function_v2(gShopConnection.impl()->handle, "mdr_stop_now", 0,
                                        SQLITE_UTF8, nullptr, stopNow, nullptr, nullptr, nullptr),
             SQLITE_OK);
    raw(qPrintable(QStringLiteral("CREATE TRIGGER stop_now ") + when +
                   QStringLiteral(" BEGIN SELECT mdr_stop_now(); END;")));
    prepareFolderImport(8, QStringLiteral("customers"), customersFile(kRecords), 1);
    QVERIFY(!mod35ScheduledImports::ProcessScheduledImport(1));
    QVERIFY(processstop::stoppedEarly());
    QCOMPARE(number(QStringLiteral("SELECT COUNT(*) FROM Customers WHERE CustTax1Rate=5")),
             settled);
    if (settled == 0) {
      QCOMPARE(lastLineStarting(QStringLiteral("Pass 2: Verifying")), QString());
      QCOMPARE(
          number(QStringLiteral("SELECT COUNT(*) FROM Customers WHERE CustName LIKE 'Cust %'")),
          30);
    }
    QCOMPARE(number(QStringLiteral("SELECT COUNT(*) FROM ImportProgress")), 1);

    raw("DROP TRIGGER stop_now;");
    service::onStopRequest([] {});
    processstop::clearStoppedEarly();
    mod35ScheduledImports::ForgetDataSourcesForTests();
    QVERIFY(runImportUntilDone());
    settledOnce(QStringLiteral("CustName LIKE 'Cust %'"), kRecords);
  }
};

MDR_TEST(tst_CustomersCutOff)
#include "tst_CustomersCutOff.moc"
