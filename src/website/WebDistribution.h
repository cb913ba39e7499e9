#pragma once
// The last two steps of the web-site run: the shared and static web files
// (the hosted service's shared scripts, fetched with the installed templates
// as stand-by, and the static style sheets, pictures and MD5 script of the
// templates folder), and the distribution of the whole set to a folder, the
// shop's FTP server or the hosted service's account folder over SFTP.
//
// A visitor never sees a mix of two runs' files: every file first goes to
// the destination under a hidden passing name ("." + its own name +
// ".part"), and only when all have arrived is each put in place under its
// own name, the pages last, so that a page never names a script that is not
// there yet. A failure before that point leaves the site as it was; passing
// files that a killed run left behind are removed at the start of the next
// (on an FTP server by the names written down before each send: its
// listing may hide them).

#include "platform/transfer/CurlPump.h"
#include "website/mod35ProcessWebSiteRepairStatus.h"

#include <QFileDevice>
#include <QString>
#include <QStringList>

namespace mdr::net {
class FtpControl;
class cls35SFTP;
} // namespace mdr::net

namespace mod35ProcessWebSiteRepairStatus {

// The modes of what the run puts into a destination folder: files readable
// by every account (rw-r--r--), folders it makes open to them (rwxr-xr-x).
// The published files hold nothing readable without a customer's
// identifiers.
constexpr QFileDevice::Permissions kPublishedFile =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
    QFileDevice::ReadOther;
constexpr QFileDevice::Permissions kPublishedFolder =
    kPublishedFile | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;

// The installed web templates: the program folder + "Templates/Web/Repair
// Status Lookup/".
QString TemplatesFolder();

// Hosted-service account values that come with the shop's account: the
// shared-files folder (an https address ending in "/"; empty for none), the
// number naming the version script, the account's password.
QString RSSharedFolderURL();
QString SharedScriptVersion();
QString RSPassword();
// RSRoot + the account folder ("r" and five digits) + "/".
QString HostedAccountRemoteFolder();

// "host:port" names its port; otherwise the protocol's own.
void SplitServerAddress(const QString &server, int defaultPort, QString *host, int *port);
// The hosted service's SFTP server, port and account on a new client; its
// Connect then checks the server's host key against the known-hosts file
// before any credential is sent (the upload and the setup dialog's test).
void PrepareHostedServiceSftp(mdr::net::cls35SFTP &sftp);

// Fetches the address into the local file (up to four tries); true only
// when the last answer had status 200. Only https addresses are fetched.
bool DownloadSharedWebFile(const QString &address, const QString &localPath);

// The shared-and-static step: the three shared scripts into the work folder
// (listed in WebFileList), the seven static files listed in
// TemplateFileList.
void WriteSharedAndStaticFiles(WebSiteRun &run);

// The distribution step. Folder errors are raised (rt::RuntimeError) to the
// run's error handling, after the passing files are removed again; an upload
// failure is logged here and gives false.
bool DistributeWebFiles(WebSiteRun &run);

// The FTP control the upload uses (the main window's); without one the
// module keeps its own.
void SetFTPControl(mdr::net::FtpControl *ftp);
// Certificate checks of the shared-file download (the tests' own CA file).
void SetSharedFileTls(const mdr::net::TlsSettings &tls);

// The order in which the passing files take their own names: everything a
// page names before the pages, the look-up page and its copy last.
QStringList PublishOrder(const QStringList &names);

} // namespace mod35ProcessWebSiteRepairStatus
