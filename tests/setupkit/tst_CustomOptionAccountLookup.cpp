// The account look-up and the named lists: their query texts in each
// dialect, and the look-ups run on the embedded shop and on MariaDB.
#include "CustomOptionFixture.h"
#include "setupkit/CustomOptionAccountLookup.h"
#include "setupkit/CustomOptionLists.h"

#include "mdrtest.h"

#include <QTest>

using namespace customoptions;

namespace {

// Sets the dialect globals for text tests and puts them back.
struct Dialect {
  // These two hold what the globals contained before construction, so that the destructor can put
  // exactly that back.
  int format;
  QString hint;
  // The member initialisers run before the body, so the old values are saved before the body
  // overwrites the globals.
  explicit Dialect(int f) : format(gDatabaseFormat), hint(gNoLockHint) {
    gDatabaseFormat = f;
    // The hint carries a blank on each side. Set behind a table name that already ends in a blank,
    // it gives the two blanks seen before (NOLOCK) in many expected texts, and these must match to
    // the character.
    gNoLockHint = f == dfSQLServer ? QStringLiteral(" (NOLOCK) ") : QString();
  }
  // A failing QCOMPARE returns from the test function at once. Restoring in the destructor means
  // the next data row still starts from the old dialect.
  ~Dialect() {
    gDatabaseFormat = format;
    gNoLockHint = hint;
  }
};

// Both select lists rename their columns to the same four Acct names, so customers and vendors can
// be read alike. The trailing blank lets a FROM part be appended directly.
const char *const kCustomerSelect = "SELECT CustNo AS AcctNo,CustInactive AS AcctInactive,"
                                    "CustName AS AcctName,CustCode AS AcctCode ";
const char *const kVendorSelect = "SELECT VendNo AS AcctNo,VendInactive AS AcctInactive,"
                                  "VendName AS AcctName,VendCode AS AcctCode ";

} // namespace

// The two text tests compare strings and need only the dialect globals. The other three open a
// shop and run once for each backend row.
class tst_CustomOptionAccountLookup : public QObject {
  Q_OBJECT
private slots:
  void accountTexts_data();
  void accountTexts();
  void listTexts_data();
  void listTexts();
  void lookUps_data();
  void lookUps();
  void ownQueries_data();
  void ownQueries();
  void lists_data();
  void lists();

private:
  // Shared by the slots that run queries. Each opens it first and closes it as its last step, so
  // the next row can open its own backend.
  customoptiontest::Shop shop_;
};

// Each row gives one recordset text and the four statements expected from it. The count keeps what
// stands between FROM and ORDER BY, including the blank before ORDER BY: "FROM Customers ORDER BY
// CustName" becomes "SELECT COUNT(*) AS Total FROM Customers " with the blank at its end.
void tst_CustomOptionAccountLookup::accountTexts_data() {
  QTest::addColumn<int>("format");
  QTest::addColumn<QString>("recordset");
  QTest::addColumn<QString>("query");
  QTest::addColumn<QString>("count");
  QTest::addColumn<QString>("start");
  QTest::addColumn<QString>("one"); // the look-up of account 42
  const QString c = QLatin1String(kCustomerSelect);
  const QString v = QLatin1String(kVendorSelect);
  // The name is written in lower case with blanks around it and must still be recognised. The
  // start query asks for number -1, which is how lookUps() gets four columns and no rows.
  QTest::newRow("customers, embedded")
      << int(dfAccess) << " grscustomers " << c + "FROM Customers ORDER BY CustName"
      << "SELECT COUNT(*) AS Total FROM Customers " << c + "FROM Customers WHERE CustNo=-1"
      << c + "FROM Customers WHERE (CustNo=42)";
  QTest::newRow("customers, SQL Server")
      << int(dfSQLServer) << "GRSCUSTOMERS" << c + "FROM Customers  (NOLOCK) ORDER BY CustName"
      << "SELECT COUNT(*) AS Total FROM Customers  (NOLOCK) "
      << c + "FROM Customers  (NOLOCK) WHERE CustNo=-1"
      << c + "FROM Customers  (NOLOCK) WHERE (CustNo=42)";
  // The vendor filter survives in the count and in the one-account query, where the number is
  // joined on with AND. The start query drops it, because VendNo=-1 alone already yields no rows.
  QTest::newRow("purchase vendors, SQL Server")
      << int(dfSQLServer) << "GRSVENDORSPURCHASES"
      << v + "FROM Vendors  (NOLOCK) WHERE VendPurchases=1 ORDER BY VendName"
      << "SELECT COUNT(*) AS Total FROM Vendors  (NOLOCK) WHERE VendPurchases=1 "
      << v + "FROM Vendors  (NOLOCK) WHERE VendNo=-1"
      << v + "FROM Vendors  (NOLOCK) WHERE VendPurchases=1 AND (VendNo=42)";
  QTest::newRow("purchase vendors, MySQL")
      << int(dfMySQL) << "GrsVendorsPurchases"
      << v + "FROM Vendors WHERE VendPurchases=1 ORDER BY VendName"
      << "SELECT COUNT(*) AS Total FROM Vendors WHERE VendPurchases=1 "
      << v + "FROM Vendors WHERE VendNo=-1"
      << v + "FROM Vendors WHERE VendPurchases=1 AND (VendNo=42)";
  // A true flag is compared with -1 on the embedded database, but with 1 on SQL Server and MySQL,
  // so the filter cannot be one fixed text.
  QTest::newRow("subcontract vendors, embedded")
      << int(dfAccess) << "GRSVENDORSSUBCONTRACTS"
      << v + "FROM Vendors WHERE VendSubcontracts=-1 ORDER BY VendName"
      << "SELECT COUNT(*) AS Total FROM Vendors WHERE VendSubcontracts=-1 "
      << v + "FROM Vendors WHERE VendNo=-1"
      << v + "FROM Vendors WHERE VendSubcontracts=-1 AND (VendNo=42)";
  // A query of the script's own without ORDER BY (or WHERE) still gives
  // valid SQL: the space before the added part is put in.
  QTest::newRow("own query without order")
      << int(dfAccess) << c + "FROM Customers" << c + "FROM Customers"
      << "SELECT COUNT(*) AS Total FROM Customers" << c + "FROM Customers WHERE CustNo=-1"
      << c + "FROM Customers WHERE (CustNo=42)";
  // With a WHERE already in the text, the account condition must follow as AND. The brackets keep
  // it a single term, giving "CustInactive=0 AND (CustNo=42)".
  QTest::newRow("own query with a filter, no order")
      << int(dfAccess) << c + "FROM Customers WHERE CustInactive=0"
      << c + "FROM Customers WHERE CustInactive=0"
      << "SELECT COUNT(*) AS Total FROM Customers WHERE CustInactive=0"
      << c + "FROM Customers WHERE CustNo=-1"
      << c + "FROM Customers WHERE CustInactive=0 AND (CustNo=42)";
}

void tst_CustomOptionAccountLookup::accountTexts() {
  QFETCH(int, format);
  QFETCH(QString, recordset);
  QFETCH(QString, query);
  QFETCH(QString, count);
  QFETCH(QString, start);
  QFETCH(QString, one);
  // Must stand before fromRecordset(), which takes no dialect argument although its text depends
  // on the globals. It lives to the end of the function, so the three derived texts are built
  // under the same dialect.
  const Dialect dialect(format);
  const AccountQuery q = AccountQuery::fromRecordset(recordset);
  QCOMPARE(q.query, query);
  QCOMPARE(q.countQuery(), count);
  QCOMPARE(q.startQuery(), start);
  QCOMPARE(q.oneAccountQuery(42), one);
}

void tst_CustomOptionAccountLookup::listTexts_data() {
  QTest::addColumn<int>("format");
  QTest::addColumn<QString>("name");
  QTest::addColumn<bool>("limited");
  QTest::addColumn<QString>("query");
  QTest::newRow("locations, embedded") << int(dfAccess) << "GRSLOCATIONS" << false
                                       << "SELECT CoID AS Location,CoCity FROM Company WHERE "
                                          "CoKey<>0 ORDER BY CoID";
  // The limit replaces the condition CoKey<>0 with the business location's own key, which
  // listTexts() sets to 3.
  QTest::newRow("locations, one location") << int(dfAccess) << "grslocations" << true
                                           << "SELECT CoID AS Location,CoCity FROM Company "
                                              "WHERE CoKey=3 ORDER BY CoID";
  QTest::newRow("locations, SQL Server")
      << int(dfSQLServer) << "GRSLOCATIONS" << false
      << "SELECT CoID AS Location,CoCity FROM Company  (NOLOCK) WHERE CoKey<>0 ORDER BY CoID";
  // Unlike GRSLOCATIONS, this list keeps the row of key 0 and shows it as Shared / All Locations.
  // The conditional is repeated in ORDER BY so that the order follows the displayed text and not
  // the stored CoID.
  QTest::newRow("inventory locations, embedded")
      << int(dfAccess) << "GRSLOCATIONSINV" << false
      << "SELECT IIF(CoKey=0,'Shared',CoID) AS Location,IIF(CoKey=0,'All Locations',CoCity) AS "
         "City FROM Company ORDER BY IIF(CoKey=0,'',CoID)";
  // SQL Server gets CASE where the embedded database gets IIF and MySQL gets IF. The limit uses
  // the inventory key 2 here, not the business key 3.
  QTest::newRow("inventory locations, SQL Server, one location")
      << int(dfSQLServer) << "GRSLOCATIONSINV" << true
      << "SELECT CASE WHEN CoKey=0 THEN 'Shared' ELSE CoID END AS Location,CASE WHEN CoKey=0 "
         "THEN 'All Locations' ELSE CoCity END AS City FROM Company  (NOLOCK) WHERE CoKey=2 "
         "ORDER BY CASE WHEN CoKey=0 THEN '' ELSE CoID END";
  QTest::newRow("inventory locations, MySQL")
      << int(dfMySQL) << "GRSLOCATIONSINV" << false
      << "SELECT IF(CoKey=0,'Shared',CoID) AS Location,IF(CoKey=0,'All Locations',CoCity) AS "
         "City FROM Company ORDER BY IF(CoKey=0,'',CoID)";
  // Without a WHERE part the hint directly follows the table name, so there is one blank before it
  // and one left at the end. The categories row has a WHERE part and therefore two blanks before
  // the hint.
  QTest::newRow("makes, SQL Server") << int(dfSQLServer) << "GRSMAKES" << false
                                     << "SELECT DISTINCT Make FROM MakesModels (NOLOCK) ";
  QTest::newRow("makes, MySQL") << int(dfMySQL) << " grsmakes " << false
                                << "SELECT DISTINCT Make FROM MakesModels";
  QTest::newRow("categories, SQL Server")
      << int(dfSQLServer) << "GRSCATEGORIES" << false
      << "SELECT DISTINCT Category FROM MakesModels  (NOLOCK) WHERE Category<>''";
  QTest::newRow("models, embedded") << int(dfAccess) << "GRSMODELS" << false
                                    << "SELECT DISTINCT Model FROM MakesModels WHERE Model<>''";
  QTest::newRow("notices, SQL Server") << int(dfSQLServer) << "GRSNOTICES" << false
                                       << "SELECT DISTINCT NotNotice FROM Notices (NOLOCK) ";
  // A text that is not one of the names gives an empty query instead of an error. lists() passes
  // such a text to LoadListRecords() and gets its rows.
  QTest::newRow("a query of its own is no name")
      << int(dfAccess) << "SELECT Make FROM MakesModels" << false << "";
}

void tst_CustomOptionAccountLookup::listTexts() {
  QFETCH(int, format);
  QFETCH(QString, name);
  QFETCH(bool, limited);
  QFETCH(QString, query);
  const Dialect dialect(format);
  // One flag switches both limits, but the keys differ (3 and 2), so a list that used the wrong
  // key would show up in the expected text.
  LocationFacts facts;
  facts.locationKey = 3;
  facts.limitToBusinessLocation = limited;
  facts.inventoryLocationKey = 2;
  facts.limitToInventoryLocation = limited;
  QCOMPARE(NamedListQuery(name, facts), query);
}

// The look-ups must behave alike on both databases. ownQueries_data() and lists_data() call this
// too, so a backend added here reaches all three tests.
void tst_CustomOptionAccountLookup::lookUps_data() {
  QTest::addColumn<QString>("backend");
  QTest::newRow("embedded") << "access";
  QTest::newRow("mysql") << "mysql";
}

void tst_CustomOptionAccountLookup::lookUps() {
  OPEN_SHOP(shop_);
  using Text = CustomOptionAccountLookup::ListText;
  CustomOptionAccountLookup customers;
  customers.setRecordset(QStringLiteral("GRSCUSTOMERS"));
  // Setting a named recordset only counts the accounts and fetches the columns: the list already
  // knows its 3 rows while no record has been read. Code that walks records() must therefore check
  // complete() first.
  QVERIFY(!customers.complete());
  QCOMPARE(customers.listRowCount(), 3);
  QCOMPARE(customers.records().RecordCount(), 0);
  QCOMPARE(customers.records().FieldCount(), 4);

  Text t = customers.lookUp(QStringLiteral("42"));
  QCOMPARE(int(t.action), int(Text::Set));
  QCOMPARE(t.text, QStringLiteral("Smith Hardware"));
  // validate() gives the text the box ends up with: the number padded to seven digits, or an empty
  // text when there is no such account.
  QCOMPARE(customers.validate(QStringLiteral("42")), QStringLiteral("0000042"));
  QCOMPARE(int(customers.lookUp(QStringLiteral("99999")).action), int(Text::Clear));
  QCOMPARE(customers.validate(QStringLiteral("99999")), QString());
  QCOMPARE(int(customers.lookUp(QString()).action), int(Text::Clear));

  // A code is looked up as typed (upper-cased by the box) and the box
  // then takes the account's number.
  t = customers.lookUp(QStringLiteral("ADA"));
  QCOMPARE(t.text, QStringLiteral("Ada Brook"));
  QCOMPARE(customers.validate(QStringLiteral("ADA")), QStringLiteral("0000007"));
  QCOMPARE(int(customers.lookUp(QStringLiteral("NOSUCH")).action), int(Text::Clear));
  QCOMPARE(customers.validate(QStringLiteral("NOSUCH")), QString());
  // An existing code, then a number of no account: the box is emptied.
  customers.lookUp(QStringLiteral("SMITH"));
  customers.lookUp(QStringLiteral("555"));
  QCOMPARE(customers.validate(QStringLiteral("555")), QString());
  // A code with a quote reaches the database as a text.
  QCOMPARE(int(customers.lookUp(QStringLiteral("O'B")).action), int(Text::Clear));

  // Opening the list reads every row once; typed accounts are then found
  // among them.
  QVERIFY(customers.loadAll());
  // The second call returns false because the rows are already there.
  QVERIFY(!customers.loadAll());
  QVERIFY(customers.complete());
  // Still the 3 counted at the start, so neither the earlier look-ups nor the load makes an
  // account count twice.
  QCOMPARE(customers.listRowCount(), 3);
  // The padded form written by validate() must itself be found again. The returned row is the
  // index that nameAt() and inactiveAt() take.
  t = customers.lookUp(QStringLiteral("0000042"));
  QCOMPARE(int(t.action), int(Text::Set));
  QCOMPARE(customers.nameAt(t.row), QStringLiteral("Smith Hardware"));
  // Account 7 is the Ada Brook found above, so being inactive does not keep an account out of the
  // look-up.
  QVERIFY(customers.inactiveAt(customers.rowOf(7)));
  QVERIFY(!customers.inactiveAt(customers.rowOf(42)));
  // Number 0 belongs to a row like any other and must not be taken for "no account". The row index
  // may itself be 0, hence the comparison with >= 0.
  QCOMPARE(customers.rowOf(0) >= 0, true);

  // A vendor that exists but is not a purchase vendor: no name in look-up
  // mode, while the box keeps its number.
  CustomOptionAccountLookup purchases;
  purchases.setRecordset(QStringLiteral("GRSVENDORSPURCHASES"));
  QCOMPARE(purchases.listRowCount(), 1);
  t = purchases.lookUp(QStringLiteral("42"));
  // Set with an empty text differs from Clear: vendor 42 exists, so the name is blanked but the
  // number stays. The unknown customer 99999 above gave Clear and lost its number.
  QCOMPARE(int(t.action), int(Text::Set));
  QCOMPARE(t.text, QString());
  QCOMPARE(purchases.validate(QStringLiteral("42")), QStringLiteral("0000042"));
  QCOMPARE(purchases.lookUp(QStringLiteral("SPARE")).text, QStringLiteral("Spare Co"));
  QCOMPARE(purchases.validate(QStringLiteral("SPARE")), QStringLiteral("0000005"));
  shop_.close();
}

void tst_CustomOptionAccountLookup::ownQueries_data() {
  lookUps_data();
}

void tst_CustomOptionAccountLookup::ownQueries() {
  OPEN_SHOP(shop_);
  using Text = CustomOptionAccountLookup::ListText;
  // Customers without an ORDER BY part: counted, and looked up by the
  // one-account variant of the query.
  CustomOptionAccountLookup own;
  own.setRecordset(QLatin1String(kCustomerSelect) +
                   QStringLiteral("FROM Customers WHERE CustInactive=0"));
  // Two of the three customers remain, since the filter leaves out the inactive account 7. That is
  // also why looking up 7 below gives no name.
  QCOMPARE(own.listRowCount(), 2);
  QCOMPARE(own.records().RecordCount(), 0);
  QCOMPARE(own.lookUp(QStringLiteral("42")).text, QStringLiteral("Smith Hardware"));
  QCOMPARE(own.lookUp(QStringLiteral("7")).text, QString());

  // A query that names neither customers nor vendors holds all its rows at
  // once, and typed accounts are found among them.
  CustomOptionAccountLookup neither;
  neither.setRecordset(QStringLiteral("SELECT CoKey AS AcctNo,0 AS AcctInactive,CoCity AS "
                                      "AcctName,CoID AS AcctCode FROM Company WHERE CoKey<>0"));
  // No loadAll() is needed here: complete() is already true after setRecordset(), unlike for the
  // customer queries above.
  QVERIFY(neither.complete());
  QCOMPARE(neither.listRowCount(), 2);
  Text t = neither.lookUp(QStringLiteral("2"));
  QCOMPARE(t.text, QStringLiteral("Westbury"));
  t = neither.lookUp(QStringLiteral("EAST"));
  QCOMPARE(t.text, QStringLiteral("Eastham"));
  QCOMPARE(neither.validate(QStringLiteral("EAST")), QStringLiteral("0000001"));
  QCOMPARE(int(neither.lookUp(QStringLiteral("8")).action), int(Text::Clear));
  QCOMPARE(neither.validate(QStringLiteral("8")), QString());

  // A query the database refuses is raised.
  CustomOptionAccountLookup broken;
  // The error comes out of setRecordset() itself and not at the first look-up, so a caller has to
  // be ready for it there.
  QVERIFY_THROWS_EXCEPTION(ado::Error, broken.setRecordset(QStringLiteral("SELECT FROM Nowhere")));
  shop_.close();
}

void tst_CustomOptionAccountLookup::lists_data() {
  lookUps_data();
}

void tst_CustomOptionAccountLookup::lists() {
  OPEN_SHOP(shop_);
  // LoadListRecords() takes only the text and finds the limits in these globals, so a value left
  // by earlier code would change the row counts below.
  gLimitToBusinessLocation = false;
  gLimitToInventoryLocation = false;
  ado::Recordset rs = LoadListRecords(QStringLiteral(" grsmakes "));
  QCOMPARE(rs.RecordCount(), 2);
  rs = LoadListRecords(QStringLiteral("SELECT Make FROM MakesModels WHERE Make='Bosch'"));
  QCOMPARE(rs.RecordCount(), 1);
  rs = LoadListRecords(QStringLiteral("GRSLOCATIONS"));
  QCOMPARE(rs.RecordCount(), 2);
  // The list is ordered by CoID, so EAST comes before WEST. The row of key 0 is left out, which
  // makes 2 rows here against 3 in the inventory list.
  QCOMPARE(rt::TextOf(rs.value(QStringLiteral("Location"))), QStringLiteral("EAST"));
  rs = LoadListRecords(QStringLiteral("GRSLOCATIONSINV"));
  QCOMPARE(rs.RecordCount(), 3);
  QCOMPARE(rt::TextOf(rs.value(QStringLiteral("Location"))), QStringLiteral("Shared"));
  QCOMPARE(rt::TextOf(rs.value(QStringLiteral("City"))), QStringLiteral("All Locations"));
  // With the limit on, only the location of key 2 is left, and the Shared row disappears as well.
  gLimitToInventoryLocation = true;
  gInventoryLocationKey = 2;
  rs = LoadListRecords(QStringLiteral("GRSLOCATIONSINV"));
  QCOMPARE(rs.RecordCount(), 1);
  QCOMPARE(rt::TextOf(rs.value(QStringLiteral("Location"))), QStringLiteral("WEST"));
  // Switched off again so that the limit does not reach tests that run later in the same process.
  gLimitToInventoryLocation = false;
  QVERIFY_THROWS_EXCEPTION(ado::Error, LoadListRecords(QStringLiteral("SELECT Nope FROM Nowhere")));
  // The list shows at least 1 row, even when empty, and at most 10. It scrolls only when there are
  // more rows than it shows: 10 fit exactly, 11 do not.
  QCOMPARE(DropDownRows(0), 1);
  QVERIFY(!DropDownScrolls(0));
  QCOMPARE(DropDownRows(10), 10);
  QVERIFY(!DropDownScrolls(10));
  QCOMPARE(DropDownRows(11), 10);
  QVERIFY(DropDownScrolls(11));
  shop_.close();
}

MDR_TEST(tst_CustomOptionAccountLookup)
#include "tst_CustomOptionAccountLookup.moc"
