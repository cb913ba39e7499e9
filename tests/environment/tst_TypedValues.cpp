// Stored text forms of typed values and their readers.
#include "core/RegionalProvider.h"
#include "environment/clsSettings.h"
#include "mdrtest.h"

#include <QtTest>

// Takes gSettings() both ways, from value to stored text and back. Each test installs its own
// region first, because the decimal sign in the texts depends on it.
class tst_TypedValues : public QObject {
  Q_OBJECT

private slots:
  void formatValue_data() {
    QTest::addColumn<rt::Variant>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("true") << rt::Variant(true) << "1";
    QTest::newRow("false") << rt::Variant(false) << "0";
    // Null and empty values share one stored form, so the text cannot tell them apart afterwards.
    QTest::newRow("null") << rt::Variant::null() << "";
    QTest::newRow("empty") << rt::Variant() << "";
    QTest::newRow("text") << rt::Variant("abc") << "abc";
    QTest::newRow("long") << rt::Variant(25) << "25";
    QTest::newRow("date") << rt::Variant::fromDate(rt::DateSerial(2024, 3, 14)) << "20240314";
    // A date is a day number with the time as its fraction, so the two are added. The parts
    // present decide the form: eight digits for a day, six for a time, fourteen for both.
    QTest::newRow("date-time") << rt::Variant::fromDate(rt::DateSerial(2024, 3, 14) +
                                                        rt::TimeSerial(9, 5, 7))
                               << "20240314090507";
    QTest::newRow("time") << rt::Variant::fromDate(rt::TimeSerial(9, 5, 7)) << "090507";
    QTest::newRow("zero date") << rt::Variant::fromDate(0) << "";
    QTest::newRow("before 1899 with time") << rt::Variant::fromDate(-3.25) << "";
  }
  void formatValue() {
    QFETCH(rt::Variant, value);
    QFETCH(QString, text);
    rt::ScopedRegionalProvider en("en-US");
    QCOMPARE(gSettings().FormatValue(value), text);
  }

  void numbersFollowTheRegion() {
    rt::ScopedRegionalProvider de("de-DE");
    QCOMPARE(gSettings().FormatValue(rt::Variant(7.5)), QString("7,5"));
    QCOMPARE(gSettings().GetDecimalValue("7,5", 0), 7.5);
    // The fraction is cut off, yet the result is still a double.
    QCOMPARE(gSettings().GetIntegerValue("7,9", 0), 7.0);
  }

  void booleans_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected"); // 0 false, 1 true, 2 default
    // Case does not matter, and numbers count by value: any of these that is not zero is true,
    // while "0.0" below is false.
    for (const char *t : {"t", "Yes", "1", "-1", "2", "TRUE", "y"}) {
      QTest::newRow(t) << QString(t) << 1;
    }
    for (const char *t : {"f", "No", "0", "0.0", "false", "n"}) {
      QTest::newRow(t) << QString(t) << 0;
    }
    QTest::newRow("empty") << "" << 2;
    QTest::newRow("maybe") << "maybe" << 2;
  }
  void booleans() {
    QFETCH(QString, text);
    QFETCH(int, expected);
    rt::ScopedRegionalProvider en("en-US");
    // Read with both defaults: a text that is understood gives the same answer twice, one that is
    // not gives each default back.
    const bool asTrue = gSettings().GetBooleanValue(text, true);
    const bool asFalse = gSettings().GetBooleanValue(text, false);
    if (expected == 2) {
      QVERIFY(asTrue && !asFalse);
      QVERIFY(!gSettings().IsBooleanValue(text));
    } else {
      QCOMPARE(asTrue, expected == 1);
      QCOMPARE(asFalse, expected == 1);
      QVERIFY(gSettings().IsBooleanValue(text));
    }
  }

  void datesAndTimes() {
    rt::ScopedRegionalProvider en("en-US");
    const clsSettings &s = gSettings();
    // A value that none of the texts below stands for, so getting it back proves the text was
    // refused.
    const double dflt = 12345;
    QCOMPARE(s.GetDateTimeValue("20240314", dflt), rt::DateSerial(2024, 3, 14));
    // 30 February is refused and not carried over into March.
    QCOMPARE(s.GetDateTimeValue("20240230", dflt), dflt);
    QCOMPARE(s.GetDateTimeValue("20240314240000", dflt), dflt);
    QCOMPARE(s.GetDateTimeValue("20240314090500", dflt),
             rt::DateSerial(2024, 3, 14) + rt::TimeSerial(9, 5, 0));
    QCOMPARE(s.GetDateValue("20241301", dflt), dflt);
    QCOMPARE(s.GetTimeValue("235959", dflt), rt::TimeSerial(23, 59, 59));
    // Hour 24 alone reads as midnight, 0.0, whereas the same hour within a date-time is refused
    // above.
    QCOMPARE(s.GetTimeValue("240000", dflt), 0.0);
    QCOMPARE(s.GetDateValue("00001000", dflt), 1000.0); // a day count
    // Day counts have an upper end, and this one lies beyond it.
    QVERIFY(!s.IsDateValue("02958466"));
    QVERIFY(s.IsDateTimeValue("20240314"));
    QVERIFY(s.IsTimeValue("120000"));
  }

  void numbersAndTexts() {
    rt::ScopedRegionalProvider en("en-US");
    const clsSettings &s = gSettings();
    QCOMPARE(s.GetIntegerValue("7.9", 0), 7.0);
    // Rounding goes down and not towards zero: -7.1 becomes -8.
    QCOMPARE(s.GetIntegerValue("-7.1", 0), -8.0);
    // The default is rounded down as well, so 2.5 comes back as 2.
    QCOMPARE(s.GetIntegerValue("x", 2.5), 2.0);
    QCOMPARE(s.GetTextValue("", "d"), QString("d"));
    // Only an empty text calls for the default; a single space is kept as a value.
    QCOMPARE(s.GetTextValue(" ", "d"), QString(" "));
    // A fraction does not disqualify a text as an integer, which fits GetIntegerValue rounding it
    // down.
    QVERIFY(s.IsIntegerValue("1.5"));
    QVERIFY(!s.IsDecimalValue(""));
    QVERIFY(s.IsTextValue("a"));
    QVERIFY(!s.IsTextValue(""));
  }
};

MDR_TEST(tst_TypedValues)
#include "tst_TypedValues.moc"
