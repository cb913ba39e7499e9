// Opening and closing the shop database and the queue repair, headless.
#include "AppFixture.h"
#include "app/ProcessQueue.h"
#include "app/mod35Scheduler.h"
#include "database/ShopGlobals.h"
#include "database/clsSQL.h"
#include "database/mod35General.h"
#include "environment/modMsgBox.h"
#include "mdrtest.h"
#include "shopenv/mod35Security.h"

#include <QFile>
#include <QTest>

using namespace mdrapp;

// Drives the shop database opener with recording window and service objects instead of a real user
// interface, then compares the process-wide globals, the window's recorded texts and the stored
// rows with what an open, a close or a repair should leave. Tests with a backend column run
// against an Access-style file and, where the peer server is available, against MySQL. The opener
// writes to globals such as gShopConnection and gDatabaseFormat, so cleanup closes whatever a test
// left open before the next one starts. Older shops are built from a cut-down copy of the current
// schema and then opened normally. The remaining tests cover administrator log-in, log trimming
// and the queue's status changes.
class tst_ShopDatabase : public QObject {
  Q_OBJECT

  QString peerDb_;

  // Only the file back end fills path. For MySQL it stays empty, which is also what openAndClose
  // later expects of gDatabasePath, and the new database's name goes into peerDb_ so that cleanup
  // can drop it.
  void openOn(const QString &backend, frmMainDatabase &db, QString *path) {
    if (backend == QLatin1String("mysql")) {
      peerDb_ = apptest::newPeerShop();
      apptest::usePeer(peerDb_);
      db.OpenRecentDatabase(QString(), dfMySQL);
    } else {
      *path = apptest::newShopFile();
      db.OpenRecentDatabase(*path, dfAccess);
    }
  }

  // A window, the services and the opener over a fresh shop database.
  struct Opened {
    // The order of these members matters: db is constructed from w and s, so both must be declared
    // before it. Destruction runs in reverse, so db goes first.
    apptest::CountingWindow w;
    apptest::TestServices s;
    frmMainDatabase db{w, s};
    QString path;
  };

// Opens a fresh shop database of the back end into o through the opener
// (MySQL is skipped without its peer) and checks that it opened cleanly.
#define OPEN_SHOP(backend, o)                                                                      \
  if ((backend) == QLatin1String("mysql") && !apptest::haveMySql()) {                              \
    QSKIP("MariaDB peer not running (MDR_PEER_MYSQL_* not set)");                                  \
  }                                                                                                \
  Opened o;                                                                                        \
  o.s.setMySQLDriverName(mdrtest::peerEnv("MDR_PEER_MYSQL_ODBC_DRIVER"));                          \
  openOn(backend, o.db, &o.path);                                                                  \
  QVERIFY2(o.w.errors.isEmpty(), qPrintable(o.w.errors.join(QLatin1Char('\n'))))

private slots:
  // Resets the service flag before every data row, so that a value set by earlier code in the same
  // process can't change how the opener behaves.
  void init() {
    gRunningAsService = false;
  }
  // Runs after every data row, including those that failed or were skipped half way, since a
  // failed check returns from the test at once. The database is closed before the peer shop is
  // dropped, so the drop doesn't meet a connection that is still open.
  void cleanup() {
    if (gDatabaseFormat != dfNone) {
      // The window and services of the test are already destroyed here, so the close gets fresh
      // ones. It works because the state of the open database lives in globals and not in the
      // opener object.
      HeadlessMainWindow w;
      DefaultShopServices s;
      frmMainDatabase(w, s).CloseDatabase();
    }
    // An empty name means that this test made no peer shop, so there is nothing to drop.
    if (!peerDb_.isEmpty()) {
      apptest::dropPeerShop(peerDb_);
      peerDb_.clear();
    }
  }

  void openAndClose_data() {
    QTest::addColumn<QString>("backend");
    QTest::newRow("access") << QStringLiteral("access");
    QTest::newRow("mysql") << QStringLiteral("mysql");
  }
  void openAndClose() {
    QFETCH(QString, backend);
    // The opening is a macro because QSKIP and QVERIFY2 return from the function they stand in.
    // Inside a helper they would leave only the helper, and the test would run on without a
    // database. It also declares o in this scope, which keeps the window and services alive until
    // the test ends.
    OPEN_SHOP(backend, o);
    auto &w = o.w;
    auto &s = o.s;
    auto &db = o.db;
    const QString &path = o.path;
    const int format = backend == QLatin1String("mysql") ? dfMySQL : dfAccess;
    QCOMPARE(gDatabaseFormat, format);
    QCOMPARE(gSQL().databaseFormat(), format);
    QCOMPARE(gDatabasePath, path);
    QVERIFY(gShopConnection.IsOpen());
    // One connection under all three names.
    QCOMPARE(gShopReadConnection.impl(), gShopConnection.impl());
    QCOMPARE(gSemaphoreConnection.impl(), gShopConnection.impl());
    QCOMPARE(gNoLockHint, QString());
    QVERIFY(s.SessionID() != 0);
    // The session number must belong to a stored row, not just be nonzero in memory. The same row
    // is looked for again after the close.
    ado::Recordset rs = gShopConnection.OpenReadOnly(
        QStringLiteral("SELECT SessionType FROM Session WHERE SessionID=") +
        QString::number(s.SessionID()));
    QVERIFY(!rs.Eof());
    QCOMPARE(rt::CLng(rs.value(0)), 1);
    // The template's location has no country: counted as the USA.
    QCOMPARE(gLabourWord, QStringLiteral("Labor"));
    QVERIFY(gIsUSALocation);
    QVERIFY(!gMultiLocation);
    QCOMPARE(db.AutoDeletePeriod(), 4);
    QVERIFY(w.queueVisible);
    // The label's prefix tells the back ends apart: a file gives a text starting with MDR, a
    // server one starting with SQL.
    QVERIFY(
        w.databaseLabel.startsWith(QString::fromLatin1(format == dfAccess ? "MDR - " : "SQL - ")));
    QCOMPARE(w.statusTexts.last(), QStringLiteral("Idle..."));
    // The template rows were completed and disabled.
    QCOMPARE(apptest::queueInt(QStringLiteral("IUQStatus"), 1), int(psDisabled));
    // Kept in a local because CloseDatabase sets SessionID back to 0, and the last check needs the
    // old number to look for the row.
    const int session = s.SessionID();

    // Closing must undo everything the open set: format, connections, path, names, session and the
    // window's texts. Even the labour word goes back from the American to the British spelling, so
    // nothing of one shop carries over to the next.
    db.CloseDatabase();
    QCOMPARE(gDatabaseFormat, int(dfNone));
    QCOMPARE(gSQL().databaseFormat(),
             int(dfAccess)); // the dialect object is Access while none is open
    QVERIFY(!gShopConnection.IsOpen());
    QVERIFY(!gShopReadConnection.IsOpen());
    QVERIFY(gDatabasePath.isEmpty());
    QVERIFY(gSQLDatabaseName.isEmpty());
    QVERIFY(!gDatabaseSwitching);
    QCOMPARE(gLabourWord, QStringLiteral("Labour"));
    QVERIFY(!gIsUSALocation);
    QCOMPARE(s.SessionID(), 0);
    QCOMPARE(w.databaseLabel, QStringLiteral("None"));
    QVERIFY(!w.queueVisible);
    QCOMPARE(w.statusTexts.last(), QStringLiteral("Stopped"));
    QCOMPARE(w.caption, QStringLiteral("Mendora - Vavarazo Rozezuv"));
    // The session row went with the close.
    ado::Connection check;
    // The shop connection is closed by now, so the check opens one of its own, by path for a file
    // and by the peer's connection text for MySQL.
    check.Open(format == dfAccess
                   ? QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;DATA SOURCE=") + path
                   : apptest::peerText(peerDb_),
               format);
    QVERIFY(check
                .OpenReadOnly(QStringLiteral("SELECT SessionID FROM Session WHERE SessionID=") +
                              QString::number(session))
                .Eof());
  }

  // A shop made before the template had its indexes (the importers'
  // look-ups by billing account, quick code, part number and the like, the
  // log date, the due rows) gets every one of them when it is opened; on
  // MySQL not one whose columns an index of the shop's own already leads
  // with.
  void olderShopGetsTheIndexes_data() {
    openAndClose_data();
  }
  void olderShopGetsTheIndexes() {
    QFETCH(QString, backend);
    const bool mysql = backend == QLatin1String("mysql");
    if (mysql && !apptest::haveMySql()) {
      QSKIP("MariaDB peer not running (MDR_PEER_MYSQL_* not set)");
    }
    // Two copies of the schema are kept: old, without indexes, builds the shop, while current
    // supplies the list of indexes expected after the open.
    const shopschema::Schema current = apptest::shopSchema();
    shopschema::Schema old = current;
    for (shopschema::TableDef &t : old.tables) {
      t.indexes.clear();
    }
    // OPEN_SHOP can't be used here, because it would create the shop from the current schema and
    // the indexes would be there from the start.
    Opened o;
    o.s.setMySQLDriverName(mdrtest::peerEnv("MDR_PEER_MYSQL_ODBC_DRIVER"));
    shoptest::prepareProgramFolders();
    if (mysql) {
      peerDb_ = apptest::newPeerShop(old);
      // The shop's own index of the billing accounts, under another name,
      // serves as the template's.
      ado::Connection c;
      c.Open(apptest::peerText(peerDb_), 3);
      // The index has CustBillingNo as its first column and CustNo after it. A look-up by billing
      // account alone can use such an index, so the opener must accept it in place of the
      // template's single-column one.
      c.Execute(
          QStringLiteral("CREATE INDEX ByBillingAccount ON Customers (CustBillingNo,CustNo)"));
      c.Close();
      apptest::usePeer(peerDb_);
      o.db.OpenRecentDatabase(QString(), dfMySQL);
    } else {
      const QString path =
          QDir(mdrtest::scratchDir()).filePath(QStringLiteral("before_indexes.kvq"));
      shopschema::createAccessDatabase(path, old, QStringLiteral("shop"));
      o.db.OpenRecentDatabase(path, dfAccess);
    }
    QVERIFY2(o.w.errors.isEmpty(), qPrintable(o.w.errors.join(QLatin1Char('\n'))));
    QCOMPARE(gDatabaseFormat, mysql ? int(dfMySQL) : int(dfAccess));
    QStringList have;
    // Both queries yield names of the form table.index: MySQL's is put together from two columns,
    // while the file's index names already contain the table. They are lowered here and again when
    // compared, so differences in letter case don't count.
    for (ado::Recordset rs = gShopConnection.OpenReadOnly(
             mysql ? QStringLiteral("SELECT DISTINCT CONCAT(TABLE_NAME,'.',INDEX_NAME) FROM "
                                    "information_schema.STATISTICS WHERE TABLE_SCHEMA=DATABASE()")
                   : QStringLiteral("SELECT name FROM sqlite_schema WHERE type='index'"));
         !rs.Eof(); rs.MoveNext()) {
      have << rt::TextOf(rs.value(0)).toLower();
    }
    QStringList wanted;
    for (const shopschema::TableDef &t : current.tables) {
      for (const shopschema::IndexDef &ix : t.indexes) {
        wanted << t.name + QLatin1Char('.') + ix.name;
      }
    }
    // Guards the test itself. If the schema lost these indexes, the wanted list would shrink with
    // it and the loop further down would pass without checking them.
    for (const char *billing :
         {"Customers.CustBillingNo", "RepairOrders.ROBillingNo", "Invoices.InvBillingNo"}) {
      QVERIFY(wanted.contains(QLatin1String(billing)));
    }
    // On MySQL the expectation is swapped: the shop's own index must still be there and the
    // template's must not have been added beside it. The file back end has no such index, so its
    // list stays as it is.
    if (mysql) {
      wanted.removeOne(QStringLiteral("Customers.CustBillingNo"));
      wanted << QStringLiteral("Customers.ByBillingAccount");
      QVERIFY(!have.contains(QStringLiteral("customers.custbillingno")));
    }
    for (const QString &index : std::as_const(wanted)) {
      QVERIFY2(have.contains(index.toLower()), qPrintable(index));
    }
    // Once there, nothing is added again.
    QCOMPARE(shopschema::addMissingShopIndexes(gShopConnection), 0);
  }

  // A shop file made before the invoice lines had their insertion-order
  // key opens with the key added: the lines keep their values and are
  // numbered in the order they were added, new lines follow them, and an
  // index of the table stays.
  void olderFileGetsTheInvoiceLineKey() {
    shopschema::Schema old = apptest::shopSchema();
    // Makes the older layout by taking InvSort and the key out of InvoiceDetails. The check on the
    // first column comes before the removal, so a reordered schema stops the test instead of
    // losing some other column.
    for (shopschema::TableDef &t : old.tables) {
      if (t.name == QLatin1String("InvoiceDetails")) {
        QCOMPARE(t.columns.first().name, QStringLiteral("InvSort"));
        t.columns.removeFirst();
        t.key.clear();
      }
    }
    shoptest::prepareProgramFolders();
    const QString path = QDir(mdrtest::scratchDir()).filePath(QStringLiteral("before_key.kvq"));
    shopschema::createAccessDatabase(path, old, QStringLiteral("shop"));
    {
      ado::Connection c;
      c.Open(QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;DATA SOURCE=") + path, 1);
      // The part numbers are deliberately out of alphabetical order. Numbering by part would give
      // ALPHA the 1, while numbering by insertion gives ZED 1, ALPHA 2 and MID 3.
      for (const char *part : {"ZED", "ALPHA", "MID"}) {
        c.Execute(QStringLiteral("INSERT INTO InvoiceDetails (InvNo,InvPartNo,InvItemDesc,"
                                 "InvQuantity,InvSellPrice) VALUES (7,'%1','Line ''%1''',1.5,2.25)")
                      .arg(QLatin1String(part)));
      }
      // Adding a key can mean rebuilding the table, and a rebuild would lose this index unless it
      // is created again. It is looked up by name after the open.
      c.Execute(QStringLiteral("CREATE INDEX ByInvoice ON InvoiceDetails (InvNo)"));
    }
    Opened o;
    o.db.OpenRecentDatabase(path, dfAccess);
    QVERIFY2(o.w.errors.isEmpty(), qPrintable(o.w.errors.join(QLatin1Char('\n'))));
    QCOMPARE(gDatabaseFormat, int(dfAccess));
    // The condition matches none of the lines inserted above; the recordset is wanted only for its
    // columns, so that AddNew can append a line. InvSort is not among them, so its number has to
    // come from the database.
    ado::Recordset add = gShopConnection.OpenKeyset(
        QStringLiteral("SELECT InvNo,InvPartNo,SessionID FROM InvoiceDetails WHERE InvNo=-1"));
    add.AddNew();
    add.setValue(QStringLiteral("InvNo"), rt::Variant(7));
    add.setValue(QStringLiteral("InvPartNo"), rt::Variant(QStringLiteral("NEW")));
    add.Update();
    QStringList lines;
    for (ado::Recordset rs = gShopConnection.OpenReadOnly(
             QStringLiteral("SELECT InvSort,InvPartNo,InvItemDesc,InvQuantity,InvSellPrice,"
                            "SessionID FROM InvoiceDetails WHERE InvNo=7 ORDER BY InvSort"));
         !rs.Eof(); rs.MoveNext()) {
      QStringList f;
      for (int i = 0; i < rs.FieldCount(); ++i) {
        f << rt::TextOf(rs.value(i));
      }
      lines << f.join(QLatin1Char('|'));
    }
    // Each line reads number, part, description, quantity, price, session. The older lines had no
    // session set and show 0. The new line was given only its invoice and part number, so it
    // continues at 4 with an empty description and zeros.
    QCOMPARE(lines, (QStringList{"1|ZED|Line 'ZED'|1.5|2.25|0", "2|ALPHA|Line 'ALPHA'|1.5|2.25|0",
                                 "3|MID|Line 'MID'|1.5|2.25|0", "4|NEW||0|0|0"}));
    QCOMPARE(rt::CLng(gShopConnection
                          .OpenReadOnly(QStringLiteral(
                              "SELECT COUNT(*) FROM sqlite_schema WHERE type='index' AND "
                              "name='InvoiceDetails.ByInvoice'"))
                          .value(0)),
             1);
    // Once there, the key is not added again.
    QCOMPARE(shopschema::addMissingShopAutoNumbers(gShopConnection), 0);
  }

  void printFileFieldLists_data() {
    openAndClose_data();
  }
  void printFileFieldLists() {
    QFETCH(QString, backend);
    OPEN_SHOP(backend, o);
    const bool mysql = backend == QLatin1String("mysql");
    QCOMPARE(gPrintFileFieldList.size(), 12);
    // The print file's lists keep brackets; the shop's follow its dialect.
    const QString company = gPrintFileFieldList.value(QStringLiteral("Company"));
    QVERIFY2(company.startsWith(QStringLiteral(" [CoKey],[CoID],[CoName],")), qPrintable(company));
    // Derives the expected list from the print file's by changing the quoting alone, so [CoKey]
    // becomes the same name in backquotes on MySQL. Names and order must therefore agree in both
    // lists.
    QString shopCompany = company;
    if (mysql) {
      shopCompany.replace(QLatin1Char('['), QLatin1Char('`'))
          .replace(QLatin1Char(']'), QLatin1Char('`'));
    }
    QCOMPARE(gShopFieldList.value(QStringLiteral("Company")), shopCompany);
    const QString q = mysql ? QStringLiteral("`") : QStringLiteral("[");
    QVERIFY(gShopFieldList.value(QStringLiteral("ModuleOptions")).startsWith(QLatin1Char(' ') + q));
    const QString inventory = gShopQualifiedFieldList.value(QStringLiteral("Inventory"));
    QVERIFY2(inventory.startsWith(mysql ? QStringLiteral(" `Inventory`.`")
                                        : QStringLiteral(" [Inventory].[")),
             qPrintable(inventory));
    QVERIFY(gShopQualifiedFieldList.contains(QStringLiteral("RODetails")));
    // Every list names the print file's columns and works on the shop database.
    for (auto it = gShopFieldList.cbegin(); it != gShopFieldList.cend(); ++it) {
      // The condition 1=0 returns no rows, but the database still has to resolve each column name,
      // so a column the shop lacks makes the statement fail. The lists begin with a blank, which
      // is why SELECT is joined to them without one.
      gShopConnection.OpenReadOnly(QStringLiteral("SELECT") + it.value() +
                                   QStringLiteral(" FROM ") + it.key() +
                                   QStringLiteral(" WHERE 1=0"));
    }
  }

  // A print file without one of the tables ends the open, naming the step.
  void missingPrintFileTableFailsTheOpen() {
    // The shop file is created first, while the template is still whole. Only the print file's
    // template is damaged afterwards, so the failure can't come from the shop itself.
    const QString path = apptest::newShopFile();
    const QString tmpl = gInstalledRoot + QStringLiteral("/Custom/dbtemplate.kvq");
    const QString kept = tmpl + QStringLiteral(".kept");
    // QFile::copy doesn't overwrite, so a copy left by an interrupted run would make the next line
    // fail.
    QFile::remove(kept);
    QVERIFY(QFile::copy(tmpl, kept));
    {
      ado::Connection c;
      c.Open(QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;DATA SOURCE=") + tmpl, 1);
      c.Execute(QStringLiteral("DROP TABLE WarrantyCards"));
    }
    apptest::CountingWindow w;
    apptest::TestServices s;
    frmMainDatabase db(w, s);
    db.OpenRecentDatabase(path, dfAccess);
    // The template is put back before the first check. A failing check returns at once and would
    // otherwise leave the damaged template in place for the tests that follow.
    QFile::remove(tmpl);
    QFile::rename(kept, tmpl);
    QCOMPARE(gDatabaseFormat, int(dfNone));
    QCOMPARE(w.errors.size(), 1);
    QVERIFY2(
        w.errors.first().startsWith(QStringLiteral(
            "Unable to open the database|OpenDatabase2 (    ' Determine print file field lists)")),
        qPrintable(w.errors.first()));
    // The step still holds the table being read when the open failed, which tells a maintainer
    // which of the print file's tables was the trouble.
    QCOMPARE(gCurrentStep, QStringLiteral("WarrantyCards"));
  }

  void logInAsAdministrator() {
    const QString file = shoptest::newSecurityFile();
    gSecurityConnection = ado::Connection();
    gSecurityConnection.Open(QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;DATA SOURCE=") + file,
                             1);
    // The administrator is not the first user of this security database.
    gSecurityConnection.Execute(QStringLiteral("DELETE FROM Users"));
    gSecurityConnection.Execute(QStringLiteral("INSERT INTO Users (UserName) VALUES ('Clerk')"));
    gSecurityConnection.Execute(QStringLiteral(
        "INSERT INTO Users (UserName,UserGroup) VALUES ('Administrator','Administrators')"));
    const int id = rt::CLng(
        gSecurityConnection
            .OpenReadOnly(QStringLiteral("SELECT UserID FROM Users WHERE UserName='Administrator'"))
            .value(0));
    QVERIFY(id > 1);
    // Read access without write access is the telling case: the stored rights give 1, the bypass
    // gives 2. Full rights might not show which of the two answered.
    gSecurityConnection.Execute(
        QStringLiteral(
            "INSERT INTO UserSecurity (UserID,ModuleName,ReadAccess,WriteAccess) VALUES (") +
        QString::number(id) + QStringLiteral(",'Reports',-1,0)"));
    // The globals start with values the log-in has to change, so the checks can't pass on what was
    // there before. The location goes from 7 to 0.
    gSecurityBypass = false;
    gCurrentUserID = 0;
    gLocationKey = 7;
    apptest::CountingWindow w;
    apptest::TestServices s;
    frmMainDatabase db(w, s);
    db.LogInAsAdministrator();
    QCOMPARE(gCurrentUserID, id);
    QCOMPARE(gSecurityUserID, id);
    QVERIFY(gSecurityBypass);
    QCOMPARE(gCurrentUserName, QStringLiteral("Administrator"));
    QCOMPARE(gCurrentUserGroup, QStringLiteral("Administrators"));
    QCOMPARE(gLocationKey, 0);
    QCOMPARE(mod35Security::GetSecurity(QStringLiteral("Reports")), 2);
    // The security questions are asked for this user once the bypass is off.
    gSecurityBypass = false;
    QCOMPARE(mod35Security::GetSecurity(QStringLiteral("Reports")), 1);
    gSecurityBypass = true;

    // Without the row the log-in fails to its caller.
    gSecurityConnection.Execute(QStringLiteral("DELETE FROM Users WHERE UserName='Administrator'"));
    bool raised = false;
    try {
      db.LogInAsAdministrator();
    } catch (const ado::Error &) {
      raised = true;
    }
    QVERIFY(raised);
    // The security connection is global and no part of what cleanup closes, so the test closes it
    // and puts an unopened one in its place.
    gSecurityConnection.Close();
    gSecurityConnection = ado::Connection();
    gCurrentUserID = 0;
  }

  // Versions before 5 expect a text to reopen with, later ones an empty result. The MariaDB 10 row
  // matters because comparing versions as text, or by their first digit, would place 10 before 5.
  void mysqlDataSourceOptions_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("reopened");
    QTest::newRow("4.1") << QStringLiteral("4.1.22-community-log") << true;
    QTest::newRow("3.23") << QStringLiteral("3.23.58") << true;
    QTest::newRow("5.0") << QStringLiteral("5.0.96") << false;
    QTest::newRow("MariaDB 10") << QStringLiteral("10.11.6-MariaDB-0+deb12u1") << false;
  }
  void mysqlDataSourceOptions() {
    QFETCH(QString, version);
    QFETCH(bool, reopened);
    // The function takes only the version; server and database names come from these globals. They
    // are cleared at the end so that later tests don't find a half-configured server.
    gSQLServerName = QStringLiteral("ShopDSN");
    gSQLDatabaseName = QStringLiteral("MDR_shop");
    const QString text = frmMainDatabase::dataSourceReopenText(version);
    QCOMPARE(text, reopened ? QStringLiteral("DSN=ShopDSN;DATABASE=MDR_shop;OPTION=3") : QString());
    gSQLServerName.clear();
    gSQLDatabaseName.clear();
  }
  // The version the live server reports keeps its data-source options.
  void mysqlPeerKeepsDataSourceOptions() {
    if (!apptest::haveMySql()) {
      QSKIP("MariaDB peer not running (MDR_PEER_MYSQL_* not set)");
    }
    ado::Connection c;
    c.Open(apptest::peerText(mdrtest::peerEnv("MDR_PEER_MYSQL_DATABASE")), 3);
    const QString version = rt::CStr(c.OpenReadOnly(QStringLiteral("SELECT VERSION()")).value(0));
    QVERIFY(frmMainDatabase::dataSourceReopenText(version).isEmpty());
  }

  // The trimming statement of each dialect deletes exactly the entries at
  // least the period old, on the stand-in and on MariaDB.
  void logTrimStatementRuns_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<int>("hours");
    // Two back ends with four periods give eight rows, named for instance "access 24 hours". MySQL
    // rows are skipped when the peer is missing.
    for (const char *backend : {"access", "mysql"}) {
      for (int hours : {1, 24, 168, 720}) {
        QTest::newRow(
            qPrintable(QStringLiteral("%1 %2 hours").arg(QLatin1String(backend)).arg(hours)))
            << QString::fromLatin1(backend) << hours;
      }
    }
  }
  void logTrimStatementRuns() {
    QFETCH(QString, backend);
    QFETCH(int, hours);
    OPEN_SHOP(backend, o);
    // Opening a shop may write log entries of its own, which would upset the counts below.
    gShopConnection.Execute(QStringLiteral("DELETE FROM VavarazoRozezuvLog"));
    // Ages are counted from the database's clock. A server whose clock differs from this machine's
    // by more than a few minutes would otherwise move the entries near the limit to the wrong
    // side.
    const double now = gShopConnection.ServerNow();
    // Ages in hours around the period: well inside, just inside, just past, far past.
    const QList<double> ages{0.0, hours - 0.05, hours + 0.05, hours * 3.0};
    for (int i = 0; i < ages.size(); ++i) {
      gShopConnection.Execute(
          QStringLiteral("INSERT INTO VavarazoRozezuvLog (LogIUQID,LogDateTime,LogErrType,LogErrNo,"
                         "LogMessage) VALUES (0,") +
          mod35General::SQLDateTime(rt::Variant::fromDate(now - ages[i] / 24.0)) +
          QStringLiteral(",0,0,'age %1')").arg(i));
    }
    const int deleted = gShopConnection.Execute(QueueRunner::LogTrimStatement(hours));
    QCOMPARE(deleted, 2);
    QStringList left;
    for (ado::Recordset rs = gShopConnection.OpenReadOnly(
             QStringLiteral("SELECT LogMessage FROM VavarazoRozezuvLog ORDER BY LogMessage"));
         !rs.Eof(); rs.MoveNext()) {
      left << rt::CStr(rs.value(0));
    }
    QCOMPARE(left, (QStringList{QStringLiteral("age 0"), QStringLiteral("age 1")}));
  }

  void missingAccessFileChangesNothing() {
    apptest::CountingWindow w;
    apptest::TestServices s;
    frmMainDatabase db(w, s);
    const QString path = mdrtest::scratchDir() + QStringLiteral("/none.kvq");
    db.OpenRecentDatabase(path, dfAccess);
    // A missing file is reported as a problem, not an error, and it must not enter the list of
    // recent databases.
    QCOMPARE(w.problems, QStringList{QStringLiteral("Could not locate ") + path});
    QCOMPARE(gDatabaseFormat, int(dfNone));
    QVERIFY(w.recent.isEmpty());
  }

  void refusedVersionCloses() {
    const QString path = apptest::newShopFile();
    {
      ado::Connection c;
      c.Open(QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;DATA SOURCE=") + path, 1);
      // Sets the shop's minor version to 6, which the opener refuses with a message that names
      // 2.7.
      c.Execute(QStringLiteral("UPDATE Version SET Minor=6"));
    }
    apptest::CountingWindow w;
    apptest::TestServices s;
    frmMainDatabase db(w, s);
    QStringList boxes;
    // Stands in for the message box: it records the prompt and answers 1 at once, so nothing waits
    // for a user.
    modMsgBox::setPresenter([&](const QString &prompt, int, const QString &) {
      boxes << prompt;
      return 1;
    });
    db.OpenRecentDatabase(path, dfAccess);
    // The presenter refers to the local list boxes, so it is removed before any check can return
    // from the test and leave it pointing at a destroyed object.
    modMsgBox::setPresenter(nullptr);
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().contains(QStringLiteral("2.7")), qPrintable(boxes.first()));
    QCOMPARE(gDatabaseFormat, int(dfNone));
    QVERIFY(!gShopConnection.IsOpen());
    QCOMPARE(w.databaseLabel, QStringLiteral("None"));
    QVERIFY(!w.queueVisible);
  }

  void mysqlWithoutDriverFails() {
    apptest::CountingWindow w;
    apptest::TestServices s; // no driver name
    frmMainDatabase db(w, s);
    // The connection settings are filled in, which leaves the missing driver name as the reason
    // for the failure. The failed open must clear the database name again.
    gSQLConnectionType = 1;
    gSQLServerName = QStringLiteral("127.0.0.1");
    gSQLDatabaseName = QStringLiteral("MDR_none");
    db.OpenRecentDatabase(QString(), dfMySQL);
    QCOMPARE(gDatabaseFormat, int(dfNone));
    QCOMPARE(w.errors.size(), 1);
    QVERIFY(w.errors.first().startsWith(
        QStringLiteral("Unable to connect to the SQL database|OpenDatabase2(")));
    QVERIFY(gSQLDatabaseName.isEmpty());
  }

  void repairResetsLeftOverRows_data() {
    QTest::addColumn<bool>("iqFree");
    QTest::newRow("IQ free") << true;
    QTest::newRow("IQ held elsewhere") << false;
  }
  void repairResetsLeftOverRows() {
    QFETCH(bool, iqFree);
    const QString path = apptest::newShopFile();
    {
      ado::Connection c;
      c.Open(QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;DATA SOURCE=") + path, 1);
      c.Execute(QStringLiteral("DELETE FROM VavarazoRozezuvQueue"));
      // Each triple is IUQID, IUQType and IUQStatus. Rows 1 to 5 are the leftovers of runs and
      // run-once requests, rows 6 to 9 the cases repaired without regard to the lock.
      const int rows[][3] = {{1, 5, 11}, {2, 6, 9}, {3, 7, 6}, {4, 8, 10}, {5, 9, 8},
                             {6, 1, 3},  {7, 4, 2}, {8, 5, 0}, {9, 7, 0}};
      for (const auto &r : rows) {
        c.Execute(QStringLiteral("INSERT INTO VavarazoRozezuvQueue "
                                 "(IUQID,IUQType,IUQStatus,IUQDesc) VALUES (%1,%2,%3,'x')")
                      .arg(r[0])
                      .arg(r[1])
                      .arg(r[2]));
      }
    }
    apptest::CountingWindow w;
    apptest::TestServices s;
    // The hook reports the IQ lock as in use, as if another copy of the runner were active. Rows
    // that look left over may then belong to that copy.
    if (!iqFree) {
      s.lockHook = [](const QString &code, int) {
        return code == QLatin1String("IQ") ? int(rlInUse) : -1;
      };
    }
    frmMainDatabase db(w, s);
    db.OpenRecentDatabase(path, dfAccess);
    QVERIFY2(w.errors.isEmpty(), qPrintable(w.errors.join(QLatin1Char('\n'))));
    if (iqFree) {
      // With the lock free no run can be in progress, so each row falls back to its resting
      // status: 11 and 9 become 5, 10 and 8 become 4, and 6 becomes 2.
      QCOMPARE(apptest::queueInt(QStringLiteral("IUQStatus"), 1), 5);
      QCOMPARE(apptest::queueInt(QStringLiteral("IUQStatus"), 2), 5);
      QCOMPARE(apptest::queueInt(QStringLiteral("IUQStatus"), 3), 2);
      QCOMPARE(apptest::queueInt(QStringLiteral("IUQStatus"), 4), 4);
      QCOMPARE(apptest::queueInt(QStringLiteral("IUQStatus"), 5), 4);
    } else {
      // While another holds the lock these rows must stay untouched, because resetting one could
      // start a process a second time.
      QCOMPARE(apptest::queueInt(QStringLiteral("IUQStatus"), 1), 11);
      QCOMPARE(apptest::queueInt(QStringLiteral("IUQStatus"), 2), 9);
      QCOMPARE(apptest::queueInt(QStringLiteral("IUQStatus"), 3), 6);
    }
    // Each row a copy that ended left running is said in the log, filed
    // under it; a pending run-once request is no such row.
    QList<int> resets;
    ado::Recordset log = gShopConnection.OpenReadOnly(
        QStringLiteral("SELECT LogIUQID,LogMessage,LogErrType FROM VavarazoRozezuvLog "
                       "ORDER BY LogKey"));
    for (; !log.Eof(); log.MoveNext()) {
      if (rt::CStr(log.value(1)) ==
          QLatin1String("Resetting Process Left Running by a Copy That Ended: x")) {
        resets << rt::CLng(log.value(0));
        QCOMPARE(rt::CLng(log.value(2)), int(leWarning));
      }
    }
    // Rows 2, 3 and 5 had status 9, 6 and 8. Rows 1 and 4, with 11 and 10, were requests not yet
    // begun: they are reset too, but without a log entry.
    QCOMPARE(resets, iqFree ? (QList<int>{2, 3, 5}) : QList<int>());
    // A crashed dialog's Configuring row, the outdated type, a template row.
    QCOMPARE(apptest::queueInt(QStringLiteral("IUQStatus"), 6), 2);
    QCOMPARE(apptest::queueInt(QStringLiteral("IUQType"), 7), 3);
    QCOMPARE(rt::CStr(apptest::queueValue(QStringLiteral("IUQDesc"), 7)),
             QStringLiteral("Fax Message Queue"));
    QCOMPARE(apptest::queueInt(QStringLiteral("IUQStatus"), 8), 2);
    // The scheduled import's template row gets its definition and options.
    QCOMPARE(apptest::queueInt(QStringLiteral("IUQStatus"), 9), 2);
    // The queue row points to its definition through IUQProcessKey, which must have been filled in
    // by the repair. The definition takes its description, x, from the queue row.
    const int key = apptest::queueInt(QStringLiteral("IUQProcessKey"), 9);
    ado::Recordset imp = gShopConnection.OpenReadOnly(
        QStringLiteral("SELECT ImpName,ImpDesc,ImpImportProcessID FROM ScheduledImports "
                       "WHERE ImpKey=%1")
            .arg(key));
    QVERIFY(key > 0 && !imp.Eof());
    QCOMPARE(rt::CStr(imp.value(0)), QStringLiteral("ImportNewRepairOrders"));
    QCOMPARE(rt::CStr(imp.value(1)), QStringLiteral("x"));
    QCOMPARE(rt::CLng(imp.value(2)), 0);
    for (const char *name : {"TriggerType", "DataSourceType"}) {
      QCOMPARE(rt::TextOf(mod35Scheduler::GetImportOption(key, QLatin1String(name),
                                                          rt::Variant(QString()))),
               QStringLiteral("2"));
    }
  }

  void statusModel_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("resting");
    QTest::addColumn<QString>("text");
    // The resting status is where a row lands once its run is over. Status 8 remembers a pause and
    // returns to 4, while 9 returns to 5; the trailing dots in the text let a user tell the two
    // apart.
    QTest::newRow("waiting") << 5 << 5 << "Waiting";
    QTest::newRow("running") << 9 << 5 << "Running";
    QTest::newRow("running then paused") << 8 << 4 << "Running...";
    QTest::newRow("run once from paused") << 10 << 4 << "Run Once";
    QTest::newRow("run once from waiting") << 11 << 5 << "Run Once";
  }
  void statusModel() {
    QFETCH(int, status);
    QFETCH(int, resting);
    QFETCH(QString, text);
    QCOMPARE(ProcessQueue::restingStatus(status), resting);
    QCOMPARE(ProcessQueue::statusText(status), text);
  }

  void guardedTransitions() {
    apptest::CountingWindow w;
    apptest::TestServices s;
    frmMainDatabase db(w, s);
    db.OpenRecentDatabase(apptest::newShopFile(), dfAccess);
    // Row 1 starts as running, so the first call meets a row in the middle of a run.
    gShopConnection.Execute(
        QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=9 WHERE IUQID=1"));
    // Paused while running, resumed, paused again: the end of the run lands on the last choice.
    QCOMPARE(ProcessQueue::PauseProcess(1), 1);
    QCOMPARE(apptest::queueInt(QStringLiteral("IUQStatus"), 1), 8);
    QCOMPARE(ProcessQueue::EndRun(1), 1);
    QCOMPARE(apptest::queueInt(QStringLiteral("IUQStatus"), 1), 4);
    QCOMPARE(ProcessQueue::RunProcessOnceNow(1), 1);
    QCOMPARE(apptest::queueInt(QStringLiteral("IUQStatus"), 1), 10);
    QCOMPARE(ProcessQueue::MarkRunning(1), 1);
    QCOMPARE(apptest::queueInt(QStringLiteral("IUQStatus"), 1), 8);
    // A disabled row is not run once.
    QCOMPARE(ProcessQueue::RunProcessOnceNow(2), 0);
  }
};

MDR_TEST(tst_ShopDatabase)
#include "tst_ShopDatabase.moc"
