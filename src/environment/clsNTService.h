#pragma once
// The program as a service. The service manager here is systemd: installing
// writes a unit named after the service, and its state, start and stop answer
// in the classic service numbers the program compares. The unit's environment
// tells the program that the service manager started it; SIGTERM is the stop.

#include <QString>
#include <QStringList>

class clsNTService {
public:
  clsNTService();
  static clsNTService &instance(); // gNTService

  void setInternalServiceName(const QString &name); // InternalServiceName (set)
  void setServiceDisplayName(const QString &name);  // ServiceDisplayName (set)
  QString internalServiceName() const { return name_; }
  QString serviceDisplayName() const { return displayName_; }
  void setExecutablePath(const QString &path) { executable_ = path; }
  QString executablePath() const { return executable_; }
  int startMode() const { return startMode_; }

  bool IsServiceInstalled();
  bool IsProgramRunningAsService() const { return runningAsService_; }
  int Status();
  void LogEvent(int eventType, int eventId, const QString &message);
  void LogMessage(const QString &message);
  // The program's start as the service: the /INSTALL and /UNINSTALL switches,
  // or the service start; every other case tells the user how and ends.
  void RunStartupSteps(const QStringList &arguments);
  bool DoesWindowsUserHaveRightsToManageService(bool showMessage);
  bool InstallService();
  bool StartService();
  bool StopService();
  bool UninstallService();

  // A switch on the command line: "/NAME" or "-NAME", any case.
  static bool DoesCommandExist(const QStringList &arguments, const QString &name);

private:
  void endProgram();

  bool runningAsService_ = false;
  QString executable_;
  QString name_;
  QString displayName_;
  int startMode_ = 2;
};

namespace ntservice {
// Sets gRunningAsService from the unit's environment and, when set, makes
// SIGTERM end the program. Start-up calls it before any window exists.
bool DecideRunningAsService();
// The product's service identity.
inline QString ServiceName() {
  return QStringLiteral("MDRVavarazoRozezuv");
}
inline QString ServiceDisplayName() {
  return QStringLiteral("MDR Vavarazo Rozezuv");
}
} // namespace ntservice
