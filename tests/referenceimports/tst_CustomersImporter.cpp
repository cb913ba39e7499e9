// The customers import on both back ends: pass 1 (numbers, quick codes,
// word fields, internet row, password), the modes, pass 2 (billing
// relations, tax rates and rules from the province), and a failure in the
// middle of a run.
#include "ImporterFixture.h"
#include "environment/clsEncryptionLegacy.h"
#include "referenceimports/ReferenceImporters.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

using namespace importertest;

namespace {

QString customer(int no, const QString &columns) {
  ado::Recordset rs = gShopConnection.OpenReadOnly(QStringLiteral("SELECT ") + columns +
                                                   QStringLiteral(" FROM Customers WHERE CustNo=") +
                                                   QString::number(no));
  if (rs.Eof()) {
    return QStringLiteral("<none>");
  }
  QStringList f;
  for (int i = 0; i < rs.FieldCount(); ++i) {
    const rt::Variant v = rs.value(i);
    // Numbers and booleans go through CDbl, so 13.0 reads "13" and a true field reads as t() gives
    // it. QString::number keeps six significant digits, so a tax marker left in a rate, such as
    // 8125001, would show as "8.125e+06" and fail the comparison.
    f << (v.isNumber() || v.isBoolean() ? QString::number(rt::CDbl(v)) : rt::TextOf(v));
  }
  return f.join(QLatin1Char('|'));
}

// The line must match a whole log line, not part of one. On a miss the full log is printed first,
// because the caller's QVERIFY would report no more than the failed expression.
bool has(const QStringList &log, const QString &line) {
  if (!log.contains(line)) {
    qWarning("missing: %s\nin: %s", qPrintable(line), qPrintable(log.join(QLatin1Char('\n'))));
    return false;
  }
  return true;
}

// Rate and rule alternate for taxes 1 to 3: "13|3|8|1|0|0" is 13 % with rule 3, 8 % with rule 1,
// and no third tax.
const QString kTaxes = QStringLiteral("CustTax1Rate,CustTax1Rules,CustTax2Rate,CustTax2Rules,"
                                      "CustTax3Rate,CustTax3Rules");

} // namespace

// Each test plants rows by SQL, calls ImportCustomers directly, then compares stored columns and
// log lines. Customer numbers tie the planted rows, the records and the expected values together,
// so a number changed in one place must be changed in all of them.
class tst_CustomersImporter : public QObject {
  Q_OBJECT
  Shop shop_;
  // The country in force before open() switched to Canada; cleanup() puts it back so that the
  // global does not leak into later tests.
  QString country_;
  bool open(const QString &backend) {
    if (!shop_.open(backend)) {
      return false;
    }
    country_ = gLocationCountry;
    // Fixed here because results depend on it: customer 2002 in firstPass() leaves the country
    // field empty and is expected to be stored with Canada.
    gLocationCountry = QStringLiteral("Canada");
    // The next new customer without a number of its own gets 1000; firstPass() looks for Smith,
    // whose number field is 0, under it.
    exec(QStringLiteral("UPDATE Company SET NextCustNo=1000 WHERE CoKey=0"));
    return true;
  }
  // A true field as a number: -1 in the Access format, 1 otherwise. It is used both in the SQL
  // that plants rows and in the expected texts.
  int t() const { return gDatabaseFormat == dfAccess ? -1 : 1; }

private slots:
  // Qt Test runs this after each data row, also when a check has failed and left the test early,
  // so the restoring belongs here and not at the end of a test.
  void cleanup() {
    gLocationCountry = country_;
    shop_.close();
  }

  void firstPass_data() { IMPORTER_BACKENDS(); }
  // Seven records meet two existing customers. Records 2 and 7 are added, record 4 updates
  // customer 12, and records 1, 3, 5 and 6 are skipped, which gives the 2, 1 and 4 of the closing
  // log line.
  void firstPass() {
    OPEN_BACKEND();
    exec(QStringLiteral(
        "INSERT INTO Customers (CustNo,CustName,CustCode,CustProvince,CustPayMethod) "
        "VALUES (12,'Twelve','OLD12','ON',8)"));
    // Holds the quick code that records 4 and 5 both ask for. The existing customer 12 is still
    // updated but loses its code with a warning, while the new customer 2001 is refused
    // altogether.
    exec(QStringLiteral(
        "INSERT INTO Customers (CustNo,CustName,CustCode) VALUES (15,'Fifteen','DUPE')"));
    exec(QStringLiteral("INSERT INTO CustInternet (CustNo,CustPassword) VALUES (12,'%1')")
             .arg(gEncryptionLegacy().EncryptPassword(QStringLiteral("keepme"))));
    // Without this, lines logged while the shop was set up could come first, and the check on
    // log.first() below would fail.
    clearLog();
    // number, name, code, inactive, province, postal code, country, payment
    // method, terms, others can bill, billing message, language, autosend
    // e-mail, e-mail when billed to, password
    const QList<int> fields = {1, 2, 3, 4, 9, 10, 11, 22, 23, 49, 50, 58, 66, 67, 76};
    // The parts of a record pair with `fields` by position, so each record needs fifteen parts,
    // empty ones included. The null string is the blank row of record 1.
    ImportCall c = call(
        8, fields,
        {QString(),
         QStringLiteral("0|Smith|smith|yes|on|k1a 0b6||Master Card |30 days|No|All Charges Before "
                        "Discount|French|Yes|Yes|s3cret"),
         QStringLiteral("12||||||||||||||"),
         QStringLiteral("12|Twelve Updated|DUPE|no|Ontario|||cheque|7|no|template||no|no|"),
         QStringLiteral("2001|New Dupe|dupe|no||||||no||||no|"),
         QStringLiteral("12345678|Too Big||no||||||no||||no|"),
         QStringLiteral("2002|Odd Terms||no|nsw|||Bitcoin|-10|yes|junk|english|no|yes|")});
    mod35Import::ImportCustomers(c);

    // Shows the clean-up of typed text: code, province and postal code become upper case, "Master
    // Card " is recognised despite its trailing blank, and "30 days" becomes 6. With no billing
    // number in the file, the customer is billed to itself, 1000.
    QCOMPARE(customer(1000, QStringLiteral("CustName,CustCode,CustInactive,CustProvince,"
                                           "CustPostalCode,CustPayMethod,CustPayTerms,"
                                           "CustAllowBilling,CustPrintBilling,CustLanguage,"
                                           "CustBillingNo,CustPrintStatements")),
             QStringLiteral("Smith|SMITH|%1|ON|K1A 0B6|7|6|0|1|F|1000|%1").arg(t()));
    QVERIFY(!customer(1000, QStringLiteral("CustCountry")).isEmpty());
    // The quick code OLD12 is emptied, not kept, when the new one is taken. "Ontario" stays as
    // written, unlike "on" in record 2.
    QCOMPARE(customer(12, QStringLiteral("CustName,CustCode,CustProvince,CustPayMethod,"
                                         "CustPayTerms,CustPrintBilling")),
             QStringLiteral("Twelve Updated||Ontario|1|2|2"));
    // Unusable values do not stop a new customer: "Bitcoin" is stored as method 12, and terms
    // "-10" and message "junk" both become 0. English is stored as an empty language.
    QCOMPARE(customer(2002, QStringLiteral("CustPayMethod,CustPayTerms,CustPrintBilling,"
                                           "CustLanguage,CustProvince,CustCountry")),
             QStringLiteral("12|0|0||NSW|Canada"));
    QCOMPARE(customer(2001, QStringLiteral("CustNo")), QStringLiteral("<none>"));
    // Record 6 has the eight-digit number 12345678. Looking for 9999999 makes sure that it was not
    // cut down to the largest seven-digit number and stored there.
    QCOMPARE(customer(9999999, QStringLiteral("CustNo")), QStringLiteral("<none>"));

    // The internet rows: "send" fields are stored negated, "when billed to"
    // only for a customer others may bill; the password encoded.
    QCOMPARE(rt::CLng(value(
                 QStringLiteral("SELECT CustNoAutoEmail FROM CustInternet WHERE CustNo=1000"))),
             0);
    QCOMPARE(rt::CLng(value(QStringLiteral(
                 "SELECT CustNoAutoEmailBillTo FROM CustInternet WHERE CustNo=1000"))),
             0);
    // Records 2 and 7 both say yes to field 67; they differ in field 49, which is No for customer
    // 1000 and yes for 2002. Comparing with 0 avoids depending on -1 or 1 for true.
    QVERIFY(rt::CLng(value(QStringLiteral(
                "SELECT CustNoAutoEmailBillTo FROM CustInternet WHERE CustNo=2002"))) != 0);
    const QString stored =
        text(QStringLiteral("SELECT CustPassword FROM CustInternet WHERE CustNo=1000"));
    QVERIFY(stored != QLatin1String("s3cret"));
    QCOMPARE(gEncryptionLegacy().DecryptPassword(stored), QStringLiteral("s3cret"));
    // Record 4 includes the password field but leaves it empty, and that clears "keepme". The last
    // import of this test shows the other case, where the field is not in the file at all.
    QCOMPARE(gEncryptionLegacy().DecryptPassword(
                 text(QStringLiteral("SELECT CustPassword FROM CustInternet WHERE CustNo=12"))),
             QString());
    // Every customer of the shop has an internet row afterwards.
    QCOMPARE(text(QStringLiteral("SELECT COUNT(*) FROM Customers LEFT JOIN CustInternet ON "
                                 "Customers.CustNo=CustInternet.CustNo WHERE CustInternet.CustNo "
                                 "IS NULL")),
             QStringLiteral("0"));

    const QStringList log = logLines();
    QCOMPARE(log.first(), QStringLiteral("Beginning Customers import"));
    QCOMPARE(log.last(), QStringLiteral("Completed importing Customers: 2 Records Added, 1 Record "
                                        "Updated, 4 Records Skipped"));
    QVERIFY(has(log, QStringLiteral("Data Error: Record 1 of 7: Blank row")));
    QVERIFY(has(log, QStringLiteral("Adding record 2 of 7: 0001000 - Smith")));
    QVERIFY(has(log, QStringLiteral("Data Error: Record 3 of 7: Field Customer Name: No value")));
    QVERIFY(has(log, QStringLiteral("Warning: Record 4 of 7: Field Quick Code: Not a unique value "
                                    "(Defaulted to no Quick Code)")));
    QVERIFY(has(log, QStringLiteral("Updating record 4 of 7: 0000012 - Twelve Updated")));
    QVERIFY(has(log,
                QStringLiteral("Data Error: Record 5 of 7: Field Quick Code: Not a unique value")));
    QVERIFY(has(log, QStringLiteral("Data Error: Record 6 of 7: Field Customer Number: Number "
                                    "outside of valid range")));
    QVERIFY(has(log, QStringLiteral("Warning: Record 7 of 7: Field Payment Terms: Invalid data "
                                    "(Defaulted to COD)")));
    QVERIFY(has(log, QStringLiteral("Warning: Record 7 of 7: Field Billing Message: Invalid data "
                                    "(Defaulted to 'Billed to this Customer')")));
    // The clear password is in no log line and not in the last SQL text.
    for (const QString &line : log) {
      QVERIFY(!line.contains(QLatin1String("s3cret")));
    }
    QVERIFY(!mod35Import::gImportLastSQL.contains(QLatin1String("s3cret")));

    // A file without the password field leaves the stored one.
    mod35Import::ImportCustomers(call(8, {1, 2}, {QStringLiteral("1000|Smith Again")}));
    // This call passes fields 1 and 2 without 76, so the password set by the first import must
    // survive the update.
    QCOMPARE(gEncryptionLegacy().DecryptPassword(
                 text(QStringLiteral("SELECT CustPassword FROM CustInternet WHERE CustNo=1000"))),
             QStringLiteral("s3cret"));
  }

  void modes_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("names"); // of 12 and 2005
    // The rows are built by hand because each back end is crossed with two modes: mode 1 adds but
    // does not update, mode 3 updates but does not add. One existing and one new customer show
    // both sides.
    for (const char *b : {"access", "mysql"}) {
      const QString backend = QString::fromLatin1(b);
      QTest::newRow(qPrintable(backend + QStringLiteral(" mode 1")))
          << backend << 1 << "1 Record Added, 0 Records Updated, 1 Record Skipped"
          << "Twelve|New";
      QTest::newRow(qPrintable(backend + QStringLiteral(" mode 3")))
          << backend << 3 << "0 Records Added, 1 Record Updated, 1 Record Skipped"
          << "Renamed|<none>";
    }
  }
  void modes() {
    OPEN_BACKEND();
    QFETCH(int, mode);
    QFETCH(QString, summary);
    QFETCH(QString, names);
    exec(QStringLiteral("INSERT INTO Customers (CustNo,CustName) VALUES (12,'Twelve')"));
    clearLog();
    mod35Import::ImportCustomers(
        call(8, {1, 2}, {QStringLiteral("12|Renamed"), QStringLiteral("2005|New")}, mode));
    QCOMPARE(customer(12, QStringLiteral("CustName")) + QLatin1Char('|') +
                 customer(2005, QStringLiteral("CustName")),
             names);
    const QStringList log = logLines();
    QCOMPARE(log.last(), QStringLiteral("Completed importing Customers: ") + summary);
    QVERIFY(has(log, mode == 1 ? QStringLiteral("Skipping record 1 of 2: 0000012 - Renamed")
                               : QStringLiteral("Skipping record 2 of 2: 0002005 - New")));
  }

  void verification_data() { IMPORTER_BACKENDS(); }
  // The planted rows below are each aimed at one outcome of pass 2: first the taxes, in several
  // small imports, then the billing relations in one import of five customers.
  void verification() {
    OPEN_BACKEND();
    const QString y = QString::number(t());
    // Ontario's row taxes parts and labour at 13 % and parts alone at 8 %. In a stored rule parts
    // count 1, labour 2 and shipping 4, so new Ontario customers expect rules 3 and 1.
    exec(QStringLiteral("INSERT INTO Taxes (TaxProvince,SessionID,TaxRate1,TaxParts1,TaxLabor1,"
                        "TaxRate2,TaxParts2) VALUES ('ON',0,13,%1,%1,8,%1)")
             .arg(y));
    // A second Ontario row under another session. It must be ignored; if it were picked, customer
    // 41 would show 99 instead of 13.
    exec(QStringLiteral("INSERT INTO Taxes (TaxProvince,SessionID,TaxRate1,TaxParts1) VALUES "
                        "('ON',57,99,%1)")
             .arg(y));
    // The default row, for provinces without one of their own. Quebec has none here, so its
    // customers get 5 % with the shipping rule, 4.
    exec(QStringLiteral("INSERT INTO Taxes (TaxProvince,SessionID,TaxRate1,TaxShipping1) VALUES "
                        "('~',0,5,%1)")
             .arg(y));
    // An existing customer whose tax 2 has no rule at all, on purpose.
    exec(QStringLiteral("INSERT INTO Customers (CustNo,CustName,CustProvince,CustBillingNo,"
                        "CustTax1Rate,CustTax1Rules,CustTax2Rate,CustTax2Rules) VALUES "
                        "(40,'Dee','ON',40,1,4,2.5,0)"));
    // Customer 77 is billed to 51 before 51 exists, so when Fay is imported she is already
    // someone's billing account.
    exec(QStringLiteral(
        "INSERT INTO Customers (CustNo,CustName,CustBillingNo) VALUES (77,'Bills Fay',51)"));
    // The same for 53, but through a repair order instead of a customer, so that both sources of a
    // billing relation are covered.
    exec(QStringLiteral("INSERT INTO RepairOrders (RONo,ROCustNo,ROBillingNo) VALUES (1,99,53)"));
    // Left by an earlier program: a tax-1 marker for 7.125 % with parts
    // left to the province.
    exec(QStringLiteral("INSERT INTO Customers (CustNo,CustName,CustProvince,CustBillingNo,"
                        "CustTax1Rate,CustTax2Rate,CustTax3Rate) VALUES "
                        "(60,'Old Marker','ON',60,8125001,1000000,1000000)"));
    clearLog();

    // No tax field: the province decides everything for new customers.
    mod35Import::ImportCustomers(call(
        8, {1, 2, 9},
        {QStringLiteral("41|Ann|ON"), QStringLiteral("42|Bob|QC"), QStringLiteral("40|Dee|ON")}));
    QCOMPARE(customer(41, kTaxes), QStringLiteral("13|3|8|1|0|0"));
    QCOMPARE(customer(42, kTaxes), QStringLiteral("5|4|0|0|0|0"));
    // Dee was there before, so her rates and her rule of 0 stay; Ontario's 13 and 8 % are for new
    // customers.
    QCOMPARE(customer(40, kTaxes), QStringLiteral("1|4|2.5|0|0|0"));
    // Customer 60 is not in the file, yet the pass settles its markers too. 8125001 less 1000000
    // is 7125001, holding 7.125 and a final 1 for parts. The rule is 1 and not 3 because labour
    // was not left to the province, and the bare 1000000 markers become 0, not Ontario's 8 %.
    QCOMPARE(customer(60, kTaxes), QStringLiteral("7.125|1|0|0|0|0"));

    // A supplied rule stays; only the rules not supplied come from the
    // province. A compound rate is stored on the amount before taxes.
    mod35Import::ImportCustomers(call(8, {1, 2, 9, 25}, {QStringLiteral("43|Cy|QC|no")}));
    QCOMPARE(customer(43, kTaxes), QStringLiteral("5|4|0|0|0|0"));
    mod35Import::ImportCustomers(
        call(8, {1, 2, 9, 24, 31, 32}, {QStringLiteral("44|Comp|ON|7|5|yes")}));
    // The file's 7 % replaces Ontario's 13 while rule 3 still comes from the province. Tax 2 is 5
    // % on an amount that already includes tax 1: 5 x 1.07 = 5.35. Its rule 33 is 32 for compound
    // plus Ontario's 1 for parts.
    QCOMPARE(customer(44, kTaxes), QStringLiteral("7|3|5.35|33|0|0"));

    // Billing relations. Ivy is billed to 77 and takes the taxes of her own
    // province, not of the customer handled before her.
    clearLog();
    // Fields may come in any order as long as the records follow it; here the inactive field, 4,
    // is last.
    mod35Import::ImportCustomers(
        call(8, {1, 2, 9, 18, 49, 4},
             {QStringLiteral("50|Eve|ON|345|no|no"), QStringLiteral("51|Fay|ON|0|no|yes"),
              QStringLiteral("52|Gus|ON|77|yes|no"), QStringLiteral("53|Hal|ON|0|no|no"),
              QStringLiteral("54|Ivy|QC|77|no|no")}));
    // No customer 345 exists, so Eve falls back to her own number.
    QCOMPARE(customer(50, QStringLiteral("CustBillingNo")), QStringLiteral("50"));
    QCOMPARE(customer(51, QStringLiteral("CustAllowBilling,CustInactive")),
             QStringLiteral("%1|0").arg(t()));
    // Gus asks to be billed to 77 and to let others bill him, which exclude each other. The
    // permission wins and the billing number returns to 52.
    QCOMPARE(customer(52, QStringLiteral("CustBillingNo,CustAllowBilling")),
             QStringLiteral("52|%1").arg(t()));
    QCOMPARE(customer(53, QStringLiteral("CustAllowBilling")), QString::number(t()));
    // Ivy follows Hal from Ontario; with his taxes carried over, this would read 77|13|3.
    QCOMPARE(customer(54, QStringLiteral("CustBillingNo,CustTax1Rate,CustTax1Rules")),
             QStringLiteral("77|5|4"));
    const QStringList log = logLines();
    // The pass says when it starts, before its first warning.
    QVERIFY(has(log, QStringLiteral("Pass 2: Verifying 5 Customers")));
    // The expression has to match a whole line, hence the ".*". If no warning were logged its
    // index would be -1 and the comparison would fail, so this also proves that there is one.
    QVERIFY(log.indexOf(QStringLiteral("Pass 2: Verifying 5 Customers")) <
            log.indexOf(QRegularExpression(QStringLiteral("Warning: Customer .*"))));
    QVERIFY(has(log, QStringLiteral("Warning: Customer 0000050: Field Billing Customer Number: "
                                    "Customer Number not found (Defaulted to Shipping Customer "
                                    "account)")));
    QVERIFY(has(log, QStringLiteral("Warning: Customer 0000051: Field Others Can Bill: "
                                    "Third-party billing may not be disabled")));
    QVERIFY(has(log, QStringLiteral("Warning: Customer 0000051: Field Inactive: Customers billed "
                                    "as a third-party may not be inactive (Defaulted to Active)")));
    QVERIFY(has(log, QStringLiteral("Warning: Customer 0000052: Field Billing Customer Number: "
                                    "Cannot bill to another party when third-party billing "
                                    "enabled (Defaulted Billing account to Shipping account)")));
    QVERIFY(has(log, QStringLiteral("Warning: Customer 0000053: Field Others Can Bill: "
                                    "Third-party billing may not be disabled")));
    // 1000000 is the smallest marker, so no rate in the table, of imported customers or others,
    // may reach it once the pass is done.
    QCOMPARE(text(QStringLiteral("SELECT COUNT(*) FROM Customers WHERE CustTax1Rate>=1000000 OR "
                                 "CustTax2Rate>=1000000 OR CustTax3Rate>=1000000")),
             QStringLiteral("0"));
  }

  // A record that fails half-way is undone whole, the records before it
  // stay with their real rates, and no rate anywhere holds a marker.
  void failureInTheMiddle_data() { IMPORTER_BACKENDS(); }
  // Three records, of which the second fails: 3001 must be complete, 3002 absent and 3003
  // untouched.
  void failureInTheMiddle() {
    OPEN_BACKEND();
    exec(QStringLiteral("INSERT INTO Taxes (TaxProvince,SessionID,TaxRate1) VALUES ('ON',0,13)"));
    exec(QStringLiteral(
        "INSERT INTO Customers (CustNo,CustName,CustTax1Rate) VALUES (3003,'Old',2)"));
    // The internet row of customer 3002 is refused by the database.
    if (gDatabaseFormat == dfMySQL) {
      exec(QStringLiteral("CREATE TRIGGER refuse3002 BEFORE INSERT ON CustInternet FOR EACH ROW "
                          "BEGIN IF NEW.CustNo=3002 THEN SIGNAL SQLSTATE '45000' SET "
                          "MESSAGE_TEXT='refused'; END IF; END"));
    } else {
      // The SQLite form of the same trigger, run straight on the connection's Qt database: WHEN
      // and RAISE(ABORT) take the place of IF and SIGNAL.
      QSqlQuery q(gShopConnection.database());
      QVERIFY2(q.exec(QStringLiteral("CREATE TRIGGER refuse3002 BEFORE INSERT ON CustInternet "
                                     "WHEN NEW.CustNo=3002 BEGIN SELECT RAISE(ABORT,'refused'); "
                                     "END")),
               qPrintable(q.lastError().text()));
    }
    // A flag instead of a check inside the handler, so that an import that wrongly succeeds is
    // caught as well: the try block would then simply end with the flag still false.
    bool failed = false;
    try {
      mod35Import::ImportCustomers(
          call(8, {1, 2, 9},
               {QStringLiteral("3001|First|ON"), QStringLiteral("3002|Second|ON"),
                QStringLiteral("3003|Third|ON")}));
    } catch (const std::exception &) {
      failed = true;
    }
    QVERIFY(failed);
    // The run reports the statement of the record that failed.
    QVERIFY2(
        mod35Import::gImportLastSQL.endsWith(QLatin1String("FROM CustInternet WHERE CustNo=3002")),
        qPrintable(mod35Import::gImportLastSQL));
    // The customer written before the error still takes its province's rate.
    QCOMPARE(customer(3001, QStringLiteral("CustName,CustTax1Rate")), QStringLiteral("First|13"));
    // The trigger refuses just the CustInternet row, so a missing Customers row shows that both
    // writes are undone together.
    QCOMPARE(customer(3002, QStringLiteral("CustName")), QStringLiteral("<none>"));
    // The run ended at record 2. Had record 3 been taken up, the name would be "Third".
    QCOMPARE(customer(3003, QStringLiteral("CustName,CustTax1Rate")), QStringLiteral("Old|2"));
    QCOMPARE(text(QStringLiteral("SELECT COUNT(*) FROM Customers WHERE CustTax1Rate>=1000000 OR "
                                 "CustTax2Rate>=1000000 OR CustTax3Rate>=1000000")),
             QStringLiteral("0"));
  }
};

MDR_TEST(tst_CustomersImporter)
#include "tst_CustomersImporter.moc"
