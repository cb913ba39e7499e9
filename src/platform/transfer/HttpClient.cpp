/*
 * Builds HTTP requests on one libcurl handle and collects the answer in memory. get(), post() and
 * postForm() all end in request(), which clears the last result, sets the options, runs the
 * transfer and returns the body. The status, reason and error text stay in members until the next
 * request, so read them before starting another. Headers set by setHeader() are sent with every
 * later request too.
 */
#include "platform/transfer/HttpClient.h"
#include "platform/transfer/CurlIo.h"

#include <QUrl>

namespace mdr::net {

using mdr::net::curlio::readFromFile;
using mdr::net::curlio::writeToBuffer;
using mdr::net::curlio::writeToFile;

// Names match without regard to case, so setting "accept" after "Accept" replaces the value
// instead of sending the header twice.
void HttpClient::setHeader(const QByteArray &name, const QByteArray &value) {
  for (auto &h : m_headers) {
    if (h.first.compare(name, Qt::CaseInsensitive) == 0) {
      h.second = value;
      return;
    }
  }
  m_headers.append({name, value});
}

size_t HttpClient::headerCallback(char *ptr, size_t size, size_t n, void *ud) {
  auto *self = static_cast<HttpClient *>(ud);
  const QByteArray line = QByteArray(ptr, qsizetype(size * n)).trimmed();
  if (line.startsWith("HTTP/")) {
    const QList<QByteArray> parts = line.split(' ');
    // For "HTTP/1.1 404 Not Found" the offset is 8 + 3 + 2 = 13, which leaves "Not Found" with its
    // inner blank. After a redirect the last status line wins.
    self->m_statusText = parts.size() > 2 ? QString::fromLatin1(line.mid(parts[0].size() + parts[1].size() + 2))
                                          : QString();
  }
  // libcurl takes any other count as a failed write and ends the transfer.
  return size * n;
}

QString HttpClient::urlEncode(const QString &text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

QByteArray HttpClient::request(const QString &url, const QByteArray *body, const QByteArray &contentType) {
  m_status = 0;
  m_statusText.clear();
  m_errorText.clear();
  QByteArray out;
  const QUrl u(url);
  CURL *e = m_pump.easy();
  curl_easy_setopt(e, CURLOPT_URL, u.toEncoded().constData());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &writeToBuffer);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &out);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &HttpClient::headerCallback);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(m_connectTimeoutMs));
  // Limits the whole transfer, connecting included, not the wait for a single read.
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, long(m_readTimeoutMs));
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, m_follow ? 1L : 0L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(e, CURLOPT_PROXY, m_proxy.toUtf8().constData());
  applyTls(e, u.host(), m_tls);
  curl_slist *headers = nullptr;
  for (const auto &h : m_headers) {
    headers = curl_slist_append(headers, (h.first + ": " + h.second).constData());
  }
  if (body) {
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    // libcurl keeps this pointer without copying the data, so the body must live until perform()
    // returns.
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, body->constData());
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body->size()));
    if (!contentType.isEmpty()) {
      headers = curl_slist_append(headers, ("Content-Type: " + contentType).constData());
    }
  }
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers);
  const CURLcode rc = m_pump.perform();
  // The handle uses the list during the transfer, so it can be freed only now.
  curl_slist_free_all(headers);
  m_curlCode = int(rc);
  // After a failed transfer the status stays 0 and a partly received body is dropped.
  if (rc != CURLE_OK) {
    m_errorText = m_pump.errorText().isEmpty() ? QString::fromUtf8(curl_easy_strerror(rc)) : m_pump.errorText();
    m_statusText = m_errorText;
    return QByteArray();
  }
  long status = 0;
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
  m_status = int(status);
  return out;
}

QString HttpClient::quickGetStr(const QString &url) { return QString::fromUtf8(get(url)); }

QByteArray HttpClient::get(const QString &url) { return request(url, nullptr, QByteArray()); }

QByteArray HttpClient::post(const QString &url, const QByteArray &body, const QByteArray &contentType) {
  return request(url, &body, contentType);
}

QByteArray HttpClient::postForm(const QString &url, const QList<QPair<QString, QString>> &fields) {
  QByteArray body;
  for (const auto &f : fields) {
    if (!body.isEmpty()) {
      body += '&';
    }
    // Encoding both parts keeps "&" and "=" inside a value from reading as separators: a = "1&2",
    // b = "x y" gives "a=1%262&b=x%20y".
    body += QUrl::toPercentEncoding(f.first) + '=' + QUrl::toPercentEncoding(f.second);
  }
  return post(url, body, "application/x-www-form-urlencoded");
}

} // namespace mdr::net
