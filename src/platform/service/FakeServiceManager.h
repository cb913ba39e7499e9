#pragma once
// A service manager in memory for tests: services are installed and removed
// at once, and start and stop requests move to the states the test chose, so
// a service that is slow to start or stop can be played.

#include "platform/service/ServiceManager.h"

#include <QHash>

namespace service {

class FakeServiceManager : public ServiceManager {
public:
  struct Entry {
    ServiceDefinition definition;
    int state = Stopped;
  };

  int state(const QString &name) override;
  bool install(const ServiceDefinition &definition) override;
  bool uninstall(const QString &name) override;
  bool requestStart(const QString &name) override;
  bool requestStop(const QString &name) override;

  // What a start or stop request leaves the service in (Running and Stopped
  // unless set; StartPending plays a slow start).
  int stateAfterStart = Running;
  int stateAfterStop = Stopped;
  // A service present but not readable by this user.
  bool unreadable = false;

  QHash<QString, Entry> services;
  QStringList calls; // "install NAME", "start NAME", ...
};

} // namespace service
