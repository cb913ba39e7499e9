#include "commsetup/CommunicationValues.h"

#include "app/AppGlobals.h"
#include "environment/clsMDRRegistrySettings.h"

namespace commsetup {

CommunicationValues ValuesFromGlobals() {
  CommunicationValues v;
  v.emailMethod = gEmailMethod;
  v.email = {gEmailSMTPServers,   gEmailSMTPReplyEmail, gEmailSSLType,  gEmailESMTPAuthentication,
             gEmailESMTPUserName, gEmailESMTPPassword,  gEmailSMTPPort, gEmailMAPIProfile};
  v.emailMapiReplyEmail = gEmailMAPIReplyEmail;
  v.faxMethod = gFaxMethod;
  v.faxEmailMethod = gFaxEmailMethod;
  v.fax = {gFaxSMTPServers,   gFaxReplyEmail,    gFaxSSLType,  gFaxESMTPAuthentication,
           gFaxESMTPUserName, gFaxESMTPPassword, gFaxSMTPPort, gFaxMAPIProfile};
  v.smsMethod = gSMSMethod;
  v.smsEmailMethod = gSMSEmailMethod;
  v.sms = {gSMSSMTPServers,   gSMSReplyEmail,    gSMSSSLType,  gSMSESMTPAuthentication,
           gSMSESMTPUserName, gSMSESMTPPassword, gSMSSMTPPort, gSMSMAPIProfile};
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
      *why = QStringLiteral("The settings file could not be written (it is read-only, locked by "
                            "another program or in a folder that cannot be written).");
    }
    return false;
  }
  return true;
}

void ApplyToGlobals(const CommunicationValues &v) {
  gEmailMethod = v.emailMethod;
  gEmailSMTPServers = v.email.smtpServers;
  gEmailSMTPReplyEmail = v.email.replyEmail;
  gEmailSSLType = static_cast<qint16>(v.email.sslType);
  gEmailESMTPAuthentication = v.email.authentication;
  gEmailESMTPUserName = v.email.userName;
  gEmailESMTPPassword = v.email.password;
  gEmailSMTPPort = v.email.port;
  gEmailUseSSL = v.email.sslType != 0;
  gEmailMAPIProfile = v.email.mapiProfile;
  gEmailMAPIReplyEmail = v.emailMapiReplyEmail;

  gFaxMethod = v.faxMethod;
  gFaxEmailMethod = v.faxEmailMethod;
  gFaxSMTPServers = v.fax.smtpServers;
  gFaxReplyEmail = v.fax.replyEmail;
  gFaxSSLType = static_cast<qint16>(v.fax.sslType);
  gFaxESMTPAuthentication = v.fax.authentication;
  gFaxESMTPUserName = v.fax.userName;
  gFaxESMTPPassword = v.fax.password;
  gFaxSMTPPort = v.fax.port;
  gFaxUseSSL = v.faxEmailMethod == 0 ? gEmailUseSSL : v.fax.sslType >= 1;
  gFaxMAPIProfile = v.fax.mapiProfile;

  gSMSMethod = v.smsMethod;
  gSMSEmailMethod = v.smsEmailMethod;
  gSMSUserName = v.smsUserName;
  gSMSPassword = v.smsPassword;
  gSMSNetworkID = v.smsNetworkID;
  gSMSSenderID = v.smsSenderID;
  gSMSAuto1Prefix = v.smsAuto1Prefix;
  gSMSSMTPServers = v.sms.smtpServers;
  gSMSReplyEmail = v.sms.replyEmail;
  gSMSSSLType = static_cast<qint16>(v.sms.sslType);
  gSMSESMTPAuthentication = v.sms.authentication;
  gSMSESMTPUserName = v.sms.userName;
  gSMSESMTPPassword = v.sms.password;
  gSMSSMTPPort = v.sms.port;
  gSMSUseSSL = v.sms.sslType >= 1;
  gSMSMAPIProfile = v.sms.mapiProfile;

  gVavarazoRozezuvPrinter = v.printer;
  gProxyType = v.proxyType;
  gProxyAddress = v.proxyAddress;
  gProxyPort = v.proxyPort;
  RefreshEmailCommunicationSettings();
}

bool SaveCommunicationSettings(clsMDRRegistrySettings &settings, const CommunicationValues &v,
                               QString *why) {
  if (!WriteSettings(settings, v, why)) {
    return false;
  }
  ApplyToGlobals(v);
  return true;
}

} // namespace commsetup
