#pragma once
// The POP3 mail component: connect, count, sizes, headers, download (one or
// all), delete and disconnect over libcurl; downloaded messages are parsed by
// GMime into message objects whose attachments can be saved. Results follow
// the component's codes (the texts of mod35Comm.POP3ErrorText): 0 or a
// positive value on success, a failure code (negated where a count or a
// position is the result).
#include "platform/mail/MimeMessage.h"
#include "platform/mail/SslObject.h"
#include "platform/transfer/CurlPump.h"

#include <QList>
#include <QMap>
#include <memory>

namespace mdr::mail {

class Pop3Attachment {
public:
  QString Filename() const { return m_att.filename; }
  QString ContentType() const { return m_att.contentType; }
  QByteArray Data() const { return m_att.data; }
  qint64 Size() const { return m_att.data.size(); }
  // 0 saved, 256 file error; an existing file is kept unless overwrite is set.
  int Save(const QString &path, bool overwrite) const;

  explicit Pop3Attachment(MailAttachment a) : m_att(std::move(a)) {}

private:
  MailAttachment m_att;
};

class Pop3Message {
public:
  QString FromAddr() const { return m_mail.fromAddr; }
  QString FromName() const { return m_mail.fromName; }
  QString Subject() const { return m_mail.subject; }
  QString MessageId() const { return m_mail.messageId; }
  // The plain text, or the HTML text when the message has no plain part.
  QString BodyText() const { return m_mail.bodyText.isEmpty() ? m_mail.htmlBody : m_mail.bodyText; }
  QString HtmlBody() const { return m_mail.htmlBody; }
  QByteArray Raw() const { return m_mail.raw; }
  int MailboxNumber() const { return m_number; }
  // False for a message that is no mail message (download keeps it as its
  // bytes, Raw(), so that the messages behind it are still read).
  bool Readable() const { return m_readable; }
  // Attachments by number from 1.
  int AttachmentCount() const { return int(m_attachments.size()); }
  const Pop3Attachment &Attachment(int n) const { return m_attachments.at(n - 1); }

  Pop3Message(ParsedMail m, int number, bool readable = true);

private:
  ParsedMail m_mail;
  int m_number;
  bool m_readable;
  QList<Pop3Attachment> m_attachments;
};

class Pop3Mail {
public:
  enum Result {
    Ok = 0,
    ConnectError = 1,
    LoginFailed = 4,
    ParseError = 5,
    AlreadyConnected = 6,
    Cancelled = 7,
    ConnectionLost = 8,
    Exception = 9,
    ResolveError = 11,
    ConnectTimeout = 13,
    NotConnected = 16,
    SocketError = 32,
    FileError = 256,
    InvalidResponse = 1055,
  };

  Pop3Mail();
  ~Pop3Mail();

  void setMailServer(const QString &s) { m_server = s; }
  void setAccount(const QString &a) { m_account = a; }
  void setPassword(const QString &p) { m_password = p; }
  // With an SSL object the connection uses implicit TLS (or STLS when set).
  void setSSL(SslObject *ssl) { m_ssl = ssl; }
  void setStartTls(bool v) { m_startTls = v; }
  void setPort(int p) { m_port = p; }
  void setTimeoutSeconds(int s) { m_timeout = s; }

  int connect();
  int getMessageCount();
  qint64 getMailboxSize();
  qint64 getMessageSize(int number);
  // Position (from 1) of the downloaded message in messages(), or a negated code.
  int downloadSingleMessage(int number);
  // Downloads the message as it is into a new file at path (RETR), without
  // holding it in memory; 0 or a code (FileError when the file cannot be
  // written, and then no file is left). A file that cannot be written (a
  // full disk) does not break the session off: the rest of the message is
  // still read, so the other messages can be downloaded and the deletions
  // made are kept. sha256, when given, gets the digest of the message's
  // bytes as they came, also when they could not be written.
  int downloadMessageToFile(int number, const QString &path, QByteArray *sha256 = nullptr);
  // Downloads every message of the mailbox into messages(); 0 or a code. A
  // message that cannot be parsed is there too, not Readable().
  int download(int flags = 1);
  // The header block of a message (TOP n 0), parsed; a negated code when it fails.
  int downloadHeaders(int number, ParsedMail &out);
  int deleteSingleMessage(int number);
  // The server's unique id of every message (UIDL), by message number; 0 or a
  // code (a server without UIDL answers InvalidResponse).
  int listUniqueIds(QMap<int, QString> &ids);
  // The ids of such a list that tell messages apart, by number: an id is
  // trusted only for a number of the mailbox (1 to count) and only when no
  // other message is listed with it. A faulty server may give one id to two
  // messages, or leave numbers out; those messages have no id to be known by.
  static QMap<int, QString> distinctUniqueIds(const QMap<int, QString> &ids, int count);
  int disconnect();
  void cancel() { m_pump.abort(); }

  const QList<std::shared_ptr<Pop3Message>> &messages() const { return m_messages; }
  // Message at a position from 1.
  const Pop3Message &message(int position) const { return *m_messages.at(position - 1); }
  QString errorDesc() const { return m_errorDesc; }

private:
  QByteArray url(const QString &path) const;
  CURL *prepare(const QString &path);
  int run(QByteArray *body);
  int list();

  mdr::net::CurlPump m_pump;
  QString m_server, m_account, m_password;
  int m_port = 110, m_timeout = 60;
  bool m_startTls = false;
  SslObject *m_ssl = nullptr;
  bool m_connected = false;
  QList<qint64> m_sizes;
  QList<std::shared_ptr<Pop3Message>> m_messages;
  QString m_errorDesc;
  QByteArray m_buffer;
  QByteArray m_unparsed; // the last message that could not be parsed
};

} // namespace mdr::mail
