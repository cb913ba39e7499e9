/*
 * Shows the outgoing queues as tabs of a dialog, one page per queue plus an error page borrowed
 * from a schedule editor. The constructor builds the widgets, opens the set-up object and copies
 * its values into the pages; saving runs the other way, through collecting, checking and writing.
 * One index links a queue's tab, its widgets and its entry in the set-up's pages, so the tab order
 * must not change alone. The force and clear buttons act on the stored messages at once and do not
 * wait for Save.
 */
#include "messagequeues/frmSetupOutgoingMessageQueue.h"

#include "environment/modMsgBox.h"
#include "setupkit/InputWidgets.h"
#include "setupkit/ProcessList.h"
#include "setupkit/ScheduleEditor.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace messagequeuesetup;

namespace {

// Gives the object name of a widget that exists once per queue: "chkQueueEnabled" with index 2
// becomes "chkQueueEnabled_2".
QString indexed(const char *name, int index) {
  return QString::fromLatin1(name) + QLatin1Char('_') + QString::number(index);
}

} // namespace

frmSetupOutgoingMessageQueue::frmSetupOutgoingMessageQueue(QWidget *parent)
    : setupkit::ProcessDialogFrame(QStringLiteral("Outgoing Message Queue"),
                                   QStringLiteral("tabQueue"), parent),
      setup_(QStringLiteral("IO")) {
  setObjectName(QStringLiteral("frmSetupOutgoingMessageQueue"));
  captions_ = {QStringLiteral("&E-mail Queue"), QStringLiteral("S&MS Queue"),
               QStringLiteral("&Fax Queue"), QStringLiteral("E&rror")};
  // The queue pages are added first so that tab i is queue i; the error page follows them, under
  // the caption at pgError.
  for (int i = 0; i < kQueueCount; ++i) {
    tabs()->addTab(buildQueuePage(i), captions_[i]);
  }
  error_ = new setupkit::ScheduleEditor(setupkit::ScheduleVariant::purchaseOrders(), this);
  // Only the error page serves here: the queues keep their own schedule.
  error_->triggerPage()->hide();
  error_->control(QStringLiteral("txtErrorEmailTo"))
      ->setToolTip(QStringLiteral("Enter one or more e-mail addresses separated by semi-colons to "
                                  "which error reports for these processes will be sent"));
  // Edits on the borrowed page mark this dialog as changed, just as edits on the queue pages do.
  error_->formDirty = [this] { Form_Dirty(); };
  tabs()->addTab(error_->errorPage(), captions_[pgError]);
  // Every page's tab in sight: the window is as wide as the tabs need.
  tabs()->setUsesScrollButtons(false);
  focusTarget = [this](int page) -> QWidget * {
    if (page >= 0 && page < kQueueCount) {
      // A disabled check box cannot take the focus, so such a page offers no target.
      return chkQueueEnabled_[page]->isEnabled() ? chkQueueEnabled_[page] : nullptr;
    }
    return error_->control(QStringLiteral("cmbErrorAction"));
  };
  // The program ends while the dialog is open: the rows are back already.
  for (int i = 0; i < kQueueCount; ++i) {
    setup_.session(i)->onAbandoned = [this] { done(QDialog::Rejected); };
  }

  // Opened after the handlers are set, so a session given up from now on finds one, and before the
  // redraw, which is to show the new state.
  setup_.open();
  setupkit::redrawQueue(); // the queues show as configuring there
  fillPages();
  // Comes after filling, since the configure labels and the button captions get their final state
  // there and change the size needed.
  adjustSize();
}

// The handlers capture `this`. Clearing them first keeps a session from calling done() on a dialog
// that is being destroyed.
frmSetupOutgoingMessageQueue::~frmSetupOutgoingMessageQueue() {
  for (int i = 0; i < kQueueCount; ++i) {
    setup_.session(i)->onAbandoned = nullptr;
  }
}

// Builds the page for queue i and stores its widgets in slot i of the member arrays, which the
// other methods use without a null test. The page has no parent until addTab() takes it over.
QWidget *frmSetupOutgoingMessageQueue::buildQueuePage(int i) {
  auto *page = new QWidget;
  page->setObjectName(indexed("fraQueue", i));
  auto *v = new QVBoxLayout(page);

  auto *chk = new QCheckBox(QStringLiteral("&Queue Enabled:"), page);
  chk->setObjectName(indexed("chkQueueEnabled", i));
  // Right-to-left layout puts the box behind its caption, in line with the labelled fields below.
  chk->setLayoutDirection(Qt::RightToLeft);
  chk->setToolTip(QStringLiteral("Check this box to enable this message queue"));
  chkQueueEnabled_[i] = chk;
  auto *top = new QHBoxLayout;
  top->addWidget(chk);
  top->addStretch(1);
  v->addLayout(top);

  auto *fra = new QGroupBox(page);
  fra->setObjectName(indexed("fraEveryXMinutes", i));
  auto *g = new QGridLayout(fra);
  // The interval is limited to 1 to 999 minutes, so 0 cannot be entered.
  auto *num = new setupkit::NumberEdit(fra, 1, 999);
  num->setObjectName(indexed("numEveryXMinutes", i));
  num->setValue(1);
  num->setToolTip(QStringLiteral("Enter the number of minutes between runs of this queue"));
  auto *start = new setupkit::TimeOfDayEdit(fra);
  start->setObjectName(indexed("timEveryXMinutesStartTime", i));
  start->setToolTip(QStringLiteral("Enter the time of day at which this queue starts running"));
  auto *end = new setupkit::TimeOfDayEdit(fra);
  end->setObjectName(indexed("timEveryXMinutesEndTime", i));
  end->setToolTip(QStringLiteral("Enter the time of day after which this queue stops running"));
  numEveryXMinutes_[i] = num;
  timEveryXMinutesStartTime_[i] = start;
  timEveryXMinutesEndTime_[i] = end;
  auto *every = new QLabel(QStringLiteral("E&very"), fra);
  every->setBuddy(num);
  auto *row = new QHBoxLayout;
  row->addWidget(num);
  row->addWidget(new QLabel(QStringLiteral("Minutes"), fra));
  row->addStretch(1);
  g->addWidget(every, 0, 0);
  g->addLayout(row, 0, 1);
  auto *startLabel = new QLabel(QStringLiteral("Daily S&tart Time:"), fra);
  startLabel->setBuddy(start);
  g->addWidget(startLabel, 1, 0);
  g->addWidget(start, 1, 1, Qt::AlignLeft);
  auto *endLabel = new QLabel(QStringLiteral("Daily E&nd Time:"), fra);
  endLabel->setBuddy(end);
  g->addWidget(endLabel, 2, 0);
  g->addWidget(end, 2, 1, Qt::AlignLeft);
  v->addWidget(fra);

  auto *lbl = new QLabel(queueInfo(i).configureText, page);
  lbl->setObjectName(indexed("lblConfigure", i));
  lbl->setWordWrap(true);
  // Hidden explicitly, so it does not appear along with the page; fillPages() shows it for a queue
  // whose sending method is not set up.
  lbl->setVisible(false);
  lblConfigure_[i] = lbl;
  v->addWidget(lbl);

  auto *buttons = new QHBoxLayout;
  auto *force = new QPushButton(forceCaption(0), page);
  force->setObjectName(indexed("cmdForceQueue", i));
  force->setToolTip(QStringLiteral("Click here to send the held messages of this queue"));
  auto *clear = new QPushButton(clearCaption(0), page);
  clear->setObjectName(indexed("cmdClearQueue", i));
  clear->setToolTip(QStringLiteral("Click here to delete the messages waiting in this queue"));
  for (QPushButton *b : {force, clear}) {
    // In a dialog, push buttons are auto-default unless told otherwise, and Enter in a field could
    // then press one of these two.
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  buttons->addStretch(1);
  cmdForceQueue_[i] = force;
  cmdClearQueue_[i] = clear;
  v->addLayout(buttons);
  v->addStretch(1);

  // Connected last, so the starting values set above do not mark the dialog as changed. clicked
  // comes only from the user and not from setChecked(), which is why fillPages() calls the handler
  // itself. The value signals below do fire on changes made by code.
  connect(chk, &QCheckBox::clicked, this, [this, i] { chkQueueEnabled_Click(i); });
  connect(num, &QSpinBox::valueChanged, this, [this] { Form_Dirty(); });
  connect(start, &QTimeEdit::timeChanged, this, [this] { Form_Dirty(); });
  connect(end, &QTimeEdit::timeChanged, this, [this] { Form_Dirty(); });
  connect(force, &QPushButton::clicked, this, [this, i] { cmdForceQueue_Click(i); });
  connect(clear, &QPushButton::clicked, this, [this, i] { cmdClearQueue_Click(i); });
  return page;
}

void frmSetupOutgoingMessageQueue::fillPages() {
  // The setters below emit change signals that end in Form_Dirty(). Both loading flags stay up
  // until the last value is in, so filling can be told from an edit by the user.
  setLoading(true);
  error_->setLoading(true);
  setup_.load();
  for (int i = 0; i < kQueueCount; ++i) {
    const QueuePage &p = setup_.pages[i];
    // Must come before the call of chkQueueEnabled_Click(), which chooses the tab's icon and
    // caption by whether the tab is enabled.
    tabs()->setTabEnabled(i, p.editable);
    chkQueueEnabled_[i]->setChecked(p.enabled);
    // A queue without a sending method keeps its stored check mark, but the box is locked and the
    // label tells what to configure.
    chkQueueEnabled_[i]->setEnabled(p.methodSetUp);
    lblConfigure_[i]->setVisible(!p.methodSetUp);
    chkQueueEnabled_Click(i);
    numEveryXMinutes_[i]->setValue(p.interval);
    timEveryXMinutesStartTime_[i]->setMinutes(p.startTime);
    timEveryXMinutesEndTime_[i]->setMinutes(p.endTime);
  }
  RefreshQueueCounts();
  // Only the error fields are filled; the schedule fields keep their defaults, as the trigger page
  // is hidden.
  setupkit::ScheduleSettings s;
  s.errorAction = setup_.error.action;
  s.errorRetryMinutes = setup_.error.retryMinutes;
  s.errorEmailTo = setup_.error.emailTo;
  error_->setSettings(s);
  error_->setLoading(false);
  setLoading(false);
  // Opens on the first page that can be used, which may be the error page. If none can, the
  // current tab stays. tabSwitch() then runs in either case, after loading has ended.
  for (int i = 0; i < tabs()->count(); ++i) {
    if (pageUsable(i)) {
      tabs()->setCurrentIndex(i);
      break;
    }
  }
  tabSwitch();
}

// Serves user clicks and fillPages() alike, and brings the tab and the inputs in line with the
// check box. An enabled tab gets an icon and two leading spaces before its caption; a disabled one
// has neither.
void frmSetupOutgoingMessageQueue::chkQueueEnabled_Click(int i) {
  Form_Dirty();
  const bool on = chkQueueEnabled_[i]->isChecked();
  const QString caption = captions_[i].trimmed();
  if (tabs()->isTabEnabled(i)) {
    tabs()->setTabIcon(i, on ? setupkit::checkedTabIcon() : setupkit::uncheckedTabIcon());
    tabs()->setTabText(i, QStringLiteral("  ") + caption);
  } else {
    tabs()->setTabIcon(i, QIcon());
    tabs()->setTabText(i, caption);
  }
  // Switching a queue off only locks these fields. Their values stay, and collect() still reads
  // them.
  numEveryXMinutes_[i]->setEnabled(on);
  timEveryXMinutesStartTime_[i]->setEnabled(on);
  timEveryXMinutesEndTime_[i]->setEnabled(on);
}

// Held messages belong to the force button and the others to the clear button. With 0 held and 4
// others, only clearing is possible. Run after each command too, because forcing or clearing
// changes the counts.
void frmSetupOutgoingMessageQueue::RefreshQueueCounts() {
  for (int i = 0; i < kQueueCount; ++i) {
    // A table that cannot be read shows no messages to act on.
    const QueueCounts c = MessageQueueSetup::countMessages(i).value_or(QueueCounts{});
    cmdForceQueue_[i]->setText(forceCaption(c.held));
    cmdForceQueue_[i]->setEnabled(c.held != 0);
    cmdClearQueue_[i]->setText(clearCaption(c.other));
    cmdClearQueue_[i]->setEnabled(c.other != 0);
  }
}

void frmSetupOutgoingMessageQueue::cmdForceQueue_Click(int i) {
  const int answer =
      modMsgBox::MsgBox(QStringLiteral("Are you sure that you want to force all messages in the ") +
                            queueInfo(i).word + QStringLiteral(" Queue?"),
                        modMsgBox::vbYesNo | modMsgBox::vbQuestion | modMsgBox::vbDefaultButton2);
  if (answer != modMsgBox::IDYES) {
    return;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const CommandOutcome out = MessageQueueSetup::force(i);
  // Counts are read again even after a failure, since the captions should show what is in the
  // table now.
  RefreshQueueCounts();
  QApplication::restoreOverrideCursor();
  // The clicked button may just have been disabled by the new counts, so the focus is moved to the
  // tabs.
  tabs()->setFocus();
  // Success is told only when the messages were really forced.
  modMsgBox::MsgBox(forceMessage(i, out),
                    out.ok ? modMsgBox::vbInformation : modMsgBox::vbExclamation);
}

void frmSetupOutgoingMessageQueue::cmdClearQueue_Click(int i) {
  const int answer = modMsgBox::MsgBox(
      QStringLiteral("Are you sure that you want to delete all messages in the ") +
          queueInfo(i).word + QStringLiteral(" Queue?"),
      modMsgBox::vbYesNo | modMsgBox::vbQuestion | modMsgBox::vbDefaultButton2);
  if (answer != modMsgBox::IDYES) {
    return;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const CommandOutcome out = MessageQueueSetup::clear(i);
  RefreshQueueCounts();
  QApplication::restoreOverrideCursor();
  tabs()->setFocus();
  // Unlike forcing, a successful clear shows no message; the new count on the button is the sign
  // of it.
  if (!out.ok) {
    modMsgBox::MsgBox(clearMessage(i, out), modMsgBox::vbExclamation);
  }
}

// Copies all pages into the set-up object, including those of disabled tabs or queues. check() and
// save() see only what was copied here, so it has to run before them.
void frmSetupOutgoingMessageQueue::collect() {
  for (int i = 0; i < kQueueCount; ++i) {
    QueuePage &p = setup_.pages[i];
    p.enabled = chkQueueEnabled_[i]->isChecked();
    p.interval = numEveryXMinutes_[i]->value();
    p.startTime = timEveryXMinutesStartTime_[i]->minutes();
    p.endTime = timEveryXMinutesEndTime_[i]->minutes();
  }
  // Takes back the same three fields that fillPages() handed to the editor.
  const setupkit::ScheduleSettings s = error_->settings();
  setup_.error.action = s.errorAction;
  setup_.error.retryMinutes = s.errorRetryMinutes;
  setup_.error.emailTo = s.errorEmailTo;
}

QString frmSetupOutgoingMessageQueue::notSavedText() const {
  return QStringLiteral("The message queue settings were not saved; nothing was changed.");
}

bool frmSetupOutgoingMessageQueue::saveSettings() {
  collect();
  // The returned value is the index of the queue that failed. The message is shown with that
  // queue's end time field as its target, and nothing has been written yet.
  if (const std::optional<int> failed = setup_.check()) {
    showCheckFailure(*failed, timEveryXMinutesEndTime_[*failed], MessageQueueSetup::checkMessage());
    return false;
  }
  QString error;
  // The write runs inside the helper, and its result comes back through it. `error` is captured by
  // reference and filled by save() before the text is shown.
  if (!writeHidingButtons([&] { return setup_.save(&error); })) {
    // The rows are still being configured: Save again or Cancel.
    setupkit::SayNotSaved(notSavedText(), error);
    return false;
  }
  return true;
}

// Works without collect(), so values still only in the widgets are dropped.
void frmSetupOutgoingMessageQueue::restoreRows() {
  setup_.cancel();
}
