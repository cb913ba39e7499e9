// The recordset kinds on the Access stand-in and on the MariaDB peer.
#include "DbFixture.h"

#include "core/Clock.h"
#include "platform/jet/Jet.h"
#include "platform/jet/JetDate.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <functional>

using namespace ado;

// Drives the read-only, keyset and forward-only recordsets against real databases, Access and
// MariaDB, and checks what they read and write, often through a second statement that reads the
// stored rows back. A test that runs on both databases has a _data partner calling backends(); the
// test then calls setUpTable(), which opens c_, creates a table under a random name and inserts
// two rows. The tests share c_, table_ and backend_, and t() and date() build SQL from the last
// two, so setup has to come before either is used. After a test, cleanup() drops the server table
// and closes c_. Expected keys and sums rest on the two starting rows: key 1 is A-1 with Qty 3,
// key 2 is B-2 with Qty 7.
class tst_AdoRecordset : public QObject {
  Q_OBJECT

  Connection c_;
  // Holds the bare name without quoting; SQL text has to go through t(), which adds the marks the
  // current database wants.
  QString table_;
  QString backend_;

  // Gives `name` for MariaDB and [name] for Access. It reads both backend_ and table_, so a call
  // before they are set yields the wrong marks or an empty name.
  QString t() const { return backend_ == QLatin1String("mysql") ? QLatin1Char('`') + table_ + QLatin1Char('`') : QLatin1Char('[') + table_ + QLatin1Char(']'); }
  // The text inside is the same for both databases; only the delimiters differ, single quotes for
  // MariaDB and # for Access.
  QString date(const char *iso) const {
    return backend_ == QLatin1String("mysql") ? QStringLiteral("'%1'").arg(QLatin1String(iso))
                                              : QStringLiteral("#%1#").arg(QLatin1String(iso));
  }

  // Parts(PartKey auto, PartNo text(20) default 'NEW', Qty long default 5,
  // Price currency, Added date, Active yes/no default true, Notes memo) with
  // the rows A-1 and B-2.
  void setUpTable() {
    // QFETCH needs a "backend" column in the test's data, so a test without a _data partner must
    // call setUpTableFor() itself, as forwardOnlyMovesForwardOnly() does.
    QFETCH(QString, backend);
    setUpTableFor(backend);
  }
  // backend_ is set first and table_ before the first CREATE, because t() and date() build the
  // statements below from them.
  void setUpTableFor(const QString &backend) {
    backend_ = backend;
    // Starts from a fresh connection object, so nothing of the previous data row's connection
    // carries over.
    c_ = Connection();
    // A skip or failure inside a helper returns from the helper alone, not from the test. That is
    // why tests look at c_.IsOpen() after the setup before they go on.
    DB_OPEN(backend, c_);
    // Id128 writes the UUID as bare hex digits without braces or dashes, so the first ten can
    // stand in a table name. The random part keeps runs that share one server database from
    // meeting each other's tables.
    table_ = QStringLiteral("Parts_%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(10));
    if (backend == QLatin1String("mysql")) {
      // DECIMAL(19,4) keeps four decimals like the Access currency column, and utf8mb4 lets the
      // text columns hold any Unicode character.
      c_.Execute(QStringLiteral("CREATE TABLE %1 (PartKey INT NOT NULL AUTO_INCREMENT PRIMARY KEY, "
                                "PartNo VARCHAR(20) DEFAULT 'NEW', Qty INT DEFAULT 5, Price DECIMAL(19,4) DEFAULT 0, "
                                "Added DATETIME, Active TINYINT(1) NOT NULL DEFAULT 1, Notes LONGTEXT) "
                                "DEFAULT CHARSET=utf8mb4")
                     .arg(t()));
    } else {
      c_.Execute(QStringLiteral("CREATE TABLE %1 (PartKey COUNTER, PartNo TEXT(20) DEFAULT 'NEW', Qty LONG DEFAULT 5, "
                                "Price CURRENCY DEFAULT 0, Added DATETIME, Active YESNO DEFAULT TRUE, Notes MEMO)")
                     .arg(t()));
    }
    // Execute returns the number of rows written, here 1. Active is given as 0 against its default
    // of true, so a read that merely showed the default would be noticed.
    QCOMPARE(c_.Execute(QStringLiteral("INSERT INTO %1 (PartNo, Qty, Price, Added, Active, Notes) VALUES "
                                       "('A-1', 3, 1.25, %2, 0, 'first')")
                            .arg(t(), date("2024-03-05 10:30:00"))),
             1);
    // Price, Added and Active are left out, so B-2 gets 0, Null and true from the table
    // definition. Tests count on its Added and Notes being Null.
    c_.Execute(QStringLiteral("INSERT INTO %1 (PartNo, Qty, Notes) VALUES ('B-2', 7, NULL)").arg(t()));
  }

  // Also runs after a failed or skipped test, so it assumes neither an open connection nor an
  // existing table.
  void tearDown() {
    if (c_.IsOpen() && backend_ == QLatin1String("mysql") && !table_.isEmpty()) {
      // Errors are swallowed so that Close() below is still reached and no exception leaves the
      // cleanup slot.
      try {
        // A test that stopped halfway can leave a transaction open. MariaDB commits an open
        // transaction implicitly on DROP TABLE, so it is rolled back first.
        if (c_.InTransaction()) {
          c_.RollbackTrans();
        }
        c_.Execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(t()));
      } catch (...) {
      }
    }
    // Has to come after the drop, which needs the connection. It also runs when c_ was never
    // opened, as after keyOfARemadeTable().
    c_.Close();
  }

  // Defines the column setUpTable() fetches, with one data row per database, so a test using it
  // runs twice.
  void backends() {
    QTest::addColumn<QString>("backend");
    QTest::newRow("access") << QStringLiteral("access");
    QTest::newRow("mysql") << QStringLiteral("mysql");
  }

private slots:
  // Qt Test calls a slot of this name after each test function and after each of its data rows,
  // which gives the next data row a clean start.
  void cleanup() { tearDown(); }

  // A stored text that begins with U+FEFF (the database holds EF BB BF
  // first) comes back with it, by every kind of recordset; on the embedded
  // database it also compares unequal to the text without it.
  void leadingByteOrderMarkComesBack_data() { backends(); }
  void leadingByteOrderMarkComesBack() {
    setUpTable();
    if (!c_.IsOpen()) {
      return; // skipped
    }
    const QString bom(QChar(0xFEFF));
    // Four characters, the mark and then a, b, é, which is the length checked below. In UTF-8 they
    // take 3+1+1+2 = 7 bytes, so a count of bytes would not pass.
    const QString written = bom + QStringLiteral("ab\u00E9");
    const QString twice = bom + bom + QStringLiteral("x");
    // One through a statement's literal, one through the bound values of an
    // added row; a long text, read in pieces, with the mark where the
    // second piece begins.
    const QString longText = QString(4096, QLatin1Char('y')) + bom + QStringLiteral("z") +
                             QString(3000, QLatin1Char('w'));
    // This row gets key 3 and the one added below key 4, so ordering by PartKey gives check() the
    // literal's row first and the bound one second.
    c_.Execute(
        QStringLiteral("INSERT INTO %1 (PartNo, Notes) VALUES ('C-3', '%2')").arg(t(), written));
    // Keys start at 1, so the condition matches nothing and the keyset is there for adding only.
    Recordset add = c_.OpenKeyset(QStringLiteral("SELECT * FROM %1 WHERE PartKey=0").arg(t()));
    add.AddNew();
    add.setValue(QStringLiteral("PartNo"), rt::Variant(twice));
    add.setValue(QStringLiteral("Notes"), rt::Variant(longText));
    add.Update();
    add.Close();
    // MariaDB's LENGTH counts bytes, so CHAR_LENGTH is the counterpart of LEN.
    const QString length =
        backend_ == QLatin1String("mysql") ? QStringLiteral("CHAR_LENGTH") : QStringLiteral("LEN");
    Recordset stored = c_.OpenReadOnly(
        QStringLiteral("SELECT %2(Notes) FROM %1 WHERE PartNo='C-3'").arg(t(), length));
    QCOMPARE(rt::CLng(stored.value(0)), 4);
    // A failed check returns from the lambda only, so the other kinds still run. The kind is
    // appended to both sides of the comparisons so that a failure message says which recordset it
    // came from.
    auto check = [&](Recordset rs, const char *kind) {
      QVERIFY2(!rs.Eof(), kind);
      QCOMPARE(rt::TextOf(rs.value(QStringLiteral("Notes"))) + ' ' + kind, written + ' ' + kind);
      rs.MoveNext();
      QVERIFY2(!rs.Eof(), kind);
      QCOMPARE(rt::TextOf(rs.value(QStringLiteral("PartNo"))) + ' ' + kind, twice + ' ' + kind);
      // Compares the sizes first, 4096 + 1 + 1 + 3000 = 7098, so a cut or lost character shows as
      // two numbers instead of two very long texts.
      QCOMPARE(rt::TextOf(rs.value(QStringLiteral("Notes"))).size(), longText.size());
      QVERIFY2(rt::TextOf(rs.value(QStringLiteral("Notes"))) == longText, kind);
    };
    const QString select =
        QStringLiteral("SELECT PartNo, Notes FROM %1 WHERE PartNo<>'A-1' AND PartNo<>'B-2' "
                       "ORDER BY PartKey")
            .arg(t());
    check(c_.OpenReadOnly(select), "read-only");
    check(c_.OpenForwardOnly(select), "forward-only");
    check(c_.OpenKeyset(select), "keyset");
    // Asked on Access only: whether MariaDB counts the mark in a comparison depends on the
    // collation.
    if (backend_ == QLatin1String("access")) {
      Recordset same = c_.OpenReadOnly(
          QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Notes='ab\u00E9'").arg(t()));
      QCOMPARE(rt::CLng(same.value(0)), 0);
    }
  }

  void readsFieldsValuesAndTypes_data() { backends(); }
  void readsFieldsValuesAndTypes() {
    setUpTable();
    if (!c_.IsOpen()) {
      return; // skipped
    }
    Recordset rs = c_.OpenReadOnly(QStringLiteral("SELECT * FROM %1 ORDER BY PartKey").arg(t()));
    QCOMPARE(rs.RecordCount(), 2);
    QVERIFY(!rs.Eof());
    QCOMPARE(rs.FieldCount(), 7);
    QCOMPARE(rs.Field(0).name, QStringLiteral("PartKey"));
    // The lower-case name must find PartNo, so field names are looked up without case.
    QCOMPARE(rs.Field(QStringLiteral("partno")).type, int(adVarWChar));
    QCOMPARE(rs.Field(QStringLiteral("PartNo")).definedSize, 20);
    QCOMPARE(rs.Field(QStringLiteral("Qty")).type, int(adInteger));
    QVERIFY(rs.Field(QStringLiteral("PartKey")).autoIncrement);
    QCOMPARE(rs.Field(QStringLiteral("Notes")).type, int(adLongVarWChar));
    // The databases describe the same columns differently: Access has its own currency, date and
    // boolean types, while MariaDB reports a decimal and a timestamp, and its TINYINT(1) may show
    // as either of two types.
    if (backend_ == QLatin1String("access")) {
      QCOMPARE(rs.Field(QStringLiteral("Price")).type, int(adCurrency));
      QCOMPARE(rs.Field(QStringLiteral("Added")).type, int(adDate));
      QCOMPARE(rs.Field(QStringLiteral("Active")).type, int(adBoolean));
    } else {
      QCOMPARE(rs.Field(QStringLiteral("Price")).type, int(adNumeric));
      QCOMPARE(rs.Field(QStringLiteral("Added")).type, int(adDBTimeStamp));
      QVERIFY(rs.Field(QStringLiteral("Active")).type == adTinyInt || rs.Field(QStringLiteral("Active")).type == adBoolean);
    }
    QCOMPARE(rt::CStr(rs.value(QStringLiteral("PartNo"))), QStringLiteral("A-1"));
    // Fields count from 0, so index 2 is Qty, after PartKey and PartNo.
    QCOMPARE(rt::CLng(rs.value(2)), 3);
    QCOMPARE(rt::CDbl(rs.value(QStringLiteral("Price"))), 1.25);
    // Dates compare as day numbers with the time as a fraction. 10:30 is 10.5/24 = 0.4375, which a
    // double holds exactly, so no tolerance is needed.
    QCOMPARE(rt::CDbl(rs.value(QStringLiteral("Added"))), jet::toDayNumber(QDateTime(QDate(2024, 3, 5), QTime(10, 30))));
    QVERIFY(!rt::CBool(rs.value(QStringLiteral("Active"))));
    rs.MoveNext();
    QVERIFY(rs.value(QStringLiteral("Notes")).isNull());
    QVERIFY(rs.value(QStringLiteral("Added")).isNull());
    // Positions count from 1, unlike field indexes.
    QCOMPARE(rs.AbsolutePosition(), 2);
    rs.MoveNext();
    QVERIFY(rs.Eof());
    try {
      rs.value(0);
      QFAIL("a value at EOF");
    } catch (const Error &e) {
      QCOMPARE(e.number(), int(ErrNoCurrentRecord));
    }
    // The first step leaves the end and lands on B-2, the second reaches A-1. One more step,
    // below, goes before the first row and sets Bof.
    rs.MovePrevious();
    rs.MovePrevious();
    QCOMPARE(rt::CStr(rs.value(1)), QStringLiteral("A-1"));
    rs.MovePrevious();
    QVERIFY(rs.Bof());
    rs.MoveLast();
    QCOMPARE(rt::CStr(rs.value(1)), QStringLiteral("B-2"));
    QVERIFY_THROWS_EXCEPTION(Error, rs.value(QStringLiteral("NoSuchField")));
    // Read-only: no changes.
    QVERIFY_THROWS_EXCEPTION(Error, rs.setValue(1, rt::Variant("x")));
  }

  void expressionTypesWithoutRows_data() { backends(); }
  void expressionTypesWithoutRows() {
    setUpTable();
    if (!c_.IsOpen()) {
      return; // skipped
    }
    const QString now = backend_ == QLatin1String("mysql") ? QStringLiteral("NOW()") : QStringLiteral("NOW()");
    const QString concat = backend_ == QLatin1String("mysql") ? QStringLiteral("CONCAT(PartNo,'x')")
                                                              : QStringLiteral("PartNo & 'x'");
    // With GROUP BY, a condition that matches nothing gives no groups and so no rows; without it
    // COUNT(*) would still return one row holding 0. The types therefore have to come from the
    // statement, as there is no value to judge by.
    Recordset rs = c_.OpenReadOnly(QStringLiteral("SELECT COUNT(*) AS N, %1 AS T, %2 AS S, Qty FROM %3 WHERE 1=0 GROUP BY PartNo, Qty")
                                       .arg(now, concat, t()));
    QVERIFY(rs.Eof());
    QCOMPARE(rs.RecordCount(), 0);
    QCOMPARE(rs.FieldCount(), 4);
    if (backend_ == QLatin1String("access")) {
      QCOMPARE(rs.Field(0).type, int(adInteger));
      QCOMPARE(rs.Field(1).type, int(adDate));
    } else {
      QCOMPARE(rs.Field(0).type, int(adBigInt));
      QCOMPARE(rs.Field(1).type, int(adDBTimeStamp));
    }
    // What type a concatenation has is left open, as long as it is a text type.
    QVERIFY(rs.Field(2).type == adVarWChar || rs.Field(2).type == adVarChar || rs.Field(2).type == adLongVarWChar);
    QCOMPARE(rs.Field(3).type, int(adInteger));
  }

  void addNewWritesOnlyAssignedColumns_data() { backends(); }
  void addNewWritesOnlyAssignedColumns() {
    setUpTable();
    if (!c_.IsOpen()) {
      return; // skipped
    }
    // The empty recordset for adding rows.
    Recordset rs = c_.OpenKeyset(QStringLiteral("SELECT * FROM %1 WHERE PartKey=-1").arg(t()));
    QVERIFY(rs.Eof());
    rs.AddNew();
    // Only Notes is assigned. If the insert also named the other columns with Null, their defaults
    // would not apply and the checks for NEW and 5 below would fail.
    rs.setValue(QStringLiteral("Notes"), rt::Variant("added"));
    rs.Update();
    const rt::Variant id = rs.value(QStringLiteral("PartKey"));
    // The setup used keys 1 and 2, so the new row is 3. The recordset shows it straight after
    // Update(), without being opened again, and the connection reports the same number.
    QCOMPARE(rt::CLng(id), 3);
    QCOMPARE(rt::CLng(c_.LastIdentity()), 3);
    // The defaults of the columns not assigned apply, and show in the row.
    QCOMPARE(rt::CStr(rs.value(QStringLiteral("PartNo"))), QStringLiteral("NEW"));
    QCOMPARE(rt::CLng(rs.value(QStringLiteral("Qty"))), 5);
    // Reads the row through a new statement, since rs could be showing values it merely holds in
    // memory.
    Recordset check = c_.OpenReadOnly(QStringLiteral("SELECT PartNo, Qty, Active, Notes FROM %1 WHERE PartKey=3").arg(t()));
    QCOMPARE(check.RecordCount(), 1);
    QCOMPARE(rt::CStr(check.value(0)), QStringLiteral("NEW"));
    QCOMPARE(rt::CLng(check.value(1)), 5);
    QVERIFY(rt::CBool(check.value(2)));
    QCOMPARE(rt::CStr(check.value(3)), QStringLiteral("added"));
    // A recordset that does not read the key still writes back by key.
    Recordset noKey = c_.OpenKeyset(QStringLiteral("SELECT Qty FROM %1 WHERE PartNo='B-2'").arg(t()));
    // No AddNew() comes before this, so the assignment edits the current row, B-2. Field 0 is Qty,
    // the only column selected.
    noKey.setValue(0, rt::Variant(70));
    noKey.Update();
    QCOMPARE(rt::CLng(c_.OpenReadOnly(QStringLiteral("SELECT Qty FROM %1 WHERE PartKey=2").arg(t())).value(0)), 70);
    // The other row must keep its 3; a write that did not narrow to key 2 would have changed it
    // too.
    QCOMPARE(rt::CLng(c_.OpenReadOnly(QStringLiteral("SELECT Qty FROM %1 WHERE PartKey=1").arg(t())).value(0)), 3);
  }

  // Rows added through a statement that does not read the key get their
  // key, and rows added with other fields set write those fields.
  void addedRowsTakeTheirKey_data() { backends(); }
  void addedRowsTakeTheirKey() {
    setUpTable();
    if (!c_.IsOpen()) {
      return; // skipped
    }
    // Round 0 assigns PartNo alone and round 1 assigns Qty as well, so the insert is tried with
    // two different column lists.
    for (int n = 0; n < 2; ++n) {
      Recordset rs = c_.OpenKeyset(QStringLiteral("SELECT PartNo, Qty FROM %1 WHERE PartNo='N-%2'").arg(t()).arg(n));
      QVERIFY(rs.Eof());
      rs.AddNew();
      rs.setValue(QStringLiteral("PartNo"), rt::Variant(QStringLiteral("N-%1").arg(n)));
      if (n == 1) {
        rs.setValue(QStringLiteral("Qty"), rt::Variant(1));
      }
      rs.Update();
      // In round 0 Qty was never assigned, so the 5 can only be the column's default, brought back
      // into the row after the insert.
      QCOMPARE(rt::CLng(rs.value(QStringLiteral("Qty"))), n == 0 ? 5 : 1);
      // Changed again by the key it was given.
      rs.setValue(QStringLiteral("Qty"), rt::Variant(90 + n));
      rs.Update();
    }
    // A text longer than its column is refused and adds nothing.
    Recordset tooLong = c_.OpenKeyset(QStringLiteral("SELECT PartNo, Qty FROM %1 WHERE PartNo='N-0'").arg(t()));
    tooLong.AddNew();
    // One character more than the 20 the column holds.
    tooLong.setValue(QStringLiteral("PartNo"), rt::Variant(QString(21, QLatin1Char('x'))));
    QVERIFY_THROWS_EXCEPTION(Error, tooLong.Update());
    // The refused row is still pending after the exception and has to be dropped explicitly.
    tooLong.CancelUpdate();
    Recordset check = c_.OpenReadOnly(QStringLiteral("SELECT PartKey, PartNo, Qty FROM %1 ORDER BY PartKey").arg(t()));
    QStringList rows;
    for (; !check.Eof(); check.MoveNext()) {
      rows << rt::CStr(check.value(0)) + QLatin1Char(' ') + rt::CStr(check.value(1)) + QLatin1Char(' ') +
                  rt::CStr(check.value(2));
    }
    // Rows 3 and 4 hold 90 + n from the second Update(), and the absence of a fifth row shows that
    // the refused text left nothing behind.
    QCOMPARE(rows.join(QLatin1Char(',')), QStringLiteral("1 A-1 3,2 B-2 7,3 N-0 90,4 N-1 91"));
  }

  // A statement opened again after its table was made anew with another
  // key writes by the new key.
  void keyOfARemadeTable() {
    Connection c;
    c.Open(dbtest::accessText(dbtest::newAccessFile()), 1);
    // Both openings use this exact text. Key information remembered by statement text alone would
    // still name A as the key after the table is made again.
    const QString look = QStringLiteral("SELECT A, B FROM Remade WHERE A='1'");
    c.Execute(QStringLiteral("CREATE TABLE Remade (A TEXT(10) PRIMARY KEY, B LONG)"));
    c.Execute(QStringLiteral("INSERT INTO Remade (A, B) VALUES ('1', 1)"));
    {
      // The inner block ends this recordset before its table is dropped.
      Recordset rs = c.OpenKeyset(look);
      rs.setValue(QStringLiteral("B"), rt::Variant(5));
      rs.Update();
    }
    c.Execute(QStringLiteral("DROP TABLE Remade"));
    c.Execute(QStringLiteral("CREATE TABLE Remade (A TEXT(10), B LONG PRIMARY KEY)"));
    c.Execute(QStringLiteral("INSERT INTO Remade (A, B) VALUES ('1', 1)"));
    // Both rows share A='1' and differ only in B, the new key, so a write by the old key would hit
    // them both.
    c.Execute(QStringLiteral("INSERT INTO Remade (A, B) VALUES ('1', 2)"));
    Recordset rs = c.OpenKeyset(look);
    QCOMPARE(rs.RecordCount(), 2);
    rs.setValue(QStringLiteral("A"), rt::Variant(QStringLiteral("x")));
    rs.Update();
    // One row still has '1' because just the current row was changed; written by A, the count
    // would be 0.
    QCOMPARE(rt::CLng(c.OpenReadOnly(QStringLiteral("SELECT COUNT(*) FROM Remade WHERE A='1'")).value(0)), 1);
  }

  // A written text comes back as it was: quotes, backslashes and a ":name"
  // after a quote (which the SQL module would take for a placeholder).
  void textsKeepQuotesAndColons_data() { backends(); }
  void textsKeepQuotesAndColons() {
    setUpTable();
    if (!c_.IsOpen()) {
      return; // skipped
    }
    const QString text = QStringLiteral("' it\'s \\ a note\r\n:EXPORT\r\nWHERE1=A=':B'");
    Recordset rs = c_.OpenKeyset(QStringLiteral("SELECT * FROM %1 WHERE PartKey=-1").arg(t()));
    rs.AddNew();
    rs.setValue(QStringLiteral("Notes"), rt::Variant(text));
    rs.Update();
    Recordset check = c_.OpenReadOnly(QStringLiteral("SELECT Notes FROM %1 WHERE PartKey=3").arg(t()));
    QCOMPARE(rt::CStr(check.value(0)), text);
  }

  // Selects that differ only in the texts their WHERE compares with share
  // one prepared statement on the stand-in: each pair of texts below is one
  // statement with two sets of values, and every form must find what its
  // literal finds (Jet compares texts without case, "" is not Null).
  void lookUpsByText_data() {
    // The backend column is needed by setUpTable() even though all the rows here name Access.
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("found");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("foundSecond");
    // The texts go through fromUtf8 because the "surrogates" row is given as UTF-8 bytes; its
    // four-byte character becomes two UTF-16 units in a QString.
    auto row = [](const char *name, const char *a, const char *fa, const char *b, const char *fb) {
      QTest::newRow(name) << QStringLiteral("access") << QString::fromUtf8(a)
                          << QString::fromUtf8(fa) << QString::fromUtf8(b) << QString::fromUtf8(fb);
    };
    row("key", "PartNo = 'a-1'", "A-1", "PartNo = 'B-2'", "B-2");
    row("expression", "Left(PartNo, 1) = 'b'", "B-2", "Left(PartNo, 1) = 'A'", "A-1");
    row("in list", "PartNo IN ('x', 'B-2')", "B-2", "PartNo IN ('a-1', 'y')", "A-1");
    row("like", "PartNo LIKE 'a%'", "A-1", "PartNo LIKE '%2'", "B-2");
    row("joined", "PartNo = 'A' & '-1'", "A-1", "PartNo = 'B' & '-2'", "B-2");
    // PartNo <> '' must hold for A-1. Were the empty text treated as Null, the comparison would be
    // Null and the row would be lost.
    row("empty", "PartNo <> '' AND Notes = 'first'", "A-1", "PartNo <> 'A-1' AND Qty = 7", "B-2");
    // A doubled quote inside a text stands for one quote. Neither name nor note exists in the
    // table, so the other half of each OR finds the row.
    row("quote", "PartNo = 'O''Neil' OR Qty = 3", "A-1", "PartNo = 'B-2' OR Notes = 'it''s'",
        "B-2");
    // Depends on comparing without case. By character code 'B' (66) sorts before 'a' (97), so B-2
    // would not count as greater than 'a-1'.
    row("range", "PartNo > 'a-1'", "B-2", "PartNo < 'B'", "A-1");
    row("none", "PartNo = 'C-3'", "", "PartNo = 'a-1'", "A-1");
    // Texts holding what would start a name, a date, another text, a join or
    // a second WHERE when read outside a text.
    row("marks in texts", "PartNo = 'a-1' OR Notes = '[#'", "A-1",
        "PartNo = 'B-2' OR Notes = '\" + WHERE ( ]x#'", "B-2");
    row("double quotes", "PartNo = \"a-1\"", "A-1", "PartNo = \"O'Neil\"\"s\"", "");
    row("surrogates", "PartNo = 'B-2'", "B-2", "PartNo = '\xF0\x9F\x98\x80'", "");
  }
  void lookUpsByText() {
    setUpTable();
    QFETCH(QString, first);
    QFETCH(QString, found);
    QFETCH(QString, second);
    QFETCH(QString, foundSecond);
    // The constant 'part' is a literal ahead of the WHERE, so a mix-up between it and the compared
    // texts shows in the first column. That case is returned as a marker text, because QCOMPARE
    // cannot be used in a lambda that returns a value. No rows give an empty text.
    auto partsWhere = [&](const QString &where) {
      Recordset rs = c_.OpenReadOnly(
          QStringLiteral("SELECT 'part' AS Kind, PartNo FROM %1 WHERE %2 ORDER BY PartNo")
              .arg(t(), where));
      QStringList parts;
      for (; !rs.Eof(); rs.MoveNext()) {
        if (rt::CStr(rs.value(0)) != QLatin1String("part")) {
          return QStringLiteral("<wrong first column>");
        }
        parts << rt::CStr(rs.value(1));
      }
      return parts.join(QLatin1Char(','));
    };
    // The second round goes back to the first text after the second has run, so a value left over
    // from the previous use would give the wrong row.
    for (int round = 0; round < 2; ++round) {
      QCOMPARE(partsWhere(first), found);
      QCOMPARE(partsWhere(second), foundSecond);
    }
  }

  void updateAndDeleteByKey_data() { backends(); }
  void updateAndDeleteByKey() {
    setUpTable();
    if (!c_.IsOpen()) {
      return; // skipped
    }
    Recordset rs = c_.OpenKeyset(QStringLiteral("SELECT PartKey, PartNo, Qty, Added, Active FROM %1 ORDER BY PartKey").arg(t()));
    // Moves to B-2, key 2, which the following changes must reach.
    rs.MoveNext();
    rs.setValue(QStringLiteral("Qty"), rt::Variant(11));
    // Half a day past a whole day number is noon, and a double holds .5 exactly, so the value read
    // back can be compared as it is.
    rs.setValue(QStringLiteral("Added"), rt::Variant::fromDate(45000.5));
    rs.setValue(QStringLiteral("Active"), rt::Variant(true));
    // A text that fills its column exactly is stored as it is, nothing added
    // and nothing read as an escape.
    const QString filled = QStringLiteral("O'Brien\\Caf\u00e9-?\u00dcn\u20acxyz");
    // Twenty characters, but 24 bytes in UTF-8, since é and Ü take two bytes and the euro sign
    // three. A size check that counted bytes would refuse this text.
    QCOMPARE(filled.size(), 20);
    rs.setValue(QStringLiteral("PartNo"), rt::Variant(filled));
    // The first setValue() opened the edit and it stays open, as 1, until Update() writes it.
    QCOMPARE(rs.EditMode(), 1);
    rs.Update();
    QCOMPARE(rs.EditMode(), 0);
    Recordset check = c_.OpenReadOnly(QStringLiteral("SELECT Qty, Added, Active FROM %1 WHERE PartKey=2").arg(t()));
    QCOMPARE(rt::CLng(check.value(0)), 11);
    QCOMPARE(rt::CDbl(check.value(1)), 45000.5);
    QVERIFY(rt::CBool(check.value(2)));
    const QString len = backend_ == QLatin1String("mysql") ? QStringLiteral("CHAR_LENGTH") : QStringLiteral("LEN");
    Recordset text = c_.OpenReadOnly(QStringLiteral("SELECT PartNo, %2(PartNo) FROM %1 WHERE PartKey=2").arg(t(), len));
    QCOMPARE(rt::CStr(text.value(0)), filled);
    QCOMPARE(rt::CLng(text.value(1)), 20);
    QCOMPARE(rt::CLng(c_.OpenReadOnly(QStringLiteral("SELECT Qty FROM %1 WHERE PartKey=1").arg(t())).value(0)), 3);
    // A text longer than the column is refused, as Jet refuses it.
    rs.MoveFirst();
    rs.setValue(QStringLiteral("PartNo"), rt::Variant(QString(21, QLatin1Char('x'))));
    QVERIFY_THROWS_EXCEPTION(Error, rs.Update());
    // The failed Update() leaves the edit pending, so it is given up before the row is deleted.
    rs.CancelUpdate();
    // Deletes the current row, A-1, reached by MoveFirst() above. Both the recordset's own count
    // and a fresh read must then show one row.
    rs.Delete();
    QCOMPARE(rs.RecordCount(), 1);
    QCOMPARE(c_.OpenReadOnly(QStringLiteral("SELECT * FROM %1").arg(t())).RecordCount(), 1);
  }

  void findBookmarksAndClone_data() { backends(); }
  void findBookmarksAndClone() {
    setUpTable();
    if (!c_.IsOpen()) {
      return; // skipped
    }
    // Gives Qty 7 a second match, so the searches below have B-2 and C-3 to tell apart.
    c_.Execute(QStringLiteral("INSERT INTO %1 (PartNo, Qty) VALUES ('C-3', 7)").arg(t()));
    Recordset rs = c_.OpenReadOnly(QStringLiteral("SELECT PartKey, PartNo, Qty FROM %1 ORDER BY PartKey").arg(t()));
    QVERIFY(rs.Find(QStringLiteral("Qty = 7")));
    QCOMPARE(rt::CStr(rs.value(1)), QStringLiteral("B-2"));
    const int mark = rs.Bookmark();
    // The 1 skips the current row. Starting at B-2 itself, the search would find B-2 again.
    QVERIFY(rs.Find(QStringLiteral("Qty = 7"), 1));
    QCOMPARE(rt::CStr(rs.value(1)), QStringLiteral("C-3"));
    // A search that finds nothing returns false and leaves the recordset at the end, not on the
    // row it started from.
    QVERIFY(!rs.Find(QStringLiteral("Qty = 7"), 1));
    QVERIFY(rs.Eof());
    // The bookmark was taken before the failed search and still leads back from the end.
    rs.setBookmark(mark);
    QCOMPARE(rt::CStr(rs.value(1)), QStringLiteral("B-2"));
    rs.MoveLast();
    QVERIFY(rs.Find(QStringLiteral("PartNo LIKE 'a*'"), 0, true)); // backward, without case
    QCOMPARE(rt::CLng(rs.value(0)), 1);
    // Runs forward from A-1, where the backward search stopped, and also shows that a bracketed
    // field name is accepted.
    QVERIFY(rs.Find(QStringLiteral("[PartNo] = 'c-3'")));
    // The clone begins at its first row, not at the position of rs, yet accepts a bookmark taken
    // from rs.
    Recordset clone = rs.Clone();
    QCOMPARE(clone.AbsolutePosition(), 1);
    clone.setBookmark(mark);
    QCOMPARE(rt::CStr(clone.value(1)), QStringLiteral("B-2"));
    QCOMPARE(rt::CStr(rs.value(1)), QStringLiteral("C-3")); // its own position
  }

  void forwardOnlyReadsTheRowsOfTheStaticRead_data() { backends(); }
  void forwardOnlyReadsTheRowsOfTheStaticRead() {
    setUpTable();
    if (!c_.IsOpen()) {
      return; // skipped
    }
    c_.Execute(QStringLiteral("INSERT INTO %1 (PartNo, Qty) VALUES ('C-3', 7)").arg(t()));
    const QString sql = QStringLiteral("SELECT * FROM %1 ORDER BY PartKey").arg(t());
    // Twice: the statement goes back to the connection after the last row.
    for (int round = 0; round < 2; ++round) {
      Recordset all = c_.OpenReadOnly(sql);
      Recordset rs = c_.OpenForwardOnly(sql);
      // The count is known while the recordset still stands on its first row, and is unchanged
      // after the last one.
      QCOMPARE(rs.RecordCount(), 3);
      QCOMPARE(rs.FieldCount(), all.FieldCount());
      rs.MoveFirst(); // still at the first row
      QVERIFY(!rs.Bof());
      for (int row = 1; row <= 3; ++row) {
        QVERIFY(!rs.Eof());
        QCOMPARE(rs.AbsolutePosition(), row);
        for (int f = 0; f < rs.FieldCount(); ++f) {
          // The database's own form of a value, asked for before value(),
          // is the value value() gives.
          const Recordset::RawValue raw = rs.raw(f);
          // Has to come after raw(f): once value() has been called, raw(f) reports the kind
          // Variant, as checked after the switch.
          const rt::Variant v = rs.value(f);
          switch (raw.kind) {
          // On Access only dates and booleans may arrive as finished variants; for MariaDB any
          // type is accepted here.
          case Recordset::RawValue::Variant:
            QVERIFY(backend_ != QLatin1String("access") || v.type() == rt::VarType::Date ||
                    v.type() == rt::VarType::Boolean);
            break;
          case Recordset::RawValue::Null:
            QVERIFY(v.isNull());
            break;
          case Recordset::RawValue::Text:
            QCOMPARE(v.type(), rt::VarType::String);
            // The bytes come with a length and are read after value(f) was called, so they must
            // still be there after that call.
            QCOMPARE(QString::fromUtf8(raw.utf8, raw.size), v.stringValue());
            break;
          case Recordset::RawValue::Whole:
            QVERIFY(v.type() == rt::VarType::Long || v.type() == rt::VarType::LongLong);
            QCOMPARE(v.intValue(), raw.whole);
            break;
          case Recordset::RawValue::Real:
            QCOMPARE(v.type(), rt::VarType::Double);
            QCOMPARE(v.doubleValue(), raw.real);
            break;
          case Recordset::RawValue::Currency:
            QCOMPARE(v.type(), rt::VarType::Currency);
            // A currency's raw form is its scaled whole number, not the amount itself.
            QCOMPARE(v.currencyValue().scaled, raw.whole);
            break;
          }
          QCOMPARE(rs.raw(f).kind, Recordset::RawValue::Variant); // read now
          QCOMPARE(rs.Field(f).type, all.Field(f).type);
          QCOMPARE(rs.value(f).type(), all.value(f).type());
          QCOMPARE(rt::TextOf(rs.value(f)), rt::TextOf(all.value(f)));
        }
        // Both recordsets step together, so the comparisons above always concern the same row.
        rs.MoveNext();
        all.MoveNext();
      }
      QVERIFY(rs.Eof());
      // After reading to the end only Eof is set; an empty result, as further below, has both Eof
      // and Bof set.
      QVERIFY(!rs.Bof());
      QCOMPARE(rs.RecordCount(), 3);
    }
    // A look-up with its WHERE text bound, and an empty result.
    Recordset one =
        c_.OpenForwardOnly(QStringLiteral("SELECT PartNo FROM %1 WHERE PartNo = 'B-2'").arg(t()));
    QCOMPARE(one.RecordCount(), 1);
    QCOMPARE(rt::CStr(one.value(0)), QStringLiteral("B-2"));
    Recordset none =
        c_.OpenForwardOnly(QStringLiteral("SELECT PartNo FROM %1 WHERE PartNo = 'none'").arg(t()));
    QVERIFY(none.Eof() && none.Bof());
    QCOMPARE(none.RecordCount(), 0);
  }

  void forwardOnlyMovesForwardOnly() {
    // Names the database directly, as this test has no data rows to fetch it from.
    setUpTableFor(QStringLiteral("access"));
    Recordset rs = c_.OpenForwardOnly(
        QStringLiteral("SELECT PartNo, Qty, Notes FROM %1 ORDER BY PartKey").arg(t()));
    rs.MoveNext();
    // MoveFirst() is allowed while still on the first row, but here the recordset stands on the
    // second, so it must be refused like the others.
    for (const auto &move : QList<std::function<void()>>{
             [&] { rs.MovePrevious(); }, [&] { rs.MoveFirst(); }, [&] { rs.MoveLast(); },
             [&] { rs.Clone(); }, [&] { rs.Find(QStringLiteral("PartNo = 'A-1'")); },
             [&] { rs.Bookmark(); }}) {
      try {
        move();
        QFAIL("a forward-only recordset moved back");
      } catch (const Error &e) {
        QCOMPARE(e.number(), int(ErrNotSupported));
      }
    }
    // The refused calls must not have moved the recordset off B-2.
    QCOMPARE(rt::CStr(rs.value(0)), QStringLiteral("B-2"));
    // A change on its own connection goes through while the read is open.
    c_.Execute(QStringLiteral("UPDATE %1 SET Qty = 9").arg(t()));
    // The connection closed under the recordset: the current row keeps the
    // values read with it, the fields not asked for yet among them; no more
    // rows, and no silent end either.
    c_.Close();
    // Gives 7 and not the 9 just written by the UPDATE, since the row was read before it.
    QCOMPARE(rt::CLng(rs.value(1)), 7);
    QVERIFY(rs.value(2).isNull());
    QCOMPARE(rs.raw(1).kind, Recordset::RawValue::Variant);
    // Reporting Eof here would let a reading loop take a broken-off read for a complete one, so
    // the move must throw.
    try {
      rs.MoveNext();
      QFAIL("read on after the connection closed");
    } catch (const Error &e) {
      QCOMPARE(e.number(), int(ErrObjectClosed));
    }
  }

  // A write with literal values stores what the same text stores when it
  // is translated with its literals: each statement runs twice with other
  // values through the connection (the second time as a bound shape) and
  // through plain QtSql with the translated text on a twin table.
  void writesWithLiteralsStoreWhatTheirTextStores_data() {
    // Each statement runs once with Ours and once with Twin put in for %1.
    QTest::addColumn<QStringList>("statements"); // %1 the table
    // The later statements write numbers in unusual forms (12.50 into a text column, 1e2, 0012,
    // .5), where a bound value could easily be stored differently from the literal.
    QTest::newRow("insert") << QStringList{
        "INSERT INTO %1 (PartNo, Qty, Price, Added, Active, Notes) VALUES ('X-1', 4, 2.675, "
        "#03/05/2024 10:30:00#, True, 'it''s')",
        "INSERT INTO %1 (PartNo, Qty, Price, Added, Active, Notes) VALUES ('', 0, 0.1, "
        "#12/31/1999#, False, '5')",
        "INSERT INTO %1 (PartNo, Qty, Price) VALUES (12.50, 3, 1e2)",
        "INSERT INTO %1 (PartNo, Qty, Price) VALUES ('7', 0012, .5)"};
    // The last statement matches nothing, as Qty is 9 and 10 by then, so a count of 0 has to agree
    // too.
    QTest::newRow("update") << QStringList{
        "UPDATE %1 SET Qty = 9, Price = 1.005 WHERE PartNo = 'A-1'",
        "UPDATE %1 SET Qty = 10, Price = 3 WHERE PartNo = 'b-2'",
        "UPDATE %1 SET Added = #01/02/2003 04:05:06# WHERE Qty >= 3 AND PartNo <> 'B-2'",
        "UPDATE %1 SET Added = #01/02/2003# WHERE Qty >= 30 AND PartNo <> 'x'"};
    // These run on data they have changed themselves: in the first round Qty > 2 matches both
    // rows, but the last statement sets B-2 to -5, so in the second round it matches A-1 alone.
    QTest::newRow("kept literals")
        << QStringList{"UPDATE %1 SET Notes = 'x' & 'y' WHERE PartKey IN (1, 2)",
                       "UPDATE %1 SET Notes = Left('abcdef', 3) WHERE Qty > 2",
                       "UPDATE %1 SET Qty = Qty + 1, Notes = 'a' WHERE PartNo LIKE 'a*'",
                       "UPDATE %1 SET Qty = -5 WHERE PartNo = 'B-2'"};
    // The first statement removes A-1 and the second B-2 by its Qty of 7, so the second round
    // works on empty tables and must count 0.
    QTest::newRow("delete") << QStringList{"DELETE FROM %1 WHERE PartNo = 'A-1' OR Qty = 70",
                                           "DELETE FROM %1 WHERE PartNo = 'x' OR Qty = 7"};
  }
  void writesWithLiteralsStoreWhatTheirTextStores() {
    QFETCH(QStringList, statements);
    c_.Open(dbtest::accessText(dbtest::newAccessFile()), 1);
    // A second connection, by plain QtSql, to the same file c_ has open, so both tables can be
    // read through one connection.
    QSqlDatabase plain =
        QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("twin"));
    {
      plain.setDatabaseName(c_.DatabasePath());
      QVERIFY(plain.open());
      jet::prepareConnection(plain);
      QSqlQuery q(plain);
      for (const char *table : {"Ours", "Twin"}) {
        c_.Execute(QStringLiteral("CREATE TABLE %1 (PartKey COUNTER, PartNo TEXT(20), Qty LONG, "
                                  "Price CURRENCY, Added DATETIME, Active YESNO, Notes MEMO)")
                       .arg(QLatin1String(table)));
        for (const char *row : {"('A-1', 3, 1.25, #2024-03-05 10:30:00#, 0, 'first')",
                                "('B-2', 7, 0, Null, -1, Null)"}) {
          // Both tables are filled by the same route, so they start out equal and a later
          // difference comes from the statements under test.
          QVERIFY(jet::execute(plain, q,
                               QStringLiteral("INSERT INTO %1 (PartNo, Qty, Price, Added, Active, "
                                              "Notes) VALUES %2")
                                   .arg(QLatin1String(table), QLatin1String(row))));
        }
      }
      // SQLite's quote() and typeof() show how a value is stored, not just what it reads as: the
      // number 5 gives 5 and the text '5' gives '5' with its quotes. Comparing plain values could
      // hide such a difference.
      const auto rows = [&](const char *table) {
        QSqlQuery r(plain);
        r.exec(QStringLiteral("SELECT quote(PartKey), quote(PartNo), quote(Qty), quote(Price), "
                              "typeof(Price), quote(Added), typeof(Added), quote(Active), "
                              "quote(Notes) FROM %1 ORDER BY PartKey")
                   .arg(QLatin1String(table)));
        QStringList out;
        while (r.next()) {
          QStringList values;
          for (int i = 0; i < 9; ++i) {
            values << r.value(i).toString();
          }
          out << values.join(QLatin1Char('|'));
        }
        return out;
      };
      for (int round = 0; round < 2; ++round) {
        for (const QString &sql : statements) {
          const int ours = c_.Execute(sql.arg(QStringLiteral("Ours")));
          QVERIFY2(jet::execute(plain, q, sql.arg(QStringLiteral("Twin"))), qPrintable(sql));
          // rows() uses a query of its own, so q still holds the count of the statement just run.
          QCOMPARE(ours, q.numRowsAffected());
          QCOMPARE(rows("Ours"), rows("Twin"));
        }
      }
      // The text-size check holds for a bound text too.
      for (int round = 0; round < 2; ++round) {
        // The texts are 21 and 22 characters long, both over the limit of 20, so the second try
        // repeats the statement with another value.
        try {
          c_.Execute(QStringLiteral("INSERT INTO Ours (PartNo) VALUES ('%1')")
                         .arg(QString(21 + round, QLatin1Char('x'))));
          QFAIL("a text longer than its column was written");
        } catch (const Error &e) {
          QCOMPARE(e.number(), int(ErrFieldTooSmall));
        }
      }
      plain.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("twin"));
  }

  void transactionsCommitAndRollBack_data() { backends(); }
  void transactionsCommitAndRollBack() {
    setUpTable();
    if (!c_.IsOpen()) {
      return; // skipped
    }
    c_.BeginTrans();
    QCOMPARE(c_.Execute(QStringLiteral("UPDATE %1 SET Qty=Qty+1").arg(t())), 2);
    c_.RollbackTrans();
    // The setup's 3 + 7 = 10; had the update stayed, the sum would be 4 + 8 = 12.
    QCOMPARE(rt::CLng(c_.OpenReadOnly(QStringLiteral("SELECT SUM(Qty) FROM %1").arg(t())).value(0)), 10);
    c_.BeginTrans();
    // Finds B-2 only because the rollback put its Qty back from 8 to 7.
    c_.Execute(QStringLiteral("DELETE FROM %1 WHERE Qty=7").arg(t()));
    c_.CommitTrans();
    QCOMPARE(c_.OpenReadOnly(QStringLiteral("SELECT * FROM %1").arg(t())).RecordCount(), 1);
    QVERIFY(!c_.InTransaction());
  }

  void pessimisticEditHoldsAnUpdateLockOnTheServer() {
    // Locks on a server row are the subject, so there is no Access run and the test is skipped
    // without the server.
    if (!dbtest::haveMySql()) {
      QSKIP("MariaDB peer not running (MDR_PEER_MYSQL_* not set)");
    }
    backend_ = QStringLiteral("mysql");
    c_ = Connection();
    c_.Open(dbtest::mysqlText(), 3);
    table_ = QStringLiteral("Locks_%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(10));
    // InnoDB is named because the test needs transactions and locks on single rows.
    c_.Execute(QStringLiteral("CREATE TABLE %1 (K INT NOT NULL PRIMARY KEY, D INT DEFAULT 0) ENGINE=InnoDB").arg(t()));
    c_.Execute(QStringLiteral("INSERT INTO %1 (K) VALUES (1)").arg(t()));
    Recordset held = c_.OpenKeyset(QStringLiteral("SELECT D FROM %1 WHERE K=1").arg(t()), adLockPessimistic);
    // The first assignment begins the edit and takes the lock, which lives in a transaction opened
    // for it, as the next check shows.
    held.setValue(0, rt::Variant(1));
    QVERIFY(c_.InTransaction());
    Connection other;
    other.Open(dbtest::mysqlText(), 3);
    // Cuts the wait for a held lock to one second; the server's default would keep the test
    // waiting far longer.
    other.Execute(QStringLiteral("SET SESSION innodb_lock_wait_timeout=1"));
    // Opening does not wait for the lock, even in pessimistic mode; it is asked for at the first
    // setValue().
    Recordset waiting = other.OpenKeyset(QStringLiteral("SELECT D FROM %1 WHERE K=1").arg(t()), adLockPessimistic);
    try {
      waiting.setValue(0, rt::Variant(2));
      QFAIL("the row was not locked");
    } catch (const Error &e) {
      QCOMPARE(e.number(), int(ErrServerLocked));
    }
    // The refused edit must not leave its transaction open on the second connection.
    QVERIFY(!other.InTransaction());
    // Giving up the edit ends the transaction and with it the lock, so the same waiting recordset
    // can now try again and succeed.
    held.CancelUpdate();
    QVERIFY(!c_.InTransaction());
    waiting.setValue(0, rt::Variant(2));
    waiting.Update();
    QCOMPARE(rt::CLng(c_.OpenReadOnly(QStringLiteral("SELECT D FROM %1").arg(t())).value(0)), 2);
  }

  void serverClock_data() { backends(); }
  void serverClock() {
    setUpTable();
    if (!c_.IsOpen()) {
      return; // skipped
    }
    if (backend_ == QLatin1String("access")) {
      // With a fixed clock the exact time can be expected, which shows that on Access ServerNow()
      // comes from the clock provider.
      auto clock = std::make_shared<rt::FixedClock>(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
      rt::setClockProvider(clock);
      QCOMPARE(c_.ServerNow(), jet::toDayNumber(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))));
      // Takes the fixed clock out again so that it does not outlast this check.
      rt::setClockProvider(nullptr);
    } else {
      // The server's own clock cannot be fixed from here, so only a lower bound is checked; day
      // 45000 falls in March 2023.
      QVERIFY(c_.ServerNow() > 45000.0); // after 2023
    }
  }
};

// The class with Q_OBJECT is defined in a .cpp, so its moc output has to be included after it, as
// the last line does.
MDR_TEST(tst_AdoRecordset)
#include "tst_AdoRecordset.moc"
