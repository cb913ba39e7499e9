#pragma once
// The desktop window's wait for a shop file that another program holds.
// Each statement of the window's thread waits for the busy file up to its
// command time-out; meanwhile the window's events run (it paints, moves and
// keeps its timers), and after a moment a small window says that another
// program holds the shop file and offers Cancel, which gives the wait up:
// the statement fails as cancelled, and the opening or command that ran it
// ends. While the small window shows it takes the input, so no command of
// the main window starts inside the statement that waits; the program's own
// timers that run statements leave their ticks out meanwhile
// (ado::isWaitingForBusyFile). The program's stop gives the wait up too.
// A wait given up under a run is a fault of the shop database (the run ends
// as cut off once the file answers): while it lasts, every wait for the file
// gives up at once, and the status bar tells of the fault and its next try.

#include "database/BusyFileWait.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QTimer>

class QDialog;
class QEventLoop;
class QLabel;
class frmMain;

class ShopFileWait {
public:
  // Installs itself as the database layer's waiter.
  explicit ShopFileWait(frmMain &window);
  ~ShopFileWait();
  ShopFileWait(const ShopFileWait &) = delete;
  ShopFileWait &operator=(const ShopFileWait &) = delete;

  // The small window while it shows (null otherwise).
  QDialog *dialog() const;
  // Its Cancel: the wait in progress is given up, and so is every wait until
  // the program is back at rest.
  void cancel();

  // A wait shorter than this shows nothing.
  static constexpr qint64 kShowAfterMs = 300;
  // The small window stays this long after the last try, so that the
  // statements of one opening show one window, not one each.
  static constexpr qint64 kLingerMs = 1000;

private:
  bool wait(const ado::BusyFileWait &w);
  void show(const ado::BusyFileWait &w);
  void endIfOver();

  frmMain &window_;
  QPointer<QDialog> dialog_;
  QLabel *message_ = nullptr;
  QEventLoop *loop_ = nullptr;
  QElapsedTimer episode_; // since the first try of this spell of waits
  QElapsedTimer lastTry_; // since the last try
  bool cancelled_ = false;
  QString statusBefore_;
  QString statusShown_;
  QTimer endCheck_;
};
