#pragma once
// What a start makes in the machine-wide state folder (the security
// database, the installation's made-on-demand files, the static data copy)
// is made by one copy of the program at a time: the service and desktop
// copies that start together wait here for each other, so that no copy
// sees a file another one is still making. The lock is an open-file-
// description lock on "System/start.lock" in the state folder: it goes with
// the process that holds it, so a copy that died leaves nothing to time out.
// Taken again in the same process (one start step inside another) it is
// simply held once more.
#include <QString>

class StartLock {
public:
  // Waits up to waitMs for the other copies.
  explicit StartLock(int waitMs = 120000);
  ~StartLock();
  StartLock(const StartLock &) = delete;
  StartLock &operator=(const StartLock &) = delete;

  bool isHeld() const { return held_; }
  static QString lockFile();

private:
  bool held_ = false;
};
