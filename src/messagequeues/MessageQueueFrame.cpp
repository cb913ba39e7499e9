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

void writeNote(const QueueChannel &channel, const MessageState &m, Statements &sql) {
  const QString roNo = QString::number(m.roNo);
  logLine(QStringLiteral("Logging message to private notes on repair order #") +
              EightDigits(m.roNo),
          2);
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
  notes +=
      channel
          .noteLines([] { return rt::CStr(rt::Variant::fromDate(mod35General::GetServerNow())); })
          .join(kCrLf);
  sql.execute(QStringLiteral("UPDATE RepairOrders SET ROPrivateNotes=") + quoted(notes) +
              QStringLiteral(",ROExportRecordChanged=") + mod35General::SQLTrue() +
              QStringLiteral(",RODateRecordUpdated=") +
              mod35General::SQLDateTime(rt::Variant::fromDate(mod35General::GetServerNow())) +
              QStringLiteral(" WHERE RONo=") + roNo);
}

// Takes a message that has gone off the queue. Until its row is deleted it
// stays marked as being sent, which the next run takes for a send the
// program was ended in: it would send the message again. So a shop database
// too busy to take the delete (another program holding the embedded file
// longer than a statement waits) is tried again until it takes it; any
// other failure leaves as before, to the database fault handling. False
// when the program's stop ended the tries first.
bool takeOffQueue(Statements &sql, const QString &table, const QString &key) {
  constexpr int kPauseMs = 1000;
  for (;;) {
    try {
      sql.execute(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE QueKey=") + key);
      return true;
    } catch (const ado::Error &e) {
      if (!ado::isBusy(e)) {
        throw;
      }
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
    for (;;) {
      MessageState m;
      {
        QString query = QStringLiteral("SELECT QueKey,QueStatus,QueRONo,QueLanguage,") + c.columns +
                        QStringLiteral(" FROM ") + table +
                        QStringLiteral(" WHERE ((QueStatus=1) OR (QueStatus=2))");
        for (qint32 k : failedKeys) {
          query += QStringLiteral(" AND (QueKey<>") + QString::number(k) + QLatin1Char(')');
        }
        query += QStringLiteral(" ORDER BY QueStatus DESC, QueKey");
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
      sql.execute(QStringLiteral("UPDATE ") + table +
                  QStringLiteral(" SET QueStatus=3 WHERE QueKey=") + key);
      // Failed attempts so far; only a failure writes them, so that a message
      // that goes out costs no extra write.
      const int failedBefore = attempts.get(m.key);
      const int attempt = failedBefore + 1;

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
        sql.execute(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET QueStatus=") +
                    QString::number(m.status) + QStringLiteral(" WHERE QueKey=") + key);
        logLine(QStringLiteral("Message ") + position + QStringLiteral(" returned to the") +
                    c.queueWords.mid(5) +
                    QStringLiteral("; the run ends and the messages wait for the next run"),
                0);
        return false;
      }
      if (outcome == SendOutcome::RowDeferred) {
        // The server asked for a later try: no fault of the message, which
        // keeps its attempts and waits for the next run.
        sql.execute(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET QueStatus=") +
                    QString::number(m.status) + QStringLiteral(" WHERE QueKey=") + key);
        logLine(QStringLiteral("Warning: Message ") + position +
                    QStringLiteral(" returned to the") + c.queueWords.mid(5) +
                    QStringLiteral("; the server asked to try it again later"),
                1, mod35Scheduler::LogWarning, 0, m.description);
        failedKeys.append(m.key);
      } else if (outcome == SendOutcome::RowFailed) {
        if (attempt >= kMaxSendAttempts) {
          // The stored count may have reached the limit through interrupted sends.
          sql.execute(QStringLiteral("UPDATE ") + table +
                      QStringLiteral(" SET QueStatus=0,SessionID=") +
                      QString::number(kSetAsideSessionID) + QStringLiteral(" WHERE QueKey=") + key);
          attempts.clear(m.key);
          logLine(QStringLiteral("Data Error: Message ") + position +
                      QStringLiteral(" set aside after ") + QString::number(attempt) +
                      QStringLiteral(" failed attempts (held in the") + c.queueWords.mid(5) +
                      QStringLiteral(" until forced)"),
                  0, mod35Scheduler::LogDataError, 0, m.description);
        } else {
          sql.execute(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET QueStatus=") +
                      QString::number(m.status) + QStringLiteral(" WHERE QueKey=") + key);
          attempts.set(m.key, attempt);
          logLine(QStringLiteral("Warning: Message ") + position +
                      QStringLiteral(" returned to the") + c.queueWords.mid(5) +
                      QStringLiteral(" after failed attempt ") + QString::number(attempt) +
                      QStringLiteral(" of ") + QString::number(kMaxSendAttempts),
                  1, mod35Scheduler::LogWarning, 0, m.description);
        }
        failedKeys.append(m.key);
      } else {
        if (!takeOffQueue(sql, table, key)) {
          // Left as a send the program was ended in, as a kill here would:
          // the shop database took nothing before the stop.
          try {
            logLine(QStringLiteral("Message ") + position +
                        QStringLiteral(" was sent, but the shop database stayed busy; it is "
                                       "sent again by the next run as the program ends"),
                    0);
          } catch (const std::exception &) {
          }
          processstop::noteStoppedEarly();
          return true;
        }
        if (failedBefore > 0) {
          attempts.clear(m.key);
        }
        if (valid && noteOn && m.roNo != 0) {
          writeNote(channel, m, sql);
        }
      }
      mod35Scheduler::ShowProcessProgress(index, total, false);
      processHost().processEvents();
    }

    logLine(QString::number(index) + c.countWord + (index == 1 ? QString() : QStringLiteral("s")) +
                QStringLiteral(" processed"),
            0);
    return true;
  } catch (const rt::RuntimeError &e) {
    logLine(QStringLiteral("Critical Error: ") + e.description(), 0,
            mod35Scheduler::LogCriticalError, e.number(), sql.last);
  } catch (const std::exception &e) {
    logLine(QStringLiteral("Critical Error: ") + QString::fromUtf8(e.what()), 0,
            mod35Scheduler::LogCriticalError, 5, sql.last);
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
