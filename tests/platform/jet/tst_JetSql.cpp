// The Jet statement table: for each construct the program writes on an
// Access database, the statement as the program sends it, a small fixture
// and what SQLite must return through the stand-in.

#include "JetFixture.h"
#include "mdrtest.h"

#include <QtTest>
#include <cmath>

using jettest::Database;

// A function whose name ends in _data supplies the rows for the one named without it, which Qt
// Test then runs once for each row. The tests build their own Database, so they do not depend on
// order.
class tst_JetSql : public QObject {
  Q_OBJECT
private slots:
  void statements_data();
  void statements();
  void userTextsComeThroughUnchanged_data();
  void userTextsComeThroughUnchanged();
  void identityOnTheSameConnection();
  void expressionColumnsAreNamedAsJetNamesThem();
  void ddlAndDefaults();
  void unknownStatementsFailWithoutHarm();
  void operatorPrecedence_data();
  void operatorPrecedence();
  void functions_data();
  void functions();
  void nowIsTheStatementsTime();
  void badInputFailsCleanly_data();
  void badInputFailsCleanly();
};

// Each row gives the starting data, the Jet statements and what they must return. Since fixture
// and sql are split at line breaks, no single statement may hold one. An expect of ERR means that
// a statement must fail. Rows that change data usually expect no rows themselves and look at the
// table through check.
void tst_JetSql::statements_data() {
  QTest::addColumn<QString>("fixture"); // SQLite statements, one a line
  QTest::addColumn<QString>("sql");     // Jet statements, one a line
  QTest::addColumn<QStringList>("expect");
  QTest::addColumn<int>("changes"); // of the last non-SELECT statement, -1 not checked
  // Plain SQLite, run after the Jet statements; empty when there is nothing more to look at.
  QTest::addColumn<QString>("check");
  QTest::addColumn<QStringList>("checkExpect");

  // --- Text literals and user data that looks like Jet syntax.
  QTest::newRow("T01 apostrophe escape")
      << "INSERT INTO GlobalOptions VALUES ('O''Neil','3')\nINSERT INTO GlobalOptions VALUES "
         "('ONeil','9')"
      << "SELECT OptValue FROM GlobalOptions WHERE OptProperty='O'+CHR(39)+'Neil'"
      << QStringList{"3"} << -1 << "" << QStringList{};
  // The comparison ignores case through the column and not through the statement: ddlAndDefaults()
  // shows that Jet's TEXT is declared with the collation JETTEXT.
  QTest::newRow("T02 text equal without case")
      << "INSERT INTO GlobalOptions VALUES ('LogAutoDelete','3')"
      << "SELECT OptValue FROM GlobalOptions WHERE OptProperty='logautodelete'" << QStringList{"3"}
      << -1 << "" << QStringList{};
  // The text starts with an empty literal, so ''+CHR(39)+'Tis the season' must become the
  // apostrophe and the words. Row 8 lacks the apostrophe and row 7 is excluded by its key, which
  // leaves 3.
  QTest::newRow("T03 apostrophe first") << "INSERT INTO ScheduledReports (RptKey,RptDesc) VALUES "
                                           "(3,'''Tis the season'),(7,'''Tis the season'),"
                                           "(8,'Tis the season')"
                                        << "SELECT RptKey FROM ScheduledReports WHERE "
                                           "(RptDesc=''+CHR(39)+'Tis the season') AND (RptKey<>7)"
                                        << QStringList{"3"} << -1 << "" << QStringList{};
  // The mirror case, with the empty literal at the end: the value is Jones followed by an
  // apostrophe, so row 6 without it must not match.
  QTest::newRow("T04 apostrophe last")
      << "INSERT INTO ScheduledExports VALUES (5,'Jones'''),(6,'Jones')"
      << "SELECT ExpKey FROM ScheduledExports WHERE (ExpDesc='Jones'+CHR(39)+'')"
      << QStringList{"5"} << -1 << "" << QStringList{};
  // The stored text itself looks like the escape. Read piece by piece, the literal is a, an
  // apostrophe, the characters +CHR(39)+, an apostrophe and b. Only the two calls outside the
  // quotes may be evaluated. The key 1 comes from the COUNTER column, which the statement does not
  // name.
  QTest::newRow("T05 value holding the escape itself")
      << ""
      << "INSERT INTO VavarazoRozezuvLog "
         "(LogIUQID,LogDateTime,LogErrType,LogErrNo,LogMessage,LogDetails) VALUES "
         "(7,#03/05/2024 14:07:09#,0,0,'a'+CHR(39)+'+CHR(39)+'+CHR(39)+'b',NULL)"
      << QStringList{} << 1
      << "SELECT LogKey,LogIUQID,LogDateTime,LogMessage,LogDetails FROM VavarazoRozezuvLog"
      << QStringList{"1|7|45356.5882986111|a'+CHR(39)+'b|NULL"};
  // Dates, TOP, MOD, &, brackets, TRUE, NOW(), a comment opener and a semicolon all stand inside
  // quotes here and must be stored letter for letter. The date outside the quotes in the same
  // statement is still converted.
  QTest::newRow("T06 Jet-looking data inside literals")
      << ""
      << "INSERT INTO VavarazoRozezuvLog "
         "(LogIUQID,LogDateTime,LogErrType,LogErrNo,LogMessage,LogDetails) VALUES "
         "(7,#03/05/2024 14:07:09#,1,0,'WARNING: TOP 5 [A-Z]* #12/31/2024# Tom & Jerry 7 MOD 2 1/2 "
         "say \"hi\" "
         "TRUE @@Identity NOW() -- x;','C:\\Shop\\a_b%.txt')"
      << QStringList{} << 1 << "SELECT LogMessage,LogDetails FROM VavarazoRozezuvLog"
      << QStringList{"WARNING: TOP 5 [A-Z]* #12/31/2024# Tom & Jerry 7 MOD 2 1/2 say \"hi\" TRUE "
                     "@@Identity "
                     "NOW() -- x;|C:\\Shop\\a_b%.txt"};
  // The apostrophe is joined with & in place of +. The other two rows each miss by one thing: AB
  // has no apostrophe, and the last has location 2.
  QTest::newRow("T07 ampersand escape")
      << "INSERT INTO Inventory (InvPartNo,InvLocation,InvReplacement) VALUES "
         "('A''B',1,'C1'),('AB',1,'X'),"
         "('A''B',2,'Y')"
      << "SELECT InvReplacement FROM Inventory WHERE (InvPartNo='A' & CHR(39) & 'B') AND "
         "(InvLocation=1)"
      << QStringList{"C1"} << -1 << "" << QStringList{};
  // Position 15 is the backslash after C:\Shop\Photos, so MID keeps "\RO1001\front.jpg" to follow
  // D:\Photos. Photos2 fails at that backslash in the pattern, the lower-case path matches, and
  // c.pdf is left out by its type 2, which makes two changes.
  QTest::newRow("T08 ampersand joining a function")
      << "INSERT INTO Attachments (AttKey,AttFilename,AttType) VALUES "
         "(1,'C:\\Shop\\Photos\\RO1001\\front.jpg',0),"
         "(2,'C:\\Shop\\Photos2\\a.jpg',0),(3,'c:\\shop\\photos\\b.jpg',1),(4,'C:\\Shop\\Photos\\c."
         "pdf',2)"
      << "UPDATE Attachments SET AttFilename='D:\\Photos' & MID(AttFilename,15) WHERE AttFilename "
         "LIKE "
         "'C:\\Shop\\Photos\\%' AND (AttType=0 OR AttType=1 OR AttType=4)"
      << QStringList{} << 2 << "SELECT AttFilename FROM Attachments ORDER BY AttKey"
      << QStringList{"D:\\Photos\\RO1001\\front.jpg", "C:\\Shop\\Photos2\\a.jpg",
                     "D:\\Photos\\b.jpg", "C:\\Shop\\Photos\\c.pdf"};
  // INSTR finds the groups '0' and '2' inside '02' and gives 1 for the empty group, so row X is
  // kept. Group '1' gives 0 and the Null group gives Null, and both rows drop out. UCASE must also
  // raise é to É.
  QTest::newRow("T09 UCASE and INSTR")
      << "INSERT INTO Cities VALUES "
         "('G1A','Canada','Québec','qc','0'),('10115','Germany','Berlin','BE','1'),"
         "('75001','France','Paris','IDF','2'),('X','x','y','z',''),('N','n','n','n',NULL)"
      << "SELECT PostalCode,UCASE(Country) AS CountryX,UCASE(City) AS CityX,UCASE(ProvCode) AS "
         "ProvCodeX FROM "
         "Cities WHERE INSTR('02',GeoGroup)<>0 ORDER BY PostalCode"
      << QStringList{"75001|FRANCE|PARIS|IDF", "G1A|CANADA|QUÉBEC|QC", "X|X|Y|Z"} << -1 << ""
      << QStringList{};
  // SQLite's built-in NOCASE folds only ASCII letters, so É would not equal é under it.
  QTest::newRow("T11 non-ASCII without case")
      << "INSERT INTO [Translation] VALUES ('état du bon','order status')"
      << "SELECT Phrase,PhraseF FROM [Translation] WHERE Phrase='ÉTAT DU BON'"
      << QStringList{"état du bon|order status"} << -1 << "" << QStringList{};
  QTest::newRow("T12 code without case")
      << "INSERT INTO Customers (CustNo,CustCode) VALUES (12,'ABC'),(13,'ABD')"
      << "SELECT CustNo FROM Customers WHERE CustCode='abc'" << QStringList{"12"} << -1 << ""
      << QStringList{};

  // --- Dates and the clock.
  QTest::newRow("T14 due query with TOP")
      << "INSERT INTO VavarazoRozezuvQueue "
         "(IUQID,IUQType,IUQDesc,IUQProcessKey,IUQLogLevel,IUQStatus,IUQNextTime) "
         "VALUES "
         "(1,1,'E-mail',NULL,1,5,45356.583333333336),(2,8,'Export',12,1,5,45356.541666666664),"
         "(3,6,'Report',4,1,10,45356.58680555555),(4,9,'Web',NULL,1,5,45356.625),(5,5,'PO',NULL,1,"
         "4,45352)"
      << "SELECT TOP 1 IUQID,IUQDesc,IUQType,IUQProcessKey,IUQLogLevel FROM VavarazoRozezuvQueue "
         "WHERE "
         "(IUQNextTime<=NOW()) AND ((IUQStatus=5) OR (IUQStatus=10) OR (IUQStatus=11)) ORDER BY "
         "IUQStatus "
         "DESC,IUQNextTime,IUQType"
      << QStringList{"3|Report|6|4|1"} << -1 << "" << QStringList{};
  // 14:07:00 is 50820 seconds of 86400, hence .5881944444, and 15:00:00 is 0.625 of a day. The
  // duration is text and stays as written.
  QTest::newRow("T15 date-time literals")
      << "INSERT INTO VavarazoRozezuvQueue (IUQID,IUQStatus) VALUES (7,9)"
      << "UPDATE VavarazoRozezuvQueue SET IUQLastTime=#03/05/2024 14:07:00#,IUQLastDuration='4.000 "
         "sec',"
         "IUQNextTime=#03/05/2024 15:00:00# WHERE IUQID=7"
      << QStringList{} << 1
      << "SELECT IUQLastTime,IUQLastDuration,IUQNextTime FROM VavarazoRozezuvQueue"
      << QStringList{"45356.5881944444|4.000 sec|45356.625"};
  // 720 hours are 30 days, so the border is 45356.5883 - 30 = 45326.5883. Key 1 at .5833 is just
  // old enough and key 2 at .625 is not. The Null date makes the condition Null, so key 4 is kept.
  QTest::newRow("T16 date arithmetic")
      << "INSERT INTO VavarazoRozezuvLog (LogKey,LogDateTime) VALUES "
         "(1,45326.583333333336),(2,45326.625),"
         "(3,45292),(4,NULL),(5,45356.583333333336)"
      << "DELETE FROM VavarazoRozezuvLog WHERE ((NOW()-LogDateTime)*24)>=720" << QStringList{} << 2
      << "SELECT LogKey FROM VavarazoRozezuvLog ORDER BY LogKey" << QStringList{"2", "4", "5"};
  // The same rows and the same border as T16, written as a bare column against NOW()-30. Both
  // forms must delete keys 1 and 3.
  QTest::newRow("T16b date arithmetic as a range on the date")
      << "INSERT INTO VavarazoRozezuvLog (LogKey,LogDateTime) VALUES "
         "(1,45326.583333333336),(2,45326.625),"
         "(3,45292),(4,NULL),(5,45356.583333333336)"
      << "DELETE FROM VavarazoRozezuvLog WHERE LogDateTime<=NOW()-(720/24)" << QStringList{} << 2
      << "SELECT LogKey FROM VavarazoRozezuvLog ORDER BY LogKey" << QStringList{"2", "4", "5"};
  // Day 0 is 30 December 1899 and lies before the lower bound, which is day 2. Null is in no
  // range.
  QTest::newRow("T17 BETWEEN dates")
      << "INSERT INTO RepairOrders (RONo,RODate) VALUES (1,45356),(2,0),(3,NULL)"
      << "SELECT RONo FROM RepairOrders WHERE RODate BETWEEN #01/01/1900# AND #01/01/2100#"
      << QStringList{"1"} << -1 << "" << QStringList{};
  // The literal 2550/100 must give 25.5 and not the 25 of integer division. SELECT * lists the
  // columns in the order of the schema, so the check covers the whole row, with 15 March as day
  // 45366.
  QTest::newRow("T18 NOW, date and decimal in INSERT SELECT")
      << "INSERT INTO RepairOrders (RONo,ROBillingNo) VALUES (1234,77),(1235,78)"
      << "INSERT INTO LedgerPayments "
         "(LdgRecDate,LdgTrnDate,LdgFormType,LdgFormNo,LdgBillingNo,LdgPayment,"
         "LdgPayMethod,LdgReference) SELECT NOW(), #03/15/2024#, 'R', RONo, ROBillingNo, "
         "(2550/100), 0, 'CHQ 55' "
         "FROM RepairOrders WHERE RONo=1234"
      << QStringList{} << 1 << "SELECT * FROM LedgerPayments"
      << QStringList{"45356.5882986111|45366|R|1234|77|25.5|0|CHQ 55"};
  // The literal is 5 March, day 45356; read day first it would be 3 May, day 45415. The # and [ in
  // the item text must not start a date or a name. Whole-number division would turn 1.5 into 1 and
  // 0.75 into 0.
  QTest::newRow("T19 month first, decimals, texts with # and [")
      << ""
      << "INSERT INTO RODetails "
         "(SessionID,RONo,ROPartNo,ROLocation,ROLineType,ROItemDesc,ROQuantity,ROSellPrice,"
         "ROStepDesc,ROStepTechnician,ROStepDate,ROStepHours) VALUES "
         "(57,1001,'O'+CHR(39)+'RING-12',0,1,"
         "'O-ring 12mm #3 [set]',(15000/10000),(1250/100),'Replace "
         "seal','JS',#03/05/2024#,(7500/10000))"
      << QStringList{} << 1
      << "SELECT ROPartNo,ROItemDesc,ROQuantity,ROSellPrice,ROStepDate,ROStepHours FROM RODetails"
      << QStringList{"O'RING-12|O-ring 12mm #3 [set]|1.5|12.5|45356|0.75"};
  // Shows the full fraction of the fixed clock; the next row shows that DATE() drops it.
  QTest::newRow("T20 NOW") << ""
                           << "SELECT NOW() AS DateResult" << QStringList{"45356.5882986111"} << -1
                           << "" << QStringList{};
  QTest::newRow("T20 DATE") << ""
                            << "SELECT DATE() AS DateResult" << QStringList{"45356"} << -1 << ""
                            << QStringList{};
  // The failed statement must also leave the row alone, so the check still finds the starting
  // value 1.
  QTest::newRow("T21 empty date is an error")
      << "INSERT INTO VavarazoRozezuvQueue (IUQID,IUQNextTime) VALUES (7,1.0)"
      << "UPDATE VavarazoRozezuvQueue SET IUQNextTime=## WHERE IUQID=7" << QStringList{"ERR"} << -1
      << "SELECT IUQNextTime FROM VavarazoRozezuvQueue" << QStringList{"1"};
  // 1004 fails MOD 10=3, and customer 11 of order 1033 has the flag set. 1023 is closed (20),
  // fully paid and last dated 427 days ago, so no branch of the OR holds. 1013 differs only in its
  // paid date, 45356-45323=33 days, which is under 90. 1003 passes because its status maps to 5.
  QTest::newRow("T22 MOD and DATE() arithmetic")
      << "INSERT INTO Statuses (StaNumber,StaEquivalent) VALUES (1,5),(2,20)\n"
         "INSERT INTO CustInternet VALUES (10,0),(11,-1)\n"
         "INSERT INTO RepairOrders "
         "(RONo,ROStatus,ROCustNo,ROGrandTotal,ROAmountPaid,RODateEstimateApproved,"
         "RODateRepairCompleted,RODatePaid) VALUES (1003,1,10,100,0,NULL,NULL,NULL),"
         "(1013,2,10,100,100,44927,44928,45323),(1023,2,10,100,100,44927,44928,44929),"
         "(1033,1,11,100,0,NULL,NULL,NULL),(1004,1,10,100,0,NULL,NULL,NULL)"
      << "SELECT RONo FROM RepairOrders,Statuses,CustInternet WHERE (RONo MOD 10=3) AND "
         "(ROStatus=StaNumber) AND "
         "(((StaEquivalent<>20) AND (StaEquivalent<>24) AND (StaEquivalent<28)) OR "
         "(ROGrandTotal<>ROAmountPaid) "
         "OR (DATE()-RODateEstimateApproved<90) OR (DATE()-RODateRepairCompleted<90) OR "
         "(DATE()-RODatePaid<90)) "
         "AND (ROCustNo=CustNo) AND (CustNoAutoWebSiteRepairStatus=0) ORDER BY RepairOrders.RONo"
      << QStringList{"1003", "1013"} << -1 << "" << QStringList{};

  // --- Numbers and Yes/No.
  QTest::newRow("T23 real division")
      << "INSERT INTO Inventory (InvPartNo,InvLocation,InvQuantity,InvExportRecordChanged) VALUES "
         "('P1',0,10,0),"
         "('P1',3,10,0)"
      << "UPDATE Inventory SET InvQuantity=InvQuantity+((-25000/10000)),InvExportRecordChanged=-1,"
         "InvDateRecordUpdated=NOW() WHERE (InvPartNo='P1') AND (InvLocation=0)"
      << QStringList{} << 1
      << "SELECT InvQuantity,InvExportRecordChanged,InvDateRecordUpdated FROM Inventory ORDER BY "
         "InvLocation"
      << QStringList{"7.5|-1|45356.5882986111", "10|0|NULL"};
  // Yes is stored as -1. If TRUE became SQLite's 1, no row would match.
  QTest::newRow("T24 TRUE is -1")
      << "INSERT INTO ExportDefinitions VALUES (1,'Core','Core export',-1),(2,'Other','Other',0)"
      << "SELECT ExpID,ExpName,ExpCaption FROM ExportDefinitions WHERE ExpCore=TRUE"
      << QStringList{"1|Core|Core export"} << -1 << "" << QStringList{};
  // B is switched off and C has 20, which is not below 18. D comes before A because its StaOrder
  // is 1 against 2.
  QTest::newRow("T25 Yes/No -1")
      << "INSERT INTO Statuses "
         "(StaNumber,StaLetter,StaCustomCaption,StaEquivalent,StaEnabled,StaOrder) VALUES "
         "(1,'A','Waiting',1,-1,2),(2,'B','Old',1,0,1),(3,'C','Done',20,-1,3),(4,'D','Parts',5,-1,"
         "1)"
      << "SELECT StaLetter,StaCustomCaption FROM Statuses WHERE (StaEquivalent<18) AND "
         "(StaEnabled=-1) ORDER BY "
         "StaOrder,StaNumber"
      << QStringList{"D|Parts", "A|Waiting"} << -1 << "" << QStringList{};
  // The second order must stay at 0 and Null, which shows that the WHERE held the change to one
  // row.
  QTest::newRow("T26 flag and NOW")
      << "INSERT INTO PurchaseOrders (PONo,POExportRecordChanged) VALUES (10000123,0),(10000124,0)"
      << "UPDATE PurchaseOrders SET POExportRecordChanged=-1,PODateRecordUpdated=NOW() WHERE "
         "PONo=10000123"
      << QStringList{} << 1
      << "SELECT POExportRecordChanged,PODateRecordUpdated FROM PurchaseOrders ORDER BY PONo"
      << QStringList{"-1|45356.5882986111", "0|NULL"};

  // --- IIF, CHOOSE, SWITCH, MOD, ASC, LEFT/RIGHT and &.
  const QString company =
      "INSERT INTO Company VALUES (0,'','Shared',''),(2,'north','North','Oslo'),"
      "(3,'EAST','East','Bergen'),(5,'West','West','Bodo')";
  // The first sort key is A for company 3 and B for the others, so East leads and the rest follow
  // by falling key: 5, 2, 0.
  QTest::newRow("T27 ORDER BY IIF")
      << company << "SELECT CoName FROM Company ORDER BY IIF(CoKey=3,'A','B'),CoKey DESC"
      << QStringList{"East", "West", "North", "Shared"} << -1 << "" << QStringList{};
  // Here the sort key is a computed text, which has no column to take a collation from unless the
  // translation carries it over. Without case the order is EAST, north, West; by character code,
  // West would come before north.
  QTest::newRow("T28 ORDER BY IIF of a text column without case")
      << company
      << "SELECT CoKey,IIF(CoKey=0,'Shared',CoID) AS Location,IIF(CoKey=0,'All Locations',CoCity) "
         "AS City FROM "
         "Company ORDER BY IIF(CoKey=0,'',CoID),CoKey DESC"
      << QStringList{"0|Shared|All Locations", "3|EAST|Bergen", "2|north|Oslo", "5|West|Bodo"} << -1
      << "" << QStringList{};
  // The tilde row gets 1 and so sorts last, after the row for ON, which the lower-case 'on' must
  // find. The ON row of session 57 is filtered out.
  QTest::newRow("T29 IIF in ORDER BY, text without case")
      << "INSERT INTO Taxes VALUES "
         "('~','R-ALL',0),('ON','R-ON',0),('ON','R-TMP',57),('QC','R-QC',0)"
      << "SELECT TaxRegNo1 FROM Taxes WHERE ((TaxProvince='on') OR (TaxProvince='~')) AND "
         "(SessionID=0) ORDER BY "
         "IIF(TaxProvince='~',1,0)"
      << QStringList{"R-ON", "R-ALL"} << -1 << "" << QStringList{};
  // CHOOSE counts from 1, hence the +1: type 0 takes the first text and type 3 the fourth. Type 4
  // asks for a fifth text that is not there and gives Null, as does a Null type.
  QTest::newRow("T30 CHOOSE")
      << "INSERT INTO VavarazoRozezuvLog (LogKey,LogIUQID,LogErrType) VALUES "
         "(1,12,0),(2,12,3),(3,9,1),(4,12,4),"
         "(5,12,NULL)"
      << "SELECT LogKey,LogIUQID AS ProcessID,CHOOSE(LogErrType+1,'General','Warning','Data "
         "Error','Critical Error') "
         "AS LogType FROM VavarazoRozezuvLog WHERE LogIUQID=12 ORDER BY LogKey"
      << QStringList{"1|12|General", "2|12|Critical Error", "4|12|NULL", "5|12|NULL"} << -1 << ""
      << QStringList{};
  // Status 9 becomes index 10, which is 'Running' without dots, right after three entries with
  // them. Queue row 8 joins report 6 but has neither a Null process key nor type 6, so only one
  // row is left. The bracketed aliases hold a blank or a word such as Status.
  QTest::newRow("T31 CHOOSE with an inner join and bracketed aliases")
      << "INSERT INTO ScheduledReports (RptKey,RptName,RptDesc,RptExternalKey) VALUES "
         "(4,'Sales','Weekly sales',12),"
         "(6,'Stock','Daily stock',13)\n"
         "INSERT INTO VavarazoRozezuvQueue (IUQID,IUQType,IUQProcessKey,IUQStatus,IUQNextTime) "
         "VALUES "
         "(3,6,4,9,45356.625),(8,8,6,5,NULL)"
      << "SELECT RptKey,RptName,RptExternalKey,IUQID,IUQStatus,RptDesc AS "
         "Description,CHOOSE(IUQStatus+1,"
         "'Installing','Creating','Disabled','Configuring','Paused','Waiting','Running...','"
         "Running...',"
         "'Running...','Running','Run Once','Run Once') AS [Status], IUQNextTime AS [Next Time], "
         "IUQLastTime AS "
         "[Last Time] FROM ScheduledReports INNER JOIN VavarazoRozezuvQueue ON "
         "ScheduledReports.RptKey=VavarazoRozezuvQueue.IUQProcessKey WHERE (IUQProcessKey IS NULL) "
         "OR (IUQType=6) "
         "ORDER BY RptDesc"
      << QStringList{"4|Sales|12|3|9|Weekly sales|Running|45356.625|NULL"} << -1 << ""
      << QStringList{};
  // Location 3 sorts as 0, location 0 as 1, and the condition -1, which is true, gives the rest 2.
  // Keys 12 and 13 tie there and are ordered by key; 13 is found although its part is written p1.
  QTest::newRow("T32 ORDER BY SWITCH")
      << "INSERT INTO Inventory (InvKey,InvPartNo,InvLocation) VALUES "
         "(10,'P1',0),(11,'P1',3),(12,'P1',5),"
         "(13,'p1',7),(14,'P2',3)"
      << "SELECT InvKey FROM Inventory WHERE InvPartNo='P1' ORDER BY "
         "SWITCH(InvLocation=3,0,InvLocation=0,1,-1,2),"
         "InvKey"
      << QStringList{"11", "10", "12", "13"} << -1 << "" << QStringList{};
  // The first true condition wins, so quantity -2 gives 4 for being below 0, and never reaches the
  // <>0 test. Rows 4 and 6 already hold their value and the WHERE leaves them out, so four rows
  // change and not six.
  QTest::newRow("T33 SWITCH in SET and WHERE")
      << "INSERT INTO Inventory (InvKey,InvQuantity,InvMinRequired,InvStatus) VALUES "
         "(1,1,5,0),(2,5,5,0),(3,0,0,9),"
         "(4,3,0,1),(5,-2,0,0),(6,0,0,0)"
      << "UPDATE Inventory SET "
         "InvStatus=SWITCH(InvQuantity<InvMinRequired,4,InvQuantity=InvMinRequired AND "
         "InvMinRequired>0,3,InvQuantity<>0,1,-1,0) WHERE "
         "InvStatus<>SWITCH(InvQuantity<InvMinRequired,4,"
         "InvQuantity=InvMinRequired AND InvMinRequired>0,3,InvQuantity<>0,1,-1,0)"
      << QStringList{} << 4 << "SELECT InvStatus FROM Inventory ORDER BY InvKey"
      << QStringList{"4", "3", "0", "1", "4", "0"};
  // P1 has 6-2=4 on order, and its over-delivered line counts as 0; 1+4 is not below 5. P2 has 2,
  // since the line of session 57 is ignored, and 1+2 is below 5. P3's vendor is set to automatic.
  // P4 has no order lines, so its SUM is Null, which the IIF turns into 0.
  QTest::newRow("T34 correlated subquery in a derived table")
      << "INSERT INTO Inventory "
         "(InvKey,InvPartNo,InvLocation,InvQuantity,InvMinRequired,InvVendNo1) VALUES "
         "(1,'P1',0,1,5,42),(2,'P2',0,1,5,42),(3,'P3',0,1,5,43),(4,'P4',0,9,5,42)\n"
         "INSERT INTO PODetails VALUES "
         "('P1',0,6,2,0),('P1',0,3,5,0),('P2',0,2,0,0),('P2',0,9,0,57)\n"
         "INSERT INTO VendInternet VALUES (42,0),(43,-1)"
      << "SELECT InvKey,IIF(QtyOnOrder IS NULL,0,QtyOnOrder) AS QtyOnOrder2 FROM (SELECT "
         "InvKey,InvQuantity,"
         "InvMinRequired,(SELECT SUM(IIF(POQtyReceived>POQtyOrdered,0,POQtyOrdered-POQtyReceived)) "
         "FROM PODetails "
         "WHERE (PODetails.POPartNo=Inventory.InvPartNo) AND "
         "(PODetails.POLocation=Inventory.InvLocation) AND "
         "(SessionID=0)) AS QtyOnOrder FROM Inventory,VendInternet WHERE (InvVendNo1<>0) AND "
         "(InvVendNo1=VendNo) "
         "AND (VendNoAutoPO=0)) AS Q WHERE (InvQuantity+IIF(QtyOnOrder IS "
         "NULL,0,QtyOnOrder))<InvMinRequired"
      << QStringList{"2|2"} << -1 << "" << QStringList{};
  // ASC of '7' is 55, and 55 MOD 10 is 5, while '5' is 53 and gives 3. So AB7 and x-17 match and
  // Q5 does not. The blank in front of the reference keeps ASC from being given an empty text,
  // which is an error. Null & '' is an empty text, so row 2 is out.
  QTest::newRow("T35 & and MOD with ASC and RIGHT")
      << "INSERT INTO RepairOrders (RONo,ROReference1) VALUES "
         "(1,'AB7'),(2,NULL),(3,''),(4,'Q5'),(5,'x-17')"
      << "SELECT RONo FROM RepairOrders WHERE (ROReference1 & ''<>'') AND (IIF((ROReference1 IS "
         "NULL),0,"
         "ASC(RIGHT(' ' & ROReference1,1)) MOD 10)=5) ORDER BY RONo"
      << QStringList{"1", "5"} << -1 << "" << QStringList{};
  // LEFT is also a join keyword, and the bracket after it must make it a function. Its result
  // 'global' has to equal 'Global' without case. The Tax row has three empty captions and is
  // dropped.
  QTest::newRow("T36 LEFT as a function")
      << "INSERT INTO CustomCaptions VALUES ('Global: Labor','Work','',''),('global: "
         "Parts','','Pièces',''),"
         "('Global: Tax','','',''),('Form: X','Y','','')"
      << "SELECT CCReference FROM CustomCaptions WHERE (LEFT(CCReference,6)='Global') AND "
         "((CCCaption<>'') OR "
         "(CCCaptionF<>'') OR (CCCaptionS<>'')) ORDER BY CCReference"
      << QStringList{"Global: Labor", "global: Parts"} << -1 << "" << QStringList{};

  // --- TOP.
  QTest::newRow("T37 TOP 1 ... DESC")
      << "INSERT INTO RecordLocks (LockKey,SessionID,LockRecKey,LockModule) VALUES "
         "(810,57,0,'IQ'),(812,57,0,'IQ'),"
         "(813,58,0,'IQ'),(814,57,7,'IQ')"
      << "SELECT TOP 1 LockKey FROM RecordLocks WHERE (SessionID=57) AND (LockRecKey=0) AND "
         "(LockModule='IQ') "
         "ORDER BY LockKey DESC"
      << QStringList{"812"} << -1 << "" << QStringList{};
  // The limit belongs to the inner query: it takes keys 7 down to 3, and the outer ORDER BY then
  // turns them round. Applied outside, it would return 1 to 5. Type 0 chooses the empty text,
  // hence the bare end of the second row.
  QTest::newRow("T38 TOP inside a derived table")
      << "INSERT INTO VavarazoRozezuvLog (LogKey,LogErrType,LogIUQID) VALUES "
         "(1,1,0),(2,2,0),(3,3,0),(4,0,0),(5,1,0),"
         "(6,2,0),(7,3,0)"
      << "SELECT * FROM (SELECT TOP 5 LogKey,LogErrType,LogIUQID AS [Process "
         "ID],CHOOSE(LogErrType+1,'','Warning',"
         "'Data Error','Critical Error') AS Type FROM VavarazoRozezuvLog ORDER BY LogKey DESC) AS "
         "X ORDER BY LogKey"
      << QStringList{"3|3|0|Critical Error", "4|0|0|", "5|1|0|Warning", "6|2|0|Data Error",
                     "7|3|0|Critical Error"}
      << -1 << "" << QStringList{};
  // The words TOP 10 stand in the text compared and must not become a limit.
  QTest::newRow("T39 TOP inside a text")
      << "INSERT INTO ScheduledExports VALUES (5,'Select TOP 10 customers'),(6,'TOP 10')"
      << "SELECT ExpKey FROM ScheduledExports WHERE (ExpDesc='Select TOP 10 customers') AND "
         "(ExpKey<>9)"
      << QStringList{"5"} << -1 << "" << QStringList{};
  // Keys are handed out in the order of AttFilename, so a.jpg gets 23 and b.jpg 24, though b.jpg
  // is stored first. @@Identity must give the last of them. The count of 2 is that of the INSERT,
  // because statements() does not count a SELECT.
  QTest::newRow("T41 INSERT SELECT ORDER BY, then @@Identity")
      << "INSERT INTO Attachments (AttKey,AttTable,AttRecKey,AttFilename,AttType) VALUES "
         "(20,'I',77,'b.jpg',0),"
         "(21,'I',77,'a.jpg',0),(22,'I',78,'c.jpg',0)"
      << "INSERT INTO Attachments (AttTable,AttRecKey,AttFilename,AttType,AttData) SELECT "
         "AttTable,812 AS AttRecKey,"
         "AttFilename,AttType,AttData FROM Attachments WHERE (AttTable='I') AND (AttRecKey=77) "
         "ORDER BY "
         "AttFilename\nSELECT @@Identity"
      << QStringList{"24"} << 2
      << "SELECT AttKey,AttFilename FROM Attachments WHERE AttRecKey=812 ORDER BY AttKey"
      << QStringList{"23|a.jpg", "24|b.jpg"};

  // --- LIKE.
  QTest::newRow("T42 LIKE without case")
      << "INSERT INTO Attachments (AttTable,AttRecKey,AttFilename) VALUES "
         "('R',1234,'C:\\p\\R00001234a.jpg'),"
         "('R',1234,'C:\\p\\R00001234.png'),('R',1234,'C:\\p\\R00001234b.JPG'),('I',1234,'C:"
         "\\p\\R00001234c.jpg'),"
         "('R',1234,'C:\\p\\R00001235.jpg')"
      << "SELECT AttFilename FROM Attachments WHERE (AttRecKey=1234) AND (AttTable='R') AND "
         "(AttFilename LIKE "
         "'%R00001234%JPG') ORDER BY AttFilename"
      << QStringList{"C:\\p\\R00001234a.jpg", "C:\\p\\R00001234b.JPG"} << -1 << "" << QStringList{};
  // The pattern is itself put together from pieces. With % only at the end, 'X O'Brien' does not
  // match, and neither does OBrien without the apostrophe.
  QTest::newRow("T43 LIKE with an apostrophe")
      << "INSERT INTO Customers (CustNo,CustName) VALUES (1,'O''Brien "
         "Ltd'),(2,'OBrien'),(3,'o''brien'),"
         "(4,'X O''Brien')"
      << "SELECT CustNo FROM Customers WHERE CustName LIKE 'O'+CHR(39)+'Brien%' ORDER BY CustNo"
      << QStringList{"1", "3"} << -1 << "" << QStringList{};
  // Five near misses for a literal percent sign: without it, with it, with it further on, and with
  // a bracket.
  const QString items44 =
      "INSERT INTO Inventory (InvKey,InvItemDesc) VALUES (1,'50% off kit'),(2,'50 pct'),"
      "(3,'500 kit'),(4,'[50% off]'),(5,'50[x]y')";
  // In brackets the percent sign stands for itself, while the second one is a wildcard. '500 kit'
  // would match if both were wildcards, and '[50% off]' does not begin with 50.
  QTest::newRow("T44 bracketed percent")
      << items44 << "SELECT InvKey FROM Inventory WHERE InvItemDesc LIKE '50[%]%' ORDER BY InvKey"
      << QStringList{"1"} << -1 << "" << QStringList{};
  // The pattern asks for a, a real underscore, b, one character of choice and a real opening
  // bracket. aXbx[ fails at the underscore and a_bx at the missing bracket.
  QTest::newRow("T45 bracketed underscore and bracket")
      << "INSERT INTO Inventory (InvKey,InvItemDesc) VALUES "
         "(1,'a_bx['),(2,'aXbx['),(3,'a_bx'),(4,'A_BY[')"
      << "SELECT InvKey FROM Inventory WHERE InvItemDesc LIKE 'a[_]b_[[]' ORDER BY InvKey"
      << QStringList{"1", "4"} << -1 << "" << QStringList{};
  // Classes ignore case too, so A1 falls in [a-c]. The ! turns a class round: * is not a letter,
  // so *4 matches, and x3 fits neither pattern.
  QTest::newRow("T45b class and negated class")
      << "INSERT INTO Inventory (InvKey,InvItemDesc) VALUES (1,'A1'),(2,'b2'),(3,'x3'),(4,'*4')"
      << "SELECT InvKey FROM Inventory WHERE InvItemDesc LIKE '[a-c]_' OR InvItemDesc LIKE "
         "'[!a-z]4' ORDER BY InvKey"
      << QStringList{"1", "2", "4"} << -1 << "" << QStringList{};
  // Used by the next two rows. 'cannot' is there to be missed by the search for can't, and the
  // upper-case É to be found by a lower-case é.
  const QString log46 =
      "INSERT INTO VavarazoRozezuvLog (LogMessage) VALUES ('Can''t connect'),('cannot'),"
      "('CAFÉ closed'),('Critical Error: can''t')";
  QTest::newRow("T46 LIKE with an escaped apostrophe")
      << log46
      << "SELECT COUNT(*) AS Total FROM VavarazoRozezuvLog WHERE LogMessage LIKE "
         "'%can'+CHR(39)+'t%'"
      << QStringList{"2"} << -1 << "" << QStringList{};
  QTest::newRow("T47 LIKE without case beyond ASCII")
      << log46 << "SELECT COUNT(*) AS Total FROM VavarazoRozezuvLog WHERE LogMessage LIKE '%café%'"
      << QStringList{"1"} << -1 << "" << QStringList{};

  // --- Text comparison without case.
  QTest::newRow("T48 ranges without case")
      << "INSERT INTO Notices VALUES (1,'S0','S9',''),(2,'s1','','ACME'),(3,'T0','T9','')"
      << "SELECT NotKey FROM Notices WHERE ((NotSerialNo='s1') OR ((NotSerialNo<='s1') AND "
         "(NotSerialNoEnd>='s1'))) "
         "AND ((NotMake='Acme') OR (NotMake='')) ORDER BY NotKey"
      << QStringList{"1", "2"} << -1 << "" << QStringList{};
  // Acme and ACME count as one value, which with Zeta makes 2. The derived table has no alias.
  QTest::newRow("T49 DISTINCT without case")
      << "INSERT INTO MakesModels VALUES ('Acme'),('ACME'),('Zeta')"
      << "SELECT COUNT(*) FROM (SELECT DISTINCT Make FROM MakesModels)" << QStringList{"2"} << -1
      << "" << QStringList{};
  // By character code the order would be A, C, b. The fourth row is disabled and must not appear.
  QTest::newRow("T50 ORDER BY text without case")
      << "INSERT INTO Statuses (StaNumber,StaLetter,StaPublishedCaption,StaEnabled) VALUES "
         "(1,'b','x',-1),"
         "(2,'A','y',-1),(3,'C','z',-1),(4,'a2','w',0)"
      << "SELECT StaLetter,StaPublishedCaption FROM Statuses WHERE StaEnabled=-1 ORDER BY StaLetter"
      << QStringList{"A|y", "b|x", "C|z"} << -1 << "" << QStringList{};
  // Both sides of the comparison are columns here, with admin on one and Admin on the other.
  QTest::newRow("T51 join on texts without case")
      << "INSERT INTO [Session] VALUES (41,'admin','WS1')\nINSERT INTO Users (UserName,FullName) "
         "VALUES "
         "('Admin','Ann Admin')"
      << "SELECT SessionUser,SessionWorkstation,FullName FROM [Session],Users WHERE (SessionID=41) "
         "AND "
         "(SessionUser=UserName)"
      << QStringList{"admin|WS1|Ann Admin"} << -1 << "" << QStringList{};

  // --- UPDATE with joins.
  QTest::newRow("T52 UPDATE LEFT JOIN")
      << "INSERT INTO EmailQueue VALUES (1,0,41),(2,0,99),(3,1,99),(4,0,0)\nINSERT INTO [Session] "
         "(SessionID) "
         "VALUES (41)"
      << "UPDATE EmailQueue LEFT JOIN [Session] ON EmailQueue.SessionID=[Session].SessionID SET "
         "QueStatus=2 WHERE "
         "(QueStatus=0) AND ([Session].SessionID IS NULL)"
      << QStringList{} << 2 << "SELECT QueStatus FROM EmailQueue ORDER BY QueKey"
      << QStringList{"0", "2", "1", "2"};
  // Only queue row 1 has a session, so row 2 keeps its 0. The changed column is written with its
  // table in SET and without it in WHERE, and both must be understood.
  QTest::newRow("T52b UPDATE INNER JOIN")
      << "INSERT INTO EmailQueue VALUES (1,0,41),(2,0,99)\nINSERT INTO [Session] (SessionID) "
         "VALUES (41)"
      << "UPDATE EmailQueue INNER JOIN [Session] ON EmailQueue.SessionID=[Session].SessionID SET "
         "EmailQueue.QueStatus=3 WHERE QueStatus=0"
      << QStringList{} << 1 << "SELECT QueStatus FROM EmailQueue ORDER BY QueKey"
      << QStringList{"3", "0"};
  // Shared by the three rows T53, T54b and T54c. Part P1 at location 0 has two order lines, one of
  // them written p1, and the only line of session 57 belongs to P2.
  const QString inventory53 =
      "INSERT INTO Inventory (InvKey,InvPartNo,InvLocation,InvStatus) VALUES "
      "(1,'P1',0,1),(2,'P1',3,1),(5,'P2',0,4)\n"
      "INSERT INTO PODetails VALUES ('P1',0,5,2,0),('p1',0,4,0,0),('P1',3,5,5,0),('P2',0,3,1,57)";
  // Both P1 lines at location 0 are still open, so the join finds the same inventory row twice. It
  // must be changed and counted once.
  QTest::newRow("T53 UPDATE over a comma join")
      << inventory53
      << "UPDATE Inventory,PODetails SET InvStatus=2 WHERE (InvPartNo='P1') AND (InvLocation=0) "
         "AND "
         "(InvPartNo=POPartNo) AND (InvLocation=POLocation) AND (POQtyOrdered>POQtyReceived) AND "
         "(SessionID=0)"
      << QStringList{} << 1 << "SELECT InvStatus FROM Inventory ORDER BY InvKey"
      << QStringList{"2", "1", "4"};
  // Rows 5 and 6 both join the order line, and only the key in the WHERE keeps row 6 as it was.
  QTest::newRow("T54 UPDATE over a comma join with NOW")
      << "INSERT INTO Inventory (InvKey,InvPartNo,InvLocation,InvStatus,InvExportRecordChanged) "
         "VALUES "
         "(5,'P2',0,4,0),(6,'P2',0,4,0)\nINSERT INTO PODetails VALUES ('P2',0,3,1,0)"
      << "UPDATE Inventory,PODetails SET "
         "InvStatus=2,InvExportRecordChanged=-1,InvDateRecordUpdated=NOW() WHERE "
         "InvKey=5 AND (InvPartNo=POPartNo) AND (InvLocation=POLocation) AND "
         "(POQtyOrdered>POQtyReceived) AND "
         "(SessionID=0)"
      << QStringList{} << 1
      << "SELECT InvStatus,InvExportRecordChanged,InvDateRecordUpdated FROM Inventory ORDER BY "
         "InvKey"
      << QStringList{"2|-1|45356.5882986111", "4|0|NULL"};
  // Rows go from the table named before the .* alone. The line of session 57 leads to P2, so key 5
  // is deleted.
  QTest::newRow("T54b DELETE t.* over a join")
      << inventory53
      << "DELETE Inventory.* FROM Inventory INNER JOIN PODetails ON "
         "(Inventory.InvPartNo=PODetails.POPartNo) AND "
         "(Inventory.InvLocation=PODetails.POLocation) WHERE PODetails.SessionID=57"
      << QStringList{} << 1 << "SELECT InvKey FROM Inventory ORDER BY InvKey"
      << QStringList{"1", "2"};
  // The same form without a join; only key 2 is at location 3.
  QTest::newRow("T54c DELETE t.* of one table")
      << inventory53 << "DELETE Inventory.* FROM Inventory WHERE InvLocation=3" << QStringList{}
      << 1 << "SELECT InvKey FROM Inventory ORDER BY InvKey" << QStringList{"1", "5"};

  // --- Joins, subqueries and derived tables.
  QTest::newRow("T55 INSERT SELECT over a comma join")
      << "INSERT INTO Packages VALUES (15,'STD'),(16,'PRO')\nINSERT INTO PackDetails VALUES "
         "(15,'B',1,'second',1,"
         "2.5,2),(15,'A',1,'first',2,1.25,1),(16,'C',1,'other',1,9,1)"
      << "INSERT INTO RODetails "
         "(SessionID,RONo,ROPartNo,ROLocation,ROLineType,ROItemDesc,ROQuantity,ROSellPrice) "
         "SELECT 0 AS SessionID,1001 AS RONo,PackPartNo AS ROPartNo,-1 AS ROLocation,PackLineType "
         "AS ROLineType,"
         "PackItemDesc AS ROItemDesc,PackQuantity AS ROQuantity,PackSellPrice AS ROSellPrice FROM "
         "Packages,"
         "PackDetails WHERE (PackCode='std') AND (Packages.PackKey=PackDetails.PackKey) AND "
         "(SessionID=0) ORDER BY "
         "PackSort"
      << QStringList{} << 2
      << "SELECT ROSort,ROPartNo,ROLocation,ROQuantity,ROSellPrice FROM RODetails ORDER BY ROSort"
      << QStringList{"1|A|-1|2|1.25", "2|B|-1|1|2.5"};
  // P1 at price 10 sums to -(2+1)=-3, and at 12 to -1, so the price keeps them as two groups. P2's
  // 1 and -1 cancel out and HAVING drops the group. The service line has type 2 and the last line
  // belongs to session 57. NOW() keeps its fraction in the ledger and DATE() does not.
  QTest::newRow("T56 INSERT SELECT from a grouped derived table")
      << "INSERT INTO Inventory (InvPartNo,InvLocation,InvBin,InvAvgBuyPrice) VALUES "
         "('P1',0,'B1',4),('P2',0,'B2',1)\n"
         "INSERT INTO RODetails "
         "(SessionID,RONo,ROPartNo,ROLocation,ROLineType,ROQuantity,ROSellPrice) VALUES "
         "(0,1001,'P1',0,1,2,10),(0,1001,'P1',0,1,1,10),(0,1001,'P1',0,1,1,12),(0,1001,'P2',0,1,1,"
         "5),"
         "(0,1001,'P2',0,1,-1,5),(0,1001,'S',-1,2,1,50),(57,1001,'P1',0,1,9,10)"
      << "INSERT INTO LedgerInventory "
         "(LdgLocation,LdgPartNo,LdgBin,LdgUser,LdgQuantity,LdgBuyPrice,LdgSellPrice,"
         "LdgFormType,LdgFormNo,LdgRecDate,LdgTrnDate) SELECT "
         "ROLocation,ROPartNo,InvBin,'O'+CHR(39)+'Hara',"
         "InvTotal,InvAvgBuyPrice,ROSellPrice,'R',1001,NOW(),DATE() FROM (SELECT "
         "ROLocation,ROPartNo,InvBin,"
         "SUM(-ROQuantity) AS InvTotal,InvAvgBuyPrice,ROSellPrice FROM RODetails,Inventory WHERE "
         "(RONo=1001) AND "
         "(ROLineType=1) AND (ROQuantity<>0) AND (SessionID=0) AND (ROPartNo=InvPartNo) AND "
         "(ROLocation=InvLocation) GROUP BY ROLocation,ROPartNo,InvBin,InvAvgBuyPrice,ROSellPrice "
         "HAVING "
         "SUM(-ROQuantity)<>0) AS X"
      << QStringList{} << 2
      << "SELECT "
         "LdgPartNo,LdgBin,LdgUser,LdgQuantity,LdgBuyPrice,LdgSellPrice,LdgFormType,LdgRecDate,"
         "LdgTrnDate "
         "FROM LedgerInventory ORDER BY LdgSellPrice"
      << QStringList{"P1|B1|O'Hara|-3|4|10|R|45356.5882986111|45356",
                     "P1|B1|O'Hara|-1|4|12|R|45356.5882986111|45356"};
  // One side of the union is empty, so the row can come only from Invoices.
  QTest::newRow("T58 UNION")
      << "INSERT INTO Invoices VALUES (12345678)"
      << "SELECT RONo FROM RepairOrders WHERE RONo=12345678 UNION SELECT InvNo FROM Invoices "
         "WHERE InvNo=12345678"
      << QStringList{"12345678"} << -1 << "" << QStringList{};
  // The 1 means the first column and not a constant, and the sort covers both halves: 2 from the
  // orders lands between 3 and 1.
  QTest::newRow("T58b UNION with ORDER BY")
      << "INSERT INTO Invoices VALUES (3),(1)\nINSERT INTO RepairOrders (RONo) VALUES (2)"
      << "SELECT RONo FROM RepairOrders UNION SELECT InvNo FROM Invoices ORDER BY 1 DESC"
      << QStringList{"3", "2", "1"} << -1 << "" << QStringList{};
  // The statement reads the table it is filling, and customer 2, already in it, must be left out.
  // The Yes/No column is not named in the INSERT and must come out as 0 and not as Null.
  QTest::newRow("T59 INSERT SELECT DISTINCT over LEFT JOIN IS NULL")
      << "INSERT INTO Customers (CustNo) VALUES (1),(2),(3)\nINSERT INTO CustInternet VALUES (2,-1)"
      << "INSERT INTO CustInternet (CustNo) SELECT DISTINCT Customers.CustNo FROM Customers LEFT "
         "JOIN CustInternet "
         "ON Customers.CustNo=CustInternet.CustNo WHERE CustInternet.CustNo IS NULL"
      << QStringList{} << 2
      << "SELECT CustNo,CustNoAutoWebSiteRepairStatus FROM CustInternet ORDER BY CustNo"
      << QStringList{"1|0", "2|-1", "3|0"};
  // An empty result is no error: rows stays an empty list and does not become ERR.
  QTest::newRow("T60 (0=1)")
      << "INSERT INTO RepairOrders (RONo,ROCustNo,ROStatus) VALUES (1,5,5)"
      << "SELECT ROCustNo, ROStatus FROM RepairOrders   WHERE (0=1) AND (ROStatus=5)"
      << QStringList{} << -1 << "" << QStringList{};
  // A single # in a text must not open a date literal. '#1 COURIER' matches by name but has
  // tracking 0.
  QTest::newRow("T61 # inside a text")
      << "INSERT INTO Shipping VALUES ('#1 Courier',3),('1 Courier',4),('#1 COURIER',0)"
      << "SELECT ShipTracking FROM Shipping WHERE (ShipVia='#1 Courier') AND (ShipTracking>0)"
      << QStringList{"3"} << -1 << "" << QStringList{};
  // The left side is an expression, not a column, and each entry of the IN list must still be
  // compared without case.
  QTest::newRow("T62 IN list of texts without case")
      << "INSERT INTO Customers (CustNo,CustCode) VALUES (1,'ABC'),(2,'XYZ'),(3,'Q')"
      << "SELECT CustNo FROM Customers WHERE UCASE(CustCode) & '' IN ('abc','xyz') ORDER BY CustNo"
      << QStringList{"1", "2"} << -1 << "" << QStringList{};
  // The translator passes on text it does not know, as unknownStatementsFailWithoutHarm() shows,
  // so the error comes from SQLite.
  QTest::newRow("T67 stored-procedure call fails")
      << ""
      << "Custom_RetrievePellworthRepairPartPrice 'ABC', 234567, 'ORING-12', 12.50"
      << QStringList{"ERR"} << -1 << "" << QStringList{};
}

// Loads the schema and the fixture, runs the Jet statements in order and keeps two results: the
// rows of the last SELECT and the change count of the last other statement. This lets a single
// table row test an INSERT together with the @@Identity that follows it.
void tst_JetSql::statements() {
  QFETCH(QString, fixture);
  QFETCH(QString, sql);
  QFETCH(QStringList, expect);
  QFETCH(int, changes);
  QFETCH(QString, check);
  QFETCH(QStringList, checkExpect);

  Database d;
  QVERIFY(d.createSchema());
  for (const QString &line : fixture.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    QVERIFY2(d.raw(line), qPrintable(line));
  }
  // One query object on one connection serves all the statements of a row, so a later one sees
  // what an earlier one did.
  QSqlQuery q(d.db());
  QStringList rows;
  int affected = -1;
  bool failed = false;
  for (const QString &statement : sql.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    QString error;
    if (!jet::execute(d.db(), q, statement, &error)) {
      failed = true;
      // Later statements are not run after a failure, but the check below still is, so that a row
      // can show that nothing was changed.
      break;
    }
    if (q.isSelect()) {
      rows = jettest::rowsOf(q);
    } else {
      affected = q.numRowsAffected();
    }
  }
  if (failed) {
    // Replaces the rows of an earlier SELECT, so a failure cannot pass for a good result.
    rows = QStringList{QStringLiteral("ERR")};
  }
  QCOMPARE(rows, expect);
  if (changes >= 0) {
    QCOMPARE(affected, changes);
  }
  // Run without translation, so an error in the translator cannot hide itself when the table is
  // read back.
  if (!check.isEmpty()) {
    QSqlQuery c(d.db());
    QVERIFY2(c.exec(check), qPrintable(c.lastError().text()));
    QCOMPARE(jettest::rowsOf(c), checkExpect);
  }
}

// A user's text, quoted as the Access builder quotes it, finds exactly its own
// row, whatever Jet syntax it resembles.
void tst_JetSql::userTextsComeThroughUnchanged_data() {
  // The text also serves as the name of its row, so a failure shows at once which one it was.
  QTest::addColumn<QString>("code");
  for (const char *code : {"#12#", "[A-Z]*", "TOP 5", "Tom & Jerry", "1/2 MOD 3", "say \"hi\"",
                           "TRUE", "--;", "@@Identity", "NOW()", "O'Neil & Co", "a'+CHR(39)+'b",
                           "x -- y", "/* z */", "50[%]", "'", "''", "-1", "12"}) {
    QTest::newRow(code) << QString::fromUtf8(code);
  }
}

// Stores all the texts, searches for one with a Jet literal and expects its number alone, then
// sends the same literal through an INSERT.
void tst_JetSql::userTextsComeThroughUnchanged() {
  QFETCH(QString, code);
  Database d;
  QVERIFY(d.createSchema());
  // Holds the texts of the data function and also "1" and "0", so a literal that was evaluated
  // rather than compared has wrong rows to hit. The position in the list is the CustNo: "12" is
  // expected to find 19. The entries must stay distinct, or a search would return two rows.
  const QStringList codes = {
      "#12#",   "[A-Z]*",  "TOP 5",      "Tom & Jerry", "1/2 MOD 3",   "say \"hi\"",
      "TRUE",   "--;",     "@@Identity", "NOW()",       "O'Neil & Co", "a'+CHR(39)+'b",
      "x -- y", "/* z */", "50[%]",      "'",           "''",          "-1",
      "1",      "12",      "0"};
  for (int i = 0; i < codes.size(); ++i) {
    QSqlQuery q(d.db());
    // Bound values need no quoting, so what is stored does not depend on the escape under test.
    q.prepare(QStringLiteral("INSERT INTO Customers (CustNo,CustCode) VALUES (?,?)"));
    q.addBindValue(i);
    q.addBindValue(codes[i]);
    QVERIFY(q.exec());
  }
  QString quoted = code;
  // Ends the literal, adds the character and starts a new literal. For two apostrophes the
  // statement reads ''+CHR(39)+''+CHR(39)+'', which is made of empty literals and calls alone.
  quoted.replace(QLatin1String("'"), QLatin1String("'+CHR(39)+'"));
  QSqlQuery q(d.db());
  const QString sql =
      QStringLiteral("SELECT CustNo FROM Customers WHERE CustCode='%1'").arg(quoted);
  QVERIFY2(jet::execute(d.db(), q, sql), qPrintable(jet::toSqlite(sql)));
  // Asks for exactly one row, so a text that also matched another entry would fail as well.
  QCOMPARE(jettest::rowsOf(q), QStringList{QString::number(codes.indexOf(code))});

  // Stored through an INSERT of the same literal, it reads back unchanged.
  QSqlQuery ins(d.db());
  // The same pieces now stand in VALUES, where no column is compared. GlobalOptions is empty up to
  // here, so reading the whole table gives this one value.
  QVERIFY(jet::execute(d.db(), ins,
                       QStringLiteral("INSERT INTO GlobalOptions (OptProperty,OptValue) VALUES "
                                      "('k','%1')")
                           .arg(quoted)));
  QSqlQuery back(d.db());
  QVERIFY(back.exec(QStringLiteral("SELECT OptValue FROM GlobalOptions")));
  QCOMPARE(jettest::rowsOf(back), QStringList{code});
}

void tst_JetSql::identityOnTheSameConnection() {
  Database d;
  QVERIFY(d.createSchema());
  // Prepared statements keep their bound values.
  {
    QSqlQuery p(d.db());
    QVERIFY(p.prepare(jet::toSqlite("INSERT INTO Customers (CustNo,CustCode) VALUES (?,?)")));
    p.addBindValue(1);
    p.addBindValue("O'Neil & Co");
    QVERIFY(p.exec());
    // The same query is prepared a second time. The bound text is in lower case, so finding row 1
    // shows that a placeholder is compared by the column's rule too.
    QVERIFY(p.prepare(jet::toSqlite("SELECT CustNo FROM Customers WHERE CustCode=? AND CustNo>?")));
    p.addBindValue("o'neil & co");
    p.addBindValue(0);
    QVERIFY(p.exec());
    QCOMPARE(jettest::rowsOf(p), QStringList{"1"});
  }
  // A key given by hand moves the counter on: after 4, the next row gets 5.
  QVERIFY(d.raw("INSERT INTO ScheduledReports (RptKey) VALUES (4)"));
  QVERIFY(
      d.jet("INSERT INTO ScheduledReports (RptName,RptDesc) VALUES ('New','O'+CHR(39)+'Brien')"));
  QSqlQuery q(d.db());
  QVERIFY(jet::execute(d.db(), q, "SELECT @@Identity"));
  QCOMPARE(jettest::rowsOf(q), QStringList{"5"});
  // Numbers are never reused: a deleted last key is not handed out again.
  QVERIFY(d.raw("DELETE FROM ScheduledReports WHERE RptKey=5"));
  QVERIFY(d.jet("INSERT INTO ScheduledReports (RptName) VALUES ('Next')"));
  // The name is spelled differently from the first time, and its case must not matter.
  QVERIFY(jet::execute(d.db(), q, "SELECT @@IDENTITY"));
  // After the delete, 4 is the highest key left, and a plain SQLite integer key would give out 5
  // again.
  QCOMPARE(jettest::rowsOf(q), QStringList{"6"});
}

void tst_JetSql::expressionColumnsAreNamedAsJetNamesThem() {
  Database d;
  QVERIFY(d.createSchema());
  QVERIFY(d.raw("INSERT INTO Provinces VALUES "
                "('Canada','ON','ON','ontario','0'),('Canada','QC','QC','Québec','0'),"
                "('Canada','AB','AB','Alberta','2'),('USA','NY','NY','New York','1')"));
  QSqlQuery q(d.db());
  // The fourth column is an expression without an alias and so needs a name made up for it. New
  // York's group 1 is not in '02', which leaves three rows. 'ontario' is in lower case so that
  // sorting by character code would put it after Québec.
  QVERIFY(jet::execute(d.db(), q,
                       "SELECT UCASE(Country) AS CountryX,UCASE(ProvCode) AS "
                       "ProvinceX,ProvCodeDisplay,UCASE(ProvName) "
                       "FROM Provinces WHERE INSTR('02',GeoGroup)<>0 ORDER BY ProvName"));
  // Reading the names does not move the query, so the loop below still starts at the first row.
  QCOMPARE(jettest::columnsOf(q),
           (QStringList{"CountryX", "ProvinceX", "ProvCodeDisplay", "Expr1000"}));
  QStringList fourth;
  while (q.next()) {
    fourth << q.value(3).toString();
  }
  QCOMPARE(fourth, (QStringList{"ALBERTA", "ONTARIO", "QUÉBEC"}));

  QVERIFY(d.raw("INSERT INTO T VALUES (2,'x'),(1,'y'),(3,'z')"));
  QVERIFY(jet::execute(d.db(), q, "SELECT COUNT(*) FROM (SELECT A, B FROM T ORDER BY A)"));
  // The numbering starts at Expr1000 again with each statement, and the sort inside the derived
  // table does not disturb the count.
  QCOMPARE(jettest::columnsOf(q), QStringList{"Expr1000"});
  QCOMPARE(jettest::rowsOf(q), QStringList{"3"});
  QVERIFY(jet::execute(d.db(), q, "SELECT IUQID AS [Process ID] FROM VavarazoRozezuvQueue"));
  // The queue table is empty, so the name has to come from the statement and not from a row.
  QCOMPARE(jettest::columnsOf(q), QStringList{"Process ID"});
}

void tst_JetSql::ddlAndDefaults() {
  Database d;
  QVERIFY(d.createSchema());
  // The print file's Log table: a column added, then its default set.
  QVERIFY(d.jet("ALTER TABLE [Log] ADD COLUMN [LogKey] LONG"));
  // The default is set only once the column exists. The INSERT after it does not name LogKey, so
  // the 0 read back can come only from that default.
  QVERIFY(d.jet("ALTER TABLE [Log] ALTER COLUMN [LogKey] SET DEFAULT 0"));
  QVERIFY(d.jet("INSERT INTO [Log] ([Log]) VALUES ('x')"));
  QSqlQuery q(d.db());
  QVERIFY(q.exec("SELECT LogKey FROM [Log]"));
  QCOMPARE(jettest::rowsOf(q), QStringList{"0"});

  // The index name belongs to its table; a second "PrimaryKey" elsewhere is fine.
  QVERIFY(d.jet("CREATE UNIQUE INDEX PrimaryKey ON [Log] (LogKey) WITH PRIMARY"));
  // SQLite keeps index names unique in the whole database, so the two cannot both be stored as
  // PrimaryKey. jetIndexName() turns the stored name back into the Jet one.
  QVERIFY(d.jet("CREATE UNIQUE INDEX PrimaryKey ON RepairOrders (RONo) WITH PRIMARY"));
  // The table already holds a LogKey of 0, so a second one must be refused while the index stands.
  QVERIFY(!d.jet("INSERT INTO [Log] ([Log],LogKey) VALUES ('y',0)"));
  QVERIFY(q.exec("SELECT name FROM pragma_index_list('Log')"));
  QVERIFY(q.next());
  QCOMPARE(jet::jetIndexName("Log", q.value(0).toString()), QString("PrimaryKey"));
  // The stored name belongs to Log, so asking with another table gives an empty name.
  QCOMPARE(jet::jetIndexName("RepairOrders", q.value(0).toString()), QString());
  // Ends the read of the index list first, because SQLite will not drop an index while a statement
  // is still reading.
  q.finish();
  QVERIFY(d.jet("DROP INDEX PrimaryKey ON [Log]"));
  // The very INSERT that was refused above goes through once the index is gone.
  QVERIFY(d.jet("INSERT INTO [Log] ([Log],LogKey) VALUES ('y',0)"));

  // A text column with the empty Jet string as its default; existing rows stay Null.
  QVERIFY(d.raw("INSERT INTO Users (UserID,UserName,[Password]) VALUES "
                "(1,'Administrator','pw1'),(2,'Bob','pw2')"));
  QVERIFY(d.jet("ALTER TABLE [Users] ADD COLUMN [PasswordNew] TEXT(15)"));
  // Two double quotes are an empty text in Jet and not a name.
  QVERIFY(d.jet("ALTER TABLE [Users] ALTER COLUMN [PasswordNew] SET DEFAULT \"\""));
  QVERIFY(q.exec("SELECT COUNT(*) FROM Users WHERE PasswordNew IS NULL"));
  QCOMPARE(jettest::rowsOf(q), QStringList{"2"});
  QVERIFY(d.jet("INSERT INTO Users (UserID,UserName,[Password]) VALUES (3,'Cy','pw3')"));
  QVERIFY(q.exec("SELECT PasswordNew FROM Users WHERE UserID=3"));
  // valueText() writes Null as NULL, so the empty string here proves a real empty text.
  QCOMPARE(jettest::rowsOf(q), QStringList{""});
  QVERIFY(d.jet("UPDATE Users SET PasswordNew=[Password]"));
  QVERIFY(q.exec("SELECT COUNT(*) FROM Users WHERE PasswordNew=[Password]"));
  // Three rows: the two older ones, whose PasswordNew was Null, and the new one.
  QCOMPARE(jettest::rowsOf(q), QStringList{"3"});

  // A default holding an apostrophe, and a default replaced again.
  QVERIFY(d.jet("ALTER TABLE [Cust] ALTER COLUMN [CustName] SET DEFAULT 'O'+CHR(39)+'Brien'"));
  QVERIFY(d.jet("INSERT INTO [Cust] (CustKey) VALUES (1)"));
  QVERIFY(d.jet("ALTER TABLE [Cust] ALTER COLUMN [CustName] SET DEFAULT 'X'"));
  // A default is used when a row is inserted, so replacing it does not touch row 1, which keeps
  // O'Brien.
  QVERIFY(d.jet("INSERT INTO [Cust] (CustKey) VALUES (2)"));
  QVERIFY(q.exec("SELECT CustName FROM Cust ORDER BY CustKey"));
  QCOMPARE(jettest::rowsOf(q), (QStringList{"O'Brien", "X"}));

  // Jet DDL types: a Yes/No column is never Null and starts as No; a memo
  // keeps leading zeros; a text column compares without case.
  QVERIFY(d.jet(
      "CREATE TABLE Kinds (K COUNTER CONSTRAINT PrimaryKey PRIMARY KEY, Flag YESNO, Note MEMO, "
      "Code TEXT(5) NOT NULL DEFAULT '', Amount CURRENCY, Taken DATETIME)"));
  QVERIFY(d.raw("INSERT INTO Kinds (Note) VALUES ('0012')"));
  QVERIFY(q.exec("SELECT K,Flag,Note,Code FROM Kinds"));
  // Only the note was given. The key comes from the counter, the flag starts at 0, the code is
  // empty, and 0012 would read 12 if the column were numeric.
  QCOMPARE(jettest::rowsOf(q), QStringList{"1|0|0012|"});
  QVERIFY(q.exec("SELECT sql FROM sqlite_schema WHERE name='Kinds'"));
  QVERIFY(q.next());
  const QString ddl = q.value(0).toString();
  // Reads the declaration SQLite has stored, because the column's type text must carry both the
  // length and the collation.
  QVERIFY2(ddl.contains("Code VARCHAR(5) COLLATE JETTEXT"), qPrintable(ddl));
  // AUTOINCREMENT is what keeps SQLite from giving out a deleted highest key again.
  QVERIFY2(ddl.contains("K INTEGER PRIMARY KEY AUTOINCREMENT"), qPrintable(ddl));
  int size = 0;
  // The length in brackets is returned through the second argument, and the collation after it
  // must not get in the way.
  QCOMPARE(jet::adoTypeOfDeclared("VARCHAR(5) COLLATE JETTEXT", &size), 202);
  QCOMPARE(size, 5);
  QCOMPARE(jet::declaredType(203), QString("LONGTEXT COLLATE JETTEXT"));
}

void tst_JetSql::unknownStatementsFailWithoutHarm() {
  // Unreadable statements come back as errors or unchanged, never half rewritten.
  const jet::Translation empty =
      jet::translate("UPDATE VavarazoRozezuvQueue SET IUQNextTime=## WHERE IUQID=7");
  QCOMPARE(empty.kind, jet::Translation::Error);
  QCOMPARE(jet::translate("SELECT 'unclosed").kind, jet::Translation::Error);
  // The shape of a date is not enough: there is no month 13 and no day 45.
  QCOMPARE(jet::translate("SELECT #13/45/2024#").kind, jet::Translation::Error);
  // Text that is no statement the translator knows passes through unchanged, which leaves it to
  // SQLite to refuse it.
  QCOMPARE(jet::toSqlite("Custom_Proc 'A', 1"), QString("Custom_Proc 'A', 1"));
  // A comment opener is no comment in Jet: "x--2" is x minus minus 2.
  Database d;
  QSqlQuery q(d.db());
  // Sent unchanged, SQLite would take everything after 5 as a comment. The answer must be
  // 5-(-2)=7.
  QVERIFY(jet::execute(d.db(), q, "SELECT 5--2 AS V"));
  QCOMPARE(jettest::rowsOf(q), QStringList{"7"});
  // A trailing ";" is dropped.
  QVERIFY(jet::execute(d.db(), q, "SELECT 1 AS V;"));
  QCOMPARE(jettest::rowsOf(q), QStringList{"1"});
}

// The expressions are chosen so that binding the operators in another order, or using SQLite's own
// meaning, would give a different value. No tables are needed.
void tst_JetSql::operatorPrecedence_data() {
  QTest::addColumn<QString>("expression");
  QTest::addColumn<QString>("value");
  // 3*2 is taken first, and 5 MOD 6 is 5. From left to right it would be 2*2=4.
  QTest::newRow("MOD below *") << "5 MOD 3*2"
                               << "5";
  // 7 MOD 4 is 3, plus 1 is 4; adding first would give 8 MOD 4=0.
  QTest::newRow("MOD above +") << "1+7 MOD 4"
                               << "4";
  QTest::newRow("real division") << "(13/100)"
                                 << "0.13";
  // 3.5*2 gives 7. Whole-number division would give 6, and multiplying first 1.75.
  QTest::newRow("left to right") << "7/2*2"
                                 << "7";
  QTest::newRow("negative decimal") << "(-25000/10000)"
                                    << "-2.5";
  // The sum is worked out first and then joined as text.
  QTest::newRow("& below +") << "'a' & 1+2"
                             << "a3";
  QTest::newRow("& above =") << "IIF('' & '' <> '', 1, 0)"
                             << "0";
  // Joining gives Null only when both sides are Null. The next row shows that with one Null the
  // other text survives.
  QTest::newRow("& with Null") << "IIF(NULL & NULL IS NULL, 1, 0)"
                               << "1";
  QTest::newRow("Null & text") << "NULL & 'x'"
                               << "x";
  QTest::newRow("text + text") << "'a' + 'b'"
                               << "ab";
  // Unlike &, + passes a Null on.
  QTest::newRow("text + Null") << "IIF('a' + NULL IS NULL, 1, 0)"
                               << "1";
  // The C++ escape stands for one backslash, Jet's whole-number division: 3.5 is cut to 3.
  QTest::newRow("integer division") << "7\\2"
                                    << "3";
  QTest::newRow("power") << "2^10"
                         << "1024";
  // The power binds tighter than the sign, so this is -(2^2). Squaring -2 would give 4.
  QTest::newRow("minus power") << "-2^2"
                               << "-4";
  QTest::newRow("TRUE") << "TRUE"
                        << "-1";
  // SQLite gives 1 for a true comparison, so the result has to be turned into Jet's -1.
  QTest::newRow("comparison as a value") << "(2>1)"
                                         << "-1";
  QTest::newRow("false comparison") << "1>2"
                                    << "0";
  // The comparison with Null is Null, and IS NULL is asked of that comparison and not of the 1.
  QTest::newRow("Null comparison") << "IIF(NULL=1 IS NULL,1,0)"
                                   << "1";
  QTest::newRow("FALSE") << "FALSE"
                         << "0";
  // NOT applies to the whole comparison. Taken as (NOT 1)=2, it would be false.
  QTest::newRow("NOT below =") << "IIF(NOT 1=2, 1, 0)"
                               << "1";
  QTest::newRow("date literal") << "#03/05/2024 15:00:00#"
                                << "45356.625";
  QTest::newRow("ISO date literal") << "#2024-03-05#"
                                    << "45356";
  // Before day 0 the time still counts away from zero: 29 December is -1, and six hours make it
  // -1.25. On a plain number line it would be -0.75.
  QTest::newRow("date before 1900") << "#12/29/1899 06:00:00#"
                                    << "-1.25";
  QTest::newRow("date plus days") << "#03/05/2024# + 10"
                                  << "45366";
  // Inside double quotes a doubled quote stands for one, just as a doubled apostrophe does inside
  // single quotes.
  QTest::newRow("double-quoted text") << "\"say \"\"hi\"\"\""
                                      << "say \"hi\"";
  QTest::newRow("CHR chain with &") << "'A' & CHR(39) & 'B'"
                                    << "A'B";
  // The two control characters count like any other: a, 13, 10 and b.
  QTest::newRow("CHR(13) stays a character") << "LEN('a'+CHR(13)+CHR(10)+'b')"
                                             << "4";
}

void tst_JetSql::operatorPrecedence() {
  QFETCH(QString, expression);
  QFETCH(QString, value);
  Database d;
  QSqlQuery q(d.db());
  const QString sql = QStringLiteral("SELECT %1 AS V").arg(expression);
  QVERIFY2(jet::execute(d.db(), q, sql), qPrintable(jet::toSqlite(sql)));
  // The value is compared as text through valueText(), so 0.13 is tested to fifteen digits and not
  // bit for bit.
  QCOMPARE(jettest::rowsOf(q), QStringList{value});
}

void tst_JetSql::functions_data() {
  QTest::addColumn<QString>("expression");
  QTest::addColumn<QString>("value"); // "ERR" when the statement must fail
  QTest::newRow("ASC of é") << "ASC('é')"
                            << "233";
  // The code is the one of the Windows code page, where the euro sign is 128, and not its Unicode
  // number 8364. CHR(128) below goes the other way.
  QTest::newRow("ASC of €") << "ASC('€')"
                            << "128";
  // There is no first character to give a code for.
  QTest::newRow("ASC of empty") << "ASC('')"
                                << "ERR";
  QTest::newRow("CHR(128)") << "CHR(128)"
                            << "€";
  // CHR takes one byte, so 255 is the end of its range.
  QTest::newRow("CHR(300)") << "CHR(300)"
                            << "ERR";
  QTest::newRow("UCASE beyond ASCII") << "UCASE('éa')"
                                      << "ÉA";
  QTest::newRow("MID from") << "MID('abcdef',3)"
                            << "cdef";
  QTest::newRow("MID from, length") << "MID('abcdef',2,3)"
                                    << "bcd";
  // Starting after the end is allowed and gives an empty text, whereas a start of 0 is an error
  // because positions begin at 1.
  QTest::newRow("MID beyond the end") << "MID('abc',5)"
                                      << "";
  QTest::newRow("MID start 0") << "MID('abc',0)"
                               << "ERR";
  QTest::newRow("LEFT") << "LEFT('abc',2)"
                        << "ab";
  // Asking for more than there is gives the whole text; only a negative length fails.
  QTest::newRow("RIGHT over length") << "RIGHT('abc',5)"
                                     << "abc";
  QTest::newRow("LEFT negative") << "LEFT('abc',-1)"
                                 << "ERR";
  QTest::newRow("CHOOSE") << "CHOOSE(2,'a','b','c')"
                          << "b";
  QTest::newRow("CHOOSE outside") << "CHOOSE(4,'a','b','c')"
                                  << "NULL";
  // With no condition met before it, -1 counts as true and serves as the default.
  QTest::newRow("SWITCH default") << "SWITCH(1=2,'x',-1,'y')"
                                  << "y";
  // A Null condition counts as not met and the next pair is tried.
  QTest::newRow("SWITCH Null condition") << "SWITCH(NULL,'x',1=1,'y')"
                                         << "y";
  QTest::newRow("SWITCH none") << "SWITCH(1=2,'x')"
                               << "NULL";
  // Null is not true, so the last argument is taken.
  QTest::newRow("IIF Null") << "IIF(NULL,'t','f')"
                            << "f";
  // An empty text is found at position 1, on which row X of T09 depends.
  QTest::newRow("INSTR") << "INSTR('02','')"
                         << "1";
  // INT goes down to the next whole number, and FIX, two rows on, cuts towards zero; the two
  // differ only for negative fractions.
  QTest::newRow("INT") << "INT(-2.5)"
                       << "-3";
  QTest::newRow("FIX") << "FIX(-2.5)"
                       << "-2";
  QTest::newRow("SGN") << "SGN(-7)"
                       << "-1";
  // Leading blanks are skipped and reading stops at the first character that does not belong to a
  // number.
  QTest::newRow("VAL") << "VAL(' 12abc')"
                       << "12";
  QTest::newRow("VAL none") << "VAL('abc')"
                            << "0";
  QTest::newRow("ISNUMERIC") << "ISNUMERIC('12.5')"
                             << "-1";
  QTest::newRow("NZ") << "NZ(NULL,5)"
                      << "5";
  // 2020-01-01 is day 43831, and the 121 days of January to April bring it to 43952.
  QTest::newRow("CDATE text") << "CDATE('2020-05-01')"
                              << "43952";
  QTest::newRow("ISDATE") << "ISDATE('soon')"
                          << "0";
  // A class that is never closed makes the pattern an error rather than a plain mismatch.
  QTest::newRow("LIKE unclosed") << "IIF('a' LIKE '[a', 1, 0)"
                                 << "ERR";
  // In these statements % is the wildcard, so * matches only itself.
  QTest::newRow("LIKE star is literal") << "IIF('abc' LIKE 'a*', 1, 0)"
                                        << "0";
  QTest::newRow("LIKE Null") << "IIF(NULL LIKE 'a', 1, 0)"
                             << "0";
  // With an argument this is SQLite's own date(), which gives ten characters such as 2024-03-05.
  // Only the empty DATE() is Jet's.
  QTest::newRow("date('now') still works") << "LENGTH(date('now'))"
                                           << "10";
}

// A failure must show in the result of execute(), whether it comes from reading the statement or
// from working out the value.
void tst_JetSql::functions() {
  QFETCH(QString, expression);
  QFETCH(QString, value);
  Database d;
  QSqlQuery q(d.db());
  const QString sql = QStringLiteral("SELECT %1 AS V").arg(expression);
  const bool ok = jet::execute(d.db(), q, sql);
  if (value == QLatin1String("ERR")) {
    QVERIFY2(!ok, qPrintable(jet::toSqlite(sql)));
    return;
  }
  QVERIFY2(ok, qPrintable(jet::toSqlite(sql) + " " + q.lastError().text()));
  QCOMPARE(jettest::rowsOf(q), QStringList{value});
}

namespace {
// A clock that moves on 700 ms at every reading, from just before midnight.
class TickingClock : public rt::ClockProvider {
public:
  QDateTime now() const override {
    // The readings are 23:59:58.0, 58.7 and 59.4, and the fourth is already past midnight. A
    // statement that asked the clock for each of eight rows would see two different dates.
    const QDateTime at = start_.addMSecs(700 * readings_);
    ++readings_;
    return at;
  }
  // Mutable because now() is const, and public so that the test can compare the number of
  // readings.
  mutable int readings_ = 0;

private:
  QDateTime start_{QDate(2024, 3, 5), QTime(23, 59, 58)};
};
} // namespace

// Every NOW() and DATE() of one statement is the statement's time, however
// many rows it reads and however long it takes; the next statement has its own.
void tst_JetSql::nowIsTheStatementsTime() {
  Database d;
  QVERIFY(d.createSchema());
  QVERIFY(d.raw("INSERT INTO Customers (CustNo) VALUES (1),(2),(3),(4),(5),(6),(7),(8)"));
  auto clock = std::make_shared<TickingClock>();
  // Replaces the fixed clock that the constructor of Database installed. Its destructor clears
  // this one again.
  rt::setClockProvider(clock);
  QSqlQuery q(d.db());
  QVERIFY(
      jet::execute(d.db(), q,
                   "SELECT MIN(NOW()),MAX(NOW()),MIN(DATE()),MAX(DATE()),COUNT(*) FROM Customers "
                   "WHERE NOW()>0"));
  QVERIFY(q.next());
  // QCOMPARE allows doubles a small relative difference, here about 4 ms at this size, so a step
  // of 700 ms would still be noticed.
  QCOMPARE(q.value(0).toDouble(), q.value(1).toDouble());
  QCOMPARE(q.value(2).toDouble(), q.value(3).toDouble());
  // DATE() must come from the same reading as NOW(): it is that number without its fraction.
  QCOMPARE(q.value(2).toDouble(), std::floor(q.value(0).toDouble()));
  QCOMPARE(q.value(4).toInt(), 8);
  // The statement uses the time five times over eight rows, yet the clock may be read once.
  QCOMPARE(clock->readings_, 1);
  const double first = q.value(0).toDouble();
  q.finish();
  // Writes the time into each of the eight rows as text, so that the count of distinct names below
  // shows whether they all got the same one.
  QVERIFY(jet::execute(d.db(), q, "UPDATE Customers SET CustName=CSTR(NOW()) WHERE NOW()>0"));
  QCOMPARE(clock->readings_, 2);
  QVERIFY(
      jet::execute(d.db(), q, "SELECT COUNT(*) FROM (SELECT DISTINCT CustName FROM Customers)"));
  QVERIFY(q.next());
  QCOMPARE(q.value(0).toInt(), 1);
  q.finish();
  QVERIFY(jet::execute(d.db(), q, "SELECT NOW()"));
  QVERIFY(q.next());
  // The next statement must have a time of its own and not one kept from the first.
  QVERIFY(q.value(0).toDouble() > first);
}

namespace {
// The separator goes between the pieces only, so the chain of 1=1 does not end in OR. With zero
// times the result is empty.
QString repeated(const QString &piece, int times, const QString &separator = QString()) {
  QStringList pieces;
  for (int i = 0; i < times; ++i) {
    pieces << piece;
  }
  return pieces.join(separator);
}
} // namespace

// Inputs that once crashed the translator or a function, or changed the
// statement: each now fails with an error, or gives the value Jet gives.
void tst_JetSql::badInputFailsCleanly_data() {
  QTest::addColumn<QString>("sql");
  QTest::addColumn<QStringList>("expect"); // {"ERR"}: the statement fails
  const QStringList err{"ERR"};
  // Each bracket is one level deeper for a parser that calls itself. The depth has to end in an
  // error before the stack runs out.
  QTest::newRow("6000 nested parentheses")
      << "SELECT " + QString(6000, '(') + "1" + QString(6000, ')') + " AS V" << err;
  QTest::newRow("6000 unclosed parentheses") << "SELECT " + QString(6000, '(') + "1" << err;
  QTest::newRow("6000 nested ABS")
      << "SELECT " + repeated("ABS(", 6000) + "1" + QString(6000, ')') + " AS V" << err;
  // Nothing is bracketed here, but each OR takes the chain before it as its left side, so the tree
  // is as deep as the chain is long.
  QTest::newRow("OR chain of 20000")
      << "SELECT 1 AS V WHERE " + repeated("1=1", 20000, " OR ") << err;
  // Each NOT has the next one as its operand, which nests without brackets; the signs in the next
  // row do the same.
  QTest::newRow("20000 NOT") << "SELECT " + repeated("NOT ", 20000) + "1 AS V" << err;
  QTest::newRow("20000 signs") << "SELECT " + repeated("- ", 20000) + "1 AS V" << err;
  QTest::newRow("5000 UNION members") << "SELECT 1 AS V" + repeated(" UNION SELECT 1", 5000) << err;
  QTest::newRow("2000 joins") << "SELECT * FROM T" + repeated(" INNER JOIN T ON 1=1", 2000) << err;
  QTest::newRow("6000 parentheses in FROM")
      << "SELECT * FROM " + QString(6000, '(') + "T" + QString(6000, ')') << err;
  // The counterpart to the rows above: forty levels are ordinary and must not meet the limit.
  QTest::newRow("deep enough still runs")
      << "SELECT " + QString(40, '(') + "1" + QString(40, ')') + " AS V" << QStringList{"1"};
  // This row and the next three stop at different places before a column list is complete.
  QTest::newRow("CREATE TABLE alone") << "CREATE TABLE" << err;
  QTest::newRow("CREATE TABLE x.") << "CREATE TABLE x." << err;
  QTest::newRow("CREATE TABLE x.y") << "CREATE TABLE x.y" << err;
  QTest::newRow("CREATE TABLE (") << "CREATE TABLE (" << err;
  // With the semicolons dropped no statement is left, and that is an error and not an empty
  // success.
  QTest::newRow(";;;;") << ";;;;" << err;
  QTest::newRow(";") << ";" << err;
  // The lowest 64-bit integer divided by -1 would be 9223372036854775808, one more than the type
  // can hold.
  QTest::newRow("lowest integer \\ -1") << "SELECT (-9223372036854775807-1) \\ -1 AS V" << err;
  // The operand must fit an integer before the division, and 1e300 does not, whatever it is
  // divided by.
  QTest::newRow("huge \\ 2") << "SELECT 1e300 \\ 2 AS V" << err;
  // The number is too large for a double and would become infinity.
  QTest::newRow("VAL overflow") << "SELECT VAL('1e99999') AS V" << err;
  // An index outside the list normally gives Null, but this one does not fit an integer at all.
  QTest::newRow("CHOOSE huge index") << "SELECT CHOOSE(1e300,'a') AS V" << err;
  QTest::newRow("MID huge start") << "SELECT MID('abc',1e300) AS V" << err;
  QTest::newRow("MID huge length") << "SELECT MID('abc',1,1e300) AS V" << err;
  QTest::newRow("LEFT huge length") << "SELECT LEFT('abc',-1e300) AS V" << err;
  // Half of a surrogate pair is no character and has no valid UTF-8 form, so the statement is
  // refused rather than changed.
  QTest::newRow("lone surrogate in a literal")
      << QString("SELECT '") + QChar(0xD800) + "' AS V" << err;
  QTest::newRow("lone surrogate in a name")
      << QString("SELECT [") + QChar(0xDC00) + "] FROM T" << err;
  // Both halves together are one character, and LEN counts its two UTF-16 units.
  QTest::newRow("surrogate pair passes")
      << QString("SELECT LEN('") + QChar(0xD83D) + QChar(0xDE00) + "') AS V" << QStringList{"2"};
  // 55296 is 0xD800, the first half of a pair. Written into the literal it would make the
  // statement unreadable, so it must be worked out when the statement runs.
  QTest::newRow("CHRW of half a pair stays a call")
      << "SELECT LEN('a' + CHRW(55296)) AS V" << QStringList{"2"};
  // A zero character must not end the text: a, 0 and b are three characters.
  QTest::newRow("CHR(0) inside a text") << "SELECT LEN('a'+CHR(0)+'b') AS V" << QStringList{"3"};
  // Looks at the places themselves: position 2 has code 0 and position 3 is b, joined to "0b".
  QTest::newRow("CHR(0) keeps its place")
      << "SELECT ASC(MID('a'+CHR(0)+'b',2,1)) & MID('a'+CHR(0)+'b',3,1) AS V" << QStringList{"0b"};
  // If the alias were put in brackets as it is, its ] would close the name and the rest would add
  // a second column with the value 2. The test function also compares the name for this row.
  QTest::newRow("] in a text alias is one column")
      << "SELECT 1 AS 'x],2 AS [y'" << QStringList{"1"};
  // Table T is empty, so success means only that both quoting characters in the alias were
  // accepted.
  QTest::newRow("] and ` in a text alias")
      << "SELECT 7 AS 'a]`b' FROM T UNION SELECT 7 AS 'a]`b' FROM T" << QStringList{};
}

void tst_JetSql::badInputFailsCleanly() {
  QFETCH(QString, sql);
  QFETCH(QStringList, expect);
  Database d;
  QVERIFY(d.createSchema());
  QSqlQuery q(d.db());
  QString error;
  const bool ok = jet::execute(d.db(), q, sql, &error);
  if (expect == QStringList{"ERR"}) {
    // Some of these statements are tens of thousands of characters long, so only the start of the
    // translation is printed.
    QVERIFY2(!ok, qPrintable(jet::toSqlite(sql).left(200)));
    // A failure without a message would not count as a clean one.
    QVERIFY(!error.isEmpty());
    return;
  }
  QVERIFY2(ok, qPrintable(error));
  QCOMPARE(jettest::rowsOf(q), expect);
  if (sql.contains("AS 'x],2 AS [y'")) {
    // One name that holds the bracket and the comma proves that the alias was not split, which the
    // value 1 alone would not show so clearly.
    QCOMPARE(jettest::columnsOf(q), QStringList{"x],2 AS [y"});
  }
}

MDR_TEST(tst_JetSql)
#include "tst_JetSql.moc"
