#pragma once
// One e-mail of a scheduled process (a report or an export file to its
// recipients), sent over the program's one SMTP set-up or handed to the
// local mail submission: the recipients, subject, text and attachment
// files, the component's progress in the status bar, and the result the
// process logs.
#include "messagequeues/EmailQueueChannel.h"

#include <QStringList>
#include <functional>

namespace messagequeue {

struct ProcessMail {
  // Addresses as entered: each is trimmed, blank ones are left out.
  QStringList to, cc, bcc;
  QString subject;
  bool noSubject = false; // a fax: the service reads no subject
  QString body;
  QStringList attachments; // file paths
};

enum class ProcessMailSent {
  Sent,
  Failed, // the critical SMTP line is written: the process's error action applies
  Later,  // the server asked to try again later: the run is to be tried again
};

// Sends by SMTP with the shop's own name and the settings' sender address
// (no document, so no location). `beforeSend` runs once the message is set
// up (the process's sending line). A send that fails writes its lines, as
// JudgeSmtpFailure judges it: the critical SMTP line with the server's
// detail (Failed); or, for a server that asked to try again later (a 4xx of
// its own: greylisting, a rate limit, a full mailbox), a warning headed by
// the server's reply and a line that `what` ("The report") was not sent and
// the run is tried again after the process's retry minutes, without its
// error action (Later). The caller then ends the run as failed. A
// recipient the server refuses, or whose mailbox is full when such ones are
// all that waits, does not hold the message from the others: they get it
// (Sent) and a warning names the one it missed; a greylisted recipient
// holds it for all, so that a later try gives no one the message twice.
ProcessMailSent SendProcessMailSmtp(const SmtpSettings &settings, const ProcessMail &mail,
                                    const std::function<void()> &beforeSend, const QString &what);

// Hands the message to the local mail submission under that profile (an
// open session is reused as it is). A recipient the submission cannot
// resolve is removed and the send tried again while one is left: false when
// none is left. Other failures raise mdr::mail::MapiError.
bool SendProcessMailMapi(const QString &profile, const ProcessMail &mail,
                         const std::function<void()> &beforeSend);

} // namespace messagequeue
