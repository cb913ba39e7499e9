/*
 * Operates the import setup dialog from the main window's menu, the way a user would, and checks
 * both the widgets and the rows that Save leaves. One main window and one demo shop serve the
 * whole class, so an import stored by one test is still there for the next. The dialog is modal:
 * the steps run inside its event loop, from a timer or through demoshop::drive, and must close it
 * before the menu call returns. Message boxes are answered by a presenter that collects their
 * texts, and the file chooser is replaced by a function, so nothing waits for a person.
 */
#include "DemoShop.h"
#include "app/mod35Scheduler.h"
#include "database/ShopGlobals.h"
#include "imports/mod35ScheduledImports.h"
#include "importsetup/frmSetupScheduledImports.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QtTest>

// The dialog opened from the Setup menu on the demo shop: a new customer
// import set up from a sample comma file and saved; the import run then
// takes a file of that shape from the chosen folder.
class tst_frmSetupScheduledImports : public QObject {
  Q_OBJECT
  std::unique_ptr<frmMain> window_;
  // Texts of the message boxes shown so far. Tests that expect no message check that it is empty,
  // and those that count messages clear it first.
  QStringList boxes_;

  // Creates the folder if needed and replaces an existing file. The file is opened without text
  // mode, so the \r\n in the test data reaches the disk unchanged.
  static void write(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  static int count(const QString &sql) {
    return rt::CLng(gShopConnection.OpenReadOnly(sql).value(0));
  }

private slots:
  // The collector is installed before the shop is opened, so a message during opening is caught
  // too and does not block the run.
  void initTestCase() {
    demoshop::collectBoxes(&boxes_);
    QString why;
    QVERIFY2(demoshop::open(&window_, &why), qPrintable(why));
  }
  void cleanupTestCase() {
    // The chooser is static and outlives the dialogs. It is emptied because the function installed
    // by a test may refer to that test's local variables.
    frmSetupScheduledImports::sampleChooser() = {};
    demoshop::close(window_);
  }

  void setsUpACustomerImportFromASample() {
    const QString sample = demoshop::folder() + QStringLiteral("/samples/newcustomers.csv");
    const QString drop = demoshop::folder() + QStringLiteral("/import-new");
    // One heading is quoted and two are not; all three must be matched by their bare text.
    write(sample, "Customer No,\"Name\",City\r\n1,Sample,Nowhere\r\n");
    QDir().mkpath(drop);
    QString offeredFilter;
    // Stands in for the file dialog and notes the title and filter it was given. It captures local
    // variables by reference, so it may be called only while this test runs; a later test that
    // opens a sample installs its own.
    frmSetupScheduledImports::sampleChooser() = [&](QWidget *, const QString &title,
                                                    const QString &filter, int, const QString &) {
      offeredFilter = title + '|' + filter;
      return sample;
    };
    // A failing QVERIFY inside the lambda returns from the lambda alone. Being set as the last
    // step, this flag tells the test that all the steps were reached.
    bool driven = false;
    // Has to be queued before the menu is clicked: the click does not return until the dialog is
    // closed, and the timer fires in the dialog's own event loop.
    QTimer::singleShot(0, [&] {
      auto *dialog = qobject_cast<frmSetupScheduledImports *>(QApplication::activeModalWidget());
      QVERIFY(dialog);
      auto *tabs = dialog->findChild<QTabWidget *>(QStringLiteral("tabImports"));
      auto *save = dialog->findChild<QPushButton *>(QStringLiteral("cmdSave"));
      // New starts editing before an import kind is known. Until one is chosen there is nothing to
      // save and the trigger page stays hidden.
      dialog->cmdNew_Click();
      QVERIFY(dialog->isEditing());
      QVERIFY(!save->isEnabled());
      QVERIFY(!tabs->isTabVisible(frmSetupScheduledImports::pgTrigger));
      QCOMPARE(dialog->findChild<QListWidget *>(QStringLiteral("lstImportList"))->count(), 27);

      // Choosing the kind opens the pages that apply to it: for kind 8 the field page is shown,
      // while the custom page stays disabled.
      dialog->chooseKind(8);
      QVERIFY(tabs->isTabVisible(frmSetupScheduledImports::pgFields));
      QVERIFY(!tabs->isTabEnabled(frmSetupScheduledImports::pgCustom));
      QVERIFY(save->isEnabled());
      dialog->findChild<QLineEdit *>(QStringLiteral("txtImportDesc"))
          ->setText(QStringLiteral("New Customers From Files"));

      tabs->setCurrentIndex(frmSetupScheduledImports::pgDataSource);
      dialog->findChild<QLineEdit *>(QStringLiteral("txtDiskFolder"))->setText(drop);
      tabs->setCurrentIndex(frmSetupScheduledImports::pgOptions);
      dialog->cmdOpenSample_Click();
      QVERIFY(offeredFilter.startsWith("Open Sample Import File|Comma-Delimited Text Files"));
      // The file name to look for is taken from the sample without folder and extension,
      // newcustomers.csv giving "newcustomers". The file dropped for the run further down carries
      // the same name.
      QCOMPARE(dialog->options().fileName, QString("newcustomers"));
      // The number in the box name is the row of the target field, not the column in the file:
      // City is the third column of the sample but belongs to row 8.
      auto *customerNo = dialog->findChild<QComboBox *>(QStringLiteral("cmbImportField_1"));
      auto *name = dialog->findChild<QComboBox *>(QStringLiteral("cmbImportField_2"));
      auto *city = dialog->findChild<QComboBox *>(QStringLiteral("cmbImportField_8"));
      QVERIFY(customerNo && name && city);
      QCOMPARE(customerNo->currentText(), QString("Customer No"));
      QCOMPARE(name->currentText(), QString("Name"));
      QCOMPARE(city->currentText(), QString("City"));

      // Looking at other pages and file types keeps the matching.
      auto *sources = dialog->findChild<QTabWidget *>(QStringLiteral("tabDataSource"));
      sources->setCurrentIndex(1);
      sources->setCurrentIndex(0);
      auto *type = dialog->findChild<QComboBox *>(QStringLiteral("cmbFileType"));
      // The types are found by their stored value and not by position, so the order of the list
      // may change. The test goes to 13 and back to 0.
      type->setCurrentIndex(type->findData(13));
      type->setCurrentIndex(type->findData(0));
      // One check reads the box and the other the options behind it, since either could lose the
      // matching without the other.
      QCOMPARE(name->currentText(), QString("Name"));
      QCOMPARE(dialog->options().matching.row(8).source, QString("City"));

      dialog->cmdSave_Click();
      QVERIFY(!dialog->isEditing());
      // Save ends the editing but leaves the dialog open on its list, so it has to be closed for
      // the menu call below to return.
      dialog->close();
      driven = true;
    });
    // The Setup menu's handler runs first, as when a user opens the menu, and the entry must be
    // enabled after it.
    window_->mnuSetup_Click();
    QVERIFY(window_->findChild<QAction *>(QStringLiteral("mnuSetupScheduledImports"))->isEnabled());
    window_->mnuSetupScheduledImports_Click();
    QVERIFY(driven);
    // A warning shown on the way would be in this list, and its text becomes the failure message.
    QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.join('\n')));

    // The key was assigned during Save, so the import is found by the description typed above.
    ado::Recordset rs = gShopConnection.OpenReadOnly(
        "SELECT ImpKey,ImpName,ImpImportProcessID FROM ScheduledImports WHERE "
        "ImpDesc='New Customers From Files'");
    QVERIFY(!rs.Eof());
    const int key = rt::CLng(rs.value(0));
    QCOMPARE(rt::TextOf(rs.value(1)), QString("Customers"));
    QCOMPARE(rt::CLng(rs.value(2)), 8);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM VavarazoRozezuvQueue WHERE IUQType=7 AND "
                                  "IUQProcessKey=%1 AND IUQStatus=4")
                       .arg(key)),
             1);
    QCOMPARE(count("SELECT COUNT(*) FROM RecordLocks WHERE LockModule='II'"), 0);
    // The matching is stored as one option per target field, holding the heading from the file.
    QCOMPARE(rt::TextOf(mod35Scheduler::GetImportOption(key, "FieldMatchNameCustomerNumber", "")),
             QString("Customer No"));

    // Opened again: switching the trigger and data-source pages on the way
    // keeps the stored matching, and Save gives the row its status back.
    driven = demoshop::drive<frmSetupScheduledImports>(
        *window_, &frmMain::mnuSetupScheduledImports_Click, [&](frmSetupScheduledImports *dialog) {
          dialog->selectImport(key);
          dialog->cmdEdit_Click();
          QVERIFY(dialog->isEditing());
          // While the dialog edits the import, its queue row stands at 3; after Save it must be
          // back at 4.
          QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM VavarazoRozezuvQueue WHERE "
                                        "IUQProcessKey=%1 AND IUQType=7 AND IUQStatus=3")
                             .arg(key)),
                   1);
          // No sample is opened this time, so the matching shown here can come only from the
          // stored options.
          QCOMPARE(
              dialog->findChild<QComboBox *>(QStringLiteral("cmbImportField_2"))->currentText(),
              QString("Name"));
          auto *tabs = dialog->findChild<QTabWidget *>(QStringLiteral("tabImports"));
          tabs->setCurrentIndex(frmSetupScheduledImports::pgTrigger);
          auto *trigger = dialog->findChild<QTabWidget *>(QStringLiteral("tabTrigger"));
          // The trigger page decides which data sources are allowed: with trigger page 2 the third
          // source can be chosen, with page 1 it cannot.
          trigger->setCurrentIndex(2);
          auto *sources = dialog->findChild<QTabWidget *>(QStringLiteral("tabDataSource"));
          QVERIFY(sources->isTabEnabled(2));
          sources->setCurrentIndex(2);
          // The source that is open at this moment becomes disabled, so the dialog must move to
          // source 0 and not stay on a page that no longer applies.
          trigger->setCurrentIndex(1);
          QVERIFY(!sources->isTabEnabled(2));
          QCOMPARE(sources->currentIndex(), 0);
          QCOMPARE(dialog->options().matching.row(1).source, QString("Customer No"));
          dialog->cmdSave_Click();
          QVERIFY(!dialog->isEditing());
          dialog->close();
        });
    QVERIFY(driven);
    QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.join('\n')));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM VavarazoRozezuvQueue WHERE IUQType=7 AND "
                                  "IUQProcessKey=%1 AND IUQStatus=4")
                       .arg(key)),
             1);
    QCOMPARE(rt::TextOf(mod35Scheduler::GetImportOption(key, "FieldMatchNameCity", "")),
             QString("City"));
    QCOMPARE(count("SELECT COUNT(*) FROM RecordLocks WHERE LockModule='II'"), 0);

    // A file of the sample's shape in the chosen folder.
    write(drop + QStringLiteral("/newcustomers.csv"),
          "Customer No,Name,City\r\n2001,Nina Park,Ogdenville\r\n2002,\"Ode, Sam\",Haverbrook\r\n");
    // Runs the import directly by its key, without waiting for its next scheduled time.
    QVERIFY(mod35ScheduledImports::ProcessScheduledImport(key));
    QCOMPARE(count("SELECT COUNT(*) FROM Customers WHERE CustNo=2001 AND CustName='Nina Park' AND "
                   "CustCity='Ogdenville'"),
             1);
    QCOMPARE(count("SELECT COUNT(*) FROM Customers WHERE CustNo=2002 AND CustName='Ode, Sam'"), 1);
    // The file must be gone from the folder after a successful run, so the next run does not find
    // it again.
    QVERIFY(!QFile::exists(drop + QStringLiteral("/newcustomers.csv")));
  }

  // A folder box left keeps an absolute path of either form as it is; a
  // relative one is taken below the current folder.
  void folderBoxesKeepAbsolutePaths_data() {
    // "box" is the object name of the edit field, "typed" the text entered and "kept" what it must
    // show after being left.
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    // Away from Windows, Qt takes a path with a drive letter for a relative one. Without a check
    // of its own the dialog would put the current folder in front of D:\in.
    QTest::newRow("drive letter") << "txtDiskFolder" << "D:\\in" << "D:\\in";
    // The outer blanks go, but the slashes and the one at the end stay as typed.
    QTest::newRow("drive letter with slashes") << "txtDiskFolder" << " D:/in/ " << "D:/in/";
    QTest::newRow("absolute") << "txtDiskFolder" << "/srv/in" << "/srv/in";
    // With /work as the current folder, "in" becomes /work/in.
    QTest::newRow("relative") << "txtDiskFolder" << "in" << QDir::current().filePath("in");
    QTest::newRow("archive, drive letter") << "txtArchiveFolder" << "E:\\done\\" << "E:\\done\\";
  }
  void folderBoxesKeepAbsolutePaths() {
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QString shown;
    bool driven = demoshop::drive<frmSetupScheduledImports>(
        *window_, &frmMain::mnuSetupScheduledImports_Click, [&](frmSetupScheduledImports *dialog) {
          dialog->cmdNew_Click();
          dialog->chooseKind(8);
          auto *edit = dialog->findChild<QLineEdit *>(box);
          QVERIFY(edit);
          edit->setText(typed);
          // setText does not emit editingFinished, which is sent when a user leaves the box or
          // presses Enter, so the test sends it itself.
          emit edit->editingFinished();
          shown = edit->text();
          // Closing with unsaved changes asks a question, and the collector's default answer would
          // keep the dialog open. Yes is given for this one close, then the collector is put back
          // for the tests that follow.
          modMsgBox::setPresenter([](const QString &, int, const QString &) {
            return int(modMsgBox::IDYES);
          });
          dialog->close();
          demoshop::collectBoxes(&boxes_);
        });
    QVERIFY(driven);
    // Compared after the dialog has closed, so a mismatch cannot leave it open and the menu call
    // waiting.
    QCOMPARE(shown, kept);
  }

  // Delete with no import selected asks nothing and deletes nothing.
  void deleteWithoutSelectionAsksNothing() {
    // Cleared so that messages from earlier tests are not taken for a question asked here.
    boxes_.clear();
    const int imports = count("SELECT COUNT(*) FROM ScheduledImports");
    bool driven = demoshop::drive<frmSetupScheduledImports>(
        *window_, &frmMain::mnuSetupScheduledImports_Click, [&](frmSetupScheduledImports *dialog) {
          auto *grid = dialog->findChild<QTableView *>(QStringLiteral("dbgBrowse"));
          QVERIFY(grid);
          // An invalid index takes away the grid's current row, which leaves Delete without an
          // import to act on.
          grid->setCurrentIndex(QModelIndex());
          dialog->cmdDelete_Click();
          dialog->close();
        });
    QVERIFY(driven);
    QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.join('\n')));
    QCOMPARE(count("SELECT COUNT(*) FROM ScheduledImports"), imports);
  }

  // A sample that cannot be read is refused with the reason; the import
  // being set up keeps what it had.
  void anUnreadableSampleChangesNothing() {
    // No test writes missing.csv, so the chooser returns a path that cannot be opened.
    frmSetupScheduledImports::sampleChooser() = [](QWidget *, const QString &, const QString &, int,
                                                   const QString &) {
      return demoshop::folder() + QStringLiteral("/samples/missing.csv");
    };
    boxes_.clear();
    bool driven = demoshop::drive<frmSetupScheduledImports>(
        *window_, &frmMain::mnuSetupScheduledImports_Click, [&](frmSetupScheduledImports *dialog) {
          dialog->cmdNew_Click();
          dialog->chooseKind(21);
          // Remembered after the kind was chosen, because the comparison is with that kind's own
          // settings and not with an empty import.
          const QString before = dialog->options().fileExtension;
          dialog->cmdOpenSample_Click();
          QCOMPARE(dialog->options().fileExtension, before);
          QCOMPARE(dialog->options().sampleFieldList, QString());
          dialog->cmdCancel_Click(); // changed: asks, and the default answer is No
          QVERIFY(dialog->isEditing());
          // Closing asks once more; Yes closes, and nothing was stored.
          modMsgBox::setPresenter([this](const QString &prompt, int, const QString &) {
            boxes_ << prompt;
            return modMsgBox::IDYES;
          });
          dialog->close();
        });
    QVERIFY(driven);
    // In order: the refused sample, the question from Cancel, the question from closing. The last
    // two have different wording, which shows that each went its own way.
    QCOMPARE(boxes_.size(), 3);
    QVERIFY2(boxes_.at(0).startsWith("Unable to open the selected file"), qPrintable(boxes_.at(0)));
    QCOMPARE(boxes_.at(1), QString("Do you want to discard all changes?"));
    QCOMPARE(boxes_.at(2), QString("Do you want to discard the new Import?"));
    QCOMPARE(count("SELECT COUNT(*) FROM ScheduledImports WHERE ImpDesc='Vendors'"), 0);
  }
};

// As the class with Q_OBJECT is declared in this source file, its .moc file must be included after
// it.
MDR_TEST(tst_frmSetupScheduledImports)
#include "tst_frmSetupScheduledImports.moc"
