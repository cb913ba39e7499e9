// The schema templates and the empty databases made from them.
#include "DbFixture.h"

#include "database/JetCatalog.h"
#include "database/ShopSchema.h"
#include "platform/jet/Jet.h"

#include <QScopeGuard>
#include <QTest>

using namespace ado;

// Checks the path from a schema text to a usable database. Template files are parsed into a
// Schema, which is then turned into an Access file, a MySQL database or a SQL Server script, and
// the result is read back through the catalog, plain queries or query plans. The tests share a
// scratch folder, so each creates its file under a name of its own, because creation refuses an
// existing path. The test of the installation folder also changes the process environment and puts
// it back at its end.
class tst_ShopSchema : public QObject {
  Q_OBJECT

  static shopschema::Schema load(const QString &name) {
    // A failed load is only logged here, and s is returned as it stands. The test that reads every
    // schema file is the one that fails with the parser's message.
    shopschema::Schema s;
    QString error;
    const bool ok = shopschema::load(QStringLiteral(MDR_SCHEMA_SOURCE "/") + name, &s, &error);
    if (!ok) {
      qWarning() << error;
    }
    return s;
  }

private slots:
  void readsEverySchemaFile_data() {
    QTest::addColumn<QString>("file");
    for (const char *f : {"shop.schema", "security.schema", "staticdata.schema", "reports.schema", "exports.schema",
                          "printfile.schema"}) {
      QTest::newRow(f) << QString::fromLatin1(f);
    }
  }
  void readsEverySchemaFile() {
    QFETCH(QString, file);
    shopschema::Schema s;
    QString error;
    QVERIFY2(shopschema::load(QStringLiteral(MDR_SCHEMA_SOURCE "/") + file, &s, &error), qPrintable(error));
    QVERIFY(!s.tables.isEmpty());
    for (const shopschema::TableDef &t : s.tables) {
      // The table name is given as the failure message, as one file holds many tables.
      QVERIFY2(!t.columns.isEmpty(), qPrintable(t.name));
    }
  }

  void refusesLinesItCannotRead() {
    shopschema::Schema s;
    QString error;
    QVERIFY(!shopschema::parse(QStringLiteral("TABLE T\nA Blob\n"), &s, &error));
    QVERIFY(error.startsWith(QLatin1String("line 2")));
    // A key that names a column the table does not have.
    QVERIFY(!shopschema::parse(QStringLiteral("# c\nTABLE T\nKEY A,Nope\nA Text(4)\nTABLE U\nB Long\n"), &s, &error));
    QVERIFY2(error.startsWith(QLatin1String("line 3: the key column Nope")), qPrintable(error));
    // Here the end of the text closes the table, where in the case above the next TABLE line did.
    // The key has to be checked on both ways out.
    QVERIFY(!shopschema::parse(QStringLiteral("TABLE T\nKEY Nope\nA Long\n"), &s, &error));
    QVERIFY(error.startsWith(QLatin1String("line 2")));
    QVERIFY(shopschema::parse(QStringLiteral("# c\nTABLE T\nKEY a\nA Text(4) DEFAULT 'it''s'\n"), &s, &error));
    // The key was written as a small a, while the column is A: names match without regard to case,
    // and the key takes the column's spelling. The doubled quote in the default must not upset the
    // parsing of the line.
    QCOMPARE(s.tables[0].key, QStringList{QStringLiteral("A")});
    QCOMPARE(s.tables[0].columns[0].size, 4);
  }

  void createsACompleteEmptyShopDatabase() {
    const shopschema::Schema schema = load(QStringLiteral("shop.schema"));
    // The count is fixed on purpose, so that a table lost in parsing is noticed. A table added to
    // the template needs the new number here, in the catalog count below and in the MySQL test.
    QCOMPARE(schema.tables.size(), 79);
    const QString path = QDir(mdrtest::scratchDir()).filePath(QStringLiteral("newshop.kvq"));
    shopschema::createAccessDatabase(path, schema, QStringLiteral("shop"));
    Connection c;
    c.Open(dbtest::accessText(path), 1);
    int tables = 0;
    for (const jetcat::TableEntry &t : jetcat::tables(c)) {
      // The catalog can list entries of other types too; only those of type TABLE are compared
      // with the template.
      tables += t.type == QLatin1String("TABLE") ? 1 : 0;
    }
    QCOMPARE(tables, 79);
    // Every column with its type and size.
    for (const shopschema::TableDef &t : schema.tables) {
      const QList<jetcat::Column> cols = jetcat::columns(c, t.name);
      // This has to come before the loop, which uses one index for both lists: a failed QCOMPARE
      // leaves the function, so t.columns is not read past its end.
      QCOMPARE(cols.size(), t.columns.size());
      for (int i = 0; i < cols.size(); ++i) {
        QCOMPARE(cols[i].name, t.columns[i].name);
        QCOMPARE(cols[i].type, t.columns[i].adoType());
        if (t.columns[i].type == QLatin1String("Text")) {
          QCOMPARE(cols[i].definedSize, t.columns[i].size);
        }
      }
    }
    // The loop above compares the file with the parsed template, so a size misread by the parser
    // would agree with itself. This one is checked against a number written here.
    QCOMPARE(c.OpenReadOnly(QStringLiteral("SELECT CCKeyword FROM CustomCaptions")).Field(0).definedSize, 50);
    // The rows a new shop needs.
    QCOMPARE(c.OpenReadOnly(QStringLiteral("SELECT * FROM Users WHERE UserName='Administrator'")).RecordCount(), 1);
    QCOMPARE(c.OpenReadOnly(QStringLiteral("SELECT * FROM Company WHERE CoKey=0")).RecordCount(), 1);
    QCOMPARE(c.OpenReadOnly(QStringLiteral("SELECT * FROM NumberRanges WHERE RngCoKey=0")).RecordCount(), 1);
    QCOMPARE(c.OpenReadOnly(QStringLiteral("SELECT * FROM FormOptions")).RecordCount(), 1);
    QCOMPARE(c.OpenReadOnly(QStringLiteral("SELECT * FROM ModuleOptions")).RecordCount(), 1);
    Recordset version = c.OpenReadOnly(QStringLiteral("SELECT Major*1000000+Minor*10000+Build FROM Version"));
    // The query packs the version into one number: 2.7 with build 0 gives 2*1000000 + 7*10000 + 0
    // = 2070000, the lowest that is accepted.
    QVERIFY(rt::CLng(version.value(0)) >= 2070000);
    QCOMPARE(c.OpenReadOnly(QStringLiteral("SELECT * FROM Customers WHERE CustNo=0")).RecordCount(), 1);
    QCOMPARE(c.OpenReadOnly(QStringLiteral("SELECT * FROM Vendors WHERE VendNo=0")).RecordCount(), 1);
    Recordset queue = c.OpenReadOnly(QStringLiteral("SELECT IUQType FROM VavarazoRozezuvQueue ORDER BY IUQType"));
    QStringList types;
    for (; !queue.Eof(); queue.MoveNext()) {
      types << rt::CStr(queue.value(0));
    }
    // One row is expected for each of these types. The ORDER BY makes the joined text independent
    // of the order of insertion.
    QCOMPARE(types.join(QLatin1Char(',')), QStringLiteral("1,2,3,5,9"));
    // The defaults apply to new rows.
    Recordset add = c.OpenKeyset(QStringLiteral("SELECT * FROM EmailQueue WHERE QueKey=-1"));
    // The query asks for key -1 and so opens with no rows, just to append one. No field is set
    // before Update: the key 1 comes from the counter and the empty address from the column's
    // default.
    add.AddNew();
    add.Update();
    QCOMPARE(rt::CLng(add.value(QStringLiteral("QueKey"))), 1);
    QCOMPARE(rt::CStr(add.value(QStringLiteral("QueEmailTo"))), QString());
    // A file that exists is never overwritten.
    QVERIFY_THROWS_EXCEPTION(Error, shopschema::createAccessDatabase(path, schema, QStringLiteral("shop")));
  }

  // The log-date and due-row indexes: in a new file, in the server scripts,
  // and added to an older file that lacks them, once.
  void indexesOfTheTemplate() {
    shopschema::Schema s;
    QString error;
    // UP is not a direction the parser knows after an index column, so the line is refused instead
    // of UP being taken for something else.
    QVERIFY(!shopschema::parse(QStringLiteral("TABLE T\nINDEX X A UP\nA Long\n"), &s, &error));
    QVERIFY(error.startsWith(QLatin1String("line 2")));
    const shopschema::Schema schema = load(QStringLiteral("shop.schema"));
    const shopschema::TableDef *queue = schema.table(QStringLiteral("VavarazoRozezuvQueue"));
    QVERIFY(queue);
    // The second argument is the same backend number that Connection::Open takes in these tests: 1
    // for Access quotes names with brackets, 3 for MySQL with backquotes. DESC stays with its own
    // column, and the other two are ascending.
    QCOMPARE(
        shopschema::indexStatements(*queue, 1),
        QStringList{QStringLiteral("CREATE INDEX [IUQStatusNextTime] ON [VavarazoRozezuvQueue] "
                                   "([IUQStatus] DESC,[IUQNextTime],[IUQType])")});
    QCOMPARE(
        shopschema::indexStatements(*queue, 3),
        QStringList{QStringLiteral("CREATE INDEX `IUQStatusNextTime` ON `VavarazoRozezuvQueue` "
                                   "(`IUQStatus` DESC,`IUQNextTime`,`IUQType`)")});
    QVERIFY(shopschema::sqlServerScript(schema, QStringLiteral("shop"))
                .contains(QLatin1String(
                    "CREATE INDEX [LogDateTime] ON [VavarazoRozezuvLog] ([LogDateTime])")));

    const QString path = QDir(mdrtest::scratchDir()).filePath(QStringLiteral("indexes.kvq"));
    shopschema::createAccessDatabase(path, schema, QStringLiteral("shop"));
    Connection c;
    c.Open(dbtest::accessText(path), 1);
    // Counts straight in SQLite's own catalog, where an index is stored under its table's name, a
    // dot and its own name. The result is 2 when both are there.
    auto stored = [&] {
      return rt::CLng(
          c.OpenReadOnly(QStringLiteral("SELECT COUNT(*) FROM sqlite_schema WHERE type='index' AND "
                                        "name IN ('VavarazoRozezuvLog.LogDateTime',"
                                        "'VavarazoRozezuvQueue.IUQStatusNextTime')"))
              .value(0));
    };
    QCOMPARE(stored(), 2);
    // A new file already has its indexes, so nothing is added. This shows that a second run over
    // an upgraded file does no harm.
    QCOMPARE(shopschema::addMissingIndexes(c, schema), 0);
    // Dropping both by their Jet names makes the file look like an older one. The count of 0 below
    // proves that they are really gone before addMissingIndexes is asked to put them back.
    c.Execute(QStringLiteral("DROP INDEX LogDateTime ON VavarazoRozezuvLog"));
    c.Execute(QStringLiteral("DROP INDEX IUQStatusNextTime ON VavarazoRozezuvQueue"));
    QCOMPARE(stored(), 0);
    QCOMPARE(shopschema::addMissingIndexes(c, schema), 2);
    QCOMPARE(stored(), 2);
    // The due-row query reads its one row from the index, in its order.
    Recordset plan = c.OpenReadOnly(
        QStringLiteral("EXPLAIN QUERY PLAN ") +
        jet::toSqlite(QStringLiteral(
            "SELECT TOP 1 IUQID,IUQDesc,IUQType,IUQProcessKey,IUQLogLevel FROM "
            "VavarazoRozezuvQueue "
            "WHERE (IUQNextTime<=NOW()) AND ((IUQStatus=5) OR (IUQStatus=10) OR (IUQStatus=11)) "
            "ORDER BY IUQStatus DESC,IUQNextTime,IUQType")));
    QStringList steps;
    for (; !plan.Eof(); plan.MoveNext()) {
      // In the rows of EXPLAIN QUERY PLAN, column 3 is the text that describes the step.
      steps << rt::CStr(plan.value(3));
    }
    QVERIFY2(steps.join(QLatin1Char(' ')).contains(QLatin1String("IUQStatusNextTime")),
             qPrintable(steps.join(QLatin1Char(' '))));
    // SQLite reports a TEMP B-TREE when it has to sort the rows itself. Its absence means that the
    // index order, with IUQStatus descending, already serves the ORDER BY, so TOP 1 can stop at
    // the first match.
    QVERIFY2(!steps.join(QLatin1Char(' ')).contains(QLatin1String("TEMP B-TREE")),
             qPrintable(steps.join(QLatin1Char(' '))));
  }

  // The look-ups the importers make for each record they read find their
  // rows through an index of the template on the embedded database, the
  // text columns' own collation included: none reads a whole table.
  void importLookUpsUseAnIndex_data() {
    QTest::addColumn<QString>("sql");
    // The statement itself serves as the row's name, so a failure shows which look-up lost its
    // index. In the one that joins three vendor columns by OR, each column needs an index of its
    // own: with one missing, SQLite has to read the whole table.
    for (const char *sql :
         {"SELECT CustNo FROM Customers WHERE (CustBillingNo=5) AND (CustNo<>CustBillingNo)",
          "SELECT RONo FROM RepairOrders WHERE (ROBillingNo=5) AND (ROCustNo<>ROBillingNo)",
          "SELECT InvNo FROM Invoices WHERE (InvBillingNo=5) AND (InvCustNo<>InvBillingNo)",
          "SELECT CustNo FROM Customers WHERE CustCode='ABC'",
          "SELECT VendNo FROM Vendors WHERE VendCode='ABC'",
          "SELECT InvKey FROM Inventory WHERE (InvPartNo='p-1') AND (InvLocation=0)",
          "SELECT InvKey FROM Inventory WHERE ((InvVendNo1=5) OR (InvVendNo2=5) OR "
          "(InvVendNo3=5))",
          "SELECT POVendNo FROM PurchaseOrders WHERE POVendNo=5",
          "SELECT ROSubcontractVendNo FROM RepairOrders WHERE ROSubcontractVendNo=5",
          "SELECT ModelVendNo FROM MakesModels WHERE ModelVendNo=5",
          "SELECT MakKey FROM MakesModels WHERE (Make='Acme') AND (Model='X1')",
          "SELECT CustContactKey FROM CustomerContacts WHERE (CustNo=5) AND "
          "(CustContactName='Ann')",
          "SELECT VendContactKey FROM VendorContacts WHERE (VendNo=5) AND "
          "(VendContactName='Ann')",
          "SELECT PackKey FROM Packages WHERE PackCode='KIT'",
          "SELECT PackSort FROM PackDetails WHERE PackKey=5",
          "SELECT ROSort FROM RODetails WHERE (RONo=5) AND (SessionID=0)",
          "SELECT InvSort FROM InvoiceDetails WHERE (InvNo=5) AND (SessionID=0)",
          "SELECT POSort FROM PODetails WHERE (PONo=5)",
          "SELECT RONo FROM RepairOrders WHERE (ROSerialNo='SN1') AND (RONo<>5)",
          "SELECT RONo FROM RepairOrders WHERE ROReference2='PO-1'",
          "SELECT RONo FROM RepairOrders WHERE (ROCustNo=5) AND (ROCustName='Ann')",
          "SELECT RONo FROM ROAccessories WHERE AccSerialNo='SN1'",
          "SELECT NotMake FROM Notices WHERE (NotMake='Acme') AND (NotModel='X1') AND "
          "(NotSerialNo='SN1')",
          "SELECT WarrKey FROM WarrantyCards WHERE (WarrMake='Acme') AND (WarrModel='X1') AND "
          "(WarrSerialNo='SN1') AND (WarrPlan='') ORDER BY WarrKey DESC",
          "SELECT AttKey FROM Attachments WHERE (AttTable='M') AND (AttRecKey=5)"}) {
      QTest::newRow(sql) << QString::fromLatin1(sql);
    }
  }
  void importLookUpsUseAnIndex() {
    QFETCH(QString, sql);
    // The function runs once for each data row, but the static initializer runs only the first
    // time. The costly file is made once and shared, which works because the look-ups only read it
    // and creation would refuse an existing path.
    static const QString path = [] {
      const QString p = QDir(mdrtest::scratchDir()).filePath(QStringLiteral("lookups.kvq"));
      shopschema::createAccessDatabase(p, load(QStringLiteral("shop.schema")),
                                       QStringLiteral("shop"));
      return p;
    }();
    Connection c;
    c.Open(dbtest::accessText(path), 1);
    QStringList steps;
    for (Recordset plan =
             c.OpenReadOnly(QStringLiteral("EXPLAIN QUERY PLAN ") + jet::toSqlite(sql));
         !plan.Eof(); plan.MoveNext()) {
      steps << rt::CStr(plan.value(3));
    }
    const QString all = steps.join(QStringLiteral("; "));
    // Both parts are needed. A SCAN that walks a whole index also says USING, so USING alone would
    // let it through, while a SEARCH by index or by integer primary key has USING without SCAN.
    QVERIFY2(all.contains(QLatin1String("USING")) && !all.contains(QLatin1String("SCAN")),
             qPrintable(all));
  }

  // The shop template comes from the installation folder's schema/ alone;
  // one that cannot be read stops the upgrade with the file's path rather
  // than adding nothing. Its first use in this process: the template is
  // kept once read.
  void shopTemplateFromTheInstallationOnly() {
    // The folder is made without a schema folder in it, so the first upgrade attempt finds no
    // template.
    const QString install = QDir(mdrtest::scratchDir()).filePath(QStringLiteral("install"));
    QDir().mkpath(install);
    const QByteArray schemaDir = qgetenv("MDR_SCHEMA_DIR");
    const QByteArray installDir = qgetenv("MDR_INSTALL_DIR");
    // With MDR_SCHEMA_DIR out of the way, the folder can come only from MDR_INSTALL_DIR, as the
    // comparison of schemaFolder below shows.
    qunsetenv("MDR_SCHEMA_DIR");
    qputenv("MDR_INSTALL_DIR", install.toLocal8Bit());
    // A failed check returns from the middle of the function. The guard puts the variables back on
    // that way out too, so that later tests do not look in the scratch folder.
    const auto restore = qScopeGuard([&] {
      qputenv("MDR_SCHEMA_DIR", schemaDir);
      if (installDir.isEmpty()) {
        qunsetenv("MDR_INSTALL_DIR");
      } else {
        qputenv("MDR_INSTALL_DIR", installDir);
      }
    });
    QCOMPARE(shopschema::schemaFolder(), install + QStringLiteral("/schema"));

    const QString path = QDir(mdrtest::scratchDir()).filePath(QStringLiteral("older.kvq"));
    // This uses the template from the source folder through load, and so works while the
    // installation has none.
    shopschema::createAccessDatabase(path, load(QStringLiteral("shop.schema")),
                                     QStringLiteral("shop"));
    Connection c;
    c.Open(dbtest::accessText(path), 1);
    // One index is missing from now on, which gives the upgrade something to do and explains the
    // count of 1 at the end.
    c.Execute(QStringLiteral("DROP INDEX LogDateTime ON VavarazoRozezuvLog"));
    try {
      shopschema::addMissingShopIndexes(c);
      // Reached only if the call above did not throw: a silent 0 would hide the broken
      // installation.
      QFAIL("an installation without its shop template upgraded the file");
    } catch (const ado::Error &e) {
      QVERIFY2(e.description().contains(install + QStringLiteral("/schema/shop.schema")),
               qPrintable(e.description()));
    }
    QVERIFY(QDir().mkpath(install + QStringLiteral("/schema")));
    QVERIFY(QFile::copy(QStringLiteral(MDR_SCHEMA_SOURCE "/shop.schema"),
                        install + QStringLiteral("/schema/shop.schema")));
    // The failed attempt must not have been remembered: once the file is in place, the same
    // process and the same open connection get the missing index.
    QCOMPARE(shopschema::addMissingShopIndexes(c), 1);
    c.Close();
  }

  void securityDatabaseHasItsAdministrator() {
    const shopschema::Schema schema = load(QStringLiteral("security.schema"));
    const QString path = QDir(mdrtest::scratchDir()).filePath(QStringLiteral("security.kvq"));
    shopschema::createAccessDatabase(path, schema, QStringLiteral("security"));
    Connection c;
    c.Open(dbtest::accessText(path), 1);
    // The rows put into a new database depend on the kind passed to createAccessDatabase, here
    // security, whose Users table has a group column that is filled in for the first user.
    QCOMPARE(rt::CStr(c.OpenReadOnly(QStringLiteral("SELECT UserGroup FROM Users WHERE UserName='Administrator'")).value(0)),
             QStringLiteral("Administrators"));
  }

  void sqlServerScript() {
    const QString script = shopschema::sqlServerScript(load(QStringLiteral("shop.schema")), QStringLiteral("shop"));
    // A counter that is the key carries PRIMARY KEY in its column definition. A key of two columns
    // cannot be written that way and becomes a clause of its own, as for ImportProgress below.
    QVERIFY(script.contains(QLatin1String("CREATE TABLE [EmailQueue] ([QueKey] int IDENTITY(1,1) PRIMARY KEY")));
    QVERIFY(script.contains(QLatin1String("[CoKey] int NOT NULL")));
    QVERIFY(script.contains(QLatin1String("[Condition] nvarchar(20)")));
    // The progress marks of the imports.
    QVERIFY(script.contains(QLatin1String("CREATE TABLE [ImportProgress] ([IPWorkstation] nvarchar(50)")));
    QVERIFY(script.contains(QLatin1String("PRIMARY KEY ([IPWorkstation],[IPWorkFile])")));
    // GO on a line of its own ends a batch for the SQL Server tools, so the line breaks around it
    // are part of what is checked.
    QVERIFY(script.contains(QLatin1String("INSERT INTO [Users] ([UserName]) VALUES ('Administrator')\nGO\n")));
    // The indexes of the customers import's billing look-ups.
    for (const char *index : {"CREATE INDEX [CustBillingNo] ON [Customers] ([CustBillingNo])\nGO\n",
                              "CREATE INDEX [ROBillingNo] ON [RepairOrders] ([ROBillingNo])\nGO\n",
                              "CREATE INDEX [InvBillingNo] ON [Invoices] ([InvBillingNo])\nGO\n"}) {
      QVERIFY2(script.contains(QLatin1String(index)), index);
    }
  }

  void createsTheMySqlShopDatabase() {
    if (!dbtest::haveMySql()) {
      QSKIP("MariaDB peer not running (MDR_PEER_MYSQL_* not set)");
    }
    // The process id keeps two runs on the same server apart. Since ids come round again, a
    // database left under this name is dropped before the new one is created.
    const QString name = QStringLiteral("MDR_tpl_%1").arg(QCoreApplication::applicationPid());
    Connection admin;
    admin.Open(dbtest::mysqlText(), 3);
    admin.Execute(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(name));
    admin.Execute(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4").arg(name));
    {
      // This connection lives in an inner block and is closed before admin drops the database it
      // uses.
      Connection c;
      c.Open(dbtest::mysqlText(name), 3);
      const shopschema::Schema schema = load(QStringLiteral("shop.schema"));
      shopschema::createInto(c, schema, QStringLiteral("shop"));
      QCOMPARE(rt::CLng(c.OpenReadOnly(QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA='%1'")
                                          .arg(name))
                            .value(0)),
               79);
      // CONDITION is a reserved word in MySQL, and the column is called Condition_ there, while
      // the SQL Server script keeps Condition in brackets.
      QCOMPARE(c.OpenReadOnly(QStringLiteral("SELECT Condition_ FROM Conditions")).FieldCount(), 1);
      QCOMPARE(c.OpenReadOnly(QStringLiteral("SELECT CCKeyword FROM CustomCaptions")).Field(0).definedSize, 50);
      // These are the same five queue rows that the Access test lists by type.
      QCOMPARE(c.OpenReadOnly(QStringLiteral("SELECT * FROM VavarazoRozezuvQueue")).RecordCount(), 5);
      Recordset add = c.OpenKeyset(QStringLiteral("SELECT * FROM EmailQueue WHERE QueKey=0"));
      add.AddNew();
      add.setValue(QStringLiteral("QueEmailTo"), rt::Variant("a@b.c"));
      add.Update();
      // No row has key 0, so the recordset opened empty. After Update it must show the key that
      // the server generated, not the unset value.
      QCOMPARE(rt::CLng(add.value(QStringLiteral("QueKey"))), 1);
      c.Close();
    }
    admin.Execute(QStringLiteral("DROP DATABASE `%1`").arg(name));
  }
};

MDR_TEST(tst_ShopSchema)
#include "tst_ShopSchema.moc"
