#pragma once
// The frame every process setup dialog is built in: the title band, the
// page tabs, the button band with Save, Help and Close/Cancel, the changed
// state that turns "&Close" into "&Cancel", Enter as Tab and Alt+PgUp /
// Alt+PgDn between the pages, the question before changes are thrown away,
// the red mark of a failed check, and the session that holds the record
// lock and the queue row's status from opening to closing, however the
// dialog closes (Save, Cancel, the window's close box or the program's end).
#include "environment/WindowPageKeys.h"
#include "setupkit/ProcessDialogSession.h"

#include <QDialog>
#include <QList>
#include <functional>
#include <memory>

class QFrame;
class QLabel;
class QPushButton;
class QTabWidget;

namespace setupkit {

// The changed state of a dialog, without a window.
class DirtyState {
public:
  // Marks the dialog changed; false when nothing changed (while loading, or
  // already changed), so the caller updates its buttons only once.
  bool markDirty() {
    if (loading || dirty) {
      return false;
    }
    dirty = true;
    return true;
  }
  bool loading = false;
  bool dirty = false;
  bool saved = false;
};

// Alt+PgUp and Alt+PgDn between the page tabs (shared with the other
// windows that have pages).
using windowkeys::PageKeys;

class ProcessDialogFrame : public QDialog {
  Q_OBJECT
public:
  // tabName: the page control's name (tabSchedule, tabExports, ...).
  ProcessDialogFrame(const QString &caption, const QString &tabName, QWidget *parent = nullptr);
  ~ProcessDialogFrame() override;

  QTabWidget *tabs() const { return tabs_; }
  QPushButton *cmdSave() const { return cmdSave_; }
  QPushButton *cmdCancel() const { return cmdCancel_; }
  QPushButton *cmdHelp() const { return cmdHelp_; }
  QFrame *fraButtons() const { return fraButtons_; }

  // The session of the queue row and lock; set by the dialog before it
  // opens the row.
  ProcessDialogSession *session() const { return session_.get(); }
  void setSession(std::unique_ptr<ProcessDialogSession> session);

  // Marks the dialog changed (nothing while loading): "&Cancel" with its
  // tip, Save enabled.
  void Form_Dirty();
  bool isLoading() const { return state_.loading; }
  void setLoading(bool loading) { state_.loading = loading; }
  bool isDirty() const { return state_.dirty; }

  // A failed check: shows the page, colours the control red, shows the
  // message (style 48), restores the colour and gives it the focus.
  void showCheckFailure(int page, QWidget *control, const QString &message);

  // Save, then close: the dialog's own checks and writes in saveSettings();
  // false leaves the dialog open.
  void save();
  // Cancel, whatever the button's caption: asks when changed; puts the
  // row's status back and closes.
  void cancel();

  // The first control of a page, focused when the page becomes current.
  std::function<QWidget *(int page)> focusTarget;
  // Whether a page holds controls the keyboard may reach; default every
  // page.

protected:
  // The dialog's checks and writes; return false to stay open (a check
  // failed and was shown). The writes run inside writeHidingButtons().
  virtual bool saveSettings() = 0;
  // The start of the message of a save that was not made ("The message
  // queue settings were not saved; nothing was changed."), the database's
  // words after it.
  virtual QString notSavedText() const {
    return QStringLiteral("The settings were not saved; nothing was changed.");
  }
  // Runs the save's writes with the button band hidden (no second Save
  // while they run). The band is hidden only here, after the checks, and is
  // back before the function returns false or raises: a check message or
  // the message of a failed save never shows over a dialog without its
  // Save, Help and Cancel row.
  bool writeHidingButtons(const std::function<bool()> &writes);
  // After a cancel has put the row back (the main window's queue redraw).
  virtual void afterClose() {}
  // Puts the rows the dialog holds back to their status at opening before
  // the queue is redrawn: the frame's session; a dialog that holds several
  // rows puts back its others too.
  virtual void restoreRows();
  // Whether page i may be selected (the enable box's rule).
  bool pageUsable(int i) const;

  void closeEvent(QCloseEvent *event) override;
  void reject() override;
  bool eventFilter(QObject *watched, QEvent *event) override;
  void showEvent(QShowEvent *event) override;

  // Enables the controls of the current page only and focuses its first.
  void tabSwitch();

private:
  bool confirmDiscard();
  void finishCancel();

  DirtyState state_;
  PageKeys keys_;
  std::unique_ptr<ProcessDialogSession> session_;
  QTabWidget *tabs_ = nullptr;
  QFrame *fraTitle_ = nullptr;
  QLabel *lblTitle_ = nullptr;
  QFrame *fraButtons_ = nullptr;
  QPushButton *cmdSave_ = nullptr, *cmdHelp_ = nullptr, *cmdCancel_ = nullptr;
  bool closing_ = false;
};

// Redraws the main window's process queue after a dialog changed a row;
// the program sets it, tests may.
void setQueueRedraw(std::function<void()> redraw);
void redrawQueue();

} // namespace setupkit
