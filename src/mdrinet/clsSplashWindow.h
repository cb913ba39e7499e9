#pragma once
// The small window that shows the version and a one-line progress caption
// while the program starts on the desktop. It is closed before each message
// box of the start and reopened afterwards; at the end it stays until three
// seconds after it was first shown.
#include "core/clsTimers.h"

#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;

// The program's picture (splash window, window and tray icon) at a size.
QPixmap programPicture(int size);

class frmSplash : public QWidget {
  Q_OBJECT
public:
  explicit frmSplash(QWidget *parent = nullptr);
  QLabel *lblVersion = nullptr;
  QLabel *lblProgress = nullptr;
};

class clsSplashWindow {
public:
  // A test passes its own counter for the three-second rule.
  clsSplashWindow();
  explicit clsSplashWindow(const clsTimers &timers);

  bool IsFormOpen() const { return formOpen_; }
  void setProgressCaption(const QString &caption); // ProgressCaption
  void CloseForm();
  void CloseFormAfter3Seconds();
  void OpenForm();

  frmSplash *form() const { return form_; }

private:
  bool formOpen_ = false;
  bool timerStarted_ = false;
  clsTimer stopwatch_;
  QPointer<frmSplash> form_;
};

clsSplashWindow &gSplashWindow();
