/*
 * Turns the service manager's states and yes/no answers into the numbers callers compare, with
 * each start or stop checking the state once before it passes the request on.
 */
#include "app/mod35Service.h"

#include "platform/service/ServiceManager.h"

namespace mod35Service {

bool IsServiceInstalled(const QString &serviceName) {
  return service::serviceManager().state(serviceName) != service::NotInstalled;
}

int GetServiceState(const QString &serviceName) {
  return service::serviceManager().state(serviceName);
}

int StartServiceByName(const QString &serviceName) {
  auto &manager = service::serviceManager();
  const int state = manager.state(serviceName);
  if (state == service::NotInstalled) {
    return ErrorServiceDoesNotExist;
  }
  if (state == service::Unreadable) {
    return ErrorAccessDenied;
  }
  // Only a stopped or paused service lets a start through; each other state that gets this far
  // answers 1056.
  if (state != service::Stopped && state != service::Paused) {
    return ErrorServiceAlreadyRunning;
  }
  return manager.requestStart(serviceName) ? 0 : ErrorAccessDenied;
}

int StopServiceByName(const QString &serviceName) {
  auto &manager = service::serviceManager();
  const int state = manager.state(serviceName);
  if (state == service::NotInstalled) {
    return ErrorServiceDoesNotExist;
  }
  if (state == service::Unreadable) {
    return ErrorAccessDenied;
  }
  if (state == service::Stopped) {
    return ErrorServiceNotActive;
  }
  // A request the manager turns down answers 5, the same code as an unreadable state.
  return manager.requestStop(serviceName) ? 0 : ErrorAccessDenied;
}

} // namespace mod35Service
