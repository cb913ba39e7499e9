/*
 * Checks an object that holds the settings of a database connection and turns them into text and
 * back. The fields are set one by one or all together from a list of Key=Value pairs separated by
 * tabs, and reading such a list replaces the whole state. The same list can be handed out
 * encrypted, through a pair of functions installed for the whole class. A readable description is
 * built from format, method and names. Each test makes its own objects, so the installed pair is
 * the only state they share, and the test that sets it removes it again.
 */
#include "database/clsDatabaseCredentials.h"
#include "mdrtest.h"

#include <QtTest>

namespace {
// The list always names its seven keys, in alphabetical order whatever the letter case, with 0 for
// numbers and nothing for texts. A new object, a cleared one and one that read an empty encrypted
// text must all give exactly this.
const QString kEmptyList = QStringLiteral("ConnectionMethod=0\tDatabaseFormat=0\tDatabaseName="
                                          "\tDSNName=\tPassword=\tServerName=\tUserID=");
}

class tst_clsDatabaseCredentials : public QObject {
  Q_OBJECT
private slots:
  void newAndClearedObjectsAreEmpty();
  void listRoundTrip();
  void readingALooseList_data();
  void readingALooseList();
  void description_data();
  void description();
  void encryptedList();
};

void tst_clsDatabaseCredentials::newAndClearedObjectsAreEmpty() {
  clsDatabaseCredentials c;
  QCOMPARE(c.CredentialList(), kEmptyList);
  QVERIFY(c.IsEmpty());
  c.setDatabaseFormat(2);
  c.setServerName("S");
  QVERIFY(!c.IsEmpty()); // the other fields are not looked at
  c.Clear();
  QCOMPARE(c.CredentialList(), kEmptyList);
  QCOMPARE(c.DatabaseFormatDescription(), QString());
}

void tst_clsDatabaseCredentials::listRoundTrip() {
  clsDatabaseCredentials c;
  c.setConnectionMethod(1);
  c.setDatabaseFormat(2);
  c.setDatabaseName("MDR_Main");
  c.setServerName("SHOPSRV");
  QCOMPARE(c.CredentialList(),
           QString("ConnectionMethod=1\tDatabaseFormat=2\tDatabaseName=MDR_Main\tDSNName=\t"
                   "Password=\tServerName=SHOPSRV\tUserID="));
  // Only the first equals sign separates key and value, so the others stay in the password.
  c.setPassword("a=b=c");
  clsDatabaseCredentials d;
  d.setCredentialList(c.CredentialList());
  QCOMPARE(d.Password(), QString("a=b=c"));
  QCOMPARE(d.CredentialList(), c.CredentialList());
  // A tab ends a value: the format has no escape.
  c.setPassword("a\tb");
  d.setCredentialList(c.CredentialList());
  QCOMPARE(d.Password(), QString("a"));
  c.setConnectionMethod(-3);
  d.setCredentialList(c.CredentialList());
  QCOMPARE(d.ConnectionMethod(), -3);
}

void tst_clsDatabaseCredentials::readingALooseList_data() {
  QTest::addColumn<QString>("list");
  QTest::addColumn<int>("method");
  QTest::addColumn<int>("format");
  QTest::addColumn<QString>("description");
  QTest::addColumn<QString>("server");
  QTest::newRow("empty") << "" << 0 << 0 << ""
                         << "";
  QTest::newRow("keys in other case")
      << "servername=S1\tdatabaseformat=3\tCONNECTIONMETHOD=2" << 2 << 3 << "MySQL"
      << "S1";
  QTest::newRow("format alone") << "DatabaseFormat=3" << 0 << 3 << "MySQL"
                                << "";
  // Halves are rounded to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Format 4 has no name,
  // so its description is empty.
  QTest::newRow("2.5 reads as 2") << "DatabaseFormat=2.5" << 0 << 2 << "Microsoft SQL"
                                  << "";
  QTest::newRow("3.5 reads as 4") << "DatabaseFormat=3.5" << 0 << 4 << ""
                                  << "";
  QTest::newRow("no number") << "DatabaseFormat=abc" << 0 << 0 << ""
                             << "";
  // A repeated key keeps its first value. A part without an equals sign and an unknown key are
  // ignored without an error.
  QTest::newRow("first of two wins") << "ServerName=A\tServerName=B\tjunk\tX=1" << 0 << 0 << ""
                                     << "A";
}

void tst_clsDatabaseCredentials::readingALooseList() {
  QFETCH(QString, list);
  QFETCH(int, method);
  QFETCH(int, format);
  QFETCH(QString, description);
  QFETCH(QString, server);
  clsDatabaseCredentials c;
  // The old value is there to be lost: no list in the table names UserID.
  c.setUserID("old");
  c.setCredentialList(list);
  QCOMPARE(c.ConnectionMethod(), method);
  QCOMPARE(c.DatabaseFormat(), format);
  QCOMPARE(c.DatabaseFormatDescription(), description);
  QCOMPARE(c.ServerName(), server);
  QCOMPARE(c.UserID(), QString()); // a missing key resets its field
}

// Access shows the full path and needs no method. For the other two formats, methods 1 and 2 show
// the server and method 3 the DSN, while 0 and 4 give nothing. The first four characters of the
// database name are cut, so MDR_Main becomes Main, and MDR and MDR_ both become empty.
void tst_clsDatabaseCredentials::description_data() {
  QTest::addColumn<int>("format");
  QTest::addColumn<int>("method");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("expected");
  QTest::newRow("Access") << 1 << 0 << "C:/Shop/shop.kvq"
                          << "Microsoft Access - C:/Shop/shop.kvq";
  QTest::newRow("SQL server") << 2 << 1 << "MDR_Main"
                              << "Microsoft SQL - \\\\SHOPSRV\\Main";
  QTest::newRow("SQL DSN") << 2 << 3 << "MDR_Main"
                           << "Microsoft SQL - DSN ShopData \\ Main";
  QTest::newRow("MySQL login") << 3 << 2 << "MDR_Main"
                               << "MySQL - \\\\SHOPSRV\\Main";
  QTest::newRow("method 0") << 2 << 0 << "MDR_Main"
                            << "";
  QTest::newRow("method 4") << 3 << 4 << "MDR_Main"
                            << "";
  QTest::newRow("short name, server") << 2 << 2 << "MDR"
                                      << "Microsoft SQL - \\\\SHOPSRV\\";
  QTest::newRow("short name, DSN") << 2 << 3 << "MDR_"
                                   << "Microsoft SQL - DSN ShopData \\ ";
  QTest::newRow("no format") << 0 << 1 << "MDR_Main"
                             << "";
}

void tst_clsDatabaseCredentials::description() {
  QFETCH(int, format);
  QFETCH(int, method);
  QFETCH(QString, name);
  QFETCH(QString, expected);
  clsDatabaseCredentials c;
  c.setDatabaseFormat(format);
  c.setConnectionMethod(method);
  c.setDatabaseName(name);
  // Server and DSN are filled for every row, so an empty result comes from the format or method
  // and not from a missing name.
  c.setServerName("SHOPSRV");
  c.setDSNName("ShopData");
  QCOMPARE(c.DatabaseDescription(), expected);
}

void tst_clsDatabaseCredentials::encryptedList() {
  clsDatabaseCredentials c;
  c.setDatabaseFormat(3);
  c.setPassword("secret");
  // Without the encryption installed nothing is handed out in the clear.
  clsDatabaseCredentials::setCipher({}, {});
  QVERIFY_THROWS_EXCEPTION(std::exception, c.EncryptedCredentialList());

  // Flipping one bit is its own inverse, so the same function serves for both directions. The
  // password "secret" becomes "SECRET", which the case-sensitive search below does not find.
  auto rot = [](const QString &s) {
    QString r = s;
    for (QChar &ch : r) {
      ch = QChar(ch.unicode() ^ 0x20);
    }
    return r;
  };
  clsDatabaseCredentials::setCipher(rot, rot);
  const QString stored = c.EncryptedCredentialList();
  QVERIFY(!stored.contains("secret"));
  clsDatabaseCredentials d;
  d.setEncryptedCredentialList(stored);
  QCOMPARE(d.CredentialList(), c.CredentialList());
  // An empty text is not an error: it clears the object.
  d.setEncryptedCredentialList(QString());
  QCOMPARE(d.CredentialList(), kEmptyList);
  // A failing decryption leaves the fields as they were.
  clsDatabaseCredentials::setCipher(
      rot, [](const QString &) -> QString { throw std::runtime_error("bad"); });
  d.setPassword("kept");
  // Decryption has to succeed before any field is assigned; otherwise the old password would
  // already be gone when the error arrives.
  QVERIFY_THROWS_EXCEPTION(std::exception, d.setEncryptedCredentialList("x"));
  QCOMPARE(d.Password(), QString("kept"));
  clsDatabaseCredentials::setCipher({}, {});
}

MDR_TEST(tst_clsDatabaseCredentials)
#include "tst_clsDatabaseCredentials.moc"
