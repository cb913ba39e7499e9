// Replacing a line of a repair order's working copy on both back ends: only
// the supplied values change the first matching line (negative quantities
// and large prices included), hours not supplied keep their value, the
// repair-step values only when the shop keeps them, and a code or line type
// the copy lacks is refused. Package codes add their lines to the copy, and
// parts theirs at the location their stock is.
#include "../referenceimports/ImporterFixture.h"
#include "database/ShopGlobals.h"
#include "database/mod35General.h"
#include "database/mod35Session.h"
#include "updateimports/RepairOrderDetailLines.h"
#include "updateimports/RepairOrderWorkingCopy.h"

using namespace importertest;
using updateimports::RepairOrderLineValues;

namespace {

// Must differ from 0, the session number of saved lines, or copy() could not tell the working copy
// from them.
constexpr qint32 kOwnSession = 7;

// Adds a saved line. Location, price and step values are the same for each line, so a changed one
// stands out in copy(). Part and description go into the SQL unquoted and must not contain an
// apostrophe.
void addLine(const QString &part, int lineType, const QString &desc, double quantity) {
  exec(QStringLiteral("INSERT INTO RODetails (SessionID,RONo,ROPartNo,ROLocation,ROLineType,"
                      "ROItemDesc,ROQuantity,ROSellPrice,ROStepDesc,ROStepTechnician,ROStepHours) "
                      "VALUES (0,100,'%1',2,%2,'%3',%4,5,'step','tech',1.5)")
           .arg(part)
           .arg(lineType)
           .arg(desc)
           .arg(quantity));
}

// Key 1 ties the line to the package that insertsPackage() adds. The part fills both %1 places, so
// P-1 is described as "pack P-1".
void addPackLine(const QString &part, int type, int sort) {
  exec(QStringLiteral("INSERT INTO PackDetails (PackKey,PackPartNo,PackLineType,PackItemDesc,"
                      "PackQuantity,PackSellPrice,PackSort,SessionID) VALUES "
                      "(1,'%1',%2,'pack %1',1,2,%3,0)")
           .arg(part)
           .arg(type)
           .arg(sort));
}

// Each row reads part|location|type|description|quantity|price|step|technician|hours. Empty step
// texts leave bare separators, as in "|||0".
QStringList copy() {
  return rows(QStringLiteral("SELECT ROPartNo,ROLocation,ROLineType,ROItemDesc,ROQuantity,"
                             "ROSellPrice,ROStepDesc,ROStepTechnician,ROStepHours FROM RODetails "
                             "WHERE RONo=100 AND SessionID=%1 ORDER BY ROSort")
                  .arg(kOwnSession));
}

} // namespace

class tst_RepairOrderDetailLines : public QObject {
  Q_OBJECT
  Shop shop_;
  bool open(const QString &backend) {
    if (!shop_.open(backend)) {
      return false;
    }
    // The calls under test are given only the order number, so the session whose copy they work on
    // comes from this global.
    gSessionID = kOwnSession;
    return true;
  }

private slots:
  void cleanup() {
    // The global outlives the test, so it is put back to 0 before the shop closes.
    gSessionID = 0;
    shop_.close();
  }

  void replaces_data() { IMPORTER_BACKENDS(); }
  void replaces() {
    OPEN_BACKEND();
    // Two lines share code A and type 1, so the test can show that a replacement changes the first
    // and leaves the second.
    addLine(QStringLiteral("A"), 1, QStringLiteral("first"), 2);
    addLine(QStringLiteral("A"), 1, QStringLiteral("second"), 3);
    addLine(QStringLiteral("B"), 2, QStringLiteral("labor"), 1);
    // Replacements act on the working copy, so it has to be made after the saved lines exist and
    // before the first replacement.
    updateimports::MakeRepairOrderWorkingCopy(100);

    // Price and hours are not set, which means not supplied: the line keeps its 5 and 1.5.
    RepairOrderLineValues a;
    a.code = QStringLiteral("A");
    a.lineType = 1;
    a.description = QStringLiteral("return");
    a.quantity = -2;
    a.stepFields = true;
    a.technician = QStringLiteral("new tech");
    QVERIFY(updateimports::ReplaceRepairOrderDetailLine(100, a));

    // Code B exists only with type 2, so asking for it as type 1 must fail. The quantity 9 would
    // show up in copy() if it were applied anyway.
    RepairOrderLineValues wrongType;
    wrongType.code = QStringLiteral("B");
    wrongType.lineType = 1;
    wrongType.quantity = 9;
    QVERIFY(!updateimports::ReplaceRepairOrderDetailLine(100, wrongType));
    RepairOrderLineValues missing = wrongType;
    missing.code = QStringLiteral("NONE");
    QVERIFY(!updateimports::ReplaceRepairOrderDetailLine(100, missing));

    RepairOrderLineValues b;
    b.code = QStringLiteral("B");
    b.lineType = 2;
    b.price = 12000.55;
    // Zero hours is a supplied value, unlike hours left unset, so the line goes from 1.5 to 0. The
    // technician is not supplied and stays "tech".
    b.hours = 0;
    b.stepFields = true;
    QVERIFY(updateimports::ReplaceRepairOrderDetailLine(100, b));

    // Without the repair-step option the step values stay, whatever is given.
    RepairOrderLineValues second;
    // Code and type are the same as in the first call. With stepFields unset, neither hours nor
    // technician is written, yet the call returns true because a matching line exists.
    second.code = QStringLiteral("A");
    second.lineType = 1;
    second.hours = 8;
    second.technician = QStringLiteral("ignored");
    QVERIFY(updateimports::ReplaceRepairOrderDetailLine(100, second));

    QCOMPARE(copy(), (QStringList{QStringLiteral("A|2|1|return|-2|5|step|new tech|1.5"),
                                  QStringLiteral("A|2|1|second|3|5|step|tech|1.5"),
                                  QStringLiteral("B|2|2|labor|1|12000.55|step|tech|0")}));
    // The saved lines wait for the save of the record.
    QCOMPARE(
        column(QStringLiteral("SELECT ROItemDesc FROM RODetails WHERE RONo=100 AND "
                              "SessionID=0 ORDER BY ROSort")),
        (QStringList{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("labor")}));
  }

  void insertsPackage_data() { IMPORTER_BACKENDS(); }
  void insertsPackage() {
    OPEN_BACKEND();
    addLine(QStringLiteral("A"), 1, QStringLiteral("first"), 2);
    exec(QStringLiteral("INSERT INTO Packages (PackKey,PackCode,PackDesc) VALUES (1,'KIT','x')"));
    // LAB is stored first but has sort 2, so the expected order below, P-1 before LAB, must come
    // from PackSort and not from the order of insertion.
    addPackLine(QStringLiteral("LAB"), 2, 2);
    addPackLine(QStringLiteral("P-1"), 1, 1);
    updateimports::MakeRepairOrderWorkingCopy(100);
    // Empties the log so that the checks below see only messages of the package calls.
    clearLog();

    // A package mark with nothing but a space after it is refused without a message, whereas an
    // unknown code is refused with one data error.
    QVERIFY(!updateimports::InsertRepairOrderPackage(100, QStringLiteral("* ")));
    QCOMPARE(logLines(), QStringList());
    QVERIFY(!updateimports::InsertRepairOrderPackage(100, QStringLiteral("*NOPE")));
    const QStringList log = logLines();
    QCOMPARE(log.size(), 1);
    // Only the start and end of the message are compared, which leaves the text between them open.
    QVERIFY2(log.first().startsWith(QStringLiteral("Data Error: ")) &&
                 log.first().endsWith(QStringLiteral(": Field Package Code: Invalid value")),
             qPrintable(log.first()));

    // The percent sign marks a package just as the asterisk does, and the space before the code is
    // ignored.
    QVERIFY(updateimports::InsertRepairOrderPackage(100, QStringLiteral("% KIT")));
    // The package lines follow the line already there. The part is booked at location 0 and the
    // labor line at -1, each with its package quantity of 1 and price of 2.
    QCOMPARE(copy(), (QStringList{QStringLiteral("A|2|1|first|2|5|step|tech|1.5"),
                                  QStringLiteral("P-1|0|1|pack P-1|1|2|||0"),
                                  QStringLiteral("LAB|-1|2|pack LAB|1|2|||0")}));
    QCOMPARE(column(QStringLiteral("SELECT ROPartNo FROM RODetails WHERE RONo=100 AND "
                                   "SessionID=0")),
             QStringList{QStringLiteral("A")});
  }

  // Parts on a shop with several locations: the user's location before the
  // shared stock, the location given by the record kept, a part stocked only
  // elsewhere booked where its stock is, the end of a replacement chain at
  // the location the part was found, and a part inventory does not hold.
  void insertsParts_data() { IMPORTER_BACKENDS(); }
  void insertsParts() {
    OPEN_BACKEND();
    // Both globals outlive the test, so their values are kept here and put back after the last
    // insert.
    const bool multi = gMultiLocation;
    const qint32 own = gInventoryLocationKey;
    gMultiLocation = true;
    gInventoryLocationKey = 2;
    exec(QStringLiteral("INSERT INTO RepairOrders (RONo,ROCustNo,ROBillingNo) VALUES (100,5,6)"));
    exec(QStringLiteral("INSERT INTO Customers (CustNo,CustName,CustMarkupLevel) VALUES "
                        "(6,'billing',2)"));
    // The description names the stock's location, so a line shows which inventory record it was
    // filled from. InvSellPrice0 is 1 on each item, so a line priced 1 would reveal that the wrong
    // price column was read.
    const auto item = [](const QString &part, int location, double price,
                         const QString &replacement = QString()) {
      exec(QStringLiteral("INSERT INTO Inventory (InvPartNo,InvLocation,InvItemDesc,"
                          "InvPickQuantity,InvSellPrice0,InvSellPrice2,InvReplacement) VALUES "
                          "('%1',%2,'item %1 at %2',0,1,%3,'%4')")
               .arg(part)
               .arg(location)
               .arg(price)
               .arg(replacement));
    };
    item(QStringLiteral("A"), 0, 3);
    item(QStringLiteral("A"), 2, 4);
    item(QStringLiteral("B"), 0, 5);
    // C is stocked neither at the user's location 2 nor in the shared stock 0.
    item(QStringLiteral("C"), 3, 6);
    item(QStringLiteral("OLD"), 0, 7, QStringLiteral("NEW"));
    item(QStringLiteral("NEW"), 0, 8);
    // GONE is found at location 2, but its replacement is stocked only at 0. OLD and NEW are both
    // at 0, so that chain can be followed.
    item(QStringLiteral("GONE"), 2, 7, QStringLiteral("ELSEWHERE"));
    item(QStringLiteral("ELSEWHERE"), 0, 8);
    // Opened once the order row exists, and shared by all the inserts below.
    ado::Recordset order =
        gShopConnection.OpenReadOnly(QStringLiteral("SELECT * FROM RepairOrders WHERE RONo=100"));
    // A location of -1 stands for none given, which leaves the choice to the insert.
    const auto add = [&](const QString &code, qint32 location = -1) {
      RepairOrderLineValues v;
      v.code = code;
      v.lineType = 1;
      v.location = location;
      return updateimports::InsertRepairOrderPart(100, order, 2, v);
    };
    QVERIFY(add(QStringLiteral("A")));
    // Location 5 has no stock of A: the line keeps the 5 but takes its description and price of 4
    // from the record at location 2.
    QVERIFY(add(QStringLiteral("A"), 5));
    QVERIFY(add(QStringLiteral("B")));
    QVERIFY(add(QStringLiteral("C")));
    QVERIFY(add(QStringLiteral("OLD")));
    // Refused instead of falling back to GONE itself or to the stock of ELSEWHERE at location 0.
    QVERIFY(!add(QStringLiteral("GONE")));
    QVERIFY(!add(QStringLiteral("NONE")));
    gMultiLocation = multi;
    gInventoryLocationKey = own;
    // No working copy was made first, so the copy holds just the five accepted parts and nothing
    // of the two refused. The pick quantity is 0 on each item, yet the lines get quantity 1.
    QCOMPARE(copy(), (QStringList{QStringLiteral("A|2|1|item A at 2|1|4|||0"),
                                  QStringLiteral("A|5|1|item A at 2|1|4|||0"),
                                  QStringLiteral("B|0|1|item B at 0|1|5|||0"),
                                  QStringLiteral("C|3|1|item C at 3|1|6|||0"),
                                  QStringLiteral("NEW|0|1|item NEW at 0|1|8|||0")}));
  }
};

MDR_TEST(tst_RepairOrderDetailLines)
#include "tst_RepairOrderDetailLines.moc"
