#pragma once
// What the scheduler machinery needs of the main window, which is built
// elsewhere: its RetryMinutes, the first panel of its status bar, its event
// loop, its NT Service control's event log and its MAPI controls. Until the
// main window installs itself, a plain host keeps the values (tests read them).
#include <QString>

namespace mdr::mail {
class MAPISession;
class MAPIMessages;
} // namespace mdr::mail

class ProcessHost {
public:
  virtual ~ProcessHost() = default;
  virtual int RetryMinutes() const { return retryMinutes_; }
  virtual void setRetryMinutes(int minutes) { retryMinutes_ = minutes; }
  // The first panel of frmMain.StatusBar.
  virtual void setStatusText(const QString &text) { statusText_ = text; }
  virtual QString statusText() const { return statusText_; }
  // Lets pending window events run once.
  virtual void processEvents();
  // processEvents, at most every few milliseconds: for loops that come here
  // once a line or a record of a long file.
  void processEventsWhileBusy();
  // frmMain.NTService's event-log method (type, number, text).
  virtual void logEvent(int eventType, int eventNumber, const QString &text);
  // frmMain.MAPISession / frmMain.MAPIMessage (shared by every MAPI sender).
  virtual mdr::mail::MAPISession &mapiSession();
  virtual mdr::mail::MAPIMessages &mapiMessage();

private:
  int retryMinutes_ = 5;
  QString statusText_;
};

// While one lives, processEvents of the plain host runs no user input: the
// queue runner holds it around its own short groups of bookkeeping, so that
// a click waits the few milliseconds until the group is committed instead of
// running its command inside the group's open transaction.
class UserInputHold {
public:
  UserInputHold();
  ~UserInputHold();
  UserInputHold(const UserInputHold &) = delete;
  UserInputHold &operator=(const UserInputHold &) = delete;
};

// The host in place (never null); setProcessHost(nullptr) restores the plain one.
ProcessHost &processHost();
void setProcessHost(ProcessHost *host);
