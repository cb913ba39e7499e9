/*
 * Builds the system-information report and shows the start-up notices and installed documents. The
 * report is put together as tagged text in three sections, time, program and user, from the clock
 * and the desktop hooks; the plain version is that same text with its tags stripped. The beta
 * notice asks a question and may end the program, while the read-me and licence commands both go
 * through ViewInstalledDocument.
 */
#include "environment/clsMDRAbout.h"

#include "core/Clock.h"
#include "core/Variant.h"
#include "core/clsRichText.h"
#include "environment/DesktopHooks.h"
#include "environment/MakerAddresses.h"
#include "environment/clsShell.h"
#include "environment/modMsgBox.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {
const QString CRLF = QStringLiteral("\r\n");

QString executableName() {
  QString base = QCoreApplication::instance()
                     ? QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()
                     : QString();
  // Programs here carry no extension.
  return base.isEmpty() ? QStringLiteral("MDRINet") : base;
}

// The tab parts label from value, so neither should contain a tab of its own.
QString line(const QString &label, const QString &value) {
  return label + QLatin1Char('\t') + value;
}
} // namespace

clsMDRAbout &clsMDRAbout::instance() {
  static clsMDRAbout a;
  return a;
}

QString clsMDRAbout::StripTextTags(const QString &text) {
  return gRichText().StripTextTags(text);
}

QString clsMDRAbout::FormatWarning(const QString &text) {
  if (text.isEmpty()) {
    return QString();
  }
  QString t = text.startsWith(QLatin1String("; ")) ? text.mid(2) : text;
  return QStringLiteral("   <red>(") + t + QStringLiteral(")</red>");
}

QString clsMDRAbout::BasicInformationRichText() {
  auto &h = desktop::hooks();
  // Read once for both the date and the time, so that a report made at midnight cannot pair the
  // old date with the new time.
  const QDateTime now = rt::clock().now();
  const rt::Variant stamp = rt::Variant::fromDate(rt::FromQDateTime(now));
  QStringList lines;
  lines << QStringLiteral("<b>TIME STAMP</b>");
  lines << line(QStringLiteral("Local date:"),
                rt::Format(stamp, QStringLiteral("dddd, mmmm d, yyyy")));
  // Minutes are written Nn because m stands for the month in these patterns, as in the date line
  // above.
  const QString time = rt::Format(stamp, QStringLiteral("h:Nn:Ss am/pm"));
  lines << line(QStringLiteral("Local time:"), time + QLatin1Char(' ') + h.localTimeZoneName());
  QString text = lines.join(CRLF);

  // The list is emptied and used again for each section. Sections are joined with two line ends,
  // which leaves one blank line between them.
  lines.clear();
  lines << QStringLiteral("<b>PROGRAM</b>");
  lines << line(QStringLiteral("Executable:"), executableName());
  lines << line(QStringLiteral("Program version:"), h.versionDescription());
  const QString installer = h.programInstallerVersion();
  lines << line(QStringLiteral("Installer version:"),
                installer.isEmpty() ? QStringLiteral("Unknown") : installer);
  // An invalid date means that the installation time is not known. It is tested before the
  // conversion so that the report says so in words.
  const QDateTime installed = h.programInstallationDateTime();
  lines << line(QStringLiteral("Installation date:"),
                installed.isValid() ? rt::CStr(rt::Variant::fromDate(rt::FromQDateTime(installed)))
                                    : QStringLiteral("Unknown"));
  // Data Execution Prevention is a Windows switch per program; Linux has no
  // such switch (the kernel enforces non-executable memory for every
  // program), so the report has no line for it.
  text += CRLF + CRLF + lines.join(CRLF);

  lines.clear();
  lines << QStringLiteral("<b>USER</b>");
  lines << QStringLiteral("Not logged in");
  const QString smtp = h.emailSMTPReplyEmail(), mapi = h.emailMAPIReplyEmail();
  if (!smtp.isEmpty() || !mapi.isEmpty()) {
    QString email = smtp;
    // The second address is added only if the first text does not already contain it. With "a; b"
    // and "b" the line shows "a; b"; with "a; b" and "c" it shows "a; b; c". If the first is
    // empty, the second stands alone without a separator.
    if (!mapi.isEmpty() && !smtp.contains(mapi)) {
      email += (email.isEmpty() ? QString() : QStringLiteral("; ")) + mapi;
    }
    lines << line(QStringLiteral("Email:"), email);
  }
  text += CRLF + CRLF + lines.join(CRLF);
  return text;
}

QString clsMDRAbout::BasicInformationPlainText() {
  // Derived from the tagged text, so a line added there appears in both forms.
  return StripTextTags(BasicInformationRichText());
}

namespace clsMDRProgramVersionNotices {

QString BetaDisclaimerText() {
  // The text ends in a question that the caller's Yes and No buttons answer; keep the two in step
  // when changing either.
  return QStringLiteral("This is a beta release of Mendora - ") + QStringLiteral("MDR") +
         QLatin1Char(' ') + desktop::hooks().versionDescription() + QStringLiteral(". ") +
         QStringLiteral("While modules have been tested to a reasonable degree, by continuing you "
                        "accept that there may yet be some unresolved issues. ") +
         QStringLiteral("Please report any problems or issues immediately to ") +
         makeraddresses::SupportEmail() + QStringLiteral(".") + CRLF +
         QStringLiteral("Would you like to accept the above conditions and continue?");
}

void RequestUserToAcceptBetaVersionDisclaimer() {
  auto &h = desktop::hooks();
  if (!h.isBetaVersion()) {
    return;
  }
  // The splash window is closed before the question opens so that it cannot cover it. A release
  // build has already returned and leaves the splash window alone.
  h.closeSplashWindow();
  if (modMsgBox::MsgBox(BetaDisclaimerText(), modMsgBox::vbYesNo | modMsgBox::vbQuestion) !=
      modMsgBox::IDYES) {
    h.endProgram();
  }
}

// The installed documents are HTML files, which every Linux desktop opens
// with its registered program.
void ViewInstalledDocument(const QString &name) {
  // The name comes without its extension and is put straight after the folder, so the hook's
  // folder text has to end in a slash. "ReadMe" becomes ReadMe.html in that folder.
  clsShell::instance().OpenDocumentInVisibleShell(
      desktop::hooks().installedDocuments() + name + QStringLiteral(".html"), QString(), QString());
}

void ViewReadMePDF() {
  ViewInstalledDocument(QStringLiteral("ReadMe"));
}

} // namespace clsMDRProgramVersionNotices

clsMDRLicenseAgreement &clsMDRLicenseAgreement::instance() {
  static clsMDRLicenseAgreement l;
  return l;
}

void clsMDRLicenseAgreement::ViewLicenseAgreementPDF() {
  // Opens LicenseAgreement.html; in spite of the method's name no PDF is involved.
  clsMDRProgramVersionNotices::ViewInstalledDocument(QStringLiteral("LicenseAgreement"));
}
