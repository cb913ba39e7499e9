// The whole program on the demo database, offscreen: the web-site setup
// dialog opened from the Setup menu gets a new destination folder and a logo
// (a file that is no picture refused first), is saved, and the next run of
// the queue publishes into that folder; opened from the process's row, its
// Test FTP runs against the FTP peer, and cancelling puts everything back.
#include "DemoShop.h"
#include "app/AppGlobals.h"
#include "app/ProcessQueue.h"
#include "app/QueueRunner.h"
#include "app/mod35Scheduler.h"
#include "database/ShopGlobals.h"
#include "database/mod35General.h"
#include "mdrinet/QueueGridModel.h"
#include "platform/transfer/FtpControl.h"
#include "setupkit/ConnectionTests.h"
#include "website/frmSetupRepairStatusWebSite.h"

#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

// Drives the main window through the web-site setup dialog and judges each visit by the queue row,
// the record locks, the stored options and the message boxes. The window and its database are
// opened once, and the slots run in the order declared, so each one meets what the earlier ones
// left behind. A test first queues its work with whenShown, then opens the dialog; the work runs
// inside the dialog's own event loop, gathers texts into a list and closes the dialog. The list is
// compared once control is back in the test, together with the boxes gathered on the way.
class tst_WebSiteSetupDemo : public QObject {
  Q_OBJECT
  std::unique_ptr<frmMain> window_;
  // Texts of the message boxes in the order they came up. Tests check the count as well as the
  // words, so an extra box fails them too.
  QStringList boxes_;
  // Reply to Yes/No boxes. It is read at the moment a box comes up, so a test may change it even
  // while the dialog is open.
  int answer_ = modMsgBox::IDYES;

  // First column of the first row as text. A query that finds no row gives an empty string instead
  // of failing here.
  static QString scalar(const QString &sql) {
    ado::Recordset rs = gShopConnection.OpenReadOnly(sql);
    return rs.Eof() ? QString() : rt::TextOf(rs.value(0));
  }
  // The column name goes into the statement as it stands, so pass fixed names. Type 9 is the
  // web-site process.
  static QString row9(const char *column) {
    return scalar(QStringLiteral("SELECT ") + QLatin1String(column) +
                  QStringLiteral(" FROM VavarazoRozezuvQueue WHERE IUQType=9"));
  }
  // Locks held for module IW: the tests expect one while the dialog is open and none once it has
  // closed.
  static int locks() {
    return scalar(QStringLiteral("SELECT COUNT(*) FROM RecordLocks WHERE LockModule='IW'")).toInt();
  }
  static QString option(const char *key) {
    return rt::TextOf(mod35Scheduler::GetQueueProcessOption(mdrapp::ptWebSite, QLatin1String(key),
                                                            rt::Variant(QStringLiteral("<none>"))));
  }
  static QString peer(const char *name) { return mdrtest::peerEnv(name); }

  // Runs `work` on the dialog once it shows, from the event loop of its exec.
  void whenShown(bool &seen, const std::function<void(frmSetupRepairStatusWebSite *)> &work) {
    seen = false;
    // The zero timer fires when an event loop next runs, here that of the dialog's exec, so call
    // this before opening the dialog. The flag is held by reference and must outlive the timer,
    // while the work is copied.
    QTimer::singleShot(0, this, [&seen, work] {
      auto *d = qobject_cast<frmSetupRepairStatusWebSite *>(QApplication::activeModalWidget());
      // With no such dialog in front the flag stays false, and the caller's QVERIFY(shown) reports
      // it.
      if (!d) {
        return;
      }
      seen = true;
      work(d);
    });
  }
  // Both the object name and the class must match the control; otherwise the result is null, and
  // the callers use it without asking.
  template <typename T> static T *child(QWidget *d, const char *name) {
    return d->findChild<T *>(QLatin1String(name));
  }

private slots:
  void initTestCase() {
    // The low three bits of a box style hold its buttons and the icon lies above them: Yes/No with
    // a question mark is 36, and 36 & 7 leaves 4, the Yes/No set. Boxes with other buttons are
    // answered OK.
    demoshop::collectBoxes(&boxes_, [this](int style) {
      return (style & 7) == modMsgBox::vbYesNo ? answer_ : modMsgBox::IDOK;
    });
    QString why;
    QVERIFY2(demoshop::open(&window_, &why), qPrintable(why));
  }
  void cleanupTestCase() {
    // The chooser set by the first test refers to a local list of that test, so it is emptied
    // here.
    frmSetupRepairStatusWebSite::logoFileChooser() = {};
    demoshop::close(window_);
  }
  // Runs before each test, so that boxes_[0] is the test's own first box.
  void init() { boxes_.clear(); }

  void savedFolderIsWhereTheNextRunPublishes() {
    // The closing slash matters: page names are appended directly, and the stored option is
    // compared with this exact text.
    const QString site = QDir(demoshop::folder()).filePath(QStringLiteral("newsite")) + '/';
    // A page left by an earlier run would end the publishing loop below before its first tick.
    QDir(site).removeRecursively();
    const QString pictures = QDir(demoshop::folder()).filePath(QStringLiteral("pictures"));
    QDir().mkpath(pictures);
    const QString notPicture = pictures + QStringLiteral("/letterhead.jpg");
    {
      QFile f(notPicture);
      QVERIFY(f.open(QIODevice::WriteOnly));
      // The name ends in .jpg but the content starts like a PDF document, so the refusal has to
      // come from reading the file.
      f.write("%PDF-1.4 not a picture\n");
    }
    const QString logo = pictures + QStringLiteral("/Shop Logo.png");
    QImage image(300, 100, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QVERIFY(image.save(logo));
    // One entry is taken for each click on the logo button: the refused file first, then the
    // picture. A third click would find the list empty.
    QStringList chosen{notPicture, logo};
    frmSetupRepairStatusWebSite::logoFileChooser() = [&] { return chosen.takeFirst(); };

    window_->mnuSetup_Click();
    QAction *item = window_->findChild<QAction *>(QStringLiteral("mnuSetupWebSiteRepairStatus"));
    QVERIFY(item && item->isEnabled());
    QStringList seen;
    bool shown = false;
    whenShown(shown, [&](frmSetupRepairStatusWebSite *d) {
      // Taken before anything is touched: the row is at status 3, one lock is held, and the button
      // reads Close because there is nothing to discard.
      seen << row9("IUQStatus") << QString::number(locks()) << d->cmdCancel()->text();
      // The demo publishes into a folder: that tab is the destination.
      auto *dest = child<QTabWidget>(d, "tabDestination");
      seen << QString::number(dest->currentIndex());
      d->tabs()->setCurrentIndex(websitesetup::pgDestination);
      child<QLineEdit>(d, "txtDiskFolder")->setText(site);
      // The look-up address follows the folder as it is set, before any save. The ending _1 goes
      // with the folder tab, _2 with the FTP tab.
      seen << child<QLineEdit>(d, "txtSingleRecordLookup_1")->text();
      d->tabs()->setCurrentIndex(websitesetup::pgLogo);
      d->cmdLogoSelect_Click(); // the document: refused, nothing changes
      seen << child<QLineEdit>(d, "txtLogo")->text();
      d->cmdLogoSelect_Click();
      // An accepted logo fills in path and size, and with changes pending the button now reads
      // Cancel.
      seen << child<QLineEdit>(d, "txtLogo")->text()
           << child<QLabel>(d, "lblLogoDimensions")->text() << d->cmdCancel()->text();
      d->cmdSave()->click();
    });
    // Comes back after the dialog has closed, which is why the work may use this test's locals by
    // reference.
    item->trigger();
    QVERIFY(shown);
    // The size line counts 96 pixels to the inch: 300 / 96 is 3.125, shown as 3.13 inches or 7.94
    // cm, and 100 / 96 is shown as 1.04 inches.
    QCOMPARE(seen, QStringList({QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("&Close"),
                                QStringLiteral("1"), site + QStringLiteral("mdrsearch.htm"),
                                QString(), logo,
                                QStringLiteral("Dimensions: 3.13 inches x 1.04 inches / 7.94 cm "
                                               "x 2.65 cm"),
                                QStringLiteral("&Cancel")}));
    // The one box is the refusal; neither the accepted picture nor the save raised another.
    QCOMPARE(boxes_.size(), 1);
    QVERIFY2(boxes_[0].startsWith(QStringLiteral("Unable to open the logo file\r\n\r\nThe file "
                                                 "\"letterhead.jpg\" is not a picture")),
             qPrintable(boxes_[0]));
    // Saved: still waiting, the lock released, the options written.
    QCOMPARE(row9("IUQStatus"), QStringLiteral("5"));
    QCOMPARE(locks(), 0);
    QCOMPARE(option("DestinationDiskFolder"), site);
    QCOMPARE(option("RepairStatusLogoPath"), logo);

    // The next run: only the web site is due.
    gShopConnection.Execute(
        QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=4 WHERE IUQType<>9"));
    // Dates count in days, so Now less 1.0 is this time yesterday and the row is overdue.
    gShopConnection.Execute(QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQNextTime=") +
                            mod35General::SQLDateTime(rt::Variant::fromDate(rt::Now() - 1.0)) +
                            QStringLiteral(" WHERE IUQType=9"));
    mdrapp::QueueRunner &runner = window_->queueRunner();
    // Stops as soon as the page exists. The limit of six ticks keeps a queue that publishes
    // nothing from looping for ever; the check after the loop then fails.
    for (int tick = 0; tick < 6 && !QFileInfo::exists(site + QStringLiteral("mdrsearch.htm"));
         ++tick) {
      // The ticks follow each other within moments, so the runner's note of its last minute is
      // cleared before each one.
      runner.ResetLastRunMinute();
      runner.timProcess_Timer();
    }
    QVERIFY(QFileInfo::exists(site + QStringLiteral("mdrsearch.htm")));
    QVERIFY(QFileInfo::exists(site + QStringLiteral("mdrmultisearch.htm")));
    // The blank in "Shop Logo.png" is an underscore in the published name.
    QVERIFY(QFileInfo::exists(site + QStringLiteral("Shop_Logo.png")));
    // The first % stands for the number of files, the second for the path up to newsite. A count
    // of 1 means one successful run was logged.
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM VavarazoRozezuvLog WHERE LogMessage "
                                   "LIKE 'Successfully created % web site files to %newsite/'")),
             QStringLiteral("1"));
  }

  // Opened from the process's row: Test FTP against the peer, with the
  // folder missing and with a wrong password; the program's FTP client is
  // left disconnected and the test file removed. Cancel puts all back.
  void ftpTestFromTheRowsSetupItem() {
    if (peer("MDR_PEER_FTP_PORT").isEmpty()) {
      QSKIP("FTP test peer not running (start scripts/peers-start)");
    }
    const QString iuqid = row9("IUQID");
    // Sets a known starting status, since the run in the test before has worked on this row; the
    // end of this test expects 5 again.
    gShopConnection.Execute(
        QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=5 WHERE IUQType=9"));
    // The update went straight to the database, so the grid is redrawn before the row is looked up
    // in it.
    window_->DrawProcessQueue();
    window_->dbgQueue_RightClick(window_->queueModel()->rowOfProcess(iuqid.toInt()), false);
    QAction *setup = window_->findChild<QAction *>(QStringLiteral("mnuPopupSetup"));
    QVERIFY(setup && setup->isVisible() && setup->isEnabled());
    QCOMPARE(setup->text(), QStringLiteral("Setup Repair Status Web Site..."));

    // Makes the folder that the first connection test has to find. The second one asks for
    // no/such, which is not created.
    QDir(peer("MDR_PEER_FTP_ROOT")).mkpath(QStringLiteral("web/status"));
    QStringList states;
    answer_ = modMsgBox::IDYES;
    bool shown = false;
    whenShown(shown, [&](frmSetupRepairStatusWebSite *d) {
      d->tabs()->setCurrentIndex(websitesetup::pgDestination);
      child<QTabWidget>(d, "tabDestination")->setCurrentIndex(2);
      auto *test = child<QPushButton>(d, "cmdTestFTP");
      // Without server, user and password there is nothing to test, so the button is expected
      // disabled here and enabled once the fields are filled.
      states << QString::number(test->isEnabled());
      child<QLineEdit>(d, "txtFTPServer")
          ->setText(QStringLiteral("127.0.0.1:") + peer("MDR_PEER_FTP_PORT"));
      child<QLineEdit>(d, "txtFTPUserID")->setText(peer("MDR_PEER_FTP_USER"));
      child<QLineEdit>(d, "txtFTPPassword")->setText(peer("MDR_PEER_FTP_PASSWORD"));
      child<QLineEdit>(d, "txtFTPFolder")->setText(QStringLiteral("web\\status"));
      states << QString::number(test->isEnabled())
             << child<QLineEdit>(d, "txtMultipleRecordLookup_2")->text();
      // First of three tests, each ending in one box: a folder that exists, one that doesn't, and
      // a wrong password. boxes_[0] to boxes_[2] hold the results in that order.
      test->click();
      child<QLineEdit>(d, "txtFTPFolder")->setText(QStringLiteral("no/such"));
      test->click();
      child<QLineEdit>(d, "txtFTPPassword")->setText(QStringLiteral("wrong"));
      test->click();
      // Expected "11": pages and buttons can be used again, even after the failed login.
      states << QString::number(d->tabs()->isEnabled()) +
                    QString::number(d->fraButtons()->isEnabled());
      // Save with a server of blanks: refused, trimmed, the dialog stays.
      child<QLineEdit>(d, "txtFTPServer")->setText(QStringLiteral("   "));
      d->cmdSave()->click();
      // Expected "10[]": the dialog is still visible, the test button is disabled again, and the
      // blanks have been trimmed away.
      states << QString::number(d->isVisible()) + QString::number(test->isEnabled()) + "[" +
                    child<QLineEdit>(d, "txtFTPServer")->text() + "]";
      d->cmdCancel()->click(); // asks, answered Yes
    });
    setup->trigger();
    QVERIFY(shown);
    QCOMPARE(states, QStringList({QStringLiteral("0"), QStringLiteral("1"),
                                  QStringLiteral("http://127.0.0.1:") + peer("MDR_PEER_FTP_PORT") +
                                      QStringLiteral("/web\\status/mdrmultisearch.htm"),
                                  QStringLiteral("11"), QStringLiteral("10[]")}));
    // Three test results, the refused save and the question about discarding.
    QCOMPARE(boxes_.size(), 5);
    QCOMPARE(boxes_[0], QStringLiteral("The FTP connection PASSED testing."));
    QVERIFY2(boxes_[1].startsWith(QStringLiteral("The FTP connection PASSED testing,\r\nbut the "
                                                 "folder 'no/such/' was NOT found on the server.")),
             qPrintable(boxes_[1]));
    QVERIFY2(boxes_[2].startsWith(QStringLiteral(
                 "The FTP connection FAILED testing due to the following error:\r\n")),
             qPrintable(boxes_[2]));
    QCOMPARE(boxes_[3], QStringLiteral("Please enter an FTP Server.\r\nIt is a required field "
                                       "if the destination is an FTP folder."));
    QCOMPARE(boxes_[4], QStringLiteral("Do you want to discard all changes?"));
    QCOMPARE(setupkit::FTPControl()->currentState(), int(mdr::net::FtpControl::NotConnected));
    QVERIFY(!QFileInfo::exists(QDir(gDataFolder).filePath(QStringLiteral("Web/test.txt"))));
    QVERIFY(!QFileInfo::exists(peer("MDR_PEER_FTP_ROOT") + QStringLiteral("/web/status/test.txt")));
    // Cancelled: the row waits again, the lock is gone, nothing was stored.
    QCOMPARE(row9("IUQStatus"), QStringLiteral("5"));
    QCOMPARE(locks(), 0);
    // 1 is the folder destination saved by the first test, so this check leans on the order of the
    // slots.
    QCOMPARE(option("DestinationType"), QStringLiteral("1"));
    QCOMPARE(option("DestinationFTPServer"), QStringLiteral("<none>"));
  }

  // A database error during Save: the database's words in a message, the
  // dialog stays open with the row still configuring and nothing written;
  // Cancel then puts the row back.
  void aDatabaseErrorDuringSaveKeepsTheDialog() {
    // Status and retry minutes are noted beforehand, because they depend on what the tests before
    // this one left.
    const QString status = row9("IUQStatus");
    const QString retry = option("ErrorRetryMinutes");
    QSqlQuery q(gShopConnection.database());
    // The trigger lets the row go to status 3, so the dialog can still open, and aborts a change
    // to any other status, which is what Save attempts.
    QVERIFY2(q.exec(QStringLiteral("CREATE TRIGGER refuseSite BEFORE UPDATE ON "
                                   "VavarazoRozezuvQueue WHEN NEW.IUQType=9 AND NEW.IUQStatus<>3 "
                                   "BEGIN SELECT RAISE(ABORT,'disk I/O error'); END")),
             qPrintable(q.lastError().text()));
    QStringList seen;
    bool shown = false;
    window_->mnuSetup_Click();
    whenShown(shown, [&](frmSetupRepairStatusWebSite *d) {
      auto *minutes = child<QSpinBox>(d, "numErrorRetryMinutes");
      // Chooses a value different from the present one, 6 for 5 and otherwise 5, so that there is
      // a change to lose.
      minutes->setValue(minutes->value() == 5 ? 6 : 5);
      d->cmdSave()->click();
      seen << QString::number(d->isVisible()) << row9("IUQStatus")
           << QString::number(d->cmdSave()->isVisible());
      // Must go before Cancel: putting the old status back is an update that the trigger would
      // refuse as well.
      QSqlQuery(gShopConnection.database()).exec(QStringLiteral("DROP TRIGGER refuseSite"));
      answer_ = modMsgBox::IDYES; // discard the changes
      d->cmdCancel()->click();
    });
    window_->mnuSetupWebSiteRepairStatus_Click();
    QVERIFY(shown);
    QCOMPARE(seen, QStringList({QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("1")}));
    QCOMPARE(boxes_.size(), 2);
    QVERIFY2(boxes_[0].startsWith(QStringLiteral("The web site settings were not saved")) &&
                 boxes_[0].contains(QStringLiteral("disk I/O error")),
             qPrintable(boxes_[0]));
    QCOMPARE(row9("IUQStatus"), status);
    // The dialog held another number when Save failed, so an equal value shows that the options
    // were not stored on their own.
    QCOMPARE(option("ErrorRetryMinutes"), retry);
    QCOMPARE(locks(), 0);
  }

  // An FTP destination whose look-up address is plain HTTP on another
  // machine: Save warns once, in words, and saves it all the same.
  void plainHttpLookupAddressIsWarnedOfOnce() {
    QStringList seen;
    bool shown = false;
    window_->mnuSetup_Click();
    whenShown(shown, [&](frmSetupRepairStatusWebSite *d) {
      // Saved disabled: no run of this test reaches for that server.
      child<QCheckBox>(d, "chkScheduleEnabled")->setChecked(false);
      d->tabs()->setCurrentIndex(websitesetup::pgDestination);
      child<QTabWidget>(d, "tabDestination")->setCurrentIndex(2);
      child<QLineEdit>(d, "txtFTPServer")->setText(QStringLiteral("ftp.shop.example"));
      child<QLineEdit>(d, "txtFTPUserID")->setText(QStringLiteral("shop"));
      child<QLineEdit>(d, "txtFTPPassword")->setText(QStringLiteral("secret"));
      child<QLineEdit>(d, "txtFTPFolder")->setText(QStringLiteral("status"));
      seen << child<QLineEdit>(d, "txtSingleRecordLookup_2")->text();
      // The warning is answered OK by the box collector and the save goes on, so the dialog is
      // expected closed right after the click.
      d->cmdSave()->click();
      seen << QString::number(d->isVisible());
    });
    window_->mnuSetupWebSiteRepairStatus_Click();
    QVERIFY(shown);
    QCOMPARE(seen, QStringList({QStringLiteral("http://www.shop.example/status/mdrsearch.htm"),
                                QStringLiteral("0")}));
    // The dialog shows two look-up addresses for this server, yet there is a single warning.
    QCOMPARE(boxes_.size(), 1);
    QVERIFY2(boxes_[0].startsWith(QStringLiteral(
                 "The look-up address\r\nhttp://www.shop.example/status/mdrsearch.htm\r\nis a "
                 "plain HTTP address, not HTTPS.")) &&
                 boxes_[0].contains(QLatin1String("HTTPS is preferred")),
             qPrintable(boxes_[0]));
    QCOMPARE(option("DestinationType"), QStringLiteral("2"));
    QCOMPARE(option("DestinationFTPServer"), QStringLiteral("ftp.shop.example"));
    // 2 is the disabled status, which follows from the cleared schedule box.
    QCOMPARE(row9("IUQStatus"), QStringLiteral("2"));
    QCOMPARE(locks(), 0);
  }
};

MDR_TEST(tst_WebSiteSetupDemo)
#include "tst_WebSiteSetupDemo.moc"
