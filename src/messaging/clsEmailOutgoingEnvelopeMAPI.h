#pragma once
// Sends one e-mail message through the main window's MAPI controls: checks
// that a MAPI client with a profile is there, chooses the profile, signs the
// shared session on with it, composes the message, resolves each recipient
// (dropping those the client cannot resolve), attaches the files that exist
// and sends. Every decision goes to Log (the last send's notices and errors)
// and VerboseLog (everything, across the object's sends). Also answers
// about the current user's MAPI profiles, kept in the registry.
#include "messaging/clsEmailMessage.h"

#include <QString>
#include <functional>
#include <memory>

class clsEmailOutgoingEnvelopeMAPI {
public:
  // What the sender needs to know of the installed MAPI client.
  struct MailClientFacts {
    bool installed = false;
    bool is64Bit = false;
    int installedVersion = 0;
    QString installedVersionNumber;
    QString descriptionWithBitness;
  };
  // The facts come from here; by default the client counts as installed
  // (32-bit, without a version) when the mail submission program that
  // stands in for it is available.
  static void setMailClientFactsProvider(std::function<MailClientFacts()> provider);
  static MailClientFacts mailClientFacts();

  clsEmailOutgoingEnvelopeMAPI();
  ~clsEmailOutgoingEnvelopeMAPI();
  clsEmailOutgoingEnvelopeMAPI(const clsEmailOutgoingEnvelopeMAPI &) = delete;
  clsEmailOutgoingEnvelopeMAPI &operator=(const clsEmailOutgoingEnvelopeMAPI &) = delete;

  QString DefaultMAPIProfileName();
  bool DoAnyMAPIProfileNamesExist() { return !MAPIProfileNameList().isEmpty(); }
  bool DoesMAPIProfileNameExist(const QString &name);
  // The names, sorted, separated by Tab.
  QString MAPIProfileNameList();

  clsEmailMessage &EmailMessage();
  void setEmailMessage(std::shared_ptr<clsEmailMessage> message) { message_ = std::move(message); }
  int EmailMethod() const { return 0; }
  void setEmailMethod(int method);
  QString EmailMethodName() const { return methodName_; }
  QString EmailMethodWebSite() const { return methodWebSite_; }
  QString Log() const { return log_; }
  QString VerboseLog() const { return verboseLog_; }
  QString MAPIProfileName();
  void setMAPIProfileName(const QString &name) { profileName_ = name; }
  bool WasSendError() const { return wasSendError_; }
  bool WillDefaultMAPIProfileName() const { return willDefault_; }
  void setWillDefaultMAPIProfileName(bool on) { willDefault_ = on; }

  // Sends EmailMessage; true when it went to the mail client (WasSendError false).
  bool SendEmailMessage();

private:
  void AddToLog(const QString &text);
  void AddToVerboseLog(const QString &text);
  QString MAPIProfilesRegistryKey();
  bool send(const QString &profile, bool &clickYesResumed);

  std::shared_ptr<clsEmailMessage> message_;
  bool wasSendError_ = false;
  bool willDefault_ = false;
  QString methodName_, methodWebSite_;
  QString profileName_;
  QString log_, verboseLog_;
  QString profilesKey_;
};
