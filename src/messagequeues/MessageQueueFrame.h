#pragma once
// The frame every message queue run shares: held rows of ended database
// sessions released, the messages counted, the work folder, unfinished rows
// retried first, then one message at a time in priority order with the
// queue asked again before each one (so an urgent message written during the
// run goes before the remaining normal ones), the row's status changes, its
// deletion after sending, the note on the repair order and the log lines.
//
// A send that fails never loses the message and never counts as sent: the
// row goes back to the queue and is tried again by a later run; after
// kMaxSendAttempts failed attempts it is set aside (held, until the setup
// dialog forces the held messages back) so it cannot block the others. A
// failure of the channel itself (the mail server cannot be reached) ends the
// run and leaves every row waiting; a message the server asks to be tried
// again later waits for the next run. Neither counts as an attempt, and
// neither is a critical error (the process's error action is not taken for
// a server that asked for patience). A message that went to some of its
// recipients while others asked to be tried later waits for those alone:
// each try for them counts as an attempt, and after kMaxSendAttempts the
// message is set aside with their names.
#include "database/Ado.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace messagequeue {

// Attempts a row gets before it is set aside.
inline constexpr int kMaxSendAttempts = 3;
// The SessionID of a row the queue has set aside: held, and never released
// as the row of an ended session.
inline constexpr qint32 kSetAsideSessionID = -1;

enum class SendOutcome {
  Sent,
  RowFailed,      // this message could not be sent; the others may
  RowDeferred,    // this message is to be tried again later (greylisting): no attempt counted
  RecipientsWait, // recipients named in MessageState::waitingNames asked to be tried later,
                  // and the others have it (now or from an earlier try), or they would
                  // wait for ever (a full mailbox): an attempt counted
  ChannelFailed,  // nothing can be sent now (server down, log-in refused)
};

// The per-queue texts and names.
struct QueueConstants {
  int processType = 0;
  QString table;
  QString emptyLine;
  QString statusText;
  QString progressCaption;
  QString noteSetting;
  QString queueWords;
  QString countWord;
  // The channel's columns after QueKey,QueStatus,QueRONo,QueLanguage.
  QString columns;
};

// What the frame knows of the message being sent.
// The Message-ID of a queued message (without angle brackets): the same at
// every attempt to send the row, so that mail servers and programs that fold
// duplicates by it fold a message that went out again after an interrupted
// send. It is made of the shop database's identity, the queue table, the
// row's key and a digest of the row's texts (a key used again for another
// message gives another one).
QString QueueMessageId(const QString &table, qint32 key, const QStringList &texts);
// The shop database's identity: made once and kept in its shop-wide options
// ("MessageIdentity"); the first of several copies that make it at once wins.
QString ShopMessageIdentity();

struct MessageState {
  qint32 key = 0;
  int status = 0;
  qint32 roNo = 0;
  QString language;
  int index = 0;
  int total = 0;
  bool jumped = false;
  // CR LF separated lines; the log details of the message.
  QString description;
  QString workFolder;
  // The recipients still to get a message that went to the others at an
  // earlier try, as the channel stored them (empty: the message went to
  // no one yet). A send that goes to some recipients while others wait sets
  // it anew, with `waitingNames` (their addresses, for the log lines), and
  // answers RecipientsWait; one that reached no one leaves it as it was.
  QString waiting;
  QStringList waitingNames;
  // A server that asked to try again later (RowDeferred, or a
  // ChannelFailed it asked for): its reply, and the details of the send.
  QString laterReply;
  QString laterDetails;
};

class QueueChannel {
public:
  virtual ~QueueChannel() = default;
  virtual const QueueConstants &constants() const = 0;
  // Reads the channel's columns of the row and writes its read lines.
  virtual void read(const ado::Recordset &row, const MessageState &m) = 0;
  // The description lines after "RO No: ", each CR LF + label + value.
  virtual QString describe() const = 0;
  // Cleans the recipients; true when at least one is usable.
  virtual bool cleanRecipients() = 0;
  // Writes the line of a message without a usable recipient.
  virtual void reportNoRecipient(const MessageState &m) = 0;
  // Sends the message. Raises for a run-time error of this message (a form
  // that cannot be written, ...), which the frame takes as a failed send.
  virtual SendOutcome send(MessageState &m) = 0;
  // The note lines for the repair order, each ending without CR LF; the
  // time text comes from the frame for each line.
  virtual QStringList noteLines(const std::function<QString()> &timeText) const = 0;
};

// One run of the queue; true when it came to its end (also for an empty
// queue), false when a run-time error or a failed channel ended it, which
// has been logged.
bool RunQueue(QueueChannel &channel);

// Appends CR LF + label + value when the value is not empty.
void AddDescription(QString &description, const QString &label, const QString &value);

// A step of a channel's send at the verbose level, and a channel's critical
// error with its number and details.
void LogQueueStep(const QString &message, const QString &details = QString());
void LogQueueCritical(const QString &message, int number = 0, const QString &details = QString());

} // namespace messagequeue
