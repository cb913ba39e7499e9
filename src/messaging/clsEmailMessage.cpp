/*
 * Collects the parts of an e-mail and sorts out the recipients and attachments that cannot be
 * used. The Add methods fill the full lists; the valid lists are derived from them at the first
 * request and then kept until the matching Clear method runs. Add everything before asking for a
 * valid list, because the built flags are reset only by clearing. Items are shared pointers, so a
 * change to a recipient shows in each list that holds it.
 */
#include "messaging/clsEmailMessage.h"

#include <QStringList>

clsEmailMessage::~clsEmailMessage() {
  ClearRecipients();
  ClearAttachments();
}

clsLog &clsEmailMessage::LogWriter() {
  if (!log_) {
    log_ = std::make_unique<clsLog>();
  }
  return *log_;
}

const clsEmailMessage::AttachmentList &clsEmailMessage::ValidAttachments() {
  BuildValidAttachments();
  return validAttachments_;
}

const clsEmailMessage::RecipientList &clsEmailMessage::ValidRecipients() {
  BuildValidRecipients();
  return validRecipients_;
}

void clsEmailMessage::setFromEmailAddress(const QString &address) {
  fromAddress_ = address;
  // Only an empty reply-to is filled. Setting the sender to A and then to B leaves the reply-to at
  // A, so a later change of sender must set the reply-to as well.
  if (replyToAddress_.isEmpty()) {
    replyToAddress_ = address;
  }
}

void clsEmailMessage::setFromName(const QString &name) {
  fromName_ = name;
  if (replyToName_.isEmpty()) {
    replyToName_ = name;
  }
}

void clsEmailMessage::setReplyToEmailAddress(const QString &address) {
  replyToAddress_ = address;
  if (fromAddress_.isEmpty()) {
    fromAddress_ = address;
  }
}

void clsEmailMessage::setReplyToName(const QString &name) {
  replyToName_ = name;
  if (fromName_.isEmpty()) {
    fromName_ = name;
  }
}

QString clsEmailMessage::MessageBody() const {
  switch (bodyFormat_) {
  case mbfRichText:
    return MessageBodyRichText();
  case mbfHTML:
    return MessageBodyHTML();
  default:
    return MessageBodyText();
  }
}

void clsEmailMessage::setMessageBody(const QString &text) {
  // Writes only the body of the current format, so setMessageBodyFormat has to come first; the
  // other two bodies keep their text.
  switch (bodyFormat_) {
  case mbfRichText:
    bodyRich_ = text;
    break;
  case mbfHTML:
    bodyHtml_ = text;
    break;
  default:
    bodyText_ = text;
  }
}

void clsEmailMessage::setMessageBodyFormat(int format) {
  // Clamps instead of rejecting: 7 becomes 2 (HTML) and -1 becomes 0 (plain text).
  bodyFormat_ = qBound(int(mbfPlainText), format, int(mbfHTML));
}

QString clsEmailMessage::SubjectLineDescription() const {
  return subject_.isEmpty() ? QStringLiteral("[No subject]") : subject_;
}

void clsEmailMessage::AddToRecipients(const QString &addresses, const QString &name) {
  AddRecipients(rtTo, addresses, name);
}
void clsEmailMessage::AddCCRecipients(const QString &addresses, const QString &name) {
  AddRecipients(rtCC, addresses, name);
}
void clsEmailMessage::AddBCCRecipients(const QString &addresses, const QString &name) {
  AddRecipients(rtBCC, addresses, name);
}

void clsEmailMessage::AddRecipients(int type, const QString &addresses, const QString &name) {
  QString list = addresses;
  // With one separator left, "a, b;" splits into "a", " b" and an empty piece; trimming and the
  // empty check leave two recipients.
  list.replace(QLatin1Char(','), QLatin1Char(';'));
  for (const QString &raw : list.split(QLatin1Char(';'))) {
    const QString piece = raw.trimmed();
    if (piece.isEmpty()) {
      continue;
    }
    // The match is exact, including upper and lower case. New recipients are appended within the
    // loop, so an address repeated in the same call is found too.
    RecipientPtr existing;
    for (const RecipientPtr &r : recipients_) {
      if (r->EmailAddress() == piece) {
        existing = r;
        break;
      }
    }
    if (existing) {
      // An address given again keeps its stronger kind and its first name.
      existing->setRecipientType(qMin(existing->RecipientType(), type));
      if (existing->RecipientName().isEmpty()) {
        existing->setRecipientName(name);
      }
      continue;
    }
    auto r = std::make_shared<clsEmailRecipient>();
    r->setRecipientType(type);
    r->setEmailAddress(piece);
    r->setRecipientName(name);
    recipients_.append(r);
  }
}

void clsEmailMessage::AddAttachmentFilenames(const QString &filenames) {
  // A comma does not separate here, since a file name may contain one. Repeated names are not
  // merged: a file given twice becomes two attachments.
  for (const QString &raw : filenames.split(QLatin1Char(';'))) {
    const QString piece = raw.trimmed();
    if (!piece.isEmpty()) {
      auto a = std::make_shared<clsMessageAttachment>();
      a->setFilename(piece);
      attachments_.append(a);
    }
  }
}

void clsEmailMessage::BuildValidAttachments() {
  if (validAttachmentsBuilt_) {
    return;
  }
  for (const AttachmentPtr &a : attachments_) {
    // Existence is tested once, when the list is built. A missing file stays in attachments_ and
    // is only left out of the valid list; the flag keeps its notice from being logged again.
    if (a->DoesFileExist()) {
      validAttachments_.append(a);
    } else {
      LogWriter().WriteText(QStringLiteral("Attachment '") + a->Filename() +
                            QStringLiteral("' was removed from email '") +
                            SubjectLineDescription() +
                            QStringLiteral("' because the file could not be found."));
    }
  }
  validAttachmentsBuilt_ = true;
}

void clsEmailMessage::BuildValidRecipients() {
  if (validRecipientsBuilt_) {
    return;
  }
  if (willValidate_) {
    for (const RecipientPtr &r : recipients_) {
      if (r->IsEmailAddressValid()) {
        validRecipients_.append(r);
      } else {
        LogWriter().WriteText(QStringLiteral("Email address '") + r->EmailAddress() +
                              QStringLiteral("' was removed from email '") +
                              SubjectLineDescription() +
                              QStringLiteral("' because the email address was not correctly "
                                             "formatted."));
      }
    }
  }
  validRecipientsBuilt_ = true;
}

clsEmailMessage::RecipientList clsEmailMessage::RecipientsOfType(int type) const {
  RecipientList out;
  for (const RecipientPtr &r : recipients_) {
    if (r->RecipientType() == type) {
      out.append(r);
    }
  }
  return out;
}

// The constructor runs this too, so these are also the starting values. The body format and the
// log carry over.
void clsEmailMessage::Clear() {
  pop3MessageId_ = 0;
  fromAddress_.clear();
  fromName_.clear();
  replyToAddress_.clear();
  replyToName_.clear();
  ClearRecipients();
  willValidate_ = true;
  subject_.clear();
  bodyText_.clear();
  bodyRich_.clear();
  bodyHtml_.clear();
  ClearAttachments();
  priority_ = 3;
}

void clsEmailMessage::ClearAttachments() {
  // The valid list and its flag must be reset together: with the flag left on, the list would stay
  // empty, and with the list left filled, the next build would append to it.
  attachments_.clear();
  validAttachments_.clear();
  validAttachmentsBuilt_ = false;
}

void clsEmailMessage::ClearRecipients() {
  recipients_.clear();
  validRecipients_.clear();
  validRecipientsBuilt_ = false;
}

void clsEmailMessage::DeleteAttachmentFiles() {
  // Covers the full list, missing files included, and leaves the entries in place. It belongs
  // after the send, which still needs the files.
  for (const AttachmentPtr &a : attachments_) {
    a->DeleteFile();
  }
}
