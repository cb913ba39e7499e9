#pragma once
// How far the import of a work file has got, kept in the shop database
// (table ImportProgress) so that a program stopped in the middle of an
// import (a crash, SIGKILL, a power loss) takes the file up again after the
// last record it stored, instead of importing its first records twice.
//
// A mark names the work file (the computer of the copy of the program that
// imports it and the file's name in its work folder), its size and a digest
// of its bytes, and the number of the last record stored. A copy that takes
// over a file another copy left behind (ImportWorkFiles.h) gives the mark
// its own name; the copy that lost it then stores no more records of it:
// its next mark finds no row and raises. The mark is written inside the transaction that stores
// the records it covers (ImportRecordTransaction and the record groups of
// the reference import frame call WriteMark just before their commit), so
// the mark and the records it counts are stored together or not at all.
//
// The scheduled import run identifies the work file, looks up its mark,
// and calls BeginSource before the importer; the record walk
// (mod35Import::ImportRecordWalk) then passes over the records the mark
// covers and says so in the log. The run removes the mark once the source
// is done with (imported, set aside or dropped).
//
// A shop database made before the tables were in the template gets them the
// first time a mark is needed (every format).

#include <QString>
#include <functional>
#include <map>
#include <optional>

namespace importprogress {

// A work file's identity.
struct WorkFile {
  QString name; // the name in the work folder (without the folder)
  qint64 size = -1;
  QString digest; // SHA-256 of the bytes, in hex
};

struct Mark {
  qint32 record = 0; // the last record stored
  qint64 size = -1;
  QString digest;
  bool sameFile(const WorkFile &file) const { return size == file.size && digest == file.digest; }
};

// Reads the file for its identity, letting `yield` run between chunks.
// Raises rt::RuntimeError 75 when the file cannot be read.
WorkFile IdentifyWorkFile(const QString &path, const std::function<void()> &yield = {});

// A text as an SQL literal of the shop's format, and a statement run on the
// shop connection (kept as the run's last SQL): for the imports' own tables.
QString QuotedText(const QString &value);
int ExecuteStatement(const QString &sql);

// The computer name that marks (and the kept work files) carry: this copy's.
QString Workstation();
// Gives this copy another computer name (tests of copies on several
// workstations run on one host); empty: the host's again.
void SetWorkstationForTests(const QString &name);
// Gives a shop made before the tables were in the template the tables of
// the marks and of the kept work files. Raises the database's errors.
void EnsureTables();

// The mark of the work file of that name, made by this computer; none when
// there is none. Raises the database's errors.
std::optional<Mark> FindMark(const QString &workFileName);

// Makes the file the source being imported: its mark is written (a new one,
// or one that names these bytes) holding resumeAfter, and the record walk
// of the importer passes over the records up to resumeAfter. displayName is
// the name the log gives the source. Raises the database's errors.
void BeginSource(const WorkFile &file, qint32 resumeAfter, const QString &displayName);
// No source is being imported any more (nothing is written).
void EndSource();
// Whether a source is being imported, and after which record it resumes.
bool SourceActive();
qint32 ResumeAfter();
QString SourceDisplayName();

// Sets the mark of the source being imported to `record` on the shop
// connection, inside the caller's transaction. Nothing without a source, or
// for a record the mark has already passed. Raises (so that the caller's
// transaction is undone) when the mark no longer names this computer: the
// file was taken over by another copy.
void WriteMark(qint32 record);

// Removes the mark of the work file of that name, and what its import kept
// pending (nothing when it has none). Raises the database's errors.
void RemoveMark(const QString &workFileName);

// What an importer has still to finish once it has read the source's last
// record (the customers' second pass): items (numbers of the importer's
// own, each with a value), kept with the mark, inside the transaction of
// the record they come from. A run cut off leaves them for the run that
// takes the file up again, whose importer finishes them with its own; the
// importer clears them once finished, and they go with the mark.
// Keeps the item for the source being imported (nothing without a source);
// mayBeKept: the item may be kept already, and is then given the value.
void KeepPending(qint32 item, qint32 value, bool mayBeKept);
// The items kept for the source being imported, by item: those after
// `after`, at most `limit` of them (none without a source), so that a long
// list is read a part at a time. Raises the database's errors.
std::map<qint32, qint32> PendingItems(qint32 after, int limit);
// How many items are kept for the source being imported.
qint32 PendingCount();
// The statement that selects the items kept for the source being imported
// (IPItem), for a sub-query; empty without a source.
QString PendingItemsQuery();
// Removes the items kept for the source being imported, all of them or
// those up to `through`.
void ClearPending(std::optional<qint32> through = std::nullopt);

// The tables' definitions in the schema file format (the blocks the shop
// template holds too): the marks, the pending items, and the work files
// kept for the other copies of the program (ImportWorkFiles.h).
QString TableDefinition();

// Forgets that the table was found (tests that open another shop).
void ForgetTableForTests();

} // namespace importprogress
