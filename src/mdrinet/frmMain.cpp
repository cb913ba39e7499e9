#include "mdrinet/frmMain.h"
#include "mdrinet/QueueCommands.h"
#include "core/Clock.h"
#include "core/Variant.h"
#include "environment/clsMDRRegistrySettings.h"
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QStyle>

namespace mdrinet {

static QString id3(int id) {
  return QStringLiteral("%1").arg(id, 3, 10, QLatin1Char('0'));
}

frmMain::frmMain(ShopSession &session, QWidget *parent) : QMainWindow(parent), s_(session) {
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(QStringLiteral("MDR Vavarazo Rozezuv"));
  setMinimumSize(622, 349);
  model_ = new QueueModel(this);
  grid_ = new QTableView(this);
  grid_->setObjectName(QStringLiteral("dbgQueue"));
  grid_->setModel(model_);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setContextMenuPolicy(Qt::CustomContextMenu);
  grid_->verticalHeader()->hide();
  grid_->horizontalHeader()->setStretchLastSection(true);
  const int widths[] = {60, 93, 300, 60, 127, 127, 53};
  for (int i = 0; i < 7; ++i) grid_->setColumnWidth(i, widths[i]);
  setCentralWidget(grid_);
  connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { onRowChanged(); });
  connect(grid_, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
    const QModelIndex i = grid_->indexAt(p);
    if (i.isValid()) grid_->setCurrentIndex(i);
    preparePopup();
    mnuPopup_->popup(grid_->viewport()->mapToGlobal(p));
  });
  panel1_ = new QLabel(QStringLiteral("Loading..."));
  txtDatabase_ = new QLabel;
  lblServiceStatus_ = new QLabel;
  statusBar()->addWidget(panel1_, 1);
  statusBar()->addPermanentWidget(txtDatabase_);
  statusBar()->addPermanentWidget(lblServiceStatus_);
  buildMenus();
  resize(qMax(622, 880), 349);
  LoadRecentFiles();
}

QAction *frmMain::add(QMenu *m, const QString &name, const QString &caption) {
  QAction *a = m->addAction(caption);
  a->setObjectName(name);
  return a;
}

QAction *frmMain::action(const QString &name) const {
  return findChild<QAction *>(name);
}

void frmMain::buildMenus() {
  mnuFile_ = menuBar()->addMenu(QStringLiteral("&File"));
  connect(add(mnuFile_, QStringLiteral("mnuFileOpen"), QStringLiteral("&Open Database...")), &QAction::triggered, this, [this] {
    const QString f = QFileDialog::getOpenFileName(this, QStringLiteral("Open Database"), QString(),
                                                   QStringLiteral("MDR Databases (*.mdr);;All Files (*)"));
    if (!f.isEmpty()) OpenRecentDatabase(f);
  });
  mnuFile_->addSeparator()->setObjectName(QStringLiteral("mnuFileBar3"));
  for (int i = 0; i < 4; ++i) {
    QAction *a = add(mnuFile_, QStringLiteral("mnuFileRecent%1").arg(i), QString());
    a->setVisible(false);
    connect(a, &QAction::triggered, this, [this, a] { OpenRecentDatabase(a->data().toString()); });
  }
  mnuFile_->addSeparator()->setObjectName(QStringLiteral("mnuFileBar4"));
  connect(add(mnuFile_, QStringLiteral("mnuFileExit"), QStringLiteral("E&xit")), &QAction::triggered, this, &frmMain::Exit);

  mnuQue_ = menuBar()->addMenu(QStringLiteral("&Queue"));
  QAction *runNow = add(mnuQue_, QStringLiteral("mnuQueRunNow"), QStringLiteral("Run Process Once &Now"));
  mnuQue_->addSeparator();
  QAction *pause = add(mnuQue_, QStringLiteral("mnuQuePauseProcess"), QStringLiteral("&Pause Process "));
  QAction *pauseAll = add(mnuQue_, QStringLiteral("mnuQuePauseAll"), QStringLiteral("Pause &All Processes"));
  mnuQue_->addSeparator();
  QAction *resume = add(mnuQue_, QStringLiteral("mnuQueResumeProcess"), QStringLiteral("&Resume Process"));
  QAction *resumeAll = add(mnuQue_, QStringLiteral("mnuQueResumeAll"), QStringLiteral("Resume A&ll Processes"));
  connect(mnuQue_, &QMenu::aboutToShow, this, &frmMain::mnuQue_Click);
  connect(runNow, &QAction::triggered, this, [this] {
    queue::RunOnceNow(s_, menuId_, rt::ToQDateTime(s_.connection.ServerNow()));
    DrawProcessQueue();
    if (s_.runnerTick) s_.runnerTick();
  });
  connect(pause, &QAction::triggered, this, [this] { queue::PauseProcess(s_, menuId_, menuDesc_); DrawProcessQueue(); });
  connect(resume, &QAction::triggered, this, [this] { queue::ResumeProcess(s_, menuId_, menuDesc_); DrawProcessQueue(); });
  connect(pauseAll, &QAction::triggered, this, [this] { queue::PauseAll(s_); DrawProcessQueue(); });
  connect(resumeAll, &QAction::triggered, this, [this] { queue::ResumeAll(s_); DrawProcessQueue(); });

  QMenu *log = menuBar()->addMenu(QStringLiteral("&Logging"));
  QMenu *logSet = log->addMenu(QStringLiteral("Set &Process Logging to"));
  logSet->menuAction()->setObjectName(QStringLiteral("mnuLogSetProcess"));
  QMenu *pLog = nullptr;
  mnuSetup_ = menuBar()->addMenu(QStringLiteral("&Setup"));
  // Setup dialogs that are not built yet stay disabled.
  const char *setup[][2] = {{"mnuSetupMessageQueuing", "Outgoing Message Queues..."},
                            {"mnuSetupScheduledPurchaseOrders", "Scheduled Purchase Orders..."},
                            {"mnuSetupScheduledReports", "Scheduled Reports..."},
                            {"mnuSetupScheduledImports", "Scheduled Imports..."},
                            {"mnuSetupScheduledExports", "Scheduled Exports..."},
                            {"mnuSetupWebSiteRepairStatus", "Repair Status Web Site..."}};
  for (auto &e : setup) add(mnuSetup_, QString::fromLatin1(e[0]), QString::fromLatin1(e[1]))->setEnabled(false);
  QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
  add(help, QStringLiteral("mnuHelpAbout"), QStringLiteral("&About..."));

  mnuPopup_ = new QMenu(this);
  mnuPopup_->setObjectName(QStringLiteral("mnuPopup"));
  QAction *pSetup = add(mnuPopup_, QStringLiteral("mnuPopupSetup"), QString());
  mnuPopup_->addSeparator()->setObjectName(QStringLiteral("mnuPopupBar1"));
  connect(add(mnuPopup_, QStringLiteral("mnuPopupRunNow"), QString()), &QAction::triggered, runNow, &QAction::trigger);
  connect(add(mnuPopup_, QStringLiteral("mnuPopupPause"), QString()), &QAction::triggered, pause, &QAction::trigger);
  connect(add(mnuPopup_, QStringLiteral("mnuPopupResume"), QString()), &QAction::triggered, resume, &QAction::trigger);
  mnuPopup_->addSeparator();
  pLog = mnuPopup_->addMenu(QString());
  pLog->menuAction()->setObjectName(QStringLiteral("mnuPopupLog"));
  const char *levels[] = {"&Minimal", "&Standard", "&Verbose"};
  for (int n = 0; n < 3; ++n) {
    for (QMenu *m : {logSet, pLog}) {
      QAction *a = add(m, (m == pLog ? QStringLiteral("mnuPopupLogMode%1") : QStringLiteral("mnuLogSetProcessMode%1")).arg(n),
                       QString::fromLatin1(levels[n]));
      a->setCheckable(true);
      connect(a, &QAction::triggered, this, [this, n] { queue::SetLogLevel(s_, menuId_, n); DrawProcessQueue(); });
    }
  }
  connect(log, &QMenu::aboutToShow, this, [this, logSet] {
    menuId_ = selectedId_;
    const int level = s_.isOpen() ? queue::LogLevel(s_, menuId_) : -1;
    logSet->setEnabled(level >= 0);
    for (int n = 0; n < 3; ++n) action(QStringLiteral("mnuLogSetProcessMode%1").arg(n))->setChecked(n == level);
  });
  Q_UNUSED(pSetup);

  mnuTray_ = new QMenu(this);
  mnuTray_->setObjectName(QStringLiteral("mnuTray"));
  connect(add(mnuTray_, QStringLiteral("mnuTrayRestore"), QStringLiteral("&Restore")), &QAction::triggered, this, [this] {
    showNormal();
    activateWindow();
  });
  mnuTray_->addSeparator();
  connect(add(mnuTray_, QStringLiteral("mnuTrayExit"), QStringLiteral("E&xit")), &QAction::triggered, this, &frmMain::Exit);
  if (QSystemTrayIcon::isSystemTrayAvailable()) {
    tray_ = new QSystemTrayIcon(style()->standardIcon(QStyle::SP_ComputerIcon), this);
    tray_->setContextMenu(mnuTray_);
    tray_->setToolTip(windowTitle());
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
      if (r == QSystemTrayIcon::DoubleClick || r == QSystemTrayIcon::Trigger) showNormal();
    });
  }
}

void frmMain::changeEvent(QEvent *e) {
  // Minimised to the tray only where a tray exists; otherwise the task bar.
  if (e->type() == QEvent::WindowStateChange && isMinimized() && tray_ &&
      clsMDRRegistrySettings().MinimizeWindowTo() == 1) {
    tray_->show();
    trayShown_ = true;
    hide();
  } else if (e->type() == QEvent::WindowStateChange && !isMinimized() && tray_) {
    tray_->hide();
    trayShown_ = false;
  }
  QMainWindow::changeEvent(e);
}

void frmMain::DrawProcessQueue() {
  const int keep = selectedId_;
  model_->refresh(s_);
  const int r = model_->rowOfProcess(keep);
  if (r >= 0) grid_->setCurrentIndex(model_->index(r, 0));
  else if (model_->rowCount() > 0) grid_->setCurrentIndex(model_->index(0, 0));
}

void frmMain::selectProcess(int id) {
  const int r = model_->rowOfProcess(id);
  if (r >= 0) grid_->setCurrentIndex(model_->index(r, 0));
}

void frmMain::onRowChanged() {
  const QModelIndex i = grid_->currentIndex();
  if (!i.isValid()) return;
  const QueueRow &row = model_->row(i.row());
  selectedId_ = row.id;
  selectedDesc_ = row.description;
  const QString id = id3(row.id);
  action(QStringLiteral("mnuQueRunNow"))->setText(QStringLiteral("Run Process ") + id + QStringLiteral(" Once &Now"));
  action(QStringLiteral("mnuQuePauseProcess"))->setText(QStringLiteral("&Pause Process ") + id);
  action(QStringLiteral("mnuQueResumeProcess"))->setText(QStringLiteral("&Resume Process ") + id);
  action(QStringLiteral("mnuLogSetProcess"))->setText(QStringLiteral("Set &Process ") + id + QStringLiteral(" Logging to"));
}

void frmMain::mnuQue_Click() {
  menuId_ = selectedId_;
  menuDesc_ = selectedDesc_;
  const QueueMenuState st = queue::MenuState(s_, menuId_);
  action(QStringLiteral("mnuQueRunNow"))->setEnabled(st.runNow);
  action(QStringLiteral("mnuQuePauseProcess"))->setEnabled(st.pause);
  action(QStringLiteral("mnuQueResumeProcess"))->setEnabled(st.resume);
  action(QStringLiteral("mnuQuePauseAll"))->setEnabled(st.pauseAll);
  action(QStringLiteral("mnuQueResumeAll"))->setEnabled(st.resumeAll);
}

void frmMain::preparePopup() {
  menuId_ = selectedId_;
  menuDesc_ = selectedDesc_;
  const QString id = id3(menuId_);
  QAction *setup = action(QStringLiteral("mnuPopupSetup"));
  setup->setVisible(false);
  const int type = s_.isOpen() && menuId_ ? [&] {
    ado::Recordset rs = s_.readConnection.OpenReadOnly(QStringLiteral("SELECT IUQType FROM VavarazoRozezuvQueue WHERE IUQID=%1").arg(menuId_));
    return rs.Eof() ? -1 : int(rt::CLng(rs.value(0)));
  }() : -1;
  static const QHash<int, QPair<QString, QString>> setupOf = {
      {0, {"Setup Outgoing Message Queues...", "mnuSetupMessageQueuing"}}, {1, {"Setup Outgoing Message Queues...", "mnuSetupMessageQueuing"}},
      {2, {"Setup Outgoing Message Queues...", "mnuSetupMessageQueuing"}}, {3, {"Setup Outgoing Message Queues...", "mnuSetupMessageQueuing"}},
      {5, {"Setup Scheduled Purchase Orders...", "mnuSetupScheduledPurchaseOrders"}}, {6, {"Setup Scheduled Reports...", "mnuSetupScheduledReports"}},
      {7, {"Setup Scheduled Imports...", "mnuSetupScheduledImports"}}, {8, {"Setup Scheduled Exports...", "mnuSetupScheduledExports"}},
      {9, {"Setup Repair Status Web Site...", "mnuSetupWebSiteRepairStatus"}}};
  if (setupOf.contains(type)) {
    setup->setText(setupOf[type].first);
    setup->setData(QString::number(type));
    setup->setEnabled(action(setupOf[type].second)->isEnabled());
    setup->setVisible(true);
  }
  action(QStringLiteral("mnuPopupBar1"))->setVisible(setup->isVisible());
  bool run = false, pause = false, resume = false;
  const int status = s_.isOpen() && menuId_ ? queue::Status(s_, menuId_) : -1;
  queue::SingleStates(status, &run, &pause, &resume);
  action(QStringLiteral("mnuPopupRunNow"))->setText(QStringLiteral("Run Process ") + id + QStringLiteral(" Once &Now"));
  action(QStringLiteral("mnuPopupPause"))->setText(QStringLiteral("&Pause Process ") + id);
  action(QStringLiteral("mnuPopupResume"))->setText(QStringLiteral("Resume Process ") + id);
  action(QStringLiteral("mnuPopupRunNow"))->setEnabled(run);
  action(QStringLiteral("mnuPopupPause"))->setEnabled(pause);
  action(QStringLiteral("mnuPopupResume"))->setEnabled(resume);
  QAction *log = action(QStringLiteral("mnuPopupLog"));
  log->setText(QStringLiteral("Set Process ") + id + QStringLiteral(" &Logging to"));
  const int level = s_.isOpen() && menuId_ ? queue::LogLevel(s_, menuId_) : -1;
  log->setEnabled(level >= 0);
  for (int n = 0; n < 3; ++n) action(QStringLiteral("mnuPopupLogMode%1").arg(n))->setChecked(n == level);
}

void frmMain::LoadRecentFiles() {
  clsMDRRegistrySettings settings;
  bool any = false;
  for (int i = 0; i < 4; ++i) {
    const QString f = settings.RecentFile(i);
    QAction *a = action(QStringLiteral("mnuFileRecent%1").arg(i));
    a->setText(QStringLiteral("&%1 MDR - %2").arg(i + 1).arg(QFileInfo(f).fileName()));
    a->setData(f);
    a->setVisible(!f.isEmpty());
    any = any || !f.isEmpty();
  }
  action(QStringLiteral("mnuFileBar4"))->setVisible(any);
}

QStringList frmMain::recentCaptions() const {
  QStringList out;
  for (int i = 0; i < 4; ++i) {
    QAction *a = action(QStringLiteral("mnuFileRecent%1").arg(i));
    if (a->isVisible()) out << a->text();
  }
  return out;
}

void frmMain::AddRecentFile(const QString &path) {
  clsMDRRegistrySettings settings;
  QStringList list{path};
  for (int i = 0; i < 4; ++i) {
    const QString f = settings.RecentFile(i);
    if (!f.isEmpty() && f != path) list << f;
  }
  for (int i = 0; i < 4; ++i) settings.setRecentFile(i, i < list.size() ? list[i] : QString());
  LoadRecentFiles();
}

void frmMain::OpenRecentDatabase(const QString &path) {
  if (!QFileInfo::exists(path)) return;
  s_.close();
  s_.openAccess(path);
  txtDatabase_->setText(QFileInfo(path).fileName());
  AddRecentFile(path);
  setStatusText(QStringLiteral("Idle..."));
  DrawProcessQueue();
}

void frmMain::setStatusText(const QString &t) { panel1_->setText(t); }
QString frmMain::statusText() const { return panel1_->text(); }

void frmMain::Exit() {
  s_.close();
  if (tray_) tray_->hide();
  qApp->quit();
}
} // namespace mdrinet
