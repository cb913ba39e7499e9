#pragma once
// The program core's shared state: the shop connections the opener sets, the
// running process as the queue runner sets it, the run-wide progress state,
// and the e-mail part of the communication settings loaded at start.
#include "database/Ado.h"
#include <QString>

class clsMDRRegistrySettings;

// The shop database: writes go through gShopConnection, reads may use
// gShopReadConnection (the same connection when the opener makes no second one).
extern ado::Connection gShopConnection;
extern ado::Connection gShopReadConnection;

// The running process: its IUQID and IUQLogLevel, 0 while none runs.
extern int gCurrentProcessID;
extern int gCurrentProcessLogLevel;
// When not 0, lines meant for the running process are filed under this IUQID.
extern int gLogProcessIDOverride;

// Run-wide progress state, reset by the queue runner before each run.
extern QString gProgressCaption;
extern bool gProgressStarted;
extern qint64 gFTPBytesDone;
extern qint64 gFTPBytesTotal;

// The shop's business name (sender name of the program's own e-mails).
extern QString gCompanyName;

// The e-mail settings the program's own messages use.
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

// Fills gCommunicationSettings from the program's configuration.
void LoadEmailCommunicationSettings(clsMDRRegistrySettings &settings);

// Set by start-up: the program folder (ending with a separator) and the Jet
// database password of the product's own Access files.
extern QString gProgramFolder;
extern QString gJetDatabasePassword;
