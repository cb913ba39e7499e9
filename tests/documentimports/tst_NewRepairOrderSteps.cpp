// The steps that build a new repair order, one at a time on the embedded
// database, over a record whose fields are given by number: the options,
// the checks and identity, the defaults and taxes, the status, the
// customer's data, the address and province, the make and model.
#include "NewRepairOrderFixture.h"

using namespace newrepairorders;
using namespace nrotest;

// Qt Test pairs a slot with its _data table and runs init() and cleanup() around each row, so a
// row starts on a freshly filled shop and a fresh run. The later steps work on what the earlier
// ones left in the NewRepairOrderBuild: checks, row, defaults, status, then customer, contact and
// address, make and model. A test of a late step therefore has to run the ones before it first.
class tst_NewRepairOrderSteps : public QObject {
  Q_OBJECT
  apptest::BackendShop shop;
  // Settings, callbacks and counters shared by the steps. init() replaces it as a whole, so
  // options changed by one test do not reach the next.
  NewRepairOrderRun run;
  // Collects the messages the steps log through run.log. model() has a local variable of the same
  // name that hides this one.
  QStringList lines;

  // A new order built through the checks, the row and the defaults.
  NewRepairOrderBuild started(Cells &r) { return startedOrder(run, r); }
  // Writes the pending order row with Update() and then reads one column back by a separate query,
  // so a test sees what reached the table and not what the build holds in memory. The column name
  // goes into the SQL as it stands, so pass a plain column name.
  rt::Variant saved(NewRepairOrderBuild &b, const QString &column) {
    b.order.Update();
    return value(QStringLiteral("SELECT ") + column +
                 QStringLiteral(" FROM RepairOrders WHERE RONo=") + QString::number(b.orderNumber));
  }

private slots:
  // The shop must be open before fillShop() can write to it. The log callback is set after run is
  // replaced, since the assignment would otherwise discard it.
  void init() {
    QVERIFY(shop.open(QStringLiteral("access")));
    fillShop();
    run = NewRepairOrderRun();
    lines.clear();
    run.log = [this](const QString &text, int) { lines << text; };
  }
  void cleanup() { shop.close(); }

  // A row stores one option as text and names the text expected from the matching field after
  // reading.
  void options_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("read");
    QTest::newRow("status number") << "RODefaultStatusNew"
                                   << "3"
                                   << "3";
    // An empty name means that nothing is stored, so this row checks the value the reader gives
    // when left alone, 2.
    QTest::newRow("default status") << ""
                                    << ""
                                    << "2";
    QTest::newRow("discount off") << "DiscountLabor"
                                  << "False"
                                  << "0";
    QTest::newRow("markup single") << "RODefaultMarkupNew"
                                   << "12.5"
                                   << "12.5";
    // The leading number counts and the words after it are dropped: "3 days" reads as 3.
    QTest::newRow("words before a number") << "RODefaultDateRequestedForNew"
                                           << "3 days"
                                           << "3";
    QTest::newRow("unique reference 3") << "ROUniqueReference3"
                                        << "1"
                                        << "1";
  }
  // Turns the fields under test into text keyed by option name, so that one comparison serves rows
  // of different types. The empty key stands for the row that stores nothing.
  void options() {
    QFETCH(QString, name);
    QFETCH(QString, stored);
    QFETCH(QString, read);
    if (!name.isEmpty()) {
      setOption(name, stored);
    }
    const NewRepairOrderOptions o = ReadNewRepairOrderOptions();
    // The option names count the references from 1 and the array from 0, so ROUniqueReference3 is
    // read from uniqueReference[2]. Booleans come out as 0 or 1.
    const QMap<QString, QString> got{
        {QStringLiteral("RODefaultStatusNew"), o.defaultStatusNew},
        {QString(), o.defaultStatusNew},
        {QStringLiteral("DiscountLabor"), QString::number(o.discountLabor)},
        {QStringLiteral("RODefaultMarkupNew"), QString::number(o.defaultMarkupNew)},
        {QStringLiteral("RODefaultDateRequestedForNew"),
         QString::number(o.defaultDateRequestedForNew)},
        {QStringLiteral("ROUniqueReference3"), QString::number(o.uniqueReference[2])}};
    QCOMPARE(got.value(name), read);
    // Checked in each row: storing one option must leave these two as they were. Switching
    // DiscountLabor off, for instance, keeps the parts discount on.
    QVERIFY(o.discountParts);
    QVERIFY(!o.stepFields);
  }
  // A text that is no Boolean is an error for the whole run. The reader throws and does not fall
  // back to a default, so a mistyped option cannot pass unnoticed.
  void badBooleanOptionStopsTheRun() {
    setOption(QStringLiteral("ROStepFields"), QStringLiteral("maybe"));
    QVERIFY_THROWS_EXCEPTION(rt::RuntimeError, ReadNewRepairOrderOptions());
  }

  // Rows hold the record's fields by number, the search mode and the expected refusal, empty when
  // the record passes. The values PO-7, X1 and SN9 collide with the order that checks() inserts
  // beforehand.
  void checks_data() {
    QTest::addColumn<CellMap>("cells");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("refusal");
    const CellMap ok{{5, QStringLiteral("Ann Lee")}, {25, QStringLiteral("Acme")}};
    QTest::newRow("accepted") << ok << 1 << "";
    // The letter is given in lower case and is still recognized as an invoice status.
    QTest::newRow("invoice status")
        << CellMap{{3, QStringLiteral("i")},
                   {5, QStringLiteral("Ann")},
                   {25, QStringLiteral("Acme")}}
        << 1 << ": Field Status: Must be a repair status, not an invoice status";
    // A status that is not known is no reason to refuse the record. The status step deals with it
    // later by taking the default, as status() shows.
    QTest::newRow("unknown status passes") << CellMap{{3, QStringLiteral("Q-")},
                                                      {5, QStringLiteral("Ann")},
                                                      {25, QStringLiteral("Acme")}}
                                           << 1 << "";
    // Customer number and name are refused when both are missing; the next row shows that the
    // number alone is enough.
    QTest::newRow("no customer") << CellMap{{25, QStringLiteral("Acme")}} << 1
                                 << ": Fields Customer Number and Customer Name: No value";
    QTest::newRow("customer number alone")
        << CellMap{{4, QStringLiteral("42")}, {25, QStringLiteral("Acme")}} << 1 << "";
    QTest::newRow("no make") << CellMap{{5, QStringLiteral("Ann")}} << 1
                             << ": Field Make: No value";
    // The upper limit lies between this row and the next: 12345678 passes, 123456789 is out of
    // range.
    QTest::newRow("eight digits kept") << CellMap{{1, QStringLiteral("12345678")},
                                                  {5, QStringLiteral("Ann")},
                                                  {25, QStringLiteral("Acme")}}
                                       << 1 << "";
    QTest::newRow("nine digits refused")
        << CellMap{{1, QStringLiteral("123456789")},
                   {5, QStringLiteral("Ann")},
                   {25, QStringLiteral("Acme")}}
        << 1 << ": Field Repair Order Number: Number outside of valid range";
    QTest::newRow("negative number refused")
        << CellMap{{1, QStringLiteral("-4")},
                   {5, QStringLiteral("Ann")},
                   {25, QStringLiteral("Acme")}}
        << 1 << ": Field Repair Order Number: Number outside of valid range";
    // Refused because checks() turns on uniqueness for reference 2 and the stored order already
    // carries PO-7. This check is independent of the mode, which is 1 here.
    QTest::newRow("unique reference 2 taken") << CellMap{{5, QStringLiteral("Ann")},
                                                         {22, QStringLiteral("PO-7")},
                                                         {25, QStringLiteral("Acme")}}
                                              << 1 << ": Record already exists";
    // Finds the stored order by customer, make, model and serial number. The bar in X|1 is
    // disregarded, so it matches the stored X1, and the apostrophe in the name must survive being
    // put into a query.
    QTest::newRow("same unit in mode 2") << CellMap{{5, QStringLiteral("Bob O'Hara")},
                                                    {25, QStringLiteral("Acme")},
                                                    {26, QStringLiteral("X|1")},
                                                    {29, QStringLiteral("SN9")}}
                                         << 2 << ": Record already exists";
    // The same unit passes in mode 1 because the duplicate search is off.
    QTest::newRow("same unit in mode 1") << CellMap{{5, QStringLiteral("Bob O'Hara")},
                                                    {25, QStringLiteral("Acme")},
                                                    {26, QStringLiteral("X1")},
                                                    {29, QStringLiteral("SN9")}}
                                         << 1 << "";
    // The search is on, but the customer belongs to the match: Carl's order for the same unit is
    // not a duplicate of Bob O'Hara's.
    QTest::newRow("same unit, other customer in mode 3") << CellMap{{5, QStringLiteral("Carl")},
                                                                    {25, QStringLiteral("Acme")},
                                                                    {26, QStringLiteral("X1")},
                                                                    {29, QStringLiteral("SN9")}}
                                                         << 3 << "";
  }
  // Runs CheckRecord alone, against one stored order, and compares the reason it gives. No row is
  // created for the new record here.
  void checks() {
    QFETCH(CellMap, cells);
    QFETCH(int, mode);
    QFETCH(QString, refusal);
    exec(QStringLiteral("INSERT INTO RepairOrders (RONo,ROStatus,ROCustName,ROMake,ROModel,"
                        "ROSerialNo,ROReference2) VALUES (10000001,20,'Bob O''Hara','Acme','X1',"
                        "'SN9','PO-7')"));
    // Index 1 is reference 2, the field that holds PO-7 in the stored order.
    run.options.uniqueReference[1] = true;
    // Modes 2 and 3 set the same flag, so here they differ only in the record their rows supply.
    run.duplicateSearch = mode >= 2;
    Cells r(cells);
    NewRepairOrderBuild b;
    // A record that passes gives no refusal, which value_or turns into the empty text of the
    // accepted rows.
    const Refusal got = CheckRecord(run, b, r);
    // An empty reason: the reader has written the refusal line itself.
    QCOMPARE(got && got->isEmpty() ? r.refused.join(QLatin1Char('|')) : got.value_or(QString()),
             refusal);
  }

  // The expected number stands beside both location counters after the run, so a row also shows
  // which series was used and that the other did not move.
  void identity_data() {
    QTest::addColumn<CellMap>("cells");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("nextMain");
    QTest::addColumn<int>("nextEast");
    const CellMap base{{5, QStringLiteral("Ann")}, {25, QStringLiteral("Acme")}};
    CellMap given = base;
    given.insert(1, QStringLiteral("12345678"));
    given.insert(2, QStringLiteral("EAST")); // not looked at with a number
    // This number is the one identity() stores before the new record is handled.
    CellMap taken = base;
    taken.insert(1, QStringLiteral("10000001"));
    CellMap east = base;
    east.insert(2, QStringLiteral("EAST"));
    CellMap nowhere = base;
    nowhere.insert(2, QStringLiteral("NOWHERE"));
    // The order takes the counter's present value and the counter then moves on by one: 10000100
    // is used and 10000101 is next.
    QTest::newRow("series of the own location") << base << "" << 10000100 << 10000101 << 20000100;
    // A number brought by the record uses up nothing, so both counters keep their values.
    QTest::newRow("number of the record") << given << "" << 12345678 << 10000100 << 20000100;
    // The 0 is a placeholder: no order exists after a refusal, and the number is not compared.
    QTest::newRow("number taken") << taken
                                  << ": Field Repair Order Number: Not a unique record number" << 0
                                  << 10000100 << 20000100;
    // The other location has its own counter. 20000100 is used and 20000101 is next, while the
    // main series stays at 10000100.
    QTest::newRow("series of a location") << east << "" << 20000100 << 10000100 << 20000101;
    // A location that is not found does not refuse the record; the number comes from the shop's
    // own series.
    QTest::newRow("unknown location") << nowhere << "" << 10000100 << 10000101 << 20000100;
  }
  void identity() {
    QFETCH(CellMap, cells);
    QFETCH(QString, refusal);
    QFETCH(int, number);
    QFETCH(int, nextMain);
    QFETCH(int, nextEast);
    exec(QStringLiteral("INSERT INTO RepairOrders (RONo) VALUES (10000001)"));
    Cells r(cells);
    NewRepairOrderBuild b;
    // This must pass for the taken number too: a number in use is found by CreateOrderRow, not by
    // CheckRecord, which looks at the range.
    QVERIFY(!CheckRecord(run, b, r));
    // With this off, the new row must have ROExportRecordChanged at 0 although
    // ROExportStatusChanged is set.
    run.updateRecordChanged = false;
    QCOMPARE(CreateOrderRow(run, b, r).value_or(QString()), refusal);
    if (refusal.isEmpty()) {
      QCOMPARE(run.added, 1);
      QCOMPARE(b.orderNumber, number);
      // Comes before the two plain queries below because saved() writes the pending row first, and
      // they read the table directly.
      QCOMPARE(rt::CLng(saved(b, QStringLiteral("ROExportStatusChanged"))) != 0, true);
      QCOMPARE(rt::CLng(value(QStringLiteral("SELECT ROExportRecordChanged FROM RepairOrders "
                                             "WHERE RONo=%1")
                                  .arg(number))),
               0);
      QVERIFY(!value(QStringLiteral("SELECT RODateRecordAdded FROM RepairOrders WHERE RONo=%1")
                         .arg(number))
                   .isNull());
    } else {
      // A refused record must leave nothing behind: the single order is the one inserted at the
      // start.
      QCOMPARE(run.added, 0);
      QCOMPARE(count(QStringLiteral("FROM RepairOrders")), 1);
    }
    // Compared after refusals as well, since a refused record must not use up a number.
    QCOMPARE(rt::CLng(value(QStringLiteral("SELECT NextRONo FROM Company WHERE CoKey=0"))),
             nextMain);
    QCOMPARE(rt::CLng(value(QStringLiteral("SELECT NextRONo FROM Company WHERE CoKey=1"))),
             nextEast);
  }

  // The rules are sums of bits. The six flags of tax 1 in the row without a province give the six
  // bits of 95, parts and labor alone give 3, and the compound flag of tax 2 gives 32.
  void defaultTaxes_data() {
    QTest::addColumn<QStringList>("provinces");
    QTest::addColumn<double>("rate1");
    QTest::addColumn<int>("rules1");
    QTest::addColumn<int>("rules2");
    // With both rows present, the one with the empty province wins over '~', so the rate is 5 and
    // not 7.
    QTest::newRow("own row before catch-all") << QStringList{"", "~"} << 5.0 << 95 << 32;
    QTest::newRow("catch-all only") << QStringList{"~"} << 7.0 << 3 << 0;
    // A row for another province is no default. Its rate of 9 is ignored, and rate and rules stay
    // 0.
    QTest::newRow("neither") << QStringList{"ON"} << 0.0 << 0 << 0;
  }
  // Inserts the tax rows named by the data row and builds an order whose record has no province,
  // so only the defaults decide the taxes.
  void defaultTaxes() {
    QFETCH(QStringList, provinces);
    QFETCH(double, rate1);
    QFETCH(int, rules1);
    QFETCH(int, rules2);
    for (const QString &p : provinces) {
      if (p == QLatin1String("~")) {
        // arg() replaces each %1 in the text, so one call fills in all the flags.
        exec(QStringLiteral("INSERT INTO Taxes (TaxProvince,TaxRate1,TaxParts1,TaxLabor1,"
                            "TaxCompound2) VALUES ('~',7,%1,%1,0)")
                 .arg(yes()));
      } else if (p.isEmpty()) {
        exec(QStringLiteral("INSERT INTO Taxes (TaxProvince,TaxRate1,TaxParts1,TaxLabor1,"
                            "TaxShipping1,TaxHandling1,TaxTravel1,TaxRoundUp1,TaxRate2,"
                            "TaxCompound2) VALUES ('',5,%1,%1,%1,%1,%1,%1,8,%1)")
                 .arg(yes()));
      } else {
        exec(QStringLiteral("INSERT INTO Taxes (TaxProvince,TaxRate1) VALUES ('%1',9)").arg(p));
      }
    }
    Cells r({{5, QStringLiteral("Ann")}, {25, QStringLiteral("Acme")}});
    NewRepairOrderBuild b = started(r);
    QCOMPARE(rt::CDbl(saved(b, QStringLiteral("ROTax1Rate"))), rate1);
    QCOMPARE(rt::CLng(saved(b, QStringLiteral("ROTax1Rules"))), rules1);
    QCOMPARE(rt::CLng(saved(b, QStringLiteral("ROTax2Rules"))), rules2);
  }

  // The same default handling of 5 goes to one of two places: a detail line when the order is
  // calculated, or the order's ROHandling when it is not. The other place must stay empty, or the
  // charge would count twice.
  void defaults_data() {
    QTest::addColumn<bool>("autoCalc");
    QTest::addColumn<int>("handlingLines");
    QTest::addColumn<double>("handling");
    QTest::newRow("calculated: a handling line") << true << 1 << 0.0;
    QTest::newRow("not calculated: the order's handling") << false << 0 << 5.0;
  }
  // Sets a group of defaults away from their usual values and checks where each ends up on the
  // order.
  void defaults() {
    QFETCH(bool, autoCalc);
    QFETCH(int, handlingLines);
    QFETCH(double, handling);
    run.options.defaultAutoCalcNew = autoCalc;
    run.options.defaultHandlingNew = 5;
    run.options.defaultDateRequestedForNew = 3;
    run.options.defaultConditionNew = QStringLiteral("Used");
    run.options.discountTravel = false;
    run.options.custMiscPayTerms = 2;
    run.options.stepFields = true;
    // Goes into the stored options and not into run.options, unlike the settings above. With it
    // off, ROReceivedBy has to stay empty.
    setOption(QStringLiteral("AutoReceivedBy"), QStringLiteral("False"));
    Cells r({{5, QStringLiteral("Ann")}, {25, QStringLiteral("Acme")}});
    NewRepairOrderBuild b = started(r);
    // Puts the expected values into the condition, so a line with a wrong type, price, location or
    // technician is simply not counted. The technician is part of it because stepFields is on.
    const QString order = QStringLiteral(" FROM RODetails WHERE (RONo=%1) AND (ROLineType=4) AND "
                                         "(ROQuantity=1) AND (ROSellPrice=5) AND (ROLocation=-1) "
                                         "AND (ROStepTechnician='Administrator')")
                              .arg(b.orderNumber);
    QCOMPARE(count(order), handlingLines);
    QCOMPARE(rt::CDbl(saved(b, QStringLiteral("ROHandling"))), handling);
    QCOMPARE(rt::TextOf(saved(b, QStringLiteral("ROCondition"))), QStringLiteral("Used"));
    QCOMPARE(rt::TextOf(saved(b, QStringLiteral("ROReceivedBy"))), QString());
    QCOMPARE(rt::CLng(saved(b, QStringLiteral("RODiscTravel"))), 0);
    // Asks only for a value other than 0, so the test does not depend on the number that stands
    // for true.
    QVERIFY(rt::CLng(saved(b, QStringLiteral("RODiscParts"))) != 0);
    QCOMPARE(rt::CLng(saved(b, QStringLiteral("ROPayTerms"))), 2);
    // The server's date plus the 3 days set above.
    const double requested = rt::CDbl(saved(b, QStringLiteral("RODateRequestedFor")));
    QCOMPARE(requested, mod35General::GetServerDate() + 3);
  }

  // The letter decides both the status number and its equivalence. No letter and an unknown one
  // end alike, on default status 2 with equivalence 0.
  void status_data() {
    QTest::addColumn<QString>("letter");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("equivalence");
    QTest::newRow("none: the default") << "" << 2 << 0;
    QTest::newRow("lower case letter") << "w" << 3 << 5;
    QTest::newRow("unknown letter: the default") << "Z" << 2 << 0;
  }
  // Compares the status kept in the build, which later steps can use, as well as the one stored
  // with the order; the two must agree.
  void status() {
    QFETCH(QString, letter);
    QFETCH(int, status);
    QFETCH(int, equivalence);
    CellMap cells{{5, QStringLiteral("Ann")}, {25, QStringLiteral("Acme")}};
    // Without a letter, field 3 is left out of the record altogether and not passed as an empty
    // text.
    if (!letter.isEmpty()) {
      cells.insert(3, letter);
    }
    Cells r(cells);
    NewRepairOrderBuild b = started(r);
    QCOMPARE(b.keptStatus, status);
    QCOMPARE(b.statusEquivalence, equivalence);
    QCOMPARE(rt::CLng(saved(b, QStringLiteral("ROStatus"))), status);
  }
  // Calls the steps by hand, not through started(), so that the exception is expected from
  // ApplyInitialStatus alone. An unknown letter falls back to the default, but a default that does
  // not exist has nothing to fall back to and stops the run.
  void missingDefaultStatusStopsTheRecord() {
    run.options.defaultStatusNew = QStringLiteral("7");
    Cells r({{5, QStringLiteral("Ann")}, {25, QStringLiteral("Acme")}});
    NewRepairOrderBuild b;
    QVERIFY(!CheckRecord(run, b, r));
    CreateOrderRow(run, b, r);
    ApplyNewOrderDefaults(run, b);
    QVERIFY_THROWS_EXCEPTION(rt::RuntimeError, ApplyInitialStatus(run, b));
  }

  // A customer found by number supplies the order's data, and that data wins over what the record
  // typed: Lee Ltd replaces Typed Name. The tax row with rate 9 is there to show that the
  // customer's own 6.5 is kept.
  void customer() {
    exec(QStringLiteral(
             "INSERT INTO Customers (CustNo,CustName,CustCity,CustProvince,CustAdvertising,"
             "CustReference1,CustReference2,CustBillingNo,CustDiscount,CustPayMethod,"
             "CustMarkupLevel,"
             "CustTax1Rate,CustTax1Rules,CustCopyPublicNotes,CustPrintNotes,CustPackCode) VALUES "
             "(42,'Lee Ltd','Oslo','on','','C-1','C-2',77,10,3,9,6.5,3,%1,'Fragile','PK1')")
             .arg(yes()));
    exec(QStringLiteral("INSERT INTO Taxes (TaxProvince,TaxRate1) VALUES ('~',9)"));
    // The entries follow the reference numbers from 1. The second is off, so C-2 must not appear
    // on the order while C-1 does.
    run.options.copyCustRef = {true, false, true, true};
    QList<QPair<qint32, QString>> packages;
    // Records the call in place of adding package lines. The list is captured by reference and
    // ends with this test; init() replaces run before the next one.
    run.addPackageLines = [&](qint32 no, const QString &code, bool) {
      packages.append({no, code});
    };
    Cells r({{4, QStringLiteral("42")},
             {5, QStringLiteral("Typed Name")},
             {25, QStringLiteral("Acme")},
             {12, QString()}});
    NewRepairOrderBuild b = started(r);
    ApplyCustomer(run, b, r);
    ApplyContactAndAddress(run, b, r);
    QCOMPARE(b.customerName, QStringLiteral("Lee Ltd"));
    QCOMPARE(b.billingNumber, 77);
    // The customer row has level 9, yet the order ends with 0: a level that cannot be used is not
    // carried over.
    QCOMPARE(b.markupLevel, 0);
    QCOMPARE(packages, (QList<QPair<qint32, QString>>{{b.orderNumber, QStringLiteral("PK1")}}));
    QCOMPARE(rt::TextOf(saved(b, QStringLiteral("ROCustName"))), QStringLiteral("Lee Ltd"));
    // The customer's advertising is empty, and an existing customer then counts as "Repeat".
    QCOMPARE(rt::TextOf(saved(b, QStringLiteral("ROAdvertising"))), QStringLiteral("Repeat"));
    QCOMPARE(rt::TextOf(saved(b, QStringLiteral("ROReference1"))), QStringLiteral("C-1"));
    QCOMPARE(rt::TextOf(saved(b, QStringLiteral("ROReference2"))), QString());
    QCOMPARE(rt::TextOf(saved(b, QStringLiteral("ROProvince"))), QStringLiteral("ON"));
    QCOMPARE(rt::TextOf(saved(b, QStringLiteral("ROCountry"))), QString());
    QCOMPARE(rt::TextOf(saved(b, QStringLiteral("ROPrintNotes"))), QStringLiteral("Fragile"));
    // The customer's own taxes, not the province's.
    QCOMPARE(rt::CDbl(saved(b, QStringLiteral("ROTax1Rate"))), 6.5);
    QCOMPARE(rt::CLng(saved(b, QStringLiteral("ROTax1Rules"))), 3);
  }
  // Customer 5 is stored only as a decoy: with number 4711 not found, neither its name nor its
  // markup level 3 may reach the order.
  void unknownCustomer() {
    exec(
        QStringLiteral("INSERT INTO Customers (CustNo,CustName,CustMarkupLevel) VALUES (5,'X',3)"));
    Cells r({{4, QStringLiteral("4711")},
             {5, QStringLiteral("Walk In")},
             {25, QStringLiteral("Acme")}});
    NewRepairOrderBuild b = started(r);
    ApplyCustomer(run, b, r);
    ApplyContactAndAddress(run, b, r);
    // Filtering leaves other messages out of the comparison, while comparing whole lists demands
    // exactly one warning. Customer numbers are padded to seven digits, so 4711 is shown as
    // 0004711.
    QCOMPARE(
        lines.filter(QStringLiteral("Warning")),
        QStringList{QStringLiteral("Warning: Record 1 of 1: Field Customer Number: Customer "
                                   "Number 0004711 not found (Defaulted to account 0000000)")});
    QCOMPARE(b.customerNumber, 0);
    QCOMPARE(b.markupLevel, 0);
    QCOMPARE(rt::CLng(saved(b, QStringLiteral("ROCustNo"))), 0);
    // The order goes to account 0 but keeps the name typed in the record.
    QCOMPARE(rt::TextOf(saved(b, QStringLiteral("ROCustName"))), QStringLiteral("Walk In"));
    // No taxes row at all: nothing is taxed at a rate, everything by rule.
    QCOMPARE(rt::CLng(saved(b, QStringLiteral("ROTax3Rules"))), 31);
  }

  // Texts of two or three letters are put in upper case as codes; shorter and longer ones stay as
  // typed. The country comes from the code's group if that group is selected, otherwise from the
  // shop's own country, Norway here.
  void address_data() {
    QTest::addColumn<QString>("province");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("country");
    QTest::addColumn<double>("rate");
    // The upper-case ON also finds its own tax row, hence 13; the other rows get the catch-all
    // rate of 4.
    QTest::newRow("code in lower case") << "on"
                                        << "ON"
                                        << "Canada" << 13.0;
    QTest::newRow("code of another selected group") << "tx"
                                                    << "TX"
                                                    << "United States" << 4.0;
    QTest::newRow("three letters, group not selected") << "jal"
                                                       << "JAL"
                                                       << "Norway" << 4.0;
    // The name is not turned into its code, so neither Canada nor Ontario's rate of 13 is found.
    QTest::newRow("a name stays") << "Ontario"
                                  << "Ontario"
                                  << "Norway" << 4.0;
    QTest::newRow("one letter stays") << "q"
                                      << "q"
                                      << "Norway" << 4.0;
  }
  void address() {
    QFETCH(QString, province);
    QFETCH(QString, stored);
    QFETCH(QString, country);
    QFETCH(double, rate);
    // The installation's province list: Canada's and the United States'
    // groups are selected unless the shop chose others.
    exec(QStringLiteral("INSERT INTO Taxes (TaxProvince,TaxRate1,TaxParts1) VALUES ('ON',13,%1)")
             .arg(yes()));
    exec(QStringLiteral("INSERT INTO Taxes (TaxProvince,TaxRate1) VALUES ('~',4)"));
    gLocationCountry = QStringLiteral("Norway");
    // The record has no serial number of its own, so reference 1, REF-1, has to turn up in
    // ROSerialNo.
    run.options.copyRef1ToSerialNo = true;
    Cells r({{5, QStringLiteral("Ann")},
             {10, province},
             {11, QStringLiteral("m5v 2t6")},
             {21, QStringLiteral("REF-1")},
             {25, QStringLiteral("Acme")}});
    NewRepairOrderBuild b = started(r);
    ApplyCustomer(run, b, r);
    ApplyContactAndAddress(run, b, r);
    // Cleared before the comparisons: a QCOMPARE that fails returns at once, and the global would
    // keep Norway for the tests that follow. The steps have already used it by then.
    gLocationCountry.clear();
    QCOMPARE(rt::TextOf(saved(b, QStringLiteral("ROProvince"))), stored);
    QCOMPARE(rt::TextOf(saved(b, QStringLiteral("ROCountry"))), country);
    QCOMPARE(rt::CDbl(saved(b, QStringLiteral("ROTax1Rate"))), rate);
    QCOMPARE(rt::TextOf(saved(b, QStringLiteral("ROPostalCode"))), QStringLiteral("M5V 2T6"));
    QCOMPARE(rt::TextOf(saved(b, QStringLiteral("ROSerialNo"))), QStringLiteral("REF-1"));
  }

  // The column named lines lists the expected detail lines as type:price in sort order. In "2:45
  // 5:10" the labor charge of 45 has type 2 and the travel charge of 10 has type 5.
  void model_data() {
    QTest::addColumn<bool>("autoCalc");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("lines");
    QTest::addColumn<double>("labor");
    QTest::addColumn<int>("attachments");
    // The bar in the model is disregarded, so AB|12 finds the stored AB12. The charges become
    // lines and ROLabor stays 0.
    QTest::newRow("calculated: charge lines") << true << "AB|12"
                                              << "2:45 5:10" << 0.0 << 2;
    QTest::newRow("not calculated: the charges") << false << "AB12"
                                                 << "" << 45.0 << 2;
    QTest::newRow("make row only") << true << ""
                                   << "" << 0.0 << 0;
    // An unknown model does not fall back to the make's own row: the description stays empty and
    // no charges or attachments are taken over.
    QTest::newRow("unknown model") << true << "ZZ"
                                   << "" << 0.0 << 0;
  }
  void model() {
    QFETCH(bool, autoCalc);
    QFETCH(QString, model);
    QFETCH(QString, lines);
    QFETCH(double, labor);
    QFETCH(int, attachments);
    // The row with the empty model describes the make as a whole and applies when the record names
    // no model.
    exec(QStringLiteral("INSERT INTO MakesModels (Make,Model,ModelDesc,Category) VALUES "
                        "('Acme','','Acme anything','General')"));
    exec(QStringLiteral("INSERT INTO MakesModels (Make,Model,ModelDesc,Category,ModelBin,"
                        "ModelLabor,ModelTravel,ModelWarranty,ModelVendNo,ModelCopyAttach) VALUES "
                        "('Acme','AB12','Blender','Kitchen','B7',45,10,9,300,%1)")
             .arg(yes()));
    // The key is given by the database, so it is read back to tie the attachments to this model.
    const int key =
        rt::CLng(value(QStringLiteral("SELECT MakKey FROM MakesModels WHERE Model='AB12'")));
    // Files belonging to the model, marked 'M'. ModelCopyAttach is on, so both must appear again
    // under 'R' with the order's number.
    for (const char *name : {"b.pdf", "a.jpg"}) {
      exec(QStringLiteral("INSERT INTO Attachments (AttTable,AttRecKey,AttFilename) VALUES "
                          "('M',%1,'%2')")
               .arg(key)
               .arg(QLatin1String(name)));
    }
    run.options.defaultAutoCalcNew = autoCalc;
    CellMap cells{
        {5, QStringLiteral("Ann")}, {25, QStringLiteral("Acme")}, {29, QStringLiteral("S1")}};
    if (!model.isEmpty()) {
      cells.insert(26, model);
    }
    Cells r(cells);
    NewRepairOrderBuild b = started(r);
    ApplyCustomer(run, b, r);
    ApplyContactAndAddress(run, b, r);
    ApplyMakeAndModel(run, b, r);
    QStringList got;
    // Reads the lines back in the order of ROSort, since their sequence is part of the expected
    // text.
    ado::Recordset d = gShopConnection.OpenReadOnly(
        QStringLiteral("SELECT ROLineType,ROSellPrice FROM RODetails WHERE RONo=%1 ORDER BY ROSort")
            .arg(b.orderNumber));
    for (; !d.Eof(); d.MoveNext()) {
      got << QStringLiteral("%1:%2").arg(rt::CLng(d.value(0))).arg(rt::CDbl(d.value(1)));
    }
    QCOMPARE(got.join(QLatin1Char(' ')), lines);
    QCOMPARE(rt::CDbl(saved(b, QStringLiteral("ROLabor"))), labor);
    QCOMPARE(count(QStringLiteral("FROM Attachments WHERE (AttTable='R') AND (AttRecKey=%1)")
                       .arg(b.orderNumber)),
             attachments);
    // Holds for each row, so the record's serial number is stored whether or not the model is
    // found.
    QCOMPARE(rt::TextOf(saved(b, QStringLiteral("ROSerialNo"))), QStringLiteral("S1"));
    if (model == QLatin1String("ZZ")) {
      QCOMPARE(rt::TextOf(saved(b, QStringLiteral("RODesc"))), QString());
    } else if (model.isEmpty()) {
      QCOMPARE(rt::TextOf(saved(b, QStringLiteral("RODesc"))), QStringLiteral("Acme anything"));
      QCOMPARE(rt::TextOf(saved(b, QStringLiteral("ROBin"))), QString());
    } else {
      // The order carries the stored spelling AB12, also when the record said AB|12.
      QCOMPARE(rt::TextOf(saved(b, QStringLiteral("ROModel"))), QStringLiteral("AB12"));
      QCOMPARE(rt::TextOf(saved(b, QStringLiteral("ROBin"))), QStringLiteral("B7"));
      QCOMPARE(rt::CLng(saved(b, QStringLiteral("ROWarranty"))), 9);
      QCOMPARE(rt::CLng(saved(b, QStringLiteral("ROSubcontractVendNo"))), 300);
    }
  }
};

MDR_TEST(tst_NewRepairOrderSteps)
#include "tst_NewRepairOrderSteps.moc"
