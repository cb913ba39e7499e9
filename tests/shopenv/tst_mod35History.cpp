/*
 * Checks how work on repair orders is recorded: an edit log that a setting switches on, and a
 * change log that puts a tab-separated note into the order and a row into ROChanges. Test
 * functions call open() first, because it supplies the two statuses and repair order 100 that the
 * expected texts are built on; they then call mod35General and read the tables back through SQL.
 * They share the global gShopConnection and gCurrentUserName. changes() also replaces the clock,
 * which stays replaced until cleanupTestCase.
 */
#include "ShopFixture.h"
#include "core/Clock.h"
#include "shopenv/mod35History.h"
#include "shopenv/mod35Security.h"

#include <QObject>
#include <QTest>

class tst_mod35History : public QObject {
  Q_OBJECT

  static QString roChanges(int ro) {
    // The result is read without a test for an empty recordset, so the order must exist. Callers
    // pass 100, which open() inserts.
    ado::Recordset rs = gShopConnection.OpenReadOnly(QStringLiteral("SELECT ROChanges FROM RepairOrders WHERE RONo=") +
                                                     QString::number(ro));
    return rt::TextOf(rs.value(0));
  }
  // Not a slot, so Qt Test does not run it as a test of its own. The exact counts checked later,
  // such as one ROChanges row after one call, need a shop without rows from an earlier test or
  // data row.
  static void open() {
    shoptest::openShop(QStringLiteral("access"), {});
    gCurrentUserName = QStringLiteral("Administrator");
    gShopConnection.Execute(QStringLiteral("INSERT INTO Statuses (StaNumber,StaLetter,StaCustomCaption) VALUES (3,'A','Arrived')"));
    gShopConnection.Execute(QStringLiteral("INSERT INTO Statuses (StaNumber,StaLetter,StaCustomCaption) VALUES (5,'B','Booked')"));
    gShopConnection.Execute(QStringLiteral("INSERT INTO RepairOrders (RONo,ROChanges) VALUES (100,'')"));
  }

private slots:
  void cleanupTestCase() {
    shoptest::closeShop();
    // Takes out the fixed clock of changes(), so that it does not outlive this class.
    rt::setClockProvider(nullptr);
  }

  void editHistory() {
    open();
    // UserEditHistoryLogging has not been saved yet, so this call must leave EditHistory empty.
    mod35General::AddEditHistory(QStringLiteral("R"), 100, QStringLiteral("E"), QString());
    QCOMPARE(shoptest::count(QStringLiteral("SELECT COUNT(*) FROM EditHistory")), 0);
    mod35Security::SaveGlobalSetting(QStringLiteral("UserEditHistoryLogging"), rt::Variant(true));
    // The detail is 40 letters and two blanks, and 30 letters are expected back. The "V" call that
    // follows must add nothing: the count is still 1 after both.
    mod35General::AddEditHistory(QStringLiteral("R"), 100, QStringLiteral("E"), QString(40, QLatin1Char('x')) + QStringLiteral("  "));
    mod35General::AddEditHistory(QStringLiteral("R"), 100, QStringLiteral("V"), QStringLiteral("viewed"));
    QCOMPARE(shoptest::count(QStringLiteral("SELECT COUNT(*) FROM EditHistory")), 1);
    // The inner join yields a row only if the detail was stored under the EdHKey of its history
    // entry.
    ado::Recordset rs = gShopConnection.OpenReadOnly(
        QStringLiteral("SELECT EditHistory.EdHUser,EditHistory.EdHFormType,EditHistoryDetails.EdHDetail FROM EditHistory "
                       "INNER JOIN EditHistoryDetails ON EditHistory.EdHKey=EditHistoryDetails.EdHKey"));
    QVERIFY(!rs.Eof());
    QCOMPARE(rt::TextOf(rs.value(0)), QStringLiteral("Administrator"));
    QCOMPARE(rt::TextOf(rs.value(1)), QStringLiteral("R"));
    QCOMPARE(rt::TextOf(rs.value(2)), QString(30, QLatin1Char('x')));
  }

  void changes_data() {
    QTest::addColumn<int>("ro");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("rowType");
    QTest::addColumn<QString>("rowFrom");
    QTest::addColumn<QString>("rowTo");
    QTest::newRow("status letters") << 100 << "S" << "A" << "B" << "Changed Status from A-Arrived to B-Booked" << "S"
                                    << "A" << "B";
    // Type N passes status numbers, but the row is stored as type S with letters: 3 is looked up
    // as A-Arrived and 5 as B-Booked, which gives the same result as the row above.
    QTest::newRow("status numbers") << 100 << "N" << "3" << "5" << "Changed Status from A-Arrived to B-Booked" << "S"
                                    << "A" << "B";
    QTest::newRow("repair technician") << 100 << "R" << "" << "Joe" << "Changed Repair Technician from [Nothing] to Joe"
                                       << "R" << "[Nothing]" << "Joe";
    QTest::newRow("storage bin") << 100 << "B" << "A1" << "B2" << "Changed Storage Bin from A1 to B2" << "B" << "A1"
                                 << "B2";
    // Order 999 does not exist, so there is no note to compare and the text stays empty. The
    // change row is still written, with the empty new value stored as [Nothing].
    QTest::newRow("no repair order") << 999 << "E" << "Ann" << "" << "" << "E" << "Ann" << "[Nothing]";
  }
  void changes() {
    QFETCH(int, ro);
    QFETCH(QString, type);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, text);
    QFETCH(QString, rowType);
    QFETCH(QString, rowFrom);
    QFETCH(QString, rowTo);
    open();
    rt::setClockProvider(std::make_shared<rt::FixedClock>(QDateTime(QDate(2026, 3, 4), QTime(10, 20, 30))));
    mod35General::AddRepairOrderChange(ro, type, from, to);
    if (ro == 100) {
      // Two tabs divide the note into three parts, the first of which is not compared. For the
      // storage bin row the last part is "Changed Storage Bin from A1 to B2" and a line break.
      const QStringList parts = roChanges(100).split(QLatin1Char('\t'));
      QCOMPARE(parts.size(), 3);
      QCOMPARE(parts[1], QStringLiteral("Administrator"));
      QCOMPARE(parts[2], text + QStringLiteral("\r\n"));
      // Order 100 is the one order in the table, so a count of 1 means that its
      // ROExportRecordChanged was set with the change.
      QCOMPARE(shoptest::count(QStringLiteral("SELECT COUNT(*) FROM RepairOrders WHERE ROExportRecordChanged<>0")), 1);
    }
    ado::Recordset rs = gShopConnection.OpenReadOnly(QStringLiteral("SELECT RONo,ChgType,ChgFrom,ChgTo,ChgUser FROM ROChanges"));
    QCOMPARE(rs.RecordCount(), 1);
    QCOMPARE(rt::CLng(rs.value(0)), ro);
    QCOMPARE(rt::TextOf(rs.value(1)), rowType);
    QCOMPARE(rt::TextOf(rs.value(2)), rowFrom);
    QCOMPARE(rt::TextOf(rs.value(3)), rowTo);
  }

  void equalValuesWriteNothing() {
    open();
    mod35General::AddRepairOrderChange(100, QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("A"));
    QCOMPARE(shoptest::count(QStringLiteral("SELECT COUNT(*) FROM ROChanges")), 0);
    QCOMPARE(roChanges(100), QString());
  }

  // A status number that is no number fails before anything is written: no
  // note, no change row.
  void badStatusWritesNothing_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    // The text starts with a valid 5, so a conversion that stopped at the first other character
    // would accept it. The whole text has to be a number.
    QTest::newRow("number text") << "N" << "3" << "5 OR 1=1";
  }

  // A status the shop does not have reads with an empty caption; the change
  // is still written, note and row together.
  void unknownStatusHasEmptyCaption_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("expected");
    QTest::newRow("unknown number") << "N" << "3" << "77" << " to 77-";
    QTest::newRow("unknown letter") << "S" << "A" << "Q" << " to Q-";
    // The quotes belong to the value: they must come back unchanged in the note and must not end
    // the SQL text early.
    QTest::newRow("letter with quote") << "S" << "A" << "B' OR ''='" << " to B' OR ''='-";
  }
  void unknownStatusHasEmptyCaption() {
    QFETCH(QString, type);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, expected);
    open();
    mod35General::AddRepairOrderChange(100, type, from, to);
    QCOMPARE(shoptest::count(QStringLiteral("SELECT COUNT(*) FROM ROChanges")), 1);
    QVERIFY2(roChanges(100).contains(expected), qPrintable(roChanges(100)));
  }
  void badStatusWritesNothing() {
    QFETCH(QString, type);
    QFETCH(QString, from);
    QFETCH(QString, to);
    open();
    // The flag is checked after the catch, so a call that returns without raising fails the test
    // too.
    bool raised = false;
    try {
      mod35General::AddRepairOrderChange(100, type, from, to);
    } catch (const ado::Error &) {
      raised = true;
    }
    QVERIFY(raised);
    QCOMPARE(shoptest::count(QStringLiteral("SELECT COUNT(*) FROM ROChanges")), 0);
    QCOMPARE(roChanges(100), QString());
    // A transaction left open by the error would take in later work on the shared connection.
    QVERIFY(!gShopConnection.InTransaction());
  }

  // A failing change row takes the note back with it.
  void noteAndRowTogether() {
    open();
    // Without this table the row cannot be written, while RepairOrders is still there to take the
    // note. An empty note therefore shows that neither is kept without the other.
    gShopConnection.Execute(QStringLiteral("DROP TABLE ROChanges"));
    bool raised = false;
    try {
      mod35General::AddRepairOrderChange(100, QStringLiteral("R"), QStringLiteral("Ann"), QStringLiteral("Joe"));
    } catch (const ado::Error &) {
      raised = true;
    }
    QVERIFY(raised);
    QCOMPARE(roChanges(100), QString());
  }
};

MDR_TEST(tst_mod35History)
#include "tst_mod35History.moc"
