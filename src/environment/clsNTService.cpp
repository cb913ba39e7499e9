/*
 * Lets the program install, start, stop and remove itself as a systemd service, and write to the
 * event log while it runs as one. At start-up RunStartupSteps picks one path from the command line
 * and the service's state: install, uninstall, carry on as the service, or show how to do these
 * things; each path but carrying on ends the program. The other methods serve callers that manage
 * the service from within the application. They act through the service manager and then ask it
 * for the state again, so their answers rest on what it reports.
 */
#include "environment/clsNTService.h"

#include "environment/DesktopHooks.h"
#include "environment/modMsgBox.h"
#include "platform/eventlog/EventLog.h"
#include "platform/service/ServiceManager.h"
#include "platform/service/StopSignal.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace {
const QString CRLF = QStringLiteral("\r\n");

// Shows the wait cursor for the length of a scope. Qt keeps override cursors on a stack, so each
// set needs one restore; on_ records whether one was set. It stays false without a
// QGuiApplication, as in a console run, where there is no cursor to change.
class WaitCursor {
public:
  WaitCursor() : on_(qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr) {
    if (on_) {
      QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
  }
  ~WaitCursor() {
    if (on_) {
      QGuiApplication::restoreOverrideCursor();
    }
  }

private:
  bool on_;
};
} // namespace

// The path of the running program can be had only once the application object exists; before that
// executable_ stays empty. Since instance() builds its object on first use, make that first call
// after the application object is created.
clsNTService::clsNTService()
    : executable_(QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                               : QString()) {}

clsNTService &clsNTService::instance() {
  static clsNTService s = [] {
    clsNTService n;
    n.setInternalServiceName(ntservice::ServiceName());
    n.setServiceDisplayName(ntservice::ServiceDisplayName());
    return n;
  }();
  return s;
}

// The name stands in as display name only while that is empty. Setting "A" and then "B" leaves the
// display name at "A" until setServiceDisplayName is called.
void clsNTService::setInternalServiceName(const QString &name) {
  name_ = name;
  if (displayName_.isEmpty()) {
    displayName_ = name;
  }
}

void clsNTService::setServiceDisplayName(const QString &name) {
  displayName_ = name;
}

int clsNTService::Status() {
  return service::serviceManager().state(name_);
}

bool clsNTService::IsServiceInstalled() {
  return Status() != service::NotInstalled;
}

void clsNTService::LogEvent(int eventType, int eventId, const QString &message) {
  if (runningAsService_) {
    eventlog::write(eventType, eventId, message);
  }
}

// The word is sought in any case and anywhere in the text: "Disk error" gets event ID 109,
// "Started" gets 110. Only the ID differs; the type is Information for both.
void clsNTService::LogMessage(const QString &message) {
  if (runningAsService_) {
    eventlog::write(eventlog::Information,
                    message.toUpper().contains(QLatin1String("ERROR")) ? 109 : 110, message);
  }
}

// The whole word after a single slash or dash must match, in any case: "/INSTALL" and "-install"
// both do, while "--install" and "install" do not.
bool clsNTService::DoesCommandExist(const QStringList &arguments, const QString &name) {
  for (const QString &a : arguments) {
    if ((a.startsWith(QLatin1Char('/')) || a.startsWith(QLatin1Char('-'))) &&
        a.mid(1).compare(name, Qt::CaseInsensitive) == 0) {
      return true;
    }
  }
  return false;
}

void clsNTService::endProgram() {
  desktop::hooks().endProgram();
}

// INSTALL is tested first, so it wins when both switches are given. The return after each
// endProgram keeps the later steps from running if the hook comes back.
void clsNTService::RunStartupSteps(const QStringList &arguments) {
  const QString dn = displayName_;
  auto &mgr = service::serviceManager();
  if (DoesCommandExist(arguments, QStringLiteral("INSTALL"))) {
    if (IsServiceInstalled()) {
      modMsgBox::MsgBox(
          QStringLiteral("The '") + dn +
              QStringLiteral("' systemd service is already installed on this workstation."),
          modMsgBox::vbInformation);
    } else {
      mgr.install(service::ServiceDefinition{name_, displayName_, executable_, {}, startMode_, {}});
    }
    endProgram();
    return;
  }
  if (DoesCommandExist(arguments, QStringLiteral("UNINSTALL"))) {
    if (IsServiceInstalled()) {
      // Unlike UninstallService, this path doesn't request a stop itself; it removes only a
      // service already stopped.
      if (Status() == service::Stopped) {
        mgr.uninstall(name_);
      } else {
        modMsgBox::MsgBox(
            QStringLiteral("Stop the '") + dn +
                QStringLiteral("' systemd service with systemctl before uninstalling it."),
            modMsgBox::vbExclamation);
      }
    } else {
      modMsgBox::MsgBox(
          QStringLiteral("The '") + dn +
              QStringLiteral("' systemd service is not installed on this workstation."),
          modMsgBox::vbExclamation);
    }
    endProgram();
    return;
  }
  const bool installed = IsServiceInstalled();
  // systemd reports a simple service active as soon as it runs the program, so
  // the unit's environment is what says the service manager is starting us.
  if (installed && (Status() == service::StartPending || service::startedByServiceManager())) {
    // From here on LogEvent and LogMessage write to the event log. The stop handler keeps a
    // pointer to this object, which must therefore outlive the registration.
    runningAsService_ = true;
    service::onStopRequest([this] { endProgram(); });
    return;
  }
  if (installed) {
    modMsgBox::MsgBox(QStringLiteral("The '") + dn +
                          QStringLiteral("' systemd service can be stopped with systemctl.") +
                          CRLF + CRLF + QStringLiteral("Then it may be uninstalled by running '") +
                          executable_ +
                          QStringLiteral("' with the /UNINSTALL command line parameter."),
                      modMsgBox::vbInformation);
  } else {
    modMsgBox::MsgBox(QStringLiteral("Install the '") + dn +
                          QStringLiteral("' systemd service by running '") + executable_ +
                          QStringLiteral("' with the /INSTALL command line parameter.") + CRLF +
                          CRLF + QStringLiteral("Then it may be started with systemctl."),
                      modMsgBox::vbInformation);
  }
  endProgram();
}

bool clsNTService::DoesWindowsUserHaveRightsToManageService(bool showMessage) {
  auto &h = desktop::hooks();
  if (h.isUserAdministrator()) {
    return true;
  }
  if (showMessage) {
    if (h.isUserAccountControlEnabled()) {
      modMsgBox::MsgBox(
          QStringLiteral(
              "In order to manage services from within this application, you must either run the "
              "program as root (or with sudo), or turn off User Account Control (UAC)."),
          modMsgBox::vbExclamation);
    } else {
      modMsgBox::MsgBox(QStringLiteral("In order to manage services from within this application, "
                                       "you must run the program as root (or with sudo)."),
                        modMsgBox::vbExclamation);
    }
  }
  return false;
}

// An installed service counts as success.
bool clsNTService::InstallService() {
  if (IsServiceInstalled()) {
    return true;
  }
  {
    WaitCursor wait;
    service::serviceManager().install(
        service::ServiceDefinition{name_, displayName_, executable_, {}, startMode_, {}});
  }
  return IsServiceInstalled();
}

bool clsNTService::StartService() {
  if (Status() == service::Running) {
    return true;
  }
  service::serviceManager().requestStart(name_);
  return Status() == service::Running; // no waiting: a service still starting answers False
}

// The state is read once after the request, so a service that has not reached Stopped by then
// gives false.
bool clsNTService::StopService() {
  if (Status() == service::Stopped) {
    return true;
  }
  service::serviceManager().requestStop(name_);
  return Status() == service::Stopped;
}

bool clsNTService::UninstallService() {
  if (!IsServiceInstalled()) {
    return true;
  }
  {
    WaitCursor wait;
    if (Status() != service::Stopped) {
      // The result is not needed, because the state is read again below. If the service has not
      // stopped by then, it stays installed and the method returns false.
      StopService();
    }
    if (Status() == service::Stopped) {
      service::serviceManager().uninstall(name_);
    }
  }
  return !IsServiceInstalled();
}

namespace ntservice {
// Sets the namespace's own flag, not the runningAsService_ member that LogEvent tests.
bool DecideRunningAsService() {
  gRunningAsService = service::startedByServiceManager();
  if (gRunningAsService) {
    service::onStopRequest();
  }
  return gRunningAsService;
}
} // namespace ntservice
