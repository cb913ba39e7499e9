// The open-SQL-database dialog's rules, without the window.
#include "database/AdoError.h"
#include "dbservers/frmSQLOpenLogic.h"
#include "mdrtest.h"

#include <QtTest>

namespace {

// Settings in memory and a server that answers from a list.
class FakeEnvironment : public SQLOpenMemoryEnvironment {
public:
  // Data source names joined by '|', for example "zeta|Alpha".
  QString dsns;
  // Full names with their MDR_ prefix, in the order the server would return them; the logic does
  // the sorting and stripping.
  QStringList shopDatabases;
  // The error number thrown while failures is above zero.
  int failWith = 0;
  // Counts down by one per failed call: with 1, the first attempt throws and a retry gets the
  // list.
  int failures = 0;
  struct Call {
    int mode, type;
    QString server, dsn, user, password;
  };
  // Every attempt in order, with the values the logic really sent, not those shown in the boxes.
  QList<Call> calls;
  QString dataSourceList(int) override { return dsns; }
  QStringList listShopDatabases(int mode, int type, const QString &server, const QString &dsn, const QString &user,
                                const QString &password) override {
    // Recorded before the possible throw, so failed attempts are logged as well.
    calls << Call{mode, type, server, dsn, user, password};
    if (failures > 0) {
      --failures;
      throw ado::Error(failWith, QStringLiteral("refused"));
    }
    return shopDatabases;
  }
};

// What the user and password boxes show for a remembered value. The length is fixed, so it tells
// nothing about the real one.
const QString kStars(30, QLatin1Char('*'));

} // namespace

// Each test sets up a FakeEnvironment, loads frmSQLOpenLogic in one of its two modes, and then
// plays the user by calling the setters. The environment is held by reference, so a test can
// change its answers between calls and read back what was stored.
class tst_frmSQLOpenLogic : public QObject {
  Q_OBJECT
private slots:
  void sqlServerSavedDataSource() {
    FakeEnvironment env;
    env.msSqlType = 2;
    env.dsns = QStringLiteral("zeta|Alpha");
    // The first entry is of the MySQL kind and must be passed over. The SQL entry supplies the
    // data source, the part before the backslash: "ShopDSN".
    env.recent = {QStringLiteral("1  MYS     other\\MDR_X"), QStringLiteral("2  SQL     ShopDSN\\MDR_Main")};
    frmSQLOpenLogic f(env);
    f.Form_LoadMSSQL();
    QCOMPARE(f.caption(), QStringLiteral("Open Mendora SQL Database (Microsoft SQL Server)"));
    QCOMPARE(f.connectionTypes().size(), 3);
    QCOMPARE(f.connectionType(), 2);
    QVERIFY(f.dsnRowVisible() && !f.serverRowVisible() && f.credentialRowsVisible());
    QCOMPARE(f.dsnText(), QStringLiteral("ShopDSN"));
    // The names are sorted, and the item that opens the administrator comes after them.
    QCOMPARE(f.dsnItems(), (QStringList{"Alpha", "zeta", "<Create/Edit DSNs...>"}));
    // A data source is enough to log in; no user has been entered here.
    QVERIFY(f.loginEnabled());
    QVERIFY(!f.databaseTabEnabled());
    QCOMPARE(f.serverMaxLength(), 50);
  }

  void sqlServerWindowsLogin() {
    FakeEnvironment env;
    frmSQLOpenLogic f(env);
    f.Form_LoadMSSQL();
    QVERIFY(f.serverRowVisible() && !f.credentialRowsVisible() && !f.dsnRowVisible());
    QVERIFY(!f.loginEnabled());
    // Blanks do not count as a server name, while " db1 " below does.
    f.setServerText(QStringLiteral("   "));
    QVERIFY(!f.loginEnabled());
    f.setServerText(QStringLiteral(" db1 "));
    QVERIFY(f.loginEnabled());
    // The server text survives the change of type, so the missing user is what turns Login off.
    f.selectConnectionType(1); // SQL authentication also needs a user
    QVERIFY(!f.loginEnabled());
    f.setUserText(QStringLiteral("sa"));
    QVERIFY(f.loginEnabled());
  }

  void mySqlTypes() {
    FakeEnvironment env;
    env.mySqlType = 2;
    frmSQLOpenLogic f(env);
    f.Form_LoadMySQL();
    QCOMPARE(f.caption(), QStringLiteral("Open Mendora SQL Database (MySQL)"));
    QCOMPARE(f.connectionTypes().size(), 2);
    QCOMPARE(f.connectionTypes()[0].text, QStringLiteral("SQL Authentication"));
    // This is the type's number and not its row: the MySQL list has two rows, numbered 1 and 2.
    QCOMPARE(f.connectionType(), 2);
    // In MySQL mode a data source hides the user and password rows; in SQL Server mode it keeps
    // them.
    QVERIFY(!f.credentialRowsVisible() && !f.serverButtonEnabled());
    env.mySqlType = 0; // not in the MySQL list: the data source stays selected
    frmSQLOpenLogic g(env);
    g.Form_LoadMySQL();
    QCOMPARE(g.connectionType(), 2);
  }

  void rememberedPair() {
    FakeEnvironment env;
    env.msSqlType = 1;
    env.remembered.insert(QStringLiteral("db1"), qMakePair(QStringLiteral("sa"), QStringLiteral("secret")));
    env.remembered.insert(QStringLiteral("db2"), qMakePair(QStringLiteral("bob"), QString()));
    env.shopDatabases = {QStringLiteral("MDR_Main")};
    frmSQLOpenLogic f(env);
    f.Form_LoadMSSQL();
    // Setting the text is enough to look up the pair; no separate load call is needed.
    f.setServerText(QStringLiteral("db1"));
    QCOMPARE(f.userText(), kStars);
    QCOMPARE(f.passwordText(), kStars);
    QVERIFY(f.rememberChecked());
    QVERIFY(f.login().listed);
    // The boxes hold asterisks, yet the server is sent the stored values, and open() hands over
    // the same ones.
    QCOMPARE(env.calls.last().user, QStringLiteral("sa"));
    QCOMPARE(env.calls.last().password, QStringLiteral("secret"));
    f.selectDatabase(0);
    const SQLOpenSelection s = f.open();
    QCOMPARE(s.userName, QStringLiteral("sa"));
    QCOMPARE(s.password, QStringLiteral("secret"));
    QCOMPARE(env.msSqlType, 1);

    // A remembered user with an empty password.
    frmSQLOpenLogic g(env);
    g.Form_LoadMSSQL();
    g.setServerText(QStringLiteral("db2"));
    QCOMPARE(g.userText(), kStars);
    // An empty stored password shows as an empty box, not as asterisks, so the user can see that
    // there is none.
    QCOMPARE(g.passwordText(), QString());
    QCOMPARE(g.effectivePassword(), QString());
    QCOMPARE(g.effectiveUser(), QStringLiteral("bob"));
    // Thirty typed asterisks read as the kept value (here none).
    g.setPasswordText(kStars);
    QCOMPARE(g.effectivePassword(), QString());
  }

  void rememberOrForget() {
    FakeEnvironment env;
    env.msSqlType = 1;
    env.shopDatabases = {QStringLiteral("MDR_Main")};
    frmSQLOpenLogic f(env);
    f.Form_LoadMSSQL();
    f.setServerText(QStringLiteral("db1"));
    f.setUserText(QStringLiteral("sa"));
    QVERIFY(f.rememberEnabled());
    f.setRememberChecked(true);
    QVERIFY(f.login().listed);
    // A user alone is enough to be remembered; the password is stored empty.
    QCOMPARE(env.remembered.value(QStringLiteral("db1")), qMakePair(QStringLiteral("sa"), QString()));
    // A log-in moves to the database tab, so the test goes back before changing the user.
    f.showTab(frmSQLOpenLogic::ServerTab);
    f.setUserText(QStringLiteral("other"));
    f.setRememberChecked(false);
    QVERIFY(f.login().listed);
    // Logging in with the box unticked clears the pair. value() gives an empty pair for a missing
    // key too, so this holds whether the entry is blanked or removed.
    QCOMPARE(env.remembered.value(QStringLiteral("db1")), qMakePair(QString(), QString()));
    // Both boxes empty: remember is unticked and disabled.
    f.setUserText(QString());
    f.setPasswordText(QString());
    QVERIFY(!f.rememberEnabled() && !f.rememberChecked());
  }

  void noDatabasesWritesNothing() {
    FakeEnvironment env;
    env.msSqlType = 1;
    frmSQLOpenLogic f(env);
    f.Form_LoadMSSQL();
    f.setServerText(QStringLiteral("db1"));
    f.setUserText(QStringLiteral("sa"));
    f.setRememberChecked(true);
    // shopDatabases is empty, so the server answers without an error but has nothing to list.
    const auto outcome = f.login();
    QVERIFY(!outcome.listed);
    QCOMPARE(outcome.message, QStringLiteral("No MDR databases were found on server \\\\db1."));
    // Remember was ticked, but the pair is written after a log-in that lists databases, and this
    // one did not.
    QVERIFY(env.remembered.isEmpty());
    QVERIFY(!f.databaseTabEnabled());
  }

  void loginFailures() {
    FakeEnvironment env;
    env.msSqlType = 0;
    env.shopDatabases = {QStringLiteral("MDR_Main")};
    frmSQLOpenLogic f(env);
    f.Form_LoadMSSQL();
    f.setServerText(QStringLiteral("nowhere"));
    // This error has a message of its own, returned in the outcome; no handleError is installed at
    // this point.
    env.failWith = ado::ErrServerNotFound;
    env.failures = 1;
    auto outcome = f.login();
    QVERIFY(!outcome.listed);
    QVERIFY(outcome.message.startsWith(QStringLiteral("The specified SQL server could not be found.\n")));
    // Another error goes to the error routine; Retry tries again.
    env.failWith = ado::ErrLoginFailed;
    env.failures = 1;
    int asked = 0;
    // Returning true means Retry. The first call throws and brings failures to 0, and the second
    // gets the list, so the handler is asked once. A wrong context or source returns false and
    // fails the listed check.
    f.handleError = [&](const QString &context, int, const QString &, const QString &source) {
      ++asked;
      return context == QLatin1String("Unable to connect to the SQL database") &&
             source == QLatin1String("frmSQLOpen.cmdLogin");
    };
    outcome = f.login();
    QCOMPARE(asked, 1);
    QVERIFY(outcome.listed);
    env.failures = 1;
    f.showTab(frmSQLOpenLogic::ServerTab);
    // Returning false gives up: login() ends unlisted and the database tab, enabled by the log-in
    // before, is disabled again.
    f.handleError = [](const QString &, int, const QString &, const QString &) { return false; };
    outcome = f.login();
    QVERIFY(!outcome.listed && !f.databaseTabEnabled());
  }

  void createEditItem() {
    FakeEnvironment env;
    env.msSqlType = 2;
    env.dsns = QStringLiteral("Shop");
    env.remembered.insert(QStringLiteral("Shop"), qMakePair(QStringLiteral("u"), QStringLiteral("p")));
    frmSQLOpenLogic f(env);
    f.Form_LoadMSSQL();
    // In SQL Server mode a remembered pair can belong to a data source, stored under its name.
    f.setDSNText(QStringLiteral("Shop"));
    QCOMPARE(f.userText(), kStars);
    // Choosing this item is an action, not a name: it returns true, starts the administrator and
    // empties the list and the boxes.
    QVERIFY(f.setDSNText(f.createEditItem()));
    QCOMPARE(env.administratorStarts, 1);
    QVERIFY(f.dsnItems().isEmpty() && f.dsnText().isEmpty() && f.userText().isEmpty());
    // The list is read again when it is next opened, so data sources made in the administrator
    // appear.
    f.dsnDropDownOpened();
    QCOMPARE(f.dsnItems(), (QStringList{"Shop", "<Create/Edit DSNs...>"}));
  }

  void mySqlDataSourceEmptiesHiddenBoxes() {
    FakeEnvironment env;
    env.remembered.insert(QStringLiteral("Shop"), qMakePair(QStringLiteral("u"), QStringLiteral("p")));
    frmSQLOpenLogic f(env);
    // No type is set, so MySQL mode starts on its default, the data source.
    f.Form_LoadMySQL();
    f.setDSNText(QStringLiteral("Shop")); // MySQL mode reads no pair for a data source
    QCOMPARE(f.userText(), QString());
    env.shopDatabases = {QStringLiteral("MDR_Main")};
    QVERIFY(f.login().listed);
    // The hidden boxes are empty, and logging in must not store that emptiness over the kept pair.
    QVERIFY(env.remembered.value(QStringLiteral("Shop")).first == QLatin1String("u")); // nothing written
  }

  void listAndOpen() {
    FakeEnvironment env;
    env.msSqlType = 0;
    env.shopDatabases = {QStringLiteral("MDR_Main"), QStringLiteral("MDR_Branch")};
    frmSQLOpenLogic f(env);
    f.Form_LoadMSSQL();
    f.setServerText(QStringLiteral("  db1  "));
    QVERIFY(f.login().listed);
    // The server is called with the trimmed name, although the typed text itself is kept.
    QCOMPARE(env.calls.last().server, QStringLiteral("db1"));
    QCOMPARE(f.databases(), (QStringList{"Branch", "Main"}));
    QCOMPARE(f.currentTab(), int(frmSQLOpenLogic::DatabaseTab));
    QVERIFY(!f.openEnabled());
    // The index counts in the sorted list: 1 is "Main" there, but would be MDR_Branch in the
    // server's order.
    f.selectDatabase(1);
    QVERIFY(f.openEnabled());
    const SQLOpenSelection s = f.open();
    QCOMPARE(s.databaseName, QStringLiteral("MDR_Main"));
    QCOMPARE(s.serverName, QStringLiteral("  db1  ")); // handed over untrimmed
    QCOMPARE(s.connectionType, 0);
  }

  void tabs() {
    FakeEnvironment env;
    env.shopDatabases = {QStringLiteral("MDR_Main")};
    frmSQLOpenLogic f(env);
    f.Form_LoadMSSQL();
    f.setServerText(QStringLiteral("db1"));
    f.pageKey(true, false); // the database tab is not available yet
    QCOMPARE(f.currentTab(), int(frmSQLOpenLogic::ServerTab));
    QVERIFY(f.login().listed);
    // The same key that did nothing before now leaves the database tab, going round to the server
    // tab.
    f.pageKey(true, false);
    QCOMPARE(f.currentTab(), int(frmSQLOpenLogic::ServerTab));
    QVERIFY(!f.databaseTabEnabled()); // back on the server tab: log in again
    f.pageKey(true, false);
    QCOMPARE(f.currentTab(), int(frmSQLOpenLogic::ServerTab));
  }
};

// As this .cpp declares a Q_OBJECT class, its .moc file has to be included after it.
MDR_TEST(tst_frmSQLOpenLogic)
#include "tst_frmSQLOpenLogic.moc"
