#pragma once
// The fax channel of the message queue run: a fax goes out as one e-mail to
// the internet fax service, with one recipient per fax number (the service's
// address for that number) and the forms and attachments of the row as
// files, by SMTP or the local mail submission.
#include "messagequeues/EmailQueueChannel.h"

namespace messagequeue {

class FaxQueueChannel : public EmailQueueChannel {
public:
  const QueueConstants &constants() const override;
  void read(const ado::Recordset &row, const MessageState &m) override;
  QString describe() const override;
  bool cleanRecipients() override;
  void reportNoRecipient(const MessageState &m) override;
  SendOutcome send(MessageState &m) override;
  QStringList noteLines(const std::function<QString()> &timeText) const override;

private:
  SendOutcome sendSmtp(MessageState &m, const QString &attachmentList);
  SendOutcome sendMapi(MessageState &m, const QString &attachmentList);
  QString sendingLine(const MessageState &m) const;
  // The row's Message-ID: the same at every attempt.
  QString messageId(const MessageState &m) const;

  QString phone_;
  // The digits of each number; empty pieces are unusable.
  QStringList numbers_;
};

} // namespace messagequeue
