/*
 * Moves files to and from an SSH server and manages them there, in two layers over libcurl. The
 * lower layer builds a URL, sets up the transfer in prepare(), performs it in run() and answers 1
 * or 0, leaving an error text and a tagged report behind. The upper layer holds the server
 * settings and turns a 0 from a connect, send, receive, delete or rename into a thrown SftpError
 * with its own number. A log-in has to succeed before the file operations, which otherwise fail
 * without touching the network. Folder listings are read whole when the folder is opened and then
 * served from memory by handle.
 */
#include "platform/transfer/cls35SFTP.h"
#include "platform/transfer/CurlIo.h"

#include "core/Clock.h"
#include "platform/files/DurableFiles.h"
#include "platform/transfer/FtpControl.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QUrl>
#include <QStandardPaths>

namespace mdr::net {

using mdr::net::curlio::readFromFile;
using mdr::net::curlio::writeToBuffer;
using mdr::net::curlio::writeToFile;

namespace {
// The ampersand goes first: replaced last, it would turn a fresh "&lt;" into "&amp;lt;". Escaping
// also keeps a "</error>" inside a message from ending its element early when errorsOfReport()
// searches the report.
QString xmlEscape(QString s) {
  return s.replace(QLatin1Char('&'), QLatin1String("&amp;"))
      .replace(QLatin1Char('<'), QLatin1String("&lt;"))
      .replace(QLatin1Char('>'), QLatin1String("&gt;"));
}
// Wraps a path in double quotes for a libcurl SFTP command, so that a name with spaces stays one
// argument. Backslashes are doubled before quotes are escaped, or the backslash added for a quote
// would be doubled too: a"b becomes "a\"b".
QString quoteArg(QString s) {
  s.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
  return QLatin1Char('"') + s + QLatin1Char('"');
}
// One setting for the whole process, built on first use, so it can be set or read before any
// client exists.
QString &logFolderSetting() {
  static QString folder;
  return folder;
}
} // namespace

// ---------------------------------------------------------------- component

SftpComponent::SftpComponent() {
  knownHostsFile = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
                   QStringLiteral("/sftp_known_hosts");
}

// Backslashes become slashes before the test for a leading slash, so "\in\a.txt" counts as
// absolute. Before encoding, "in\a.txt" gives "/~/in/a.txt", and an empty path gives "/~/", the
// home folder that the log-in and the command-only calls use.
QByteArray SftpComponent::url(const QString &remotePath) const {
  QString p = remotePath;
  p.replace(QLatin1Char('\\'), QLatin1Char('/'));
  // Relative paths start in the account's home folder.
  if (!p.startsWith(QLatin1Char('/'))) {
    p = QStringLiteral("/~/") + p;
  }
  // toAce() puts an international host name into its ASCII form, which is what name lookup needs.
  return "sftp://" + QUrl::toAce(m_host) + ':' + QByteArray::number(m_port) + encodePath(p);
}

// libcurl calls this during the SSH handshake with the result of its own known-hosts lookup. A
// refusal leaves its reason in m_hostKeyProblem, which run() adds to the error list once the
// transfer has failed. It is static because libcurl takes a plain function; the object arrives
// through ud.
int SftpComponent::keyCallback(CURL *, const curl_khkey *, const curl_khkey *, enum curl_khmatch match,
                               void *ud) {
  auto *self = static_cast<SftpComponent *>(ud);
  switch (match) {
  case CURLKHMATCH_OK:
    return CURLKHSTAT_FINE;
  case CURLKHMATCH_MISSING:
    if (self->trustOnFirstUse) {
      // libcurl itself writes the new key to the known-hosts file, so the next connection gets
      // CURLKHMATCH_OK.
      return CURLKHSTAT_FINE_ADD_TO_FILE;
    }
    self->m_hostKeyProblem = QStringLiteral("The host key of %1 is not in the known-hosts file %2.")
                                 .arg(self->m_host, self->knownHostsFile);
    return CURLKHSTAT_REJECT;
  // A mismatch lands here, and trustOnFirstUse is not consulted: that switch covers unknown hosts,
  // not changed keys.
  default:
    self->m_hostKeyProblem = QStringLiteral("The host key of %1 does not match the key in the known-hosts file %2.")
                                 .arg(self->m_host, self->knownHostsFile);
    return CURLKHSTAT_REJECT;
  }
}

// Sets what every request shares: address, log-in, timeouts and host-key check. Callers add their
// own options to the returned handle and then call run(). The temporary byte arrays are fine here
// because libcurl copies string options; data pointers such as CURLOPT_WRITEDATA are not copied
// and must live until run() returns.
CURL *SftpComponent::prepare(const QByteArray &u) {
  CURL *e = m_pump.easy();
  curl_easy_setopt(e, CURLOPT_URL, u.constData());
  curl_easy_setopt(e, CURLOPT_USERNAME, m_user.toUtf8().constData());
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(connectTimeoutMs));
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
  // Together with the limit above, the transfer fails after this many seconds below one byte per
  // second. libcurl counts whole seconds and takes 0 as no limit, hence the minimum: 15000 ms
  // gives 15, and 500 ms gives 1 instead of 0.
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, long(qMax(1, idleTimeoutMs / 1000)));
  if (m_usesKey) {
    curl_easy_setopt(e, CURLOPT_SSH_AUTH_TYPES, long(CURLSSH_AUTH_PUBLICKEY));
    curl_easy_setopt(e, CURLOPT_SSH_PRIVATE_KEYFILE, QFile::encodeName(m_keyFile).constData());
    // A public key beside the private one is handed over when it exists, for example "id.pub" for
    // "id".
    const QString pub = m_keyFile + QStringLiteral(".pub");
    curl_easy_setopt(e, CURLOPT_SSH_PUBLIC_KEYFILE, QFileInfo::exists(pub) ? QFile::encodeName(pub).constData() : "");
    curl_easy_setopt(e, CURLOPT_KEYPASSWD, m_password.toUtf8().constData());
  } else {
    curl_easy_setopt(e, CURLOPT_SSH_AUTH_TYPES, long(CURLSSH_AUTH_PASSWORD | CURLSSH_AUTH_KEYBOARD));
    curl_easy_setopt(e, CURLOPT_PASSWORD, m_password.toUtf8().constData());
  }
  // The folder has to exist before libcurl can add a key to the file in it.
  QDir().mkpath(QFileInfo(knownHostsFile).absolutePath());
  curl_easy_setopt(e, CURLOPT_SSH_KNOWNHOSTS, QFile::encodeName(knownHostsFile).constData());
  curl_easy_setopt(e, CURLOPT_SSH_KEYFUNCTION, &SftpComponent::keyCallback);
  curl_easy_setopt(e, CURLOPT_SSH_KEYDATA, this);
  // Drops the reason left by an earlier request, which run() would otherwise report again for an
  // unrelated failure.
  m_hostKeyProblem.clear();
  return e;
}

// For failures found before any transfer starts. Returns 0 so that callers can report and leave in
// one statement; the connected state stays as it was.
int SftpComponent::fail(const QString &message) {
  m_lastErrorText = message;
  m_lastErrorXml = QStringLiteral("<errors><error>") + xmlEscape(message) + QStringLiteral("</error></errors>");
  return 0;
}

// Performs the prepared transfer and turns the result into 1 or 0. The messages go from general to
// specific: what failed, the host-key reason if there is one, libcurl's text for the code, then
// the pump's own text. The same list feeds the plain text, joined with CR LF, and the report, one
// element per message.
int SftpComponent::run(const QString &what) {
  m_abort = false;
  const CURLcode rc = m_pump.perform();
  // The transfer has ended: an abort request is done.
  m_abort = false;
  if (rc == CURLE_OK) {
    m_lastErrorText.clear();
    m_lastErrorXml.clear();
    return 1;
  }
  QStringList msgs;
  msgs << what + QStringLiteral(" failed.");
  if (!m_hostKeyProblem.isEmpty()) {
    msgs << m_hostKeyProblem;
  }
  msgs << QString::fromUtf8(curl_easy_strerror(rc));
  if (!m_pump.errorText().isEmpty()) {
    msgs << m_pump.errorText();
  }
  m_lastErrorText = msgs.join(QStringLiteral("\r\n"));
  QString xml = QStringLiteral("<errors>");
  for (const QString &m : msgs) {
    xml += QStringLiteral("<error>") + xmlEscape(m) + QStringLiteral("</error>");
  }
  m_lastErrorXml = xml + QStringLiteral("</errors>");
  // These codes concern one file or command, so the session stays usable and the next call can go
  // on. Any other failure, a timeout for instance, drops the connection, and later operations
  // answer "Not connected" until a new log-in succeeds.
  if (rc != CURLE_REMOTE_FILE_NOT_FOUND && rc != CURLE_QUOTE_ERROR && rc != CURLE_REMOTE_ACCESS_DENIED &&
      rc != CURLE_READ_ERROR && rc != CURLE_WRITE_ERROR && rc != CURLE_UPLOAD_FAILED) {
    m_connected = false;
    m_pump.closeConnections();
  }
  return 0;
}

// Only notes the address; no network traffic happens yet. An unreachable host therefore shows up
// in the authenticate call that follows.
int SftpComponent::connect(const QString &host, int port) {
  if (host.isEmpty()) {
    return fail(QStringLiteral("No SSH server address."));
  }
  m_host = host;
  m_port = port;
  m_connected = false;
  return 1;
}

// Proves the log-in by listing the home folder, since libcurl has no separate log-in step for
// SFTP. The listing goes into a local buffer and is thrown away.
int SftpComponent::authenticatePw(const QString &user, const QString &password) {
  m_user = user;
  m_password = password;
  m_usesKey = false;
  QByteArray sink;
  CURL *e = prepare(url(QString()));
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &writeToBuffer);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &sink);
  const int r = run(QStringLiteral("Authentication"));
  m_connected = r == 1;
  return r;
}

int SftpComponent::authenticatePk(const QString &user, const QString &keyFile, const QString &passphrase) {
  m_user = user;
  m_keyFile = keyFile;
  // The passphrase shares m_password with the password log-in; m_usesKey tells prepare() which of
  // the two it is.
  m_password = passphrase;
  m_usesKey = true;
  QByteArray sink;
  CURL *e = prepare(url(QString()));
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &writeToBuffer);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &sink);
  const int r = run(QStringLiteral("Public key authentication"));
  m_connected = r == 1;
  return r;
}

int SftpComponent::initializeSftp() {
  // The SFTP channel opens with the log-in; nothing is left to start.
  return m_connected ? 1 : fail(QStringLiteral("Not connected to an SSH server."));
}

int SftpComponent::uploadFileByName(const QString &remotePath, const QString &localPath) {
  if (!m_connected) {
    return fail(QStringLiteral("Not connected to an SSH server."));
  }
  QFile file(localPath);
  if (!file.open(QIODevice::ReadOnly)) {
    return fail(QStringLiteral("Cannot open the local file ") + localPath);
  }
  // The file object is declared before the transfer and outlives it, as readFromFile gets its
  // address and reads from it while run() works.
  CURL *e = prepare(url(remotePath));
  curl_easy_setopt(e, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(e, CURLOPT_READFUNCTION, &readFromFile);
  curl_easy_setopt(e, CURLOPT_READDATA, &file);
  curl_easy_setopt(e, CURLOPT_INFILESIZE_LARGE, curl_off_t(file.size()));
  return run(QStringLiteral("Upload of ") + remotePath);
}

// Downloads into a ".part" file beside the target and renames it after success, so a failed
// transfer leaves an existing local file untouched.
int SftpComponent::downloadFileByName(const QString &remotePath, const QString &localPath) {
  if (!m_connected) {
    return fail(QStringLiteral("Not connected to an SSH server."));
  }
  const QString part = localPath + QStringLiteral(".part");
  QFile file(part);
  if (!file.open(QIODevice::WriteOnly)) {
    return fail(QStringLiteral("Cannot write the local file ") + localPath);
  }
  CURL *e = prepare(url(remotePath));
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &writeToFile);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &file);
  const int r = run(QStringLiteral("Download of ") + remotePath);
  // Closed before the rename so that buffered data is written out and no open handle blocks the
  // new name on Windows.
  file.close();
  if (r != 1) {
    file.remove();
    return r;
  }
  // On disk before it takes the caller's name.
  if (!durable::renameInto(part, localPath)) {
    file.remove();
    return fail(QStringLiteral("Cannot write the local file ") + localPath);
  }
  return 1;
}

int SftpComponent::removeFile(const QString &remotePath) {
  if (!m_connected) {
    return fail(QStringLiteral("Not connected to an SSH server."));
  }
  QString p = remotePath;
  p.replace(QLatin1Char('\\'), QLatin1Char('/'));
  // The command needs a session but no data: the URL is just the home folder, CURLOPT_NOBODY
  // leaves out its listing, and the quoted command runs on its own.
  CURL *e = prepare(url(QString()));
  curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  curl_slist *cmds = curl_slist_append(nullptr, (QStringLiteral("rm ") + quoteArg(p)).toUtf8().constData());
  curl_easy_setopt(e, CURLOPT_QUOTE, cmds);
  const int r = run(QStringLiteral("Removal of ") + remotePath);
  // libcurl keeps the pointer to the command list without copying it, so it may be freed only
  // after run().
  curl_slist_free_all(cmds);
  return r;
}

int SftpComponent::renameFiles(const QList<QPair<QString, QString>> &renames) {
  if (!m_connected) {
    return fail(QStringLiteral("Not connected to an SSH server."));
  }
  auto slash = [](QString p) { return p.replace(QLatin1Char('\\'), QLatin1Char('/')); };
  // A server of the SFTP version most servers speak refuses to rename onto
  // an existing file: the old one goes first ("*": whether it was there or
  // not), straight before the rename.
  curl_slist *cmds = nullptr;
  // For a pair (a, b) the list gets *rm "b" and then rename "a" "b". A rename that fails ends the
  // sequence; pairs already done keep their new names.
  for (const auto &[from, to] : renames) {
    cmds = curl_slist_append(cmds, (QStringLiteral("*rm ") + quoteArg(slash(to))).toUtf8().constData());
    cmds = curl_slist_append(
        cmds, (QStringLiteral("rename ") + quoteArg(slash(from)) + QLatin1Char(' ') + quoteArg(slash(to)))
                  .toUtf8()
                  .constData());
  }
  CURL *e = prepare(url(QString()));
  curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(e, CURLOPT_QUOTE, cmds);
  const int r = run(QStringLiteral("Renaming of %1 files").arg(renames.size()));
  curl_slist_free_all(cmds);
  return r;
}

// Fetches the whole listing at once, parses it and files it under a new handle. An empty string
// means failure, with the reason in the last error.
QString SftpComponent::openDir(const QString &path) {
  if (!m_connected) {
    fail(QStringLiteral("Not connected to an SSH server."));
    return QString();
  }
  QString p = path;
  // libcurl lists a folder only if the URL ends in a slash; without it, the path would be fetched
  // as a file.
  if (!p.endsWith(QLatin1Char('/'))) {
    p += QLatin1Char('/');
  }
  // An empty path has just become "/", which would mean the server's root. Clearing it makes url()
  // choose the home folder, while an explicit "/" still means the root.
  if (p == QLatin1String("/") && path.isEmpty()) {
    p.clear();
  }
  QByteArray body;
  CURL *e = prepare(url(p));
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &writeToBuffer);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &body);
  if (run(QStringLiteral("Opening folder ") + path) != 1) {
    return QString();
  }
  SftpDirListing listing;
  // trimmed() removes the CR of a CR LF line end. Lines that the parser does not accept, such as
  // the empty piece after the last newline, are skipped.
  for (const QString &line : QString::fromUtf8(body).split(QLatin1Char('\n'))) {
    FtpEntry fe;
    if (FtpControl::parseListLine(line.trimmed(), fe)) {
      listing.entries.append({fe.name, fe.size, fe.kind == 1, fe.kind == 2});
    }
  }
  // The counter keeps rising, even over a disconnect, so an old handle can't come to mean a newer
  // listing.
  const QString handle = QStringLiteral("H%1").arg(m_nextHandle++);
  m_handles.insert(handle, listing);
  return handle;
}

// Returns a copy, so the caller's listing stays valid after closeHandle() or disconnect() drops
// the stored one.
std::unique_ptr<SftpDirListing> SftpComponent::readDir(const QString &handle) {
  auto it = m_handles.find(handle);
  if (it == m_handles.end()) {
    fail(QStringLiteral("Unknown folder handle."));
    return nullptr;
  }
  return std::make_unique<SftpDirListing>(*it);
}

int SftpComponent::closeHandle(const QString &handle) { return m_handles.remove(handle) ? 1 : 0; }

void SftpComponent::disconnect() {
  m_pump.closeConnections();
  m_connected = false;
  m_handles.clear();
}

// While a transfer is busy the flag stays true until run() clears it, which lets a caller poll
// abortCurrent() to see when the request has been dealt with.
void SftpComponent::setAbortCurrent(bool v) {
  m_abort = v;
  if (v && m_pump.busy()) {
    m_pump.abort();
  } else {
    // Nothing runs: the request is done at once.
    m_abort = false;
  }
}

// ---------------------------------------------------------------- client

namespace {
void setDefaults(SftpComponent &c) {
  c.connectTimeoutMs = 5000;
  c.idleTimeoutMs = 15000;
}
} // namespace

cls35SFTP::cls35SFTP() { setDefaults(m_sftp); }

cls35SFTP::~cls35SFTP() {
  m_sftp.checkConnection();
  if (m_sftp.isConnected()) {
    m_sftp.disconnect();
  }
}

void cls35SFTP::setSharedLogFolder(const QString &folder) { logFolderSetting() = folder; }

// The configured folder, or "Log" under the application's local data. The final slash is added if
// absent, because callers append a file name directly: "/var/log" becomes "/var/log/".
QString cls35SFTP::sharedLogFolder() {
  QString f = logFolderSetting();
  if (f.isEmpty()) {
    f = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/Log/");
  }
  if (!f.endsWith(QLatin1Char('/'))) {
    f += QLatin1Char('/');
  }
  return f;
}

// The opening tag is matched with its ">", so the outer "<errors>" is not taken for an element. An
// element without its end tag stops the scan, and what was found before it is returned.
QString cls35SFTP::errorsOfReport(const QString &report) {
  QString out;
  int pos = 0;
  const QString open = QStringLiteral("<error>"), close = QStringLiteral("</error>");
  while ((pos = report.indexOf(open, pos)) >= 0) {
    const int start = pos + int(open.size());
    const int end = report.indexOf(close, start);
    if (end < 0) {
      break;
    }
    out += report.mid(start, end - start) + QStringLiteral("\r\n");
    pos = end + int(close.size());
  }
  return out;
}

QString cls35SFTP::Error() const { return errorsOfReport(m_lastErrorReport); }

bool cls35SFTP::Connected() {
  m_sftp.checkConnection();
  return m_sftp.isConnected();
}

// The default is fixed at the first call; a shared folder set afterwards no longer changes it.
QString cls35SFTP::LogFile() {
  if (m_logFile.isEmpty()) {
    m_logFile = sharedLogFolder() + QStringLiteral("FernhollowSFTP.log");
  }
  return m_logFile;
}

// Copies the component's error state before throwing, since Error() builds the description from
// that copy. The number is ErrorBase plus the offset: 0x80040000 + 2048 gives 0x80040800.
void cls35SFTP::raise(qint32 offset, const QString &source, const QString &prefix, bool) {
  m_lastErrorText = m_sftp.lastErrorText();
  m_lastErrorReport = m_sftp.lastErrorXml();
  throw SftpError(ErrorBase + offset, source, prefix + Error());
}

// The loaded key text decides the kind of log-in, while libcurl gets the path and reads the file
// itself. With a key, the password setting serves as its passphrase. LoadPrivateKey() thus has to
// come before this call.
bool cls35SFTP::Connect() {
  if (m_sftp.connect(m_server, m_port) != 1) {
    raise(2048, QStringLiteral("SFTP.Connect"), QString());
  }
  const int r = m_privateKey.isEmpty() ? m_sftp.authenticatePw(m_user, m_password)
                                       : m_sftp.authenticatePk(m_user, m_privateKeyPath, m_password);
  if (r != 1) {
    raise(2048, QStringLiteral("SFTP.Connect"), QString());
  }
  return true;
}

// The transfer methods call this first, so using them on a fresh client without a log-in raises
// 2049 and not the method's own number.
bool cls35SFTP::Initialize() {
  if (!m_initialized) {
    if (m_sftp.initializeSftp() != 1) {
      raise(2049, QStringLiteral("SFTP.Initialize"), QString());
    }
    m_initialized = true;
  }
  return true;
}

// Checks the file and remembers its path for Connect(). An empty path is accepted and changes
// nothing. A file that can't be opened leaves the text empty and ends in the same error as one
// without a key.
bool cls35SFTP::LoadPrivateKey(const QString &keyFilePath) {
  if (keyFilePath.isEmpty()) {
    return true;
  }
  QFile f(keyFilePath);
  QString text;
  if (f.open(QIODevice::ReadOnly)) {
    text = QString::fromLatin1(f.readAll());
  }
  m_privateKey = text;
  // The middle part may be empty or hold capital words, so both "BEGIN PRIVATE KEY" and "BEGIN RSA
  // PRIVATE KEY" match.
  static const QRegularExpression pem(QStringLiteral("-----BEGIN [A-Z ]*PRIVATE KEY-----"));
  if (!pem.match(text).hasMatch()) {
    // Fills the error fields here instead of going through raise(), which would overwrite them
    // with the component's last error.
    m_lastErrorText = QStringLiteral("The file ") + keyFilePath + QStringLiteral(" holds no private key.");
    m_lastErrorReport = QStringLiteral("<errors><error>") + xmlEscape(m_lastErrorText) + QStringLiteral("</error></errors>");
    m_privateKey.clear();
    throw SftpError(ErrorBase + 2064, QStringLiteral("SFTP.LoadPrivateKey"), Error());
  }
  m_privateKeyPath = keyFilePath;
  return true;
}

bool cls35SFTP::SendFile(const QString &localPath, const QString &remotePath) {
  Initialize();
  if (m_sftp.uploadFileByName(remotePath, localPath) != 1) {
    raise(2052, QStringLiteral("SFTP.SendFile"), QStringLiteral("SendFile: "));
  }
  return true;
}

bool cls35SFTP::ReceiveFile(const QString &remotePath, const QString &localPath) {
  Initialize();
  if (m_sftp.downloadFileByName(remotePath, localPath) != 1) {
    raise(2050, QStringLiteral("SFTP.ReceiveFile"), QStringLiteral("ReceiveFile: "));
  }
  return true;
}

bool cls35SFTP::DeleteFile(const QString &remotePath) {
  Initialize();
  if (m_sftp.removeFile(remotePath) != 1) {
    raise(2056, QStringLiteral("SFTP.DeleteFile"), QStringLiteral("Delete File: "));
  }
  return true;
}

// An empty list counts as success and sends no command.
bool cls35SFTP::RenameFiles(const QList<QPair<QString, QString>> &renames) {
  Initialize();
  if (!renames.isEmpty() && m_sftp.renameFiles(renames) != 1) {
    raise(2057, QStringLiteral("SFTP.RenameFiles"), QStringLiteral("RenameFiles: "));
  }
  return true;
}

// Changes the caller's string to forward slashes. Failure comes back as an empty handle, not as an
// exception.
QString cls35SFTP::OpenDir(QString &path) {
  path.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return m_sftp.openDir(path);
}

std::unique_ptr<SftpDirListing> cls35SFTP::ReadDir(const QString &handle) { return m_sftp.readDir(handle); }

int cls35SFTP::CloseHandle(const QString &handle) { return m_sftp.closeHandle(handle); }

// The caller owns the returned object. It keeps a plain pointer to this client, so it must not be
// used after the client is gone. Nothing is read until ListItems() or FileExists().
cls35SFTPDirectory *cls35SFTP::GetDirectory(const QString &path) {
  auto *d = new cls35SFTPDirectory;
  d->setName(path);
  d->setSFTPObject(this);
  return d;
}

void cls35SFTP::Disconnect() { m_sftp.disconnect(); }

// Keeps the event loop turning until the transfer has ended or 1000 rounds have passed. With
// nothing running, the flag is already false and the loop is not entered.
void cls35SFTP::Abort() {
  m_sftp.setAbortCurrent(true);
  for (int i = 0; i < 1000 && m_sftp.abortCurrent(); ++i) {
    m_sftp.checkConnection();
    QCoreApplication::processEvents();
  }
}

// Appends the last error kept by the client under a time stamp such as "Mar-05-2024 14:03:07",
// with the month name in the system's language. If the log can't be opened, it returns quietly so
// that logging does not add an error of its own.
void cls35SFTP::LogErrors() {
  const QString app = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
  const QString path = sharedLogFolder() + app + QStringLiteral("SFTP.log");
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  if (!f.open(QIODevice::Append | QIODevice::Text)) {
    return;
  }
  const QDateTime now = rt::clock().now();
  const QString stamp = QLocale::system().monthName(now.date().month(), QLocale::ShortFormat) +
                        now.toString(QStringLiteral("-dd-yyyy HH:mm:ss "));
  f.write((stamp + QLatin1Char('\n') + m_lastErrorText + QStringLiteral("\n\n")).toLocal8Bit());
}

// Reads the folder afresh and replaces the items. setSFTPObject() must have been called before. On
// failure it throws before touching the earlier items.
bool cls35SFTPDirectory::ListItems() {
  m_sftp->Initialize();
  const QString handle = m_sftp->OpenDir(m_name);
  std::unique_ptr<SftpDirListing> listing = handle.isEmpty() ? nullptr : m_sftp->ReadDir(handle);
  if (!listing) {
    throw SftpError(cls35SFTP::ErrorBase + 2049, QStringLiteral("SFTP.ListItems"),
                    QStringLiteral("The folder ") + m_name + QStringLiteral(" could not be read."));
  }
  m_count = listing->numFilesAndDirs();
  m_items = listing->entries;
  // An empty entry is added past the end and not counted: three names give Count() 3 and four
  // items. Loops have to stop at the count, not at the list's size.
  m_items.append(SftpDirEntry{});
  m_sftp->Parent()->closeHandle(handle);
  return true;
}

// Lists the folder again on each call, so the answer is current but costs a request. The pattern
// ignores case and may match anywhere in a name: "a.txt" also finds "data.txt" unless it is
// anchored with ^ and $. Folders count as matches too.
bool cls35SFTPDirectory::FileExists(const QString &pattern) {
  ListItems();
  const QRegularExpression re(pattern, QRegularExpression::CaseInsensitiveOption);
  if (!re.isValid()) {
    throw std::invalid_argument(re.errorString().toStdString());
  }
  for (int i = 0; i < m_count; ++i) {
    if (re.match(m_items[i].filename).hasMatch()) {
      return true;
    }
  }
  return false;
}

} // namespace mdr::net
