/*
 * Maps a path to a server object, made at the first meeting and kept for the run. The existence
 * checks for files and folders ask that object first. This computer is looked up once, while
 * another server is put to gPing at each question.
 */
#include "environment/clsFileServers.h"

#include "environment/Paths.h"
#include "environment/clsComputer.h"
#include "environment/clsPing.h"

#include <QHostAddress>
#include <QHostInfo>

bool clsFileServer::IsLocalComputer() {
  // Decided once, so the name must be set before the first question, as Server() does.
  if (!localComputed_) {
    localComputed_ = true;
    local_ = serverName_.compare(gComputer().ComputerName(), Qt::CaseInsensitive) == 0;
  }
  return local_;
}

bool clsFileServer::DoesServerExist() {
  if (IsLocalComputer()) {
    // Local paths never wait for the network: the computer's own address is
    // looked up once, and the loopback address serves when the host name
    // does not resolve.
    if (localAddress_.isEmpty()) {
      const QHostInfo info = QHostInfo::fromName(serverName_);
      for (const QHostAddress &a : info.addresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol) {
          localAddress_ = a.toString();
          break;
        }
      }
      if (localAddress_.isEmpty()) {
        localAddress_ = QStringLiteral("127.0.0.1");
      }
    }
    exists_ = true;
    ipAddress_ = localAddress_;
  } else {
    exists_ = gPing().DoesServerExist(serverName_);
    // IPAddress() takes no server name, so it is read straight after the query it belongs to.
    ipAddress_ = gPing().IPAddress();
  }
  return exists_;
}

QString clsFileServer::IPAddress() {
  return DoesServerExist() ? ipAddress_ : QString();
}

// "//Nas/a" and "//NAS/b" share the key "NAS". The reference stays good as the map grows.
clsFileServer &clsFileServers::Server(const QString &path) {
  const QString name =
      mdrpath::isNetworkPath(path) ? clsPing::ParseServerName(path) : gComputer().ComputerName();
  const QString key = name.toUpper();
  auto it = servers_.find(key);
  if (it == servers_.end()) {
    auto server = std::make_unique<clsFileServer>();
    server->setServerName(name);
    it = servers_.emplace(key, std::move(server)).first;
    order_ << key;
  }
  return *it->second;
}

QList<clsFileServer *> clsFileServers::Servers() const {
  QList<clsFileServer *> out;
  // Order of first meeting, not the map's alphabetical order.
  for (const QString &k : order_) {
    out << servers_.at(k).get();
  }
  return out;
}

clsFileServers &gFileServers() {
  static clsFileServers s;
  return s;
}
