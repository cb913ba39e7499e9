#pragma once
// The POP3 trigger of a scheduled process: the mailbox is looked through in
// order for the first message whose sender and subject pass the process's
// rules. The trigger message is not deleted when it is found: the process
// deletes it once the run it triggered has succeeded, so a failed run finds
// it again next time.
#include "platform/mail/SslObject.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace triggermail {

// The trigger settings of one process (TriggerPOP3* of its option store).
struct TriggerRules {
  QString server, user, password; // the password unscrambled
  int sslType = 0;                // 1: SSL
  int port = 110;
  QStringList senders;  // upper-cased entries, trimmed; empty: every sender
  QString subject;      // upper-cased phrase; empty: every subject
  int subjectMatch = 0; // 0 contains, 1 equals
  bool autoDelete = false;
  // Whether a message whose sender fails also gets the subject's data-error
  // line.
  bool subjectLineAfterInvalidSender = true;
};

// Reads the rules through the process's own option store: option(key,
// default) for an option row, memo(key) for a memo row.
TriggerRules
ReadTriggerRules(const std::function<QString(const QString &, const QString &)> &option,
                 const std::function<QString(const QString &)> &memo,
                 const std::function<QString(const QString &)> &decrypt);

// An entry without "@" is a domain (equal to the text after the first "@"
// of the sender, or to the whole sender when it has none); one with "@" a
// whole address; letter case does not count. `yield` runs after each entry
// that does not match.
bool SenderValid(const QStringList &senders, const QString &fromAddr,
                 const std::function<void()> &yield = {});
// A match code other than 0 and 1 accepts no subject once a phrase is set.
bool SubjectValid(const QString &phrase, int match, const QString &subject);

struct TriggerFound {
  bool found = false;
  bool moreFollow = false; // messages follow the trigger message in the listing
  int pop3Error = 0;       // the component's code when a POP3 step failed
  QString pop3ErrorDetail;
  int number = 0;         // the trigger's number in the listing it was found in
  int deletedBefore = 0;  // messages before it deleted as invalid
  QByteArray headerBlock; // its header block, to find it again
};

// log(message, level) writes one process-log line of the check. Walks the
// mailbox once: the count line, per message the sender and subject lines;
// invalid messages are deleted when the rules say so; stops at the first
// trigger message, which stays in the mailbox.
TriggerFound FindTriggerMail(const TriggerRules &rules,
                             const std::function<void(const QString &, int)> &log,
                             const std::function<void()> &yield);

// Deletes the trigger message found earlier, looked up again by its header
// block (its number may have moved). 0 when it is deleted; otherwise the
// component's code, or -1 when the message is no longer in the mailbox;
// detail says why.
int DeleteTriggerMail(const TriggerRules &rules, const TriggerFound &trigger, QString *detail);

} // namespace triggermail
