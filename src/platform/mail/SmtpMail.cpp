#include "platform/mail/SmtpMail.h"

#include <QFileInfo>
#include <QUrl>

namespace mdr::mail {

namespace {
struct Upload {
  const QByteArray *data;
  qsizetype pos = 0;
};
size_t readUpload(char *ptr, size_t size, size_t n, void *ud) {
  auto *u = static_cast<Upload *>(ud);
  const qsizetype left = u->data->size() - u->pos;
  const qsizetype chunk = qMin<qsizetype>(left, qsizetype(size * n));
  memcpy(ptr, u->data->constData() + u->pos, size_t(chunk));
  u->pos += chunk;
  return size_t(chunk);
}
} // namespace

SmtpMail::SmtpMail(QObject *parent) : QObject(parent) {
  m_pump.setProgress([this](qint64, qint64, qint64, qint64 ulNow) {
    if (ulNow > 0) {
      emit progress(ulNow, m_lastMessage.size());
    }
  });
}

SmtpMail::~SmtpMail() = default;

int SmtpMail::addRecipient(const QString &name, const QString &address, int kind) {
  const MailAddress a{name, address.trimmed()};
  switch (kind) {
  case CC:
    m_mail.cc.append(a);
    break;
  case BCC:
    m_mail.bcc.append(a);
    break;
  default:
    m_mail.to.append(a);
  }
  return 0;
}

int SmtpMail::addAttachment(const QString &path, int) {
  m_mail.attachments.append(path);
  return QFileInfo::exists(path) ? 0 : FileOpenError;
}

int SmtpMail::debugCallback(CURL *, curl_infotype type, char *data, size_t size, void *ud) {
  // Only the server's replies are kept for the detail text: what the client
  // sends includes the log-in.
  if (type == CURLINFO_HEADER_IN) {
    auto *self = static_cast<SmtpMail *>(ud);
    const QString line = QString::fromUtf8(data, qsizetype(size)).trimmed();
    if (!line.isEmpty()) {
      self->m_serverReplies.append(line);
      if (self->m_serverReplies.size() > 8) {
        self->m_serverReplies.removeFirst();
      }
    }
  }
  return 0;
}

int SmtpMail::resultFor(CURLcode rc, bool connected) const {
  const QString err = m_pump.errorText();
  switch (rc) {
  case CURLE_OK:
    return Ok;
  case CURLE_COULDNT_RESOLVE_HOST:
    return ResolveError;
  case CURLE_COULDNT_CONNECT:
  case CURLE_SSL_CONNECT_ERROR:
  case CURLE_PEER_FAILED_VERIFICATION:
  case CURLE_USE_SSL_FAILED:
  case CURLE_SSL_CACERT_BADFILE:
    return ConnectError;
  case CURLE_OPERATION_TIMEDOUT:
    return connected ? SocketTimeout : ConnectTimeout;
  case CURLE_LOGIN_DENIED:
  case CURLE_AUTH_ERROR:
    return err.contains(QLatin1String("mechanism"), Qt::CaseInsensitive) ? AuthNotSupported : AuthFailed;
  case CURLE_ABORTED_BY_CALLBACK:
    return Cancelled;
  case CURLE_WEIRD_SERVER_REPLY:
    return connected ? BadResponse : StartConversation;
  case CURLE_SEND_ERROR:
    if (err.contains(QLatin1String("MAIL failed"))) {
      return FromRejected;
    }
    if (err.contains(QLatin1String("RCPT failed"))) {
      return RecipientRejected;
    }
    return SocketError;
  case CURLE_RECV_ERROR:
  case CURLE_GOT_NOTHING:
    return SocketError;
  case CURLE_READ_ERROR:
    return FileReadError;
  case CURLE_OUT_OF_MEMORY:
    return 3;
  default:
    return Exception;
  }
}

int SmtpMail::sendTo(const QString &server, const QByteArray &message) {
  const bool ssl = m_ssl != nullptr;
  const bool startTls = ssl && m_tlsMode == 1;
  QString host = server.trimmed();
  int port = m_port;
  // "host:port" in the server text overrides the port.
  const int colon = host.lastIndexOf(QLatin1Char(':'));
  if (colon > 0 && !host.contains(QLatin1Char(']')) && host.indexOf(QLatin1Char(':')) == colon) {
    bool ok = false;
    const int p = host.mid(colon + 1).toInt(&ok);
    if (ok) {
      port = p;
      host.truncate(colon);
    }
  }
  const QByteArray url = QByteArray(ssl && !startTls ? "smtps://" : "smtp://") + QUrl::toAce(host) + ':' +
                         QByteArray::number(port) + '/' + QUrl::toAce(QStringLiteral("localhost"));
  CURL *e = m_pump.easy();
  curl_easy_setopt(e, CURLOPT_URL, url.constData());
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, 30L);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, long(m_timeout));
  curl_easy_setopt(e, CURLOPT_VERBOSE, 1L);
  curl_easy_setopt(e, CURLOPT_DEBUGFUNCTION, &SmtpMail::debugCallback);
  curl_easy_setopt(e, CURLOPT_DEBUGDATA, this);
  if (ssl) {
    if (startTls) {
      curl_easy_setopt(e, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    }
    mdr::net::applyTls(e, host, m_ssl->tls);
  }
  if (m_authMode != 0) {
    curl_easy_setopt(e, CURLOPT_USERNAME, m_user.toUtf8().constData());
    curl_easy_setopt(e, CURLOPT_PASSWORD, m_password.toUtf8().constData());
  }
  const QByteArray from = "<" + m_mail.from.address.toUtf8() + ">";
  curl_easy_setopt(e, CURLOPT_MAIL_FROM, from.constData());
  curl_slist *rcpt = nullptr;
  for (const auto *list : {&m_mail.to, &m_mail.cc, &m_mail.bcc}) {
    for (const auto &a : *list) {
      rcpt = curl_slist_append(rcpt, ("<" + a.address.toUtf8() + ">").constData());
    }
  }
  curl_easy_setopt(e, CURLOPT_MAIL_RCPT, rcpt);
  Upload up{&message};
  curl_easy_setopt(e, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(e, CURLOPT_READFUNCTION, &readUpload);
  curl_easy_setopt(e, CURLOPT_READDATA, &up);
  curl_easy_setopt(e, CURLOPT_INFILESIZE_LARGE, curl_off_t(message.size()));
  m_serverReplies.clear();
  const CURLcode rc = m_pump.perform();
  curl_slist_free_all(rcpt);
  long connectCode = 0;
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &connectCode);
  const int result = resultFor(rc, connectCode != 0);
  if (result != Ok) {
    QString detail = host + QLatin1Char(':') + QString::number(port) + QStringLiteral(": ") +
                     (m_pump.errorText().isEmpty() ? QString::fromUtf8(curl_easy_strerror(rc)) : m_pump.errorText());
    if (!m_serverReplies.isEmpty()) {
      detail += QStringLiteral(" (last reply: ") + m_serverReplies.last() + QLatin1Char(')');
    }
    m_errorDesc = m_errorDesc.isEmpty() ? detail : m_errorDesc + QStringLiteral("\r\n") + detail;
  }
  // Every message gets its own connection, as every message gets its own object.
  m_pump.closeConnections();
  return result;
}

int SmtpMail::send() {
  m_errorDesc.clear();
  QStringList servers;
  for (const QString &s : m_servers.split(QLatin1Char(';'))) {
    if (!s.trimmed().isEmpty()) {
      servers << s.trimmed();
    }
  }
  if (servers.isEmpty()) {
    m_errorDesc = QStringLiteral("No mail server specified.");
    return NoMailServer;
  }
  if (m_mail.from.address.isEmpty()) {
    m_errorDesc = QStringLiteral("No sender address.");
    return FromRejected;
  }
  if (m_mail.to.isEmpty() && m_mail.cc.isEmpty() && m_mail.bcc.isEmpty()) {
    m_errorDesc = QStringLiteral("No recipients.");
    return RecipientRejected;
  }
  for (const QString &path : m_mail.attachments) {
    if (!QFileInfo(path).isFile()) {
      m_errorDesc = QStringLiteral("Attachment not found: ") + path;
      return FileOpenError;
    }
  }
  QString composeError;
  m_lastMessage = composeMail(m_mail, &composeError);
  if (m_lastMessage.isEmpty()) {
    m_errorDesc = composeError;
    return FileReadError;
  }
  int result = Exception;
  for (const QString &server : servers) {
    result = sendTo(server, m_lastMessage);
    if (result == Ok || result == Cancelled) {
      break;
    }
  }
  return result;
}

} // namespace mdr::mail
