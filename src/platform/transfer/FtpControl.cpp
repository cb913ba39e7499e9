/*
 * Runs an FTP session through one CurlPump and reports failures as FtpError. An operation takes a
 * freshly reset handle from prepare(), adds its own options and passes control to run(), which
 * performs the transfer and throws when it fails. connectToServer() has to succeed first, as the
 * other operations check m_connected. The current folder is kept here in m_folder, relative to the
 * login folder and either empty or ending in a slash; URLs and commands are built from it.
 */
#include "platform/transfer/FtpControl.h"
#include "platform/files/DurableFiles.h"
#include "platform/transfer/CurlIo.h"
#include "platform/transfer/FtpPassingFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>
#include <QUuid>
#include <cstdio>

namespace mdr::net {

using mdr::net::curlio::readFromFile;
using mdr::net::curlio::writeToBuffer;
using mdr::net::curlio::writeToFile;

namespace {
QString describe(CURLcode code) {
  switch (code) {
  case CURLE_LOGIN_DENIED:
    return QStringLiteral("Login refused by the server.");
  case CURLE_COULDNT_CONNECT:
    return QStringLiteral("Could not connect to the server.");
  case CURLE_COULDNT_RESOLVE_HOST:
    return QStringLiteral("Could not resolve the server name.");
  case CURLE_COULDNT_RESOLVE_PROXY:
    return QStringLiteral("Could not resolve the firewall name.");
  case CURLE_REMOTE_FILE_NOT_FOUND:
    return QStringLiteral("The remote file was not found.");
  case CURLE_REMOTE_ACCESS_DENIED:
    return QStringLiteral("The server refused access to the remote file or folder.");
  case CURLE_ABORTED_BY_CALLBACK:
    return QStringLiteral("The operation was aborted.");
  case CURLE_OPERATION_TIMEDOUT:
    return QStringLiteral("The operation timed out.");
  case CURLE_PEER_FAILED_VERIFICATION:
    return QStringLiteral("The server's certificate could not be verified.");
  case CURLE_QUOTE_ERROR:
    return QStringLiteral("The server refused the command.");
  default:
    // Codes without a wording of their own get libcurl's text.
    return QString::fromUtf8(curl_easy_strerror(code));
  }
}
} // namespace

FtpControl::FtpControl(QObject *parent) : QObject(parent) {
  // The total is the upload size when there is one, then the download size, then the size the
  // operation stored. Listings and commands set no local file name, so they emit no status.
  m_pump.setProgress([this](qint64 dlt, qint64 dln, qint64 ult, qint64 uln) {
    const qint64 total = ult > 0 ? ult : (dlt > 0 ? dlt : m_fileSize);
    const qint64 now = ult > 0 ? uln : dln;
    if (!m_localFile.isEmpty() && (now > 0 || total > 0)) {
      emit fileTransferStatus(m_localFile, m_remoteFile, total, now);
    }
  });
}

FtpControl::~FtpControl() = default;

// Hides the argument of PASS and ACCT before a line leaves the class: "pass abc" becomes "PASS
// ********". Other lines come back unchanged.
QString FtpControl::maskSessionLine(const QString &line) {
  static const QRegularExpression secret(QStringLiteral("^\\s*(PASS|ACCT)\\s+.*$"),
                                         QRegularExpression::CaseInsensitiveOption);
  auto m = secret.match(line);
  if (m.hasMatch()) {
    return m.captured(1).toUpper() + QStringLiteral(" ********");
  }
  return line;
}

// libcurl calls this for the session's traffic because prepare() turns on verbose mode. Only the
// command and reply lines are used; file data, TLS data and libcurl's own remarks are passed over.
int FtpControl::debugCallback(CURL *, curl_infotype type, char *data, size_t size, void *ud) {
  auto *self = static_cast<FtpControl *>(ud);
  if (type != CURLINFO_HEADER_IN && type != CURLINFO_HEADER_OUT) {
    return 0;
  }
  const QString text = QString::fromUtf8(data, qsizetype(size));
  for (const QString &raw : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
    QString line = raw;
    line.remove(QLatin1Char('\n'));
    if (line.isEmpty()) {
      continue;
    }
    if (type == CURLINFO_HEADER_IN) {
      // Each reply line replaces the one before, so after a reply of several lines the last one is
      // left for run() to quote.
      self->m_lastReply = line;
    }
    // The second value gives the direction: 1 for a line from the server, 0 for a line to it.
    emit self->sessionLine(maskSessionLine(line), type == CURLINFO_HEADER_IN ? 1 : 0);
  }
  return 0;
}

QByteArray FtpControl::baseUrl() const {
  const char *scheme = m_security == ImplicitTls ? "ftps://" : "ftp://";
  return QByteArray(scheme) + QUrl::toAce(m_server) + ':' + QByteArray::number(m_port) + '/';
}

// The path for a URL. A leading slash is dropped because baseUrl() already ends in one.
QString FtpControl::remotePath(const QString &remoteName) const {
  if (remoteName.startsWith(QLatin1Char('/'))) {
    return remoteName.mid(1);
  }
  return m_folder + remoteName;
}

// The path for a command sent on its own, which must not depend on the server's current folder.
// With entry path "/home/shop/" and folder "in/", "a.txt" becomes "/home/shop/in/a.txt".
QString FtpControl::commandPath(const QString &remoteName) const {
  if (remoteName.startsWith(QLatin1Char('/'))) {
    return remoteName;
  }
  return m_entryPath + m_folder + remoteName;
}

// A name that was not valid UTF-8 in a listing must go back to the server in the same bytes, or
// the server would not find the file. Paths that were not noted that way go out as UTF-8.
QByteArray FtpControl::serverBytes(const QString &path) const {
  const auto it = m_listedBytes.find(path);
  return it != m_listedBytes.end() ? it.value() : path.toUtf8();
}

// Builds the same path as commandPath(), but with the bytes from the listing. The lookup uses the
// path without the entry path, because that is how listFolderContents() stores its keys.
QByteArray FtpControl::commandBytes(const QString &remoteName) const {
  if (remoteName.startsWith(QLatin1Char('/'))) {
    return remoteName.toUtf8();
  }
  return m_entryPath.toUtf8() + serverBytes(remotePath(remoteName));
}

QByteArray FtpControl::urlFor(const QString &remoteName) const {
  QByteArray out = baseUrl();
  // Each part is encoded by itself so that the slashes stay separators: "in/a b.txt" becomes
  // "in/a%20b.txt".
  const QList<QByteArray> parts = serverBytes(remotePath(remoteName)).split('/');
  for (qsizetype i = 0; i < parts.size(); ++i) {
    if (i) {
      out += '/';
    }
    out += parts[i].toPercentEncoding("~");
  }
  return out;
}

// Sets what all operations share. The pump resets the handle here, so an operation must set its
// own options after this call, or they are lost. libcurl copies string options, which is why
// temporaries are fine as arguments.
CURL *FtpControl::prepare(const QByteArray &url) {
  CURL *e = m_pump.easy();
  curl_easy_setopt(e, CURLOPT_URL, url.constData());
  curl_easy_setopt(e, CURLOPT_USERNAME, m_user.toUtf8().constData());
  curl_easy_setopt(e, CURLOPT_PASSWORD, m_password.toUtf8().constData());
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, 30L);
  // Together with the next line this ends a transfer that stays below one byte per second for
  // m_timeout seconds. A long transfer that keeps moving has no time limit.
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, long(m_timeout));
  curl_easy_setopt(e, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
  curl_easy_setopt(e, CURLOPT_VERBOSE, 1L);
  curl_easy_setopt(e, CURLOPT_DEBUGFUNCTION, &FtpControl::debugCallback);
  curl_easy_setopt(e, CURLOPT_DEBUGDATA, this);
  if (!m_passive) {
    // The dash lets libcurl choose the local address the server connects back to.
    curl_easy_setopt(e, CURLOPT_FTPPORT, "-");
  }
  if (m_security == ExplicitTls) {
    // Requires TLS for both the control and the data connection; without it the operation fails
    // instead of going on in plain text.
    curl_easy_setopt(e, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
  }
  if (m_security != Plain) {
    applyTls(e, m_server, m_tls);
  }
  if (m_fwType == Socks4 || m_fwType == Socks5) {
    curl_easy_setopt(e, CURLOPT_PROXY, m_fwAddress.toUtf8().constData());
    curl_easy_setopt(e, CURLOPT_PROXYPORT, long(m_fwPort));
    curl_easy_setopt(e, CURLOPT_PROXYTYPE, long(m_fwType == Socks4 ? CURLPROXY_SOCKS4 : CURLPROXY_SOCKS5));
  } else {
    curl_easy_setopt(e, CURLOPT_PROXY, "");
  }
  // Cleared so that an error text cannot quote the reply to an earlier operation.
  m_lastReply.clear();
  return e;
}

// Performs the prepared transfer and turns a failure into an FtpError whose number is ErrorBase
// plus the libcurl code; isRefusedCommand(), isMissingFile() and isTransientError() rely on that
// sum. The file names are cleared either way, so the next operation does not report progress for
// them.
void FtpControl::run(const QString &what) {
  const CURLcode rc = m_pump.perform();
  m_localFile.clear();
  m_remoteFile.clear();
  if (rc == CURLE_OK) {
    return;
  }
  QString text = what + QStringLiteral(": ") + describe(rc);
  // FTP replies that start with 4 or 5 are refusals. "550 No such file" is added to the text,
  // while "226 Done" would only mislead.
  if (!m_lastReply.isEmpty() && m_lastReply.at(0) >= QLatin1Char('4')) {
    text += QStringLiteral(" (") + m_lastReply + QLatin1Char(')');
  }
  // A failure that ends the session leaves the control not connected.
  if (rc != CURLE_REMOTE_FILE_NOT_FOUND && rc != CURLE_QUOTE_ERROR && rc != CURLE_REMOTE_ACCESS_DENIED &&
      rc != CURLE_UPLOAD_FAILED && rc != CURLE_WRITE_ERROR && rc != CURLE_READ_ERROR) {
    m_connected = false;
    // This also frees the easy handle, so a handle from prepare() must not be used after run() has
    // thrown.
    m_pump.closeConnections();
  }
  throw FtpError(ErrorBase + int(rc), text);
}

void FtpControl::requireConnected() const {
  if (!m_connected) {
    throw FtpError(ErrorBase + 0xFFF, QStringLiteral("Not connected to an FTP server."));
  }
}

// Logs in without transferring anything and starts at the login folder. Bytes noted from earlier
// listings are dropped, as they belong to the session before.
void FtpControl::connectToServer() {
  if (m_connected) {
    disconnectFromServer();
  }
  m_folder.clear();
  m_listedBytes.clear();
  CURL *e = prepare(baseUrl());
  curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  run(QStringLiteral("Connect"));
  // Commands sent on their own (delete, rename) name absolute paths: the
  // server's current folder follows whatever the last transfer needed.
  char *entry = nullptr;
  // The text belongs to the handle, so it is copied before the handle is used again. The path is
  // made to end in a slash: "/home/shop" becomes "/home/shop/", and a missing one becomes "/".
  curl_easy_getinfo(e, CURLINFO_FTP_ENTRY_PATH, &entry);
  m_entryPath = entry ? QString::fromUtf8(entry) : QString();
  if (!m_entryPath.endsWith(QLatin1Char('/'))) {
    m_entryPath += QLatin1Char('/');
  }
  // Set only after the login succeeded. Until then currentState() reports Connecting.
  m_connected = true;
}

// Works out the new folder here and has the server confirm it. From "in/", the name "old" leads to
// "in/old/", and ".." leads back to the login folder. Backslashes count as slashes.
void FtpControl::changeCurrentFolder(const QString &folder) {
  requireConnected();
  QString f = folder;
  f.replace(QLatin1Char('\\'), QLatin1Char('/'));
  QString target;
  if (f.startsWith(QLatin1Char('/'))) {
    target = f.mid(1);
  } else if (f == QLatin1String("..")) {
    // At the login folder there is no part to remove, so ".." stays there.
    QStringList parts = m_folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!parts.isEmpty()) {
      parts.removeLast();
    }
    target = parts.join(QLatin1Char('/'));
  } else {
    target = m_folder + f;
  }
  if (!target.isEmpty() && !target.endsWith(QLatin1Char('/'))) {
    target += QLatin1Char('/');
  }
  CURL *e = prepare(baseUrl() + encodePath(target));
  curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  // Replaces the method set by prepare(), so the server is asked to enter the folders one level at
  // a time.
  curl_easy_setopt(e, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_MULTICWD));
  run(QStringLiteral("Change folder"));
  // run() throws on a refusal, so a failed change keeps the old folder.
  m_folder = target;
}

// Reads one line of a Unix or DOS style listing. "-rw-r--r-- 1 shop shop 120 Jan 5 10:30 a.txt"
// gives size 120, modified "Jan 5 10:30" and name "a.txt". Lines in neither form, such as "total
// 12", return false.
bool FtpControl::parseListLine(const QString &line, FtpEntry &entry) {
  static const QRegularExpression unixRe(QStringLiteral(
      "^([\\-dlbcps])[rwxsStTl\\-+.@]{9,}\\S*\\s+\\d+\\s+\\S+\\s+\\S+\\s+(\\d+)\\s+(\\S+\\s+\\S+\\s+\\S+)\\s(.+)$"));
  static const QRegularExpression dosRe(QStringLiteral(
      "^(\\d{2}-\\d{2}-\\d{2,4}\\s+\\d{1,2}:\\d{2}(AM|PM)?)\\s+(<DIR>|\\d+)\\s+(.+)$"),
                                        QRegularExpression::CaseInsensitiveOption);
  auto m = unixRe.match(line);
  if (m.hasMatch()) {
    const QChar t = m.captured(1).at(0);
    // Kind is 0 for a file, 1 for a folder, 2 for a link and 3 for anything else.
    entry.kind = t == QLatin1Char('d') ? 1 : (t == QLatin1Char('l') ? 2 : (t == QLatin1Char('-') ? 0 : 3));
    entry.size = m.captured(2).toLongLong();
    entry.modified = m.captured(3);
    entry.name = m.captured(4);
    if (entry.kind == 2) {
      // A link is listed with its target; "cur -> in/old" keeps only "cur".
      const int arrow = entry.name.indexOf(QStringLiteral(" -> "));
      if (arrow >= 0) {
        entry.name.truncate(arrow);
      }
    }
    return entry.name != QLatin1String(".") && entry.name != QLatin1String("..");
  }
  m = dosRe.match(line);
  if (m.hasMatch()) {
    // Group 2 is the optional AM or PM inside the date, so the size or <DIR> is group 3.
    const bool dir = m.captured(3).compare(QLatin1String("<DIR>"), Qt::CaseInsensitive) == 0;
    entry.kind = dir ? 1 : 0;
    entry.size = dir ? 0 : m.captured(3).toLongLong();
    entry.modified = m.captured(1);
    entry.name = m.captured(4);
    return true;
  }
  return false;
}

// Lists the current folder and returns the entries whose names match the wildcard mask, ignoring
// case; an empty mask lets all of them through. Each line is decoded by itself, so one name in
// another encoding does not spoil the rest.
QList<FtpEntry> FtpControl::listFolderContents(const QString &mask, int format) {
  requireConnected();
  QByteArray body;
  CURL *e = prepare(baseUrl() + encodePath(m_folder));
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &writeToBuffer);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &body);
  run(QStringLiteral("List folder"));
  QList<FtpEntry> out;
  const QRegularExpression re(mask.isEmpty() ? QString()
                                             : QRegularExpression::wildcardToRegularExpression(mask),
                              QRegularExpression::CaseInsensitiveOption);
  for (QByteArray bytes : body.split('\n')) {
    // Only the line's end goes: a name may end in blanks.
    if (bytes.endsWith('\r')) {
      bytes.chop(1);
    }
    qsizetype lead = 0;
    while (lead < bytes.size() && (bytes[lead] == ' ' || bytes[lead] == '\t')) {
      ++lead;
    }
    bytes.remove(0, lead);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString line = utf8(bytes);
    const bool latin1 = utf8.hasError();
    if (latin1) {
      // Latin-1 gives every byte one character, so the original bytes can be recovered from the
      // name: byte E9 becomes é and turns back into E9.
      line = QString::fromLatin1(bytes);
    }
    FtpEntry entry;
    if (parseListLine(line, entry) && (mask.isEmpty() || re.match(entry.name).hasMatch())) {
      if (latin1) {
        // The key has the form remotePath() produces, so later operations on this name find the
        // bytes.
        m_listedBytes.insert(m_folder + entry.name, m_folder.toUtf8() + entry.name.toLatin1());
      }
      out.append(entry);
    }
  }
  return out;
}

// Asks for size and time without fetching the file. A missing file gives no value, while other
// failures are thrown on, so a lost connection is not taken for an absent file.
std::optional<FtpFileStamp> FtpControl::fileStamp(const QString &remoteName) {
  requireConnected();
  CURL *e = prepare(urlFor(remoteName));
  // What the library makes of the answers as headers is not wanted.
  QByteArray said;
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &writeToBuffer);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &said);
  curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(e, CURLOPT_FILETIME, 1L);
  try {
    run(QStringLiteral("Look at file ") + remoteName);
  } catch (const FtpError &err) {
    if (isMissingFile(err.number())) {
      return std::nullopt;
    }
    throw;
  }
  FtpFileStamp stamp;
  // Minus one stays in the stamp when the server does not tell the size or the time.
  curl_off_t size = -1;
  curl_off_t time = -1;
  curl_easy_getinfo(e, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size);
  curl_easy_getinfo(e, CURLINFO_FILETIME_T, &time);
  stamp.size = size;
  stamp.modified = time;
  return stamp;
}

void FtpControl::sendFile(const QString &localPath, qint64 startOffset, const QString &remoteName, bool append) {
  requireConnected();
  QFile file(localPath);
  if (!file.open(QIODevice::ReadOnly)) {
    throw FtpError(ErrorBase + int(CURLE_READ_ERROR), QStringLiteral("Send file: cannot open ") + localPath);
  }
  if (startOffset > 0) {
    file.seek(startOffset);
  }
  CURL *e = prepare(urlFor(remoteName));
  curl_easy_setopt(e, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(e, CURLOPT_READFUNCTION, &readFromFile);
  curl_easy_setopt(e, CURLOPT_READDATA, &file);
  curl_easy_setopt(e, CURLOPT_INFILESIZE_LARGE, curl_off_t(file.size() - qMax<qint64>(0, startOffset)));
  if (append) {
    // The local bytes from startOffset on go behind what the server already holds: of 100 bytes
    // with an offset of 40, the last 60 are sent.
    curl_easy_setopt(e, CURLOPT_APPEND, 1L);
  } else if (startOffset > 0) {
    curl_easy_setopt(e, CURLOPT_RESUME_FROM_LARGE, curl_off_t(startOffset));
  }
  // Set right before the run, because these names switch on the progress signal; run() clears them
  // again.
  m_localFile = localPath;
  m_remoteFile = remoteName;
  m_fileSize = file.size();
  run(QStringLiteral("Send file ") + remoteName);
}

// A download from the start goes into a ".part" file that is renamed at the end. With an offset
// the data is appended to localPath itself, so the offset has to equal that file's present length;
// this is not checked here.
void FtpControl::receiveFile(const QString &remoteName, qint64 startOffset, const QString &localPath) {
  requireConnected();
  const QString part = localPath + QStringLiteral(".part");
  QFile file(startOffset > 0 ? localPath : part);
  if (!file.open(startOffset > 0 ? (QIODevice::WriteOnly | QIODevice::Append) : QIODevice::WriteOnly)) {
    throw FtpError(ErrorBase + int(CURLE_WRITE_ERROR), QStringLiteral("Receive file: cannot write ") + localPath);
  }
  CURL *e = prepare(urlFor(remoteName));
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &writeToFile);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &file);
  if (startOffset > 0) {
    curl_easy_setopt(e, CURLOPT_RESUME_FROM_LARGE, curl_off_t(startOffset));
  }
  m_localFile = localPath;
  m_remoteFile = remoteName;
  m_fileSize = 0;
  try {
    run(QStringLiteral("Receive file ") + remoteName);
  } catch (...) {
    file.close();
    // A resumed file stays with what it has received, so a later call can go on from its new
    // length.
    if (startOffset <= 0) {
      file.remove();
    }
    throw;
  }
  file.close();
  // A failed download never leaves a half file under the caller's name.
  if (startOffset <= 0) {
    // On disk before it takes the caller's name.
    if (!durable::renameInto(part, localPath)) {
      file.remove();
      throw FtpError(ErrorBase + int(CURLE_WRITE_ERROR),
                     QStringLiteral("Receive file: cannot write ") + localPath);
    }
  }
}

// Uploads under a temporary name and renames at the end, so that nobody on the server picks up a
// half-sent file under the real name. For "a.txt" the temporary name looks like
// ".a.txt.part-1f2e3d4c". The dot goes in front of the whole of remoteName, which should therefore
// be a plain name in the current folder.
void FtpControl::sendFileViaPassingName(const QString &localPath, const QString &remoteName,
                                        bool replaceExisting, FtpPassingFiles *record) {
  requireConnected();
  const QString passing = QLatin1Char('.') + remoteName + QStringLiteral(".part-") +
                          QUuid::createUuid().toString(QUuid::Id128).left(8);
  // Fixed before anything can fail, since the cleanup and the error text both need it.
  const QString passingPath = absolutePath(passing);
  // Noted before the upload starts, so a run that dies midway still leaves a trace of the file.
  const QString entry = record ? record->add(*this, passing) : QString();
  try {
    sendFile(localPath, 0, passing, false);
    if (replaceExisting) {
      try {
        // A target that does not exist yet is normally refused here too, so a first upload also
        // reaches its rename through the handler below.
        deleteFile(remoteName);
        renameFile(passing, remoteName);
      } catch (const FtpError &e) {
        // Only a refusal is worth a second try; a lost connection goes straight to the outer
        // handler.
        if (!isRefusedCommand(e.number())) {
          throw;
        }
        // A server that refuses deletes may still let a complete file take
        // the old one's place by the rename; when it does not either, the
        // refusal of the delete is the failure.
        try {
          renameFile(passing, remoteName);
        } catch (const FtpError &) {
          throw e;
        }
      }
    } else {
      renameFile(passing, remoteName);
    }
  } catch (const FtpError &e) {
    // An aborted run ends at once; the record names the file for the next.
    if (e.number() == ErrorBase + int(CURLE_ABORTED_BY_CALLBACK)) {
      throw;
    }
    // The entry is dropped only once the file is known to be gone.
    if (removeLeftFile(passingPath)) {
      if (record) {
        record->remove({entry});
      }
      throw;
    }
    // The record keeps it for the next run to delete; the failure says
    // which file stays on the server meanwhile.
    throw FtpError(e.number(), e.description() + QStringLiteral("; the passing file ") +
                                   passingPath + QStringLiteral(" is left on the server"));
  }
  if (record) {
    record->remove({entry});
  }
}

// Deletes a passing file after a failure, logging in again if the failure ended the session.
// Returns true when the file is gone, and false when it may still be there. A refused delete keeps
// the session open, so fileIsThere() can ask over the same one.
bool FtpControl::removeLeftFile(const QString &path) {
  const QString folder = m_folder;
  try {
    if (!m_connected) {
      connectToServer();
      // connectToServer() emptied the current folder, so the caller's folder is put back.
      m_folder = folder;
    }
    deleteFile(path);
    return true;
  } catch (const FtpError &e) {
    // Refused: gone already, or a file the server will not let go.
    return isRefusedCommand(e.number()) && !fileIsThere(path);
  }
}

bool FtpControl::fileIsThere(const QString &path) {
  // MDTM answers for a file in either transfer type (SIZE not always) and
  // refuses one that is not there.
  requireConnected();
  CURL *e = prepare(baseUrl());
  curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  curl_slist *cmds =
      curl_slist_append(nullptr, ("MDTM " + commandPath(path)).toUtf8().constData());
  curl_easy_setopt(e, CURLOPT_QUOTE, cmds);
  bool there = true;
  try {
    run(QStringLiteral("Look for file ") + path);
  } catch (const FtpError &error) {
    // Only a refusal counts as absent. After any other failure the answer stays true, and the
    // caller keeps treating the file as left behind.
    there = !isRefusedCommand(error.number());
  }
  curl_slist_free_all(cmds);
  return there;
}

// True when the server turned down a command such as DELE, RNFR or MKD. The number does not tell
// why.
bool FtpControl::isRefusedCommand(int number) {
  return number == ErrorBase + int(CURLE_QUOTE_ERROR);
}

bool FtpControl::isMissingFile(int number) {
  return number == ErrorBase + int(CURLE_REMOTE_FILE_NOT_FOUND);
}

// Failures where another attempt may succeed. run() ends the session for each of these codes, so a
// retry has to call connectToServer() first and then choose its folder again.
bool FtpControl::isTransientError(int number) {
  for (const CURLcode c : {CURLE_SEND_ERROR, CURLE_RECV_ERROR, CURLE_PARTIAL_FILE,
                           CURLE_OPERATION_TIMEDOUT, CURLE_GOT_NOTHING}) {
    if (number == ErrorBase + int(c)) {
      return true;
    }
  }
  return false;
}

// Sends the command on its own, without a transfer. libcurl does not copy the command list, so it
// is freed only after run(), on success and on failure alike.
void FtpControl::deleteFile(const QString &remoteName) {
  requireConnected();
  CURL *e = prepare(baseUrl());
  curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  curl_slist *cmds = curl_slist_append(nullptr, ("DELE " + commandBytes(remoteName)).constData());
  curl_easy_setopt(e, CURLOPT_QUOTE, cmds);
  try {
    run(QStringLiteral("Delete file ") + remoteName);
  } catch (...) {
    curl_slist_free_all(cmds);
    throw;
  }
  curl_slist_free_all(cmds);
}

void FtpControl::renameFile(const QString &oldName, const QString &newName) {
  requireConnected();
  CURL *e = prepare(baseUrl());
  curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  // RNTO must directly follow RNFR. libcurl stops at the first refused command, so nothing is
  // renamed when the old name is refused.
  curl_slist *cmds = curl_slist_append(nullptr, ("RNFR " + commandBytes(oldName)).constData());
  cmds = curl_slist_append(cmds, ("RNTO " + commandBytes(newName)).constData());
  curl_easy_setopt(e, CURLOPT_QUOTE, cmds);
  try {
    run(QStringLiteral("Rename file ") + oldName);
  } catch (...) {
    curl_slist_free_all(cmds);
    throw;
  }
  curl_slist_free_all(cmds);
}

// Creates the folder under the current one, or at the given path when the name starts with a
// slash. The current folder does not change.
void FtpControl::createFolder(const QString &name) {
  requireConnected();
  CURL *e = prepare(baseUrl());
  curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  curl_slist *cmds = curl_slist_append(nullptr, ("MKD " + commandPath(name)).toUtf8().constData());
  curl_easy_setopt(e, CURLOPT_QUOTE, cmds);
  try {
    run(QStringLiteral("Create folder ") + name);
  } catch (...) {
    curl_slist_free_all(cmds);
    throw;
  }
  curl_slist_free_all(cmds);
}

// The pump cannot close while a transfer runs, so in that case this only asks for an abort. run()
// then gets the abort code, marks the control as not connected and closes the connections.
void FtpControl::disconnectFromServer() {
  if (m_pump.busy()) {
    m_pump.abort();
    return;
  }
  m_pump.closeConnections();
  m_connected = false;
  m_folder.clear();
}

// False does nothing, as the pump clears the flag itself. It also does so when a transfer starts,
// so an abort asked for between transfers has no effect.
void FtpControl::setAbort(bool v) {
  if (v) {
    m_pump.abort();
  }
}

int FtpControl::currentState() const {
  if (m_pump.busy()) {
    // Busy without a connection means the login is still running.
    return m_connected ? Busy : Connecting;
  }
  return m_connected ? Idle : NotConnected;
}

} // namespace mdr::net
