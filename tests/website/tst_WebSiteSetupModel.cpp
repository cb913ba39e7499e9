// The web-site setup dialog's model: the options it shows on a new and on a
// saved shop, the checks of a save, what a save writes for each destination
// and the password behind the placeholder, the look-up addresses, the logo's
// preview box, size line and acceptance, and the queue row's status rules.
#include "../app/AppFixture.h"
#include "app/ProcessQueue.h"
#include "app/mod35Scheduler.h"
#include "core/RegionalProvider.h"
#include "environment/clsEncryptionLegacy.h"
#include "environment/clsMDRRegistrySettings.h"
#include "environment/modMsgBox.h"
#include "mdrtest.h"
#include "setupkit/ProcessDialogSession.h"
#include "setupkit/ScheduleModel.h"
#include "website/WebLogo.h"
#include "website/WebSiteSetupModel.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QScreen>
#include <QStandardPaths>
#include <QtTest>

using namespace websitesetup;

// Checks the rules behind the setup dialog without opening the dialog itself, mostly as tables: a
// slot ending in _data supplies rows and the slot of the same name runs once for each. A shop
// database is opened before and closed after every row, and rows count on not seeing each other's
// options. Settings travel from the store through Load into a WebSiteSettings, are checked and
// trimmed by Check, and go back as the list made by Writes. Addresses, warnings and logo sizes are
// tested from plain arguments, while the logo check reads real files, the hosted service needs an
// SFTP peer, and the status rules go through a dialog session.
class tst_WebSiteSetupModel : public QObject {
  Q_OBJECT
  std::unique_ptr<rt::ScopedRegionalProvider> regional_;
  // Opened in init and closed in cleanup. The helpers below reach it through the global connection
  // and the scheduler, so they work between those two calls.
  apptest::BackendShop shop_;

  // Load reads and apply writes through this same access, tied to the web-site process.
  static setupkit::OptionAccess store() {
    return setupkit::OptionAccess::forQueueProcess(mdrapp::ptWebSite);
  }
  // Stores an option through the scheduler and not through Writes, so a test of Load does not
  // depend on the saving code.
  static void option(const QString &name, const QString &value) {
    mod35Scheduler::SaveQueueProcessOption(mdrapp::ptWebSite, name, rt::Variant(value));
  }
  // Adds a row without looking for an existing one, so use each name once per test. Both texts go
  // into the statement as they stand and must not contain an apostrophe.
  static void productSetting(const QString &name, const QString &value) {
    gShopConnection.Execute(
        QStringLiteral("INSERT INTO GlobalOptions (OptProperty,OptValue) VALUES ('%1','%2')")
            .arg(name, value));
  }
  static QString stored(const QString &key) {
    return rt::TextOf(mod35Scheduler::GetQueueProcessOption(mdrapp::ptWebSite, key,
                                                            rt::Variant(QStringLiteral("<none>"))));
  }
  // Gives -1 both for a missing row and for NULL, which is how the status test recognises a next
  // run time that is not set.
  static int queueInt(const QString &column) {
    ado::Recordset rs = gShopConnection.OpenReadOnly(QStringLiteral("SELECT ") + column +
                                                     QStringLiteral(" FROM VavarazoRozezuvQueue "
                                                                    "WHERE IUQType=9"));
    return rs.Eof() || rs.value(0).isNull() ? -1 : rt::CLng(rs.value(0));
  }
  // The argument is a LIKE pattern, so % matches any text. COUNT gives a row even when nothing
  // matches, hence no test for Eof.
  static int logLines(const QString &like) {
    ado::Recordset rs = gShopConnection.OpenReadOnly(
        QStringLiteral("SELECT COUNT(*) FROM VavarazoRozezuvLog WHERE LogMessage LIKE '") + like +
        QLatin1Char('\''));
    return rt::CLng(rs.value(0));
  }
  // Makes the folder when needed. The files stay there between rows, so a test that depends on a
  // file being absent has to remove it first.
  static QString scratch(const QString &name) {
    const QString dir = QDir(mdrtest::scratchDir()).filePath(QStringLiteral("websetup"));
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
  }

private slots:
  // Keeps the regional settings at en-US until cleanupTestCase, so that numbers and times in the
  // expected texts do not depend on the machine.
  void initTestCase() { regional_ = std::make_unique<rt::ScopedRegionalProvider>("en-US"); }
  // Runs before every data row too. If the shop does not open, QtTest fails the row without
  // running its test.
  void init() { QVERIFY(shop_.open(QStringLiteral("access"))); }
  void cleanup() { shop_.close(); }
  void cleanupTestCase() { regional_.reset(); }

  // A site never saved shows the defaults, with the product's own settings
  // where it has them; stored values outside their boxes come inside.
  void load_data() {
    QTest::addColumn<QStringList>("product"); // name=value of product settings
    QTest::addColumn<QStringList>("options"); // name=value of the process's options
    // One line for all settings: interval, start-end, destination, days, logo, error action/retry
    // minutes, error address, message. Times are minutes after midnight, so 0-1439 is the whole
    // day.
    QTest::addColumn<QString>("expected");
    const QString original = OriginalMessage(QString());
    QTest::newRow("new shop") << QStringList() << QStringList()
                              << "60 0-1439 dest 0 days 90 logo [] error 0/5 [] msg " + original;
    // The message is joined from numbered pieces. Numbers 1 and 2 are missing here without harm,
    // and the blank ending piece 0 is kept, giving "Call us any time."
    QTest::newRow("product settings")
        << QStringList{"QuorvaleAdditionalDays=30", "QuorvaleMessage0=Call us ",
                       "QuorvaleMessage3=any time.", "QuorvaleLogoPath=/srv/logo.jpg"}
        << QStringList()
        << "60 0-1439 dest 0 days 30 logo [/srv/logo.jpg] error 0/5 [] msg Call "
           "us any time.";
    // The process's own options win over the product's: days is a stored 0, not taken for missing,
    // although the product says 30. 08:00 becomes 480, 18:30 becomes 18 * 60 + 30 = 1110, and
    // destination 1.6 is rounded to 2.
    QTest::newRow("saved")
        << QStringList{"QuorvaleAdditionalDays=30"}
        << QStringList{"TriggerEveryXMinutesInterval=15",
                       "TriggerEveryXMinutesStartTime=08:00",
                       "TriggerEveryXMinutesEndTime=18:30",
                       "DestinationType=1.6",
                       "AdditionalDays=0",
                       "RepairStatusLogoPath=/a/b.png",
                       "ErrorAction=1",
                       "ErrorRetryMinutes=12",
                       "ErrorEmailTo=it@shop.example"}
        << "15 480-1110 dest 2 days 0 logo [/a/b.png] error 1/12 [it@shop.example] msg " + original;
    // Numbers go to the nearest limit: interval 0 to 1, days 400 to 365, retry 0 to 1. The
    // destination is different: 5 falls back to 0, not to the highest choice.
    QTest::newRow("out of range") << QStringList()
                                  << QStringList{"TriggerEveryXMinutesInterval=0",
                                                 "DestinationType=5", "AdditionalDays=400",
                                                 "ErrorRetryMinutes=0"}
                                  << "1 0-1439 dest 0 days 365 logo [] error 0/1 [] msg " +
                                         original;
  }
  void load() {
    QFETCH(QStringList, product);
    QFETCH(QStringList, options);
    QFETCH(QString, expected);
    for (const QString &p : product) {
      // The name is the part before the first equals sign and the value is all the rest, so a
      // value may contain further equals signs.
      productSetting(p.section('=', 0, 0), p.section('=', 1));
    }
    for (const QString &o : options) {
      option(o.section('=', 0, 0), o.section('=', 1));
    }
    const WebSiteSettings s = Load(store(), setupkit::psWaiting, QString());
    // Putting every field into one text lets a single comparison show all differences at once. The
    // message is added after the arg calls, so percent signs in it are not taken for place
    // markers.
    QCOMPARE(QStringLiteral("%1 %2-%3 dest %4 days %5 logo [%6] error %7/%8 [%9] msg ")
                     .arg(s.everyXMinutes)
                     .arg(s.startTime)
                     .arg(s.endTime)
                     .arg(s.destinationType)
                     .arg(s.additionalDays)
                     .arg(s.logoPath)
                     .arg(s.errorAction)
                     .arg(s.errorRetryMinutes)
                     .arg(s.errorEmailTo) +
                 s.message,
             expected);
    // Whether the schedule is enabled comes from the status passed in, not from an option: the
    // same store gives true for waiting and false for disabled.
    QVERIFY(s.enabled);
    QVERIFY(!Load(store(), setupkit::psDisabled, QString()).enabled);
  }

  void originalMessage() {
    const QString english = OriginalMessage(QString());
    QVERIFY(english.startsWith(QStringLiteral("To check the current status of a repair, enter "
                                              "<b>any two</b> of our Repair Order Number")));
    // The English text is a single line, so the line break checked next can only come from what
    // the code F adds after it.
    QVERIFY(!english.contains(QLatin1Char('\n')));
    QVERIFY(OriginalMessage(QStringLiteral("F")).startsWith(english + QStringLiteral("\r\n")));
  }

  void check_data() {
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("destination");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("failure"); // page/control/first line, or empty
    QTest::addColumn<QString>("trimmed"); // folder|server|user|password afterwards
    // Equal times are refused: the end has to be later, not just no earlier.
    QTest::newRow("same start and end")
        << true << 480 << 480 << 0 << ""
        << ""
        << ""
        << ""
        << "1/timEveryXMinutesEndTime/The end time must be later than the start time."
        << "|||";
    // The smallest span that passes, one minute.
    QTest::newRow("08:00 to 08:01") << true << 480 << 481 << 0 << ""
                                    << ""
                                    << ""
                                    << ""
                                    << ""
                                    << "|||";
    // Blanks are trimmed before the test for a missing entry, so a folder of three blanks counts
    // as empty.
    QTest::newRow("folder of blanks") << true << 0 << 1439 << 1 << "   "
                                      << ""
                                      << ""
                                      << ""
                                      << "2/txtDiskFolder/Please enter a Destination Folder."
                                      << "|||";
    QTest::newRow("folder trimmed") << true << 0 << 1439 << 1 << " /srv/www "
                                    << ""
                                    << ""
                                    << ""
                                    << ""
                                    << "/srv/www|||";
    // Trimming shows even when the check fails: the server has lost its blanks, the blank user has
    // become empty and is reported, and the password stays x.
    QTest::newRow("FTP server without user") << true << 0 << 1439 << 2 << ""
                                             << " ftp.shop.example "
                                             << " "
                                             << "x"
                                             << "2/txtFTPUserID/Please enter an FTP User ID."
                                             << "|ftp.shop.example||x";
    QTest::newRow("FTP without password") << true << 0 << 1439 << 2 << ""
                                          << "h"
                                          << "u"
                                          << "  "
                                          << "2/txtFTPPassword/Please enter an FTP Password."
                                          << "|h|u|";
    // User and password are filled in, so the message can be about the server alone.
    QTest::newRow("FTP without server") << true << 0 << 1439 << 2 << ""
                                        << ""
                                        << "u"
                                        << "p"
                                        << "2/txtFTPServer/Please enter an FTP Server."
                                        << "||u|p";
    // Destination 0 needs neither folder nor server, so empty fields pass.
    QTest::newRow("other destination's fields not checked") << true << 0 << 1439 << 0 << ""
                                                            << ""
                                                            << ""
                                                            << ""
                                                            << ""
                                                            << "|||";
    // Two faults at once, an end before the start and no folder, both let through because the
    // schedule is off.
    QTest::newRow("disabled: anything is saved") << false << 600 << 500 << 1 << ""
                                                 << ""
                                                 << ""
                                                 << ""
                                                 << ""
                                                 << "|||";
  }
  void check() {
    QFETCH(bool, enabled);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(int, destination);
    QFETCH(QString, folder);
    QFETCH(QString, server);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, failure);
    QFETCH(QString, trimmed);
    // Fields not set below keep the defaults of the type.
    WebSiteSettings s;
    s.enabled = enabled;
    s.startTime = start;
    s.endTime = end;
    s.destinationType = destination;
    s.diskFolder = folder;
    s.ftpServer = server;
    s.ftpUserID = user;
    s.ftpPasswordText = password;
    // Takes the settings by reference and trims them in place, which is why s itself is compared
    // at the end. The result is empty when nothing is wrong.
    const auto f = Check(s);
    // Page, control and first line of the message as one text, or an empty text for a pass. Page
    // and control tell the dialog where to send the user.
    QCOMPARE(f ? QStringLiteral("%1/%2/").arg(f->page).arg(f->control) +
                     f->message.section(QStringLiteral("\r\n"), 0, 0)
               : QString(),
             failure);
    // A missing destination field has a second line saying which kind of destination requires it;
    // the time check on page 1 is left out here.
    if (f && f->page == pgDestination) {
      QVERIFY(f->message.contains(destination == 1
                                      ? QStringLiteral("\r\nIt is a required field if the "
                                                       "destination is a local network folder.")
                                      : QStringLiteral("\r\nIt is a required field if the "
                                                       "destination is an FTP folder.")));
    }
    // Hosted and disabled rows are left out: nothing is required of their fields, so their
    // trimming is not compared.
    if (destination != 0 && enabled) {
      QCOMPARE(s.diskFolder + '|' + s.ftpServer + '|' + s.ftpUserID + '|' + s.ftpPasswordText,
               trimmed);
    }
  }

  // Only the chosen destination's keys are written; the password behind
  // the placeholder is written back as stored, a typed one scrambled.
  void writes_data() {
    QTest::addColumn<int>("destination");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("expected"); // folder|server|password as stored
    // For the hosted service neither the new folder, the new server nor the typed password is
    // written; all three old values stay.
    QTest::newRow("hosted") << 0 << "typed"
                            << "old|old.example|stored";
    QTest::newRow("folder") << 1 << "typed"
                            << "/srv/new|old.example|stored";
    // The star is this table's own mark for leaving the password field as loaded.
    QTest::newRow("FTP, untouched password") << 2 << "*"
                                             << "old|ftp.new|stored";
    // Blanks around the password are dropped on saving and the one inside is kept.
    QTest::newRow("FTP, new password") << 2 << " n3w pass "
                                       << "old|ftp.new|n3w pass";
  }
  void writes() {
    QFETCH(int, destination);
    QFETCH(QString, password);
    QFETCH(QString, expected);
    auto &legacy = gEncryptionLegacy();
    // Old values are stored first, so that a key left alone can be told from one written. The
    // password goes in scrambled, the form in which the model expects to find it.
    option(QStringLiteral("DestinationDiskFolder"), QStringLiteral("old"));
    option(QStringLiteral("DestinationFTPServer"), QStringLiteral("old.example"));
    option(QStringLiteral("DestinationFTPPassword"), legacy.EncryptPassword("stored"));
    WebSiteSettings s = Load(store(), setupkit::psPaused, QString());
    // Loading puts the placeholder in place of the password, so the stored one does not reach the
    // dialog's field.
    QCOMPARE(s.ftpPasswordText, setupkit::passwordPlaceholder());
    // Folder and server are changed whatever the destination is; those that do not belong to it
    // must not arrive in the store.
    s.destinationType = destination;
    s.diskFolder = QStringLiteral("/srv/new");
    s.ftpServer = QStringLiteral("ftp.new");
    s.ftpUserID = QStringLiteral("u");
    if (password != QLatin1String("*")) {
      s.ftpPasswordText = password;
    }
    s.everyXMinutes = 5;
    // 7 * 60 + 5 is 425 minutes, stored as 07:05 with the leading zero.
    s.startTime = 7 * 60 + 5;
    s.message = QStringLiteral("Line 1\r\n<b>Line 2</b>");
    s.errorEmailTo = QStringLiteral(" a@b.example ");
    // Writes turns the settings into a list of keys and values, and apply puts that list into the
    // store.
    setupkit::apply(store(), Writes(s));
    QCOMPARE(stored("DestinationDiskFolder") + '|' + stored("DestinationFTPServer") + '|' +
                 legacy.DecryptPassword(stored("DestinationFTPPassword")),
             expected);
    QCOMPARE(stored("DestinationType"), QString::number(destination));
    QCOMPARE(stored("TriggerEveryXMinutesStartTime"), QStringLiteral("07:05"));
    // The error address was set with blanks around it and is stored without them.
    QCOMPARE(stored("ErrorEmailTo"), QStringLiteral("a@b.example"));
    // Read back as the dialog shows it.
    const WebSiteSettings again = Load(store(), setupkit::psPaused, QString());
    QCOMPARE(again.everyXMinutes, 5);
    QCOMPARE(again.startTime, 7 * 60 + 5);
    QCOMPARE(again.destinationType, destination);
    // The message comes back with its line break and its markup unchanged.
    QCOMPARE(again.message, s.message);
    // A password typed a moment ago is hidden behind the placeholder as well once it has been
    // saved.
    QCOMPARE(again.ftpPasswordText, setupkit::passwordPlaceholder());
    // The test logs in with the password in the clear, over the port the
    // server names.
    WebSiteSettings t = again;
    t.ftpServer = QStringLiteral(" 127.0.0.1:2121 ");
    // Cuts the port off the server text, drops the blanks and replaces the placeholder with the
    // stored password unscrambled.
    const setupkit::FtpTestInput in = FtpTestInput(t, QStringLiteral("/tmp"));
    QCOMPARE(in.server + ':' + QString::number(in.port), QStringLiteral("127.0.0.1:2121"));
    // The third part of the expected text is the password. It is compared for hosted and folder
    // rows too, where the old one must still be found.
    QCOMPARE(in.password, expected.section('|', 2));
  }

  void lookupURLs_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("ftpFolder");
    QTest::addColumn<int>("account");
    QTest::addColumn<QString>("single"); // "-" when the fields are left alone
    // The account number is filled with zeros to five digits: 42 gives r00042.
    QTest::newRow("hosted, account 42")
        << 0 << ""
        << ""
        << "" << 42 << "https://status.example/r00042/mdrsearch.htm";
    // Five digits are a minimum: 123456 is not cut.
    QTest::newRow("hosted, six digits")
        << 0 << ""
        << ""
        << "" << 123456 << "https://status.example/r123456/mdrsearch.htm";
    // The blank in front is dropped and the missing slash is added before the page name.
    QTest::newRow("folder gets its slash") << 1 << " //server/share/web "
                                           << ""
                                           << "" << 0 << "//server/share/web/mdrsearch.htm";
    QTest::newRow("folder with its slash") << 1 << "/srv/www/"
                                           << ""
                                           << "" << 0 << "/srv/www/mdrsearch.htm";
    // A folder of blanks empties the address fields. That differs from the mark -, where the
    // fields are not touched at all.
    QTest::newRow("no folder") << 1 << "  "
                               << ""
                               << "" << 0 << "";
    QTest::newRow("ftp. becomes www.")
        << 2 << ""
        << "FTP.shop.example"
        << "status" << 0 << "http://www.shop.example/status/mdrsearch.htm";
    // Without the ftp. prefix the server's name is used unchanged, and an empty folder adds no
    // second slash.
    QTest::newRow("other server as typed") << 2 << ""
                                           << "files.shop.example"
                                           << "" << 0 << "http://files.shop.example/mdrsearch.htm";
    // One slash is put after the server whatever the folder starts with, so /status/ gives two.
    // The slash at its end is not doubled.
    QTest::newRow("slashes not merged")
        << 2 << ""
        << "h.example"
        << "/status/" << 0 << "http://h.example//status/mdrsearch.htm";
    QTest::newRow("backslash stays")
        << 2 << ""
        << "h.example"
        << "web\\status" << 0 << "http://h.example/web\\status/mdrsearch.htm";
    QTest::newRow("no server") << 2 << ""
                               << " "
                               << "status" << 0 << "";
    // A tab number outside 0 to 2 leaves fill false, and the dialog's fields are to stay as they
    // are.
    QTest::newRow("no such tab") << 3 << ""
                                 << ""
                                 << "" << 0 << "-";
  }
  void lookupURLs() {
    QFETCH(int, tab);
    QFETCH(QString, folder);
    QFETCH(QString, server);
    QFETCH(QString, ftpFolder);
    QFETCH(int, account);
    QFETCH(QString, single);
    const LookupAddresses a =
        LookupURLs(tab, folder, server, ftpFolder, QStringLiteral("status.example"), account);
    QCOMPARE(a.fill ? a.single : QStringLiteral("-"), single);
    if (a.fill) {
      // Both addresses differ in the page name alone. Where the single one is empty, the other
      // must be empty as well.
      QCOMPARE(a.multiple, QString(single).replace(QStringLiteral("mdrsearch.htm"),
                                                   QStringLiteral("mdrmultisearch.htm")));
    }
  }

  // A look-up address on plain HTTP is warned of unless it is this machine
  // (which browsers treat as secure); HTTPS, folders and empty ones never.
  void plainHttpLookupWarning_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("warned");
    QTest::newRow("FTP server's web address")
        << "http://www.shop.example/status/mdrsearch.htm" << true;
    // The scheme is compared without regard to case, and a port makes no difference.
    QTest::newRow("upper-case scheme, port") << "HTTP://Shop.Example:8080/mdrsearch.htm" << true;
    // A private address still means another machine, with the connection crossing the network, so
    // it is warned of.
    QTest::newRow("an address of the local network") << "http://192.168.1.20/mdrsearch.htm" << true;
    // The ending .local is not .localhost; such a name belongs to a machine on the network.
    QTest::newRow("a name ending in local") << "http://shop.local/mdrsearch.htm" << true;
    QTest::newRow("HTTPS") << "https://www.shop.example/mdrsearch.htm" << false;
    QTest::newRow("localhost") << "http://localhost:8000/mdrsearch.htm" << false;
    QTest::newRow("a name under localhost") << "http://shop.localhost/mdrsearch.htm" << false;
    // The whole range starting with 127 is this machine, not just 127.0.0.1.
    QTest::newRow("loopback, any of 127/8") << "http://127.0.0.2:2121/web/mdrsearch.htm" << false;
    QTest::newRow("IPv6 loopback") << "http://[::1]/mdrsearch.htm" << false;
    QTest::newRow("folder") << "/srv/www/status/mdrsearch.htm" << false;
    QTest::newRow("empty") << "" << false;
  }
  void plainHttpLookupWarning() {
    QFETCH(QString, address);
    QFETCH(bool, warned);
    // The function returns the warning's text, and an empty text means there is nothing to warn
    // of.
    const QString warning = PlainHttpLookupWarning(address);
    QCOMPARE(!warning.isEmpty(), warned);
    if (warned) {
      QVERIFY2(warning.contains(address) && warning.contains(QLatin1String("not secure")) &&
                   warning.contains(QLatin1String("HTTPS is preferred")),
               qPrintable(warning));
    }
  }

  // The warning as its message box shows it: the address, however long,
  // stands whole on a line of its own.
  void plainHttpWarningShowsTheAddressOnOneLine() {
    // Long enough that a message box of ordinary width would break it.
    const QString address = QStringLiteral(
        "http://repair-status.branch-office.shop-network.example/status/customers/mdrsearch.htm");
    const QString warning = PlainHttpLookupWarning(address);
    QStringList lines = warning.split(QLatin1Char('\n'));
    for (QString &l : lines) {
      // Splitting at the line feed leaves a carriage return at the end of each line, which would
      // keep the address from matching.
      l = l.trimmed();
    }
    QVERIFY2(lines.contains(address), qPrintable(warning));
    // Builds the box without running it, so the test can show it, measure it and close it without
    // an answer.
    const std::unique_ptr<QMessageBox> box =
        modMsgBox::newMessageBox(warning, modMsgBox::vbExclamation, QStringLiteral("Mendora"));
    box->show();
    // The label has its final width once the window has been laid out and shown, so measuring has
    // to wait for that.
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    // The name Qt itself gives to the text label inside a QMessageBox.
    auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    QVERIFY(label);
    // Width of the address in the label's own font. If the label's inner width is at least that,
    // the address is not wrapped or cut off.
    const int needed = label->fontMetrics().horizontalAdvance(address);
    QVERIFY2(label->contentsRect().width() >= needed,
             qPrintable(QStringLiteral("%1 wide, the address needs %2")
                            .arg(label->contentsRect().width())
                            .arg(needed)));
    // The room for the address must not come from a box wider than the screen.
    QVERIFY(box->frameGeometry().width() <= box->screen()->availableGeometry().width());
    box->close();
  }

  void logoPreview_data() {
    // Picture, area and box are all in units of 1440 to the inch.
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("area");
    QTest::addColumn<QRect>("box");
    QTest::addColumn<QString>("dimensions");
    // Smaller than the area, so it keeps its size and is centred: (5000 - 2160) / 2 is 1420 and
    // (2000 - 720) / 2 is 640. 2160 / 1440 gives the 1.50 inches.
    QTest::newRow("fits, unscaled")
        << QSize(2160, 720) << QSize(5000, 2000) << QRect(1420, 640, 2160, 720)
        << "Dimensions: 1.50 inches x 0.50 inches / 3.81 cm x 1.27 cm";
    QTest::newRow("exactly the area")
        << QSize(5000, 2000) << QSize(5000, 2000) << QRect(0, 0, 5000, 2000)
        << "Dimensions: 3.47 inches x 1.39 inches / 8.82 cm x 3.53 cm";
    // Halved to 5000 x 1000 to fit the width, then centred with (2000 - 1000) / 2 = 500 above. The
    // size line still tells the picture's own size, 10000 / 1440 = 6.94 inches.
    QTest::newRow("twice as wide, as high")
        << QSize(10000, 2000) << QSize(5000, 2000) << QRect(0, 500, 5000, 1000)
        << "Dimensions: 6.94 inches x 1.39 inches / 17.64 cm x 3.53 cm";
    // Here the height decides: 2000 / 4000 halves the width to 500, leaving (5000 - 500) / 2 =
    // 2250 on either side.
    QTest::newRow("too high") << QSize(1000, 4000) << QSize(5000, 2000) << QRect(2250, 0, 500, 2000)
                              << "Dimensions: 0.69 inches x 2.78 inches / 1.76 cm x 7.06 cm";
    // Exactly 1.00 takes the singular "inch", for each side separately.
    QTest::newRow("one inch square")
        << QSize(1440, 1440) << QSize(5000, 2000) << QRect(1780, 280, 1440, 1440)
        << "Dimensions: 1.00 inch x 1.00 inch / 2.54 cm x 2.54 cm";
  }
  void logoPreview() {
    QFETCH(QSize, picture);
    QFETCH(QSize, area);
    QFETCH(QRect, box);
    QFETCH(QString, dimensions);
    QCOMPARE(LogoPreviewBox(picture.width(), picture.height(), area.width(), area.height()), box);
    QCOMPARE(LogoDimensionsText(picture.width(), picture.height()), dimensions);
  }

  // What the dialog takes as a logo, and the run publishes.
  void logoCheck_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("problem");
    QTest::newRow("JPEG") << "jpeg" << true << "";
    QTest::newRow("PNG") << "png" << true << "";
    QTest::newRow("text named .jpg") << "text" << false << "is not a picture";
    // The start of the file still identifies it as a picture, so the refusal comes from the
    // attempt to read it whole and has other words than for plain text.
    QTest::newRow("cut-off PNG") << "cut" << false << "cannot be read as a picture";
    // The height of 40 is the same as in the accepted pictures, so the width is what gets it
    // refused.
    QTest::newRow("2400 pixels wide") << "wide" << false << "it has 2400 x 40 pixels";
    QTest::newRow("more than 1 MB") << "heavy" << false << "at most 1 MB";
    QTest::newRow("missing") << "missing" << false << "does not exist";
  }
  void logoCheck() {
    QFETCH(QString, kind);
    QFETCH(bool, ok);
    QFETCH(QString, problem);
    QString path = scratch(kind + QStringLiteral(".jpg"));
    // A file left by an earlier run would turn the "missing" row into something else.
    QFile::remove(path);
    // The accepted kinds are 200 x 40, the size checked at the end.
    QImage image(kind == QLatin1String("wide") ? 2400 : 200, 40, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    if (kind == QLatin1String("jpeg")) {
      QVERIFY(image.save(path, "JPEG"));
    } else if (kind == QLatin1String("png") || kind == QLatin1String("wide")) {
      path = scratch(kind + QStringLiteral(".png"));
      QVERIFY(image.save(path, "PNG"));
    } else if (kind == QLatin1String("cut")) {
      // Random pixels hardly compress, so half of the resulting file ends far inside the pixel
      // data and well behind the header.
      QImage noisy(400, 400, QImage::Format_RGB32);
      for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 400; ++x) {
          noisy.setPixel(x, y, QRandomGenerator::global()->generate());
        }
      }
      QByteArray bytes;
      QBuffer buffer(&bytes);
      buffer.open(QIODevice::WriteOnly);
      QVERIFY(noisy.save(&buffer, "PNG"));
      QFile f(path);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(bytes.left(bytes.size() / 2));
    } else if (kind == QLatin1String("heavy")) {
      // 800 x 800 pixels of 4 bytes make about 2.5 million bytes as an uncompressed BMP, well over
      // 1 MB, while the width stays far below the refused 2400.
      QImage noisy(800, 800, QImage::Format_RGB32);
      for (int y = 0; y < 800; ++y) {
        for (int x = 0; x < 800; ++x) {
          noisy.setPixel(x, y, QRandomGenerator::global()->generate());
        }
      }
      path = scratch(kind + QStringLiteral(".bmp"));
      QVERIFY(noisy.save(path, "BMP"));
    } else if (kind == QLatin1String("text")) {
      QFile f(path);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("Our logo is on the letterhead.\r\n");
    }
    const mod35ProcessWebSiteRepairStatus::LogoCheck c =
        mod35ProcessWebSiteRepairStatus::CheckLogoFile(path);
    QCOMPARE(c.ok, ok);
    // An accepted file must come without any problem text; for the others a part of the message is
    // enough.
    QVERIFY2(problem.isEmpty() ? c.problem.isEmpty() : c.problem.contains(problem),
             qPrintable(c.problem));
    if (ok) {
      QCOMPARE(c.pixels, QSize(200, 40));
    }
  }

  // The hosted service's connection test checks the server's host key as
  // the upload does: a known key passes, an unknown one is refused before
  // the password is sent.
  void hostedServiceTest_data() {
    QTest::addColumn<bool>("knownKey");
    QTest::newRow("known host key") << true;
    QTest::newRow("unknown host key") << false;
  }
  void hostedServiceTest() {
    QFETCH(bool, knownKey);
    const QString port = mdrtest::peerEnv("MDR_PEER_SFTP_PORT");
    const QString password = mdrtest::peerEnv("MDR_PEER_SFTP_PASSWORD");
    if (port.isEmpty()) {
      QSKIP("SFTP test peer not running (start scripts/peers-start)");
    }
    // The peer may run without offering a password; the reason it gives is then shown as the
    // reason for skipping.
    if (password.isEmpty()) {
      QSKIP(qPrintable(mdrtest::peerEnv("MDR_PEER_SFTP_NO_PASSWORD")));
    }
    // RunHostedServiceTest takes no arguments: server and user come from these globals, the
    // password from the registry settings.
    gRSFTPServer = QStringLiteral("127.0.0.1:") + port;
    gRSUserName = mdrtest::peerEnv("MDR_PEER_SFTP_USER");
    gMDRRegistrySettings().setRepairStatusWebSiteFTPPassword(password);
    QFile pub(mdrtest::peerEnv("MDR_PEER_SFTP_HOST_KEY_PUB"));
    QVERIFY(pub.open(QIODevice::ReadOnly));
    // A public key file holds the key type, the key and perhaps a comment, separated by blanks.
    // Without a comment the key ends in the line break, hence the trimming below.
    const QStringList key = QString::fromLatin1(pub.readAll()).split(QLatin1Char(' '));
    const QString knownHosts = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
                               QStringLiteral("/sftp_known_hosts");
    QDir().mkpath(QFileInfo(knownHosts).path());
    QFile known(knownHosts);
    // Truncating removes the entry of the row before, so for the unknown key the file exists but
    // is empty.
    QVERIFY(known.open(QIODevice::WriteOnly | QIODevice::Truncate));
    if (knownKey) {
      // For a port other than 22 the known-hosts format wants the host in brackets followed by the
      // port, then key type and key.
      known.write(QStringLiteral("[127.0.0.1]:%1 %2 %3\n")
                      .arg(port, key.value(0), key.value(1).trimmed())
                      .toLatin1());
    }
    // Closing writes the entry to disk before the connection test reads the file.
    known.close();
    const setupkit::TestOutcome out = RunHostedServiceTest();
    // Cleared before the comparisons, since a failing one leaves the method at once and the
    // globals would stay set for later tests.
    gRSFTPServer.clear();
    gRSUserName.clear();
    QCOMPARE(out.passed, knownKey);
    // Message box styles: 64 is the information icon, 48 the exclamation mark.
    QCOMPARE(out.style, knownKey ? 64 : 48);
    QVERIFY2(knownKey ? out.message == QStringLiteral("The SFTP connection PASSED testing.")
                      : out.message.contains(QStringLiteral("is not in the known-hosts file")),
             qPrintable(out.message));
  }

  // The queue row through the dialog's session: the status a save or a
  // cancel leaves, the next run time, and the one log line of a change.
  void statusRules_data() {
    QTest::addColumn<int>("before");
    QTest::addColumn<QString>("action"); // enable, disable, cancel
    QTest::addColumn<int>("after");
    QTest::addColumn<bool>("nextTimeSet");
    QTest::addColumn<QString>("line");
    // Status numbers in this table: 2 disabled, 4 paused, 5 waiting, 9 running, 11 run once.
    // Enabling a disabled process leaves it paused, not waiting, and writes a log line.
    QTest::newRow("disabled, enabled") << 2 << "enable" << 4 << true << "Enabling Process: %";
    QTest::newRow("paused, saved enabled") << 4 << "enable" << 4 << true << "";
    QTest::newRow("waiting, saved enabled") << 5 << "enable" << 5 << true << "";
    // A row found running is not put back to running: saving it gives 4, the same as for a paused
    // one.
    QTest::newRow("running counts as paused") << 9 << "enable" << 4 << true << "";
    // Cancelling does not bring the single run back either; the row ends up paused, with no next
    // time.
    QTest::newRow("run once, cancelled") << 11 << "cancel" << 4 << false << "";
    QTest::newRow("waiting, disabled") << 5 << "disable" << 2 << false << "Disabling Process: %";
    // No line is logged, because saving has not changed whether the process is enabled.
    QTest::newRow("disabled, saved disabled") << 2 << "disable" << 2 << false << "";
    QTest::newRow("waiting, cancelled") << 5 << "cancel" << 5 << false << "";
  }
  void statusRules() {
    QFETCH(int, before);
    QFETCH(QString, action);
    QFETCH(int, after);
    QFETCH(bool, nextTimeSet);
    QFETCH(QString, line);
    // The next run time is emptied first, so a value found afterwards must have been set by the
    // session.
    gShopConnection.Execute(
        QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=%1,IUQNextTime=NULL WHERE "
                       "IUQType=9")
            .arg(before));
    setupkit::ProcessDialogSession session(QString(), 0);
    QVERIFY(session.open({mdrapp::ptWebSite, 0, 0, QStringLiteral("Repair Status Web Site")}));
    // Opening the session marks the row as being configured, the state that save or cancel has to
    // end.
    QCOMPARE(queueInt(QStringLiteral("IUQStatus")), 3);
    // The row itself reads 3 by now, so the earlier status has to come from the session. Of the
    // statuses in the table, 2 alone loads as not enabled.
    QCOMPARE(Load(store(), session.statusAtOpening(), QString()).enabled, before != 2);
    if (action == QLatin1String("cancel")) {
      session.cancel();
    } else {
      session.save(action == QLatin1String("enable"));
    }
    QCOMPARE(queueInt(QStringLiteral("IUQStatus")), after);
    QCOMPARE(queueInt(QStringLiteral("IUQNextTime")) != -1, nextTimeSet);
    // The pattern %abling fits both Enabling and Disabling, so a line of the wrong kind would be
    // counted too.
    QCOMPARE(logLines(QStringLiteral("%abling Process: %")), line.isEmpty() ? 0 : 1);
    if (!line.isEmpty()) {
      // With the % replaced by the process's title the pattern is the complete message, so the
      // wording is checked exactly.
      QCOMPARE(logLines(line.replace('%', QStringLiteral("Repair Status Web Site"))), 1);
    }
  }
};

// The moc file included after this is needed because the class with Q_OBJECT is declared in a
// source file, not in a header.
MDR_TEST(tst_WebSiteSetupModel)
#include "tst_WebSiteSetupModel.moc"
