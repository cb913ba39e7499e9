/*
 * Defines the program's shared variables with their values before start-up, and fills the
 * communication group from a settings object. Loading sets the e-mail members first, lets fax and
 * SMS either read their own mail values or take over those, and ends by packing the e-mail part
 * into one struct. The members are plain variables that are written one after another, so a reader
 * in the middle of a load would see old and new values mixed. The time helpers at the end work on
 * day numbers, with 1440 minutes to a day.
 */
#include "app/AppGlobals.h"

#include "environment/clsMDRHelp.h"
#include "environment/clsMDRRegistrySettings.h"
#include "shopenv/ShopConnections.h"

#include "platform/jet/JetDate.h"

#include <cmath>

int gCurrentProcessID = 0;
int gCurrentProcessLogLevel = 0;
int gLogProcessIDOverride = 0;
bool gExportRunAgain = false;
bool gReportRunAgain = false;
int gEmailMethod = 0;
int gSMSMethod = 0;
int gFaxMethod = 0;
bool gServiceInstalled = false;
QString gProgressCaption;
bool gProgressStarted = false;
qint64 gFTPBytesDone = 0;
qint64 gFTPBytesTotal = 0;
QString gCompanyName;
// The currency defaults agree with each other: two decimals, a format with two places and a
// maximum ending in .99. A change to one of them has to be carried through the others.
int gCurrencyDecimals = 2;
QString gAmountDecimalFormat = QStringLiteral("0.00");
double gMaximumAmount = 9999999.99;
QString gNegativeCurrencyFormat = QStringLiteral("\"$\"#,##0.00;(\"$\"#,##0.00)");
EmailCommunicationSettings gCommunicationSettings;

QString gEmailSMTPServers;
QString gEmailSMTPReplyEmail;
bool gEmailESMTPAuthentication = false;
QString gEmailESMTPUserName;
QString gEmailESMTPPassword;
int gEmailSMTPPort = 25;
qint16 gEmailSSLType = 0;
bool gEmailUseSSL = false;
QString gEmailMAPIProfile;
QString gEmailMAPIReplyEmail;
QString gRegistryReplyEmail;
int gFaxEmailMethod = 0;
QString gFaxSMTPServers;
QString gFaxReplyEmail;
bool gFaxESMTPAuthentication = false;
QString gFaxESMTPUserName;
QString gFaxESMTPPassword;
int gFaxSMTPPort = 25;
qint16 gFaxSSLType = 0;
bool gFaxUseSSL = false;
QString gFaxMAPIProfile;
int gSMSEmailMethod = 0;
QString gSMSSMTPServers;
QString gSMSReplyEmail;
bool gSMSESMTPAuthentication = false;
QString gSMSESMTPUserName;
QString gSMSESMTPPassword;
int gSMSSMTPPort = 25;
qint16 gSMSSSLType = 0;
QString gRSHTTPServer;
QString gRSFTPServer;
QString gRSUserName;
QString gRSRoot;
bool gSMSUseSSL = false;
QString gSMSMAPIProfile;
QString gSMSUserName;
QString gSMSPassword;
QString gSMSNetworkID;
QString gSMSSenderID;
bool gSMSAuto1Prefix = false;
QString gVavarazoRozezuvPrinter;
int gProxyType = 0;
QString gProxyAddress;
int gProxyPort = 0;

void LoadCommunicationSettings(clsMDRRegistrySettings &s) {
  gProxyType = s.ProxyType();
  gProxyAddress = s.ProxyAddress();
  gProxyPort = s.ProxyPort();
  const clsMicrosoftInternetExplorer &browser = clsMicrosoftInternetExplorer::instance();
  // The browser's proxy is a fallback for an empty stored address. It then replaces the stored
  // port as well, so address and port come from the same source, while gProxyType keeps the stored
  // value.
  if (gProxyAddress.isEmpty() && browser.AreProxySettingsEnabled()) {
    gProxyAddress = browser.ProxyAddress();
    gProxyPort = browser.ProxyPort();
  }

  // The e-mail block has to stay ahead of fax and SMS, whose else branches copy these globals;
  // moved below them, they would copy the values of the previous load.
  gEmailMethod = s.EmailMethod();
  gEmailSMTPServers = s.EmailSMTPServers();
  gEmailSMTPReplyEmail = s.EmailSMTPReplyEmail();
  gEmailESMTPAuthentication = s.EmailESMTPAuthentication();
  gEmailESMTPUserName = s.EmailESMTPUserName();
  gEmailESMTPPassword = s.EmailESMTPPassword();
  gEmailSMTPPort = s.EmailSMTPPort();
  gEmailSSLType = static_cast<qint16>(s.EmailSSLType());
  // Derived from the type rather than stored: type 0 gives false, types 1 and 2 give true.
  gEmailUseSSL = gEmailSSLType >= 1;
  gEmailMAPIProfile = s.EmailMAPIProfile();
  gEmailMAPIReplyEmail = s.EmailMAPIReplyEmail();
  gRegistryReplyEmail = s.RegistryReplyEmail();

  gFaxEmailMethod = s.FaxEmailMethod();
  if (gFaxEmailMethod != 0) {
    gFaxSMTPServers = s.FaxSMTPServers();
    gFaxReplyEmail = s.FaxReplyEmail();
    gFaxESMTPAuthentication = s.FaxESMTPAuthentication();
    gFaxESMTPUserName = s.FaxESMTPUserName();
    gFaxESMTPPassword = s.FaxESMTPPassword();
    gFaxSMTPPort = s.FaxSMTPPort();
    gFaxSSLType = static_cast<qint16>(s.FaxSSLType());
    gFaxUseSSL = gFaxSSLType >= 1;
    gFaxMAPIProfile = s.FaxMAPIProfile();
  } else {
    // These are copies made at load time. A later change to an e-mail member does not reach fax
    // until the settings are loaded again.
    gFaxSMTPServers = gEmailSMTPServers;
    gFaxReplyEmail = gEmailSMTPReplyEmail;
    gFaxESMTPAuthentication = gEmailESMTPAuthentication;
    gFaxESMTPUserName = gEmailESMTPUserName;
    gFaxESMTPPassword = gEmailESMTPPassword;
    gFaxSMTPPort = gEmailSMTPPort;
    gFaxSSLType = gEmailSSLType;
    gFaxUseSSL = gEmailUseSSL;
    gFaxMAPIProfile = gEmailMAPIProfile;
  }
  // Read in both cases, because the fax channel's method is a separate setting from
  // gFaxEmailMethod, which only picks the source of the mail values.
  gFaxMethod = s.FaxMethod();

  gSMSEmailMethod = s.SMSEmailMethod();
  if (gSMSEmailMethod != 0) {
    gSMSSMTPServers = s.SMSSMTPServers();
    gSMSReplyEmail = s.SMSReplyEmail();
    gSMSESMTPAuthentication = s.SMSESMTPAuthentication();
    gSMSESMTPUserName = s.SMSESMTPUserName();
    gSMSESMTPPassword = s.SMSESMTPPassword();
    gSMSSMTPPort = s.SMSSMTPPort();
    gSMSSSLType = static_cast<qint16>(s.SMSSSLType());
    gSMSUseSSL = gSMSSSLType >= 1;
    gSMSMAPIProfile = s.SMSMAPIProfile();
  } else {
    gSMSSMTPServers = gEmailSMTPServers;
    gSMSReplyEmail = gEmailSMTPReplyEmail;
    gSMSESMTPAuthentication = gEmailESMTPAuthentication;
    gSMSESMTPUserName = gEmailESMTPUserName;
    gSMSESMTPPassword = gEmailESMTPPassword;
    gSMSSMTPPort = gEmailSMTPPort;
    gSMSSSLType = gEmailSSLType;
    gSMSUseSSL = gEmailUseSSL;
    gSMSMAPIProfile = gEmailMAPIProfile;
  }
  gSMSMethod = s.SMSMethod();
  gSMSUserName = s.SMSUserName();
  gSMSPassword = s.SMSPassword();
  gSMSNetworkID = s.SMSNetworkID();
  gSMSSenderID = s.SMSSenderID();
  gSMSAuto1Prefix = s.SMSAuto1Prefix();

  gVavarazoRozezuvPrinter = s.VavarazoRozezuvPrinter();
  // The e-mail part as the program's own messages read it, from the members
  // just loaded (the settings are read, and their passwords decrypted, once).
  RefreshEmailCommunicationSettings();
}

// Copies the globals as they stand and reads no settings, so code that changes an e-mail member
// must call this before the struct shows the change. The MAPI reply address and the registry reply
// address are not carried over.
void RefreshEmailCommunicationSettings() {
  EmailCommunicationSettings c;
  c.EmailMethod = gEmailMethod;
  c.EmailSMTPServers = gEmailSMTPServers;
  c.EmailSMTPPort = gEmailSMTPPort;
  c.EmailSSLType = gEmailSSLType;
  c.EmailESMTPAuthentication = gEmailESMTPAuthentication;
  c.EmailESMTPUserName = gEmailESMTPUserName;
  c.EmailESMTPPassword = gEmailESMTPPassword;
  c.EmailSMTPReplyEmail = gEmailSMTPReplyEmail;
  c.EmailMAPIProfile = gEmailMAPIProfile;
  gCommunicationSettings = c;
}
QString gProgramFolder;

namespace mdrapp {

double localNow() {
  return jet::nowDayNumber();
}

double serverNow() {
  return mod35General::GetServerNow();
}

// Floor rounds down for negative values too, where the cast alone would round towards zero.
// Example: 45300.5 * 1440 is 65232720, noon of that day. The allowance is a millionth of a minute,
// so a time less than 60 microseconds before a minute already counts as that minute.
qint64 minuteNumber(double dateTime) {
  // Whole minutes as integers: a small allowance absorbs the binary error of
  // a date value that stands exactly on a minute.
  return static_cast<qint64>(std::floor(dateTime * 1440.0 + 1e-6));
}

// Going through the whole minute number gives all times within one minute the identical double, so
// results can be compared directly. Half a minute past noon, 720.5 minutes, becomes 720 / 1440 =
// 0.5.
double truncateToMinute(double dateTime) {
  return static_cast<double>(minuteNumber(dateTime)) / 1440.0;
}

} // namespace mdrapp
