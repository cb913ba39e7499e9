/*
 * Keeps one process-wide table of replaceable functions, filled with defaults the first time
 * hooks() is called. Callers get a reference, so a member assigned there serves every later call.
 * The default skip answers and trace text live in statics outside the table, in memory only, so
 * putting back a saved table does not undo changes to them.
 */
#include "environment/DesktopHooks.h"

#include "core/clsTimeZone.h"
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QLocale>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

bool gRunningAsService = false;

namespace desktop {

namespace {

// The minor number doubles as the month: 25, 3 and 7 give "2025 March Release (25.3.007)". A minor
// outside 1 to 12 leaves the month empty.
QString defaultVersionDescription() {
  const int major = MDR_VERSION_MAJOR, minor = MDR_VERSION_MINOR, revision = MDR_VERSION_REVISION;
  QString number =
      QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(revision, 3, 10, QLatin1Char('0'));
  QString month =
      minor >= 1 && minor <= 12 ? QLocale(QLocale::English).monthName(minor) : QString();
  return QStringLiteral("20%1 %2 Release (%3)").arg(major).arg(month, number);
}

QHash<QString, bool> &skipAnswers() {
  static QHash<QString, bool> h;
  return h;
}

QString &traceBuffer() {
  static QString t;
  return t;
}

// Qt knows the executable's folder only once an application object exists; until then the current
// directory stands in.
QString programFolder() {
  QString d =
      QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
  return d.endsWith(QLatin1Char('/')) ? d : d + QLatin1Char('/');
}

DesktopHooks makeDefaults() {
  DesktopHooks h;
  h.versionDescription = defaultVersionDescription;
  h.traceWrite = [](const QString &line) {
    traceBuffer() += line + QStringLiteral("\r\n");
    qInfo("%s", qUtf8Printable(line));
  };
  h.traceText = [] { return traceBuffer(); };
  h.sendSupportMessage = [](const QString &, const QString &, const QString &, bool) {};
  h.databaseFormat = [] { return 0; };
  h.openOdbcAdministrator = [] {};
  h.endProgram = [] {
    // At once, as the user asked: no clean-up of the caller.
    std::fflush(nullptr);
    // _Exit runs no destructors or exit handlers and need not flush stdio, hence the flush before
    // it.
    std::_Exit(0);
  };
  h.installedRoot = programFolder;
  h.installedDocuments = [] { return programFolder() + QStringLiteral("Documents/"); };
  h.skipMessageBox = [](const QString &id) { return skipAnswers().value(id, false); };
  h.setSkipMessageBox = [](const QString &id, bool v) { skipAnswers().insert(id, v); };
  h.programInstallerVersion = [] { return QString(); };
  h.programInstallationDateTime = [] { return QDateTime(); };
  h.emailSMTPReplyEmail = [] { return QString(); };
  h.emailMAPIReplyEmail = [] { return QString(); };
  h.localTimeZoneName = [] { return gTimeZone().LocalTimeZoneName(); };
  h.isServer = [] { return false; };
  h.isDEPDisabledForExecutable = [](const QString &) { return false; };
  h.isUserAdministrator = [] { return ::geteuid() == 0; };
  h.isUserAccountControlEnabled = [] { return false; };
  h.isBetaVersion = [] { return false; };
  h.closeSplashWindow = [] {};
  h.sleepMs = [](int ms) { QThread::msleep(ms); };
  h.unattendedWork = [] { return false; };
  return h;
}

} // namespace

DesktopHooks &hooks() {
  static DesktopHooks h = makeDefaults();
  return h;
}

void closeSplashWindow() {
  // A replaced table may leave this member empty, and calling an empty std::function throws.
  if (hooks().closeSplashWindow) {
    hooks().closeSplashWindow();
  }
}

bool isHeadless() {
  // The cast gives null for a missing application object as well as for one without widgets, so
  // this is also true before the QApplication is created.
  return gRunningAsService || qobject_cast<QApplication *>(QCoreApplication::instance()) == nullptr;
}

} // namespace desktop
