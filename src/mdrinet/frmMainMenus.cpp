// The main window's menus, the queue grid's events, the recent databases and
// the service's state display.
#include "mdrinet/frmMain.h"

#include "app/AppGlobals.h"
#include "app/ProcessHost.h"
#include "app/ProcessQueue.h"
#include "app/mod35Service.h"
#include "core/Variant.h"
#include "database/BusyFileWait.h"
#include "dbservers/SQLOpenSettingsEnvironment.h"
#include "dbservers/frmSQLOpen.h"
#include "environment/DesktopHooks.h"
#include "environment/clsMDRAbout.h"
#include "environment/clsMDRHelp.h"
#include "environment/clsMDRRegistrySettings.h"
#include "environment/clsNTService.h"
#include "environment/mod35Error.h"
#include "environment/mod35General.h"
#include "environment/mod35GeneralUi.h"
#include "environment/modMsgBox.h"
#include "exports/mod35ScheduledExports.h"
#include "logviewer/frmLogViewer.h"
#include "mdrinet/QueueGridModel.h"
#include "mdrinet/modMDRStartVavarazoRozezuv.h"
#include "printing/PrintGlobals.h"
#include "shopenv/mod35Security.h"

#include <QCursor>
#include <QFileDialog>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTableView>

namespace {

// The message texts use this line break between their sentences, and AboutText also uses it
// between its headings.
const QString CRLF = QStringLiteral("\r\n");
// The queue queries are pasted together from pieces, so this one ends in a space. "SELECT IUQType
// " + kQueueTable + gNoLockHint + "WHERE IUQID=7" still reads as separate words when the hint adds
// nothing. Keep the trailing space when the table clause changes.
const QString kQueueTable = QStringLiteral("FROM VavarazoRozezuvQueue ");

// Pads a process number to at least three digits for captions: 7 becomes "007", while 1234 stays
// "1234". SQL text takes num() instead, which adds no zeros.
QString id3(int id) {
  return rt::Format(rt::Variant(id), QStringLiteral("000"));
}
QString num(int n) {
  return QString::number(n);
}
// Turns a null or empty field into an empty string before CStr sees it, so a process without a
// description still gets its log line in moveAllProcesses and mnuLogSetAllMode_Click.
QString textOf(const rt::Variant &v) {
  return v.isNull() || v.isEmpty() ? QString() : rt::CStr(v);
}
// The menus query the queue only when a database is open, no opening is under way, and no
// statement is waiting for the shop file. The last test matters because a menu can be opened while
// such a wait is in progress, and a further query would then start on top of the waiting one.
bool databaseReady() {
  return gDatabaseFormat != dfNone && !gDatabaseSwitching && !ado::isWaitingForBusyFile();
}

// Indexed by the IUQLogLevel value, so the order must stay that of levelCaptions in buildMenus:
// level 1 is Standard in both. The menu commands pass only 0 to 2, and the array is read without a
// range check.
const char *const kLevelNames[] = {"Minimal", "Standard", "Verbose"};

// Runs a menu command; a database error inside it goes to the central error
// routine instead of ending the program.
void guarded(const QString &source, const std::function<void()> &command) {
  mod35Error::GuardEventHandler(source, command);
}

} // namespace

// --- Building the menus.

void frmMain::buildMenus() {
  // Adds a plain command. The object name also gives the error source: "mnuFileExit" is reported
  // as "frmMain.mnuFileExit_Click". The name and command are copied into the connection, so the
  // temporary QByteArray names used in the loops below may go away after the call. With the window
  // as context object, the connection ends when the window does.
  auto item = [this](QMenu *menu, const char *name, const QString &caption,
                     const std::function<void()> &command) {
    QAction *a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    const QString source =
        QStringLiteral("frmMain.") + QString::fromLatin1(name) + QStringLiteral("_Click");
    connect(a, &QAction::triggered, this, [source, command] { guarded(source, command); });
    return a;
  };
  // A check-mark item: the command reads the mark as the menu showed it, so
  // Qt's own toggle is undone first; the menu's opening refreshes the mark.
  auto checkItem = [this](QMenu *menu, const char *name, const QString &caption,
                          const std::function<void()> &command) {
    QAction *a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    a->setCheckable(true);
    const QString source =
        QStringLiteral("frmMain.") + QString::fromLatin1(name) + QStringLiteral("_Click");
    connect(a, &QAction::triggered, this, [a, source, command](bool checked) {
      // Example: the item shows no mark and the user clicks it. Qt sets the mark, this line takes
      // it off again, and the command reads "unchecked" and stores its opposite, true. Without
      // this line the command would store the old value. setChecked does not emit triggered, so
      // the handler is not entered again.
      a->setChecked(!checked);
      guarded(source, command);
    });
    return a;
  };
  // A null parent puts the menu on the menu bar, any other parent makes it a submenu. The name
  // goes on both the menu and its action, because enabling and disabling a submenu is done on the
  // action, and either can then be found by name.
  auto menu = [this](QMenu *parent, const char *name, const QString &caption) {
    QMenu *m = parent ? parent->addMenu(caption) : menuBar()->addMenu(caption);
    m->setObjectName(QString::fromLatin1(name));
    m->menuAction()->setObjectName(QString::fromLatin1(name));
    return m;
  };
  // Runs the menu's handler just before the menu appears. The item states are worked out there and
  // nowhere kept up to date in between, so a command that changes a setting need not touch its own
  // mark or dot.
  auto opening = [this](QMenu *m, const char *name, const std::function<void()> &handler) {
    const QString source =
        QStringLiteral("frmMain.") + QString::fromLatin1(name) + QStringLiteral("_Click");
    connect(m, &QMenu::aboutToShow, this, [source, handler] { guarded(source, handler); });
  };

  // File
  mnuFile_ = menu(nullptr, "mnuFile", QStringLiteral("&File"));
  opening(mnuFile_, "mnuFile", [this] { mnuFile_Click(); });
  mnuFileOpen_ = menu(mnuFile_, "mnuFileOpen", QStringLiteral("&Open Database"));
  mnuFileOpenMDR_ =
      item(mnuFileOpen_, "mnuFileOpenMDR", QStringLiteral("&MDR (Embedded SQLite) Database..."),
           [this] { mnuFileOpenMDR_Click(); });
  mnuFileOpenMySQL_ = item(mnuFileOpen_, "mnuFileOpenMySQL", QStringLiteral("M&ySQL Database..."),
                           [this] { mnuFileOpenMySQL_Click(); });
  mnuFileOpenMSSQL_ =
      item(mnuFileOpen_, "mnuFileOpenMSSQL", QStringLiteral("Microsoft &SQL Server Database..."),
           [this] { mnuFileOpenMSSQL_Click(); });
  mnuFileClose_ = item(mnuFile_, "mnuFileClose", QStringLiteral("&Close Database"),
                       [this] { mnuFileClose_Click(); });
  mnuFile_->addSeparator()->setObjectName(QStringLiteral("mnuFileBar1"));
  mnuFileAutoOpenDB_ =
      checkItem(mnuFile_, "mnuFileAutoOpenDB", QStringLiteral("A&utoOpen Database"),
                [this] { mnuFileAutoOpenDB_Click(); });
  mnuFile_->addSeparator()->setObjectName(QStringLiteral("mnuFileBar2"));
  mnuFileMinimize_ = menu(mnuFile_, "mnuFileMinimize", QStringLiteral("&Minimize"));
  mnuMinimizeTo_[0] = item(mnuFileMinimize_, "mnuMinimizeTo_0", QStringLiteral("To &Task Bar"),
                           [this] { mnuMinimizeTo_Click(0); });
  mnuMinimizeTo_[1] = item(mnuFileMinimize_, "mnuMinimizeTo_1", QStringLiteral("To &System Tray"),
                           [this] { mnuMinimizeTo_Click(1); });
  mnuFileMinimize_->addSeparator()->setObjectName(QStringLiteral("mnuMinimizeBar1"));
  mnuFileAutoMinimize_ =
      checkItem(mnuFileMinimize_, "mnuFileAutoMinimize", QStringLiteral("&On Program Startup"),
                [this] { mnuFileAutoMinimize_Click(); });
  mnuFile_->addSeparator()->setObjectName(QStringLiteral("mnuFileBar3"));
  // The four recent entries exist from the start but stay hidden and without a caption until
  // FillRecentMenu or MoveToTopOfRecentList gives them one. Visibility is later read as "this slot
  // is in use", so an empty slot must never be shown.
  for (int i = 0; i < 4; ++i) {
    const QByteArray name = "mnuFileRecent_" + QByteArray::number(i);
    mnuFileRecent_[i] =
        item(mnuFile_, name.constData(), QString(), [this, i] { mnuFileRecent_Click(i); });
    mnuFileRecent_[i]->setVisible(false);
  }
  mnuFileBar4_ = mnuFile_->addSeparator();
  mnuFileBar4_->setObjectName(QStringLiteral("mnuFileBar4"));
  mnuFileBar4_->setVisible(false);
  mnuFileExit_ =
      item(mnuFile_, "mnuFileExit", QStringLiteral("E&xit"), [this] { mnuFileExit_Click(); });

  // Queue
  mnuQue_ = menu(nullptr, "mnuQue", QStringLiteral("&Queue"));
  opening(mnuQue_, "mnuQue", [this] { mnuQue_Click(); });
  mnuQueRunNow_ = item(mnuQue_, "mnuQueRunNow", QStringLiteral("Run Process Once &Now"),
                       [this] { mnuQueRunNow_Click(); });
  mnuQue_->addSeparator();
  mnuQuePauseProcess_ = item(mnuQue_, "mnuQuePauseProcess", QStringLiteral("&Pause Process "),
                             [this] { mnuQuePauseProcess_Click(); });
  mnuQuePauseAll_ = item(mnuQue_, "mnuQuePauseAll", QStringLiteral("Pause &All Processes"),
                         [this] { mnuQuePauseAll_Click(); });
  mnuQue_->addSeparator();
  mnuQueResumeProcess_ = item(mnuQue_, "mnuQueResumeProcess", QStringLiteral("&Resume Process"),
                              [this] { mnuQueResumeProcess_Click(); });
  mnuQueResumeAll_ = item(mnuQue_, "mnuQueResumeAll", QStringLiteral("Resume A&ll Processes"),
                          [this] { mnuQueResumeAll_Click(); });

  // Logging
  const QString levelCaptions[3] = {QStringLiteral("&Minimal"), QStringLiteral("&Standard"),
                                    QStringLiteral("&Verbose")};
  mnuLog_ = menu(nullptr, "mnuLog", QStringLiteral("&Logging"));
  opening(mnuLog_, "mnuLog", [this] { mnuLog_Click(); });
  mnuLogSetProcess_ = menu(mnuLog_, "mnuLogSetProcess", QStringLiteral("Set &Process Logging to"));
  for (int i = 0; i < 3; ++i) {
    const QByteArray name = "mnuLogSetProcessMode_" + QByteArray::number(i);
    mnuLogSetProcessMode_[i] = item(mnuLogSetProcess_, name.constData(), levelCaptions[i],
                                    [this, i] { mnuLogSetProcessMode_Click(i); });
  }
  mnuLogSetAll_ =
      menu(mnuLog_, "mnuLogSetAll", QStringLiteral("Set Logging for &All Processes to"));
  for (int i = 0; i < 3; ++i) {
    const QByteArray name = "mnuLogSetAllMode_" + QByteArray::number(i);
    mnuLogSetAllMode_[i] = item(mnuLogSetAll_, name.constData(), levelCaptions[i],
                                [this, i] { mnuLogSetAllMode_Click(i); });
  }
  mnuLog_->addSeparator();
  mnuLogView_ = item(mnuLog_, "mnuLogView", QStringLiteral("&View Log File..."),
                     [this] { mnuLogView_Click(); });
  mnuLog_->addSeparator();
  mnuLogAutoDelete_ = menu(mnuLog_, "mnuLogAutoDelete", QStringLiteral("Auto-&Delete Log Entries"));
  const QString periods[5] = {QStringLiteral("&Never"), QStringLiteral("After 1 &Hour"),
                              QStringLiteral("After 1 &Day"), QStringLiteral("After 1 &Week"),
                              QStringLiteral("After 1 &Month")};
  // The item's position is the period's value: mnuLogAutoDeleteItem_Click stores the index as it
  // is, and mnuLog_Click compares it with the runner's period to place the dot. Reordering the
  // captions would change the meaning of settings already saved.
  for (int i = 0; i < 5; ++i) {
    const QByteArray name = "mnuLogAutoDeleteItem_" + QByteArray::number(i);
    mnuLogAutoDeleteItem_[i] = item(mnuLogAutoDelete_, name.constData(), periods[i],
                                    [this, i] { mnuLogAutoDeleteItem_Click(i); });
  }

  // Setup
  mnuSetup_ = menu(nullptr, "mnuSetup", QStringLiteral("&Setup"));
  opening(mnuSetup_, "mnuSetup", [this] { mnuSetup_Click(); });
  mnuSetupLang_ = menu(mnuSetup_, "mnuSetupLang", QStringLiteral("&Language"));
  const QString languages[3] = {QStringLiteral("&English"), QStringLiteral("English/&French"),
                                QStringLiteral("English/&Spanish")};
  // The position is the choice handed to mnuLanguageItem_Click, whose code table has the same
  // order, and mnuSetup_Click maps the current code back to the same position. All three must
  // change together.
  for (int i = 0; i < 3; ++i) {
    const QByteArray name = "mnuLanguageItem_" + QByteArray::number(i);
    mnuLanguageItem_[i] = item(mnuSetupLang_, name.constData(), languages[i],
                               [this, i] { mnuLanguageItem_Click(i); });
  }
  mnuSetupCommunicationOptions_ =
      item(mnuSetup_, "mnuSetupCommunicationOptions", QStringLiteral("&Communication Options..."),
           [this] { mnuSetupCommunicationOptions_Click(); });
  mnuSetup_->addSeparator();
  mnuSetupMessageQueuing_ =
      item(mnuSetup_, "mnuSetupMessageQueuing", QStringLiteral("&Outgoing Message Queues..."),
           [this] { mnuSetupMessageQueuing_Click(); });
  mnuSetupScheduledPurchaseOrders_ = item(mnuSetup_, "mnuSetupScheduledPurchaseOrders",
                                          QStringLiteral("Scheduled &Purchase Orders..."),
                                          [this] { mnuSetupScheduledPurchaseOrders_Click(); });
  mnuSetupScheduledReports_ =
      item(mnuSetup_, "mnuSetupScheduledReports", QStringLiteral("Scheduled &Reports..."),
           [this] { mnuSetupScheduledReports_Click(); });
  mnuSetupScheduledImports_ =
      item(mnuSetup_, "mnuSetupScheduledImports", QStringLiteral("Scheduled &Imports..."),
           [this] { mnuSetupScheduledImports_Click(); });
  mnuSetupScheduledExports_ =
      item(mnuSetup_, "mnuSetupScheduledExports", QStringLiteral("Scheduled &Exports..."),
           [this] { mnuSetupScheduledExports_Click(); });
  mnuSetupWebSiteRepairStatus_ =
      item(mnuSetup_, "mnuSetupWebSiteRepairStatus", QStringLiteral("Repair Status &Web Site..."),
           [this] { mnuSetupWebSiteRepairStatus_Click(); });

  // Startup
  mnuStartup_ = menu(nullptr, "mnuStartup", QStringLiteral("S&tartup"));
  opening(mnuStartup_, "mnuStartup", [this] { mnuStartup_Click(); });
  mnuStartupAutoStart_ = checkItem(mnuStartup_, "mnuStartupAutoStart",
                                   QStringLiteral("&AutoStart Vavarazo Rozezuv on Bootup"),
                                   [this] { mnuStartupAutoStart_Click(); });
  mnuStartupDelay_ = checkItem(mnuStartup_, "mnuStartupDelay",
                               QStringLiteral("&Delay Service Startup for 1 Minute"),
                               [this] { mnuStartupDelay_Click(); });
  mnuStartup_->addSeparator()->setObjectName(QStringLiteral("mnuStartupBar1"));
  mnuStartupInstallService_ = item(mnuStartup_, "mnuStartupInstallService",
                                   QStringLiteral("&Install Vavarazo Rozezuv Server Service"),
                                   [this] { mnuStartupInstallService_Click(); });
  mnuStartupStartService_ = item(mnuStartup_, "mnuStartupStartService",
                                 QStringLiteral("&Start Vavarazo Rozezuv Server Service"),
                                 [this] { mnuStartupStartService_Click(); });
  mnuStartupStopService_ = item(mnuStartup_, "mnuStartupStopService",
                                QStringLiteral("S&top Vavarazo Rozezuv Server Service"),
                                [this] { mnuStartupStopService_Click(); });
  mnuStartupUninstallService_ = item(mnuStartup_, "mnuStartupUninstallService",
                                     QStringLiteral("&Uninstall Vavarazo Rozezuv Server Service"),
                                     [this] { mnuStartupUninstallService_Click(); });

  // Help
  mnuHelp_ = menu(nullptr, "mnuHelp", QStringLiteral("&Help"));
  item(mnuHelp_, "mnuHelpUsersGuide", QStringLiteral("View &User's Guide"),
       [this] { mnuHelpUsersGuide_Click(); });
  item(mnuHelp_, "mnuHelpWeb", QStringLiteral("Help on the &Web"), [this] { mnuHelpWeb_Click(); });
  mnuHelp_->addSeparator();
  item(mnuHelp_, "mnuHelpReadMe", QStringLiteral("View &Read Me File"),
       [this] { mnuHelpReadMe_Click(); });
  item(mnuHelp_, "mnuHelpLicense", QStringLiteral("View &License Agreement"),
       [this] { mnuHelpLicense_Click(); });
  mnuHelp_->addSeparator();
  item(mnuHelp_, "mnuHelpAbout", QStringLiteral("&About Mendora"),
       [this] { mnuHelpAbout_Click(); });

  // The queue pop-up and the tray menu live outside the menu bar.
  mnuPopup_ = new QMenu(this);
  // This menu has no opening handler. dbgQueue_RightClick fills in the process number, the states
  // and the dots before it shows the menu, which is why most captions are created empty here.
  mnuPopup_->setObjectName(QStringLiteral("mnuPopup"));
  mnuPopupSetup_ = item(mnuPopup_, "mnuPopupSetup", QString(), [this] { mnuPopupSetup_Click(); });
  mnuPopupBar1_ = mnuPopup_->addSeparator();
  mnuPopupRunNow_ =
      item(mnuPopup_, "mnuPopupRunNow", QString(), [this] { mnuPopupRunNow_Click(); });
  mnuPopupPause_ = item(mnuPopup_, "mnuPopupPause", QString(), [this] { mnuPopupPause_Click(); });
  mnuPopupResume_ =
      item(mnuPopup_, "mnuPopupResume", QString(), [this] { mnuPopupResume_Click(); });
  mnuPopup_->addSeparator();
  mnuPopupLog_ = menu(mnuPopup_, "mnuPopupLog", QString());
  for (int i = 0; i < 3; ++i) {
    const QByteArray name = "mnuPopupLogMode_" + QByteArray::number(i);
    mnuPopupLogMode_[i] = item(mnuPopupLog_, name.constData(), levelCaptions[i],
                               [this, i] { mnuPopupLogMode_Click(i); });
  }

  mnuTray_ = new QMenu(QStringLiteral("SystemTray"), this);
  mnuTray_->setObjectName(QStringLiteral("mnuTray"));
  mnuTrayRestore_ = item(mnuTray_, "mnuTrayRestore", QStringLiteral("&Restore"),
                         [this] { mnuTrayRestore_Click(); });
  mnuTrayExit_ =
      item(mnuTray_, "mnuTrayExit", QStringLiteral("E&xit"), [this] { mnuTrayExit_Click(); });
}

// --- The dot beside a chosen item.

void frmMain::SetMenuItemCheckBitmap(QAction *item, bool showDot) {
  // Marks or unmarks one item of a one-of-several choice. The callers go through the whole group
  // and pass true for the chosen item only, since nothing here clears the dot of the others.
  if (!item) {
    return;
  }
  item->setIcon(showDot ? menuDot() : QIcon());
  // An icon cannot easily be asked which picture it holds, so the state is also kept as a
  // property. HasMenuDot reads that property, and the two must be set together.
  item->setProperty("menuDot", showDot);
  // Some platforms and styles hide icons in menus by default. This overrides that for the item,
  // because the dot is the only sign of the current choice.
  item->setIconVisibleInMenu(true);
}

bool frmMain::HasMenuDot(const QAction *item) {
  return item && item->property("menuDot").toBool();
}

// Finds the item by zero-based positions instead of by pointer. Separators count as positions: in
// the File menu Open Database is 0, Close 1, a separator 2, AutoOpen 3, a separator 4 and Minimize
// 5, so (0, 5, 1, true) puts the dot on "To System Tray". Adding an item higher up shifts the
// positions. A position out of range, or one without a submenu, is ignored.
void frmMain::SetMenuItemCheckBitmap(int topMenu, int subMenu, int item, bool showDot) {
  const QList<QAction *> top = menuBar()->actions();
  if (topMenu < 0 || topMenu >= top.size() || !top.at(topMenu)->menu()) {
    return;
  }
  const QList<QAction *> level1 = top.at(topMenu)->menu()->actions();
  if (subMenu < 0 || subMenu >= level1.size() || !level1.at(subMenu)->menu()) {
    return;
  }
  const QList<QAction *> items = level1.at(subMenu)->menu()->actions();
  if (item >= 0 && item < items.size()) {
    SetMenuItemCheckBitmap(items.at(item), showDot);
  }
}

// The same walk one submenu deeper, with the same rules: positions start at zero, separators
// count, and a step that leads to no submenu ends the call without a change.
void frmMain::SetMenuItemCheckBitmap(int topMenu, int subMenu, int subMenu2, int item,
                                     bool showDot) {
  const QList<QAction *> top = menuBar()->actions();
  if (topMenu < 0 || topMenu >= top.size() || !top.at(topMenu)->menu()) {
    return;
  }
  const QList<QAction *> level1 = top.at(topMenu)->menu()->actions();
  if (subMenu < 0 || subMenu >= level1.size() || !level1.at(subMenu)->menu()) {
    return;
  }
  const QList<QAction *> level2 = level1.at(subMenu)->menu()->actions();
  if (subMenu2 < 0 || subMenu2 >= level2.size() || !level2.at(subMenu2)->menu()) {
    return;
  }
  const QList<QAction *> items = level2.at(subMenu2)->menu()->actions();
  if (item >= 0 && item < items.size()) {
    SetMenuItemCheckBitmap(items.at(item), showDot);
  }
}

// --- Queries of the menus.

int frmMain::readQueueInt(const QString &sql, bool *found) const {
  *found = false;
  // With no database open there is nothing to ask, and the result is 0 with *found false. Callers
  // must therefore look at *found wherever 0 is also a real value, such as a log level or a
  // process type.
  if (gDatabaseFormat == dfNone) {
    return 0;
  }
  ado::Recordset rs = gShopReadConnection.OpenReadOnly(sql);
  if (rs.Eof()) {
    return 0;
  }
  *found = true;
  const rt::Variant v = rs.value(0);
  // A null field reads as 0 while *found stays true, because the row does exist. A queue row
  // without a log level thus shows the dot at Minimal, the item for level 0. Only the first column
  // of the first row is read.
  return v.isNull() || v.isEmpty() ? 0 : rt::CLng(v);
}

// --- The grid.

void frmMain::DrawProcessQueue() {
  // While a statement waits for the shop file the grid keeps its rows.
  if (gRunningAsService || gDatabaseFormat == dfNone || !dbgQueue_ || ado::isWaitingForBusyFile()) {
    return;
  }
  // Painting is switched off for the whole redraw, so the user does not see the grid empty,
  // refilled and scrolled in turn. The destructor switches it on again on every way out, including
  // an exception from the refresh, which would otherwise leave the window frozen on screen.
  struct Updates {
    QWidget *w;
    explicit Updates(QWidget *widget) : w(widget) { w->setUpdatesEnabled(false); }
    ~Updates() { w->setUpdatesEnabled(true); }
  } suspended(this);
  // The scroll position and the selected process are noted before the refresh, which may replace
  // or reorder the rows. The selection is remembered by process number and not by row for the same
  // reason.
  const int scroll = dbgQueue_->verticalScrollBar()->value();
  const int selected = selectedProcessID_;
  model_->refresh();
  if (gridButtonHeld_) {
    gridRedrawnUnderButton_ = true;
  }
  for (int c = 0; c < QueueGridModel::colCount; ++c) {
    // Widths are given in twips, fifteen to a pixel at 96 dots per inch: 1500 twips become 100
    // pixels. A column without a positive width is skipped here; the description column gets its
    // width from SetDescriptionColumnWidth, called after the others are fitted.
    const int twips = QueueGridModel::ColumnWidthTwips(c);
    if (twips > 0) {
      mod35General::FitGridColumn(dbgQueue_, c, twips / 15);
    }
  }
  SetDescriptionColumnWidth();
  if (selected != 0) {
    dbgQueue_->verticalScrollBar()->setValue(scroll);
    // If the selected process is no longer in the queue, the first row takes its place, so the
    // menus do not go on naming a process that has gone. With an empty queue the row stays at -1
    // and the old selection is left as it was.
    int row = model_->rowOfProcess(selected);
    if (row < 0 && model_->rowCount() > 0) {
      row = 0;
    }
    if (row >= 0) {
      dbgQueue_->setCurrentIndex(model_->index(row, 0));
      // Called directly, because setting an index that is already current emits no change signal.
      // The stored process number, its description and the menu captions follow the row in any
      // case.
      dbgQueue_RowColChange();
    }
  }
}

// Puts the selected process's number into the menu bar captions, so process 7 gives "Run Process
// 007 Once Now". The pop-up menu has captions of its own, set in dbgQueue_RightClick.
void frmMain::updateQueueCaptions(int processID) {
  const QString id = id3(processID);
  mnuQueRunNow_->setText(QStringLiteral("Run Process ") + id + QStringLiteral(" Once &Now"));
  mnuQuePauseProcess_->setText(QStringLiteral("&Pause Process ") + id);
  mnuQueResumeProcess_->setText(QStringLiteral("&Resume Process ") + id);
  mnuLogSetProcess_->setTitle(QStringLiteral("Set &Process ") + id + QStringLiteral(" Logging to"));
}

// Makes the grid's current row the selected process. An invalid index, or one past the model's
// rows, changes nothing, so the last selected process is kept while the grid is without a current
// row.
void frmMain::dbgQueue_RowColChange() {
  if (!dbgQueue_) {
    return;
  }
  const QModelIndex current = dbgQueue_->currentIndex();
  if (!current.isValid() || current.row() >= model_->rows().size()) {
    return;
  }
  const QueueGridModel::Row &r = model_->rows().at(current.row());
  selectedProcessID_ = r.processID;
  selectedProcessDesc_ = r.description;
  updateQueueCaptions(r.processID);
}

// The order matters here: the row under the pointer is selected first, then that selection is
// copied to the menu's process, and only then are the states worked out for it. A click below the
// last row (-1) leaves the selection alone, and the menu then applies to the process already
// selected.
void frmMain::dbgQueue_RightClick(int row, bool showPopup) {
  if (row >= 0 && row < model_->rowCount()) {
    dbgQueue_->setCurrentIndex(model_->index(row, 0));
    dbgQueue_RowColChange();
  }
  menuProcessID_ = selectedProcessID_;
  menuProcessDesc_ = selectedProcessDesc_;
  const QString m = num(menuProcessID_);
  const QString id = id3(menuProcessID_);
  // Brings the Setup items of the menu bar up to date, since the pop-up's Setup item copies its
  // enabled state from one of them below. Without this call it would copy the state from the last
  // time the Setup menu was opened.
  mnuSetup_Click();

  mnuPopupSetup_->setVisible(false);
  bool found = false;
  const int type = readQueueInt(QStringLiteral("SELECT IUQType ") + kQueueTable + gNoLockHint +
                                    QStringLiteral("WHERE IUQID=") + m,
                                &found);
  if (found) {
    QString caption;
    QAction *like = nullptr;
    // Types 0 to 3 share the one dialog for outgoing messages, and each of the types 5 to 9 has
    // its own. For any other type "like" stays null and the Setup item remains hidden, together
    // with the separator under it.
    switch (type) {
    case 0:
    case 1:
    case 2:
    case 3:
      caption = QStringLiteral("Setup Outgoing Message Queues...");
      like = mnuSetupMessageQueuing_;
      break;
    case 5:
      caption = QStringLiteral("Setup Scheduled Purchase Orders...");
      like = mnuSetupScheduledPurchaseOrders_;
      break;
    case 6:
      caption = QStringLiteral("Setup Scheduled Reports...");
      like = mnuSetupScheduledReports_;
      break;
    case 7:
      caption = QStringLiteral("Setup Scheduled Imports...");
      like = mnuSetupScheduledImports_;
      break;
    case 8:
      caption = QStringLiteral("Setup Scheduled Exports...");
      like = mnuSetupScheduledExports_;
      break;
    case 9:
      caption = QStringLiteral("Setup Repair Status Web Site...");
      like = mnuSetupWebSiteRepairStatus_;
      break;
    default:
      break;
    }
    if (like) {
      mnuPopupSetup_->setText(caption);
      // The type travels with the item as text, and mnuPopupSetup_Click picks the command by it:
      // "7" leads to Scheduled Imports. The click then needs no second query.
      mnuPopupSetup_->setData(num(type));
      mnuPopupSetup_->setEnabled(like->isEnabled());
      mnuPopupSetup_->setVisible(true);
    }
  }
  mnuPopupBar1_->setVisible(mnuPopupSetup_->isVisible());

  mnuPopupRunNow_->setText(QStringLiteral("Run Process ") + id + QStringLiteral(" Once &Now"));
  mnuPopupPause_->setText(QStringLiteral("&Pause Process ") + id);
  mnuPopupResume_->setText(QStringLiteral("Resume Process ") + id);
  mnuPopupRunNow_->setEnabled(false);
  mnuPopupPause_->setEnabled(false);
  mnuPopupResume_->setEnabled(false);
  const int status = readQueueInt(QStringLiteral("SELECT IUQStatus ") + kQueueTable + gNoLockHint +
                                      QStringLiteral("WHERE IUQID=") + m,
                                  &found);
  if (found) {
    // The same rules as in mnuQue_Click, and they must stay the same. Status 4 allows Run and
    // Resume, 5 allows Run and Pause, 8 only Resume and 9 only Pause. Any other status, or a
    // process that is no longer in the queue, leaves all three disabled.
    mnuPopupRunNow_->setEnabled(status == 4 || status == 5);
    mnuPopupResume_->setEnabled(status == 4 || status == 8);
    mnuPopupPause_->setEnabled(status == 5 || status == 9);
  }

  mnuPopupLog_->setTitle(QStringLiteral("Set Process ") + id + QStringLiteral(" &Logging to"));
  mnuPopupLog_->menuAction()->setEnabled(true);
  const int level = readQueueInt(QStringLiteral("SELECT IUQLogLevel ") + kQueueTable + gNoLockHint +
                                     QStringLiteral("WHERE IUQID=") + m,
                                 &found);
  if (!found) {
    mnuPopupLog_->menuAction()->setEnabled(false);
  }
  for (int i = 0; i < 3; ++i) {
    mnuPopupLogMode_[i]->setEnabled(true);
    SetMenuItemCheckBitmap(mnuPopupLogMode_[i], found && i == level);
  }
  if (showPopup) {
    // The pop-up takes the button's release.
    gridButtonHeld_ = false;
    gridRedrawnUnderButton_ = false;
    // exec returns only when the menu has closed, so everything the menu shows has to be ready
    // before this line.
    mnuPopup_->exec(QCursor::pos());
  }
}

// --- File menu.

void frmMain::mnuFile_Click() {
  // Works out the File menu's states each time it opens. Opening and the recent entries need no
  // database to be open, closing needs one and no run in progress, and all of them are off while
  // an opening is under way.
  clsMDRRegistrySettings &settings = gMDRRegistrySettings();
  mnuFileOpen_->menuAction()->setEnabled(gDatabaseFormat == dfNone && !gDatabaseSwitching);
  mnuFileClose_->setEnabled(gDatabaseFormat != dfNone && !runner_.IsProcessing() &&
                            !gDatabaseSwitching);
  mnuFileAutoOpenDB_->setEnabled(!gServiceInstalled && !gDatabaseSwitching);
  // With the service installed the item shows a mark whatever the stored setting is, and it is
  // disabled above so the user cannot change it. The stored setting itself is not touched and
  // shows again once the service is uninstalled.
  mnuFileAutoOpenDB_->setChecked(gServiceInstalled || settings.WillAutoOpenDatabase());
  for (int i = 0; i < 2; ++i) {
    SetMenuItemCheckBitmap(mnuMinimizeTo_[i], i == minimizeTo_);
  }
  mnuFileAutoMinimize_->setChecked(settings.WillStartMinimized());
  for (QAction *recent : mnuFileRecent_) {
    recent->setEnabled(gDatabaseFormat == dfNone && !gDatabaseSwitching);
  }
}

// The mark still shows the state from before the click, because checkItem undid Qt's toggle. Its
// opposite is therefore the new setting. The same holds for the other check-mark commands.
void frmMain::mnuFileAutoOpenDB_Click() {
  gMDRRegistrySettings().setWillAutoOpenDatabase(!mnuFileAutoOpenDB_->isChecked());
}

void frmMain::mnuFileAutoMinimize_Click() {
  gMDRRegistrySettings().setWillStartMinimized(!mnuFileAutoMinimize_->isChecked());
}

// Index 0 is the task bar and 1 the system tray. The choice is kept both in the window and in the
// settings. The dot is not moved here, as mnuFile_Click sets it the next time the menu opens.
void frmMain::mnuMinimizeTo_Click(int index) {
  if (index != minimizeTo_) {
    minimizeTo_ = index;
    gMDRRegistrySettings().setMinimizeWindowTo(index);
  }
}

void frmMain::mnuFileOpenMDR_Click() {
  const QString ext = QStringLiteral("mdr");
  QFileDialog dialog(this, QStringLiteral("Open Mendora Database"));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilter(QStringLiteral("Mendora Databases (*.") + ext + QStringLiteral(")"));
  dialog.setDefaultSuffix(ext);
  dialog.setOption(QFileDialog::ReadOnly, false);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return;
  }
  const QString name = mod35General::GetUNCPath(dialog.selectedFiles().first());
  // Each pass is one attempt to open the chosen file. It ends when the opening returns, with or
  // without a database, or when the error routine answers false. A true answer tries the same file
  // again without showing the file dialog a second time.
  for (;;) {
    try {
      // While this flag is set databaseReady() is false and the menus disable the database
      // commands, so events handled during the opening cannot start a second one. It is cleared
      // after success and again in the catch, before the error routine is called, so the menus are
      // not left locked.
      gDatabaseSwitching = true;
      OpenRecentDatabase(name, dfAccess);
      gDatabaseSwitching = false;
      if (gDatabaseFormat != dfNone) {
        DrawProcessQueue();
        ShowQueue(true);
      }
      return;
    } catch (const std::exception &e) {
      gDatabaseSwitching = false;
      if (!mod35Error::HandleError(QStringLiteral("Unable to open the MDR database"), 0,
                                   QString::fromUtf8(e.what()),
                                   QStringLiteral("frmMain.mnuFileOpenMDR"))) {
        // A failed opening may have stopped halfway, so giving up goes through the normal close
        // instead of just returning.
        CloseDatabase();
        return;
      }
    }
  }
}

namespace {
// Collects the recent entries as the menu shows them, number and type included, for example "&2
// SQL - \\server\shop". Hidden slots are left out.
QStringList recentCaptions(QAction *const *items) {
  QStringList list;
  for (int i = 0; i < 4; ++i) {
    if (items[i]->isVisible()) {
      list << items[i]->text();
    }
  }
  return list;
}
} // namespace

void frmMain::mnuFileOpenMSSQL_Click() {
  openSqlDatabase(dfSQLServer);
}

void frmMain::mnuFileOpenMySQL_Click() {
  openSqlDatabase(dfMySQL);
}

// Common to SQL Server and MySQL. The dialog leaves its result in the SQL globals, which is why
// OpenRecentDatabase gets an empty path and only the format. The dialog runs once, outside the
// loop: a retry after an error uses the values already entered.
void frmMain::openSqlDatabase(int format) {
  const bool sqlServer = format == dfSQLServer;
  SQLOpenSettingsEnvironment environment(recentCaptions(mnuFileRecent_));
  frmSQLOpen dialog(environment, this);
  if (sqlServer) {
    dialog.Form_LoadMSSQL();
  } else {
    dialog.Form_LoadMySQL();
  }
  // Only the dialog's Open opens: a Cancel never opens values left over
  // from an earlier attempt.
  const bool accepted = dialog.exec() == QDialog::Accepted;
  for (;;) {
    try {
      gDatabaseSwitching = true;
      // A cancelled dialog or an empty server name opens nothing, but still falls through to
      // ShowDatabaseName, so the displayed name matches the state after the dialog.
      if (accepted && !gSQLServerName.isEmpty()) {
        OpenRecentDatabase(QString(), format);
      }
      gDatabaseSwitching = false;
      ShowDatabaseName();
      return;
    } catch (const std::exception &e) {
      gDatabaseSwitching = false;
      if (!mod35Error::HandleError(QStringLiteral("Unable to open the SQL database"), 0,
                                   QString::fromUtf8(e.what()),
                                   sqlServer ? QStringLiteral("frmMain.mnuFileOpenMSSQL")
                                             : QStringLiteral("frmMain.mnuFileOpenMySQL"))) {
        CloseDatabase();
        return;
      }
    }
  }
}

void frmMain::mnuFileRecent_Click(int index) {
  if (index < 0 || index > 3) {
    return;
  }
  gDatabaseSwitching = true;
  const QString caption = mnuFileRecent_[index]->text();
  // Every caption has the same layout: "&1 " takes positions 0 to 2, the type 3 to 5, " - " 6 to
  // 8, and the name starts at 9. From "&1 MDR - /data/shop.mdr" this takes "MDR", and mid(9) gives
  // the path. FillRecentMenu and MoveToTopOfRecentList must keep to these widths, with
  // three-letter types and one-digit numbers.
  const QString type = caption.mid(3, 3);
  if (type == QLatin1String("MDR")) {
    OpenRecentDatabase(caption.mid(9), dfAccess);
  } else if ((type == QLatin1String("SQL") || type == QLatin1String("MYS")) &&
             caption.contains(QLatin1Char('\\'))) {
    const bool sqlServer = type == QLatin1String("SQL");
    // The entry's server and database must be in the SQL globals before the opening, because
    // OpenRecentDatabase receives no path for a server database.
    useRecentSqlEntry(caption.mid(9), sqlServer);
    OpenRecentDatabase(QString(), sqlServer ? dfSQLServer : dfMySQL);
  }
  gDatabaseSwitching = false;
  ShowDatabaseName();
}

// Builds the four captions from the settings, where an entry is stored as type, bar and name:
// "SQL|\\server\shop" in the second slot becomes "&2 SQL - \\server\shop". The separator under the
// entries shows only if at least one slot is filled.
void frmMain::FillRecentMenu() {
  clsMDRRegistrySettings &settings = gMDRRegistrySettings();
  bool any = false;
  for (int i = 0; i < 4; ++i) {
    const QString stored = settings.RecentFile(i);
    QString caption;
    if (!stored.isEmpty()) {
      const QString head = QStringLiteral("&") + num(i + 1) + QLatin1Char(' ');
      // Older versions stored the bare path of an Access file.
      caption = stored.mid(3, 1) == QLatin1String("|")
                    ? head + stored.left(3) + QStringLiteral(" - ") + stored.mid(4)
                    : head + QStringLiteral("MDR - ") + stored;
    }
    setRecentCaption(i, caption);
    any = any || !caption.isEmpty();
  }
  mnuFileBar4_->setVisible(any);
}

// Caption and visibility are set together, so a slot is visible exactly when it has a caption.
// FirstRecentCaption, recentCaptions and the search in MoveToTopOfRecentList rely on this.
void frmMain::setRecentCaption(int index, const QString &caption) {
  mnuFileRecent_[index]->setText(caption);
  mnuFileRecent_[index]->setVisible(!caption.isEmpty());
}

void frmMain::ReleaseReportObjects() {
  mod35Print::ReleaseCurrentReport();
}

QString frmMain::FirstRecentCaption() const {
  return mnuFileRecent_[0]->isVisible() ? mnuFileRecent_[0]->text() : QString();
}

// Puts the opened database first and moves the entries before it down by one, in the menu and in
// the settings alike. A server database is named by the SQL globals and not by the path: server
// SRV with database MDR_Shop is listed as "\\SRV\Shop", the form useRecentSqlEntry takes apart
// again.
void frmMain::MoveToTopOfRecentList(const QString &path, int format) {
  QString type = QStringLiteral("MDR");
  QString name = path;
  if (format == dfSQLServer || format == dfMySQL) {
    type = format == dfSQLServer ? QStringLiteral("SQL") : QStringLiteral("MYS");
    QString database = gSQLDatabaseName;
    if (database.startsWith(QLatin1String("MDR_"), Qt::CaseInsensitive)) {
      database = database.mid(4);
    }
    name = QStringLiteral("\\\\") + gSQLServerName + QLatin1Char('\\') + database;
  }
  // Finds the slot the move starts from. That is the entry's own slot if the name is already
  // listed, compared without regard to case; otherwise the first free one; and with all four in
  // use the last, whose entry drops out. With two entries and a new name, last is 1 and p becomes
  // 2.
  int last = -1;
  int p = -1;
  for (int i = 0; i < 4 && mnuFileRecent_[i]->isVisible(); ++i) {
    last = i;
    if (mnuFileRecent_[i]->text().mid(9).toUpper() == name.toUpper()) {
      p = i;
      break;
    }
  }
  if (p < 0) {
    p = qMin(last + 1, 3);
  }
  clsMDRRegistrySettings &settings = gMDRRegistrySettings();
  // Runs from the bottom up, so each slot copies the one above it before that one is overwritten.
  // With A, B, C listed and C opened, p is 2: slot 2 takes B, slot 1 takes A, slot 0 becomes C,
  // and whatever follows stays put. mid(3) drops the old number so that the new one can go in
  // front.
  for (int j = p; j >= 0; --j) {
    const QString caption = j > 0 ? QStringLiteral("&") + num(j + 1) + QLatin1Char(' ') +
                                        mnuFileRecent_[j - 1]->text().mid(3)
                                  : QStringLiteral("&1 ") + type + QStringLiteral(" - ") + name;
    setRecentCaption(j, caption);
    settings.setRecentFile(j, caption.mid(3, 3) + QLatin1Char('|') + caption.mid(9));
  }
  mnuFileBar4_->setVisible(true);
}

// Every service command asks this first and gives up when it returns false; the user has then
// already been told why. A hook that is not set counts as "not an administrator". The message
// offers switching off User Account Control only where it is reported as on.
bool frmMain::CheckServiceAdministrator() {
  auto &h = desktop::hooks();
  if (h.isUserAdministrator && h.isUserAdministrator()) {
    return true;
  }
  const QString lead =
      QStringLiteral("In order to manage server services from within this application,");
  if (h.isUserAccountControlEnabled && h.isUserAccountControlEnabled()) {
    modMsgBox::MsgBox(
        lead + CRLF +
            QStringLiteral("you must either run the Vavarazo Rozezuv as root (or with sudo),") +
            CRLF + QStringLiteral("or turn off User Account Control (UAC)."),
        modMsgBox::vbExclamation);
  } else {
    modMsgBox::MsgBox(
        lead + CRLF + QStringLiteral("you must run the Vavarazo Rozezuv as root (or with sudo)."),
        modMsgBox::vbExclamation);
  }
  return false;
}

void frmMain::mnuFileClose_Click() {
  const QString name = ntservice::ServiceName();
  // An installed service that is not stopped keeps the database from being closed here. An
  // administrator is offered to stop it, anyone else is told what rights are needed, and both ways
  // return without reaching the plain close at the end.
  if (gServiceInstalled && mod35Service::GetServiceState(name) != 1) {
    auto &h = desktop::hooks();
    const QString first = QStringLiteral(
        "The Vavarazo Rozezuv Server Service must be stopped before closing the database.");
    if (h.isUserAdministrator && h.isUserAdministrator()) {
      if (modMsgBox::MsgBox(
              first + CRLF + CRLF + QStringLiteral("Would you like to stop the service?"), 36) ==
          modMsgBox::IDYES) {
        try {
          // The close comes last in this block on purpose: if stopping the service throws,
          // CloseDatabase is skipped and the database stays open. The user sees no message in that
          // case.
          mod35Service::StopServiceByName(name);
          RefreshServiceStatus();
          CloseDatabase();
        } catch (const std::exception &) {
        }
      }
    } else {
      QString text =
          first + CRLF + CRLF +
          QStringLiteral("In order to manage server services from within this application,") + CRLF;
      if (h.isUserAccountControlEnabled && h.isUserAccountControlEnabled()) {
        text += QStringLiteral("you must either run the Vavarazo Rozezuv as root (or with sudo),") +
                CRLF + QStringLiteral("or turn off User Account Control (UAC).");
      } else {
        text += QStringLiteral("you must run the Vavarazo Rozezuv as root (or with sudo).");
      }
      modMsgBox::MsgBox(text, modMsgBox::vbExclamation);
    }
    return;
  }
  CloseDatabase();
}

void frmMain::mnuFileExit_Click() {
  if (!unloaded_ && !CanUnloadNow()) {
    // Closing the connections under a run would leave its row running and
    // its work cut off as a crash does. The run is told to stop as the
    // service's is (SIGTERM): it leaves its work at its next safe point, its
    // row goes back to wait, and the program ends after it. A wait for the
    // shop file gives up at once.
    service::requestStop();
    runner_.RequestStop();
    // Choosing Exit again while the run is still stopping repeats the request, but it neither
    // restarts the timer nor overwrites the status text.
    if (!timExitPending_.isActive()) {
      SetStatusText(1, QStringLiteral("Exiting when the running process has stopped..."));
      timExitPending_.start();
    }
    return;
  }
  Form_Unload();
}

// --- Queue menu.

void frmMain::mnuQue_Click() {
  // The commands act on this copy and not on the live selection. The grid can be redrawn while the
  // menu is open, and DrawProcessQueue may then select another row; the command must still reach
  // the process that was selected when the menu opened.
  menuProcessID_ = selectedProcessID_;
  menuProcessDesc_ = selectedProcessDesc_;
  // Everything is switched off first, so an early return or a process that has left the queue
  // needs no handling of its own: only what the queries below allow is switched on.
  for (QAction *a : {mnuQueRunNow_, mnuQuePauseProcess_, mnuQuePauseAll_, mnuQueResumeProcess_,
                     mnuQueResumeAll_}) {
    a->setEnabled(false);
  }
  if (!databaseReady()) {
    return;
  }
  bool found = false;
  const int status = readQueueInt(QStringLiteral("SELECT IUQStatus ") + kQueueTable + gNoLockHint +
                                      QStringLiteral("WHERE IUQID=") + num(menuProcessID_),
                                  &found);
  if (found) {
    mnuQueRunNow_->setEnabled(status == 4 || status == 5);
    mnuQueResumeProcess_->setEnabled(status == 4 || status == 8);
    mnuQuePauseProcess_->setEnabled(status == 5 || status == 9);
  }
  // Counts the processes in either of two statuses. "Pause All" is offered only if some process is
  // at 5 or 9 and "Resume All" only if one is at 4 or 8, the same pairs the commands themselves
  // use.
  auto count = [&](int a, int b) {
    bool f = false;
    return readQueueInt(QStringLiteral("SELECT COUNT(*) AS Total ") + kQueueTable + gNoLockHint +
                            QStringLiteral("WHERE (IUQStatus=") + num(a) +
                            QStringLiteral(") OR (IUQStatus=") + num(b) + QStringLiteral(")"),
                        &f);
  };
  mnuQuePauseAll_->setEnabled(count(5, 9) != 0);
  mnuQueResumeAll_->setEnabled(count(4, 8) != 0);
}

// The menu's process moves from one of two statuses (its log line written
// first, and only when it is in one of them); the statements are guarded
// by the same statuses.
void frmMain::moveMenuProcess(int fromA, int fromB, const QString &logText, int (*move)(int)) {
  // Only whether a row was found matters here, not its value. The arg() calls belong to the last
  // literal alone and are done before the pieces are joined, so the other parts of the statement
  // are not searched for place markers.
  bool found = false;
  readQueueInt(QStringLiteral("SELECT IUQID ") + kQueueTable + gNoLockHint +
                   QStringLiteral("WHERE (IUQID=") + num(menuProcessID_) +
                   QStringLiteral(") AND ((IUQStatus=%1) OR (IUQStatus=%2))").arg(fromA).arg(fromB),
               &found);
  if (found) {
    logLine(logText + menuProcessDesc_, 0, menuProcessID_);
  }
  // Runs even if nothing was found above, since the status may have changed since the menu opened.
  // The redraw after it then shows the user the actual state.
  move(menuProcessID_);
  DrawProcessQueue();
}

// Every process in one of two statuses moves, each with its log line.
void frmMain::moveAllProcesses(int fromA, int fromB, const QString &logText, int (*move)()) {
  ado::Recordset rs = gShopReadConnection.OpenReadOnly(
      QStringLiteral("SELECT IUQID,IUQDesc ") + kQueueTable + gNoLockHint +
      QStringLiteral("WHERE (IUQStatus=%1) OR (IUQStatus=%2)").arg(fromA).arg(fromB));
  // The log lines are written before the move because the query finds the processes by their old
  // status; after the move it would no longer find them.
  for (; !rs.Eof(); rs.MoveNext()) {
    logLine(logText + textOf(rs.value(1)), 0, rt::CLng(rs.value(0)));
  }
  move();
  DrawProcessQueue();
}

// Pausing applies to processes at 9 or 5, resuming to those at 8 or 4. The order of the two
// numbers has no effect, but the pair must match the statuses for which the menus enable the
// command.
void frmMain::mnuQuePauseProcess_Click() {
  moveMenuProcess(9, 5, QStringLiteral("Pausing Process: "), mdrapp::ProcessQueue::PauseProcess);
}

void frmMain::mnuQueResumeProcess_Click() {
  moveMenuProcess(8, 4, QStringLiteral("Resuming Process: "), mdrapp::ProcessQueue::ResumeProcess);
}

void frmMain::mnuQuePauseAll_Click() {
  moveAllProcesses(9, 5, QStringLiteral("Pausing Process: "),
                   mdrapp::ProcessQueue::PauseAllProcesses);
}

void frmMain::mnuQueResumeAll_Click() {
  moveAllProcesses(8, 4, QStringLiteral("Resuming Process: "),
                   mdrapp::ProcessQueue::ResumeAllProcesses);
}

void frmMain::mnuQueRunNow_Click() {
  // Marks the menu's process for a single run and then does not wait for the next timer tick: the
  // last run minute is reset and the timer's handler is called directly. The reset has to come
  // before that call. The grid is redrawn first, so the change shows before the runner begins.
  mdrapp::ProcessQueue::RunProcessOnceNow(menuProcessID_);
  DrawProcessQueue();
  runner_.ResetLastRunMinute();
  runner_.timProcess_Timer();
}

// --- Logging menu.

void frmMain::mnuLog_Click() {
  // As in the Queue menu, the selection is copied when the menu opens, and the logging commands
  // work on that copy.
  menuProcessID_ = selectedProcessID_;
  menuProcessDesc_ = selectedProcessDesc_;
  const bool ready = databaseReady();
  if (ready) {
    mnuLogSetProcess_->menuAction()->setEnabled(true);
    // Clears all three dots before one is set. If the process is not found, its submenu is
    // disabled and no dot remains; a level outside 0 to 2 also leaves the group without one.
    for (QAction *a : mnuLogSetProcessMode_) {
      a->setEnabled(true);
      SetMenuItemCheckBitmap(a, false);
    }
    bool found = false;
    const int level =
        readQueueInt(QStringLiteral("SELECT IUQLogLevel ") + kQueueTable + gNoLockHint +
                         QStringLiteral("WHERE IUQID=") + num(menuProcessID_),
                     &found);
    if (!found) {
      mnuLogSetProcess_->menuAction()->setEnabled(false);
    } else if (level >= 0 && level < 3) {
      SetMenuItemCheckBitmap(mnuLogSetProcessMode_[level], true);
    }
    mnuLogSetAll_->menuAction()->setEnabled(true);
    // A level is offered for all processes only if at least one process has a different one. When
    // every process is at Standard, the count for 1 is 0 and that item is disabled, while Minimal
    // and Verbose stay enabled.
    for (int i = 0; i < 3; ++i) {
      bool f = false;
      const int total =
          readQueueInt(QStringLiteral("SELECT COUNT(*) AS Total ") + kQueueTable + gNoLockHint +
                           QStringLiteral("WHERE IUQLogLevel<>") + num(i),
                       &f);
      mnuLogSetAllMode_[i]->setEnabled(total != 0);
    }
  } else {
    mnuLogSetProcess_->menuAction()->setEnabled(false);
    mnuLogSetAll_->menuAction()->setEnabled(false);
  }
  mnuLogView_->setEnabled(ready);
  mnuLogAutoDelete_->menuAction()->setEnabled(ready);
  for (int i = 0; i < 5; ++i) {
    SetMenuItemCheckBitmap(mnuLogAutoDeleteItem_[i], i == runner_.AutoDeletePeriod());
  }
}

void frmMain::mnuLogSetProcessMode_Click(int level) {
  const QString m = num(menuProcessID_);
  const QString n = num(level);
  bool found = false;
  // Asks whether the process exists with another level, so choosing the level it already has
  // writes no log line. The update below runs either way and then leaves the value as it was.
  readQueueInt(QStringLiteral("SELECT IUQID ") + kQueueTable + gNoLockHint +
                   QStringLiteral("WHERE (IUQID=") + m + QStringLiteral(") AND (IUQLogLevel<>") +
                   n + QStringLiteral(")"),
               &found);
  if (found) {
    logLine(QStringLiteral("Logging Set to ") + QString::fromLatin1(kLevelNames[level]) +
                QStringLiteral(": ") + menuProcessDesc_,
            0, menuProcessID_);
  }
  gShopConnection.Execute(QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQLogLevel=") + n +
                          QStringLiteral(" WHERE IUQID=") + m);
  DrawProcessQueue();
}

void frmMain::mnuLogSetAllMode_Click(int level) {
  const QString n = num(level);
  ado::Recordset rs =
      gShopReadConnection.OpenReadOnly(QStringLiteral("SELECT IUQID,IUQDesc ") + kQueueTable +
                                       gNoLockHint + QStringLiteral("WHERE IUQLogLevel<>") + n);
  // One log line for each process whose level will change. This has to come before the update,
  // after which the query would no longer find them.
  for (; !rs.Eof(); rs.MoveNext()) {
    logLine(QStringLiteral("Logging Set to ") + QString::fromLatin1(kLevelNames[level]) +
                QStringLiteral(": ") + textOf(rs.value(1)),
            0, rt::CLng(rs.value(0)));
  }
  gShopConnection.Execute(QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQLogLevel=") + n);
  DrawProcessQueue();
}

void frmMain::mnuLogView_Click() {
  try {
    // There is at most one log viewer. It deletes itself when closed, and the QPointer then
    // becomes null by itself, so the next call makes a new one. While it is open, the same window
    // is only brought to the front.
    if (!logViewer_) {
      logviewer::LogViewerContext context;
      context.shop = gShopConnection;
      context.read = gShopReadConnection;
      context.sqlServerVersion = gSQLServerVersion;
      context.drawProcessQueue = [this] { DrawProcessQueue(); };
      context.exportLog = [](int key, int process, int fileType, const QString &folder) {
        // The engine's progress text starts afresh.
        gProgressStarted = false;
        gProgressCaption.clear();
        return mod35ScheduledExports::ProcessScheduledExport(key, process, fileType, folder);
      };
      context.setStatusText = [](const QString &text) { processHost().setStatusText(text); };
      auto *viewer = new logviewer::frmLogViewer(context);
      viewer->setAttribute(Qt::WA_DeleteOnClose);
      logViewer_ = viewer;
    }
    logViewer_->show();
    logViewer_->raise();
    logViewer_->activateWindow();
  } catch (const std::exception &) {
    // Not being able to show the log is no reason to stop anything.
  }
}

void frmMain::mnuLogAutoDeleteItem_Click(int period) {
  // A new period has to reach three places: the runner, the database opener and the shop's saved
  // settings. Choosing the current one again writes nothing.
  if (period == runner_.AutoDeletePeriod()) {
    return;
  }
  runner_.setAutoDeletePeriod(period);
  database_.setAutoDeletePeriod(period);
  mod35Security::SaveGlobalSetting(QStringLiteral("LogAutoDelete"), rt::Variant(period));
}

// --- Setup menu.

void frmMain::mnuSetup_Click() {
  mnuSetupLang_->menuAction()->setEnabled(!gDatabaseSwitching);
  // Any code other than "F" or "S" counts as English, so exactly one item always carries the dot.
  const int chosen = gLanguageCode == QLatin1String("F")   ? 1
                     : gLanguageCode == QLatin1String("S") ? 2
                                                           : 0;
  for (int i = 0; i < 3; ++i) {
    mnuLanguageItem_[i]->setEnabled(true);
    SetMenuItemCheckBitmap(mnuLanguageItem_[i], i == chosen);
  }
  auto registered = [](int dialog) { return setupDialogs().count(dialog) != 0; };
  mnuSetupCommunicationOptions_->setEnabled(registered(sdCommunicationOptions));
  // The two arrays are paired by position: items[i] opens dialogs[i]. An item added to one needs
  // its partner at the same place in the other, and the loop's count raised.
  QAction *const items[] = {mnuSetupMessageQueuing_,   mnuSetupScheduledPurchaseOrders_,
                            mnuSetupScheduledReports_, mnuSetupScheduledImports_,
                            mnuSetupScheduledExports_, mnuSetupWebSiteRepairStatus_};
  const int dialogs[] = {sdMessageQueuing,   sdScheduledPurchaseOrders, sdScheduledReports,
                         sdScheduledImports, sdScheduledExports,        sdWebSiteRepairStatus};
  for (int i = 0; i < 6; ++i) {
    // Whether the queue lets it be opened now, and whether it has a dialog.
    items[i]->setEnabled(setupItemRule(dialogs[i]) && registered(dialogs[i]));
  }
}

// Tells whether the queue's state allows a setup dialog. The message, purchase order and web site
// dialogs need at least one process of their type in status 2, 4 or 5. For messages one row is
// enough: with type 1 at status 5 the dialog is allowed whatever types 0, 2 and 3 are doing.
// Reports, imports and exports need only a ready database.
bool frmMain::setupItemRule(int dialog) const {
  if (!databaseReady()) {
    return false;
  }
  const QString atRest = QStringLiteral("((IUQStatus=2) OR (IUQStatus=4) OR (IUQStatus=5))");
  bool found = false;
  switch (dialog) {
  case sdMessageQueuing:
    readQueueInt(QStringLiteral("SELECT IUQStatus ") + kQueueTable + gNoLockHint +
                     QStringLiteral(
                         "WHERE ((IUQType=0) OR (IUQType=1) OR (IUQType=2) OR (IUQType=3)) AND ") +
                     atRest,
                 &found);
    return found;
  case sdScheduledPurchaseOrders:
  case sdWebSiteRepairStatus:
    readQueueInt(QStringLiteral("SELECT IUQStatus ") + kQueueTable + gNoLockHint +
                     QStringLiteral("WHERE (IUQtype=") +
                     num(dialog == sdScheduledPurchaseOrders ? 5 : 9) + QStringLiteral(") AND ") +
                     atRest,
                 &found);
    return found;
  case sdScheduledReports:
  case sdScheduledImports:
  case sdScheduledExports:
    return true;
  default:
    return false;
  }
}

// An unregistered dialog, or one registered with an empty function, does nothing. The window hands
// itself over as the dialog's parent.
void frmMain::openSetupDialog(int dialog) {
  auto it = setupDialogs().find(dialog);
  if (it != setupDialogs().end() && it->second) {
    it->second(this);
  }
}

void frmMain::openLockedSetupDialog(int dialog, const QString &lockCode, const QString &refusal) {
  if (setupDialogs().count(dialog) == 0) {
    return; // no dialog to hand the lock to
  }
  // The lock keeps two users from changing the same setup at once. Only a lock actually obtained
  // opens the dialog; every other answer shows the refusal. The registration is tested before
  // this, because a lock taken without a dialog would have nothing to release it.
  if (services_->SetRecordLock(lockCode, 0) == mdrapp::rlObtained) {
    openSetupDialog(dialog); // the dialog releases the lock when it closes
  } else {
    modMsgBox::MsgBox(refusal + CRLF + QStringLiteral("Please try again later."),
                      modMsgBox::vbExclamation);
  }
}

void frmMain::mnuLanguageItem_Click(int index) {
  static const char *const codes[] = {"", "F", "S"};
  if (index < 0 || index > 2) {
    return;
  }
  // The choice is saved first and the language set up afterwards. The dot is not moved here;
  // mnuSetup_Click places it by gLanguageCode at the next opening.
  gMDRRegistrySettings().setLanguage(QString::fromLatin1(codes[index]));
  modMDRStartVavarazoRozezuv::InitializeLanguage();
}

void frmMain::mnuSetupCommunicationOptions_Click() {
  openSetupDialog(sdCommunicationOptions);
}
void frmMain::mnuSetupMessageQueuing_Click() {
  openLockedSetupDialog(sdMessageQueuing, QStringLiteral("IO"),
                        QStringLiteral("Another user is configuring Outgoing Message Queues."));
}
void frmMain::mnuSetupScheduledPurchaseOrders_Click() {
  openLockedSetupDialog(sdScheduledPurchaseOrders, QStringLiteral("IP"),
                        QStringLiteral("Another user is configuring Scheduled Purchase Orders."));
}
void frmMain::mnuSetupWebSiteRepairStatus_Click() {
  openLockedSetupDialog(sdWebSiteRepairStatus, QStringLiteral("IW"),
                        QStringLiteral("Another user is configuring the Repair Status Web Site."));
}
void frmMain::mnuSetupScheduledReports_Click() {
  openSetupDialog(sdScheduledReports);
}
void frmMain::mnuSetupScheduledImports_Click() {
  openSetupDialog(sdScheduledImports);
}
void frmMain::mnuSetupScheduledExports_Click() {
  openSetupDialog(sdScheduledExports);
}

void frmMain::mnuPopupSetup_Click() {
  const QString tag = mnuPopupSetup_->data().toString();
  if (tag == QLatin1String("1") || tag == QLatin1String("2") || tag == QLatin1String("3")) {
    mnuSetupMessageQueuing_Click();
  } else if (tag == QLatin1String("5")) {
    mnuSetupScheduledPurchaseOrders_Click();
  } else if (tag == QLatin1String("6")) {
    mnuSetupScheduledReports_Click();
  } else if (tag == QLatin1String("7")) {
    mnuSetupScheduledImports_Click();
  } else if (tag == QLatin1String("8")) {
    mnuSetupScheduledExports_Click();
  } else if (tag == QLatin1String("9")) {
    mnuSetupWebSiteRepairStatus_Click();
  }
}

// --- Startup menu and the service's state.

void frmMain::mnuStartup_Click() {
  clsMDRRegistrySettings &settings = gMDRRegistrySettings();
  mnuStartupAutoStart_->setEnabled(!gDatabaseSwitching);
  mnuStartupAutoStart_->setChecked(settings.WillAutoStartVavarazoRozezuv());
  mnuStartupDelay_->setEnabled(!gDatabaseSwitching);
  mnuStartupDelay_->setChecked(settings.WillDelayVavarazoRozezuvServiceStartup());
  QAction *const service[] = {mnuStartupInstallService_, mnuStartupStartService_,
                              mnuStartupStopService_, mnuStartupUninstallService_};
  // All four commands start disabled, and the service's state then enables the ones that fit.
  // While a database is being opened the method stops here, and all of them stay off.
  for (QAction *a : service) {
    a->setEnabled(false);
  }
  if (gDatabaseSwitching) {
    return;
  }
  RefreshServiceStatus();
  const bool open = gDatabaseFormat != dfNone;
  // Without the service only Install can be offered, and only with a database open and no run in
  // progress, since installing stops this program's own queue runner.
  if (!gServiceInstalled) {
    mnuStartupInstallService_->setEnabled(open && !runner_.IsProcessing());
    return;
  }
  // A stopped service (1) can be started or uninstalled, a started one (4) only stopped, and a
  // paused one (7) only started. The states in between, such as starting or stopping, offer
  // nothing until the service has settled. Starting also needs an open database; stopping and
  // uninstalling do not.
  switch (mod35Service::GetServiceState(ntservice::ServiceName())) {
  case 1:
    mnuStartupStartService_->setEnabled(open);
    mnuStartupUninstallService_->setEnabled(true);
    break;
  case 4:
    mnuStartupStopService_->setEnabled(true);
    break;
  case 7:
    mnuStartupStartService_->setEnabled(open);
    break;
  default:
    break;
  }
}

void frmMain::mnuStartupAutoStart_Click() {
  gMDRRegistrySettings().setWillAutoStartVavarazoRozezuv(!mnuStartupAutoStart_->isChecked());
}

void frmMain::mnuStartupDelay_Click() {
  gMDRRegistrySettings().setWillDelayVavarazoRozezuvServiceStartup(!mnuStartupDelay_->isChecked());
}

namespace {
// The service commands go on with their next step when one fails.
void ignoringErrors(const std::function<void()> &step) {
  try {
    step();
  } catch (const std::exception &) {
  }
}
} // namespace

// Hands the queue over to the service. The window's own runner is stopped before the installation
// and stays stopped if it succeeds, so the two do not work on the queue side by side. If it fails,
// the runner is started again and the program goes on as before. After a success the service is
// started right away through the menu's own command.
void frmMain::mnuStartupInstallService_Click() {
  if (!CheckServiceAdministrator()) {
    return;
  }
  if (modMsgBox::MsgBox(
          QStringLiteral("Are you sure you want to install the Vavarazo Rozezuv Server Service?"),
          292) != modMsgBox::IDYES) {
    return;
  }
  // From here on a failing step does not stop the next one.
  runner_.stop();
  ignoringErrors(
      [this] { logLine(QStringLiteral("Installing Vavarazo Rozezuv Server Service"), 0, -1); });
  bool installed = false;
  // If InstallService throws, "installed" keeps its false, so an exception and a plain refusal
  // both take the failure branch that starts the runner again.
  ignoringErrors([&] { installed = clsNTService::instance().InstallService(); });
  if (installed) {
    gServiceInstalled = true;
    timServiceStatus_.start();
    ignoringErrors([this] { RefreshServiceStatus(); });
    ignoringErrors([this] {
      logLine(QStringLiteral("Vavarazo Rozezuv Server Service installed successfully"), 0, -1);
    });
    ignoringErrors([this] { mnuStartupStartService_Click(); });
  } else {
    runner_.start();
    ignoringErrors([this] {
      logLine(
          QStringLiteral(
              "Critical Error: The Vavarazo Rozezuv Server Service did not install successfully"),
          2, -1);
    });
    modMsgBox::MsgBox(
        QStringLiteral("The Vavarazo Rozezuv Server Service did NOT install successfully."),
        modMsgBox::vbCritical);
  }
}

void frmMain::mnuStartupStartService_Click() {
  if (!CheckServiceAdministrator()) {
    return;
  }
  // A failed start is not reported here. The service display shows the state instead, as the
  // status timer keeps running while the service is installed.
  try {
    mod35Service::StartServiceByName(ntservice::ServiceName());
    RefreshServiceStatus();
  } catch (const std::exception &) {
  }
}

void frmMain::mnuStartupStopService_Click() {
  if (!CheckServiceAdministrator()) {
    return;
  }
  try {
    mod35Service::StopServiceByName(ntservice::ServiceName());
    RefreshServiceStatus();
  } catch (const std::exception &) {
  }
}

// The reverse of the installation: the service goes first, then this program's runner takes the
// queue back. The runner is started only after a confirmed removal; on the other ways out the
// service may still own the queue.
void frmMain::mnuStartupUninstallService_Click() {
  if (!CheckServiceAdministrator()) {
    return;
  }
  if (modMsgBox::MsgBox(
          QStringLiteral("Are you sure you want to uninstall the Vavarazo Rozezuv Server Service?"),
          292) != modMsgBox::IDYES) {
    return;
  }
  // The state display is not to be refreshed while the service is being removed. Every way out
  // that leaves the service installed must start this timer again, as the two branches below do.
  timServiceStatus_.stop();
  ignoringErrors(
      [this] { logLine(QStringLiteral("Uninstalling Vavarazo Rozezuv Server Service"), 0, -1); });
  // Only a stopped service (state 1) may be uninstalled. The state is read again here because it
  // can have changed since the menu was opened or while the question was on the screen.
  if (mod35Service::GetServiceState(ntservice::ServiceName()) != 1) {
    timServiceStatus_.start();
    ignoringErrors([this] {
      logLine(QStringLiteral("Warning: Vavarazo Rozezuv Server Service did not uninstall "
                             "successfully because it is not stopped"),
              0, -1);
    });
    modMsgBox::MsgBox(
        QStringLiteral("Please stop the Vavarazo Rozezuv Server Service before uninstalling it."),
        modMsgBox::vbCritical);
    return;
  }
  bool removed = false;
  ignoringErrors([&] { removed = clsNTService::instance().UninstallService(); });
  if (removed) {
    // Cleared before the refresh, because RefreshServiceStatus decides by this flag whether to
    // show or hide the service display.
    gServiceInstalled = false;
    ignoringErrors([this] { RefreshServiceStatus(); });
    runner_.start();
    ignoringErrors([this] {
      logLine(QStringLiteral("Vavarazo Rozezuv Server Service uninstalled successfully"), 0, -1);
    });
  } else {
    timServiceStatus_.start();
    ignoringErrors([this] {
      logLine(QStringLiteral(
                  "Critical Error: Vavarazo Rozezuv Server Service did not uninstall successfully"),
              2, -1);
    });
    modMsgBox::MsgBox(
        QStringLiteral("The Vavarazo Rozezuv Server Service did NOT uninstall successfully."),
        modMsgBox::vbCritical);
  }
}

void frmMain::RefreshServiceStatus() {
  if (gServiceInstalled) {
    // isHidden asks whether this widget itself was hidden, whereas isVisible would also be false
    // while the main window is not shown. The layout and the status text are thus changed only
    // when the display really goes from hidden to shown.
    if (picServiceStatus_->isHidden()) {
      picServiceStatus_->show();
      LayoutWindow();
      SetStatusText(1, QStringLiteral("Monitoring Vavarazo Rozezuv Server Service..."));
    }
    static const char *const captions[] = {nullptr,
                                           "Vavarazo Rozezuv Server Service Stopped",
                                           "Starting Vavarazo Rozezuv Server Service",
                                           "Stopping Vavarazo Rozezuv Server Service",
                                           "Vavarazo Rozezuv Server Service Started",
                                           "Resuming Vavarazo Rozezuv Server Service",
                                           "Pausing Vavarazo Rozezuv Server Service",
                                           "Vavarazo Rozezuv Server Service Paused"};
    const int state = mod35Service::GetServiceState(ntservice::ServiceName());
    // A state outside 1 to 7 keeps the last caption and colour. The test also protects the unused
    // null entry at index 0 of the captions.
    if (state >= 1 && state <= 7) {
      // Red for stopped and stopping (1, 3), green for started (4), yellow for starting, resuming,
      // pausing and paused (2, 5, 6, 7).
      const QColor color = state == 1 || state == 3 ? QColor(255, 128, 128)
                           : state == 4             ? QColor(128, 255, 128)
                                                    : QColor(255, 255, 128);
      lblServiceStatus_->setText(QString::fromLatin1(captions[state]));
      QPalette pal = picServiceStatus_->palette();
      pal.setColor(QPalette::Window, color);
      picServiceStatus_->setPalette(pal);
    }
  } else if (!picServiceStatus_->isHidden()) {
    picServiceStatus_->hide();
    LayoutWindow();
    SetStatusText(1, QStringLiteral("Idle..."));
  }
  DoEvents();
}

QString frmMain::serviceStatusCaption() const {
  return lblServiceStatus_->text();
}
// Reads the colour back from the palette, where RefreshServiceStatus put it, so no second copy has
// to be kept in step.
QColor frmMain::serviceStatusColor() const {
  return picServiceStatus_->palette().color(QPalette::Window);
}
bool frmMain::isServiceStatusShown() const {
  return !picServiceStatus_->isHidden();
}

// --- Help menu.

void frmMain::mnuHelpUsersGuide_Click() {
  mod35General::ShowHelp();
}
void frmMain::mnuHelpWeb_Click() {
  clsMDRHelp::instance().OpenMDRWebSite();
}
void frmMain::mnuHelpReadMe_Click() {
  clsMDRProgramVersionNotices::ViewReadMePDF();
}
void frmMain::mnuHelpLicense_Click() {
  clsMDRLicenseAgreement::instance().ViewLicenseAgreementPDF();
}

// Static and without a window, so the text can be had on its own; mnuHelpAbout_Click only shows
// it. Tabs in the program information become single spaces, since a message box does not line them
// up in columns.
QString frmMain::AboutText() {
  QString information = clsMDRAbout::instance().BasicInformationPlainText();
  information.replace(QLatin1Char('\t'), QLatin1Char(' '));
  return QStringLiteral("Mendora - Vavarazo Rozezuv") + CRLF +
         QStringLiteral("Copyright (C) Mendora. All rights reserved.") + CRLF + CRLF + information;
}

void frmMain::mnuHelpAbout_Click() {
  modMsgBox::MsgBox(AboutText(), modMsgBox::vbInformation);
}
