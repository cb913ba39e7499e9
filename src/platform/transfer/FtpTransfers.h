#pragma once
// What several parts of the program do with the FTP control in the same way:
// stop its work within a bounded time, and deliver a file so that the
// remote name never shows a half-sent file.
#include "platform/transfer/FtpControl.h"

#include <functional>

namespace mdr::net {

// The server of a shop's setting: "name" or "name:port" (port 21 when none).
void SetFtpServer(FtpControl &ftp, const QString &server);

// Asks the control to abort until it rests (not connected, or connected and
// idle), letting `yield` run between the requests; a control that does not
// come to rest within `msecs` is given up. Answers the state it ends in.
int AbortFtpWork(FtpControl &ftp, int msecs, const std::function<void()> &yield);

// The name a file is sent under before it takes its own name.
QString TemporaryRemoteName(const QString &remoteName);

// Sends localPath into the current remote folder under a temporary name and,
// once it is there in full, gives it remoteName. With replaceExisting the
// old file of that name is deleted just before the rename, so a reader finds
// the old file or the new one, never a part of either. A failed send removes
// the temporary file where it can and leaves the old file alone. Raises
// FtpError.
void SendFileViaTemporaryName(FtpControl &ftp, const QString &localPath, const QString &remoteName,
                              bool replaceExisting);

} // namespace mdr::net
