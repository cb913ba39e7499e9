/*
 * Checks the date and time functions of gTime() and gDates() against a frozen clock and the en-US
 * region. Qt calls init() before and cleanup() after each test function, and for table tests
 * around each row, so a slot starts from the same clock and region. Moments are doubles: the whole
 * part counts days from 30 December 1899 and the fraction is the time of day. Tables store a kind,
 * a number and a text, which value() turns into the Variant under test. Since 0 also stands for
 * "no date", the conversion tests check validity separately from the converted number.
 */
#include "core/Clock.h"
#include "core/RegionalProvider.h"
#include "core/clsDates.h"
#include "core/clsTime.h"
#include "mdrtest.h"

#include <QtTest>

namespace {

// The en-US table with another time separator (and decimal symbol, so that
// the fixed period of the millisecond stamp shows it is not regional).
class SeparatorProvider : public rt::RegionalProvider {
public:
  SeparatorProvider() : base_(rt::makeFixedRegionalProvider("en-US")) {}
  // Just the time separator and the decimal symbol differ; other settings come from the en-US
  // table, so a changed result can be traced to one of these two.
  QString GetSetting(int item) const override {
    if (item == rt::LocaleItem::STIME) {
      return QStringLiteral(".");
    }
    if (item == rt::LocaleItem::SDECIMAL) {
      return QStringLiteral(",");
    }
    return base_->GetSetting(item);
  }
  QString TwoDigitYearMax() const override { return base_->TwoDigitYearMax(); }

private:
  std::shared_ptr<const rt::RegionalProvider> base_;
};

// Test values in a table: a kind and its content.
enum Kind { Text, Number, Date, Null, Empty };

// Takes an int because the test columns store the enum that way. Number and Date share the number
// column but are not interchangeable: as a Number, -1.25 converts to date-time 0, while as a Date
// it stays -1.25. Empty, like an unlisted kind, gives a default Variant.
rt::Variant value(int kind, double number, const QString &text) {
  switch (kind) {
  case Text: return rt::Variant(text);
  case Number: return rt::Variant(number);
  case Date: return rt::Variant::fromDate(number);
  case Null: return rt::Variant::null();
  default: return rt::Variant();
  }
}

double day(int y, int m, int d) { return rt::DateSerial(y, m, d); }
// Adding the time is right just for days from 0 upward. For negative days the fraction has to be
// subtracted, as negativeDays does.
double at(int y, int m, int d, int h, int n, int s) { return rt::DateSerial(y, m, d) + rt::TimeSerial(h, n, s); }

} // namespace

class tst_clsTime : public QObject {
  Q_OBJECT
  std::shared_ptr<rt::FixedClock> clock_;
  const clsTime &T = gTime();
  const clsDates &D = gDates();

private slots:
  void init() {
    // The last second of a year, with 42 milliseconds: a wrong rounding would change each part of
    // the stamp, and the milliseconds need a leading zero to fill three digits.
    clock_ = std::make_shared<rt::FixedClock>(QDateTime(QDate(2029, 12, 31), QTime(23, 59, 59, 42)));
    rt::setClockProvider(clock_);
    rt::setRegionalProvider(rt::makeFixedRegionalProvider("en-US"));
  }
  // Qt runs this after a failed test as well, so the frozen clock and fixed region do not carry
  // over into the next test.
  void cleanup() {
    rt::setClockProvider(nullptr);
    rt::setRegionalProvider(nullptr);
  }

  void clockStamps() {
    QCOMPARE(T.DateTimeStamp(), QString("20291231235959"));
    QCOMPARE(T.DateTimeStampWithPunctuation(), QString("2029-12-31 23:59:59"));
    QCOMPARE(T.DateTimeMillisecondsStamp(), QString("20291231235959042"));
    QCOMPARE(T.DateTimeMillisecondsStampWithPunctuation(), QString("2029-12-31 23:59:59.042"));
    // 23:59:59 is 86399 seconds, so 86399 * 1000 + 42.
    QCOMPARE(T.MillisecondsSinceMidnight(), 86399042);
    QCOMPARE(D.DateStamp(), QString("20291231"));
    QCOMPARE(D.DateStampWithPunctuation(), QString("2029-12-31"));
    QCOMPARE(D.CurrentCalendarYear(), 2029);
    // The time of day is ignored: 08:00 on the clock's date is still today.
    QVERIFY(D.IsDateValueToday(at(2029, 12, 31, 8, 0, 0)));
    QVERIFY(!D.IsDateValueToday(day(2030, 1, 1)));
  }

  // The time separator follows the region, while the hyphens of the date and the period before the
  // milliseconds are fixed. Stamps without punctuation do not change at all.
  void stampsUnderAnotherTimeSeparator() {
    // Replaces the en-US provider that init() installed.
    rt::ScopedRegionalProvider region(std::make_shared<SeparatorProvider>());
    QCOMPARE(T.DateTimeMillisecondsStampWithPunctuation(), QString("2029-12-31 23.59.59.042"));
    QCOMPARE(T.DateTimeStampWithPunctuation(), QString("2029-12-31 23.59.59"));
    QCOMPARE(T.DateTimeStamp(), QString("20291231235959"));
    QCOMPARE(T.FormatTimeStampWithPunctuation(0.5), QString("12.00.00"));
    QCOMPARE(T.FormatClockMSS(59), QString("0.59"));
    // The comma here is the decimal symbol, so the text means one second, not a thousand.
    QCOMPARE(T.FormatMillisecondsAsSeconds(1000), QString("1,000 seconds"));
  }

  void formatStamps_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("number");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("dateTime");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");
    // As a date-time, 0 is 30 December 1899 at midnight and is formatted. As a date, 0 means
    // "none", so the date stamp is empty.
    QTest::newRow("number 0 is valid") << int(Number) << 0.0 << "" << "18991230000000" << "" << "000000";
    QTest::newRow("null") << int(Null) << 0.0 << "" << "" << "" << "";
    QTest::newRow("date value") << int(Date) << at(2029, 12, 31, 23, 59, 59) << "" << "20291231235959" << "20291231"
                                << "235959";
    // The fraction is 86399 / 86400, which is 23:59:59 on day 2958465, 31 December 9999.
    QTest::newRow("last second") << int(Number) << 2958465.999988426 << "" << "99991231235959" << "99991231"
                                 << "235959";
    // Year 100 is too early for the date-time stamp, but the date and time stamps still accept it.
    QTest::newRow("year 100") << int(Date) << day(100, 1, 1) << "" << "" << "01000101" << "000000";
    // A text with just a time has no day, so the two stamps that need one stay empty.
    QTest::newRow("time text") << int(Text) << 0.0 << "6:30:15 PM" << "" << "" << "183015";
    QTest::newRow("date text") << int(Text) << 0.0 << "12/31/2029 1:02:03 PM" << "20291231130203" << "20291231"
                               << "130203";
    QTest::newRow("not a date") << int(Text) << 0.0 << "soon" << "" << "" << "";
  }
  void formatStamps() {
    QFETCH(int, kind);
    QFETCH(double, number);
    QFETCH(QString, text);
    const rt::Variant v = value(kind, number, text);
    QTEST(T.FormatDateTimeStamp(v), "dateTime");
    QTEST(D.FormatDateStamp(v), "date");
    QTEST(T.FormatTimeStamp(v), "time");
  }

  // Input that cannot be converted gives 0, not an error. The validity columns therefore tell a
  // real 0, as in "number 0", from a failed conversion, as in "null".
  void conversions_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("number");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("dateTime");
    QTest::addColumn<double>("time");
    QTest::addColumn<double>("date");
    QTest::addColumn<bool>("validDateTime");
    QTest::addColumn<bool>("validTime");
    const double maxDt = 2958465.999988426;
    QTest::newRow("null") << int(Null) << 0.0 << "" << 0.0 << 0.0 << 0.0 << false << false;
    QTest::newRow("empty") << int(Empty) << 0.0 << "" << 0.0 << 0.0 << 0.0 << false << false;
    QTest::newRow("empty text") << int(Text) << 0.0 << "" << 0.0 << 0.0 << 0.0 << false << false;
    QTest::newRow("non-date text") << int(Text) << 0.0 << "hello" << 0.0 << 0.0 << 0.0 << false << false;
    QTest::newRow("1.5") << int(Number) << 1.5 << "" << 1.5 << 0.5 << 1.0 << true << true;
    QTest::newRow("number 0") << int(Number) << 0.0 << "" << 0.0 << 0.0 << 0.0 << true << true;
    QTest::newRow("0.9") << int(Number) << 0.9 << "" << 0.9 << 0.9 << 0.0 << true << true;
    // The date-time is rejected and becomes 0, but the time part is still valid and keeps its
    // sign: -0.25.
    QTest::newRow("below 0") << int(Number) << -1.25 << "" << 0.0 << -0.25 << 0.0 << false << true;
    // One day past 31 December 9999, so the date-time and the date are both refused.
    QTest::newRow("above the range") << int(Number) << 2958466.0 << "" << 0.0 << 0.0 << 0.0 << false << true;
    QTest::newRow("last second") << int(Number) << maxDt << "" << maxDt << maxDt - 2958465 << 2958465.0 << true
                                 << true;
    // The expected time is written as a subtraction so that it carries the same floating-point
    // rounding as a result computed from the large number.
    QTest::newRow("2958465.7") << int(Number) << 2958465.7 << "" << 2958465.7 << 2958465.7 - 2958465 << 2958465.0
                               << true << true;
    QTest::newRow("numeric text is a day count") << int(Text) << 0.0 << "45000" << 45000.0 << 0.0 << 45000.0
                                                 << true << true;
    // A bare time converts to 0.5 but is not a valid date-time, whereas the number 1.5 is.
    QTest::newRow("time text") << int(Text) << 0.0 << "12:00" << 0.5 << 0.5 << 0.0 << false << true;
    // Conversion accepts more than validation: the day comes back although IsValidDateTime says
    // no.
    QTest::newRow("year 1800") << int(Text) << 0.0 << "1/1/1800" << day(1800, 1, 1) << 0.0 << day(1800, 1, 1)
                               << false << true;
    QTest::newRow("year 100") << int(Date) << day(100, 1, 1) << "" << day(100, 1, 1) << 0.0 << day(100, 1, 1)
                              << false << true;
    // Before 1899 the fraction runs forward from the day: -1.25 is 29 December 06:00.
    QTest::newRow("negative day with time") << int(Date) << -1.25 << "" << -1.25 << 0.25 << -1.0 << false << true;
    QTest::newRow("31 Dec 9999") << int(Date) << day(9999, 12, 31) << "" << day(9999, 12, 31) << 0.0
                                 << day(9999, 12, 31) << true << true;
  }
  void conversions() {
    QFETCH(int, kind);
    QFETCH(double, number);
    QFETCH(QString, text);
    QFETCH(double, date);
    const rt::Variant v = value(kind, number, text);
    // Qt compares doubles with a relative tolerance, which shrinks to nothing at 0, so rows that
    // expect 0 need exactly 0.
    QTEST(T.ConvertToDateTime(v), "dateTime");
    QTEST(T.ConvertToTime(v), "time");
    QCOMPARE(D.ConvertToDate(v), date);
    // No column for this one: a date is valid exactly when it converts to something other than 0.
    // That makes 0.9 a valid time but not a valid date.
    QCOMPARE(D.IsValidDate(v), date != 0.0);
    QTEST(T.IsValidDateTime(v), "validDateTime");
    QTEST(T.IsValidTime(v), "validTime");
  }

  // Ordinal endings and the comma are accepted, with month or day first. Text without a date gives
  // 0.
  void spelledDates_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("date");
    QTest::newRow("ordinal and comma") << "December 31st, 2029" << day(2029, 12, 31);
    QTest::newRow("day first") << "12th May 2029" << day(2029, 5, 12);
    QTest::newRow("nothing") << "someday" << 0.0;
  }
  void spelledDates() {
    QFETCH(QString, text);
    QTEST(D.ConvertSpelledDate(text), "date");
    // ConvertToDate must also understand spelled dates, with the same result as the dedicated
    // function.
    QTEST(D.ConvertToDate(rt::Variant(text)), "date");
  }

  void partsAndEmptiness() {
    QVERIFY(!T.IsEmptyDateTime(0.5));
    // Emptiness looks at the whole value, so 0.5 is not an empty date even though, two lines on,
    // it has no date part.
    QVERIFY(!D.IsEmptyDate(0.5));
    QVERIFY(T.IsEmptyDateTime(0.0));
    QVERIFY(!D.DoesDatePartExist(0.5));
    QVERIFY(T.DoesTimePartExist(0.5));
    QCOMPARE(T.GetTimePart(45000.25), 0.25);
    QCOMPARE(D.GetDatePart(45000.75), 45000.0);
    QVERIFY(D.ReplaceEmptyDateWithNull(rt::Variant("nope")).isNull());
    const rt::Variant kept = D.ReplaceEmptyDateWithNull(rt::Variant(45000.75));
    // A usable date comes back as a Date with its time cut off: 45000.75 becomes 45000.
    QVERIFY(kept.isDate());
    QCOMPARE(rt::CDate(kept), 45000.0);
  }

  void largestAndSmallest() {
    const rt::Variant empty = rt::Variant::null();
    const rt::Variant early = rt::Variant::fromDate(at(2029, 1, 1, 10, 0, 0));
    // Later by date but earlier by time of day (08:00 against 10:00), so the date and time
    // comparisons below must choose opposite operands.
    const rt::Variant late = rt::Variant::fromDate(at(2029, 6, 1, 8, 0, 0));
    // An invalid operand is passed over in favour of the valid one, on either side; with two
    // invalid operands the result is 0.
    QCOMPARE(T.MaximumDateTime(empty, late), rt::CDate(late));
    QCOMPARE(T.MaximumDateTime(late, empty), rt::CDate(late));
    QCOMPARE(T.MaximumDateTime(empty, empty), 0.0);
    QCOMPARE(T.MaximumDateTime(early, late), rt::CDate(late));
    QCOMPARE(T.MinimumDateTime(early, late), rt::CDate(early));
    QCOMPARE(T.MinimumDateTime(empty, early), rt::CDate(early));
    // The date versions return the day without its time.
    QCOMPARE(D.MaximumDate(early, late), day(2029, 6, 1));
    QCOMPARE(D.MinimumDate(early, empty), day(2029, 1, 1));
    // Times compare by the time of day only; a lone valid one keeps its date.
    QCOMPARE(T.MaximumTime(early, late), rt::CDate(early) - day(2029, 1, 1));
    QCOMPARE(T.MinimumTime(early, late), rt::CDate(late) - day(2029, 6, 1));
    QCOMPARE(T.MaximumTime(empty, late), rt::CDate(late));
    QCOMPARE(T.MinimumTime(rt::Variant("x"), late), rt::CDate(late));
    QCOMPARE(T.MaximumTime(rt::Variant("x"), rt::Variant("y")), 0.0);
    // Numeric text counts as a valid time, and as the single valid operand it keeps its day:
    // 45000.5, not 0.5.
    QCOMPARE(T.MaximumTime(rt::Variant("45000.5"), rt::Variant::null()), 45000.5);
  }

  // The unit changes just after 90 seconds and just after 90 minutes, and values are rounded: 91
  // seconds give 2 minutes, and 3700 seconds, about 61.7 minutes, give 60. Rows sit on both sides
  // of these limits, so moving a limit breaks one of them.
  void timeRemaining_data() {
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << "0 seconds";
    QTest::newRow("1") << 1 << "1 second";
    QTest::newRow("15") << 15 << "15 seconds";
    QTest::newRow("16") << 16 << "15 seconds";
    QTest::newRow("90") << 90 << "90 seconds";
    QTest::newRow("91") << 91 << "2 minutes";
    // 150 seconds are 2.5 minutes, and the half goes up to 3.
    QTest::newRow("150 half away") << 150 << "3 minutes";
    QTest::newRow("900") << 900 << "15 minutes";
    QTest::newRow("901") << 901 << "15 minutes";
    QTest::newRow("3700") << 3700 << "60 minutes";
    QTest::newRow("5400") << 5400 << "90 minutes";
    QTest::newRow("5401") << 5401 << "2 hours";
    QTest::newRow("86400") << 86400 << "1 day";
    // 90000 seconds are 25 hours, shown as one day plus the remaining hour.
    QTest::newRow("90000") << 90000 << "1 day 1 hour";
    QTest::newRow("172800") << 172800 << "2 days";
    QTest::newRow("-3") << -3 << "-3 seconds";
  }
  void timeRemaining() {
    QFETCH(int, seconds);
    QTEST(T.FormatApproximateTimeRemaining(seconds), "text");
  }

  // MSS and HMMSS count seconds, HMM counts minutes: 605 is 10 * 60 + 5, so 10:05. Hours do not
  // wrap at 24, and negative counts show as zero.
  void clocks_data() {
    QTest::addColumn<QString>("clock");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");
    QTest::newRow("MSS 59") << "MSS" << 59 << "0:59";
    QTest::newRow("MSS 3599") << "MSS" << 3599 << "59:59";
    // From one hour on, MSS adds the hours and pads the minutes to two digits.
    QTest::newRow("MSS 3600") << "MSS" << 3600 << "1:00:00";
    QTest::newRow("MSS negative") << "MSS" << -5 << "0:00";
    QTest::newRow("HMMSS 90000") << "HMMSS" << 90000 << "25:00:00";
    QTest::newRow("HMMSS negative") << "HMMSS" << -1 << "0:00:00";
    QTest::newRow("HMM 0") << "HMM" << 0 << "0:00";
    QTest::newRow("HMM 605") << "HMM" << 605 << "10:05";
    QTest::newRow("HMM negative") << "HMM" << -1 << "0:00";
  }
  void clocks() {
    QFETCH(QString, clock);
    QFETCH(int, count);
    // A name other than MSS or HMM falls through to HMMSS, so a further clock needs its own
    // condition.
    const QString text = clock == "MSS" ? T.FormatClockMSS(count)
                         : clock == "HMM" ? T.FormatClockHMM(count)
                                          : T.FormatClockHMMSS(count);
    QTEST(text, "text");
  }

  void millisecondsAsSeconds() {
    QCOMPARE(T.FormatMillisecondsAsSeconds(1000), QString("1.000 seconds"));
    QCOMPARE(T.FormatMillisecondsAsSeconds(42), QString("0.042 seconds"));
    // 12345.6 ms are 12.3456 s, rounded to three decimals, not cut.
    QCOMPARE(T.FormatMillisecondsAsSeconds(12345.6f), QString("12.346 seconds"));
  }

  void rounding_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("minutes");
    QTest::addColumn<double>("truncated");
    QTest::addColumn<double>("fiveSeconds");
    // Half a minute rounds up, here across midnight into 2 March, while truncation stays at 23:59.
    QTest::newRow("23:59:30 to midnight") << at(2029, 3, 1, 23, 59, 30) << day(2029, 3, 2)
                                          << at(2029, 3, 1, 23, 59, 0) << at(2029, 3, 1, 23, 59, 30);
    QTest::newRow("10:29:29") << at(2029, 3, 1, 10, 29, 29) << at(2029, 3, 1, 10, 29, 0)
                              << at(2029, 3, 1, 10, 29, 0) << at(2029, 3, 1, 10, 29, 30);
    QTest::newRow("on the minute") << at(2029, 3, 1, 10, 29, 0) << at(2029, 3, 1, 10, 29, 0)
                                   << at(2029, 3, 1, 10, 29, 0) << at(2029, 3, 1, 10, 29, 0);
    // In steps of five seconds, 32 is nearer to 30 than to 35 and goes down; 29 in the row above
    // goes up to 30.
    QTest::newRow("10:29:32") << at(2029, 3, 1, 10, 29, 32) << at(2029, 3, 1, 10, 30, 0)
                              << at(2029, 3, 1, 10, 29, 0) << at(2029, 3, 1, 10, 29, 30);
  }
  void rounding() {
    QFETCH(double, value);
    // The tolerance is in days: 1e-9 is under a tenth of a millisecond, enough for rounding noise
    // but far below one second.
    auto close = [](double a, double b) { return qAbs(a - b) < 1e-9; };
    QFETCH(double, minutes);
    QFETCH(double, truncated);
    QFETCH(double, fiveSeconds);
    QVERIFY(close(T.RoundDateTimeToMinutes(value), minutes));
    QVERIFY(close(T.TruncateDateTimeToMinutes(value), truncated));
    QVERIFY(close(T.RoundDateTimeToSeconds(value, 5), fiveSeconds));
    // The table values lie on whole seconds, so rounding to one second must leave the stamp as it
    // was.
    QCOMPARE(T.FormatDateTimeStamp(T.RoundDateTimeToSeconds(value, 1)), T.FormatDateTimeStamp(value));
  }

  void negativeDays() {
    // 29 December 1899 06:00 and 23:59:40.
    QCOMPARE(D.FormatDateStampWithPunctuation(rt::Variant::fromDate(-1.25)), QString("1899-12-29"));
    // Empty because the moment lies before the range of date-time stamps; the date and time stamps
    // around it still work.
    QCOMPARE(T.FormatDateTimeStampWithPunctuation(rt::Variant::fromDate(-1.25)), QString());
    QCOMPARE(T.FormatTimeStampWithPunctuation(rt::Variant::fromDate(-1.25)), QString("06:00:00"));
    // The time is subtracted because the fraction of a negative day runs forward: day -1 is 29
    // December and the fraction is 23:59:40.
    const double lateEvening = -1.0 - rt::TimeSerial(23, 59, 40);
    // Rounding up passes midnight from day -1 to day 0, which is 30 December 1899.
    QCOMPARE(T.RoundDateTimeToMinutes(lateEvening), 0.0);
    QCOMPARE(T.TruncateDateTimeToMinutes(lateEvening), -1.0 - rt::TimeSerial(23, 59, 0));
    QCOMPARE(D.GetDatePart(lateEvening), -1.0);
    // The first day of the range, with its time.
    const double first = day(100, 1, 1) - 0.5;
    QCOMPARE(T.RoundDateTimeToMinutes(first), first);
    QCOMPARE(D.FormatDateStamp(rt::Variant::fromDate(first)), QString("01000101"));
  }

  void arithmeticFaultsReachTheCaller() {
    QVERIFY_THROWS_EXCEPTION(rt::RuntimeError, T.RoundDateTimeToSeconds(45000.5, 0));
    // 0.9999 of a day is about 23:59:51, which would round up to a day after 31 December 9999.
    QVERIFY_THROWS_EXCEPTION(rt::RuntimeError, T.RoundDateTimeToMinutes(2958465.9999));
    // In milliseconds this is 2147484000, just above the signed 32-bit maximum of 2147483647.
    QVERIFY_THROWS_EXCEPTION(rt::RuntimeError, T.SleepForSeconds(2147484));
    // Zero is allowed and must return without an error.
    T.SleepForSeconds(0);
    T.SleepForMilliseconds(0);
  }

  void fixedValues() {
    QCOMPARE(T.MaximumAllowedDateTime(), at(9999, 12, 31, 23, 59, 59));
    QCOMPARE(D.MaximumAllowedDate(), day(9999, 12, 31));
    // 31 December 1899 is day 1, the first day whose number differs from the 0 that stands for
    // "none".
    QCOMPARE(T.MinimumAllowedDateTime(), day(1899, 12, 31));
    QVERIFY(qAbs(T.MaximumPossibleTime() - rt::TimeSerial(23, 59, 59)) < 1e-12);
    QCOMPARE(D.DaysPerYear(), 365.25f);
  }
};

MDR_TEST(tst_clsTime)
#include "tst_clsTime.moc"
