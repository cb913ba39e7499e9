/*
 * Sends one event to syslog as a single line. write() settles the identifier, has recordText()
 * build the text and priorityOf() choose the level, and opens and closes the log around each
 * record.
 */
#include "platform/syslog/SystemJournal.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <syslog.h>

namespace systemjournal {

int priorityOf(int eventType) {
  switch (eventType) {
  case Error:
    return LOG_ERR;
  case Warning:
    return LOG_WARNING;
  // Information and unknown type numbers both end up here.
  default:
    return LOG_INFO;
  }
}

QString recordText(int eventNumber, const QString &text) {
  QString t = text;
  // The pair goes first, so a Windows line end becomes one space and not two.
  t.replace(QLatin1String("\r\n"), QLatin1String(" "));
  t.replace(QLatin1Char('\n'), QLatin1Char(' '));
  t.replace(QLatin1Char('\r'), QLatin1Char(' '));
  return QLatin1Char('[') + QString::number(eventNumber) + QLatin1String("] ") + t;
}

void write(int eventType, int eventNumber, const QString &text, const QString &identifier) {
  QString ident = identifier;
  if (ident.isEmpty()) {
    ident = QCoreApplication::instance()
                ? QFileInfo(QCoreApplication::applicationFilePath()).baseName()
                : QStringLiteral("MDRINet");
  }
  // openlog keeps the pointer: the identifier must outlive the call.
  static QByteArray identBytes;
  identBytes = ident.toUtf8();
  openlog(identBytes.constData(), LOG_PID, LOG_USER);
  const QByteArray msg = recordText(eventNumber, text).toUtf8();
  // The text is passed as an argument, so percent signs in it are not read as a format.
  syslog(priorityOf(eventType), "%s", msg.constData());
  closelog();
}

} // namespace systemjournal
