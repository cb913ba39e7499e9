// The Access database class: transactions, values, schema operations,
// stored queries, maintenance and compaction.
#include "DbFixture.h"

#include "database/JetCatalog.h"
#include "database/clsAccessDatabase.h"
#include "database/mod35Fields.h"

#include <QTest>

using namespace ado;

// Each test function, and each row of a data-driven one, starts from a new file: Qt Test calls
// init before it and cleanup after it. The starting point is an open connection and a table Cust
// with one row, Ann, with CustKey 1 and Qty 1. Row counts and key values in the tests below are
// worked out from that row, so a change to init changes their expected numbers.
class tst_clsAccessDatabase : public QObject {
  Q_OBJECT

  QString path_;
  std::unique_ptr<clsAccessDatabase> db_;

  // The fallback of -1 can never be a real row count, so a query that yields no value is not
  // mistaken for an empty table. The brackets let the name be any table name, reserved words
  // included.
  int count(const QString &table) {
    return rt::CLng(db_->GetReadOnlyValue(QStringLiteral("SELECT COUNT(*) FROM [%1]").arg(table), rt::Variant(-1)));
  }

private slots:
  // CustKey is a counter, so Ann gets 1 and the next insert gets 2. Qty has no default: an insert
  // that leaves it out stores Null, which valuesAndIdentity relies on.
  void init() {
    path_ = dbtest::newAccessFile();
    db_ = std::make_unique<clsAccessDatabase>();
    db_->setDatabaseFilename(path_);
    db_->OpenConnection();
    QVERIFY(db_->IsConnectionOpen());
    db_->Execute(QStringLiteral("CREATE TABLE Cust (CustKey COUNTER, CustName TEXT(30) DEFAULT '', Qty LONG)"));
    db_->Execute(QStringLiteral("INSERT INTO Cust (CustName, Qty) VALUES ('Ann', 1)"));
  }
  // Destroying the object here, rather than in each test, also covers tests that stopped at a
  // failed check or left the connection open.
  void cleanup() { db_.reset(); }

  void openingAndState() {
    QCOMPARE(db_->DBTimeOffsetMinutes(), 0);
    QCOMPARE(db_->Connection()->CommandTimeout(), 30);
    // The object's own open connection is enough to rule out exclusive use.
    QVERIFY(!db_->CanOpenDatabaseExclusively());
    db_->CloseConnection();
    QVERIFY(!db_->IsConnectionOpen());
    // A negative timeout is stored as 0. The value 60 set next has to be in place before the
    // connection is opened, because the check reads it back from the new connection's command
    // timeout.
    db_->setConnectionTimeout(-5);
    QCOMPARE(db_->ConnectionTimeout(), 0);
    db_->setConnectionTimeout(60);
    db_->OpenReadOnlyConnection();
    QVERIFY(db_->IsConnectionOpen());
    QCOMPARE(db_->Connection()->CommandTimeout(), 60);
    // The connection opened read-only must refuse a changing statement with an error, not ignore
    // it.
    QVERIFY_THROWS_EXCEPTION(Error, db_->Execute(QStringLiteral("DELETE FROM Cust")));
    db_->CloseConnection();
    // Closing also drops the per-connection settings: the object is no longer read-only and the
    // timeout of 60 is back at 30.
    QVERIFY(!db_->IsReadOnly());
    QCOMPARE(db_->ConnectionTimeout(), 30);
    // A missing file: one message, nothing opened, nothing created.
    QStringList messages;
    // The handler belongs to the class, not to one object, and this one holds a reference to the
    // local list. It is taken out before the first check below, since a failed check returns at
    // once and would leave a handler pointing at a dead list.
    clsAccessDatabase::setMessageHandler([&](const QString &m) { messages << m; });
    clsAccessDatabase missing;
    missing.setDatabaseFilename(path_ + QStringLiteral(".nothere"));
    missing.OpenConnection();
    clsAccessDatabase::setMessageHandler(nullptr);
    QVERIFY(!missing.IsConnectionOpen());
    QCOMPARE(messages.size(), 1);
    // Seven parts mean six line breaks in the one message.
    QCOMPARE(messages[0].split(QStringLiteral("\r\n")).size(), 7);
    QVERIFY(!QFile::exists(path_ + QStringLiteral(".nothere")));
    // A file that does not exist has size 0 and raises no error.
    QCOMPARE(missing.DatabaseSize(), 0);
    // The copy takes over the file name and is a separate object without an open connection; db_
    // is closed at this point too.
    std::unique_ptr<clsAccessDatabase> copy = db_->Clone();
    QCOMPARE(copy->DatabaseFilename(), path_);
    QVERIFY(!copy->IsConnectionOpen());
  }

  // Follows the nesting level through commit, rollback and close. Inner levels are only counted,
  // so the data is decided by the outermost commit, by RollbackAllTransactions or by closing the
  // connection.
  void nestedTransactions() {
    db_->BeginTransaction();
    db_->BeginTransaction();
    db_->Execute(QStringLiteral("INSERT INTO Cust (CustName) VALUES ('Bob')"));
    db_->RollbackLastTransaction(); // only the level
    QCOMPARE(db_->TransactionNestLevel(), 1);
    // Bob was inserted at level 2 and the rollback only went down to level 1. This commit ends the
    // outer level and keeps him: Ann and Bob make 2.
    db_->CommitTransaction();
    QCOMPARE(count(QStringLiteral("Cust")), 2);
    db_->BeginTransaction();
    db_->BeginTransaction();
    db_->Execute(QStringLiteral("INSERT INTO Cust (CustName) VALUES ('Cy')"));
    // Both levels go at once and the insert of Cy is undone, so the count stays at 2.
    db_->RollbackAllTransactions();
    QCOMPARE(count(QStringLiteral("Cust")), 2);
    db_->CommitTransaction(); // nothing pending: nothing happens
    db_->BeginTransaction();
    db_->BeginTransaction();
    db_->Execute(QStringLiteral("DELETE FROM Cust"));
    // Closing with two levels pending discards the delete. After reopening, both rows are there
    // and the level starts from 0 again.
    db_->CloseConnection();
    QCOMPARE(db_->TransactionNestLevel(), 0);
    db_->OpenConnection();
    QCOMPARE(count(QStringLiteral("Cust")), 2);
    // The result is the number of rows changed, here Ann and Bob. A statement that fails, as with
    // the missing table next, gives 0 instead of an error and leaves no level open.
    QCOMPARE(db_->ExecuteWithinTransaction(QStringLiteral("UPDATE Cust SET Qty=4")), 2);
    QCOMPARE(db_->ExecuteWithinTransaction(QStringLiteral("UPDATE Missing SET Qty=4")), 0);
    QCOMPARE(db_->TransactionNestLevel(), 0);
  }

  void valuesAndIdentity() {
    // No row has key 99, so the fallback comes back. It is text while Qty is a number, so the type
    // alone tells which of the two was returned.
    QVERIFY(db_->GetReadOnlyValue(QStringLiteral("SELECT Qty FROM Cust WHERE CustKey=99"), rt::Variant("d")).isString());
    db_->Execute(QStringLiteral("INSERT INTO Cust (CustName) VALUES ('Bob')"));
    QCOMPARE(rt::CLng(db_->LastAutoIncrementValue()), 2);
    QCOMPARE(rt::CStr(db_->GetReadOnlyValue(QStringLiteral("SELECT Qty FROM Cust WHERE CustKey=2"), rt::Variant("d"))),
             QStringLiteral("d")); // Null gives the default
    // Text comparison in the SQL ignores letter case: 'bob' finds the stored 'Bob'.
    QVERIFY(db_->DoRecordsExist(QStringLiteral("SELECT * FROM Cust WHERE CustName='bob'")));
    QVERIFY(db_->DatabaseSize() > 0);
  }

  // Covers the remembered table check and the column lists, which end in one space when the table
  // has columns and are empty when it is missing.
  void tableChecksAndFieldLists() {
    const int before = db_->catalogueLookups();
    QVERIFY(db_->DoesTableExist(QStringLiteral("Cust")));
    QVERIFY(db_->DoesTableExist(QStringLiteral("CUST")));
    // Two checks of the same table in different letter case cost one catalogue lookup: the first
    // answer is kept and found again under the other spelling.
    QCOMPARE(db_->catalogueLookups(), before + 1);
    QVERIFY(!db_->DoesTableExist(QStringLiteral("Nope")));
    QCOMPARE(db_->FieldList(QStringLiteral("Cust")), QStringLiteral("[CustKey],[CustName],[Qty] "));
    // No setTableName is called in this test. The empty name here and the two calls below answer
    // for Cust, the table last listed by name, so keep the call above in front of them.
    QCOMPARE(db_->FieldListWithTableNames(QString()), QStringLiteral("[Cust].[CustKey],[Cust].[CustName],[Cust].[Qty] "));
    // Format 3 quotes names the MySQL way, with backticks; format 0 leaves them bare.
    QCOMPARE(db_->GetAccessFieldListInOtherDatabaseFormat(3), QStringLiteral("`CustKey`,`CustName`,`Qty` "));
    QCOMPARE(db_->GetAccessFieldListInOtherDatabaseFormat(0), QStringLiteral("CustKey,CustName,Qty "));
    QCOMPARE(db_->FieldList(QStringLiteral("Missing")), QString());
  }

  // Changes the type of filled columns and checks each converted value. Before the rebuild the
  // rows are Ann ('0', Null), Bob ('-1', '12abc') and Cy (Null, 'abc').
  void rebuildingColumns() {
    db_->setTableName(QStringLiteral("Cust"));
    db_->Execute(QStringLiteral("ALTER TABLE Cust ADD COLUMN Flag TEXT(5)"));
    db_->Execute(QStringLiteral("ALTER TABLE Cust ADD COLUMN Amount TEXT(10)"));
    db_->Execute(QStringLiteral("INSERT INTO Cust (CustName, Flag, Amount) VALUES ('Bob', '-1', '12abc')"));
    db_->Execute(QStringLiteral("INSERT INTO Cust (CustName, Flag, Amount) VALUES ('Cy', NULL, 'abc')"));
    db_->Execute(QStringLiteral("UPDATE Cust SET Flag='0', Amount=NULL WHERE CustName='Ann'"));
    // The default is true so that a Null that takes the default can be told from a text that reads
    // as false: Ann's '0' gives false, Cy's Null gives true.
    db_->CreateBooleanField(QStringLiteral("Flag"), true);
    db_->CreateNumberField(QStringLiteral("Amount"), adDouble, 0);
    Recordset rs = db_->OpenReadOnlyRecordset(QStringLiteral("SELECT Flag, Amount FROM Cust ORDER BY CustKey"));
    QCOMPARE(rs.Field(0).type, int(adBoolean));
    QVERIFY(!rt::CBool(rs.value(0)));
    QCOMPARE(rt::CDbl(rs.value(1)), 0.0);
    rs.MoveNext();
    QVERIFY(rt::CBool(rs.value(0)));
    // The leading digits of '12abc' count and the rest is dropped, giving 12. The 'abc' of the
    // next row has no leading digits and gives 0.
    QCOMPARE(rt::CDbl(rs.value(1)), 12.0);
    rs.MoveNext();
    QVERIFY(rt::CBool(rs.value(0))); // Null kept the default
    QCOMPARE(rt::CDbl(rs.value(1)), 0.0);
    // The rebuild works through a column with the prefix "___", which must be gone once it has
    // finished.
    QVERIFY(!db_->DoesFieldExist(QStringLiteral("___Flag")));
    // A longer text is cut; a missing column is left alone.
    db_->Execute(QStringLiteral("UPDATE Cust SET CustName='abcdefghijklmnopqrstuvwxy' WHERE CustKey=1"));
    // The value has 25 letters and fitted the old size of 30. After the resize the first 10 remain
    // and the column itself reports 10.
    db_->ResizeTextField(QStringLiteral("CustName"), 10, QString());
    QCOMPARE(rt::CStr(db_->GetReadOnlyValue(QStringLiteral("SELECT CustName FROM Cust WHERE CustKey=1"), rt::Variant())),
             QStringLiteral("abcdefghij"));
    QCOMPARE(db_->OpenReadOnlyRecordset(QStringLiteral("SELECT CustName FROM Cust")).Field(0).definedSize, 10);
    db_->ResizeTextField(QStringLiteral("NoSuchColumn"), 10, QString());
    QVERIFY(!db_->DoesFieldExist(QStringLiteral("NoSuchColumn")));
    // A new table from its first column.
    db_->setTableName(QStringLiteral("Fresh"));
    // Fresh does not exist yet, so creating its first column has to create the table as well.
    db_->CreateLongField(QStringLiteral("Counter"), 7);
    // The text is replaced before the statement is sent, so the database receives VALUES (7) and
    // never sees the word DEFAULT.
    db_->Execute(QStringLiteral("INSERT INTO Fresh (Counter) VALUES (DEFAULT)").replace(QStringLiteral("(DEFAULT)"), QStringLiteral("(7)")));
    QVERIFY(db_->DoesTableExist(QStringLiteral("Fresh")));
  }

  // A value that cannot be converted fails the rebuild as a whole: the
  // column is as it was, no "___" copy is left, and a retry after fixing the
  // value works.
  void failedRebuildLeavesTheColumn() {
    db_->setTableName(QStringLiteral("Cust"));
    db_->Execute(QStringLiteral("ALTER TABLE Cust ADD COLUMN Amount TEXT(10)"));
    // The exponent is far beyond the range of a double, which ends near 1.8e308. Unlike '12abc'
    // above, which is read as 12, this value makes the conversion raise an error.
    db_->Execute(QStringLiteral("INSERT INTO Cust (CustName, Amount) VALUES ('Bob', '1e99999')"));
    QVERIFY_THROWS_EXCEPTION(Error, db_->CreateNumberField(QStringLiteral("Amount"), adDouble, 0));
    QVERIFY(!db_->DoesFieldExist(QStringLiteral("___Amount")));
    QCOMPARE(rt::CStr(db_->GetReadOnlyValue(QStringLiteral("SELECT Amount FROM Cust WHERE CustName='Bob'"),
                                            rt::Variant())),
             QStringLiteral("1e99999"));
    // The column must still be text, with its value untouched, and the transaction level back at
    // 0. A level left open here would swallow the later statements of this connection.
    QCOMPARE(db_->OpenReadOnlyRecordset(QStringLiteral("SELECT Amount FROM Cust")).Field(0).type, int(adVarWChar));
    QCOMPARE(db_->TransactionNestLevel(), 0);
    db_->Execute(QStringLiteral("UPDATE Cust SET Amount='12' WHERE CustName='Bob'"));
    db_->CreateNumberField(QStringLiteral("Amount"), adDouble, 0);
    QCOMPARE(rt::CDbl(db_->GetReadOnlyValue(QStringLiteral("SELECT Amount FROM Cust WHERE CustName='Bob'"),
                                            rt::Variant())),
             12.0);
  }

  // A file nobody may write is opened read-only, for root too.
  void readOnlyFileIsNotWritten() {
    db_->CloseConnection();
    // The permissions are changed while no connection holds the file, and the bytes are read
    // before it is reopened, so the comparison covers opening, the refused delete, the count and
    // closing.
    QFile::setPermissions(path_, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    const QByteArray before = [&] {
      QFile f(path_);
      // A file that cannot be read gives an empty array, which the comparison with the real
      // content further down then reports.
      return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    db_->OpenConnection();
    QVERIFY(db_->IsConnectionOpen());
    QVERIFY_THROWS_EXCEPTION(Error, db_->Execute(QStringLiteral("DELETE FROM Cust")));
    QCOMPARE(count(QStringLiteral("Cust")), 1);
    // Closing comes before the second read so that anything written on closing would show up in
    // the bytes.
    db_->CloseConnection();
    QFile f(path_);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    f.close();
    // Write permission is given back so that the file can be handled normally after the test.
    QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner);
  }

  // Each value could end a quoted default early if it were pasted into the SQL as it is. The empty
  // row tests the other edge, where a default is given but has no characters.
  void textDefaultsWithQuotesStayLiterals_data() {
    QTest::addColumn<QString>("value");
    QTest::newRow("apostrophe") << QStringLiteral("O'Brien");
    QTest::newRow("double quote") << QStringLiteral("say \"hi\"");
    QTest::newRow("both") << QStringLiteral("'\"'");
    QTest::newRow("empty") << QString();
  }
  void textDefaultsWithQuotesStayLiterals() {
    QFETCH(QString, value);
    db_->setTableName(QStringLiteral("Cust"));
    db_->CreateTextField(QStringLiteral("Nick"), 20, value);
    db_->Execute(QStringLiteral("INSERT INTO Cust (Qty) VALUES (9)"));
    // The insert leaves Nick out, so the value read is the column's default. With "?" as fallback,
    // an empty default passes only if empty text was stored: a Null would come back as "?".
    QCOMPARE(rt::TextOf(db_->GetReadOnlyValue(QStringLiteral("SELECT Nick FROM Cust WHERE Qty=9"), rt::Variant("?"))), value);
    // Ann's row existed before the column did, so adding the column has to fill existing rows with
    // the default too.
    QCOMPARE(rt::TextOf(db_->GetReadOnlyValue(QStringLiteral("SELECT Nick FROM Cust WHERE Qty=1"), rt::Variant("?"))), value);
    // The module's own text column takes the same defaults.
    adox::Table table{*db_->Connection(), QStringLiteral("Cust")};
    mod35Fields::CreateTextField(table, QStringLiteral("Other"), 20, value);
    mod35Fields::CreateMemoField(table, QStringLiteral("Note"), value);
    db_->Execute(QStringLiteral("INSERT INTO Cust (Qty) VALUES (10)"));
    QCOMPARE(rt::TextOf(db_->GetReadOnlyValue(QStringLiteral("SELECT Other FROM Cust WHERE Qty=10"), rt::Variant("?"))), value);
    // Null is the fallback here so that a stored Null comes through. An empty default on a memo
    // column gives Null, unlike the text column above, where it gives empty text.
    const rt::Variant note = db_->GetReadOnlyValue(QStringLiteral("SELECT Note FROM Cust WHERE Qty=10"), rt::Variant::null());
    QCOMPARE(value.isEmpty() ? note.isNull() : rt::TextOf(note) == value, true);
  }

  void indexes() {
    adox::Table table{*db_->Connection(), QStringLiteral("Cust")};
    db_->Execute(QStringLiteral("CREATE TABLE Other (K LONG, PrimaryKey LONG)"));
    // A minus before a column name means descending order. The second call uses the same index
    // name with one column less, and the loop below must find only that later definition.
    mod35Fields::CreateIndex(table, QStringLiteral("ix"), QStringLiteral("-Qty"), QStringLiteral("CustName"), QString(), false);
    mod35Fields::CreateIndex(table, QStringLiteral("ix"), QStringLiteral("-Qty"), QString(), QString(), false); // replaces
    db_->setTableName(QStringLiteral("Other"));
    db_->CreateIndex(QStringLiteral("PrimaryKey"), QString(), QString(), QString(), false);
    // The last argument asks for an index that is not unique, yet the name PrimaryKey makes it the
    // primary key and therefore unique. The column list of this later call is the one that
    // remains: K.
    db_->CreateIndex(QStringLiteral("PrimaryKey"), QStringLiteral("K"), QString(), QString(), false);
    QVERIFY(db_->DoesIndexExist(QStringLiteral("primarykey")));
    const QList<jetcat::Index> cust = jetcat::indexes(*db_->Connection(), QStringLiteral("Cust"));
    const QList<jetcat::Index> other = jetcat::indexes(*db_->Connection(), QStringLiteral("Other"));
    // The loop checks nothing if no index matches, so the flag is needed to make a missing index
    // fail the test.
    bool found = false;
    for (const jetcat::Index &ix : cust) {
      if (ix.name == QLatin1String("ix")) {
        found = true;
        QVERIFY(!ix.unique);
        QCOMPARE(ix.columns.size(), 1);
        QCOMPARE(ix.columns[0].name, QStringLiteral("Qty"));
        QVERIFY(ix.columns[0].descending);
      }
    }
    QVERIFY(found);
    QCOMPARE(other.size(), 1);
    QVERIFY(other[0].primaryKey && other[0].unique);
    QCOMPARE(other[0].columns[0].name, QStringLiteral("K"));
    db_->Execute(QStringLiteral("INSERT INTO Other (K) VALUES (1)"));
    QVERIFY_THROWS_EXCEPTION(Error, db_->Execute(QStringLiteral("INSERT INTO Other (K) VALUES (1)")));
    // An index name of one table does not clash with another's.
    table.name = QStringLiteral("Cust");
    mod35Fields::CreateIndex(table, QStringLiteral("PrimaryKey"), QStringLiteral("CustName"), QString(), QString(), false);
    db_->DeleteAllIndexes(QStringLiteral("Other"));
    // The table set on the object is still Other, so the index of the same name on Cust does not
    // count here.
    QVERIFY(!db_->DoesIndexExist(QStringLiteral("PrimaryKey")));
  }

  // Creates, replaces and deletes one stored query under changing letter case, through the module
  // function and through the class. After each step the catalogue must list a single entry, not a
  // second one beside it.
  void storedQueries() {
    db_->Execute(QStringLiteral("CREATE TABLE Inv (InvNo LONG)"));
    db_->Execute(QStringLiteral("INSERT INTO Inv (InvNo) VALUES (9)"));
    bool quiet = false;
    Connection &c = *db_->Connection();
    mod35Fields::CreateNewQueryADO(c, QStringLiteral("qOpen"), QStringLiteral("SELECT CustKey FROM Cust WHERE Qty=1"), quiet);
    QCOMPARE(jetcat::storedQueries(c).size(), 1);
    const QString stored = jetcat::storedQueries(c)[0].text;
    // Name and text differ from the stored ones only in letter case and outer spaces. That counts
    // as the same query, so the stored text keeps its first form.
    mod35Fields::CreateNewQueryADO(c, QStringLiteral("QOPEN"), QStringLiteral("  select custkey from cust where qty=1 "), quiet);
    QCOMPARE(jetcat::storedQueries(c)[0].text, stored); // unchanged
    QCOMPARE(c.OpenReadOnly(QStringLiteral("SELECT * FROM qOpen")).RecordCount(), 1);
    // A union is stored as a procedure, not as a view, so the entry changes its kind while keeping
    // its name. UNION drops duplicate rows; InvNo is 9 and CustKey is 1, so both remain and the
    // count is 2.
    mod35Fields::CreateNewQueryADO(c, QStringLiteral("qOpen"), QStringLiteral("select CustKey from Cust union SELECT InvNo FROM Inv"), quiet);
    QCOMPARE(jetcat::storedQueries(c).size(), 1);
    QCOMPARE(jetcat::storedQueries(c)[0].kind, QStringLiteral("PROCEDURE"));
    QCOMPARE(c.OpenReadOnly(QStringLiteral("SELECT * FROM qOpen")).RecordCount(), 2);
    // The class's own member, and a failing text with the quiet flag.
    db_->CreateView(QStringLiteral("qOpen"), QStringLiteral("SELECT CustName FROM Cust"));
    QCOMPARE(jetcat::storedQueries(c)[0].kind, QStringLiteral("VIEW"));
    // With the flag set, the faulty SQL raises no error and adds no entry, so the count stays at
    // 1.
    quiet = true;
    mod35Fields::CreateNewQueryADO(c, QStringLiteral("qBad"), QStringLiteral("SELECT FROM WHERE"), quiet);
    QCOMPARE(jetcat::storedQueries(c).size(), 1);
    db_->DeleteView(QStringLiteral("QOPEN"));
    QVERIFY(jetcat::storedQueries(c).isEmpty());
    QVERIFY(!jetcat::tableExists(c, QStringLiteral("qOpen")));
  }

  // The repairs run one after another on the same data: each step relies on the rows and seeds the
  // one before it left.
  void maintenance() {
    db_->Execute(QStringLiteral("INSERT INTO Cust (CustName, Qty) VALUES (NULL, 2)"));
    db_->Execute(QStringLiteral("ALTER TABLE Cust ADD COLUMN Memo MEMO"));
    db_->Execute(QStringLiteral("UPDATE Cust SET Memo=''"));
    db_->FixNullsInAllTables();
    QCOMPARE(count(QStringLiteral("Cust")), 2);
    // The two kinds of column are repaired in opposite directions: a text column must hold no
    // Null, a memo column no empty text.
    QVERIFY(!db_->DoRecordsExist(QStringLiteral("SELECT * FROM Cust WHERE CustName IS NULL OR Memo=''")));
    db_->Execute(QStringLiteral("DELETE FROM Cust WHERE CustKey=2"));
    // The seed is moved far off on purpose. With key 2 deleted the highest key is 1, so the repair
    // must come back to 2. The empty table further down gets 1.
    jetcat::setSeed(*db_->Connection(), QStringLiteral("Cust"), 100);
    db_->FixAutoIncrementSeedsInAllTables();
    QCOMPARE(jetcat::seed(*db_->Connection(), QStringLiteral("Cust")), 2);
    db_->Execute(QStringLiteral("CREATE TABLE Empty (K COUNTER, B TEXT(5), A LONG)"));
    db_->FixAutoIncrementSeedsInAllTables();
    QCOMPARE(jetcat::seed(*db_->Connection(), QStringLiteral("Empty")), 1);
    db_->SortFieldsInAllTables();
    QCOMPARE(db_->FieldList(QStringLiteral("Empty")), QStringLiteral("[A],[B],[K] "));
    // Sorting moved the counter from first to last place. The insert shows that it still numbers
    // rows and still starts at 1.
    db_->Execute(QStringLiteral("INSERT INTO Empty (B) VALUES ('x')"));
    QCOMPARE(rt::CLng(db_->GetReadOnlyValue(QStringLiteral("SELECT K FROM Empty"), rt::Variant())), 1);
    QCOMPARE(db_->FieldList(QStringLiteral("Cust")), QStringLiteral("[CustKey],[CustName],[Memo],[Qty] "));
  }

  void daoProperties() {
    // The two names choose the object: table and field for a column, a table alone for the table,
    // neither for the database itself.
    const clsAccessDatabase::DAOObject field{QStringLiteral("Cust"), QStringLiteral("CustName")};
    const clsAccessDatabase::DAOObject table{QStringLiteral("Cust"), QString()};
    const clsAccessDatabase::DAOObject database;
    QVERIFY(db_->DAOProperty(field, QStringLiteral("Caption")).isEmpty());
    // Created with its type, then only its value changes (dbText 10, dbLong 4).
    db_->SetDAOProperty(field, QStringLiteral("Caption"), 10, rt::Variant(QStringLiteral("Name")));
    QCOMPARE(rt::CStr(db_->DAOProperty(field, QStringLiteral("Caption"))), QStringLiteral("Name"));
    // The type passed is 4, a number, but the property was created as text. Reading back
    // "Customer" shows that the type argument has no effect once the property exists.
    db_->SetDAOProperty(field, QStringLiteral("Caption"), 4,
                        rt::Variant(QStringLiteral("Customer")));
    QCOMPARE(rt::CStr(db_->DAOProperty(field, QStringLiteral("Caption"))),
             QStringLiteral("Customer"));
    db_->SetDAOProperty(table, QStringLiteral("RowCount"), 4, rt::Variant(12.0));
    const rt::Variant rows = db_->DAOProperty(table, QStringLiteral("RowCount"));
    QCOMPARE(rt::CLng(rows), 12);
    db_->SetDAOProperty(database, QStringLiteral("AppTitle"), 10,
                        rt::Variant(QStringLiteral("Shop")));
    QCOMPARE(rt::CStr(db_->DAOProperty(database, QStringLiteral("AppTitle"))),
             QStringLiteral("Shop"));
    // Each object has its own; names keep their letter case.
    QVERIFY(db_->DAOProperty(table, QStringLiteral("Caption")).isEmpty());
    QVERIFY(db_->DAOProperty(field, QStringLiteral("caption")).isEmpty());
    // Clearing a property the object lacks does nothing; clearing one removes it.
    db_->ClearDAOProperty(field, QStringLiteral("Missing"));
    db_->ClearDAOProperty(field, QStringLiteral("Caption"));
    QVERIFY(db_->DAOProperty(field, QStringLiteral("Caption")).isEmpty());
    // Clearing the column's property must not touch those of other objects.
    QCOMPARE(rt::CStr(db_->DAOProperty(database, QStringLiteral("AppTitle"))),
             QStringLiteral("Shop"));
    // An object that is not there ends the member silently.
    const clsAccessDatabase::DAOObject none{QStringLiteral("Cust"), QStringLiteral("Nothing")};
    db_->SetDAOProperty(none, QStringLiteral("Caption"), 10, rt::Variant(QStringLiteral("x")));
    QVERIFY(db_->DAOProperty(none, QStringLiteral("Caption")).isEmpty());
    // The store is a system table: the table walks do not see it.
    db_->FixNullsInAllTables();
    // The type is compared where the listing includes the table; a listing without it passes as
    // well.
    for (const jetcat::TableEntry &t : jetcat::tables(*db_->Connection())) {
      if (t.name == QLatin1String("MSysDAOProperties")) {
        QCOMPARE(t.type, QStringLiteral("SYSTEM TABLE"));
      }
    }
  }

  void compactionKeepsTheData() {
    // Adds Qty 0 to 49. The delete keeps 0 to 10, which is 11 rows, and with Ann 12. The stored
    // query takes Qty 0 to 4 and Ann's 1, which makes 6.
    for (int i = 0; i < 50; ++i) {
      db_->Execute(QStringLiteral("INSERT INTO Cust (CustName, Qty) VALUES ('n%1', %1)").arg(i));
    }
    db_->Execute(QStringLiteral("DELETE FROM Cust WHERE Qty>10"));
    db_->CreateView(QStringLiteral("qSmall"), QStringLiteral("SELECT CustName FROM Cust WHERE Qty<5"));
    // The open file cannot be compacted, and nothing changes.
    QVERIFY_THROWS_EXCEPTION(Error, db_->CompactDatabase());
    QVERIFY(QFile::exists(path_));
    db_->CloseConnection();
    // A leftover of a failed run is removed only once the database is there.
    { QFile f(path_ + QStringLiteral(".compacting")); f.open(QIODevice::WriteOnly); f.write("old"); }
    db_->CompactDatabase();
    QVERIFY(QFile::exists(path_));
    QVERIFY(!QFile::exists(path_ + QStringLiteral(".compacting")));
    db_->OpenConnection();
    QCOMPARE(count(QStringLiteral("Cust")), 12);
    QCOMPARE(db_->OpenReadOnlyRecordset(QStringLiteral("SELECT * FROM qSmall")).RecordCount(), 6);
    // The column size must survive as well as the rows and the stored query, so the new file has
    // the same definitions as the old one.
    QCOMPARE(db_->OpenReadOnlyRecordset(QStringLiteral("SELECT CustName FROM Cust")).Field(0).definedSize, 30);
  }

  void compactionNeverDeletesTheOnlyCopy() {
    db_->CloseConnection();
    // Only the temporary file of an interrupted run is there: it is kept.
    const QString temporary = path_ + QStringLiteral(".compacting");
    // Renaming leaves the data under the temporary name only. Compaction then has no source and
    // must fail before it removes that file, which would otherwise be the last copy.
    QVERIFY(QFile::rename(path_, temporary));
    QVERIFY_THROWS_EXCEPTION(Error, db_->CompactDatabase());
    QVERIFY(QFile::exists(temporary));
    QVERIFY(!QFile::exists(path_));
  }

  void pictureData() {
    const QString file = QDir(mdrtest::scratchDir()).filePath(QStringLiteral("three.bin"));
    { QFile f(file); f.open(QIODevice::WriteOnly); f.write("\x01\x00\xff", 3); }
    const rt::Variant v = db_->GetPictureFieldDataFromFile(file);
    // The data travels as text with one character per byte, so Latin-1 turns it back into the same
    // three bytes.
    QCOMPARE(rt::TextOf(v).toLatin1(), QByteArray("\x01\x00\xff", 3));
    QVERIFY(db_->GetPictureFieldDataFromFile(file + QStringLiteral("x")).isNull());
    db_->setTableName(QStringLiteral("Cust"));
    db_->CreatePictureField(QStringLiteral("Pic"));
    Recordset rs = db_->OpenRecordset(QStringLiteral("SELECT CustKey, Pic FROM Cust"));
    // The recordset stands on its first row, Ann's, which is the row that gets the picture.
    rs.setValue(QStringLiteral("Pic"), v);
    rs.Update();
    Recordset back = db_->OpenReadOnlyRecordset(QStringLiteral("SELECT Pic FROM Cust"));
    QCOMPARE(back.Field(0).type, int(adLongVarBinary));
    QCOMPARE(back.bytes(QStringLiteral("Pic")), QByteArray("\x01\x00\xff", 3));
  }
};

MDR_TEST(tst_clsAccessDatabase)
#include "tst_clsAccessDatabase.moc"
