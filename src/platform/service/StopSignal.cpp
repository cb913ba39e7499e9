/*
 * Takes a stop signal from the handler to the event loop: the handler sets the flag and writes one
 * byte to a pipe, which wakes a notifier that empties the pipe and runs the action outside signal
 * context.
 */
#include "platform/service/StopSignal.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace service {

namespace {
int gPipe[2] = {-1, -1};
volatile sig_atomic_t gStopRequested = 0;
std::function<void()> &action() {
  static std::function<void()> a;
  return a;
}

void handler(int) {
  gStopRequested = 1;
  char c = 1;
  [[maybe_unused]] ssize_t n = ::write(gPipe[1], &c, 1);
}
} // namespace

void onStopRequest(std::function<void()> a) {
  action() = a ? std::move(a) : std::function<void()>([] { QCoreApplication::exit(0); });
  gStopRequested = 0;
  // The pipe exists already, so a later call only swaps the action and clears an earlier request.
  if (gPipe[0] >= 0) {
    return;
  }
  // O_NONBLOCK keeps the handler from hanging on a full pipe and lets the read loop below end once
  // the pipe is empty.
  if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    return;
  }
  auto *notifier =
      new QSocketNotifier(gPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, [] {
    char buf[16];
    while (::read(gPipe[0], buf, sizeof buf) > 0) {
    }
    if (action()) {
      action()();
    }
  });
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  struct sigaction before {};
  if (sigaction(SIGHUP, nullptr, &before) == 0 && before.sa_handler != SIG_IGN) {
    sigaction(SIGHUP, &sa, nullptr);
  }
}

bool stopRequested() {
  return gStopRequested != 0;
}

void requestStop() {
  gStopRequested = 1;
}

} // namespace service
