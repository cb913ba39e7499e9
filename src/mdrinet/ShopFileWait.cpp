#include "mdrinet/ShopFileWait.h"

#include "app/AppGlobals.h"
#include "app/ShopHealth.h"
#include "mdrinet/clsSplashWindow.h"
#include "mdrinet/frmMain.h"
#include "platform/service/StopSignal.h"

#include <QDialog>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Between two tries of the file: short at first, as most waits for another
// copy's write are, then long enough to let the window's events run.
int tryMs(qint64 waitedMs) {
  return waitedMs < 100 ? 2 : 20;
}
} // namespace

ShopFileWait::ShopFileWait(frmMain &window) : window_(window) {
  endCheck_.setInterval(150);
  QObject::connect(&endCheck_, &QTimer::timeout, [this] { endIfOver(); });
  ado::setBusyFileWaiter([this](const ado::BusyFileWait &w) { return wait(w); });
}

ShopFileWait::~ShopFileWait() {
  ado::setBusyFileWaiter({});
  delete dialog_.data();
}

QDialog *ShopFileWait::dialog() const {
  return dialog_ && dialog_->isVisible() ? dialog_.data() : nullptr;
}

void ShopFileWait::cancel() {
  cancelled_ = true;
  if (loop_) {
    loop_->quit();
  }
}

bool ShopFileWait::wait(const ado::BusyFileWait &w) {
  if (mdrapp::ShopHealth::instance().heldFileWaitsGiveUp()) {
    // The fault's own tries: given up at once, and nothing shows (the
    // status bar tells of the fault and its next try).
    return false;
  }
  if (!lastTry_.isValid() || lastTry_.elapsed() > kLingerMs) {
    // A new spell of waits: an earlier Cancel is over.
    episode_.start();
    cancelled_ = false;
  }
  lastTry_.start();
  if (cancelled_ || service::stopRequested()) {
    return false;
  }
  const bool visible = window_.isVisible() && !window_.isMinimized();
  if (visible && episode_.elapsed() >= kShowAfterMs) {
    show(w);
  }
  // Until the small window takes the input, the main window's commands wait
  // with the statement (the window still paints and its timers run).
  QEventLoop loop;
  QEventLoop *outer = std::exchange(loop_, &loop);
  QTimer::singleShot(tryMs(w.waitedMs), &loop, &QEventLoop::quit);
  loop.exec(dialog() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
  loop_ = outer;
  lastTry_.start();
  return !cancelled_ && !service::stopRequested();
}

void ShopFileWait::show(const ado::BusyFileWait &w) {
  if (!dialog_) {
    dialog_ = new QDialog(&window_, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    dialog_->setObjectName(QStringLiteral("frmShopFileWait"));
    dialog_->setWindowModality(Qt::ApplicationModal);
    auto *layout = new QVBoxLayout(dialog_);
    message_ = new QLabel(dialog_);
    message_->setObjectName(QStringLiteral("lblMessage"));
    message_->setWordWrap(true);
    message_->setMinimumWidth(360);
    layout->addWidget(message_);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancelButton = new QPushButton(QStringLiteral("Cancel"), dialog_);
    cancelButton->setObjectName(QStringLiteral("cmdCancel"));
    buttons->addWidget(cancelButton);
    layout->addLayout(buttons);
    QObject::connect(cancelButton, &QPushButton::clicked, [this] { cancel(); });
    // Esc and the close box are Cancel too; the window goes when the wait does.
    QObject::connect(dialog_, &QDialog::rejected, [this] { cancel(); });
  }
  dialog_->setWindowTitle(window_.windowTitle());
  const qint64 seconds = episode_.elapsed() / 1000;
  message_->setText(QStringLiteral("Another program holds the shop file\n%1\n\nWaiting for it to "
                                   "let the file go (%2 s)...")
                        .arg(w.path)
                        .arg(seconds));
  const QString status =
      QStringLiteral("Another program holds the shop file: waiting (%1 s)...").arg(seconds);
  if (!dialog_->isVisible()) {
    statusBefore_ = window_.statusText(1);
    // The start's splash window stays on top of everything: the small
    // window, whose Cancel is the only way out of the wait, would open
    // behind it, so the splash goes first (as it does for a message box).
    gSplashWindow().CloseForm();
    dialog_->show();
    endCheck_.start();
  }
  if (status != statusShown_) {
    statusShown_ = status;
    window_.SetStatusText(1, status);
  }
}

void ShopFileWait::endIfOver() {
  if (ado::isWaitingForBusyFile() || (lastTry_.isValid() && lastTry_.elapsed() <= kLingerMs)) {
    return;
  }
  endCheck_.stop();
  if (dialog_) {
    dialog_->hide();
  }
  // The status the wait replaced comes back unless the program has said
  // something else since.
  if (window_.statusText(1) == statusShown_) {
    window_.SetStatusText(1, statusBefore_);
  }
  statusShown_.clear();
}
