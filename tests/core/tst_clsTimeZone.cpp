/*
 * Checks the object behind gTimeZone() against a hand-set clock and a fake zone, so results do not
 * depend on the machine. Both fakes are installed globally before each test and withdrawn after
 * it. A test then moves the clock, which changes the season, or swaps the provider, which changes
 * bias, names or state. The object under test is never rebuilt, so its answers have to follow
 * whichever providers are installed at the time of the call.
 */
#include "core/Clock.h"
#include "core/DateFields.h"
#include "core/clsTimeZone.h"
#include "mdrtest.h"

#include <QtTest>

namespace {

double at(int y, int m, int d, int h, int n, int s) { return coredetail::dateValueOf(QDate(y, m, d), h, n, s); }

// A zone five hours west of Greenwich with daylight time from April to
// October (by the UTC month), as the fake zone knows it.
std::shared_ptr<FixedTimeZoneProvider> eastern() {
  TimeZoneInformation info;
  // Bias counts the minutes added to local standard time to reach UTC, so zones west of Greenwich
  // are positive: 300 reads as UTC-05:00.
  info.Bias = 300;
  // The text after the NUL must never show up in a result; the expected names end before it.
  info.StandardName = QString("Eastern Standard Time") + QChar(0) + "garbage";
  info.DaylightName = "Eastern Daylight Time";
  return std::make_shared<FixedTimeZoneProvider>(info, 4, 10);
}

} // namespace

class tst_clsTimeZone : public QObject {
  Q_OBJECT
  std::shared_ptr<rt::FixedClock> clock_;
  const clsTimeZone &Z = gTimeZone();

  void setClock(int y, int m, int d, int h, int n, int s, int ms = 0) {
    // Moves the clock that is already installed. This works because clock_ and the provider share
    // one object.
    clock_->set(QDateTime(QDate(y, m, d), QTime(h, n, s, ms)));
  }

private slots:
  void init() {
    // Noon on 15 January lies in standard time, so a test that leaves the clock alone starts in
    // winter.
    clock_ = std::make_shared<rt::FixedClock>(QDateTime(QDate(2029, 1, 15), QTime(12, 0)));
    rt::setClockProvider(clock_);
    setTimeZoneProvider(eastern());
  }
  void cleanup() {
    rt::setClockProvider(nullptr);
    setTimeZoneProvider(nullptr);
  }

  // State 1 picks the standard name, 2 the daylight name and 0 no name. The offset comes from Bias
  // alone, with its sign turned: -330 is 5 * 60 + 30 minutes east, hence +05:30.
  void names_data() {
    QTest::addColumn<int>("bias");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("name");
    QTest::newRow("standard, west") << 300 << 1 << "Eastern Standard Time (UTC-05:00)";
    QTest::newRow("daylight keeps the standard offset") << 300 << 2 << "Eastern Daylight Time (UTC-05:00)";
    QTest::newRow("+05:30") << -330 << 1 << "Eastern Standard Time (UTC+05:30)";
    QTest::newRow("+05:45") << -345 << 2 << "Eastern Daylight Time (UTC+05:45)";
    QTest::newRow("-03:30") << 210 << 1 << "Eastern Standard Time (UTC-03:30)";
    QTest::newRow("+01:00") << -60 << 1 << "Eastern Standard Time (UTC+01:00)";
    // Without a name the space before the bracket stays, while a bias of 0 drops both the offset
    // and that space.
    QTest::newRow("no daylight saving: offset alone") << -330 << 0 << " (UTC+05:30)";
    QTest::newRow("bias 0: no space") << 0 << 1 << "Eastern Standard Time(UTC)";
    QTest::newRow("nothing known") << 0 << 0 << "(UTC)";
  }
  void names() {
    QFETCH(int, bias);
    QFETCH(int, state);
    TimeZoneInformation info;
    info.Bias = bias;
    info.StandardName = QString("Eastern Standard Time") + QChar(0) + "x";
    info.DaylightName = "Eastern Daylight Time";
    // The last argument pins the state, so the daylight rows hold although the clock stands in
    // January.
    setTimeZoneProvider(std::make_shared<FixedTimeZoneProvider>(info, 0, 0, 60, state));
    QTEST(Z.LocalTimeZoneName(), "name");
  }

  void nameFollowsTheStateNow() {
    QCOMPARE(Z.LocalTimeZoneName(), QString("Eastern Standard Time (UTC-05:00)"));
    setClock(2029, 7, 1, 12, 0, 0);
    QCOMPARE(Z.LocalTimeZoneName(), QString("Eastern Daylight Time (UTC-05:00)"));
  }

  // The offset belongs to the date being converted and not to today. Noon on 15 January becomes
  // 17:00 UTC (+5 h) and noon on 15 July 16:00 (+4 h), whichever season the clock is in.
  void conversionsUseTheOffsetOfTheirDate_data() {
    QTest::addColumn<QDate>("today");
    QTest::addColumn<double>("local");
    QTest::addColumn<double>("utc");
    const double winterLocal = at(2029, 1, 15, 12, 0, 0);
    const double winterUtc = at(2029, 1, 15, 17, 0, 0);
    const double summerLocal = at(2029, 7, 15, 12, 0, 0);
    const double summerUtc = at(2029, 7, 15, 16, 0, 0);
    QTest::newRow("winter date in winter") << QDate(2029, 1, 10) << winterLocal << winterUtc;
    QTest::newRow("winter date in summer") << QDate(2029, 7, 10) << winterLocal << winterUtc;
    QTest::newRow("summer date in winter") << QDate(2029, 1, 10) << summerLocal << summerUtc;
    QTest::newRow("summer date in summer") << QDate(2029, 7, 10) << summerLocal << summerUtc;
    QTest::newRow("across midnight") << QDate(2029, 7, 10) << at(2029, 12, 31, 22, 30, 0) << at(2030, 1, 1, 3, 30, 0);
  }
  void conversionsUseTheOffsetOfTheirDate() {
    QFETCH(QDate, today);
    QFETCH(double, local);
    QFETCH(double, utc);
    clock_->set(QDateTime(today, QTime(12, 0)));
    QCOMPARE(Z.LocalTimeToUTCTime(local), utc);
    const rt::Variant back = Z.UTCTimeToLocalTime(utc);
    QVERIFY(back.isDate());
    QCOMPARE(back.doubleValue(), local);
  }

  void millisecondsAreDropped() {
    // Date values count days, so 0.4 / 86400 adds 0.4 seconds.
    const double withMs = at(2029, 1, 15, 12, 0, 0) + 0.4 / 86400;
    QCOMPARE(Z.LocalTimeToUTCTime(withMs), at(2029, 1, 15, 17, 0, 0));
  }

  void currentTimesAndOffsets() {
    // With 700 ms on the clock, rounding would give 12:00:01; the expected 12:00:00 shows that the
    // fraction is cut off.
    setClock(2029, 1, 15, 12, 0, 0, 700);
    QCOMPARE(Z.LocalTime(), at(2029, 1, 15, 12, 0, 0));
    QCOMPARE(Z.UTCTime(), at(2029, 1, 15, 17, 0, 0));
    QCOMPARE(Z.MinutesDifferenceFromUTCTime(), -300);
    QCOMPARE(Z.HourDifferenceFromUTCTime(), -5.0f);
    setClock(2029, 7, 15, 12, 0, 0);
    // Unlike the offset in the zone name, this one includes daylight time: -(300 - 60) = -240.
    QCOMPARE(Z.MinutesDifferenceFromUTCTime(), -240);
  }

  void fractionalHours_data() {
    QTest::addColumn<int>("bias");
    QTest::addColumn<float>("hours");
    QTest::newRow("+05:45") << -345 << 5.75f;
    QTest::newRow("-03:30") << 210 << -3.5f;
  }
  void fractionalHours() {
    QFETCH(int, bias);
    TimeZoneInformation info;
    info.Bias = bias;
    setTimeZoneProvider(std::make_shared<FixedTimeZoneProvider>(info));
    QTEST(Z.HourDifferenceFromUTCTime(), "hours");
  }

  void systemProviderAnswers() {
    setTimeZoneProvider(nullptr);
    TimeZoneInformation info;
    const int state = timeZoneProvider().GetTimeZoneInformation(&info);
    QVERIFY(state >= 0 && state <= 2);
    // The instant is taken once, so both sides answer for the same moment even if the offset is
    // about to change.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QCOMPARE(timeZoneProvider().OffsetFromUtcAt(now), QTimeZone::systemTimeZone().offsetFromUtc(now));
  }
};

MDR_TEST(tst_clsTimeZone)
#include "tst_clsTimeZone.moc"
