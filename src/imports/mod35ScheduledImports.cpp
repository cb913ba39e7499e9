#include "imports/mod35ScheduledImports.h"
#include "imports/mod35Import.h"

#include "app/AppGlobals.h"
#include "app/ProcessHost.h"
#include "app/ProcessQueue.h"
#include "app/ProcessStop.h"
#include "app/QueueRunner.h"
#include "app/ShopHealth.h"
#include "app/mod35Scheduler.h"
#include "core/Variant.h"
#include "core/clsMath.h"
#include "database/ShopGlobals.h"
#include "database/mod35Session.h"
#include "environment/Paths.h"
#include "environment/clsEncryptionLegacy.h"
#include "environment/clsMDRFileFolders.h"
#include "environment/mod35General.h"
#include "imports/ImportConversion.h"
#include "imports/ImportFieldMatching.h"
#include "imports/ImportIntermediateFile.h"
#include "imports/ImportProgress.h"
#include "imports/ImportRunContext.h"
#include "imports/ImportWorkFiles.h"
#include "platform/files/DurableFiles.h"
#include "platform/files/OpenFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStorageInfo>
#include <QThread>
#include <optional>

using importsources::DataSourceEntry;
using importsources::SourceKind;

namespace mod35ScheduledImports {

namespace detail {

ModuleState &st() {
  static ModuleState s;
  return s;
}

QString q(const QString &text) {
  return QLatin1Char('"') + text + QLatin1Char('"');
}

void log(const QString &text, int level) {
  mod35Scheduler::WriteProcessLog(text, level, -1, mod35Scheduler::LogInformation, 0, QString());
}

void critical(const QString &text, int number, const QString &details) {
  mod35Scheduler::WriteProcessLog(text, 0, -1, mod35Scheduler::LogCriticalError, number, details);
}

void yieldNow() {
  processHost().processEventsWhileBusy();
}

void showCaption(const QString &caption) {
  gProgressCaption = caption;
  processHost().setStatusText(caption);
  yieldNow();
}

void restartClock() {
  gProgressStarted = false;
}

void observe(const char *step, const QString &path) {
  if (st().observer) {
    st().observer(QString::fromLatin1(step), path);
  }
}

// --- Options ------------------------------------------------------------------

rt::Variant option(int key, const char *name, const rt::Variant &def) {
  return mod35Scheduler::GetImportOption(key, QString::fromLatin1(name), def);
}
QString textOption(int key, const char *name, const QString &def) {
  return rt::TextOf(option(key, name, rt::Variant(def)));
}
int numberOption(int key, const char *name, int def) {
  return rt::CLng(rt::Variant(gMath().ToNumber(option(key, name, rt::Variant(def)))));
}
// "1"/"0" as the setup stores them, or the words True and False; any other
// text raises a type mismatch, which fails the run.
bool booleanOption(int key, const char *name, bool def) {
  return rt::CBool(option(key, name, rt::Variant(def)));
}

// --- Files --------------------------------------------------------------------

QString passwordOption(int key, const char *name) {
  return gEncryptionLegacy().DecryptPassword(textOption(key, name));
}

[[noreturn]] void fileError(const QString &what, const QString &path) {
  throw rt::RuntimeError(75, QStringLiteral("Path/File access error: ") + what +
                                 QStringLiteral(" ") + q(path));
}

QString stamp14(double serverTime) {
  return rt::ToQDateTime(serverTime).toString(QStringLiteral("yyyyMMddHHmmss"));
}

QString listFile() {
  return st().mWorkFolder + QStringLiteral("ImportDataSources.json");
}

namespace {

using importworkfiles::KeptFile;

bool holdsFile(const DataSourceEntry &e) {
  return e.kind != SourceKind::Sql && !e.path.isEmpty();
}

QString workFileOf(const DataSourceEntry &e) {
  return QFileInfo(e.path).fileName();
}

importworkfiles::Holder thisCopy() {
  return importworkfiles::ThisCopy(st().mWorkFolder);
}

// Whether the list has been matched with the shop that is open now.
bool keepingFiles() {
  const ModuleState &s = st();
  return s.keptOn != nullptr && gShopConnection.IsOpen() &&
         s.keptOn == gShopConnection.impl().get();
}

KeptFile keptState(const DataSourceEntry &e, KeptFile k) {
  k.sessionID = gSessionID;
  k.importKey = e.importKey;
  k.kind = int(e.kind);
  k.attempts = e.attempts;
  k.progress = e.progress;
  k.origin = e.origin;
  k.originSize = e.origin.isEmpty() ? -1 : e.originSize;
  k.originModified = e.origin.isEmpty() ? 0 : e.originModified;
  return k;
}

// True when an entry is newly kept (the list is to be stored again).
bool keepFiles() {
  ModuleState &s = st();
  if (!keepingFiles()) {
    return false;
  }
  bool newlyKept = false;
  QSet<QString> listed;
  for (DataSourceEntry &e : s.mDataSourceList) {
    if (!holdsFile(e)) {
      continue;
    }
    const QString name = workFileOf(e);
    listed << name;
    const auto it = s.kept.find(name);
    if (it == s.kept.end()) {
      // Not whole in the work folder yet: kept once it is.
      if (e.kept || s.keepFailed.contains(name) || !QFileInfo::exists(e.path)) {
        continue;
      }
      KeptFile k;
      k.holder = thisCopy();
      k.workFile = name;
      k = keptState(e, k);
      try {
        k.key = importworkfiles::Keep(k, e.path, yieldNow);
        k.size = QFileInfo(e.path).size();
        k.complete = true;
        s.kept.insert(name, k);
        e.kept = true;
        newlyKept = true;
      } catch (const std::exception &err) {
        s.keepFailed << name;
        log(QStringLiteral("Warning: The collected file ") + q(name.mid(18)) +
                QStringLiteral(" could not be kept in the shop database for the other copies of "
                               "the program; only this copy can import it: ") +
                QString::fromUtf8(err.what()),
            1);
      }
      continue;
    }
    const KeptFile now = keptState(e, *it);
    if (!now.sameState(*it)) {
      try {
        importworkfiles::Update(now);
        *it = now;
      } catch (const std::exception &) {
        // Written at the next save.
      }
    }
    if (!e.kept) {
      e.kept = true;
      newlyKept = true;
    }
  }
  for (auto it = s.kept.begin(); it != s.kept.end();) {
    if (listed.contains(it.key())) {
      ++it;
      continue;
    }
    try {
      importworkfiles::Forget(it->key);
      it = s.kept.erase(it);
    } catch (const std::exception &) {
      ++it; // removed at the next save
    }
  }
  return newlyKept;
}

} // namespace

void store() {
  importsources::Save(listFile(), st().mDataSourceList);
  if (keepFiles()) {
    importsources::Save(listFile(), st().mDataSourceList);
  }
}

} // namespace detail

namespace {
using namespace detail;

bool sameAsFound(const DataSourceEntry &e) {
  const QFileInfo info(e.origin);
  return info.exists() && info.size() == e.originSize &&
         info.lastModified().toMSecsSinceEpoch() == e.originModified;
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

} // namespace

namespace detail {

QString newWorkPath(const QString &name) {
  // The stamp in front and a passing ".part" behind must fit in the file
  // system's limit on a name too: a name that never fits would fail the
  // source at every run.
  QString fitted = name;
  if (!name.contains(QLatin1Char('/'))) {
    fitted = mdrpath::fitName(st().mWorkFolder, name, 18 + 5);
    if (fitted != name) {
      log(QStringLiteral("The name ") + q(name) +
              QStringLiteral(" is too long for the work folder; its copy there is named ") +
              q(fitted),
          1);
    }
  }
  for (;;) {
    const QString path = st().mWorkFolder + UniqueFileStamp() + fitted;
    bool listed = false;
    for (const DataSourceEntry &e : std::as_const(st().mDataSourceList)) {
      listed = listed || e.path == path || e.intermediate == path;
    }
    if (!listed && !QFileInfo::exists(path) && !QFileInfo::exists(path + QStringLiteral(".part"))) {
      return path;
    }
  }
}

void splitName(const QString &name, QString &base, QString &ext) {
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  base = dot < 0 ? name : name.left(dot);
  ext = dot < 0 ? QString() : name.mid(dot + 1);
}

bool isPlainFileName(const QString &name) {
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
      name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
      name.contains(QLatin1Char(':'))) {
    return false;
  }
  for (const QChar c : name) {
    if (c.unicode() < 32 || c.unicode() == 127) {
      return false;
    }
  }
  return true;
}

QString newArchivePath(const QString &name) {
  const QString folder = st().mArchiveFolder;
  return folder +
         mdrpath::nonClashingName(folder, stamp14(mdrapp::serverNow()) + QLatin1Char('_') + name);
}

} // namespace detail

namespace {

QString sourceNameOf(const DataSourceEntry &e) {
  return QFileInfo(e.path).fileName().mid(18);
}

// How lines about the entry name its source.
QString sourceTitle(const DataSourceEntry &e) {
  return e.kind == SourceKind::Sql ? QStringLiteral("the SQL server table") : q(sourceNameOf(e));
}

// Moves a collected file into the work folder and queues it. The entry is
// stored before the copy starts and the source removed only after the copy
// is complete and kept in the shop; a program stopped in between finishes
// the move when it reads the list again (see finishInterruptedWork). False,
// with the source left and nothing queued, when the source changed while it
// was copied.
bool moveIntoWorkFolder(int key, const QString &source, const QString &workPath) {
  ModuleState &s = st();
  const QFileInfo info(source);
  DataSourceEntry e;
  e.importKey = key;
  e.kind = SourceKind::File;
  e.path = workPath;
  e.origin = source;
  e.originSize = info.size();
  e.originModified = info.lastModified().toMSecsSinceEpoch();
  s.mDataSourceList << e;
  store();
  observe("moving", source);
  try {
    copyIn(e);
  } catch (const rt::RuntimeError &) {
    // The source is untouched and is collected again by a later run.
    s.mDataSourceList.removeLast();
    store();
    throw;
  }
  observe("moved", source);
  if (!sameAsFound(s.mDataSourceList.last())) {
    s.mDataSourceList.removeLast();
    store();
    QFile::remove(workPath);
    return false;
  }
  // Kept in the shop for the other copies before the source goes.
  store();
  if (!s.mDataSourceList.last().kept) {
    // Only this copy holds it: stopped from here on, it is to know that the
    // source went by its own hand.
    s.mDataSourceList.last().removingOrigin = true;
    store();
  }
  if (!QFile::remove(source)) {
    // Left at its source it would be collected again: the copy goes.
    s.mDataSourceList.removeLast();
    store();
    QFile::remove(workPath);
    fileError(QStringLiteral("cannot delete"), source);
  }
  movedIn(s.mDataSourceList.last());
  store();
  return true;
}

// Completes what a program that stopped during a run left unfinished. A file
// whose move was cut off is moved in again, or, when its source has gone
// before its copy was kept in the shop, left to whoever took the source.
void finishInterruptedWork() {
  ModuleState &s = st();
  bool changed = false;
  for (qsizetype i = 0; i < s.mDataSourceList.size();) {
    DataSourceEntry &e = s.mDataSourceList[i];
    if (!e.intermediate.isEmpty()) {
      QFile::remove(e.intermediate);
      e.intermediate.clear();
      changed = true;
    }
    if (e.origin.isEmpty()) {
      ++i;
      continue;
    }
    changed = true;
    const bool sourceThere = sameAsFound(e);
    if (!QFileInfo::exists(e.path)) {
      if (!sourceThere) {
        log(QStringLiteral("Warning: The collected file ") + q(e.origin) +
                QStringLiteral(" is neither at its source nor in the work folder any more"),
            1);
        s.mDataSourceList.removeAt(i);
        continue;
      }
      copyIn(e);
    }
    if (!sourceThere && !e.kept && !e.removingOrigin) {
      // A file is kept in the shop before this copy removes its source, so
      // the source went elsewhere: another copy collected it anew (and
      // imports it), or it changed and is collected again. Imported here
      // too, its records would be stored twice.
      log(QStringLiteral("The collected file ") + q(e.origin) +
              (QFileInfo::exists(e.origin)
                   ? QStringLiteral(" has changed at its source since this copy stopped moving "
                                    "it in, and is collected again")
                   : QStringLiteral(" was collected from its source by another copy of the "
                                    "program while this copy was stopped moving it in")) +
              QStringLiteral("; this copy leaves its copy of it"),
          1);
      QFile::remove(e.path);
      s.mDataSourceList.removeAt(i);
      continue;
    }
    if (sourceThere && !QFile::remove(e.origin)) {
      fileError(QStringLiteral("cannot delete"), e.origin);
    }
    movedIn(e);
    ++i;
  }
  if (changed) {
    store();
  }
}

void ensureLoaded() {
  ModuleState &s = st();
  if (s.mWorkFolder.isEmpty()) {
    s.mWorkFolder = mdrpath::withEndSlash(gMDRFileFolders().TempRoot());
  }
  if (!s.loaded) {
    QDir().mkpath(s.mWorkFolder);
    s.mDataSourceList = importsources::Load(listFile());
    s.loaded = true;
    finishInterruptedWork();
  }
}

// --- Files kept for the other copies ----------------------------------------------

// Matches the list with the files the shop keeps under this copy's name, at
// the start of a run: a file that the shop no longer keeps for this copy
// was taken over by another copy (this one was taken for ended) and leaves
// the list; a kept file that the list no longer holds is dropped; the files
// not yet kept are kept. Until this has run on the open shop, store() keeps
// nothing. A shop that cannot be asked leaves the files to this copy alone.
void matchKeptFiles() {
  ModuleState &s = st();
  s.keptOn = nullptr;
  s.kept.clear();
  s.keepFailed.clear();
  if (!gShopConnection.IsOpen()) {
    return;
  }
  const importworkfiles::Holder me = thisCopy();
  QHash<QString, KeptFile> mine;
  try {
    for (const KeptFile &k : importworkfiles::KeptBy(me)) {
      mine.insert(k.workFile, k);
    }
    importworkfiles::SetSession(me, gSessionID);
  } catch (const std::exception &err) {
    log(QStringLiteral("Warning: The collected files kept in the shop database cannot be read: ") +
            QString::fromUtf8(err.what()),
        1);
    return;
  }
  for (qsizetype i = 0; i < s.mDataSourceList.size();) {
    DataSourceEntry &e = s.mDataSourceList[i];
    if (!holdsFile(e)) {
      ++i;
      continue;
    }
    const QString name = workFileOf(e);
    const auto it = mine.find(name);
    // Superseded: another copy collected its source anew (the row goes
    // below, with the rows this copy has done with).
    const bool superseded = it != mine.end() && it->superseded;
    if (it != mine.end() && !superseded) {
      if (it->complete) {
        KeptFile k = *it;
        k.sessionID = gSessionID;
        s.kept.insert(name, k);
        e.kept = true;
      } else {
        // Its keeping was cut off: kept again below.
        try {
          importworkfiles::Forget(it->key);
        } catch (const std::exception &) {
        }
        e.kept = false;
      }
      mine.erase(it);
      ++i;
      continue;
    }
    if (!e.kept && !superseded) {
      ++i;
      continue;
    }
    log(QStringLiteral("The collected file ") + q(name.mid(18)) +
            QStringLiteral(" was taken over by another copy of the program, which imports it; "
                           "this copy leaves it"),
        1);
    if (!e.intermediate.isEmpty()) {
      QFile::remove(e.intermediate);
    }
    QFile::remove(e.path);
    s.mDataSourceList.removeAt(i);
  }
  // Kept for entries that this copy has done with.
  for (const KeptFile &k : std::as_const(mine)) {
    try {
      importworkfiles::Forget(k.key);
    } catch (const std::exception &) {
    }
  }
  s.keptOn = gShopConnection.impl().get();
  // Also keeps the files not kept yet.
  store();
}

// Whether a work path is in use in this copy's work folder or list.
bool workPathTaken(const QString &path) {
  for (const DataSourceEntry &e : std::as_const(st().mDataSourceList)) {
    if (e.path == path || e.intermediate == path) {
      return true;
    }
  }
  return QFileInfo::exists(path) || QFileInfo::exists(path + QStringLiteral(".part"));
}

// The source file that an ended copy was moving in from this import's local
// folder, as this copy finds it: in the folder as this copy reaches it, or
// where the ended copy found it.
QString originHere(int key, int dataSourceType, const QString &origin) {
  if (dataSourceType == mod35ScheduledImports::dsDiskFolder) {
    const QString folder = mdrpath::withEndSlash(
        mdrpath::toInternal(textOption(key, "DataSourceDiskFolder").trimmed()));
    const QString here = folder + QFileInfo(origin).fileName();
    if (QFileInfo::exists(here)) {
      return here;
    }
  }
  return origin;
}

// Takes over the files of the import that copies whose session has ended
// left in the shop: each is fetched into this copy's work folder and
// queued, oldest first, before this run collects its own sources, and its
// row and progress mark are given this copy's name, so that its import
// goes on after the last record the ended copy stored.
void takeOverKeptFiles(int key, int dataSourceType) {
  ModuleState &s = st();
  if (!keepingFiles()) {
    return;
  }
  const importworkfiles::Holder me = thisCopy();
  QList<KeptFile> others;
  try {
    others = importworkfiles::KeptByOthers(key, me);
  } catch (const std::exception &err) {
    log(QStringLiteral("Warning: The collected files kept in the shop database cannot be read: ") +
            QString::fromUtf8(err.what()),
        1);
    return;
  }
  QHash<qint32, bool> alive;
  bool moving = false;
  for (const KeptFile &k : std::as_const(others)) {
    auto live = alive.find(k.sessionID);
    if (live == alive.end()) {
      bool isAlive = true;
      try {
        isAlive = k.sessionID != 0 && mod35Session::IsSessionAlive(k.sessionID);
      } catch (const std::exception &) {
        // Not known: left to its copy.
      }
      live = alive.insert(k.sessionID, isAlive);
    }
    if (live.value()) {
      continue;
    }
    const QString sourceName = k.workFile.mid(18);
    if (k.superseded) {
      continue;
    }
    if (!k.complete) {
      // The ended copy was still keeping it, so its source had not gone
      // yet: it is collected anew, and the row tells the ended copy so.
      try {
        importworkfiles::Supersede(k.key);
      } catch (const std::exception &) {
      }
      continue;
    }
    log(QStringLiteral("Taking over the collected file ") + q(sourceName) +
            QStringLiteral(" from the copy of the program on ") + q(k.holder.workstation) +
            QStringLiteral(", which has ended"),
        1);
    QString path = s.mWorkFolder + k.workFile;
    if (k.workFile.size() <= 18 || !isPlainFileName(k.workFile) || workPathTaken(path)) {
      path = newWorkPath(sourceName.isEmpty() ? QStringLiteral(".csv") : sourceName);
    }
    try {
      importworkfiles::Fetch(k, path, yieldNow);
    } catch (const std::exception &err) {
      critical(QStringLiteral("Critical Error: ") + QString::fromUtf8(err.what()) +
               QStringLiteral(": ") + q(sourceName) + QStringLiteral(" is kept for a later run"));
      continue;
    }
    DataSourceEntry e;
    e.importKey = k.importKey;
    e.kind = k.kind == int(SourceKind::Body) ? SourceKind::Body : SourceKind::File;
    e.path = path;
    e.attempts = k.attempts;
    e.progress = k.progress;
    e.kept = true;
    if (!k.origin.isEmpty()) {
      e.origin = originHere(key, dataSourceType, k.origin);
      e.originSize = k.originSize;
      e.originModified = k.originModified;
    }
    // Queued before the row is taken: a copy stopped in between finds the
    // entry no longer kept for it and leaves the file to the next taker.
    s.mDataSourceList << e;
    importsources::Save(listFile(), s.mDataSourceList);
    bool taken = false;
    try {
      taken = importworkfiles::TakeOver(k, me, gSessionID, workFileOf(e));
    } catch (const std::exception &err) {
      log(QStringLiteral("Warning: The collected file ") + q(sourceName) +
              QStringLiteral(" could not be taken over: ") + QString::fromUtf8(err.what()),
          1);
    }
    if (!taken) {
      s.mDataSourceList.removeLast();
      importsources::Save(listFile(), s.mDataSourceList);
      QFile::remove(path);
      continue;
    }
    KeptFile mineNow = k;
    mineNow.holder = me;
    mineNow.sessionID = gSessionID;
    mineNow.workFile = workFileOf(e);
    s.kept.insert(mineNow.workFile, mineNow);
    moving = moving || !e.origin.isEmpty();
  }
  // The ended copy had not yet removed a source it had moved in.
  if (moving) {
    finishInterruptedWork();
  }
  store();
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
      log(QStringLiteral("Deleting trigger file ") + q(name));
      folder_.deleteTrigger(name);
      correspondingSearch(base, items);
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

  void correspondingSearch(const QString &triggerBase, const QList<SourceFolder::Item> &pass) {
    importFound_ = false;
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
          lastTest_ = folder_.collect(name, newWorkPath(name),
                                      (folder_.remote() ? QStringLiteral("Copying file ")
                                                        : QStringLiteral("Moving file ")) +
                                          q(name) + QStringLiteral(" to ") + q(s_.mWorkFolder));
        }
      }
      yieldNow();
    }
    if (!importFound_ && !folder_.remote()) {
      critical(QStringLiteral("Critical Error:") +
               QStringLiteral("No import files found that correspond with the found trigger file"));
    }
  }

  int key_;
  SourceFolder &folder_;
  ModuleState &s_;
  qint64 listedAt_ = 0;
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
    for (const QString &name : listFiles(folder_)) {
      items << look(name).value_or(Item{name, true, -1, QString()});
    }
    return items;
  }
  std::optional<Item> current(const QString &name) override { return look(name); }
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
    QString archived;
    if (!st().mArchiveFolder.isEmpty()) {
      archived = newArchivePath(name);
      log(QStringLiteral("Archiving file ") + q(name) + QStringLiteral(" to ") + q(archived));
      if (!QFile::copy(folder_ + name, archived)) {
        fileError(QStringLiteral("cannot copy to"), archived);
      }
    }
    log(line);
    if (moveIntoWorkFolder(key_, folder_ + name, workPath)) {
      return true;
    }
    // Its archive copy is of a file not yet complete.
    if (!archived.isEmpty()) {
      QFile::remove(archived);
    }
    log(QStringLiteral("The file ") + q(name) +
        QStringLiteral(" changed while it was moved and stays in ") + q(folder_) +
        QStringLiteral(" for a later run"));
    return false;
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
} // namespace detail

namespace {

// False: a folder check failed (its critical line is written).
bool collectFromFolder(int key) {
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

// False: the run ends as failed (the reason is logged).
bool collectSources(int key, int dataSourceType) {
  ModuleState &s = st();
  s.mTriggerSameAsImportFile = false;
  s.mTriggerFileName = textOption(key, "ImportTriggerFileName");
  if (s.mTriggerFileName.contains(QLatin1String("{SameAsImportFile}"))) {
    s.mTriggerFileName = s.mImportFileName;
    s.mTriggerSameAsImportFile = true;
  }
  s.mTriggerFileExtension = textOption(key, "ImportTriggerFileExtension");
  switch (dataSourceType) {
  case dsDiskFolder:
    return collectFromFolder(key);
  case dsFTP:
    return CollectFTPDataSources(key);
  case dsSQLTable: {
    DataSourceEntry e;
    e.importKey = key;
    e.kind = SourceKind::Sql;
    AppendDataSource(e);
    return true;
  }
  default:
    return true;
  }
}

// --- Per-source loop --------------------------------------------------------------

enum class Outcome { Imported, Kept, Removed };

bool isConvertible(int fileType) {
  switch (fileType) {
  case iftCommaCsv:
  case iftCommaTxt:
  case iftTabTxt:
  case iftTabTab:
  case iftTabTsv:
    return true;
  default:
    return false;
  }
}

QString fileTypeName(int fileType) {
  switch (fileType) {
  case iftFieldDelimited:
    return QStringLiteral("Field-delimited");
  case iftExcelXls:
  case iftExcelXlsb:
  case iftExcelXlsx:
    return QStringLiteral("Microsoft Excel");
  case iftXML:
    return QStringLiteral("XML");
  case iftFixedWidth:
    return QStringLiteral("Fixed-width");
  case iftJSON:
    return QStringLiteral("JSON");
  case iftAccess:
    return QStringLiteral("Microsoft Access");
  default:
    return QStringLiteral("Type ") + QString::number(fileType);
  }
}

// Removes the progress mark of an entry that is done with. Left behind, a
// mark only takes a row: no later work file has the same name.
void forgetProgress(const DataSourceEntry &e) {
  if (e.kind == SourceKind::Sql || e.path.isEmpty()) {
    return;
  }
  // Its kept copy goes first: a copy left in the shop without its mark
  // would be taken over and imported again from record 1, should this copy
  // end now.
  ModuleState &s = st();
  const auto kept = s.kept.find(QFileInfo(e.path).fileName());
  if (kept != s.kept.end()) {
    try {
      importworkfiles::Forget(kept->key);
      s.kept.erase(kept);
    } catch (const std::exception &err) {
      log(QStringLiteral("Warning: The progress mark of ") + q(sourceNameOf(e)) +
              QStringLiteral(" is kept with its copy in the shop database, which was not "
                             "removed: ") +
              QString::fromUtf8(err.what()),
          1);
      return;
    }
  }
  try {
    importprogress::RemoveMark(QFileInfo(e.path).fileName());
  } catch (const std::exception &err) {
    log(QStringLiteral("Warning: The progress mark of ") + q(sourceNameOf(e)) +
            QStringLiteral(" was not removed: ") + QString::fromUtf8(err.what()),
        1);
  }
}

qsizetype indexOfEntry(const DataSourceEntry &e) {
  return st().mDataSourceList.indexOf(e);
}

void removeEntry(const DataSourceEntry &e) {
  const qsizetype i = indexOfEntry(e);
  if (i >= 0) {
    st().mDataSourceList.removeAt(i);
    store();
  }
}

} // namespace

namespace detail {

void moveToErrorFolder(const DataSourceEntry &e, const QString &why) {
  if (!e.intermediate.isEmpty()) {
    QFile::remove(e.intermediate);
  }
  if (e.kind == SourceKind::Sql || !QFileInfo::exists(e.path)) {
    removeEntry(e);
    forgetProgress(e);
    critical(QStringLiteral("Critical Error: ") + why + QStringLiteral("; the source was dropped"));
    return;
  }
  const QString folder = ErrorFolder();
  mod35General::CreateFolderPath(folder);
  const QString target = folder + mdrpath::nonClashingName(folder, sourceNameOf(e));
  if (QFileInfo::exists(target) || !durable::renameInto(e.path, target)) {
    if (!QFile::copy(e.path, target) || !durable::syncFile(target)) {
      fileError(QStringLiteral("cannot move to"), target);
    }
    QFile::remove(e.path);
  }
  removeEntry(e);
  forgetProgress(e);
  critical(QStringLiteral("Critical Error: ") + why + QStringLiteral("; the file was moved to ") +
           q(target));
}

} // namespace detail

namespace {

// The attempt failed; the entry stays for a later run unless it has had
// its last attempt.
Outcome failed(const DataSourceEntry &e) {
  // A fault of the shop database is not the source's: it is kept whole for
  // the run after the database is back, however often it was tried.
  if (mdrapp::ShopHealth::instance().faulted()) {
    return Outcome::Kept;
  }
  if (e.attempts >= kMaximumAttempts) {
    QString why = QStringLiteral("The import of ") + sourceTitle(e) +
                  QStringLiteral(" failed %1 times").arg(e.attempts);
    if (e.kind != SourceKind::Sql) {
      why += QStringLiteral(" at record %1; ").arg(e.progress + 1) +
             (e.progress == 1 ? QStringLiteral("1 record was imported")
                              : QStringLiteral("%1 records were imported").arg(e.progress));
    }
    moveToErrorFolder(e, why);
    return Outcome::Removed;
  }
  return Outcome::Kept;
}

// An attempt that stored records before it failed: the failing record has
// stopped the import once so far.
void noteProgress(DataSourceEntry &e, qsizetype at, const importprogress::WorkFile &file) {
  try {
    const std::optional<importprogress::Mark> mark = importprogress::FindMark(file.name);
    if (mark && mark->sameFile(file) && mark->record > e.progress) {
      e.progress = mark->record;
      e.attempts = 1;
      st().mDataSourceList[at] = e;
      store();
    }
  } catch (const std::exception &) {
    // Unknown: the attempt counts as one without progress.
  }
}

Outcome refuse(const DataSourceEntry &e, const QString &why) {
  critical(QStringLiteral("Critical Error: ") + why + QStringLiteral(": ") + sourceTitle(e) +
           QStringLiteral(" is kept for a later run"));
  return failed(e);
}

void createEmptyFile(const QString &path) {
  importfile::Writer w;
  w.open(path);
  w.close();
}

ImportFieldMap matchFields(const DataSourceEntry &e, const QString &intermediate, bool &firstRow) {
  const int key = e.importKey;
  auto stored = [key](const QString &name) {
    return rt::TextOf(mod35Scheduler::GetImportOption(key, name, rt::Variant(QString())));
  };
  const ImportFieldCatalogue &catalogue = mod35Import::ImportFields();
  ImportFieldMap map(catalogue.count());
  if (firstRow) {
    log(QStringLiteral("Matching field names"));
    importfile::Reader reader;
    if (!reader.open(intermediate)) {
      fileError(QStringLiteral("cannot open"), intermediate);
    }
    if (reader.atEnd()) {
      firstRow = false;
    } else {
      const QStringList header = reader.nextRecord();
      reader.close();
      map = importmatching::MatchFieldNames(catalogue, header, stored, yieldNow);
    }
  }
  if (!firstRow) {
    log(QStringLiteral("Matching field ordinals"));
    map = importmatching::MatchFieldOrdinals(catalogue, stored);
  }
  return map;
}

Outcome processEntry(DataSourceEntry e, int n, int m) {
  ModuleState &s = st();
  const int key = e.importKey;
  restartClock();
  QString label = m != 1 ? QStringLiteral("Data Source %1 of %2: ").arg(n).arg(m) : QString();
  switch (e.kind) {
  case SourceKind::Body:
    log(QStringLiteral("Preparing to import from e-mail message body"));
    label += QStringLiteral("E-mail Message Body: ");
    break;
  case SourceKind::Sql:
    log(QStringLiteral("Preparing to import from SQL server table"));
    label += QStringLiteral("SQL Server Table: ");
    break;
  case SourceKind::File:
    log(QStringLiteral("Preparing to import from file ") + q(e.path));
    label += q(sourceNameOf(e)) + QStringLiteral(" - ");
    break;
  }
  mod35Import::gImportDataSourceLabel = label;
  importprogress::EndSource();
  const qsizetype at = indexOfEntry(e);
  // How far earlier attempts got: the progress mark of the work file. Only
  // attempts that got no further count towards the limit.
  importprogress::WorkFile workFile;
  bool tracked = false;
  qint32 resumeAfter = 0;
  try {
    if (e.kind != SourceKind::Sql && QFileInfo::exists(e.path)) {
      workFile = importprogress::IdentifyWorkFile(e.path, yieldNow);
      const std::optional<importprogress::Mark> mark = importprogress::FindMark(workFile.name);
      tracked = true;
      if (mark && mark->sameFile(workFile)) {
        resumeAfter = mark->record;
      } else if (mark) {
        log(QStringLiteral("The file ") + q(sourceNameOf(e)) +
                QStringLiteral(" changed after %1 of its records were imported; its import "
                               "starts again from record 1")
                    .arg(mark->record),
            1);
        e.progress = 0;
        e.attempts = 0;
      }
    }
  } catch (const std::exception &err) {
    critical(QStringLiteral("Critical Error: ") + QString::fromUtf8(err.what()), 5,
             mod35Import::gImportLastSQL);
    if (e.attempts < kMaximumAttempts) {
      ++e.attempts;
    }
    s.mDataSourceList[at] = e;
    store();
    return failed(e);
  }
  if (resumeAfter > e.progress) {
    e.progress = resumeAfter;
    e.attempts = 0;
  }
  s.mDataSourceList[at] = e;
  if (e.attempts >= kMaximumAttempts) {
    store();
    return failed(e);
  }
  // Counted before it starts, so that a source that stops the program
  // itself is given up like one that fails.
  if (!e.intermediate.isEmpty()) {
    QFile::remove(e.intermediate);
  }
  const int attemptsBefore = e.attempts;
  ++e.attempts;
  e.intermediate = newWorkPath(QStringLiteral(".tab"));
  s.mDataSourceList[at] = e;
  store();
  showCaption(label + QStringLiteral("Converting Source Data..."));
  try {
    s.mCurrentImportType = numberOption(key, "ImportProcessID", 0);
    const importkinds::Importer *importer = importkinds::importers().find(s.mCurrentImportType);
    ImportCall call;
    call.importMode = numberOption(key, "ImportMode", 0);
    call.updateRecordChanged = booleanOption(key, "UpdateRecordChanged", true);
    int fileType = iftCommaCsv;
    if (e.kind == SourceKind::File) {
      call.firstRow = booleanOption(key, "ImportFileFirstRow", false);
      fileType = numberOption(key, "ImportFileType", 0);
      if (!isConvertible(fileType) && QFileInfo::exists(e.path)) {
        return refuse(e, fileTypeName(fileType) +
                             QStringLiteral(" files cannot be converted by this version of the "
                                            "program"));
      }
    } else {
      call.firstRow = true;
    }
    call.intermediateFile = e.intermediate;
    if (importer && importer->loadFields) {
      mod35Import::SetImportFields(importer->loadFields());
    } else {
      mod35Import::LoadImportFields(s.mCurrentImportType);
    }

    const QString into = QStringLiteral(" to intermediate file ") + q(e.intermediate);
    importconversion::Callbacks callbacks;
    callbacks.dataError = [](const QString &line) { log(line, 1); };
    callbacks.warning = [](const QString &line) { log(line, 1); };
    callbacks.yield = yieldNow;
    importconversion::Result converted;
    if (e.kind == SourceKind::Body) {
      log(QStringLiteral("Converting e-mail message body") + into);
      if (QFileInfo::exists(e.path)) {
        converted = importconversion::ConvertBodyFile(
            e.path, e.intermediate, textOption(key, "DataSourcePOP3FieldSeparator", ":"));
      } else {
        createEmptyFile(e.intermediate);
      }
    } else if (e.kind == SourceKind::Sql) {
      log(QStringLiteral("Converting SQL table") + into);
      createEmptyFile(e.intermediate);
      log(QStringLiteral("Warning: The SQL server table source holds nothing to import"), 1);
    } else if (!QFileInfo::exists(e.path)) {
      createEmptyFile(e.intermediate);
    } else if (fileType == iftCommaCsv || fileType == iftCommaTxt) {
      log(QStringLiteral("Converting comma-delimited file") + into);
      converted =
          importconversion::ConvertCommaFile(e.path, e.intermediate, sourceNameOf(e), callbacks);
    } else {
      log(QStringLiteral("Converting tab-delimited file") + into);
      converted =
          importconversion::ConvertTabFile(e.path, e.intermediate, sourceNameOf(e), callbacks);
    }
    if (!converted.ok) {
      log(converted.dataError, 1);
      moveToErrorFolder(e, QStringLiteral("The file ") + q(sourceNameOf(e)) +
                               QStringLiteral(" cannot be imported as it stands"));
      return Outcome::Removed;
    }
    if (e.kind == SourceKind::File && QFileInfo::exists(e.path) && converted.records == 0) {
      log(QStringLiteral("Data Error: The file ") + q(sourceNameOf(e)) +
              QStringLiteral(" holds no records"),
          1);
    }
    observe("converted", e.path);
    if (!importer || !importer->import) {
      const QString caption = importkinds::ImportTypeCaption(s.mCurrentImportType);
      return refuse(
          e,
          QStringLiteral("There is no importer for import type %1").arg(s.mCurrentImportType) +
              (caption.isEmpty() ? QString() : QStringLiteral(" (") + caption + QLatin1Char(')')));
    }

    call.fieldMap = matchFields(e, e.intermediate, call.firstRow);

    restartClock();
    showCaption(label + QStringLiteral("Importing Data..."));
    observe("importing", e.path);
    if (tracked) {
      importprogress::BeginSource(workFile, resumeAfter, sourceNameOf(e));
    }
    importer->import(call);
    importprogress::EndSource();
  } catch (const processstop::Stopped &) {
    // Left between two records on the program's stop, as a crash there
    // would leave it: the records stored are counted by the work file's
    // mark, and the next run takes the file up after them. The attempt
    // was no failure and does not count.
    importprogress::EndSource();
    QFile::remove(e.intermediate);
    e.intermediate.clear();
    e.attempts = attemptsBefore;
    s.mDataSourceList[at] = e;
    store();
    throw;
  } catch (const rt::RuntimeError &err) {
    importprogress::EndSource();
    critical(QStringLiteral("Critical Error: ") + err.description(), err.number(),
             mod35Import::gImportLastSQL);
    if (tracked) {
      noteProgress(e, at, workFile);
    }
    return failed(e);
  } catch (const std::exception &err) {
    importprogress::EndSource();
    critical(QStringLiteral("Critical Error: ") + QString::fromUtf8(err.what()), 5,
             mod35Import::gImportLastSQL);
    if (tracked) {
      noteProgress(e, at, workFile);
    }
    return failed(e);
  }
  // Dropped from the list first: a program stopped now leaves at most a
  // stray file behind, never a source that is imported twice; its mark
  // goes after it.
  removeEntry(e);
  if (tracked) {
    forgetProgress(e);
  }
  if (e.kind != SourceKind::Sql && QFileInfo::exists(e.path)) {
    log(QStringLiteral("Deleting file ") + q(e.path));
    QFile::remove(e.path);
  }
  QFile::remove(e.intermediate);
  yieldNow();
  return Outcome::Imported;
}

bool isQueuedArchive(const DataSourceEntry &e) {
  return e.kind == SourceKind::File && e.path.right(4).toLower() == QLatin1String(".zip");
}

// True when every entry of the import was imported. The entries of other
// imports wait for their own import's runs.
bool importAll(int key) {
  ModuleState &s = st();
  QList<DataSourceEntry> entries;
  for (const DataSourceEntry &e : std::as_const(s.mDataSourceList)) {
    // An archive still queued could not be unzipped in this run; it waits
    // for the next one.
    if (e.importKey == key && !isQueuedArchive(e)) {
      entries << e;
    }
  }
  const int m = int(entries.size());
  bool allImported = true;
  int n = 0;
  for (const DataSourceEntry &e : std::as_const(entries)) {
    ++n;
    if (indexOfEntry(e) < 0) {
      continue;
    }
    // Between two sources: the sources left wait for the next start.
    processstop::throwIfRequested();
    if (processEntry(e, n, m) != Outcome::Imported) {
      allImported = false;
    }
  }
  return allImported;
}

bool hasSourcesOf(int key) {
  for (const DataSourceEntry &e : std::as_const(st().mDataSourceList)) {
    if (e.importKey == key) {
      return true;
    }
  }
  return false;
}

// Whether an entry that does not say which import collected it is one of
// this import's: a file its own collection would take (by name, as a file
// of its folder or of an archive it unzips), a message body of a mailbox
// source, the table entry of a table source.
bool wouldCollect(const DataSourceEntry &e, int dataSourceType) {
  const ModuleState &s = st();
  switch (e.kind) {
  case SourceKind::Sql:
    return dataSourceType == dsSQLTable;
  case SourceKind::Body:
    return dataSourceType == dsPOP3;
  case SourceKind::File:
    break;
  }
  if (dataSourceType != dsDiskFolder && dataSourceType != dsFTP && dataSourceType != dsPOP3) {
    return false;
  }
  QString base, ext;
  splitName(sourceNameOf(e), base, ext);
  if (s.mImportFileCompression == 1 &&
      ext.compare(QLatin1String("zip"), Qt::CaseInsensitive) == 0) {
    return true;
  }
  if (s.mImportFileExtension.isEmpty()) {
    return ext.isEmpty() && MatchesFilePattern(base, s.mImportFileName);
  }
  return MatchesFilePattern(ext, s.mImportFileExtension) &&
         MatchesFilePattern(base, s.mImportFileName);
}

// Whether the scheduled import of `key` is still set up (its row or its
// options; deleting an import removes both). An entry whose import was
// deleted would otherwise wait in the list and the work folder for good;
// when the database cannot tell, the import counts as there.
bool importExists(int key) {
  for (const char *table : {"ScheduledImports", "ImportOptions"}) {
    try {
      const QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table) +
                          QStringLiteral(" WHERE ImpKey=") + QString::number(key);
      mod35Import::gImportLastSQL = sql;
      ado::Recordset rs = gShopConnection.OpenReadOnly(sql);
      if (rs.Eof() || rt::CLng(rs.value(0)) > 0) {
        return true;
      }
    } catch (const std::exception &) {
      return true;
    }
  }
  return false;
}

// Entries stored without the key of their import (a list written by hand or
// by a program that did not record it), or whose import has since been
// deleted, are taken by the first import whose own collection would have
// taken them, and keep that key from then on; the others wait for such an
// import.
void adoptUnownedSources(int key, int dataSourceType) {
  ModuleState &s = st();
  bool changed = false;
  QHash<int, bool> exists;
  const auto unowned = [&](int owner) {
    if (owner <= 0) {
      return true;
    }
    if (owner == key) {
      return false;
    }
    auto it = exists.find(owner);
    if (it == exists.end()) {
      it = exists.insert(owner, importExists(owner));
    }
    return !it.value();
  };
  for (DataSourceEntry &e : s.mDataSourceList) {
    if (unowned(e.importKey) && wouldCollect(e, dataSourceType)) {
      const bool deleted = e.importKey > 0;
      e.importKey = key;
      changed = true;
      log(QStringLiteral("The collected source ") + sourceTitle(e) +
          (deleted ? QStringLiteral(" was left by an import that no longer exists and is "
                                    "imported by this import")
                   : QStringLiteral(" was stored without its import and is imported by this "
                                    "import")));
    }
  }
  if (changed) {
    store();
  }
}

} // namespace

QString UniqueFileStamp() {
  ModuleState &s = st();
  const QString stamp =
      stamp14(mdrapp::serverNow()) + QStringLiteral("%1").arg(s.stampCounter, 4, 10, QChar(u'0'));
  s.stampCounter = (s.stampCounter + 1) % 10000;
  return stamp;
}

bool MatchesFilePattern(const QString &text, const QString &pattern) {
  return rt::Like(text.toUpper(), pattern.toUpper());
}

bool ProcessScheduledImport(int ImpKey) {
  ModuleState &s = st();
  try {
    restartClock();
    showCaption(QStringLiteral("Checking Data Source..."));
    log(QStringLiteral("Determining configured trigger options"));
    const int triggerType = numberOption(ImpKey, "TriggerType", tkEveryXMinutes);
    const int dataSourceType = numberOption(ImpKey, "DataSourceType", dsDiskFolder);
    s.mImportFileName = textOption(ImpKey, "ImportFileName");
    s.mImportFileExtension = textOption(ImpKey, "ImportFileExtension");
    s.mImportFileCompression = numberOption(ImpKey, "ImportFileCompression", 0);
    s.mArchiveFolder = mdrpath::toInternal(textOption(ImpKey, "ArchiveFolder"));
    if (!s.mArchiveFolder.isEmpty()) {
      s.mArchiveFolder = mdrpath::withEndSlash(s.mArchiveFolder);
    }
    s.mWorkFolder = mdrpath::withEndSlash(gMDRFileFolders().TempRoot());
    ensureLoaded();
    matchKeptFiles();
    takeOverKeptFiles(ImpKey, dataSourceType);

    bool triggerFound = false;
    // A message that could not be taken fails the run, after the others.
    bool messageFailed = false;
    if (triggerType == tkCalendarPeriod || triggerType == tkEveryXMinutes) {
      triggerFound = true;
    } else if (triggerType == tkPOP3Check) {
      const std::optional<bool> found = CheckPOP3Trigger(ImpKey, dataSourceType, messageFailed);
      if (!found) {
        return false;
      }
      triggerFound = *found;
    }
    adoptUnownedSources(ImpKey, dataSourceType);
    if (!triggerFound && !hasSourcesOf(ImpKey)) {
      log(QStringLiteral("No POP3 trigger e-mails found"));
      return !messageFailed;
    }
    log(QStringLiteral("Determining configured source options"));
    if (!collectSources(ImpKey, dataSourceType)) {
      return false;
    }
    // An archive that cannot be unzipped now holds back none of the others.
    const bool unzipped = UnzipDataSources(ImpKey);
    return importAll(ImpKey) && unzipped && !messageFailed;
  } catch (const processstop::Stopped &) {
    log(QStringLiteral("The import stops here as the program ends; the next run imports what "
                       "is left"),
        1);
    processstop::noteStoppedEarly();
    return false;
  } catch (const rt::RuntimeError &e) {
    critical(QStringLiteral("Critical Error: ") + e.description(), e.number(),
             mod35Import::gImportLastSQL);
  } catch (const std::exception &e) {
    critical(QStringLiteral("Critical Error: ") + QString::fromUtf8(e.what()), 5,
             mod35Import::gImportLastSQL);
  }
  return false;
}

QString DataSourceLabel() {
  return mod35Import::gImportDataSourceLabel;
}
void ClearDataSourceLabel() {
  mod35Import::gImportDataSourceLabel.clear();
}
QString LastSQL() {
  return mod35Import::gImportLastSQL;
}
void SetLastSQL(const QString &sql) {
  mod35Import::gImportLastSQL = sql;
}
const ImportFieldCatalogue &CurrentFieldCatalogue() {
  return mod35Import::ImportFields();
}
int CurrentImportType() {
  return st().mCurrentImportType;
}

QList<DataSourceEntry> PendingDataSources() {
  ensureLoaded();
  return st().mDataSourceList;
}

void ForgetDataSourcesForTests() {
  ModuleState &s = st();
  s.loaded = false;
  s.mDataSourceList.clear();
  s.mWorkFolder.clear();
  s.keptOn = nullptr;
  s.kept.clear();
  s.keepFailed.clear();
}

QString DataSourceListFile() {
  ensureLoaded();
  return listFile();
}

QString ErrorFolder() {
  return mdrpath::withEndSlash(gMDRFileFolders().UserLocalDataRoot()) +
         QStringLiteral("Import Errors/");
}

void SetFTPControl(mdr::net::FtpControl *ftp) {
  st().ftp = ftp;
}

void AppendDataSource(const DataSourceEntry &entry) {
  ensureLoaded();
  st().mDataSourceList << entry;
  store();
}

void SetStepObserver(std::function<void(const QString &, const QString &)> observer) {
  st().observer = std::move(observer);
}

void RegisterProcessRunner(mdrapp::ProcessRunnerTable &table) {
  table.registerRunner(mdrapp::ptImport, [](const mdrapp::ProcessRun &run) {
    ClearDataSourceLabel();
    return ProcessScheduledImport(run.processKey);
  });
}

} // namespace mod35ScheduledImports
