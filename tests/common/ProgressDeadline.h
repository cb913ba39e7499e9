#pragma once
// Waits that follow progress rather than the clock.
//
// A test that waits for long work (a copy of the program through an import,
// helpers sharing a shop, a server filling up) cannot know how fast the
// machine is: on two cores shared with other tests the same work takes many
// times as long as alone, and a fixed deadline then fails a test that was
// doing fine. So such a wait goes on for as long as the work moves on, and
// fails only after a stretch in which nothing moved at all:
//
//   mdrtest::ProgressDeadline progress(120); // 120 s with nothing new fails
//   while (!done()) {
//     QTest::qWait(250);
//     if (!progress.moved(QVariantList{rowsStored(), linesLogged()})) {
//       QFAIL(qPrintable(progress.why())); // "no progress for 120 s (at ...)"
//     }
//   }
//
// or, the same in one call:
//
//   QString why;
//   QVERIFY2(mdrtest::waitWhileProgressing([&] { return done(); },
//                                          [&] { return rowsStored(); }, 120, &why),
//            qPrintable(why));
//
// What counts as progress is the test's: any value that changes as the work
// goes on (rows stored, lines of a log, messages left, a phase's name).
//
// The stall limit is multiplied by MDR_TEST_STALL_FACTOR when that is set
// (a build under the sanitizers runs several times slower). A test that
// moves forever is still caught by CTest's TIMEOUT and Qt Test's
// per-function limit just below it (mdr_test_limits in cmake/mdr.cmake),
// the last resorts only.
#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVariant>
#include <functional>

namespace mdrtest {

// The stall limit in milliseconds, scaled for slow builds.
inline qint64 stallLimitMs(int seconds) {
  const QByteArray factor = qgetenv("MDR_TEST_STALL_FACTOR");
  const double f = factor.isEmpty() ? 1.0 : factor.toDouble();
  return qint64(seconds * 1000.0 * (f > 0 ? f : 1.0));
}

class ProgressDeadline {
public:
  explicit ProgressDeadline(int stallSeconds) : limitMs_(stallLimitMs(stallSeconds)) {
    since_.start();
    total_.start();
  }

  // Takes the work's state as it is now: true while it changed within the
  // stall limit (the first state counts as a change).
  bool moved(const QVariant &state) {
    if (!seen_ || state != last_) {
      seen_ = true;
      last_ = state;
      since_.restart();
    }
    return !stalled();
  }

  // Progress the caller saw by itself (a line that came, a phase begun).
  void note() { since_.restart(); }

  bool stalled() const { return since_.elapsed() > limitMs_; }
  qint64 elapsedMs() const { return total_.elapsed(); }

  // The failure text of a stalled wait.
  QString why() const {
    return QStringLiteral("no progress for %1 s (after %2 s in all; last state: %3)")
        .arg(since_.elapsed() / 1000)
        .arg(total_.elapsed() / 1000)
        .arg(describe(last_));
  }

private:
  static QString describe(const QVariant &v) {
    if (v.typeId() == QMetaType::QVariantList) {
      QStringList parts;
      for (const QVariant &item : v.toList()) {
        parts << describe(item);
      }
      return parts.join(QLatin1Char('/'));
    }
    return v.toString();
  }

  qint64 limitMs_;
  QElapsedTimer since_, total_;
  QVariant last_;
  bool seen_ = false;
};

// Polls `done` every pollMs (the event loop running in between) until it
// returns true (true), or until `progress` has given the same state for
// stallSeconds (false, with the reason in *why).
inline bool waitWhileProgressing(const std::function<bool()> &done,
                                 const std::function<QVariant()> &progress, int stallSeconds,
                                 QString *why = nullptr, int pollMs = 100) {
  ProgressDeadline deadline(stallSeconds);
  while (!done()) {
    if (!deadline.moved(progress())) {
      if (why) {
        *why = deadline.why();
      }
      return false;
    }
    QElapsedTimer pause;
    pause.start();
    while (pause.elapsed() < pollMs) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, pollMs);
      QThread::msleep(qMin<qint64>(10, qMax<qint64>(0, pollMs - pause.elapsed())));
    }
  }
  return true;
}

} // namespace mdrtest
