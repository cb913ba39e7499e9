#pragma once
// SFTP client: password or key log-in, send, receive, delete and folder
// listings over libcurl's SFTP, with the numbered errors its callers catch
// and a time-stamped error log. The server's host key is checked against a
// known-hosts file: an unknown key is refused unless trust on first use is
// switched on (the key is then added), a changed key is always refused.
#include "platform/transfer/CurlPump.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>

namespace mdr::net {

class SftpError : public std::runtime_error {
public:
  SftpError(qint32 number, const QString &source, const QString &description)
      : std::runtime_error(description.toStdString()), m_number(number), m_source(source),
        m_description(description) {}
  qint32 number() const { return m_number; }
  QString source() const { return m_source; }
  QString description() const { return m_description; }

private:
  qint32 m_number;
  QString m_source;
  QString m_description;
};

struct SftpDirEntry {
  QString filename;
  qint64 size = 0;
  bool isDirectory = false;
  bool isSymlink = false;
};

struct SftpDirListing {
  QList<SftpDirEntry> entries;
  int numFilesAndDirs() const { return int(entries.size()); }
};

// The SSH/SFTP component under the client: success is the value 1, the last
// error text and a tagged error report tell why a call failed.
class SftpComponent {
public:
  SftpComponent();
  int connect(const QString &host, int port);
  int authenticatePw(const QString &user, const QString &password);
  int authenticatePk(const QString &user, const QString &keyFile, const QString &passphrase);
  int initializeSftp();
  int uploadFileByName(const QString &remotePath, const QString &localPath);
  int downloadFileByName(const QString &remotePath, const QString &localPath);
  int removeFile(const QString &remotePath);
  // Renames each (from, to) in turn, replacing a file already named `to`,
  // all in one exchange with the server.
  int renameFiles(const QList<QPair<QString, QString>> &renames);
  QString openDir(const QString &path);
  std::unique_ptr<SftpDirListing> readDir(const QString &handle);
  int closeHandle(const QString &handle);
  void disconnect();
  bool isConnected() const { return m_connected; }
  void checkConnection() {}
  void setAbortCurrent(bool v);
  bool abortCurrent() const { return m_abort; }
  QString lastErrorText() const { return m_lastErrorText; }
  QString lastErrorXml() const { return m_lastErrorXml; }

  int connectTimeoutMs = 5000;
  int idleTimeoutMs = 15000;
  QString knownHostsFile;
  bool trustOnFirstUse = false;

private:
  QByteArray url(const QString &remotePath) const;
  CURL *prepare(const QByteArray &url);
  int run(const QString &what);
  int fail(const QString &message);
  static int keyCallback(CURL *, const curl_khkey *known, const curl_khkey *found, enum curl_khmatch match,
                         void *self);

  CurlPump m_pump;
  QString m_host, m_user, m_password, m_keyFile;
  int m_port = 22;
  bool m_usesKey = false;
  bool m_connected = false;
  bool m_abort = false;
  QString m_hostKeyProblem;
  QString m_lastErrorText, m_lastErrorXml;
  QMap<QString, SftpDirListing> m_handles;
  int m_nextHandle = 1;
};

class cls35SFTP {
public:
  static constexpr qint32 ErrorBase = qint32(0x80040000u);

  cls35SFTP();
  ~cls35SFTP();

  bool Connected();
  QString Error() const;
  bool Initialized() const { return m_initialized; }
  void setInitialized(bool v) { m_initialized = v; }
  QString LogFile();
  void setLogFile(const QString &v) { m_logFile = v; }
  SftpComponent *Parent() { return &m_sftp; }
  QString Password() const { return m_password; }
  void setPassword(const QString &v) { m_password = v; }
  QString PrivateKey() const { return m_privateKey; }
  QString RemoteFolder() const { return m_remoteFolder; }
  void setRemoteFolder(const QString &v) { m_remoteFolder = v; }
  QString ServerAddress() const { return m_server; }
  void setServerAddress(const QString &v) { m_server = v; }
  QString UserName() const { return m_user; }
  void setUserName(const QString &v) { m_user = v; }

  // The port is 22 for every caller of the program; the setting exists for
  // servers (and test servers) elsewhere.
  int port() const { return m_port; }
  void setPort(int p) { m_port = p; }
  // Host-key policy: the known-hosts file (default in the program's
  // configuration folder) and whether an unknown host key is trusted and kept.
  QString knownHostsFile() const { return m_sftp.knownHostsFile; }
  void setKnownHostsFile(const QString &f) { m_sftp.knownHostsFile = f; }
  bool trustOnFirstUse() const { return m_sftp.trustOnFirstUse; }
  void setTrustOnFirstUse(bool v) { m_sftp.trustOnFirstUse = v; }

  void Abort();
  void Disconnect();
  void LogErrors();
  int CloseHandle(const QString &handle);
  bool Connect();
  bool DeleteFile(const QString &remotePath);
  // Gives each remote file its new name, replacing a file of that name.
  bool RenameFiles(const QList<QPair<QString, QString>> &renames);
  class cls35SFTPDirectory *GetDirectory(const QString &path);
  bool Initialize();
  bool LoadPrivateKey(const QString &keyFilePath);
  QString OpenDir(QString &path);
  std::unique_ptr<SftpDirListing> ReadDir(const QString &handle);
  bool ReceiveFile(const QString &remotePath, const QString &localPath);
  bool SendFile(const QString &localPath, const QString &remotePath);

  // The shared log folder (ends with a separator); the environment sets it.
  static void setSharedLogFolder(const QString &folder);
  static QString sharedLogFolder();
  // Extracts the "<error>" elements of a report, each followed by CR LF.
  static QString errorsOfReport(const QString &report);

private:
  [[noreturn]] void raise(qint32 offset, const QString &source, const QString &prefix, bool fromKey = false);

  SftpComponent m_sftp;
  QString m_server, m_user, m_password, m_privateKey, m_privateKeyPath, m_remoteFolder, m_logFile;
  int m_port = 22;
  bool m_initialized = false;
  QString m_lastErrorText, m_lastErrorReport;
};

class cls35SFTPDirectory {
public:
  int Count() const { return m_count; }
  QString Error() const { return QString(); }
  const QList<SftpDirEntry> &Items() const { return m_items; }
  QString Name() const { return m_name; }
  void setName(const QString &v) { m_name = v; }
  void setSFTPObject(cls35SFTP *o) { m_sftp = o; }
  // Throws std::invalid_argument for a pattern that is not a valid expression.
  bool FileExists(const QString &pattern);
  bool ListItems();

private:
  QString m_name;
  cls35SFTP *m_sftp = nullptr;
  QList<SftpDirEntry> m_items;
  int m_count = 0;
};

} // namespace mdr::net
