#pragma once
// The MAPI session and message controls. Linux has no MAPI: a signed-on
// session stands for the local mail submission program (the "sendmail -t"
// interface, its path a setting), and Send hands it the finished message.
// Errors are raised as MapiError with the MAPI numbers the callers test:
// 32014 for a recipient that cannot be resolved, 32003 when no submission
// program is available.
#include "platform/mail/MimeMessage.h"

#include <QList>
#include <QString>
#include <stdexcept>

namespace mdr::mail {

class MapiError : public std::runtime_error {
public:
  enum {
    Failure = 32002,
    LoginFailure = 32003,
    AttachmentNotFound = 32011,
    UnknownRecipient = 32014,
    NoRecipients = 32021,
    InvalidSession = 32053,
  };
  MapiError(int number, const QString &description)
      : std::runtime_error(description.toStdString()), m_number(number), m_description(description) {}
  int number() const { return m_number; }
  QString description() const { return m_description; }

private:
  int m_number;
  QString m_description;
};

class MAPISession {
public:
  // The submission program that every session uses; "/usr/sbin/sendmail" by default.
  static void setSubmissionProgram(const QString &path);
  static QString submissionProgram();
  // Whether a submission program exists and can be run.
  static bool isAvailable();

  bool DownLoadMail = false;
  bool NewSession = false;
  QString UserName;
  QString Password;
  bool LogonUI = false;
  qint32 SessionID() const { return m_sessionId; }

  void SignOn();
  void SignOff() { m_sessionId = 0; }

private:
  qint32 m_sessionId = 0;
};

class MAPIMessages {
public:
  qint32 SessionID = 0;
  bool AddressResolveUI = false;

  void Compose();
  int RecipCount() const { return int(m_recips.size()); }
  // Selecting an index at the end adds a recipient.
  void setRecipIndex(int i);
  int RecipIndex() const { return m_recipIndex; }
  void setRecipAddress(const QString &a);
  QString RecipAddress() const;
  void setRecipDisplayName(const QString &n);
  QString RecipDisplayName() const;
  void setRecipType(int t);
  int RecipType() const;
  void ResolveName();

  QString MsgSubject;
  QString MsgNoteText;
  // The Message-ID header the message goes out with (without angle
  // brackets); empty: a new one. Compose empties it.
  QString MessageIdHeader;
  int AttachmentCount() const { return int(m_attachments.size()); }
  void setAttachmentIndex(int i);
  int AttachmentIndex() const { return m_attachmentIndex; }
  void setAttachmentPosition(int p);
  void setAttachmentPathName(const QString &p);
  QString AttachmentPathName() const;

  // Hands the message to the submission program; dialog must be false.
  void Send(bool dialog = false);
  // 1 deletes the current recipient.
  void Delete(int what = 0);

  // The sender address the submission program is given (the profile's account).
  static void setSenderAddress(const QString &a);

private:
  struct Recip {
    QString address, displayName;
    int type = 1;
    bool resolved = false;
  };
  struct Attach {
    QString path;
    int position = 0;
  };
  Recip &current();
  QString resolvedAddress(const Recip &r) const;

  QList<Recip> m_recips;
  QList<Attach> m_attachments;
  int m_recipIndex = 0;
  int m_attachmentIndex = 0;
};

// ClickYes has no Linux counterpart: there is no security prompt to answer.
// Switching it reports success and does nothing.
namespace clickyes {
inline bool sendSuspendResume(bool /*resume*/) { return true; }
} // namespace clickyes

// Outlook does not run on Linux: its current-version value is always empty,
// so detection answers "not installed".
namespace outlook {
inline QString currentVersionValue() { return QString(); }
} // namespace outlook

} // namespace mdr::mail
