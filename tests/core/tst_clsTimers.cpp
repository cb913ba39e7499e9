/*
 * Checks the stopwatch object on a counter that moves only when a test moves it, so elapsed times
 * are exact. clsTimer reads its counts through timers_, which calls back into now_; a test starts
 * an index, advances now_ and reads the result. The last test uses the shared real counter
 * instead, where only order and sign can be foretold.
 */
#include "core/Variant.h"
#include "core/clsTimers.h"
#include "mdrtest.h"

#include <QtTest>

// A counter the test moves by hand, 1,000,000 counts a second.
class tst_clsTimers : public QObject {
  Q_OBJECT
  std::int64_t now_ = 0;
  clsTimers timers_{[this] { return now_; }, 1000000};

  // The cast cuts to whole counts: 0.0015 ms is 1.5 counts and moves the counter by 1.
  void advanceMs(double ms) { now_ += std::int64_t(ms * 1000); }

private slots:
  void init() { now_ = 5000000000; } // the counter's origin lies far back

  void wholeUnitsRoundDown_data() {
    QTest::addColumn<double>("elapsedMs");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("milliseconds");
    QTest::addColumn<int>("microseconds");
    QTest::newRow("2.9 s") << 2900.0 << 2 << 2900 << 2900000;
    QTest::newRow("3.0 s") << 3000.0 << 3 << 3000 << 3000000;
    QTest::newRow("0.0015 ms") << 0.0015 << 0 << 0 << 1;
  }
  void wholeUnitsRoundDown() {
    QFETCH(double, elapsedMs);
    clsTimer watch(timers_);
    watch.StartTimer(0);
    advanceMs(elapsedMs);
    QTEST(watch.SecondsElapsed(0), "seconds");
    QTEST(watch.MillisecondsElapsed(0), "milliseconds");
    QTEST(watch.MicrosecondsElapsed(0), "microseconds");
  }

  void indexesAreIndependent() {
    clsTimer watch(timers_);
    watch.StartTimer(-1); // ignored
    watch.StartTimer(0);
    watch.StartTimer(2);
    advanceMs(5000);
    QCOMPARE(watch.MillisecondsElapsed(5), 0); // above the highest index
    QCOMPARE(watch.MillisecondsElapsed(-1), 0);
    // Restarting index 0 leaves index 2 running, so they read 1 s and 5 + 1 = 6 s afterwards.
    watch.StartTimer(0);
    advanceMs(1000);
    QCOMPARE(watch.SecondsElapsed(0), 1);
    QCOMPARE(watch.SecondsElapsed(2), 6);
    // Index 1 came with index 2 and counts from the counter's origin.
    QCOMPARE(watch.SecondsElapsed(1), int(now_ / 1000000));
  }

  void longReadingsOverflow() {
    clsTimer watch(timers_);
    watch.StartTimer(0);
    // 36 minutes are 2,160,000,000 microseconds, above the limit of 2,147,483,647, while the same
    // span in seconds still fits.
    advanceMs(36.0 * 60 * 1000); // beyond a Long of microseconds
    QCOMPARE(watch.SecondsElapsed(0), 2160);
    QVERIFY_THROWS_EXCEPTION(rt::RuntimeError, watch.MicrosecondsElapsed(0));
  }

  void sharedCounterIsMonotonic() {
    QVERIFY(gTimers().DoesMicrosecondTimerExist());
    QVERIFY(gTimers().TimerFrequency() > 0);
    const std::int64_t start = gTimers().TimerCounter();
    QVERIFY(gTimers().TimerCounter() >= start);
    QVERIFY(gTimers().SecondsElapsed(start) >= 0.0);
  }
};

MDR_TEST(tst_clsTimers)
#include "tst_clsTimers.moc"
