#pragma once
// What the repair-status web site's setup dialog edits, free of windows:
// the settings as the pages show them, read from the process's options with
// their defaults (the product's own settings for a site never saved), the
// checks of a save, the ordered writes, the look-up addresses of each
// destination, the logo's preview box and size line, and the values the
// connection tests use. frmSetupRepairStatusWebSite only shows it.
#include "setupkit/ConnectionTests.h"
#include "setupkit/OptionAccess.h"

#include <QList>
#include <QRect>
#include <QString>
#include <optional>

namespace websitesetup {

// Pages of tabSchedule.
enum Page {
  pgStatus = 0,
  pgTrigger = 1,
  pgDestination = 2,
  pgOptions = 3,
  pgLogo = 4,
  pgError = 5
};

struct WebSiteSettings {
  bool enabled = true;
  int everyXMinutes = 60;  // 1 to 999
  int startTime = 0;       // minutes of the day
  int endTime = 1439;      // 23:59
  int destinationType = 0; // WebSiteDestinationTypeCode: 0 hosted, 1 folder, 2 FTP
  QString diskFolder;
  QString ftpServer, ftpUserID;
  // The password box: its text, and the stored (still scrambled) value it
  // stands for while the text is the placeholder.
  QString ftpPasswordText, ftpPasswordTag;
  QString ftpFolder;
  int additionalDays = 90; // 0 to 365
  QString message;
  QString logoPath;
  int errorAction = 0; // ErrorActionCode: 0 retry, 1 pause
  int errorRetryMinutes = 5;
  QString errorEmailTo;

  // Test FTP can run: server, user ID and password hold more than blanks.
  bool ftpTestEnabled() const;
  // The plain password the test logs in with.
  QString ftpPasswordForTest() const;
  // The value a save stores: the stored one behind the placeholder, else
  // the typed text trimmed and scrambled.
  QString ftpPasswordForSave() const;
};

// The instructions the product itself offers: the English text, and below
// it its translation when the program's language is another one.
QString OriginalMessage(const QString &languageCode);
// The product's own instructions (its eight "QuorvaleMessage" settings
// joined), or the original message when they are all empty.
QString ProductInstructions(const QString &languageCode);

// Reads every option of the pages with its default; values outside their
// boxes are brought inside them. enabled follows the status at opening.
WebSiteSettings Load(const setupkit::OptionAccess &store, int statusAtOpening,
                     const QString &languageCode);

struct CheckFailure {
  int page;
  QString control;
  QString message;
};

// The checks of a save, only while the process is enabled, in their order;
// the checked texts are trimmed in s as they are left in their boxes.
std::optional<CheckFailure> Check(WebSiteSettings &s);

// The writes of a save in their order. Only the chosen destination's keys
// are written: the others keep what they hold.
QList<setupkit::OptionWrite> Writes(const WebSiteSettings &s);

// The two look-up addresses of destination tab n for the fields as typed.
struct LookupAddresses {
  bool fill = false; // false: the tab's fields stay as they are
  QString single, multiple;
};
LookupAddresses LookupURLs(int n, const QString &diskFolder, const QString &ftpServer,
                           const QString &ftpFolder, const QString &hostedServer,
                           qint32 accountNumber);

// The warning for a look-up address that is plain HTTP (http://) on a host
// other than this machine (localhost, a loopback address), where browsers
// give the pages no Web Crypto; empty for any other address. The setting is
// still right: the pages then open the data with their script library.
QString PlainHttpLookupWarning(const QString &lookupAddress);

// The logo's preview: a picture of w0 x h0 twips shown in an area of W x H,
// scaled down to fit keeping its proportions (never enlarged) and centred;
// the box is relative to the area.
QRect LogoPreviewBox(int w0, int h0, int areaWidth, int areaHeight);
// "Dimensions: 1.50 inches x 0.50 inches / 3.81 cm x 1.27 cm".
QString LogoDimensionsText(int w0, int h0);
// Twips of one screen pixel: a picture's natural size on the preview.
constexpr int kTwipsPerPixel = 15;

// Test FTP with the FTP fields as typed, over the port a "host:port" server
// names as the upload does; the local test file goes to localFolder.
setupkit::FtpTestInput FtpTestInput(const WebSiteSettings &s, const QString &localFolder);

// Connects to the hosted service's SFTP server with the shop's account as
// the upload does (the server's host key checked against the known-hosts
// file before the password is sent), then disconnects. Sends nothing.
setupkit::TestOutcome RunHostedServiceTest();

} // namespace websitesetup
