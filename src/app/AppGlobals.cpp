#include "app/AppGlobals.h"

#include "environment/clsMDRRegistrySettings.h"
#include "shopenv/ShopConnections.h"

#include "platform/jet/JetDate.h"

#include <cmath>

int gCurrentProcessID = 0;
int gCurrentProcessLogLevel = 0;
int gLogProcessIDOverride = 0;
bool gExportRunAgain = false;
int gEmailMethod = 0;
int gSMSMethod = 0;
int gFaxMethod = 0;
bool gServiceInstalled = false;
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

namespace mdrapp {

double localNow() { return jet::nowDayNumber(); }

double serverNow() { return mod35General::GetServerNow(); }

qint64 minuteNumber(double dateTime) {
  // Whole minutes as integers: a small allowance absorbs the binary error of
  // a date value that stands exactly on a minute.
  return static_cast<qint64>(std::floor(dateTime * 1440.0 + 1e-6));
}

double truncateToMinute(double dateTime) { return static_cast<double>(minuteNumber(dateTime)) / 1440.0; }

} // namespace mdrapp
