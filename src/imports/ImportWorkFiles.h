#pragma once
// The collected files of the scheduled imports, kept in the shop database
// (table ImportWorkFiles, their bytes in ImportWorkFileParts) for as long as
// they wait in a copy's data-source list, so that a file is not lost with
// the copy of the program that collected it. The work folder is the copy's
// own (the user's temporary folder on its computer): when that copy ends for
// good in the middle of an import, whatever copy of the shop runs the import
// next takes the file over from the shop and finishes it.
//
// A row names the copy that holds the file (its computer and work folder:
// the Holder) and that copy's session; a copy whose session has ended has
// left its files for the others. Taking a file over gives the row and the
// file's progress mark (ImportProgress.h) the new copy's name in one
// transaction, so that the new copy's import goes on after the last record
// stored, and the ended copy, should it come back, finds the file no longer
// its own.
//
// Every function raises the database's errors (the tables are made when a
// shop lacks them, see importprogress::EnsureTables).

#include <QList>
#include <QString>
#include <functional>

namespace importworkfiles {

// One copy of the program: its computer and its work folder.
struct Holder {
  QString workstation;
  QString workFolder;
  bool operator==(const Holder &) const = default;
};

// This copy, with its work folder.
Holder ThisCopy(const QString &workFolder);

struct KeptFile {
  qint32 key = 0;
  Holder holder;
  qint32 sessionID = 0;
  int importKey = 0;
  int kind = 0; // importsources::SourceKind
  // The name in the holder's work folder (the 18-digit stamp and the name
  // the file had at its source).
  QString workFile;
  int attempts = 0;
  qint32 progress = 0;
  // While the file was still being moved in from a local folder: the source
  // file as found (see importsources::DataSourceEntry).
  QString origin;
  qint64 originSize = -1;
  qint64 originModified = 0;
  qint64 size = -1;
  // All its bytes are kept (false while they are being stored).
  bool complete = false;
  // What a copy updates of its own row as its list changes.
  bool sameState(const KeptFile &o) const {
    return sessionID == o.sessionID && importKey == o.importKey && attempts == o.attempts &&
           progress == o.progress && origin == o.origin && originSize == o.originSize &&
           originModified == o.originModified;
  }
};

// The files the copy keeps, oldest first.
QList<KeptFile> KeptBy(const Holder &holder);
// The files of the import that other copies keep, oldest first.
QList<KeptFile> KeptByOthers(int importKey, const Holder &holder);

// Keeps the file at `path` (its bytes and the state in `file`, whose holder
// and work file name the row); the row's key. A keeping cut off leaves a row
// that is not complete.
qint32 Keep(const KeptFile &file, const QString &path, const std::function<void()> &yield = {});
// The same in two steps, so that the row becomes whole in one transaction
// with what else the caller writes: KeepBytes stores the row (not complete)
// and its bytes, Complete makes it whole.
struct Stored {
  qint32 key = 0;
  qint64 size = 0;
  int parts = 0;
};
Stored KeepBytes(const KeptFile &file, const QString &path,
                 const std::function<void()> &yield = {});
void Complete(const Stored &stored);
// Writes the state of the copy's own row (session, import, attempts,
// progress, origin).
void Update(const KeptFile &file);
// Removes the row and its bytes.
void Forget(qint32 key);
// Gives the row, as it was read, that session (the copy's own row, left by
// an earlier session of it). False when the row has changed since.
bool Claim(const KeptFile &file, qint32 sessionID);

// Writes the kept bytes to `path` (under a passing name until they are
// whole); raises rt::RuntimeError when they are not all there.
void Fetch(const KeptFile &file, const QString &path, const std::function<void()> &yield = {});
// Gives the row, as it was read, to `to` under `workFile`, with the file's
// progress mark and pending items (whose computer name is the holder's), in
// one transaction. False when the row
// has changed since (another copy took it, or its holder came back).
bool TakeOver(const KeptFile &file, const Holder &to, qint32 sessionID, const QString &workFile);

} // namespace importworkfiles
