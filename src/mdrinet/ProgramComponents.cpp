/*
 * Builds each transfer component at its first request and connects its signals in the same step,
 * so no caller gets one whose progress goes nowhere. The signals end in the plain handler
 * functions below: progress is dropped while gProgressCaption is empty, but session lines go to
 * the log regardless. Proxy setup and shutdown work on the same FTP object.
 */
#include "mdrinet/ProgramComponents.h"

#include "app/AppGlobals.h"
#include "app/mod35Scheduler.h"
#include "platform/mail/SmtpMail.h"
#include "platform/transfer/FtpControl.h"
#include "platform/zip/ZipArchive.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace programcomponents {

// The initialiser of the static runs once, and the object is not deleted here, so callers may keep
// the reference or its address.
mdr::net::FtpControl &FTP() {
  static mdr::net::FtpControl *ftp = [] {
    auto *f = new mdr::net::FtpControl();
    QObject::connect(f, &mdr::net::FtpControl::fileTransferStatus, f,
                     [](const QString &, const QString &, qint64 size, qint64 done) {
                       FTP_FileTransferStatus(size, done);
                     });
    QObject::connect(f, &mdr::net::FtpControl::sessionLine, f,
                     [](const QString &line, int) { FTP_SessionLine(line); });
    return f;
  }();
  return *ftp;
}

mdr::mail::SmtpMail &oSMTP() {
  static mdr::mail::SmtpMail *smtp = [] {
    auto *s = new mdr::mail::SmtpMail();
    QObject::connect(s, &mdr::mail::SmtpMail::progress, s,
                     [](qint64 sent, qint64 total) { oSMTP_Progress(sent, total); });
    return s;
  }();
  return *smtp;
}

mdr::zip::ZipArchive &oZip() {
  static mdr::zip::ZipArchive *zip = [] {
    auto *z = new mdr::zip::ZipArchive();
    QObject::connect(
        z, &mdr::zip::ZipArchive::globalStatus, z,
        [](int, int, qint64 total, qint64 processed) { oZip_GlobalStatus(total, processed); });
    return z;
  }();
  return *zip;
}

void FTP_FileTransferStatus(qint64 fileSize, qint64 bytesTransferred) {
  if (gProgressCaption.isEmpty()) {
    return;
  }
  // An upload of several files rises over the whole upload.
  if (gFTPBytesTotal != 0) {
    // With 300 bytes done of a total of 1000, 50 bytes of the current file show as 350 of 1000.
    mod35Scheduler::ShowProcessProgress(gFTPBytesDone + bytesTransferred, gFTPBytesTotal, true);
  } else {
    mod35Scheduler::ShowProcessProgress(bytesTransferred, fileSize, true);
  }
}

void FTP_SessionLine(const QString &line) {
  // The control masks PASS and ACCT already; mask again so that no other
  // source of lines can put a password into the log.
  mod35Scheduler::WriteProcessLog(mdr::net::FtpControl::maskSessionLine(line), 2, -1);
}

void oSMTP_Progress(qint64 bytesSent, qint64 bytesTotal) {
  if (!gProgressCaption.isEmpty()) {
    mod35Scheduler::ShowProcessProgress(bytesSent, bytesTotal, true);
  }
}

void oZip_GlobalStatus(qint64 bytesTotal, qint64 bytesProcessed) {
  if (!gProgressCaption.isEmpty()) {
    mod35Scheduler::ShowProcessProgress(bytesProcessed, bytesTotal, true);
  }
}

void ConfigureFTPFirewall(int proxyType, const QString &address, int port) {
  auto &ftp = FTP();
  // Any type other than 1 or 2 switches the proxy off; the address and port are stored even then.
  ftp.setFirewallType(proxyType == 1   ? mdr::net::FtpControl::Socks4
                      : proxyType == 2 ? mdr::net::FtpControl::Socks5
                                       : mdr::net::FtpControl::NoFirewall);
  ftp.setFirewallAddress(address);
  // A port above 32767 is a valid port; it is kept whole.
  ftp.setFirewallPort(port);
}

void StopFTP() {
  auto &ftp = FTP();
  // The deadline bounds the wait if the control stays busy. Each round sets the abort again and
  // lets events run for at most about 50 ms, so that the control can react.
  QDeadlineTimer until(15000);
  int state = ftp.currentState();
  while (state != mdr::net::FtpControl::NotConnected && state != mdr::net::FtpControl::Idle &&
         !until.hasExpired()) {
    ftp.setAbort(true);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    state = ftp.currentState();
  }
  // An idle control, or one still busy at the deadline, is disconnected here. A standard exception
  // is swallowed so that it cannot stop the program's end.
  if (ftp.currentState() != mdr::net::FtpControl::NotConnected) {
    try {
      ftp.disconnectFromServer();
    } catch (const std::exception &) {
    }
  }
}

} // namespace programcomponents
