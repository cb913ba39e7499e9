/*
 * Holds the one manager that callers share, made as the systemd one when first needed.
 */
#include "platform/service/ServiceManager.h"
#include "platform/service/SystemdServiceManager.h"

namespace service {

namespace {
std::shared_ptr<ServiceManager> &current() {
  static std::shared_ptr<ServiceManager> m;
  return m;
}
} // namespace

ServiceManager &serviceManager() {
  if (!current()) {
    current() = std::make_shared<SystemdServiceManager>();
  }
  return *current();
}

void setServiceManager(std::shared_ptr<ServiceManager> manager) {
  // The old manager may be destroyed here, so references from serviceManager() must not be kept
  // across this call.
  current() = std::move(manager);
}

bool startedByServiceManager() {
  return qEnvironmentVariable(kRunningAsServiceVariable) == QLatin1String("1");
}

} // namespace service
