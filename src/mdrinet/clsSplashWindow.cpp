/*
 * Draws the program's picture and runs the start-up window that shows it beside the version and a
 * progress line. OpenForm builds the window when there is none, and captions then go straight to
 * its label until CloseForm hides and discards it. The open flag and the stopwatch live in
 * clsSplashWindow rather than in the window, so they outlast each window that is closed and made
 * anew.
 */
#include "mdrinet/clsSplashWindow.h"

#include "core/clsTime.h"
#include "environment/clsForms.h"
#include "environment/clsMDRProgramVersion.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

QPixmap programPicture(int size) {
  QPixmap pm(size, size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // The shapes below are laid out on a 32 by 32 grid; at size 96 the factor is 3, so the 2-unit
  // outline comes out 6 pixels wide.
  p.scale(size / 32.0, size / 32.0);
  p.setPen(QPen(QColor(40, 40, 90), 2));
  p.setBrush(QColor(90, 140, 220));
  p.drawRoundedRect(QRectF(3, 3, 26, 26), 5, 5);
  p.setPen(QPen(Qt::white, 3));
  p.drawLine(QPointF(10, 16), QPointF(22, 16));
  p.drawLine(QPointF(16, 10), QPointF(16, 22));
  return pm;
}

frmSplash::frmSplash(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("frmSplash"));
  // A window of its own colours with a border: without a frame the desktop
  // draws it as a plain box.
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(236, 242, 252));
  pal.setColor(QPalette::WindowText, QColor(30, 40, 70));
  setPalette(pal);
  auto *frame = new QFrame(this);
  frame->setFrameShape(QFrame::Box);
  frame->setLineWidth(2);
  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(frame);
  auto *row = new QHBoxLayout(frame);
  row->setContentsMargins(18, 18, 24, 18);
  row->setSpacing(18);
  auto *picture = new QLabel(frame);
  picture->setObjectName(QStringLiteral("picLogo"));
  picture->setPixmap(programPicture(96));
  row->addWidget(picture, 0, Qt::AlignTop);
  auto *texts = new QVBoxLayout;
  auto *product = new QLabel(QStringLiteral("Mendora"), frame);
  QFont productFont = product->font();
  productFont.setPointSizeF(productFont.pointSizeF() * 1.2);
  product->setFont(productFont);
  auto *title = new QLabel(QStringLiteral("Vavarazo Rozezuv"), frame);
  QFont big = title->font();
  big.setPointSizeF(big.pointSizeF() * 1.8);
  big.setBold(true);
  title->setFont(big);
  lblVersion =
      new QLabel(QStringLiteral("Version ") + gMDRProgramVersion().EXEVersionDescription(), frame);
  lblVersion->setObjectName(QStringLiteral("lblVersion"));
  lblProgress = new QLabel(frame);
  lblProgress->setObjectName(QStringLiteral("lblProgress"));
  // OpenForm sizes the window while this label is still empty, so the minimum width reserves room
  // for the captions set later.
  lblProgress->setMinimumWidth(360);
  texts->addWidget(product);
  texts->addWidget(title);
  texts->addWidget(lblVersion);
  texts->addSpacing(12);
  texts->addWidget(lblProgress);
  texts->addStretch();
  row->addLayout(texts, 1);
  clsForms::instance().SetFormAlwaysOnTop(this);
}

clsSplashWindow::clsSplashWindow() = default;
clsSplashWindow::clsSplashWindow(const clsTimers &timers) : stopwatch_(timers) {}

void clsSplashWindow::setProgressCaption(const QString &caption) {
  // A caption set while the window is closed is dropped, not kept for the next OpenForm.
  if (!formOpen_ || !form_) {
    return;
  }
  form_->lblProgress->setText(caption + QStringLiteral("..."));
  QCoreApplication::processEvents();
}

void clsSplashWindow::CloseForm() {
  if (!formOpen_) {
    return;
  }
  formOpen_ = false;
  if (form_) {
    // The next OpenForm makes a fresh window.
    form_->hide();
    // Deletion waits for the event loop, so closing from within one of the window's own events is
    // possible; the pointer is cleared at once.
    form_->deleteLater();
    form_ = nullptr;
  }
}

void clsSplashWindow::CloseFormAfter3Seconds() {
  if (!formOpen_) {
    return;
  }
  if (form_) {
    form_->lblProgress->clear();
  }
  // The time counts from the first OpenForm, not from this call: after a start of 2200 ms about
  // 800 ms are left to wait, after 3000 ms or more none.
  while (stopwatch_.MillisecondsElapsed(0) < 3000) {
    QCoreApplication::processEvents();
    gTime().SleepForMilliseconds(100);
  }
  CloseForm();
}

void clsSplashWindow::OpenForm() {
  if (!form_) {
    form_ = new frmSplash();
  }
  if (!form_->isVisible()) {
    // The size must be settled before the centre is taken from it. A window already visible is not
    // moved.
    form_->adjustSize();
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
      form_->move(screen->availableGeometry().center() - form_->rect().center());
    }
  }
  form_->show();
  formOpen_ = true;
  // Painted now: the start's next steps keep the event loop busy.
  form_->repaint();
  QCoreApplication::processEvents();
  // Started once only, so reopening after a message box does not begin the three seconds again.
  if (!timerStarted_) {
    stopwatch_.StartTimer(0);
    timerStarted_ = true;
  }
}

clsSplashWindow &gSplashWindow() {
  static clsSplashWindow s;
  return s;
}
