/*
 * Sends real test messages with the values passed in and turns each outcome into a TestReport with
 * a text and a message box style. The e-mail tests send a fixed text, while the SMS test goes
 * through the e-mail gateway or by HTTP, depending on the method. sendSMTP and sendMAPI do the
 * mail work for all of them: the first answers with a result code, the second with a sent flag or
 * an exception. Each test catches std::exception, so such an error becomes a failed report. The
 * MAPI path uses the program's shared session and ends one that is already open.
 */
#include "commsetup/SendingTests.h"

#include "app/AppGlobals.h"
#include "app/ProcessHost.h"
#include "commsetup/CommunicationRules.h"
#include "commsetup/CommunicationValues.h"
#include "environment/modMsgBox.h"
#include "messagequeues/EmailQueueChannel.h"
#include "messagequeues/SmsQueueChannel.h"
#include "messaging/cls35SMSOutgoingEnvelopeHTTP.h"
#include "messaging/mod35Comm.h"
#include "platform/mail/MapiControls.h"
#include "platform/mail/SmtpMail.h"

#include <exception>

namespace commsetup {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kTestBody = QStringLiteral("This is a test e-mail sent by Mendora.") + kCrLf +
                          QStringLiteral("You may delete this message.");

TestReport passed(const QString &text) {
  return {true, text, modMsgBox::vbInformation};
}

TestReport failed(const QString &text, int style = modMsgBox::vbExclamation) {
  return {false, text, style};
}

// The SMTP sending steps: the component set up with the frame's values (the
// shop's name and the trimmed reply address as the sender), one recipient,
// an optional subject and the body; the send's result.
int sendSMTP(const ChannelValues &in, const QString &recipient, const QString *subject,
             const QString &body) {
  mdr::mail::SmtpMail smtp;
  mdr::mail::SslObject ssl;
  messagequeue::SmtpSettings s;
  s.servers = in.smtpServers.trimmed();
  s.port = in.port;
  s.sslType = in.sslType;
  s.authentication = in.authentication;
  // Name and password are handed over only when authentication is on, so text left in those boxes
  // is not used otherwise.
  if (in.authentication) {
    s.userName = in.userName.trimmed();
    s.password = in.password.trimmed();
  }
  s.fallbackReply = in.replyEmail.trimmed();
  messagequeue::SetUpSmtp(smtp, ssl, s, messagequeue::kNoDocument);
  smtp.addRecipient(QString(), recipient, mdr::mail::SmtpMail::To);
  // The SMS gateway message passes null and goes out with no subject set.
  if (subject) {
    smtp.setSubject(*subject);
  }
  smtp.setBodyText(body);
  return smtp.send();
}

// Both 0 and 30 count as sent; the callers turn any other result into text with SMTPErrorText.
bool accepted(int result) {
  return result == 0 || result == 30;
}

// A MapiError brings its own number and description; any other exception is reported as number 5
// with its what() text, read in the local 8-bit encoding.
QString errorText(const std::exception &e, int *number) {
  if (const auto *mapi = dynamic_cast<const mdr::mail::MapiError *>(&e)) {
    *number = mapi->number();
    return mapi->description();
  }
  *number = 5;
  return QString::fromLocal8Bit(e.what());
}

// The MAPI sending steps on the program's one pair of mail-submission
// controls: an open session is signed off first, and the test's own session
// is signed off on every way out. No recipient: nothing is composed.
// Raises MapiError; *sent tells whether a message went.
void sendMAPI(const QString &profile, const QString &displayName, const QString *subject,
              const QString &body, bool *sent) {
  using mdr::mail::MapiError;
  *sent = false;
  mdr::mail::MAPISession &session = processHost().mapiSession();
  mdr::mail::MAPIMessages &message = processHost().mapiMessage();
  if (session.SessionID() != 0) {
    session.SignOff();
  }
  // The guard stands before SignOn so that the early return and a throw from any later call both
  // pass through it. It tests the session number because a failed sign-on may leave nothing to
  // sign off.
  struct SignOff {
    mdr::mail::MAPISession &s;
    ~SignOff() {
      if (s.SessionID() != 0) {
        s.SignOff();
      }
    }
  } signOff{session};
  session.UserName = profile;
  session.SignOn();
  // Leaves with *sent still false although the sign-on worked; the callers report that as a
  // failure.
  if (displayName.isEmpty()) {
    return;
  }
  message.SessionID = session.SessionID();
  message.Compose();
  message.setRecipIndex(0);
  message.setRecipDisplayName(displayName);
  if (subject) {
    message.MsgSubject = *subject;
  }
  message.MsgNoteText = body;
  // Switched on once for the whole loop, retries included; success and rethrow each switch it off
  // again.
  mdr::mail::clickyes::sendSuspendResume(true);
  for (;;) {
    try {
      message.Send(false);
      mdr::mail::clickyes::sendSuspendResume(false);
      *sent = true;
      return;
    } catch (const MapiError &e) {
      // Only an unknown recipient is tried again, and only when RemoveInvalidMAPIRecipients
      // returns true; the message already composed is then sent once more. Any other error goes to
      // the caller.
      if (e.number() == MapiError::UnknownRecipient &&
          mod35Comm::RemoveInvalidMAPIRecipients(true)) {
        continue;
      }
      mdr::mail::clickyes::sendSuspendResume(false);
      // A bare throw keeps the original MapiError, whose number errorText needs.
      throw;
    }
  }
}

} // namespace

QString SMTPFailedText(const QString &reason) {
  return QStringLiteral("The SMTP server settings FAILED testing.") + kCrLf + kCrLf + reason +
         kCrLf + kCrLf +
         QStringLiteral("Please verify that the connection information is correct") + kCrLf +
         QStringLiteral("and that you currently are connected to the Internet.");
}

QString MAPIFailedText(int number, const QString &description) {
  return QStringLiteral("The MAPI server settings FAILED testing.") + kCrLf + kCrLf +
         QString::number(number) + QStringLiteral(" - ") + description;
}

TestReport RunSMTPTest(const ChannelValues &in) {
  const QString subject = QStringLiteral("Mendora SMTP E-mail Test");
  try {
    // The reply address serves as sender and recipient, so the test message goes to the address
    // being tested.
    const int result = sendSMTP(in, in.replyEmail, &subject, kTestBody);
    if (accepted(result)) {
      return passed(QStringLiteral("The SMTP server settings PASSED testing."));
    }
    return failed(SMTPFailedText(mod35Comm::SMTPErrorText(result)));
  } catch (const std::exception &e) {
    int number = 0;
    const QString description = errorText(e, &number);
    return failed(SMTPFailedText(QString::number(number) + QStringLiteral(" - ") + description));
  }
}

QString MAPITestRecipient(int channel, const QString &mapiReplyEmail, const QString &locationEmail,
                          const QString &registryReplyEmail) {
  // Only the e-mail channel looks at the MAPI reply address, and blanks alone do not count. For
  // chFax the result is locationEmail even when that address is filled, or registryReplyEmail when
  // locationEmail is empty. The result can be empty, which RunMAPITest reports as no message sent.
  if (channel == chEmail && !mapiReplyEmail.trimmed().isEmpty()) {
    return mapiReplyEmail.trimmed();
  }
  return !locationEmail.isEmpty() ? locationEmail : registryReplyEmail;
}

TestReport RunMAPITest(const QString &profile, const QString &recipient) {
  const QString subject = QStringLiteral("Mendora MAPI E-mail Test");
  // An empty recipient must stay an empty name: wrapped as "Shop <>" it would pass the check in
  // sendMAPI, and a message without an address would be composed.
  const QString name = recipient.isEmpty()
                           ? QString()
                           : gBusinessName + QStringLiteral(" <") + recipient + QLatin1Char('>');
  try {
    bool sent = false;
    sendMAPI(profile, name, &subject, kTestBody, &sent);
    if (!sent) {
      // Signing on proves little: no message could be sent without an address.
      return failed(QStringLiteral("The MAPI profile signed on, but no test message was sent "
                                   "because no reply e-mail address is known.") +
                    kCrLf + kCrLf + QStringLiteral("Enter a reply e-mail address and test again."));
    }
    return passed(QStringLiteral("The MAPI settings PASSED testing."));
  } catch (const std::exception &e) {
    int number = 0;
    const QString description = errorText(e, &number);
    return failed(MAPIFailedText(number, description));
  }
}

TestReport RunSMSTest(const SMSTestInput &in) {
  // With the prefix box ticked, "555-010-0199" has ten digits and becomes "15550100199"; a number
  // of eleven digits gets no further 1.
  const QString number = PrepareTestNumber(in.testPhone, in.auto1Prefix);
  const QString text = SMSTestText(in.smsMethod);
  // Worked out before the try block because the handler needs it too.
  const bool byMAPI = SMSTransportIsMAPI(in.smsEmailMethod, in.emailMethod);
  try {
    if (in.smsMethod == mod35Comm::smsByEmail) {
      const QString body =
          SMSGatewayEmailBody(in.networkID, in.senderID, in.userName, in.password, number, text);
      if (byMAPI) {
        bool sent = false;
        sendMAPI(in.gateway.mapiProfile, gSMSGatewayEmailAddress, nullptr, body, &sent);
        if (!sent) {
          // Signing on is no proof: only a message handed on passes.
          return failed(QStringLiteral("The MAPI profile signed on, but the test SMS text message "
                                       "was NOT sent: no gateway e-mail address is known."));
        }
        return passed(QStringLiteral("The test SMS text message was successfully sent via MAPI."));
      }
      const int result = sendSMTP(in.gateway, gSMSGatewayEmailAddress, nullptr, body);
      if (accepted(result)) {
        return passed(QStringLiteral("The test SMS text message was successfully sent via SMTP."));
      }
      return failed(SMTPFailedText(mod35Comm::SMTPErrorText(result)));
    }
    // Stops before an envelope is built when the method is neither e-mail nor HTTP.
    if (in.smsMethod != mod35Comm::smsByHttp) {
      return failed(QStringLiteral("No SMS method is selected: nothing was sent."));
    }
    cls35SMSOutgoingEnvelopeHTTP envelope;
    envelope.setSMSMethod(1);
    envelope.setClickatellAPIID(in.networkID);
    envelope.setClickatellUserName(in.userName);
    envelope.setClickatellPassword(in.password);
    envelope.SMSMessage().AddRecipients(number);
    envelope.SMSMessage().setMessageBody(text);
    // A blank sender ID is left unset instead of being passed as blank text.
    if (!in.senderID.trimmed().isEmpty()) {
      envelope.SMSMessage().setSenderID(in.senderID);
    }
    if (envelope.SendSMSMessage()) {
      return passed(QStringLiteral("The test SMS text message was successfully sent via HTTP.") +
                    kCrLf + QStringLiteral("Message ") + envelope.Response());
    }
    // 200 is the HTTP status of a successful request, so the server did answer and its response
    // text is shown as the reason. Other codes fall through to the critical report, which gives
    // the code and its description.
    if (envelope.ResultCode() == 200) {
      return failed(QStringLiteral("The test message was NOT sent") + kCrLf +
                    QStringLiteral("The following error was returned: ") + kCrLf +
                    envelope.Response());
    }
    return failed(QStringLiteral("Unknown Error connecting to SMS Server") + kCrLf + kCrLf +
                      QString::number(envelope.ResultCode()) + QStringLiteral(": ") +
                      envelope.ResultDescription(),
                  modMsgBox::vbCritical);
  } catch (const std::exception &e) {
    int errorNumber = 0;
    const QString description = errorText(e, &errorNumber);
    // byMAPI comes from the gateway choices alone and may be true while the method is HTTP, so the
    // method is checked too before the MAPI wording is used.
    if (byMAPI && in.smsMethod == mod35Comm::smsByEmail) {
      return failed(MAPIFailedText(errorNumber, description));
    }
    return failed(
        SMTPFailedText(QString::number(errorNumber) + QStringLiteral(" - ") + description));
  }
}

} // namespace commsetup
