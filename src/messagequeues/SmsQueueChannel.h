#pragma once
// The SMS channel of the message queue run: the numbers, the text cut into
// parts that fit one SMS at word boundaries, and each part sent to the SMS
// gateway, either as an e-mail to its e-mail-to-SMS address (by SMTP) or in
// one request to its HTTP interface.
//
// A part the gateway does not take is not counted as sent: the row goes back
// to the queue (a gateway that does not answer, or answers with a server
// error, ends the run with every row waiting).
#include "messagequeues/MessageQueueFrame.h"
#include "messaging/cls35SMSOutgoingEnvelopeHTTP.h"

#include <QStringList>
#include <memory>

// The gateway's e-mail-to-SMS address; configuration.
extern QString gSMSGatewayEmailAddress;

namespace messagequeue {

class SmsQueueChannel : public QueueChannel {
public:
  const QueueConstants &constants() const override;
  void read(const ado::Recordset &row, const MessageState &m) override;
  QString describe() const override;
  bool cleanRecipients() override;
  void reportNoRecipient(const MessageState &m) override;
  SendOutcome send(MessageState &m) override;
  QStringList noteLines(const std::function<QString()> &timeText) const override;

  // Cuts the next part off `text` (trimmed): at most `length` characters,
  // ending at a word boundary; a run without a space is cut hard.
  static QString NextPart(QString &text, int length);
  // The header the gateway reads in an e-mail, up to "to:".
  static QString GatewayHeader(const QString &senderId);
  // The bounded wait for the HTTP gateway of every following run.
  static void setGatewayTimeoutsMs(int connectMs, int readMs);

private:
  SendOutcome sendHttp(const MessageState &m, const QString &part);
  SendOutcome sendMapi(const MessageState &m, const QString &number, const QString &part,
                       const QString &body);
  SendOutcome sendSmtp(MessageState &m, const QString &number, const QString &part,
                       const QString &body);
  QString sendingLine(const MessageState &m, const QString &number) const;

  QString phone_, body_;
  QStringList numbers_;
  std::unique_ptr<cls35SMSOutgoingEnvelopeHTTP> envelope_;
};

} // namespace messagequeue
