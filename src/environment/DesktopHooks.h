#pragma once
// The few things the message boxes, the error routine, the service wrapper and
// the other desktop helpers need from parts of the program that live elsewhere
// (the product settings, the start-up trace log, the product folders, the open
// database, the support messaging). Each has a plain default here; start-up
// puts the real ones in place, and tests put in their own.

#include <QDateTime>
#include <QString>
#include <functional>

// True when the service manager started this copy of the program; decided at
// start-up before any window exists. As the service the program shows nothing.
extern bool gRunningAsService;

namespace desktop {

struct DesktopHooks {
  // Program version description, as in every box title.
  std::function<QString()> versionDescription;
  // Start-up trace log: write one line, read the whole text.
  std::function<void(const QString &)> traceWrite;
  std::function<QString()> traceText;
  // Support messaging: kind, subject, body, add system information.
  std::function<void(const QString &, const QString &, const QString &, bool)> sendSupportMessage;
  // DatabaseFormatCode of the open shop database (0 none, 1 Access, 2 SQL Server, 3 MySQL).
  std::function<int()> databaseFormat;
  // The ODBC data source administrator.
  std::function<void()> openOdbcAdministrator;
  // Ends the program at once (error routine, beta disclaimer, service steps).
  std::function<void()> endProgram;
  // The product's folders, each with a trailing separator.
  std::function<QString()> installedRoot;
  std::function<QString()> installedDocuments;
  // The skippable box's stored answers ("Messages\SkipMsg" + identifier).
  std::function<bool(const QString &)> skipMessageBox;
  std::function<void(const QString &, bool)> setSkipMessageBox;
  // Facts the about text shows.
  std::function<QString()> programInstallerVersion;
  std::function<QDateTime()> programInstallationDateTime; // invalid: unknown
  std::function<QString()> emailSMTPReplyEmail;
  std::function<QString()> emailMAPIReplyEmail;
  std::function<QString()> localTimeZoneName;
  std::function<bool()> isServer;
  std::function<bool(const QString &)> isDEPDisabledForExecutable;
  // Whether the user may manage services; whether UAC is on.
  std::function<bool()> isUserAdministrator;
  std::function<bool()> isUserAccountControlEnabled;
  // Beta builds ask the user to accept the disclaimer; the splash window is
  // closed first so that the box is not hidden behind it.
  std::function<bool()> isBetaVersion;
  std::function<void()> closeSplashWindow;
  // Waits without letting events run (the error routine's short retry pause).
  std::function<void(int)> sleepMs;
  // A scheduled process is running: nobody waits at the screen for its
  // errors, which it logs itself, so the error routine shows no box.
  std::function<bool()> unattendedWork;
};

DesktopHooks &hooks();

// Closes the start's splash window, if it is up, before a window that the
// user must answer opens: the splash stays on top of everything, and the
// window would open behind it.
void closeSplashWindow();

// Restores the hooks on leaving the scope (tests).
class ScopedHooks {
public:
  ScopedHooks() : saved_(hooks()), savedService_(gRunningAsService) {}
  ~ScopedHooks() {
    hooks() = saved_;
    gRunningAsService = savedService_;
  }

private:
  DesktopHooks saved_;
  bool savedService_;
};

// No box can be shown: the program runs as the service, or there is no
// widget application (no display).
bool isHeadless();

// The program title every box carries.
inline QString programTitle() {
  return QStringLiteral("Mendora");
}

} // namespace desktop
