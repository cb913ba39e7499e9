#pragma once
// The HTTP test peer as the gateway tests see it: the requests it logged,
// and files it serves as a gateway's answers. Header only.
#include "mdrtest.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QUuid>

namespace httppeer {

// The requests the peer recorded whose path starts with `prefix`.
inline QList<QJsonObject> requests(const QString &prefix) {
  QList<QJsonObject> out;
  QFile f(mdrtest::peerEnv("MDR_PEER_HTTP_LOG"));
  if (!f.open(QIODevice::ReadOnly)) {
    return out;
  }
  for (const QByteArray &line : f.readAll().split('\n')) {
    const QJsonObject o = QJsonDocument::fromJson(line).object();
    if (o.value(QStringLiteral("path")).toString().startsWith(prefix)) {
      out << o;
    }
  }
  return out;
}

// A file the peer serves, in a folder of its own; its path on the peer.
inline QString servedFile(const QString &name, const QByteArray &content) {
  const QString dir = QUuid::createUuid().toString(QUuid::Id128).left(12);
  const QString root = mdrtest::peerEnv("MDR_PEER_HTTP_ROOT");
  QDir(root).mkpath(dir);
  QFile f(root + QLatin1Char('/') + dir + QLatin1Char('/') + name);
  if (f.open(QIODevice::WriteOnly)) {
    f.write(content);
  }
  return QLatin1Char('/') + dir + QLatin1Char('/') + name;
}

} // namespace httppeer
