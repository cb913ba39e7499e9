#include "app/Pop3Trigger.h"

#include "app/ProcessHost.h"
#include "app/mod35Scheduler.h"
#include "core/clsMath.h"
#include "environment/clsEncryptionLegacy.h"
#include "platform/mail/Pop3Mail.h"

namespace pop3trigger {

namespace {

void log(const QString &text, int level = 2) {
  mod35Scheduler::WriteProcessLog(text, level, -1);
}

QString q(const QString &text) {
  return QLatin1Char('"') + text + QLatin1Char('"');
}

void setUp(mdr::mail::Pop3Mail &pop, mdr::mail::SslObject &ssl, const Settings &s) {
  pop.setMailServer(s.server);
  pop.setAccount(s.user);
  pop.setPassword(s.password);
  if (s.sslType == 1) {
    pop.setSSL(&ssl);
  }
  pop.setPort(s.port);
}

// The number the remembered message has now: deletions committed since the
// check renumber the mailbox. 0 when it is no longer there.
int currentNumber(mdr::mail::Pop3Mail &pop, const Check &found, int *code) {
  *code = 0;
  const int count = pop.getMessageCount();
  if (count < 0) {
    *code = -count;
    return 0;
  }
  if (!found.uniqueId.isEmpty()) {
    QMap<int, QString> ids;
    if (const int r = pop.listUniqueIds(ids); r != 0) {
      *code = r;
      return 0;
    }
    // Only an id that no other message shares is the trigger e-mail's.
    const QMap<int, QString> distinct = mdr::mail::Pop3Mail::distinctUniqueIds(ids, count);
    for (auto it = distinct.cbegin(); it != distinct.cend(); ++it) {
      if (it.value() == found.uniqueId) {
        return it.key();
      }
    }
    if (distinct.size() == count) {
      return 0; // every message has an id of its own, none the trigger's
    }
    // The list no longer tells the messages apart: as without server ids.
  }
  // Without server ids the message is known by its Message-ID alone.
  if (found.messageId.isEmpty()) {
    return 0;
  }
  for (int n = 1; n <= count; ++n) {
    mdr::mail::ParsedMail headers;
    const int r = pop.downloadHeaders(n, headers);
    if (r == -mdr::mail::Pop3Mail::ParseError) {
      continue; // not the trigger e-mail, which was read before
    }
    if (r < 0) {
      *code = -r;
      return 0;
    }
    if (headers.messageId == found.messageId) {
      return n;
    }
  }
  return 0;
}

} // namespace

bool Rules::senderPasses(const QString &fromAddr) const {
  if (senders.isEmpty()) {
    return true;
  }
  const QString from = fromAddr.toUpper();
  const qsizetype at = from.indexOf(QLatin1Char('@'));
  const QString domain = at < 0 ? from : from.mid(at + 1);
  for (const QString &entry : senders) {
    if (entry.contains(QLatin1Char('@')) ? from == entry : domain == entry) {
      return true;
    }
    processHost().processEvents();
  }
  return false;
}

// A match code other than 0 and 1 accepts no subject once a phrase is set.
bool Rules::subjectPasses(const QString &subjectLine) const {
  if (subject.isEmpty()) {
    return true;
  }
  const QString upper = subjectLine.toUpper();
  if (subjectMatch == 0) {
    return upper.contains(subject);
  }
  return subjectMatch == 1 && upper == subject;
}

Settings ReadSettings(const OptionReader &option, const MemoReader &memo) {
  auto text = [&](const char *key) {
    return rt::TextOf(option(QLatin1String(key), rt::Variant(QString())));
  };
  auto number = [&](const char *key, int def) {
    return rt::CLng(rt::Variant(gMath().ToNumber(option(QLatin1String(key), rt::Variant(def)))));
  };
  Settings s;
  s.server = text("TriggerPOP3Server");
  s.user = text("TriggerPOP3UserID");
  s.password = gEncryptionLegacy().DecryptPassword(text("TriggerPOP3Password"));
  s.sslType = number("TriggerPOP3SSLType", 0);
  s.port = number("TriggerPOP3Port", 110);
  const QString senders = memo(QStringLiteral("TriggerPOP3ValidEmailDomains")).toUpper();
  if (!senders.isEmpty()) {
    for (const QString &entry : senders.split(QLatin1Char(';'))) {
      s.rules.senders << entry.trimmed();
    }
  }
  s.rules.subject = text("TriggerPOP3EmailSubject").toUpper();
  s.rules.subjectMatch = number("TriggerPOP3EmailSubjectMatch", 0);
  s.rules.autoDelete = rt::CBool(option(QStringLiteral("TriggerPOP3AutoDelete"), false));
  return s;
}

Check FindTrigger(const Settings &s) {
  Check c;
  mdr::mail::Pop3Mail pop;
  mdr::mail::SslObject ssl;
  setUp(pop, ssl, s);
  log(QStringLiteral("Connecting to POP3 server ") + s.server);
  if (const int r = pop.connect(); r != 0) {
    c.errorDesc = pop.errorDesc();
    c.errorCode = r;
    return c;
  }
  const int n = pop.getMessageCount();
  if (n < 0) {
    pop.disconnect();
    c.errorDesc = pop.errorDesc();
    c.errorCode = -n;
    return c;
  }
  log(QString::number(n) + QStringLiteral(" message") + (n == 1 ? QString() : QStringLiteral("s")) +
      QStringLiteral(" found"));
  for (int i = 1; i <= n; ++i) {
    log(QStringLiteral("Processing e-mail message %1 of %2").arg(i).arg(n));
    const int p = pop.downloadSingleMessage(i);
    if (p == -mdr::mail::Pop3Mail::ParseError) {
      // A message that is no mail message at all is no trigger e-mail. It
      // holds up none of the messages behind it and goes, or stays, as an
      // invalid one does; failing the check on it would fail every check.
      log(QStringLiteral("Data Error: E-mail message %1 is no mail message and cannot be read")
              .arg(i));
      if (s.rules.autoDelete) {
        log(QStringLiteral("Deleting invalid e-mail"), 1);
        pop.deleteSingleMessage(i);
      }
      processHost().processEvents();
      continue;
    }
    if (p <= 0) {
      pop.disconnect();
      c.errorDesc = pop.errorDesc();
      c.errorCode = -p;
      return c;
    }
    const mdr::mail::Pop3Message &m = pop.message(p);
    const bool sender = s.rules.senderPasses(m.FromAddr());
    log(sender
            ? QStringLiteral("From e-mail address ") + q(m.FromAddr()) + QStringLiteral(" is valid")
            : QStringLiteral("Data Error: From e-mail address ") + q(m.FromAddr()) +
                  QStringLiteral(" is not valid"));
    bool subject = false;
    if (sender) {
      subject = s.rules.subjectPasses(m.Subject());
      log(subject ? QStringLiteral("E-mail subject line ") + q(m.Subject()) +
                        QStringLiteral(" is valid")
                  : QStringLiteral("Data Error: E-mail subject line ") + q(m.Subject()) +
                        QStringLiteral(" is not valid"));
    }
    if (sender && subject) {
      c.found = true;
      c.number = i;
      c.moreWaiting = i < n;
      c.messageId = m.MessageId();
      QMap<int, QString> ids;
      const int r = pop.listUniqueIds(ids);
      if (r != 0 && r != mdr::mail::Pop3Mail::InvalidResponse) {
        pop.disconnect();
        c = Check();
        c.errorDesc = pop.errorDesc();
        c.errorCode = r;
        return c;
      }
      // An id that another message shares (also one listed for a number the
      // mailbox lacks) could delete that other message in the trigger's
      // place: the trigger e-mail is then known by its Message-ID.
      c.uniqueId = mdr::mail::Pop3Mail::distinctUniqueIds(ids, n).value(i);
      log(QStringLiteral("Found trigger e-mail"));
      break;
    }
    if (s.rules.autoDelete) {
      log(QStringLiteral("Deleting invalid e-mail"), 1);
      pop.deleteSingleMessage(i);
    }
    processHost().processEvents();
  }
  log(QStringLiteral("Disconnecting from POP3 server"));
  pop.disconnect();
  return c;
}

int ConsumeTrigger(const Settings &s, const Check &found, QString *why, QString *detail) {
  why->clear();
  detail->clear();
  mdr::mail::Pop3Mail pop;
  mdr::mail::SslObject ssl;
  setUp(pop, ssl, s);
  log(QStringLiteral("Connecting to POP3 server ") + s.server);
  if (const int r = pop.connect(); r != 0) {
    *detail = pop.errorDesc();
    return r;
  }
  int code = 0;
  const int number = currentNumber(pop, found, &code);
  if (code != 0) {
    *detail = pop.errorDesc();
    pop.disconnect();
    return code;
  }
  if (number == 0) {
    pop.disconnect();
    *why = QStringLiteral("The trigger e-mail is no longer in the mailbox and was not deleted");
    return mdr::mail::Pop3Mail::InvalidResponse;
  }
  log(QStringLiteral("Deleting trigger e-mail"), 1);
  code = pop.deleteSingleMessage(number);
  if (code != 0) {
    *detail = pop.errorDesc();
  }
  log(QStringLiteral("Disconnecting from POP3 server"));
  pop.disconnect();
  return code;
}

} // namespace pop3trigger
