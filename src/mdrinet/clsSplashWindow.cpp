#include "mdrinet/clsSplashWindow.h"

#include "core/clsTime.h"
#include "environment/clsForms.h"
#include "environment/clsMDRProgramVersion.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

frmSplash::frmSplash(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("frmSplash"));
  auto *layout = new QVBoxLayout(this);
  auto *title = new QLabel(QStringLiteral("Mendora - Vavarazo Rozezuv"), this);
  QFont big = title->font();
  big.setPointSizeF(big.pointSizeF() * 1.6);
  big.setBold(true);
  title->setFont(big);
  lblVersion =
      new QLabel(QStringLiteral("Version ") + gMDRProgramVersion().EXEVersionDescription(), this);
  lblProgress = new QLabel(this);
  lblProgress->setMinimumWidth(360);
  layout->addWidget(title);
  layout->addWidget(lblVersion);
  layout->addSpacing(12);
  layout->addWidget(lblProgress);
  clsForms::instance().SetFormAlwaysOnTop(this);
}

clsSplashWindow::clsSplashWindow() = default;
clsSplashWindow::clsSplashWindow(const clsTimers &timers) : stopwatch_(timers) {}

void clsSplashWindow::setProgressCaption(const QString &caption) {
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
  form_->show();
  formOpen_ = true;
  QCoreApplication::processEvents();
  if (!timerStarted_) {
    stopwatch_.StartTimer(0);
    timerStarted_ = true;
  }
}

clsSplashWindow &gSplashWindow() {
  static clsSplashWindow s;
  return s;
}
