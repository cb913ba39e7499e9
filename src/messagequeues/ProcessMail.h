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

// Sends by SMTP with the shop's own name and the settings' sender address
// (no document, so no location). `beforeSend` runs once the message is set
// up (the process's sending line). The component's result: 0 or 30 sent,
// otherwise a failure code with the server's detail in *errorDesc.
int SendProcessMailSmtp(const SmtpSettings &settings, const ProcessMail &mail,
                        const std::function<void()> &beforeSend, QString *errorDesc);

// Hands the message to the local mail submission under that profile (an
// open session is reused as it is). A recipient the submission cannot
// resolve is removed and the send tried again while one is left: false when
// none is left. Other failures raise mdr::mail::MapiError.
bool SendProcessMailMapi(const QString &profile, const ProcessMail &mail,
                         const std::function<void()> &beforeSend);

} // namespace messagequeue
