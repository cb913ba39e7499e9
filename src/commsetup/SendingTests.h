#pragma once
// The sending tests of the communication setup: one test message through a
// channel's SMTP settings, through its mail-submission profile (the MAPI
// stand-in) and one test SMS through the SMS gateway, each with the values
// the window holds at that moment. A test stores nothing; it answers the
// message-box text and style that report its outcome, and reports passed
// only for a message that was handed on.

#include "commsetup/CommunicationValues.h"

#include <QString>

namespace commsetup {

struct TestReport {
  bool passed = false;
  QString text;
  int style = 0; // the message-box style (information, exclamation, critical)
};

struct SMSTestInput {
  QString testPhone;
  bool auto1Prefix = false;
  int smsMethod = 0;
  QString networkID, userName, password, senderID; // as typed
  int smsEmailMethod = 0;                          // list positions of the gateway lists
  int emailMethod = 0;
  ChannelValues gateway; // the gateway channel's SMTP and MAPI frames, as typed
};

// Sends "Mendora SMTP E-mail Test" through a channel's SMTP frame (its
// texts as typed) from the trimmed reply address to the reply address as
// typed.
TestReport RunSMTPTest(const ChannelValues &frame);

// The recipient of the MAPI test: the e-mail page's reply box, the
// location's address, the mail account's reply address, the first not empty.
QString MAPITestRecipient(int channel, const QString &mapiReplyEmail, const QString &locationEmail,
                          const QString &registryReplyEmail);
// Signs on with the profile, sends "Mendora MAPI E-mail Test" to the
// recipient and signs off. Without a recipient nothing can be sent, which is
// reported as such, not as passed; an unresolvable recipient that leaves
// none is reported as failed after the removal notice.
TestReport RunMAPITest(const QString &profile, const QString &recipient);

// One test SMS by the selected method: the gateway e-mail by MAPI or SMTP,
// or one request to the HTTP interface.
TestReport RunSMSTest(const SMSTestInput &in);

// The texts the tests report.
QString SMTPFailedText(const QString &reason);
QString MAPIFailedText(int number, const QString &description);

} // namespace commsetup
