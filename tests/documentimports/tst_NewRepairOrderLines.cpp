// The later steps that build a new repair order, on the embedded database:
// the unit's history in the private notes, the warranty approval, the
// billing account and fault codes, the detail cells, the subcontract
// vendor and status dates, the totals and the stock posting.
#include "NewRepairOrderFixture.h"
#include "database/ShopGlobals.h"

using namespace newrepairorders;
using namespace nrotest;

namespace {

// Dates are handled as plain serial numbers here, the form that PreviousRepairLine takes for today
// and that rt::CDbl gives for a saved date column, so the two compare directly.
double serial(int y, int m, int d) {
  return rt::DateSerial(y, m, d);
}

// Expected notes take their dates from here rather than from literals, so they carry whatever date
// format rt::TextOf produces.
QString day(int y, int m, int d) {
  return rt::TextOf(rt::Variant::fromDate(serial(y, m, d)));
}

// An invalid QDate, which is what QDate() gives in the data rows, becomes a null Variant. That is
// how a row says that the earlier order has no such date.
rt::Variant date(const QDate &d) {
  return d.isValid() ? rt::Variant::fromDate(serial(d.year(), d.month(), d.day()))
                     : rt::Variant::null();
}

} // namespace

// Apart from previousRepair, which calls its function directly, each test starts an order from a
// set of numbered cells, applies only the steps it is about, and then checks the build, the saved
// columns or the detail lines. Steps that rely on earlier ones must be called in their order by
// the test itself.
class tst_NewRepairOrderLines : public QObject {
  Q_OBJECT
  apptest::BackendShop shop;
  // Replaced as a whole in init, since autoApproval changes its options. Its log callback captures
  // this object and appends to lines.
  NewRepairOrderRun run;
  QStringList lines;

  // Field values set by the steps are pending in the recordset until Update, so the order is
  // written first and then read back by a separate query. The column name goes into the SQL as it
  // stands and must be a plain column or expression.
  rt::Variant saved(NewRepairOrderBuild &b, const QString &column) {
    b.order.Update();
    return value(QStringLiteral("SELECT ") + column +
                 QStringLiteral(" FROM RepairOrders WHERE RONo=") + QString::number(b.orderNumber));
  }

  // The order's lines as "type:part:location:quantity:price:description".
  QStringList linesOf(qint32 order) {
    QStringList got;
    // Sorted by ROSort, so the list has the order of the lines on the repair order and can be
    // compared as a whole.
    ado::Recordset d = gShopConnection.OpenReadOnly(
        QStringLiteral("SELECT ROLineType,ROPartNo,ROLocation,ROQuantity,ROSellPrice,ROItemDesc "
                       "FROM RODetails WHERE RONo=%1 ORDER BY ROSort")
            .arg(order));
    for (; !d.Eof(); d.MoveNext()) {
      got << QStringLiteral("%1:%2:%3:%4:%5:%6")
                 .arg(rt::CLng(d.value(0)))
                 .arg(rt::TextOf(d.value(1)))
                 .arg(rt::CLng(d.value(2)))
                 .arg(rt::CDbl(d.value(3)))
                 .arg(rt::CDbl(d.value(4)))
                 .arg(rt::TextOf(d.value(5)));
    }
    return got;
  }

private slots:
  // The shop has to be open before fillShop can write to it. A fresh run drops the options of the
  // previous test, and the log callback is set again because the new run does not have it.
  void init() {
    QVERIFY(shop.open(QStringLiteral("access")));
    fillShop();
    run = NewRepairOrderRun();
    lines.clear();
    run.log = [this](const QString &text, int) { lines << text; };
  }
  // These globals outlive a test, and detailCells changes them for its rows. Qt Test calls cleanup
  // after a failed check too, so the next test does not inherit a location.
  void cleanup() {
    gMultiLocation = false;
    gInventoryLocationKey = 0;
    gLimitToInventoryLocation = false;
    shop.close();
  }

  // Today is fixed at 1 June 2024 for these rows. Each tail is what follows the order number, make
  // and model in the line.
  void previousRepair_data() {
    QTest::addColumn<int>("warranty");
    QTest::addColumn<QString>("plan");
    QTest::addColumn<QDate>("completed");
    QTest::addColumn<QDate>("purchased");
    QTest::addColumn<int>("planCode");
    QTest::addColumn<int>("modelCode");
    QTest::addColumn<QString>("tail");
    const QString head = QStringLiteral("PREVIOUS REPAIR: RO#00001234; Acme X100");
    // A year is counted to the day before its anniversary: completed 15 March 2023, ended 14 March
    // 2024, which is before today.
    QTest::newRow("repair warranty ended") << 9 << "" << QDate(2023, 3, 15) << QDate() << -1 << -1
                                           << "; 1 Year Warranty; Repaired " + day(2023, 3, 15) +
                                                  "; Warranty ended " + day(2024, 3, 14);
    // Days are added in full: 3 March 2024 plus 90 days is 1 June, today itself, and the last day
    // still counts as covered.
    QTest::newRow("ends today: still under warranty")
        << 3 << "Gold" << QDate(2024, 3, 3) << QDate() << -1 << -1
        << "; 90 Day Warranty; Gold Warranty Plan; Repaired " + day(2024, 3, 3) +
               "; Under warranty until " + day(2024, 6, 1);
    // The period is known, but there is no date to count it from, so the line says so instead of
    // giving an end.
    QTest::newRow("no completion date")
        << 9 << "" << QDate() << QDate() << -1 << -1
        << "; 1 Year Warranty; Unable to determine end of warranty period";
    // Warranty 21 is counted from the purchase, with the period taken from the plan code. Code 8
    // gives six months, counted as 183 days: 31 January 2024 plus 183 is 1 August, where calendar
    // months would end in July. The model code 9, a year, is not used because the plan has a
    // period of its own.
    QTest::newRow("plan period of 183 days")
        << 21 << "Gold" << QDate() << QDate(2024, 1, 31) << 8 << 9
        << "; Purchased " + day(2024, 1, 31) +
               "; 6 Month Warranty; Gold Warranty Plan; Under warranty until " + day(2024, 8, 1);
    // Plan code 99 passes the choice on to the model code, here 20, a lifetime. A lifetime has no
    // end, so neither an end date nor a remark about one follows.
    QTest::newRow("plan of the default: the model's lifetime")
        << 21 << "Basic" << QDate() << QDate(2024, 1, 31) << 99 << 20
        << "; Purchased " + day(2024, 1, 31) + "; Lifetime Warranty; Basic Warranty Plan";
    // With no plan code and a model code of 99 there is no period to name. The text falls back to
    // the balance of the original warranty, and the purchase date comes after it.
    QTest::newRow("no usable period")
        << 21 << "" << QDate() << QDate(2024, 1, 31) << -1 << 99
        << "; Balance of Original Warranty; Purchased " + day(2024, 1, 31);
    // Plan code 8 would give a period, but without a purchase date it cannot be counted, so only
    // the balance and the plan name are given.
    QTest::newRow("no purchase date") << 21 << "Gold" << QDate() << QDate() << 8 << 9
                                      << "; Balance of Original Warranty; Gold Warranty Plan";
  }
  void previousRepair() {
    QFETCH(int, warranty);
    QFETCH(QString, plan);
    QFETCH(QDate, completed);
    QFETCH(QDate, purchased);
    QFETCH(int, planCode);
    QFETCH(int, modelCode);
    QFETCH(QString, tail);
    EarlierOrder o;
    o.number = 1234;
    o.make = QStringLiteral("Acme");
    o.model = QStringLiteral("X100");
    o.warranty = rt::Variant(warranty);
    o.plan = plan;
    o.completed = date(completed);
    o.purchased = date(purchased);
    // Today is passed in rather than read from the clock, so the rows at the edge of a warranty
    // stay valid. The number 1234 is padded to eight digits.
    QCOMPARE(PreviousRepairLine(o, planCode, modelCode, serial(2024, 6, 1)),
             QStringLiteral("PREVIOUS REPAIR: RO#00001234; Acme X100") + tail);
  }

  // The second row has the word none in the serial number cell, not an empty cell, and must leave
  // the private notes empty.
  void serialHistory_data() {
    QTest::addColumn<QString>("serialNo");
    QTest::addColumn<bool>("listed");
    QTest::newRow("unit with a history") << "S150" << true;
    QTest::newRow("no serial number") << "none" << false;
  }
  void serialHistory() {
    QFETCH(QString, serialNo);
    QFETCH(bool, listed);
    // S150 is matched by lying between S100 and S200, and the empty make lets the notice apply to
    // an Acme unit.
    exec(QStringLiteral("INSERT INTO Notices (NotSerialNo,NotSerialNoEnd,NotMake,NotCategory,"
                        "NotNotice) VALUES ('S100','S200','','Recall','Check the fuse')"));
    // The serial number matches exactly here, but the make is another one, so this notice must
    // stay out of the notes.
    exec(QStringLiteral("INSERT INTO Notices (NotSerialNo,NotMake,NotCategory,NotNotice) VALUES "
                        "('S150','Other','Recall','Not this one')"));
    exec(QStringLiteral("INSERT INTO RepairOrders (RONo,ROSerialNo,ROMake,ROModel,ROWarranty,"
                        "RODateRepairCompleted) VALUES (1234,'S150','Acme','X100',9,%1)")
             .arg(mod35General::SQLDate(QDate(2023, 3, 15))));
    // The same order again as one where the unit came as an accessory.
    exec(QStringLiteral("INSERT INTO ROAccessories (RONo,AccSerialNo,AccMake) VALUES "
                        "(1234,'S150','Acme')"));
    // This card ended in 2020 and must not be listed. The next one runs to the end of 2099 and
    // must be, so the outcome does not hang on the day the test is run.
    exec(QStringLiteral("INSERT INTO WarrantyCards (WarrSerialNo,WarrMake,WarrModel,WarrWarranty,"
                        "WarrPlan,WarrDateEnds) VALUES ('S150','Acme','X100',11,'',%1)")
             .arg(mod35General::SQLDate(QDate(2020, 1, 1))));
    exec(QStringLiteral("INSERT INTO WarrantyCards (WarrSerialNo,WarrMake,WarrModel,WarrWarranty,"
                        "WarrPlan,WarrDateEnds) VALUES ('S150','Acme','X100',20,'Care',%1)")
             .arg(mod35General::SQLDate(QDate(2099, 12, 31))));
    Cells r({{5, QStringLiteral("Ann")},
             {25, QStringLiteral("Acme")},
             {26, QStringLiteral("X100")},
             {29, serialNo}});
    // ApplySerialHistory receives no cells: what it knows of the unit has to be in the build
    // already, which is why the make and model are applied before it.
    NewRepairOrderBuild b = startedOrder(run, r);
    ApplyMakeAndModel(run, b, r);
    ApplySerialHistory(run, b);
    // The parts come in a fixed order, notice, earlier repair, card, separated by CRLF. Order 1234
    // appears once although it is found both as a repair and through its accessory row.
    const QString expected =
        listed ? QStringLiteral("NOTICE: Recall; Check the fuse\r\n"
                                "PREVIOUS REPAIR: RO#00001234; Acme X100; 1 Year Warranty; "
                                "Repaired %1; Warranty ended %2\r\n"
                                "WARRANTY CARD FOUND: Acme X100; Lifetime Warranty; Care Warranty "
                                "Plan; Under warranty until %3")
                     .arg(day(2023, 3, 15), day(2024, 3, 14), day(2099, 12, 31))
               : QString();
    QCOMPARE(rt::TextOf(saved(b, QStringLiteral("ROPrivateNotes"))), expected);
  }

  // Warranty work approved by the shop's option moves the order to the
  // equivalence of the first approving status (5), not to its number (3).
  void autoApproval_data() {
    QTest::addColumn<QString>("underWarranty");
    QTest::addColumn<int>("equivalence");
    QTest::newRow("under warranty") << "Y" << 5;
    QTest::newRow("not under warranty") << "N" << 0;
  }
  void autoApproval() {
    QFETCH(QString, underWarranty);
    QFETCH(int, equivalence);
    exec(QStringLiteral("INSERT INTO WarrantyPlans (PlanName,PlanWarranty) VALUES ('Gold',12)"));
    run.options.autoApproveWarranty = true;
    // Cells 32 to 47 stand for ROAccessory0 to ROAccessory15, so the two set here are the first
    // and the last. Cell 33 is left out, and ROAccessory1 must stay false.
    Cells r({{5, QStringLiteral("Ann")},
             {25, QStringLiteral("Acme")},
             {32, QStringLiteral("Y")},
             {47, QStringLiteral("Y")},
             {48, underWarranty},
             {49, QStringLiteral("Gold")}});
    NewRepairOrderBuild b = startedOrder(run, r);
    ApplyUnitAndWarranty(run, b, r);
    // The approval shows in the build's equivalence only; the saved ROStatus is still 2 after this
    // step. The plan's warranty, 12, is taken over in both rows, also when the unit is not under
    // warranty.
    QCOMPARE(b.statusEquivalence, equivalence);
    QCOMPARE(rt::CLng(saved(b, QStringLiteral("ROStatus"))), 2);
    QCOMPARE(rt::CLng(saved(b, QStringLiteral("ROWarranty"))), 12);
    QVERIFY(rt::CBool(saved(b, QStringLiteral("ROAccessory0"))));
    QVERIFY(rt::CBool(saved(b, QStringLiteral("ROAccessory15"))));
    QVERIFY(!rt::CBool(saved(b, QStringLiteral("ROAccessory1"))));
  }

  // The billing account's terms replace the customer's; each fault code
  // adds its description to the problem and its resolution once.
  void billingAndFaultCodes() {
    exec(QStringLiteral("INSERT INTO Customers (CustNo,CustName,CustDiscount,CustMarkupLevel,"
                        "CustTax1Rate,CustTax1Rules) VALUES (42,'Lee',0,0,5,1)"));
    exec(QStringLiteral("INSERT INTO Customers (CustNo,CustName,CustDiscount,CustMarkupLevel,"
                        "CustTax1Rate,CustTax1Rules,CustTaxExempt) VALUES "
                        "(43,'Lee Group',7.5,9,13,3,'EX-1')"));
    exec(QStringLiteral("INSERT INTO FaultCodes (FaultCode,FaultMake,FaultCategory,FaultDesc,"
                        "FaultResolution) VALUES ('F1','','Power','Any make','Reseat')"));
    // F1 exists twice, and the row of the order's own make wins over the one without a make, so
    // neither "Any make" nor "Reseat" may appear.
    exec(QStringLiteral("INSERT INTO FaultCodes (FaultCode,FaultMake,FaultCategory,FaultDesc,"
                        "FaultResolution) VALUES ('F1','Acme','Power','No power','Replace fuse')"));
    exec(QStringLiteral("INSERT INTO FaultCodes (FaultCode,FaultMake,FaultDesc,"
                        "FaultResolution) VALUES ('F2','','Noisy','Replace fuse')"));
    Cells r({{4, QStringLiteral("42")},
             {25, QStringLiteral("Acme")},
             {52, QStringLiteral("43")},
             {53, QStringLiteral("Dead. Noisy")},
             {54, QStringLiteral("F1  F2 F9")},
             {57, QStringLiteral("2030-05-04")}});
    NewRepairOrderBuild b = startedOrder(run, r);
    // The customer's terms, tax rate 5 and no discount, have to be in place first for the billing
    // account to replace them with 13 and 7.5.
    ApplyCustomer(run, b, r);
    ApplyBillingAndProblem(run, b, r);
    QCOMPARE(rt::CLng(saved(b, QStringLiteral("ROBillingNo"))), 43);
    QCOMPARE(rt::CDbl(saved(b, QStringLiteral("RODiscountRate"))), 7.5);
    QCOMPARE(rt::CDbl(saved(b, QStringLiteral("ROTax1Rate"))), 13.0);
    QCOMPARE(rt::TextOf(saved(b, QStringLiteral("ROTaxExempt"))), QStringLiteral("EX-1"));
    // A level that names no price column prices at the base.
    QCOMPARE(b.markupLevel, 0);
    // F1 adds its category and description on a new line. F2 adds nothing, since "Noisy" is
    // already in the problem text, and F9, which is not in the table, is passed over.
    QCOMPARE(rt::TextOf(saved(b, QStringLiteral("ROProblem"))),
             QStringLiteral("Dead. Noisy\r\nPower: No power"));
    // F1 and F2 share the same resolution, which is written once.
    QCOMPARE(rt::TextOf(saved(b, QStringLiteral("ROPrivateNotes"))),
             QStringLiteral("Fault Resolution: Replace fuse"));
    QCOMPARE(rt::CDbl(saved(b, QStringLiteral("RODateEstimatedCompletion"))), serial(2030, 5, 4));
  }

  // The expected lines have the form that linesOf returns. Lines that are not parts carry location
  // -1.
  void detailCells_data() {
    QTest::addColumn<QString>("cell");
    QTest::addColumn<bool>("multiLocation");
    QTest::addColumn<QString>("line");
    QTest::newRow("part at the user's location") << "P1" << true << "1:P1:5:2:15:Fuse at 5";
    // The line is stored at location 0, yet its quantity 2, price 15 and description come from the
    // stock row of location 5, not from the row of location 0 with its pick quantity of 0.
    QTest::newRow("part, one location: location 0, best row")
        << "P1" << false << "1:P1:0:2:15:Fuse at 5";
    // The user's location 5 has no P7, so the row of location 7 is used. Its pick quantity of 0
    // becomes a quantity of 1.
    QTest::newRow("part stocked only elsewhere: its location")
        << "P7" << true << "1:P7:7:1:30:Belt";
    // Both codes go into a single line: the charges add up, 10 + 2.5 = 12.5, and the descriptions
    // are joined. SB is read from its VIP row, not from the general one with charge 1, and the
    // line has that row's type 4.
    QTest::newRow("two service codes") << "SA SB" << true << "4:SA SB:-1:1:12.5:Clean Haul away";
    // The unknown word adds no charge and no description, but the cell's text is kept as typed,
    // with both spaces.
    QTest::newRow("a service code and a word") << "SA  XX" << true << "2:SA  XX:-1:1:10:Clean";
    QTest::newRow("nothing known: a field line") << "Hello" << true << "6:Hello:-1:1:0:";
  }
  void detailCells() {
    QFETCH(QString, cell);
    QFETCH(bool, multiLocation);
    QFETCH(QString, line);
    gMultiLocation = multiLocation;
    gInventoryLocationKey = 5;
    exec(QStringLiteral("INSERT INTO Inventory (InvPartNo,InvLocation,InvItemDesc,InvPickQuantity,"
                        "InvSellPrice0,InvSellPrice2) VALUES ('P1',0,'Fuse at 0',0,9,10)"));
    exec(QStringLiteral("INSERT INTO Inventory (InvPartNo,InvLocation,InvItemDesc,InvPickQuantity,"
                        "InvSellPrice0,InvSellPrice2) VALUES ('P1',5,'Fuse at 5',2,11,15)"));
    exec(QStringLiteral("INSERT INTO Inventory (InvPartNo,InvLocation,InvItemDesc,InvPickQuantity,"
                        "InvSellPrice2) VALUES ('P7',7,'Belt',0,30)"));
    exec(QStringLiteral("INSERT INTO ServiceCodes (ServCode,ServCodeGroup,ServType,ServDesc,"
                        "ServCharge) VALUES ('SA','',2,'Clean',10)"));
    exec(QStringLiteral("INSERT INTO ServiceCodes (ServCode,ServCodeGroup,ServType,ServDesc,"
                        "ServCharge) VALUES ('SB','',3,'Haul',1)"));
    exec(QStringLiteral("INSERT INTO ServiceCodes (ServCode,ServCodeGroup,ServType,ServDesc,"
                        "ServCharge) VALUES ('SB','VIP',4,'Haul away',2.5)"));
    Cells r({{5, QStringLiteral("Ann")}, {25, QStringLiteral("Acme")}, {61, cell}});
    NewRepairOrderBuild b = startedOrder(run, r);
    // Set by hand because no customer is applied in this test. Level 2 selects InvSellPrice2, so
    // the prices 9 and 11 of InvSellPrice0 must not show up, and the group VIP selects the second
    // SB row.
    b.markupLevel = 2;
    b.serviceCodeGroup = QStringLiteral("VIP");
    AddDetailLines(run, b, r);
    QCOMPARE(linesOf(b.orderNumber), QStringList{line});
  }

  // A vendor that is gone leaves no subcontract behind; the status stamps
  // its dates; the record's private notes join the generated ones.
  void subcontractDatesAndNotes() {
    Cells r({{5, QStringLiteral("Ann")},
             {3, QStringLiteral("W")},
             {25, QStringLiteral("Acme")},
             {58, QStringLiteral("25.5")},
             {60, QStringLiteral("Call first")}});
    NewRepairOrderBuild b = startedOrder(run, r);
    // The subcontract is put on the order directly, with a vendor number that the shop does not
    // have, so that the step finds something to clear.
    b.order.setValue(QStringLiteral("ROSubcontracted"),
                     rt::Variant(mod35General::SQLBooleanNumber(true)));
    b.order.setValue(QStringLiteral("ROSubcontractVendNo"), rt::Variant(1234));
    b.order.setValue(QStringLiteral("ROPrivateNotes"),
                     rt::Variant(QStringLiteral("NOTICE: Recall; Check the fuse")));
    ApplySubcontractAndDates(run, b, r);
    // Only warnings are compared, as the step may log other lines too. The vendor number is padded
    // to seven digits in the message.
    QCOMPARE(lines.filter(QStringLiteral("Warning")),
             QStringList{QStringLiteral("Warning: Record 1 of 1: Subcontract Vendor Number 0001234 "
                                        "not found (Defaulted to account 0000000)")});
    QCOMPARE(rt::CLng(saved(b, QStringLiteral("ROSubcontractVendNo"))), 0);
    QVERIFY(!rt::CBool(saved(b, QStringLiteral("ROSubcontracted"))));
    const double today = mod35General::GetServerDate();
    QCOMPARE(rt::CDbl(saved(b, QStringLiteral("RODate"))), today);
    // Status W stamps all three estimate dates with the server's date, while the subcontract date
    // stays null because the subcontract was removed.
    for (const char *column :
         {"RODateEstimateCompleted", "RODateEstimateSent", "RODateEstimateApproved"}) {
      QCOMPARE(rt::CDbl(saved(b, QString::fromLatin1(column))), today);
    }
    QVERIFY(saved(b, QStringLiteral("RODateSubcontracted")).isNull());
    QCOMPARE(rt::CDbl(saved(b, QStringLiteral("ROPreapproved"))), 25.5);
    // The generated notice stays first and the record's own note follows on a new line, so neither
    // overwrites the other.
    QCOMPARE(rt::TextOf(saved(b, QStringLiteral("ROPrivateNotes"))),
             QStringLiteral("NOTICE: Recall; Check the fuse\r\nCall first"));
  }

  // A charge line without a price refuses the record: its totals would not
  // be its own.
  void lineWithoutPriceRefusesTheRecord() {
    Cells r({{5, QStringLiteral("Ann")}, {25, QStringLiteral("Acme")}});
    NewRepairOrderBuild b = startedOrder(run, r);
    // The line is added with quantity 1 and a null price. Adding it does not refuse the record;
    // that is left to ApplyTotals, after the lines are in.
    AddOrderLine(run, b, QStringLiteral("P1"), 0, 1, QString(), rt::Variant(1),
                 rt::Variant::null());
    // ApplyTotals returns a text only when it refuses, so "accepted" stands in for an empty result
    // and makes a failed comparison readable. The text starts with a colon because it is the tail
    // of a message that names the record first.
    QCOMPARE(ApplyTotals(run, b, r).value_or(QStringLiteral("accepted")),
             QStringLiteral(": A detail line has no quantity or no price"));
  }
};

MDR_TEST(tst_NewRepairOrderLines)
#include "tst_NewRepairOrderLines.moc"
