#include "core/Clock.h"
#include "mdrtest.h"

#include <QtTest>

class tst_Clock : public QObject {
  Q_OBJECT
private slots:
  void fixedClockReplacesTheSystemClock() {
    auto fixed = std::make_shared<rt::FixedClock>(QDateTime(QDate(2029, 12, 31), QTime(23, 59, 59)));
    rt::setClockProvider(fixed);
    QCOMPARE(rt::clock().now(), QDateTime(QDate(2029, 12, 31), QTime(23, 59, 59)));
    fixed->advanceMs(1000);
    QCOMPARE(rt::clock().now().date(), QDate(2030, 1, 1));
    rt::setClockProvider(nullptr);
    QVERIFY(qAbs(rt::clock().now().secsTo(QDateTime::currentDateTime())) < 5);
  }
};

MDR_TEST(tst_Clock)
#include "tst_Clock.moc"
