#pragma once
// Composing and reading MIME messages with GMime: the one place where the
// program builds or takes apart a mail message.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace mdr::mail {

struct MailAddress {
  QString name;
  QString address;
};

struct OutgoingMail {
  MailAddress from;
  QString replyTo;
  QList<MailAddress> to, cc, bcc;
  QString subject;
  QString body;
  bool html = false;
  // Character set of the text; characters that it cannot hold send the text
  // as UTF-8 instead.
  QString charset = QStringLiteral("UTF-8");
  QStringList attachments; // file paths
  int priority = 0;        // 0 normal, 1 high, 2 low
  // The Message-ID header without its angle brackets; empty: a new one.
  // A sender that may send a message again gives the same one each time.
  QString messageId;
};

struct MailAttachment {
  QString filename;
  QString contentType;
  QByteArray data;
};

struct ParsedMail {
  QString fromAddr, fromName, subject, bodyText, htmlBody, messageId;
  QList<MailAddress> to, cc;
  QList<MailAttachment> attachments;
  QByteArray raw;
};

// A message read from its file: its headers and texts are read when it is
// opened, its attachments stay in the file until they are saved, so that a
// message is never held whole in memory however large it is. The file must
// stay as it is while the object is open.
class MailFile {
public:
  MailFile();
  ~MailFile();
  MailFile(const MailFile &) = delete;
  MailFile &operator=(const MailFile &) = delete;
  // False when the file cannot be read or is no mail message.
  bool open(const QString &path);
  void close();
  // The headers and texts; attachments by name and type only (no data).
  const ParsedMail &headers() const { return m_headers; }
  int attachmentCount() const;
  // Attachments by number from 1.
  QString attachmentName(int n) const;
  // Writes the attachment's decoded content to a new file at path; false,
  // with no file left, when that fails.
  bool saveAttachment(int n, const QString &path) const;

private:
  struct Parts;
  Parts *m_parts;
  ParsedMail m_headers;
};

// The finished message (CR LF line ends). Fails (empty result, error set)
// when an attachment cannot be read.
QByteArray composeMail(const OutgoingMail &mail, QString *error = nullptr);
// False when the bytes are no message.
bool parseMail(const QByteArray &raw, ParsedMail &out);
// The address of a recipient text: "SMTP:a@b", "Name <a@b>", "<a@b>" or "a@b".
QString addressOfRecipient(const QString &text);
bool isPlausibleAddress(const QString &address);

} // namespace mdr::mail
