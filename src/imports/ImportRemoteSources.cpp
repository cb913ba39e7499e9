// The sources of a scheduled import that come from elsewhere than a local
// folder: the FTP folder, the POP3 mailbox (which is also the trigger), and
// the zip archives any source may bring, unpacked into the work folder.
//
// Whatever is collected is safely in the work folder, and its entry stored in
// the data-source list, before it is removed where it came from: a remote
// file is deleted on the server, and a trigger message marked for deletion,
// only after that.
#include "app/AppGlobals.h"
#include "app/Pop3Trigger.h"
#include "app/ProcessStop.h"
#include "app/mod35Scheduler.h"
#include "core/Variant.h"
#include "environment/Paths.h"
#include "environment/mod35General.h"
#include "imports/ImportRunContext.h"
#include "messaging/mod35Comm.h"
#include "platform/files/DurableFiles.h"
#include "platform/mail/Pop3Mail.h"
#include "platform/transfer/FtpControl.h"
#include "platform/transfer/FtpTransfers.h"
#include "platform/zip/ZipArchive.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>
#include <QThread>

using importsources::DataSourceEntry;
using importsources::SourceKind;

namespace mod35ScheduledImports {

namespace {

qint64 gMaxUnzippedEntry = qint64(2) << 30;
// An archive inside an archive is unpacked in turn, to this depth.
constexpr int kMaxArchiveDepth = 5;

void appendFileEntry(int key, SourceKind kind, const QString &path) {
  DataSourceEntry e;
  e.importKey = key;
  e.kind = kind;
  e.path = path;
  AppendDataSource(e);
}

// Drops the entry appended last (with its file): its source is still there.
void dropLastEntry() {
  detail::ModuleState &s = detail::st();
  const QString path = s.mDataSourceList.takeLast().path;
  detail::store();
  QFile::remove(path);
}

// --- FTP folder ---------------------------------------------------------------

mdr::net::FtpControl &ftpControl() {
  if (detail::st().ftp) {
    return *detail::st().ftp;
  }
  static mdr::net::FtpControl own;
  return own;
}

bool retriedError(int number) {
  return number == int(0x80010108u) || number == int(0x8004200Au);
}

// Receives the remote file completely under a passing name before it gets
// its own: a transfer broken off leaves no file that looks whole.
void receiveWhole(mdr::net::FtpControl &ftp, const QString &remoteName, const QString &localPath) {
  const QString part = localPath + QStringLiteral(".part");
  try {
    ftp.receiveFile(remoteName, 0, part);
  } catch (...) {
    QFile::remove(part);
    throw;
  }
  // On disk before it takes its name: the remote file may be deleted next.
  if (!durable::renameInto(part, localPath)) {
    QFile::remove(part);
    detail::fileError(QStringLiteral("cannot create"), localPath);
  }
}

class FtpFolder : public detail::SourceFolder {
public:
  FtpFolder(int key, mdr::net::FtpControl &ftp, const QString &display)
      : key_(key), ftp_(ftp), display_(display) {}
  QString display() const override { return display_; }
  QList<Item> list() override {
    again_.reset();
    return listing();
  }
  // The folder is listed again once for all the files of a pass: the walk
  // asks only after the settle time since the pass's listing.
  std::optional<Item> current(const QString &name) override {
    if (!again_) {
      again_ = listing();
    }
    for (const Item &item : std::as_const(*again_)) {
      if (item.name == name) {
        return item;
      }
    }
    return std::nullopt;
  }
  void deleteTrigger(const QString &name) override { ftp_.deleteFile(name); }
  bool collect(const QString &name, const QString &workPath, const QString &line) override {
    using detail::q;
    detail::log(line);
    DownloadFTPFile(name, workPath);
    detail::ModuleState &s = detail::st();
    if (!s.mArchiveFolder.isEmpty()) {
      const QString target = detail::newArchivePath(name);
      detail::log(QStringLiteral("Archiving file ") + q(name) + QStringLiteral(" to ") + q(target));
      if (!QFile::copy(workPath, target)) {
        QFile::remove(workPath);
        detail::fileError(QStringLiteral("cannot copy to"), target);
      }
    }
    appendFileEntry(key_, SourceKind::File, workPath);
    detail::log(QStringLiteral("Deleting file ") + q(name) + QStringLiteral(" from ") +
                q(display_));
    try {
      ftp_.deleteFile(name);
    } catch (...) {
      // Left on the server it would be collected again: the copy goes.
      dropLastEntry();
      throw;
    }
    return true;
  }
  bool remote() const override { return true; }

private:
  QList<Item> listing() {
    QList<Item> items;
    for (const mdr::net::FtpEntry &e : ftp_.listFolderContents(QString(), 0)) {
      items << Item{e.name, e.kind == 0, e.size, e.modified};
    }
    return items;
  }

  int key_;
  mdr::net::FtpControl &ftp_;
  QString display_;
  std::optional<QList<Item>> again_;
};

void abortFTP(mdr::net::FtpControl &ftp) {
  detail::log(QStringLiteral("Aborting FTP processes"));
  // A control that does not come to rest is given up after a while.
  mdr::net::AbortFtpWork(ftp, 30000, [] { detail::yieldNow(); });
  if (ftp.currentState() != mdr::net::FtpControl::NotConnected) {
    detail::log(QStringLiteral("Disconnecting from FTP server"));
    try {
      ftp.disconnectFromServer();
    } catch (const std::exception &) {
    }
  }
}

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

// Every file made for the message is listed in `made` before it is
// written, so that a message whose sources are not all taken leaves none.
void saveAttachment(const mdr::mail::Pop3Attachment &a, const QString &path, QStringList &made) {
  made << path;
  if (a.Save(path, true) != 0) {
    detail::fileError(QStringLiteral("cannot save attachment to"), path);
  }
}

void takeAttachments(int key, const mdr::mail::Pop3Message &m, QStringList &made) {
  using detail::q;
  detail::ModuleState &s = detail::st();
  const int count = m.AttachmentCount();
  for (int j = 1; j <= count; ++j) {
    detail::log(QStringLiteral("Processing attachment %1 of %2").arg(j).arg(count));
    const mdr::mail::Pop3Attachment &a = m.Attachment(j);
    QString n = a.Filename();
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
    const QString workPath = detail::newWorkPath(n);
    if (!s.mArchiveFolder.isEmpty()) {
      const QString target = detail::newArchivePath(n);
      detail::log(QStringLiteral("Archiving attachment ") + q(n) + QStringLiteral(" to ") +
                  q(target));
      saveAttachment(a, target, made);
    }
    detail::log(QStringLiteral("Copying attachment ") + q(n) + QStringLiteral(" to ") +
                q(s.mWorkFolder));
    saveAttachment(a, workPath, made);
    appendFileEntry(key, SourceKind::File, workPath);
    detail::yieldNow();
  }
}

// The body is kept as a file of its own beside the other sources, so that
// entry and data stay together also across a restart.
void takeBody(int key, const mdr::mail::Pop3Message &m, QStringList &made) {
  const QString body = m.BodyText().trimmed();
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
  appendFileEntry(key, SourceKind::Body, path);
}

// The checks that could not take a message's sources, by import and
// message, kept beside the work files: a message that can never be taken is
// set aside after its attempts, as a source file that keeps failing is,
// instead of being tried again at every check for good.
class MailAttempts {
public:
  explicit MailAttempts(int key)
      : key_(QString::number(key)),
        file_(detail::st().mWorkFolder + QStringLiteral("ImportMailAttempts.json")) {
    QFile f(file_);
    if (f.open(QIODevice::ReadOnly)) {
      all_ = QJsonDocument::fromJson(f.readAll()).object();
    }
    counts_ = all_.value(key_).toObject();
  }

  // A message as it came: the same message is met again at every check.
  static QString idOf(const mdr::mail::Pop3Message &m) {
    return QString::fromLatin1(
        QCryptographicHash::hash(m.Raw(), QCryptographicHash::Sha256).toHex());
  }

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
  // Forgets the messages no longer in the mailbox.
  void keepOnly(const QSet<QString> &ids) {
    bool changed = false;
    for (const QString &id : counts_.keys()) {
      if (!ids.contains(id)) {
        counts_.remove(id);
        changed = true;
      }
    }
    if (changed) {
      save();
    }
  }

private:
  void save() {
    if (counts_.isEmpty()) {
      all_.remove(key_);
    } else {
      all_.insert(key_, counts_);
    }
    QSaveFile f(file_);
    if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(all_).toJson()) < 0 ||
        !durable::commitWhole(f)) {
      // Counted again from the count stored last: the message is only set
      // aside later.
      detail::log(QStringLiteral("Warning: The attempts of the e-mail messages could not be "
                                 "stored in ") +
                      detail::q(file_) + QStringLiteral(" (") + f.errorString() + QLatin1Char(')'),
                  1);
    }
  }

  QString key_, file_;
  QJsonObject all_, counts_;
};

// How the lines name a message (n: its number in this check).
QString messageTitle(const mdr::mail::Pop3Message &m, int n) {
  using detail::q;
  if (!m.Readable()) {
    return QStringLiteral("the e-mail message %1 of the mailbox").arg(n);
  }
  return QStringLiteral("the e-mail message ") + q(m.Subject()) + QStringLiteral(" from ") +
         q(m.FromAddr());
}

// Keeps the message whole in the error folder; the path it got there.
QString setAside(const mdr::mail::Pop3Message &m) {
  const QString folder = ErrorFolder();
  mod35General::CreateFolderPath(folder);
  const QString target =
      folder + mdrpath::nonClashingName(folder, QStringLiteral("E-mail message ") +
                                                    detail::stamp14(mdrapp::serverNow()) +
                                                    QStringLiteral(".eml"));
  QSaveFile f(target);
  if (!f.open(QIODevice::WriteOnly) || f.write(m.Raw()) != m.Raw().size() ||
      !durable::commitWhole(f) || !durable::syncFolder(folder)) {
    detail::fileError(QStringLiteral("cannot create"), target);
  }
  return target;
}

// A message that could not be handled in this check (why: the failure's
// words, logged with the message's title). It stays in the mailbox for the
// next check; after its last attempt it is set aside, and true says that
// it is to be deleted from the mailbox.
bool messageFailed(const mdr::mail::Pop3Message &m, const QString &title, MailAttempts &attempts,
                   const QString &why, int number) {
  using detail::q;
  detail::critical(QStringLiteral("Critical Error: ") + why + QStringLiteral("; ") + title +
                       QStringLiteral(" stays in the mailbox for the next check"),
                   number);
  const QString id = MailAttempts::idOf(m);
  const int failures = attempts.failed(id);
  if (failures < kMaximumAttempts) {
    return false;
  }
  try {
    const QString target = setAside(m);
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

// Takes the trigger message's sources; false when that failed: what was
// taken of it is dropped again (messageFailed says what follows).
bool takeSources(int key, const MailOptions &o, const mdr::mail::Pop3Message &m, int n,
                 MailAttempts &attempts, bool &setAsideNow) {
  detail::ModuleState &s = detail::st();
  const qsizetype listed = s.mDataSourceList.size();
  QStringList made;
  QString why;
  int number = 5;
  try {
    if (o.source == 0) {
      takeAttachments(key, m, made);
    } else if (o.source == 1) {
      takeBody(key, m, made);
    }
    attempts.taken(MailAttempts::idOf(m));
    return true;
  } catch (const rt::RuntimeError &e) {
    why = e.description();
    number = e.number();
  } catch (const std::exception &e) {
    why = QString::fromUtf8(e.what());
  }
  if (s.mDataSourceList.size() > listed) {
    s.mDataSourceList.resize(listed);
    try {
      detail::store();
    } catch (const std::exception &) {
      // The stored list never held them, or holds them until the next save.
    }
  }
  for (const QString &path : std::as_const(made)) {
    QFile::remove(path);
  }
  setAsideNow = messageFailed(m, messageTitle(m, n), attempts, why, number);
  return false;
}

// Whether the message is a trigger message; `failed` is set when it could
// not be handled (logged).
bool checkMessage(int key, const MailOptions &o, mdr::mail::Pop3Mail &pop, int n, int count,
                  MailAttempts &attempts, bool &failed) {
  using detail::q;
  detail::log(QStringLiteral("Processing e-mail message %1 of %2").arg(n).arg(count));
  const mdr::mail::Pop3Message &m = pop.message(n);
  if (!m.Readable()) {
    failed = true;
    if (messageFailed(
            m, messageTitle(m, n), attempts,
            QStringLiteral("The e-mail message %1 is no mail message and cannot be read").arg(n),
            mdr::mail::Pop3Mail::ParseError)) {
      pop.deleteSingleMessage(n);
    }
    detail::yieldNow();
    return false;
  }
  const bool sender = o.mailbox.rules.senderPasses(m.FromAddr());
  detail::log(sender ? QStringLiteral("From e-mail address ") + q(m.FromAddr()) +
                           QStringLiteral(" is valid")
                     : QStringLiteral("Data Error: From e-mail address ") + q(m.FromAddr()) +
                           QStringLiteral(" is not valid"),
              sender ? 2 : 1);
  bool trigger = false;
  if (sender) {
    trigger = o.mailbox.rules.subjectPasses(m.Subject());
    detail::log(trigger ? QStringLiteral("E-mail subject line ") + q(m.Subject()) +
                              QStringLiteral(" is valid")
                        : QStringLiteral("Data Error: E-mail subject line ") + q(m.Subject()) +
                              QStringLiteral(" is not valid"),
                trigger ? 2 : 1);
  }
  if (trigger) {
    bool setAsideNow = false;
    if (takeSources(key, o, m, n, attempts, setAsideNow)) {
      detail::log(QStringLiteral("Deleting trigger e-mail"));
      pop.deleteSingleMessage(n);
    } else {
      failed = true;
      if (setAsideNow) {
        pop.deleteSingleMessage(n);
      }
    }
  } else if (o.mailbox.rules.autoDelete) {
    detail::log(QStringLiteral("Deleting invalid e-mail"), 1);
    pop.deleteSingleMessage(n);
  }
  detail::yieldNow();
  return trigger;
}

// --- Unzipping ------------------------------------------------------------------

bool isZipEntry(const DataSourceEntry &e) {
  return e.kind == SourceKind::File && e.path.right(4).toLower() == QLatin1String(".zip");
}

bool entryMatches(const QString &base, const QString &ext, const QString &name,
                  const QString &extension) {
  if (extension.isEmpty()) {
    return ext.isEmpty() && MatchesFilePattern(base, name);
  }
  return MatchesFilePattern(ext, extension) && MatchesFilePattern(base, name);
}

QString lastComponent(const QString &stored) {
  QString n = stored;
  n.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return n.mid(n.lastIndexOf(QLatin1Char('/')) + 1);
}

// Glob characters in a stored name stand for themselves.
QString literalPattern(const QString &stored) {
  QString out;
  for (const QChar c : stored) {
    if (c == u'*' || c == u'?' || c == u'[') {
      out += QLatin1Char('[') + c + QLatin1Char(']');
    } else {
      out += c;
    }
  }
  return out;
}

struct Unzipped {
  enum Status { Done, Invalid, Failed } status = Done;
  QString why; // an archive refused in the middle
  QList<DataSourceEntry> replacement;
};

// Extracts the matching entries of one archive. Each is written into a
// folder of its own under its last path component and then given its
// stamped name, so no stored name decides where data is written.
Unzipped unzipArchive(const DataSourceEntry &archive, int depth, QHash<QString, int> &depths) {
  using detail::q;
  detail::ModuleState &s = detail::st();
  const int key = archive.importKey;
  const QString path = archive.path;
  const QString archiveName = QFileInfo(path).fileName();
  s.mImportFileName = detail::textOption(key, "ImportFileName");
  s.mImportFileExtension = detail::textOption(key, "ImportFileExtension");
  const QString password = detail::passwordOption(key, "ImportZipPassword");
  detail::showCaption(QStringLiteral("Uncompressing Source Data..."));

  Unzipped result;
  mdr::zip::ZipArchive zip;
  QObject::connect(&zip, &mdr::zip::ZipArchive::globalStatus, &zip,
                   [](int, int, qint64 total, qint64 processed) {
                     if (!gProgressCaption.isEmpty()) {
                       mod35Scheduler::ShowProcessProgress(processed, total, true);
                     }
                   });
  zip.setZipFilename(path);
  zip.setEncryptionPassword(password);
  if (zip.testZipFile() != 0) {
    result.status = Unzipped::Invalid;
    return result;
  }
  QList<mdr::zip::ZipEntry> entries;
  zip.listZipContents(entries);
  detail::log(QStringLiteral("Looking for import file ") +
              q(s.mImportFileName + (s.mImportFileExtension.isEmpty()
                                         ? QString()
                                         : QLatin1Char('.') + s.mImportFileExtension)) +
              QStringLiteral(" in ") + q(archiveName));
  const QString scratch = detail::newWorkPath(QStringLiteral(".unzip/"));
  QStringList extracted;
  auto cleanUp = [&] { QDir(scratch).removeRecursively(); };
  zip.setUnzipToFolder(scratch);
  zip.setPreservePaths(false);
  zip.setMaxEntrySize(gMaxUnzippedEntry);
  bool found = false;
  for (qsizetype i = 0; i < entries.size(); ++i) {
    detail::log(QStringLiteral("Processing file %1 of %2").arg(i + 1).arg(entries.size()));
    const QString name = lastComponent(entries[i].filename);
    QString base, ext;
    detail::splitName(name, base, ext);
    if (!entries[i].isFolder && detail::isPlainFileName(name) &&
        entryMatches(base, ext, s.mImportFileName, s.mImportFileExtension)) {
      found = true;
      detail::log(QStringLiteral("Found import file ") + q(name));
      const QString target = detail::newWorkPath(name);
      zip.setFilesToProcess(literalPattern(entries[i].filename));
      detail::log(QStringLiteral("Unzipping file ") + q(name) + QStringLiteral(" to ") + q(target));
      const int code = zip.unzip();
      if (code != 0) {
        cleanUp();
        for (const QString &f : std::as_const(extracted)) {
          QFile::remove(f);
        }
        using Zip = mdr::zip::ZipArchive;
        result.why = zip.getErrorDescription(0, code) + QStringLiteral(" (") + q(name) +
                     QStringLiteral(" in ") + q(archiveName) + QLatin1Char(')');
        // An archive that can never be unzipped is refused at once.
        if (code == Zip::EntryTooLarge || code == Zip::UnsafeEntryName ||
            code == Zip::WrongPassword || code == Zip::InvalidArchive) {
          result.status = Unzipped::Invalid;
        } else {
          detail::critical(QStringLiteral("Critical Zip Error: ") + result.why, code);
          result.status = Unzipped::Failed;
        }
        result.replacement.clear();
        return result;
      }
      detail::yieldNow();
      if (!durable::renameInto(scratch + name, target)) {
        cleanUp();
        detail::fileError(QStringLiteral("cannot move to"), target);
      }
      extracted << target;
      DataSourceEntry e;
      e.importKey = key;
      e.path = target;
      result.replacement << e;
      if (isZipEntry(e)) {
        depths.insert(target, depth + 1);
      }
    }
    detail::yieldNow();
  }
  cleanUp();
  if (!found) {
    detail::log(QStringLiteral("No import files found in ") + q(archiveName), 1);
  }
  return result;
}

} // namespace

void DownloadFTPFile(const QString &RemoteName, const QString &LocalPath) {
  mdr::net::FtpControl &ftp = ftpControl();
  int failures = 0;
  for (;;) {
    try {
      receiveWhole(ftp, RemoteName, LocalPath);
      return;
    } catch (const mdr::net::FtpError &e) {
      if (!retriedError(e.number()) || ++failures > 5) {
        break;
      }
      QThread::msleep(500);
    }
  }
  receiveWhole(ftp, RemoteName, LocalPath);
}

void SetUnzipLimitForTests(qint64 bytes) {
  gMaxUnzippedEntry = bytes;
}

namespace detail {

bool CollectFTPDataSources(int key) {
  const QString server = textOption(key, "DataSourceFTPServer");
  const QString user = textOption(key, "DataSourceFTPUserID");
  const QString password = passwordOption(key, "DataSourceFTPPassword");
  QString folder = textOption(key, "DataSourceFTPFolder");
  folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
  if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) {
    folder += QLatin1Char('/');
  }
  const QString display = QStringLiteral("ftp://") + server + QLatin1Char('/') + folder;
  mdr::net::FtpControl &ftp = ftpControl();
  log(QStringLiteral("Connecting to FTP server ") + q(server));
  try {
    mdr::net::SetFtpServer(ftp, server);
    ftp.setUserName(user);
    ftp.setPassword(password);
    ftp.connectToServer();
    if (!folder.isEmpty()) {
      ftp.changeCurrentFolder(folder);
    }
    FtpFolder source(key, ftp, display);
    WalkSourceFolder(key, source);
    log(QStringLiteral("Disconnecting from FTP server"));
    ftp.disconnectFromServer();
    return true;
  } catch (const processstop::Stopped &) {
    // Stopped between two items: the connection goes with the run.
    abortFTP(ftp);
    throw;
  } catch (const mdr::net::FtpError &e) {
    critical(QStringLiteral("Critical FTP Error: ") + e.description(), e.number());
  } catch (const rt::RuntimeError &e) {
    critical(QStringLiteral("Critical FTP Error: ") + e.description(), e.number());
  }
  abortFTP(ftp);
  return false;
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
  auto failed = [](int code) {
    critical(QStringLiteral("Critical POP3 Error: ") + mod35Comm::POP3ErrorText(code), code);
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
  if (count > 0) {
    log(QStringLiteral("Downloading %1 bytes").arg(pop.getMailboxSize()));
    if (const int r = pop.download(1); r != 0) {
      pop.disconnect();
      return failed(r);
    }
    // A message whose sources cannot be taken stops none of the others.
    MailAttempts attempts(key);
    QSet<QString> seen;
    try {
      for (int n = 1; n <= count; ++n) {
        seen.insert(MailAttempts::idOf(pop.message(n)));
        trigger = checkMessage(key, o, pop, n, count, attempts, messageFailed) || trigger;
      }
    } catch (...) {
      pop.disconnect();
      throw;
    }
    attempts.keepOnly(seen);
  }
  log(QStringLiteral("Disconnecting from POP3 server"));
  pop.disconnect();
  return trigger;
}

bool UnzipDataSources(int key) {
  ModuleState &s = st();
  QHash<QString, int> depths;
  for (;;) {
    restartClock();
    qsizetype at = -1;
    for (qsizetype i = 0; i < s.mDataSourceList.size() && at < 0; ++i) {
      if (s.mDataSourceList[i].importKey == key && isZipEntry(s.mDataSourceList[i])) {
        at = i;
      } else {
        yieldNow();
      }
    }
    if (at < 0) {
      return true;
    }
    DataSourceEntry archive = s.mDataSourceList[at];
    log(QStringLiteral("Preparing to unzip file ") + q(archive.path));
    const int depth = depths.value(archive.path, 0);
    if (depth > kMaxArchiveDepth) {
      moveToErrorFolder(archive, QStringLiteral("The archive ") + q(archive.path) +
                                     QStringLiteral(" lies deeper in other archives than %1 "
                                                    "levels and is not unzipped")
                                         .arg(kMaxArchiveDepth));
      continue;
    }
    // An archive that cannot be unzipped time after time is given up, so
    // that it does not hold up every other source.
    if (archive.attempts >= kMaximumAttempts) {
      moveToErrorFolder(
          archive, QStringLiteral("The archive ") + q(archive.path) +
                       QStringLiteral(" could not be unzipped %1 times").arg(archive.attempts));
      continue;
    }
    ++archive.attempts;
    s.mDataSourceList[at] = archive;
    store();
    if (!QFileInfo::exists(archive.path)) {
      s.mDataSourceList.removeAt(at);
      store();
      continue;
    }
    const Unzipped u = unzipArchive(archive, depth, depths);
    if (u.status == Unzipped::Failed) {
      return false;
    }
    if (u.status == Unzipped::Invalid) {
      // It may be the only copy of the data (a wrong password, a broken
      // download): it is kept, not deleted.
      moveToErrorFolder(archive,
                        q(archive.path) + (u.why.isEmpty()
                                               ? QStringLiteral(" is not a valid zip file")
                                               : QStringLiteral(" cannot be unzipped: ") + u.why));
      continue;
    }
    s.mDataSourceList.remove(at);
    s.mDataSourceList.insert(at, u.replacement.size(), DataSourceEntry());
    for (qsizetype i = 0; i < u.replacement.size(); ++i) {
      s.mDataSourceList[at + i] = u.replacement[i];
    }
    store();
    log(QStringLiteral("Deleting file ") + q(archive.path));
    QFile f(archive.path);
    f.setPermissions(f.permissions() | QFileDevice::WriteOwner);
    if (!f.remove()) {
      fileError(QStringLiteral("cannot delete"), archive.path);
    }
    yieldNow();
  }
}

} // namespace detail

} // namespace mod35ScheduledImports
