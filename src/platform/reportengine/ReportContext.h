#pragma once
// The formula context of a running report: the joined rows of its tables,
// the current record, group and page, and its formula fields. Internal to
// the engine.
#include "platform/reportengine/Formula.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace reportengine {

class FormulaField;
class Report;

struct TableData {
  QString name;
  QHash<QString, int> columns; // lower-case column name -> index
  // Columns of the table that the report's formulas do not name, left out
  // of its statement (lower case).
  QSet<QString> unread;
  QList<QVariantList> rows;
};

struct ReportData {
  std::vector<TableData> tables;
  QHash<QString, int> tableIndex;     // lower-case table name -> index
  std::vector<std::vector<int>> rows; // per joined record: row of each table, -1 for none
};

class ReportContext : public FormulaContext {
public:
  explicit ReportContext(Report &report, const ReportData *data = nullptr)
      : report_(report), data_(data) {}

  // Every record made current counts as a new one, also when it comes into
  // the same row of the tables as the one before.
  void setRow(int index) {
    row_ = index;
    ++rowVersion_;
  }
  int row() const { return row_; }

  Value field(const QString &table, const QString &column) override;
  // Each formula field is worked out once for a state of the report (the
  // record, group, page, page count and the section's group level) and
  // taken from there while that state lasts.
  Value formula(const QString &name) override;
  bool knownSummary(const QString &key, bool count, Value *value) override {
    return knownSummaries && knownSummaries(key, count, value);
  }
  // Forgets every formula field's value (a new layout pass begins).
  void forgetFormulaValues() { ++epoch_; }
  int groupNumber() override { return group; }
  int recordNumber() override { return record; }
  int pageNumber() override { return page; }
  int totalPageCount() override {
    totalPagesAsked = true;
    return totalPages;
  }
  void forEachSummaryRecord(const std::function<void()> &each) override;

  int group = 1;
  int record = 1;
  int page = 1;
  // The pages of the finished layout; a report that asks for it is laid out
  // again once the count is known.
  int totalPages = 1;
  bool totalPagesAsked = false;
  // The group level of the section being formatted (0: not a group section),
  // and per group level the first and last record of each record's group.
  int summaryLevel = 0;
  std::vector<std::vector<std::pair<int, int>>> groupRanges;
  // Set when the records are not all held: runs `each` for every record
  // that a summary covers now (of the report, or of the current group of
  // the section's level), read again, with that record current.
  std::function<void(const std::function<void()> &each)> summaryRecords;
  // Set when the summaries were worked out before the layout: see
  // FormulaContext::knownSummary.
  std::function<bool(const QString &key, bool count, Value *value)> knownSummaries;

private:
  Report &report_;
  const ReportData *data_;
  int row_ = -1;
  quint64 rowVersion_ = 0;
  quint64 epoch_ = 0;
  struct State {
    int row;
    quint64 rowVersion, epoch, generation;
    int record, group, page, totalPages, summaryLevel;
    bool operator==(const State &o) const {
      return row == o.row && rowVersion == o.rowVersion && epoch == o.epoch &&
             generation == o.generation && record == o.record && group == o.group &&
             page == o.page && totalPages == o.totalPages && summaryLevel == o.summaryLevel;
    }
  };
  State state() const;
  struct Known {
    State state;
    Value value;
  };
  QHash<const FormulaField *, Known> known_;
  // The formula fields being evaluated, outermost first, and how deep they
  // nest together.
  std::vector<const FormulaField *> stack_;
  QSet<const FormulaField *> onStack_;
  int nesting_ = 0;
  // Table and column indexes by the names as the formulas write them.
  QHash<QString, int> tablesAsWritten_;
  std::vector<QHash<QString, int>> columnsAsWritten_;
};

struct PageSink;
class RenderedDocument;
class RowSourceFactory;

// The order of two values in groups and sort fields: Null first, then by
// kind, texts without regard to case.
int compareValues(const Value &a, const Value &b);

// What a run of the report did with its records, for tests and diagnostics.
struct RenderStats {
  bool streamed = false;          // laid out from the records as read (or sorted on the way)
  bool orderedByDatabase = false; // the statement's ORDER BY gave the groups' and sort's order
  qint64 recordsRead = 0;         // handed over by the database, before the selection
  qint64 recordsSelected = 0;
  qint64 mostRecordsHeld = 0; // the most records in memory at once
  int sortRuns = 0;           // sorted runs written to temporary files
  QStringList statements;     // the SELECT statements run
};

// Bytes of records that a report sorts in memory before it sorts them on disk.
constexpr qint64 kSortMemory = 24 * 1024 * 1024;

// Reads the report's records and lays it out; the pages go to `sink` as they
// are finished when one is given. A report that allows it is laid out while
// its records are read, holding only the one at hand (and, when the engine
// sorts them, a bounded part of them in memory: `sortMemory` bytes, the rest
// sorted in temporary files); `stream` false reads them all first, as every
// report's layout can.
std::shared_ptr<RenderedDocument> renderReport(Report &report, RowSourceFactory &factory,
                                               const PageSink *sink = nullptr, bool stream = true,
                                               RenderStats *stats = nullptr,
                                               qint64 sortMemory = kSortMemory);

} // namespace reportengine
