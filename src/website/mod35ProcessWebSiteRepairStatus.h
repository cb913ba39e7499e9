#pragma once
// The repair-status web site (process type 9): one run writes the whole set
// of repair-status web files anew into a work folder and delivers them. This
// unit is the run's frame (settings, folder test, logo, shop facts, the
// per-file step, the outcome and the clean-up after a failure), the order
// data scripts with the extended reference look-up, and the customer
// accounts script. What the data scripts publish, and how, is told in
// website/WebPublishFormat.h.

#include "website/WebPublishFormat.h"

#include <QString>
#include <QStringList>

namespace mdrapp {
class ProcessRunnerTable;
}

namespace mod35ProcessWebSiteRepairStatus {

// WebSiteDestinationTypeCode
enum WebSiteDestinationTypeCode : int {
  wsHostedService = 0,
  wsFolder = 1,
  wsFtpServer = 2,
};

// Module state: set again by every run before its first web file, read by
// the page writers and the delivery.
extern int gWebDestinationType;
extern QString gWebUpdateInterval;
// The same interval in minutes, from which the footer says it in the
// site's language.
extern int gWebUpdateMinutes;
extern QString gWebLogoFileName;
extern int gWebLogoWidth;
extern QString gWebAddressBlock;
extern QString gWebContactLabels;
extern QString gWebContactValues;

// The run values, handed to every step of one run.
struct WebSiteRun {
  QString WebWorkFolder;
  QStringList WebFileList;      // full paths, in the order written
  QStringList TemplateFileList; // the static files, in the templates folder
  int WebFileNumber = 0;
  int WebFileTotal = 0;
  QString ReplyEmailAddress;
  QString CurrentSQL;
  // Settings read at the start.
  bool TaxActive[3] = {false, false, false};
  int AdditionalDays = 90;
  QString DestinationFTPServer;
  QString RepairStatusInstructions;
  int UpdateIntervalMinutes = 60;
  bool ExtendedReferenceLookup = false;
  QString DestinationFolder; // type 1: the tested folder, ending in "/"
  QString SiteSalt;
};

// Runs the process once: true when the web files were written and delivered
// (or only written, for a destination type that delivers nothing).
bool ProcessWebSiteRepairStatus();

// --- Parts of the run, for its steps and the tests.
// "hour", "2 hours", "90 minutes", "minute", "0 hours".
QString UpdateIntervalText(int minutes);
// The logo copy's name: spaces become "_", "(", ")", "{" and "}" go.
QString LogoFileName(const QString &path);
// The drive part of a destination folder: "//host/share" of a network path,
// "/" of a local absolute path, empty otherwise.
QString DrivePart(const QString &folder);
// The web-site address as a link target: "http://" in front unless the text
// names its own scheme.
QString WebSiteLink(const QString &address);
// The file number of a reference: the character code of the last character
// of its cleaned form modulo 10; -1 when nothing is left of it.
int ReferenceFileNumber(const QString &cleanedReference);
// Deletes the file if it is there, also a read-only one; raises
// rt::RuntimeError when it stays.
void DeleteWebFile(const QString &path);
// The run's per-file step: lists, counts, logs and shows the file, deletes
// an earlier copy; returns the path.
QString BeginWebFile(WebSiteRun &run, const QString &name);

// The data steps, each writing its files through the per-file step.
void WriteOrderDataScripts(WebSiteRun &run, webpublish::KeyDeriver &keys);
void WriteAccountsScript(WebSiteRun &run, webpublish::KeyDeriver &keys);

// The selections of the data steps in the open database's dialect.
QString PublicationCondition(int additionalDays);
QString OrderDataQuery(bool extendedReferenceLookup, int additionalDays);
QString AccountsQuery();
QString AccountOrdersQuery(bool billing, int additionalDays);

// Puts the run into the queue runner's table under process type 9.
void RegisterProcessRunner(mdrapp::ProcessRunnerTable &table);

} // namespace mod35ProcessWebSiteRepairStatus
