#pragma once
// One outgoing e-mail in memory: sender and reply-to, the To, CC and BCC
// recipients (an address given twice is one recipient of the stronger kind),
// the subject, a body for each of the three formats, the attachment files
// and the facts of a message read from a POP3 mailbox. The lists of valid
// recipients and of attachments whose file exists are built once on demand;
// each item they drop is written to the message's text log.
#include "environment/clsLog.h"
#include "messaging/clsEmailRecipient.h"
#include "messaging/clsMessageAttachment.h"

#include <QList>
#include <QString>
#include <memory>

// MessageBodyFormatCode
enum MessageBodyFormatCode : int { mbfPlainText = 0, mbfRichText = 1, mbfHTML = 2 };

class clsEmailMessage {
public:
  using RecipientPtr = std::shared_ptr<clsEmailRecipient>;
  using AttachmentPtr = std::shared_ptr<clsMessageAttachment>;
  using RecipientList = QList<RecipientPtr>;
  using AttachmentList = QList<AttachmentPtr>;

  clsEmailMessage() { Clear(); }
  ~clsEmailMessage();
  clsEmailMessage(const clsEmailMessage &) = delete;
  clsEmailMessage &operator=(const clsEmailMessage &) = delete;

  const AttachmentList &Attachments() const { return attachments_; }
  const RecipientList &Recipients() const { return recipients_; }
  // New lists at each call; their items are the message's own recipients.
  RecipientList ToRecipients() const { return RecipientsOfType(rtTo); }
  RecipientList CCRecipients() const { return RecipientsOfType(rtCC); }
  RecipientList BCCRecipients() const { return RecipientsOfType(rtBCC); }
  const AttachmentList &ValidAttachments();
  const RecipientList &ValidRecipients();
  bool DoValidAttachmentsExist() { return !ValidAttachments().isEmpty(); }
  bool DoValidRecipientsExist() { return !ValidRecipients().isEmpty(); }

  // The sender and the reply-to fill each other while the other is empty.
  QString FromEmailAddress() const { return fromAddress_; }
  void setFromEmailAddress(const QString &address);
  QString FromName() const { return fromName_; }
  void setFromName(const QString &name);
  QString ReplyToEmailAddress() const { return replyToAddress_; }
  void setReplyToEmailAddress(const QString &address);
  QString ReplyToName() const { return replyToName_; }
  void setReplyToName(const QString &name);

  bool IsMessageEnvelope() const { return isEnvelope_; }
  void setIsMessageEnvelope(bool on) { isEnvelope_ = on; }

  // The body of the current format; rich text and HTML fall back to the
  // plain text while their own is empty.
  QString MessageBody() const;
  void setMessageBody(const QString &text);
  int MessageBodyFormat() const { return bodyFormat_; }
  void setMessageBodyFormat(int format);
  QString MessageBodyHTML() const { return bodyHtml_.isEmpty() ? bodyText_ : bodyHtml_; }
  void setMessageBodyHTML(const QString &text) { bodyHtml_ = text; }
  QString MessageBodyRichText() const { return bodyRich_.isEmpty() ? bodyText_ : bodyRich_; }
  void setMessageBodyRichText(const QString &text) { bodyRich_ = text; }
  QString MessageBodyText() const { return bodyText_; }
  void setMessageBodyText(const QString &text) { bodyText_ = text; }

  double POP3DateTime() const { return pop3DateTime_; }
  void setPOP3DateTime(double dateTime) { pop3DateTime_ = dateTime; }
  qint32 POP3MessageID() const { return pop3MessageId_; }
  void setPOP3MessageID(qint32 id) { pop3MessageId_ = id; }
  qint32 POP3SizeInBytes() const { return pop3Size_; }
  void setPOP3SizeInBytes(qint32 size) { pop3Size_ = size; }
  qint32 Priority() const { return priority_; }
  void setPriority(qint32 priority) { priority_ = priority; }

  QString SubjectLine() const { return subject_; }
  void setSubjectLine(const QString &subject) { subject_ = subject.trimmed(); }
  // The subject, or "[No subject]": how the log lines name the message.
  QString SubjectLineDescription() const;

  bool WillValidateRecipients() const { return willValidate_; }
  void setWillValidateRecipients(bool on) { willValidate_ = on; }

  // Addresses separated by ";" or ","; every new recipient of one call gets the name.
  void AddToRecipients(const QString &addresses, const QString &name = QString());
  void AddCCRecipients(const QString &addresses, const QString &name = QString());
  void AddBCCRecipients(const QString &addresses, const QString &name = QString());
  // File paths separated by ";".
  void AddAttachmentFilenames(const QString &filenames);
  void Clear();
  void ClearAttachments();
  void ClearRecipients();
  void DeleteAttachmentFiles();

  // Where the notices of dropped items go.
  clsLog &LogWriter();

private:
  void AddRecipients(int type, const QString &addresses, const QString &name);
  void BuildValidAttachments();
  void BuildValidRecipients();
  RecipientList RecipientsOfType(int type) const;

  QString fromAddress_, fromName_, replyToAddress_, replyToName_, subject_;
  int bodyFormat_ = mbfPlainText;
  QString bodyText_, bodyRich_, bodyHtml_;
  qint32 priority_ = 3;
  bool isEnvelope_ = false;
  bool willValidate_ = true;
  qint32 pop3MessageId_ = 0;
  qint32 pop3Size_ = 0;
  double pop3DateTime_ = 0;
  RecipientList recipients_, validRecipients_;
  AttachmentList attachments_, validAttachments_;
  bool validRecipientsBuilt_ = false;
  bool validAttachmentsBuilt_ = false;
  std::unique_ptr<clsLog> log_;
};
