#pragma once
// Runs libcurl transfers on the program's one thread: the multi interface is
// polled in short slices and pending Qt events run in between, so windows and
// timers stay alive while a transfer waits on the network. One pump keeps its
// connections open between transfers (an FTP, POP3 or SFTP session lives as
// long as its pump).
#include <QString>
#include <atomic>
#include <curl/curl.h>
#include <functional>

namespace mdr::net {

// TLS policy of one connection. Certificates are always verified, against the
// system store or the given CA file, except for the one host that a setting
// names as exempt (a self-signed server the shop chose to trust).
struct TlsSettings {
  QString caFile;
  QString noVerifyHost;
};

// Sets peer and host verification on an easy handle for a connection to host.
void applyTls(CURL *easy, const QString &host, const TlsSettings &tls);

// Percent-encodes a remote path for a URL, keeping the "/" separators.
QByteArray encodePath(const QString &path);

class CurlPump {
public:
  using Progress = std::function<void(qint64 dlTotal, qint64 dlNow, qint64 ulTotal, qint64 ulNow)>;

  CurlPump();
  ~CurlPump();
  CurlPump(const CurlPump &) = delete;
  CurlPump &operator=(const CurlPump &) = delete;

  // A fresh easy handle that this pump owns (options of the previous transfer
  // are reset); the connection cache survives.
  CURL *easy();

  // Runs the transfer set up on easy() to its end. Returns CURLE_ABORTED_BY_CALLBACK
  // when abort() was asked for meanwhile, CURLE_AGAIN when a transfer already runs.
  CURLcode perform();

  // How long a transfer may still run after the program was told to stop
  // (SIGTERM) before it is ended as abort() ends it.
  static constexpr qint64 kStopGraceMs = 5000;

  // Ends the running transfer (safe to call from an event handler while it
  // waits, or from another thread).
  void abort() { m_abort = true; }
  bool busy() const { return m_busy; }

  // Closes every connection (protocols say goodbye: QUIT for FTP and POP3).
  void closeConnections();

  void setProgress(Progress p) { m_progress = std::move(p); }
  // The error text of the last transfer (libcurl's message).
  QString errorText() const { return QString::fromUtf8(m_errbuf); }

private:
  static int xferInfo(void *self, curl_off_t dlt, curl_off_t dln, curl_off_t ult, curl_off_t uln);
  CURLM *m_multi = nullptr;
  CURL *m_easy = nullptr;
  std::atomic<bool> m_abort{false};
  bool m_busy = false;
  Progress m_progress;
  char m_errbuf[CURL_ERROR_SIZE] = {};
};

} // namespace mdr::net
