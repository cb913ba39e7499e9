/*
 * Turns a queued row into SMS parts and hands them to the gateway over HTTP, SMTP or MAPI. read()
 * stores the phone and body text, cleanRecipients() derives the number list from the phone text,
 * and send() relies on both, so they must run first for each row. HTTP gets one request per part
 * for all numbers, while the e-mail routes send one mail per part and number. The first outcome
 * other than Sent ends the row and is returned to the caller. Gateway accounts and methods come
 * from program-wide settings that are read at each send.
 */
#include "messagequeues/SmsQueueChannel.h"

#include "app/AppGlobals.h"
#include "app/ProcessHost.h"
#include "app/mod35Scheduler.h"
#include "core/mod35Unicode.h"
#include "database/AdoError.h"
#include "messagequeues/EmailQueueChannel.h"
#include "messaging/mod35Comm.h"
#include "platform/mail/MapiControls.h"
#include "platform/mail/SmtpMail.h"

QString gSMSGatewayEmailAddress = QStringLiteral("sms@messaging.clickatell.com");

namespace messagequeue {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
int gatewayConnectMs = 15000;
int gatewayReadMs = 30000;

} // namespace

const QueueConstants &SmsQueueChannel::constants() const {
  // Built once, on the first call, so the returned reference stays valid. The values are matched
  // to the fields of QueueConstants by position; keep the order when adding one.
  static const QueueConstants c{2,
                                QStringLiteral("SMSQueue"),
                                QStringLiteral("No messages in SMS message queue"),
                                QStringLiteral("Processing SMS Messages..."),
                                QStringLiteral("Processing SMS Message"),
                                QStringLiteral("StatusSMSLog"),
                                QStringLiteral(" from SMS message queue"),
                                QStringLiteral(" SMS message"),
                                QStringLiteral("QueSMSPhone,QueSMSBody")};
  return c;
}

// Leaves numbers_ as the previous row set it; cleanRecipients() must run before the numbers are
// used.
void SmsQueueChannel::read(const ado::Recordset &row, const MessageState &) {
  phone_ = rt::TextOf(row.value(QStringLiteral("QueSMSPhone")));
  body_ = rt::TextOf(row.value(QStringLiteral("QueSMSBody")));
}

QString SmsQueueChannel::describe() const {
  QString d;
  AddDescription(d, QStringLiteral("To: "), phone_);
  // Only the heading is added here. The text follows when a part is sent, as the log detail is the
  // description with that part appended.
  if (!body_.trimmed().isEmpty()) {
    d += kCrLf + QStringLiteral("Body:") + kCrLf;
  }
  return d;
}

bool SmsQueueChannel::cleanRecipients() {
  numbers_.clear();
  bool any = false;
  for (const QString &piece : phone_.split(QLatin1Char(';'))) {
    // Each piece keeps its place, even when formatting leaves it empty, so "A;;B" gives three
    // entries. Code that walks numbers_ has to skip the empty ones; one usable number is enough
    // for true.
    numbers_ << rt::TextOf(mod35Comm::FormatSMSPhoneNumber(piece));
    any = any || !numbers_.last().isEmpty();
    processHost().processEvents();
  }
  return any;
}

void SmsQueueChannel::reportNoRecipient(const MessageState &m) {
  mod35Scheduler::WriteProcessLog(QStringLiteral("No SMS text message was sent because there was "
                                                 "not a properly formatted mobile phone number."),
                                  0, -1, mod35Scheduler::LogDataError, 0, m.description);
}

// `text` must come in without leading space and `length` must be at least 1, or a caller looping
// until the text is empty would not end. With length 5, "hi there" gives "hi" and leaves "there".
QString SmsQueueChannel::NextPart(QString &text, int length) {
  // The added space and the one extra character let a word that ends exactly at the limit stay
  // whole: with length 5, "hello world" gives the head "hello " and so the part "hello".
  const QString head = (text + QLatin1Char(' ')).left(length + 1);
  const qsizetype space = head.lastIndexOf(QLatin1Char(' '));
  QString part = space > 0 ? head.left(space + 1).trimmed() : QString();
  if (part.isEmpty()) {
    // No space to cut at: a hard cut keeps the part within the length.
    part = text.left(length);
  }
  // The part's size is also its end in `text` only because the text has no leading space; trimming
  // the rest keeps that true for the next call.
  text = text.mid(part.size()).trimmed();
  return part;
}

// Ends in an open "to:" line, so the caller appends the number directly and then the message
// lines. The result holds the account's password and must not be written to a log.
QString SmsQueueChannel::GatewayHeader(const QString &senderId) {
  QString h = QStringLiteral("api_id:") + gSMSNetworkID + kCrLf;
  if (!senderId.isEmpty()) {
    h += QStringLiteral("from:") + senderId + kCrLf;
  }
  return h + QStringLiteral("user:") + gSMSUserName + kCrLf + QStringLiteral("password:") +
         gSMSPassword + kCrLf + QStringLiteral("mo:1") + kCrLf + QStringLiteral("to:");
}

// The values are read when a channel creates its HTTP envelope, so a channel that already has one
// keeps its old limits.
void SmsQueueChannel::setGatewayTimeoutsMs(int connectMs, int readMs) {
  gatewayConnectMs = connectMs;
  gatewayReadMs = readMs;
}

// Built from the row's position, not the part's: a text cut into three parts logs the same line
// three times for a number, with a different detail.
QString SmsQueueChannel::sendingLine(const MessageState &m, const QString &number) const {
  return QStringLiteral("Sending message ") + QString::number(m.index) + QStringLiteral(" of ") +
         QString::number(m.total) + QStringLiteral(" from SMS message queue to ") + number;
}

SendOutcome SmsQueueChannel::send(MessageState &m) {
  QString text = body_.trimmed();
  // One SMS carries 140 bytes: 160 characters of 7 bits or 70 of 16 bits. The whole text is judged
  // once, so a single Unicode character sets the limit of 70 for all parts. A plain text of 100
  // characters is one part; as Unicode it takes at least two.
  const int length = mod35Unicode::IsUnicodeText(text) ? 70 : 160;
  const int method = gSMSMethod;
  // Settings are checked before any part goes out. A wrong method would fail for other rows as
  // well, hence ChannelFailed and not RowFailed.
  if (method != mod35Comm::smsByEmail && method != mod35Comm::smsByHttp) {
    LogQueueCritical(QStringLiteral("Critical Error: SMS is not set up (SMS method ") +
                     QString::number(method) + QLatin1Char(')'));
    return SendOutcome::ChannelFailed;
  }
  QString senderId;
  const bool ownEmail = gSMSEmailMethod != 0;
  // A non-zero SMS e-mail method selects the SMS channel's own mail account; 0 falls back to the
  // general one. Method 1 goes by MAPI, 2 to 4 by SMTP.
  const int emailMethod = ownEmail ? gSMSEmailMethod : gEmailMethod;
  if (method == mod35Comm::smsByEmail) {
    if (emailMethod < 1 || emailMethod > 4) {
      LogQueueCritical(
          QStringLiteral("Critical Error: SMS by e-mail is not set up (e-mail method ") +
          QString::number(emailMethod) + QLatin1Char(')'));
      return SendOutcome::ChannelFailed;
    }
    try {
      senderId = mod35Comm::LocationSMSSenderID(m.roNo);
    } catch (const ado::Error &) {
      // A message of no location goes without a sender ID.
    }
  }
  // Each number gets a part before the next part is cut, so parts go out in reading order. A
  // failure returns at once and leaves the remaining numbers and parts unsent. NextPart shortens
  // the text on each pass, which ends the loop.
  while (!text.isEmpty()) {
    const QString part = NextPart(text, length);
    if (method == mod35Comm::smsByHttp) {
      // One request covers all recipients, so the loop over the numbers below is passed over.
      const SendOutcome o = sendHttp(m, part);
      if (o != SendOutcome::Sent) {
        return o;
      }
      continue;
    }
    const QString body = GatewayHeader(senderId);
    const QString lines = mod35Comm::FormatSMSText(part, 1);
    for (const QString &number : numbers_) {
      if (number.isEmpty()) {
        continue;
      }
      const SendOutcome o = emailMethod == 1 ? sendMapi(m, number, part, body + number + lines)
                                             : sendSmtp(m, number, part, body + number + lines);
      if (o != SendOutcome::Sent) {
        return o;
      }
      processHost().processEvents();
    }
  }
  return SendOutcome::Sent;
}

SendOutcome SmsQueueChannel::sendSmtp(MessageState &m, const QString &number, const QString &part,
                                      const QString &body) {
  const bool own = gSMSEmailMethod != 0;
  // Fields are matched by position. The SMS account gives its reply address for both of the last
  // two; the general account leaves the last one empty.
  const SmtpSettings settings =
      own ? SmtpSettings{gSMSSMTPServers,         gSMSSMTPPort,      gSMSSSLType,
                         gSMSESMTPAuthentication, gSMSESMTPUserName, gSMSESMTPPassword,
                         gSMSReplyEmail,          gSMSReplyEmail}
          : SmtpSettings{gEmailSMTPServers,    gEmailSMTPPort,
                         gEmailSSLType,        gEmailESMTPAuthentication,
                         gEmailESMTPUserName,  gEmailESMTPPassword,
                         gEmailSMTPReplyEmail, QString()};
  LogQueueStep(QStringLiteral("Connecting to SMTP server ") + settings.servers);
  mdr::mail::SmtpMail smtp;
  mdr::mail::SslObject ssl;
  SetUpSmtp(smtp, ssl, settings, m.roNo);
  // The mail goes to the gateway's mailbox; the phone number travels in the body's "to:" line.
  smtp.addRecipient(QString(), gSMSGatewayEmailAddress, mdr::mail::SmtpMail::To);
  smtp.setBodyText(body);
  // Logs the part and not `body`, because the body's header holds the password.
  LogQueueStep(sendingLine(m, number), m.description + part);
  const int result = smtp.send();
  if (result == 0 || result == 30) {
    return SendOutcome::Sent;
  }
  // The detail text may quote the body, which holds the gateway password.
  QString detail = smtp.errorDesc();
  // The test is needed because replacing an empty string would insert the stars between all
  // characters of the detail.
  if (!gSMSPassword.isEmpty()) {
    detail.replace(gSMSPassword, QStringLiteral("***"));
  }
  return SmtpFailureOutcome(smtp, result, detail, m);
}

SendOutcome SmsQueueChannel::sendMapi(const MessageState &m, const QString &number,
                                      const QString &part, const QString &body) {
  using mdr::mail::MapiError;
  const QString profile = gSMSEmailMethod == 0 ? gEmailMAPIProfile : gSMSMAPIProfile;
  LogQueueStep(QStringLiteral("Connecting to MAPI account ") + profile);
  try {
    // Inside the try because setting up the message can already raise a MapiError, such as a
    // failed login, which the handler then turns into ChannelFailed.
    mdr::mail::MAPIMessages &message = ComposeMapiMessage(profile);
    message.setRecipDisplayName(gSMSGatewayEmailAddress);
    message.MsgNoteText = body;
    LogQueueStep(sendingLine(m, number), m.description + part);
    mdr::mail::clickyes::sendSuspendResume(true);
    message.Send(false);
    mdr::mail::clickyes::sendSuspendResume(false);
    return SendOutcome::Sent;
  } catch (const MapiError &e) {
    // Also runs when the error came before the call with true, for example at login.
    mdr::mail::clickyes::sendSuspendResume(false);
    LogQueueCritical(QStringLiteral("Critical Error: ") + e.description(), e.number(),
                     m.description);
    // Without a session nothing can go out; a refused message is this row's failure.
    return e.number() == MapiError::LoginFailure ? SendOutcome::ChannelFailed
                                                 : SendOutcome::RowFailed;
  }
}

SendOutcome SmsQueueChannel::sendHttp(const MessageState &m, const QString &part) {
  // The envelope is made on first use and kept for later parts and rows. That is why the account
  // settings are set again on each call and the recipients are cleared before new ones are added.
  if (!envelope_) {
    envelope_ = std::make_unique<cls35SMSOutgoingEnvelopeHTTP>();
    envelope_->setTimeoutsMs(gatewayConnectMs, gatewayReadMs);
  }
  cls35SMSOutgoingEnvelopeHTTP &e = *envelope_;
  e.setSMSMethod(1);
  e.setClickatellAPIID(gSMSNetworkID);
  e.setClickatellUserName(gSMSUserName);
  e.setClickatellPassword(gSMSPassword);
  cls35SMSMessage &msg = e.SMSMessage();
  msg.ClearRecipients();
  // The phone text goes over as entered; numbers_ serves only the log line in this method.
  msg.AddRecipients(phone_);
  // The envelope writes a Unicode text as hexadecimal itself; a text made
  // hexadecimal here already would reach the phone as digits.
  msg.setMessageBody(part);
  if (!gSMSSenderID.isEmpty()) {
    msg.setSenderID(gSMSSenderID);
  }
  QString first;
  for (const QString &n : numbers_) {
    if (!n.isEmpty()) {
      first = n;
      break;
    }
  }
  LogQueueStep(sendingLine(m, first), m.description + part);
  if (e.SendSMSMessage()) {
    return SendOutcome::Sent;
  }
  const QString head =
      QStringLiteral("The message was NOT sent successfully via SMS text message.") + kCrLf + kCrLf;
  // With 200 the gateway did answer, so its response text holds the reason and only this row is
  // failed.
  if (e.ResultCode() == 200) {
    LogQueueCritical(head + QStringLiteral("The following error was returned: ") + kCrLf +
                     e.Response());
    return SendOutcome::RowFailed;
  }
  LogQueueCritical(head + QStringLiteral("Error: ") + kCrLf + QString::number(e.ResultCode()) +
                   QStringLiteral(": ") + e.ResultDescription());
  // No answer or a server error of the gateway: every message would fail.
  return (e.ResultCode() == 0 || e.ResultCode() >= 500) ? SendOutcome::ChannelFailed
                                                        : SendOutcome::RowFailed;
}

QStringList SmsQueueChannel::noteLines(const std::function<QString()> &timeText) const {
  // Names the phone field as entered, so pieces that cleanRecipients() could not format appear in
  // the note too.
  return {timeText() + QStringLiteral(" - SMS message sent to: ") + phone_};
}

} // namespace messagequeue
