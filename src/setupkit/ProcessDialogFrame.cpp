#include "setupkit/ProcessDialogFrame.h"

#include "environment/mod35GeneralUi.h"
#include "environment/modMsgBox.h"
#include "setupkit/BrowseList.h"
#include "setupkit/ProcessList.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace setupkit {

namespace {

std::function<void()> &queueRedraw() {
  static std::function<void()> f;
  return f;
}

} // namespace

void setQueueRedraw(std::function<void()> redraw) {
  queueRedraw() = std::move(redraw);
}

void redrawQueue() {
  if (queueRedraw()) {
    queueRedraw()();
  }
}

ProcessDialogFrame::ProcessDialogFrame(const QString &caption, const QString &tabName,
                                       QWidget *parent)
    : QDialog(parent) {
  setWindowTitle(caption);
  setModal(true);
  auto *v = new QVBoxLayout(this);
  fraTitle_ = new QFrame(this);
  fraTitle_->setObjectName(QStringLiteral("fraTitle"));
  fraTitle_->setFrameShape(QFrame::StyledPanel);
  fraTitle_->setAutoFillBackground(true);
  fraTitle_->setBackgroundRole(QPalette::Base);
  auto *th = new QHBoxLayout(fraTitle_);
  lblTitle_ = newTitleLabel(caption, fraTitle_);
  th->addWidget(lblTitle_);
  v->addWidget(fraTitle_);

  tabs_ = new QTabWidget(this);
  // Every tab shows whole: the window grows for a tab shown later rather
  // than scroll its captions.
  tabs_->setUsesScrollButtons(false);
  tabs_->setObjectName(tabName);
  v->addWidget(tabs_, 1);

  fraButtons_ = new QFrame(this);
  fraButtons_->setObjectName(QStringLiteral("fraButtons"));
  auto *bh = new QHBoxLayout(fraButtons_);
  bh->setContentsMargins(0, 0, 0, 0);
  bh->addStretch(1);
  cmdSave_ = new QPushButton(QStringLiteral("&Save"), fraButtons_);
  cmdSave_->setObjectName(QStringLiteral("cmdSave"));
  cmdSave_->setToolTip(QStringLiteral("Click here to save all changes"));
  cmdSave_->setEnabled(false);
  cmdHelp_ = new QPushButton(QStringLiteral("&Help"), fraButtons_);
  cmdHelp_->setObjectName(QStringLiteral("cmdHelp"));
  cmdHelp_->setToolTip(QStringLiteral("Click here for help"));
  cmdCancel_ = new QPushButton(QStringLiteral("&Close"), fraButtons_);
  cmdCancel_->setObjectName(QStringLiteral("cmdCancel"));
  cmdCancel_->setToolTip(
      QStringLiteral("Click here to cancel the edit without saving any changes"));
  for (QPushButton *b : {cmdSave_, cmdHelp_, cmdCancel_}) {
    b->setAutoDefault(false);
    bh->addWidget(b);
  }
  v->addWidget(fraButtons_);

  connect(cmdSave_, &QPushButton::clicked, this, [this] { save(); });
  connect(cmdCancel_, &QPushButton::clicked, this, [this] { cancel(); });
  connect(cmdHelp_, &QPushButton::clicked, this, [] { mod35General::ShowHelp(); });
  connect(tabs_, &QTabWidget::currentChanged, this, [this] { tabSwitch(); });
  qApp->installEventFilter(this);
  windowkeys::installKeyGuard();
}

ProcessDialogFrame::~ProcessDialogFrame() {
  qApp->removeEventFilter(this);
  // A dialog that goes without closing (the program ends) still gives its
  // row back and releases its lock: the session does it as it goes.
  session_.reset();
}

void ProcessDialogFrame::setSession(std::unique_ptr<ProcessDialogSession> session) {
  session_ = std::move(session);
  if (session_) {
    session_->onAbandoned = [this] {
      // The program is ending: the session has put the row back already.
      state_.saved = true;
      done(QDialog::Rejected);
    };
  }
}

void ProcessDialogFrame::Form_Dirty() {
  if (!state_.markDirty()) {
    return;
  }
  cmdCancel_->setText(QStringLiteral("&Cancel"));
  cmdCancel_->setToolTip(
      QStringLiteral("Click here to close this window without saving any changes"));
  cmdSave_->setEnabled(true);
}

bool ProcessDialogFrame::pageUsable(int i) const {
  return tabs_->isTabEnabled(i) && tabs_->isTabVisible(i);
}

void ProcessDialogFrame::tabSwitch() {
  // The tab widget shows the new page itself; the window is not frozen
  // around the switch (a window whose updates are switched off and on
  // again here keeps the old page on the screen until it is resized).
  const int current = tabs_->currentIndex();
  for (int i = 0; i < tabs_->count(); ++i) {
    tabs_->widget(i)->setEnabled(i == current);
  }
  if (isVisible() && focusTarget) {
    if (QWidget *w = focusTarget(current)) {
      w->setFocus();
    }
  }
}

void ProcessDialogFrame::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  keys_.reset();
}

void ProcessDialogFrame::showCheckFailure(int page, QWidget *control, const QString &message) {
  if (page >= 0 && page < tabs_->count()) {
    tabs_->setCurrentIndex(page);
  }
  if (control) {
    const QPalette before = control->palette();
    const bool autoFill = control->autoFillBackground();
    QPalette red = before;
    red.setColor(QPalette::Base, QColor(255, 0, 0));
    red.setColor(QPalette::Window, QColor(255, 0, 0));
    control->setAutoFillBackground(true);
    control->setPalette(red);
    modMsgBox::MsgBox(message, modMsgBox::vbExclamation);
    control->setPalette(before);
    control->setAutoFillBackground(autoFill);
    control->setFocus();
  } else {
    modMsgBox::MsgBox(message, modMsgBox::vbExclamation);
  }
}

bool ProcessDialogFrame::writeHidingButtons(const std::function<bool()> &writes) {
  fraButtons_->setVisible(false);
  bool ok = false;
  try {
    ok = writes();
  } catch (...) {
    fraButtons_->setVisible(true);
    throw;
  }
  if (!ok) {
    fraButtons_->setVisible(true);
  }
  return ok;
}

void ProcessDialogFrame::save() {
  // The checks show their messages over the whole dialog; the band goes
  // only while the writes run (writeHidingButtons).
  // A failure of the database on the way (the shop file held past the
  // wait, say) is said, and the dialog stays for another Save or Cancel.
  bool saved = false;
  if (!SaveOrSayWhyNot(notSavedText(), [this, &saved] { saved = saveSettings(); }) || !saved) {
    return;
  }
  state_.saved = true;
  state_.dirty = false;
  redrawQueue();
  closing_ = true;
  done(QDialog::Accepted);
  afterClose();
}

bool ProcessDialogFrame::confirmDiscard() {
  if (!state_.dirty) {
    return true;
  }
  return modMsgBox::MsgBox(QStringLiteral("Do you want to discard all changes?"),
                           modMsgBox::vbYesNo | modMsgBox::vbQuestion |
                               modMsgBox::vbDefaultButton2) == modMsgBox::IDYES;
}

void ProcessDialogFrame::restoreRows() {
  if (session_) {
    session_->cancel();
  }
}

void ProcessDialogFrame::finishCancel() {
  restoreRows();
  redrawQueue();
  state_.dirty = false;
  closing_ = true;
  done(QDialog::Rejected);
  afterClose();
}

void ProcessDialogFrame::cancel() {
  if (!confirmDiscard()) {
    return;
  }
  finishCancel();
}

void ProcessDialogFrame::reject() {
  // Escape and the window manager's close come here: the same as Cancel.
  if (closing_ || state_.saved) {
    QDialog::reject();
    return;
  }
  cancel();
}

void ProcessDialogFrame::closeEvent(QCloseEvent *event) {
  if (closing_ || state_.saved) {
    event->accept();
    return;
  }
  if (!confirmDiscard()) {
    event->ignore();
    return;
  }
  event->ignore(); // finishCancel closes the dialog itself
  finishCancel();
}

bool ProcessDialogFrame::eventFilter(QObject *watched, QEvent *event) {
  QWidget *w = dialogKeyTarget(this, watched, event);
  if (!w) {
    return false;
  }
  auto *key = static_cast<QKeyEvent *>(event);
  if (pageKeyPress(keys_, tabs_, w, key, /*settle=*/true)) {
    return true;
  }
  if (isPlainEnter(key)) {
    // Enter moves on like Tab in the single-line fields, lists and buttons
    // of the choice kinds; a button that has the focus is pressed.
    if (qobject_cast<QPushButton *>(w)) {
      return false;
    }
    if (mod35General::EnterKeyAsTab(13) == 0) {
      return true;
    }
  }
  return false;
}

} // namespace setupkit
