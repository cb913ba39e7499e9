/*
 * Collects a message through current-index properties for recipients and attachments, then
 * composes it and pipes it into a local mail program. SignOn gives out a session number that the
 * caller puts into SessionID; Send refuses to work while that is 0. Send resolves recipients,
 * checks attachments and composes the text before it starts the process, so a fault in the message
 * leaves as a MapiError with nothing handed over. The program path and the sender address are
 * shared by every session and message in the process.
 */
#include "platform/mail/MapiControls.h"

#include "platform/service/StopSignal.h"
#include "platform/transfer/CurlPump.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

namespace mdr::mail {

namespace {
QString &programSetting() {
  static QString p = QStringLiteral("/usr/sbin/sendmail");
  return p;
}
QString &senderSetting() {
  static QString s;
  return s;
}
qint32 nextSession() {
  // Numbers start at 1, because 0 means signed off.
  static qint32 n = 0;
  return ++n;
}
} // namespace

void MAPISession::setSubmissionProgram(const QString &path) { programSetting() = path; }
QString MAPISession::submissionProgram() { return programSetting(); }

bool MAPISession::isAvailable() {
  const QFileInfo fi(programSetting());
  return fi.isFile() && fi.isExecutable();
}

void MAPISession::SignOn() {
  if (!isAvailable()) {
    throw MapiError(MapiError::LoginFailure,
                    QStringLiteral("Mail submission program not available: ") + programSetting());
  }
  m_sessionId = nextSession();
}

void MAPIMessages::setSenderAddress(const QString &a) { senderSetting() = a; }

void MAPIMessages::Compose() {
  m_recips.clear();
  m_attachments.clear();
  m_recipIndex = 0;
  m_attachmentIndex = 0;
  MsgSubject.clear();
  MsgNoteText.clear();
  MessageIdHeader.clear();
}

// Writing at index 3 of a list with one recipient adds three blank ones of type 1. The reference
// holds only until the list changes.
MAPIMessages::Recip &MAPIMessages::current() {
  while (m_recips.size() <= m_recipIndex) {
    m_recips.append(Recip{});
  }
  return m_recips[m_recipIndex];
}

void MAPIMessages::setRecipIndex(int i) { m_recipIndex = qMax(0, i); }
void MAPIMessages::setRecipAddress(const QString &a) { current().address = a; }
QString MAPIMessages::RecipAddress() const {
  return m_recipIndex < m_recips.size() ? m_recips[m_recipIndex].address : QString();
}
void MAPIMessages::setRecipDisplayName(const QString &n) { current().displayName = n; }
QString MAPIMessages::RecipDisplayName() const {
  return m_recipIndex < m_recips.size() ? m_recips[m_recipIndex].displayName : QString();
}
void MAPIMessages::setRecipType(int t) { current().type = t; }
int MAPIMessages::RecipType() const { return m_recipIndex < m_recips.size() ? m_recips[m_recipIndex].type : 0; }

// The display name stands in when the address is empty, so a name of the form Name <address> is
// enough. An empty result means the recipient cannot be mailed.
QString MAPIMessages::resolvedAddress(const Recip &r) const {
  const QString a = addressOfRecipient(r.address.isEmpty() ? r.displayName : r.address);
  return isPlausibleAddress(a) ? a : QString();
}

void MAPIMessages::ResolveName() {
  Recip &r = current();
  if (resolvedAddress(r).isEmpty()) {
    throw MapiError(MapiError::UnknownRecipient, QStringLiteral("Unknown recipient: ") + r.displayName);
  }
  // Send works the address out again and does not depend on this step.
  r.resolved = true;
}

void MAPIMessages::setAttachmentIndex(int i) {
  m_attachmentIndex = qMax(0, i);
  // Selecting is enough to create the entries here, whereas setRecipIndex only moves the index.
  // Send skips entries without a path.
  while (m_attachments.size() <= m_attachmentIndex) {
    m_attachments.append(Attach{});
  }
}
void MAPIMessages::setAttachmentPosition(int p) {
  setAttachmentIndex(m_attachmentIndex);
  m_attachments[m_attachmentIndex].position = p;
}
void MAPIMessages::setAttachmentPathName(const QString &p) {
  setAttachmentIndex(m_attachmentIndex);
  m_attachments[m_attachmentIndex].path = p;
}
QString MAPIMessages::AttachmentPathName() const {
  return m_attachmentIndex < m_attachments.size() ? m_attachments[m_attachmentIndex].path : QString();
}

void MAPIMessages::Delete(int what) {
  if (what == 1 && m_recipIndex < m_recips.size()) {
    m_recips.removeAt(m_recipIndex);
    // After the last of three recipients goes, index 2 becomes 1 and again points at an entry; at
    // 0 the index stays.
    if (m_recipIndex > 0 && m_recipIndex >= m_recips.size()) {
      --m_recipIndex;
    }
  } else if (what == 2 && m_attachmentIndex < m_attachments.size()) {
    m_attachments.removeAt(m_attachmentIndex);
  } else if (what == 0) {
    Compose();
  }
}

void MAPIMessages::Send(bool) {
  if (SessionID == 0) {
    throw MapiError(MapiError::InvalidSession, QStringLiteral("Not signed on to a mail session."));
  }
  if (m_recips.isEmpty()) {
    throw MapiError(MapiError::NoRecipients, QStringLiteral("The message has no recipients."));
  }
  OutgoingMail mail;
  mail.from.address = senderSetting();
  mail.subject = MsgSubject;
  mail.messageId = MessageIdHeader;
  for (int i = 0; i < m_recips.size(); ++i) {
    const QString a = resolvedAddress(m_recips[i]);
    if (a.isEmpty()) {
      // The caller removes this recipient and sends again.
      m_recipIndex = i;
      throw MapiError(MapiError::UnknownRecipient, QStringLiteral("Unknown recipient: ") +
                                                       (m_recips[i].displayName.isEmpty() ? m_recips[i].address
                                                                                          : m_recips[i].displayName));
    }
    QString name = m_recips[i].displayName;
    // Only the text before the last < becomes the name in the header; a display name without < is
    // dropped and the address goes out alone. Type 2 is Cc, 3 is Bcc, and everything else To.
    const int lt = name.lastIndexOf(QLatin1Char('<'));
    name = lt >= 0 ? name.left(lt).trimmed() : QString();
    (m_recips[i].type == 2 ? mail.cc : m_recips[i].type == 3 ? mail.bcc : mail.to).append({name, a});
  }
  // The spaces that mark attachment positions in the note text are MAPI's
  // placeholders, not text of the message.
  QString note = MsgNoteText;
  QList<int> positions;
  for (const Attach &at : m_attachments) {
    if (!at.path.isEmpty()) {
      if (!QFileInfo(at.path).isFile()) {
        throw MapiError(MapiError::AttachmentNotFound, QStringLiteral("Attachment not found: ") + at.path);
      }
      mail.attachments.append(at.path);
      positions.append(at.position);
    }
  }
  // Positions are removed from the back: with 3 and 7, removing 3 first would move the second
  // space to 6.
  std::sort(positions.begin(), positions.end(), std::greater<int>());
  for (int p : positions) {
    if (p >= 0 && p < note.size() && note.at(p) == QLatin1Char(' ')) {
      note.remove(p, 1);
    }
  }
  mail.body = note;
  QString error;
  const QByteArray message = composeMail(mail, &error);
  if (message.isEmpty()) {
    throw MapiError(MapiError::Failure, error);
  }

  QProcess proc;
  // -t: recipients from the headers; -i: a line with a single dot is text.
  proc.start(MAPISession::submissionProgram(), {QStringLiteral("-t"), QStringLiteral("-i")});
  if (!proc.waitForStarted(10000)) {
    throw MapiError(MapiError::LoginFailure,
                    QStringLiteral("Mail submission program not available: ") + MAPISession::submissionProgram());
  }
  // Bcc recipients go in a header only the submission program sees; it removes it.
  QByteArray input = message;
  // composeMail writes no Bcc header, so without this step those recipients would get nothing. It
  // can go in front because the message begins with its headers.
  if (!mail.bcc.isEmpty()) {
    QStringList list;
    for (const auto &b : mail.bcc) {
      list << b.address;
    }
    input.prepend("Bcc: " + list.join(QStringLiteral(", ")).toUtf8() + "\r\n");
  }
  proc.write(input);
  // The end of input tells the program that the message is complete; without it both sides would
  // wait.
  proc.closeWriteChannel();
  QElapsedTimer t;
  t.start();
  // On the program's stop the submission has as long as a transfer has
  // (CurlPump::kStopGraceMs) to end by itself.
  QElapsedTimer sinceStop;
  while (proc.state() != QProcess::NotRunning && t.elapsed() < 120000) {
    // The grace time counts from the first moment the stop is seen, and the 120 second limit still
    // applies.
    if (!sinceStop.isValid() && service::stopRequested()) {
      sinceStop.start();
    }
    if (sinceStop.isValid() && sinceStop.elapsed() >= mdr::net::CurlPump::kStopGraceMs) {
      break;
    }
    // Short waits let the loop notice a stop soon. processEvents lets other handlers of the
    // program run in the middle of Send.
    proc.waitForFinished(50);
    QCoreApplication::processEvents();
  }
  if (proc.state() != QProcess::NotRunning) {
    proc.kill();
    proc.waitForFinished(1000);
    throw MapiError(MapiError::Failure, QStringLiteral("The mail submission program did not finish."));
  }
  // Only a normal exit with code 0 counts as sent; otherwise the program's error output goes into
  // the description.
  if (proc.exitStatus() != QProcess::NormalExit || proc.exitCode() != 0) {
    throw MapiError(MapiError::Failure, QStringLiteral("The mail submission program failed (exit code %1): %2")
                                            .arg(proc.exitCode())
                                            .arg(QString::fromLocal8Bit(proc.readAllStandardError()).trimmed()));
  }
}

} // namespace mdr::mail
