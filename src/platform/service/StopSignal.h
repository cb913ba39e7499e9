#pragma once
// SIGTERM is how the service manager stops the service. The signal handler only
// writes to a pipe; the action runs from the event loop.

#include <functional>

namespace service {

// Installs the handler once; a later call replaces the action. The default
// action ends the event loop.
void onStopRequest(std::function<void()> action = {});

} // namespace service
