/*
 * Builds a support message and mails it to the configured support address. SendMessage runs
 * subject and body through MessageSubject and MessageBody, hands both to reportmail::Send and logs
 * only an outcome of Failed.
 */
#include "messaging/clsMDRSupportMessaging.h"

#include "app/AppGlobals.h"
#include "environment/MakerAddresses.h"
#include "environment/clsLog.h"
#include "environment/clsMDRAbout.h"
#include "environment/clsMDRProgramVersion.h"

clsMDRSupportMessaging &clsMDRSupportMessaging::instance() {
  static clsMDRSupportMessaging m;
  return m;
}

clsMDRSupportMessaging &gMDRSupportMessaging() {
  return clsMDRSupportMessaging::instance();
}

QString clsMDRSupportMessaging::MessageSubject(const QString &subject) {
  const QString separator = QStringLiteral(" | ");
  return subject + separator + gMDRProgramVersion().EXEVersionNumber() + separator + gCompanyName;
}

QString clsMDRSupportMessaging::MessageBody(const QString &body, bool includeInformation) {
  QString text = body;
  if (includeInformation) {
    text = clsMDRAbout::instance().BasicInformationRichText() + QStringLiteral("\r\n\r\n") + text;
  }
  // Stripping comes after the system information is put in front, because that part is rich text
  // too and its tags must go as well.
  text = clsMDRAbout::StripTextTags(text);
  text.replace(QLatin1Char('\t'), QLatin1Char(' '));
  return text;
}

reportmail::Outcome clsMDRSupportMessaging::SendMessage(const QString &kind, const QString &subject,
                                                        const QString &body,
                                                        bool includeInformation) {
  const QString to = makeraddresses::SupportEmail();
  QString detail;
  // Without a support address the recipient list is empty, not a list holding one empty string;
  // Send then decides the outcome, which goes back to the caller unchanged.
  const reportmail::Outcome outcome =
      reportmail::Send(to.isEmpty() ? QStringList() : QStringList{to}, MessageSubject(subject),
                       MessageBody(body, includeInformation), &detail);
  if (outcome == reportmail::Outcome::Failed) {
    gMDRLogs().WriteTextDuringProgramStartup(QStringLiteral("The ") + kind +
                                             QStringLiteral(" could not be sent: ") + detail);
  }
  return outcome;
}
