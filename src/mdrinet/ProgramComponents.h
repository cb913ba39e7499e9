#pragma once
// The transfer components that live beside the main window and serve every
// process: one FTP control, one SMTP sender and one compression object.
// Their progress feeds the status bar's progress display while a process
// step runs (gProgressCaption set); the FTP conversation goes to the
// process log at the verbose level.
#include <QString>

namespace mdr::net {
class FtpControl;
}
namespace mdr::mail {
class SmtpMail;
}
namespace mdr::zip {
class ZipArchive;
}

namespace programcomponents {

mdr::net::FtpControl &FTP();
mdr::mail::SmtpMail &oSMTP();
mdr::zip::ZipArchive &oZip();

// The event handlers, public so that they can be driven directly.
void FTP_FileTransferStatus(qint64 fileSize, qint64 bytesTransferred);
void FTP_SessionLine(const QString &line);
void oSMTP_Progress(qint64 bytesSent, qint64 bytesTotal);
void oZip_GlobalStatus(qint64 bytesTotal, qint64 bytesProcessed);

// The proxy of every FTP transfer: 1 SOCKS 4, 2 SOCKS 5, otherwise none.
void ConfigureFTPFirewall(int proxyType, const QString &address, int port);
// At program end: aborts the FTP control's work, waiting at most about 15
// seconds for it to become idle, then disconnects it.
void StopFTP();

} // namespace programcomponents
