/*
 * Answers from a hash in memory and notes each request in calls before looking the service up, so
 * refused ones are recorded too; state queries are not recorded.
 */
#include "platform/service/FakeServiceManager.h"

namespace service {

int FakeServiceManager::state(const QString &name) {
  auto it = services.constFind(name);
  // Absence comes first: unreadable only affects a service that is present.
  if (it == services.constEnd()) {
    return NotInstalled;
  }
  return unreadable ? Unreadable : it->state;
}

bool FakeServiceManager::install(const ServiceDefinition &definition) {
  calls << QStringLiteral("install ") + definition.name;
  // Installing a name again replaces its entry and sets it back to Stopped.
  services.insert(definition.name, Entry{definition, Stopped});
  return true;
}

bool FakeServiceManager::uninstall(const QString &name) {
  calls << QStringLiteral("uninstall ") + name;
  return services.remove(name) > 0;
}

bool FakeServiceManager::requestStart(const QString &name) {
  calls << QStringLiteral("start ") + name;
  auto it = services.find(name);
  if (it == services.end()) {
    return false;
  }
  it->state = stateAfterStart;
  return true;
}

bool FakeServiceManager::requestStop(const QString &name) {
  calls << QStringLiteral("stop ") + name;
  auto it = services.find(name);
  if (it == services.end()) {
    return false;
  }
  it->state = stateAfterStop;
  return true;
}

} // namespace service
