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

  void setRow(int index) { row_ = index; }
  int row() const { return row_; }

  Value field(const QString &table, const QString &column) override;
  Value formula(const QString &name) override;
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
  // Set when the records are not all held: runs `each` for every record of
  // the report, read again, with that record current.
  std::function<void(const std::function<void()> &each)> summaryRecords;

private:
  Report &report_;
  const ReportData *data_;
  int row_ = -1;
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

// Reads the report's records and lays it out; the pages go to `sink` as they
// are finished when one is given. A report that allows it is laid out while
// its records are read, holding only the one at hand; `stream` false reads
// them all first, as every report's layout can.
std::shared_ptr<RenderedDocument> renderReport(Report &report, RowSourceFactory &factory,
                                               const PageSink *sink = nullptr, bool stream = true);

} // namespace reportengine
