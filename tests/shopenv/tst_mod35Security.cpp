/*
 * Checks saved options and memos, access rights, and the creation, upgrade and repair of the
 * security database at start. Errors and message boxes are caught by two handlers that fill
 * reports_ and boxes_; init() empties both, so a test can demand silence or an exact number of
 * messages. With a shop open, rights are read from its UserSecurity table for gShopUserID; the
 * start tests close the shop and use gSecurityConnection and gSecurityUserID instead. That
 * connection stays open from one start test to the next, so a test that prepares its own database
 * file closes it first.
 */
#include "ShopFixture.h"
#include "database/JetCatalog.h"
#include "database/mod35General.h"
#include "environment/clsMDRFileFolders.h"
#include "environment/modMsgBox.h"
#include "shopenv/mod35Security.h"

#include <QDir>
#include <QFile>
#include <QObject>
#include <QTest>

class tst_mod35Security : public QObject {
  Q_OBJECT

  struct Report {
    // One call of the error handler, without its first argument, which the tests do not look at.
    int number = 0;
    QString description, source;
  };
  QList<Report> reports_;
  QStringList boxes_;

  // The list is built on the first call and lives until the program ends, so the returned
  // reference stays valid. It names the tables for the tests that open a shop.
  static const QStringList &tables() {
    static const QStringList t{QStringLiteral("GlobalOptions"), QStringLiteral("GlobalMemos"),
                               QStringLiteral("UserOptions"), QStringLiteral("UserSecurity")};
    return t;
  }

private slots:
  void initTestCase() {
    // The install folder is placed under the scratch directory and created before the first test
    // runs, so the start tests have a folder to work in.
    qputenv("MDR_INSTALL_DIR", (mdrtest::scratchDir() + QStringLiteral("/install")).toLocal8Bit());
    QDir().mkpath(mdrtest::scratchDir() + QStringLiteral("/install"));
    shopenv::setErrorHandler([this](const QString &, int n, const QString &d, const QString &s) {
      reports_ << Report{n, d, s};
      return false;
    });
    // Answers OK at once, so a box cannot hold up the run waiting for a user.
    modMsgBox::setPresenter([this](const QString &prompt, int, const QString &) {
      boxes_ << prompt;
      return int(modMsgBox::IDOK);
    });
  }
  void cleanupTestCase() {
    shoptest::closeShop();
    // Both handlers capture this object, so they have to be removed before it is destroyed.
    shopenv::setErrorHandler(nullptr);
    modMsgBox::setPresenter(nullptr);
  }
  // Qt Test calls this before each test function and each data row. The bypass must be switched
  // off here because access() leaves it on, and GetSecurity would then return 2 in later tests
  // whatever rights are stored.
  void init() {
    reports_.clear();
    boxes_.clear();
    gSecurityBypass = false;
  }

  void options_data() {
    QTest::addColumn<QString>("backend");
    QTest::newRow("access") << QStringLiteral("access");
    QTest::newRow("mysql") << QStringLiteral("mysql");
  }
  void options() {
    QFETCH(QString, backend);
    SHOP_OPEN(backend, tables());
    using namespace mod35Security;
    // Nothing is stored under this name yet, so the default 0 comes back.
    QCOMPARE(rt::CLng(GetGlobalSetting(QStringLiteral("LogAutoDelete"), rt::Variant(0))), 0);
    SaveGlobalSetting(QStringLiteral("LogAutoDelete"), rt::Variant(3));
    QCOMPARE(rt::TextOf(GetGlobalSetting(QStringLiteral("LogAutoDelete"), rt::Variant(0))), QStringLiteral("3"));
    // Saving again overwrites the one row.
    SaveGlobalSetting(QStringLiteral("LogAutoDelete"), rt::Variant(true));
    QCOMPARE(rt::TextOf(GetGlobalSetting(QStringLiteral("LogAutoDelete"), rt::Variant(0))), QStringLiteral("1"));
    SaveGlobalSetting(QStringLiteral("LogAutoDelete"), rt::Variant(false));
    QCOMPARE(rt::TextOf(GetGlobalSetting(QStringLiteral("LogAutoDelete"), rt::Variant(0))), QStringLiteral("0"));
    // A Boolean true was stored as "1", but the number -1 must stay "-1": the conversion goes by
    // the type of the value, not by whether it counts as true.
    SaveGlobalSetting(QStringLiteral("LogAutoDelete"), rt::Variant(-1));
    QCOMPARE(rt::TextOf(GetGlobalSetting(QStringLiteral("LogAutoDelete"), rt::Variant(0))), QStringLiteral("-1"));
    // Four saves under one name (3, true, false, -1) must leave a single row.
    QCOMPARE(shoptest::count(QStringLiteral("SELECT COUNT(*) FROM GlobalOptions WHERE OptProperty='LogAutoDelete'")), 1);

    // Names holding apostrophes (and a backslash for MySQL's escaping).
    const QString odd = QStringLiteral("Shop's \\ \"Option\"");
    SaveGlobalSetting(odd, rt::Variant(QStringLiteral("it's")));
    // The second save has to find the first row by the same odd name. If quoting differed between
    // lookup and write, the old value would come back below.
    SaveGlobalSetting(odd, rt::Variant(QStringLiteral("it's 2")));
    QCOMPARE(rt::TextOf(GetGlobalSetting(odd, rt::Variant())), QStringLiteral("it's 2"));
    // "Shop's" is only the beginning of the stored name, so it must not match and the default is
    // returned.
    QCOMPARE(rt::TextOf(GetGlobalSetting(QStringLiteral("Shop's"), rt::Variant(QStringLiteral("none")))),
             QStringLiteral("none"));

    SaveGlobalMemo(odd, rt::Variant(QStringLiteral("a long\r\ntext")));
    SaveGlobalMemo(odd, rt::Variant(QStringLiteral("second")));
    QCOMPARE(rt::TextOf(GetGlobalMemo(odd, rt::Variant())), QStringLiteral("second"));
    QCOMPARE(shoptest::count(QStringLiteral("SELECT COUNT(*) FROM GlobalMemos")), 1);

    gCurrentUserName = QStringLiteral("O'Brien");
    QCOMPARE(rt::TextOf(GetUserSetting(QStringLiteral("CitiesQuery0"), rt::Variant(QStringLiteral("d")))),
             QStringLiteral("d"));
    // The row is inserted directly, so the apostrophe in the user name has to be escaped here;
    // otherwise it would end the SQL text after the O.
    gShopConnection.Execute(QStringLiteral("INSERT INTO UserOptions (UserName,OptProperty,OptValue) VALUES ('") +
                            mod35General::QuoteSQLText(gCurrentUserName) + QStringLiteral("','CitiesQuery0','1')"));
    QCOMPARE(rt::TextOf(GetUserSetting(QStringLiteral("CitiesQuery0"), rt::Variant(false))), QStringLiteral("1"));
    // The last argument names another user. "Other" has no such row, so the default 7 is returned
    // although O'Brien has a stored "1".
    QCOMPARE(rt::TextOf(GetUserSetting(QStringLiteral("CitiesQuery0"), rt::Variant(7), QStringLiteral("Other"))),
             QStringLiteral("7"));
    QVERIFY(reports_.isEmpty());
  }

  // With no shop open, reads fall back quietly. The plain call returns the default 5; with true as
  // third argument the fourth value, 9, is returned instead of the default.
  void readsWithoutDatabase() {
    shoptest::closeShop();
    using namespace mod35Security;
    QCOMPARE(rt::CLng(GetGlobalSetting(QStringLiteral("X"), rt::Variant(5))), 5);
    QCOMPARE(rt::CLng(GetGlobalSetting(QStringLiteral("X"), rt::Variant(5), true, rt::Variant(9))), 9);
    QCOMPARE(rt::CLng(GetGlobalMemo(QStringLiteral("X"), rt::Variant(5), true, rt::Variant(9))), 9);
    QVERIFY(reports_.isEmpty());
    QVERIFY(boxes_.isEmpty());
  }

  // A failed save reports the option's name, never its value.
  void saveFailureNamesOptionOnly() {
    SHOP_OPEN(QStringLiteral("access"), tables());
    // The tables are dropped after the shop was opened, so opening succeeds and the saves
    // themselves fail.
    gShopConnection.Execute(QStringLiteral("DROP TABLE GlobalOptions"));
    gShopConnection.Execute(QStringLiteral("DROP TABLE GlobalMemos"));
    mod35Security::SaveGlobalSetting(QStringLiteral("EmailPassword"), rt::Variant(QStringLiteral("s3cret!")));
    mod35Security::SaveGlobalMemo(QStringLiteral("EmailSignature"), rt::Variant(QStringLiteral("s3cret!")));
    // One report for each failed save, in the order of the calls: the setting first, then the
    // memo.
    QCOMPARE(reports_.size(), 2);
    QVERIFY(reports_[0].description.contains(QLatin1String(" - SaveGlobalSetting2(EmailPassword) -")));
    QCOMPARE(reports_[0].source, QStringLiteral("modSecurity.SaveGlobalSetting (Convert boolean to numeric to "
                                                "resolve international spellings of true and false)"));
    QVERIFY(reports_[1].description.contains(QLatin1String(" - SaveGlobalMemo (EmailSignature) -")));
    for (const Report &r : reports_)
      QVERIFY(!r.description.contains(QLatin1String("s3cret")));
  }

  void access() {
    SHOP_OPEN(QStringLiteral("access"), tables());
    gShopUserID = 0;
    QCOMPARE(mod35Security::GetSecurity(QStringLiteral("Setup Communication Options")), 0);
    gShopConnection.Execute(QStringLiteral("INSERT INTO UserSecurity (UserID,ModuleName,ReadAccess,WriteAccess) "
                                           "VALUES (0,'Setup Communication Options',-1,0)"));
    // Read access without write access gives 1. No row gives 0, as before the insert, and both
    // rights give 2, as startSecurityTwice() shows.
    QCOMPARE(mod35Security::GetSecurity(QStringLiteral("Setup Communication Options")), 1);
    // The quote in the module name must not break the query: the name is simply not found, and the
    // check at the end expects no error report.
    QCOMPARE(mod35Security::GetSecurity(QStringLiteral("It's')--")), 0);
    gSecurityBypass = true;
    // No row exists for this module, so the 2 comes from the bypass alone.
    QCOMPARE(mod35Security::GetSecurity(QStringLiteral("Anything")), 2);
    QVERIFY(reports_.isEmpty());
  }

  // First start: the template is made and copied; the second start changes
  // nothing.
  void startSecurityTwice() {
    shoptest::closeShop();
    const QString root = gMDRFileFolders().InstalledRoot();
    const QString state = gMDRFileFolders().SharedSystem() + QStringLiteral("security.kvq");
    // Both places are cleared, the state folder and the folder beside the program, so no existing
    // database can be taken over and the start has to go by way of the template.
    QFile::remove(state);
    QFile::remove(root + QStringLiteral("security.kvq"));
    mod35Security::StartSecurity();
    // value(0) gives an empty Report when the list has no entries, where at(0) would be out of
    // range.
    QVERIFY2(reports_.isEmpty(), qPrintable(reports_.value(0).description));
    QVERIFY(QFile::exists(root + QStringLiteral("Template/dbsecurity.kvq")));
    QVERIFY(gSecurityConnection.IsOpen());
    // Written by every copy: in the state folder, not in the installation.
    QVERIFY(QFile::exists(state));
    QVERIFY(!QFile::exists(root + QStringLiteral("security.kvq")));
    QCOMPARE(gMaxEditWindows, 8);
    // This row also serves as a mark: if the second start replaced the file with a fresh copy, the
    // row would be gone and the last check would get 0.
    gSecurityConnection.Execute(QStringLiteral("INSERT INTO UserSecurity (UserID,ModuleName,ReadAccess,WriteAccess) "
                                               "VALUES (0,'Setup Communication Options',-1,-1)"));
    QCOMPARE(mod35Security::GetSecurity(QStringLiteral("Setup Communication Options")), 2);
    // Describes the two tables as strings such as "Users.Password:15", so one list comparison
    // notices an added, lost, renamed, resized or moved column.
    auto shape = [] {
      QStringList s;
      for (const QString &t : {QStringLiteral("Users"), QStringLiteral("UserSecurity")})
        for (const jetcat::Column &c : jetcat::columns(gSecurityConnection, t))
          s << t + QLatin1Char('.') + c.name + QLatin1Char(':') + QString::number(c.definedSize);
      return s;
    };
    const QStringList before = shape();
    mod35Security::StartSecurity();
    QVERIFY(reports_.isEmpty());
    QCOMPARE(shape(), before);
    // The file was not copied again: the row is still there.
    QCOMPARE(mod35Security::GetSecurity(QStringLiteral("Setup Communication Options")), 2);
  }

  // An older security database, beside the program where older versions
  // kept it, is taken over into the state folder and brought up to the
  // current columns once.
  void upgradeOlderDatabase() {
    shoptest::closeShop();
    const QString path = gMDRFileFolders().InstalledRoot() + QStringLiteral("security.kvq");
    // An earlier test may have left this connection open on the file that is about to be removed.
    if (gSecurityConnection.IsOpen())
      gSecurityConnection.Close();
    QFile::remove(path);
    QFile::remove(gMDRFileFolders().SharedSystem() + QStringLiteral("security.kvq"));
    {
      // The inner block closes the file before the connection opens it. The empty file is the
      // starting point in which the tables are then created.
      QFile empty(path);
      QVERIFY(empty.open(QIODevice::WriteOnly));
    }
    try {
      ado::Connection c;
      c.Open(QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;DATA SOURCE=") + path, 1);
      // The old form differs from the current one in ways checked below: Password is 10 wide
      // instead of 15, UserLocation is still there, UserGroup is missing, ModuleName is 50 wide
      // instead of 100, and there is a Settings table.
      c.Execute(QStringLiteral("CREATE TABLE Users (UserID COUNTER, UserName TEXT(20), [Password] TEXT(10), "
                               "UserLocation TEXT(20))"));
      c.Execute(QStringLiteral("CREATE TABLE UserSecurity (UserID LONG, ModuleName TEXT(50), ReadAccess BIT, "
                               "WriteAccess BIT)"));
      c.Execute(QStringLiteral("CREATE TABLE Settings (Name TEXT(20))"));
      // The key covers UserID and ModuleName together. ModuleName is the column to be widened, so
      // the check for PrimaryKey further down shows that the index is there after that change.
      jetcat::Index pk;
      pk.name = QStringLiteral("PrimaryKey");
      pk.primaryKey = true;
      pk.unique = true;
      pk.columns = {{QStringLiteral("UserID")}, {QStringLiteral("ModuleName")}};
      jetcat::createIndex(c, QStringLiteral("UserSecurity"), pk);
      // Both passwords fill the old width of 10 exactly, so a value cut short on the way to the
      // new column would be noticed.
      c.Execute(QStringLiteral("INSERT INTO Users (UserName,[Password],UserLocation) VALUES ('Administrator','abcdefghij','x')"));
      c.Execute(QStringLiteral("INSERT INTO Users (UserName,[Password],UserLocation) VALUES ('Clerk','0123456789','y')"));
      c.Execute(QStringLiteral("INSERT INTO UserSecurity (UserID,ModuleName,ReadAccess,WriteAccess) VALUES (1,'Reports',-1,0)"));
      // Closed before the start, so that StartSecurity finds a finished file which no other
      // connection holds.
      c.Close();
    } catch (const ado::Error &e) {
      QFAIL(qPrintable(e.description()));
    }
    mod35Security::StartSecurity();
    QVERIFY2(reports_.isEmpty(), qPrintable(reports_.value(0).description + reports_.value(0).source));
    ado::Connection &c = gSecurityConnection;
    const auto users = jetcat::columns(c, QStringLiteral("Users"));
    QStringList names;
    for (const auto &col : users) {
      names << col.name;
      if (col.name == QLatin1String("Password"))
        QCOMPARE(col.definedSize, 15);
    }
    QVERIFY(!names.contains(QStringLiteral("UserLocation")));
    QVERIFY(names.contains(QStringLiteral("Password")));
    // Password must end up as the one column under its old name, with no PasswordNew left beside
    // it.
    QVERIFY(!names.contains(QStringLiteral("PasswordNew")));
    ado::Recordset rs = c.OpenReadOnly(QStringLiteral("SELECT UserName,[Password],UserGroup FROM Users ORDER BY UserID"));
    QCOMPARE(rt::TextOf(rs.value(1)), QStringLiteral("abcdefghij"));
    // The upgrade fills the new UserGroup for Administrator only; the Clerk row must have an empty
    // group.
    QCOMPARE(rt::TextOf(rs.value(2)), QStringLiteral("Administrators"));
    rs.MoveNext();
    QCOMPARE(rt::TextOf(rs.value(1)), QStringLiteral("0123456789"));
    QCOMPARE(rt::TextOf(rs.value(2)), QString());
    for (const auto &col : jetcat::columns(c, QStringLiteral("UserSecurity")))
      if (col.name == QLatin1String("ModuleName"))
        QCOMPARE(col.definedSize, 100);
    bool pkFound = false;
    for (const auto &ix : jetcat::indexes(c, QStringLiteral("UserSecurity")))
      pkFound = pkFound || ix.name == QLatin1String("PrimaryKey");
    QVERIFY(pkFound);
    QVERIFY(!jetcat::tableExists(c, QStringLiteral("Settings")));
    // The Reports row belongs to user 1 and has read access only, hence 1. The global is set back
    // to 0 afterwards, because later tests share it.
    gSecurityUserID = 1;
    QCOMPARE(mod35Security::GetSecurity(QStringLiteral("Reports")), 1);
    gSecurityUserID = 0;
    QFile::remove(path);
  }

  // A security database that lacks a table or a field of the template (the
  // one a start race left: a Users table of one field) is made whole again
  // at the next start, with the users it holds; the incomplete file is kept.
  void incompleteDatabaseIsMadeWhole_data() {
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QStringList>("users");
    // Here Users has neither names nor rows, so there is no user to carry over and the repaired
    // database must hold Administrator.
    QTest::newRow("left by a start race")
        << QStringList{QStringLiteral("CREATE TABLE Users (UserGroup TEXT(20))")}
        << QStringList{QStringLiteral("Administrator")};
    // Here Users is complete and UserSecurity is missing. Both users must survive in UserID order,
    // including the one with an apostrophe, which is doubled in the SQL text.
    QTest::newRow("no rights table")
        << QStringList{QStringLiteral("CREATE TABLE Users (UserID COUNTER, UserName TEXT(20), "
                                      "[Password] TEXT(15), UserGroup TEXT(20))"),
                       QStringLiteral("INSERT INTO Users (UserName,[Password],UserGroup) VALUES "
                                      "('Administrator','pw','Administrators')"),
                       QStringLiteral("INSERT INTO Users (UserName,[Password],UserGroup) VALUES "
                                      "('O''Brien','x','')")}
        << QStringList{QStringLiteral("Administrator"), QStringLiteral("O'Brien")};
  }
  void incompleteDatabaseIsMadeWhole() {
    QFETCH(QStringList, statements);
    QFETCH(QStringList, users);
    shoptest::closeShop();
    if (gSecurityConnection.IsOpen())
      gSecurityConnection.Close();
    const QString folder = gMDRFileFolders().SharedSystem();
    const QString path = folder + QStringLiteral("security.kvq");
    QFile::remove(path);
    // Files set aside by an earlier data row or run would spoil the count of exactly one below.
    for (const QString &old : QDir(folder).entryList({QStringLiteral("security.kvq.incomplete-*")}))
      QFile::remove(folder + old);
    {
      QFile empty(path);
      QVERIFY(empty.open(QIODevice::WriteOnly));
    }
    {
      ado::Connection c;
      c.Open(QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;DATA SOURCE=") + path, 1);
      for (const QString &sql : statements)
        c.Execute(sql);
      c.Close();
    }
    mod35Security::StartSecurity();
    QVERIFY2(reports_.isEmpty(), qPrintable(reports_.value(0).description));
    QVERIFY(boxes_.isEmpty());
    ado::Recordset rs = gSecurityConnection.OpenReadOnly(
        QStringLiteral("SELECT UserID,UserName,[Password],UserGroup FROM Users ORDER BY UserID"));
    QStringList names;
    for (; !rs.Eof(); rs.MoveNext())
      names << rt::TextOf(rs.value(1));
    QCOMPARE(names, users);
    // Succeeds only if UserSecurity now exists with these columns; otherwise Execute raises an
    // error and the test fails here.
    gSecurityConnection.Execute(
        QStringLiteral("INSERT INTO UserSecurity (UserID,ModuleName,ReadAccess,"
                       "WriteAccess) VALUES (1,'Reports',-1,0)"));
    QCOMPARE(QDir(folder).entryList({QStringLiteral("security.kvq.incomplete-*")}).size(), 1);
    // The wider pattern must find just the one file as well, so no other file with a hyphen in its
    // suffix may be left in the folder.
    QVERIFY(QDir(folder).entryList({QStringLiteral("security.kvq.*-*")}).size() == 1);
    // Whole now: the next start leaves it as it is.
    mod35Security::StartSecurity();
    QVERIFY(reports_.isEmpty());
    // Still one: a second start that took the database for incomplete again would have set another
    // file aside.
    QCOMPARE(QDir(folder).entryList({QStringLiteral("security.kvq.incomplete-*")}).size(), 1);
    gSecurityConnection.Close();
    QFile::remove(path);
  }

  // A failing start shows the repair advice, and no password.
  void startFailureShowsAdvice() {
    shoptest::closeShop();
    if (gSecurityConnection.IsOpen())
      gSecurityConnection.Close();
    const QString path = gMDRFileFolders().SharedSystem() + QStringLiteral("security.kvq");
    QFile::remove(path);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Unlike the empty files in the tests above, this one has content that cannot be read as a
    // database, so opening it has to fail. Closing it next writes the text out before
    // StartSecurity reads the file.
    f.write("this is no database at all, just some bytes in a file");
    f.close();
    mod35Security::StartSecurity();
    // One failure must lead to one report and one box, not to a message for each step that could
    // not be done.
    QCOMPARE(reports_.size(), 1);
    QVERIFY(reports_[0].source.startsWith(QLatin1String("modSecurity.StartSecurity (")));
    QCOMPARE(boxes_.size(), 1);
    QVERIFY(boxes_[0].startsWith(QLatin1String("You may have corruption in your MDR security database.\r\n")));
    QVERIFY(boxes_[0].contains(QLatin1String("2. Delete the following file(s):\r\n     ")));
    QVERIFY(boxes_[0].contains(QLatin1String("security.kvq")));
    // The unreadable file is removed so that it cannot make a later start fail.
    QFile::remove(path);
  }
};

MDR_TEST(tst_mod35Security)
#include "tst_mod35Security.moc"
