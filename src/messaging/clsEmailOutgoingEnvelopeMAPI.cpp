/*
 * Sends a message through the process host's shared MAPI session and message controls, and reads
 * profile names from the registry. SendEmailMessage checks the preconditions in order, settles the
 * profile and then calls send(), which signs on, fills the message control and submits it.
 * Failures inside send() mostly arrive as exceptions, which SendEmailMessage turns into log lines
 * and the error flag. The session stays signed on between sends and is signed off by the
 * destructor.
 */
#include "messaging/clsEmailOutgoingEnvelopeMAPI.h"

#include "app/ProcessHost.h"
#include "core/clsMath.h"
#include "core/clsStrings.h"
#include "environment/MakerAddresses.h"
#include "platform/mail/MapiControls.h"
#include "platform/registry/clsRegistry.h"

namespace {

using mdr::mail::MapiError;

// A function-local static exists from its first use, so a provider can be set even during static
// initialization. The reference lets the setter assign to it.
std::function<clsEmailOutgoingEnvelopeMAPI::MailClientFacts()> &factsProvider() {
  static std::function<clsEmailOutgoingEnvelopeMAPI::MailClientFacts()> provider;
  return provider;
}

const QString kCrLf = QStringLiteral("\r\n");

// The security prompt's helper has nothing to answer here; the calls stay
// where the prompt could come up.
void resumeClickYes() {
  mdr::mail::clickyes::sendSuspendResume(true);
}
void suspendClickYes() {
  mdr::mail::clickyes::sendSuspendResume(false);
}

// Used for log lines only; the type given to the control is computed separately in send().
QString kindWord(int type) {
  switch (type) {
  case rtCC:
    return QStringLiteral("CC");
  case rtBCC:
    return QStringLiteral("BCC");
  default:
    return QStringLiteral("To");
  }
}

} // namespace

void clsEmailOutgoingEnvelopeMAPI::setMailClientFactsProvider(
    std::function<MailClientFacts()> provider) {
  factsProvider() = std::move(provider);
}

clsEmailOutgoingEnvelopeMAPI::MailClientFacts clsEmailOutgoingEnvelopeMAPI::mailClientFacts() {
  // Calling an empty std::function would throw. Setting an empty provider therefore brings back
  // the default facts, whose version 0 keeps the branches for version 15 and later switched off.
  if (factsProvider()) {
    return factsProvider()();
  }
  MailClientFacts facts;
  facts.installed = mdr::mail::MAPISession::isAvailable();
  return facts;
}

clsEmailOutgoingEnvelopeMAPI::clsEmailOutgoingEnvelopeMAPI() {
  setEmailMethod(0);
  willDefault_ = false;
}

clsEmailOutgoingEnvelopeMAPI::~clsEmailOutgoingEnvelopeMAPI() {
  mdr::mail::MAPISession &session = processHost().mapiSession();
  // Ends the session that send() left open; a session ID of 0 means that nobody is signed on. The
  // session is shared by the whole process, so other envelopes are affected as well.
  if (session.SessionID() != 0) {
    session.SignOff();
  }
}

// There is one method only, so the argument has no effect and EmailMethod() answers 0.
void clsEmailOutgoingEnvelopeMAPI::setEmailMethod(int) {
  methodName_ = QStringLiteral("Microsoft Outlook (32-bit)");
  methodWebSite_ = makeraddresses::InstallationSetting(
      QStringLiteral("MailClientProductPageAddress"),
      QStringLiteral("https://www.microsoft.com/microsoft-365/outlook"));
}

clsEmailMessage &clsEmailOutgoingEnvelopeMAPI::EmailMessage() {
  if (!message_) {
    message_ = std::make_shared<clsEmailMessage>();
  }
  return *message_;
}

void clsEmailOutgoingEnvelopeMAPI::AddToLog(const QString &text) {
  // The line break goes before each entry except the first, so the log has no trailing break. Each
  // entry here also reaches the verbose log.
  log_ += (log_.isEmpty() ? QString() : kCrLf) + text;
  AddToVerboseLog(text);
}

void clsEmailOutgoingEnvelopeMAPI::AddToVerboseLog(const QString &text) {
  verboseLog_ += (verboseLog_.isEmpty() ? QString() : kCrLf) + text;
}

QString clsEmailOutgoingEnvelopeMAPI::MAPIProfilesRegistryKey() {
  // Worked out once per object, so facts that change later do not move the key. From version 15 on
  // the path contains the version with one decimal: the number 16 gives
  // "Software\Microsoft\Office\16.0\Outlook".
  if (profilesKey_.isEmpty()) {
    profilesKey_ = QStringLiteral(
        "Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows Messaging Subsystem");
    const MailClientFacts facts = mailClientFacts();
    if (facts.installed && facts.installedVersion >= 15) {
      const double number = gMath().ToNumber(rt::Variant(facts.installedVersionNumber));
      profilesKey_ = QStringLiteral("Software\\Microsoft\\Office\\") +
                     QString::number(number, 'f', 1) + QStringLiteral("\\Outlook");
    }
  }
  return profilesKey_;
}

QString clsEmailOutgoingEnvelopeMAPI::DefaultMAPIProfileName() {
  const QString key = MAPIProfilesRegistryKey();
  const QString profiles = key + QStringLiteral("\\Profiles");
  QString name = gRegistry().GetValue(clsRegistry::HKEY_CURRENT_USER, profiles,
                                      QStringLiteral("DefaultProfile"));
  const MailClientFacts facts = mailClientFacts();
  // From version 15 on the DefaultProfile value sits in the Outlook key itself, not under
  // Profiles, so this read replaces the first one even when it finds nothing.
  if (facts.installed && facts.installedVersion >= 15) {
    name =
        gRegistry().GetValue(clsRegistry::HKEY_CURRENT_USER, key, QStringLiteral("DefaultProfile"));
  }
  // Without a recorded default the first profile subkey is taken. The result is empty only when
  // there is no profile either.
  if (name.isEmpty()) {
    name = gRegistry().GetNextSubkey(clsRegistry::HKEY_CURRENT_USER, profiles, 0);
  }
  return name;
}

QString clsEmailOutgoingEnvelopeMAPI::MAPIProfileNameList() {
  const QString profiles = MAPIProfilesRegistryKey() + QStringLiteral("\\Profiles");
  QStringList names;
  // Each profile is a subkey, read by index until an empty name marks the end.
  for (int i = 0;; ++i) {
    const QString name = gRegistry().GetNextSubkey(clsRegistry::HKEY_CURRENT_USER, profiles, i);
    if (name.isEmpty()) {
      break;
    }
    names << name;
  }
  return gStrings().SortTextListAlphabetically(names.join(QLatin1Char('\t')), 1,
                                               QStringLiteral("\t"));
}

bool clsEmailOutgoingEnvelopeMAPI::DoesMAPIProfileNameExist(const QString &name) {
  // Without this check an empty name would search for two tabs in a row, which is just what an
  // empty list gives once it is wrapped in tabs below.
  if (name.isEmpty()) {
    return false;
  }
  const QString tab = QStringLiteral("\t");
  // The tabs on both sides make only whole names match, so "Out" is not found in "Outlook". Upper
  // case on both sides makes the comparison ignore case.
  return (tab + MAPIProfileNameList().toUpper() + tab).contains(tab + name.toUpper() + tab);
}

// A name set by the caller wins, even if no such profile exists; SendEmailMessage checks that. An
// empty result means that no name was set and no default is allowed or found.
QString clsEmailOutgoingEnvelopeMAPI::MAPIProfileName() {
  if (!profileName_.isEmpty()) {
    return profileName_;
  }
  return willDefault_ ? DefaultMAPIProfileName() : QString();
}

bool clsEmailOutgoingEnvelopeMAPI::SendEmailMessage() {
  // The error flag and the log describe one send, so both start afresh here; the verbose log keeps
  // growing.
  wasSendError_ = false;
  log_.clear();
  clsEmailMessage &message = EmailMessage();
  const QString subject = message.SubjectLineDescription();
  // Logs the reason, sets the error flag and returns false, so each check below can end the send
  // in one statement.
  auto fail = [&](const QString &text) {
    AddToLog(text);
    wasSendError_ = true;
    return false;
  };
  if (message.Recipients().isEmpty()) {
    return fail(QStringLiteral("Message '") + subject +
                QStringLiteral("' was not sent because there are no valid recipients."));
  }
  const MailClientFacts facts = mailClientFacts();
  if (!facts.installed) {
    return fail(
        QStringLiteral("In order to send messages via MAPI you must install Microsoft Outlook."));
  }
  if (facts.is64Bit) {
    return fail(QStringLiteral("You have Microsoft ") + facts.descriptionWithBitness +
                QStringLiteral(" installed.") + kCrLf +
                QStringLiteral("In order to send messages via MAPI you must install the 32-bit "
                               "version of Outlook."));
  }
  if (!DoAnyMAPIProfileNamesExist()) {
    return fail(QStringLiteral("In order to send messages via MAPI you must configure at least one "
                               "MAPI profile."));
  }
  QString profile = MAPIProfileName();
  if (profile.isEmpty()) {
    if (!willDefault_) {
      return fail(QStringLiteral("Please specify a MAPI profile name."));
    }
    const QString def = DefaultMAPIProfileName();
    AddToLog(QStringLiteral("No MAPI profile name was specified.") + kCrLf +
             QStringLiteral("The default profile '") + def + QStringLiteral("' will be used."));
    profile = def;
  } else if (!DoesMAPIProfileNameExist(profile)) {
    if (!willDefault_) {
      return fail(QStringLiteral("MAPI profile '") + profile + QStringLiteral("' does not exist.") +
                  kCrLf + QStringLiteral("Please specify a valid MAPI profile name."));
    }
    // Falling back to the default is a notice, not an error: it goes to the log and WasSendError
    // stays false.
    const QString def = DefaultMAPIProfileName();
    AddToLog(QStringLiteral("MAPI profile '") + profile + QStringLiteral("' does not exist.") +
             kCrLf + QStringLiteral("The default profile '") + def +
             QStringLiteral("' will be used instead."));
    profile = def;
  }
  AddToVerboseLog(QStringLiteral("MAPI profile name: ") + profile);

  // Passed by reference so that its value survives an exception: it tells the catch blocks whether
  // send() stopped between a resume and its suspend, which they then make up for.
  bool clickYesResumed = false;
  try {
    return send(profile, clickYesResumed);
  } catch (const MapiError &e) {
    if (clickYesResumed) {
      suspendClickYes();
    }
    AddToLog(QStringLiteral("Message '") + subject +
             QStringLiteral("' was not sent successfully due to error ") +
             QString::number(e.number()) + QStringLiteral(": ") + e.description());
    if (e.number() == 32006) {
      AddToLog(QStringLiteral("Ensure that the 'Send As' permission has been enabled for the '") +
               profile + QStringLiteral("' MAPI profile."));
    }
  } catch (const std::exception &e) {
    if (clickYesResumed) {
      suspendClickYes();
    }
    // These exceptions have no MAPI error number, so the log shows a fixed 5 with the exception's
    // text.
    AddToLog(QStringLiteral("Message '") + subject +
             QStringLiteral("' was not sent successfully due to error 5: ") +
             QString::fromUtf8(e.what()));
  }
  // Only the two catch blocks lead here; when send() returns normally, its result has already been
  // passed on.
  wasSendError_ = true;
  return false;
}

bool clsEmailOutgoingEnvelopeMAPI::send(const QString &profile, bool &clickYesResumed) {
  // Expects a profile already chosen by SendEmailMessage. Other than the case of no recipients
  // left, errors leave this method as exceptions.
  clsEmailMessage &message = EmailMessage();
  mdr::mail::MAPISession &session = processHost().mapiSession();
  mdr::mail::MAPIMessages &mapi = processHost().mapiMessage();
  session.DownLoadMail = false;
  auto signOn = [&] {
    // UserName is also what the next send compares to decide whether the open session fits its
    // profile.
    session.NewSession = true;
    session.UserName = profile;
    session.Password.clear();
    session.LogonUI = false;
    session.SignOn();
  };
  // An open session is reused when its profile is the same. Another profile needs a sign-off
  // first. The comparison is case-sensitive, so "outlook" after "Outlook" signs on again.
  if (session.SessionID() == 0) {
    signOn();
  } else if (session.UserName != profile) {
    session.SignOff();
    signOn();
  }
  // The message control works on the session named by this ID, so it must be set after the sign-on
  // and before Compose.
  mapi.SessionID = session.SessionID();
  mapi.Compose();
  mapi.AddressResolveUI = false;

  // Takes all recipients, not ValidRecipients(): here the mail client decides in ResolveName who
  // stays.
  for (const auto &r : message.Recipients()) {
    const QString address = r->EmailAddress();
    const QString name = r->RecipientName();
    const QString kind = kindWord(r->RecipientType());
    AddToVerboseLog(name.isEmpty() ? kind + QStringLiteral(" email address: ") + address
                                   : kind + QStringLiteral(" email address / name: ") + address +
                                         QStringLiteral(" / ") + name);
    // An index equal to the count adds a new entry: with two recipients present, index 2 is the
    // third. Reading the count each time, rather than counting loops, keeps the index right after
    // a recipient was dropped.
    mapi.setRecipIndex(mapi.RecipCount());
    mapi.setRecipAddress(QStringLiteral("SMTP:") + address);
    const QString display = QLatin1Char('<') + address + QLatin1Char('>');
    mapi.setRecipDisplayName(name.isEmpty() ? display : name + QLatin1Char(' ') + display);
    // MAPI numbers To, CC and BCC as 1, 2 and 3 and keeps 0 for the originator, hence the shift by
    // one.
    mapi.setRecipType(r->RecipientType() + 1);
    AddToVerboseLog(QStringLiteral("Resume Express ClickYes"));
    resumeClickYes();
    clickYesResumed = true;
    AddToVerboseLog(QStringLiteral("Resolve ") + mapi.RecipDisplayName());
    try {
      mapi.ResolveName();
    } catch (const MapiError &e) {
      // Other errors end the whole send. They leave with clickYesResumed still true, so
      // SendEmailMessage does the suspend.
      if (e.number() != MapiError::UnknownRecipient) {
        throw;
      }
      // A recipient the client cannot resolve is dropped; the others go on.
      mapi.Delete(1);
      AddToLog(QStringLiteral("Invalid recipient removed: ") + address);
    }
    AddToVerboseLog(QStringLiteral("Suspend Express ClickYes"));
    suspendClickYes();
    clickYesResumed = false;
  }

  AddToVerboseLog(QStringLiteral("Subject line: ") + message.SubjectLine());
  // The real subject, which may be empty; the "[No subject]" wording is for log lines only.
  mapi.MsgSubject = message.SubjectLine();
  AddToVerboseLog(QStringLiteral("Body text:") + kCrLf + message.MessageBody());
  mapi.MsgNoteText = message.MessageBody();

  // This loop puts missing files into the envelope's own log, as ValidAttachments() reports them
  // only to the message's log.
  for (const auto &a : message.Attachments()) {
    if (!a->DoesFileExist()) {
      AddToLog(QStringLiteral("Invalid attachment removed: ") + a->Filename());
    }
  }
  for (const auto &a : message.ValidAttachments()) {
    AddToVerboseLog(QStringLiteral("Attachment: ") + a->Filename());
    // Each attachment takes the place of one body character, so a space is added for it. With a
    // 10-character body the first attachment gets position 10 and the second 11; without the space
    // it would cover the last character of the text.
    mapi.MsgNoteText += QLatin1Char(' ');
    mapi.setAttachmentIndex(mapi.AttachmentCount());
    mapi.setAttachmentPosition(int(mapi.MsgNoteText.size()) - 1);
    mapi.setAttachmentPathName(a->Filename());
  }

  // SendEmailMessage saw at least one recipient, but the resolving above may have dropped them
  // all. No exception is thrown here, so the error flag has to be set on the spot.
  if (mapi.RecipCount() == 0) {
    AddToLog(QStringLiteral("Message '") + message.SubjectLineDescription() +
             QStringLiteral("' was not sent because there are no valid recipients."));
    wasSendError_ = true;
    return false;
  }

  AddToVerboseLog(QStringLiteral("Resume Express ClickYes"));
  resumeClickYes();
  clickYesResumed = true;
  AddToVerboseLog(QStringLiteral("Send"));
  // False sends without showing a dialog. If this throws, the flag set above makes
  // SendEmailMessage suspend the helper.
  mapi.Send(false);
  AddToVerboseLog(QStringLiteral("Suspend Express ClickYes"));
  suspendClickYes();
  clickYesResumed = false;
  AddToVerboseLog(QStringLiteral("Send completed"));
  return true;
}
