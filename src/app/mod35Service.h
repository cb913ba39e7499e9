#pragma once
// The program's questions to the service manager about a service by name:
// whether it exists, its state, and start and stop requests that do not
// wait. The answers keep the classic numbers and error codes the rest of
// the program compares.
#include <QString>

namespace mod35Service {

// The error codes the start and stop requests answer with (0: accepted).
inline constexpr int ErrorServiceDoesNotExist = 1060;
inline constexpr int ErrorServiceNotActive = 1062;
inline constexpr int ErrorServiceAlreadyRunning = 1056;
inline constexpr int ErrorAccessDenied = 5;

// True when the service exists, and also when it exists but cannot be read.
bool IsServiceInstalled(const QString &serviceName);
// 1 stopped ... 7 paused; 0 no such service; -1 it cannot be read.
int GetServiceState(const QString &serviceName);
// 0 when the request was accepted, otherwise the error code.
int StartServiceByName(const QString &serviceName);
int StopServiceByName(const QString &serviceName);

} // namespace mod35Service
