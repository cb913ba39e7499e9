#include "platform/transfer/CurlPump.h"

#include "platform/service/StopSignal.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QUrl>

namespace mdr::net {

namespace {
struct GlobalInit {
  GlobalInit() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};
void ensureGlobalInit() { static GlobalInit once; }
} // namespace

void applyTls(CURL *easy, const QString &host, const TlsSettings &tls) {
  const bool exempt = !tls.noVerifyHost.isEmpty() && host.compare(tls.noVerifyHost, Qt::CaseInsensitive) == 0;
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, exempt ? 0L : 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, exempt ? 0L : 2L);
  if (!tls.caFile.isEmpty()) {
    curl_easy_setopt(easy, CURLOPT_CAINFO, tls.caFile.toLocal8Bit().constData());
  }
}

QByteArray encodePath(const QString &path) {
  QByteArray out;
  const QStringList parts = path.split(QLatin1Char('/'));
  for (int i = 0; i < parts.size(); ++i) {
    if (i) {
      out += '/';
    }
    out += QUrl::toPercentEncoding(parts[i], "~");
  }
  return out;
}

// libcurl (and the TLS library under it, which loads its configuration and
// providers) is set up by the first transfer, not by making the pump: a
// program that keeps a pump but sends nothing never pays for it.
CurlPump::CurlPump() = default;

CurlPump::~CurlPump() {
  if (m_easy) {
    curl_easy_cleanup(m_easy);
  }
  if (m_multi) {
    curl_multi_cleanup(m_multi);
  }
}

CURL *CurlPump::easy() {
  if (!m_multi) {
    ensureGlobalInit();
    m_multi = curl_multi_init();
  }
  if (!m_easy) {
    m_easy = curl_easy_init();
  } else {
    curl_easy_reset(m_easy);
  }
  m_errbuf[0] = 0;
  curl_easy_setopt(m_easy, CURLOPT_ERRORBUFFER, m_errbuf);
  curl_easy_setopt(m_easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(m_easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(m_easy, CURLOPT_XFERINFOFUNCTION, &CurlPump::xferInfo);
  curl_easy_setopt(m_easy, CURLOPT_XFERINFODATA, this);
  // Only the protocols this program speaks; a redirect never leaves them.
  curl_easy_setopt(m_easy, CURLOPT_PROTOCOLS_STR, "http,https,ftp,ftps,sftp,smtp,smtps,pop3,pop3s");
  curl_easy_setopt(m_easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  return m_easy;
}

int CurlPump::xferInfo(void *self, curl_off_t dlt, curl_off_t dln, curl_off_t ult, curl_off_t uln) {
  auto *p = static_cast<CurlPump *>(self);
  if (p->m_progress) {
    p->m_progress(dlt, dln, ult, uln);
  }
  return p->m_abort ? 1 : 0;
}

CURLcode CurlPump::perform() {
  if (m_busy || !m_easy) {
    return CURLE_AGAIN;
  }
  m_busy = true;
  m_abort = false;
  curl_multi_add_handle(m_multi, m_easy);
  CURLcode result = CURLE_OK;
  bool done = false;
  // Once the program is told to stop, a transfer has a few seconds more to
  // end by itself (a message that is being sent goes out whole); one that
  // still runs then, on a slow or silent server, is cut off.
  QElapsedTimer sinceStop;
  while (!done) {
    if (!sinceStop.isValid() && service::stopRequested()) {
      sinceStop.start();
    }
    if (sinceStop.isValid() && sinceStop.elapsed() >= kStopGraceMs) {
      m_abort = true;
    }
    int running = 0;
    CURLMcode mc = curl_multi_perform(m_multi, &running);
    if (mc != CURLM_OK) {
      result = CURLE_RECV_ERROR;
      break;
    }
    int left = 0;
    while (CURLMsg *msg = curl_multi_info_read(m_multi, &left)) {
      if (msg->msg == CURLMSG_DONE && msg->easy_handle == m_easy) {
        result = msg->data.result;
        done = true;
      }
    }
    if (done) {
      break;
    }
    curl_multi_poll(m_multi, nullptr, 0, 20, nullptr);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  curl_multi_remove_handle(m_multi, m_easy);
  m_busy = false;
  if (m_abort) {
    result = CURLE_ABORTED_BY_CALLBACK;
  }
  m_abort = false;
  return result;
}

void CurlPump::closeConnections() {
  if (m_busy) {
    return;
  }
  if (m_easy) {
    curl_easy_cleanup(m_easy);
    m_easy = nullptr;
  }
  if (m_multi) {
    curl_multi_cleanup(m_multi);
    m_multi = nullptr;
  }
}

} // namespace mdr::net
