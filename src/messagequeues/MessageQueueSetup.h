#pragma once
// The setup of the three message queue processes together, free of windows:
// the queue rows marked as being configured while the dialog is open (a row
// that is running or asked to run once is left alone and its page cannot be
// edited), the enable box with the sending method it needs, the interval and
// daily window of each queue, the error settings they share, the counts of
// held and other messages, and Force, Clear, Save and Cancel.
#include "setupkit/ProcessDialogSession.h"
#include "setupkit/ScheduleModel.h"

#include <QString>
#include <array>
#include <memory>
#include <optional>

namespace messagequeuesetup {

inline constexpr int kQueueCount = 3;

// What differs between the queues, in page order (process types 1, 2, 3).
struct QueueInfo {
  int processType = 0;
  QString table;       // EmailQueue, SMSQueue, FaxQueue
  QString word;        // "E-mail", "SMS", "Fax" in the questions
  QString description; // the name in the process log lines
  QString configureText;
};
const QueueInfo &queueInfo(int page);

// The sending method of the queue's channel in the communication settings
// is set up (not 0).
bool methodSetUp(int page);

struct QueuePage {
  // The row was at rest (disabled, paused or waiting) and is now being
  // configured; otherwise the page cannot be edited and nothing is saved.
  bool editable = false;
  int statusAtOpening = 0; // 0 for a page that cannot be edited
  bool methodSetUp = false;
  bool enabled = false; // the Queue Enabled box
  int interval = 60;    // minutes, 1 to 999
  int startTime = 0;    // minutes of the day
  int endTime = 1439;
};

struct ErrorSettings {
  int action = 0; // ErrorActionCode: 0 retry, 1 pause
  int retryMinutes = 5;
  QString emailTo;
};

struct QueueCounts {
  int held = 0;  // QueStatus 0
  int other = 0; // any other status
};

// "Force 3 Messages from Queue", "Force 1 Message from Queue".
QString forceCaption(int held);
QString clearCaption(int other);

// The outcome of Force or Clear.
struct CommandOutcome {
  bool ok = false;
  int rows = 0;
  QString error; // the database's text when it failed
};

// The message shown after Force or Clear; empty when nothing is shown.
QString forceMessage(int page, const CommandOutcome &outcome);
QString clearMessage(int page, const CommandOutcome &outcome);

class MessageQueueSetup {
public:
  // lockCode: the record lock the opener took for the dialog ("IO", key 0),
  // released when the setup ends; empty when there is none.
  explicit MessageQueueSetup(const QString &lockCode = QString());
  ~MessageQueueSetup();
  MessageQueueSetup(const MessageQueueSetup &) = delete;
  MessageQueueSetup &operator=(const MessageQueueSetup &) = delete;

  // Marks each queue row that is at rest as being configured and
  // remembers its status. Database errors are raised.
  void open();
  // Fills the pages from the options and the communication settings: the
  // box checked when the method is set up and the queue was not disabled;
  // the error settings from the e-mail queue.
  void load();

  std::array<QueuePage, kQueueCount> pages;
  ErrorSettings error;

  // The first editable page whose box is checked and whose end time is not
  // later than its start time.
  std::optional<int> check() const;
  static QString checkMessage();

  // Writes the options of every editable page and its row (status, next
  // run time, the Enabling/Disabling line), in one transaction: every row
  // or none. False with the database's words in *error; the rows then stay
  // configuring, so that Cancel still puts them back.
  bool save(QString *error = nullptr);
  // Puts every editable row back to its status at opening.
  void cancel();
  // Releases every row and the lock without raising (the program ends).
  void abandon();

  // Counts held and other messages of a queue table; nullopt when the
  // table cannot be read.
  static std::optional<QueueCounts> countMessages(int page);
  // Force turns the held messages into high-priority ones; Clear deletes
  // the others in one statement, so a failure deletes nothing.
  static CommandOutcome force(int page);
  static CommandOutcome clear(int page);

  setupkit::ProcessDialogSession *session(int page) const { return sessions_[page].get(); }

private:
  void saveRows(const setupkit::ScheduleSettings &errorValues);

  std::array<std::unique_ptr<setupkit::ProcessDialogSession>, kQueueCount> sessions_;
};

} // namespace messagequeuesetup
