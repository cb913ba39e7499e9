#pragma once
// The rows of the outgoing message tables EmailQueue, SMSQueue and FaxQueue
// as the notices add them: one row per message, all its recipients in ";"
// lists, status 1 (queued) and this program's session. Each stored row is
// committed at once; the queue processes of each channel send and delete them.

#include <QString>
#include <QStringList>

namespace mdrqueue {

// MessageQueueStatus
enum MessageQueueStatus : int { mqsHeld = 0, mqsQueued = 1, mqsHighPriority = 2, mqsSending = 3 };

// The RepairFormType that a QueueFormLetter ("A" to "H") names; -1 for any
// other character.
int RepairFormTypeOfLetter(QChar letter);

struct EmailRow {
  QString language, subject, body, to, cc, bcc, forms;
};
struct SMSRow {
  QString language, body, phones;
};
struct FaxRow {
  QString language, body, phones, forms;
};

// Adds the rows of one channel's table on the shop connection. Raises the
// database's errors.
class QueueRowWriter {
public:
  enum Channel { Email = 0, SMS = 1, Fax = 2 };
  explicit QueueRowWriter(Channel channel);
  ~QueueRowWriter();
  QueueRowWriter(const QueueRowWriter &) = delete;
  QueueRowWriter &operator=(const QueueRowWriter &) = delete;

  void add(qint32 roNo, const EmailRow &row);
  void add(qint32 roNo, const SMSRow &row);
  void add(qint32 roNo, const FaxRow &row);
  void close();

private:
  void insert(const QString &table, qint32 roNo, const QString &language,
              const QStringList &columns, const QStringList &texts);
  Channel channel_;
};

} // namespace mdrqueue
