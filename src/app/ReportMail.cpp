/*
 * Sends a short plain-text message over the channel that gCommunicationSettings selects and hands
 * back the result as an Outcome. Send asks IsSetUp first, then either drives the MAPI session and
 * message objects obtained from the process host or builds an SMTP client for this one call.
 * Standard exceptions on either path end as Failed with their text in detail.
 */
#include "app/ReportMail.h"

#include "app/AppGlobals.h"
#include "app/ProcessHost.h"
#include "app/mod35Scheduler.h"
#include "platform/mail/MapiControls.h"
#include "platform/mail/SmtpMail.h"

namespace reportmail {

namespace {
// Methods 2 to 4 share the SMTP path; a method that is neither these nor 1 counts as not set up.
bool usesSmtp(int method) {
  return method >= 2 && method <= 4;
}
} // namespace

// MAPI needs no server entry, so method 1 is enough by itself. For SMTP a server text of blanks
// only counts as missing.
bool IsSetUp() {
  const EmailCommunicationSettings &c = gCommunicationSettings;
  if (c.EmailMethod == 1) {
    return true;
  }
  return usesSmtp(c.EmailMethod) && !c.EmailSMTPServers.trimmed().isEmpty();
}

Outcome Send(const QStringList &to, const QString &subject, const QString &body, QString *detail) {
  const EmailCommunicationSettings &c = gCommunicationSettings;
  if (!IsSetUp() || to.isEmpty()) {
    return Outcome::NotSetUp;
  }
  try {
    if (c.EmailMethod == 1) {
      mdr::mail::MAPISession &session = processHost().mapiSession();
      mdr::mail::MAPIMessages &msg = processHost().mapiMessage();
      // Session ID 0 means not signed on yet. The sign-on is left in place after the send, so a
      // later message can reuse it.
      if (session.SessionID() == 0) {
        session.UserName = c.EmailMAPIProfile;
        session.SignOn();
      }
      msg.SessionID = session.SessionID();
      msg.Compose();
      for (int i = 0; i < to.size(); ++i) {
        // The index selects the recipient that the next two calls fill, so it has to be set first.
        msg.setRecipIndex(i);
        msg.setRecipDisplayName(to.at(i));
        msg.setRecipType(1);
      }
      msg.MsgSubject = subject;
      msg.MsgNoteText = body;
      msg.Send(false);
      return Outcome::Sent;
    }
    mdr::mail::SmtpMail smtp;
    // Declared beside smtp and not inside the SSL branch, because setSSL takes its address and it
    // must still exist when send runs.
    mdr::mail::SslObject ssl;
    // The main window shows the send's progress while a caption is set.
    QObject::connect(&smtp, &mdr::mail::SmtpMail::progress, [](qint64 done, qint64 all) {
      if (!gProgressCaption.isEmpty())
        mod35Scheduler::ShowProcessProgress(done, all, true);
    });
    smtp.setCharset(QStringLiteral("ISO-8859-1"));
    smtp.setMailServer(c.EmailSMTPServers);
    smtp.setPort(c.EmailSMTPPort);
    if (c.EmailSSLType >= 1) {
      if (c.EmailSSLType == 2)
        smtp.setTLS(1);
      smtp.setSSL(&ssl);
    }
    if (c.EmailESMTPAuthentication) {
      smtp.setAuthMode(1);
      smtp.setUserName(c.EmailESMTPUserName);
      smtp.setPassword(c.EmailESMTPPassword);
    }
    smtp.setFromName(gCompanyName);
    smtp.setFromAddr(c.EmailSMTPReplyEmail);
    smtp.setReplyTo(c.EmailSMTPReplyEmail);
    for (const QString &a : to)
      smtp.addRecipient(QString(), a, mdr::mail::SmtpMail::To);
    smtp.setSubject(subject);
    smtp.setBodyText(body);
    const int result = smtp.send();
    if (result != mdr::mail::SmtpMail::Ok) {
      if (detail)
        *detail = QStringLiteral("SMTP result %1: %2").arg(result).arg(smtp.errorDesc());
      return Outcome::Failed;
    }
    return Outcome::Sent;
  } catch (const std::exception &e) {
    if (detail)
      *detail = QString::fromUtf8(e.what());
    return Outcome::Failed;
  } catch (...) {
    return Outcome::Failed;
  }
}

} // namespace reportmail
