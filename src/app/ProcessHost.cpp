/*
 * Gives the plain host its event loop, event log and shared MAPI objects, and hands out either the
 * installed host or the plain one.
 */
#include "app/ProcessHost.h"

#include "platform/eventlog/EventLog.h"
#include "platform/mail/MapiControls.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace {
// A count and not a flag, so that holds may nest: user input returns when the last one ends.
int gInputHolds = 0;
QElapsedTimer gSinceEvents;
} // namespace

void ProcessHost::processEventsWhileBusy() {
  // The first call finds no started timer and runs events at once; restarting it afterwards leaves
  // the time they took out of the 10 ms.
  if (!gSinceEvents.isValid() || gSinceEvents.elapsed() >= 10) {
    processEvents();
    gSinceEvents.start();
  }
}

UserInputHold::UserInputHold() {
  ++gInputHolds;
}
UserInputHold::~UserInputHold() {
  --gInputHolds;
}

void ProcessHost::processEvents() {
  if (QCoreApplication::instance())
    QCoreApplication::processEvents(gInputHolds > 0 ? QEventLoop::ExcludeUserInputEvents
                                                    : QEventLoop::AllEvents);
}

void ProcessHost::logEvent(int eventType, int eventNumber, const QString &text) {
  eventlog::write(eventType, eventNumber, text);
}

mdr::mail::MAPISession &ProcessHost::mapiSession() {
  static mdr::mail::MAPISession session;
  return session;
}

mdr::mail::MAPIMessages &ProcessHost::mapiMessage() {
  static mdr::mail::MAPIMessages message;
  return message;
}

namespace {
ProcessHost *g_host = nullptr;
}

ProcessHost &processHost() {
  static ProcessHost plain;
  return g_host ? *g_host : plain;
}

void setProcessHost(ProcessHost *host) {
  g_host = host;
}
