/*
 * Checks the conversions between four forms of a version: text with periods, separate parts, a
 * decimal number and one sortable integer. The integer is major * 10^10 + minor * 10^5 + build, so
 * 3.41.12 becomes 30004100012. The tables feed each form in and compare what comes out, including
 * the cases where a form loses information.
 */
#include "core/clsVersionNumbers.h"
#include "mdrtest.h"

#include <QtTest>

class tst_clsVersionNumbers : public QObject {
  Q_OBJECT
  const clsVersionNumbers &v = gVersionNumbers();

private slots:
  void parse_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("version");
    QTest::addColumn<qint64>("integer");
    // The text form keeps leading zeros, while the integer takes 0012 as 12.
    QTest::newRow("in a sentence") << "Version 3.41.0012 build" << "3.41.0012" << 30004100012LL;
    QTest::newRow("four parts") << "1.2.3.4" << "1.2.3" << 10000200003LL;
    QTest::newRow("two parts") << "3.41" << "3.41" << 30004100000LL;
    QTest::newRow("one part") << "7" << "7" << 70000000000LL;
    QTest::newRow("wildcard") << "2.*" << "2.*" << 20000000000LL;
    QTest::newRow("letters around") << "v10.5a" << "10.5" << 100000500000LL;
    // A minor part has five digits of room, so 123456 is held at 99999 in the integer; the text is
    // left as written.
    QTest::newRow("minor limited") << "3.123456.1" << "3.123456.1" << 39999900001LL;
    QTest::newRow("no digits") << "abc" << "" << 0LL;
    QTest::newRow("empty") << "" << "" << 0LL;
    // A part too large for a Long makes the whole integer 0 instead of being capped.
    QTest::newRow("part beyond a Long") << "1.99999999999" << "1.99999999999" << 0LL;
  }
  void parse() {
    QFETCH(QString, text);
    QTEST(v.ParsePeriodSeparatedVersion(text), "version");
    QTEST(qint64(v.ConvertPeriodSeparatedVersionToIntegerVersion(text)), "integer");
  }

  void decimalVersions_data() {
    QTest::addColumn<float>("decimal");
    QTest::addColumn<qint64>("integer");
    QTest::addColumn<QString>("periods");
    // The digits after the point are read as a whole number, so 3.4 means minor 4 and not 40. As a
    // result 3.05 and 3.5 give the same integer, and only the period form keeps them apart.
    QTest::newRow("3.41") << 3.41f << 30004100000LL << "3.41.0";
    QTest::newRow("3.4") << 3.4f << 30000400000LL << "3.4.0";
    QTest::newRow("3.05") << 3.05f << 30000500000LL << "3.05.0";
    QTest::newRow("3.5") << 3.5f << 30000500000LL << "3.5.0";
    QTest::newRow("3") << 3.0f << 30000000000LL << "3.0.0";
    QTest::newRow("3.123456") << 3.123456f << 39999900000LL << "3.12346.0";
  }
  void decimalVersions() {
    QFETCH(float, decimal);
    QTEST(qint64(v.ConvertDecimalVersionToIntegerVersion(decimal)), "integer");
    QTEST(v.ConvertDecimalVersionToPeriodSeparatedVersion(decimal), "periods");
  }

  void integerVersions_data() {
    QTest::addColumn<qint64>("integer");
    QTest::addColumn<float>("decimal");
    QTest::addColumn<QString>("periods");
    QTest::newRow("3.41") << 30004100000LL << 3.41f << "3.41.0";
    QTest::newRow("build dropped") << 30000500012LL << 3.5f << "3.5.12";
    // Minor 100 is written after the point as 3.100, which as a number is 3.1, so the way back is
    // not unique.
    QTest::newRow("minor 100") << 30010000000LL << 3.1f << "3.100.0";
    QTest::newRow("all parts") << 30004100012LL << 3.41f << "3.41.12";
    QTest::newRow("zero") << 0LL << 0.0f << "0.0.0";
  }
  void integerVersions() {
    QFETCH(qint64, integer);
    QTEST(v.ConvertIntegerVersionToDecimalVersion(integer), "decimal");
    QTEST(v.ConvertIntegerVersionToPeriodSeparatedVersion(integer), "periods");
  }

  void parts() {
    QCOMPARE(qint64(v.ConvertVersionPartsToIntegerVersion(3, 41, 12)), 30004100012LL);
    // The integer form raises -1 to 0 and lowers 100000 to 99999: 99999 * 100000 + 5 = 9999900005.
    // The period form below applies no such limits.
    QCOMPARE(qint64(v.ConvertVersionPartsToIntegerVersion(-1, 100000, 5)), 9999900005LL);
    QCOMPARE(v.ConvertVersionPartsToPeriodSeparatedVersion(-1, 2, 3), QString("-1.2.3"));
    QCOMPARE(v.ConvertVersionPartsToDecimalVersion(3, 41), 3.41f);
    QCOMPARE(v.ConvertPeriodSeparatedVersionToDecimalVersion("3.41.12"), 3.41f);
    QCOMPARE(v.ConvertPeriodSeparatedVersionToDecimalVersion("abc"), 0.0f);
  }

  void everyFormComparesEqual() {
    const qint64 expected = 30004100000LL;
    QCOMPARE(qint64(v.ConvertPeriodSeparatedVersionToIntegerVersion("3.41.0")), expected);
    QCOMPARE(qint64(v.ConvertDecimalVersionToIntegerVersion(3.41f)), expected);
    QCOMPARE(qint64(v.ConvertVersionPartsToIntegerVersion(3, 41, 0)), expected);
    // Parts compare as numbers: 30004100001 is above 30000999999, although as text "3.9" would
    // sort after "3.41".
    QVERIFY(v.ConvertPeriodSeparatedVersionToIntegerVersion("3.41.1") >
            v.ConvertPeriodSeparatedVersionToIntegerVersion("3.9.99999"));
  }
};

MDR_TEST(tst_clsVersionNumbers)
#include "tst_clsVersionNumbers.moc"
