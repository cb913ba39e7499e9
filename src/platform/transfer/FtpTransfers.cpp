#include "platform/transfer/FtpTransfers.h"

#include <QDeadlineTimer>

namespace mdr::net {

void SetFtpServer(FtpControl &ftp, const QString &server) {
  const qsizetype colon = server.lastIndexOf(QLatin1Char(':'));
  bool isPort = false;
  const int port = colon > 0 ? server.mid(colon + 1).toInt(&isPort) : 0;
  ftp.setServerAddress(isPort ? server.left(colon) : server);
  ftp.setServerPort(isPort ? port : 21);
}

int AbortFtpWork(FtpControl &ftp, int msecs, const std::function<void()> &yield) {
  QDeadlineTimer until(msecs);
  int state = ftp.currentState();
  while (state != FtpControl::NotConnected && state != FtpControl::Idle && !until.hasExpired()) {
    ftp.setAbort(true);
    if (yield) {
      yield();
    }
    state = ftp.currentState();
  }
  return state;
}

QString TemporaryRemoteName(const QString &remoteName) {
  return remoteName + QStringLiteral(".partial");
}

void SendFileViaTemporaryName(FtpControl &ftp, const QString &localPath, const QString &remoteName,
                              bool replaceExisting) {
  const QString temporary = TemporaryRemoteName(remoteName);
  try {
    ftp.sendFile(localPath, 0, temporary, false);
  } catch (const FtpError &) {
    try {
      ftp.deleteFile(temporary);
    } catch (const FtpError &) {
    }
    throw;
  }
  if (replaceExisting) {
    ftp.deleteFile(remoteName);
  }
  ftp.renameFile(temporary, remoteName);
}

} // namespace mdr::net
