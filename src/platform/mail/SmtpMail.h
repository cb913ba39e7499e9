#pragma once
// The SMTP mail component: one object per message, set up in the order the
// senders call it, composed with GMime and sent over libcurl. Send answers a
// result code: 0 sent, otherwise one of the component's failure codes (the
// texts of mod35Comm.SMTPErrorText), with a detail text in errorDesc().
// A sender of many messages to the same server may keep one object and its
// SMTP session instead (setKeepSession, newMessage before each message).
#include "platform/mail/MimeMessage.h"
#include "platform/mail/SslObject.h"
#include "platform/transfer/CurlPump.h"

#include <QObject>

namespace mdr::mail {

class SmtpMail : public QObject {
  Q_OBJECT
public:
  enum RecipientKind { To = 1, CC = 2, BCC = 3 };
  enum Result {
    Ok = 0,
    Exception = 1,
    NoMessage = 2,
    BodyOrAttachment = 4,
    StartConversation = 5,
    FromRejected = 7,
    RecipientRejected = 8,
    ConnectError = 9,
    FileOpenError = 10,
    FileReadError = 11,
    NoMailServer = 15,
    SocketError = 16,
    ResolveError = 17,
    BadResponse = 18,
    Cancelled = 20,
    ConnectTimeout = 22,
    AuthFailed = 24,
    AuthNotSupported = 25,
    SocketTimeout = 27,
  };

  // Where in the conversation a server's reply came: its answer to the
  // connection (the greeting) or to a command.
  enum class Stage { Greeting, Hello, StartTls, Auth, MailFrom, Recipient, Data, MessageEnd };
  // How far a failed send reaches: the session (every message would fail
  // alike now: the server is out of reach, refuses the log-in or refuses every
  // message) or this message only.
  enum class Reach { None, Message, Session };
  // A server's refusal read by its code: the result it gives, how far it
  // reaches and whether it is temporary (a 4xx: try again later).
  struct Refusal {
    int result = Ok;
    Reach reach = Reach::None;
    bool temporary = false;
    bool operator==(const Refusal &) const = default;
  };
  // Reads a reply of code `code` (400-599) at `stage`; `reply` is its whole
  // line, whose enhanced status code (RFC 3463) may name what it refuses.
  // `authSkipped`: a log-in was set up but not done, as the server offered
  // none (it offers it only over TLS, say): a server that then refuses the
  // sender wants that log-in, unless the reply names the message itself (too
  // large: 552, or an enhanced code of the message's content or size, 5.3.x
  // or 5.6.x).
  static Refusal classifyReply(Stage stage, int code, bool authSkipped,
                               const QString &reply = QString());

  explicit SmtpMail(QObject *parent = nullptr);
  ~SmtpMail() override;

  // Option flags of the component; kept for the callers that set them.
  void setOptionFlags(int f) { m_options = f; }
  int optionFlags() const { return m_options; }
  void setCharset(const QString &c) { m_mail.charset = c; }
  // One server or a semicolon list, tried in turn.
  void setMailServer(const QString &s) { m_servers = s; }
  QString mailServer() const { return m_servers; }
  void setPort(int p) { m_port = p; }
  // With an SSL object the connection is encrypted: implicit TLS, or STARTTLS
  // when the TLS mode is 1.
  void setSSL(SslObject *ssl) { m_ssl = ssl; }
  void setTLS(int mode) { m_tlsMode = mode; }
  void setAuthMode(int m) { m_authMode = m; }
  void setUserName(const QString &u) { m_user = u; }
  void setPassword(const QString &p) { m_password = p; }
  void setFromName(const QString &n) { m_mail.from.name = n; }
  void setFromAddr(const QString &a) { m_mail.from.address = a; }
  QString fromAddr() const { return m_mail.from.address; }
  void setReplyTo(const QString &a) { m_mail.replyTo = a; }
  int addRecipient(const QString &name, const QString &address, int kind);
  void setSubject(const QString &s) { m_mail.subject = s; }
  void setBodyText(const QString &t) { m_mail.body = t; }
  QString bodyText() const { return m_mail.body; }
  // 0 plain text, 1 HTML.
  void setBodyFormat(int f) { m_mail.html = f == 1; }
  void setPriority(int p) { m_mail.priority = p; }
  // The Message-ID header (without angle brackets); empty: a new one.
  void setMessageId(const QString &id) { m_mail.messageId = id; }
  // 0 when the file is there; the file is read when the message is sent.
  int addAttachment(const QString &path, int option = 0);
  void setTimeoutSeconds(int s) { m_timeout = s; }

  // With true, the connection of a message that went out stays open for the
  // next send() of this object (one session, one greeting and log-in, for
  // many messages); it closes with QUIT on closeSession(), on the object's
  // end, after any failed send and when the server or log-in settings
  // change. A reused connection the server has meanwhile closed is opened
  // again for the message: only a send of which the server got no part of
  // the message's content is done again.
  void setKeepSession(bool keep) { m_keepSession = keep; }
  void closeSession();
  // Forgets the last message (sender, recipients, subject, body,
  // attachments, Message-ID, envelope recipients) and its outcome; the
  // server, log-in, SSL, the open session and the way of waiting recipients
  // stay.
  void newMessage();
  // With true, a recipient the server asks to try again later (a 4xx to its
  // RCPT: greylisting, a full mailbox) does not hold the message back from
  // the recipients it took: they get it, the send counts as sent and
  // waitingRecipients() names the ones still to be tried. With false (the
  // default) such a recipient holds the message back from every recipient,
  // for a sender that cannot try it again for that recipient alone.
  void setSendPastWaitingRecipients(bool on) { m_sendPastWaiting = on; }
  // Only these of the message's recipients (by address, in any letter case)
  // are given the message (the envelope); its headers still name them all.
  // Empty: every recipient. A later try for the recipients that waited.
  void setEnvelopeRecipients(const QStringList &addresses) { m_envelope = addresses; }

  int send();
  QString errorDesc() const { return m_errorDesc; }
  // What the last send's failure says (Reach::None when it was sent).
  Refusal failure() const { return m_failure; }
  // The recipients the server refused for good while it took the message
  // for the others, each as "address: the server's reply"; empty when none
  // was.
  QStringList refusedRecipients() const { return m_refusedRecipients; }
  // The recipients the server asked to try again later, each as "address:
  // the server's reply": after a send that went to the others (only with
  // setSendPastWaitingRecipients), the ones it did not reach; after a failed
  // send, those whose refusal was temporary.
  QStringList waitingRecipients() const { return m_waitingRecipients; }
  // The server's reply that failed the last send (empty when none did, as
  // when the server could not be reached).
  QString failedReply() const { return m_failedReply; }
  // The name the program greets servers with (EHLO): the computer's fully
  // qualified name, or an address literal of this computer (as "[10.0.0.5]")
  // when it has none; `server` is the host it will connect to.
  static QString greetingName(const QString &server);
  void cancel() { m_pump.abort(); }

  // The composed message of the last send (for tests and logs).
  QByteArray lastMessage() const { return m_lastMessage; }

signals:
  void progress(qint64 bytesSent, qint64 bytesTotal);

private:
  int sendTo(const QString &server, const QByteArray &message);
  // Runs the transfer set up on the pump's handle, the conversation read anew.
  CURLcode transfer();
  // The settings a kept connection was opened with: another send reuses it
  // only with the same.
  QStringList sessionSettings() const;
  int resultFor(CURLcode rc, bool connected) const;
  static int debugCallback(CURL *, curl_infotype type, char *data, size_t size, void *self);
  static size_t readUpload(char *ptr, size_t size, size_t n, void *self);
  void noteSent(const QByteArray &line);
  void noteReply(const QString &line);

  // The conversation of the send under way, as the server's replies tell it.
  struct Conversation {
    Stage stage = Stage::Greeting;
    // The server greeted: this send opened a connection of its own.
    bool greeted = false;
    bool quitting = false;
    bool authSent = false;
    // The next line sent answers the server's 334: a part of the log-in.
    bool authData = false;
    // The address of the last RCPT sent.
    QByteArray recipient;
    int temporaryRecipients = 0;
    // The first recipient's refusal that asked for a later try.
    QString laterReply;
    int laterCode = 0;
    // The reply that failed the step it answered (empty: none did).
    QString failedReply;
    Stage failedStage = Stage::Greeting;
    int failedCode = 0;
  };
  Conversation m_talk;
  const QByteArray *m_upload = nullptr;
  qsizetype m_uploadPos = 0;
  bool m_heldBack = false;
  bool m_keepSession = false;
  // A connection of an earlier send is open, and the log-in was done on it.
  bool m_sessionOpen = false;
  bool m_sessionAuthSent = false;
  QStringList m_sessionSettings;

  mdr::net::CurlPump m_pump;
  OutgoingMail m_mail;
  QString m_servers, m_user, m_password;
  int m_port = 25, m_tlsMode = 0, m_authMode = 0, m_options = 0, m_timeout = 60;
  SslObject *m_ssl = nullptr;
  QString m_errorDesc;
  QStringList m_serverReplies;
  QStringList m_refusedRecipients;
  QStringList m_waitingRecipients;
  QStringList m_envelope;
  bool m_sendPastWaiting = false;
  QString m_failedReply;
  Refusal m_failure;
  QByteArray m_lastMessage;
};

} // namespace mdr::mail
