#pragma once
// The program's event log: the service and the error routine leave their lines
// here. On this system the log is syslog (and so the journal); the event type
// picks the priority and the event identifier is kept at the front of the line
// so that the numbers stay searchable.

#include <QString>
#include <functional>

namespace eventlog {

enum EventType : int { Error = 1, Warning = 2, Information = 4 };

// Writes one entry. Never fails towards the caller.
void write(int eventType, int eventId, const QString &message);

// The text as it goes to syslog: "[" + identifier + "] " + message, line
// breaks as spaces.
QString formatLine(int eventId, const QString &message);

// Replaces where the entries go (tests capture them); nullptr restores syslog.
using Sink = std::function<void(int eventType, int eventId, const QString &message)>;
void setSink(Sink sink);

} // namespace eventlog
