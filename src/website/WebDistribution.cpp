#include "website/WebDistribution.h"

#include "app/AppGlobals.h"
#include "app/ProcessQueue.h"
#include "app/mod35Scheduler.h"
#include "core/Variant.h"
#include "environment/MakerAddresses.h"
#include "environment/clsEncryptionLegacy.h"
#include "environment/clsMDRRegistrySettings.h"
#include "messaging/MessagingGlobals.h"
#include "platform/files/DurableFiles.h"
#include "platform/transfer/FtpControl.h"
#include "platform/transfer/FtpPassingFiles.h"
#include "platform/transfer/HttpClient.h"
#include "platform/transfer/cls35SFTP.h"
#include "website/WebLineWriter.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QThread>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

namespace mod35ProcessWebSiteRepairStatus {

namespace {

mdr::net::FtpControl *gFtp = nullptr;
mdr::net::TlsSettings gSharedFileTls;

const QString kPart = QStringLiteral(".part");

// The name a file arrives under: hidden (a leading "."), so that folder
// listings and the web server's index pages do not show it.
QString passingName(const QString &name) {
  return QLatin1Char('.') + name + kPart;
}

// A passing file that a run cut off (killed, or a lost connection) left in
// the destination: a hidden one of this program's form, or one of the older
// visible form ("name.part") of a file this run publishes. Other ".part"
// files are the shop's own and stay.
bool isStalePassingFile(const QString &entry, const QSet<QString> &published) {
  if (!entry.endsWith(kPart) || entry.size() <= kPart.size()) {
    return false;
  }
  if (entry.startsWith(QLatin1Char('.')) && entry.size() > kPart.size() + 1) {
    return true;
  }
  return published.contains(entry.chopped(kPart.size()));
}

void log(const QString &message, int level = 2) {
  mod35Scheduler::WriteProcessLog(message, level, -1, mod35Scheduler::LogInformation, 0, QString());
}

QString quoted(const QString &text) {
  return QLatin1Char('"') + text + QLatin1Char('"');
}

QString nameOf(const QString &path) {
  return QFileInfo(path).fileName();
}

mdr::net::FtpControl &ftpControl() {
  if (gFtp) {
    return *gFtp;
  }
  static mdr::net::FtpControl own;
  return own;
}

void splitServer(const QString &server, int defaultPort, QString *host, int *port) {
  SplitServerAddress(server, defaultPort, host, port);
}

// A destination that takes files under passing names and then puts them in
// place under their own names.
class Destination {
public:
  virtual ~Destination() = default;
  virtual void put(const QString &localPath, const QString &passingName) = 0;
  // (passing name, own name), in the order given.
  virtual void putInPlace(const QList<QPair<QString, QString>> &renames) = 0;
  // Removes passing files after a failure; never raises.
  virtual void discard(const QStringList &passingNames) = 0;
  // The file names in the destination folder, hidden ones too where the
  // server shows them; empty when it cannot be listed (never raises).
  virtual QStringList list() = 0;
  // Removes the passing files that earlier runs are known to have left,
  // whatever a listing shows; answers how many.
  virtual int removeRecordedLeftovers() { return 0; }
};

class FolderDestination : public Destination {
public:
  explicit FolderDestination(const QString &folder) : folder_(folder) {}
  void put(const QString &localPath, const QString &passingName) override {
    const QString target = folder_ + passingName;
    DeleteWebFile(target);
    if (!QFile::copy(localPath, target)) {
      throw rt::RuntimeError(75, QStringLiteral("Unable to copy the web file ") +
                                     quoted(localPath) + QStringLiteral(" to ") + quoted(target));
    }
    // A copy takes the mode of the work file, which the program keeps from
    // other accounts; a web server's account must read the published one.
    // (A folder whose file system has no modes keeps its own.)
    QFile::setPermissions(target, kPublishedFile);
  }
  void putInPlace(const QList<QPair<QString, QString>> &renames) override {
    for (const auto &[from, to] : renames) {
      // rename(2) replaces the old file in one step, also a read-only one;
      // the new one is on disk before it takes the name.
      QString error;
      if (!durable::renameInto(folder_ + from, folder_ + to, &error)) {
        throw rt::RuntimeError(75, QStringLiteral("Unable to replace the web file ") +
                                       quoted(folder_ + to) + QStringLiteral(": ") + error);
      }
    }
  }
  void discard(const QStringList &passingNames) override {
    for (const QString &n : passingNames) {
      QFile::remove(folder_ + n);
    }
  }
  QStringList list() override {
    return QDir(folder_).entryList(QDir::Files | QDir::Hidden | QDir::System);
  }

private:
  QString folder_;
};

class SftpDestination : public Destination {
public:
  SftpDestination(mdr::net::cls35SFTP &sftp, const QString &folder)
      : sftp_(sftp), folder_(folder) {}
  void put(const QString &localPath, const QString &passingName) override {
    sftp_.SendFile(localPath, folder_ + passingName);
  }
  void putInPlace(const QList<QPair<QString, QString>> &renames) override {
    QList<QPair<QString, QString>> paths;
    for (const auto &[from, to] : renames) {
      paths.append({folder_ + from, folder_ + to});
    }
    sftp_.RenameFiles(paths);
  }
  void discard(const QStringList &passingNames) override {
    for (const QString &n : passingNames) {
      if (!sftp_.Connected()) {
        return;
      }
      try {
        sftp_.DeleteFile(folder_ + n);
      } catch (const std::exception &) {
      }
    }
  }
  QStringList list() override {
    QStringList names;
    try {
      mdr::net::cls35SFTPDirectory dir;
      dir.setSFTPObject(&sftp_);
      dir.setName(folder_.isEmpty() ? QStringLiteral(".") : folder_);
      dir.ListItems();
      for (const auto &item : dir.Items()) {
        if (!item.isDirectory && !item.filename.isEmpty()) {
          names << item.filename;
        }
      }
    } catch (const std::exception &) {
    }
    return names;
  }

private:
  mdr::net::cls35SFTP &sftp_;
  QString folder_;
};

// Send failures after which the same send is made again: the FTP control's codes
// of a component whose connection broke or that was busy, and the transfer
// library's codes of a session that was lost or a transfer the server
// broke off or refused for the moment.
bool retriedSend(const mdr::net::FtpError &e) {
  const int n = e.number();
  if (n == int(0x80010108u) || n == int(0x8004200Au)) {
    return true;
  }
  for (const CURLcode c : {CURLE_PARTIAL_FILE, CURLE_UPLOAD_FAILED, CURLE_GOT_NOTHING,
                           CURLE_SEND_ERROR, CURLE_RECV_ERROR}) {
    if (n == mdr::net::FtpControl::ErrorBase + int(c)) {
      return true;
    }
  }
  return false;
}

// Most FTP servers leave dot files out of their listings: the passing names
// are written down in the process's memos before each send and struck off
// once the files have their own names, and what a cut-off run left is
// deleted by those names, also the files of pages no longer published.
class FtpDestination : public Destination {
public:
  FtpDestination(mdr::net::FtpControl &ftp, const QString &folder,
                 mdr::net::FtpPassingFiles &record)
      : ftp_(ftp), folder_(folder), record_(record) {}

  void connect() {
    ftp_.connectToServer();
    if (!folder_.isEmpty()) {
      ftp_.changeCurrentFolder(folder_);
    }
  }

  // One send with its repeats: up to five more after a failure that may
  // pass, 500 ms apart, then a last one whose error goes to the caller.
  void send(const QString &localPath, const QString &remoteName) {
    for (int repeats = 0; repeats < 5; ++repeats) {
      try {
        attempt(localPath, remoteName);
        return;
      } catch (const mdr::net::FtpError &e) {
        if (!retriedSend(e)) {
          break;
        }
        QThread::msleep(500);
      }
    }
    attempt(localPath, remoteName);
  }

  void put(const QString &localPath, const QString &passingName) override {
    entries_.insert(passingName, record_.add(ftp_, passingName));
    send(localPath, passingName);
  }
  void putInPlace(const QList<QPair<QString, QString>> &renames) override {
    for (const auto &[from, to] : renames) {
      try {
        ftp_.renameFile(from, to);
      } catch (const mdr::net::FtpError &) {
        // Some servers refuse to rename onto an existing file.
        try {
          ftp_.deleteFile(to);
        } catch (const mdr::net::FtpError &) {
        }
        ftp_.renameFile(from, to);
      }
    }
    record_.remove(entries_.values());
    entries_.clear();
  }
  void discard(const QStringList &passingNames) override {
    for (const QString &n : passingNames) {
      // A failure that ended the session leaves the files to a new one; a
      // server that cannot be reached again leaves them to the next run.
      if (!ftp_.removeLeftFile(ftp_.absolutePath(n))) {
        if (ftp_.currentState() == mdr::net::FtpControl::NotConnected) {
          return;
        }
        continue;
      }
      if (entries_.contains(n)) {
        record_.remove({entries_.take(n)});
      }
    }
  }
  int removeRecordedLeftovers() override { return record_.removeLeftovers(ftp_); }
  QStringList list() override {
    QStringList names;
    try {
      for (const mdr::net::FtpEntry &e : ftp_.listFolderContents()) {
        if (e.kind == 0) {
          names << e.name;
        }
      }
    } catch (const std::exception &) {
    }
    return names;
  }

private:
  void attempt(const QString &localPath, const QString &remoteName) {
    // A session lost on the previous try is opened again.
    if (ftp_.currentState() == mdr::net::FtpControl::NotConnected) {
      connect();
    }
    ftp_.sendFile(localPath, 0, remoteName, false);
  }

  mdr::net::FtpControl &ftp_;
  QString folder_;
  mdr::net::FtpPassingFiles &record_;
  // The record's entry of each passing name this run sent under.
  QHash<QString, QString> entries_;
};

struct OutgoingFile {
  QString path;
  qint64 size = 0;
  bool written = true; // a file of the work folder, not a template
};

// Every file under its passing name, then each under its own name.
void publish(Destination &to, const QList<OutgoingFile> &files,
             const std::function<void(int number, const OutgoingFile &)> &before,
             const std::function<void(const OutgoingFile &)> &after) {
  QStringList sent;
  // What an earlier run that was cut off left under passing names goes
  // first.
  QSet<QString> published;
  for (const OutgoingFile &f : files) {
    published.insert(nameOf(f.path));
  }
  const int recorded = to.removeRecordedLeftovers();
  QStringList stale;
  for (const QString &entry : to.list()) {
    if (isStalePassingFile(entry, published)) {
      stale << entry;
    }
  }
  if (!stale.isEmpty()) {
    to.discard(stale);
  }
  if (recorded + stale.size() > 0) {
    log(mdr::net::FtpPassingFiles::removedText(recorded + stale.size()));
  }
  try {
    for (int i = 0; i < files.size(); ++i) {
      before(i + 1, files[i]);
      const QString name = nameOf(files[i].path);
      // Named before the send: a send that breaks off may leave its part.
      sent << passingName(name);
      to.put(files[i].path, passingName(name));
      after(files[i]);
    }
    QStringList names;
    for (const OutgoingFile &f : files) {
      names << nameOf(f.path);
    }
    QList<QPair<QString, QString>> renames;
    for (const QString &n : PublishOrder(names)) {
      renames.append({passingName(n), n});
    }
    to.putInPlace(renames);
  } catch (...) {
    to.discard(sent);
    throw;
  }
}

void deleteWrittenFiles(const QList<OutgoingFile> &files) {
  for (const OutgoingFile &f : files) {
    if (f.written) {
      DeleteWebFile(f.path);
      WebYield();
    }
  }
}

void criticalFTPError(int number, const QString &description) {
  mod35Scheduler::WriteProcessLog(QStringLiteral("Critical FTP Error: ") + description, 0, -1,
                                  mod35Scheduler::LogCriticalError, number, QString());
  log(QStringLiteral("Aborting FTP processes"));
}

void abortFTP(mdr::net::FtpControl &ftp) {
  // A control that does not come to rest is given up after a while.
  QDeadlineTimer until(30000);
  int state = ftp.currentState();
  while (state != mdr::net::FtpControl::NotConnected && state != mdr::net::FtpControl::Idle &&
         !until.hasExpired()) {
    ftp.setAbort(true);
    WebYield();
    state = ftp.currentState();
  }
  if (ftp.currentState() == mdr::net::FtpControl::Idle) {
    log(QStringLiteral("Disconnecting from FTP server"));
    try {
      ftp.disconnectFromServer();
    } catch (const std::exception &) {
    }
  }
}

bool UploadWebSiteFiles(const QList<OutgoingFile> &files, const QString &ftpServer) {
  const bool hosted = gWebDestinationType == wsHostedService;
  QString server, user, password, folder;
  if (hosted) {
    server = gRSFTPServer;
    user = gRSUserName;
    password = RSPassword();
    folder = HostedAccountRemoteFolder();
  } else {
    server = ftpServer;
    user = rt::TextOf(mod35Scheduler::GetQueueProcessOption(
        mdrapp::ptWebSite, QStringLiteral("DestinationFTPUserID"), rt::Variant(QString())));
    password = gEncryptionLegacy().DecryptPassword(rt::TextOf(mod35Scheduler::GetQueueProcessOption(
        mdrapp::ptWebSite, QStringLiteral("DestinationFTPPassword"), rt::Variant(QString()))));
    folder = rt::TextOf(mod35Scheduler::GetQueueProcessOption(
        mdrapp::ptWebSite, QStringLiteral("DestinationFTPFolder"), rt::Variant(QString())));
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) {
      folder += QLatin1Char('/');
    }
  }
  const QString display = QStringLiteral("ftp://") + server + QLatin1Char('/') + folder;
  log(QStringLiteral("Connecting to FTP server ") + quoted(server));
  const int total = int(files.size());
  auto before = [&](int number, const OutgoingFile &f) {
    log(QStringLiteral("Copying file %1 of %2 from ").arg(number).arg(total) + quoted(f.path) +
        QStringLiteral(" to ") + quoted(display));
  };
  auto after = [](const OutgoingFile &f) {
    gFTPBytesDone += f.size;
    WebYield();
  };
  QString host;
  int port = 0;
  if (hosted) {
    mdr::net::cls35SFTP sftp;
    try {
      PrepareHostedServiceSftp(sftp);
      sftp.Connect();
      sftp.setRemoteFolder(folder);
      SftpDestination to(sftp, folder);
      publish(to, files, before, after);
      log(QStringLiteral("Disconnecting from FTP server"));
      sftp.Disconnect();
      return true;
    } catch (const mdr::net::SftpError &e) {
      criticalFTPError(e.number(), e.description());
    } catch (const rt::RuntimeError &e) {
      criticalFTPError(e.number(), e.description());
    }
    sftp.Abort();
    if (sftp.Connected()) {
      log(QStringLiteral("Disconnecting from FTP server"));
      sftp.Disconnect();
    }
    return false;
  }
  mdr::net::FtpControl &ftp = ftpControl();
  try {
    splitServer(server, 21, &host, &port);
    ftp.setServerAddress(host);
    ftp.setServerPort(port);
    ftp.setUserName(user);
    ftp.setPassword(password);
    const QString property = mdr::net::FtpPassingFiles::recordName();
    mdr::net::FtpPassingFiles record(
        [&] {
          return mod35Scheduler::ReadQueueProcessMemo(mdrapp::ptWebSite, property, QString());
        },
        [&](const QString &text) {
          mod35Scheduler::WriteQueueProcessMemo(mdrapp::ptWebSite, property, text);
        });
    FtpDestination to(ftp, folder, record);
    to.connect();
    publish(to, files, before, after);
    log(QStringLiteral("Disconnecting from FTP server"));
    ftp.disconnectFromServer();
    return true;
  } catch (const mdr::net::FtpError &e) {
    criticalFTPError(e.number(), e.description());
  } catch (const rt::RuntimeError &e) {
    criticalFTPError(e.number(), e.description());
  }
  abortFTP(ftp);
  return false;
}

} // namespace

void SplitServerAddress(const QString &server, int defaultPort, QString *host, int *port) {
  const qsizetype colon = server.lastIndexOf(QLatin1Char(':'));
  bool isPort = false;
  const int p = colon > 0 ? server.mid(colon + 1).toInt(&isPort) : 0;
  *host = isPort ? server.left(colon) : server;
  *port = isPort ? p : defaultPort;
}

void PrepareHostedServiceSftp(mdr::net::cls35SFTP &sftp) {
  QString host;
  int port = 22;
  SplitServerAddress(gRSFTPServer, 22, &host, &port);
  sftp.setServerAddress(host);
  sftp.setPort(port);
  sftp.setUserName(gRSUserName);
  sftp.setPassword(RSPassword().trimmed());
}

QString TemplatesFolder() {
  QString folder = gProgramFolder;
  if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) {
    folder += QLatin1Char('/');
  }
  return folder + QStringLiteral("Templates/Web/Repair Status Lookup/");
}

QString RSSharedFolderURL() {
  QString address = makeraddresses::InstallationSetting(QStringLiteral("RSSharedFolderURL"), {});
  if (!address.isEmpty() && !address.endsWith(QLatin1Char('/'))) {
    address += QLatin1Char('/');
  }
  return address;
}

QString SharedScriptVersion() {
  // The number names a file: nothing but a whole number is taken.
  bool ok = false;
  const qlonglong v = makeraddresses::InstallationSetting(QStringLiteral("SharedScriptVersion"), {})
                          .toLongLong(&ok);
  return QString::number(ok && v >= 0 ? v : 1);
}

QString RSPassword() {
  return gMDRRegistrySettings().RepairStatusWebSiteFTPPassword();
}

QString HostedAccountRemoteFolder() {
  return gRSRoot + mdrmessaging::HostedAccountFolder() + QLatin1Char('/');
}

void SetFTPControl(mdr::net::FtpControl *ftp) {
  gFtp = ftp;
}

void SetSharedFileTls(const mdr::net::TlsSettings &tls) {
  gSharedFileTls = tls;
}

bool DownloadSharedWebFile(const QString &address, const QString &localPath) {
  int status = 0;
  try {
    // The shared scripts are published as they come and run in every
    // visitor's browser: they are taken only from a server that proved who
    // it is.
    if (address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
      mdr::net::HttpClient client;
      client.setTls(gSharedFileTls);
      client.setConnectTimeoutMs(10000);
      client.setReadTimeoutMs(30000);
      QByteArray body;
      for (int attempt = 0; attempt < 4; ++attempt) {
        body = client.get(address);
        if (client.lastCurlCode() == 0) {
          break;
        }
      }
      status = client.lastStatus();
      if (status == 200) {
        DeleteWebFile(localPath);
        QFile f(localPath);
        if (!f.open(QIODevice::WriteOnly) || f.write(body) != body.size() || !f.flush()) {
          status = 0;
        }
      }
    }
  } catch (const std::exception &) {
    status = 0;
  }
  if (status == 200) {
    return true;
  }
  log(QStringLiteral("Could not download ") + localPath + QStringLiteral(". Skipped"));
  return false;
}

void WriteSharedAndStaticFiles(WebSiteRun &run) {
  const QString templates = TemplatesFolder();
  const QString shared = RSSharedFolderURL();
  if (!shared.isEmpty() && !shared.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
    log(QStringLiteral("Warning: The shared web files are taken only from an https address; ") +
            quoted(shared) + QStringLiteral(" is not used"),
        1);
  }
  const QString version = QStringLiteral("v") + SharedScriptVersion() + QStringLiteral(".js");
  for (const QString &name :
       {QStringLiteral("main.js"), QStringLiteral("qrcode.min.js"), version}) {
    const QString local = run.WebWorkFolder + name;
    run.WebFileList << local;
    if (DownloadSharedWebFile(shared.isEmpty() ? QString() : shared + name, local)) {
      continue;
    }
    const QString stored = templates + name;
    if (name == version && !QFileInfo::exists(stored)) {
      // No version script anywhere: an empty one is published. It is made
      // in the work folder; the installation's folder is read only.
      OpenCurrentWebFile(local, WebFileKind::Unicode);
      CloseCurrentWebFile();
      continue;
    }
    DeleteWebFile(local);
    if (!QFile::copy(stored, local)) {
      throw rt::RuntimeError(53, QStringLiteral("Unable to copy the web template ") +
                                     quoted(stored) + QStringLiteral(" to ") + quoted(local));
    }
  }
  run.TemplateFileList.clear();
  // After the seven static files, the script library the page scripts load
  // where a browser has no Web Crypto (a site on plain HTTP), with its
  // licences.
  for (const char *name : {"mdrstyles.css", "printstyles.css", "bl.gif", "br.gif", "md5.js",
                           "ul.gif", "ur.gif", "mdrcrypto.js", "mdrcrypto-licence.txt"}) {
    run.TemplateFileList << templates + QString::fromLatin1(name);
  }
}

QStringList PublishOrder(const QStringList &names) {
  auto rank = [](const QString &n) {
    if (n == QLatin1String("mdrsearch.htm") || n == QLatin1String("index.shtml")) {
      return 2;
    }
    return n.endsWith(QLatin1String(".htm")) ? 1 : 0;
  };
  QStringList out = names;
  std::stable_sort(out.begin(), out.end(),
                   [&](const QString &a, const QString &b) { return rank(a) < rank(b); });
  return out;
}

bool DistributeWebFiles(WebSiteRun &run) {
  gProgressStarted = false;
  gProgressCaption = QStringLiteral("Distributing Repair Status Web Site Files...");
  WebYield();
  QList<OutgoingFile> files;
  qint64 totalBytes = 0;
  auto add = [&](const QString &path, bool written) {
    const QFileInfo info(path);
    if (!info.isFile()) {
      throw rt::RuntimeError(53, QStringLiteral("File not found: ") + quoted(path));
    }
    files.append(OutgoingFile{path, info.size(), written});
    totalBytes += info.size();
  };
  for (const QString &p : run.WebFileList) {
    add(p, true);
  }
  for (const QString &p : run.TemplateFileList) {
    add(p, false);
  }
  const int total = int(files.size());

  if (gWebDestinationType == wsFolder) {
    const QString folder = run.DestinationFolder;
    qint64 delivered = 0;
    FolderDestination to(folder);
    publish(
        to, files,
        [&](int number, const OutgoingFile &f) {
          log((f.written ? QStringLiteral("Moving file %1 of %2 from ")
                         : QStringLiteral("Copying file %1 of %2 from "))
                  .arg(number)
                  .arg(total) +
              quoted(f.path) + QStringLiteral(" to ") + quoted(folder));
        },
        [&](const OutgoingFile &f) {
          delivered += f.size;
          mod35Scheduler::ShowProcessProgress(delivered, totalBytes, true);
          WebYield();
        });
    // The written files have moved: none is left in the work folder.
    deleteWrittenFiles(files);
    run.WebFileList.clear();
    log(QStringLiteral("Successfully created %1 web site files to ").arg(total) + folder, 0);
    return true;
  }
  if (gWebDestinationType != wsHostedService && gWebDestinationType != wsFtpServer) {
    return true;
  }
  mod35Scheduler::ShowProcessProgress(0, totalBytes, true);
  gFTPBytesTotal = totalBytes;
  if (!UploadWebSiteFiles(files, run.DestinationFTPServer)) {
    return false;
  }
  log(QStringLiteral("Successfully uploaded %1 web site files to ").arg(total) +
          (gWebDestinationType == wsHostedService ? gRSHTTPServer : run.DestinationFTPServer),
      0);
  deleteWrittenFiles(files);
  run.WebFileList.clear();
  return true;
}

} // namespace mod35ProcessWebSiteRepairStatus
