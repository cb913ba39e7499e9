/*
 * Moves the communication settings between the program's globals, an editable CommunicationValues
 * copy and the shared settings file. ValuesFromGlobals fills the copy, ValuesToSave turns edited
 * values into the form to be stored, and ChannelWithoutSMTPServer checks them for a missing
 * server. SaveCommunicationSettings writes the file first and touches the globals only after the
 * commit succeeded. The three channels share the same code because ChannelGlobals binds references
 * to the globals of the channel asked for.
 */
#include "commsetup/CommunicationValues.h"

#include "app/AppGlobals.h"
#include "commsetup/CommunicationRules.h"
#include "messaging/mod35Comm.h"
#include "environment/clsMDRRegistrySettings.h"

namespace commsetup {

namespace {

// The globals of one channel's gateway values.
struct ChannelGlobals {
  // Reference members, so writing through the struct changes the globals themselves. The lists in
  // channelGlobals must follow this order; neighbours such as servers and reply have the same
  // type, so swapping them would still compile.
  QString &servers, &reply;
  qint16 &sslType;
  bool &authentication;
  QString &userName, &password;
  int &port;
  bool &useSSL;
  QString &mapiProfile;

  ChannelValues values() const {
    return {servers, reply, sslType, authentication, userName, password, port, mapiProfile};
  }
  // Const covers the references, not the globals behind them, so this still writes. The caller
  // supplies the secure flag because fax may take it from the e-mail channel instead of its own
  // type.
  void assign(const ChannelValues &v, bool secure) const {
    servers = v.smtpServers;
    reply = v.replyEmail;
    sslType = static_cast<qint16>(v.sslType);
    authentication = v.authentication;
    userName = v.userName;
    password = v.password;
    port = v.port;
    useSSL = secure;
    mapiProfile = v.mapiProfile;
  }
};

ChannelGlobals channelGlobals(int channel) {
  switch (channel) {
  case chFax:
    return {gFaxSMTPServers,   gFaxReplyEmail,    gFaxSSLType,  gFaxESMTPAuthentication,
            gFaxESMTPUserName, gFaxESMTPPassword, gFaxSMTPPort, gFaxUseSSL,
            gFaxMAPIProfile};
  case chSMS:
    return {gSMSSMTPServers,   gSMSReplyEmail,    gSMSSSLType,  gSMSESMTPAuthentication,
            gSMSESMTPUserName, gSMSESMTPPassword, gSMSSMTPPort, gSMSUseSSL,
            gSMSMAPIProfile};
  // Every channel number other than fax and SMS ends here and gets the e-mail globals.
  default:
    return {gEmailSMTPServers,   gEmailSMTPReplyEmail, gEmailSSLType,  gEmailESMTPAuthentication,
            gEmailESMTPUserName, gEmailESMTPPassword,  gEmailSMTPPort, gEmailUseSSL,
            gEmailMAPIProfile};
  }
}

} // namespace

CommunicationValues ValuesFromGlobals() {
  CommunicationValues v;
  v.emailMethod = gEmailMethod;
  v.email = channelGlobals(chEmail).values();
  v.emailMapiReplyEmail = gEmailMAPIReplyEmail;
  v.faxMethod = gFaxMethod;
  v.faxEmailMethod = gFaxEmailMethod;
  v.fax = channelGlobals(chFax).values();
  v.smsMethod = gSMSMethod;
  v.smsEmailMethod = gSMSEmailMethod;
  v.sms = channelGlobals(chSMS).values();
  v.smsUserName = gSMSUserName;
  v.smsPassword = gSMSPassword;
  v.smsNetworkID = gSMSNetworkID;
  v.smsSenderID = gSMSSenderID;
  v.smsAuto1Prefix = gSMSAuto1Prefix;
  v.printer = gVavarazoRozezuvPrinter;
  v.proxyType = gProxyType;
  v.proxyAddress = gProxyAddress;
  v.proxyPort = gProxyPort;
  return v;
}

namespace {

ChannelValues trimmed(ChannelValues c) {
  c.smtpServers = c.smtpServers.trimmed();
  c.replyEmail = c.replyEmail.trimmed();
  c.userName = c.userName.trimmed();
  c.password = c.password.trimmed();
  return c; // the MAPI profile is stored as shown
}

} // namespace

CommunicationValues ValuesToSave(const CommunicationValues &shown) {
  CommunicationValues v = shown;
  // Must be trimmed before the fax and SMS lines, which copy from v and not from shown. With
  // faxEmailMethod 0 and an e-mail server typed as " mail.example ", fax gets "mail.example" and
  // whatever its own boxes held is dropped.
  v.email = trimmed(shown.email);
  v.emailMapiReplyEmail = shown.emailMapiReplyEmail.trimmed();
  v.fax = shown.faxEmailMethod == 0 ? v.email : trimmed(shown.fax);
  v.sms = shown.smsEmailMethod == 0 ? v.email : trimmed(shown.sms);
  v.smsUserName = shown.smsUserName.trimmed();
  v.smsPassword = shown.smsPassword.trimmed();
  v.smsNetworkID = shown.smsNetworkID.trimmed();
  v.smsSenderID = shown.smsSenderID.trimmed();
  return v;
}

namespace {
// Gateway positions 2 SMTP, 3 Gmail and 4 Windows Live Hotmail send by SMTP.
bool sendsBySMTP(int gatewayPosition) {
  return gatewayPosition >= 2 && gatewayPosition <= 4;
}
} // namespace

std::optional<ChannelIndex> ChannelWithoutSMTPServer(const CommunicationValues &v) {
  // E-mail goes first, so a missing server that fax or SMS would share is reported for the e-mail
  // page.
  if (sendsBySMTP(v.emailMethod) && v.email.smtpServers.trimmed().isEmpty()) {
    return chEmail;
  }
  const FaxMethodLayout fax = FaxMethodRule(v.faxMethod);
  // A service that forces its gateway overrides the stored choice: forced 1 (MAPI) with a stored 2
  // gives 1, which needs no server. A stored 0, same as e-mail, is outside the SMTP range too,
  // because the e-mail check above covers it.
  const int faxGateway = fax.forcedGateway.value_or(v.faxEmailMethod);
  if (fax.runGatewayRule && sendsBySMTP(faxGateway) && v.fax.smtpServers.trimmed().isEmpty()) {
    return chFax;
  }
  // The SMS gateway matters only when messages go by e-mail; with another method, a leftover SMTP
  // choice without a server is no obstacle.
  if (v.smsMethod == mod35Comm::smsByEmail && sendsBySMTP(v.smsEmailMethod) &&
      v.sms.smtpServers.trimmed().isEmpty()) {
    return chSMS;
  }
  return std::nullopt;
}

QString MissingSMTPServerMessage(ChannelIndex channel) {
  const QString what = channel == chEmail ? QStringLiteral("e-mail messages")
                       : channel == chFax ? QStringLiteral("faxes")
                                          : QStringLiteral("SMS text messages");
  return QStringLiteral("Please enter the SMTP mail server(s).\r\nThey are required to send ") +
         what + QStringLiteral(" by SMTP.");
}

bool WriteSettings(clsMDRRegistrySettings &s, const CommunicationValues &v, QString *why) {
  s.beginSharedBatch();
  // Every setter only collects while the batch is open; a credential that
  // cannot be encrypted already fails here.
  bool taken = s.setEmailMethod(v.emailMethod) && s.setEmailSMTPServers(v.email.smtpServers) &&
               s.setEmailSMTPReplyEmail(v.email.replyEmail) && s.setEmailSSLType(v.email.sslType) &&
               s.setEmailESMTPAuthentication(v.email.authentication) &&
               s.setEmailESMTPUserName(v.email.userName) &&
               s.setEmailESMTPPassword(v.email.password) && s.setEmailSMTPPort(v.email.port) &&
               s.setEmailMAPIProfile(v.email.mapiProfile) &&
               s.setEmailMAPIReplyEmail(v.emailMapiReplyEmail);
  // Since && stops at the first false, one refused setter skips all that follow, and taken carries
  // the refusal through the remaining groups.
  taken = taken && s.setFaxMethod(v.faxMethod) && s.setFaxEmailMethod(v.faxEmailMethod) &&
          s.setFaxSMTPServers(v.fax.smtpServers) && s.setFaxReplyEmail(v.fax.replyEmail) &&
          s.setFaxSSLType(v.fax.sslType) && s.setFaxESMTPAuthentication(v.fax.authentication) &&
          s.setFaxESMTPUserName(v.fax.userName) && s.setFaxESMTPPassword(v.fax.password) &&
          s.setFaxSMTPPort(v.fax.port) && s.setFaxMAPIProfile(v.fax.mapiProfile);
  taken = taken && s.setSMSMethod(v.smsMethod) && s.setSMSEmailMethod(v.smsEmailMethod) &&
          s.setSMSUserName(v.smsUserName) && s.setSMSPassword(v.smsPassword) &&
          s.setSMSNetworkID(v.smsNetworkID) && s.setSMSSenderID(v.smsSenderID) &&
          s.setSMSAuto1Prefix(v.smsAuto1Prefix) && s.setSMSSMTPServers(v.sms.smtpServers) &&
          s.setSMSReplyEmail(v.sms.replyEmail) && s.setSMSSSLType(v.sms.sslType) &&
          s.setSMSESMTPAuthentication(v.sms.authentication) &&
          s.setSMSESMTPUserName(v.sms.userName) && s.setSMSESMTPPassword(v.sms.password) &&
          s.setSMSSMTPPort(v.sms.port) && s.setSMSMAPIProfile(v.sms.mapiProfile);
  taken = taken && s.setVavarazoRozezuvPrinter(v.printer) && s.setProxyType(v.proxyType) &&
          s.setProxyAddress(v.proxyAddress) && s.setProxyPort(v.proxyPort);
  // One refused value gives up the whole batch, including the settings collected before it. The
  // caller may pass a null why when it wants no text.
  if (!taken) {
    s.abandonSharedBatch();
    if (why) {
      *why = QStringLiteral("The account names and passwords cannot be stored encrypted: this "
                            "installation has no encryption key.");
    }
    return false;
  }
  if (!s.commitSharedBatch()) {
    if (why) {
      const QString reason = s.LastWriteError();
      *why = QStringLiteral("The settings file ") + s.SharedFileName() +
             QStringLiteral(" could not be written") +
             (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason) + QLatin1Char('.');
    }
    return false;
  }
  return true;
}

void ApplyToGlobals(const CommunicationValues &v) {
  gEmailMethod = v.emailMethod;
  // Has to come before the fax channel, which reads gEmailUseSSL when its gateway is 0. With
  // e-mail type 2 the flag becomes true here, and fax then takes this new value, not the one from
  // before the save.
  channelGlobals(chEmail).assign(v.email, v.email.sslType != 0);
  gEmailMAPIReplyEmail = v.emailMapiReplyEmail;
  gFaxMethod = v.faxMethod;
  gFaxEmailMethod = v.faxEmailMethod;
  // "Same as E-mail settings" also takes the e-mail channel's secure flag.
  channelGlobals(chFax).assign(v.fax, v.faxEmailMethod == 0 ? gEmailUseSSL : v.fax.sslType >= 1);
  gSMSMethod = v.smsMethod;
  gSMSEmailMethod = v.smsEmailMethod;
  channelGlobals(chSMS).assign(v.sms, v.sms.sslType >= 1);
  gSMSUserName = v.smsUserName;
  gSMSPassword = v.smsPassword;
  gSMSNetworkID = v.smsNetworkID;
  gSMSSenderID = v.smsSenderID;
  gSMSAuto1Prefix = v.smsAuto1Prefix;
  gVavarazoRozezuvPrinter = v.printer;
  gProxyType = v.proxyType;
  gProxyAddress = v.proxyAddress;
  gProxyPort = v.proxyPort;
  // Comes last, once the globals above hold their new values.
  RefreshEmailCommunicationSettings();
}

// Stores v as it stands: trimming and copying the e-mail gateway into fax and SMS happen in
// ValuesToSave, so its result is what belongs here.
bool SaveCommunicationSettings(clsMDRRegistrySettings &settings, const CommunicationValues &v,
                               QString *why) {
  if (!WriteSettings(settings, v, why)) {
    return false;
  }
  ApplyToGlobals(v);
  return true;
}

} // namespace commsetup
