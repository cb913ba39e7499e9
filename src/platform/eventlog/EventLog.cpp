/*
 * Sends event records to a replaceable sink or, when none is set, to syslog. write() chooses
 * between the two on each call; the syslog path opens its connection on first use and flattens the
 * message through formatLine.
 */
#include "platform/eventlog/EventLog.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <syslog.h>

namespace eventlog {

namespace {
Sink &currentSink() {
  static Sink s;
  return s;
}

int priorityFor(int eventType) {
  switch (eventType) {
  case Error:
    return LOG_ERR;
  case Warning:
    return LOG_WARNING;
  default:
    return LOG_INFO;
  }
}

void writeSyslog(int eventType, int eventId, const QString &message) {
  // The identity must outlive openlog; keep it for the whole run.
  static QByteArray ident = [] {
    // The file path needs an application object, so without one the fixed name is used. The choice
    // is made at the first write and then stays.
    QString name = QCoreApplication::instance()
                       ? QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()
                       : QString();
    return (name.isEmpty() ? QStringLiteral("MDRINet") : name).toUtf8();
  }();
  static bool opened = false;
  if (!opened) {
    openlog(ident.constData(), LOG_PID, LOG_DAEMON);
    opened = true;
  }
  // The text is passed as an argument, so a percent sign in it is not read as a format.
  syslog(priorityFor(eventType), "%s", formatLine(eventId, message).toUtf8().constData());
}
} // namespace

QString formatLine(int eventId, const QString &message) {
  // A syslog record is one line.
  QString text = message;
  // The pair goes first, so that a Windows line break becomes one blank, not two.
  text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
  // The text is inserted last, so a "%1" inside it stays as it is.
  return QStringLiteral("[%1] %2").arg(eventId).arg(text);
}

void write(int eventType, int eventId, const QString &message) {
  // A sink gets the message unformatted, line breaks included.
  if (currentSink()) {
    currentSink()(eventType, eventId, message);
    return;
  }
  writeSyslog(eventType, eventId, message);
}

void setSink(Sink sink) {
  // An empty sink switches back to syslog.
  currentSink() = std::move(sink);
}

} // namespace eventlog
