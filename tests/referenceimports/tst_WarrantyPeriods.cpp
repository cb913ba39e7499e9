// Warranty periods of import files to period codes: words, years, days
// rounded up to the next period, and the system default where allowed.
#include "referenceimports/WarrantyPeriods.h"

#include "../common/mdrtest.h"

#include <QTest>

// Checks WarrantyPeriodCode() against a table of texts, each with the flag that allows the system
// default and the code expected. code_data() turns the table into named rows and code() makes one
// call for each; no shop is needed.
class tst_WarrantyPeriods : public QObject {
  Q_OBJECT

private slots:
  void code_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("systemDefault");
    QTest::addColumn<int>("code");
    struct Row {
      const char *text;
      bool systemDefault;
      int code;
    };
    // Bare numbers below 30 count as years and from 30 on as days: 29 gives 20, lifetime, but 30
    // gives 1. Pairs such as 365 and 366 sit on both sides of a limit, where one more day moves to
    // the next code. 1.9 loses its fraction and is one year. A blank or Default gives 99 or 0
    // depending on the flag, while -1 gives 99 either way.
    const Row table[] = {
        {"30 Days", true, 1},   {"30DAYS", false, 1},    {"30", true, 1},
        {"2 years", true, 11},  {"10Years", true, 19},   {"11", true, 20},
        {"29", true, 20},       {"100Days", true, 4},    {"101", true, 5},
        {"183", true, 8},       {"184", true, 9},        {"365", true, 9},
        {"366", true, 10},      {"548", true, 10},       {"549", true, 11},
        {"730", true, 11},      {"731", true, 12},       {"3652", true, 19},
        {"3653", true, 20},     {"1.9", true, 9},        {"-1", true, 99},
        {"-1", false, 99},      {"0", true, 0},          {"None", true, 0},
        {"", true, 99},         {"Default", true, 99},   {"Use System Default", true, 99},
        {"", false, 0},         {"Default", false, 0},   {"6 Months", true, 8},
        {"18 month", true, 10}, {"lifetime", false, 20}, {"1Year", true, 9},
    };
    for (const Row &r : table) {
      // The flag is part of the name because some texts occur with both settings.
      const QString name =
          QStringLiteral("'") + QLatin1String(r.text) +
          (r.systemDefault ? QStringLiteral("' default") : QStringLiteral("' no default"));
      QTest::newRow(qPrintable(name)) << QString::fromLatin1(r.text) << r.systemDefault << r.code;
    }
  }
  void code() {
    QFETCH(QString, text);
    QFETCH(bool, systemDefault);
    QFETCH(int, code);
    QCOMPARE(referenceimports::WarrantyPeriodCode(text, systemDefault), code);
  }
};

MDR_TEST(tst_WarrantyPeriods)
#include "tst_WarrantyPeriods.moc"
