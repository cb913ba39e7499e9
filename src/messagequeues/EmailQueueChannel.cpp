/*
 * Turns one e-mail queue row at a time into a sent message, through MAPI or SMTP as gEmailMethod
 * selects. A row is first read into members, its address columns are then cleaned into lists, and
 * sending exports the requested repair forms to PDF before the chosen route builds the message.
 * The result travels back as a SendOutcome, while MessageState carries the description, the
 * server's reply and the recipients that still wait. The cleaned lists and form titles stay in the
 * object between calls, so reading, cleaning, sending and note writing must follow in that order
 * for each row.
 */
#include "messagequeues/EmailQueueChannel.h"

#include "app/AppGlobals.h"
#include "app/ProcessHost.h"
#include "app/mod35Scheduler.h"
#include "core/clsStrings.h"
#include "database/AdoError.h"
#include "database/ShopGlobals.h"
#include "database/mod35CustomCaptions.h"
#include "environment/clsFiles.h"
#include "environment/clsMDRFileFolders.h"
#include "environment/mod35General.h"
#include "messaging/MessageQueueRows.h"
#include "messaging/mod35Comm.h"
#include "platform/mail/MapiControls.h"
#include "platform/mail/SmtpMail.h"
#include "printing/PrintGlobals.h"
#include "printing/mod35PrintForms.h"

#include <QFileInfo>
#include <algorithm>

namespace messagequeue {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
// Separates the paths in an attachment list: attachmentList joins with it and addAttachments
// splits on it, so both must use the same character.
const QString kTab = QStringLiteral("\t");

} // namespace

void SetUpSmtp(mdr::mail::SmtpMail &smtp, mdr::mail::SslObject &ssl, const SmtpSettings &s,
               qint32 roNo) {
  smtp.setCharset(QStringLiteral("ISO-8859-1"));
  smtp.setMailServer(s.servers);
  smtp.setPort(s.port);
  // Type 0 passes no SSL object, type 1 passes the object with TLS off, and type 2 passes the
  // object with TLS on.
  smtp.setTLS(s.sslType == 2 ? 1 : 0);
  smtp.setSSL(s.sslType >= 1 ? &ssl : nullptr);
  smtp.setAuthMode(s.authentication ? 1 : 0);
  // The object may be reused for several messages, so without authentication the name and password
  // are overwritten with empty text instead of being left as they were.
  smtp.setUserName(s.authentication ? s.userName : QString());
  smtp.setPassword(s.authentication ? s.password : QString());
  QString fromName = gBusinessName;
  QString fromAddress = s.fallbackReply;
  // A message without a repair order keeps the business name and the fallback reply address. A
  // database error in the lookups is swallowed so that the sender's details do not stop the mail;
  // if only the address lookup fails, the location's name stays beside the fallback address.
  if (roNo != kNoDocument) {
    try {
      fromName = mod35Comm::LocationName(roNo);
      fromAddress = mod35Comm::LocationReplyEmailAddress(roNo, s.locationFallback);
    } catch (const ado::Error &) {
    }
  }
  smtp.setFromName(fromName);
  smtp.setFromAddr(fromAddress);
  smtp.setReplyTo(smtp.fromAddr());
}

SmtpSettings EmailChannelSmtpSettings() {
  // The values are positional, so their order must follow the fields of SmtpSettings. sendSmtp
  // calls this for each message, so a changed global counts from the next message on.
  return {gEmailSMTPServers,   gEmailSMTPPort,      gEmailSSLType,        gEmailESMTPAuthentication,
          gEmailESMTPUserName, gEmailESMTPPassword, gEmailSMTPReplyEmail, QString()};
}

namespace {

// The addresses of "address: reply" lines.
QStringList addressesOf(const QStringList &lines) {
  QStringList out;
  for (const QString &r : lines) {
    // Takes the text before the first ": ", so "box: 452 4.2.2 full" gives "box". A line without
    // that separator is taken whole.
    out << r.section(QStringLiteral(": "), 0, 0);
  }
  return out;
}

} // namespace

bool RefusalLasts(const QString &recipientLine) {
  // Everything after the first ": " is the reply, including any later ": " in the server's text.
  const QString reply = recipientLine.section(QStringLiteral(": "), 1);
  // Position 4 is just past a three-digit code and its space. "450 4.2.2 mailbox full" therefore
  // counts as lasting through its second code, while "450 4.2.1 busy" does not.
  return reply.startsWith(QLatin1String("452")) || reply.mid(4).startsWith(QLatin1String("4.2.2"));
}

// The log line itself names just the addresses; the server's full replies go into the entry's
// detail text, one to a line, followed by the message details when there are any.
void WarnRefusedRecipients(const QStringList &refused, const QString &details) {
  const QStringList addresses = addressesOf(refused);
  mod35Scheduler::WriteProcessLog(
      QStringLiteral("Warning: The SMTP server refused the recipient") +
          (refused.size() == 1 ? QStringLiteral(" ") : QStringLiteral("s ")) +
          addresses.join(QStringLiteral(", ")) +
          QStringLiteral("; the message was sent to the other recipients"),
      1, -1, mod35Scheduler::LogWarning, 0,
      refused.join(kCrLf) + (details.isEmpty() ? QString() : kCrLf + details));
}

// Returns the server's reply when waiting makes sense and logs nothing then. An empty return means
// that the failure has already been written as critical, so a caller need not log it again.
QString JudgeSmtpFailure(const mdr::mail::SmtpMail &smtp, int result, const QString &details) {
  // Only the server's own 4xx asks for patience; a connection that failed
  // without a reply is a failure.
  if (smtp.failure().temporary && !smtp.failedReply().isEmpty()) {
    return smtp.failedReply();
  }
  LogQueueCritical(QStringLiteral("Critical SMTP Error: ") + mod35Comm::SMTPErrorText(result),
                   result, details);
  return QString();
}

SendOutcome SmtpFailureOutcome(const mdr::mail::SmtpMail &smtp, int result, const QString &details,
                               MessageState &m) {
  using Reach = mdr::mail::SmtpMail::Reach;
  const mdr::mail::SmtpMail::Refusal f = smtp.failure();
  // Judged before the tests below, so a failed session also leaves either a critical log entry or
  // a reply in m.laterReply. The assignment also clears a reply left from before.
  m.laterReply = JudgeSmtpFailure(smtp, result, details);
  if (!m.laterReply.isEmpty()) {
    m.laterDetails = details;
  }
  // Tested ahead of the temporary flag: a session failure ends as ChannelFailed even when the
  // server called it temporary.
  if (f.reach == Reach::Session) {
    return SendOutcome::ChannelFailed;
  }
  if (!f.temporary) {
    return SendOutcome::RowFailed;
  }
  // Recipients that would wait for ever cost their tries, so that the
  // message is set aside with their names after the last one.
  const QStringList later = smtp.waitingRecipients();
  // One recipient with a lasting refusal is enough to make the try count, and the names of all
  // waiting recipients are then reported, not just that one's.
  if (f.result == mdr::mail::SmtpMail::RecipientRejected &&
      std::any_of(later.begin(), later.end(), RefusalLasts)) {
    m.waitingNames = addressesOf(later);
    return SendOutcome::RecipientsWait;
  }
  return SendOutcome::RowDeferred;
}

namespace {

// The program's private state (the stored credentials' pass phrase, the
// security database) never leaves by mail, whatever a queue row names.
bool isPrivateFile(const QString &path) {
  // The canonical path resolves links and "..", so a link into a private folder is judged by its
  // target. It is empty for a file that does not exist, which addAttachments then reports as not
  // found.
  const QString file = QFileInfo(path).canonicalFilePath();
  if (file.isEmpty()) {
    return false;
  }
  for (const QString &folder : {gMDRFileFolders().SharedSystem(), gMDRFileFolders().UserSystem()}) {
    const QString root = QFileInfo(folder).canonicalFilePath();
    // The added slash keeps a sibling such as "/data/system2" from matching the root
    // "/data/system". Without the test for an empty root, the prefix would be a bare "/" and match
    // every absolute path.
    if (!root.isEmpty() && file.startsWith(root + QLatin1Char('/'))) {
      return true;
    }
  }
  return false;
}

// The recipients a message with this Message-ID still owes, from the
// frame's stored text (the Message-ID's line, then one address a line);
// empty for none, or for a text of another message that had the key.
QStringList waitingOf(const QString &stored, const QString &messageId) {
  QStringList lines = stored.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  // takeFirst removes the Message-ID line while comparing it, so what remains is addresses alone:
  // "id\na\nb" gives a and b when the id matches.
  if (lines.isEmpty() || lines.takeFirst() != messageId) {
    return {};
  }
  return lines;
}

// Gives one entry for each piece between semicolons, and even an empty column gives one. Pieces
// that clean to nothing stay as empty strings, so users of the lists must skip those.
QStringList cleanList(const QString &list) {
  QStringList out;
  for (const QString &piece : list.split(QLatin1Char(';'))) {
    out << mod35General::CleanEmailAddress(piece);
    processHost().processEvents();
  }
  return out;
}

} // namespace

EmailQueueChannel::EmailQueueChannel() = default;

// The kept SMTP session ends here, with the run.
EmailQueueChannel::~EmailQueueChannel() = default;

const QueueConstants &EmailQueueChannel::constants() const {
  // Built on the first call and kept for the rest of the run, so the returned reference stays
  // valid. The last string lists the seven columns that read looks up by name; the two must be
  // kept in step.
  static const QueueConstants c{
      1,
      QStringLiteral("EmailQueue"),
      QStringLiteral("No messages in e-mail message queue"),
      QStringLiteral("Processing E-mail Messages..."),
      QStringLiteral("Processing E-mail Message"),
      QStringLiteral("StatusEmailLog"),
      QStringLiteral(" from e-mail message queue"),
      QStringLiteral(" e-mail message"),
      QStringLiteral("QueEmailSubject,QueEmailTo,QueEmailCC,QueEmailBCC,QueEmailBody,"
                     "QueEmailForms,QueEmailAttachments")};
  return c;
}

// Replaces the texts of the previous row but leaves the cleaned address lists alone. Those still
// belong to the earlier message until cleanRecipients runs.
void EmailQueueChannel::read(const ado::Recordset &row, const MessageState &m) {
  auto col = [&](const char *name) { return rt::TextOf(row.value(QString::fromLatin1(name))); };
  subject_ = col("QueEmailSubject");
  to_ = col("QueEmailTo");
  cc_ = col("QueEmailCC");
  bcc_ = col("QueEmailBCC");
  body_ = col("QueEmailBody");
  forms_ = col("QueEmailForms");
  attachments_ = col("QueEmailAttachments");
  // exportForms appends to this list, so without clearing it noteLines would also report forms of
  // an earlier message.
  formTitles_.clear();
  LogQueueStep(QStringLiteral("nRONo=") + QString::number(m.roNo));
  LogQueueStep(QStringLiteral("sEmailBody=") + body_);
  LogQueueStep(QStringLiteral("sFormList=") + forms_);
  LogQueueStep(QStringLiteral("sEmailAttachmentList1=") + attachments_);
}

QString EmailQueueChannel::describe() const {
  QString d;
  // Shows the address columns as stored in the row, not the cleaned lists, so a badly written
  // address remains visible in the description.
  AddDescription(d, QStringLiteral("To: "), to_);
  AddDescription(d, QStringLiteral("CC: "), cc_);
  AddDescription(d, QStringLiteral("BCC: "), bcc_);
  AddDescription(d, QStringLiteral("Subject: "), subject_);
  AddDescription(d, QStringLiteral("Body:") + kCrLf, body_);
  return d;
}

// Fills all three lists before looking for an address, since the senders use each of them. One
// usable address in any list is enough, so a message with BCC recipients alone passes.
bool EmailQueueChannel::cleanRecipients() {
  toList_ = cleanList(to_);
  ccList_ = cleanList(cc_);
  bccList_ = cleanList(bcc_);
  for (const QStringList *list : {&toList_, &ccList_, &bccList_}) {
    for (const QString &a : *list) {
      if (!a.isEmpty()) {
        return true;
      }
    }
  }
  return false;
}

void EmailQueueChannel::reportNoRecipient(const MessageState &m) {
  mod35Scheduler::WriteProcessLog(QStringLiteral("No e-mail message was sent because there was not "
                                                 "a properly formatted e-mail address."),
                                  0, -1, mod35Scheduler::LogDataError, 0, m.description);
}

QString EmailQueueChannel::FormTitleOfLetter(QChar letter) {
  switch (mdrqueue::RepairFormTypeOfLetter(letter)) {
  case rftRepairOrder:
    return mod35CustomCaptions::GetFormTitleRepairOrder();
  case rftRepairEstimate:
    return mod35CustomCaptions::GetFormTitleRepairEstimate();
  case rftRepairAssignment:
    return mod35CustomCaptions::GetFormTitleRepairAssignment();
  case rftRepairSubcontract:
    return mod35CustomCaptions::GetFormTitleRepairSubcontract();
  case rftRepairSubcontractPackingSlip:
    return mod35CustomCaptions::GetFormTitleRepairSubcontractPackingSlip();
  case rftRepairInvoiceCustomer:
    return mod35CustomCaptions::GetFormTitleRepairInvoiceCustomer();
  case rftRepairInvoiceBilling:
    return mod35CustomCaptions::GetFormTitleRepairInvoiceBilling();
  case rftRepairInvoicePackingSlip:
    return mod35CustomCaptions::GetFormTitleRepairInvoicePackingSlip();
  default:
    // exportForms takes an empty title as a sign to leave the form out.
    return QString();
  }
}

QString EmailQueueChannel::PdfFileName(const QString &workFolder, const QString &title,
                                       qint32 roNo) {
  // The folder is joined without a separator, so it must already end with one. Within one repair
  // order the title alone keeps the files of different forms apart.
  return workFolder +
         gStrings().StripSpaces(mod35General::StripInvalidFilenameChars(title, false)) +
         repairformtexts::EightDigits(roNo) + QStringLiteral(".pdf");
}

void EmailQueueChannel::exportForms(const MessageState &m, QStringList &pdfs) {
  for (const QChar letter : forms_) {
    const int type = mdrqueue::RepairFormTypeOfLetter(letter);
    // A letter that stands for no form is passed over, and the remaining letters are still
    // handled.
    if (type < 0) {
      continue;
    }
    int destination = 0;
    // The export at the end of the loop works on CurrentReport, so a form that PrintFormsRO turns
    // down must be skipped before reaching it.
    if (!mod35PrintForms::PrintFormsRO(type, m.roNo, destination, m.language)) {
      continue;
    }
    const QString title = FormTitleOfLetter(letter);
    if (title.isEmpty()) {
      continue;
    }
    formTitles_ << title;
    const QString path = PdfFileName(m.workFolder, title, m.roNo);
    gFiles().DeleteFileIfItExists(path);
    // Listed before the export, so that if the export raises, the destructor of PdfFiles in send
    // still removes a partly written file.
    pdfs << path;
    LogQueueStep(QStringLiteral("Printing ") + title + QStringLiteral(" to \"") + path +
                 QStringLiteral("\""));
    // A form that cannot be written raises: the message is not sent without it.
    CurrentReport->ExportToPdf(path);
  }
}

// Runs on each way out of send, including an exception. The PDFs thus exist until the mail route
// has returned, and must not be needed after that.
EmailQueueChannel::PdfFiles::~PdfFiles() {
  for (const QString &f : files) {
    gFiles().DeleteFileIfItExists(f);
  }
}

QString EmailQueueChannel::PdfFiles::attachmentList(const QString &attachments) const {
  // With files a.pdf and b.pdf and no attachments in the row, the result ends in a tab.
  // addAttachments skips the empty piece this leaves.
  return files.isEmpty() ? attachments : files.join(kTab) + kTab + attachments;
}

// Splits the list and hands each accepted path to the route's own add function. A discarded path
// costs a warning, not the message.
void EmailQueueChannel::addAttachments(MessageState &m, const QString &list, bool traceLines,
                                       const std::function<void(const QString &)> &add) {
  for (const QString &raw : list.split(kTab)) {
    const QString piece = raw.trimmed();
    if (piece.isEmpty()) {
      continue;
    }
    try {
      if (traceLines) {
        LogQueueStep(QStringLiteral("sAttachment=") + piece);
        // This check affects the trace alone; a path without the repair order's number is still
        // attached.
        if (!piece.contains(QString::number(m.roNo))) {
          LogQueueStep(QStringLiteral("**********ATTACHMENT DOES NOT MATCH!!!**********"));
        }
      }
      // Must come before the isFile test, which a private file would pass as well.
      if (isPrivateFile(piece)) {
        mod35Scheduler::WriteProcessLog(QStringLiteral("Warning: Attachment \"") + piece +
                                            QStringLiteral("\" lies in the program's private "
                                                           "folder and has been discarded"),
                                        1);
      } else if (QFileInfo(piece).isFile()) {
        add(piece);
        // Added after the call to add, so an attachment that raised is not listed. Log entries
        // written later with m.description then show what was attached.
        m.description += kCrLf + QStringLiteral("Attachment: ") + QFileInfo(piece).fileName();
      } else {
        mod35Scheduler::WriteProcessLog(QStringLiteral("Warning: Attachment \"") + piece +
                                            QStringLiteral("\" could not be found and has been "
                                                           "discarded"),
                                        1);
      }
    } catch (const std::exception &) {
      // One attachment that cannot be added does not stop the message.
    }
    processHost().processEvents();
  }
}

// Uses the columns as stored instead of the cleaned lists or PDF paths, so a retry of an unchanged
// row passes the same values. waitingOf depends on that to recognise the list stored by an earlier
// try.
QString EmailQueueChannel::messageId(const MessageState &m) const {
  return QueueMessageId(
      constants().table, m.key,
      {QString::number(m.roNo), to_, cc_, bcc_, subject_, body_, forms_, attachments_});
}

QString EmailQueueChannel::sendingLine(const MessageState &m) const {
  return QStringLiteral("Sending message ") + QString::number(m.index) + QStringLiteral(" of ") +
         QString::number(m.total) + QStringLiteral(" from e-mail message queue");
}

SendOutcome EmailQueueChannel::send(MessageState &m) {
  // Declared here so that the files outlive the call to sendMapi or sendSmtp below.
  PdfFiles pdfs;
  exportForms(m, pdfs.files);
  const QString pdfList = pdfs.files.join(kTab);
  const QString attachmentList = pdfs.attachmentList(attachments_);
  LogQueueStep(QStringLiteral("sExportFileList=") + pdfList);
  LogQueueStep(QStringLiteral("sEmailAttachmentList2=") + attachmentList);

  const int method = gEmailMethod;
  if (method == 1) {
    return sendMapi(m, attachmentList);
  }
  // Methods 2, 3 and 4 share the SMTP route; a value outside 1 to 4 falls through to the critical
  // entry below.
  if (method >= 2 && method <= 4) {
    return sendSmtp(m, attachmentList);
  }
  // No channel set up: nothing was sent, so the message stays.
  mod35Scheduler::WriteProcessLog(QStringLiteral("Critical Error: E-mail is not set up (e-mail "
                                                 "method ") +
                                      QString::number(method) + QLatin1Char(')'),
                                  0, -1, mod35Scheduler::LogCriticalError);
  return SendOutcome::ChannelFailed;
}

SendOutcome EmailQueueChannel::sendSmtp(MessageState &m, const QString &attachmentList) {
  LogQueueStep(QStringLiteral("Connecting to SMTP server ") + gEmailSMTPServers);
  // Made with the first message and kept for later ones, so that they can use the open session.
  // SetUpSmtp gives the mail object a plain pointer to ssl_, so ssl_ must stay alive as long as
  // that pointer is in use.
  if (!smtp_) {
    ssl_ = std::make_unique<mdr::mail::SslObject>();
    smtp_ = std::make_unique<mdr::mail::SmtpMail>();
    smtp_->setKeepSession(true);
    // A message's bytes, without the counts: those stand for the messages.
    QObject::connect(smtp_.get(), &mdr::mail::SmtpMail::progress, [](qint64 done, qint64 all) {
      if (!gProgressCaption.isEmpty()) {
        mod35Scheduler::ShowProcessProgress(done, all, true);
      }
    });
  }
  mdr::mail::SmtpMail &smtp = *smtp_;
  // The object may still carry the previous message, so this must come before any recipient, text
  // or attachment is set.
  smtp.newMessage();
  smtp.setOptionFlags(32);
  SetUpSmtp(smtp, *ssl_, EmailChannelSmtpSettings(), m.roNo);
  // A recipient that asks to be tried later does not hold the message from
  // the others; a message that went to the others at an earlier try goes
  // to the ones that waited alone, the same message.
  const QString id = messageId(m);
  smtp.setSendPastWaitingRecipients(true);
  const QStringList envelope = waitingOf(m.waiting, id);
  // Set even when empty, so that no list from an earlier message stays in force.
  smtp.setEnvelopeRecipients(envelope);
  // Paired by index with the lists below: To, CC and BCC must keep the same order in both arrays.
  const int kinds[] = {mdr::mail::SmtpMail::To, mdr::mail::SmtpMail::CC, mdr::mail::SmtpMail::BCC};
  const QStringList *lists[] = {&toList_, &ccList_, &bccList_};
  for (int i = 0; i < 3; ++i) {
    for (const QString &a : *lists[i]) {
      if (!a.isEmpty()) {
        smtp.addRecipient(QString(), a, kinds[i]);
      }
    }
  }
  smtp.setSubject(subject_);
  smtp.setBodyText(body_);
  smtp.setMessageId(id);
  LogQueueStep(QStringLiteral(".BodyText=") + smtp.bodyText());
  addAttachments(m, attachmentList, true,
                 [&](const QString &path) { smtp.addAttachment(path, 0); });
  LogQueueStep(sendingLine(m), m.description);
  const int result = smtp.send();
  // Both results mean that the message went out, though perhaps not to everyone. Refused
  // recipients are settled with a warning, while waiting ones keep the row open.
  if (result == 0 || result == 30) {
    const QStringList refused = smtp.refusedRecipients();
    if (!refused.isEmpty()) {
      WarnRefusedRecipients(refused, m.description);
    }
    const QStringList later = smtp.waitingRecipients();
    if (!later.isEmpty()) {
      m.waitingNames = addressesOf(later);
      // The first line is the Message-ID and each further line one address, as in "id\na\nb".
      // waitingOf expects this layout on the next try.
      m.waiting = id + QLatin1Char('\n') + m.waitingNames.join(QLatin1Char('\n'));
      m.laterDetails = later.join(kCrLf);
      return SendOutcome::RecipientsWait;
    }
    return SendOutcome::Sent;
  }
  // A message that reached no one keeps no list: it is tried for all of
  // its recipients again.
  const SendOutcome outcome = SmtpFailureOutcome(smtp, result, smtp.errorDesc(), m);
  // A filled envelope means that an earlier try already reached the others. m.waiting is not
  // changed on this path, so it still names the recipients to ask again.
  if (outcome == SendOutcome::RowDeferred && !envelope.isEmpty()) {
    // The ones that waited are still asked to wait: this try counts.
    m.waitingNames = envelope;
    return SendOutcome::RecipientsWait;
  }
  return outcome;
}

SendOutcome EmailQueueChannel::sendMapi(MessageState &m, const QString &attachmentList) {
  using mdr::mail::MapiError;
  LogQueueStep(QStringLiteral("Connecting to MAPI account ") + gEmailMAPIProfile);
  mdr::mail::MAPISession &session = processHost().mapiSession();
  mdr::mail::MAPIMessages &message = processHost().mapiMessage();
  try {
    // The session belongs to the process host and is shared, so it signs on just when no session
    // is open.
    if (session.SessionID() == 0) {
      session.UserName = gEmailMAPIProfile;
      session.SignOn();
    }
  } catch (const MapiError &e) {
    mod35Scheduler::WriteProcessLog(QStringLiteral("Critical Error: ") + e.description(), 0, -1,
                                    mod35Scheduler::LogCriticalError, e.number());
    // Without a session no message can leave, so this fails the channel and not just the row.
    return SendOutcome::ChannelFailed;
  }
  message.SessionID = session.SessionID();
  message.Compose();
  int added = 0;
  const QStringList *lists[] = {&toList_, &ccList_, &bccList_};
  for (int i = 0; i < 3; ++i) {
    for (const QString &a : *lists[i]) {
      if (a.isEmpty()) {
        continue;
      }
      // Counts across the three lists and skips empty entries, so the indexes have no gaps: To "a"
      // and "", then CC "b", give 0 and 1.
      message.setRecipIndex(added++);
      message.setRecipDisplayName(a);
      // MAPI numbers the recipient types 1 for To, 2 for CC and 3 for BCC, hence the list's index
      // plus one.
      message.setRecipType(i + 1);
      processHost().processEvents();
    }
  }
  message.MsgSubject = subject_;
  message.MsgNoteText = body_;
  message.MessageIdHeader = messageId(m);
  addAttachments(m, attachmentList, false, [&](const QString &path) {
    // An attachment takes the place of the character at its position in the text, so each gets a
    // space of its own. Two attachments put two spaces before the body and use positions 0 and 1.
    // The body must therefore be set before this runs.
    message.MsgNoteText.prepend(QLatin1Char(' '));
    message.setAttachmentIndex(message.AttachmentCount());
    message.setAttachmentPosition(message.AttachmentIndex());
    message.setAttachmentPathName(path);
  });
  LogQueueStep(sendingLine(m), m.description);
  // Goes round again just when an unknown recipient was removed from the message; success or
  // another MAPI error ends the loop.
  for (;;) {
    try {
      // Switched on before each send and off again both after success and in the handler, so a
      // retry starts from the same state.
      mdr::mail::clickyes::sendSuspendResume(true);
      message.Send(false);
      mdr::mail::clickyes::sendSuspendResume(false);
      return SendOutcome::Sent;
    } catch (const MapiError &e) {
      mdr::mail::clickyes::sendSuspendResume(false);
      // An unattended run writes the removed recipient to the process log.
      if (e.number() == MapiError::UnknownRecipient &&
          mod35Comm::RemoveInvalidMAPIRecipients(false)) {
        continue;
      }
      mod35Scheduler::WriteProcessLog(QStringLiteral("Critical Error: ") + e.description(), 0, -1,
                                      mod35Scheduler::LogCriticalError, e.number(), m.description);
      // A failed login would stop other messages too, so it fails the channel; other errors are
      // put down to this message.
      return e.number() == MapiError::LoginFailure ? SendOutcome::ChannelFailed
                                                   : SendOutcome::RowFailed;
    }
  }
}

// Relies on the titles gathered by exportForms, so it belongs after send. Two forms give two
// lines, each with its own call of timeText and the same parties; a message without forms gives
// one general line.
QStringList EmailQueueChannel::noteLines(const std::function<QString()> &timeText) const {
  QString parties;
  if (!to_.isEmpty()) {
    parties += QStringLiteral(" to: ") + to_;
  }
  if (!cc_.isEmpty()) {
    parties += QStringLiteral(" CC: ") + cc_;
  }
  if (!bcc_.isEmpty()) {
    parties += QStringLiteral(" BCC: ") + bcc_;
  }
  QStringList lines;
  for (const QString &title : formTitles_) {
    lines << timeText() + QStringLiteral(" - ") + title + QStringLiteral(" sent by e-mail") +
                 parties;
  }
  if (lines.isEmpty()) {
    lines << timeText() + QStringLiteral(" - E-mail message sent") + parties;
  }
  return lines;
}

// Unlike sendMapi, lets a MapiError from signing on reach the caller. The profile matters just
// when no session is open; otherwise the existing one is used. The returned message is the host's
// shared object, so a later Compose acts on the same one.
mdr::mail::MAPIMessages &ComposeMapiMessage(const QString &profile) {
  mdr::mail::MAPISession &session = processHost().mapiSession();
  mdr::mail::MAPIMessages &message = processHost().mapiMessage();
  if (session.SessionID() == 0) {
    session.UserName = profile;
    session.SignOn();
  }
  message.SessionID = session.SessionID();
  message.Compose();
  return message;
}

} // namespace messagequeue
