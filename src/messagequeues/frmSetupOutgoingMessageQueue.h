#pragma once
// The setup dialog of the three message queues: one page per queue (enable
// box, interval and daily window, Force and Clear with their counts) and
// the error page they share. The rules are MessageQueueSetup's; this window
// shows them. The opener takes the record lock "IO"; the dialog releases it
// when it goes.
#include "messagequeues/MessageQueueSetup.h"
#include "setupkit/ProcessDialogFrame.h"

#include <array>

class QCheckBox;
class QLabel;
class QPushButton;
class QWidget;

namespace setupkit {
class NumberEdit;
class ScheduleEditor;
class TimeOfDayEdit;
} // namespace setupkit

class frmSetupOutgoingMessageQueue : public setupkit::ProcessDialogFrame {
  Q_OBJECT
public:
  explicit frmSetupOutgoingMessageQueue(QWidget *parent = nullptr);
  ~frmSetupOutgoingMessageQueue() override;

  // Pages of the tab control: the three queues in process-type order, then
  // the error page.
  enum Page { pgEmail = 0, pgSMS = 1, pgFax = 2, pgError = 3 };

  void RefreshQueueCounts();
  void chkQueueEnabled_Click(int index);
  void cmdForceQueue_Click(int index);
  void cmdClearQueue_Click(int index);

  const messagequeuesetup::MessageQueueSetup &setup() const { return setup_; }

protected:
  bool saveSettings() override;
  QString notSavedText() const override;
  void restoreRows() override;

private:
  QWidget *buildQueuePage(int index);
  void fillPages();
  void collect();

  messagequeuesetup::MessageQueueSetup setup_;
  setupkit::ScheduleEditor *error_ = nullptr;
  QStringList captions_;
  std::array<QCheckBox *, 3> chkQueueEnabled_{};
  std::array<setupkit::NumberEdit *, 3> numEveryXMinutes_{};
  std::array<setupkit::TimeOfDayEdit *, 3> timEveryXMinutesStartTime_{}, timEveryXMinutesEndTime_{};
  std::array<QLabel *, 3> lblConfigure_{};
  std::array<QPushButton *, 3> cmdForceQueue_{}, cmdClearQueue_{};
};
