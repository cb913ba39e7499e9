#include "exportsetup/frmSetupScheduledExports.h"

#include "environment/MakerAddresses.h"
#include "environment/mod35GeneralUi.h"
#include "environment/modMsgBox.h"
#include "setupkit/CustomOptionsPanel.h"
#include "setupkit/ScheduleEditor.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

using namespace exportsetup;

namespace {

QPushButton *button(QWidget *parent, QLayout *layout, const char *name, const QString &caption,
                    const QString &tip) {
  auto *b = new QPushButton(caption, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setToolTip(tip);
  b->setAutoDefault(false);
  layout->addWidget(b);
  return b;
}

} // namespace

frmSetupScheduledExports::frmSetupScheduledExports(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmSetupScheduledExports"));
  setWindowTitle(QStringLiteral("Scheduled Exports"));
  setModal(true);
  buildWindow();
  timBrowse_.setInterval(2000);
  connect(&timBrowse_, &QTimer::timeout, this, [this] {
    // A failing refresh stops the timer until the user acts again, so that
    // a lost connection does not raise an error every two seconds.
    try {
      RefreshBrowseGrid();
    } catch (const std::exception &e) {
      timBrowse_.stop();
      modMsgBox::MsgBox(QString::fromUtf8(e.what()), modMsgBox::vbExclamation);
    }
  });
  qApp->installEventFilter(this);
  RefreshBrowseGrid();
  browseMode();
}

frmSetupScheduledExports::~frmSetupScheduledExports() {
  qApp->removeEventFilter(this);
}

void frmSetupScheduledExports::buildWindow() {
  auto *v = new QVBoxLayout(this);
  lblTitle_ = new QLabel(QStringLiteral("Scheduled Exports"), this);
  lblTitle_->setObjectName(QStringLiteral("lblTitle"));
  QFont f = lblTitle_->font();
  f.setBold(true);
  f.setPointSizeF(f.pointSizeF() * 1.3);
  lblTitle_->setFont(f);
  lblExportTitle_ = new QLabel(QStringLiteral("Export Description"), this);
  lblExportTitle_->setObjectName(QStringLiteral("lblExportTitle"));
  v->addWidget(lblTitle_);
  v->addWidget(lblExportTitle_);

  tabExports_ = new QTabWidget(this);
  tabExports_->setObjectName(QStringLiteral("tabExports"));
  v->addWidget(tabExports_, 1);

  // Page 0: the list.
  dbgBrowse_ = new QTableView(tabExports_);
  dbgBrowse_->setObjectName(QStringLiteral("dbgBrowse"));
  model_ = new QStandardItemModel(0, 4, dbgBrowse_);
  model_->setHorizontalHeaderLabels({QStringLiteral("Description"), QStringLiteral("Status"),
                                     QStringLiteral("Next Time"), QStringLiteral("Last Time")});
  dbgBrowse_->setModel(model_);
  dbgBrowse_->setSelectionBehavior(QAbstractItemView::SelectRows);
  dbgBrowse_->setSelectionMode(QAbstractItemView::SingleSelection);
  dbgBrowse_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  dbgBrowse_->verticalHeader()->hide();
  // Twips as the list is designed: 4000, 900, 1900; 15 twips a pixel.
  dbgBrowse_->setColumnWidth(0, 4000 / 15);
  dbgBrowse_->setColumnWidth(1, 900 / 15);
  dbgBrowse_->setColumnWidth(2, 1900 / 15);
  connect(dbgBrowse_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { rowChange(); });
  connect(dbgBrowse_, &QTableView::doubleClicked, this, [this] {
    if (cmdEdit_->isEnabled()) {
      cmdEdit_Click();
    }
  });
  tabExports_->addTab(dbgBrowse_, QStringLiteral("Scheduled E&xports"));

  // Page 1: name, description, enabled.
  auto *name = new QWidget;
  auto *fraExportName = new QGroupBox(name);
  fraExportName->setObjectName(QStringLiteral("fraExportName"));
  auto *form = new QFormLayout(fraExportName);
  txtExportName_ = new QLineEdit(fraExportName);
  txtExportName_->setObjectName(QStringLiteral("txtExportName"));
  txtExportName_->setReadOnly(true);
  QPalette grey = txtExportName_->palette();
  grey.setColor(QPalette::Base, palette().color(QPalette::Window));
  txtExportName_->setPalette(grey);
  txtExportDesc_ = new QLineEdit(fraExportName);
  txtExportDesc_->setObjectName(QStringLiteral("txtExportDesc"));
  txtExportDesc_->setMaxLength(80);
  txtExportDesc_->setToolTip(QStringLiteral("Enter a description for this scheduled export"));
  chkExportEnabled_ = new QCheckBox(fraExportName);
  chkExportEnabled_->setObjectName(QStringLiteral("chkExportEnabled"));
  chkExportEnabled_->setToolTip(QStringLiteral("Check this box to enable this scheduled export"));
  form->addRow(QStringLiteral("Export N&ame:"), txtExportName_);
  form->addRow(QStringLiteral("Descr&iption:"), txtExportDesc_);
  form->addRow(QStringLiteral("&Enabled:"), chkExportEnabled_);
  (new QVBoxLayout(name))->addWidget(fraExportName);
  qobject_cast<QVBoxLayout *>(name->layout())->addStretch(1);
  connect(txtExportDesc_, &QLineEdit::textChanged, this, [this](const QString &t) {
    Form_Dirty();
    lblExportTitle_->setText(LabelText(t));
  });
  connect(chkExportEnabled_, &QCheckBox::clicked, this, [this] { Form_Dirty(); });
  tabExports_->addTab(name, QStringLiteral("Export &Name"));

  // Page 2 and 8: the schedule editor.
  schedule_ = new setupkit::ScheduleEditor(setupkit::ScheduleVariant::exports(), this);
  schedule_->formDirty = [this] { Form_Dirty(); };
  schedule_->testBusy = [this](bool busy) { tabExports_->setEnabled(!busy); };
  tabExports_->addTab(schedule_->triggerPage(), QStringLiteral("Tri&gger"));
  // The destination, file, field and script pages are built with the
  // export definitions; until then the stored settings of those pages are
  // kept as they are by every save.
  for (const QString &caption :
       {QStringLiteral("&Destination"), QStringLiteral("Standard &Options"),
        QStringLiteral("&Field Options")}) {
    tabExports_->addTab(new QWidget, caption);
  }
  auto *customPage = new QWidget;
  custom_ = new customoptions::CustomOptionsPanel(customoptions::Mode::Export, customPage);
  (new QVBoxLayout(customPage))->addWidget(custom_);
  connect(custom_, &customoptions::CustomOptionsPanel::changed, this, [this] { Form_Dirty(); });
  tabExports_->addTab(customPage, QStringLiteral("C&ustom Options"));
  tabExports_->addTab(new QWidget, QStringLiteral("Custom Sc&ripts"));
  tabExports_->addTab(schedule_->errorPage(), QStringLiteral("&Error"));
  connect(tabExports_, &QTabWidget::currentChanged, this, [this] { pageSwitch(); });

  fraButtons_ = new QFrame(this);
  fraButtons_->setObjectName(QStringLiteral("fraButtons"));
  auto *bh = new QHBoxLayout(fraButtons_);
  bh->setContentsMargins(0, 0, 0, 0);
  cmdNew_ = button(fraButtons_, bh, "cmdNew", QStringLiteral("&New"),
                   QStringLiteral("Click here to add a new scheduled export"));
  // New starts from the export definitions, which this window does not
  // offer yet.
  cmdNew_->setEnabled(false);
  cmdEdit_ = button(fraButtons_, bh, "cmdEdit", QStringLiteral("&Edit..."),
                    QStringLiteral("Click here to edit the selected scheduled export"));
  cmdDisable_ = button(fraButtons_, bh, "cmdDisable", QStringLiteral("Disa&ble"),
                       QStringLiteral("Click here to disable the selected scheduled export"));
  cmdDelete_ = button(fraButtons_, bh, "cmdDelete", QStringLiteral("&Delete"),
                      QStringLiteral("Click here to delete the selected scheduled export"));
  QPushButton *custom = button(fraButtons_, bh, "cmdCustom", QStringLiteral("Custom"),
                               QStringLiteral("Click here for information on custom exports"));
  bh->addStretch(1);
  QPushButton *help = button(fraButtons_, bh, "cmdHelp", QStringLiteral("&Help"),
                             QStringLiteral("Click here for help"));
  cmdClose_ = button(fraButtons_, bh, "cmdClose", QStringLiteral("&Close"),
                     QStringLiteral("Click here to close this window"));
  v->addWidget(fraButtons_);

  fraSave_ = new QFrame(this);
  fraSave_->setObjectName(QStringLiteral("fraSave"));
  auto *sh = new QHBoxLayout(fraSave_);
  sh->setContentsMargins(0, 0, 0, 0);
  sh->addStretch(1);
  cmdSave_ = button(fraSave_, sh, "cmdSave", QStringLiteral("&Save"),
                    QStringLiteral("Click here to save all changes"));
  QPushButton *help2 = button(fraSave_, sh, "cmdHelp", QStringLiteral("&Help"),
                              QStringLiteral("Click here for help"));
  cmdCancel_ = button(fraSave_, sh, "cmdCancel", QStringLiteral("&Cancel"),
                      QStringLiteral("Click here to cancel the edit without saving any changes"));
  v->addWidget(fraSave_);

  connect(cmdEdit_, &QPushButton::clicked, this, [this] { cmdEdit_Click(); });
  connect(cmdDisable_, &QPushButton::clicked, this, [this] { cmdDisable_Click(); });
  connect(cmdDelete_, &QPushButton::clicked, this, [this] { cmdDelete_Click(); });
  connect(custom, &QPushButton::clicked, this, [this] { cmdCustom_Click(); });
  connect(help, &QPushButton::clicked, this, [] { mod35General::ShowHelp(); });
  connect(help2, &QPushButton::clicked, this, [] { mod35General::ShowHelp(); });
  connect(cmdClose_, &QPushButton::clicked, this, [this] { close(); });
  connect(cmdSave_, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
  connect(cmdCancel_, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  resize(760, 520);
}

const BrowseRow *frmSetupScheduledExports::currentRow() const {
  const QModelIndex i = dbgBrowse_->currentIndex();
  return i.isValid() && i.row() < rows_.size() ? &rows_.at(i.row()) : nullptr;
}

void frmSetupScheduledExports::RefreshBrowseGrid() {
  const int keep = selectedExpKey_;
  rows_ = ReadBrowseRows();
  const QSignalBlocker block(dbgBrowse_->selectionModel());
  model_->removeRows(0, model_->rowCount());
  int current = rows_.isEmpty() ? -1 : 0;
  for (int i = 0; i < rows_.size(); ++i) {
    const BrowseRow &r = rows_.at(i);
    QList<QStandardItem *> items = {new QStandardItem(r.description),
                                    new QStandardItem(StatusCaption(r.status)),
                                    new QStandardItem(r.nextTime), new QStandardItem(r.lastTime)};
    if (const auto colour = StatusColour(r.status)) {
      items[1]->setBackground(*colour);
      items[1]->setForeground(palette().color(QPalette::WindowText));
    }
    model_->appendRow(items);
    if (r.expKey == keep) {
      current = i;
    }
  }
  if (current >= 0) {
    dbgBrowse_->setCurrentIndex(model_->index(current, 0));
    dbgBrowse_->selectRow(current);
  }
  if (rows_.isEmpty()) {
    lblExportTitle_->clear();
    cmdEdit_->setEnabled(false);
    cmdDisable_->setEnabled(false);
    cmdDelete_->setEnabled(false);
  } else {
    rowChange();
  }
  selectedExpKey_ = current >= 0 ? rows_.at(current).expKey : keep;
}

void frmSetupScheduledExports::selectExport(int expKey) {
  selectedExpKey_ = expKey;
  RefreshBrowseGrid();
}

void frmSetupScheduledExports::rowChange() {
  const BrowseRow *r = currentRow();
  if (!r) {
    return;
  }
  if (!isEditing()) {
    lblExportTitle_->setText(LabelText(r->description));
  }
  selectedExpKey_ = r->expKey;
  const auto c = CommandsFor(r->status);
  if (c) {
    cmdEdit_->setEnabled(c->edit);
    cmdDisable_->setEnabled(c->disable);
    cmdDelete_->setEnabled(c->remove);
    (c->editIsDefault ? cmdEdit_ : cmdClose_)->setDefault(true);
  }
}

void frmSetupScheduledExports::browseMode() {
  tabExports_->setTabVisible(pgList, true);
  for (int i = pgName; i <= pgError; ++i) {
    tabExports_->setTabVisible(i, false);
  }
  fraSave_->setVisible(false);
  fraButtons_->setVisible(true);
  isDirty_ = false;
  tabExports_->setCurrentIndex(pgList);
  pageSwitch();
  timBrowse_.start();
}

void frmSetupScheduledExports::Form_Dirty() {
  if (isLoading_ || !isEditing()) {
    return;
  }
  if (!isDirty_) {
    isDirty_ = true;
    cmdSave_->setEnabled(true);
  }
}

void frmSetupScheduledExports::cmdEdit_Click() {
  const BrowseRow *r = currentRow();
  if (!r) {
    return;
  }
  const BrowseRow row = *r;
  switch (OpenExport(row, &session_, &edit_)) {
  case EditResult::Locked:
    modMsgBox::MsgBox(LockedMessage(), modMsgBox::vbExclamation);
    return;
  case EditResult::NotAtRest:
    // It started running since the list was drawn: the list shows that.
    RefreshBrowseGrid();
    return;
  case EditResult::Opened:
    break;
  }
  timBrowse_.stop();
  RefreshBrowseGrid();
  setupkit::redrawQueue();
  isLoading_ = true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  fraButtons_->setVisible(false);
  txtExportName_->setText(edit_.expName);
  txtExportDesc_->setText(edit_.description);
  lblExportTitle_->setText(LabelText(edit_.description));
  chkExportEnabled_->setChecked(edit_.enabled);
  schedule_->setLoading(true);
  schedule_->setSettings(edit_.schedule);
  schedule_->setLoading(false);
  bool customOk = false;
  if (!edit_.customOptionsScript.trimmed().isEmpty()) {
    customOk = custom_->applyScript(edit_.customOptionsScript).ok;
    if (customOk) {
      custom_->loadValues(setupkit::OptionAccess::forExport(edit_.expKey));
    }
  } else {
    custom_->clear();
  }
  for (int i : {pgName, pgTrigger, pgCustom, pgError}) {
    tabExports_->setTabVisible(i, true);
  }
  tabExports_->setTabEnabled(pgCustom, customOk);
  tabExports_->setTabVisible(pgList, false);
  cmdSave_->setEnabled(false);
  fraSave_->setVisible(true);
  isDirty_ = false;
  tabExports_->setCurrentIndex(pgName);
  pageSwitch();
  isLoading_ = false;
  QApplication::restoreOverrideCursor();
}

void frmSetupScheduledExports::cmdDisable_Click() {
  if (const BrowseRow *r = currentRow()) {
    DisableExport(*r);
    RefreshBrowseGrid();
    setupkit::redrawQueue();
  }
  timBrowse_.start();
}

void frmSetupScheduledExports::cmdDelete_Click() {
  if (modMsgBox::MsgBox(
          QStringLiteral("Are you sure you want to delete the selected scheduled export?"),
          modMsgBox::vbYesNo | modMsgBox::vbQuestion | modMsgBox::vbDefaultButton2) !=
      modMsgBox::IDYES) {
    return;
  }
  if (const BrowseRow *r = currentRow()) {
    if (!DeleteExport(*r)) {
      modMsgBox::MsgBox(QStringLiteral("The selected scheduled export could not be deleted: it is "
                                       "running or being configured, or the database refused the "
                                       "change. Nothing was deleted."),
                        modMsgBox::vbExclamation);
    }
    RefreshBrowseGrid();
    setupkit::redrawQueue();
  }
  timBrowse_.start();
}

void frmSetupScheduledExports::cmdSave_Click() {
  edit_.description = txtExportDesc_->text();
  edit_.enabled = chkExportEnabled_->isChecked();
  edit_.schedule = schedule_->settings();
  const auto failure = CheckExport(edit_);
  txtExportDesc_->setText(edit_.description);
  if (failure) {
    QWidget *control =
        failure->page == pgName ? txtExportDesc_ : schedule_->control(failure->control);
    tabExports_->setCurrentIndex(failure->page);
    if (control) {
      const QPalette before = control->palette();
      QPalette red = before;
      red.setColor(QPalette::Base, QColor(255, 0, 0));
      control->setPalette(red);
      modMsgBox::MsgBox(failure->message, modMsgBox::vbExclamation);
      control->setPalette(before);
      control->setFocus();
    } else {
      modMsgBox::MsgBox(failure->message, modMsgBox::vbExclamation);
    }
    return;
  }
  fraSave_->setVisible(false);
  const bool customShown = tabExports_->isTabEnabled(pgCustom);
  QString error;
  const bool ok = SaveExport(
      edit_, *session_,
      [&](const setupkit::OptionAccess &store) {
        if (customShown) {
          custom_->saveValues(store);
        }
      },
      &error);
  if (!ok) {
    fraSave_->setVisible(true);
    modMsgBox::MsgBox(QStringLiteral("The scheduled export was not saved; nothing was changed.") +
                          QStringLiteral("\r\n\r\n") + error,
                      modMsgBox::vbExclamation);
    return;
  }
  session_.reset(); // releases the "IE" lock
  browseMode();
  RefreshBrowseGrid();
  setupkit::redrawQueue();
}

bool frmSetupScheduledExports::askDiscard() {
  return !isDirty_ || modMsgBox::MsgBox(QStringLiteral("Do you want to discard all changes?"),
                                        modMsgBox::vbYesNo | modMsgBox::vbQuestion |
                                            modMsgBox::vbDefaultButton2) == modMsgBox::IDYES;
}

void frmSetupScheduledExports::cmdCancel_Click() {
  if (!askDiscard()) {
    return;
  }
  if (session_) {
    session_->cancel();
    session_.reset();
  }
  browseMode();
  RefreshBrowseGrid();
  setupkit::redrawQueue();
}

void frmSetupScheduledExports::cmdCustom_Click() {
  const QStringList lines = {
      QStringLiteral("Custom data exports can be developed for you."),
      QStringLiteral("Your custom data exports will be integrated into this Data Exports module."),
      QString(),
      QStringLiteral("Some of the common reasons for creating custom data exports include: "),
      QStringLiteral("   o Adding Additional Export Option Parameters"),
      QStringLiteral("   o Changing exported Field Names or Formats"),
      QStringLiteral("   o Combining Multiple Tables in a single data export"),
      QStringLiteral("   o Data exports for Business-Specific Requirements"),
      QString(),
      QStringLiteral(
          "To receive a quote on a custom data export change or a new custom data export,"),
      QStringLiteral("e-mail your requirements to ") + makeraddresses::SupportEmail() +
          QLatin1Char('.'),
      QString(),
      QStringLiteral(
          "See the 'Custom Data Exports' section in the user guide for more information.")};
  modMsgBox::MsgBox(lines.join(QStringLiteral("\r\n")), modMsgBox::vbInformation);
}

void frmSetupScheduledExports::pageSwitch() {
  const int page = tabExports_->currentIndex();
  for (int i = 0; i < tabExports_->count(); ++i) {
    tabExports_->widget(i)->setEnabled(i == page);
  }
  if (isVisible()) {
    if (QWidget *w = focusTarget(page)) {
      w->setFocus();
    }
  }
}

QWidget *frmSetupScheduledExports::focusTarget(int page) const {
  switch (page) {
  case pgName:
    return txtExportDesc_;
  case pgTrigger:
    return schedule_->focusTarget();
  case pgCustom:
    return custom_->firstOption();
  case pgError:
    return schedule_->control(QStringLiteral("cmbErrorAction"));
  default:
    return nullptr;
  }
}

void frmSetupScheduledExports::closeEvent(QCloseEvent *event) {
  if (isEditing()) {
    if (isDirty_ &&
        modMsgBox::MsgBox(QStringLiteral("Do you want to discard all changes to this export?"),
                          modMsgBox::vbYesNo | modMsgBox::vbQuestion |
                              modMsgBox::vbDefaultButton2) != modMsgBox::IDYES) {
      event->ignore();
      return;
    }
    isDirty_ = false;
    cmdCancel_Click();
  }
  timBrowse_.stop();
  event->accept();
}

void frmSetupScheduledExports::reject() {
  close();
}

bool frmSetupScheduledExports::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() != QEvent::KeyPress || !isActiveWindow()) {
    return false;
  }
  auto *w = qobject_cast<QWidget *>(watched);
  if (!w || w->window() != this) {
    return false;
  }
  auto *key = static_cast<QKeyEvent *>(event);
  const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
  if ((key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown) && mods == Qt::AltModifier) {
    QList<bool> usable;
    for (int i = 0; i < tabExports_->count(); ++i) {
      usable << (tabExports_->isTabVisible(i) && tabExports_->isTabEnabled(i));
    }
    const bool onTabs = w == tabExports_ || w == tabExports_->tabBar();
    const int to =
        keys_.press(key->key() == Qt::Key_PageUp, onTabs, tabExports_->currentIndex(), usable);
    if (to >= 0) {
      tabExports_->setCurrentIndex(to);
    }
    return true;
  }
  if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::NoModifier &&
      !qobject_cast<QPushButton *>(w) && w != dbgBrowse_) {
    return mod35General::EnterKeyAsTab(13) == 0;
  }
  return false;
}
