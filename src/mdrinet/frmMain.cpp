#include "mdrinet/frmMain.h"

#include "app/AppGlobals.h"
#include "database/clsSQL.h"
#include "environment/DesktopHooks.h"
#include "environment/clsMDRRegistrySettings.h"
#include "environment/clsNTService.h"
#include "environment/clsWindowsOS.h"
#include "environment/mod35Error.h"
#include "environment/modMsgBox.h"
#include "mdrinet/HostedServiceSettings.h"
#include "mdrinet/ProgramComponents.h"
#include "mdrinet/QueueGridModel.h"
#include "mdrinet/modMDRStartVavarazoRozezuv.h"
#include "platform/eventlog/EventLog.h"
#include "platform/registry/AutoStartFlag.h"
#include "platform/service/ServiceManager.h"
#include "platform/transfer/FtpControl.h"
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

QIcon makeTrayImage() {
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(40, 40, 90), 2));
  p.setBrush(QColor(90, 140, 220));
  p.drawRoundedRect(QRectF(3, 3, 26, 26), 5, 5);
  p.setPen(QPen(Qt::white, 3));
  p.drawLine(QPointF(10, 16), QPointF(22, 16));
  p.drawLine(QPointF(16, 10), QPointF(16, 22));
  return QIcon(pm);
}

void closeAndRelease(ado::Connection &c) {
  try {
    if (c.IsOpen()) {
      c.Close();
    }
  } catch (const std::exception &) {
  }
  c = ado::Connection();
}

} // namespace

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
  isSystemTrayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
  picMenuDot_ = makeDot();
  trayImage_ = makeTrayImage();
  setWindowIcon(trayImage_);
  timServiceStatus_.setInterval(1000);
  connect(&timServiceStatus_, &QTimer::timeout, this, [this] {
    try {
      RefreshServiceStatus();
      DrawProcessQueue();
    } catch (const std::exception &e) {
      // A lost connection must not end the monitor; the next second tries again.
      gCurrentStep = QString::fromUtf8(e.what());
    }
  });
  buildWindow();
  buildMenus();
  setProcessHost(this);
}

frmMain::~frmMain() {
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
  txtDatabase_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  databaseRow->addWidget(lblDatabase_);
  databaseRow->addWidget(txtDatabase_, 1);
  layout->addLayout(databaseRow);

  model_ = new QueueGridModel(this);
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
  connect(dbgQueue_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this] { dbgQueue_RowColChange(); });
  connect(dbgQueue_, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
    const QModelIndex at = dbgQueue_->indexAt(pos);
    try {
      dbgQueue_RightClick(at.isValid() ? at.row() : -1, true);
    } catch (const std::exception &e) {
      mod35Error::HandleError(QStringLiteral("Unable to show the process menu"), 0,
                              QString::fromUtf8(e.what()),
                              QStringLiteral("frmMain.dbgQueue_MouseUp"));
    }
  });
  setCentralWidget(central);

  for (int i = 0; i < 4; ++i) {
    statusPanels_[i] = new QLabel(this);
    statusPanels_[i]->setObjectName(QStringLiteral("StatusBarPanel%1").arg(i + 1));
    if (i == 0) {
      statusBar()->addWidget(statusPanels_[i], 1);
    } else {
      statusBar()->addPermanentWidget(statusPanels_[i]);
    }
  }
  setMinimumSize(twipsToPixels(kMinimumWidthTwips), twipsToPixels(kMinimumHeightTwips));
}

// --- IMainWindowView and ProcessHost.

void frmMain::SetStatusText(int panel, const QString &text) {
  if (panel >= 1 && panel <= 4) {
    statusPanels_[panel - 1]->setText(text);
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
  dbgQueue_->setVisible(visible);
}

void frmMain::SetHidden(bool hidden) {
  // As the service, or while in the notification area, the window stays hidden.
  if (gRunningAsService || isTrayIconShown_ || !isVisible() == hidden) {
    return;
  }
  setVisible(!hidden);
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

  const QString firstCaption = FirstRecentCaption();
  const QString first = firstCaption.mid(9);
  QString chosen;
  if (gRunningAsService) {
    if (first.isEmpty()) {
      logEvent(eventlog::Warning, 110, QStringLiteral("There is no database file configured."));
      service::serviceManager().requestStop(ntservice::ServiceName());
      gDatabaseSwitching = false;
      desktop::hooks().endProgram();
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

  if (!chosen.isEmpty()) {
    const QString type = firstCaption.mid(3, 3);
    if (chosen != first || type == QLatin1String("MDR")) {
      // A missing file is passed over quietly at start.
      if (QFileInfo::exists(chosen)) {
        OpenRecentDatabase(chosen, dfAccess);
      }
    } else if (type == QLatin1String("SQL") || type == QLatin1String("MYS")) {
      if (first.contains(QLatin1Char('\\'))) {
        const bool sqlServer = type == QLatin1String("SQL");
        useRecentSqlEntry(first, sqlServer);
        if (!(gSQLConnectionType == 1 && gSQLUserName.isEmpty())) {
          OpenRecentDatabase(QString(), sqlServer ? dfSQLServer : dfMySQL);
        }
      }
    }
  }
  gDatabaseSwitching = false;

  if (gDatabaseFormat != dfNone) {
    DrawProcessQueue();
    ShowQueue(true);
  } else {
    SetStatusText(1, QStringLiteral("Stopped"));
  }
  if (gRunningAsService && gDatabaseFormat == dfNone) {
    logEvent(eventlog::Warning, 110, QStringLiteral("The database was not successfully opened."));
    service::serviceManager().requestStop(ntservice::ServiceName());
    desktop::hooks().endProgram();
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
  const int gridTwips = pixelsToTwips(dbgQueue_->width());
  if (model_->columnCount() >= 3) {
    dbgQueue_->setColumnWidth(QueueGridModel::colDescription,
                              twipsToPixels(QueueGridModel::DescriptionWidthTwips(gridTwips)));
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
  return QMainWindow::eventFilter(watched, event);
}

void frmMain::closeEvent(QCloseEvent *event) {
  // The close box ends the program like File > Exit.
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
              if (reason == QSystemTrayIcon::DoubleClick) {
                mnuTrayRestore_Click();
              }
            });
  }
  picSystemTray_->setIcon(trayImage_);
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

void frmMain::Form_Unload() {
  if (unloaded_) {
    return;
  }
  unloaded_ = true;
  SetStatusText(1, QStringLiteral("Exiting..."));
  DoEvents();
  runner_.stop();
  timServiceStatus_.stop();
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
  closeAndRelease(gShopConnection);
  closeAndRelease(gShopReadConnection);
  closeAndRelease(gSemaphoreConnection);
  closeAndRelease(gSecurityConnection);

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
