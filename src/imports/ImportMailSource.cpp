// The POP3 mailbox of a scheduled import, which is also its trigger. Each
// message is claimed in the shop before its sources are taken
// (ImportSourceClaims.h), and its sources are kept whole in the shop, in one
// transaction with its claim's next step, before the message is marked for
// deletion: a check cut off anywhere leaves a message either to be taken
// again or only to be deleted, whichever copy checks next.
#include "app/AppGlobals.h"
#include "app/Pop3Trigger.h"
#include "app/ProcessStop.h"
#include "app/mod35Scheduler.h"
#include "core/Variant.h"
#include "environment/Paths.h"
#include "environment/mod35General.h"
#include "imports/ImportRunContext.h"
#include "imports/ImportSourceClaims.h"
#include "messaging/mod35Comm.h"
#include "platform/files/DurableFiles.h"
#include "platform/mail/Pop3Mail.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>
#include <functional>

using importsources::DataSourceEntry;
using importsources::SourceKind;

namespace mod35ScheduledImports {

namespace {

// --- POP3 mailbox ---------------------------------------------------------------

struct MailOptions {
  pop3trigger::Settings mailbox;
  int source = 0;
};

MailOptions readMailOptions(int key, int dataSourceType) {
  using namespace detail;
  MailOptions o;
  o.mailbox = pop3trigger::ReadSettings(
      [key](const QString &name, const rt::Variant &def) {
        return mod35Scheduler::GetImportOption(key, name, def);
      },
      [key](const QString &name) {
        return mod35Scheduler::GetImportMemo(key, name, rt::Variant(QString()));
      });
  if (dataSourceType == dsPOP3) {
    o.source = numberOption(key, "DataSourcePOP3Source", 0);
    // Read again by the body's conversion.
    textOption(key, "DataSourcePOP3FieldSeparator", QStringLiteral(":"));
  } else {
    o.source = -1;
  }
  return o;
}

// A message of the mailbox, downloaded into a file of its own and read from
// there: one message at a time is on hand, and none is ever held whole in
// memory. The file goes with the object.
class MailboxMessage {
public:
  // digest: that of the message's bytes as they came (SHA-256, hex).
  MailboxMessage(int number, const QString &file, const QString &digest)
      : number_(number), file_(file), digest_(digest) {
    readable_ = mail_.open(file);
  }
  ~MailboxMessage() {
    mail_.close();
    QFile::remove(file_);
  }
  MailboxMessage(const MailboxMessage &) = delete;
  MailboxMessage &operator=(const MailboxMessage &) = delete;

  int number() const { return number_; }
  // False for a message that is no mail message.
  bool readable() const { return readable_; }
  QString fromAddr() const { return mail_.headers().fromAddr; }
  QString subject() const { return mail_.headers().subject; }
  // The plain text, or the HTML text when the message has no plain part.
  QString bodyText() const {
    const mdr::mail::ParsedMail &h = mail_.headers();
    return h.bodyText.isEmpty() ? h.htmlBody : h.bodyText;
  }
  int attachmentCount() const { return mail_.attachmentCount(); }
  QString attachmentName(int j) const { return mail_.attachmentName(j); }
  bool saveAttachment(int j, const QString &path) const { return mail_.saveAttachment(j, path); }
  // The digest of the message's bytes as they came (SHA-256, hex).
  const QString &digest() const { return digest_; }
  const QString &file() const { return file_; }

private:
  int number_;
  QString file_;
  QString digest_;
  mdr::mail::MailFile mail_;
  bool readable_ = false;
};

// Every file made for the message is listed in `made` before it is
// written, so that a message whose sources are not all taken leaves none.
// A saved copy is on disk before its entry can be stored.
void saveAttachment(const MailboxMessage &m, int j, const QString &path, QStringList &made) {
  made << path;
  if (!m.saveAttachment(j, path) || !durable::syncFile(path)) {
    detail::fileError(QStringLiteral("cannot save attachment to"), path);
  }
}

// claim: the message's claim, by which its archive copies are recorded.
void takeAttachments(int key, const QString &claim, const MailboxMessage &m, QStringList &made,
                     QList<DataSourceEntry> &queued) {
  using detail::q;
  detail::ModuleState &s = detail::st();
  const int count = m.attachmentCount();
  for (int j = 1; j <= count; ++j) {
    detail::log(QStringLiteral("Processing attachment %1 of %2").arg(j).arg(count));
    QString n = m.attachmentName(j);
    n = n.mid(qMax(n.lastIndexOf(QLatin1Char('/')), n.lastIndexOf(QLatin1Char('\\'))) + 1);
    QString base, ext;
    detail::splitName(n, base, ext);
    const bool accepted = (s.mImportFileCompression == 1 &&
                           ext.compare(QLatin1String("zip"), Qt::CaseInsensitive) == 0) ||
                          MatchesFilePattern(ext, s.mImportFileExtension);
    if (!accepted) {
      detail::log(QStringLiteral("Data Error: Attachment ") + q(n) +
                      QStringLiteral(" file extension is not valid"),
                  1);
      continue;
    }
    if (!detail::isPlainFileName(n)) {
      detail::log(QStringLiteral("Data Error: Attachment ") + q(n) +
                      QStringLiteral(" is not a plain file name and is passed over"),
                  1);
      continue;
    }
    detail::log(QStringLiteral("Processing attachment ") + q(n));
    if (!MatchesFilePattern(base, s.mImportFileName)) {
      continue;
    }
    QString workPath = detail::newWorkPath(n);
    // Not yet in the list: the next path must differ from this one too.
    while (std::any_of(queued.begin(), queued.end(),
                       [&](const DataSourceEntry &e) { return e.path == workPath; })) {
      workPath = detail::newWorkPath(n);
    }
    if (!s.mArchiveFolder.isEmpty()) {
      const QString target = detail::newArchivePath(n);
      detail::log(QStringLiteral("Archiving attachment ") + q(n) + QStringLiteral(" to ") +
                  q(target));
      detail::archiveCopyStarts(key, claim, target);
      saveAttachment(m, j, target, made);
      detail::observe("mail archived", m.file());
    }
    detail::log(QStringLiteral("Copying attachment ") + q(n) + QStringLiteral(" to ") +
                q(s.mWorkFolder));
    saveAttachment(m, j, workPath, made);
    DataSourceEntry e;
    e.importKey = key;
    e.path = workPath;
    queued << e;
    detail::yieldNow();
  }
}

// The body is kept as a file of its own beside the other sources, so that
// entry and data stay together also across a restart.
void takeBody(int key, const MailboxMessage &m, QStringList &made, QList<DataSourceEntry> &queued) {
  const QString body = m.bodyText().trimmed();
  if (body.isEmpty()) {
    detail::log(QStringLiteral("Data Error: No data in e-mail message body"), 1);
    return;
  }
  detail::log(QStringLiteral("Remembering e-mail message body for later processing"));
  const QString path = detail::newWorkPath(QStringLiteral("message.txt"));
  made << path;
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(body.toUtf8()) < 0 || !durable::commitWhole(f) ||
      !durable::syncFolder(QFileInfo(path).absolutePath())) {
    detail::fileError(QStringLiteral("cannot create"), path);
  }
  DataSourceEntry e;
  e.importKey = key;
  e.kind = SourceKind::Body;
  e.path = path;
  queued << e;
}

// The checks that could not take a message's sources, by import and
// message, kept beside the work files: a message that can never be taken is
// set aside after its attempts, as a source file that keeps failing is,
// instead of being tried again at every check for good. The messages that
// are no mail messages and were set aside at once are kept here too, so that
// one left in the mailbox is not set aside again at every check.
class MailAttempts {
public:
  explicit MailAttempts(int key)
      : record_(QStringLiteral("ImportMailAttempts.json"), key), counts_(record_.mine()) {}

  // A message as it came: the same message is met again at every check.
  static QString idOf(const MailboxMessage &m) { return m.digest(); }

  // One more check failed on the message: the number of them so far.
  int failed(const QString &id) {
    const int n = counts_.value(id).toInt() + 1;
    counts_.insert(id, n);
    save();
    return n;
  }
  void taken(const QString &id) {
    if (counts_.contains(id)) {
      counts_.remove(id);
      save();
    }
  }
  bool wasSetAside(const QString &id) const { return counts_.contains(asideKey(id)); }
  void setAside(const QString &id) {
    counts_.remove(id);
    counts_.insert(asideKey(id), 1);
    save();
  }
  // Forgets the messages no longer in the mailbox.
  void keepOnly(const QSet<QString> &ids) {
    bool changed = false;
    for (const QString &key : counts_.keys()) {
      const QString id = key.startsWith(kAside) ? key.mid(kAside.size()) : key;
      if (!ids.contains(id)) {
        counts_.remove(key);
        changed = true;
      }
    }
    if (changed) {
      save();
    }
  }

private:
  static inline const QString kAside = QStringLiteral("set aside ");
  static QString asideKey(const QString &id) { return kAside + id; }

  void save() {
    if (QString why; !record_.save(&why)) {
      // Counted again from the count stored last: the message is only set
      // aside later.
      detail::log(QStringLiteral("Warning: The attempts of the e-mail messages could not be "
                                 "stored in ") +
                      detail::q(record_.file()) + QStringLiteral(" (") + why + QLatin1Char(')'),
                  1);
    }
  }

  detail::WorkFolderRecord record_;
  QJsonObject &counts_;
};

// The claims of the messages of one mailbox (ImportSourceClaims.h). A
// POP3 server deletes messages only when the session ends well (QUIT), so a
// check that is cut off (the program killed, the connection lost) leaves
// every message it took in the mailbox. A message is claimed before its
// sources are taken, and its claim moves on to Kept in one transaction with
// the sources kept in the shop; from then on every check that finds it only
// deletes it, never takes it again, until the server has deleted it. A
// message is known by the server's unique id (UIDL) where the server gives
// one, else by the digest of its bytes and its place among the messages of
// the same bytes in the mailbox.
QString mailClaimKey(const QString &mailbox, const QString &id) {
  return importclaims::SourceKey(QStringLiteral("pop3"), {mailbox, id});
}

class MailClaims {
public:
  MailClaims(int key, const QString &mailbox) : key_(key), mailbox_(mailbox) {
    for (const importclaims::Claim &c : importclaims::ClaimsAt(key, mailbox)) {
      claims_.insert(c.source, c);
    }
  }

  std::optional<importclaims::Claim> find(const QString &id) const {
    const auto it = claims_.constFind(keyOf(id));
    if (it == claims_.constEnd()) {
      return std::nullopt;
    }
    return *it;
  }
  // False when another copy was quicker.
  bool take(const QString &id, const QString &title) {
    return importclaims::Take(key_, keyOf(id), mailbox_, title, detail::copyId(), find(id));
  }
  // Inside the transaction that keeps the message's sources.
  void kept(const QString &id) {
    importclaims::Advance(key_, keyOf(id), detail::copyId(), importclaims::Kept);
  }
  void release(const QString &id) { importclaims::ReleaseQuietly(key_, keyOf(id)); }
  // The key of the message's claim.
  QString keyOf(const QString &id) const { return mailClaimKey(mailbox_, id); }
  // Deleted in this session: gone once it ends well.
  void deleted(const QString &id) { deleted_ << id; }
  // The session has ended with QUIT: what it deleted is gone, and the
  // places of the messages known by their bytes have changed. (A message
  // known by its unique id keeps its claim until a check no longer finds
  // the id.)
  void sessionEnded() {
    for (const QString &id : std::as_const(deleted_)) {
      if (byPlace(id)) {
        release(id);
      }
    }
  }
  // Forgets the claims of messages the mailbox no longer holds.
  void keepOnly(const QSet<QString> &ids) {
    QSet<QString> keys;
    for (const QString &id : ids) {
      keys << keyOf(id);
    }
    for (const importclaims::Claim &c : std::as_const(claims_)) {
      if (!keys.contains(c.source)) {
        importclaims::Release(key_, c.source);
      }
    }
  }

  static QString byUid(const QString &uid) { return QStringLiteral("uidl ") + uid; }
  // The n-th message of these bytes in the mailbox.
  static QString byBytes(const QString &digest, int n) {
    return QStringLiteral("sha256 %1 #%2").arg(digest).arg(n);
  }

private:
  static bool byPlace(const QString &id) { return id.startsWith(QLatin1String("sha256 ")); }

  int key_;
  QString mailbox_;
  QHash<QString, importclaims::Claim> claims_;
  QStringList deleted_;
};

// How the lines name a message: by its subject and sender where they could
// be read (named), else by its number in this check.
QString messageTitle(int number, bool named, const QString &subject = QString(),
                     const QString &fromAddr = QString()) {
  using detail::q;
  if (!named) {
    return QStringLiteral("the e-mail message %1 of the mailbox").arg(number);
  }
  return QStringLiteral("the e-mail message ") + q(subject) + QStringLiteral(" from ") +
         q(fromAddr);
}

QString messageTitle(const MailboxMessage &m) {
  return m.readable() ? messageTitle(m.number(), true, m.subject(), m.fromAddr())
                      : messageTitle(m.number(), false);
}

// A new name for a message kept whole in the error folder, which is made.
QString newErrorMessagePath() {
  const QString folder = ErrorFolder();
  mod35General::CreateFolderPath(folder);
  return folder + mdrpath::nonClashingName(folder, QStringLiteral("E-mail message ") +
                                                       detail::stamp14(mdrapp::serverNow()) +
                                                       QStringLiteral(".eml"));
}

// Keeps the message whole in the error folder; the path it got there.
QString setAside(const MailboxMessage &m) {
  const QString target = newErrorMessagePath();
  const QString folder = QFileInfo(target).path();
  QFile in(m.file());
  QSaveFile f(target);
  bool ok = in.open(QIODevice::ReadOnly) && f.open(QIODevice::WriteOnly);
  while (ok && !in.atEnd()) {
    const QByteArray chunk = in.read(1 << 20);
    ok = !chunk.isEmpty() && f.write(chunk) == chunk.size();
  }
  if (!ok || !durable::commitWhole(f) || !durable::syncFolder(folder)) {
    detail::fileError(QStringLiteral("cannot create"), target);
  }
  return target;
}

// Keeps a message that the work folder could not take whole in the error
// folder, downloaded straight there; the path it got there.
QString setAside(mdr::mail::Pop3Mail &pop, int number) {
  const QString target = newErrorMessagePath();
  const QString part = target + QStringLiteral(".part");
  if (pop.downloadMessageToFile(number, part) != 0 || !durable::renameIntoNew(part, target)) {
    QFile::remove(part);
    detail::fileError(QStringLiteral("cannot create"), target);
  }
  return target;
}

// A message that could not be handled in this check (why: the failure's
// words, logged with the message's title; id: the message as it came). It
// stays in the mailbox for the next check; after its last attempt it is
// set aside (keepWhole: where it was kept), and true says that it is to be
// deleted from the mailbox.
bool messageFailed(const QString &title, const QString &id, MailAttempts &attempts,
                   const QString &why, int number, const std::function<QString()> &keepWhole) {
  using detail::q;
  detail::critical(QStringLiteral("Critical Error: ") + why + QStringLiteral("; ") + title +
                       QStringLiteral(" stays in the mailbox for the next check"),
                   number);
  const int failures = attempts.failed(id);
  if (failures < kMaximumAttempts) {
    return false;
  }
  try {
    const QString target = keepWhole();
    attempts.taken(id);
    QString sentence = title;
    sentence[0] = sentence[0].toUpper();
    detail::critical(
        QStringLiteral("Critical Error: ") + sentence +
        QStringLiteral(" could not be handled %1 times; the message was moved to ").arg(failures) +
        q(target));
    return true;
  } catch (const rt::RuntimeError &e) {
    detail::critical(QStringLiteral("Critical Error: ") + e.description() + QStringLiteral("; ") +
                         title + QStringLiteral(" could not be set aside and stays in the mailbox"),
                     e.number());
  }
  return false;
}

enum class Take { Taken, Failed, Left };

// Takes the trigger message's sources: claims the message, keeps its
// sources in the shop in one step with the claim, and queues them. Failed:
// what was taken of it is dropped again (messageFailed says what follows);
// Left: another copy has claimed it.
Take takeSources(int key, const MailOptions &o, const MailboxMessage &m, MailAttempts &attempts,
                 MailClaims &claims, const QString &id, bool &setAsideNow) {
  detail::ModuleState &s = detail::st();
  QStringList made;
  QList<DataSourceEntry> queued;
  QString why;
  int number = 5;
  bool claimed = false;
  try {
    if (!claims.take(id, messageTitle(m))) {
      detail::log(QStringLiteral("The e-mail message %1 is being taken by another copy of the "
                                 "program")
                      .arg(m.number()));
      return Take::Left;
    }
    claimed = true;
    detail::observe("mail recorded", m.file());
    if (o.source == 0) {
      takeAttachments(key, claims.keyOf(id), m, made, queued);
    } else if (o.source == 1) {
      takeBody(key, m, made, queued);
    }
    detail::keepInShop(queued, [&] { claims.kept(id); });
    detail::archiveCopiesSettled(key, claims.keyOf(id));
    detail::observe("mail queued", m.file());
    // Kept: from here on nothing of it is undone.
    s.mDataSourceList << queued;
    detail::store();
    detail::observe("mail taken", m.file());
    attempts.taken(MailAttempts::idOf(m));
    return Take::Taken;
  } catch (const rt::RuntimeError &e) {
    why = e.description();
    number = e.number();
  } catch (const std::exception &e) {
    why = QString::fromUtf8(e.what());
  }
  if (claimed) {
    claims.release(id);
  }
  for (const QString &path : std::as_const(made)) {
    QFile::remove(path);
  }
  detail::archiveCopiesSettled(key, claims.keyOf(id));
  setAsideNow = messageFailed(messageTitle(m), MailAttempts::idOf(m), attempts, why, number,
                              [&m] { return setAside(m); });
  return Take::Failed;
}

// A message that is no mail message cannot become readable by waiting: it
// is set aside at once, as a data error, and goes or stays in the mailbox
// as an invalid e-mail does. `failed` is set when it could not be set aside.
void setAsideUnreadable(const MailOptions &o, mdr::mail::Pop3Mail &pop, const MailboxMessage &m,
                        MailAttempts &attempts, bool &failed) {
  using detail::q;
  const QString id = MailAttempts::idOf(m);
  if (attempts.wasSetAside(id)) {
    detail::log(QStringLiteral("The e-mail message %1 of the mailbox is no mail message and was "
                               "set aside before")
                    .arg(m.number()));
  } else {
    try {
      const QString target = setAside(m);
      attempts.setAside(id);
      detail::log(QStringLiteral("Data Error: The e-mail message %1 is no mail message and cannot "
                                 "be read; it was set aside as ")
                          .arg(m.number()) +
                      q(target),
                  1);
    } catch (const rt::RuntimeError &e) {
      failed = true;
      detail::critical(QStringLiteral("Critical Error: ") + e.description() +
                           QStringLiteral("; the e-mail message %1 of the mailbox is no mail "
                                          "message and could not be set aside; it stays in the "
                                          "mailbox for the next check")
                               .arg(m.number()),
                       e.number());
      return;
    }
  }
  if (o.mailbox.rules.autoDelete) {
    detail::log(QStringLiteral("Deleting invalid e-mail"), 1);
    pop.deleteSingleMessage(m.number());
  }
}

// Whether the message is a trigger message; `failed` is set when it could
// not be handled (logged).
bool checkMessage(int key, const MailOptions &o, mdr::mail::Pop3Mail &pop, const MailboxMessage &m,
                  MailAttempts &attempts, MailClaims &claims, const QString &id, bool &failed) {
  using detail::q;
  const int n = m.number();
  if (!m.readable()) {
    setAsideUnreadable(o, pop, m, attempts, failed);
    detail::yieldNow();
    return false;
  }
  const bool sender = o.mailbox.rules.senderPasses(m.fromAddr());
  detail::log(sender ? QStringLiteral("From e-mail address ") + q(m.fromAddr()) +
                           QStringLiteral(" is valid")
                     : QStringLiteral("Data Error: From e-mail address ") + q(m.fromAddr()) +
                           QStringLiteral(" is not valid"),
              sender ? 2 : 1);
  bool trigger = false;
  if (sender) {
    trigger = o.mailbox.rules.subjectPasses(m.subject());
    detail::log(trigger ? QStringLiteral("E-mail subject line ") + q(m.subject()) +
                              QStringLiteral(" is valid")
                        : QStringLiteral("Data Error: E-mail subject line ") + q(m.subject()) +
                              QStringLiteral(" is not valid"),
                trigger ? 2 : 1);
  }
  if (trigger) {
    bool setAsideNow = false;
    switch (takeSources(key, o, m, attempts, claims, id, setAsideNow)) {
    case Take::Taken:
      detail::log(QStringLiteral("Deleting trigger e-mail"));
      pop.deleteSingleMessage(n);
      claims.deleted(id);
      break;
    case Take::Failed:
      failed = true;
      if (setAsideNow) {
        pop.deleteSingleMessage(n);
      }
      break;
    case Take::Left:
      trigger = false;
      break;
    }
  } else if (o.mailbox.rules.autoDelete) {
    detail::log(QStringLiteral("Deleting invalid e-mail"), 1);
    pop.deleteSingleMessage(n);
  }
  detail::yieldNow();
  return trigger;
}

// A message that the work folder could not take (a full disk): it holds up
// none of the others, and counts as an attempt on it like a message whose
// sources cannot be stored.
void notWritten(mdr::mail::Pop3Mail &pop, int n, const QString &digest, MailAttempts &attempts) {
  using detail::q;
  const QString why =
      QStringLiteral("The message of %1 bytes could not be written to the work folder ")
          .arg(pop.getMessageSize(n)) +
      q(detail::st().mWorkFolder) + QStringLiteral(": ") + pop.errorDesc();
  // Named by its header lines, which need no room.
  mdr::mail::ParsedMail headers;
  const bool named = pop.downloadHeaders(n, headers) == 0;
  if (messageFailed(messageTitle(n, named, headers.subject, headers.fromAddr), digest, attempts,
                    why, 75, [&pop, n] { return setAside(pop, n); })) {
    pop.deleteSingleMessage(n);
  }
  detail::yieldNow();
}

// A message taken by a check that was cut off before the server deleted it.
void deleteTakenAgain(mdr::mail::Pop3Mail &pop, int n) {
  detail::log(QStringLiteral("The e-mail message %1 was taken by an earlier check that was cut "
                             "off before the server deleted it; it is not taken again")
                  .arg(n),
              1);
  detail::log(QStringLiteral("Deleting trigger e-mail"));
  pop.deleteSingleMessage(n);
  detail::yieldNow();
}

} // namespace

namespace detail {

void AdoptMailTakenRecord() {
  // Where earlier versions of this copy kept the messages that checks had
  // taken and the server may not have deleted yet: made claims at Kept, so
  // that they are only deleted, never taken again.
  const QString path = st().mWorkFolder + QStringLiteral("ImportMailTaken.json");
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    return;
  }
  const QJsonObject all = QJsonDocument::fromJson(f.readAll()).object();
  f.close();
  const QString me = copyId();
  for (auto ofKey = all.begin(); ofKey != all.end(); ++ofKey) {
    const int key = ofKey.key().toInt();
    const QJsonObject mailboxes = ofKey.value().toObject();
    for (auto box = mailboxes.begin(); box != mailboxes.end(); ++box) {
      // How many messages of each id were taken: "uidl " and the server's
      // id, or "sha256 " and the digest of the bytes, of which the first so
      // many in the mailbox were taken.
      QHash<QString, int> counts;
      const QJsonObject record = box.value().toObject();
      const QJsonObject taken = record.value(QStringLiteral("taken")).toObject();
      for (auto it = taken.begin(); it != taken.end(); ++it) {
        counts[it.key()] += it.value().toInt();
      }
      // A take left pending happened when its files are listed: one more
      // message of its id.
      const QJsonObject pending = record.value(QStringLiteral("pending")).toObject();
      for (const QJsonValue &v : pending.value(QStringLiteral("paths")).toArray()) {
        if (std::any_of(st().mDataSourceList.cbegin(), st().mDataSourceList.cend(),
                        [&](const DataSourceEntry &e) { return e.path == v.toString(); })) {
          ++counts[pending.value(QStringLiteral("id")).toString()];
          break;
        }
      }
      QStringList ids;
      for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.key().startsWith(QLatin1String("uidl "))) {
          ids << MailClaims::byUid(it.key().mid(5));
        } else if (it.key().startsWith(QLatin1String("sha256 "))) {
          for (int n = 1; n <= it.value(); ++n) {
            ids << MailClaims::byBytes(it.key().mid(7), n);
          }
        }
      }
      for (const QString &id : std::as_const(ids)) {
        const QString source = mailClaimKey(box.key(), id);
        if (importclaims::Take(key, source, box.key(), id, me)) {
          importclaims::Advance(key, source, me, importclaims::Kept);
        }
      }
    }
  }
  QFile::remove(path);
}

std::optional<bool> CheckPOP3Trigger(int key, int dataSourceType, bool &messageFailed) {
  messageFailed = false;
  log(QStringLiteral("Checking for POP3 e-mail trigger"));
  const MailOptions o = readMailOptions(key, dataSourceType);
  mdr::mail::Pop3Mail pop;
  mdr::mail::SslObject ssl;
  pop.setMailServer(o.mailbox.server);
  pop.setAccount(o.mailbox.user);
  pop.setPassword(o.mailbox.password);
  if (o.mailbox.sslType == 1) {
    pop.setSSL(&ssl);
  }
  pop.setPort(o.mailbox.port);
  auto failed = [&pop](int code) {
    critical(QStringLiteral("Critical POP3 Error: ") +
                 mod35Comm::POP3FailureText(code, pop.errorDesc()),
             code);
    return std::optional<bool>();
  };
  log(QStringLiteral("Connecting to POP3 server ") + o.mailbox.server);
  if (const int r = pop.connect(); r != 0) {
    return failed(r);
  }
  const int count = pop.getMessageCount();
  if (count < 0) {
    pop.disconnect();
    return failed(-count);
  }
  log(QString::number(count) + QStringLiteral(" message") +
      (count == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" found"));
  bool trigger = false;
  const QString mailbox = o.mailbox.user + QLatin1Char('@') + o.mailbox.server + QLatin1Char(':') +
                          QString::number(o.mailbox.port);
  MailClaims claims(key, mailbox);
  if (count == 0) {
    claims.keepOnly({});
    MailAttempts(key).keepOnly({});
  } else {
    log(QStringLiteral("Downloading %1 bytes").arg(pop.getMailboxSize()));
    QMap<int, QString> uids;
    const int listed = pop.listUniqueIds(uids);
    if (listed != 0 && listed != mdr::mail::Pop3Mail::InvalidResponse) {
      pop.disconnect();
      return failed(listed);
    }
    // Only ids that tell messages apart are claims (no two messages may
    // share one); the others are told apart by their bytes, as in a mailbox
    // without ids.
    const QMap<int, QString> uidOf = listed == 0
                                         ? mdr::mail::Pop3Mail::distinctUniqueIds(uids, count)
                                         : QMap<int, QString>();
    const bool byUid = uidOf.size() == count;
    if (uidOf.isEmpty()) {
      log(QStringLiteral("The POP3 server gives no unique id for each message; the messages are "
                         "told apart by their contents"));
    } else if (!byUid) {
      log(QStringLiteral("The POP3 server gives %1 of the %2 messages no unique id of their own; "
                         "those messages are told apart by their contents")
              .arg(count - uidOf.size())
              .arg(count),
          1);
    }
    // What the whole mailbox holds, by the ids of the claims; known at once
    // from the unique ids, else once every message has been read.
    QSet<QString> inMailbox;
    QHash<QString, int> sameBytes;
    for (const QString &uid : uidOf) {
      inMailbox << MailClaims::byUid(uid);
    }
    if (byUid) {
      claims.keepOnly(inMailbox);
    }
    // Whether the message was claimed before: one kept is only deleted, one
    // another running copy is taking is left alone.
    const auto claimedBefore = [&](const QString &id, int n) {
      const std::optional<importclaims::Claim> c = claims.find(id);
      if (!c) {
        return false;
      }
      if (c->step >= importclaims::Kept) {
        deleteTakenAgain(pop, n);
        claims.deleted(id);
        return true;
      }
      return !mayTakeOver(*c, QStringLiteral("e-mail message %1").arg(n));
    };
    // A message whose sources cannot be taken stops none of the others.
    MailAttempts attempts(key);
    QSet<QString> seen;
    bool wholeMailbox = true;
    // Each message is downloaded into this file in turn.
    const QString file = st().mWorkFolder + QStringLiteral("ImportMessage%1.eml").arg(key);
    try {
      for (int n = 1; n <= count; ++n) {
        // Between two messages: what was taken is queued, and the session
        // still ends with QUIT (below), so that the server deletes the
        // messages taken and the next run imports them.
        processstop::throwIfRequested();
        log(QStringLiteral("Processing e-mail message %1 of %2").arg(n).arg(count));
        QString id;
        const bool itsUid = uidOf.contains(n);
        if (itsUid) {
          id = MailClaims::byUid(uidOf.value(n));
          if (claimedBefore(id, n)) {
            continue;
          }
        }
        QByteArray sha256;
        const int r = pop.downloadMessageToFile(n, file, &sha256);
        if (r != 0 && r != mdr::mail::Pop3Mail::FileError) {
          pop.disconnect();
          return failed(r);
        }
        const QString digest = QString::fromLatin1(sha256.toHex());
        seen.insert(digest);
        if (!itsUid) {
          // Messages of the same bytes are told apart by their order.
          id = MailClaims::byBytes(digest, ++sameBytes[digest]);
          inMailbox << id;
          if (claimedBefore(id, n)) {
            QFile::remove(file);
            continue;
          }
        }
        if (r != 0) {
          wholeMailbox = false;
          notWritten(pop, n, digest, attempts);
          messageFailed = true;
          continue;
        }
        const MailboxMessage m(n, file, digest);
        trigger = checkMessage(key, o, pop, m, attempts, claims, id, messageFailed) || trigger;
      }
    } catch (...) {
      // Also on the program's stop: closing the session sends QUIT.
      QFile::remove(file);
      pop.disconnect();
      if (!byUid) {
        claims.sessionEnded();
      }
      throw;
    }
    attempts.keepOnly(seen);
    if (!byUid && wholeMailbox) {
      claims.keepOnly(inMailbox);
    }
    log(QStringLiteral("Disconnecting from POP3 server"));
    pop.disconnect();
    if (!byUid) {
      // The messages deleted in the session are gone, and the places of
      // those of the same bytes have changed. (By their unique ids the next
      // check tells which are gone.)
      claims.sessionEnded();
    }
    return trigger;
  }
  log(QStringLiteral("Disconnecting from POP3 server"));
  pop.disconnect();
  return trigger;
}

} // namespace detail

} // namespace mod35ScheduledImports
