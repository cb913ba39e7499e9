#pragma once
// The program core's shared state: the running process as the queue runner
// sets it, the run-wide progress state, the message channels, and the e-mail
// part of the communication settings loaded at start. The shop database's
// state (connections, server database, shop facts) is in
// database/ShopGlobals.h; the service flag in environment/DesktopHooks.h.
#include "database/Ado.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "environment/DesktopHooks.h"

#include <QString>

class clsMDRRegistrySettings;

// The running process: its IUQID and IUQLogLevel, 0 while none runs.
extern int gCurrentProcessID;
extern int gCurrentProcessLogLevel;
// When not 0, lines meant for the running process are filed under this IUQID.
extern int gLogProcessIDOverride;
// Set by an export that wants to run again at once.
extern bool gExportRunAgain;
// A scheduled report run leaves it set while more trigger e-mails wait.
extern bool gReportRunAgain;
// The channel settings of the message queues; 0: the channel is not set up.
extern int gEmailMethod;
extern int gSMSMethod;
extern int gFaxMethod;
// The hosted repair-status service, as fetched at start (or the
// installation's defaults): its web host, used in the links of messages and
// pages; its file-transfer host; the shop's account name there; the prefix
// of the account folders on that host (may be empty).
extern QString gRSHTTPServer;
extern QString gRSFTPServer;
extern QString gRSUserName;
extern QString gRSRoot;
// A desktop copy beside an installed service: it shows the queue and runs
// nothing.
extern bool gServiceInstalled;

// Run-wide progress state, reset by the queue runner before each run.
extern QString gProgressCaption;
extern bool gProgressStarted;
extern qint64 gFTPBytesDone;
extern qint64 gFTPBytesTotal;

// The money amounts of the regional currency, set at start: its decimal
// places (2, or 0 for a currency without them), the plain number format of
// an amount ("0.00" or "0") and the largest amount money fields accept (its
// negative the smallest).
extern int gCurrencyDecimals;
extern QString gAmountDecimalFormat;
extern double gMaximumAmount;
// The display format of an amount: the regional currency symbol in double
// quotes before "#,##0.00" ("#,##0" without decimals), a negative amount in
// parentheses.
extern QString gNegativeCurrencyFormat;

// The shop's business name (sender name of the program's own e-mails).
extern QString gCompanyName;

// The e-mail settings the program's own messages use; filled by
// LoadCommunicationSettings.
struct EmailCommunicationSettings {
  int EmailMethod = 0; // EmailMethodCode: 1 MAPI, 2 SMTP, 3 Gmail, 4 Hotmail (all SMTP)
  QString EmailSMTPServers;
  int EmailSMTPPort = 25;
  int EmailSSLType = 0; // 1 SSL, 2 TLS
  bool EmailESMTPAuthentication = false;
  QString EmailESMTPUserName;
  QString EmailESMTPPassword;
  QString EmailSMTPReplyEmail;
  QString EmailMAPIProfile;
};
extern EmailCommunicationSettings gCommunicationSettings;

// The whole communication settings (CommunicationSettings), loaded at start
// by the main window and rewritten by the communication setup when it saves.
// Each member is the settings property of the same name behind "g"; the
// fax and SMS mail members copy the e-mail ones while their own method is 0.
// gEmailMethod, gFaxMethod and gSMSMethod are above. Passwords live only in
// memory.
extern QString gEmailSMTPServers;
extern QString gEmailSMTPReplyEmail;
extern bool gEmailESMTPAuthentication;
extern QString gEmailESMTPUserName;
extern QString gEmailESMTPPassword;
extern int gEmailSMTPPort;
extern qint16 gEmailSSLType;
extern bool gEmailUseSSL;
extern QString gEmailMAPIProfile;
extern QString gEmailMAPIReplyEmail;
extern QString gRegistryReplyEmail;
extern int gFaxEmailMethod;
extern QString gFaxSMTPServers;
extern QString gFaxReplyEmail;
extern bool gFaxESMTPAuthentication;
extern QString gFaxESMTPUserName;
extern QString gFaxESMTPPassword;
extern int gFaxSMTPPort;
extern qint16 gFaxSSLType;
extern bool gFaxUseSSL;
extern QString gFaxMAPIProfile;
extern int gSMSEmailMethod;
extern QString gSMSSMTPServers;
extern QString gSMSReplyEmail;
extern bool gSMSESMTPAuthentication;
extern QString gSMSESMTPUserName;
extern QString gSMSESMTPPassword;
extern int gSMSSMTPPort;
extern qint16 gSMSSSLType;
extern bool gSMSUseSSL;
extern QString gSMSMAPIProfile;
extern QString gSMSUserName;
extern QString gSMSPassword;
extern QString gSMSNetworkID;
extern QString gSMSSenderID;
extern bool gSMSAuto1Prefix;
extern QString gVavarazoRozezuvPrinter;
extern int gProxyType; // ProxyTypeCode: 1 SOCKS 4, 2 SOCKS 5
extern QString gProxyAddress;
extern int gProxyPort;

// Fills every member above (and gCommunicationSettings) from the settings:
// the proxy (the environment's proxy when none is set), e-mail, fax, SMS and
// the printer, in that order.
void LoadCommunicationSettings(clsMDRRegistrySettings &settings);
// gCommunicationSettings from the e-mail members above (after they changed).
void RefreshEmailCommunicationSettings();

// Set by start-up: the program folder (ending with a separator).
extern QString gProgramFolder;

namespace mdrapp {

// The server's clock as a date value; the local clock while a database is
// being switched, while none is open or when the server cannot answer.
double serverNow();
// The date value with its seconds dropped.
double truncateToMinute(double dateTime);
// The whole minute number of a date value (minutes since the date origin).
qint64 minuteNumber(double dateTime);
double localNow();

} // namespace mdrapp
