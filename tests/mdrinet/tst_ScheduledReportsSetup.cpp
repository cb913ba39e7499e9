/*
 * Drives the scheduled report setup dialog through its widgets on the demo shop, then reads the
 * shop database and the written files to see what came of it. One main window, opened in
 * initTestCase, serves the slots, and Qt Test runs them in the order they are declared. That order
 * matters: the report disabled in one slot is enabled and run in the next, and the Low Stock
 * report that a later slot creates is the one the last slot deletes. Message boxes are gathered in
 * boxes_ and answered by a rule that answerYes_ switches.
 */
#include "DemoShop.h"
#include "app/AppGlobals.h"
#include "database/ShopGlobals.h"
#include "database/mod35General.h"
#include "mdrinet/QueueGridModel.h"
#include "reports/frmSetupScheduledReports.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

// The scheduled report setup dialog opened from the Setup menu on the demo
// shop: the demo's report is listed, Disable disables it, and the queue
// runner then leaves it alone; Edit enables it again and it runs; New sets
// up a report that runs; Delete takes one away.
class tst_ScheduledReportsSetup : public QObject {
  Q_OBJECT
  std::unique_ptr<frmMain> window_;
  // Texts of the message boxes shown so far. A slot that checks them clears the list first, so
  // that it sees only its own.
  QStringList boxes_;

  // While true, Yes/No questions are answered Yes; otherwise a box gets its default button. Slots
  // switch it on just around the step that asks and off again, so that a later question is not
  // agreed to by accident.
  bool answerYes_ = false;

  // First column of the first row as text. No row gives an empty string, which is why the callers
  // use isEmpty to see that a row was found.
  static QString scalar(const QString &sql) {
    ado::Recordset rs = gShopConnection.OpenReadOnly(sql);
    return rs.Eof() ? QString() : rt::TextOf(rs.value(0));
  }
  // Status of a queue row as text. The values met here are 2 disabled, 3 open in the setup dialog,
  // 4 paused, 5 waiting, and 10 or more while a requested run is not finished.
  static QString status(const QString &iuqid) {
    return scalar(QStringLiteral("SELECT IUQStatus FROM VavarazoRozezuvQueue WHERE IUQID=") +
                  iuqid);
  }
  // The "IR" record locks held.
  static QString locks() {
    return scalar(QStringLiteral("SELECT COUNT(*) FROM RecordLocks WHERE LockModule='IR'"));
  }
  // The log lines of one queue row in key order. They serve as the failure text when a report file
  // is not found, so that the run's own messages explain why.
  static QString log(const QString &iuqid) {
    QStringList lines;
    ado::Recordset rs = gShopConnection.OpenReadOnly(
        QStringLiteral("SELECT LogMessage FROM VavarazoRozezuvLog WHERE LogIUQID=") + iuqid +
        QStringLiteral(" ORDER BY LogKey"));
    for (; !rs.Eof(); rs.MoveNext()) {
      lines << rt::TextOf(rs.value(0));
    }
    return lines.join('\n');
  }
  // Run Now from the queue row's pop-up menu, which runs the process at once.
  void runNow(int iuqid) {
    // Draws the queue afresh before asking for the row, since a report created a moment ago has to
    // be in the grid's model for rowOfProcess to find it.
    window_->DrawProcessQueue();
    window_->dbgQueue_RightClick(window_->queueModel()->rowOfProcess(iuqid), false);
    auto *run = window_->findChild<QAction *>(QStringLiteral("mnuPopupRunNow"));
    QVERIFY(run && run->isVisible() && run->isEnabled());
    run->trigger();
    // The runner starts its passes a few ticks after the program's start.
    for (int tick = 0; tick < 8 && status(QString::number(iuqid)).toInt() >= 10; ++tick) {
      // Clears the minute of the last run before each tick, so that ticks within the same minute
      // can each start a pass. Eight ticks are enough to get past the first few, in which the
      // runner does nothing.
      window_->queueRunner().ResetLastRunMinute();
      window_->queueRunner().timProcess_Timer();
    }
    // A failure here leaves only runNow. The caller goes on to its own check of the report file,
    // which prints the log.
    QVERIFY(status(QString::number(iuqid)).toInt() < 10);
  }

private slots:
  void initTestCase() {
    // The low four bits of a message box style name its buttons; the icon and the default button
    // sit in higher bits. A question with style 36 gives 36 & 0xF = 4, the value of vbYesNo, and
    // so counts as a Yes/No box whatever its icon.
    demoshop::collectBoxes(&boxes_, [this](int style) {
      return answerYes_ && (style & 0xF) == modMsgBox::vbYesNo
                 ? int(modMsgBox::IDYES)
                 : modMsgBox::defaultButtonForStyle(style);
    });
    QString why;
    QVERIFY2(demoshop::open(&window_, &why), qPrintable(why));
  }
  void cleanupTestCase() { demoshop::close(window_); }

  // The queue row's pop-up menu offers the dialog for a scheduled report's
  // row, as the Setup menu does.
  void popupSetupOfAReportRowOpensTheDialog() {
    // A scheduled report's queue row has type 6 and carries the report's key in IUQProcessKey; key
    // 1 is the demo's own report.
    const int iuqid = scalar(QStringLiteral("SELECT IUQID FROM VavarazoRozezuvQueue WHERE "
                                            "IUQType=6 AND IUQProcessKey=1"))
                          .toInt();
    QVERIFY(iuqid > 0);
    window_->DrawProcessQueue();
    window_->dbgQueue_RightClick(window_->queueModel()->rowOfProcess(iuqid), false);
    auto *setup = window_->findChild<QAction *>(QStringLiteral("mnuPopupSetup"));
    QVERIFY(setup && setup->isVisible() && setup->isEnabled());
    QCOMPARE(setup->text(), QStringLiteral("Setup Scheduled Reports..."));
    bool seen = false;
    // Queued before the trigger because the dialog is modal: trigger does not return until it is
    // closed, so the lambda has to run from the dialog's own event loop. Without the reject the
    // test would hang there.
    QTimer::singleShot(0, this, [&] {
      if (auto *d = qobject_cast<frmSetupScheduledReports *>(QApplication::activeModalWidget())) {
        seen = true;
        d->reject();
      }
    });
    setup->trigger();
    QVERIFY(seen);
  }

  void disablesTheDemoReportAndTheRunnerSkipsIt() {
    const QString iuqid = scalar(QStringLiteral(
        "SELECT IUQID FROM VavarazoRozezuvQueue WHERE IUQType=6 AND IUQProcessKey=1"));
    QVERIFY(!iuqid.isEmpty());
    // Due now, at rest.
    gShopConnection.Execute(QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=5, "
                                           "IUQNextTime=") +
                            mod35General::SQLDateTime(QDateTime::currentDateTime().addSecs(-3600)) +
                            QStringLiteral(" WHERE IUQID=") + iuqid);
    // Kept for the comparison after the runner's pass; an unchanged time shows that the report did
    // not run.
    const QString lastBefore =
        scalar(QStringLiteral("SELECT IUQLastTime FROM VavarazoRozezuvQueue WHERE IUQID=") + iuqid);

    // Runs the menu's opening handler first, as a user's click would, before the item's enabled
    // state is read.
    window_->mnuSetup_Click();
    auto *item = window_->findChild<QAction *>(QStringLiteral("mnuSetupScheduledReports"));
    QVERIFY(item);
    QVERIFY(item->isEnabled());
    bool seen = false;
    QStringList rows;
    QTimer::singleShot(0, this, [&] {
      auto *d = qobject_cast<frmSetupScheduledReports *>(QApplication::activeModalWidget());
      // Without the dialog the lambda leaves seen false, and the check after the trigger fails.
      if (!d) {
        return;
      }
      seen = true;
      auto *grid = d->findChild<QTableWidget *>(QStringLiteral("dbgBrowse"));
      // Taken before the click, so the list holds the state first as found and then as changed:
      // "Daily Repair Summary/Waiting", then "Disabled disable:0 edit:1".
      for (int r = 0; r < grid->rowCount(); ++r) {
        rows << grid->item(r, 0)->text() + QLatin1Char('/') + grid->item(r, 1)->text();
      }
      auto *disable = d->findChild<QPushButton *>(QStringLiteral("cmdDisable"));
      auto *edit = d->findChild<QPushButton *>(QStringLiteral("cmdEdit"));
      if (disable->isEnabled()) {
        disable->click();
      }
      // A disabled report can no longer be disabled but can still be edited, which is the way to
      // enable it again.
      rows << grid->item(0, 1)->text() + QStringLiteral(" disable:") +
                  QString::number(disable->isEnabled()) + QStringLiteral(" edit:") +
                  QString::number(edit->isEnabled());
      d->findChild<QPushButton *>(QStringLiteral("cmdClose"))->click();
    });
    item->trigger();
    QVERIFY(seen);
    QCOMPARE(rows, QStringList({QStringLiteral("Daily Repair Summary/Waiting"),
                                QStringLiteral("Disabled disable:0 edit:1")}));
    QCOMPARE(
        scalar(QStringLiteral("SELECT IUQStatus FROM VavarazoRozezuvQueue WHERE IUQID=") + iuqid),
        QStringLiteral("2"));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM VavarazoRozezuvLog WHERE "
                                   "LogMessage='Disabling Process: Daily Repair Summary'")),
             QStringLiteral("1"));

    // The row was due an hour ago, so only its status of 2 keeps this pass from running it.
    window_->queueRunner().ResetLastRunMinute();
    window_->queueRunner().timProcess_Timer();
    QCOMPARE(
        scalar(QStringLiteral("SELECT IUQLastTime FROM VavarazoRozezuvQueue WHERE IUQID=") + iuqid),
        lastBefore);
    QCOMPARE(
        scalar(QStringLiteral("SELECT IUQStatus FROM VavarazoRozezuvQueue WHERE IUQID=") + iuqid),
        QStringLiteral("2"));
  }

  // The disabled report is enabled again through Edit (a double-click on
  // its row): its stored settings on the pages, its queue row configuring
  // and its "IR" lock held while it is open; saved, it is paused, Run Now
  // is offered and the run writes its report.
  void reEnabledThroughEditAndRuns() {
    const QString iuqid = scalar(QStringLiteral(
        "SELECT IUQID FROM VavarazoRozezuvQueue WHERE IUQType=6 AND IUQProcessKey=1"));
    // Relies on the slot before, which left the report disabled.
    QCOMPARE(status(iuqid), QStringLiteral("2"));
    const QString folder = scalar(QStringLiteral(
        "SELECT RptValue FROM ReportOptions WHERE RptKey=1 AND RptProperty='DestinationDiskFolder'"));
    QVERIFY(!folder.isEmpty());
    // Emptied first, so that a PDF found at the end can only come from this run.
    QDir(folder).removeRecursively();
    boxes_.clear();
    QStringList seen;
    const bool driven = demoshop::drive<frmSetupScheduledReports>(
        *window_, &frmMain::mnuSetupScheduledReports_Click, [&](frmSetupScheduledReports *d) {
          // Selecting by report key also sets the grid's current row, which the double-click
          // signal below passes on.
          QVERIFY(d->selectReport(1));
          auto *grid = d->findChild<QTableWidget *>(QStringLiteral("dbgBrowse"));
          emit grid->cellDoubleClicked(grid->currentRow(), 0);
          QVERIFY(d->isEditing());
          // Recorded twice, here and after the save: status 3 with one lock while the report is
          // open, then status 4 with none.
          seen << status(iuqid) << locks();
          auto *enabled = d->findChild<QCheckBox *>(QStringLiteral("chkReportEnabled"));
          QVERIFY(!enabled->isChecked());
          QCOMPARE(d->findChild<QLineEdit *>(QStringLiteral("txtReportDesc"))->text(),
                   QStringLiteral("Daily Repair Summary"));
          QCOMPARE(d->findChild<QLineEdit *>(QStringLiteral("txtDiskFolder"))->text(), folder);
          QVERIFY(d->findChild<QCheckBox *>(QStringLiteral("chkSaveDisk"))->isChecked());
          QCOMPARE(d->findChild<QLineEdit *>(QStringLiteral("txtReportFileName"))->text(),
                   QStringLiteral("Daily Repair Summary {yyyymmdd}-{hhmm}"));
          auto *save = d->findChild<QPushButton *>(QStringLiteral("cmdSave"));
          QVERIFY(!save->isEnabled());
          // click() goes the way of a user's click and emits clicked, which setChecked would not
          // do. The change is what turns Save on.
          enabled->click();
          QVERIFY(save->isEnabled());
          save->click();
          QVERIFY(!d->isEditing());
          seen << status(iuqid) << locks();
          d->findChild<QPushButton *>(QStringLiteral("cmdClose"))->click();
        });
    QVERIFY(driven);
    QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.join('\n')));
    QCOMPARE(seen, QStringList({QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("4"),
                                QStringLiteral("0")}));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM VavarazoRozezuvLog WHERE "
                                   "LogMessage='Enabling Process: Daily Repair Summary'")),
             QStringLiteral("1"));
    runNow(iuqid.toInt());
    // The name's date and time parts are filled in at run time, so a wildcard stands for them.
    QVERIFY2(!QDir(folder).entryList({QStringLiteral("Daily Repair Summary *.pdf")}).isEmpty(),
             qPrintable(log(iuqid)));
  }

  // New: a report chosen from the catalogue, set up to write into a folder,
  // saved and run.
  // New and then Escape with nothing changed goes back to the list without
  // a question; the dialog stays open.
  void escapeFromAnUntouchedNewAsksNothing() {
    boxes_.clear();
    // editingAfterEscape and open start with the values that fail, so a dialog that is not exposed
    // in time cannot pass unnoticed.
    bool editing = true, editingAfterEscape = true, open = false;
    QStringList asked;
    const bool driven = demoshop::drive<frmSetupScheduledReports>(
        *window_, &frmMain::mnuSetupScheduledReports_Click, [&](frmSetupScheduledReports *d) {
          if (QTest::qWaitForWindowExposed(d)) {
            d->findChild<QPushButton *>(QStringLiteral("cmdNew"))->click();
            editing = d->isEditing();
            // Lets the focus settle on the new page, because the key goes to whichever widget has
            // the focus.
            QCoreApplication::processEvents();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            editingAfterEscape = d->isEditing();
            open = d->isVisible();
            // Copied before the dialog is closed, since closing may ask about discarding and that
            // question does not count here.
            asked = boxes_;
          }
          answerYes_ = true; // whatever is left is discarded
          d->close();
          answerYes_ = false;
        });
    QVERIFY(driven);
    QVERIFY(editing);
    QVERIFY2(asked.isEmpty(), qPrintable(asked.join(QLatin1Char('\n'))));
    QVERIFY(!editingAfterEscape);
    QVERIFY(open);
  }

  // Looking at another destination of the report is no change: the report
  // is not marked changed and Save stays off.
  void destinationSubTabIsNoChange() {
    boxes_.clear();
    // The starting values are the failing ones, so the checks at the end hold only if the lambda
    // got through to set them.
    bool dirty = true, saveOn = true, moved = false;
    const bool driven = demoshop::drive<frmSetupScheduledReports>(
        *window_, &frmMain::mnuSetupScheduledReports_Click, [&](frmSetupScheduledReports *d) {
          QVERIFY(d->selectReport(1));
          auto *grid = d->findChild<QTableWidget *>(QStringLiteral("dbgBrowse"));
          emit grid->cellDoubleClicked(grid->currentRow(), 0);
          QVERIFY(d->isEditing());
          auto *pages = d->findChild<QTabWidget *>(QStringLiteral("tabReports"));
          auto *destinations = d->findChild<QTabWidget *>(QStringLiteral("tabDestination"));
          // Looks for the page that contains the destination tabs instead of relying on its index;
          // the page must be in front for the mouse click to reach the tab bar.
          for (int i = 0; i < pages->count(); ++i) {
            if (pages->widget(i)->isAncestorOf(destinations)) {
              pages->setCurrentIndex(i);
            }
          }
          QVERIFY(QTest::qWaitForWindowExposed(d));
          QTabBar *bar = destinations->tabBar();
          for (int i = 0; i < bar->count(); ++i) {
            // Takes the first enabled destination other than the current one and stops there.
            // moved records that the click really changed the tab; without that, an unchanged
            // report would prove nothing.
            if (i != bar->currentIndex() && bar->isTabEnabled(i)) {
              QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
              moved = destinations->currentIndex() == i;
              break;
            }
          }
          // Both states are read before the close, which may discard the edit.
          dirty = d->isDirty();
          saveOn = d->findChild<QPushButton *>(QStringLiteral("cmdSave"))->isEnabled();
          answerYes_ = true;
          d->close();
          answerYes_ = false;
        });
    QVERIFY(driven);
    QVERIFY(moved);
    QVERIFY(!dirty);
    QVERIFY(!saveOn);
  }

  void aNewReportIsCreatedAndRuns() {
    const QString folder = QDir(demoshop::folder()).filePath(QStringLiteral("low-stock"));
    // A folder left by an earlier run could already hold the expected file.
    QDir(folder).removeRecursively();
    boxes_.clear();
    int rptKey = 0;
    const bool driven = demoshop::drive<frmSetupScheduledReports>(
        *window_, &frmMain::mnuSetupScheduledReports_Click, [&](frmSetupScheduledReports *d) {
          d->findChild<QPushButton *>(QStringLiteral("cmdNew"))->click();
          QVERIFY(d->isEditing());
          auto *tabs = d->findChild<QTabWidget *>(QStringLiteral("tabReports"));
          // The report choice comes first.
          QCOMPARE(tabs->currentIndex(), int(reportsetup::pgReportName));
          QVERIFY(!tabs->isTabVisible(reportsetup::pgTrigger));
          auto *list = d->findChild<QListWidget *>(QStringLiteral("lstReportList"));
          const auto found = list->findItems(QStringLiteral("Low Stock"), Qt::MatchExactly);
          QCOMPARE(found.size(), 1);
          list->setCurrentItem(found.first());
          // The trigger page stays hidden until a report is chosen. The choice also fills in the
          // description with the report's name.
          QVERIFY(tabs->isTabVisible(reportsetup::pgTrigger));
          QCOMPARE(d->findChild<QLineEdit *>(QStringLiteral("txtReportDesc"))->text(),
                   QStringLiteral("Low Stock"));
          auto *disk = d->findChild<QCheckBox *>(QStringLiteral("chkSaveDisk"));
          disk->click();
          auto *box = d->findChild<QLineEdit *>(QStringLiteral("txtDiskFolder"));
          box->setText(folder);
          auto *name = d->findChild<QLineEdit *>(QStringLiteral("txtReportFileName"));
          name->setText(QStringLiteral("Low Stock {####}"));
          // setText does not emit textEdited, which Qt keeps for typing by the user, so the signal
          // is sent by hand to let the dialog notice the new name.
          emit name->textEdited(name->text());
          auto *save = d->findChild<QPushButton *>(QStringLiteral("cmdSave"));
          QVERIFY(save->isEnabled());
          save->click();
          QVERIFY(!d->isEditing());
          // After the save the new report is the selected one; its key is read while the dialog is
          // still there.
          rptKey = d->selectedRptKey();
          d->findChild<QPushButton *>(QStringLiteral("cmdClose"))->click();
        });
    QVERIFY(driven);
    QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.join('\n')));
    // 0 would mean that no key was read, and 1 belongs to the demo's report.
    QVERIFY(rptKey > 1);
    const QString iuqid =
        scalar(QStringLiteral("SELECT IUQID FROM VavarazoRozezuvQueue WHERE IUQType=6 AND "
                              "IUQProcessKey=") +
               QString::number(rptKey));
    QVERIFY(!iuqid.isEmpty());
    // A new report is saved as paused, so it is run through Run Now and not by waiting for its
    // time.
    QCOMPARE(status(iuqid), QStringLiteral("4"));
    runNow(iuqid.toInt());
    // {####} becomes a number of four digits: the first run writes 0001, and the stored next
    // number then stands at 2.
    QVERIFY2(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("Low Stock 0001.pdf"))),
             qPrintable(log(iuqid)));
    QCOMPARE(scalar(QStringLiteral("SELECT RptValue FROM ReportOptions WHERE RptKey=") +
                    QString::number(rptKey) +
                    QStringLiteral(" AND RptProperty='ReportNextFileNumber'")),
             QStringLiteral("2"));
  }

  // Delete asks first; Yes takes the report and its rows.
  void deleteAsksAndTakesTheReport() {
    // Finds the report that the slot before created; the text is its description, taken over from
    // the catalogue name.
    const QString rptKey =
        scalar(QStringLiteral("SELECT RptKey FROM ScheduledReports WHERE RptDesc='Low Stock'"));
    QVERIFY(!rptKey.isEmpty());
    boxes_.clear();
    // The default answer might keep the report, so the deletion is agreed to explicitly.
    answerYes_ = true;
    const bool driven = demoshop::drive<frmSetupScheduledReports>(
        *window_, &frmMain::mnuSetupScheduledReports_Click, [&](frmSetupScheduledReports *d) {
          QVERIFY(d->selectReport(rptKey.toInt()));
          d->findChild<QPushButton *>(QStringLiteral("cmdDelete"))->click();
          d->findChild<QPushButton *>(QStringLiteral("cmdClose"))->click();
        });
    answerYes_ = false;
    QVERIFY(driven);
    // Comparing the whole list shows that exactly one question was asked and no other box
    // appeared.
    QCOMPARE(boxes_, QStringList{QStringLiteral(
                         "Are you sure you want to delete the selected scheduled Report?")});
    // The report's options and memos are kept under its key in tables of their own and have to go
    // with it, as must the queue row checked below, or the queue would still list a report that no
    // longer exists.
    for (const char *table : {"ScheduledReports", "ReportOptions", "ReportMemos"}) {
      QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE RptKey=%2")
                          .arg(QLatin1String(table), rptKey)),
               QStringLiteral("0"));
    }
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM VavarazoRozezuvQueue WHERE IUQType=6 "
                                   "AND IUQProcessKey=") +
                    rptKey),
             QStringLiteral("0"));
  }
};

// As the class with Q_OBJECT is defined in this source file, its .moc has to be included after it.
MDR_TEST(tst_ScheduledReportsSetup)
#include "tst_ScheduledReportsSetup.moc"
