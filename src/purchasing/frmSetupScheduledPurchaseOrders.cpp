/*
 * Shows the purchase-order settings on four tab pages and saves them. The constructor opens the
 * session, builds the pages and fills them from load. User changes are reported through
 * Form_Dirty, and settings() collects the controls into a new value. saveSettings checks that
 * value and writes it in one transaction; after a failed write the session is resumed so the user
 * can try again. The Status page's check box decides whether the other three tabs can be used.
 */
#include "purchasing/frmSetupScheduledPurchaseOrders.h"

#include "app/ProcessQueue.h"
#include "core/Variant.h"
#include "database/ShopGlobals.h"
#include "environment/modMsgBox.h"
#include "setupkit/ProcessDialogSession.h"
#include "setupkit/ProcessList.h"
#include "setupkit/ScheduleEditor.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace purchaseordersetup;

namespace {

QString caption() {
  return QStringLiteral("Scheduled Purchase Orders");
}

// This access serves for reading; saveSettings asks for the one made by forQueueProcessSave
// instead.
setupkit::OptionAccess store() {
  return setupkit::OptionAccess::forQueueProcess(mdrapp::ptPurchaseOrders);
}

QComboBox *dropDown(QWidget *parent, const char *name, const QStringList &entries,
                    const QString &tip) {
  auto *c = new QComboBox(parent);
  c->setObjectName(QString::fromLatin1(name));
  c->addItems(entries);
  c->setToolTip(tip);
  return c;
}

QLabel *label(QWidget *parent, const char *name, const QString &text, QWidget *buddy) {
  auto *l = new QLabel(text, parent);
  l->setObjectName(QString::fromLatin1(name));
  // The buddy makes the "&" shortcut in the label's text move the focus to the control.
  l->setBuddy(buddy);
  return l;
}

} // namespace

frmSetupScheduledPurchaseOrders::frmSetupScheduledPurchaseOrders(QWidget *parent)
    : ProcessDialogFrame(caption(), QStringLiteral("tabSchedule"), parent) {
  setObjectName(QStringLiteral("frmSetupScheduledPurchaseOrders"));
  // The caller took the lock; the session releases it when the dialog goes.
  auto session = std::make_unique<setupkit::ProcessDialogSession>(QStringLiteral("IP"), 0);
  session->open({mdrapp::ptPurchaseOrders, 0, 0, processName()});
  // Any status other than psDisabled at opening ticks the Enabled box. The value has to be read
  // before the session is moved to the frame, as the local pointer is empty afterwards.
  const bool enabled = session->statusAtOpening() != setupkit::psDisabled;
  setSession(std::move(session));
  setupkit::redrawQueue();

  // Filling the locations list raises itemChanged, which is connected to Form_Dirty. The form is
  // marked as loading until fill is done, so these signals can be told from the user's changes.
  setLoading(true);
  schedule_ = new setupkit::ScheduleEditor(setupkit::ScheduleVariant::purchaseOrders(), this);
  schedule_->formDirty = [this] { Form_Dirty(); };
  // The tabs must be added in the order of the Page enum, because checkBoxRule, pageFocus and the
  // page number of a CheckFailure use its values as tab positions.
  tabs()->addTab(buildStatusPage(), QStringLiteral("Status"));
  tabs()->addTab(schedule_->triggerPage(), QStringLiteral("Tri&gger"));
  tabs()->addTab(buildOptionsPage(), QStringLiteral("&Options"));
  tabs()->addTab(schedule_->errorPage(), QStringLiteral("&Error"));
  focusTarget = [this](int page) { return pageFocus(page); };

  // The loaded value is kept because settings() starts from a copy of it.
  loaded_ = load(store(), enabled, gMultiLocation);
  fill(loaded_);
  setLoading(false);

  tabs()->setCurrentIndex(pgStatus);
  pageRule();
}

frmSetupScheduledPurchaseOrders::~frmSetupScheduledPurchaseOrders() = default;

void frmSetupScheduledPurchaseOrders::ShowModal(QWidget *parent) {
  // Opening the session or reading the settings can raise an error inside the constructor, so the
  // construction belongs in the try block as well as exec. The dialog is already destroyed when
  // the handler shows its message.
  try {
    frmSetupScheduledPurchaseOrders dialog(parent);
    dialog.exec();
  } catch (const rt::RuntimeError &e) {
    // The row and the lock were put back as the dialog went.
    modMsgBox::MsgBox(QStringLiteral("Error ") + QString::number(e.number()) +
                          QStringLiteral(": ") + e.description(),
                      modMsgBox::vbCritical);
  }
}

QWidget *frmSetupScheduledPurchaseOrders::buildStatusPage() {
  auto *page = new QWidget;
  auto *v = new QVBoxLayout(page);
  auto *fraSchedule = new QGroupBox(page);
  fraSchedule->setObjectName(QStringLiteral("fraSchedule"));
  auto *g = new QGridLayout(fraSchedule);
  chkScheduleEnabled_ = new QCheckBox(fraSchedule);
  chkScheduleEnabled_->setObjectName(QStringLiteral("chkScheduleEnabled"));
  chkScheduleEnabled_->setToolTip(
      QStringLiteral("Check this box to enable scheduled purchase orders"));
  g->addWidget(
      label(fraSchedule, "lblScheduleEnabled", QStringLiteral("&Enabled:"), chkScheduleEnabled_), 0,
      0);
  g->addWidget(chkScheduleEnabled_, 0, 1);
  g->setColumnStretch(2, 1);
  v->addWidget(fraSchedule);
  v->addStretch(1);
  // The clicked signal comes from the user and not from setChecked, which is why fill calls
  // checkBoxRule itself.
  connect(chkScheduleEnabled_, &QCheckBox::clicked, this, [this] {
    Form_Dirty();
    checkBoxRule();
  });
  return page;
}

QWidget *frmSetupScheduledPurchaseOrders::buildOptionsPage() {
  auto *page = new QWidget;
  auto *v = new QVBoxLayout(page);
  auto *fraOptions = new QGroupBox(page);
  fraOptions->setObjectName(QStringLiteral("fraOptions"));
  auto *g = new QGridLayout(fraOptions);

  lstLocations_ = new QListWidget(fraOptions);
  lstLocations_->setObjectName(QStringLiteral("lstLocations"));
  lstLocations_->setToolTip(
      QStringLiteral("Select one or more locations for which to generate purchase orders"));
  // The lists are filled from the entry functions in code order, so a position in the list is the
  // code that gets stored.
  cmbThreshold_ =
      dropDown(fraOptions, "cmbThreshold", thresholdEntries(),
               QStringLiteral("Select the inventory items for which to generate purchase orders"));
  cmbAlreadyOrdered_ = dropDown(
      fraOptions, "cmbAlreadyOrdered", alreadyOrderedEntries(),
      QStringLiteral("Select the action if parts are already on existing in-process purchase "
                     "orders"));
  cmbPricing_ = dropDown(fraOptions, "cmbPricing", pricingEntries(),
                         QStringLiteral("Select which inventory pricing is to be used"));

  g->addWidget(label(fraOptions, "lblLocations",
                     QStringLiteral("Inventory &Locations for which to generate purchase orders:"),
                     lstLocations_),
               0, 0);
  g->addWidget(lstLocations_, 1, 0);
  g->addWidget(label(fraOptions, "lblThreshold",
                     QStringLiteral("Inventory &Items for which to generate purchase orders:"),
                     cmbThreshold_),
               2, 0);
  g->addWidget(cmbThreshold_, 3, 0);
  g->addWidget(label(fraOptions, "lblAlreadyOrdered",
                     QStringLiteral("For parts already on e&xisting in-process purchase orders:"),
                     cmbAlreadyOrdered_),
               4, 0);
  g->addWidget(cmbAlreadyOrdered_, 5, 0);
  g->addWidget(label(fraOptions, "lblPricing",
                     QStringLiteral("Which inventory item &pricing is to be used:"), cmbPricing_),
               6, 0);
  g->addWidget(cmbPricing_, 7, 0);
  v->addWidget(fraOptions);
  v->addStretch(1);

  // A changed check mark raises itemChanged, also when it is set from the keyboard. The
  // itemClicked connection additionally reports a click on an entry's text that leaves its mark as
  // it was.
  connect(lstLocations_, &QListWidget::itemChanged, this, [this] { Form_Dirty(); });
  connect(lstLocations_, &QListWidget::itemClicked, this, [this] { Form_Dirty(); });
  for (QComboBox *c : {cmbThreshold_, cmbAlreadyOrdered_, cmbPricing_}) {
    // The activated signal is raised by a user's choice and not by setCurrentIndex, so filling the
    // lists does not report a change.
    connect(c, qOverload<int>(&QComboBox::activated), this, [this] { Form_Dirty(); });
  }
  return page;
}

void frmSetupScheduledPurchaseOrders::fill(const PurchaseOrderSettings &s) {
  // The box is set before checkBoxRule runs, because the rule reads the box to decide which tabs
  // are enabled.
  chkScheduleEnabled_->setChecked(s.enabled);
  checkBoxRule();
  schedule_->setSettings(s.schedule);
  lstLocations_->clear();
  for (const LocationEntry &e : s.locations) {
    auto *item = new QListWidgetItem(e.text, lstLocations_);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    // The CoKey travels with the entry, and settings() reads it back from the same role. The shown
    // text would not do as a key, since two locations can have the same identifier and city.
    item->setData(Qt::UserRole, e.coKey);
    item->setCheckState(e.selected ? Qt::Checked : Qt::Unchecked);
  }
  // No entry starts out highlighted; the check marks alone say which locations are selected.
  lstLocations_->setCurrentRow(-1);
  // With a single business location the list is shown but locked, and check then does not ask for
  // a selection.
  lstLocations_->setEnabled(s.locationsEditable);
  cmbThreshold_->setCurrentIndex(s.threshold);
  cmbAlreadyOrdered_->setCurrentIndex(s.alreadyOrdered);
  cmbPricing_->setCurrentIndex(s.pricing);
}

PurchaseOrderSettings frmSetupScheduledPurchaseOrders::settings() const {
  // The copy carries over locationsEditable, which no control holds and which check needs. The
  // fields set below replace the loaded ones.
  PurchaseOrderSettings s = loaded_;
  s.enabled = chkScheduleEnabled_->isChecked();
  s.schedule = schedule_->settings();
  // The copied locations must go first, or the loop would append each one a second time.
  s.locations.clear();
  for (int i = 0; i < lstLocations_->count(); ++i) {
    const QListWidgetItem *item = lstLocations_->item(i);
    s.locations.append(
        {item->data(Qt::UserRole).toInt(), item->text(), item->checkState() == Qt::Checked});
  }
  s.threshold = cmbThreshold_->currentIndex();
  s.alreadyOrdered = cmbAlreadyOrdered_->currentIndex();
  s.pricing = cmbPricing_->currentIndex();
  return s;
}

void frmSetupScheduledPurchaseOrders::checkBoxRule() {
  const bool on = chkScheduleEnabled_->isChecked();
  // The loop starts at pgTrigger, so the Status page stays usable and the process can be enabled
  // again.
  for (int i = pgTrigger; i <= pgError; ++i) {
    tabs()->setTabEnabled(i, on);
  }
  // Enabling a tab enables its page as well; only the current one takes
  // input.
  pageRule();
}

// A page accepts input when it is the current one and its tab is enabled. With the box ticked and
// Status in front, the other three tabs can be chosen but their pages are still disabled. The rule
// therefore has to run again whenever the current tab changes.
void frmSetupScheduledPurchaseOrders::pageRule() {
  const int current = tabs()->currentIndex();
  for (int i = 0; i < tabs()->count(); ++i) {
    tabs()->widget(i)->setEnabled(i == current && tabs()->isTabEnabled(i));
  }
}

QWidget *frmSetupScheduledPurchaseOrders::pageFocus(int page) const {
  switch (page) {
  case pgStatus:
    return chkScheduleEnabled_;
  case pgTrigger:
    return schedule_->focusTarget();
  case pgOptions:
    // The threshold list gets the focus because it stays usable on this page even when the
    // locations list is locked.
    return cmbThreshold_;
  case pgError:
    return schedule_->control(QStringLiteral("cmbErrorAction"));
  default:
    return nullptr;
  }
}

QWidget *frmSetupScheduledPurchaseOrders::controlNamed(const QString &name) const {
  // A CheckFailure names its control by object name. The locations list belongs to this dialog;
  // other names are looked up in the schedule editor.
  if (name == QLatin1String("lstLocations")) {
    return lstLocations_;
  }
  return schedule_->control(name);
}

QString frmSetupScheduledPurchaseOrders::notSavedText() const {
  // The claim that nothing was changed holds because saveSettings writes the options and the queue
  // row in one transaction.
  return QStringLiteral("The purchase order settings were not saved; nothing was changed.");
}

bool frmSetupScheduledPurchaseOrders::saveSettings() {
  const PurchaseOrderSettings s = settings();
  // The check comes before the transaction, so a rejected form writes nothing. The failing page
  // and control are shown, and the result is false.
  if (const std::optional<CheckFailure> f = check(s)) {
    showCheckFailure(f->page, controlNamed(f->control), f->message);
    return false;
  }
  // One transaction: a save the database refuses part-way stores nothing.
  QString error;
  const bool saved = writeHidingButtons([&] {
    return setupkit::InWriteTransaction(
        [&] {
          // Options and queue row are written inside the same transaction. A database error raised
          // in here ends the attempt, leaves saved false and puts its text into error for the
          // message below.
          purchaseordersetup::save(
              s, setupkit::OptionAccess::forQueueProcessSave(mdrapp::ptPurchaseOrders), *session());
          return true;
        },
        &error);
  });
  if (!saved) {
    // The row is still being configured: Save again or Cancel.
    session()->resumeAfterUndoneSave();
    setupkit::SayNotSaved(notSavedText(), error);
    return false;
  }
  return true;
}
