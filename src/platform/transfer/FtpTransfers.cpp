/*
 * Splits a server setting into address and port, and polls a control until its work has stopped or
 * time runs out.
 */
#include "platform/transfer/FtpTransfers.h"

#include <QDeadlineTimer>

namespace mdr::net {

void SetFtpServer(FtpControl &ftp, const QString &server) {
  const qsizetype colon = server.lastIndexOf(QLatin1Char(':'));
  bool isPort = false;
  // "host:2121" gives port 2121; "host:abc" fails toInt, so the whole text stays the address with
  // port 21.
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

} // namespace mdr::net
