/*
 * Each operation here is one libcurl transfer over a connection kept between calls: prepare() sets
 * URL, log-in, limits and TLS on the pump's handle, the caller adds what its POP3 command needs,
 * and run() performs it and turns libcurl's result into a component code. A reply is gathered in
 * m_buffer, or streamed to a file and a digest for downloadMessageToFile(). connect() has to
 * succeed first, since the other server operations depend on m_connected, which a lost session
 * clears again. Codes come back positive from some methods and negated from those whose positive
 * results are counts or positions.
 */
#include "platform/mail/Pop3Mail.h"
#include "platform/transfer/CurlIo.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QUrl>
#include <cerrno>
#include <cstring>
#include <utility>

namespace mdr::mail {

using mdr::net::curlio::readFromFile;
using mdr::net::curlio::writeToBuffer;

int Pop3Attachment::Save(const QString &path, bool overwrite) const {
  if (QFileInfo::exists(path)) {
    if (!overwrite) {
      return Pop3Mail::FileError;
    }
    QFile::remove(path);
  }
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) {
    return Pop3Mail::FileError;
  }
  // No part of a file stays behind under its name.
  if (f.write(m_att.data) != m_att.data.size() || !f.flush()) {
    // A full disk may show only at flush(), because write() can leave bytes in QFile's own buffer.
    f.close();
    QFile::remove(path);
    return Pop3Mail::FileError;
  }
  return 0;
}

// The loop reads m_mail, not m, which has already been moved from.
Pop3Message::Pop3Message(ParsedMail m, int number, bool readable)
    : m_mail(std::move(m)), m_number(number), m_readable(readable) {
  for (const auto &a : m_mail.attachments) {
    m_attachments.append(Pop3Attachment(a));
  }
}

Pop3Mail::Pop3Mail() = default;

// Destroying a connected object ends the session as disconnect() does, so pending deletions become
// final here too.
Pop3Mail::~Pop3Mail() { disconnect(); }

QByteArray Pop3Mail::url(const QString &path) const {
  const bool implicit = m_ssl && !m_startTls;
  return QByteArray(implicit ? "pop3s://" : "pop3://") + QUrl::toAce(m_server) + ':' + QByteArray::number(m_port) +
         '/' + QUrl::toPercentEncoding(path);
}

// Options a caller sets afterwards replace these, so prepare() must come first. The temporary
// strings passed here may go at once, because libcurl copies string options.
CURL *Pop3Mail::prepare(const QString &path) {
  CURL *e = m_pump.easy();
  curl_easy_setopt(e, CURLOPT_URL, url(path).constData());
  curl_easy_setopt(e, CURLOPT_USERNAME, m_account.toUtf8().constData());
  curl_easy_setopt(e, CURLOPT_PASSWORD, m_password.toUtf8().constData());
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, 30L);
  // Together with the next option this ends a transfer that stays below 1 byte per second for
  // m_timeout seconds; a long download that keeps moving is not cut off.
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, long(m_timeout));
  m_buffer.clear();
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &writeToBuffer);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &m_buffer);
  // m_ssl is not owned and is read again for each command, so the object must outlive its use
  // here.
  if (m_ssl) {
    if (m_startTls) {
      curl_easy_setopt(e, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    }
    mdr::net::applyTls(e, m_server, m_ssl->tls);
  }
  return e;
}

int Pop3Mail::run(QByteArray *body) {
  const CURLcode rc = m_pump.perform();
  if (rc == CURLE_OK) {
    if (body) {
      *body = m_buffer;
    }
    m_buffer.clear();
    return Ok;
  }
  m_errorDesc = m_pump.errorText().isEmpty() ? QString::fromUtf8(curl_easy_strerror(rc)) : m_pump.errorText();
  int code = Exception;
  switch (rc) {
  case CURLE_COULDNT_RESOLVE_HOST:
    code = ResolveError;
    break;
  case CURLE_COULDNT_CONNECT:
  case CURLE_SSL_CONNECT_ERROR:
  case CURLE_PEER_FAILED_VERIFICATION:
  case CURLE_USE_SSL_FAILED:
    code = ConnectError;
    break;
  case CURLE_OPERATION_TIMEDOUT:
    // connect() runs with m_connected still false, so the same libcurl timeout gives 13 while
    // connecting and 8 in an open session.
    code = m_connected ? ConnectionLost : ConnectTimeout;
    break;
  case CURLE_LOGIN_DENIED:
  case CURLE_AUTH_ERROR:
    code = LoginFailed;
    break;
  case CURLE_ABORTED_BY_CALLBACK:
    code = Cancelled;
    break;
  case CURLE_RECV_ERROR:
  case CURLE_SEND_ERROR:
  case CURLE_GOT_NOTHING:
    code = m_connected ? ConnectionLost : SocketError;
    break;
  case CURLE_WEIRD_SERVER_REPLY:
    code = InvalidResponse;
    break;
  default:
    break;
  }
  // An InvalidResponse is a refused command in a session that still works: after a refused UIDL,
  // for example, messages can still be downloaded. After the other failures, calls return
  // NotConnected until connect() succeeds.
  if (code != InvalidResponse) {
    // The session is gone; deletions not yet committed are undone by the server.
    m_connected = false;
    m_pump.closeConnections();
  }
  return code;
}

int Pop3Mail::connect() {
  if (m_connected) {
    return AlreadyConnected;
  }
  m_errorDesc.clear();
  m_messages.clear();
  m_sizes.clear();
  if (m_server.isEmpty()) {
    m_errorDesc = QStringLiteral("No mail server specified.");
    return ConnectError;
  }
  CURL *e = prepare(QString());
  // A command without a listing makes libcurl connect and log in while fetching nothing; NOBODY
  // tells it that no multi-line reply follows.
  curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, "NOOP");
  curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  const int r = run(nullptr);
  m_connected = r == Ok;
  return r;
}

int Pop3Mail::list() {
  if (!m_connected) {
    return NotConnected;
  }
  QByteArray body;
  // With an empty path and no command of its own, libcurl sends LIST.
  prepare(QString());
  const int r = run(&body);
  if (r != Ok) {
    return r;
  }
  m_sizes.clear();
  for (const QByteArray &line : body.split('\n')) {
    const QList<QByteArray> parts = line.trimmed().split(' ');
    if (parts.size() >= 2) {
      bool ok = false;
      const int n = parts[0].toInt(&ok);
      if (ok && n > 0) {
        // Gaps are filled with 0 so that message n stays at index n - 1: the lines "1 120" and "3
        // 80" give {120, 0, 80}, and getMessageCount() then returns 3.
        while (m_sizes.size() < n) {
          m_sizes.append(0);
        }
        m_sizes[n - 1] = parts[1].toLongLong();
      }
    }
  }
  return Ok;
}

int Pop3Mail::getMessageCount() {
  const int r = list();
  return r == Ok ? int(m_sizes.size()) : -r;
}

qint64 Pop3Mail::getMailboxSize() {
  // A failed listing gives 0, the same as an empty mailbox.
  if (list() != Ok) {
    return 0;
  }
  qint64 total = 0;
  for (qint64 s : m_sizes) {
    total += s;
  }
  return total;
}

qint64 Pop3Mail::getMessageSize(int number) {
  // Sizes from an earlier listing are reused; the server is asked only when there are none.
  if (m_sizes.isEmpty() && list() != Ok) {
    return 0;
  }
  return number >= 1 && number <= m_sizes.size() ? m_sizes[number - 1] : 0;
}

int Pop3Mail::downloadSingleMessage(int number) {
  if (!m_connected) {
    return -NotConnected;
  }
  QByteArray body;
  prepare(QString::number(number));
  const int r = run(&body);
  if (r != Ok) {
    return -r;
  }
  ParsedMail parsed;
  if (!parseMail(body, parsed)) {
    // Kept for download(), which stores the bytes as an unreadable message.
    m_unparsed = body;
    m_errorDesc = QStringLiteral("Message %1 could not be parsed.").arg(number);
    return -ParseError;
  }
  m_messages.append(std::make_shared<Pop3Message>(std::move(parsed), number));
  // This is the position in messages(), not the mailbox number: message 7 downloaded first returns
  // 1.
  return int(m_messages.size());
}

namespace {

// Where a message downloaded to a file goes. Once the file refuses its
// bytes they only go into the digest: refusing them to libcurl would break
// the connection off, and with it the session's deletions.
struct MessageSink {
  explicit MessageSink(QFile &f) : file(f) {
    // Cleared before each file operation so that failed() does not report an error left by an
    // earlier call.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      failed();
    }
  }
  bool writing() const { return error.isEmpty(); }
  void write(const char *data, qint64 len) {
    // The digest comes before the write and does not depend on it, so it covers the bytes the file
    // refused as well.
    digest.addData(QByteArrayView(data, len));
    errno = 0;
    if (writing() && (file.write(data, len) != len || file.error() != QFileDevice::NoError)) {
      failed();
    }
  }
  // Must run before the outcome is judged, since buffered bytes may fail only at this flush.
  void finish() {
    errno = 0;
    if (writing() && (!file.flush() || file.error() != QFileDevice::NoError)) {
      failed();
    }
    file.close();
  }
  // The system's words where it gave any: a write that the disk took only
  // in part (it became full) leaves the file with no reason of its own.
  void failed() {
    const int code = errno;
    error = code != 0 ? QString::fromLocal8Bit(std::strerror(code)) : file.errorString();
  }

  QFile &file;
  QString error; // why the file took not all of the message
  QCryptographicHash digest{QCryptographicHash::Sha256};
};

size_t writeToSink(char *ptr, size_t size, size_t n, void *ud) {
  static_cast<MessageSink *>(ud)->write(ptr, qint64(size * n));
  return size * n;
}

} // namespace

int Pop3Mail::downloadMessageToFile(int number, const QString &path, QByteArray *sha256) {
  if (!m_connected) {
    return NotConnected;
  }
  QFile file(path);
  // The sink opens and truncates the file before the transfer starts, so a file already at path
  // loses its content even if the download then fails.
  MessageSink sink(file);
  CURL *e = prepare(QString::number(number));
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &writeToSink);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &sink);
  int r = run(nullptr);
  sink.finish();
  if (r == Ok && !sink.writing()) {
    m_errorDesc = sink.error;
    r = FileError;
  }
  if (r != Ok) {
    QFile::remove(path);
  }
  // FileError arises only after a complete transfer, so the digest is given just when the whole
  // message arrived.
  if (sha256 && (r == Ok || r == FileError)) {
    *sha256 = sink.digest.result();
  }
  return r;
}

int Pop3Mail::download(int) {
  const int count = getMessageCount();
  if (count < 0) {
    return -count;
  }
  // Cleared only after the listing succeeded. Each pass that goes on appends exactly one message,
  // readable or not, so position i holds mailbox number i; a later failure leaves the messages
  // read so far.
  m_messages.clear();
  for (int i = 1; i <= count; ++i) {
    const int r = downloadSingleMessage(i);
    if (r == -ParseError) {
      // One message that is no mail message holds up none of the others.
      ParsedMail bytes;
      bytes.raw = std::exchange(m_unparsed, QByteArray());
      m_messages.append(std::make_shared<Pop3Message>(std::move(bytes), i, false));
      continue;
    }
    if (r <= 0) {
      return -r;
    }
  }
  return Ok;
}

int Pop3Mail::downloadHeaders(int number, ParsedMail &out) {
  if (!m_connected) {
    return -NotConnected;
  }
  QByteArray body;
  // The path stays empty because libcurl appends a number in the URL to the command, and TOP
  // already carries its own.
  CURL *e = prepare(QString());
  const QByteArray cmd = "TOP " + QByteArray::number(number) + " 0";
  curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, cmd.constData());
  const int r = run(&body);
  if (r != Ok) {
    return -r;
  }
  return parseMail(body, out) ? Ok : -ParseError;
}

int Pop3Mail::deleteSingleMessage(int number) {
  if (!m_connected) {
    return NotConnected;
  }
  // Here libcurl appends the URL's number to the command: for message 3 it sends "DELE 3".
  CURL *e = prepare(QString::number(number));
  curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, "DELE");
  curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  return run(nullptr);
}

int Pop3Mail::listUniqueIds(QMap<int, QString> &ids) {
  ids.clear();
  if (!m_connected) {
    return NotConnected;
  }
  QByteArray body;
  CURL *e = prepare(QString());
  curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, "UIDL");
  const int r = run(&body);
  if (r != Ok) {
    return r;
  }
  for (const QByteArray &line : body.split('\n')) {
    const QList<QByteArray> parts = line.trimmed().split(' ');
    bool ok = false;
    // Lines without exactly two fields leave ok false and are skipped.
    const int n = parts.size() == 2 ? parts[0].toInt(&ok) : 0;
    if (ok && n > 0) {
      ids.insert(n, QString::fromLatin1(parts[1]));
    }
  }
  return Ok;
}

QMap<int, QString> Pop3Mail::distinctUniqueIds(const QMap<int, QString> &ids, int count) {
  // Uses are counted over the whole list before the range is checked: {1: "a", 2: "b", 5: "b"}
  // with count 3 keeps only 1, since the entry for 5 still makes "b" ambiguous.
  QHash<QString, int> uses;
  for (const QString &id : ids) {
    ++uses[id];
  }
  QMap<int, QString> distinct;
  for (auto it = ids.cbegin(); it != ids.cend(); ++it) {
    if (it.key() >= 1 && it.key() <= count && !it.value().isEmpty() &&
        uses.value(it.value()) == 1) {
      distinct.insert(it.key(), it.value());
    }
  }
  return distinct;
}

int Pop3Mail::disconnect() {
  // Makes a second call harmless, such as the destructor's after an explicit disconnect().
  if (!m_connected) {
    return NotConnected;
  }
  // Closing the connection sends QUIT, which makes the deletions final.
  m_pump.closeConnections();
  m_connected = false;
  return Ok;
}

} // namespace mdr::mail
