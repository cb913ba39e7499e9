/*
 * Checks how number, currency, date, time and measure settings turn into format masks, symbols and
 * names. A test first installs a regional source through rt::ScopedRegionalProvider, from a region
 * name, an edited fixed table or the system provider, and then asks a settings object for values.
 * Mask tests compare the mask text, and some also run it through rt::Format to see the final
 * output. Slots ending in _data supply the rows for the slot of the same name. Tests that edit a
 * table create their own settings objects, because values are cached per instance.
 */
#include "core/RegionalProvider.h"
#include "core/Variant.h"
#include "core/clsRegionalCurrencies.h"
#include "core/clsRegionalDates.h"
#include "core/clsRegionalMeasures.h"
#include "core/clsRegionalNumbers.h"
#include "core/clsRegionalTime.h"
#include "mdrtest.h"

#include <QtTest>

using namespace rt::LocaleItem;

class tst_RegionalSettings : public QObject {
  Q_OBJECT
private slots:
  // A mask has four sections parted by semicolons: positive, negative, zero and null. Masks use
  // the neutral "," and "." whatever the region, so the de-DE rows expect the same signs as the
  // en-US ones.
  void numberMasks_data() {
    QTest::addColumn<QString>("region");
    QTest::addColumn<QString>("grouping");
    QTest::addColumn<int>("places");
    QTest::addColumn<QString>("decimalMask");
    QTest::addColumn<QString>("percentMask");
    QTest::newRow("grouped 2") << "en-US"
                               << "3;0" << 2 << "#,##0.00;-#,##0.00;0.00;0.00"
                               << "#,##0.00%;-#,##0.00%;0.00%;0.00%";
    QTest::newRow("ungrouped 2") << "de-DE"
                                 << "0;0" << 2 << "0.00;-0.00;0.00;0.00"
                                 << "0.00%;-0.00%;0.00%;0.00%";
    // Group sizes other than three do not show in the mask. Grouping is either on, as "#,##0", or
    // off, as "0".
    QTest::newRow("indian grouping") << "en-US"
                                     << "3;2;0" << 1 << "#,##0.0;-#,##0.0;0.0;0.0"
                                     << "#,##0.0%;-#,##0.0%;0.0%;0.0%";
    // Places are capped separately: 12 decimal places become 8, and 9 percent places become 4.
    QTest::newRow("places 12 as 8, 9 as 4")
        << "de-DE"
        << "3;0" << 12 << "#,##0.00000000;-#,##0.00000000;0.00000000;0.00000000"
        << "#,##0.0000%;-#,##0.0000%;0.0000%;0.0000%";
    // Negative places count as 0 here, which also drops the decimal point from the mask.
    QTest::newRow("places -3 as 0") << "en-US"
                                    << "3;0" << -3 << "#,##0;-#,##0;0;0"
                                    << "#,##0%;-#,##0%;0%;0%";
  }
  void numberMasks() {
    QFETCH(QString, region);
    QFETCH(QString, grouping);
    QFETCH(int, places);
    QFETCH(QString, decimalMask);
    QFETCH(QString, percentMask);
    auto table = rt::makeFixedRegionalTable(region);
    // The row's grouping replaces the region's own, so it decides whether "#,##" appears.
    table->set(SGROUPING, grouping);
    rt::ScopedRegionalProvider r(table);
    clsRegionalNumbers n;
    QCOMPARE(n.DecimalDisplayFormatMask(places), decimalMask);
    // The row with 12 places asks for 9 here, to test the lower percent cap with a different
    // number.
    QCOMPARE(n.PercentDisplayFormatMask(places == 12 ? 9 : places), percentMask);
  }

  void masksFormatInTheRegion_data() {
    QTest::addColumn<QString>("region");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("currency");
    QTest::newRow("en") << "en-US" << -1234.5 << "-1,234.50"
                        << "($1,234.50)";
    QTest::newRow("de") << "de-DE" << -1234.5 << "-1.234,50" << QString("-1.234,50 €");
    QTest::newRow("de zero") << "de-DE" << 0.0 << "0,00" << QString("0,00 €");
    // U+202F, the narrow no-break space, is the French group separator. It is escaped because it
    // looks like a plain space in source.
    QTest::newRow("fr") << "fr-FR" << 1234.5 << QString("1\u202F234,50")
                        << QString("1\u202F234,50 €");
  }
  void masksFormatInTheRegion() {
    QFETCH(QString, region);
    QFETCH(double, value);
    QFETCH(QString, number);
    QFETCH(QString, currency);
    rt::ScopedRegionalProvider r(region);
    // The shared objects must answer for the provider of the current row, although the rows switch
    // between three regions.
    QCOMPARE(rt::Format(value, gRegionalNumbers().DecimalDisplayFormatMask(2)), number);
    // Passing -1 asks for the region's own number of currency places, which is 2 in these regions.
    QCOMPARE(rt::Format(value, gRegionalCurrencies().CurrencyDisplayFormatMask(-1)), currency);
    // Null must format like zero, through the fourth section. In the de rows that gives "0,00",
    // even where the row's value is -1234.5.
    QCOMPARE(rt::Format(rt::Variant::null(), gRegionalNumbers().DecimalDisplayFormatMask(2)),
             value == 0 ? number : rt::Format(0.0, gRegionalNumbers().DecimalDisplayFormatMask(2)));
  }

  void currencyMasks_data() {
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<int>("positive");
    QTest::addColumn<int>("negative");
    QTest::addColumn<int>("places");
    QTest::addColumn<QString>("mask");
    QTest::newRow("dollar") << "$" << 0 << 0 << 2 << "$#,##0.00;($#,##0.00);$0.00;$0.00";
    QTest::newRow("negative 1") << "$" << 0 << 1 << 2 << "$#,##0.00;-$#,##0.00;$0.00;$0.00";
    // Negative code 8 leaves the second section empty instead of spelling out a negative pattern.
    QTest::newRow("negative 8") << "$" << 0 << 8 << 2 << "$#,##0.00;;$0.00;$0.00";
    QTest::newRow("euro after") << QString("€") << 3 << 8 << 2
                                << QString("#,##0.00 €;;0.00 €;0.00 €");
    // The two codes are independent: positive code 2 puts a space after the symbol, while negative
    // code 1 puts none.
    QTest::newRow("symbol first spaced")
        << "CHF" << 2 << 1 << 2 << "CHF #,##0.00;-CHF#,##0.00;CHF 0.00;CHF 0.00";
    QTest::newRow("number then symbol") << "kr" << 1 << 8 << 0 << "#,##0kr;;0kr;0kr";
    // A positive code that is not known gives empty sections rather than an error, so with
    // negative code 8 just the three separators remain.
    QTest::newRow("unknown positive code") << "$" << 7 << 8 << 2 << ";;;";
    // Here -1 picks up the 3 stored in ICURRDIGITS, while the next row shows that -2 is simply
    // taken as 0.
    QTest::newRow("regional places")
        << "$" << 0 << 0 << -1 << "$#,##0.000;($#,##0.000);$0.000;$0.000";
    QTest::newRow("-2 as 0 places") << "$" << 0 << 0 << -2 << "$#,##0;($#,##0);$0;$0";
    // A bare period in the symbol would read as a decimal point in the mask, so the symbol is put
    // in quotes.
    QTest::newRow("symbol with a period is quoted")
        << "kr." << 3 << 8 << 2 << "#,##0.00 \"kr.\";;0.00 \"kr.\";0.00 \"kr.\"";
  }
  void currencyMasks() {
    QFETCH(QString, symbol);
    QFETCH(int, positive);
    QFETCH(int, negative);
    QFETCH(int, places);
    QFETCH(QString, mask);
    auto table = rt::makeFixedRegionalTable("en-US");
    table->set(SCURRENCY, symbol);
    table->set(ICURRENCY, QString::number(positive));
    table->set(INEGCURR, QString::number(negative));
    // 3 differs from the usual 2 of en-US, so the row with -1 places can only pass if this item is
    // read.
    table->set(ICURRDIGITS, "3");
    rt::ScopedRegionalProvider r(table);
    clsRegionalCurrencies c;
    QCOMPARE(c.CurrencyDisplayFormatMask(places), mask);
  }

  // The quotes around the symbol must vanish in the output, and its period must survive next to
  // the German separators.
  void quotedSymbolFormatsAsItStands() {
    auto table = rt::makeFixedRegionalTable("de-DE");
    table->set(SCURRENCY, "kr.");
    rt::ScopedRegionalProvider r(table);
    clsRegionalCurrencies c;
    QCOMPARE(rt::Format(1234.5, c.CurrencyDisplayFormatMask(2)), QString("1.234,50 kr."));
  }

  void properties_data() {
    QTest::addColumn<QString>("region");
    QTest::addColumn<QString>("decimal");
    QTest::addColumn<QString>("grouping");
    QTest::addColumn<QString>("timeSep");
    QTest::addColumn<bool>("twelveHour");
    // 1 is expected for the United States and 0 for the two metric regions.
    QTest::addColumn<int>("measure");
    // 0 means month first, as in M/d/yyyy, and 1 means day first.
    QTest::addColumn<int>("dateOrder");
    QTest::addColumn<QString>("shortDate");
    QTest::addColumn<QString>("october");
    QTest::addColumn<QString>("sunday");
    QTest::addColumn<QString>("code");
    QTest::newRow("en") << "en-US"
                        << "."
                        << ","
                        << ":" << true << 1 << 0 << "M/d/yyyy"
                        << "October"
                        << "Sun"
                        << "USD";
    QTest::newRow("de") << "de-DE"
                        << ","
                        << "."
                        << ":" << false << 0 << 1 << "dd.MM.yyyy"
                        << "Oktober"
                        << "So"
                        << "EUR";
    QTest::newRow("fr") << "fr-FR"
                        << "," << QString(QChar(0x202F)) << ":" << false << 0 << 1 << "dd/MM/yyyy"
                        << "octobre"
                        << "dim."
                        << "EUR";
  }
  void properties() {
    QFETCH(QString, region);
    QFETCH(QString, decimal);
    QFETCH(QString, grouping);
    QFETCH(QString, timeSep);
    QFETCH(bool, twelveHour);
    QFETCH(int, measure);
    QFETCH(int, dateOrder);
    QFETCH(QString, shortDate);
    QFETCH(QString, october);
    QFETCH(QString, sunday);
    QFETCH(QString, code);
    rt::ScopedRegionalProvider r(region);
    QCOMPARE(gRegionalNumbers().DecimalSymbol(), decimal);
    QCOMPARE(gRegionalNumbers().DigitGroupingSymbol(), grouping);
    QCOMPARE(gRegionalCurrencies().DecimalSymbol(), decimal);
    QCOMPARE(gRegionalCurrencies().CurrencyCode(), code);
    QCOMPARE(gRegionalCurrencies().DecimalPlaces(), 2);
    QCOMPARE(gRegionalTime().TimeSeparatorSymbol(), timeSep);
    QCOMPARE(gRegionalTime().IsClock12Hour(), twelveHour);
    QCOMPARE(gRegionalTime().IsClock24Hour(), !twelveHour);
    QCOMPARE(gRegionalMeasures().MeasurementSystem(), measure);
    QCOMPARE(gRegionalDates().ShortDateFormatOrder(), dateOrder);
    QCOMPARE(gRegionalDates().ShortDateFormatMask(), shortDate);
    // This is a code and not a count of digits: masks with "yyyy" give 1.
    QCOMPARE(gRegionalDates().ShortDateYearDigits(), 1);
    QCOMPARE(gRegionalDates().LocalizedMonthName(10), october);
    // Days count from 0 for Monday, so 6 is Sunday, while months count from 1.
    QCOMPARE(gRegionalDates().LocalizedDayAbbreviation(6), sunday);
    // The last decimal digit is used and the sign ignored: 13 gives 3 and -7 gives 7. The smallest
    // int is included because its negation does not fit in an int.
    QCOMPARE(gRegionalNumbers().NativeDigit(13), QString("3"));
    QCOMPARE(gRegionalNumbers().NativeDigit(-7), QString("7"));
    QCOMPARE(gRegionalNumbers().NativeDigit(-2147483647 - 1), QString("8"));
  }

  // Indexes outside 1 to 12 for months or 0 to 6 for days give an empty string and raise nothing.
  void nameLookupsOutOfRange() {
    rt::ScopedRegionalProvider r(QStringLiteral("de-DE"));
    clsRegionalDates d;
    QCOMPARE(d.LocalizedMonthName(13), QString());
    QCOMPARE(d.LocalizedMonthName(0), QString());
    QCOMPARE(d.LocalizedMonthName(14), QString());
    QCOMPARE(d.LocalizedMonthAbbreviation(3), QString("Mär"));
    QCOMPARE(d.LocalizedDayName(0), QString("Montag"));
    QCOMPARE(d.LocalizedDayName(7), QString());
    QCOMPARE(d.LocalizedDayName(-1), QString());
  }

  void nameRecordsAreSharedPerInstance() {
    rt::ScopedRegionalProvider r(QStringLiteral("en-US"));
    clsRegionalDates d;
    // Changing the returned record must show up in later lookups on the same object, while a new
    // object starts again from the provider's names.
    d.LocalizedMonthNames()->setOctober("Oct!");
    QCOMPARE(d.LocalizedMonthName(10), QString("Oct!"));
    QVERIFY(d.LocalizedMonthNames() == d.LocalizedMonthNames());
    QCOMPARE(clsRegionalDates().LocalizedMonthName(10), QString("October"));
  }

  // The stored value is the last year of a window of 100 years, so 2049 gives 1950 to 2049.
  // Missing or unreadable text falls back to 2029.
  void twoDigitYearWindow_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::newRow("missing") << "" << 1930 << 2029;
    QTest::newRow("not a number") << "abc" << 1930 << 2029;
    QTest::newRow("2049") << "2049" << 1950 << 2049;
    // The leading number 2039.6 is read, the "x" is ignored, and rounding gives 2040, so the
    // window starts at 1941.
    QTest::newRow("rounded leading number") << "2039.6x" << 1941 << 2040;
  }
  void twoDigitYearWindow() {
    QFETCH(QString, stored);
    QFETCH(int, first);
    QFETCH(int, last);
    auto table = rt::makeFixedRegionalTable("de-DE");
    table->setTwoDigitYearMax(stored);
    rt::ScopedRegionalProvider r(table);
    clsRegionalDates d;
    QCOMPARE(d.Last2DigitYearInCentury(), last);
    QCOMPARE(d.First2DigitYearInCentury(), first);
    // Date parsing must use the same window. For 2049 the text is "1.1.49", which has to become
    // 2049; the padding keeps the year at two digits.
    QCOMPARE(rt::Year(rt::CDate(rt::Variant(QString("1.1.%1").arg(last % 100, 2, 10, QChar('0'))))),
             last);
  }

  void systemProviderReadsTheWindowThroughTheReader() {
    QTemporaryDir dir;
    // Points the provider at a file that does not exist in a fresh directory, so settings on the
    // machine cannot affect the result.
    qputenv("MDR_REGIONAL_FILE", dir.filePath("none.ini").toUtf8());
    rt::setTwoDigitYearMaxReader([] { return QStringLiteral("2059"); });
    rt::ScopedRegionalProvider r(rt::makeSystemRegionalProvider());
    qunsetenv("MDR_REGIONAL_FILE");
    QCOMPARE(gRegionalDates().Last2DigitYearInCentury(), 2059);
    // With a window of 1960 to 2059, year 55 is 2055. The fallback window ending in 2029 would
    // give 1955.
    QCOMPARE(rt::Year(rt::DateSerial(55, 1, 1)), 2055);
    // The reader is global, so it is cleared to keep 2059 from reaching later tests.
    rt::setTwoDigitYearMaxReader(nullptr);
  }

  void valuesAreCachedPerInstance() {
    auto table = rt::makeFixedRegionalTable("en-US");
    rt::ScopedRegionalProvider r(table);
    clsRegionalNumbers n;
    clsRegionalTime t;
    QCOMPARE(n.DecimalSymbol(), QString("."));
    QCOMPARE(n.DecimalDisplayFormatMask(2), QString("#,##0.00;-#,##0.00;0.00;0.00"));
    QVERIFY(t.IsClock12Hour());
    // The edits come after the first reads, which filled the caches. The old objects must keep
    // their values, and a newly built one must see the comma.
    table->set(SDECIMAL, ",");
    table->set(SGROUPING, "0;0");
    table->set(ITIME, "1");
    QCOMPARE(n.DecimalSymbol(), QString("."));
    QCOMPARE(n.DecimalDisplayFormatMask(2), QString("#,##0.00;-#,##0.00;0.00;0.00"));
    QVERIFY(t.IsClock12Hour());
    QCOMPARE(clsRegionalNumbers().DecimalSymbol(), QString(","));
  }

  void unreadableWholeItemRaises() {
    auto table = rt::makeFixedRegionalTable("en-US");
    table->set(IDIGITS, "two");
    table->set(ICURRDIGITS, "");
    rt::ScopedRegionalProvider r(table);
    // The flag makes the test fail when nothing is thrown, as the catch block would then be
    // skipped.
    bool raised = false;
    try {
      clsRegionalNumbers().DecimalPlaces();
    } catch (const rt::RuntimeError &e) {
      raised = e.number() == rt::ErrTypeMismatch;
    }
    QVERIFY(raised);
    // Empty text counts as 0, unlike "two", which raises a type mismatch.
    QCOMPARE(clsRegionalCurrencies().DecimalPlaces(), 0);
  }
};

MDR_TEST(tst_RegionalSettings)
#include "tst_RegionalSettings.moc"
