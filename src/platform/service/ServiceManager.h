#pragma once
// The service manager as the program sees it: install and remove a service,
// start and stop it, and ask its state in the numbers the program has always
// compared (the classic service states). On this system the real manager is
// systemd; tests use FakeServiceManager.

#include <QString>
#include <QStringList>
#include <memory>

namespace service {

// Classic service states; 0 and -1 are the program's own answers.
enum State : int {
  NotInstalled = 0, // no such service, or the manager cannot be reached
  Unreadable = -1,  // the service exists but cannot be asked
  Stopped = 1,
  StartPending = 2,
  StopPending = 3,
  Running = 4,
  ContinuePending = 5,
  PausePending = 6,
  Paused = 7,
};

// Classic start modes.
enum StartMode : int { Automatic = 2, Manual = 3, Disabled = 4 };

struct ServiceDefinition {
  QString name; // the service's key name, also the unit's name
  QString displayName;
  QString executable;    // full path of the program to run
  QStringList arguments; // passed as they stand, one argument each
  int startMode = Automatic;
  // The user and group the service runs as (both of this name); empty: the
  // installation's own account when it exists, else the manager's default.
  QString account;
};

// The account an installation creates for the service and whose group owns
// the machine-wide state folder.
inline constexpr const char *kServiceAccount = "mendora";

class ServiceManager {
public:
  virtual ~ServiceManager() = default;
  virtual int state(const QString &name) = 0;
  virtual bool install(const ServiceDefinition &definition) = 0;
  virtual bool uninstall(const QString &name) = 0;
  // Both only ask; neither waits for the service to get there.
  virtual bool requestStart(const QString &name) = 0;
  virtual bool requestStop(const QString &name) = 0;
};

// The manager the program uses; systemd unless a test replaced it.
ServiceManager &serviceManager();
void setServiceManager(std::shared_ptr<ServiceManager> manager);

// The environment variable the unit sets so the program knows the service
// manager started it, and its value.
inline constexpr const char *kRunningAsServiceVariable = "MDR_RUNNING_AS_SERVICE";
bool startedByServiceManager();

} // namespace service
