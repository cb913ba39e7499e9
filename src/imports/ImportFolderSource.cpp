// The local folder of a scheduled import, and the walk of the trigger modes
// and file tests that a local folder and an FTP folder share.
//
// A file leaves its folder in steps, each written to the shop (see
// ImportSourceClaims.h) before it happens: claimed, copied into the work
// folder, kept whole in the shop, and only then removed from the folder,
// while it is still the version claimed. A copy cut off anywhere in between
// leaves the file either untouched in its folder (collected again) or whole
// in the shop (imported from there, and its source removed by whichever copy
// finds it next).
#include "app/ProcessStop.h"
#include "environment/Paths.h"
#include "environment/mod35General.h"
#include "imports/ImportRunContext.h"
#include "imports/ImportSourceClaims.h"
#include "platform/files/DurableFiles.h"
#include "platform/files/OpenFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>
#include <QThread>
#include <optional>

using importsources::DataSourceEntry;
using importsources::SourceKind;

namespace mod35ScheduledImports {

namespace detail {

bool sameAsFound(const DataSourceEntry &e) {
  const QFileInfo info(e.origin);
  return info.exists() && info.size() == e.originSize &&
         info.lastModified().toMSecsSinceEpoch() == e.originModified;
}

QString folderClaimOf(const QString &name, qint64 size, qint64 modified) {
  return importclaims::SourceKey(QStringLiteral("folder"),
                                 {name, QString::number(size), QString::number(modified)});
}

QString folderClaimOf(const DataSourceEntry &e) {
  return folderClaimOf(QFileInfo(e.origin).fileName(), e.originSize, e.originModified);
}

// Copies the entry's source into the work folder under a passing name, and
// gives it its own name only once it is complete.
void copyIn(const DataSourceEntry &e) {
  const QString part = e.path + QStringLiteral(".part");
  QFile::remove(part);
  if (!QFile::copy(e.origin, part)) {
    fileError(QStringLiteral("cannot copy"), e.origin);
  }
  // On disk before it takes its name: the source may be removed next.
  if (!durable::renameInto(part, e.path)) {
    QFile::remove(part);
    fileError(QStringLiteral("cannot create"), e.path);
  }
}

// The entry's move is complete: its source is removed.
void movedIn(DataSourceEntry &e) {
  e.origin.clear();
  e.originSize = -1;
  e.originModified = 0;
  e.removingOrigin = false;
}

} // namespace detail

namespace {
using namespace detail;

// Moves a collected file into the work folder and queues it, in the steps
// the claim of the file records: claimed, copied, kept whole in the shop,
// source removed. False, with the source left and nothing queued, when the
// source changed while it was copied or another copy has it (said in the
// log). `claimed` runs once the file is this copy's, with its claim's key
// (its archive copy); its archive copies are settled once it is kept.
bool moveIntoWorkFolder(int key, const QString &source, const QString &workPath,
                        const std::function<void(const QString &)> &claimed) {
  ModuleState &s = st();
  const QFileInfo info(source);
  DataSourceEntry e;
  e.importKey = key;
  e.kind = SourceKind::File;
  e.path = workPath;
  e.origin = source;
  e.originSize = info.size();
  e.originModified = info.lastModified().toMSecsSinceEpoch();
  const QString claim = folderClaimOf(e);
  switch (claimToCollect(
      key, claim, info.path(), info.fileName(),
      QStringLiteral("The file ") + q(info.fileName()) +
          QStringLiteral(" was kept in the shop database by a copy of the program that was "
                         "cut off before it removed the file; it is removed now"),
      [&] {
        if (!QFile::remove(source) && QFileInfo::exists(source)) {
          fileError(QStringLiteral("cannot delete"), source);
        }
      },
      [&](const QString &digest) {
        return !QFileInfo::exists(source) || digestOf(source) == digest;
      })) {
  case ClaimToCollect::Refused:
    return false;
  case ClaimToCollect::AlreadyKept:
    return true;
  case ClaimToCollect::Taken:
    break;
  }
  try {
    claimed(claim);
  } catch (...) {
    importclaims::Release(key, claim);
    throw;
  }
  const auto drop = [&] {
    s.mDataSourceList.removeLast();
    store();
    QFile::remove(workPath);
    importclaims::ReleaseQuietly(key, claim);
  };
  s.mDataSourceList << e;
  store();
  observe("moving", source);
  try {
    copyIn(e);
  } catch (const rt::RuntimeError &) {
    // The source is untouched and is collected again by a later run.
    drop();
    throw;
  }
  observe("moved", source);
  if (!sameAsFound(s.mDataSourceList.last())) {
    drop();
    log(QStringLiteral("The file ") + q(info.fileName()) +
        QStringLiteral(" changed while it was moved and stays in ") +
        q(info.path() + QLatin1Char('/')) + QStringLiteral(" for a later run"));
    return false;
  }
  try {
    const QString digest = digestOf(workPath);
    QList<DataSourceEntry> one{s.mDataSourceList.last()};
    keepInShop(one,
               [&] { importclaims::Advance(key, claim, copyId(), importclaims::Kept, digest); });
    s.mDataSourceList.last() = one.first();
    archiveCopiesSettled(key, claim);
  } catch (...) {
    // Not whole in the shop, so not the shop's to import: the file stays
    // at its source for a later run, and this run fails with the shop's
    // error.
    drop();
    throw;
  }
  store();
  observe("kept", source);
  // Removed only as the version kept: one written since is another file,
  // collected by a later run.
  if (sameAsFound(s.mDataSourceList.last()) && !QFile::remove(source) &&
      QFileInfo::exists(source)) {
    // Kept and claimed: the next run removes it, and no copy collects it
    // again.
    log(QStringLiteral("Warning: The file ") + q(source) +
            QStringLiteral(" could not be deleted; the next run deletes it"),
        1);
    return true;
  }
  observe("removed", source);
  importclaims::Release(key, claim);
  movedIn(s.mDataSourceList.last());
  store();
  return true;
}

// --- Local folder ---------------------------------------------------------------

// The "drive" of a folder: the mount point of an absolute path, the share of
// a network path, the letter of a Windows drive path, none for a relative one.
QString driveOf(const QString &option, const QString &folder) {
  if (option.trimmed().isEmpty()) {
    return QString();
  }
  if (mdrpath::isDriveLetterPath(folder)) {
    return folder.left(2);
  }
  if (mdrpath::isNetworkPath(folder)) {
    const QStringList parts = folder.mid(2).split(QLatin1Char('/'));
    return QStringLiteral("//") + parts.value(0) + QLatin1Char('/') + parts.value(1);
  }
  if (!folder.startsWith(QLatin1Char('/'))) {
    return QString();
  }
  QString existing = QDir::cleanPath(folder);
  while (!QFileInfo::exists(existing) && existing != QLatin1String("/")) {
    existing = QFileInfo(existing).path();
  }
  return QStorageInfo(existing).rootPath();
}

// Only a mounted file system is a drive here: drive letters and unmounted
// shares name none.
bool driveExists(const QString &drive) {
  return drive.startsWith(QLatin1Char('/')) && !drive.startsWith(QLatin1String("//"));
}

bool driveReady(const QString &drive) {
  const QStorageInfo info(drive);
  return info.isValid() && info.isReady();
}

QStringList listFiles(const QString &folder) {
  QDir dir(folder);
  if (!dir.exists()) {
    fileError(QStringLiteral("cannot list"), folder);
  }
  return dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
}

class Walker {
public:
  Walker(int key, SourceFolder &folder) : key_(key), folder_(folder), s_(st()) {}

  void run() {
    const Mode mode = modeOf();
    announce(mode);
    do {
      lastTest_ = false;
      log(QStringLiteral("Reading file list from ") + q(folder_.display()));
      const QList<SourceFolder::Item> items = folder_.list();
      listedAt_ = walkClock().now();
      for (qsizetype i = 0; i < items.size(); ++i) {
        // Between two files: what is collected is listed, the rest stays
        // in its folder for the next start.
        processstop::throwIfRequested();
        examine(mode, items, i);
        yieldNow();
      }
      if (mode == Named) {
        finishClaimed(items);
      }
      yieldNow();
    } while (lastTest_);
    if (folder_.remote()) {
      return;
    }
    if (mode == NoTrigger && !importFound_) {
      log(QStringLiteral("No import files found in ") + q(folder_.display()));
    } else if (mode != NoTrigger && !triggerFound_) {
      log(QStringLiteral("No trigger files found in ") + q(folder_.display()));
    }
  }

private:
  enum Mode { NoTrigger, TriggerExtensionOnly, Named };

  Mode modeOf() const {
    if (!s_.mTriggerFileName.isEmpty()) {
      return Named;
    }
    return s_.mTriggerFileExtension.isEmpty() ? NoTrigger : TriggerExtensionOnly;
  }

  QString importSuffix() const {
    if (s_.mImportFileCompression == 1) {
      return QStringLiteral(".zip");
    }
    return s_.mImportFileExtension.isEmpty() ? QString()
                                             : QLatin1Char('.') + s_.mImportFileExtension;
  }

  void announce(Mode mode) {
    QString what;
    switch (mode) {
    case NoTrigger:
      what = QStringLiteral("import file ") + q(s_.mImportFileName + importSuffix());
      break;
    case TriggerExtensionOnly:
      what = QStringLiteral("trigger file ") +
             q(s_.mImportFileName + QLatin1Char('.') + s_.mTriggerFileExtension);
      break;
    case Named:
      what = QStringLiteral("trigger file ") +
             q(s_.mTriggerFileExtension.isEmpty()
                   ? s_.mTriggerFileName
                   : s_.mTriggerFileName + QLatin1Char('.') + s_.mTriggerFileExtension);
      break;
    }
    log(QStringLiteral("Looking for ") + what + QStringLiteral(" in ") + q(folder_.display()));
  }

  bool importTest(const QString &basePattern, const QString &base, const QString &ext) const {
    if (s_.mImportFileCompression == 1) {
      return ext.compare(QLatin1String("zip"), Qt::CaseInsensitive) == 0 &&
             (basePattern.isNull() || MatchesFilePattern(base, basePattern));
    }
    if (s_.mImportFileExtension.isEmpty()) {
      return ext.isEmpty() && MatchesFilePattern(base, basePattern);
    }
    return MatchesFilePattern(ext, s_.mImportFileExtension) &&
           MatchesFilePattern(base, basePattern);
  }

  bool triggerTest(Mode mode, const QString &base, const QString &ext) const {
    switch (mode) {
    case NoTrigger:
      return true;
    case TriggerExtensionOnly:
      return MatchesFilePattern(ext, s_.mTriggerFileExtension) &&
             MatchesFilePattern(base, s_.mImportFileName);
    case Named:
      if (s_.mTriggerFileExtension.isEmpty()) {
        return ext.isEmpty() && MatchesFilePattern(base, s_.mTriggerFileName);
      }
      return MatchesFilePattern(ext, s_.mTriggerFileExtension) &&
             MatchesFilePattern(base, s_.mTriggerFileName);
    }
    return false;
  }

  void examiningLine(qsizetype n, qsizetype m) {
    log((folder_.remote() ? QStringLiteral("Examining item %1 of %2 in ")
                          : QStringLiteral("Examining file %1 of %2 in "))
            .arg(n)
            .arg(m) +
        q(folder_.display()));
  }

  // A listed name that is not a plain file name would make a path outside
  // the work or archive folder: it is passed over.
  bool usable(const SourceFolder::Item &item) {
    if (!item.plainFile) {
      return false;
    }
    if (!isPlainFileName(item.name)) {
      lastTest_ = false;
      log(QStringLiteral("Data Error: The listed name ") + q(item.name) +
              QStringLiteral(" is not a plain file name and is passed over"),
          1);
      return false;
    }
    return true;
  }

  // A file that another program is still writing (a slow copy, an upload)
  // is left where it is until it has stopped changing: it was the same at
  // the listing and a settle time later, and nobody has it open for writing.
  // A trigger file named apart from the import files is the writer's own
  // way to say that they are complete.
  bool stillBeingWritten(const SourceFolder::Item &item) {
    const qint64 settle = SettleTime();
    const WalkClock &clock = walkClock();
    for (;;) {
      yieldNow();
      // One reading of the clock for the test and the pause: read twice,
      // time that passed in between could make the pause negative, which
      // as an unsigned count of milliseconds is an endless sleep.
      const qint64 left = settle - (clock.now() - listedAt_);
      if (left <= 0) {
        break;
      }
      // The file stays where it is for the next start.
      processstop::throwIfRequested();
      clock.pause(qMin<qint64>(20, left));
    }
    const std::optional<SourceFolder::Item> now = folder_.current(item.name);
    if (now && now->size == item.size && now->changed == item.changed &&
        !folder_.openForWriting(item.name)) {
      return false;
    }
    lastTest_ = false;
    log(QStringLiteral("The file ") + q(item.name) +
        QStringLiteral(" is still being written and stays in ") + q(folder_.display()) +
        QStringLiteral(" for a later run"));
    return true;
  }

  void examine(Mode mode, const QList<SourceFolder::Item> &items, qsizetype i) {
    examiningLine(i + 1, items.size());
    if (!usable(items[i])) {
      return;
    }
    const QString name = items[i].name;
    QString base, ext;
    splitName(name, base, ext);
    if (folder_.remote()) {
      lastTest_ = false;
    }
    if (!triggerTest(mode, base, ext)) {
      return;
    }
    triggerFound_ = true;
    if (mode != NoTrigger) {
      log(QStringLiteral("Found trigger file ") + q(name));
    }
    if (mode == Named) {
      // Deleted only once the files it announces are collected (kept in the
      // shop): a run cut off before finds the trigger again and finishes
      // them. One written anew meanwhile announces new files and stays.
      const std::optional<SourceFolder::Stamp> trigger = folder_.stampNow(name);
      if (!correspondingSearch(base, items)) {
        log(QStringLiteral("The trigger file ") + q(name) + QStringLiteral(" stays in ") +
            q(folder_.display()) +
            QStringLiteral(" for a later run, which collects the files left"));
        return;
      }
      const std::optional<SourceFolder::Stamp> now = folder_.stampNow(name);
      if (!now) {
        return;
      }
      if (now != trigger) {
        log(QStringLiteral("The trigger file ") + q(name) +
            QStringLiteral(" was written again while its files were collected and stays in ") +
            q(folder_.display()) + QStringLiteral(" for a later run"));
        return;
      }
      log(QStringLiteral("Deleting trigger file ") + q(name));
      folder_.deleteTrigger(name);
      return;
    }
    QString workName = name;
    if (mode == NoTrigger) {
      // In this mode compression does not look at the base name.
      lastTest_ =
          importTest(s_.mImportFileCompression == 1 ? QString() : s_.mImportFileName, base, ext);
      if (!lastTest_) {
        return;
      }
      importFound_ = true;
      log(QStringLiteral("Found import file ") + q(name));
      if (stillBeingWritten(items[i])) {
        return;
      }
    } else {
      if (stillBeingWritten(items[i])) {
        return;
      }
      lastTest_ = true;
      importFound_ = true;
      workName = base + importSuffix();
      log(QStringLiteral("Renaming trigger file from ") + q(name) +
          QStringLiteral(" to import file ") + q(workName));
    }
    const QString workPath = newWorkPath(workName);
    if (!folder_.collect(name, workPath,
                         QStringLiteral("Moving file ") + q(name) + QStringLiteral(" to ") +
                             q(workPath))) {
      lastTest_ = false;
    }
  }

  // An import file whose collection was cut off after its trigger had
  // gone (as an earlier version deleted the trigger first) stands as its
  // own trigger: its claim says that a trigger announced it.
  void finishClaimed(const QList<SourceFolder::Item> &items) {
    for (const SourceFolder::Item &item : items) {
      QString base, ext;
      splitName(item.name, base, ext);
      if (collected_.contains(item.name) || !item.plainFile || !isPlainFileName(item.name) ||
          !folder_.claimedBefore(item) || !importTest(s_.mImportFileName, base, ext)) {
        continue;
      }
      processstop::throwIfRequested();
      log(QStringLiteral("Found import file ") + q(item.name) +
          QStringLiteral(", whose collection was cut off before"));
      collectFound(item.name);
      yieldNow();
    }
  }

  // Collects an import file that a trigger announces.
  bool collectFound(const QString &name) {
    collected_ << name;
    return folder_.collect(
        name, newWorkPath(name),
        (folder_.remote() ? QStringLiteral("Copying file ") : QStringLiteral("Moving file ")) +
            q(name) + QStringLiteral(" to ") + q(s_.mWorkFolder));
  }

  // False when a file found was left where it is (it changed while it was
  // taken, or another copy has it).
  bool correspondingSearch(const QString &triggerBase, const QList<SourceFolder::Item> &pass) {
    importFound_ = false;
    bool allTaken = true;
    const QString pattern = s_.mTriggerSameAsImportFile ? triggerBase : s_.mImportFileName;
    log(QStringLiteral("Looking for import file ") + q(pattern + importSuffix()) +
        QStringLiteral(" in ") + q(folder_.display()));
    const QList<SourceFolder::Item> items = folder_.remote() ? pass : folder_.list();
    for (qsizetype i = 0; i < items.size(); ++i) {
      examiningLine(i + 1, items.size());
      if (usable(items[i])) {
        const QString name = items[i].name;
        QString base, ext;
        splitName(name, base, ext);
        lastTest_ = importTest(pattern, base, ext);
        if (lastTest_) {
          importFound_ = true;
          log(QStringLiteral("Found import file ") + q(name));
          lastTest_ = collectFound(name);
          allTaken = allTaken && lastTest_;
        }
      }
      yieldNow();
    }
    if (!importFound_ && !folder_.remote()) {
      critical(QStringLiteral("Critical Error:") +
               QStringLiteral("No import files found that correspond with the found trigger file"));
    }
    return allTaken;
  }

  int key_;
  SourceFolder &folder_;
  ModuleState &s_;
  qint64 listedAt_ = 0;
  // The files this walk has tried to collect.
  QSet<QString> collected_;
  bool triggerFound_ = false;
  bool importFound_ = false;
  bool lastTest_ = false;
};

class LocalFolder : public SourceFolder {
public:
  LocalFolder(int key, const QString &folder) : key_(key), folder_(folder) {}
  QString display() const override { return folder_; }
  QList<Item> list() override {
    writing_.reset();
    QList<Item> items;
    QSet<QString> listed;
    for (const QString &name : listFiles(folder_)) {
      items << look(name).value_or(Item{name, true, -1, QString()});
      listed << folderClaimOf(QFileInfo(folder_ + name).fileName(), items.last().size,
                              items.last().changed.toLongLong());
    }
    claimed_ = releaseGoneClaims(key_, QFileInfo(folder_ + QStringLiteral("x")).path(), listed);
    return items;
  }
  bool claimedBefore(const Item &item) const override {
    return claimed_.contains(folderClaimOf(item.name, item.size, item.changed.toLongLong()));
  }
  std::optional<Item> current(const QString &name) override { return look(name); }
  std::optional<Stamp> stampNow(const QString &name) override {
    const std::optional<Item> now = look(name);
    if (!now) {
      return std::nullopt;
    }
    return Stamp{now->size, now->changed};
  }
  bool openForWriting(const QString &name) override {
    if (!writing_) {
      writing_ = openfiles::OpenForWritingIn(folder_);
    }
    return writing_->contains(QFileInfo(folder_ + name).canonicalFilePath());
  }
  void deleteTrigger(const QString &name) override {
    if (!QFile::remove(folder_ + name)) {
      fileError(QStringLiteral("cannot delete"), folder_ + name);
    }
  }
  bool collect(const QString &name, const QString &workPath, const QString &line) override {
    // The archive copy of a file that is not collected now goes (unless
    // it was kept after all): it is of a file not yet complete, or the
    // file is collected again later.
    QString claimOfIt;
    const auto dropArchived = [&] {
      if (!claimOfIt.isEmpty()) {
        dropArchiveCopies(key_, claimOfIt);
      }
    };
    bool moved = false;
    try {
      moved = moveIntoWorkFolder(key_, folder_ + name, workPath, [&](const QString &claim) {
        if (!st().mArchiveFolder.isEmpty()) {
          const QString target = newArchivePath(name);
          log(QStringLiteral("Archiving file ") + q(name) + QStringLiteral(" to ") + q(target));
          claimOfIt = claim;
          archiveCopyStarts(key_, claim, target);
          if (!QFile::copy(folder_ + name, target)) {
            archiveCopiesSettled(key_, claim);
            fileError(QStringLiteral("cannot copy to"), target);
          }
        }
        log(line);
      });
    } catch (...) {
      dropArchived();
      throw;
    }
    if (!moved) {
      dropArchived();
    }
    return moved;
  }
  bool remote() const override { return false; }

private:
  std::optional<Item> look(const QString &name) const {
    const QFileInfo info(folder_ + name);
    if (!info.exists()) {
      return std::nullopt;
    }
    return Item{name, true, info.size(), QString::number(info.lastModified().toMSecsSinceEpoch())};
  }

  int key_;
  QString folder_;
  std::optional<QSet<QString>> writing_;
  QSet<QString> claimed_;
};

} // namespace

namespace detail {
WalkClock &walkClock() {
  static WalkClock clock = [] {
    WalkClock c;
    c.now = [] {
      static QElapsedTimer since;
      if (!since.isValid()) {
        since.start();
      }
      return since.elapsed();
    };
    c.pause = [](qint64 ms) {
      if (ms > 0) {
        QThread::msleep(quint64(ms));
      }
    };
    return c;
  }();
  return clock;
}

void SetWalkClockForTests(WalkClock clock) {
  static const WalkClock real = walkClock();
  walkClock().now = clock.now ? std::move(clock.now) : real.now;
  walkClock().pause = clock.pause ? std::move(clock.pause) : real.pause;
}

void WalkSourceFolder(int key, SourceFolder &folder) {
  Walker(key, folder).run();
}

qint64 SettleTime() {
  bool ok = false;
  const qint64 ms = qEnvironmentVariable("MDR_IMPORT_SETTLE_MS").toLongLong(&ok);
  return ok && ms >= 0 ? ms : 3000;
}
// False: a folder check failed (its critical line is written).
bool CollectFolderDataSources(int key) {
  const QString option = textOption(key, "DataSourceDiskFolder");
  const QString folder = mdrpath::withEndSlash(mdrpath::toInternal(option.trimmed()));
  log(QStringLiteral("Verifying local network folder ") + q(folder));
  const QString drive = driveOf(option, folder);
  if (!driveExists(drive)) {
    critical(QStringLiteral("Critical Error:") + QStringLiteral("Invalid configured drive ") +
             q(drive));
    return false;
  }
  if (!driveReady(drive)) {
    critical(QStringLiteral("Critical Error:") + QStringLiteral("No media in drive ") + q(drive));
    return false;
  }
  mod35General::CreateFolderPath(folder);
  if (!QFileInfo(folder).isDir()) {
    critical(QStringLiteral("Critical Error:") + QStringLiteral("Destination folder ") + q(folder) +
             QStringLiteral(" is not valid"));
    return false;
  }
  LocalFolder source(key, folder);
  WalkSourceFolder(key, source);
  return true;
}

} // namespace detail

} // namespace mod35ScheduledImports
