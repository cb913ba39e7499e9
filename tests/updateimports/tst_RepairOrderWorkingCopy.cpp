// The working copy of a repair order's lines on both back ends: every column
// of the table travels into the copy and back (also one this program never
// sets), the order of the lines is kept, rows an interrupted record left in
// our session are dropped rather than saved, and another session's copy and
// other orders are never touched.
#include "../referenceimports/ImporterFixture.h"
#include "database/mod35General.h"
#include "database/mod35Session.h"
#include "updateimports/RepairOrderWorkingCopy.h"

using namespace importertest;

namespace {

constexpr qint32 kOwnSession = 7;
constexpr qint32 kOtherSession = 9;

void addLine(int order, const QString &part, int session, const QString &extra = QString()) {
  exec(QStringLiteral("INSERT INTO RODetails (SessionID,RONo,ROPartNo,ROLocation,ROLineType,"
                      "ROItemDesc,ROQuantity,ROSellPrice,ROStepDesc,ROStepTechnician,ROStepDate,"
                      "ROStepHours,ROShopNote) VALUES (%1,%2,'%3',3,1,'desc %3',2.5,12.34,"
                      "'step %3','tech',%5,1.75,'%4')")
           .arg(session)
           .arg(order)
           .arg(part, extra,
                mod35General::SQLDateTime(QDateTime(QDate(2023, 3, 14), QTime(12, 0)))));
}

// The lines of an order and session in ROSort order, every column but the
// key and the session.
QStringList lines(int order, int session) {
  return rows(QStringLiteral("SELECT RONo,ROPartNo,ROLocation,ROLineType,ROItemDesc,ROQuantity,"
                             "ROSellPrice,ROStepDesc,ROStepTechnician,ROStepDate,ROStepHours,"
                             "ROShopNote FROM RODetails WHERE RONo=%1 AND SessionID=%2 "
                             "ORDER BY ROSort")
                  .arg(order)
                  .arg(session));
}

} // namespace

class tst_RepairOrderWorkingCopy : public QObject {
  Q_OBJECT
  Shop shop_;
  bool open(const QString &backend) {
    if (!shop_.open(backend)) {
      return false;
    }
    gSessionID = kOwnSession;
    // A column of the shop's that the importers never name.
    exec(QStringLiteral("ALTER TABLE RODetails ADD COLUMN ROShopNote TEXT(40)"));
    return true;
  }

private slots:
  void cleanup() {
    gSessionID = 0;
    shop_.close();
  }

  void copiesEveryColumn_data() { IMPORTER_BACKENDS(); }
  void copiesEveryColumn() {
    OPEN_BACKEND();
    addLine(100, QStringLiteral("B"), 0, QStringLiteral("kept note"));
    addLine(100, QStringLiteral("A"), 0);
    addLine(100, QStringLiteral("OTHER"), kOtherSession);
    addLine(200, QStringLiteral("C"), 0);
    const QStringList saved = lines(100, 0);
    QCOMPARE(saved.size(), 2);
    QVERIFY(saved.first().endsWith(QStringLiteral("|kept note")));

    updateimports::MakeRepairOrderWorkingCopy(100);
    QCOMPARE(lines(100, kOwnSession), saved);
    QCOMPARE(lines(100, 0), saved);
    QCOMPARE(lines(200, kOwnSession), QStringList());

    exec(QStringLiteral("UPDATE RODetails SET ROQuantity=4 WHERE RONo=100 AND SessionID=%1 AND "
                        "ROPartNo='A'")
             .arg(kOwnSession));
    updateimports::SaveRepairOrderWorkingCopy(100);
    QStringList expected = saved;
    expected[1].replace(QStringLiteral("|2.5|"), QStringLiteral("|4|"));
    QCOMPARE(lines(100, 0), expected);
    QCOMPARE(lines(100, kOwnSession), QStringList());
    QCOMPARE(lines(100, kOtherSession).size(), 1);
    QCOMPARE(lines(200, 0).size(), 1);
  }

  // Rows of our session left for the order by an interrupted record are
  // gone before the copy is made; another session's copy stays.
  void dropsStaleRows_data() { IMPORTER_BACKENDS(); }
  void dropsStaleRows() {
    OPEN_BACKEND();
    addLine(100, QStringLiteral("A"), 0);
    addLine(100, QStringLiteral("STALE"), kOwnSession);
    addLine(100, QStringLiteral("OTHER"), kOtherSession);
    addLine(200, QStringLiteral("MINE"), kOwnSession);

    updateimports::MakeRepairOrderWorkingCopy(100);
    QCOMPARE(lines(100, kOwnSession), lines(100, 0));
    updateimports::SaveRepairOrderWorkingCopy(100);
    QCOMPARE(column(QStringLiteral("SELECT ROPartNo FROM RODetails WHERE RONo=100 AND "
                                   "SessionID=0")),
             QStringList{QStringLiteral("A")});
    QCOMPARE(lines(100, kOtherSession).size(), 1);
    QCOMPARE(lines(200, kOwnSession).size(), 1);
  }

  // Cancelling drops the copy and leaves the saved lines as they were.
  void deletesCopy_data() { IMPORTER_BACKENDS(); }
  void deletesCopy() {
    OPEN_BACKEND();
    addLine(100, QStringLiteral("A"), 0);
    addLine(100, QStringLiteral("OTHER"), kOtherSession);
    const QStringList saved = lines(100, 0);
    updateimports::MakeRepairOrderWorkingCopy(100);
    exec(QStringLiteral("DELETE FROM RODetails WHERE RONo=100 AND SessionID=%1").arg(kOwnSession));
    addLine(100, QStringLiteral("NEW"), kOwnSession);
    updateimports::DeleteRepairOrderWorkingCopy(100);
    QCOMPARE(lines(100, 0), saved);
    QCOMPARE(lines(100, kOwnSession), QStringList());
    QCOMPARE(lines(100, kOtherSession).size(), 1);
  }
};

MDR_TEST(tst_RepairOrderWorkingCopy)
#include "tst_RepairOrderWorkingCopy.moc"
