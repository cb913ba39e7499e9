#pragma once
// The communication settings as the setup dialog edits them: every value of
// the e-mail, fax, SMS, printer and proxy pages, taken from the running
// program's globals when the dialog opens and written back by Save, first
// into the shared settings file (in one replace: all values or none), then
// into the globals the senders read at their next message.

#include <QString>
#include <optional>

class clsMDRRegistrySettings;

namespace commsetup {

// ChannelIndex: the per-channel controls of the dialog.
enum ChannelIndex : int { chEmail = 0, chFax = 1, chSMS = 2 };

// The gateway values of one channel (its SMTP and MAPI frames).
struct ChannelValues {
  QString smtpServers;
  QString replyEmail;
  int sslType = 0; // SSLTypeCode: 0 none, 1 SSL, 2 TLS
  bool authentication = false;
  QString userName;
  QString password;
  int port = 25;
  QString mapiProfile;
  bool operator==(const ChannelValues &) const = default;
};

struct CommunicationValues {
  int emailMethod = 0; // EmailMethodCode: list position of the e-mail gateway
  ChannelValues email;
  QString emailMapiReplyEmail;

  int faxMethod = 0;      // FaxMethodCode
  int faxEmailMethod = 0; // 0: same as the e-mail settings
  ChannelValues fax;

  int smsMethod = 0;      // SMSMethodCode
  int smsEmailMethod = 0; // 0: same as the e-mail settings
  ChannelValues sms;
  QString smsUserName;
  QString smsPassword;
  QString smsNetworkID;
  QString smsSenderID;
  bool smsAuto1Prefix = false;

  QString printer;
  int proxyType = 0; // ProxyTypeCode: list position
  QString proxyAddress;
  int proxyPort = 1080;
  bool operator==(const CommunicationValues &) const = default;
};

// What the running program sends with now.
CommunicationValues ValuesFromGlobals();

// The values Save stores for what the pages show: the texts trimmed (the
// proxy address excepted), and the fax and SMS gateway values copied from
// the e-mail ones while that channel's gateway is "Same as E-mail settings".
CommunicationValues ValuesToSave(const CommunicationValues &shown);

// The first channel whose sending needs its own SMTP server and has none
// (the values as Save stores them): the e-mail page with an SMTP gateway,
// the fax page with a fax service and an SMTP gateway of its own, the SMS
// page sending by e-mail through an SMTP gateway of its own. No value when
// every channel that sends by SMTP names its server.
std::optional<ChannelIndex> ChannelWithoutSMTPServer(const CommunicationValues &v);
QString MissingSMTPServerMessage(ChannelIndex channel);

// Writes the 39 settings in one replace of the shared settings file: true
// when all were kept; otherwise none was, and *why says so.
bool WriteSettings(clsMDRRegistrySettings &settings, const CommunicationValues &v, QString *why);

// The globals (and the e-mail settings of the program's own messages), with
// the secure-connection flags worked out from the SSL types. Never fails.
void ApplyToGlobals(const CommunicationValues &v);

// Save's writing: the settings file first, then, only when it kept every
// value, the globals. False (and the running program unchanged) otherwise.
bool SaveCommunicationSettings(clsMDRRegistrySettings &settings, const CommunicationValues &v,
                               QString *why);

} // namespace commsetup
