/*
 * Checks that the clock behind rt::clock() can be swapped for a fixed one and that its broken-down
 * reading agrees with the full time. Tests install a clock with setClockProvider and pass nullptr
 * to return to system time. The installed clock is shared state, so a replacement has to be undone
 * before the next test reads the time.
 */
#include "core/Clock.h"
#include "mdrtest.h"

#include <QtTest>

class tst_Clock : public QObject {
  Q_OBJECT
private slots:
  void fixedClockReplacesTheSystemClock() {
    auto fixed =
        std::make_shared<rt::FixedClock>(QDateTime(QDate(2029, 12, 31), QTime(23, 59, 59)));
    rt::setClockProvider(fixed);
    QCOMPARE(rt::clock().now(), QDateTime(QDate(2029, 12, 31), QTime(23, 59, 59)));
    // The test's own pointer moves the installed clock; one second after 23:59:59 carries into a
    // new day, month and year.
    fixed->advanceMs(1000);
    QCOMPARE(rt::clock().now().date(), QDate(2030, 1, 1));
    rt::setClockProvider(nullptr);
    QVERIFY(qAbs(rt::clock().now().secsTo(QDateTime::currentDateTime())) < 5);
  }

  // The broken-down reading is the same local moment as now(), for the
  // system clock (read without the zone object) and for a replaced one.
  void localReadingIsTheLocalTime() {
    // The two outer reads bracket the tested one, with 5 ms of slack for small differences between
    // the time sources.
    for (int i = 0; i < 3; ++i) {
      const QDateTime before = QDateTime::currentDateTime();
      const rt::LocalReading r = rt::clock().localNow();
      const QDateTime after = QDateTime::currentDateTime();
      const QDateTime read(r.date, QTime::fromMSecsSinceStartOfDay(r.msecsOfDay));
      QVERIFY2(before.addMSecs(-5) <= read && read <= after.addMSecs(5),
               qPrintable(read.toString(Qt::ISODateWithMs) + QLatin1Char(' ') +
                          before.toString(Qt::ISODateWithMs)));
    }
    auto fixed =
        std::make_shared<rt::FixedClock>(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 250)));
    rt::setClockProvider(fixed);
    const rt::LocalReading r = rt::clock().localNow();
    QCOMPARE(r.date, QDate(2024, 3, 5));
    QCOMPARE(r.msecsOfDay, QTime(14, 7, 9, 250).msecsSinceStartOfDay());
    rt::setClockProvider(nullptr);
  }
};

MDR_TEST(tst_Clock)
#include "tst_Clock.moc"
