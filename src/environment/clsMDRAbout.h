#pragma once
// The system-information text of the About command, the error reports and the
// support messages; and the start-up notices (beta disclaimer, read-me and
// licence documents).

#include <QString>

class clsMDRAbout {
public:
  static clsMDRAbout &instance(); // gMDRAbout

  // Tagged with <b></b> and <red></red>; built anew at each call.
  QString BasicInformationRichText();
  QString BasicInformationPlainText();

  // The tags of the tagged text removed.
  static QString StripTextTags(const QString &text);

private:
  static QString FormatWarning(const QString &text);
};

namespace clsMDRProgramVersionNotices {
// At start-up of a beta build: the disclaimer; any answer but Yes ends the
// program. A release build shows nothing.
void RequestUserToAcceptBetaVersionDisclaimer();
QString BetaDisclaimerText();
// Documents/<name>.html of the installation, opened by the desktop.
void ViewInstalledDocument(const QString &name);
void ViewReadMePDF();
} // namespace clsMDRProgramVersionNotices

class clsMDRLicenseAgreement {
public:
  static clsMDRLicenseAgreement &instance(); // gMDRLicenseAgreement
  void ViewLicenseAgreementPDF();
};
