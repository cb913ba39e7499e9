#include "messagequeues/MessageQueueFrame.h"

#include "app/AppGlobals.h"
#include "app/ProcessHost.h"
#include "app/ProcessStop.h"
#include "app/mod35Scheduler.h"
#include "core/clsMath.h"
#include "database/AdoError.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "database/mod35General.h"
#include "environment/clsMDRFileFolders.h"
#include "environment/mod35General.h"
#include "printing/RepairFormTexts.h"
#include "shopenv/ShopConnections.h"
#include "shopenv/mod35Security.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QSet>
#include <QThread>
#include <QUuid>
#include <optional>

namespace messagequeue {

using repairformtexts::EightDigits;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

void logLine(const QString &message, int level, int type = mod35Scheduler::LogInformation,
             int number = 0, const QString &details = QString()) {
  mod35Scheduler::WriteProcessLog(message, level, -1, type, number, details);
}

QString text(const rt::Variant &v) {
  return rt::TextOf(v);
}

qint32 whole(const rt::Variant &v) {
  return rt::CLng(rt::Variant(gMath().ToNumber(v)));
}

QString quoted(const QString &value) {
  return QLatin1Char('\'') + mod35General::QuoteSQLText(value) + QLatin1Char('\'');
}

// The run's statements; the last one is the details of a critical error.
class Statements {
public:
  void execute(const QString &sql) {
    last = sql;
    gShopConnection.Execute(sql);
  }
  ado::Recordset read(const QString &sql) {
    last = sql;
    return gShopReadConnection.OpenReadOnly(sql);
  }
  ado::Recordset open(const QString &sql) {
    last = sql;
    return gShopConnection.OpenReadOnly(sql);
  }
  QString last;
};

QString releaseStatement(const QString &table) {
  const QString session = mod35General::SQLBrackets(QStringLiteral("Session"));
  const QString join = QStringLiteral(" LEFT JOIN ") + session + QStringLiteral(" ON ") + table +
                       QStringLiteral(".SessionID=") + session + QStringLiteral(".SessionID");
  // A row the queue set aside keeps its own session mark and stays held.
  const QString where = QStringLiteral(" WHERE (") + table + QStringLiteral(".QueStatus=0) AND (") +
                        session + QStringLiteral(".SessionID IS NULL) AND (") + table +
                        QStringLiteral(".SessionID<>") + QString::number(kSetAsideSessionID) +
                        QLatin1Char(')');
  if (gDatabaseFormat == dfSQLServer) {
    return QStringLiteral("UPDATE ") + table + QStringLiteral(" SET QueStatus=2 FROM ") + table +
           join + where;
  }
  return QStringLiteral("UPDATE ") + table + join + QStringLiteral(" SET ") + table +
         QStringLiteral(".QueStatus=2") + where;
}

// Send attempts of a row, kept in the shop-wide options so that they
// survive a program that was ended in the middle of a send.
class Attempts {
public:
  Attempts(int processType, Statements &sql) : type_(processType), sql_(sql) {}
  QString name(qint32 key) const {
    return mod35Scheduler::QueueProcessPropertyName(type_, QStringLiteral("SendAttempts") +
                                                               QString::number(key));
  }
  int get(qint32 key) const {
    return whole(mod35Scheduler::GetQueueProcessOption(
        type_, QStringLiteral("SendAttempts") + QString::number(key), rt::Variant(0)));
  }
  void set(qint32 key, int count) {
    if (count <= 0) {
      clear(key);
      return;
    }
    mod35Scheduler::SaveQueueProcessOption(
        type_, QStringLiteral("SendAttempts") + QString::number(key), rt::Variant(count));
  }
  void clear(qint32 key) {
    sql_.execute(QStringLiteral("DELETE FROM GlobalOptions WHERE OptProperty=") +
                 quoted(name(key)));
  }

private:
  int type_;
  Statements &sql_;
};

// The recipients a row still owes its message to (the channel's text, kept
// as a shop-wide memo so that a forced retry of a set-aside message goes to
// them alone too).
class WaitingRecipients {
public:
  WaitingRecipients(int processType, Statements &sql) : type_(processType), sql_(sql) {}
  QString get(qint32 key) const {
    return mod35Scheduler::ReadQueueProcessMemo(type_, property(key), rt::Variant(QString()));
  }
  void set(qint32 key, const QString &text) {
    mod35Scheduler::SaveQueueProcessMemo(type_, property(key), text);
  }
  void clear(qint32 key) {
    sql_.execute(QStringLiteral("DELETE FROM GlobalMemos WHERE OptProperty=") +
                 quoted(mod35Scheduler::QueueProcessPropertyName(type_, property(key))));
  }

private:
  static QString property(qint32 key) {
    return QStringLiteral("WaitingRecipients") + QString::number(key);
  }
  int type_;
  Statements &sql_;
};

// Adds the lines to the private notes of the repair order.
void writeNote(qint32 roNumber, const QStringList &lines, Statements &sql) {
  const QString roNo = QString::number(roNumber);
  ado::Recordset rs =
      sql.open(QStringLiteral("SELECT RONo,ROPrivateNotes FROM RepairOrders WHERE RONo=") + roNo);
  if (rs.Eof()) {
    return;
  }
  QString notes = text(rs.value(1));
  rs.Close();
  if (!notes.isEmpty()) {
    notes += kCrLf;
  }
  notes += lines.join(kCrLf);
  sql.execute(QStringLiteral("UPDATE RepairOrders SET ROPrivateNotes=") + quoted(notes) +
              QStringLiteral(",ROExportRecordChanged=") + mod35General::SQLTrue() +
              QStringLiteral(",RODateRecordUpdated=") +
              mod35General::SQLDateTime(rt::Variant::fromDate(mod35General::GetServerNow())) +
              QStringLiteral(" WHERE RONo=") + roNo);
}

// What a message that has gone still owes the shop database: its row taken
// off the queue, its failed attempts forgotten and the note on its repair
// order. Until its row is deleted it stays marked as being sent, which the
// next run takes for a send the program was ended in: it would send the
// message again.
struct SentMessage {
  QString key;
  QString position; // "N of M"
  bool clearAttempts = false;
  bool clearWaiting = false;
  qint32 noteOn = 0; // the repair order whose notes take `noteLines` (0: none)
  QStringList noteLines;
};

// Runs `work` as one transaction of the shop database. A shop database too
// busy to take it (another program holding the embedded file longer than a
// statement waits) is tried again until it takes it; any other failure
// leaves as before, to the database fault handling. False when the
// program's stop ended the tries first, with nothing of `work` stored.
bool inTransactionWhileBusy(const std::function<void()> &work) {
  constexpr int kPauseMs = 1000;
  for (;;) {
    try {
      gShopConnection.BeginTrans();
      gShopConnection.KeepTransactionWhole();
      work();
      gShopConnection.CommitTrans();
      return true;
    } catch (const ado::Error &e) {
      if (gShopConnection.InTransaction()) {
        gShopConnection.RollbackTrans();
      }
      if (!ado::isBusy(e)) {
        throw;
      }
    } catch (...) {
      if (gShopConnection.InTransaction()) {
        gShopConnection.RollbackTrans();
      }
      throw;
    }
    // A connection that does not wait for a busy file fails at once: a
    // pause between two tries.
    QElapsedTimer paused;
    paused.start();
    do {
      if (processstop::requested()) {
        return false;
      }
      processHost().processEvents();
      QThread::msleep(20);
    } while (paused.elapsed() < kPauseMs);
  }
}

} // namespace

QString ShopMessageIdentity() {
  const QString name = QStringLiteral("MessageIdentity");
  auto stored = [&] {
    ado::Recordset rs = gShopConnection.OpenReadOnly(mod35Security::GlobalSettingSQL(name));
    return rs.Eof() ? QString() : text(rs.value(0)).trimmed();
  };
  QString identity = stored();
  if (!identity.isEmpty()) {
    return identity;
  }
  const QString made = QUuid::createUuid().toString(QUuid::Id128);
  try {
    // Insert only: a copy that made it a moment earlier keeps its value.
    gShopConnection.Execute(
        QStringLiteral("INSERT INTO GlobalOptions (OptProperty,OptValue) VALUES (") + quoted(name) +
        QLatin1Char(',') + quoted(made) + QLatin1Char(')'));
  } catch (const std::exception &) {
  }
  identity = stored();
  return identity.isEmpty() ? made : identity;
}

QString QueueMessageId(const QString &table, qint32 key, const QStringList &texts) {
  const QByteArray digest =
      QCryptographicHash::hash(texts.join(QChar(0x1f)).toUtf8(), QCryptographicHash::Sha256)
          .toHex()
          .left(12);
  return table + QLatin1Char('.') + QString::number(key) + QLatin1Char('.') +
         QString::fromLatin1(digest) + QLatin1Char('@') + ShopMessageIdentity() +
         QStringLiteral(".mdr.invalid");
}

void AddDescription(QString &description, const QString &label, const QString &value) {
  if (!value.isEmpty()) {
    description += kCrLf + label + value;
  }
}

bool RunQueue(QueueChannel &channel) {
  const QueueConstants &c = channel.constants();
  const QString &table = c.table;
  Statements sql;
  Attempts attempts(c.processType, sql);
  WaitingRecipients waiting(c.processType, sql);
  // 3 marks a message as being sent; a message put back takes its status
  // again (1 or 2).
  const auto setStatus = [&](const QString &key, int status) {
    sql.execute(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET QueStatus=") +
                QString::number(status) + QStringLiteral(" WHERE QueKey=") + key);
  };
  // A message costs one durable commit of the shop database rather than
  // two: the message that went last is taken off the queue in the
  // transaction that marks the next one as being sent (on its own when no
  // message follows; a note on its repair order is written after it). Its
  // statements are stored whole or not at all, and the commit is durable
  // (on the embedded file: its rollback journal and the file synced) before
  // the next send begins. What a kill or a power loss can leave:
  // - before the commit: the message that went is still marked as being
  //   sent and the next one is not marked: the next run counts the first
  //   as an interrupted attempt and sends it again under its Message-ID,
  //   as after a kill between its send and its deletion, and the next one
  //   waits with its attempts untouched;
  // - after the commit: the message that went is gone and the next one is
  //   marked before any of it is sent, so an end during its send leaves it
  //   marked, counted and sent again.
  // A message that went out is sent again only when the program ends
  // between the server's answer and that commit: the reading of the next
  // row and the commit (the channel's session with its server stays open
  // for the next message, and ends with the run).
  std::optional<SentMessage> sent;
  const auto noteSent = [&](qint32 roNo, const QStringList &lines) {
    logLine(QStringLiteral("Logging message to private notes on repair order #") +
                EightDigits(roNo),
            2);
    writeNote(roNo, lines, sql);
  };
  const auto noteLines = [&] {
    return channel.noteLines(
        [] { return rt::CStr(rt::Variant::fromDate(mod35General::GetServerNow())); });
  };
  const auto settle = [&](const QString &markKey) {
    if (!sent) {
      if (!markKey.isEmpty()) {
        setStatus(markKey, 3);
      }
      return true;
    }
    const bool done = inTransactionWhileBusy([&] {
      sql.execute(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE QueKey=") +
                  sent->key);
      if (sent->clearAttempts) {
        attempts.clear(sent->key.toInt());
      }
      if (sent->clearWaiting) {
        waiting.clear(sent->key.toInt());
      }
      if (!markKey.isEmpty()) {
        setStatus(markKey, 3);
      }
    });
    if (!done) {
      // Left as a send the program was ended in, as a kill here would: the
      // shop database took nothing before the stop.
      try {
        logLine(QStringLiteral("Message ") + sent->position +
                    QStringLiteral(" was sent, but the shop database stayed busy; it is "
                                   "sent again by the next run as the program ends"),
                0);
      } catch (const std::exception &) {
      }
      processstop::noteStoppedEarly();
      return false;
    }
    // The note after the commit, as before: a note that cannot be written
    // does not keep the message on the queue.
    const SentMessage went = *sent;
    sent.reset();
    if (went.noteOn != 0) {
      noteSent(went.noteOn, went.noteLines);
    }
    return true;
  };
  try {
    sql.execute(releaseStatement(table));

    qint32 highKey = 0;
    int total = 0;
    {
      ado::Recordset rs = sql.read(QStringLiteral("SELECT QueKey FROM ") + table + gNoLockHint +
                                   QStringLiteral(" WHERE (QueStatus=1) OR (QueStatus=2) OR "
                                                  "(QueStatus=3) ORDER BY QueKey DESC"));
      if (!rs.Eof()) {
        highKey = whole(rs.value(0));
        total = rs.RecordCount();
      }
    }
    if (total == 0) {
      logLine(c.emptyLine, 2);
      return true;
    }

    processHost().setStatusText(c.statusText);
    processHost().processEvents();
    gProgressCaption = c.progressCaption;

    const QString workFolder = gMDRFileFolders().TempRoot() + QStringLiteral("MessageQueue/");
    QDir().mkpath(workFolder);

    const rt::Variant noteSetting =
        mod35Security::GetGlobalSetting(c.noteSetting, rt::Variant(false));
    const bool noteOn = !noteSetting.isNull() && !noteSetting.isEmpty() && rt::CBool(noteSetting);

    // A row still marked as being sent was interrupted (the program ended
    // during its send): that counts as a failed attempt.
    {
      ado::Recordset rs = sql.open(QStringLiteral("SELECT QueKey FROM ") + table +
                                   QStringLiteral(" WHERE QueStatus=3"));
      for (; !rs.Eof(); rs.MoveNext()) {
        const qint32 k = whole(rs.value(0));
        attempts.set(k, attempts.get(k) + 1);
      }
    }
    sql.execute(QStringLiteral("UPDATE ") + table +
                QStringLiteral(" SET QueStatus=2 WHERE QueStatus=3"));

    int index = 0;
    // Rows whose send failed in this run wait for the next one.
    QList<qint32> failedKeys;
    // Of those, the ones back in the queue (not set aside).
    int waitingMessages = 0;
    for (;;) {
      MessageState m;
      {
        // The first row only: a recordset holds every row it selects, and
        // the queue is asked again before each message.
        const bool mysql = gDatabaseFormat == dfMySQL;
        QString query = (mysql ? QStringLiteral("SELECT ") : QStringLiteral("SELECT TOP 1 ")) +
                        QStringLiteral("QueKey,QueStatus,QueRONo,QueLanguage,") + c.columns +
                        QStringLiteral(" FROM ") + table +
                        QStringLiteral(" WHERE ((QueStatus=1) OR (QueStatus=2))");
        for (qint32 k : failedKeys) {
          query += QStringLiteral(" AND (QueKey<>") + QString::number(k) + QLatin1Char(')');
        }
        query += QStringLiteral(" ORDER BY QueStatus DESC, QueKey");
        if (mysql) {
          query += QStringLiteral(" LIMIT 1");
        }
        ado::Recordset rs = sql.open(query);
        if (rs.Eof()) {
          break;
        }
        m.key = whole(rs.value(QStringLiteral("QueKey")));
        m.status = whole(rs.value(QStringLiteral("QueStatus")));
        if (m.key > highKey) {
          if (m.status != 2) {
            break; // a normal message written during the run waits for the next run
          }
          m.jumped = true;
          ++total;
        }
        ++index;
        m.index = index;
        m.total = total;
        m.roNo = whole(rs.value(QStringLiteral("QueRONo")));
        m.language = text(rs.value(QStringLiteral("QueLanguage")));
        m.workFolder = workFolder;
        channel.read(rs, m);
      }
      if (processstop::requested()) {
        // Between two messages, on the program's stop: every message so far
        // has gone or is back in the queue, and the rest wait there for the
        // next start's run.
        if (!settle(QString())) {
          return true;
        }
        const int done = index - 1;
        logLine(QString::number(done) + c.countWord +
                    (done == 1 ? QString() : QStringLiteral("s")) +
                    QStringLiteral(" processed; the rest wait in the") + c.queueWords.mid(5) +
                    QStringLiteral(" as the program ends"),
                0);
        processstop::noteStoppedEarly();
        return true;
      }

      const QString key = QString::number(m.key);
      if (!settle(key)) {
        return true;
      }
      // Failed attempts so far; only a failure writes them, so that a message
      // that goes out costs no extra write.
      const int failedBefore = attempts.get(m.key);
      const int attempt = failedBefore + 1;
      m.waiting = waiting.get(m.key);
      const bool hadWaiting = !m.waiting.isEmpty();

      if (m.roNo != 0) {
        m.description = kCrLf + QStringLiteral("RO No: ") + EightDigits(m.roNo);
      }
      m.description += channel.describe();
      m.description = m.description.mid(2);
      logLine(QStringLiteral("Preparing message ") + QString::number(index) +
                  QStringLiteral(" of ") + QString::number(total) + c.queueWords +
                  (m.jumped ? QStringLiteral(" (High priority message jumped queue)") : QString()),
              2, mod35Scheduler::LogInformation, 0, m.description);

      const bool valid = channel.cleanRecipients();
      SendOutcome outcome = SendOutcome::Sent;
      if (failedBefore >= kMaxSendAttempts) {
        // Interrupted as often as a message may fail: not tried again.
        outcome = SendOutcome::RowFailed;
      } else if (valid) {
        try {
          outcome = channel.send(m);
        } catch (const rt::RuntimeError &e) {
          logLine(QStringLiteral("Critical Error: ") + e.description(), 0,
                  mod35Scheduler::LogCriticalError, e.number(), m.description);
          outcome = SendOutcome::RowFailed;
        } catch (const std::exception &e) {
          QString what = QString::fromUtf8(e.what());
          logLine(QStringLiteral("Critical Error: ") + what, 0, mod35Scheduler::LogCriticalError, 5,
                  m.description);
          outcome = SendOutcome::RowFailed;
        }
      } else {
        channel.reportNoRecipient(m);
      }

      const QString position =
          QString::number(index) + QStringLiteral(" of ") + QString::number(total);
      if (outcome == SendOutcome::ChannelFailed) {
        // Not the message's fault: it keeps its place and its attempts.
        setStatus(key, m.status);
        if (!m.laterReply.isEmpty()) {
          logLine(QStringLiteral("Warning: The server asked to try again later: ") + m.laterReply,
                  1, mod35Scheduler::LogWarning, 0, m.laterDetails);
        }
        logLine(QStringLiteral("Message ") + position + QStringLiteral(" returned to the") +
                    c.queueWords.mid(5) +
                    QStringLiteral("; the run ends and the messages wait for the next run"),
                0);
        return false;
      }
      // A failed attempt of the message: set aside after the last one (held
      // until the setup dialog forces it back; the stored count may have
      // reached the limit through interrupted sends), else back in the queue
      // for the next run.
      const auto countAttempt = [&](const QString &asideText, const QString &backText,
                                    const QString &details) {
        if (attempt >= kMaxSendAttempts) {
          sql.execute(QStringLiteral("UPDATE ") + table +
                      QStringLiteral(" SET QueStatus=0,SessionID=") +
                      QString::number(kSetAsideSessionID) + QStringLiteral(" WHERE QueKey=") + key);
          attempts.clear(m.key);
          logLine(QStringLiteral("Data Error: Message ") + position +
                      QStringLiteral(" set aside after ") + QString::number(attempt) + asideText,
                  0, mod35Scheduler::LogDataError, 0, details);
        } else {
          setStatus(key, m.status);
          attempts.set(m.key, attempt);
          logLine(QStringLiteral("Warning: Message ") + position + backText, 1,
                  mod35Scheduler::LogWarning, 0, details);
          ++waitingMessages;
        }
        failedKeys.append(m.key);
      };
      if (outcome == SendOutcome::RowDeferred) {
        // The server asked for a later try: no fault of the message, which
        // keeps its attempts and waits for the next run. Not a critical
        // error: no error action, no error report.
        setStatus(key, m.status);
        logLine(QStringLiteral("Warning: The server asked to try message ") + position +
                    QStringLiteral(" again later") +
                    (m.laterReply.isEmpty() ? QString() : QStringLiteral(": ") + m.laterReply),
                1, mod35Scheduler::LogWarning, 0,
                QStringLiteral("Message ") + position + QStringLiteral(" returned to the") +
                    c.queueWords.mid(5) +
                    QStringLiteral("; the server asked to try it again later") + kCrLf +
                    m.laterDetails + kCrLf + m.description);
        failedKeys.append(m.key);
        ++waitingMessages;
      } else if (outcome == SendOutcome::RecipientsWait) {
        // Gone to the others; the waiting recipients are the message's
        // from now on, stored before the row leaves its mark of being sent
        // (an end in between sends it to them alone).
        if (!m.waiting.isEmpty()) {
          waiting.set(m.key, m.waiting);
        }
        const QString names = m.waitingNames.join(QStringLiteral(", "));
        // The first try that reached anyone notes the message on its repair
        // order, once: the try that reaches the last waiting one does not.
        const bool firstGone = !hadWaiting && !m.waiting.isEmpty();
        countAttempt(
            QStringLiteral(" attempts; it did not reach: ") + names,
            QStringLiteral(" waits for recipients asked to try again later (attempt ") +
                QString::number(attempt) + QStringLiteral(" of ") +
                QString::number(kMaxSendAttempts) + QStringLiteral("): ") + names,
            QStringLiteral("The server asked to try again later for ") +
                (names.isEmpty() ? QStringLiteral("the recipients still waiting") : names) +
                QStringLiteral("; any other recipients have the message") +
                (attempt >= kMaxSendAttempts
                     ? QStringLiteral(" (held in the") + c.queueWords.mid(5) +
                           QStringLiteral(" until forced)")
                     : QString()) +
                kCrLf + m.laterDetails + kCrLf + m.description);
        if (firstGone && valid && noteOn && m.roNo != 0) {
          noteSent(m.roNo, noteLines());
        }
      } else if (outcome == SendOutcome::RowFailed) {
        countAttempt(QStringLiteral(" failed attempts (held in the") + c.queueWords.mid(5) +
                         QStringLiteral(" until forced)"),
                     QStringLiteral(" returned to the") + c.queueWords.mid(5) +
                         QStringLiteral(" after failed attempt ") + QString::number(attempt) +
                         QStringLiteral(" of ") + QString::number(kMaxSendAttempts),
                     m.description);
      } else {
        // Taken off the queue with the next message's mark; the note's lines
        // are the channel's for this message.
        sent = SentMessage{key,
                           position,
                           failedBefore > 0,
                           hadWaiting,
                           valid && noteOn && m.roNo != 0 && !hadWaiting ? m.roNo : 0,
                           QStringList()};
        if (sent->noteOn != 0) {
          sent->noteLines = noteLines();
        }
      }
      mod35Scheduler::ShowProcessProgress(index, total, false);
      processHost().processEvents();
    }

    if (!settle(QString())) {
      return true;
    }
    QString end = QString::number(index) + c.countWord +
                  (index == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" processed");
    if (waitingMessages > 0) {
      end += QStringLiteral("; ") + QString::number(waitingMessages) +
             (waitingMessages == 1 ? QStringLiteral(" waits") : QStringLiteral(" wait")) +
             QStringLiteral(" in the") + c.queueWords.mid(5) + QStringLiteral(" to be tried again");
    }
    logLine(end, 0);
    return true;
  } catch (const rt::RuntimeError &e) {
    logLine(QStringLiteral("Critical Error: ") + e.description(), 0,
            mod35Scheduler::LogCriticalError, e.number(), sql.last);
  } catch (const std::exception &e) {
    logLine(QStringLiteral("Critical Error: ") + QString::fromUtf8(e.what()), 0,
            mod35Scheduler::LogCriticalError, 5, sql.last);
  }
  // A message that went before the error is still taken off the queue when
  // the shop database takes it, so that the next run does not send it again.
  try {
    settle(QString());
  } catch (const std::exception &) {
  }
  return false;
}

void LogQueueStep(const QString &message, const QString &details) {
  mod35Scheduler::WriteProcessLog(message, 2, -1, mod35Scheduler::LogInformation, 0, details);
}

void LogQueueCritical(const QString &message, int number, const QString &details) {
  mod35Scheduler::WriteProcessLog(message, 0, -1, mod35Scheduler::LogCriticalError, number,
                                  details);
}

} // namespace messagequeue
