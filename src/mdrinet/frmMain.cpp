#include "mdrinet/frmMain.h"

#include "app/AppGlobals.h"
#include "app/ShopHealth.h"
#include "app/ShopReconnect.h"
#include "database/clsSQL.h"
#include "environment/DesktopHooks.h"
#include "environment/WindowPageKeys.h"
#include "environment/clsMDRRegistry.h"
#include "environment/clsMDRRegistrySettings.h"
#include "environment/clsNTService.h"
#include "environment/clsWindowsOS.h"
#include "environment/mod35Error.h"
#include "environment/mod35GeneralUi.h"
#include "environment/modMsgBox.h"
#include "mdrinet/HostedServiceSettings.h"
#include "mdrinet/ProgramComponents.h"
#include "mdrinet/QueueGridModel.h"
#include "mdrinet/StatusPanel.h"
#include "mdrinet/clsSplashWindow.h"
#include "mdrinet/modMDRStartVavarazoRozezuv.h"
#include "platform/eventlog/EventLog.h"
#include "platform/registry/AutoStartFlag.h"
#include "platform/service/ServiceManager.h"
#include "platform/transfer/FtpControl.h"
#include "setupkit/ProcessDialogFrame.h"
#include "shopenv/mod35Security.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Window measures are kept in twips, as the layout rules are written.
int twipsToPixels(int twips) {
  return twips / 15;
}
int pixelsToTwips(int pixels) {
  return pixels * 15;
}

constexpr int kMinimumWidthTwips = 9330;
constexpr int kMinimumHeightTwips = 5235;

QIcon makeDot() {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0));
  p.drawEllipse(QPointF(8, 8), 3, 3);
  return QIcon(pm);
}

} // namespace

const QIcon &frmMain::programIcon() {
  if (trayImage_.isNull()) {
    trayImage_ = QIcon(programPicture(32));
  }
  return trayImage_;
}

const QIcon &frmMain::menuDot() {
  if (picMenuDot_.isNull()) {
    picMenuDot_ = makeDot();
  }
  return picMenuDot_;
}

std::map<int, std::function<void(QWidget *)>> &frmMain::setupDialogs() {
  static std::map<int, std::function<void(QWidget *)>> dialogs;
  return dialogs;
}

frmMain::frmMain(QWidget *parent, std::unique_ptr<mdrapp::IShopServices> services)
    : QMainWindow(parent),
      services_(services ? std::move(services) : std::make_unique<mdrapp::DefaultShopServices>()),
      database_(*this, *services_), runner_(*this, *services_) {
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(QStringLiteral("Mendora - Vavarazo Rozezuv"));
  windowkeys::installKeyGuard();
  isSystemTrayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
  // The service's window is never shown: its pictures are painted when the
  // window first needs them (painting pulls in the raster engine).
  if (!gRunningAsService) {
    setWindowIcon(programIcon());
  }
  timDatabaseRetry_.setInterval(60000);
  connect(&timDatabaseRetry_, &QTimer::timeout, this, [this] {
    mod35Error::GuardEventHandler(QStringLiteral("frmMain.timDatabaseRetry_Timer"),
                                  [this] { RetryStartDatabase(); });
  });
  timServiceStatus_.setInterval(1000);
  connect(&timServiceStatus_, &QTimer::timeout, this, [this] {
    if (ado::isWaitingForBusyFile()) {
      return; // a statement waits underneath: the next second reads the rows
    }
    try {
      RefreshServiceStatus();
      DrawProcessQueue();
    } catch (const std::exception &e) {
      // A lost connection must not end the monitor; the next second tries again.
      gCurrentStep = QString::fromUtf8(e.what());
    }
  });
  // An Exit that had to wait for a run or an opening ends the program once
  // nothing is in progress any more.
  timExitPending_.setInterval(100);
  connect(&timExitPending_, &QTimer::timeout, this, [this] {
    if (CanUnloadNow()) {
      timExitPending_.stop();
      Form_Unload();
    }
  });
  mdrapp::ShopHealth::instance().reconnect = [this](QString *why) {
    return mdrapp::ReopenShopConnections(database_, why);
  };
  buildWindow();
  buildMenus();
  if (!gRunningAsService) {
    // The service keeps the plain wait: nobody looks at its window.
    shopFileWait_ = std::make_unique<ShopFileWait>(*this);
  }
  setProcessHost(this);
  setupkit::setQueueRedraw([this] { DrawProcessQueue(); });
}

frmMain::~frmMain() {
  setupkit::setQueueRedraw({});
  setProcessHost(nullptr);
  delete logViewer_.data();
  if (picSystemTray_) {
    picSystemTray_->hide();
  }
}

void frmMain::buildWindow() {
  auto *central = new QWidget(this);
  auto *layout = new QVBoxLayout(central);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(4);

  picServiceStatus_ = new QFrame(central);
  picServiceStatus_->setObjectName(QStringLiteral("picServiceStatus"));
  picServiceStatus_->setAutoFillBackground(true);
  picServiceStatus_->setFrameShape(QFrame::StyledPanel);
  auto *statusLayout = new QHBoxLayout(picServiceStatus_);
  statusLayout->setContentsMargins(4, 2, 4, 2);
  lblServiceStatus_ = new QLabel(picServiceStatus_);
  lblServiceStatus_->setObjectName(QStringLiteral("lblServiceStatus"));
  lblServiceStatus_->setAlignment(Qt::AlignCenter);
  statusLayout->addWidget(lblServiceStatus_);
  picServiceStatus_->hide();
  layout->addWidget(picServiceStatus_);

  auto *databaseRow = new QHBoxLayout;
  lblDatabase_ = new QLabel(QStringLiteral("Database:"), central);
  lblDatabase_->setObjectName(QStringLiteral("lblDatabase"));
  txtDatabase_ = new QLabel(QStringLiteral("None"), central);
  txtDatabase_->setObjectName(QStringLiteral("txtDatabase"));
  // A selectable label keeps a text document, whose layout loads the fonts;
  // the service's window is never shown, so its label stays plain.
  if (!gRunningAsService) {
    txtDatabase_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  }
  databaseRow->addWidget(lblDatabase_);
  databaseRow->addWidget(txtDatabase_, 1);
  layout->addLayout(databaseRow);

  model_ = new QueueGridModel(this);
  // The grid measures its headings with the fonts as it is made; the
  // service's window is never shown and never draws its queue, so it has none.
  if (!gRunningAsService) {
    buildGrid(central, layout);
  }
  setCentralWidget(central);

  // The panels keep the status texts in the service too (the runner reads
  // them back); only a window that can be shown lays them out in a status bar,
  // whose making measures the fonts.
  for (int i = 0; i < 4; ++i) {
    statusPanels_[i] = new StatusPanel(this);
    statusPanels_[i]->setObjectName(QStringLiteral("StatusBarPanel%1").arg(i + 1));
    if (gRunningAsService) {
      statusPanels_[i]->hide();
    } else if (i == 0) {
      // The step or fault text keeps the most of a narrow bar.
      statusBar()->addWidget(statusPanels_[i], 1);
      statusPanels_[i]->setLeastShareOfBar(67);
    } else {
      statusBar()->addPermanentWidget(statusPanels_[i]);
      statusPanels_[i]->setLeastShareOfBar(33);
    }
  }
  setMinimumSize(twipsToPixels(kMinimumWidthTwips), twipsToPixels(kMinimumHeightTwips));
}

void frmMain::buildGrid(QWidget *central, QVBoxLayout *layout) {
  dbgQueue_ = new QTableView(central);
  dbgQueue_->setObjectName(QStringLiteral("dbgQueue"));
  dbgQueue_->setModel(model_);
  dbgQueue_->setSelectionBehavior(QAbstractItemView::SelectRows);
  dbgQueue_->setSelectionMode(QAbstractItemView::SingleSelection);
  dbgQueue_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  dbgQueue_->verticalHeader()->hide();
  dbgQueue_->setContextMenuPolicy(Qt::CustomContextMenu);
  dbgQueue_->hide();
  layout->addWidget(dbgQueue_, 1);
  dbgQueue_->installEventFilter(this);
  dbgQueue_->viewport()->installEventFilter(this);
  connect(dbgQueue_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
    mod35Error::GuardEventHandler(QStringLiteral("frmMain.dbgQueue_RowColChange"),
                                  [this] { dbgQueue_RowColChange(); });
  });
  connect(dbgQueue_, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
    const QModelIndex at = dbgQueue_->indexAt(pos);
    mod35Error::GuardEventHandler(
        QStringLiteral("frmMain.dbgQueue_MouseUp"),
        [&] { dbgQueue_RightClick(at.isValid() ? at.row() : -1, true); },
        QStringLiteral("Unable to show the process menu"));
  });
}

// --- IMainWindowView and ProcessHost.

void frmMain::SetStatusText(int panel, const QString &text) {
  if (panel >= 1 && panel <= 4) {
    statusPanels_[panel - 1]->setStatusText(text);
  }
}

QString frmMain::statusText(int panel) const {
  return panel >= 1 && panel <= 4 ? statusPanels_[panel - 1]->text() : QString();
}

void frmMain::ShowStatusPanel(int panel, bool visible) {
  if (panel >= 1 && panel <= 4) {
    statusPanels_[panel - 1]->setVisible(visible);
  }
}

void frmMain::SetDatabaseLabel(const QString &text) {
  txtDatabase_->setText(text);
}
QString frmMain::databaseLabel() const {
  return txtDatabase_->text();
}

void frmMain::ShowQueue(bool visible) {
  if (dbgQueue_) {
    dbgQueue_->setVisible(visible);
  }
}

void frmMain::SetBusyCursor(bool busy) {
  if (gRunningAsService) {
    return;
  }
  if (busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else if (QApplication::overrideCursor()) {
    QApplication::restoreOverrideCursor();
  }
}

void frmMain::ReportProblem(const QString &text) {
  if (gRunningAsService) {
    logEvent(eventlog::Warning, 110, text);
  } else {
    modMsgBox::MsgBox(text, modMsgBox::vbExclamation);
  }
}

bool frmMain::HandleError(const QString &context, const QString &source, int number,
                          const QString &description) {
  return mod35Error::HandleError(context, number, description, source);
}

void frmMain::logEvent(int eventType, int eventNumber, const QString &text) {
  eventlog::write(eventType, eventNumber, text);
}

void frmMain::logLine(const QString &message, int level, int processID) {
  services_->WriteProcessLog(message, level, processID, mdrapp::leInformation);
}

void frmMain::useRecentSqlEntry(const QString &name, bool sqlServer) {
  clsMDRRegistrySettings &settings = gMDRRegistrySettings();
  const int last = name.lastIndexOf(QLatin1Char('\\'));
  gSQLConnectionType =
      sqlServer ? settings.MicrosoftSQLConnectionType() : settings.MySQLConnectionType();
  gSQLServerName = name.mid(2, last - 2);
  gSQLDatabaseName = QStringLiteral("MDR_") + name.mid(last + 1);
  gSQLUserName = settings.SQLUserName(gSQLServerName);
  gSQLPassword = settings.SQLPassword(gSQLServerName);
}

void frmMain::OpenRecentDatabase(const QString &path, int format) {
  // The program's end waits for the opening (its connections are made
  // meanwhile), however the opening ends.
  struct Opening {
    int &count;
    explicit Opening(int &c) : count(++c) {}
    ~Opening() { --count; }
  } opening(openings_);
  database_.OpenRecentDatabase(path, format);
  // The period the opener read from the shop's options is the one the runner applies.
  runner_.setAutoDeletePeriod(database_.AutoDeletePeriod());
}

void frmMain::LogInAsAdministrator() {
  database_.LogInAsAdministrator();
  const QString dataFolder = gWindowsOS().IsPreVista() ? gProgramFolder : gLocalDataFolder;
  // A window made without the start-up's folders keeps the one it was given.
  if (!dataFolder.isEmpty()) {
    gDataFolder = dataFolder;
  }
  modMDRStartVavarazoRozezuv::InitializeLanguage();
}

// --- Start.

void frmMain::Form_Load2() {
  clsMDRRegistrySettings &settings = gMDRRegistrySettings();
  gDatabaseSwitching = true;

  int screenTwips = 0;
  if (QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen()) {
    screenTwips = pixelsToTwips(s->geometry().width());
  }
  const int widthTwips = qMax(kMinimumWidthTwips, qMin(13200, int(0.8 * screenTwips)));
  resize(twipsToPixels(widthTwips), twipsToPixels(kMinimumHeightTwips));

  minimizeTo_ = settings.MinimizeWindowTo();
  SetStatusText(1, QStringLiteral("Loading..."));
  // Started at log-on by the auto-start program: minimised, leaving the
  // focus where it is.
  const bool autoStarted = mdrregistry::takeStartMinimizedRequest();
  if (autoStarted) {
    setAttribute(Qt::WA_ShowWithoutActivating);
  }
  if (!gRunningAsService) {
    show();
    DoEvents();
  }
  LoadHostedServiceSettings();
  LoadSettings();
  FillRecentMenu();
  LogInAsAdministrator();

  QString reason;
  OpenStartDatabase(&reason);
  gDatabaseSwitching = false;

  if (gDatabaseFormat != dfNone) {
    DrawProcessQueue();
    ShowQueue(true);
    FitQueueRows();
  } else {
    ShowStartFailure(reason);
  }
  if (gRunningAsService && gDatabaseFormat == dfNone) {
    // The service stays up and tries again: the database may lie on a share
    // that is not mounted yet, or be configured later. The journal says why.
    logEvent(eventlog::Warning, 110,
             ServiceStartFailure(reason) +
                 QStringLiteral(" The service tries again every %1 seconds.")
                     .arg(timDatabaseRetry_.interval() / 1000));
    lastStartFailure_ = reason;
    timDatabaseRetry_.start();
    return;
  }
  if (gServiceInstalled && !gRunningAsService) {
    timServiceStatus_.start();
  } else {
    runner_.start();
  }
  if (!gRunningAsService && (settings.WillStartMinimized() || autoStarted)) {
    showMinimized();
    if (!isTrayIconShown_) {
      WindowMinimized();
    }
  }
}

void frmMain::OpenStartDatabase(QString *reason) {
  reason->clear();
  clsMDRRegistrySettings &settings = gMDRRegistrySettings();
  const QString firstCaption = FirstRecentCaption();
  const QString first = firstCaption.mid(9);
  QString chosen;
  if (gRunningAsService) {
    if (first.isEmpty()) {
      *reason = QStringLiteral("There is no database file configured.") +
                QStringLiteral(" The recent database list in %1 is empty.")
                    .arg(gMDRRegistry().UserXMLFilename());
      return;
    }
    chosen = first;
  } else if (settings.WillAutoOpenDatabase()) {
    chosen = first;
    if (chosen.isEmpty()) {
      const QString folder = gProgramFolder.isEmpty()
                                 ? QCoreApplication::applicationDirPath() + QLatin1Char('/')
                                 : gProgramFolder;
      chosen = folder + QStringLiteral("sample.") + QStringLiteral("mdr");
    }
  }
  if (chosen.isEmpty()) {
    return;
  }
  const QString type = firstCaption.mid(3, 3);
  if (chosen != first || type == QLatin1String("MDR")) {
    if (!QFileInfo::exists(chosen)) {
      // A missing file is passed over without a box at start; a configured
      // one is still named in the window (or the journal) with the cause.
      if (chosen == first) {
        *reason = QStringLiteral("Could not locate ") + chosen;
      }
      return;
    }
    OpenRecentDatabase(chosen, dfAccess);
  } else if (type == QLatin1String("SQL") || type == QLatin1String("MYS")) {
    if (!first.contains(QLatin1Char('\\'))) {
      *reason = QStringLiteral("The recent entry ") + first + QStringLiteral(" names no server.");
      return;
    }
    const bool sqlServer = type == QLatin1String("SQL");
    useRecentSqlEntry(first, sqlServer);
    if (gSQLConnectionType == 1 && gSQLUserName.isEmpty()) {
      *reason = QStringLiteral("No user name is stored for ") + first + QLatin1Char('.');
      return;
    }
    OpenRecentDatabase(QString(), sqlServer ? dfSQLServer : dfMySQL);
  } else {
    *reason = QStringLiteral("The recent entry ") + firstCaption.mid(3) +
              QStringLiteral(" is of an unknown type.");
    return;
  }
  if (gDatabaseFormat == dfNone) {
    const QString why = database_.LastOpenFailure();
    *reason = chosen + (why.isEmpty() ? QString() : QStringLiteral(": ") + why);
  }
}

QString frmMain::ServiceStartFailure(const QString &reason) {
  const QString none = QStringLiteral("There is no database file configured.");
  return reason.startsWith(none)
             ? reason
             : QStringLiteral("The database was not successfully opened. ") + reason;
}

void frmMain::ShowStartFailure(const QString &reason) {
  if (reason.isEmpty()) {
    SetStatusText(1, QStringLiteral("Stopped"));
    return;
  }
  SetStatusText(1, QStringLiteral("Stopped - ") + reason);
  SetDatabaseLabel(QStringLiteral("None (") + reason + QLatin1Char(')'));
}

void frmMain::RetryStartDatabase() {
  if (gDatabaseFormat != dfNone || gDatabaseSwitching || unloaded_) {
    timDatabaseRetry_.stop();
    return;
  }
  QString reason;
  gDatabaseSwitching = true;
  FillRecentMenu(); // the database may have been configured meanwhile
  OpenStartDatabase(&reason);
  gDatabaseSwitching = false;
  if (gDatabaseFormat == dfNone) {
    if (reason != lastStartFailure_) {
      logEvent(eventlog::Warning, 110, ServiceStartFailure(reason));
      lastStartFailure_ = reason;
    }
    return;
  }
  timDatabaseRetry_.stop();
  logEvent(eventlog::Information, 110,
           QStringLiteral("The database was opened: ") + databaseLabel());
  DrawProcessQueue();
  ShowQueue(true);
  runner_.start();
}

void frmMain::LoadHostedServiceSettings() {
  hostedservice::LoadHostedServiceSettings();
}

void frmMain::LoadSettings() {
  LoadCommunicationSettings(gMDRRegistrySettings());
  // Every FTP transfer of the processes goes through the one control, so
  // the firewall set here applies to all of them.
  programcomponents::ConfigureFTPFirewall(gProxyType, gProxyAddress, gProxyPort);
}

// --- Layout.

void frmMain::LayoutWindow() {
  if (isMinimized()) {
    return;
  }
  lblServiceStatus_->setMinimumWidth(0);
  if (dbgQueue_ && model_->columnCount() >= 3) {
    SetDescriptionColumnWidth();
  }
}

void frmMain::SetDescriptionColumnWidth() {
  // What the grid's width leaves for it, less what the other columns took
  // beyond their designed widths to show their headings and cells, but never
  // narrower than its own heading and cells: on a narrow window the grid
  // scrolls sideways instead. A column without a designed width (Logging)
  // has what the others leave of the room that is not the description's.
  // The width is the view's inside the grid's frame, so that a wide window
  // shows every column without scrolling.
  int gridTwips = pixelsToTwips(dbgQueue_->viewport()->width());
  const int othersTwips = gridTwips - QueueGridModel::DescriptionWidthTwips(gridTwips);
  int designedTwips = 0;
  int undesigned = 0;
  for (int c = 0; c < QueueGridModel::colCount; ++c) {
    if (c != QueueGridModel::colDescription) {
      designedTwips += QueueGridModel::ColumnWidthTwips(c);
      undesigned += QueueGridModel::ColumnWidthTwips(c) > 0 ? 0 : 1;
    }
  }
  const int shareTwips = undesigned > 0 ? qMax(0, othersTwips - designedTwips) / undesigned : 0;
  for (int c = 0; c < QueueGridModel::colCount; ++c) {
    if (c != QueueGridModel::colDescription) {
      const int designed = QueueGridModel::ColumnWidthTwips(c);
      gridTwips -= qMax(0, pixelsToTwips(dbgQueue_->columnWidth(c)) -
                               (designed > 0 ? designed : shareTwips));
    }
  }
  mod35General::FitGridColumn(dbgQueue_, QueueGridModel::colDescription,
                              twipsToPixels(QueueGridModel::DescriptionWidthTwips(gridTwips)));
}

void frmMain::FitQueueRows() {
  if (gRunningAsService || !dbgQueue_ || !dbgQueue_->isVisible()) {
    return;
  }
  if (QLayout *l = layout()) {
    l->activate();
  }
  const int missing = dbgQueue_->verticalHeader()->length() - dbgQueue_->viewport()->height();
  if (missing <= 0) {
    return;
  }
  int target = height() + missing + 2 * dbgQueue_->frameWidth();
  if (QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen()) {
    // The window's frame and the desktop's panels keep a little room.
    target = qMin(target, s->availableGeometry().height() * 9 / 10);
  }
  if (target > height()) {
    resize(width(), target);
  }
}

void frmMain::resizeEvent(QResizeEvent *event) {
  QMainWindow::resizeEvent(event);
  LayoutWindow();
}

void frmMain::changeEvent(QEvent *event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && isMinimized() && !gRunningAsService) {
    WindowMinimized();
  }
}

bool frmMain::eventFilter(QObject *watched, QEvent *event) {
  // The grid gets its new size after the window's own resize event.
  if (watched == dbgQueue_ && event->type() == QEvent::Resize) {
    LayoutWindow();
  }
  if (dbgQueue_ && watched == dbgQueue_->viewport()) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      gridButtonHeld_ = true;
      gridRedrawnUnderButton_ = false;
      break;
    case QEvent::MouseButtonRelease:
      if (static_cast<QMouseEvent *>(event)->buttons() == Qt::NoButton) {
        gridButtonHeld_ = false;
        gridRedrawnUnderButton_ = false;
      }
      break;
    case QEvent::MouseMove:
      // The rows moved under the held button: the view would select the
      // row now under the pointer, another process than the one pressed.
      if (gridRedrawnUnderButton_ && static_cast<QMouseEvent *>(event)->buttons() != Qt::NoButton) {
        return true;
      }
      break;
    default:
      break;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void frmMain::closeEvent(QCloseEvent *event) {
  // The close box ends the program like File > Exit; while a run or an
  // opening is in progress the window stays until it is over.
  if (!unloaded_ && !CanUnloadNow()) {
    event->ignore();
    mnuFileExit_Click();
    return;
  }
  event->accept();
  Form_Unload();
}

// --- Minimising and the tray icon.

void frmMain::WindowMinimized() {
  delete logViewer_.data();
  if (minimizeTo_ != 1 || isTrayIconShown_) {
    return;
  }
  if (!isSystemTrayAvailable || !isSystemTrayAvailable()) {
    // No notification area on this desktop: the window stays on the task bar.
    return;
  }
  if (!picSystemTray_) {
    picSystemTray_ = new QSystemTrayIcon(this);
    picSystemTray_->setObjectName(QStringLiteral("picSystemTray"));
    picSystemTray_->setContextMenu(mnuTray_);
    connect(picSystemTray_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
              // One click restores, as a tray icon is clicked on this desktop.
              if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
                mnuTrayRestore_Click();
              }
            });
  }
  picSystemTray_->setIcon(programIcon());
  picSystemTray_->setToolTip(windowTitle().left(63));
  picSystemTray_->show();
  isTrayIconShown_ = true;
  hide();
}

void frmMain::mnuTrayRestore_Click() {
  if (picSystemTray_) {
    picSystemTray_->hide();
  }
  setWindowState(windowState() & ~Qt::WindowMinimized);
  showNormal();
  raise();
  activateWindow();
  isTrayIconShown_ = false;
}

void frmMain::mnuTrayExit_Click() {
  mnuTrayRestore_Click();
  mnuFileExit_Click();
}

// --- The end of the program.

bool frmMain::CanUnloadNow() const {
  return !runner_.IsProcessing() && openings_ == 0 && !ado::isWaitingForBusyFile();
}

void frmMain::Form_Unload() {
  if (unloaded_) {
    return;
  }
  unloaded_ = true;
  timExitPending_.stop();
  SetStatusText(1, QStringLiteral("Exiting..."));
  DoEvents();
  runner_.stop();
  // A setup dialog still open gives its queue row back and releases its
  // record lock while the database is still there.
  setupkit::ProcessDialogSession::abandonAll();
  timServiceStatus_.stop();
  timDatabaseRetry_.stop();
  programcomponents::StopFTP();
  if (isTrayIconShown_ && picSystemTray_) {
    picSystemTray_->hide();
  }
  isTrayIconShown_ = false;
  delete logViewer_.data();

  // The session is ended before its connection goes: otherwise the Session
  // row and the session's print file would be left behind for the next
  // copy to clean up (on Access the row outlives its connection).
  if (gShopConnection.IsOpen()) {
    try {
      services_->EndSession(false);
    } catch (const std::exception &e) {
      gCurrentStep = QString::fromUtf8(e.what());
    }
  }
  gDatabaseFormat = dfNone;
  gSQL().setDatabaseFormat(dfNone);
  ado::CloseAndRelease(gShopConnection);
  ado::CloseAndRelease(gShopReadConnection);
  ado::CloseAndRelease(gSemaphoreConnection);
  ado::CloseAndRelease(gSecurityConnection);

  while (QApplication::overrideCursor()) {
    QApplication::restoreOverrideCursor();
  }
  hide();
  desktop::hooks().endProgram();
}

// --- The service control's events.

void frmMain::NTService_Start(bool *success) {
  if (gRunningAsService) {
    logEvent(eventlog::Information, 110,
             clsNTService::instance().serviceDisplayName() + QStringLiteral(" service starting"));
  }
  if (success) {
    *success = true;
  }
}

void frmMain::NTService_Stop() {
  if (!gRunningAsService) {
    return;
  }
  logEvent(eventlog::Information, 110,
           clsNTService::instance().serviceDisplayName() + QStringLiteral(" service stopping"));
  runner_.RequestStop();
  // Without a pass in progress there is nothing to finish. (The runner looks
  // at the request only while a database is open, so waiting for it
  // without one would never end.)
  if (!runner_.IsProcessing()) {
    mnuFileExit_Click();
  }
}
