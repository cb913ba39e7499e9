#include "platform/mail/SmtpMail.h"

#include <QFileInfo>
#include <QUrl>
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

namespace mdr::mail {

namespace {

// The reply code a line of the server starts with; 0 for none.
int replyCode(const QString &line) {
  if (line.size() < 3) {
    return 0;
  }
  bool ok = false;
  const int code = line.left(3).toInt(&ok);
  return ok && code >= 200 && code <= 599 ? code : 0;
}

// The failures of a send that come with no reply of the server to read:
// those of the connection reach every message.
bool reachesSession(int result) {
  switch (result) {
  case SmtpMail::StartConversation:
  case SmtpMail::ConnectError:
  case SmtpMail::NoMailServer:
  case SmtpMail::SocketError:
  case SmtpMail::ResolveError:
  case SmtpMail::Cancelled:
  case SmtpMail::ConnectTimeout:
  case SmtpMail::AuthFailed:
  case SmtpMail::AuthNotSupported:
  case SmtpMail::SocketTimeout:
    return true;
  default:
    return false;
  }
}

// The computer's fully qualified name; empty when it has none.
QString fullyQualifiedName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) {
    return QString();
  }
  QString fqdn = QString::fromLocal8Bit(name);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_flags = AI_CANONNAME;
  addrinfo *found = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &found) == 0 && found) {
    if (found->ai_canonname) {
      fqdn = QString::fromLocal8Bit(found->ai_canonname);
    }
    freeaddrinfo(found);
  }
  if (fqdn.endsWith(QLatin1Char('.'))) {
    fqdn.chop(1);
  }
  if (!fqdn.contains(QLatin1Char('.')) ||
      fqdn.startsWith(QLatin1String("localhost"), Qt::CaseInsensitive)) {
    return QString();
  }
  return fqdn;
}

QString addressLiteral(const sockaddr *a) {
  char text[INET6_ADDRSTRLEN] = {};
  if (a->sa_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in *>(a)->sin_addr, text, sizeof text);
    return QLatin1Char('[') + QString::fromLatin1(text) + QLatin1Char(']');
  }
  inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6 *>(a)->sin6_addr, text, sizeof text);
  return QStringLiteral("[IPv6:") + QString::fromLatin1(text) + QLatin1Char(']');
}

// This computer's address towards a server given by its address (the one a
// connection to it leaves from: a datagram socket "connected" to it sends
// nothing); else its first address outside the loopback; else 127.0.0.1.
QString localAddressLiteral(const QString &server) {
  QString host = server;
  if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'))) {
    host = host.mid(1, host.size() - 2);
  }
  addrinfo hints{};
  hints.ai_flags = AI_NUMERICHOST;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo *found = nullptr;
  if (getaddrinfo(host.toLatin1().constData(), "25", &hints, &found) == 0 && found) {
    QString literal;
    const int fd = socket(found->ai_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_storage local{};
    socklen_t size = sizeof local;
    if (fd >= 0 && ::connect(fd, found->ai_addr, found->ai_addrlen) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr *>(&local), &size) == 0) {
      literal = addressLiteral(reinterpret_cast<const sockaddr *>(&local));
    }
    if (fd >= 0) {
      ::close(fd);
    }
    freeaddrinfo(found);
    if (!literal.isEmpty()) {
      return literal;
    }
  }
  QString literal = QStringLiteral("[127.0.0.1]");
  ifaddrs *list = nullptr;
  if (getifaddrs(&list) == 0) {
    for (const ifaddrs *i = list; i; i = i->ifa_next) {
      if (i->ifa_addr && i->ifa_addr->sa_family == AF_INET && (i->ifa_flags & IFF_UP) &&
          !(i->ifa_flags & IFF_LOOPBACK)) {
        literal = addressLiteral(i->ifa_addr);
        break;
      }
    }
    freeifaddrs(list);
  }
  return literal;
}

} // namespace

namespace {

// The reply names the message itself: too large for the server (552), or an
// enhanced status code of the message's size or content (5.3.x mail system:
// 5.3.4 too big; 5.6.x content), after the three digits of the reply.
bool namesTheMessage(int code, const QString &reply) {
  if (code == 552) {
    return true;
  }
  const QString rest = reply.mid(4).trimmed();
  return code >= 500 &&
         (rest.startsWith(QLatin1String("5.3.")) || rest.startsWith(QLatin1String("5.6.")));
}

} // namespace

SmtpMail::Refusal SmtpMail::classifyReply(Stage stage, int code, bool authSkipped,
                                          const QString &reply) {
  const bool temporary = code < 500;
  // The server closes the channel: nothing more goes through it now.
  if (code == 421) {
    return {stage == Stage::Greeting || stage == Stage::Hello ? StartConversation : BadResponse,
            Reach::Session, true};
  }
  switch (stage) {
  case Stage::Greeting:
  case Stage::Hello:
    return {StartConversation, Reach::Session, temporary};
  case Stage::StartTls:
    return {ConnectError, Reach::Session, temporary};
  case Stage::Auth:
    return {code == 504 || code == 534 ? AuthNotSupported : AuthFailed, Reach::Session, temporary};
  default:
    break;
  }
  // A log-in the server wants, at whatever command it says so, holds for
  // every message.
  if (code == 530) {
    return {authSkipped ? AuthNotSupported : AuthFailed, Reach::Session, false};
  }
  // Too large for the server, or its content refused: this message's alone,
  // whatever else went before.
  if (stage != Stage::Recipient && namesTheMessage(code, reply)) {
    return {BodyOrAttachment, Reach::Message, false};
  }
  // A sender refused when the log-in set up could not be done: the server
  // wants that log-in, for every message.
  if (stage == Stage::MailFrom && authSkipped && !temporary) {
    return {AuthNotSupported, Reach::Session, false};
  }
  // The rest concerns this message alone.
  switch (stage) {
  case Stage::MailFrom:
    return {FromRejected, Reach::Message, temporary};
  case Stage::Recipient:
    return {RecipientRejected, Reach::Message, temporary};
  default:
    return {BadResponse, Reach::Message, temporary};
  }
}

QString SmtpMail::greetingName(const QString &server) {
  static const QString fqdn = fullyQualifiedName();
  return fqdn.isEmpty() ? localAddressLiteral(server) : fqdn;
}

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
  auto *self = static_cast<SmtpMail *>(ud);
  const QByteArray raw(data, qsizetype(size));
  if (type == CURLINFO_HEADER_OUT) {
    self->noteSent(raw);
  } else if (type == CURLINFO_HEADER_IN) {
    // Only the server's replies are kept for the detail text: what the
    // client sends includes the log-in.
    const QString line = QString::fromUtf8(raw).trimmed();
    if (!line.isEmpty()) {
      self->m_serverReplies.append(line);
      if (self->m_serverReplies.size() > 8) {
        self->m_serverReplies.removeFirst();
      }
      self->noteReply(line);
    }
  }
  return 0;
}

void SmtpMail::noteSent(const QByteArray &line) {
  // Only the command word is read: the rest of an AUTH line and the lines
  // that answer the server's 334 carry the log-in, and are not read at all.
  Conversation &t = m_talk;
  if (t.authData) {
    t.authData = false;
    return;
  }
  const QByteArray verb = line.trimmed().split(' ').value(0).toUpper();
  if (verb == "EHLO" || verb == "HELO") {
    t.stage = Stage::Hello;
  } else if (verb == "STARTTLS") {
    t.stage = Stage::StartTls;
  } else if (verb == "AUTH") {
    t.stage = Stage::Auth;
    t.authSent = true;
  } else if (verb == "MAIL") {
    t.stage = Stage::MailFrom;
  } else if (verb == "RCPT") {
    t.stage = Stage::Recipient;
    const qsizetype open = line.indexOf('<');
    const qsizetype close = line.indexOf('>', open);
    t.recipient =
        open >= 0 && close > open ? line.mid(open + 1, close - open - 1) : line.mid(8).trimmed();
  } else if (verb == "DATA") {
    t.stage = Stage::Data;
  } else if (verb == "QUIT") {
    t.quitting = true;
  }
}

void SmtpMail::noteReply(const QString &line) {
  Conversation &t = m_talk;
  const int code = replyCode(line);
  if (t.stage == Stage::Greeting && code != 0) {
    t.greeted = true;
  }
  // "250-..." goes on in the next line; the reply counts with its last one.
  if (code == 0 || t.quitting || (line.size() > 3 && line.at(3) == QLatin1Char('-'))) {
    return;
  }
  if (t.stage == Stage::Recipient) {
    if (code >= 400) {
      (code < 500 ? m_waitingRecipients : m_refusedRecipients)
          << QString::fromUtf8(t.recipient) + QStringLiteral(": ") + line;
      if (code < 500 && t.temporaryRecipients++ == 0) {
        t.laterReply = line;
        t.laterCode = code;
      }
      // With every recipient refused, one that may take it later decides.
      if (t.failedStage != Stage::Recipient || t.failedReply.isEmpty() || code < 500) {
        t.failedReply = line;
        t.failedStage = Stage::Recipient;
        t.failedCode = code;
      }
    }
    return;
  }
  if (t.stage == Stage::Auth && code == 334) {
    t.authData = true;
    return;
  }
  if (t.stage == Stage::Data && code == 354) {
    // The recipients' refusals are not what fails the message from here on.
    t.stage = Stage::MessageEnd;
    t.failedReply.clear();
    return;
  }
  if (code >= 400) {
    t.failedReply = line;
    t.failedStage = t.stage;
    t.failedCode = code;
  } else {
    t.failedReply.clear(); // the step went through after all (HELO after a refused EHLO)
  }
}

size_t SmtpMail::readUpload(char *ptr, size_t size, size_t n, void *ud) {
  auto *self = static_cast<SmtpMail *>(ud);
  // A recipient asked to be tried later while the others took the message:
  // sent now, it would reach that one only if the sender tries it again for
  // that one alone. A sender that does not is held back here: ended before
  // its first byte, no one gets it, and it goes to all of them at a later
  // try.
  if (self->m_uploadPos == 0 && self->m_talk.temporaryRecipients > 0 && !self->m_sendPastWaiting) {
    self->m_heldBack = true;
    return CURL_READFUNC_ABORT;
  }
  const qsizetype left = self->m_upload->size() - self->m_uploadPos;
  const qsizetype chunk = qMin<qsizetype>(left, qsizetype(size * n));
  memcpy(ptr, self->m_upload->constData() + self->m_uploadPos, size_t(chunk));
  self->m_uploadPos += chunk;
  return size_t(chunk);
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
    return err.contains(QLatin1String("mechanism"), Qt::CaseInsensitive) ? AuthNotSupported
                                                                         : AuthFailed;
  case CURLE_ABORTED_BY_CALLBACK:
    return Cancelled;
  case CURLE_WEIRD_SERVER_REPLY:
    return connected ? BadResponse : StartConversation;
  case CURLE_SEND_ERROR:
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

CURLcode SmtpMail::transfer() {
  m_uploadPos = 0;
  m_heldBack = false;
  m_serverReplies.clear();
  m_refusedRecipients.clear();
  m_waitingRecipients.clear();
  m_talk = Conversation();
  return m_pump.perform();
}

QStringList SmtpMail::sessionSettings() const {
  return {m_servers,
          QString::number(m_port),
          QString::number(m_ssl ? m_tlsMode : -1),
          m_ssl ? m_ssl->tls.caFile : QString(),
          m_ssl ? m_ssl->tls.noVerifyHost : QString(),
          QString::number(m_authMode),
          m_user,
          m_password,
          QString::number(m_timeout)};
}

void SmtpMail::closeSession() {
  m_pump.closeConnections();
  m_sessionOpen = false;
  m_sessionAuthSent = false;
}

void SmtpMail::newMessage() {
  m_mail = OutgoingMail();
  m_errorDesc.clear();
  m_refusedRecipients.clear();
  m_waitingRecipients.clear();
  m_envelope.clear();
  m_failedReply.clear();
  m_failure = Refusal();
  m_lastMessage.clear();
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
  // The name to greet with is the URL's path.
  const QByteArray url = QByteArray(ssl && !startTls ? "smtps://" : "smtp://") + QUrl::toAce(host) +
                         ':' + QByteArray::number(port) + '/' +
                         QUrl::toPercentEncoding(greetingName(host));
  const QByteArray from = "<" + m_mail.from.address.toUtf8() + ">";
  curl_slist *rcpt = nullptr;
  for (const auto *list : {&m_mail.to, &m_mail.cc, &m_mail.bcc}) {
    for (const auto &a : *list) {
      if (m_envelope.isEmpty() || m_envelope.contains(a.address, Qt::CaseInsensitive)) {
        rcpt = curl_slist_append(rcpt, ("<" + a.address.toUtf8() + ">").constData());
      }
    }
  }
  m_upload = &message;
  CURL *e = nullptr;
  CURLcode rc = CURLE_OK;
  // Over a connection kept from an earlier message, the server's greeting,
  // EHLO and log-in are not seen again.
  bool onKeptSession = false;
  for (;;) {
    e = m_pump.easy();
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
    curl_easy_setopt(e, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(e, CURLOPT_MAIL_RCPT, rcpt);
    // A refused recipient does not keep the message from the others.
#if LIBCURL_VERSION_NUM >= 0x080200
    curl_easy_setopt(e, CURLOPT_MAIL_RCPT_ALLOWFAILS, 1L);
#else
    curl_easy_setopt(e, CURLOPT_MAIL_RCPT_ALLLOWFAILS, 1L);
#endif
    curl_easy_setopt(e, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(e, CURLOPT_READFUNCTION, &SmtpMail::readUpload);
    curl_easy_setopt(e, CURLOPT_READDATA, this);
    curl_easy_setopt(e, CURLOPT_INFILESIZE_LARGE, curl_off_t(message.size()));
    rc = transfer();
    onKeptSession = m_sessionOpen && !m_talk.greeted;
    // A server closes a connection that waited too long or carried as many
    // messages as it takes on one: the kept connection is found closed
    // (its 421, or no answer at all) at the next message's first commands.
    // Nothing of the message reached the server then, so the message goes
    // once over a new connection, and neither counts nor ends the run.
    const bool closedByServer =
        m_talk.failedCode == 421 ||
        (m_talk.failedReply.isEmpty() &&
         (rc == CURLE_SEND_ERROR || rc == CURLE_RECV_ERROR || rc == CURLE_GOT_NOTHING));
    if (!(onKeptSession && rc != CURLE_OK && m_uploadPos == 0 && !m_heldBack && closedByServer)) {
      break;
    }
    closeSession();
  }
  curl_slist_free_all(rcpt);
  m_upload = nullptr;
  long connectCode = 0;
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &connectCode);
  const bool authSent = onKeptSession ? m_sessionAuthSent : m_talk.authSent;
  const bool authSkipped = m_authMode != 0 && !authSent;
  if (rc == CURLE_OK) {
    m_failure = Refusal();
  } else if (m_heldBack) {
    m_talk.failedReply = m_talk.laterReply;
    m_failure = classifyReply(Stage::Recipient, m_talk.laterCode, authSkipped, m_talk.laterReply);
  } else if (!m_talk.failedReply.isEmpty() && rc != CURLE_ABORTED_BY_CALLBACK) {
    m_failure =
        classifyReply(m_talk.failedStage, m_talk.failedCode, authSkipped, m_talk.failedReply);
  } else {
    const int r = resultFor(rc, connectCode != 0);
    m_failure = {r, reachesSession(r) ? Reach::Session : Reach::Message, false};
  }
  const int result = m_failure.result;
  m_failedReply = result == Ok ? QString() : m_talk.failedReply;
  if (result != Ok) {
    QString detail = host + QLatin1Char(':') + QString::number(port) + QStringLiteral(": ");
    if (m_heldBack) {
      detail +=
          QStringLiteral("a recipient is to be tried again later; the message was sent to no one");
    } else {
      detail += m_pump.errorText().isEmpty() ? QString::fromUtf8(curl_easy_strerror(rc))
                                             : m_pump.errorText();
    }
    // The reply that refused the step, not the last one (the answer to QUIT).
    if (!m_talk.failedReply.isEmpty()) {
      detail += QStringLiteral(" (server reply: ") + m_talk.failedReply + QLatin1Char(')');
    } else if (!m_serverReplies.isEmpty()) {
      detail += QStringLiteral(" (last reply: ") + m_serverReplies.last() + QLatin1Char(')');
    }
    m_errorDesc = m_errorDesc.isEmpty() ? detail : m_errorDesc + QStringLiteral("\r\n") + detail;
  }
  if (result == Ok && m_keepSession) {
    m_sessionOpen = true;
    m_sessionAuthSent = authSent;
    m_sessionSettings = sessionSettings();
  } else {
    // After a failure the session is in no state to go on with: the next
    // message opens its own.
    closeSession();
  }
  return result;
}

int SmtpMail::send() {
  m_errorDesc.clear();
  m_refusedRecipients.clear();
  m_waitingRecipients.clear();
  m_failedReply.clear();
  auto fail = [this](int result, Reach reach, const QString &why) {
    m_errorDesc = why;
    m_failure = {result, reach, false};
    return result;
  };
  QStringList servers;
  for (const QString &s : m_servers.split(QLatin1Char(';'))) {
    if (!s.trimmed().isEmpty()) {
      servers << s.trimmed();
    }
  }
  if (servers.isEmpty()) {
    return fail(NoMailServer, Reach::Session, QStringLiteral("No mail server specified."));
  }
  if (m_mail.from.address.isEmpty()) {
    return fail(FromRejected, Reach::Message, QStringLiteral("No sender address."));
  }
  if (m_mail.to.isEmpty() && m_mail.cc.isEmpty() && m_mail.bcc.isEmpty()) {
    return fail(RecipientRejected, Reach::Message, QStringLiteral("No recipients."));
  }
  if (!m_envelope.isEmpty()) {
    bool any = false;
    for (const auto *list : {&m_mail.to, &m_mail.cc, &m_mail.bcc}) {
      for (const auto &a : *list) {
        any = any || m_envelope.contains(a.address, Qt::CaseInsensitive);
      }
    }
    if (!any) {
      return fail(RecipientRejected, Reach::Message,
                  QStringLiteral("None of the recipients to try again is the message's."));
    }
  }
  for (const QString &path : m_mail.attachments) {
    if (!QFileInfo(path).isFile()) {
      return fail(FileOpenError, Reach::Message, QStringLiteral("Attachment not found: ") + path);
    }
  }
  if (m_sessionOpen && sessionSettings() != m_sessionSettings) {
    closeSession(); // another server or log-in: not over the kept session
  }
  QString composeError;
  m_lastMessage = composeMail(m_mail, &composeError);
  if (m_lastMessage.isEmpty()) {
    return fail(FileReadError, Reach::Message, composeError);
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
