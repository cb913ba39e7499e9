// The pages of the scheduled report setup dialog as the window applies
// their rules, on the embedded shop: the report choice from the catalogue
// (report name, copies, which pages and script sub-pages it offers, the
// Scripts button, a definition that cannot be read), the destination tabs'
// marks and enabled inputs, the printer list, the per-customer entries of
// the Special lists, the folder box, and Test FTP and Test POP3 against the
// peers.
#include "ReportFixture.h"
#include "app/AppGlobals.h"
#include "database/ShopGlobals.h"
#include "environment/MakerAddresses.h"
#include "environment/clsEncryptionLegacy.h"
#include "platform/printers/FakePrinterProvider.h"
#include "reports/ReportCatalogue.h"
#include "reports/frmSetupScheduledReports.h"
#include "setupkit/ScheduleEditor.h"
#include "setupkit/ScheduleModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTabWidget>
#include <QtTest>

using namespace reporttest;
using namespace reportsetup;

class tst_ScheduledReportPages : public QObject {
  Q_OBJECT

  printtest::Shop shop_;
  QString outFolder_;
  QStringList boxes_;
  std::unique_ptr<frmSetupScheduledReports> d_;

  template <class T> T *w(const char *name) const {
    T *c = d_->findChild<T *>(QLatin1String(name));
    if (!c) {
      qFatal("no control %s", name);
    }
    return c;
  }
  QTabWidget *tabs() const { return w<QTabWidget>("tabReports"); }
  QTabWidget *destinations() const { return w<QTabWidget>("tabDestination"); }
  void choose(int row) { w<QListWidget>("lstReportList")->setCurrentRow(row); }
  void pick(const char *combo, int index) {
    auto *c = w<QComboBox>(combo);
    c->setCurrentIndex(index);
    emit c->activated(index);
  }
  // The mark of a destination tab: "green", "red" or "none".
  QString mark(int subPage) const {
    const qint64 key = destinations()->tabIcon(subPage).cacheKey();
    if (destinations()->tabIcon(subPage).isNull()) {
      return QStringLiteral("none");
    }
    return key == setupkit::greenMarkIcon().cacheKey() ? QStringLiteral("green")
           : key == setupkit::redMarkIcon().cacheKey() ? QStringLiteral("red")
                                                       : QStringLiteral("other");
  }
  static QString peer(const char *name) { return mdrtest::peerEnv(name); }

  void openDialog(int emailMethod = 1, int faxMethod = 0) {
    gEmailMethod = emailMethod;
    gFaxMethod = faxMethod;
    d_ = std::make_unique<frmSetupScheduledReports>();
    boxes_.clear();
    // After the shop's own presenter, which only counts the boxes.
    modMsgBox::setPresenter([this](const QString &prompt, int style, const QString &) {
      boxes_ << prompt;
      return modMsgBox::defaultButtonForStyle(style);
    });
  }

private slots:
  void init() {
    QVERIFY(reporttest::open(shop_, outFolder_, dfAccess));
    reportCatalogue(shop_.folder);
    auto provider = std::make_shared<printers::FakePrinterProvider>();
    // An office printer and a fax printer (its port says so).
    printers::FakePrinterProvider::Printer printer;
    printer.listing = {QStringLiteral("Office Laser"), QString(), QStringLiteral("ipp://a")};
    provider->add(printer);
    printer.listing = {QStringLiteral("Line 2"), QString(), QStringLiteral("FAX:")};
    provider->add(printer);
    printers::setPrinterProvider(provider);
  }
  void cleanup() {
    d_.reset();
    shop_.close();
    gEmailMethod = gFaxMethod = 0;
  }
  void cleanupTestCase() { modMsgBox::setPresenter({}); }

  // The list's two-second refresh that fails says so once and stops,
  // instead of raising out of the event loop at every tick.
  void failingRefreshStopsTheTimer() {
    openDialog();
    QTimer *timer = &d_->timBrowse();
    QVERIFY(timer->isActive());
    // The queue table goes away under the open list (as a lost connection
    // would fail its query).
    QSqlQuery raw(gShopConnection.database());
    QVERIFY(raw.exec(
        QStringLiteral("ALTER TABLE VavarazoRozezuvQueue RENAME TO VavarazoRozezuvQueueAway")));
    QTRY_VERIFY_WITH_TIMEOUT(!timer->isActive(), 10000);
    QVERIFY(raw.exec(
        QStringLiteral("ALTER TABLE VavarazoRozezuvQueueAway RENAME TO VavarazoRozezuvQueue")));
    QCOMPARE(boxes_.size(), 1);
    QTest::qWait(2500);
    QCOMPARE(boxes_.size(), 1);
  }

  void reportChoiceOffersItsPages() {
    openDialog();
    // The Custom button only informs, with the maker's support address.
    w<QPushButton>("cmdCustom")->click();
    QCOMPARE(boxes_.size(), 1);
    QCOMPARE(boxes_.first().split(QStringLiteral("\r\n")).at(12),
             QStringLiteral("e-mail your requirements to ") + makeraddresses::SupportEmail() +
                 QLatin1Char('.'));
    boxes_.clear();
    QVERIFY(d_->FillReportList());
    auto *list = w<QListWidget>("lstReportList");
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->item(0)->text(), QStringLiteral("Aged Invoices"));
    // Only filter parameters: the scripts page with that sub-page alone
    // among the first four, the Scripts button to open it.
    choose(0);
    QCOMPARE(w<QLineEdit>("txtReportName")->text(), QStringLiteral("Aged Invoices"));
    QCOMPARE(w<QLineEdit>("txtReportDesc")->text(), QStringLiteral("Aged Invoices"));
    QCOMPARE(w<QLabel>("lblReportListDesc")->text(), QStringLiteral("Open invoices by age"));
    QCOMPARE(w<QLabel>("lblReportTitle")->text(), QStringLiteral("Aged Invoices"));
    for (int page : {pgTrigger, pgDestination, pgStandardOptions, pgCustomOptions, pgError}) {
      QVERIFY(tabs()->isTabVisible(page));
    }
    QVERIFY(!tabs()->isTabVisible(pgBrowse));
    QVERIFY(!tabs()->isTabEnabled(pgCustomOptions));
    QVERIFY(tabs()->isTabEnabled(pgScripts) && !tabs()->isTabVisible(pgScripts));
    auto *scripts = w<QTabWidget>("tabScripts");
    QCOMPARE(scripts->currentIndex(), 3);
    for (int i = 0; i < 5; ++i) {
      QCOMPARE(scripts->isTabVisible(i), i >= 3);
    }
    QCOMPARE(d_->settings().scripts.misc, QStringLiteral("Logo=True\r\nMultilingual=True"));
    QCOMPARE(w<QPlainTextEdit>("txtScriptMisc")->blockCount(), 2);
    auto *cmdScripts = w<QPushButton>("cmdViewCustomScripts");
    QVERIFY(cmdScripts->isEnabled());
    QVERIFY(d_->isDirty());
    cmdScripts->click();
    QVERIFY(tabs()->isTabVisible(pgScripts));
    QCOMPARE(tabs()->currentIndex(), int(pgScripts));
    QVERIFY(!cmdScripts->isEnabled());

    // Custom options and 3 copies: the options page built, the button back.
    QCOMPARE(d_->settings().destinations.printerCopies, 1);
    choose(2);
    QCOMPARE(w<QLineEdit>("txtReportName")->text(), QStringLiteral("Statement"));
    QCOMPARE(w<QSpinBox>("numPrinterCopies")->value(), 3);
    QVERIFY(tabs()->isTabEnabled(pgCustomOptions));
    QVERIFY(!cmdScripts->isEnabled()); // the scripts page is shown already
    const ScheduledReportSettings s = d_->settings();
    QCOMPARE(s.rptExternalKey, 11);
    QCOMPARE(s.rptName, QStringLiteral("Statement"));
    QCOMPARE(s.reportFileNameRPT, QStringLiteral("RptStatement"));
    QCOMPARE(s.scripts.filterParameters, QStringLiteral("{?Cust}")); // the embedded variant

    // Nothing but a file name: no scripts page, no custom options.
    choose(1);
    QVERIFY(!tabs()->isTabEnabled(pgScripts));
    QVERIFY(!tabs()->isTabEnabled(pgCustomOptions));
    QCOMPARE(w<QSpinBox>("numPrinterCopies")->value(), 3); // 0 copies keep the value
    QVERIFY(boxes_.isEmpty());
  }

  // A definition that cannot be read is reported; the dialog keeps the
  // earlier choice, its entry and its description.
  void unreadableDefinitionKeepsTheChoice() {
    openDialog();
    QVERIFY(d_->FillReportList());
    choose(0);
    QVERIFY(QFile::remove(ReportCataloguePath()));
    choose(2);
    QCOMPARE(boxes_.size(), 1);
    QVERIFY(boxes_.first().startsWith(
        QStringLiteral("The report definition catalogue could not be read:")));
    QCOMPARE(w<QListWidget>("lstReportList")->currentRow(), 0);
    QCOMPARE(w<QLineEdit>("txtReportDesc")->text(), QStringLiteral("Aged Invoices"));
    QCOMPARE(d_->settings().rptExternalKey, 12);
    // Without a catalogue the list cannot be filled: reported, list kept.
    QVERIFY(!d_->FillReportList());
    QCOMPARE(w<QListWidget>("lstReportList")->count(), 3);
  }

  // Closing the window over an open edit with changes asks first; No keeps
  // the edit, Yes gives the queue row its status back and the lock up.
  void closingAnOpenEditAsksAndPutsTheRowBack() {
    run(QStringLiteral("DELETE FROM VavarazoRozezuvQueue WHERE IUQType=6"));
    run(QStringLiteral("INSERT INTO VavarazoRozezuvQueue (IUQID,IUQType,IUQProcessKey,IUQDesc,"
                       "IUQLogLevel,IUQStatus) VALUES (41,6,41,'Morning summary',1,5)"));
    openDialog();
    auto status = [] {
      return scalar(QStringLiteral("SELECT IUQStatus FROM VavarazoRozezuvQueue WHERE IUQID=41"));
    };
    auto locks = [] {
      return scalar(QStringLiteral("SELECT COUNT(*) FROM RecordLocks WHERE LockModule='IR'"));
    };
    QVERIFY(d_->selectReport(kKey));
    d_->cmdEdit_Click();
    QVERIFY(d_->isEditing());
    QCOMPARE(tabs()->currentIndex(), int(pgReportName));
    QVERIFY(!tabs()->isTabVisible(pgBrowse));
    QVERIFY(!w<QWidget>("fraReportList")->isVisibleTo(d_.get()));
    QCOMPARE(w<QLineEdit>("txtReportFileName")->text(), QStringLiteral("Open-{###}"));
    QCOMPARE(w<QSpinBox>("numNextFileNumber")->text(), QStringLiteral("007"));
    QCOMPARE(status(), QStringLiteral("3"));
    QCOMPARE(locks(), QStringLiteral("1"));
    QVERIFY(!d_->timBrowse().isActive());
    w<QLineEdit>("txtReportDesc")->setFocus();
    QTest::keyClicks(w<QLineEdit>("txtReportDesc"), QStringLiteral(" x"));
    QVERIFY(d_->isDirty());
    d_->close(); // No, the default answer
    QCOMPARE(boxes_.last(), QStringLiteral("Do you want to discard all changes to this Report?"));
    QVERIFY(d_->isEditing());
    QCOMPARE(status(), QStringLiteral("3"));
    modMsgBox::setPresenter([this](const QString &prompt, int, const QString &) {
      boxes_ << prompt;
      return int(modMsgBox::IDYES);
    });
    d_->close();
    QVERIFY(!d_->isEditing());
    QCOMPARE(status(), QStringLiteral("5"));
    QCOMPARE(locks(), QStringLiteral("0"));
    QCOMPARE(scalar(QStringLiteral("SELECT RptDesc FROM ScheduledReports WHERE RptKey=41")),
             QStringLiteral("Morning summary"));
  }

  // The printer alone chosen anew marks the edit changed: Save is offered,
  // closing asks before the choice is dropped, and Save keeps it.
  void printerAloneMarksTheEditChanged() {
    run(QStringLiteral("DELETE FROM VavarazoRozezuvQueue WHERE IUQType=6"));
    run(QStringLiteral("INSERT INTO VavarazoRozezuvQueue (IUQID,IUQType,IUQProcessKey,IUQDesc,"
                       "IUQLogLevel,IUQStatus) VALUES (41,6,41,'Morning summary',1,5)"));
    option(QStringLiteral("DestinationPrinterWhen"), QStringLiteral("1"));
    option(QStringLiteral("DestinationPrinter"), QStringLiteral("Windows Default Printer"));
    openDialog();
    d_->show();
    QVERIFY(QTest::qWaitForWindowExposed(d_.get()));
    QVERIFY(d_->selectReport(kKey));
    d_->cmdEdit_Click();
    QVERIFY(d_->isEditing());
    auto *save = w<QPushButton>("cmdSave");
    QVERIFY(!save->isEnabled());
    tabs()->setCurrentIndex(pgDestination);
    destinations()->setCurrentIndex(dpPrinter);
    auto *printer = w<QComboBox>("cmbPrinter");
    QVERIFY2(printer->isVisible() && printer->isEnabled(),
             qPrintable(QStringLiteral("visible %1 enabled %2 page %3/%4 when %5")
                            .arg(printer->isVisible())
                            .arg(printer->isEnabled())
                            .arg(tabs()->currentIndex())
                            .arg(destinations()->currentIndex())
                            .arg(w<QComboBox>("cmbPrinterWhen")->currentIndex())));
    QCOMPARE(printer->currentText(), QStringLiteral("Windows Default Printer"));
    printer->setFocus();
    QTest::keyClick(printer, Qt::Key_Down);
    QCOMPARE(printer->currentText(), QStringLiteral("Office Laser"));
    QVERIFY(d_->isDirty());
    QVERIFY(save->isEnabled());
    d_->close(); // No, the default answer
    QCOMPARE(boxes_.last(), QStringLiteral("Do you want to discard all changes to this Report?"));
    QVERIFY(d_->isEditing());
    save->click();
    QVERIFY2(!d_->isEditing(), qPrintable(boxes_.join(QLatin1Char('\n'))));
    QCOMPARE(scalar(QStringLiteral("SELECT RptValue FROM ReportOptions WHERE RptKey=41 AND "
                                   "RptProperty='DestinationPrinter'")),
             QStringLiteral("Office Laser"));
  }

  // The running number shows as many digits as the name's counter
  // pattern, zero-padded: {####} with 21 reads 0021.
  void counterShowsItsDigits_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("shown");
    QTest::newRow("four") << "Summary {####}" << 21 << "0021";
    QTest::newRow("three cuts") << "Summary {###}" << 1234 << "234";
    QTest::newRow("two") << "Summary {##}" << 5 << "05";
    QTest::newRow("six") << "Summary {######}" << 21 << "000021";
    QTest::newRow("no pattern") << "Summary" << 21 << "000021";
  }
  void counterShowsItsDigits() {
    QFETCH(QString, name);
    QFETCH(int, number);
    QFETCH(QString, shown);
    openDialog();
    ScheduledReportSettings s = d_->settings();
    s.destinations.disk = true;
    s.file.fileName = name;
    s.file.nextFileNumber = number;
    d_->setSettings(s);
    auto *counter = w<QSpinBox>("numNextFileNumber");
    QCOMPARE(counter->text(), shown);
    // Typed into the box: the pattern changes the digits at once.
    auto *box = w<QLineEdit>("txtReportFileName");
    box->setText(QStringLiteral("x"));
    emit box->textEdited(box->text());
    QTest::keyClicks(box, QStringLiteral("{####}"));
    QCOMPARE(counter->text(), QString::number(counter->value()).rightJustified(4, '0'));
  }

  void destinationTabsAndTheirMarks() {
    openDialog(1, 0);
    QCOMPARE(w<QComboBox>("cmbPrinter")->count(), 2); // the fax printer is not offered
    QCOMPARE(w<QComboBox>("cmbPrinter")->itemText(1), QStringLiteral("Office Laser"));
    QTabWidget *t = destinations();
    QVERIFY(t->isTabEnabled(dpPrinter) && t->isTabEnabled(dpEmail) && !t->isTabEnabled(dpFax));
    // Everything off: red marks behind two spaces; the disabled fax tab has
    // neither.
    QCOMPARE(mark(dpPrinter), QStringLiteral("red"));
    QCOMPARE(t->tabText(dpEmail), QStringLiteral("  &E-mail"));
    QCOMPARE(mark(dpFax), QStringLiteral("none"));
    QCOMPARE(t->tabText(dpFax), QStringLiteral("Fa&x"));
    QVERIFY(!tabs()->isTabEnabled(pgStandardOptions));

    w<QLineEdit>("txtEmailTo")->setText(QStringLiteral("a@example.com"));
    pick("cmbEmailWhen", 2);
    QCOMPARE(mark(dpEmail), QStringLiteral("green"));
    QVERIFY(w<QLineEdit>("txtEmailTo")->isEnabled());
    QVERIFY(!w<QComboBox>("cmbEmailToSpecial")->isEnabled()); // only "None" offered
    QVERIFY(tabs()->isTabEnabled(pgStandardOptions));
    auto *exists = w<QComboBox>("cmbFileExistsAction");
    QCOMPARE(exists->currentText(), QStringLiteral("Not Applicable"));
    QVERIFY(!exists->isEnabled());
    w<QCheckBox>("chkSaveDisk")->click();
    QCOMPARE(mark(dpDisk), QStringLiteral("green"));
    QVERIFY(w<QLineEdit>("txtDiskFolder")->isEnabled());
    QCOMPARE(exists->currentText(), QStringLiteral("Abort Export"));
    QVERIFY(exists->isEnabled());

    pick("cmbEmailWhen", 0);
    w<QCheckBox>("chkSaveDisk")->click();
    QCOMPARE(mark(dpEmail), QStringLiteral("red"));
    QVERIFY(!w<QLineEdit>("txtEmailTo")->isEnabled());
    QCOMPARE(w<QLineEdit>("txtEmailTo")->text(), QStringLiteral("a@example.com"));
    QVERIFY(!w<QLineEdit>("txtDiskFolder")->isEnabled());
    QVERIFY(!tabs()->isTabEnabled(pgStandardOptions));
    for (int i = 0; i < 5; ++i) {
      d_->RefreshDestinationPage(-1);
    }
    QCOMPARE(t->tabText(dpEmail), QStringLiteral("  &E-mail"));

    // A "When" list with nothing chosen counts as on.
    ScheduledReportSettings s = d_->settings();
    s.destinations.printerWhen = -1;
    d_->setSettings(s);
    QCOMPARE(mark(dpPrinter), QStringLiteral("green"));
    QVERIFY(w<QComboBox>("cmbPrinter")->isEnabled());
  }

  // No printer besides the default entry: the printer tab is disabled.
  void noPrinterDisablesItsTab() {
    printers::setPrinterProvider(std::make_shared<printers::FakePrinterProvider>());
    openDialog(0, 1);
    QCOMPARE(w<QComboBox>("cmbPrinter")->count(), 1);
    QVERIFY(!destinations()->isTabEnabled(dpPrinter));
    QVERIFY(!destinations()->isTabEnabled(dpEmail));
    QVERIFY(destinations()->isTabEnabled(dpFax));
    QCOMPARE(mark(dpPrinter), QStringLiteral("none"));
    QCOMPARE(mark(dpFax), QStringLiteral("red"));
  }

  // The per-customer entry follows the applied custom options: offered
  // while the script declares the customer word and kept over a refill;
  // a disabled tab's list is not refilled.
  void specialListsFollowTheCustomOptions() {
    openDialog(1, 0);
    QVERIFY(d_->FillReportList());
    choose(2); // declares CUSTOMER
    d_->FillSpecialDestinationLists();
    auto *special = w<QComboBox>("cmbEmailToSpecial");
    QCOMPARE(special->count(), 2);
    QCOMPARE(special->itemData(1).toInt(), 5);
    pick("cmbEmailWhen", 2);
    QVERIFY(special->isEnabled());
    special->setCurrentIndex(1);
    d_->FillSpecialDestinationLists();
    QCOMPARE(special->currentData().toInt(), 5);
    QCOMPARE(w<QComboBox>("cmbFaxToSpecial")->count(), 1); // the fax tab is disabled
  }

  void folderBoxAndButton() {
    openDialog();
    w<QCheckBox>("chkSaveDisk")->click();
    auto *folder = w<QLineEdit>("txtDiskFolder");
    folder->setText(QStringLiteral("  reports/out  "));
    d_->validateDiskFolder();
    QCOMPARE(folder->text(), QDir::current().absoluteFilePath(QStringLiteral("reports/out")));
    folder->setText(QStringLiteral("   "));
    d_->validateDiskFolder();
    QCOMPARE(folder->text(), QString());
    // Without a desktop the browse dialog returns nothing: no change.
    folder->setText(QStringLiteral("/srv/kept"));
    w<QPushButton>("cmdDiskFolder")->click();
    QCOMPARE(folder->text(), QStringLiteral("/srv/kept"));
  }

  void testFtpButtonFollowsTheFields() {
    openDialog();
    auto *test = w<QPushButton>("cmdTestFTP");
    QVERIFY(!test->isEnabled());
    w<QCheckBox>("chkSaveFTP")->click();
    QVERIFY(w<QLineEdit>("txtFTPServer")->isEnabled());
    QTest::keyClicks(w<QLineEdit>("txtFTPServer"), QStringLiteral("ftp.example.com"));
    QTest::keyClicks(w<QLineEdit>("txtFTPUserID"), QStringLiteral("up"));
    QVERIFY(!test->isEnabled());
    QTest::keyClicks(w<QLineEdit>("txtFTPPassword"), QStringLiteral(" "));
    QVERIFY(!test->isEnabled());
    QTest::keyClicks(w<QLineEdit>("txtFTPPassword"), QStringLiteral("x"));
    QVERIFY(test->isEnabled());
    w<QCheckBox>("chkSaveFTP")->click();
    QVERIFY(!test->isEnabled());
  }

  void testFtpAgainstThePeer_data() {
    QTest::addColumn<QString>("password"); // "stored": behind the 30 asterisks
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("begins");
    QTest::newRow("typed password")
        << QString() << QString() << "The FTP connection PASSED testing.";
    QTest::newRow("stored password") << "stored"
                                     << "pages\\in"
                                     << "The FTP connection PASSED testing.";
    QTest::newRow("wrong password")
        << "wrong" << QString()
        << "The FTP connection FAILED testing due to the following error:\r\n";
    QTest::newRow("missing folder") << QString() << "no/such"
                                    << "The FTP connection PASSED testing,\r\nbut the folder "
                                       "'no/such/' was NOT found on the server.";
  }
  void testFtpAgainstThePeer() {
    if (peer("MDR_PEER_FTP_PORT").isEmpty()) {
      QSKIP("FTP test peer not running (start scripts/peers-start)");
    }
    QFETCH(QString, password);
    QFETCH(QString, folder);
    QFETCH(QString, begins);
    QDir(peer("MDR_PEER_FTP_ROOT")).mkpath(QStringLiteral("pages/in"));
    const QString savedData = gDataFolder;
    gDataFolder = QDir(shop_.folder).filePath(QStringLiteral("data/"));
    QDir().mkpath(gDataFolder + QStringLiteral("Web"));
    openDialog();
    ScheduledReportSettings s = d_->settings();
    ReportDestinations &dest = s.destinations;
    dest.ftp = true;
    dest.ftpServer = QStringLiteral("127.0.0.1:") + peer("MDR_PEER_FTP_PORT");
    dest.ftpUserId = peer("MDR_PEER_FTP_USER");
    dest.ftpPasswordText = peer("MDR_PEER_FTP_PASSWORD");
    if (password == QLatin1String("stored")) {
      dest.ftpPasswordText = setupkit::passwordPlaceholder();
      dest.ftpPasswordTag = gEncryptionLegacy().EncryptPassword(peer("MDR_PEER_FTP_PASSWORD"));
    } else if (!password.isEmpty()) {
      dest.ftpPasswordText = password;
    }
    dest.ftpFolder = folder;
    d_->setSettings(s);
    auto *test = w<QPushButton>("cmdTestFTP");
    QVERIFY(test->isEnabled());
    test->click();
    gDataFolder = savedData;
    QCOMPARE(boxes_.size(), 1);
    QVERIFY2(boxes_.first().startsWith(begins), qPrintable(boxes_.first()));
    QVERIFY(tabs()->isEnabled() && w<QFrame>("fraButtons")->isEnabled());
    QVERIFY(!QFile::exists(QDir(shop_.folder).filePath(QStringLiteral("data/Web/test.txt"))));
    QVERIFY(!QFile::exists(peer("MDR_PEER_FTP_ROOT") + QStringLiteral("/test.txt")));
  }

  void testPop3AgainstThePeer_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("begins");
    QTest::newRow("stored password") << "stored"
                                     << "The POP3 server settings PASSED testing.\r\n\r\n";
    QTest::newRow("wrong password") << "wrong"
                                    << "The POP3 server settings FAILED testing.\r\n\r\nBad user "
                                       "name or password";
  }
  void testPop3AgainstThePeer() {
    if (peer("MDR_PEER_POP3_USER4").isEmpty()) {
      QSKIP("POP3 test peer not running (start scripts/peers-start)");
    }
    QFETCH(QString, password);
    QFETCH(QString, begins);
    openDialog();
    ScheduledReportSettings s = d_->settings();
    setupkit::Pop3TriggerSettings &p = s.schedule.pop3;
    s.schedule.triggerKind = 2;
    p.server = QStringLiteral("127.0.0.1");
    p.port = peer("MDR_PEER_POP3_PORT").toInt();
    p.userId = peer("MDR_PEER_POP3_USER4");
    if (password == QLatin1String("stored")) {
      p.passwordText = setupkit::passwordPlaceholder();
      p.passwordTag = gEncryptionLegacy().EncryptPassword(peer("MDR_PEER_POP3_PASSWORD4"));
    } else {
      p.passwordText = password;
    }
    d_->setSettings(s);
    auto *test = w<QPushButton>("cmdTestPOP3");
    QVERIFY(test->isEnabled());
    test->click();
    QCOMPARE(boxes_.size(), 1);
    QVERIFY2(boxes_.first().startsWith(begins), qPrintable(boxes_.first()));
    QVERIFY(tabs()->isEnabled() && w<QFrame>("fraButtons")->isEnabled());
  }
};

MDR_TEST(tst_ScheduledReportPages)
#include "tst_ScheduledReportPages.moc"
