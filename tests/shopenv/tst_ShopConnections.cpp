// The server clock and the column lists read from a table's catalogue, on
// the Access stand-in and on MariaDB.
#include "ShopFixture.h"
#include "core/Clock.h"
#include "database/AdoError.h"
#include "database/ShopGlobals.h"

#include <QTest>
#include <cmath>

class tst_ShopConnections : public QObject {
  Q_OBJECT

  std::shared_ptr<rt::FixedClock> clock_;

  // Whole days since 30 December 1899 plus the part of the day gone by, the form the server
  // functions answer in: 2 March 2026 14:07:09 gives 46083 + 50829/86400, about 46083.5883.
  static double dayNumber(const QDateTime &dt) {
    return double(QDate(1899, 12, 30).daysTo(dt.date())) +
           dt.time().msecsSinceStartOfDay() / 86400000.0;
  }

  void backends() {
    QTest::addColumn<QString>("backend");
    QTest::newRow("access") << QStringLiteral("access");
    QTest::newRow("mysql") << QStringLiteral("mysql");
  }

private slots:
  void init() {
    clock_ = std::make_shared<rt::FixedClock>(QDateTime(QDate(2026, 3, 2), QTime(14, 7, 9)));
    rt::setClockProvider(clock_);
  }
  // Runs after a failed check too, so a test that stops while the switching flag is set does not
  // hand it on to the next one.
  void cleanup() {
    gDatabaseSwitching = false;
    shoptest::closeShop();
    rt::setClockProvider(nullptr);
  }

  void fieldLists_data() { backends(); }
  void fieldLists() {
    QFETCH(QString, backend);
    if (!shoptest::openShop(backend, {QStringLiteral("Attachments")}))
      QSKIP("MariaDB peer not running (MDR_PEER_MYSQL_* not set)");
    const QString table = QStringLiteral("Attachments");
    const QStringList columns{QStringLiteral("AttKey"),      QStringLiteral("AttRecKey"),
                              QStringLiteral("AttTable"),    QStringLiteral("AttType"),
                              QStringLiteral("AttFilename"), QStringLiteral("AttData")};
    const bool mysql = backend == QLatin1String("mysql");
    auto quoted = [&](const QString &name) {
      return mysql ? QLatin1Char('`') + name + QLatin1Char('`')
                   : QLatin1Char('[') + name + QLatin1Char(']');
    };
    QStringList plain, qualified;
    for (const QString &c : columns) {
      plain << quoted(c);
      qualified << quoted(table) + QLatin1Char('.') + quoted(c);
    }
    QCOMPARE(mod35General::GetFieldListSQL(table), QLatin1Char(' ') + plain.join(QLatin1Char(',')));
    // Building a list writes gCurrentStep, here with the unquoted names, so this check has to come
    // before the next call.
    QCOMPARE(gCurrentStep, table + QStringLiteral(", ") + columns.join(QStringLiteral(", ")));
    QCOMPARE(mod35General::GetFieldListWithTableNamesSQL(table, &gShopConnection),
             QLatin1Char(' ') + qualified.join(QLatin1Char(',')));
    // An explicit format is written as passed, whatever the connection.
    QCOMPARE(mod35General::GetFieldListSQL(table, &gShopConnection, 1).left(10),
             QStringLiteral(" [AttKey],"));
    // Ten characters hold the leading blank, the quoted first name and its comma: 1 + 8 + 1.
    QCOMPARE(mod35General::GetFieldListSQL(table, &gShopConnection, 3).left(10),
             QStringLiteral(" `AttKey`,"));
    // A missing table is raised; the step names it.
    bool raised = false;
    try {
      mod35General::GetFieldListSQL(QStringLiteral("NoSuchTable"));
    } catch (const ado::Error &) {
      raised = true;
    }
    QVERIFY(raised);
    QCOMPARE(gCurrentStep, QStringLiteral("NoSuchTable"));
  }

  void serverDateAndTime_data() { backends(); }
  void serverDateAndTime() {
    QFETCH(QString, backend);
    if (!shoptest::openShop(backend, {}))
      QSKIP("MariaDB peer not running (MDR_PEER_MYSQL_* not set)");
    // The date is read before now, so a midnight between the two calls can only put now one day
    // ahead; the MariaDB check below counts on this order.
    const double date = mod35General::GetServerDate();
    const double now = mod35General::GetServerNow();
    const double time = mod35General::GetServerTime();
    QCOMPARE(date, std::floor(date));
    QVERIFY(time >= 0 && time < 1);
    if (backend == QLatin1String("access")) {
      // The stand-in's server is this computer's clock.
      QCOMPARE(date, std::floor(dayNumber(clock_->now())));
      QCOMPARE(time, now - std::floor(now));
      QVERIFY(std::fabs(time - (14 * 3600 + 7 * 60 + 9) / 86400.0) < 1e-9);
    } else {
      // The server's own clock: today there, unless midnight passed between.
      QVERIFY(date == std::floor(now) || date + 1 == std::floor(now));
      // These are separate calls to a running clock, so up to five seconds may lie between them.
      QVERIFY(std::fabs(time - (now - std::floor(now))) < 5 / 86400.0);
    }
  }

  // While a database is switched, and on a broken connection, the local clock answers.
  void serverClockFallsBackToLocal() {
    QVERIFY(shoptest::openShop(QStringLiteral("access"), {}));
    // Half a minute before midnight the day part is 86370/86400, about 0.99965, so a date that was
    // rounded instead of cut would come out a day late.
    clock_->set(QDateTime(QDate(2026, 3, 2), QTime(23, 59, 30)));
    const double local = dayNumber(clock_->now());
    // Three states follow in turn: the flag over an open connection, a closed connection with the
    // Access format still set, and a closed connection with format 0.
    gDatabaseSwitching = true;
    QCOMPARE(mod35General::GetServerDate(), std::floor(local));
    QVERIFY(std::fabs(mod35General::GetServerTime() - (local - std::floor(local))) < 1e-9);
    gDatabaseSwitching = false;
    gShopConnection.Close();
    QCOMPARE(mod35General::GetServerDate(), std::floor(local));
    shoptest::setGlobals(0);
    QCOMPARE(mod35General::GetServerDate(), std::floor(local));
  }
};

MDR_TEST(tst_ShopConnections)
#include "tst_ShopConnections.moc"
