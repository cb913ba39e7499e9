#pragma once
// SIGTERM is how the service manager stops the service, and SIGINT (Ctrl+C in
// a terminal) asks the same; so does SIGHUP, which a terminal that closes or
// a session that logs out sends to what it started (by default it would end
// the program on the spot, in the middle of a run). A program started with
// SIGHUP ignored (nohup) keeps ignoring it. The signal handler only notes
// the request and writes to a pipe; the action runs from the event loop.

#include <functional>

namespace service {

// Installs the handler once; a later call replaces the action. The default
// action ends the event loop.
void onStopRequest(std::function<void()> action = {});

// True once SIGTERM, SIGINT or SIGHUP arrived after the handler was
// installed, or the program asked for its own stop (waits that do not run
// the event loop look at it).
bool stopRequested();

// The program's own stop (the desktop's File > Exit during a run): from here
// on every wait and every process sees it as it sees SIGTERM; the action is
// not run.
void requestStop();

} // namespace service
