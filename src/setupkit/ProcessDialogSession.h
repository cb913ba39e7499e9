#pragma once
// The shop-database side of a process setup dialog, free of windows: the
// record lock the dialog holds, the queue row it marks as being configured
// (status 3) while it is open, and the status the row gets back when the
// dialog saves, cancels, is closed or the program ends. Every session that
// is open is known, so that the program's end can put each row back and
// release each lock even while a dialog is still showing.
#include <QString>
#include <functional>
#include <optional>

namespace setupkit {

// ProcessStatus values the dialogs deal with.
enum : int {
  psDisabled = 2,
  psConfiguring = 3,
  psPaused = 4,
  psWaiting = 5,
};

// The status a row had when a dialog opened it, as the dialogs count it:
// disabled, paused and waiting as read; any other (running, run once, a
// missing row) as paused.
int statusAtOpening(int readStatus);

// Where a saved row goes: ticked (enabled) from disabled or paused to
// paused, from waiting to waiting; cleared to disabled.
int statusAfterSave(bool enabled, int statusAtOpening);

class ProcessDialogSession {
public:
  // The row of a single-instance process (one row of its type), or of one
  // process by its IUQID.
  struct Row {
    int processType = 0;
    int processKey = 0; // the report, import or export key; 0 for single instances
    int iuqid = 0;      // 0: the row of processType
    QString description;
  };

  // lockCode empty: the caller holds no lock for this dialog.
  ProcessDialogSession(const QString &lockCode, int lockKey);
  ~ProcessDialogSession();
  ProcessDialogSession(const ProcessDialogSession &) = delete;
  ProcessDialogSession &operator=(const ProcessDialogSession &) = delete;

  // Takes the record lock (for the dialogs that lock for themselves):
  // the RecordLockResult, 2 obtained.
  int takeLock();
  // Reads the row's status and marks it as being configured. With
  // onlyAtRest, a row that is not disabled, paused or waiting (it started
  // running meanwhile) is left alone and false is returned.
  bool open(const Row &row, bool onlyAtRest = false);
  bool isOpen() const { return open_; }
  int statusAtOpening() const { return statusAtOpening_; }
  int iuqid() const { return row_.iuqid; }

  // What a save did to the row, for its log line.
  enum class Change { None, Enabled, Disabled };
  // Sets the status the save rule gives (and, when enabled, the next run
  // time from the stored schedule), writes the "Enabling Process: ..." or
  // "Disabling Process: ..." line (each only when the status at opening
  // was not already the one saved), and ends the session. Database errors
  // are raised to the caller.
  Change save(bool enabled);
  // A save whose transaction was undone leaves the row configuring: the
  // session is open again, so that Cancel still puts the status back.
  void resumeAfterUndoneSave() { open_ = true; }
  // The description the log lines name (it may change in the dialog).
  void setDescription(const QString &description) { row_.description = description; }
  // Puts the status at opening back and ends the session.
  void cancel();
  // Cancel without asking anything: the program ends. Never raises.
  void abandon();
  // Releases the record lock (once; later calls do nothing).
  void releaseLock();

  // Every open session: the program's end runs abandon() on each.
  static void abandonAll();
  // Runs when a session is abandoned by the program's end, so that its
  // dialog can close.
  std::function<void()> onAbandoned;

private:
  void setStatus(int status);
  QString rowWhere() const;

  QString lockCode_;
  int lockKey_ = 0;
  bool lockHeld_ = false;
  Row row_;
  bool open_ = false;
  int statusAtOpening_ = psPaused;
};

} // namespace setupkit
