#pragma once
// The system journal in place of the Windows event log: one syslog record per
// event, with the event type mapped to a syslog priority and the event number
// kept at the front of the text so that the journal can be searched for it.

#include <QString>

namespace systemjournal {

// The event types of the classic event log.
enum EventType : int { Error = 1, Warning = 2, Information = 4 };

// Syslog priority for an event type (LOG_ERR, LOG_WARNING, LOG_INFO).
int priorityOf(int eventType);

// The record's text: "[" + event number + "] " + text, line breaks as spaces
// (a journal record is one line).
QString recordText(int eventNumber, const QString &text);

// Writes one record under the identifier (the program's name when empty).
void write(int eventType, int eventNumber, const QString &text,
           const QString &identifier = QString());

} // namespace systemjournal
