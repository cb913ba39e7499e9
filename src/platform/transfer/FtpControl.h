#pragma once
// The program's FTP control: log-in through an optional SOCKS firewall, a
// current folder, listing, send, receive, delete, rename, abort and a state,
// with progress and session-line events. Failed operations raise FtpError,
// the run-time error the callers catch. Session lines never carry the
// password: PASS and ACCT arguments are masked.
#include "platform/transfer/CurlPump.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>
#include <stdexcept>

namespace mdr::net {

class FtpPassingFiles;

class FtpError : public std::runtime_error {
public:
  FtpError(int number, const QString &description)
      : std::runtime_error(description.toStdString()), m_number(number), m_description(description) {}
  int number() const { return m_number; }
  QString description() const { return m_description; }

private:
  int m_number;
  QString m_description;
};

// One entry of a folder listing. Kind: 0 plain file, 1 folder, 2 link.
struct FtpEntry {
  QString name;
  int kind = 0;
  qint64 size = 0;
  // The date and time of the last change as the listing gives it.
  QString modified;
};

// What the server says of one file when asked for it alone: its size (SIZE)
// and the time of its last change in seconds since 1970 (MDTM), each -1
// where the server does not tell it.
struct FtpFileStamp {
  qint64 size = -1;
  qint64 modified = -1;
};

class FtpControl : public QObject {
  Q_OBJECT
public:
  enum State { NotConnected = 0, Connecting = 1, Idle = 2, Busy = 3 };
  enum FirewallType { NoFirewall = 0, Socks4 = 4, Socks5 = 5 };
  // 0 plain FTP, 1 explicit TLS (AUTH TLS, required), 2 implicit TLS.
  enum Security { Plain = 0, ExplicitTls = 1, ImplicitTls = 2 };
  // Error numbers of the control: the COM range for application objects plus
  // the transfer library's code.
  static constexpr int ErrorBase = int(0x80040000u) + 0x1000;

  explicit FtpControl(QObject *parent = nullptr);
  ~FtpControl() override;

  void setServerAddress(const QString &v) { m_server = v; }
  QString serverAddress() const { return m_server; }
  void setServerPort(int v) { m_port = v; }
  int serverPort() const { return m_port; }
  void setUserName(const QString &v) { m_user = v; }
  QString userName() const { return m_user; }
  void setPassword(const QString &v) { m_password = v; }
  void setFirewallType(int v) { m_fwType = v; }
  int firewallType() const { return m_fwType; }
  void setFirewallAddress(const QString &v) { m_fwAddress = v; }
  void setFirewallPort(int v) { m_fwPort = v; }
  void setSecurity(int v) { m_security = v; }
  void setPassive(bool v) { m_passive = v; }
  void setTls(const TlsSettings &t) { m_tls = t; }
  // Seconds of no progress after which a transfer fails.
  void setTimeoutSeconds(int s) { m_timeout = s; }

  void connectToServer();
  void changeCurrentFolder(const QString &folder);
  QString currentFolder() const { return m_folder; }
  // The entries of the current folder. A name is given as the server
  // listed it, blanks at its end too; one whose bytes are not UTF-8 (an
  // older server's Latin-1) reads as Latin-1, and the commands that name it
  // later (receive, delete, rename, stamp) send the server its own bytes.
  QList<FtpEntry> listFolderContents(const QString &mask = QString(), int format = 0);
  // The file's size and time as the server tells them now; nothing when
  // the file is not there.
  std::optional<FtpFileStamp> fileStamp(const QString &remoteName);
  void sendFile(const QString &localPath, qint64 startOffset, const QString &remoteName, bool append);
  void receiveFile(const QString &remoteName, qint64 startOffset, const QString &localPath);
  // Sends the whole file under a passing name in the current folder and
  // only then gives it its own name, so that a broken transfer never leaves
  // a file that looks complete. With replaceExisting the file of that name
  // (which must be there) is deleted just before the rename; a server that
  // refuses the delete is asked to rename over it instead. The passing
  // name is written down in `record` (when given) before the send and
  // struck off once the file is in place; when a step fails the passing
  // file is removed again (removeLeftFile), unless the work was aborted,
  // and one the server will not let go stays in the record and is named in
  // the error.
  void sendFileViaPassingName(const QString &localPath, const QString &remoteName,
                              bool replaceExisting, FtpPassingFiles *record = nullptr);
  // Deletes a file that a failed step left behind (a passing file), by its
  // absolute path, in a session of its own when the failure ended the one
  // before (a full disk or a lost connection breaks the transfer off); the
  // current folder stays the one it was. Never raises: true when the file is
  // gone (deleted, or the delete refused as it is not there), false when it
  // is still there or the server could not be asked.
  bool removeLeftFile(const QString &absolutePath);
  // Whether the server has a file at that absolute path (true also when it
  // cannot tell). Raises when it cannot be asked.
  bool fileIsThere(const QString &absolutePath);
  // The absolute path that a command names for a name in the current folder.
  QString absolutePath(const QString &remoteName) const { return commandPath(remoteName); }
  // A failure of the transfer itself (the connection broke or stalled), which
  // may pass when the same step is tried again.
  static bool isTransientError(int number);
  // The server refused the command itself (for a delete: the file is not
  // there, or not this user's to remove).
  static bool isRefusedCommand(int number);
  // The server says the file asked for is not there.
  static bool isMissingFile(int number);
  void deleteFile(const QString &remoteName);
  void renameFile(const QString &oldName, const QString &newName);
  void createFolder(const QString &name);
  void disconnectFromServer();
  void setAbort(bool v);
  int currentState() const;

  // Session line with the secrets masked; public so the masking can be checked.
  static QString maskSessionLine(const QString &line);
  // Parses one line of a LIST reply (Unix or DOS form); false for lines that
  // name no entry ("total 12").
  static bool parseListLine(const QString &line, FtpEntry &entry);

signals:
  void fileTransferStatus(const QString &localFile, const QString &remoteFile, qint64 fileSize,
                          qint64 bytesTransferred);
  void sessionLine(const QString &line, int kind);

private:
  QByteArray baseUrl() const;
  QByteArray urlFor(const QString &remoteName) const;
  QString remotePath(const QString &remoteName) const;
  QString commandPath(const QString &remoteName) const;
  // The path's bytes as the server knows them (see listFolderContents).
  QByteArray serverBytes(const QString &path) const;
  QByteArray commandBytes(const QString &remoteName) const;
  CURL *prepare(const QByteArray &url);
  void run(const QString &what);
  void requireConnected() const;
  static int debugCallback(CURL *, curl_infotype type, char *data, size_t size, void *self);

  CurlPump m_pump;
  QString m_server, m_user, m_password, m_fwAddress;
  int m_port = 21, m_fwType = 0, m_fwPort = 1080, m_security = 0, m_timeout = 60;
  bool m_passive = true;
  TlsSettings m_tls;
  QString m_folder;
  QString m_entryPath = QStringLiteral("/");
  // The listed names that are not UTF-8, by their path from the entry
  // folder: the bytes the server listed.
  QHash<QString, QByteArray> m_listedBytes;
  bool m_connected = false;
  QString m_lastReply;
  QString m_localFile, m_remoteFile;
  qint64 m_fileSize = 0;
};

} // namespace mdr::net
