#pragma once
// The e-mail channel of the message queue run: the address lists cleaned,
// the forms the row names exported as PDF files into the work folder, the
// attachment files, the send by SMTP (methods 2 to 4) or the local mail
// submission (method 1), and the removal of the PDF files afterwards.
#include "messagequeues/MessageQueueFrame.h"

#include <QStringList>
#include <memory>

namespace mdr::mail {
class SmtpMail;
class MAPIMessages;
class SslObject;
} // namespace mdr::mail

namespace messagequeue {

// The SMTP settings a channel sends with: its own (SMS, fax) or the e-mail
// channel's. fallbackReply is the sender address of a message without a
// location; locationFallback the one a location without its own reply
// address gives.
struct SmtpSettings {
  QString servers;
  int port = 25;
  int sslType = 0;
  bool authentication = false;
  QString userName;
  QString password;
  QString fallbackReply;
  QString locationFallback;
};

// The document number of a message that belongs to no document (a process's
// own mail): it goes out under the shop's name and the fallback address.
constexpr qint32 kNoDocument = -1;

// The e-mail channel's SMTP settings as the communication settings hold them.
SmtpSettings EmailChannelSmtpSettings();

// Character set, server, port, SSL or TLS, the log-in and the sender: the
// name and reply address of the order's location, else the shop's name and
// the fallback address (a message of no repair order, or of a number outside
// every location's block, must not fail for ever).
void SetUpSmtp(mdr::mail::SmtpMail &smtp, mdr::mail::SslObject &ssl, const SmtpSettings &s,
               qint32 roNo);

// A recipient's refusal ("address: the server's reply") that lasts though
// it is temporary: its mailbox is full (452, insufficient storage, or the
// enhanced code X.2.2), unlike a greylisting, which lifts by itself.
bool RefusalLasts(const QString &recipientLine);

// The warning that the server refused these recipients ("address: the
// server's reply" lines) while the others got the message; the details
// give the replies, then `details`.
void WarnRefusedRecipients(const QStringList &refused, const QString &details);

// Judges a failed SMTP send (its result and the log details) by the server's
// reply. A server that asked to try again later (its own 4xx: greylisting, a
// rate limit, a full mailbox) is no failure: its reply is answered and
// nothing is written, so the process's error action is not taken. Any other
// failure (a refusal for good, a connection that failed without a reply) is
// written as the critical SMTP line, and the answer is empty.
QString JudgeSmtpFailure(const mdr::mail::SmtpMail &smtp, int result, const QString &details);

// What a failed SMTP send (its result and the log details) means for the
// run, read from the server's reply: a failure of the channel (the server
// cannot be reached, refuses the log-in, the session or every message:
// every message would fail alike), a message the server asks to be tried
// again later (it waits, costing no attempt), or a refusal of this message
// alone. Judged by JudgeSmtpFailure: a server that asked to try again later
// has its reply and the details put in the state for the frame's warning.
SendOutcome SmtpFailureOutcome(const mdr::mail::SmtpMail &smtp, int result, const QString &details,
                               MessageState &m);

// Signs on to the local mail submission under the profile unless a session
// is open (an open session is reused as it is) and starts a new message in
// the program's message control, which it answers. Raises MapiError.
mdr::mail::MAPIMessages &ComposeMapiMessage(const QString &profile);

// The SMTP way sends every message of a run over one session with the
// server (one connection, greeting and log-in), which the channel keeps from
// its first message until it ends with the run (QUIT) or a send fails.
class EmailQueueChannel : public QueueChannel {
public:
  EmailQueueChannel();
  ~EmailQueueChannel() override;
  const QueueConstants &constants() const override;
  void read(const ado::Recordset &row, const MessageState &m) override;
  QString describe() const override;
  bool cleanRecipients() override;
  void reportNoRecipient(const MessageState &m) override;
  SendOutcome send(MessageState &m) override;
  QStringList noteLines(const std::function<QString()> &timeText) const override;

  // The PDF file of a form in the work folder: the title without the
  // characters a file name cannot hold and without spaces, the order number
  // in eight digits, ".pdf".
  static QString PdfFileName(const QString &workFolder, const QString &title, qint32 roNo);
  // The title of the form a QueueFormLetter names; empty for other characters.
  static QString FormTitleOfLetter(QChar letter);

protected:
  // Shared with the fax channel, which sends the same forms and attachments.
  // Adds each PDF file to `pdfs` before it is written.
  void exportForms(const MessageState &m, QStringList &pdfs);
  // Adds each attachment piece that names a file; `add` takes the path;
  // `traceLines` writes the SMTP way's trace lines of each piece.
  void addAttachments(MessageState &m, const QString &list, bool traceLines,
                      const std::function<void(const QString &)> &add);
  // The form PDF files of the row as they are exported; they are removed when
  // this goes out of scope, whatever the outcome of the send.
  struct PdfFiles {
    QStringList files;
    PdfFiles() = default;
    PdfFiles(const PdfFiles &) = delete;
    PdfFiles &operator=(const PdfFiles &) = delete;
    ~PdfFiles();
    // The PDF list, then the row's own attachments.
    QString attachmentList(const QString &attachments) const;
  };

  QString forms_, attachments_, body_;
  QStringList formTitles_;

private:
  SendOutcome sendSmtp(MessageState &m, const QString &attachmentList);
  SendOutcome sendMapi(MessageState &m, const QString &attachmentList);
  QString sendingLine(const MessageState &m) const;
  // The row's Message-ID: the same at every attempt.
  QString messageId(const MessageState &m) const;

  QString subject_, to_, cc_, bcc_;
  QStringList toList_, ccList_, bccList_;
  std::unique_ptr<mdr::mail::SslObject> ssl_;
  std::unique_ptr<mdr::mail::SmtpMail> smtp_;
};

} // namespace messagequeue
