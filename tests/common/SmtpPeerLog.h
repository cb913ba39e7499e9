#pragma once
// The SMTP test peer's account of its sessions (MDR_PEER_SMTP_LOG): which of
// its connections carried each message it kept.
#include "mdrtest.h"

#include <QFile>
#include <QList>

namespace smtppeer {

// The number of the connection of each kept message one of whose recipients
// holds `token`, in the order the peer took them.
inline QList<int> connectionsOf(const QString &token) {
  QList<int> out;
  QFile f(mdrtest::peerEnv("MDR_PEER_SMTP_LOG"));
  if (!f.open(QIODevice::ReadOnly)) {
    return out;
  }
  for (const QByteArray &line : f.readAll().split('\n')) {
    const QList<QByteArray> words = line.split(' ');
    if (words.size() == 3 && words[0] == "message" &&
        words[2].toLower().contains(token.toLower().toLatin1())) {
      out << words[1].toInt();
    }
  }
  return out;
}

} // namespace smtppeer
