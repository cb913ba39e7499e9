#pragma once
// The frame every importer of reference and master records runs: the start
// line, the count pass over the intermediate file, the header line, the
// record loop with blank rows, progress and the counts, and the completion
// line. The member importers bring only their own record logic.
//
// One record is one transaction on the shop connection: a record is stored
// whole or not at all. A record that the member refuses (a data error) is
// counted as skipped and the run goes on; an error that leaves the member
// (database, file) undoes that record's writes and ends the import, which
// the run logs as a critical error with the import's last SQL.
//
// A record counts once it and the progress mark are committed together.
// When the database ends the transaction itself (SQLite does on a full disk
// or an I/O error, whichever statement of a record, a log line or the mark
// failed), the import ends at that record: the connection writes nothing
// until the frame has rolled the transaction back, so no later record is
// tried and nothing is stored on its own, and the mark stays on the last
// record committed.
//
// Usage:
//   ReferenceImportFrame frame(QStringLiteral("Conditions"), call);
//   frame.begin();
//   frame.run([&] { ...read the fields, look up, write...; return Outcome::Added; });
//   frame.finish();

#include "imports/ImportKinds.h"
#include "imports/mod35Import.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace ado {
class Recordset;
}

namespace referenceimports {

// What the import mode allows: 0 adding and updating, 1 and 2 adding only,
// 3 updating only ("Update Existing Records Only" never adds a record), any
// other value neither.
struct ImportModeFlags {
  bool mayAdd = false;
  bool mayUpdate = false;
  static ImportModeFlags of(int importMode);
};

// The counts of one import and the text of its completion line after
// "Completed importing <kind>: ".
struct ImportCounts {
  qint32 added = 0;
  qint32 updated = 0;
  qint32 skipped = 0;
  QString text() const;
};

// Refused: the record found out only after writing that it cannot be
// stored; its writes are undone and it is counted as skipped, with the
// data error given to refuse().
enum class Outcome { Added, Updated, Skipped, Refused };

// One record's transaction on gShopConnection: begun when it is made,
// undone when it goes without commit(). User input waits meanwhile, so that
// no command of the window runs inside it.
class ImportRecordTransaction {
public:
  ImportRecordTransaction();
  ~ImportRecordTransaction();
  ImportRecordTransaction(const ImportRecordTransaction &) = delete;
  ImportRecordTransaction &operator=(const ImportRecordTransaction &) = delete;
  void commit();

private:
  bool open_ = false;
  bool undoPoint_ = false; // inside a group of records (see run())
  struct Hold;
  Hold *hold_ = nullptr;
};

class ReferenceImportFrame {
public:
  // kind: the words of the start and completion lines ("Customers").
  ReferenceImportFrame(const QString &kind, const ImportCall &call);

  const ImportCall &call() const { return call_; }
  ImportModeFlags mode() const { return mode_; }
  ImportCounts &counts() { return counts_; }

  // Writes "Beginning <kind> import" (or startName in place of the kind)
  // and counts the records of the file (the header line left out), record
  // number and count starting at 0.
  void begin(const QString &startName = QString());
  // Walks the records. For each non-empty line the record context is set
  // and `record` runs inside the record's transaction; its outcome is
  // counted. An empty line is a blank row (skipped, one data error). After
  // every line: the progress with progressText. On the embedded database
  // the records are committed in short groups, each record undone alone.
  // Found by import benchmark: a commit per record spent most of a large
  // import rewriting the journal file.
  void run(const std::function<Outcome()> &record,
           const QString &progressText = QStringLiteral("Importing Record"));
  // Undoes the running record and writes "Data Error: Record n of m" and
  // the reason after the undo; the record returns what this returns.
  Outcome refuse(const QString &reason);
  // Work of the running record that has to wait until the record is stored
  // (printing, which no undo takes back): it runs once the record's
  // transaction is committed and is dropped when the record is undone.
  void afterCommit(std::function<void()> work);
  // "Completed importing <kind>: " and the counts, at level 1.
  void finish();

  // A line of the running process at level 2.
  static void log(const QString &line);

  // The record's keyed row, looked up: a new row is added to rs when there
  // is none and the mode allows adding, the row found is the one written
  // when the mode allows updating; Skipped otherwise.
  Outcome decide(ado::Recordset &rs) const;
  // The look-up and write of a keyed record: sql (stored as the import's
  // last SQL) opened updatable on the shop connection, decide(), and for a
  // row to be written write(row, outcome), then the row saved.
  Outcome writeRow(const QString &sql,
                   const std::function<void(ado::Recordset &, Outcome)> &write) const;

private:
  QString kind_;
  ImportCall call_;
  ImportModeFlags mode_;
  ImportCounts counts_;
  QString refusal_;
  std::vector<std::function<void()>> afterCommit_;
  std::optional<mod35Import::ImportRecordWalk> walk_;
};

// "Data Error: Record n of m: Field <name>: No value"; the record is
// skipped.
Outcome missingValue(int field);
// The same refusal with another reason (": Field <name>" + reason).
Outcome refuseField(int field, const QString &reason);

// Writes a row's columns from the record's fields, each read with the
// column's stored value as the reader's default: a field the file does not
// supply keeps the stored value (empty, 0 or false on a new row), a
// supplied empty text clears it.
class RowWriter {
public:
  explicit RowWriter(ado::Recordset &rs) : rs_(rs) {}
  void text(int field, const QString &column, int length);
  double number(int field, const QString &column, double minimum, double maximum, int decimals);
  // A money amount within the largest amount either way, in the
  // currency's decimals.
  double money(int field, const QString &column);
  // Stored as the dialect's true number or 0.
  void boolean(int field, const QString &column);
  // The stored value as a number (0 when empty).
  double stored(const QString &column) const;

private:
  ado::Recordset &rs_;
};

// The record's text in a line that names it: "Record n of m".
QString recordText();
// A part number or code as it is keyed: its leading "*" and "%" removed
// (those mark look-ups where the program's users type it).
QString withoutLeadingMarks(QString code);
// A number as the seven digits of an account ("0000123"; "-0000005").
QString accountText(qint64 number);

// The statement, stored first as the import's last SQL.
QString lastSql(const QString &sql);
// Whether the read-only look-up finds a row (the statement stored first).
bool rowFound(const QString &sql);

} // namespace referenceimports
