#pragma once
// The state and helpers of one scheduled import run that its source
// collectors share (folder, FTP folder, POP3 mailbox, unzipping). Used only
// inside the imports folder.
#include "core/Variant.h"
#include "imports/ImportDataSources.h"
#include "imports/ImportKinds.h"
#include "imports/ImportSourceClaims.h"
#include "imports/ImportWorkFiles.h"
#include "imports/mod35ScheduledImports.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QRandomGenerator>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

namespace mdr::net {
class FtpControl;
}

namespace mod35ScheduledImports::detail {

struct ModuleState {
  bool loaded = false;
  QList<importsources::DataSourceEntry> mDataSourceList;
  QString mWorkFolder;
  QString mImportFileName;
  QString mImportFileExtension;
  int mImportFileCompression = 0;
  QString mArchiveFolder;
  QString mTriggerFileName;
  QString mTriggerFileExtension;
  bool mTriggerSameAsImportFile = false;
  int mCurrentImportType = 0;
  // Started anywhere, so that two copies that share a computer name (a
  // cloned machine) seldom make the same name in the same second.
  int stampCounter = int(QRandomGenerator::global()->bounded(10000));
  mdr::net::FtpControl *ftp = nullptr;
  std::function<void(const QString &, const QString &)> observer;
  // The list's files kept in the shop for the other copies of the program,
  // by name in the work folder, once a run has matched the list with the
  // shop it has open (keptOn); every store() brings them up to date.
  const void *keptOn = nullptr;
  QHash<QString, importworkfiles::KeptFile> kept;
  // The files that could not be kept (said once).
  QSet<QString> keepFailed;
};

ModuleState &st();

QString q(const QString &text);
void log(const QString &text, int level = 2);
void critical(const QString &text, int number = 0, const QString &details = QString());
void yieldNow();
void showCaption(const QString &caption);
void restartClock();
void observe(const char *step, const QString &path);

rt::Variant option(int key, const char *name, const rt::Variant &def);
QString textOption(int key, const char *name, const QString &def = QString());
int numberOption(int key, const char *name, int def);
bool booleanOption(int key, const char *name, bool def);
// A password option as stored (scrambled), in the clear.
QString passwordOption(int key, const char *name);

[[noreturn]] void fileError(const QString &what, const QString &path);
// The server time as yyyymmddhhnnss.
QString stamp14(double serverTime);
// The data-source list's file, read on first use (ensureLoaded).
QString listFile();
void ensureLoaded();
// Matches the list with the shop at the start of a run and takes every
// collection cut off (by this copy or by a copy that has ended) to its next
// step (see ImportCollectedFiles.cpp).
void recoverCollected(int key, int dataSourceType);
// This copy's id (ImportSourceClaims.h).
QString copyId();
// Whether this copy may take over or finish the claim (this copy's, or a
// copy's that has ended); the other cases are logged.
bool mayTakeOver(const importclaims::Claim &claim, const QString &name);
// The first step of collecting a listed item: its claim (key `claim`) taken
// for this copy at `place`. Taken: this copy collects it now. Refused:
// another running copy has it (said in the log). AlreadyKept: a copy cut off
// before it removed the source had kept it whole in the shop; `keptLine` is
// logged, `removeSource` run and the claim released, and the item is not
// collected again. A source of the same name, size and time that is not
// the version kept (`isKeptVersion` given the kept bytes' digest says so)
// is another file: the kept one is gone, and this one is taken as new.
enum class ClaimToCollect { Taken, Refused, AlreadyKept };
ClaimToCollect claimToCollect(int key, const QString &claim, const QString &place,
                              const QString &name, const QString &keptLine,
                              const std::function<void()> &removeSource,
                              const std::function<bool(const QString &digest)> &isKeptVersion);
// The SHA-256 (hex) of a file's bytes, as the claims keep it.
QString digestOf(const QString &path);
// Releases the claims at a place (a folder) whose items are no longer
// listed there (`listed`: the keys of those that are). The keys of the
// listed items left claimed by a collection that this copy may finish.
QSet<QString> releaseGoneClaims(int key, const QString &place, const QSet<QString> &listed);
// Keeps the entries' files in the shop as this copy's, made whole in one
// transaction with `also` (a claim's next step); they are marked kept and
// known to store(). Raises when that fails: none of them is kept then.
void keepInShop(QList<importsources::DataSourceEntry> &entries, const std::function<void()> &also);
// A file moved in from a local folder: its source as found is still there,
// its claim's key, the copy into the work folder, the move complete.
bool sameAsFound(const importsources::DataSourceEntry &e);
QString folderClaimOf(const importsources::DataSourceEntry &e);
QString folderClaimOf(const QString &name, qint64 size, qint64 modified);
void copyIn(const importsources::DataSourceEntry &e);
void movedIn(importsources::DataSourceEntry &e);
// Stores the list, and brings the files kept in the shop up to date with it
// (new files kept, the state of kept ones, files no longer listed dropped).
// A file that cannot be kept is said once and stays in the work folder
// only.
void store();
// A stamp and name that no file in the work folder and no entry holds yet.
QString newWorkPath(const QString &name);
// The archive copy's path for a file: the server time and the name, with a
// number added when a copy of that name is already there.
QString newArchivePath(const QString &name);
// A record kept in a file of the work folder (JSON), one object for each
// import: the object of import `key`, read when made; save() writes it
// back whole (false, with the file's words in `why`, when that failed).
class WorkFolderRecord {
public:
  WorkFolderRecord(const QString &fileName, int key);
  QJsonObject &mine() { return mine_; }
  const QString &file() const { return file_; }
  bool save(QString *why = nullptr);

private:
  QString key_, file_;
  QJsonObject all_, mine_;
};
// An item's archive copies are recorded in the work folder, by the item's
// claim, before each is made (raises when that cannot be recorded), until
// the item is kept in the shop or given up with its copies removed
// (settled): a collection cut off in between leaves copies of an item that
// is collected again, which the next run removes (recoverCollected).
void archiveCopyStarts(int key, const QString &claim, const QString &path);
void archiveCopiesSettled(int key, const QString &claim);
// The item is given up before it was kept: its archive copies not yet
// settled go.
void dropArchiveCopies(int key, const QString &claim);
// Moves the entry's file to the error folder, drops the entry and writes a
// critical line with the reason.
void moveToErrorFolder(const importsources::DataSourceEntry &e, const QString &why);
void splitName(const QString &name, QString &base, QString &ext);
// A name that can only mean a file in the folder it is listed in: no
// separators, no parent or root, no drive, no control characters.
bool isPlainFileName(const QString &name);

// Where a collector finds its files: the walk of the trigger modes and file
// tests is the same for a local folder and an FTP folder.
class SourceFolder {
public:
  struct Item {
    QString name;
    bool plainFile = true;
    // What tells that the file has changed: its size and a stamp of its
    // last change (as precise as the folder tells it).
    qint64 size = -1;
    QString changed;
  };
  virtual ~SourceFolder() = default;
  virtual QString display() const = 0;
  virtual QList<Item> list() = 0;
  // The file as it is now, looked at again after the last list(); nothing
  // when it is gone.
  virtual std::optional<Item> current(const QString &name) = 0;
  // What tells this version of the file from a later one, looked at now as
  // finely as the folder tells it (its size and time of change); nothing
  // when the file is gone.
  struct Stamp {
    qint64 size = -1;
    QString changed;
    bool operator==(const Stamp &) const = default;
  };
  virtual std::optional<Stamp> stampNow(const QString &name) = 0;
  // Whether a program still has the file open for writing, where the
  // folder can tell.
  virtual bool openForWriting(const QString &) { return false; }
  virtual void deleteTrigger(const QString &name) = 0;
  // Whether the last list() found the item claimed by a collection that
  // this copy may finish (one cut off, of this copy or of one that ended).
  virtual bool claimedBefore(const Item &item) const = 0;
  // Brings the file into the work folder as workPath and queues it; `line`
  // is the log line that announces the move. False when the file changed
  // while it was taken and stays where it is (logged).
  virtual bool collect(const QString &name, const QString &workPath, const QString &line) = 0;
  // A remote folder: "item" lines, the corresponding search walks the
  // pass's listing, and a walk that finds nothing says nothing.
  virtual bool remote() const = 0;
};
void WalkSourceFolder(int key, SourceFolder &folder);
// How long a file must stay the same before it is collected (milliseconds).
qint64 SettleTime();
// The walk's monotonic clock (milliseconds) and its pause between looks at
// a file that has not settled yet; tests put their own in place (members
// left empty give back the real ones).
struct WalkClock {
  std::function<qint64()> now;
  std::function<void(qint64)> pause;
};
WalkClock &walkClock();
void SetWalkClockForTests(WalkClock clock);

// False: a folder check failed (its critical line is written).
bool CollectFolderDataSources(int key);
bool CollectFTPDataSources(int key);
// Makes claims of the messages an earlier version recorded as taken in the
// work folder (ImportMailTaken.json), which then goes.
void AdoptMailTakenRecord();
// Whether a trigger message was found; nothing after a POP3 failure, which
// has been logged. messageFailed is set when the sources of a message could
// not be taken (logged; the check went on with the other messages).
std::optional<bool> CheckPOP3Trigger(int key, int dataSourceType, bool &messageFailed);
// Replaces every zip entry of the import's by the files extracted from it.
// False when some archive could not be unzipped (logged): it stays queued
// for the next run, and the others were unzipped all the same.
bool UnzipDataSources(int key);

} // namespace mod35ScheduledImports::detail
