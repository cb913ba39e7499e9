// The value rules of the option kinds: what a script's VALUE line does to a
// check box and a fixed list, and how a stored value comes back into an
// input.
#include "core/RegionalProvider.h"
#include "core/Variant.h"
#include "setupkit/CustomOptionKinds.h"

#include "mdrtest.h"

#include <QTest>

using namespace customoptions;

class tst_CustomOptionKinds : public QObject {
  Q_OBJECT
private slots:
  void initTestCase() {
    // Reading dates and numbers from text depends on the regional settings. Fixing them to en-US
    // makes the results independent of the machine, such as 12/31/2024 being read month first.
    rt::setRegionalProvider(rt::makeFixedRegionalProvider(QStringLiteral("en-US")));
  }
  void cleanupTestCase() { rt::setRegionalProvider(nullptr); }
  void checkValue_data();
  void checkValue();
  void listValue_data();
  void listValue();
  void loadedValues();
  void keys();
};

void tst_CustomOptionKinds::checkValue_data() {
  QTest::addColumn<QString>("value");
  QTest::addColumn<bool>("checked");
  // Case and surrounding blanks do not matter, and -1 counts as true just like 1.
  for (const char *yes : {"1", "-1", "TRUE", "true", " Yes", "T", "y"}) {
    QTest::newRow(yes) << QString::fromLatin1(yes) << true;
  }
  // A declared default of false starts unchecked.
  for (const char *no : {"0", "FALSE", "False", "No", "N", "", "  ", "abc"}) {
    // The brackets keep the row names of the empty and the blank value visible and distinct, as []
    // and [  ].
    QTest::newRow(qPrintable(QStringLiteral("[%1]").arg(QLatin1String(no))))
        << QString::fromLatin1(no) << false;
  }
}

void tst_CustomOptionKinds::checkValue() {
  QFETCH(QString, value);
  QFETCH(bool, checked);
  QCOMPARE(scriptCheck(value), checked);
}

// Positions count from 0, so "1" of A B C chooses B, and -1 means no choice. 7 lies past the list
// and falls back to 0. 2.6 is still below the count of 3 and fails only once it is rounded to 3.
void tst_CustomOptionKinds::listValue_data() {
  QTest::addColumn<QString>("value");
  QTest::addColumn<int>("items");
  QTest::addColumn<int>("chosen"); // -2: nothing changes, -3: fails
  QTest::newRow("1 of A B C") << "1" << 3 << 1;
  QTest::newRow("7 chooses the first") << "7" << 3 << 0;
  QTest::newRow("-1 chooses none") << "-1" << 3 << -1;
  QTest::newRow("letters choose the first") << "abc" << 3 << 0;
  QTest::newRow("1.5 rounds to even") << "1.5" << 3 << 2;
  QTest::newRow("2.5 rounds to even") << "2.5" << 3 << 2;
  QTest::newRow("2.6 rounds past the last") << "2.6" << 3 << -3;
  QTest::newRow("-1.6 rounds below none") << "-1.6" << 3 << -3;
  QTest::newRow("before any item") << "1" << 0 << -2;
  // -0.3 rounds to 0, and an empty list has no item 0, so this fails, whereas "1" on the same
  // empty list changes nothing.
  QTest::newRow("just below 0 on an empty list") << "-0.3" << 0 << -3;
}

void tst_CustomOptionKinds::listValue() {
  QFETCH(QString, value);
  QFETCH(int, items);
  QFETCH(int, chosen);
  if (chosen == -3) {
    // Caught by hand because the error number has to be checked too, not just the exception type.
    try {
      scriptListPosition(value, items);
      QFAIL("no failure");
    } catch (const rt::RuntimeError &e) {
      QCOMPARE(e.number(), 380);
    }
    return;
  }
  const std::optional<int> position = scriptListPosition(value, items);
  // An empty result is mapped to -2 because -1 is a real position, meaning none chosen.
  QCOMPARE(position ? *position : -2, chosen);
}

void tst_CustomOptionKinds::loadedValues() {
  // A stored position past the end goes to the last item, so 7 of 3 gives 2, whereas the same
  // value in a script chooses item 0. Anything below -1 becomes -1.
  QCOMPARE(loadedListPosition(rt::Variant(QStringLiteral("7")), 3), 2);
  QCOMPARE(loadedListPosition(rt::Variant(QStringLiteral("-1")), 3), -1);
  QCOMPARE(loadedListPosition(rt::Variant(QStringLiteral("-5")), 3), -1);
  QCOMPARE(loadedListPosition(rt::Variant(QStringLiteral("1")), 3), 1);
  // Numbers are held within the given limits: 500 becomes 100, and an empty text ends at the lower
  // limit 5.
  QCOMPARE(loadedNumber(rt::Variant(QStringLiteral("500")), 0, 100), 100.0);
  QCOMPARE(loadedNumber(rt::Variant(QString()), 5, 100), 5.0);
  QCOMPARE(loadedNumber(rt::Variant(QStringLiteral("12.5")), -99999, 99999), 12.5);
  // An empty or unreadable date gives no value, so the result must be tested before it is
  // dereferenced.
  QVERIFY(!loadedDate(rt::Variant(QString())));
  QVERIFY(!loadedDate(rt::Variant(QStringLiteral("soon"))));
  QCOMPARE(*loadedDate(rt::Variant(QStringLiteral("12/31/2024"))), rt::DateSerial(2024, 12, 31));
  QVERIFY(loadedCheck(rt::Variant(QStringLiteral("1"))));
  QVERIFY(!loadedCheck(rt::Variant(QStringLiteral("0"))));
  QCOMPARE(accountNumberText(42), QStringLiteral("0000042"));
  QCOMPARE(accountNumberText(1234), QStringLiteral("0001234"));
}

void tst_CustomOptionKinds::keys() {
  QCOMPARE(storedKey(OptionKind::Text, 3), QStringLiteral("CustomOptionText3"));
  QCOMPARE(storedKey(OptionKind::DBGroup, 1), QStringLiteral("CustomOptionDBGroup1"));
  // A kind without a stored value has an empty key, so callers must check for that before reading
  // or saving under it.
  QCOMPARE(storedKey(OptionKind::Sort, 1), QString());
  QVERIFY(kindInfo(OptionKind::Memo).memo);
  QVERIFY(!kindInfo(OptionKind::Check).memo);
}

MDR_TEST(tst_CustomOptionKinds)
#include "tst_CustomOptionKinds.moc"
