#pragma once
// HTTP client for the program's GETs and POSTs: status and body, time-outs,
// an optional proxy and certificate checks that stay on (a setting may exempt
// one named host). Runs on the program's one thread like every transfer.
#include "platform/transfer/CurlPump.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace mdr::net {

class HttpClient {
public:
  HttpClient() = default;

  void setConnectTimeoutMs(int ms) { m_connectTimeoutMs = ms; }
  void setReadTimeoutMs(int ms) { m_readTimeoutMs = ms; }
  // Proxy as "host:port" (or a URL such as socks5://host:port); empty for none.
  void setProxy(const QString &proxy) { m_proxy = proxy; }
  void setTls(const TlsSettings &t) { m_tls = t; }
  void setFollowRedirects(bool v) { m_follow = v; }
  void setHeader(const QByteArray &name, const QByteArray &value);

  // Body of a GET as text (UTF-8), empty when the request failed.
  QString quickGetStr(const QString &url);
  QByteArray get(const QString &url);
  QByteArray post(const QString &url, const QByteArray &body, const QByteArray &contentType);
  // A POST of form fields, URL-encoded.
  QByteArray postForm(const QString &url, const QList<QPair<QString, QString>> &fields);

  int lastStatus() const { return m_status; }
  // The status line's reason, or the transfer error when no answer came.
  QString lastStatusText() const { return m_statusText; }
  int lastCurlCode() const { return m_curlCode; }
  QString lastErrorText() const { return m_errorText; }

  static QString urlEncode(const QString &text);
  void abort() { m_pump.abort(); }

private:
  QByteArray request(const QString &url, const QByteArray *body, const QByteArray &contentType);
  static size_t headerCallback(char *ptr, size_t size, size_t n, void *self);

  CurlPump m_pump;
  int m_connectTimeoutMs = 30000;
  int m_readTimeoutMs = 60000;
  QString m_proxy;
  TlsSettings m_tls;
  bool m_follow = true;
  QList<QPair<QByteArray, QByteArray>> m_headers;
  int m_status = 0;
  int m_curlCode = 0;
  QString m_statusText;
  QString m_errorText;
};

} // namespace mdr::net
