/*
 * Turns a queue row into an e-mail whose recipients are fax numbers in address form, and hands it
 * to either SMTP or MAPI. RunQueue uses one channel object for all rows, calling read, describe
 * and cleanRecipients in that order, then send if a usable number was found. Those calls share the
 * row through members, so send relies on the numbers that cleanRecipients derived from the text
 * read stored. The outcome send returns decides whether the row is deleted, retried or ends the
 * run.
 */
#include "messagequeues/FaxQueueChannel.h"

#include "app/AppGlobals.h"
#include "app/ProcessHost.h"
#include "app/mod35Scheduler.h"
#include "core/clsStrings.h"
#include "database/AdoError.h"
#include "messaging/mod35Comm.h"
#include "platform/mail/MapiControls.h"
#include "platform/mail/SmtpMail.h"

namespace messagequeue {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

} // namespace

const QueueConstants &FaxQueueChannel::constants() const {
  // The last text is pasted into the frame's SELECT, so it must name each column that read asks
  // for. The frame cuts five characters off " from fax message queue" to write "returned to the
  // fax message queue", so that text must keep its leading " from".
  static const QueueConstants c{3,
                                QStringLiteral("FaxQueue"),
                                QStringLiteral("No messages in fax message queue"),
                                QStringLiteral("Processing Fax Messages..."),
                                QStringLiteral("Processing Fax Message"),
                                QStringLiteral("StatusFaxLog"),
                                QStringLiteral(" from fax message queue"),
                                QStringLiteral(" fax message"),
                                QStringLiteral("QueFaxPhone,QueFaxBody,QueFaxForms,"
                                               "QueFaxAttachments")};
  return c;
}

void FaxQueueChannel::read(const ado::Recordset &row, const MessageState &) {
  auto col = [&](const char *name) { return rt::TextOf(row.value(QString::fromLatin1(name))); };
  phone_ = col("QueFaxPhone");
  body_ = col("QueFaxBody");
  forms_ = col("QueFaxForms");
  attachments_ = col("QueFaxAttachments");
  // The object outlives the row: titles left from the previous fax would show up in this one's
  // note lines.
  formTitles_.clear();
}

QString FaxQueueChannel::describe() const {
  QString d;
  AddDescription(d, QStringLiteral("To: "), phone_);
  AddDescription(d, QStringLiteral("Body:") + kCrLf, body_);
  return d;
}

bool FaxQueueChannel::cleanRecipients() {
  numbers_.clear();
  bool any = false;
  for (const QString &piece : phone_.split(QLatin1Char(';'))) {
    // Unusable pieces stay in the list as empty entries: "555-1234;n/a" gives "5551234" and "",
    // and the answer is true. An empty phone text still splits into one empty piece, so the answer
    // is false.
    numbers_ << gStrings().StripAllExceptDigits(piece);
    any = any || !numbers_.last().isEmpty();
    processHost().processEvents();
  }
  return any;
}

// The frame treats such a row as done and deletes it without a note, so this line is what remains
// of the fax.
void FaxQueueChannel::reportNoRecipient(const MessageState &m) {
  mod35Scheduler::WriteProcessLog(QStringLiteral("No fax message was sent because there was not a "
                                                 "properly formatted fax number."),
                                  0, -1, mod35Scheduler::LogDataError, 0, m.description);
}

QString FaxQueueChannel::sendingLine(const MessageState &m) const {
  return QStringLiteral("Sending message ") + QString::number(m.index) + QStringLiteral(" of ") +
         QString::number(m.total) + QStringLiteral(" from fax message queue");
}

SendOutcome FaxQueueChannel::send(MessageState &m) {
  // A fax method without an address form would hand every fax to nobody:
  // nothing can be sent until the fax service is set up, so the rows wait.
  if (mod35Comm::FaxEmailAddress(QStringLiteral("1")).isEmpty()) {
    LogQueueCritical(QStringLiteral("Critical Error: Fax is not set up (fax method ") +
                     QString::number(gFaxMethod) + QLatin1Char(')'));
    return SendOutcome::ChannelFailed;
  }
  // Must live until the send returns, because its destructor removes the exported PDF files that
  // the message attaches.
  PdfFiles pdfs;
  exportForms(m, pdfs.files);
  const QString attachmentList = pdfs.attachmentList(attachments_);
  // A fax method of 0 borrows the e-mail channel's: fax 0 with e-mail 3 goes by SMTP, while fax 1
  // goes by MAPI whatever the e-mail method is.
  const int method = gFaxEmailMethod != 0 ? gFaxEmailMethod : gEmailMethod;
  if (method == 1) {
    return sendMapi(m, attachmentList);
  }
  if (method >= 2 && method <= 4) {
    return sendSmtp(m, attachmentList);
  }
  LogQueueCritical(QStringLiteral("Critical Error: Fax by e-mail is not set up (e-mail method ") +
                   QString::number(method) + QLatin1Char(')'));
  return SendOutcome::ChannelFailed;
}

// Hashes the row's own texts and order number, so a retry repeats the ID while an edited row gets
// a new one.
QString FaxQueueChannel::messageId(const MessageState &m) const {
  return QueueMessageId(constants().table, m.key,
                        {QString::number(m.roNo), phone_, body_, forms_, attachments_});
}

SendOutcome FaxQueueChannel::sendSmtp(MessageState &m, const QString &attachmentList) {
  const bool own = gFaxEmailMethod != 0;
  // The values are positional and must follow the field order of SmtpSettings.
  const SmtpSettings settings =
      own ? SmtpSettings{gFaxSMTPServers,         gFaxSMTPPort,      gFaxSSLType,
                         gFaxESMTPAuthentication, gFaxESMTPUserName, gFaxESMTPPassword,
                         gFaxReplyEmail,          gFaxReplyEmail}
          : SmtpSettings{gEmailSMTPServers,    gEmailSMTPPort,
                         gEmailSSLType,        gEmailESMTPAuthentication,
                         gEmailESMTPUserName,  gEmailESMTPPassword,
                         gEmailSMTPReplyEmail, QString()};
  LogQueueStep(QStringLiteral("Connecting to SMTP server ") + settings.servers);
  mdr::mail::SmtpMail smtp;
  mdr::mail::SslObject ssl;
  SetUpSmtp(smtp, ssl, settings, m.roNo);
  for (const QString &n : numbers_) {
    if (!n.isEmpty()) {
      smtp.addRecipient(QString(), mod35Comm::FaxEmailAddress(n), mdr::mail::SmtpMail::To);
    }
  }
  smtp.setBodyText(body_);
  smtp.setMessageId(messageId(m));
  addAttachments(m, attachmentList, false,
                 [&](const QString &path) { smtp.addAttachment(path, 0); });
  LogQueueStep(sendingLine(m), m.description);
  const int result = smtp.send();
  // Result 30 counts as sent just like 0; treated as a failure, it could leave the row queued and
  // the fax sent twice.
  if (result == 0 || result == 30) {
    return SendOutcome::Sent;
  }
  return SmtpFailureOutcome(smtp, result, smtp.errorDesc(), m);
}

SendOutcome FaxQueueChannel::sendMapi(MessageState &m, const QString &attachmentList) {
  using mdr::mail::MapiError;
  const QString profile = gFaxEmailMethod == 0 ? gEmailMAPIProfile : gFaxMAPIProfile;
  LogQueueStep(QStringLiteral("Connecting to MAPI account ") + profile);
  try {
    mdr::mail::MAPIMessages &message = ComposeMapiMessage(profile);
    // Counts only the numbers used, so "5551234", "", "5559876" get recipient indexes 0 and 1
    // without a gap.
    int added = 0;
    for (const QString &n : numbers_) {
      if (n.isEmpty()) {
        continue;
      }
      message.setRecipIndex(added++);
      message.setRecipDisplayName(mod35Comm::FaxEmailAddress(n));
      message.setRecipType(1);
      processHost().processEvents();
    }
    message.MsgNoteText = body_;
    message.MessageIdHeader = messageId(m);
    addAttachments(m, attachmentList, false, [&](const QString &path) {
      // An attachment takes up a character position in the note text. The added space gives each
      // its own, so two attachments sit at 0 and 1 and the body starts after them.
      message.MsgNoteText.prepend(QLatin1Char(' '));
      message.setAttachmentIndex(message.AttachmentCount());
      message.setAttachmentPosition(message.AttachmentIndex());
      message.setAttachmentPathName(path);
    });
    LogQueueStep(sendingLine(m), m.description);
    mdr::mail::clickyes::sendSuspendResume(true);
    message.Send(false);
    mdr::mail::clickyes::sendSuspendResume(false);
    return SendOutcome::Sent;
  } catch (const MapiError &e) {
    // Send may have thrown after the call with true, so the matching call is made here too.
    mdr::mail::clickyes::sendSuspendResume(false);
    LogQueueCritical(QStringLiteral("Critical Error: ") + e.description(), e.number(),
                     m.description);
    // A failed log-in would stop every fax alike, so the run ends and the row keeps its attempts;
    // another error costs this row one attempt.
    return e.number() == MapiError::LoginFailure ? SendOutcome::ChannelFailed
                                                 : SendOutcome::RowFailed;
  }
}

// Writes one line per form title, or a single general line when there are none. The phone text
// appears as typed, not as cleaned digits.
QStringList FaxQueueChannel::noteLines(const std::function<QString()> &timeText) const {
  const QString to = phone_.isEmpty() ? QString() : QStringLiteral(" to: ") + phone_;
  QStringList lines;
  for (const QString &title : formTitles_) {
    lines << timeText() + QStringLiteral(" - ") + title + QStringLiteral(" sent by fax-mail") + to;
  }
  if (lines.isEmpty()) {
    lines << timeText() + QStringLiteral(" - Fax message sent") + to;
  }
  return lines;
}

} // namespace messagequeue
