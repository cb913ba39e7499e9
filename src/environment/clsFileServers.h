#pragma once
// One object per file server met during the run, answering whether the
// server can be found, whether it is this computer, and its address.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>

class clsFileServer {
public:
  bool DoesServerExist();
  QString IPAddress();
  bool IsLocalComputer();
  void setServerName(const QString &name) { serverName_ = name; }
  QString ServerName() const { return serverName_; }

private:
  QString serverName_;
  QString ipAddress_;
  bool exists_ = false;
  bool localComputed_ = false;
  bool local_ = false;
  QString localAddress_; // this computer's address, looked up once
};

class clsFileServers {
public:
  // The server of a path: the host of "//host/...", "\\host\..." and
  // "scheme://host/..."; this computer for every other path.
  clsFileServer &Server(const QString &path);
  QList<clsFileServer *> Servers() const;

private:
  std::map<QString, std::unique_ptr<clsFileServer>> servers_; // by upper-case name
  QStringList order_;
};

clsFileServers &gFileServers();
