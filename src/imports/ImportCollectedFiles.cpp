// The collected files of this copy and the shop: the data-source list in
// the work folder is this copy's cache of what it has collected, and the
// shop (ImportWorkFiles.h, ImportSourceClaims.h) says what holds. At the
// start of a run the list is matched with the shop and every collection cut
// off is taken to its next step: files the shop keeps for this copy but the
// list has lost are fetched again, files taken over by another copy leave
// the list, the files of copies that have ended are taken over, a move cut
// off is finished or undone, and what a copy cut off left in the work
// folder goes.
#include "app/AppGlobals.h"
#include "database/ShopGlobals.h"
#include "database/mod35Session.h"
#include "environment/Paths.h"
#include "environment/clsMDRFileFolders.h"
#include "imports/ImportProgress.h"
#include "imports/ImportRunContext.h"
#include "imports/ImportSourceClaims.h"
#include "imports/ImportWorkFiles.h"
#include "platform/files/DurableFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

using importsources::DataSourceEntry;
using importsources::SourceKind;

namespace mod35ScheduledImports {

namespace detail {

QString listFile() {
  return st().mWorkFolder + QStringLiteral("ImportDataSources.json");
}

using importworkfiles::KeptFile;

namespace {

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

void keepInShop(QList<DataSourceEntry> &entries, const std::function<void()> &also) {
  ModuleState &s = st();
  if (!keepingFiles()) {
    throw rt::RuntimeError(3021, QStringLiteral("The shop database cannot keep the collected "
                                                "files now"));
  }
  QList<importworkfiles::Stored> stored;
  QList<KeptFile> rows;
  try {
    for (const DataSourceEntry &e : std::as_const(entries)) {
      KeptFile k;
      k.holder = thisCopy();
      k.workFile = workFileOf(e);
      k = keptState(e, k);
      stored << importworkfiles::KeepBytes(k, e.path, yieldNow);
      k.key = stored.last().key;
      k.size = stored.last().size;
      k.complete = true;
      rows << k;
    }
    importclaims::InOneTransaction([&] {
      for (const importworkfiles::Stored &one : std::as_const(stored)) {
        importworkfiles::Complete(one);
      }
      if (also) {
        also();
      }
    });
  } catch (...) {
    for (const importworkfiles::Stored &one : std::as_const(stored)) {
      try {
        importworkfiles::Forget(one.key);
      } catch (const std::exception &) {
        // Not complete: forgotten when this copy matches its files next.
      }
    }
    throw;
  }
  for (qsizetype i = 0; i < entries.size(); ++i) {
    entries[i].kept = true;
    s.kept.insert(rows[i].workFile, rows[i]);
  }
}

void store() {
  importsources::Save(listFile(), st().mDataSourceList);
  if (keepFiles()) {
    importsources::Save(listFile(), st().mDataSourceList);
  }
}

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

QString copyId() {
  return importclaims::CopyId(st().mWorkFolder);
}

WorkFolderRecord::WorkFolderRecord(const QString &fileName, int key)
    : key_(QString::number(key)), file_(st().mWorkFolder + fileName) {
  QFile f(file_);
  if (f.open(QIODevice::ReadOnly)) {
    all_ = QJsonDocument::fromJson(f.readAll()).object();
  }
  mine_ = all_.value(key_).toObject();
}

bool WorkFolderRecord::save(QString *why) {
  if (mine_.isEmpty()) {
    all_.remove(key_);
  } else {
    all_.insert(key_, mine_);
  }
  QSaveFile f(file_);
  if (f.open(QIODevice::WriteOnly) && f.write(QJsonDocument(all_).toJson()) >= 0 &&
      durable::commitWhole(f) && durable::syncFolder(QFileInfo(file_).absolutePath())) {
    return true;
  }
  if (why) {
    *why = f.errorString();
  }
  return false;
}

namespace {

// The archive copies of the items being collected, by import and by the
// item's claim.
class ArchiveCopies {
public:
  explicit ArchiveCopies(int key) : record_(QStringLiteral("ImportArchiveCopies.json"), key) {}
  QStringList claims() const { return record_.mine().keys(); }
  QStringList paths(const QString &claim) {
    QStringList paths;
    for (const QJsonValue &v : record_.mine().value(claim).toArray()) {
      paths << v.toString();
    }
    return paths;
  }
  void add(const QString &claim, const QString &path) {
    QJsonArray paths = record_.mine().value(claim).toArray();
    paths.append(path);
    record_.mine().insert(claim, paths);
    if (!record_.save()) {
      fileError(QStringLiteral("cannot record the archive copies in"), record_.file());
    }
  }
  void forget(const QString &claim) {
    if (record_.mine().contains(claim)) {
      record_.mine().remove(claim);
      // Left stored, the copies are only kept by the next run as well.
      record_.save();
    }
  }

private:
  mutable WorkFolderRecord record_;
};

} // namespace

void archiveCopyStarts(int key, const QString &claim, const QString &path) {
  ArchiveCopies(key).add(claim, path);
}

void archiveCopiesSettled(int key, const QString &claim) {
  ArchiveCopies(key).forget(claim);
}

void dropArchiveCopies(int key, const QString &claim) {
  ArchiveCopies record(key);
  for (const QString &path : record.paths(claim)) {
    QFile::remove(path);
  }
  record.forget(claim);
}

namespace {

// Says once a run that a running copy with this copy's name or id was met.
void sayTwin(const QString &workstation) {
  static qint32 saidIn = -1;
  if (saidIn == gSessionID) {
    return;
  }
  saidIn = gSessionID;
  log(QStringLiteral("Warning: Another running copy of the program (on ") + q(workstation) +
          QStringLiteral(") goes by the same computer name and work folder or the same id as "
                         "this copy; each of them leaves what the other has collected to it"),
      1);
}

} // namespace

bool mayTakeOver(const importclaims::Claim &claim, const QString &name) {
  switch (importclaims::HolderOf(claim, copyId())) {
  case importclaims::Holder::Mine:
  case importclaims::Holder::Ended:
    return true;
  case importclaims::Holder::Twin:
    sayTwin(claim.workstation);
    return false;
  case importclaims::Holder::Running:
    break;
  }
  log(QStringLiteral("The source ") + q(name) +
      QStringLiteral(" is being collected by the copy of the program on ") + q(claim.workstation));
  return false;
}

ClaimToCollect claimToCollect(int key, const QString &claim, const QString &place,
                              const QString &name, const QString &keptLine,
                              const std::function<void()> &removeSource,
                              const std::function<bool(const QString &digest)> &isKeptVersion) {
  std::optional<importclaims::Claim> was = importclaims::Find(key, claim);
  if (was && !mayTakeOver(*was, name)) {
    return ClaimToCollect::Refused;
  }
  if (was && was->step >= importclaims::Kept && !was->digest.isEmpty() &&
      !isKeptVersion(was->digest)) {
    // Written since with the same size and time: the version kept is gone.
    log(QStringLiteral("The file ") + q(name) +
            QStringLiteral(" is a new version of a file of that name, size and time that was "
                           "kept in the shop database before; it is collected"),
        1);
    importclaims::Release(key, claim);
    was.reset();
  }
  if (was && was->step >= importclaims::Kept) {
    // Whole in the shop already: only the removal is left to do.
    log(keptLine, 1);
    removeSource();
    importclaims::Release(key, claim);
    return ClaimToCollect::AlreadyKept;
  }
  if (!importclaims::Take(key, claim, place, name, copyId(), was)) {
    log(QStringLiteral("The file ") + q(name) +
        QStringLiteral(" is being collected by another copy of the program"));
    return ClaimToCollect::Refused;
  }
  return ClaimToCollect::Taken;
}

QString digestOf(const QString &path) {
  return importprogress::IdentifyWorkFile(path, yieldNow).digest;
}

QSet<QString> releaseGoneClaims(int key, const QString &place, const QSet<QString> &listed) {
  QSet<QString> left;
  for (const importclaims::Claim &c : importclaims::ClaimsAt(key, place)) {
    if (listed.contains(c.source)) {
      const importclaims::Holder holder = importclaims::HolderOf(c, copyId());
      if (holder == importclaims::Holder::Mine || holder == importclaims::Holder::Ended) {
        left << c.source;
      }
      continue;
    }
    // Gone from its place: removed after it was kept (by a copy cut off
    // before it could say so), or by a copy that ended while it had it.
    if (c.step >= importclaims::Kept ||
        importclaims::HolderOf(c, copyId()) != importclaims::Holder::Running) {
      importclaims::Release(key, c.source);
    }
  }
  return left;
}

namespace {

// Removes what a copy cut off left in the work folder: copies of sources
// no entry holds any more (whatever the list holds is kept in the shop),
// passing ".part" files, the message being read.
void sweepWorkFolder() {
  const ModuleState &s = st();
  QSet<QString> listed;
  for (const DataSourceEntry &e : s.mDataSourceList) {
    listed << QFileInfo(e.path).fileName() << QFileInfo(e.intermediate).fileName();
  }
  static const QRegularExpression made(QStringLiteral("^(\\d{18}.+|ImportMessage\\d+\\.eml)$"));
  const QDir dir(s.mWorkFolder);
  for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden)) {
    if (made.match(name).hasMatch() && !listed.contains(name)) {
      QFile::remove(dir.filePath(name));
    }
  }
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
QString originHere(int key, int dataSourceType, int importKey, const QString &origin) {
  if (dataSourceType == dsDiskFolder && importKey == key) {
    const QString folder = mdrpath::withEndSlash(
        mdrpath::toInternal(textOption(key, "DataSourceDiskFolder").trimmed()));
    const QString here = folder + QFileInfo(origin).fileName();
    if (QFileInfo::exists(here)) {
      return here;
    }
  }
  return origin;
}

// Fetches a file the shop keeps into the work folder and queues it, its row
// given to this copy under its new name (take over: the row of a copy that
// ended). False when it could not be (logged) or another copy was quicker.
bool requeue(const KeptFile &k, int key, int dataSourceType, bool takeOver) {
  ModuleState &s = st();
  const QString sourceName = k.workFile.mid(18);
  QString path = s.mWorkFolder + k.workFile;
  if (k.workFile.size() <= 18 || !isPlainFileName(k.workFile) || workPathTaken(path)) {
    path = newWorkPath(sourceName.isEmpty() ? QStringLiteral(".csv") : sourceName);
  }
  try {
    importworkfiles::Fetch(k, path, yieldNow);
  } catch (const std::exception &err) {
    critical(QStringLiteral("Critical Error: ") + QString::fromUtf8(err.what()) +
             QStringLiteral(": ") + q(sourceName) + QStringLiteral(" is kept for a later run"));
    return false;
  }
  DataSourceEntry e;
  e.importKey = k.importKey;
  e.kind = k.kind == int(SourceKind::Body) ? SourceKind::Body : SourceKind::File;
  e.path = path;
  e.attempts = k.attempts;
  e.progress = k.progress;
  e.kept = true;
  if (!k.origin.isEmpty()) {
    e.origin = originHere(key, dataSourceType, k.importKey, k.origin);
    e.originSize = k.originSize;
    e.originModified = k.originModified;
  }
  // Queued before the row is taken: a copy stopped in between finds the
  // entry no longer kept for it and leaves the file to the next taker.
  s.mDataSourceList << e;
  importsources::Save(listFile(), s.mDataSourceList);
  const importworkfiles::Holder me = thisCopy();
  bool taken = false;
  try {
    taken = takeOver || k.workFile != workFileOf(e)
                ? importworkfiles::TakeOver(k, me, gSessionID, workFileOf(e))
                : importworkfiles::Claim(k, gSessionID);
  } catch (const std::exception &err) {
    log(QStringLiteral("Warning: The collected file ") + q(sourceName) +
            QStringLiteral(" could not be taken over: ") + QString::fromUtf8(err.what()),
        1);
  }
  if (!taken) {
    s.mDataSourceList.removeLast();
    importsources::Save(listFile(), s.mDataSourceList);
    QFile::remove(path);
    return false;
  }
  KeptFile mineNow = k;
  mineNow.holder = me;
  mineNow.sessionID = gSessionID;
  mineNow.workFile = workFileOf(e);
  s.kept.insert(mineNow.workFile, mineNow);
  return true;
}

bool sessionAlive(QHash<qint32, bool> &alive, qint32 session) {
  auto live = alive.find(session);
  if (live == alive.end()) {
    bool isAlive = true;
    try {
      isAlive = importclaims::OtherSessionAlive(session);
    } catch (const std::exception &) {
      // Not known: left to its copy.
    }
    live = alive.insert(session, isAlive);
  }
  return live.value();
}

// Matches the list with the files the shop keeps under this copy's name: a
// kept file is the list's when its row is this session's or was left by an
// earlier one (a running copy of the same name keeps its own); a listed
// file the shop no longer keeps for this copy was taken over by another
// copy and leaves the list; a kept file the list has lost (a copy cut off
// between the two) is fetched again. Until this has run on the open shop,
// store() keeps nothing. False when the shop cannot be asked (the files
// are left to this copy alone).
bool matchKeptFiles(int key, int dataSourceType) {
  ModuleState &s = st();
  s.keptOn = nullptr;
  s.kept.clear();
  s.keepFailed.clear();
  if (!gShopConnection.IsOpen()) {
    return false;
  }
  const importworkfiles::Holder me = thisCopy();
  QHash<QString, KeptFile> mine;
  QHash<qint32, bool> alive;
  try {
    for (KeptFile k : importworkfiles::KeptBy(me)) {
      if (sessionAlive(alive, k.sessionID)) {
        sayTwin(k.holder.workstation);
        continue;
      }
      if (k.sessionID != gSessionID) {
        if (!importworkfiles::Claim(k, gSessionID)) {
          continue;
        }
        k.sessionID = gSessionID;
      }
      mine.insert(k.workFile, k);
    }
  } catch (const std::exception &err) {
    log(QStringLiteral("Warning: The collected files kept in the shop database cannot be read: ") +
            QString::fromUtf8(err.what()),
        1);
    return false;
  }
  for (qsizetype i = 0; i < s.mDataSourceList.size();) {
    DataSourceEntry &e = s.mDataSourceList[i];
    if (!holdsFile(e)) {
      ++i;
      continue;
    }
    const QString name = workFileOf(e);
    const auto it = mine.find(name);
    if (it != mine.end()) {
      if (it->complete) {
        s.kept.insert(name, *it);
        e.kept = true;
      } else {
        // Its keeping was cut off: kept again below, or the move undone.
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
    if (!e.kept) {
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
  s.keptOn = gShopConnection.impl().get();
  for (const KeptFile &k : std::as_const(mine)) {
    if (!k.complete) {
      try {
        importworkfiles::Forget(k.key);
      } catch (const std::exception &) {
      }
      continue;
    }
    log(QStringLiteral("The collected file ") + q(k.workFile.mid(18)) +
            QStringLiteral(" is kept in the shop database for this copy but was missing from its "
                           "list; it is fetched again"),
        1);
    requeue(k, key, dataSourceType, false);
  }
  return true;
}

// Takes over the files of the import that copies whose session has ended
// left in the shop: each is fetched into this copy's work folder and
// queued, oldest first, before this run collects its own sources, and its
// row and progress mark are given this copy's name, so that its import
// goes on after the last record the ended copy stored.
void takeOverKeptFiles(int key, int dataSourceType) {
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
  for (const KeptFile &k : std::as_const(others)) {
    if (sessionAlive(alive, k.sessionID)) {
      continue;
    }
    if (!k.complete) {
      // The ended copy was still keeping it, so its source is untouched
      // (claimed, but not kept): it is collected anew.
      try {
        importworkfiles::Forget(k.key);
      } catch (const std::exception &) {
      }
      continue;
    }
    log(QStringLiteral("Taking over the collected file ") + q(k.workFile.mid(18)) +
            QStringLiteral(" from the copy of the program on ") + q(k.holder.workstation) +
            QStringLiteral(", which has ended"),
        1);
    requeue(k, key, dataSourceType, true);
  }
}

// Takes every move of a file from a local folder that was cut off to its
// next step: a file whole in the shop has its source removed (while it is
// still the version claimed), a file that never got there is left to be
// collected again.
void finishInterruptedMoves() {
  ModuleState &s = st();
  const QString me = copyId();
  for (qsizetype i = 0; i < s.mDataSourceList.size();) {
    DataSourceEntry &e = s.mDataSourceList[i];
    if (e.origin.isEmpty()) {
      ++i;
      continue;
    }
    const QString claim = folderClaimOf(e);
    if (e.kept) {
      // Removed only as the version kept: one written since with the same
      // size and time is another file, collected by the walk.
      const bool kept = sameAsFound(e);
      if (kept && QFileInfo::exists(e.path) && digestOf(e.origin) != digestOf(e.path)) {
        log(QStringLiteral("The file ") + q(e.origin) +
                QStringLiteral(" is a new version of the file kept in the shop database before; "
                               "it is collected"),
            1);
      } else if (kept && !QFile::remove(e.origin)) {
        fileError(QStringLiteral("cannot delete"), e.origin);
      }
      importclaims::Release(e.importKey, claim);
      movedIn(e);
      ++i;
      continue;
    }
    const bool sourceThere = sameAsFound(e);
    if (e.removingOrigin) {
      // Listed by a version that removed sources of files it could not
      // keep: the copy here is the only one.
      if (!QFileInfo::exists(e.path) && sourceThere) {
        copyIn(e);
      }
      if (QFileInfo::exists(e.path)) {
        if (sourceThere && !QFile::remove(e.origin)) {
          fileError(QStringLiteral("cannot delete"), e.origin);
        }
        movedIn(e);
        ++i;
        continue;
      }
    }
    // Never whole in the shop: the source was not removed by this copy.
    if (!sourceThere) {
      log(QStringLiteral("The collected file ") + q(e.origin) +
              (QFileInfo::exists(e.origin)
                   ? QStringLiteral(" has changed at its source since this copy stopped moving "
                                    "it in, and is collected again")
                   : QStringLiteral(" was collected from its source by another copy of the "
                                    "program while this copy was stopped moving it in")) +
              QStringLiteral("; this copy leaves its copy of it"),
          1);
    }
    // A source still there as found keeps its claim for the walk to take
    // over: it stands for the trigger that announced it, which may be gone.
    const std::optional<importclaims::Claim> c =
        sourceThere ? std::nullopt : importclaims::Find(e.importKey, claim);
    if (c && c->step < importclaims::Kept &&
        importclaims::HolderOf(*c, me) == importclaims::Holder::Mine) {
      importclaims::Release(e.importKey, claim);
    }
    QFile::remove(e.path);
    s.mDataSourceList.removeAt(i);
  }
}

// Removes the archive copies of collections cut off before their item was
// kept in the shop by this copy: the item is collected again (by this copy
// or another), with copies of its own. Copies of an item this copy kept
// stay.
void removeCutOffArchiveCopies(int key) {
  ArchiveCopies record(key);
  const QString me = copyId();
  for (const QString &claim : record.claims()) {
    const std::optional<importclaims::Claim> c = importclaims::Find(key, claim);
    if (!(c && c->step >= importclaims::Kept && c->copy == me)) {
      for (const QString &path : record.paths(claim)) {
        if (QFile::remove(path)) {
          log(QStringLiteral("The archive copy ") + q(path) +
                  QStringLiteral(" was made by a collection that was cut off; it is removed"),
              1);
        }
      }
    }
    record.forget(claim);
  }
}

} // namespace

void ensureLoaded() {
  ModuleState &s = st();
  if (s.mWorkFolder.isEmpty()) {
    s.mWorkFolder = mdrpath::withEndSlash(gMDRFileFolders().TempRoot());
  }
  if (!s.loaded) {
    QDir().mkpath(s.mWorkFolder);
    s.mDataSourceList = importsources::Load(listFile());
    s.loaded = true;
    bool changed = false;
    for (DataSourceEntry &e : s.mDataSourceList) {
      if (!e.intermediate.isEmpty()) {
        QFile::remove(e.intermediate);
        e.intermediate.clear();
        changed = true;
      }
    }
    if (changed) {
      importsources::Save(listFile(), s.mDataSourceList);
    }
  }
}

void recoverCollected(int key, int dataSourceType) {
  if (matchKeptFiles(key, dataSourceType)) {
    takeOverKeptFiles(key, dataSourceType);
    removeCutOffArchiveCopies(key);
    finishInterruptedMoves();
    try {
      AdoptMailTakenRecord();
    } catch (const std::exception &err) {
      log(QStringLiteral("Warning: The e-mail messages taken before could not be read: ") +
              QString::fromUtf8(err.what()),
          1);
    }
    sweepWorkFolder();
  }
  // Also keeps the files not kept yet.
  store();
}

} // namespace detail

} // namespace mod35ScheduledImports
