#pragma once
// The POP3 e-mail trigger of the scheduled processes: the mailbox settings
// and the sender and subject rules (the Trigger* options every process
// stores alike), the check that finds the first trigger e-mail, and its
// deletion once the work it asked for is done. The trigger e-mail is only
// remembered by the check (its server id), so a run that fails leaves the
// request in the mailbox for the next check.
#include "core/Variant.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace pop3trigger {

// The option and memo readers of the process's own store.
using OptionReader = std::function<rt::Variant(const QString &key, const rt::Variant &def)>;
using MemoReader = std::function<QString(const QString &key)>;

// Which messages are trigger e-mails.
struct Rules {
  QStringList senders;  // upper-cased and trimmed entries; empty: every sender
  QString subject;      // upper-cased phrase; empty: every subject
  int subjectMatch = 0; // POP3SubjectMatchCode: 0 contains, 1 equals
  bool autoDelete = false;

  // Entries without "@" are domains, the others whole addresses; the
  // process yields after each entry that does not match.
  bool senderPasses(const QString &fromAddr) const;
  bool subjectPasses(const QString &subjectLine) const;
};

struct Settings {
  QString server, user, password; // password decrypted
  int sslType = 0;                // 1: TLS
  int port = 110;
  Rules rules;
};

// Reads the Trigger* options (besides TriggerType) in their stored order.
Settings ReadSettings(const OptionReader &option, const MemoReader &memo);

// The outcome of one look into the mailbox.
struct Check {
  bool found = false;
  bool moreWaiting = false; // messages behind the trigger e-mail
  int number = 0;           // the trigger e-mail's number in that session
  QString uniqueId;         // its server id; empty when the server has none of its own
  QString messageId;
  int errorCode = 0; // POP3 error code of a failed step, 0 when none
  QString errorDesc; // the transfer library's words for it (Pop3Mail::errorDesc())
};

// Connects, counts and examines the messages in order until one passes the
// rules, writing each step to the process log; deletes the messages that
// fail when the rules say so, but never the trigger e-mail.
Check FindTrigger(const Settings &s);

// Deletes the trigger e-mail that FindTrigger found, in a new session. 0
// when it is gone from the mailbox, otherwise a POP3 error code with its
// text in *why (a message no longer there), or with the transfer library's
// words in *detail (a failed connection or a refused delete).
int ConsumeTrigger(const Settings &s, const Check &found, QString *why, QString *detail);

} // namespace pop3trigger
