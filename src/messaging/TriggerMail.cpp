/*
 * Looks for the e-mail that starts a scheduled process and later removes it, in two separate POP3
 * sessions. ReadTriggerRules turns the option store into rules, and FindTriggerMail applies them
 * through SenderValid and SubjectValid. What links the sessions is TriggerFound: DeleteTriggerMail
 * uses its numbers only to guess where to look first and its header block to recognise the
 * message. Both sessions get their connection settings from setUp, so the same rules should be
 * passed to both.
 */
#include "messaging/TriggerMail.h"

#include "platform/mail/Pop3Mail.h"

namespace triggermail {

namespace {

QString quoted(const QString &text) {
  return QLatin1Char('"') + text + QLatin1Char('"');
}

// The header block of a raw message: up to and with the first empty line.
QByteArray headerBlockOf(const QByteArray &raw) {
  // CRLF line ends are tried first, then bare LF; without an empty line the whole message is the
  // block. For "A: 1", CRLF, CRLF and a body, the result is the first 8 bytes. Finding and
  // deleting must cut by this same rule, or their blocks would not compare equal.
  qsizetype end = raw.indexOf("\r\n\r\n");
  if (end >= 0) {
    return raw.left(end + 4);
  }
  end = raw.indexOf("\n\n");
  return end >= 0 ? raw.left(end + 2) : raw;
}

// The mail object receives a pointer to ssl, so the caller must keep ssl alive while it uses pop.
// SSL is attached for type 1 only.
void setUp(mdr::mail::Pop3Mail &pop, mdr::mail::SslObject &ssl, const TriggerRules &r) {
  pop.setMailServer(r.server);
  pop.setAccount(r.user);
  pop.setPassword(r.password);
  if (r.sslType == 1) {
    pop.setSSL(&ssl);
  }
  pop.setPort(r.port);
}

} // namespace

TriggerRules
ReadTriggerRules(const std::function<QString(const QString &, const QString &)> &option,
                 const std::function<QString(const QString &)> &memo,
                 const std::function<QString(const QString &)> &decrypt) {
  // Parses as a decimal number and rounds, so "995.0" gives 995; text that is no number, including
  // an empty one, gives the default.
  auto number = [&](const char *key, int def) {
    bool ok = false;
    const double v = option(QLatin1String(key), QString::number(def)).trimmed().toDouble(&ok);
    return ok ? int(qRound64(v)) : def;
  };
  TriggerRules r;
  r.server = option(QStringLiteral("TriggerPOP3Server"), QString());
  r.user = option(QStringLiteral("TriggerPOP3UserID"), QString());
  r.password = decrypt(option(QStringLiteral("TriggerPOP3Password"), QString()));
  r.sslType = number("TriggerPOP3SSLType", 0);
  r.port = number("TriggerPOP3Port", 110);
  const QString senders = memo(QStringLiteral("TriggerPOP3ValidEmailDomains")).toUpper();
  // Splitting an empty text would give one empty entry, while SenderValid accepts every sender
  // only for an empty list.
  if (!senders.isEmpty()) {
    for (const QString &entry : senders.split(QLatin1Char(';'))) {
      r.senders << entry.trimmed();
    }
  }
  r.subject = option(QStringLiteral("TriggerPOP3EmailSubject"), QString()).toUpper();
  r.subjectMatch = number("TriggerPOP3EmailSubjectMatch", 0);
  const QString del =
      option(QStringLiteral("TriggerPOP3AutoDelete"), QStringLiteral("0")).trimmed();
  // "True" in any letter case and any non-zero number, such as "-1", switch deletion on; other
  // words, such as "yes", convert to 0 and leave it off.
  r.autoDelete =
      del.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || (del.toDouble() != 0.0);
  return r;
}

bool SenderValid(const QStringList &senders, const QString &fromAddr,
                 const std::function<void()> &yield) {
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
    if (yield) {
      yield();
    }
  }
  return false;
}

// Only the subject is upper-cased here; the phrase must arrive in upper case.
bool SubjectValid(const QString &phrase, int match, const QString &subject) {
  if (phrase.isEmpty()) {
    return true;
  }
  const QString upper = subject.toUpper();
  if (match == 0) {
    return upper.contains(phrase);
  }
  return match == 1 && upper == phrase;
}

TriggerFound FindTriggerMail(const TriggerRules &rules,
                             const std::function<void(const QString &, int)> &log,
                             const std::function<void()> &yield) {
  TriggerFound t;
  mdr::mail::Pop3Mail pop;
  mdr::mail::SslObject ssl;
  setUp(pop, ssl, rules);
  log(QStringLiteral("Connecting to POP3 server ") + rules.server, 2);
  if (const int r = pop.connect(); r != 0) {
    t.pop3Error = r;
    t.pop3ErrorDetail = pop.errorDesc();
    return t;
  }
  const int n = pop.getMessageCount();
  // A negative count is a negated error code; the sign is turned so that pop3Error holds it as
  // connect() would give it.
  if (n < 0) {
    t.pop3Error = -n;
    t.pop3ErrorDetail = pop.errorDesc();
    pop.disconnect();
    return t;
  }
  log(QString::number(n) + QStringLiteral(" message") + (n == 1 ? QString() : QStringLiteral("s")) +
          QStringLiteral(" found"),
      2);
  for (int i = 1; i <= n; ++i) {
    log(QStringLiteral("Processing e-mail message %1 of %2").arg(i).arg(n), 2);
    const int position = pop.downloadSingleMessage(i);
    if (position <= 0) {
      t.pop3Error = -position;
      t.pop3ErrorDetail = pop.errorDesc();
      pop.disconnect();
      return t;
    }
    // The message is addressed by the position the download returned, not by its mailbox number i.
    const mdr::mail::Pop3Message &m = pop.message(position);
    const bool sender = SenderValid(rules.senders, m.FromAddr(), yield);
    log(sender ? QStringLiteral("From e-mail address ") + quoted(m.FromAddr()) +
                     QStringLiteral(" is valid")
               : QStringLiteral("Data Error: From e-mail address ") + quoted(m.FromAddr()) +
                     QStringLiteral(" is not valid"),
        2);
    bool subject = false;
    if (sender) {
      subject = SubjectValid(rules.subject, rules.subjectMatch, m.Subject());
      log(subject ? QStringLiteral("E-mail subject line ") + quoted(m.Subject()) +
                        QStringLiteral(" is valid")
                  : QStringLiteral("Data Error: E-mail subject line ") + quoted(m.Subject()) +
                        QStringLiteral(" is not valid"),
          2);
    } else if (rules.subjectLineAfterInvalidSender) {
      log(QStringLiteral("Data Error: E-mail subject line ") + quoted(m.Subject()) +
              QStringLiteral(" is not valid"),
          2);
    }
    if (sender && subject) {
      t.found = true;
      t.number = i;
      // Leaving the loop here keeps the trigger message out of the deletion below.
      t.moreFollow = i < n;
      t.headerBlock = headerBlockOf(m.Raw());
      break;
    }
    if (rules.autoDelete) {
      log(QStringLiteral("Deleting invalid e-mail"), 1);
      // POP3 keeps message numbers fixed within a session, so i stays valid after a deletion. Only
      // successful deletions are counted, because the count later shifts the expected number; a
      // failed one does not end the search.
      if (pop.deleteSingleMessage(i) == 0) {
        ++t.deletedBefore;
      }
    }
    if (yield) {
      yield();
    }
  }
  log(QStringLiteral("Disconnecting from POP3 server"), 2);
  pop.disconnect();
  return t;
}

int DeleteTriggerMail(const TriggerRules &rules, const TriggerFound &trigger, QString *detail) {
  mdr::mail::Pop3Mail pop;
  mdr::mail::SslObject ssl;
  setUp(pop, ssl, rules);
  // Fetches the error text before disconnecting, while it still describes the failed step.
  auto failed = [&](int code) {
    if (detail) {
      *detail = pop.errorDesc();
    }
    pop.disconnect();
    return code;
  };
  if (const int r = pop.connect(); r != 0) {
    return failed(r);
  }
  const int n = pop.getMessageCount();
  if (n < 0) {
    return failed(-n);
  }
  // Where it should be now, then everywhere else.
  QList<int> order;
  // If the trigger was number 5 and two messages before it were deleted, it should now be number
  // 3. The other numbers follow as a fallback, since the mailbox may have changed between the
  // sessions.
  const int expected = trigger.number - trigger.deletedBefore;
  if (expected >= 1 && expected <= n) {
    order << expected;
  }
  for (int i = 1; i <= n; ++i) {
    if (i != expected) {
      order << i;
    }
  }
  for (int i : order) {
    mdr::mail::ParsedMail headers;
    const int r = pop.downloadHeaders(i, headers);
    if (r < 0) {
      return failed(-r);
    }
    // The number alone proves nothing, so a message is deleted only when its header block equals
    // the stored one byte for byte.
    if (headerBlockOf(headers.raw) == trigger.headerBlock) {
      if (const int d = pop.deleteSingleMessage(i); d != 0) {
        return failed(d);
      }
      // The deletion is final only when the server takes the sign-off.
      pop.disconnect();
      return 0;
    }
  }
  if (detail) {
    *detail = QStringLiteral("The trigger e-mail is no longer in the mailbox.");
  }
  pop.disconnect();
  return -1;
}

} // namespace triggermail
