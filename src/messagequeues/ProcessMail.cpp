/*
 * Sends one prepared mail either through an SMTP component that lives for a single call or through
 * the process host's shared MAPI session and message. Both routes set recipients, subject, text
 * and attachments, then run the caller's hook, then send. The SMTP route turns the component's
 * result into Sent, Failed or Later and may send a second time to a smaller envelope. The MAPI
 * route repeats the send while unresolvable recipients can be removed, and answers by its bool or
 * by an exception.
 */
#include "messagequeues/ProcessMail.h"

#include "app/AppGlobals.h"
#include "app/ProcessHost.h"
#include "app/mod35Scheduler.h"
#include "messaging/mod35Comm.h"
#include "platform/mail/MapiControls.h"
#include "platform/mail/SmtpMail.h"

#include <algorithm>

namespace messagequeue {

namespace {

// Kinds 1, 2 and 3 stand for To, Cc and Bcc and go to `add` as the recipient type. Events are
// processed after each entry, blank ones too, so the mail's lists must not change while the walk
// runs.
template <typename Add> void eachRecipient(const ProcessMail &mail, Add add) {
  const QStringList *lists[] = {&mail.to, &mail.cc, &mail.bcc};
  for (int kind = 1; kind <= 3; ++kind) {
    for (const QString &a : *lists[kind - 1]) {
      const QString address = a.trimmed();
      if (!address.isEmpty()) {
        add(address, kind);
      }
      processHost().processEvents();
    }
  }
}

// The message's recipients (trimmed, as they are added) that are not among
// these "address: reply" lines.
QStringList acceptedOf(const ProcessMail &mail, const QStringList &notTaken) {
  QStringList out;
  for (const QStringList *list : {&mail.to, &mail.cc, &mail.bcc}) {
    for (const QString &a : *list) {
      const QString address = a.trimmed();
      // True when no line names this address: the text before the first ": " is compared without
      // regard to case, so the line "A: 452 full" takes out the address "a".
      const bool taken = std::none_of(notTaken.begin(), notTaken.end(), [&](const QString &line) {
        return line.section(QStringLiteral(": "), 0, 0).compare(address, Qt::CaseInsensitive) == 0;
      });
      if (!address.isEmpty() && taken) {
        out << address;
      }
    }
  }
  return out;
}

} // namespace

ProcessMailSent SendProcessMailSmtp(const SmtpSettings &settings, const ProcessMail &mail,
                                    const std::function<void()> &beforeSend, const QString &what) {
  mdr::mail::SmtpMail smtp;
  mdr::mail::SslObject ssl;
  // The caption is looked at on each signal, not once here, so progress is drawn only while a
  // caption is set.
  QObject::connect(&smtp, &mdr::mail::SmtpMail::progress, [](qint64 done, qint64 all) {
    if (!gProgressCaption.isEmpty()) {
      mod35Scheduler::ShowProcessProgress(done, all, true);
    }
  });
  SetUpSmtp(smtp, ssl, settings, kNoDocument);
  eachRecipient(
      mail, [&](const QString &address, int kind) { smtp.addRecipient(QString(), address, kind); });
  if (!mail.noSubject) {
    smtp.setSubject(mail.subject);
  }
  smtp.setBodyText(mail.body);
  for (const QString &path : mail.attachments) {
    smtp.addAttachment(path, 0);
  }
  if (beforeSend) {
    beforeSend();
  }
  int result = smtp.send();
  // Recipients whose mailboxes are full hold the message from the others
  // for as long as they stay full, and a process cannot try them again
  // alone: when they are all that waits, the others get it now.
  QStringList full, refused;
  // Result 30 counts as sent wherever Ok does, so it neither starts a second send nor reaches the
  // failure branch below.
  if (result != mdr::mail::SmtpMail::Ok && result != 30) {
    const QStringList waiting = smtp.waitingRecipients();
    const QStringList accepted = acceptedOf(mail, waiting + smtp.refusedRecipients());
    // With A accepted, B full and C refused, the second send goes to A alone. One waiting
    // recipient for whom RefusalLasts is false keeps the message back for everyone. The isEmpty
    // test is needed because all_of is true for an empty list.
    if (smtp.failure().result == mdr::mail::SmtpMail::RecipientRejected && !waiting.isEmpty() &&
        std::all_of(waiting.begin(), waiting.end(), RefusalLasts) && !accepted.isEmpty()) {
      // Both lists are kept from the first attempt, since the second envelope no longer names
      // these recipients.
      full = waiting;
      refused = smtp.refusedRecipients();
      smtp.setEnvelopeRecipients(accepted);
      result = smtp.send();
    }
  }
  if (result == mdr::mail::SmtpMail::Ok || result == 30) {
    // After a second send `refused` already holds the first attempt's list; reading the component
    // again would replace it.
    if (full.isEmpty()) {
      refused = smtp.refusedRecipients();
    }
    if (!refused.isEmpty()) {
      WarnRefusedRecipients(refused, QString());
    }
    if (!full.isEmpty()) {
      QStringList names;
      for (const QString &r : full) {
        names << r.section(QStringLiteral(": "), 0, 0);
      }
      mod35Scheduler::WriteProcessLog(
          QStringLiteral("Warning: The mailbox of ") + names.join(QStringLiteral(", ")) +
              (names.size() == 1 ? QStringLiteral(" is full") : QStringLiteral(" are full")) +
              QStringLiteral("; the message was sent to the other recipients"),
          1, -1, mod35Scheduler::LogWarning, 0, full.join(QStringLiteral("\r\n")));
    }
    return ProcessMailSent::Sent;
  }
  const QString details = smtp.errorDesc();
  // After a second send this judges that send's result, not the first one's. An empty answer means
  // Failed; other text is the reason shown in the warning.
  const QString later = JudgeSmtpFailure(smtp, result, details);
  if (later.isEmpty()) {
    return ProcessMailSent::Failed;
  }
  // No fault of the process's: a warning, not a critical line, so neither a
  // pause nor an error report; the run is still no success, and is tried
  // again as a failed one is.
  mod35Scheduler::WriteProcessLog(
      QStringLiteral("Warning: The mail server asked to try again later: ") + later, 1, -1,
      mod35Scheduler::LogWarning, 0, details);
  const int minutes = mod35Scheduler::RetryRunningProcessLater();
  mod35Scheduler::WriteProcessLog(
      what + QStringLiteral(" was not sent; the run is tried again in ") +
          QString::number(minutes) +
          (minutes == 1 ? QStringLiteral(" minute") : QStringLiteral(" minutes")),
      0);
  return ProcessMailSent::Later;
}

bool SendProcessMailMapi(const QString &profile, const ProcessMail &mail,
                         const std::function<void()> &beforeSend) {
  using mdr::mail::MapiError;
  mdr::mail::MAPISession &session = processHost().mapiSession();
  mdr::mail::MAPIMessages &message = processHost().mapiMessage();
  // The session belongs to the host and outlives this call. When one is open, `profile` is not
  // used.
  if (session.SessionID() == 0) {
    session.UserName = profile;
    session.SignOn();
  }
  message.SessionID = session.SessionID();
  message.Compose();
  int index = 0;
  eachRecipient(mail, [&](const QString &address, int kind) {
    // The index selects the entry that the next two setters fill. It runs on across the three
    // lists and skips blanks: after two To addresses, the first Cc gets index 2.
    message.setRecipIndex(index++);
    message.setRecipDisplayName(address);
    message.setRecipType(kind);
  });
  if (!mail.noSubject) {
    message.MsgSubject = mail.subject;
  }
  message.MsgNoteText = mail.body;
  // The added space occupies character position 0, the place the first attachment of a fresh
  // message is given below.
  message.MsgNoteText = QLatin1Char(' ') + message.MsgNoteText;
  for (const QString &path : mail.attachments) {
    message.setAttachmentIndex(message.AttachmentCount());
    message.setAttachmentPosition(message.AttachmentIndex());
    message.setAttachmentPathName(path);
  }
  if (beforeSend) {
    beforeSend();
  }
  // The call with true is matched by one with false on each way out: success, no recipient left,
  // and a rethrown MapiError. The retry stays between the two.
  mdr::mail::clickyes::sendSuspendResume(true);
  for (;;) {
    try {
      message.Send(false);
      mdr::mail::clickyes::sendSuspendResume(false);
      return true;
    } catch (const MapiError &e) {
      if (e.number() == MapiError::UnknownRecipient &&
          mod35Comm::RemoveInvalidMAPIRecipients(false)) {
        continue;
      }
      mdr::mail::clickyes::sendSuspendResume(false);
      if (e.number() == MapiError::UnknownRecipient) {
        return false;
      }
      throw;
    }
  }
}

} // namespace messagequeue
