#pragma once
// The program's own short e-mails (error reports of the process log writer,
// support messages): plain text sent through the e-mail part of the
// communication settings loaded at start, by the local mail submission when
// the method is MAPI and over SMTP otherwise. The sender is the shop's
// business name with the SMTP reply address.
#include <QString>
#include <QStringList>

namespace reportmail {

enum class Outcome {
  Sent,
  NotSetUp, // no e-mail method, SMTP without a server, or no recipient
  Failed,
};

// Whether the loaded settings can send at all.
bool IsSetUp();

// detail: what went wrong, for the trace (never a password).
Outcome Send(const QStringList &to, const QString &subject, const QString &body,
             QString *detail = nullptr);

} // namespace reportmail
