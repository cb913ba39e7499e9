// The sender data of the location that owns a document number and the
// repair-status link, on the embedded database and on MariaDB.
#include "MessagingFixture.h"
#include "app/AppGlobals.h"
#include "app/mod35Scheduler.h"
#include "messaging/MessagingGlobals.h"
#include "messaging/mod35Comm.h"

#include <QTest>

using msgtest::ShopDb;

// Each test opens its own database and cleanup() closes it, so rows from one data row cannot reach
// the next. The database tests run once per back end, while the SQL builder test needs no
// connection at all.
class tst_LocationSenderData : public QObject {
  Q_OBJECT
  ShopDb db_;
  // Registered by address in initTestCase and withdrawn in cleanupTestCase, so it has to live as
  // long as the test object.
  msgtest::QuietHost host_;

  // Shared by data functions that need no column besides the back end. When the MariaDB peer is
  // absent, just the "mariadb" row is skipped.
  static void backends() {
    msgtest::addBackends();
    QTest::newRow("embedded") << QStringLiteral("access");
    QTest::newRow("mariadb") << QStringLiteral("mysql");
  }

  // Repair order 1234 of customer 10 in status 5, owned by location 1.
  static void order(const QString &url, const QString &internet, int equivalent, bool paid,
                    int daysAgo) {
    // The URL is quoted through ShopDb::text because the patterns come from the data table. An
    // empty string means the location has no page address of its own.
    ShopDb::exec(QStringLiteral("INSERT INTO Company (CoKey,CoName,CoRepairStatusURLSingle) VALUES "
                                "(1,'Main',") +
                 ShopDb::text(url) + QLatin1Char(')'));
    // Order 1234 belongs to number block 0, and this row gives that block to location 1.
    ShopDb::exec("INSERT INTO NumberRanges (RngGroup,RngCoKey) VALUES (0,1)");
    ShopDb::exec("INSERT INTO Customers (CustNo,CustName) VALUES (10,'Ann')");
    // "none" leaves the customer without a CustInternet row, which is a different case from "in",
    // where the row exists with the opt-out flag off, and "out", where the flag is on.
    if (internet != QLatin1String("none")) {
      ShopDb::exec(
          QStringLiteral("INSERT INTO CustInternet (CustNo,CustNoAutoWebSiteRepairStatus) VALUES "
                         "(10,%1)")
              .arg(mod35General::SQLBooleanNumber(internet == QLatin1String("out"))));
    }
    ShopDb::exec(QStringLiteral("INSERT INTO Statuses (StaNumber,StaEquivalent) VALUES (5,%1)")
                     .arg(equivalent));
    // A negative age puts a bare NULL into the statement. Otherwise the finished date literal goes
    // in, already quoted for the open dialect, so no further quotes may be added around it.
    const QString date = daysAgo < 0 ? QStringLiteral("NULL") : ShopDb::daysAgo(daysAgo);
    // The total is fixed at 100, so an amount of 100 means fully paid and 40 leaves 60 open. The
    // %2 mark appears three times, giving the approval, completion and payment dates the same
    // value.
    ShopDb::exec(
        QStringLiteral("INSERT INTO RepairOrders (RONo,ROCustNo,ROBillingNo,ROStatus,"
                       "ROGrandTotal,ROAmountPaid,RODateEstimateApproved,"
                       "RODateRepairCompleted,RODatePaid) VALUES (1234,10,10,5,100,%1,%2,%2,%2)")
            .arg(paid ? 100 : 40)
            .arg(date));
  }

private slots:
  void initTestCase() { setProcessHost(&host_); }
  void cleanupTestCase() { setProcessHost(nullptr); }
  // Qt Test runs this after every data row, also when a failed comparison left the test early, so
  // a peer database is dropped in that case too.
  void cleanup() { db_.close(); }

  void ownerOfTheBlockAnswers_data() { backends(); }
  void ownerOfTheBlockAnswers() {
    QFETCH(QString, backend);
    // The macro's QSKIP returns from the function that contains it. It therefore stands in the
    // test itself; inside a helper, the test would carry on without a database.
    MSG_OPEN_DB(db_, backend);
    // These settings are the fallback values. They differ from every Company value below, so a
    // comparison shows which source answered.
    gEmailSMTPReplyEmail = QStringLiteral("smtp@shop.example");
    gSMSSenderID = QStringLiteral("SHOP");
    gBusinessName = QStringLiteral("The Shop");
    ShopDb::exec("INSERT INTO Company (CoKey,CoName,CoEmailReplyAddress,CoSMSSenderID) VALUES "
                 "(1,'North','north@shop.example','NORTH')");
    ShopDb::exec("INSERT INTO Company (CoKey,CoName,CoEmailReplyAddress,CoSMSSenderID) VALUES "
                 "(2,'','','')");
    ShopDb::exec("INSERT INTO Company (CoKey,CoName,CoEmailReplyAddress) VALUES "
                 "(3,'South','south@shop.example')");
    // The block number is the document number without its last five digits: 12345678 falls in
    // block 123 and 12400001 in block 124.
    ShopDb::exec("INSERT INTO NumberRanges (RngGroup,RngCoKey) VALUES (123,2)");
    ShopDb::exec("INSERT INTO NumberRanges (RngGroup,RngCoKey) VALUES (124,9)");

    // Location 2 owns 12345678 and has no values of its own: the settings
    // answer, never another location's row.
    QCOMPARE(mod35Comm::LocationReplyEmailAddress(12345678, QString()),
             QStringLiteral("smtp@shop.example"));
    // With no address at the location, the address passed by the caller wins over the SMTP
    // setting.
    QCOMPARE(mod35Comm::LocationReplyEmailAddress(12345678, QStringLiteral("mapi@shop.example")),
             QStringLiteral("mapi@shop.example"));
    QCOMPARE(mod35Comm::LocationName(12345678), QStringLiteral("The Shop"));
    QCOMPARE(mod35Comm::LocationSMSSenderID(12345678), QStringLiteral("SHOP"));
    // Location 9 has no Company row: the highest key answers.
    QCOMPARE(mod35Comm::LocationReplyEmailAddress(12400001, QString()),
             QStringLiteral("south@shop.example"));
    QCOMPARE(mod35Comm::LocationName(12400001), QStringLiteral("South"));
    // 0 has no page address and reads nothing; the other members look up
    // block 0, which has no row here.
    QCOMPARE(mod35Comm::LocationRepairStatusURL(0), QString());
    QVERIFY_THROWS_EXCEPTION(ado::Error, mod35Comm::LocationName(0));
  }

  // The rows cover both sources of the page address: the location's own URL, and, when that is
  // empty, an address built from the queue options. Every row exists once per back end with the
  // same expected link.
  void repairStatusLink_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("internet"); // none, in, out
    QTest::addColumn<int>("equivalent");
    QTest::addColumn<bool>("paid");
    QTest::addColumn<int>("daysAgo"); // -1: no dates
    // With -1 no destination option is saved. The rows use 0 for the hosted service, 1 for a disk
    // folder and 2 for an FTP server.
    QTest::addColumn<int>("destination");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("expected");

    // A generic address is returned unchanged when no order may be shown. Otherwise its last part
    // is replaced by the order page, followed by the order number padded to eight digits.
    const QString generic = QStringLiteral("http://shop.example/site/MDRSEARCH.HTM");
    const QString page = QStringLiteral("http://shop.example/site/mdr4search.htm?00001234");
    for (const QString backend : {QStringLiteral("access"), QStringLiteral("mysql")}) {
      // Putting the back end in front keeps row names unique, as in "access folder" and "mysql
      // folder". The lambda has already filled the first column, so each row streams the remaining
      // eleven values in column order.
      const auto row = [&](const char *name) -> QTestData & {
        return QTest::newRow(qPrintable(backend + QLatin1Char(' ') + QLatin1String(name)))
               << backend;
      };
      // This customer has no internet row and the order was paid 400 days ago, conditions that
      // hold back the link for a generic page. A pattern with markers is filled in regardless, and
      // marker names match in any case.
      row("own pattern, values encoded, nothing tested")
          << QStringLiteral("https://shop.example/s?ro={{repairorderno}}&r={{Reference1}}&"
                            "s={{SERIALNO}}")
          << QStringLiteral("A B&C/1?#") << QStringLiteral("x y") << QStringLiteral("none") << 28
          << true << 400 << -1 << QString() << QString()
          << QStringLiteral("https://shop.example/s?ro=00001234&r=A%20B%26C%2F1%3F%23&s=x%20y");
      // The reference loses its punctuation and blanks and is put in capitals: "ab-12 c" becomes
      // "AB12C". The serial number is left out because a reference is present.
      row("generic page, reference cleaned")
          << generic << QStringLiteral("ab-12 c") << QStringLiteral("SN1") << QStringLiteral("in")
          << 10 << false << -1 << -1 << QString() << QString() << page + QStringLiteral("??AB12C");
      // The page finds the order by the reference its letters fold to.
      row("generic page, accented reference folded")
          << generic << QStringLiteral("r\u00e9f. 1000/3") << QStringLiteral("\u00c9C-18")
          << QStringLiteral("in") << 10 << false << -1 << -1 << QString() << QString()
          << page + QStringLiteral("??REF10003");
      // Without a reference, the cleaned serial number takes the place between the two question
      // marks: "s n/1" gives "?SN1?".
      row("generic page, serial number only")
          << generic << QString() << QStringLiteral("s n/1") << QStringLiteral("in") << 10 << false
          << -1 << -1 << QString() << QString() << page + QStringLiteral("?SN1?");
      // Both values consist solely of characters that cleaning removes, so they count as empty and
      // the plain address comes back.
      row("nothing to look up") << generic << QStringLiteral("--") << QStringLiteral(" /")
                                << QStringLiteral("in") << 10 << false << -1 << -1 << QString()
                                << QString() << generic;
      row("customer opted out") << generic << QStringLiteral("R1") << QString()
                                << QStringLiteral("out") << 10 << false << -1 << -1 << QString()
                                << QString() << generic;
      row("customer without internet row")
          << generic << QStringLiteral("R1") << QString() << QStringLiteral("none") << 10 << false
          << -1 << -1 << QString() << QString() << generic;
      row("closed, paid, long ago")
          << generic << QStringLiteral("R1") << QString() << QStringLiteral("in") << 28 << true
          << 120 << -1 << QString() << QString() << generic;
      row("closed, paid, 60 days ago")
          << generic << QStringLiteral("R1") << QString() << QStringLiteral("in") << 28 << true
          << 60 << -1 << QString() << QString() << page + QStringLiteral("??R1");
      // Together with the 90-day row this fixes the limit: 89 days after the dates the order still
      // has a link, and at 90 it has none.
      row("closed, paid, 89 days ago")
          << generic << QStringLiteral("R1") << QString() << QStringLiteral("in") << 24 << true
          << 89 << -1 << QString() << QString() << page + QStringLiteral("??R1");
      row("closed, paid, 90 days ago")
          << generic << QStringLiteral("R1") << QString() << QStringLiteral("in") << 20 << true
          << 90 << -1 << QString() << QString() << generic;
      // An open balance keeps the link: 40 of 100 is paid, so even 400 days do not end
      // publication.
      row("closed, not fully paid")
          << generic << QStringLiteral("R1") << QString() << QStringLiteral("in") << 28 << false
          << 400 << -1 << QString() << QString() << page + QStringLiteral("??R1");
      // With no URL at the location, the host comes from gRSHTTPServer and the folder from the
      // account number, where 42 becomes "r00042".
      row("hosted service") << QString() << QStringLiteral("R1") << QString()
                            << QStringLiteral("in") << 10 << false << -1 << 0 << QString()
                            << QString()
                            << QStringLiteral(
                                   "http://status.example/r00042/mdr4search.htm?00001234??R1");
      // The web host is derived from the FTP host by dropping its "ftp." prefix; since no folder
      // is given, the account folder is used.
      row("own FTP server, default folder")
          << QString() << QStringLiteral("R1") << QString() << QStringLiteral("in") << 10 << false
          << -1 << 2 << QStringLiteral("ftp.shop.example") << QString()
          << QStringLiteral("http://shop.example/r00042/mdr4search.htm?00001234??R1");
      // A disk folder is joined to the page name with a forward slash, and its own backslashes
      // stay as they are.
      row("folder") << QString() << QStringLiteral("R1") << QString() << QStringLiteral("in") << 10
                    << false << -1 << 1 << QString() << QStringLiteral("C:\\Web\\Status")
                    << QStringLiteral("C:\\Web\\Status/mdr4search.htm?00001234??R1");
      row("no page address, nothing to look up")
          << QString() << QString() << QString() << QStringLiteral("in") << 10 << false << -1 << 0
          << QString() << QString() << QString();
    }
  }
  void repairStatusLink() {
    QFETCH(QString, backend);
    QFETCH(QString, url);
    QFETCH(QString, reference);
    QFETCH(QString, serial);
    QFETCH(QString, internet);
    QFETCH(int, equivalent);
    QFETCH(bool, paid);
    QFETCH(int, daysAgo);
    QFETCH(int, destination);
    QFETCH(QString, server);
    QFETCH(QString, folder);
    QFETCH(QString, expected);
    MSG_OPEN_DB(db_, backend);
    // The expected hosted links are built from these two values, so changing either means changing
    // the data rows as well.
    gRSHTTPServer = QStringLiteral("status.example");
    gHostedAccountNumber = 42;
    // Must follow MSG_OPEN_DB, because the rows are written to whichever shop database is open.
    order(url, internet, equivalent, paid, daysAgo);
    // The options are saved only when the data row gives a value, so the other rows test a truly
    // absent option and not an empty one. All three belong to queue process 9.
    if (destination >= 0) {
      mod35Scheduler::SaveQueueProcessOption(9, QStringLiteral("DestinationType"),
                                             rt::Variant(destination));
    }
    if (!server.isEmpty()) {
      mod35Scheduler::SaveQueueProcessOption(9, QStringLiteral("DestinationFTPServer"),
                                             rt::Variant(server));
    }
    if (!folder.isEmpty()) {
      mod35Scheduler::SaveQueueProcessOption(9, QStringLiteral("DestinationDiskFolder"),
                                             rt::Variant(folder));
    }
    QCOMPARE(mod35Comm::RepairStatusLink(1234, reference, serial), expected);
  }

  // The publication test counts calendar days in every dialect.
  void dayDifferenceBuilder_data() {
    // INT drops the time of day in the Access form, so a payment made at 23:00 yesterday counts as
    // one day. SQL Server takes the earlier date first and MySQL takes it last, hence the reversed
    // arguments.
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("expected");
    QTest::newRow("access") << int(dfAccess) << QStringLiteral("(DATE()-INT(RODatePaid))");
    QTest::newRow("sqlserver") << int(dfSQLServer)
                               << QStringLiteral("DATEDIFF(day,RODatePaid,GETDATE())");
    QTest::newRow("mysql") << int(dfMySQL) << QStringLiteral("DATEDIFF(CURDATE(),RODatePaid)");
  }
  void dayDifferenceBuilder() {
    QFETCH(int, format);
    QFETCH(QString, expected);
    // The format is global and is restored before the comparison, because a failing QCOMPARE
    // returns at once and would leave the wrong dialect set for later tests.
    const int saved = gDatabaseFormat;
    gDatabaseFormat = format;
    const QString text = mod35General::SQLDaysSince(QStringLiteral("RODatePaid"));
    gDatabaseFormat = saved;
    QCOMPARE(text, expected);
  }
};

MDR_TEST(tst_LocationSenderData)
#include "tst_LocationSenderData.moc"
