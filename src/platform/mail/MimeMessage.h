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

// The finished message (CR LF line ends). Fails (empty result, error set)
// when an attachment cannot be read.
QByteArray composeMail(const OutgoingMail &mail, QString *error = nullptr);
// False when the bytes are no message.
bool parseMail(const QByteArray &raw, ParsedMail &out);
// The address of a recipient text: "SMTP:a@b", "Name <a@b>", "<a@b>" or "a@b".
QString addressOfRecipient(const QString &text);
bool isPlausibleAddress(const QString &address);

} // namespace mdr::mail
