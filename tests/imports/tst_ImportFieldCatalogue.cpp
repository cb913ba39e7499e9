// The field catalogue of every import kind: each kind's whole list against
// its golden file, the pieces that follow the shop (words, amounts, decimal
// places, statuses, custom captions) and the matching of real headers.
#include "ImportFixture.h"
#include "core/RegionalProvider.h"
#include "database/mod35CustomCaptions.h"
#include "database/mod35General.h"
#include "imports/ImportFieldMatching.h"
#include "imports/mod35Import.h"
#include "mdrtest.h"
#include "shopenv/mod35Security.h"

#include <QFile>
#include <QTest>

using namespace mod35Import;

namespace {

// The golden files hold one line a field: number, name, caption, alias list
// and help text, separated by tabs, as a shop outside the United States
// with two decimal places, a currency with cents and no custom captions
// sees them (statuses: A Received and B Ready, and the invoice status I).
QStringList goldenLines(int kind) {
  // The kind is padded to two digits, so kind 7 reads 07.txt and kind 12 reads 12.txt.
  QFile f(QStringLiteral(MDR_FIXTURES "/importfields/%1.txt").arg(kind, 2, 10, QLatin1Char('0')));
  if (!f.open(QIODevice::ReadOnly)) {
    // A file that cannot be opened gives an empty list, which golden() reports as a failure.
    return {};
  }
  QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
  // Empty lines are dropped so that the newline at the end of the file does not count as a field.
  // After this, field f is at index f - 1.
  lines.removeAll(QString());
  return lines;
}

// Field numbers start at 1 and the lists at 0. value() gives an empty string for a number out of
// range, so a missing field fails the comparison instead of stopping the run. The text comes from
// whichever kind was loaded last.
QString help(int field) {
  return ImportFields().helpTexts.value(field - 1);
}

QString caption(int field) {
  return ImportFields().captions.value(field - 1);
}

// A null string and an empty one differ here: null leaves no DecimalPlaces row at all, while ""
// stores a row with an empty value. decimalPlaces() relies on both cases.
void setDecimalPlaces(const QString &value) {
  gShopConnection.Execute(
      QStringLiteral("DELETE FROM GlobalOptions WHERE OptProperty='DecimalPlaces'"));
  if (!value.isNull()) {
    mod35Security::SaveGlobalSetting(QStringLiteral("DecimalPlaces"), rt::Variant(value));
  }
}

void setCustomCaption(const QString &reference, const QString &text) {
  gShopConnection.Execute(QStringLiteral("DELETE FROM CustomCaptions WHERE CCReference='%1'")
                              .arg(mod35General::QuoteSQLText(reference)));
  // The two-argument arg() fills both places in one pass, so a caption that itself contains %1 is
  // stored unchanged.
  gShopConnection.Execute(
      QStringLiteral("INSERT INTO CustomCaptions (CCReference,CCCaption) VALUES ('%1','%2')")
          .arg(mod35General::QuoteSQLText(reference), mod35General::QuoteSQLText(text)));
  // init() sets this flag to true before each test, so a test that adds a caption has to clear it
  // again.
  gNoCustomCaptions = false;
}

} // namespace

// The tests share one shop database and one loaded catalogue. Each test first sets the globals or
// tables it needs, then calls LoadImportFields, then reads the result through ImportFields().
// init() resets the globals and the decimal places before every data row, but not the Statuses and
// CustomCaptions tables, so a test that changes those must put them back itself.
class tst_ImportFieldCatalogue : public QObject {
  Q_OBJECT
  importtest::Shop shop_;
  std::unique_ptr<rt::ScopedRegionalProvider> region_;

private slots:
  void initTestCase() {
    QVERIFY(shop_.open());
    gShopConnection.Execute(QStringLiteral("DELETE FROM Statuses"));
    gShopConnection.Execute(QStringLiteral("DELETE FROM CustomCaptions"));
    // The values are number, letter, equivalent, enabled, order and caption, with -1 meaning
    // enabled. X is disabled but has the lowest order, so it would come first in the status list
    // if the filter on StaEnabled were lost.
    const char *statuses[] = {"(1,'A',0,-1,1,'Received')", "(2,'B',5,-1,2,'Ready')",
                              "(3,'I',18,-1,3,'Invoiced')", "(4,'X',0,0,0,'Hidden')"};
    for (const char *s : statuses) {
      gShopConnection.Execute(QStringLiteral("INSERT INTO Statuses (StaNumber,StaLetter,"
                                             "StaEquivalent,StaEnabled,StaOrder,"
                                             "StaCustomCaption) VALUES ") +
                              QLatin1String(s));
    }
  }
  void cleanupTestCase() { shop_.close(); }
  void init() {
    region_ = std::make_unique<rt::ScopedRegionalProvider>(QStringLiteral("en-US"));
    gLabourWord = QStringLiteral("Labour");
    gIsUSALocation = false;
    gMaximumAmount = 9999999.99;
    gAmountDecimalFormat = QStringLiteral("0.00");
    gNoCustomCaptions = true;
    setDecimalPlaces(QString());
  }
  // Emptying region_ here means the next init() never builds a new provider while the old one is
  // still alive, which a plain assignment would do.
  void cleanup() { region_.reset(); }

  void golden_data() {
    QTest::addColumn<int>("kind");
    for (int kind = 0; kind <= 27; ++kind) {
      // Kind 26 has no fields, so it is tested in unknownKinds() instead.
      if (kind != 26) {
        QTest::newRow(qPrintable(importkinds::ImportTypeCaption(kind))) << kind;
      }
    }
  }
  void golden() {
    QFETCH(int, kind);
    const QStringList golden = goldenLines(kind);
    // Without this check, an unreadable golden file would compare equal to a catalogue with no
    // fields.
    QVERIFY(!golden.isEmpty());
    LoadImportFields(kind);
    const ImportFieldCatalogue &c = ImportFields();
    // The sizes are compared first because the loop indexes golden by field number.
    QCOMPARE(c.count(), golden.size());
    QCOMPARE(c.aliases.size(), golden.size());
    QCOMPARE(c.helpTexts.size(), golden.size());
    for (int f = 1; f <= c.count(); ++f) {
      const ImportFieldEntry e = c.entry(f);
      const QString line =
          QStringList{QString::number(f), e.name, e.caption, e.aliases, e.help}.join(
              QLatin1Char('\t'));
      QCOMPARE(line, golden[f - 1]);
      // The name must lead back to the same number, so two fields of one kind cannot share a name.
      QCOMPARE(ImportFieldNumber(e.name), f);
    }
  }

  void unknownKinds_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("26") << 26;
    QTest::newRow("-1") << -1;
    QTest::newRow("28") << 28;
  }
  void unknownKinds() {
    QFETCH(int, kind);
    // An unknown kind is tried twice: on an empty catalogue, which must stay empty, and after kind
    // 9, whose fields must remain. The first case alone would not tell "left as it was" from
    // "cleared".
    SetImportFields({});
    LoadImportFields(kind);
    QCOMPARE(ImportFields().count(), 0);
    LoadImportFields(9);
    // This is a copy, not a reference, so that the second load is compared with the earlier state
    // and not with itself.
    const ImportFieldCatalogue before = ImportFields();
    LoadImportFields(kind);
    QCOMPARE(ImportFields().captions, before.captions);
    QCOMPARE(ImportFields().helpTexts, before.helpTexts);
  }

  void decimalPlaces_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("low");
    QTest::addColumn<QString>("high");
    QTest::newRow("none stored") << QString() << "0.00"
                                 << "99999.00";
    QTest::newRow("0") << "0"
                       << "0"
                       << "99999";
    QTest::newRow("3") << "3"
                       << "0.000"
                       << "99999.000";
    // 2.5 gives two places and 3.5 gives four. Rounding halves up would give three for the first,
    // so the two rows together pin down the rule.
    QTest::newRow("2.5, half to even") << "2.5"
                                       << "0.00"
                                       << "99999.00";
    QTest::newRow("3.5, half to even") << "3.5"
                                       << "0.0000"
                                       << "99999.0000";
    // An empty stored value counts as no decimals, unlike a missing row, which gives two.
    QTest::newRow("empty") << ""
                           << "0"
                           << "99999";
    QTest::newRow("not a number") << "many"
                                  << "0"
                                  << "99999";
  }
  void decimalPlaces() {
    setDecimalPlaces(importtest::fetched<QString>("stored"));
    QFETCH(QString, low);
    QFETCH(QString, high);
    LoadImportFields(10);
    // The lower limit of field 33 is the upper one negated, so only field 34 uses the low column.
    // With "3" stored the ranges are -99999.000 to 99999.000 and 0.000 to 99999.000.
    QCOMPARE(help(33), "Quantity In Stock is a number from -" + high + " to " + high + ".");
    QCOMPARE(help(34), "Minimum Required is a number from " + low + " to " + high + ".");
  }

  // A count the format cannot take leaves the catalogue as it was.
  void badDecimalPlaces() {
    // Kind 4 has a single field and kind 10 at least 34, so a count of 1 after the exception shows
    // that kind 4 is still loaded whole.
    LoadImportFields(4);
    setDecimalPlaces(QStringLiteral("-1"));
    QVERIFY_THROWS_EXCEPTION(rt::RuntimeError, LoadImportFields(10));
    QCOMPARE(ImportFields().count(), 1);
  }

  void shopInTheUnitedStates() {
    gLabourWord = QStringLiteral("Labor");
    gIsUSALocation = true;
    LoadImportFields(8);
    QCOMPARE(caption(26), QStringLiteral("Tax 1 on Labor"));
    QCOMPARE(help(26).left(28), QStringLiteral("Tax 1 on Labor is a logical "));
    QVERIFY(help(22).contains(QStringLiteral("'Cash', 'Check', 'Debit'")));
    // The importers name the field with the built-in word, or the shop's.
    QCOMPARE(ImportFieldNumber(QStringLiteral("Tax 1 on Labour")), 26);
    QCOMPARE(ImportFieldNumber(QStringLiteral("Tax 1 on Labor")), 26);
    // Index 25 is field 26. The alias list holds both spellings, separated by bars, so a file
    // using either word finds the field.
    QCOMPARE(ImportFields().aliases[25],
             QStringLiteral("Tax 1 on Labour|Tax 1 on Labor|Labour 1|Labor 1"));
    LoadImportFields(19);
    QCOMPARE(caption(6), QStringLiteral("Labor Commission"));
    LoadImportFields(16);
    QVERIFY(help(3).contains(QStringLiteral("'Note', 'Labor', 'Shipping'")));
  }

  void moneyRanges_data() {
    QTest::addColumn<QString>("region");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("range");
    QTest::newRow("without decimals") << "en-US" << 999999999.0 << "0"
                                      << "-999999999 to 999999999";
    // The region changes only the decimal sign; no thousands separators appear in the range.
    QTest::newRow("decimal comma") << "de-DE" << 9999999.99 << "0.00"
                                   << "-9999999,99 to 9999999,99";
  }
  void moneyRanges() {
    // This provider is nested inside the one from init(). As a local it is destroyed when the test
    // returns, even after a failed check, and so before cleanup() releases the outer one.
    rt::ScopedRegionalProvider inRegion(importtest::fetched<QString>("region"));
    gMaximumAmount = importtest::fetched<double>("maximum");
    gAmountDecimalFormat = importtest::fetched<QString>("format");
    QFETCH(QString, range);
    LoadImportFields(16);
    QCOMPARE(help(7), QStringLiteral("Charge is a monetary amount from ") + range + ".");
    LoadImportFields(19);
    QCOMPARE(help(7), QStringLiteral("Flat Rate is a monetary amount from ") + range + ".");
    LoadImportFields(12);
    QCOMPARE(help(5),
             QStringLiteral("Default Parts charge is a monetary amount from ") + range + ".");
  }

  void customCaptions() {
    setCustomCaption(QStringLiteral("Module: Vendors"), QStringLiteral("Suppliers"));
    setCustomCaption(QStringLiteral("Global: Other Payment Method"), QStringLiteral("Voucher"));
    LoadImportFields(18);
    QVERIFY(help(3).endsWith(QStringLiteral("'V' for Suppliers, and 'W' for Warranty Cards.")));
    QVERIFY(help(3).contains(QStringLiteral("'C' for Customers=, 'D' for Service Codes, ")));
    LoadImportFields(3);
    QVERIFY(help(9).contains(QStringLiteral("'Account', 'Other', and 'Voucher'. ")));
    // init() resets the flag but not the table, so the captions are removed here.
    gShopConnection.Execute(QStringLiteral("DELETE FROM CustomCaptions"));
  }

  void noEnabledStatus() {
    gShopConnection.Execute(QStringLiteral("UPDATE Statuses SET StaEnabled=0"));
    LoadImportFields(1);
    // The statuses are restored before the checks because a failed QVERIFY returns at once and
    // would leave the later tests without any. The help text is already built by then. X stays
    // disabled, as initTestCase() set it up.
    gShopConnection.Execute(
        QStringLiteral("UPDATE Statuses SET StaEnabled=-1 WHERE StaLetter<>'X'"));
    // With no status to list, the sentence simply ends after "are".
    QVERIFY(help(2).endsWith(QStringLiteral("Acceptable text strings are.")));
    QCOMPARE(gImportLastSQL, QStringLiteral("SELECT StaLetter,StaCustomCaption FROM Statuses "
                                            "WHERE (StaEnabled=-1) ORDER BY StaOrder,StaNumber"));
  }

  // Headers of real files against the catalogue.
  void matching_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<QList<int>>("fields");  // the fields to look at
    QTest::addColumn<QList<int>>("columns"); // their columns
    QTest::newRow("underscores") << 1 << QStringList{"REPAIR_ORDER_NUMBER"} << QList<int>{1}
                                 << QList<int>{1};
    // Fields and columns both count from 1. Field 1 is the second header and field 2 the first, so
    // the expected columns are 2 and 1.
    QTest::newRow("no spaces") << 1 << QStringList{"Status", "RepairOrderNumber"}
                               << QList<int>{1, 2} << QList<int>{2, 1};
    QTest::newRow("lower case") << 1 << QStringList{"repair order number"} << QList<int>{1}
                                << QList<int>{1};
    QStringList details;
    QList<int> detailFields, detailColumns;
    // Detail Field 1 is field 61 and Detail Field 20 is field 80. "Detail Field 1" is also the
    // start of "Detail Field 10" to "Detail Field 19", so a match on the beginning alone could
    // take the wrong column.
    for (int i = 1; i <= 20; ++i) {
      details << QStringLiteral("Detail Field %1").arg(i);
      detailFields << 60 + i;
      detailColumns << i;
    }
    QTest::newRow("twenty detail fields in column order")
        << 0 << details << detailFields << detailColumns;
    QTest::newRow("alias within the header")
        << 0 << QStringList{"Problem to be Repaired"} << QList<int>{53} << QList<int>{1};
    // init() leaves the shop's word as Labour, so the header spelled Labor has to be found through
    // the aliases.
    QTest::newRow("the other word for labour")
        << 8 << QStringList{"Customer Name", "Tax 1 on Labor"} << QList<int>{2, 26}
        << QList<int>{1, 2};
  }
  void matching() {
    QFETCH(int, kind);
    QFETCH(QStringList, header);
    QFETCH(QList<int>, fields);
    LoadImportFields(kind);
    const ImportFieldMap map = importmatching::MatchFieldNames(
        ImportFields(), header, [](const QString &) { return QString(); });
    QList<int> columns;
    // Only the listed fields are looked up; where the other fields of the kind ended up is not
    // checked.
    for (int f : fields) {
      columns << map.column(f);
    }
    QCOMPARE(columns, importtest::fetched<QList<int>>("columns"));
  }

  void salesInvoiceDetails() {
    LoadImportFields(27);
    const ImportFieldMap map = importmatching::MatchFieldNames(
        ImportFields(), {QStringLiteral("Detail 14"), QStringLiteral("Detail 15")},
        [](const QString &) { return QString(); });
    // In this kind detail n is field 28 + n: 14 gives 42, 15 gives 43, and 20 gives 48 in the
    // caption check below. The headers also leave out the word "Field" that the caption has.
    QCOMPARE(map.column(42), 1);
    QCOMPARE(map.column(43), 2);
    QCOMPARE(caption(48), QStringLiteral("Detail Field 20"));
  }
};

MDR_TEST(tst_ImportFieldCatalogue)
#include "tst_ImportFieldCatalogue.moc"
