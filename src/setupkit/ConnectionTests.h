#pragma once
// The Test FTP and Test POP3 buttons of the setup dialogs: each tries the
// settings as entered, at once and without saving them, and ends in one
// message saying whether they passed. The runs are free of windows: the
// dialog disables its pages and shows the wait cursor around them and shows
// the outcome with the program's message box (ShowFtpTest does that for the
// FTP test).
#include "platform/transfer/CurlPump.h"

#include <QString>
#include <functional>

namespace mdr::net {
class FtpControl;
}

namespace setupkit {

struct TestOutcome {
  bool passed = false;
  QString message;
  int style = 0; // 64 information, 48 exclamation
};

struct FtpTestInput {
  QString server, userId, password, folder; // password in clear
  int port = 21;
  int security = 0; // FtpControl::Security
  mdr::net::TlsSettings tls;
  // The folder the local test file "test.txt" is written to; it must exist.
  QString localFolder;
};

// The FTP server box as the test takes it: "host" or "host:port", trimmed;
// without a port (or with one that is not a number) the port is 21.
void takeFtpServer(FtpTestInput &in, const QString &serverBox);

// Logs in, enters the folder (backslashes become slashes, a closing slash
// is added), sends a small test file and deletes it again. Whatever happens
// the control is left disconnected and the local test file is removed, so
// that a failed test never leaves the program's one FTP client connected
// to the test's server. A control already busy with a running process is
// not touched. `events` lets pending window events run while the control
// settles.
TestOutcome RunFtpTest(mdr::net::FtpControl &ftp, const FtpTestInput &in,
                       const std::function<void()> &events = {});

struct Pop3TestInput {
  QString server, userId, password; // password in clear
  int sslType = 0;                  // 1: TLS, the server's certificate verified
  int port = 110;
  mdr::net::TlsSettings tls;
};

// Connects, counts the messages and disconnects; reads and deletes nothing.
TestOutcome RunPop3Test(const Pop3TestInput &in);

// The program's one FTP client, which the dialogs' tests use.
void SetFTPControl(mdr::net::FtpControl *ftp);
mdr::net::FtpControl *FTPControl();

// The Test FTP button of a dialog: the test on the program's FTP client (a
// private one where the program has none) under the wait cursor, the
// dialog's pages disabled through busy around it, then the outcome in the
// program's message box.
void ShowFtpTest(const FtpTestInput &in, const std::function<void(bool busy)> &busy);

// The texts of the outcomes.
QString Pop3PassedText(int messages);
QString Pop3FailedText(const QString &reason);

} // namespace setupkit
