// The main window on a real Access stand-in shop database: the queue grid,
// the menu states and commands, the recent list, the tray, the service
// controls, the program's end and service mode.
#include "MainWindowFixture.h"
#include "app/ProcessQueue.h"
#include "app/ProcessStop.h"
#include "mdrinet/QueueGridModel.h"
#include "mdrinet/StatusPanel.h"
#include "platform/reportengine/Report.h"
#include "platform/transfer/FtpControl.h"
#include "printing/PrintGlobals.h"

#include <QAction>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

using mwtest::QueueRow;

namespace {
// Another workstation holds every record lock.
class LockedElsewhere : public mdrapp::DefaultShopServices {
public:
  // Each lock request is kept as code/key, for example "IO/0", so a test can check which lock a
  // command asked for and that it asked just once.
  QStringList asked;
  // The request is noted before it is refused. The answer is the same for whatever code and key
  // come in, so the caller takes its "another user" path.
  int SetRecordLock(const QString &code, int key) override {
    asked << code + QLatin1Char('/') + QString::number(key);
    return mdrapp::rlInUse;
  }
};
} // namespace

// Each test gets its own environment and window from init(). Most tests write queue rows straight
// to the table, call DrawProcessQueue() to load them and then call the window's menu handlers.
// Enabled states and dots are worked out in the handler of the menu that holds them, so that
// handler has to run before a test reads them.
class tst_frmMain : public QObject {
  Q_OBJECT

  std::unique_ptr<mwtest::Environment> env_;
  // Declared after env_, so that even without cleanup() the window would be destroyed before the
  // environment it works in.
  std::unique_ptr<frmMain> frm_;
  // Path of the shop file opened last by openShop(). Tests that check what the program left behind
  // use it to open the file again once the window has closed its connection.
  QString shop_;

  // Finds an action by its object name. A wrong name stops the whole test program with that name
  // in the message, so callers can use the result without a null check.
  QAction *action(const char *name) const {
    QAction *a = frm_->findChild<QAction *>(QString::fromLatin1(name));
    if (!a) {
      qFatal("no action %s", name);
    }
    return a;
  }
  // Creates and opens a new shop file on each call, so two calls in one test give two different
  // databases. A failed check in here returns from this helper; the calling test is marked as
  // failed but does not stop at that point.
  void openShop() {
    shop_ = mwtest::newShopFile();
    frm_->OpenRecentDatabase(shop_, dfAccess);
    QCOMPARE(gDatabaseFormat, int(dfAccess));
  }
  // Makes a process current the way a click on its row would. The row is looked up by process
  // number because the sort order decides where it stands; the queue must have been drawn first,
  // or the lookup gives -1 and the check fails.
  void select(int processID) {
    const int row = frm_->queueModel()->rowOfProcess(processID);
    QVERIFY(row >= 0);
    frm_->dbgQueue()->setCurrentIndex(frm_->queueModel()->index(row, 0));
    QCOMPARE(frm_->SelectedProcessID(), processID);
  }
  // Counts log lines of one process with exactly this message, so a test can show both that a line
  // was written and that a repeated command added no second one. The message goes into the SQL
  // text as it is and therefore must not hold an apostrophe.
  int logLines(const QString &message, int processID) {
    return mwtest::count(QStringLiteral("SELECT COUNT(*) FROM VavarazoRozezuvLog WHERE LogIUQID=") +
                         QString::number(processID) + QStringLiteral(" AND LogMessage='") +
                         message + QStringLiteral("'"));
  }

private slots:
  // The order matters: the environment comes first, then the fixed clock, then the window, so that
  // nothing the window does while it is built sees the real time.
  void init() {
    env_ = std::make_unique<mwtest::Environment>();
    // The time is 14:32:40, with seconds that are not zero, so that rounding down to the minute
    // shows in the results; queueCommands() expects 14:31 from it.
    rt::setClockProvider(
        std::make_shared<rt::FixedClock>(QDateTime(QDate(2026, 3, 2), QTime(14, 32, 40))));
    frm_ = std::make_unique<frmMain>();
  }
  void cleanup() {
    if (frm_) {
      frm_->Form_Unload();
    }
    frm_.reset();
    rt::setClockProvider(nullptr);
    env_.reset();
  }

  // Statuses 6 to 8 are still running but take the colour of the state they will fall into: 6 is
  // red like 2, 7 yellow like 3 and 8 yellow like 4. In the same way 10 is yellow like paused and
  // 11 green like waiting. A log status of 1 reddens the description, whatever colour the status
  // has.
  void gridRowsAndColours_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("logStatus");
    QTest::addColumn<QString>("statusText");
    QTest::addColumn<QColor>("statusBack");
    QTest::addColumn<QColor>("descriptionBack");
    // The default QColor is invalid, and a cell without a background role converts to the same
    // value. One comparison thus serves coloured and uncoloured cells.
    const QColor red(255, 128, 128), yellow(255, 255, 128), green(128, 255, 128), none;
    QTest::newRow("installing") << 0 << 0 << "Installing" << none << none;
    QTest::newRow("creating") << 1 << 0 << "Creating" << none << none;
    QTest::newRow("disabled") << 2 << 0 << "Disabled" << red << none;
    QTest::newRow("configuring") << 3 << 0 << "Configuring" << yellow << none;
    QTest::newRow("paused") << 4 << 0 << "Paused" << yellow << none;
    QTest::newRow("waiting") << 5 << 0 << "Waiting" << green << none;
    QTest::newRow("running then disabled") << 6 << 0 << "Running..." << red << none;
    QTest::newRow("running then configuring") << 7 << 0 << "Running..." << yellow << none;
    QTest::newRow("running then paused") << 8 << 1 << "Running..." << yellow << red;
    QTest::newRow("running") << 9 << 0 << "Running" << green << none;
    QTest::newRow("run once from paused") << 10 << 0 << "Run Once" << yellow << none;
    QTest::newRow("run once from waiting") << 11 << 1 << "Run Once" << green << red;
  }
  void gridRowsAndColours() {
    QFETCH(int, status);
    QFETCH(int, logStatus);
    QFETCH(QString, statusText);
    QFETCH(QColor, statusBack);
    QFETCH(QColor, descriptionBack);
    openShop();
    // The fields are process number, type, description, status, log level and log status. Process
    // 1 has type 0 but a waiting status, so its status cannot be what keeps it off the list.
    mwtest::setQueue({{7, 8, QStringLiteral("Nightly export"), status, 1, logStatus},
                      {1, 0, QStringLiteral("placeholder"), 5, 1, 0},
                      {4, 4, QStringLiteral("old fax"), 2, 2, 0}});
    frm_->DrawProcessQueue();
    QueueGridModel *m = frm_->queueModel();
    // The placeholder row is never listed; type 4 is shown as unused.
    QCOMPARE(m->rowCount(), 2);
    // Rows are found by process number, since the tested status itself decides whether process 7
    // stands first or second.
    const int row = m->rowOfProcess(7);
    QVERIFY(row >= 0);
    QCOMPARE(m->rowOfProcess(1), -1);
    QCOMPARE(m->data(m->index(m->rowOfProcess(4), QueueGridModel::colType)).toString(),
             QStringLiteral("Unused"));
    // The process number is padded to three digits, the same form the Run Now menu text uses.
    QCOMPARE(m->data(m->index(row, QueueGridModel::colProcessID)).toString(),
             QStringLiteral("007"));
    QCOMPARE(m->data(m->index(row, QueueGridModel::colType)).toString(),
             QStringLiteral("Scheduled Export"));
    QCOMPARE(m->data(m->index(row, QueueGridModel::colStatus)).toString(), statusText);
    QCOMPARE(m->data(m->index(row, QueueGridModel::colLogging)).toString(),
             QStringLiteral("Standard"));
    QCOMPARE(m->data(m->index(row, QueueGridModel::colStatus), Qt::BackgroundRole).value<QColor>(),
             statusBack);
    QCOMPARE(
        m->data(m->index(row, QueueGridModel::colDescription), Qt::BackgroundRole).value<QColor>(),
        descriptionBack);
    // Other cells keep the grid's style.
    QVERIFY(!m->data(m->index(row, QueueGridModel::colType), Qt::BackgroundRole).isValid());
    // Most urgent first: the higher status stands above the disabled row
    // (equal statuses go by next time).
    if (status > 2) {
      // From status 3 upwards process 7 outranks process 4, which has status 2. At 2 the two tie
      // and the next time decides, and at 0 or 1 process 7 has the lower status, so its row is not
      // checked there.
      QCOMPARE(row, 0);
    }
    // The headings are listed in column order, so a column moved in the model fails here even if
    // each heading is still present.
    const QStringList heads = {"Process ID", "Type",      "Description", "Status",
                               "Next Time",  "Last Time", "Duration",    "Logging"};
    for (int c = 0; c < heads.size(); ++c) {
      QCOMPARE(m->headerData(c, Qt::Horizontal).toString(), heads.at(c));
    }
  }

  void descriptionColumnFollowsTheWidth() {
    openShop();
    mwtest::setQueue({{7, 8, QStringLiteral("Export"), 5, 1, 0}});
    frm_->show();
    // The description takes what the others leave (less what they grew
    // beyond their designed widths): as the window widens, it widens by as much.
    int before = 0;
    // The first pass just records the width, as there is nothing to compare yet. From 900 to 1200
    // the window gains 300 pixels, and the description must gain the same, give or take one pixel
    // of rounding.
    for (const int width : {900, 1200}) {
      frm_->resize(width, 500);
      // The new size reaches the layout and the columns through events, so these have to run
      // before the width is read.
      QCoreApplication::processEvents();
      const int description = frm_->dbgQueue()->columnWidth(QueueGridModel::colDescription);
      if (before > 0) {
        QVERIFY2(qAbs(description - before - 300) <= 1,
                 qPrintable(QStringLiteral("%1 then %2").arg(before).arg(description)));
      }
      before = description;
    }
    // Never below the smallest window.
    frm_->resize(100, 100);
    QCoreApplication::processEvents();
    // 9330 / 15 is 622 pixels, so the request for a window 100 pixels wide must have been held at
    // the minimum.
    QVERIFY(frm_->width() >= 9330 / 15);
    // The designed width, or wider where the heading or the cells need it.
    for (int c = 0; c < QueueGridModel::colCount; ++c) {
      // sectionSizeHint() is the room the heading needs in the current font and style, so a larger
      // font widens the column instead of cutting its heading.
      QVERIFY(frm_->dbgQueue()->columnWidth(c) >=
              frm_->dbgQueue()->horizontalHeader()->sectionSizeHint(c));
    }
    // Integer division gives 93 pixels as the least width of the type column.
    QVERIFY(frm_->dbgQueue()->columnWidth(QueueGridModel::colType) >= 1400 / 15);
  }

  // On the smallest screen the description is shown whole and the grid
  // scrolls sideways to the columns after it.
  // The description shows whole; a narrow window scrolls the grid
  // sideways, a wide one shows every column without scrolling.
  void descriptionShowsWhole_data() {
    // The two widths lie on either side of the point where the columns fit, so both the scrolling
    // and the plain layout are covered.
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("scrolls");
    QTest::newRow("800 px") << 800 << true;
    QTest::newRow("1280 px") << 1280 << false;
  }
  void descriptionShowsWhole() {
    QFETCH(int, width);
    QFETCH(bool, scrolls);
    openShop();
    mwtest::setQueue({{1, 1, QStringLiteral("E-mail Message Queue"), 5, 1, 0},
                      {4, 5, QStringLiteral("Scheduled Purchase Orders"), 5, 1, 0},
                      {7, 8, QStringLiteral("Nightly Parts Export"), 5, 1, 0}});
    frm_->show();
    frm_->resize(width, 600);
    // Drawn after the resize, so the column widths are worked out from these rows and this window
    // width together.
    frm_->DrawProcessQueue();
    QCoreApplication::processEvents();
    QTableView *grid = frm_->dbgQueue();
    const int description = grid->columnWidth(QueueGridModel::colDescription);
    // The text is measured in the grid's own font, which keeps the check valid on machines with
    // other fonts or scaling.
    const QFontMetrics fm = grid->fontMetrics();
    for (const char *text : {"E-mail Message Queue", "Scheduled Purchase Orders"}) {
      QVERIFY2(description >= fm.horizontalAdvance(QLatin1String(text)),
               qPrintable(QStringLiteral("%1 px for %2").arg(description).arg(text)));
    }
    // The total width of all columns goes into the failure message. The check itself reads the
    // scroll bar, whose maximum is above zero just when the columns are wider than the view.
    const int columns = grid->horizontalHeader()->length();
    QVERIFY2((grid->horizontalScrollBar()->maximum() > 0) == scrolls,
             qPrintable(QStringLiteral("columns %1 px in a view of %2 px")
                            .arg(columns)
                            .arg(grid->viewport()->width())));
  }

  void redrawKeepsTheSelectedProcess() {
    openShop();
    mwtest::setQueue({{3, 5, QStringLiteral("PO"), 5, 1, 0},
                      {7, 8, QStringLiteral("Export"), 4, 1, 0},
                      {9, 9, QStringLiteral("Web"), 2, 1, 0}});
    frm_->DrawProcessQueue();
    // With statuses 5, 4 and 2, process 7 starts in the middle row, so it can move when its status
    // changes.
    select(7);
    // The new order puts process 7 first.
    mwtest::exec(QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=11 WHERE IUQID=7"));
    // The UPDATE went straight to the table and the grid learns of it in this redraw. Status 11
    // now outranks process 3's 5, so process 7 moves from row 1 to row 0 and the selection has to
    // move with it.
    frm_->DrawProcessQueue();
    QCOMPARE(frm_->SelectedProcessID(), 7);
    QCOMPARE(frm_->dbgQueue()->currentIndex().row(), frm_->queueModel()->rowOfProcess(7));
    // The menu text must fit the selection after a redraw alone; mnuQue_Click() is not called
    // here.
    QCOMPARE(action("mnuQueRunNow")->text(), QStringLiteral("Run Process 007 Once &Now"));
    // Gone: the first row becomes current.
    mwtest::exec(QStringLiteral("DELETE FROM VavarazoRozezuvQueue WHERE IUQID=7"));
    frm_->DrawProcessQueue();
    // With process 7 gone, its number can no longer be looked up for the selection. Falling back
    // to row 0 keeps a process selected as long as the grid has rows.
    QCOMPARE(frm_->dbgQueue()->currentIndex().row(), 0);
    QCOMPARE(frm_->SelectedProcessID(), frm_->queueModel()->rows().at(0).processID);
  }

  // The rows move while the button is down on one of them: dragging on
  // does not carry the selection to the process now under the pointer, and
  // the Queue menu acts on the process pressed.
  void pressedProcessStaysSelectedWhileTheGridResorts() {
    openShop();
    mwtest::setQueue({{3, 5, QStringLiteral("PO"), 5, 1, 0},
                      {7, 8, QStringLiteral("Export"), 4, 1, 0},
                      {9, 9, QStringLiteral("Web"), 2, 1, 0}});
    frm_->show();
    // The mouse positions below come from visualRect(), which needs a window that is really shown
    // and laid out.
    QVERIFY(QTest::qWaitForWindowExposed(frm_.get()));
    frm_->DrawProcessQueue();
    QTableView *grid = frm_->dbgQueue();
    QueueGridModel *model = frm_->queueModel();
    // Process 7 stands in row 1 here. Both this number and the pixel position are kept from before
    // the re-sort, so that later they point at another process.
    const int row = model->rowOfProcess(7);
    const QPoint at = grid->visualRect(model->index(row, QueueGridModel::colDescription)).center();
    // Press without release: the button stays down over the redraw below, which is the state this
    // test is about.
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(frm_->SelectedProcessID(), 7);
    // Run once: process 7 goes to the top, process 3 takes its row.
    mwtest::exec(QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=11 WHERE IUQID=7"));
    frm_->DrawProcessQueue();
    // Proves that the rows really moved under the pointer. Without that, the checks after it would
    // pass even if the selection were tied to the row number.
    QCOMPARE(model->rows().at(row).processID, 3);
    QCOMPARE(frm_->SelectedProcessID(), 7);
    // Small moves with the button down are what a table view takes for a selection by dragging.
    // The pointer is over process 3 by now, which must not become selected.
    QTest::mouseMove(grid->viewport(), at + QPoint(4, 1));
    QTest::mouseMove(grid->viewport(), at + QPoint(8, 2));
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, at + QPoint(8, 2));
    QCOMPARE(frm_->SelectedProcessID(), 7);
    QCOMPARE(grid->currentIndex().row(), model->rowOfProcess(7));
    // The current index and the highlighted rows are separate things in a Qt view, so both are
    // checked: exactly one row is highlighted, and it is the current one.
    QCOMPARE(grid->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(grid->selectionModel()->selectedRows().at(0).row(), model->rowOfProcess(7));
    // Opening the Queue menu fixes the process its commands will act on; that must be the pressed
    // process, not the one now in its old row.
    frm_->mnuQue_Click();
    QCOMPARE(frm_->MenuProcessID(), 7);
    // A new press selects what is under the pointer, as ever.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(frm_->SelectedProcessID(), 3);
    // Without a redraw between press and release, dragging works as usual: the press takes process
    // 3 and the move on to process 9's row takes the selection along.
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseMove(grid->viewport(),
                     grid->visualRect(model->index(model->rowOfProcess(9), 2)).center());
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {},
                        grid->visualRect(model->index(model->rowOfProcess(9), 2)).center());
    QCOMPARE(frm_->SelectedProcessID(), 9);
  }

  // The pop-up's commands act on the process it was opened on, however the
  // grid re-sorts while it is open.
  void popupActsOnItsProcessWhileTheGridResorts() {
    openShop();
    mwtest::setQueue({{3, 5, QStringLiteral("PO"), 5, 1, 0},
                      {7, 8, QStringLiteral("Export"), 4, 1, 0},
                      {9, 9, QStringLiteral("Web"), 5, 1, 0}});
    frm_->show();
    QVERIFY(QTest::qWaitForWindowExposed(frm_.get()));
    frm_->DrawProcessQueue();
    QueueGridModel *model = frm_->queueModel();
    const int row = model->rowOfProcess(7);
    // Set at the end of the timer's code. It stays false if a check in there returned early, if
    // the rows did not move or if the timer never ran.
    bool chosen = false;
    // Started before the pop-up opens, because the opening call below returns after the menu has
    // closed. This code therefore runs inside the menu's own event loop, and the local variables
    // it refers to are still alive.
    QTimer::singleShot(100, frm_.get(), [&] {
      QMenu *popup = frm_->popupMenu();
      QVERIFY(popup->isVisible());
      // Process 3 is disabled: the rows move under the menu.
      mwtest::exec(QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQStatus=2 WHERE IUQID=3"));
      frm_->DrawProcessQueue();
      // Read before the command is triggered, since Run Now changes process 7's status and may
      // sort the grid again. At first 7 stands in row 2 behind the two waiting processes; with 3
      // disabled the order is 9, 7, 3, so row 2 holds process 3.
      const bool moved = model->rows().at(row).processID != 7;
      action("mnuPopupRunNow")->trigger();
      popup->close();
      chosen = moved;
    });
    // With true the menu really opens. Other tests pass false, which brings its items up to date
    // without waiting for the user.
    frm_->dbgQueue_RightClick(row, true);
    QVERIFY(chosen);
    QCOMPARE(frm_->MenuProcessID(), 7);
    // Process 7 was paused, so running it once gives 10 and not 11. The other two rows show that
    // the command did not reach whichever process had taken its place.
    QCOMPARE(mwtest::queueInt(QStringLiteral("IUQStatus"), 7), 10);
    QCOMPARE(mwtest::queueInt(QStringLiteral("IUQStatus"), 3), 2);
    QCOMPARE(mwtest::queueInt(QStringLiteral("IUQStatus"), 9), 5);
    QCOMPARE(frm_->SelectedProcessID(), 7);
  }

  // Run Now needs a process at rest, paused or waiting. Pause needs one that is waiting or
  // running, and Resume one that is paused, even if it still runs (8). Disabled and run-once
  // processes offer none of the three.
  void menuStatesForTheSelectedRow_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("runNow");
    QTest::addColumn<bool>("pause");
    QTest::addColumn<bool>("resume");
    QTest::newRow("paused") << 4 << true << false << true;
    QTest::newRow("waiting") << 5 << true << true << false;
    QTest::newRow("running then paused") << 8 << false << false << true;
    QTest::newRow("running") << 9 << false << true << false;
    QTest::newRow("disabled") << 2 << false << false << false;
    QTest::newRow("run once") << 11 << false << false << false;
  }
  void menuStatesForTheSelectedRow() {
    QFETCH(int, status);
    QFETCH(bool, runNow);
    QFETCH(bool, pause);
    QFETCH(bool, resume);
    openShop();
    // The second process is disabled and can be neither paused nor resumed, so the commands for
    // all processes depend on process 7 alone and can share the expected values. Both rows log at
    // level 2, which the check on the level for all processes needs.
    mwtest::setQueue(
        {{7, 8, QStringLiteral("Export"), status, 2, 0}, {3, 5, QStringLiteral("PO"), 2, 2, 0}});
    frm_->DrawProcessQueue();
    select(7);

    frm_->mnuQue_Click();
    QCOMPARE(frm_->MenuProcessID(), 7);
    QCOMPARE(action("mnuQueRunNow")->isEnabled(), runNow);
    QCOMPARE(action("mnuQuePauseProcess")->isEnabled(), pause);
    QCOMPARE(action("mnuQueResumeProcess")->isEnabled(), resume);
    QCOMPARE(action("mnuQuePauseAll")->isEnabled(), pause);
    QCOMPARE(action("mnuQueResumeAll")->isEnabled(), resume);

    // The pop-up has its own actions, apart from those of the Queue menu, and so needs its own
    // refresh before they are compared.
    frm_->dbgQueue_RightClick(frm_->queueModel()->rowOfProcess(7), false);
    QCOMPARE(action("mnuPopupRunNow")->text(), QStringLiteral("Run Process 007 Once &Now"));
    QCOMPARE(action("mnuPopupRunNow")->isEnabled(), runNow);
    QCOMPARE(action("mnuPopupPause")->isEnabled(), pause);
    QCOMPARE(action("mnuPopupResume")->isEnabled(), resume);
    QAction *setup = action("mnuPopupSetup");
    QVERIFY(setup->isVisible());
    QCOMPARE(setup->text(), QStringLiteral("Setup Scheduled Exports..."));
    // The setup item carries the type of the clicked process as its data, here 8 for a scheduled
    // export, while its text names that type.
    QCOMPARE(setup->data().toString(), QStringLiteral("8"));
    // Like the Setup menu's item, which has no dialog yet.
    QCOMPARE(setup->isEnabled(), action("mnuSetupScheduledExports")->isEnabled());
    QVERIFY(action("mnuPopupLog")->isEnabled());
    // The dot marks the level the process has now, 2, and must not appear at another level as
    // well.
    QVERIFY(frmMain::HasMenuDot(action("mnuPopupLogMode_2")));
    QVERIFY(!frmMain::HasMenuDot(action("mnuPopupLogMode_1")));

    frm_->mnuLog_Click();
    QVERIFY(action("mnuLogSetProcess")->isEnabled());
    QVERIFY(frmMain::HasMenuDot(action("mnuLogSetProcessMode_2")));
    // Every process logs verbosely already: that level cannot be chosen for all.
    QVERIFY(!action("mnuLogSetAllMode_2")->isEnabled());
    QVERIFY(action("mnuLogSetAllMode_0")->isEnabled());
    QVERIFY(action("mnuLogView")->isEnabled());
    QVERIFY(frmMain::HasMenuDot(action("mnuLogAutoDeleteItem_4")));
  }

  void menusWithoutDatabaseOrSelection() {
    // No database has been opened in this test so far, so the handlers must cope with a closed
    // connection and an empty grid.
    frm_->mnuQue_Click();
    for (const char *name : {"mnuQueRunNow", "mnuQuePauseProcess", "mnuQuePauseAll",
                             "mnuQueResumeProcess", "mnuQueResumeAll"}) {
      QVERIFY2(!action(name)->isEnabled(), name);
    }
    frm_->mnuLog_Click();
    QVERIFY(!action("mnuLogSetProcess")->isEnabled());
    QVERIFY(!action("mnuLogView")->isEnabled());
    frm_->mnuSetup_Click();
    // The language belongs to the program and can be chosen without a shop, while the setup
    // dialogs work on the shop's data.
    QVERIFY(action("mnuSetupLang")->isEnabled());
    QVERIFY(!action("mnuSetupScheduledReports")->isEnabled());
    // An empty grid: no setup item, nothing to run, no logging submenu.
    openShop();
    mwtest::setQueue({});
    frm_->DrawProcessQueue();
    // Row -1 stands for a click that hit no row, which is the only kind an empty grid can give.
    frm_->dbgQueue_RightClick(-1, false);
    QVERIFY(!action("mnuPopupSetup")->isVisible());
    QVERIFY(!action("mnuPopupRunNow")->isEnabled());
    QVERIFY(!action("mnuPopupLog")->isEnabled());
  }

  // The commands run one after another on the same two rows, so each expected status builds on the
  // step before. Process 7 goes 5, 4, 5, 4, 10 and process 3 goes 9, 8, 9.
  void queueCommands() {
    openShop();
    mwtest::setQueue(
        {{7, 8, QStringLiteral("Export"), 5, 1, 0}, {3, 5, QStringLiteral("PO"), 9, 1, 0}});
    frm_->DrawProcessQueue();
    select(7);
    // Opening the menu sets the process the following commands act on, so it must come before
    // them.
    frm_->mnuQue_Click();
    frm_->mnuQuePauseProcess_Click();
    QCOMPARE(mwtest::queueInt(QStringLiteral("IUQStatus"), 7), 4);
    QCOMPARE(logLines(QStringLiteral("Pausing Process: Export"), 7), 1);
    // The grid already shows the new status although the test did not redraw it, so the command
    // itself refreshes the grid.
    QCOMPARE(frm_->queueModel()->rows().at(frm_->queueModel()->rowOfProcess(7)).statusText,
             QStringLiteral("Paused"));
    // Paused already: nothing changes, nothing is logged.
    frm_->mnuQuePauseProcess_Click();
    QCOMPARE(logLines(QStringLiteral("Pausing Process: Export"), 7), 1);

    frm_->mnuQueResumeProcess_Click();
    QCOMPARE(mwtest::queueInt(QStringLiteral("IUQStatus"), 7), 5);
    QCOMPARE(logLines(QStringLiteral("Resuming Process: Export"), 7), 1);

    // A waiting process becomes paused at once, 5 to 4. A running one is not interrupted: it goes
    // from 9 to 8, still running but paused afterwards.
    frm_->mnuQuePauseAll_Click();
    QCOMPARE(mwtest::queueInt(QStringLiteral("IUQStatus"), 7), 4);
    QCOMPARE(mwtest::queueInt(QStringLiteral("IUQStatus"), 3), 8);
    QCOMPARE(logLines(QStringLiteral("Pausing Process: PO"), 3), 1);

    // Run once from Paused: due one minute before the current server minute.
    frm_->mnuQue_Click();
    frm_->mnuQueRunNow_Click();
    // Run once keeps the state to go back to: 10 comes from paused, and from waiting it would be
    // 11.
    QCOMPARE(mwtest::queueInt(QStringLiteral("IUQStatus"), 7), 10);
    ado::Recordset rs = gShopConnection.OpenReadOnly(
        QStringLiteral("SELECT IUQNextTime FROM VavarazoRozezuvQueue WHERE IUQID=7"));
    // Dates are day numbers counted from 30 December 1899, with the time as a fraction of a day.
    // The clock's 14:32:40 is cut to 14:32 and one minute is taken off, so 14:31 is 871 of 1440
    // minutes and the value is about 46083.6049. The tolerance of 1e-7 days is below a hundredth
    // of a second.
    const double expected = QDate(1899, 12, 30).daysTo(QDate(2026, 3, 2)) + (14 * 60 + 31) / 1440.0;
    QVERIFY(qAbs(rt::CDate(rs.value(0)) - expected) < 1e-7);

    frm_->mnuQueResumeAll_Click();
    QCOMPARE(mwtest::queueInt(QStringLiteral("IUQStatus"), 3), 9);

    // Changing the level writes both the queue row and a log line. The process is still the one
    // chosen when the Queue menu was last opened.
    frm_->mnuLogSetProcessMode_Click(0);
    QCOMPARE(mwtest::queueInt(QStringLiteral("IUQLogLevel"), 7), 0);
    QCOMPARE(logLines(QStringLiteral("Logging Set to Minimal: Export"), 7), 1);
  }

  // The open form goes with the database it reads.
  void closingReleasesTheOpenReport() {
    frm_->OpenRecentDatabase(mwtest::newShopFile(), dfAccess);
    QCOMPARE(gDatabaseFormat, int(dfAccess));
    ::CurrentReport = std::make_unique<reportengine::Report>();
    // The report is held in a global and not by the window, so closing the database has to release
    // it explicitly. An empty report is enough to show that.
    frm_->CloseDatabase();
    QVERIFY(!::CurrentReport);
  }

  // Each Alt+letter of a menu has one target: no two titles of the menu bar
  // and no two items of one menu take the same letter, in every menu of the
  // window, the queue pop-up and the tray menu, as they show with recent
  // databases listed and a process chosen.
  void everyMenuLetterHasOneTarget() {
    // Opening a second shop after closing the first puts two entries in the recent list, so that
    // their numbers take part in the search for clashes. The last check relies on the second entry
    // being there.
    openShop();
    frm_->CloseDatabase();
    openShop();
    mwtest::setQueue({{7, 8, QStringLiteral("Export"), 5, 1, 0}});
    frm_->DrawProcessQueue();
    // Fills in the pop-up's texts for a chosen process, since the letters have to be compared as
    // the user sees them.
    frm_->dbgQueue_RightClick(frm_->queueModel()->rowOfProcess(7), false);
    QStringList clashes;
    int menus = 0;
    // A std::function and not a plain lambda, because the walk calls itself for each submenu and
    // needs a name to do so.
    std::function<void(const QString &, const QList<QAction *> &)> walk =
        [&](const QString &where, const QList<QAction *> &items) {
          ++menus;
          // A new map for each list of items: a letter may appear again in a submenu, but not
          // twice on the same level.
          QMap<QString, QString> taken;
          for (QAction *a : items) {
            // A text such as "&File" gives "Alt+F"; one without a marked letter gives an empty
            // key, which is left out of the comparison below.
            const QString key =
                QKeySequence::mnemonic(a->text()).toString(QKeySequence::PortableText);
            if (!key.isEmpty() && taken.contains(key)) {
              clashes << where + QStringLiteral(": \"") + taken.value(key) +
                             QStringLiteral("\" and \"") + a->text() + QStringLiteral("\" take ") +
                             key;
            }
            taken.insert(key, a->text());
            if (a->menu()) {
              walk(where + QStringLiteral(" > ") + a->text(), a->menu()->actions());
            }
          }
        };
    walk(QStringLiteral("menu bar"), frm_->menuBar()->actions());
    walk(QStringLiteral("queue pop-up"), frm_->popupMenu()->actions());
    walk(QStringLiteral("tray"), frm_->trayMenu()->actions());
    QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(QLatin1Char('\n'))));
    // Guards against a pass without real work. Each list walked counts, including the three it
    // starts from, so a menu tree that was empty or had lost its submenus would fail here.
    QVERIFY(menus >= 14);
    QCOMPARE(frm_->mnuFileRecent(1)->text().left(2), QStringLiteral("&2"));
  }

  void recentList() {
    QStringList files;
    // Five files for a list of four places, so the oldest must drop out. Each one is closed again,
    // because the next can be opened from the list only while no database is open.
    for (int i = 0; i < 5; ++i) {
      files << mwtest::newShopFile();
      frm_->OpenRecentDatabase(files.last(), dfAccess);
      QCOMPARE(gDatabaseFormat, int(dfAccess));
      frm_->CloseDatabase();
    }
    auto caption = [&](int i) { return frm_->mnuFileRecent(i)->text(); };
    for (int i = 0; i < 4; ++i) {
      // The newest stands first: entry 0 shows files[4] and entry 3 shows files[1], while files[0]
      // is gone. The menu text and the stored entry are checked together so that they cannot drift
      // apart.
      QCOMPARE(caption(i), QStringLiteral("&%1 MDR - ").arg(i + 1) + files.at(4 - i));
      QCOMPARE(gMDRRegistrySettings().RecentFile(i), QStringLiteral("MDR|") + files.at(4 - i));
    }
    // The third moves to the top, the two above it down one, the fourth stays.
    frm_->mnuFileRecent_Click(2);
    QCOMPARE(gDatabaseFormat, int(dfAccess));
    QCOMPARE(frm_->databaseLabel(), QStringLiteral("MDR - ") + files.at(2));
    frm_->CloseDatabase();
    // Before the click the entries were files 4, 3, 2, 1. Opening the third moves file 2 to the
    // front, which leaves 2, 4, 3, 1.
    const QList<int> order = {2, 4, 3, 1};
    for (int i = 0; i < 4; ++i) {
      QCOMPARE(caption(i), QStringLiteral("&%1 MDR - ").arg(i + 1) + files.at(order.at(i)));
    }
    // While a database is open the list cannot be used.
    frm_->mnuFileRecent_Click(0);
    // Enabled states are set when the File menu opens, so it has to be opened again now that a
    // database is in use.
    frm_->mnuFile_Click();
    QVERIFY(!frm_->mnuFileRecent(1)->isEnabled());
    QVERIFY(!action("mnuFileOpen")->isEnabled());
  }

  // An entry without the "MDR|" in front is taken as a shop file. Opening it stores the entry
  // again with its type, as the last check shows.
  void olderRecentEntryWithoutType() {
    const QString file = mwtest::newShopFile();
    gMDRRegistrySettings().setRecentFile(0, file);
    // Form_Load2() carries the stored list into the menu, so the setting must be written first.
    frm_->Form_Load2();
    QCOMPARE(frm_->mnuFileRecent(0)->text(), QStringLiteral("&1 MDR - ") + file);
    QVERIFY(frm_->mnuFileRecent(0)->isVisible());
    QVERIFY(!frm_->mnuFileRecent(1)->isVisible());
    QCOMPARE(gDatabaseFormat, int(dfNone)); // auto-open is off
    QCOMPARE(frm_->statusText(1), QStringLiteral("Stopped"));
    // On the desktop the queue timer runs even while no database is open.
    QVERIFY(frm_->timProcess().isActive());
    frm_->mnuFileRecent_Click(0);
    QCOMPARE(gDatabaseFormat, int(dfAccess));
    QCOMPARE(gDatabasePath, file);
    QCOMPARE(gMDRRegistrySettings().RecentFile(0), QStringLiteral("MDR|") + file);
  }

  // An SQL entry holds its parts with a backslash between them. Without one it cannot be taken
  // apart, and the click must leave the program without a database instead of trying half an
  // entry.
  void sqlEntryWithoutBackslashOpensNothing() {
    gMDRRegistrySettings().setRecentFile(0, QStringLiteral("SQL|nobackslash"));
    frm_->Form_Load2();
    frm_->mnuFileRecent_Click(0);
    QCOMPARE(gDatabaseFormat, int(dfNone));
    QCOMPARE(frm_->databaseLabel(), QStringLiteral("None"));
  }

  void minimizeDots() {
    frm_->mnuMinimizeTo_Click(1);
    // The choice is stored by the click, but the dot moves when the menu is next opened, so that
    // handler runs before the dots are read.
    frm_->mnuFile_Click();
    QVERIFY(frmMain::HasMenuDot(action("mnuMinimizeTo_1")));
    QVERIFY(!frmMain::HasMenuDot(action("mnuMinimizeTo_0")));
    QCOMPARE(gMDRRegistrySettings().MinimizeWindowTo(), 1);
  }

  void languageDot() {
    frm_->mnuLanguageItem_Click(1);
    // The stored setting and the global used by the running program must change together, so the
    // new language applies without a restart.
    QCOMPARE(gMDRRegistrySettings().Language(), QStringLiteral("F"));
    QCOMPARE(gLanguageCode, QStringLiteral("F"));
    frm_->mnuSetup_Click();
    QVERIFY(frmMain::HasMenuDot(action("mnuLanguageItem_1")));
    QVERIFY(!frmMain::HasMenuDot(action("mnuLanguageItem_0")));
    QVERIFY(!frmMain::HasMenuDot(action("mnuLanguageItem_2")));
    frm_->mnuLanguageItem_Click(0);
    QCOMPARE(gLanguageCode, QString());
  }

  void trayMenu() {
    QMenu *tray = frm_->trayMenu();
    QCOMPARE(tray->actions().size(), 2);
    QCOMPARE(tray->actions().at(0)->text(), QStringLiteral("&Restore"));
    QCOMPARE(tray->actions().at(1)->text(), QStringLiteral("E&xit"));

    // The question whether there is a notification area is a replaceable function, so the test
    // gives the same result on a machine that has none.
    frm_->isSystemTrayAvailable = [] { return true; };
    frm_->show();
    frm_->mnuMinimizeTo_Click(1);
    // Called directly, because whether a window can really be minimized depends on the window
    // manager. With the tray chosen, the window has to be hidden and the icon shown.
    frm_->WindowMinimized();
    QVERIFY(frm_->IsTrayIconShown());
    QVERIFY(frm_->trayIcon());
    QVERIFY(!frm_->isVisible());
    frm_->mnuTrayRestore_Click();
    QVERIFY(!frm_->IsTrayIconShown());
    QVERIFY(frm_->isVisible());

    // To the task bar: no icon.
    frm_->mnuMinimizeTo_Click(0);
    frm_->WindowMinimized();
    QVERIFY(!frm_->IsTrayIconShown());

    // Exit from the tray ends the program.
    frm_->mnuMinimizeTo_Click(1);
    frm_->WindowMinimized();
    // Triggers the menu's action instead of calling the handler, so the connection between the two
    // is tested as well.
    tray->actions().at(1)->trigger();
    QVERIFY(frm_->IsUnloaded());
    QVERIFY(!frm_->IsTrayIconShown());
    // The environment counts the requests to end the program instead of carrying them out, which
    // lets the test go on and see that there was just one.
    QCOMPARE(env_->endProgramCalls, 1);
  }

  void trayWithoutNotificationArea() {
    frm_->isSystemTrayAvailable = [] { return false; };
    // The tray is chosen, but an icon could not be seen there. A window hidden without one would
    // leave the user no way to bring it back.
    frm_->mnuMinimizeTo_Click(1);
    frm_->WindowMinimized();
    QVERIFY(!frm_->IsTrayIconShown());
  }

  // The expected text has one place for each of Install, Start, Stop and Uninstall, with a dash
  // where the item is disabled. Installing and starting need an open database, uninstalling a
  // stopped service does not, and while a start is pending nothing is offered.
  void startupMenuStates_data() {
    QTest::addColumn<bool>("installed");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("database");
    QTest::addColumn<QString>("enabled"); // I S T U
    QTest::newRow("not installed, no database") << false << 0 << false << "----";
    QTest::newRow("not installed, database") << false << 0 << true << "I---";
    QTest::newRow("stopped, no database") << true << 1 << false << "---U";
    QTest::newRow("stopped, database") << true << 1 << true << "-S-U";
    QTest::newRow("running") << true << 4 << true << "--T-";
    QTest::newRow("paused") << true << 7 << true << "-S--";
    QTest::newRow("start pending") << true << 2 << true << "----";
  }
  void startupMenuStates() {
    QFETCH(bool, installed);
    QFETCH(int, state);
    QFETCH(bool, database);
    QFETCH(QString, enabled);
    if (database) {
      openShop();
    }
    if (installed) {
      env_->services->services.insert(ntservice::ServiceName(),
                                      {{ntservice::ServiceName(), {}, {}, {}}, state});
    }
    // The program keeps its own flag beside the service list. The test has to set both so that
    // they agree.
    gServiceInstalled = installed;
    gMDRRegistrySettings().setWillAutoStartVavarazoRozezuv(true);
    frm_->mnuStartup_Click();
    QString got;
    got += action("mnuStartupInstallService")->isEnabled() ? 'I' : '-';
    got += action("mnuStartupStartService")->isEnabled() ? 'S' : '-';
    got += action("mnuStartupStopService")->isEnabled() ? 'T' : '-';
    got += action("mnuStartupUninstallService")->isEnabled() ? 'U' : '-';
    QCOMPARE(got, enabled);
    QVERIFY(action("mnuStartupAutoStart")->isChecked());
    QCOMPARE(frm_->isServiceStatusShown(), installed);
    // Clicking the checked item switches the setting off.
    frm_->mnuStartupAutoStart_Click();
    QVERIFY(!gMDRRegistrySettings().WillAutoStartVavarazoRozezuv());
    // While a database is being switched nothing can be chosen.
    gDatabaseSwitching = true;
    frm_->mnuStartup_Click();
    QVERIFY(!action("mnuStartupAutoStart")->isEnabled());
    QVERIFY(!action("mnuStartupStopService")->isEnabled());
    gDatabaseSwitching = false;
  }

  void installAndUninstallService() {
    openShop();
    // Starts the queue timer, which the test needs in order to see it stop when the service takes
    // over.
    frm_->Form_Load2(); // a desktop copy without a service runs the queue
    QVERIFY(frm_->timProcess().isActive());
    // The work changes hands here: the window's queue timer stops and the timer that watches the
    // service starts. If both ran the queue, processes could be started twice.
    frm_->mnuStartupInstallService_Click();
    QVERIFY(gServiceInstalled);
    QVERIFY(env_->services->services.contains(ntservice::ServiceName()));
    QVERIFY(!frm_->timProcess().isActive());
    QVERIFY(frm_->timServiceStatus().isActive());
    // Installing starts it at once; the window now monitors it.
    QCOMPARE(env_->services->services.value(ntservice::ServiceName()).state, int(service::Running));
    QCOMPARE(frm_->serviceStatusCaption(),
             QStringLiteral("Vavarazo Rozezuv Server Service Started"));
    QCOMPARE(frm_->serviceStatusColor(), QColor(128, 255, 128));

    // Refused while it runs.
    frm_->mnuStartupUninstallService_Click();
    QVERIFY(gServiceInstalled);
    QVERIFY(frm_->timServiceStatus().isActive());
    QCOMPARE(
        env_->boxes.last(),
        QStringLiteral("Please stop the Vavarazo Rozezuv Server Service before uninstalling it."));

    frm_->mnuStartupStopService_Click();
    QCOMPARE(frm_->serviceStatusCaption(),
             QStringLiteral("Vavarazo Rozezuv Server Service Stopped"));
    // Once the service is stopped, removing it gives the queue back to this window, so its own
    // timer starts again.
    frm_->mnuStartupUninstallService_Click();
    QVERIFY(!gServiceInstalled);
    QVERIFY(!frm_->isServiceStatusShown());
    QVERIFY(frm_->timProcess().isActive());
    QVERIFY(!env_->services->services.contains(ntservice::ServiceName()));
  }

  void serviceCommandsNeedAnAdministrator() {
    openShop();
    // Without administrator rights the command must give up before the first call to the service
    // manager; the empty call list proves that.
    env_->administrator = false;
    frm_->mnuStartupInstallService_Click();
    QVERIFY(!gServiceInstalled);
    QVERIFY(env_->services->calls.isEmpty());
    QVERIFY(env_->boxes.last().startsWith(
        QStringLiteral("In order to manage server services from within this application,")));
  }

  // The program's end must not leave this copy's session behind.
  void unloadEndsTheSession() {
    openShop();
    // An open database has one Session row for this copy of the program, which is the row that
    // must be gone at the end.
    QCOMPARE(mwtest::count(QStringLiteral("SELECT COUNT(*) FROM Session")), 1);
    frm_->mnuFileExit_Click();
    QVERIFY(frm_->IsUnloaded());
    QCOMPARE(env_->endProgramCalls, 1);
    QCOMPARE(gDatabaseFormat, int(dfNone));
    QVERIFY(!gShopConnection.IsOpen());
    // The program's own connection is closed by now, so the file is read through a separate one.
    ado::Connection c;
    c.Open(ConnectionText::jetConnectionText(shop_, gJetDatabasePassword), dfAccess);
    ado::Recordset rs = c.OpenReadOnly(QStringLiteral("SELECT COUNT(*) FROM Session"));
    QCOMPARE(rt::CLng(rs.value(0)), 0);
    c.Close();
  }

  void serviceModeShowsNoWindow() {
    // Set before Form_Load2(), which decides by it whether to show the window and watch a service.
    gRunningAsService = true;
    const QString file = mwtest::newShopFile();
    gMDRRegistrySettings().setRecentFile(0, QStringLiteral("MDR|") + file);
    // The service opens the first recent file although the test has not switched automatic opening
    // on; on the desktop the same entry would wait for a click.
    frm_->Form_Load2();
    QCOMPARE(gDatabaseFormat, int(dfAccess));
    QVERIFY(!frm_->isVisible());
    QVERIFY(frm_->timProcess().isActive());
    // This copy is the service, so there is no other one to watch.
    QVERIFY(!frm_->timServiceStatus().isActive());
    QCOMPARE(env_->endProgramCalls, 0);
    // The stop event while no pass runs ends the program at once.
    frm_->NTService_Stop();
    QVERIFY(frm_->IsStopRequested());
    QVERIFY(frm_->IsUnloaded());
    QCOMPARE(env_->endProgramCalls, 1);
    QVERIFY(env_->events.contains(QStringLiteral("4|110|MDR Vavarazo Rozezuv service stopping")));
    QVERIFY(!frm_->isVisible());
  }

  // As the service without a database the program stays up, says why in
  // the journal (with the file), and tries again until the database is there.
  void serviceModeWithoutDatabase_data() {
    QTest::addColumn<QString>("entry"); // none, missing, not a database
    QTest::addColumn<QString>("cause");
    QTest::newRow("nothing configured") << "none"
                                        << "There is no database file configured.";
    QTest::newRow("missing file") << "missing"
                                  << "Could not locate ";
    QTest::newRow("not a database") << "junk"
                                    << "is not a database or is damaged";
  }
  void serviceModeWithoutDatabase() {
    QFETCH(QString, entry);
    QFETCH(QString, cause);
    gRunningAsService = true;
    QString path;
    if (entry != QLatin1String("none")) {
      // A random name of eight characters, so that in the missing case the file surely is not
      // there from an earlier run.
      path = QDir(mdrtest::scratchDir())
                 .filePath(QUuid::createUuid().toString(QUuid::Id128).left(8) +
                           QStringLiteral(".mdr"));
      if (entry == QLatin1String("junk")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Enough bytes not to pass for an empty new file, but with none of a database's structure.
        f.write(QByteArray(4096, 'x'));
      }
      gMDRRegistrySettings().setRecentFile(0, QStringLiteral("MDR|") + path);
    }
    frm_->Form_Load2();
    QVERIFY(!frm_->isVisible());
    QCOMPARE(env_->endProgramCalls, 0);
    // The service must not ask for its own stop: it would then no longer be there to notice the
    // database turning up.
    QVERIFY(!env_->services->calls.contains(QStringLiteral("stop ") + ntservice::ServiceName()));
    QVERIFY(!frm_->timProcess().isActive());
    QVERIFY(frm_->timDatabaseRetry().isActive());
    const QString warnings = env_->events.filter(QStringLiteral("2|110|")).join(QLatin1Char('\n'));
    QVERIFY2(warnings.contains(cause), qPrintable(warnings));
    // The journal names the file to look at: the configured database or, if there is none, the
    // settings file where it should be entered.
    QVERIFY2(warnings.contains(path.isEmpty() ? QStringLiteral("UserRegistry.mdrregx") : path),
             qPrintable(warnings));
    QVERIFY(warnings.contains(QStringLiteral("tries again every 60 seconds")));

    // The database turns up (a share is mounted, or it is configured): the
    // next try opens it and the queue runs.
    const QString shop = mwtest::newShopFile();
    // With nothing configured the remedy is a new setting; otherwise a good file appears at the
    // configured path. The old file is removed first because QFile::copy() does not overwrite.
    if (path.isEmpty()) {
      gMDRRegistrySettings().setRecentFile(0, QStringLiteral("MDR|") + shop);
    } else {
      QFile::remove(path);
      QVERIFY(QFile::copy(shop, path));
    }
    // Shortens the wait from a minute to 10 milliseconds. The try itself still comes from the
    // timer, so its connection is tested too.
    frm_->timDatabaseRetry().setInterval(10);
    QTRY_COMPARE_WITH_TIMEOUT(gDatabaseFormat, int(dfAccess), 10000);
    QVERIFY(!frm_->timDatabaseRetry().isActive());
    QVERIFY(frm_->timProcess().isActive());
    // The success is reported once, and both timers have changed over: retrying has ended and the
    // queue is running.
    QVERIFY(env_->events.filter(QStringLiteral("4|110|The database was opened")).size() == 1);
    QCOMPARE(env_->endProgramCalls, 0);
  }

  // A file that is no shop database, opened from the desktop: one plain
  // box, no error report or question to end the program, the status bar
  // back at rest and nothing left beside the file.
  void wrongFileGetsThePlainMessage_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("empty file") << "empty";
    QTest::newRow("not a database") << "junk";
    QTest::newRow("database of another program") << "foreign";
  }
  void wrongFileGetsThePlainMessage() {
    QFETCH(QString, kind);
    // A folder of its own for each case, so that the listing at the end shows exactly what the
    // attempt left beside the file.
    const QString folder =
        QDir(mdrtest::scratchDir()).filePath(QUuid::createUuid().toString(QUuid::Id128).left(8));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/Chosen.mdr");
    {
      QFile f(path);
      QVERIFY(f.open(QIODevice::WriteOnly));
      if (kind == QLatin1String("junk")) {
        f.write(QByteArray(4096, 'x'));
      }
    }
    // A sound database that opens with the shop's password but has none of its tables. It must be
    // refused for what it holds, not because it cannot be read.
    if (kind == QLatin1String("foreign")) {
      ado::Connection other;
      other.Open(ConnectionText::jetConnectionText(path, gJetDatabasePassword), dfAccess);
      other.Execute(QStringLiteral("CREATE TABLE Notes (NoteKey INTEGER, NoteText TEXT)"));
      other.Close();
      // This lock file comes from the test's own connection. It is removed so that one found later
      // can only come from the window.
      QFile::remove(path + QStringLiteral(".locks"));
    }
    // The content before the attempt, to show that a refused file is not altered. If it cannot be
    // read, the word stored instead makes the later comparison fail.
    const QByteArray before = [&] {
      QFile f(path);
      return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("unreadable");
    }();
    frm_->OpenRecentDatabase(path, dfAccess);
    QCOMPARE(gDatabaseFormat, int(dfNone));
    QCOMPARE(
        env_->boxes,
        QStringList{QStringLiteral("The file '%1' is not a database or is damaged.").arg(path)});
    QCOMPARE(env_->styles, QList<int>{modMsgBox::vbExclamation});
    QCOMPARE(env_->endProgramCalls, 0);
    QCOMPARE(frm_->statusText(1), QStringLiteral("Stopped"));
    QCOMPARE(frm_->databaseLabel(), QStringLiteral("None"));
    // Hidden files are listed as well, so a lock or journal file with a leading dot would also be
    // noticed.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"Chosen.mdr"});
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    // A shop database opens afterwards as ever.
    openShop();
  }

  // A MySQL shop whose server accepts the connection and never answers: the
  // open gives up after the data source's own connect time-out, the window
  // is painted and its timers run meanwhile, and the status bar does not
  // stay at "Opening Database...".
  void serverThatDoesNotAnswer() {
    // The driver's name comes from the surroundings, since it differs from machine to machine;
    // without it the test is skipped, not failed.
    const QString driver = mdrtest::peerEnv("MDR_PEER_MYSQL_ODBC_DRIVER");
    if (driver.isEmpty()) {
      QSKIP("No MySQL ODBC driver named (MDR_PEER_MYSQL_ODBC_DRIVER unset)");
    }
    QTcpServer silent;
    // Port 0 lets the system choose a free port. With accepting paused, the system still completes
    // the connection, but nobody ever sends the greeting a MySQL client waits for.
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    silent.pauseAccepting();
    const QString folder =
        QDir(mdrtest::scratchDir()).filePath(QUuid::createUuid().toString(QUuid::Id128).left(8));
    QVERIFY(QDir().mkpath(folder));
    {
      QFile ini(folder + QStringLiteral("/odbc.ini"));
      QVERIFY(ini.open(QIODevice::WriteOnly));
      // A data source that points at the silent port. Its own time-out of two seconds limits how
      // long the test takes.
      ini.write(QStringLiteral("[SilentShop]\nDriver=%1\nServer=127.0.0.1\nPort=%2\n"
                               "CONN_TIMEOUT=2\n")
                    .arg(driver)
                    .arg(silent.serverPort())
                    .toUtf8());
    }
    // A null value means the variable was not set at all, which differs from set but empty. The
    // guard uses this to unset it or put the old text back, even when a check ends the test early.
    const QByteArray oldIni = qgetenv("ODBCINI");
    const auto restore =
        qScopeGuard([&] { oldIni.isNull() ? qunsetenv("ODBCINI") : qputenv("ODBCINI", oldIni); });
    qputenv("ODBCINI", (folder + QStringLiteral("/odbc.ini")).toLocal8Bit());
    // As the program's own services tell the error routine.
    desktop::hooks().databaseFormat = [] { return gDatabaseFormat; };
    frm_->show();
    QVERIFY(QTest::qWaitForWindowExposed(frm_.get()));
    // Puts in the resting text so that the end of the test can see whether it comes back after the
    // failed opening.
    frm_->SetStatusText(1, QStringLiteral("Stopped"));

    // Counts the paint events that reach the window. It returns false, so each event still goes on
    // to the window and the painting itself is unchanged.
    struct PaintCounter : QObject {
      int paints = 0;
      bool eventFilter(QObject *, QEvent *e) override {
        paints += e->type() == QEvent::Paint ? 1 : 0;
        return false;
      }
    } counter;
    frm_->installEventFilter(&counter);
    QStringList seen;
    QTimer timer;
    timer.setInterval(50);
    // Runs every 50 milliseconds, but only if the event loop turns while the opening waits. It
    // notes the status text of the moment and asks for a repaint, so both the notes and the paint
    // count show that the window was alive.
    connect(&timer, &QTimer::timeout, this, [&] {
      seen << frm_->statusText(1);
      frm_->update();
    });
    timer.start();
    gSQLConnectionType = 2;
    gSQLServerName = QStringLiteral("SilentShop");
    gSQLDatabaseName = QStringLiteral("MDR_Shop");
    gSQLUserName.clear();
    gSQLPassword.clear();
    // Showing the window has painted it already; from here on, paints made during the opening
    // count.
    counter.paints = 0;
    frm_->OpenRecentDatabase(QString(), dfMySQL);
    timer.stop();
    frm_->removeEventFilter(&counter);

    QCOMPARE(gDatabaseFormat, int(dfNone));
    // The text was seen by the timer, so it was on display during the wait and not merely set and
    // replaced within one call.
    QVERIFY2(seen.contains(QStringLiteral("Opening Database...")), qPrintable(seen.join('|')));
    QVERIFY(counter.paints > 0);
    QCOMPARE(frm_->statusText(1), QStringLiteral("Stopped"));
    // Said as a server that cannot be reached, once: no retries of their own.
    QCOMPARE(env_->boxes.size(), 1);
    QVERIFY2(env_->boxes.first().startsWith(QStringLiteral("The specified SQL server and database "
                                                           "could not be found")),
             qPrintable(env_->boxes.first()));
    QCOMPARE(env_->endProgramCalls, 0);
  }

  // The service's stop during a pass ends the program after the process it
  // is running (nothing ends while that process runs); the rest of the pass
  // waits for the next start.
  void stopDuringAPassEndsAfterTheRunningProcess() {
    gRunningAsService = true;
    const QString file = mwtest::newShopFile();
    gMDRRegistrySettings().setRecentFile(0, QStringLiteral("MDR|") + file);
    frm_->Form_Load2();
    // Both processes are due and share type 8, so the runner registered below would get the second
    // one too if the pass went on.
    mwtest::setQueue(
        {{7, 8, QStringLiteral("Export"), 5, 1, 0}, {8, 8, QStringLiteral("Second"), 5, 1, 0}});
    QStringList ran;
    // The runner refers to local variables of this test, so it is unregistered as soon as the pass
    // is over.
    mdrapp::processRunners().registerRunner(8, [&](const mdrapp::ProcessRun &run) {
      ran << run.description;
      if (ran.size() == 1) {
        // The stop arrives in the middle of the first process, the point where ending at once
        // would pull the program away from under it.
        frm_->NTService_Stop();
        // Nothing ends while the pass is running.
        if (frm_->IsUnloaded()) {
          ran << QStringLiteral("ended too early");
        }
      }
      return true;
    });
    frm_->queueRunner().timProcess_Timer();
    mdrapp::processRunners().unregisterRunner(8);
    // A single entry proves two things: the second process was not started, and the mark "ended
    // too early" was not added.
    QCOMPARE(ran, QStringList({QStringLiteral("Export")}));
    QVERIFY(frm_->IsUnloaded());
    QCOMPARE(env_->endProgramCalls, 1);
  }

  // File > Exit, the close box and the tray's Exit during a run: the run is
  // told to stop as the service's is and leaves its work at its next safe
  // point, its row goes back to wait with the stop line in the log, and the
  // program ends after it; nothing of the program ends under the run.
  void exitDuringARunStopsTheRunFirst_data() {
    QTest::addColumn<int>("how");
    QTest::newRow("File > Exit") << 0;
    QTest::newRow("close box") << 1;
    QTest::newRow("tray's Exit") << 2;
  }
  void exitDuringARunStopsTheRunFirst() {
    QFETCH(int, how);
    // Puts in a handler that does nothing, before and after the test, so a handler that refers to
    // this window cannot outlive it. The guard also clears the note of a run stopped early.
    service::onStopRequest([] {});
    const auto reset = qScopeGuard([] {
      service::onStopRequest([] {});
      processstop::clearStoppedEarly();
    });
    frm_->show();
    QVERIFY(QTest::qWaitForWindowExposed(frm_.get()));
    openShop();
    mwtest::setQueue({{7, mdrapp::ptImport, QStringLiteral("Long Import"), 5, 1, 0}});
    bool openAfterExit = false;
    // Kept outside the runner because the stop leaves it by an exception. The count then tells how
    // far the run came.
    int records = 0;
    constexpr int kRecords = 500;
    // Stands for a long import. At the fourth record it sends the exit command under test, then
    // goes on until the stop reaches it; all 500 records would mean it never did.
    mdrapp::processRunners().registerRunner(mdrapp::ptImport, [&](const mdrapp::ProcessRun &) {
      for (records = 0; records < kRecords; ++records) {
        if (records == 3) {
          if (how == 0) {
            action("mnuFileExit")->trigger();
          } else if (how == 1) {
            frm_->close();
          } else {
            frm_->mnuTrayExit_Click();
          }
          // Read right after the exit command: the database must still be open and the window
          // still loaded, because the run goes on using both.
          openAfterExit = gShopConnection.IsOpen() && !frm_->IsUnloaded();
        }
        // Lets waiting events through, as a real run does between records, so that a stop request
        // delivered by an event can arrive.
        processHost().processEvents();
        processstop::throwIfRequested(); // the safe point between two records
      }
      return true;
    });
    const auto unregister =
        qScopeGuard([] { mdrapp::processRunners().unregisterRunner(mdrapp::ptImport); });
    // The runner starts its passes a few ticks after the program's start.
    for (int tick = 0; tick < 8 && !frm_->IsUnloaded(); ++tick) {
      frm_->queueRunner().ResetLastRunMinute();
      frm_->queueRunner().timProcess_Timer();
    }
    QVERIFY(openAfterExit);
    QVERIFY2(records < kRecords, "the run was not told to stop");
    QVERIFY(frm_->IsUnloaded());
    QCOMPARE(env_->endProgramCalls, 1);
    ado::Connection c;
    c.Open(ConnectionText::jetConnectionText(shop_, gJetDatabasePassword), dfAccess);
    const auto scalar = [&](const QString &sql) { return rt::CLng(c.OpenReadOnly(sql).value(0)); };
    // Back to waiting: the interrupted import is neither left as running nor disabled, so the next
    // start picks it up again.
    QCOMPARE(scalar(QStringLiteral("SELECT IUQStatus FROM VavarazoRozezuvQueue WHERE IUQID=7")), 5);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM VavarazoRozezuvLog WHERE LogMessage="
                                   "'Process Stopped as the Program Ends, to Run Again at the "
                                   "Next Start: Long Import'")),
             1);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Session")), 0);
    c.Close();
  }

  // A status text longer than its panel shows whole on a narrow window,
  // beside the last run's text, in as many lines as it needs (the status bar
  // grows to hold them); one longer than the panel's lines still shows its
  // start and its end (a fault's kind and time, its next try). The whole of
  // it is the tooltip.
  void longStatusTextShowsWhole_data() {
    // The flag tells whether the text fits the panel's lines completely or has to be shortened.
    // Repeating the middle sentence eight times makes the second text too long for them.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("whole");
    QTest::newRow("a fault") << QStringLiteral("Database fault (lost connection) since 10:05:16: "
                                               "Lost connection to server during query "
                                               "(2013) on the shop database MDR_Main at "
                                               "db.shop-office.example:3306 - next try in 6 s")
                             << true;
    QTest::newRow("longer than the panel's lines")
        << QStringLiteral("Database fault (lost connection) since 10:05:16: ") +
               QStringLiteral("The database '/srv/shop/Mendora Shop Database.mdr' cannot be read: "
                              "disk I/O error. ")
                   .repeated(8) +
               QStringLiteral("- next try in 5 s")
        << false;
  }
  void longStatusTextShowsWhole() {
    QFETCH(QString, text);
    QFETCH(bool, whole);
    frm_->resize(640, frm_->minimumSize().height());
    frm_->show();
    QVERIFY(QTest::qWaitForWindowExposed(frm_.get()));
    // The neighbouring panel gets a long text too, so the two compete for the narrow window's
    // width.
    frm_->SetStatusText(2, QStringLiteral("Last run: Long Customer Import at 10:05, failed (see "
                                          "the log)"));
    frm_->SetStatusText(1, text);
    auto *panel =
        dynamic_cast<StatusPanel *>(frm_->findChild<QLabel *>(QStringLiteral("StatusBarPanel1")));
    QVERIFY(panel);
    // The status bar takes the panel's new height once its layout has run.
    const QFontMetrics metrics = panel->fontMetrics();
    // The panel breaks its text itself and keeps the breaks as newlines, so the number of lines is
    // one more than their count.
    const auto lines = [&] { return int(panel->shownText().count(QLatin1Char('\n'))) + 1; };
    // The first line needs the font's height and each further one a line spacing. The wait is
    // needed because the status bar grows when its layout next runs, not within SetStatusText().
    QTRY_VERIFY2(
        panel->contentsRect().height() >= metrics.height() + (lines() - 1) * metrics.lineSpacing(),
        qPrintable(
            QStringLiteral("%1 lines in %2 px").arg(lines()).arg(panel->contentsRect().height())));
    // Both the window's own text and the tooltip keep the whole wording, even where the panel
    // shows a shortened form.
    QCOMPARE(frm_->statusText(1), text);
    QCOMPARE(panel->toolTip(), text);
    const QString shown = panel->shownText();
    QVERIFY2(lines() > 1, qPrintable(shown));
    QVERIFY(lines() <= StatusPanel::kMostLines);
    for (const QString &line : shown.split(QLatin1Char('\n'))) {
      // No line may be wider than the panel, or its end would be cut off even though the text has
      // been broken into lines.
      QVERIFY2(metrics.horizontalAdvance(line) <= panel->contentsRect().width(), qPrintable(line));
    }
    if (whole) {
      // With each newline turned back into a space the text must be the original, so lines break
      // at spaces and no character is lost.
      QCOMPARE(QString(shown).replace(QLatin1Char('\n'), QLatin1Char(' ')), text);
    } else {
      // In the shortened form the middle gives way: the kind and time of the fault at the start
      // and the next try at the end must both remain.
      QVERIFY2(shown.size() < text.size(), qPrintable(shown));
      QVERIFY2(QString(shown)
                   .replace(QLatin1Char('\n'), QLatin1Char(' '))
                   .startsWith(QStringLiteral("Database fault (lost connection) since 10:05:16")),
               qPrintable(shown));
      QVERIFY2(shown.endsWith(QStringLiteral("next try in 5 s")), qPrintable(shown));
    }
  }

  void communicationSettings() {
    clsMDRRegistrySettings &s = gMDRRegistrySettings();
    s.setEmailSMTPServers(QStringLiteral("smtp.shop.test"));
    s.setEmailSMTPPort(587);
    s.setEmailSSLType(2);
    s.setEmailMAPIProfile(QStringLiteral("Shop"));
    // Method 0 makes fax mail follow the e-mail settings, so the separate fax server entered next
    // must be ignored. SMS has method 1 and uses its own server and port.
    s.setFaxEmailMethod(0);
    s.setFaxSMTPServers(QStringLiteral("fax.other.test"));
    s.setSMSEmailMethod(1);
    s.setSMSSMTPServers(QStringLiteral("sms.other.test"));
    s.setSMSSMTPPort(2525);
    s.setProxyType(2);
    // A proxy type without an address: the address and port then have to come from the environment
    // variable set just below.
    s.setProxyAddress(QString());
    // Set just for the time of LoadSettings(), so that it does not influence network use in later
    // tests.
    qputenv("https_proxy", "http://proxy.shop.test:3128");
    frm_->LoadSettings();
    qunsetenv("https_proxy");
    QCOMPARE(gEmailSMTPPort, 587);
    QVERIFY(gEmailUseSSL);
    // Fax mail like the e-mail settings, SMS with its own.
    QCOMPARE(gFaxSMTPServers, QStringLiteral("smtp.shop.test"));
    QCOMPARE(gFaxSMTPPort, 587);
    QCOMPARE(gFaxMAPIProfile, QStringLiteral("Shop"));
    QVERIFY(gFaxUseSSL);
    QCOMPARE(gSMSSMTPServers, QStringLiteral("sms.other.test"));
    QCOMPARE(gSMSSMTPPort, 2525);
    // No proxy of its own: the environment's.
    QCOMPARE(gProxyAddress, QStringLiteral("proxy.shop.test"));
    QCOMPARE(gProxyPort, 3128);
    // The stored proxy type 2 decides the kind of firewall for FTP, even though the address was
    // taken from the environment.
    QCOMPARE(frm_->FTP().firewallType(), int(mdr::net::FtpControl::Socks5));
  }

  void setupLocksAndDialogs() {
    auto services = std::make_unique<LockedElsewhere>();
    // The window takes ownership of the services in the next line. This plain pointer is kept to
    // read the list of requests and is valid as long as that window lives.
    LockedElsewhere *locks = services.get();
    frm_ = std::make_unique<frmMain>(nullptr, std::move(services));
    openShop();
    // Process 1 is running and process 2 paused, so of the two message queues one is at rest.
    // Status 3 marks the purchase orders as being configured.
    mwtest::setQueue({{1, 1, QStringLiteral("E-mail"), 9, 1, 0},
                      {2, 2, QStringLiteral("SMS"), 4, 1, 0},
                      {5, 5, QStringLiteral("PO"), 3, 1, 0},
                      {9, 9, QStringLiteral("Web"), 5, 1, 0}});
    int opened = 0;
    frmMain::setupDialogs()[frmMain::sdMessageQueuing] = [&](QWidget *) { ++opened; };
    frmMain::setupDialogs()[frmMain::sdScheduledPurchaseOrders] = [&](QWidget *) { ++opened; };
    frm_->mnuSetup_Click();
    // One message queue at rest is enough; the purchase orders are being configured.
    QVERIFY(action("mnuSetupMessageQueuing")->isEnabled());
    QVERIFY(!action("mnuSetupScheduledPurchaseOrders")->isEnabled());
    // Registered dialogs only.
    QVERIFY(!action("mnuSetupWebSiteRepairStatus")->isEnabled());
    QVERIFY(!action("mnuSetupScheduledExports")->isEnabled());
    locks->asked.clear(); // the opener's own queue repair asked too
    frm_->mnuSetupMessageQueuing_Click();
    frmMain::setupDialogs().clear();
    // The lock is asked for before the dialog opens. As it was refused, the dialog must not have
    // appeared at all.
    QCOMPARE(opened, 0);
    QCOMPARE(locks->asked, QStringList({QStringLiteral("IO/0")}));
    QCOMPARE(
        env_->boxes.last(),
        QStringLiteral(
            "Another user is configuring Outgoing Message Queues.\r\nPlease try again later."));
    QCOMPARE(env_->styles.last(), int(modMsgBox::vbExclamation));
  }

  void setupOpensTheDialogUnderItsLock() {
    openShop();
    mwtest::setQueue({{9, 9, QStringLiteral("Web"), 2, 1, 0}});
    int opened = 0;
    frmMain::setupDialogs()[frmMain::sdWebSiteRepairStatus] = [&](QWidget *) { ++opened; };
    frm_->mnuSetup_Click();
    QVERIFY(action("mnuSetupWebSiteRepairStatus")->isEnabled());
    frm_->mnuSetupWebSiteRepairStatus_Click();
    frmMain::setupDialogs().clear();
    // The counterpart to setupLocksAndDialogs(): with the default services the lock is granted,
    // the dialog opens once and the lock stands in the shop's RecordLocks table under the module
    // code IW.
    QCOMPARE(opened, 1);
    QCOMPARE(
        mwtest::count(QStringLiteral("SELECT COUNT(*) FROM RecordLocks WHERE LockModule='IW'")), 1);
  }

  void autoOpenAtStart_data() {
    QTest::addColumn<bool>("samplePresent");
    QTest::newRow("sample present") << true;
    QTest::newRow("sample absent") << false;
  }
  void autoOpenAtStart() {
    QFETCH(bool, samplePresent);
    // Ends in a slash because file names are appended to the program folder directly.
    const QString folder =
        QDir(mdrtest::scratchDir()).filePath(QUuid::createUuid().toString(QUuid::Id128).left(8)) +
        QLatin1Char('/');
    QDir().mkpath(folder);
    if (samplePresent) {
      QFile::copy(mwtest::newShopFile(), folder + QStringLiteral("sample.mdr"));
    }
    // The program folder is global. It points at the test's folder only while the window loads and
    // is put back before any check can end the test.
    const QString saved = gProgramFolder;
    gProgramFolder = folder;
    gMDRRegistrySettings().setWillAutoOpenDatabase(true);
    frm_->Form_Load2();
    gProgramFolder = saved;
    // No recent file is set, so automatic opening turns to sample.mdr in the program folder. If
    // that is absent too, the program starts without a database and without a message.
    QCOMPARE(gDatabaseFormat, samplePresent ? int(dfAccess) : int(dfNone));
    QCOMPARE(frm_->statusText(1),
             samplePresent ? QStringLiteral("Idle...") : QStringLiteral("Stopped"));
    QVERIFY(env_->boxes.isEmpty());
    QVERIFY(frm_->timProcess().isActive());
    QCOMPARE(frm_->dbgQueue()->isVisible(), samplePresent);
  }

  // A configured database that is not there is named in the window and
  // the status bar, without a box.
  void desktopNamesAMissingDatabase() {
    // Nothing creates this file, so the path is valid but leads nowhere.
    const QString path = QDir(mdrtest::scratchDir()).filePath(QStringLiteral("gone.mdr"));
    gMDRRegistrySettings().setRecentFile(0, QStringLiteral("MDR|") + path);
    gMDRRegistrySettings().setWillAutoOpenDatabase(true);
    frm_->Form_Load2();
    QCOMPARE(gDatabaseFormat, int(dfNone));
    QVERIFY(env_->boxes.isEmpty());
    QCOMPARE(frm_->statusText(1), QStringLiteral("Stopped - Could not locate ") + path);
    QVERIFY(frm_->databaseLabel().contains(QStringLiteral("Could not locate ") + path));
    // The queue timer runs although no database is open, just as after a start with nothing
    // configured.
    QVERIFY(frm_->timProcess().isActive());
  }

  // The service runs the queue, so a window opened beside it just watches the service and leaves
  // its own queue timer off.
  void desktopBesideInstalledService() {
    gServiceInstalled = true;
    env_->services->services.insert(ntservice::ServiceName(),
                                    {{ntservice::ServiceName(), {}, {}, {}}, service::Running});
    frm_->Form_Load2();
    QVERIFY(frm_->timServiceStatus().isActive());
    QVERIFY(!frm_->timProcess().isActive());
  }
};

MDR_TEST(tst_frmMain)
#include "tst_frmMain.moc"
