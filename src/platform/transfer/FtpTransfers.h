#pragma once
// What several parts of the program do with the FTP control in the same way:
// take the server of a setting, and stop the control's work within a
// bounded time.
#include "platform/transfer/FtpControl.h"

#include <functional>

namespace mdr::net {

// The server of a shop's setting: "name" or "name:port" (port 21 when none).
void SetFtpServer(FtpControl &ftp, const QString &server);

// Asks the control to abort until it rests (not connected, or connected and
// idle), letting `yield` run between the requests; a control that does not
// come to rest within `msecs` is given up. Answers the state it ends in.
int AbortFtpWork(FtpControl &ftp, int msecs, const std::function<void()> &yield);

} // namespace mdr::net
