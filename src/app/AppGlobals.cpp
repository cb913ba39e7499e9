#include "app/AppGlobals.h"

#include "environment/clsMDRRegistrySettings.h"

ado::Connection gShopConnection;
ado::Connection gShopReadConnection;
int gCurrentProcessID = 0;
int gCurrentProcessLogLevel = 0;
int gLogProcessIDOverride = 0;
QString gProgressCaption;
bool gProgressStarted = false;
qint64 gFTPBytesDone = 0;
qint64 gFTPBytesTotal = 0;
QString gCompanyName;
EmailCommunicationSettings gCommunicationSettings;

void LoadEmailCommunicationSettings(clsMDRRegistrySettings &s) {
  EmailCommunicationSettings c;
  c.EmailMethod = s.EmailMethod();
  c.EmailSMTPServers = s.EmailSMTPServers();
  c.EmailSMTPPort = s.EmailSMTPPort();
  c.EmailSSLType = s.EmailSSLType();
  c.EmailESMTPAuthentication = s.EmailESMTPAuthentication();
  c.EmailESMTPUserName = s.EmailESMTPUserName();
  c.EmailESMTPPassword = s.EmailESMTPPassword();
  c.EmailSMTPReplyEmail = s.EmailSMTPReplyEmail();
  c.EmailMAPIProfile = s.EmailMAPIProfile();
  gCommunicationSettings = c;
}
QString gProgramFolder;
QString gJetDatabasePassword;
