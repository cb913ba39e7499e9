#pragma once
// The program's main window: the process queue grid with its menus, the
// status bar, the service's state display, the tray icon, the recent
// databases, the start (Form_Load2) and the program's end (Form_Unload). In
// service mode it exists but is never shown. It owns the shop-database
// opener, the queue runner and the services they call, and is the process
// host of the scheduler machinery (retry minutes, status text, event log).

#include "app/MainWindowView.h"
#include "app/ProcessHost.h"
#include "app/QueueRunner.h"
#include "app/ShopServices.h"
#include "app/frmMainDatabase.h"
#include "mdrinet/ProgramComponents.h"
#include "mdrinet/ShopFileWait.h"

#include <QIcon>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QSystemTrayIcon;
class QTableView;
class QVBoxLayout;
class QueueGridModel;
class StatusPanel;

namespace mdr::net {
class FtpControl;
}

class frmMain : public QMainWindow, public mdrapp::IMainWindowView, public ProcessHost {
  Q_OBJECT
public:
  // services: the default ones unless a test hands in its own.
  explicit frmMain(QWidget *parent = nullptr,
                   std::unique_ptr<mdrapp::IShopServices> services = nullptr);
  ~frmMain() override;

  // The setup dialogs of the processes and of the communication settings,
  // registered by their subsystems: each shows its dialog modally. A Setup
  // item stays disabled while its dialog is not registered.
  enum SetupDialog {
    sdCommunicationOptions,
    sdMessageQueuing,
    sdScheduledPurchaseOrders,
    sdScheduledReports,
    sdScheduledImports,
    sdScheduledExports,
    sdWebSiteRepairStatus,
  };
  static std::map<int, std::function<void(QWidget *parent)>> &setupDialogs();

  // --- Start and end.
  void Form_Load2();
  void LoadSettings();
  void LoadHostedServiceSettings();
  // Ends the program: File > Exit, the tray's Exit and the service's stop.
  void Form_Unload();
  bool IsUnloaded() const { return unloaded_; }
  // Whether the program may end at once: no run, no opening and no
  // statement waiting for the shop file is in progress underneath.
  bool CanUnloadNow() const;

  // --- The service control's events (the program's start-up calls them).
  void NTService_Start(bool *success);
  void NTService_Stop();

  // --- The shop database (the opener does the work).
  void OpenRecentDatabase(const QString &path, int format);
  void OpenDatabase2(const QString &path, int format) { database_.OpenDatabase2(path, format); }
  void CloseDatabase() { database_.CloseDatabase(); }
  void ShowDatabaseName() { database_.ShowDatabaseName(); }
  // The opener's log-in, then the data folder and the language.
  void LogInAsAdministrator();

  // --- The grid.
  void DrawProcessQueue() override;
  void dbgQueue_RowColChange();
  // The right mouse button at a grid row (-1: below the last row): makes
  // it current and prepares the pop-up menu; showPopup shows it at the pointer.
  void dbgQueue_RightClick(int row, bool showPopup = true);

  // --- Menus: opening (states) and commands.
  void mnuFile_Click();
  void mnuFileOpenMDR_Click();
  void mnuFileOpenMSSQL_Click();
  void mnuFileOpenMySQL_Click();
  void mnuFileClose_Click();
  void mnuFileAutoOpenDB_Click();
  void mnuFileAutoMinimize_Click();
  void mnuMinimizeTo_Click(int index);
  void mnuFileRecent_Click(int index);
  void mnuFileExit_Click();

  void mnuQue_Click();
  void mnuQueRunNow_Click();
  void mnuQuePauseProcess_Click();
  void mnuQuePauseAll_Click();
  void mnuQueResumeProcess_Click();
  void mnuQueResumeAll_Click();

  void mnuLog_Click();
  void mnuLogSetProcessMode_Click(int level);
  void mnuLogSetAllMode_Click(int level);
  void mnuLogView_Click();
  void mnuLogAutoDeleteItem_Click(int period);

  void mnuSetup_Click();
  void mnuLanguageItem_Click(int index);
  void mnuSetupCommunicationOptions_Click();
  void mnuSetupMessageQueuing_Click();
  void mnuSetupScheduledPurchaseOrders_Click();
  void mnuSetupScheduledReports_Click();
  void mnuSetupScheduledImports_Click();
  void mnuSetupScheduledExports_Click();
  void mnuSetupWebSiteRepairStatus_Click();

  void mnuStartup_Click();
  void mnuStartupAutoStart_Click();
  void mnuStartupDelay_Click();
  void mnuStartupInstallService_Click();
  void mnuStartupStartService_Click();
  void mnuStartupStopService_Click();
  void mnuStartupUninstallService_Click();
  void RefreshServiceStatus();

  void mnuHelpUsersGuide_Click();
  void mnuHelpWeb_Click();
  void mnuHelpReadMe_Click();
  void mnuHelpLicense_Click();
  void mnuHelpAbout_Click();
  // What Help > About shows.
  static QString AboutText();

  void mnuPopupSetup_Click();
  void mnuPopupRunNow_Click() { mnuQueRunNow_Click(); }
  void mnuPopupPause_Click() { mnuQuePauseProcess_Click(); }
  void mnuPopupResume_Click() { mnuQueResumeProcess_Click(); }
  void mnuPopupLogMode_Click(int level) { mnuLogSetProcessMode_Click(level); }

  // --- Minimising and the tray icon.
  // What the resize event does when the window becomes minimised.
  void WindowMinimized();
  void mnuTrayRestore_Click();
  void mnuTrayExit_Click();
  // Whether the desktop has a notification area (replaceable by tests).
  std::function<bool()> isSystemTrayAvailable;

  // The dot beside the chosen item of a one-of-several choice; the items
  // are left unchecked, so the dot is what the user sees.
  void SetMenuItemCheckBitmap(QAction *item, bool showDot);
  void SetMenuItemCheckBitmap(int topMenu, int subMenu, int item, bool showDot);
  void SetMenuItemCheckBitmap(int topMenu, int subMenu, int subMenu2, int item, bool showDot);
  static bool HasMenuDot(const QAction *item);

  // --- State.
  int MinimizeTo() const { return minimizeTo_; }
  bool IsTrayIconShown() const { return isTrayIconShown_; }
  bool IsProcessing() const { return runner_.IsProcessing(); }
  bool IsStopRequested() const { return runner_.IsStopRequested(); }
  int AutoDeletePeriod() const { return runner_.AutoDeletePeriod(); }
  int SelectedProcessID() const { return selectedProcessID_; }
  QString SelectedProcessDesc() const { return selectedProcessDesc_; }
  int MenuProcessID() const { return menuProcessID_; }
  QString MenuProcessDesc() const { return menuProcessDesc_; }

  // --- Parts, for the program and its tests.
  mdrapp::QueueRunner &queueRunner() { return runner_; }
  mdrapp::frmMainDatabase &database() { return database_; }
  mdrapp::IShopServices &services() { return *services_; }
  QTimer &timProcess() { return runner_.timer(); }
  QTimer &timServiceStatus() { return timServiceStatus_; }
  // As the service with no database open, the start's database is tried
  // again on this timer (every minute).
  QTimer &timDatabaseRetry() { return timDatabaseRetry_; }
  // The wait for a shop file another program holds (none in service mode).
  ShopFileWait *shopFileWait() const { return shopFileWait_.get(); }
  // None in a window made for the service.
  QTableView *dbgQueue() const { return dbgQueue_; }
  QueueGridModel *queueModel() const { return model_; }
  mdr::net::FtpControl &FTP() { return programcomponents::FTP(); }
  QSystemTrayIcon *trayIcon() const { return picSystemTray_; }
  QMenu *trayMenu() const { return mnuTray_; }
  QMenu *popupMenu() const { return mnuPopup_; }
  QAction *mnuFileRecent(int index) const { return mnuFileRecent_[index]; }
  QString statusText(int panel) const;
  QString databaseLabel() const;
  QString serviceStatusCaption() const;
  QColor serviceStatusColor() const;
  bool isServiceStatusShown() const;

  // --- IMainWindowView.
  void SetStatusText(int panel, const QString &text) override;
  void ShowStatusPanel(int panel, bool visible) override;
  void SetCaption(const QString &caption) override { setWindowTitle(caption); }
  void SetDatabaseLabel(const QString &text) override;
  void ShowQueue(bool visible) override;
  void SetBusyCursor(bool busy) override;
  void ReportProblem(const QString &text) override;
  bool HandleError(const QString &context, const QString &source, int number,
                   const QString &description) override;
  void MoveToTopOfRecentList(const QString &path, int format) override;
  QString FirstRecentCaption() const override;
  // The runner's end of a stop asked for during its pass: the run is over.
  void ExitProgram() override { Form_Unload(); }
  // The open form and its section receivers hold the shop's and the print
  // file's connections: they go before the database does.
  void ReleaseReportObjects() override;

  // --- ProcessHost.
  void setStatusText(const QString &text) override { SetStatusText(1, text); }
  QString statusText() const override { return statusText(1); }
  void logEvent(int eventType, int eventNumber, const QString &text) override;

protected:
  void resizeEvent(QResizeEvent *event) override;
  void changeEvent(QEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  // Opens the database the start chooses; *reason says why none opened
  // (empty when none was to be opened).
  void OpenStartDatabase(QString *reason);
  void ShowStartFailure(const QString &reason);
  // The journal's line for a start reason: the product's own sentence first.
  static QString ServiceStartFailure(const QString &reason);
  void RetryStartDatabase();
  void buildMenus();
  void buildWindow();
  // The queue grid and its events (the service's window has none).
  void buildGrid(QWidget *central, QVBoxLayout *layout);
  // The program's picture (window and tray icon) and the menu dot, painted
  // on first use.
  const QIcon &programIcon();
  const QIcon &menuDot();
  void LayoutWindow();
  void SetDescriptionColumnWidth();
  // At the start: the window grows to show every row of the queue, as far
  // as the screen allows.
  void FitQueueRows();
  void FillRecentMenu();
  void setRecentCaption(int index, const QString &caption);
  void updateQueueCaptions(int processID);
  bool CheckServiceAdministrator();
  void openSetupDialog(int dialog);
  void openLockedSetupDialog(int dialog, const QString &lockCode, const QString &refusal);
  bool setupItemRule(int dialog) const;
  int readQueueInt(const QString &sql, bool *found) const;
  void logLine(const QString &message, int level, int processID);
  void moveMenuProcess(int fromA, int fromB, const QString &logText, int (*move)(int));
  void moveAllProcesses(int fromA, int fromB, const QString &logText, int (*move)());
  void openSqlDatabase(int format);
  // The server database of a recent entry's name ("\\server\database"
  // without the "MDR_" prefix) into the five SQL globals.
  static void useRecentSqlEntry(const QString &name, bool sqlServer);

  std::unique_ptr<mdrapp::IShopServices> services_;
  mdrapp::frmMainDatabase database_;
  mdrapp::QueueRunner runner_;
  QTimer timServiceStatus_;
  QTimer timDatabaseRetry_;
  QTimer timExitPending_;
  std::unique_ptr<ShopFileWait> shopFileWait_;
  QString lastStartFailure_;

  QueueGridModel *model_ = nullptr;
  QTableView *dbgQueue_ = nullptr;
  QFrame *picServiceStatus_ = nullptr;
  QLabel *lblServiceStatus_ = nullptr;
  QLabel *lblDatabase_ = nullptr;
  QLabel *txtDatabase_ = nullptr;
  StatusPanel *statusPanels_[4] = {};
  QSystemTrayIcon *picSystemTray_ = nullptr;
  QIcon trayImage_;
  QIcon picMenuDot_;
  QPointer<QWidget> logViewer_;

  // Menus and items, by their names.
  QMenu *mnuFile_ = nullptr, *mnuFileOpen_ = nullptr, *mnuFileMinimize_ = nullptr,
        *mnuQue_ = nullptr, *mnuLog_ = nullptr, *mnuLogSetProcess_ = nullptr,
        *mnuLogSetAll_ = nullptr, *mnuLogAutoDelete_ = nullptr, *mnuSetup_ = nullptr,
        *mnuSetupLang_ = nullptr, *mnuStartup_ = nullptr, *mnuHelp_ = nullptr, *mnuPopup_ = nullptr,
        *mnuPopupLog_ = nullptr, *mnuTray_ = nullptr;
  QAction *mnuFileOpenMDR_ = nullptr, *mnuFileOpenMySQL_ = nullptr, *mnuFileOpenMSSQL_ = nullptr,
          *mnuFileClose_ = nullptr, *mnuFileAutoOpenDB_ = nullptr, *mnuMinimizeTo_[2] = {},
          *mnuFileAutoMinimize_ = nullptr, *mnuFileRecent_[4] = {}, *mnuFileBar4_ = nullptr,
          *mnuFileExit_ = nullptr;
  QAction *mnuQueRunNow_ = nullptr, *mnuQuePauseProcess_ = nullptr, *mnuQuePauseAll_ = nullptr,
          *mnuQueResumeProcess_ = nullptr, *mnuQueResumeAll_ = nullptr;
  QAction *mnuLogSetProcessMode_[3] = {}, *mnuLogSetAllMode_[3] = {}, *mnuLogView_ = nullptr,
          *mnuLogAutoDeleteItem_[5] = {};
  QAction *mnuLanguageItem_[3] = {}, *mnuSetupCommunicationOptions_ = nullptr,
          *mnuSetupMessageQueuing_ = nullptr, *mnuSetupScheduledPurchaseOrders_ = nullptr,
          *mnuSetupScheduledReports_ = nullptr, *mnuSetupScheduledImports_ = nullptr,
          *mnuSetupScheduledExports_ = nullptr, *mnuSetupWebSiteRepairStatus_ = nullptr;
  QAction *mnuStartupAutoStart_ = nullptr, *mnuStartupDelay_ = nullptr,
          *mnuStartupInstallService_ = nullptr, *mnuStartupStartService_ = nullptr,
          *mnuStartupStopService_ = nullptr, *mnuStartupUninstallService_ = nullptr;
  QAction *mnuPopupSetup_ = nullptr, *mnuPopupBar1_ = nullptr, *mnuPopupRunNow_ = nullptr,
          *mnuPopupPause_ = nullptr, *mnuPopupResume_ = nullptr, *mnuPopupLogMode_[3] = {};
  QAction *mnuTrayRestore_ = nullptr, *mnuTrayExit_ = nullptr;

  int minimizeTo_ = 0;
  bool isTrayIconShown_ = false;
  bool unloaded_ = false;
  int openings_ = 0; // OpenRecentDatabase calls in progress
  int selectedProcessID_ = 0;
  QString selectedProcessDesc_;
  int menuProcessID_ = 0;
  QString menuProcessDesc_;
  // A mouse button is held on the grid, and the grid was redrawn since it
  // went down: the row under the pointer may hold another process now, so
  // dragging no longer moves the selection (it stays on the pressed process).
  bool gridButtonHeld_ = false;
  bool gridRedrawnUnderButton_ = false;
};
