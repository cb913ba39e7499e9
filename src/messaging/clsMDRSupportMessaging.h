#pragma once
// Short text messages from the program to the maker's support: error
// reports and support messages. The maker's messaging service is not
// reachable from here, so a message goes by e-mail, through the program's
// own e-mail settings, to the support address the installation sets
// (SupportEmailAddress). The subject carries the program version and the
// shop's business name; the body may start with the program's basic
// system information.
#include "app/ReportMail.h"

#include <QString>

class clsMDRSupportMessaging {
public:
  static clsMDRSupportMessaging &instance(); // gMDRSupportMessaging

  // kind: what the message is ("error report"); kept for the caller's
  // trace, not sent. The outcome lets the caller tell the user when no
  // e-mail is set up; a failed send is only traced.
  reportmail::Outcome SendMessage(const QString &kind, const QString &subject, const QString &body,
                                  bool includeInformation);

  // What goes out, so that the text can be checked without sending.
  static QString MessageSubject(const QString &subject);
  static QString MessageBody(const QString &body, bool includeInformation);
};

clsMDRSupportMessaging &gMDRSupportMessaging();
