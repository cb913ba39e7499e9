#pragma once
// The test peers' Postfix mail server (scripts/lib/peer-postfix.sh): its
// ports and log-in, and the messages its mailboxes of peer.test received
// (delivery runs behind the server's queue, so they are waited for).
#include "mdrtest.h"
#include "platform/mail/MimeMessage.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace postfixpeer {

inline int port(const char *which = "MDR_PEER_POSTFIX_PORT") {
  return mdrtest::peerEnv(which).toInt();
}

// Why the peer cannot be used; empty when it runs.
inline QString missing() {
  if (!mdrtest::peerEnv("MDR_PEER_POSTFIX_PORT").isEmpty()) {
    return QString();
  }
  const QString why = mdrtest::peerEnv("MDR_PEER_POSTFIX_NO_PEER");
  return QStringLiteral("Postfix test peer not running (MDR_PEER_POSTFIX_* not set") +
         (why.isEmpty() ? QString() : QStringLiteral(": ") + why) + QLatin1Char(')');
}

// The messages in mailbox `box` (customer, manager or office, of peer.test)
// whose subject holds the token; waits until at least `atLeast` are there,
// or up to `waitMs` (then answers what is there).
inline QList<mdr::mail::ParsedMail> received(const QString &box, const QString &token,
                                             int atLeast = 1, int waitMs = 10000) {
  const QDir d(mdrtest::peerEnv("MDR_PEER_POSTFIX_MAIL") + QLatin1Char('/') + box +
               QStringLiteral("/new"));
  QDeadlineTimer deadline(waitMs);
  for (;;) {
    QList<mdr::mail::ParsedMail> out;
    for (const QString &f : d.entryList(QDir::Files)) {
      QFile file(d.filePath(f));
      mdr::mail::ParsedMail p;
      if (file.open(QIODevice::ReadOnly) && mdr::mail::parseMail(file.readAll(), p) &&
          p.subject.contains(token)) {
        out << p;
      }
    }
    if (out.size() >= atLeast || deadline.hasExpired()) {
      return out;
    }
    QThread::msleep(50);
  }
}

// The size of the peer's log now: the mark sessionsSince reads on from.
inline qint64 logSize() {
  return QFileInfo(mdrtest::peerEnv("MDR_PEER_POSTFIX_LOG")).size();
}

// The server's lines of the SMTP sessions that ended since the mark ("...
// disconnect from ... ehlo=2 starttls=1 auth=1 mail=2 ..."); waits until
// at least `atLeast` are there, or up to `waitMs`.
inline QStringList sessionsSince(qint64 mark, int atLeast, int waitMs = 10000) {
  QDeadlineTimer deadline(waitMs);
  for (;;) {
    QStringList out;
    QFile f(mdrtest::peerEnv("MDR_PEER_POSTFIX_LOG"));
    if (f.open(QIODevice::ReadOnly) && f.seek(mark)) {
      for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.contains("]: disconnect from ") && !line.contains(" commands=0/0")) {
          out << QString::fromUtf8(line);
        }
      }
    }
    if (out.size() >= atLeast || deadline.hasExpired()) {
      return out;
    }
    QThread::msleep(50);
  }
}

} // namespace postfixpeer
