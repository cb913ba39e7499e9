/*
 * Polls the service's stop signal and separately remembers, in one shared flag, that a run left
 * early.
 */
#include "app/ProcessStop.h"

#include "platform/service/StopSignal.h"

namespace processstop {

namespace {
bool gStoppedEarly = false;
}

bool requested() {
  return service::stopRequested();
}

void noteStoppedEarly() {
  gStoppedEarly = true;
}

bool stoppedEarly() {
  return gStoppedEarly;
}

void clearStoppedEarly() {
  gStoppedEarly = false;
}

void throwIfRequested() {
  if (requested()) {
    // Does not set gStoppedEarly; the catcher has to call noteStoppedEarly().
    throw Stopped();
  }
}

} // namespace processstop
