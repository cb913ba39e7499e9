/*
 * Checks two translations behind the choice of paper tray: Qt paper source values become classic
 * bin numbers, and the option listing of a CUPS printer becomes a list of input slots with a
 * default bin.
 */
#include "mdrtest.h"
#include "platform/printers/PrinterProvider.h"

#include <QPrinter>
#include <QtTest>

using namespace printers;

class tst_PrinterBins : public QObject {
  Q_OBJECT
private slots:
  void qtSourcesGetClassicBinNumbers_data() {
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("bin");
    QTest::newRow("upper") << int(QPrinter::Upper) << 1;
    QTest::newRow("lower") << int(QPrinter::Lower) << 2;
    QTest::newRow("manual") << int(QPrinter::Manual) << 4;
    QTest::newRow("auto") << int(QPrinter::Auto) << 7;
    QTest::newRow("large capacity") << int(QPrinter::LargeCapacity) << 11;
    QTest::newRow("cassette") << int(QPrinter::Cassette) << 14;
    QTest::newRow("form source") << int(QPrinter::FormSource) << 15;
  }
  void qtSourcesGetClassicBinNumbers() {
    QFETCH(int, source);
    QFETCH(int, bin);
    QCOMPARE(binNumberForPaperSource(source), bin);
  }

  void cupsInputSlotsBecomeSources() {
    const QString out =
        QStringLiteral("PageSize/Media Size: *Letter A4\n"
                       "InputSlot/Media Source: Auto *Tray1 Tray2 Manual PhotoTray\n"
                       "Duplex/2-Sided Printing: *None DuplexNoTumble\n");
    // Sources keep the order of the listing. A keyword with a classic bin takes its number (Auto
    // 7, Tray1 1, Manual 4), while PhotoTray has none, gets 256 and keeps its keyword as its name.
    // The asterisk marks the default and is not part of the keyword, so *Tray1 makes defaultBin 1.
    InputSlots s = parseInputSlots(out);
    QCOMPARE(s.sources.size(), 5);
    QCOMPARE(s.sources[0].id, 7);
    QCOMPARE(s.sources[1].id, 1);
    QCOMPARE(s.sources[1].name, QStringLiteral("Upper tray"));
    QCOMPARE(s.sources[3].id, 4);
    QCOMPARE(s.sources[4].id, 256);
    QCOMPARE(s.sources[4].name, QStringLiteral("PhotoTray"));
    // The driver's own keyword goes back to CUPS with a job.
    QCOMPARE(s.sources[1].keyword, QStringLiteral("Tray1"));
    QCOMPARE(s.sources[4].keyword, QStringLiteral("PhotoTray"));
    QCOMPARE(s.defaultBin, 1);
    // Empty output gives an empty list, not a made-up default tray.
    QVERIFY(parseInputSlots(QString()).sources.isEmpty());
  }
};

MDR_TEST(tst_PrinterBins)
#include "tst_PrinterBins.moc"
