/*
 * Tries FTP and POP3 settings on the real server and turns the result into a TestOutcome with a
 * message and a box style. RunFtpTest connects, enters the folder, sends a file and deletes it,
 * each through one retrying helper; an FtpError becomes the failure message, and the settling code
 * after it runs on success and failure alike. ShowFtpTest wraps that run for a dialog, using the
 * control stored by SetFTPControl or a local one. RunPop3Test works from return codes instead of
 * exceptions and uses only objects of its own.
 */
#include "setupkit/ConnectionTests.h"

#include "environment/modMsgBox.h"
#include "messaging/mod35Comm.h"
#include "platform/mail/Pop3Mail.h"
#include "platform/mail/SslObject.h"
#include "platform/transfer/FtpControl.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QThread>
#include <curl/curl.h>

namespace setupkit {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kCheckAndRetry =
    QStringLiteral("Please verify that the connection information is correct\r\n");

// The codes are compared as signed int, the type of the parameter, so 0x80010108 is matched as
// -2147417848. Any other number ends the step at its first failure.
bool isRetryable(int number) {
  return number == int(0x80010108u) || number == int(0x8004200Au);
}

// Returned by reference so that the setter and the getter work on the same pointer. It is not
// owned: whoever sets it must keep the control alive or set null again.
mdr::net::FtpControl *&sharedFtp() {
  static mdr::net::FtpControl *ftp = nullptr;
  return ftp;
}

} // namespace

void SetFTPControl(mdr::net::FtpControl *ftp) {
  sharedFtp() = ftp;
}

mdr::net::FtpControl *FTPControl() {
  return sharedFtp();
}

// Only a count of 1 drops the plural: "1 message found.", but "0 messages found."
QString Pop3PassedText(int messages) {
  return QStringLiteral("The POP3 server settings PASSED testing.") + kCrLf + kCrLf +
         QString::number(messages) + QStringLiteral(" message") +
         (messages == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" found.");
}

QString Pop3FailedText(const QString &reason) {
  return QStringLiteral("The POP3 server settings FAILED testing.") + kCrLf + kCrLf + reason +
         kCrLf + kCrLf + kCheckAndRetry +
         QStringLiteral("and that you are currently connected to the Internet.");
}

void takeFtpServer(FtpTestInput &in, const QString &serverBox) {
  const QString server = serverBox.trimmed();
  const qsizetype colon = server.lastIndexOf(QLatin1Char(':'));
  bool isPort = false;
  // "host:2121" gives host and 2121. In "host:abc" the text after the colon is no number, so the
  // whole text stays the server name, with port 21; a colon in first place is not taken as a
  // separator either.
  const int port = colon > 0 ? server.mid(colon + 1).toInt(&isPort) : 0;
  in.server = isPort ? server.left(colon) : server;
  in.port = isPort ? port : 21;
}

void ShowFtpTest(const FtpTestInput &in, const std::function<void(bool busy)> &busy) {
  mdr::net::FtpControl own;
  mdr::net::FtpControl *ftp = FTPControl() ? FTPControl() : &own;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The pages are disabled before the run because processEvents can deliver clicks while the
  // control settles.
  busy(true);
  const TestOutcome out = RunFtpTest(*ftp, in, [] { QCoreApplication::processEvents(); });
  // Pages and cursor are restored before the message, so that the box does not open under the wait
  // cursor.
  busy(false);
  QApplication::restoreOverrideCursor();
  modMsgBox::MsgBox(out.message, out.style);
}

TestOutcome RunFtpTest(mdr::net::FtpControl &ftp, const FtpTestInput &in,
                       const std::function<void()> &events) {
  using mdr::net::FtpControl;
  using mdr::net::FtpError;
  // This must return ahead of the settling code at the end, which would abort and disconnect the
  // running process's transfer.
  if (ftp.currentState() != FtpControl::NotConnected) {
    return {false,
            QStringLiteral("The FTP connection is in use by a running process.") + kCrLf +
                QStringLiteral("Please try again when the process has finished."),
            48};
  }
  const QString local = QDir(in.localFolder).filePath(QStringLiteral("test.txt"));
  QString remoteFolder = in.folder.trimmed();
  remoteFolder.replace(QLatin1Char('\\'), QLatin1Char('/'));
  // An empty folder stays empty and the test remains in the log-in folder; "pub\in" becomes
  // "pub/in/".
  if (!remoteFolder.isEmpty() && !remoteFolder.endsWith(QLatin1Char('/'))) {
    remoteFolder += QLatin1Char('/');
  }

  TestOutcome outcome;
  int retries = 0;
  // Runs one step, again after 50 ms while the connection drops for a
  // passing reason, at most five times in one test.
  auto step = [&](const std::function<void()> &fn) {
    for (;;) {
      try {
        fn();
        return;
      } catch (const FtpError &e) {
        // The count is shared by all steps: three retries while connecting leave two for the rest.
        // It rises only for retryable numbers, and the sixth such failure is thrown on.
        if (isRetryable(e.number()) && ++retries <= 5) {
          QThread::msleep(50);
          continue;
        }
        throw;
      }
    }
  };
  bool folderMissing = false;
  try {
    QFile f(local);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write("\r\n") != 2) {
      // Thrown as an FtpError so that a local write failure reaches the same failure message as a
      // server error.
      throw FtpError(FtpControl::ErrorBase + int(CURLE_WRITE_ERROR),
                     QStringLiteral("Cannot write the test file ") +
                         QDir::toNativeSeparators(local) + QStringLiteral(": ") + f.errorString());
    }
    // Closing flushes the two bytes to disk; sendFile opens the file by its path and could
    // otherwise find it empty.
    f.close();
    ftp.setServerAddress(in.server.trimmed());
    ftp.setServerPort(in.port);
    ftp.setUserName(in.userId.trimmed());
    ftp.setPassword(in.password);
    ftp.setSecurity(in.security);
    ftp.setTls(in.tls);
    step([&] { ftp.connectToServer(); });
    if (!remoteFolder.isEmpty()) {
      try {
        step([&] { ftp.changeCurrentFolder(remoteFolder); });
      } catch (const FtpError &e) {
        // Only this refusal counts as a missing folder, reported apart from a failed log-in;
        // anything else goes to the outer handler.
        if (e.number() != FtpControl::ErrorBase + int(CURLE_REMOTE_ACCESS_DENIED)) {
          throw;
        }
        folderMissing = true;
      }
    }
    if (!folderMissing) {
      step([&] { ftp.sendFile(local, 0, QStringLiteral("test.txt"), false); });
      step([&] { ftp.deleteFile(QStringLiteral("test.txt")); });
      // Done before the outcome is set, so an error while disconnecting turns the test into a
      // failure.
      ftp.disconnectFromServer();
      outcome = {true, QStringLiteral("The FTP connection PASSED testing."), 64};
    } else {
      outcome = {false,
                 QStringLiteral("The FTP connection PASSED testing,") + kCrLf +
                     QStringLiteral("but the folder '") + remoteFolder +
                     QStringLiteral("' was NOT found on the server.") + kCrLf + kCrLf +
                     QStringLiteral("Please verify that the specified folder has been created on "
                                    "the server") +
                     kCrLf +
                     QStringLiteral("and that you have sufficient permissions to access and "
                                    "update it."),
                 48};
    }
  } catch (const FtpError &e) {
    outcome = {false,
               QStringLiteral("The FTP connection FAILED testing due to the following error:") +
                   kCrLf + QString::number(e.number()) + QStringLiteral(": ") + e.description() +
                   kCrLf + kCrLf + kCheckAndRetry +
                   QStringLiteral("and that you currently are connected to the Internet."),
               48};
  }
  // Settle the control whatever happened: abort what may still run, wait
  // until it is idle or closed, and close it.
  for (int i = 0; i < 300; ++i) {
    ftp.setAbort(true);
    if (events) {
      events();
    }
    const int state = ftp.currentState();
    if (state == FtpControl::NotConnected || state == FtpControl::Idle) {
      break;
    }
    QThread::msleep(50);
  }
  // The abort request is withdrawn before the disconnect, and before a shared control goes back to
  // its other users.
  ftp.setAbort(false);
  if (ftp.currentState() != FtpControl::NotConnected) {
    try {
      ftp.disconnectFromServer();
    } catch (const FtpError &) {
      // Already gone: nothing left to close.
    }
  }
  // Windows refuses to delete a read-only file, so the file is made writable first. A failed
  // removal does not change the outcome.
  QFile::setPermissions(local, QFile::ReadOwner | QFile::WriteOwner);
  QFile::remove(local);
  return outcome;
}

TestOutcome RunPop3Test(const Pop3TestInput &in) {
  mdr::mail::Pop3Mail pop;
  mdr::mail::SslObject ssl;
  ssl.tls = in.tls;
  pop.setMailServer(in.server.trimmed());
  pop.setAccount(in.userId.trimmed());
  pop.setPassword(in.password);
  if (in.sslType == 1) {
    pop.setSSL(&ssl);
  }
  pop.setPort(in.port);
  const int rc = pop.connect();
  if (rc != 0) {
    return {false, Pop3FailedText(mod35Comm::POP3FailureText(rc, pop.errorDesc())), 48};
  }
  const int count = pop.getMessageCount();
  // Disconnects before the count is judged, so the session is closed on both paths. A negative
  // count is an error code with its sign turned: -3 is reported as error 3.
  pop.disconnect();
  if (count < 0) {
    return {false, Pop3FailedText(mod35Comm::POP3ErrorText(-count)), 48};
  }
  return {true, Pop3PassedText(count), 64};
}

} // namespace setupkit
