#pragma once
// The e-mail channel of the message queue run: the address lists cleaned,
// the forms the row names exported as PDF files into the work folder, the
// attachment files, the send by SMTP (methods 2 to 4) or the local mail
// submission (method 1), and the removal of the PDF files afterwards.
#include "messagequeues/MessageQueueFrame.h"

#include <QStringList>

namespace messagequeue {

class EmailQueueChannel : public QueueChannel {
public:
  const QueueConstants &constants() const override;
  void read(const ado::Recordset &row, const MessageState &m) override;
  QString describe() const override;
  bool cleanRecipients() override;
  void reportNoRecipient(const MessageState &m) override;
  SendOutcome send(MessageState &m) override;
  QStringList noteLines(const std::function<QString()> &timeText) const override;

  // The PDF file of a form in the work folder: the title without the
  // characters a file name cannot hold and without spaces, the order number
  // in eight digits, ".pdf".
  static QString PdfFileName(const QString &workFolder, const QString &title, qint32 roNo);
  // The title of the form a QueueFormLetter names; empty for other characters.
  static QString FormTitleOfLetter(QChar letter);

private:
  // Adds each PDF file to `pdfs` before it is written.
  void exportForms(const MessageState &m, QStringList &pdfs);
  // Adds each attachment piece that names a file; `add` takes the path.
  void addAttachments(MessageState &m, const QString &list, bool smtp,
                      const std::function<void(const QString &)> &add);
  SendOutcome sendSmtp(MessageState &m, const QString &attachmentList);
  SendOutcome sendMapi(MessageState &m, const QString &attachmentList);
  QString sendingLine(const MessageState &m) const;

  QString subject_, to_, cc_, bcc_, body_, forms_, attachments_;
  QStringList toList_, ccList_, bccList_;
  QStringList formTitles_;
};

} // namespace messagequeue
