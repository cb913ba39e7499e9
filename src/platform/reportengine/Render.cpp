// Running a report: reading and joining its tables, selecting and sorting the
// records, and laying the sections out on pages (Format events included).
#include "platform/reportengine/Document.h"
#include "platform/reportengine/QrCode.h"
#include "platform/reportengine/RecordSort.h"
#include "platform/reportengine/Report.h"
#include "platform/reportengine/ReportContext.h"
#include "platform/reportengine/RowSource.h"
#include "platform/service/StopSignal.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QRegularExpression>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace reportengine {

void stopWhenAsked() {
  if (service::stopRequested()) {
    throw ReportStopped();
  }
}

// ---------------------------------------------------------------- context

Value ReportContext::field(const QString &table, const QString &column) {
  if (!data_) {
    if (!report_.Database().table(table)) {
      throw FormulaError(
          QStringLiteral("The report has no table %1 for {%1.%2}.").arg(table, column));
    }
    return Value();
  }
  int t = tablesAsWritten_.value(table, -1);
  if (t < 0) {
    t = data_->tableIndex.value(table.toLower(), -1);
    if (t < 0) {
      throw FormulaError(
          QStringLiteral("The report has no table %1 for {%1.%2}.").arg(table, column));
    }
    tablesAsWritten_.insert(table, t);
  }
  const TableData &td = data_->tables[size_t(t)];
  if (columnsAsWritten_.size() <= size_t(t)) {
    columnsAsWritten_.resize(data_->tables.size());
  }
  int c = columnsAsWritten_[size_t(t)].value(column, -1);
  if (c < 0) {
    c = td.columns.value(column.toLower(), -1);
    if (c < 0) {
      if (td.unread.contains(column.toLower())) {
        // Only a formula set while the report is laid out can name a column
        // that none of its formulas named when its records were read.
        throw FormulaError(QStringLiteral("The column %2 of the table %1 was not read for this "
                                          "report: no formula named it when it began.")
                               .arg(td.name, column));
      }
      throw FormulaError(QStringLiteral("The table %1 has no column %2.").arg(td.name, column));
    }
    columnsAsWritten_[size_t(t)].insert(column, c);
  }
  if (row_ < 0 || size_t(row_) >= data_->rows.size()) {
    return Value();
  }
  const int r = data_->rows[size_t(row_)][size_t(t)];
  if (r < 0) {
    return Value();
  }
  return Value::fromVariant(td.rows[r].value(c));
}

ReportContext::State ReportContext::state() const {
  return State{row_,   rowVersion_, epoch_, report_.formulaGeneration(), record, group, page,
               totalPages, summaryLevel};
}

Value ReportContext::formula(const QString &name) {
  stopWhenAsked();
  const FormulaField *f = report_.formulaField(name);
  if (!f) {
    throw FormulaError(QStringLiteral("The report has no formula {@%1}.").arg(name));
  }
  // A formula that others refer to many times over (each referring to the
  // next twice, say) is worked out once for the state at hand.
  const auto known = known_.constFind(f);
  if (known != known_.constEnd() && known->state == state()) {
    return known->value;
  }
  if (onStack_.contains(f)) {
    throw FormulaError(
        QStringLiteral("The formula {@%1} refers to itself.").arg(f->FormulaFieldName()));
  }
  const Formula &parsed = f->parsed();
  if (!parsed.ok()) {
    throw FormulaError(QStringLiteral("The formula {@%1} is not valid: %2")
                           .arg(f->FormulaFieldName(), parsed.error()));
  }
  // Each formula referred to is evaluated inside the one that refers to it:
  // together they nest no deeper than one formula may, so that a long chain
  // of references ends in this error and not in the stack's end.
  if (nesting_ + parsed.nesting() > kMaxNesting) {
    const QString outer =
        stack_.empty() ? f->FormulaFieldName() : stack_.front()->FormulaFieldName();
    throw FormulaError(QStringLiteral("The formula {@%1} nests deeper than %2 levels through the "
                                      "formulas it refers to (at {@%3}).")
                           .arg(outer)
                           .arg(kMaxNesting)
                           .arg(f->FormulaFieldName()));
  }
  stack_.push_back(f);
  onStack_.insert(f);
  nesting_ += parsed.nesting();
  struct Pop {
    ReportContext &c;
    int nesting;
    ~Pop() {
      c.onStack_.remove(c.stack_.back());
      c.stack_.pop_back();
      c.nesting_ -= nesting;
    }
  } pop{*this, parsed.nesting()};
  try {
    Value value = parsed.evaluate(*this);
    known_.insert(f, Known{state(), value});
    return value;
  } catch (const FormulaError &e) {
    if (e.message().startsWith(QLatin1String("The formula {@"))) {
      throw;
    }
    throw FormulaError(
        QStringLiteral("The formula {@%1}: %2").arg(f->FormulaFieldName(), e.message()));
  }
}

void ReportContext::forEachSummaryRecord(const std::function<void()> &each) {
  if (!data_) {
    each();
    return;
  }
  struct Restore {
    ReportContext &c;
    int row, record;
    ~Restore() {
      c.setRow(row);
      c.record = record;
    }
  } restore{*this, row_, record};
  if (summaryRecords) {
    summaryRecords(each);
    return;
  }
  const int count = int(data_->rows.size());
  if (count == 0) {
    return;
  }
  int first = 0;
  int last = count - 1;
  if (summaryLevel > 0 && size_t(summaryLevel) <= groupRanges.size() && row_ >= 0 && row_ < count) {
    const auto &range = groupRanges[size_t(summaryLevel - 1)][size_t(row_)];
    first = range.first;
    last = range.second;
  }
  for (int i = first; i <= last; ++i) {
    row_ = i;
    record = i + 1;
    each();
  }
}

namespace {

// ---------------------------------------------------------------- data

QString joinKey(const QVariant &v) {
  const Value value = Value::fromVariant(v);
  switch (value.kind()) {
  case Value::Kind::Null:
    return QString();
  case Value::Kind::Number:
    return QStringLiteral("n:") + QString::number(value.toNumber(), 'g', 17);
  case Value::Kind::Boolean:
    return value.toBool() ? QStringLiteral("b:1") : QStringLiteral("b:0");
  case Value::Kind::Text:
    // Text keys match without regard to case, as the shop database compares them.
    return QStringLiteral("s:") + value.toText().toCaseFolded();
  case Value::Kind::DateTime:
    return QStringLiteral("d:") + value.toDateTime().toString(Qt::ISODateWithMs);
  }
  return QString();
}

int columnOf(const TableData &t, const QString &column) {
  const int c = t.columns.value(column.toLower(), -1);
  if (c < 0) {
    throw ReportError(
        QStringLiteral("The table %1 has no column %2 for its link.").arg(t.name, column));
  }
  return c;
}

// A number as SQL reads it, the same in every dialect.
QString sqlNumber(double d) {
  return QString::number(d, 'g', 17);
}

// The one statement that reads the report's tables, when they all come from
// one database that runs SQL and every link joins number columns: the links
// become joins and the selection's field tests become conditions, so the
// database hands over only the records that can be selected, already joined.
struct JoinedQuery {
  std::unique_ptr<RowSource> source;
  std::vector<int> widths; // each table's columns in a row of the statement
  QString sql;
  bool ordered = false; // the statement's ORDER BY gives the groups' and sort fields' order
  RenderStats *stats = nullptr;

  // Runs the statement, each row to `row`. A failing database is reported as
  // the report's tables that cannot be read; what `row` throws passes as it is.
  void run(const std::function<void(const QVariantList &)> &row) const {
    bool inRow = false;
    if (stats) {
      stats->statements << sql;
    }
    try {
      source->query(sql, [&](const QVariantList &values) {
        inRow = true;
        stopWhenAsked();
        if (stats) {
          ++stats->recordsRead;
        }
        row(values);
        inRow = false;
      });
    } catch (const ReportStopped &) {
      throw;
    } catch (const ReportError &e) {
      if (inRow) {
        throw;
      }
      throw ReportError(
          QStringLiteral("The tables of the report cannot be read: %1").arg(e.description()));
    }
  }

  // Puts one row of the statement into row `slot` of each table.
  void store(ReportData &data, const QVariantList &values, int slot) const {
    int at = 0;
    for (size_t t = 0; t < widths.size(); ++t) {
      QList<QVariantList> &rows = data.tables[t].rows;
      QVariantList cells = values.mid(at, widths[t]);
      if (slot < rows.size()) {
        rows[slot] = std::move(cells);
      } else {
        rows.resize(slot);
        rows.append(std::move(cells));
      }
      at += widths[t];
    }
  }
};

// What the statement is to read and in which order.
struct QueryShape {
  // The columns the report's formulas name, "table.column" in lower case;
  // null: every column.
  const QSet<QString> *wanted = nullptr;
  // The group and sort formulas, for an ORDER BY when they all are number
  // columns (or formula fields that are nothing but one).
  const std::vector<Formula> *keys = nullptr;
  const std::vector<bool> *descending = nullptr;
};

// The statement, with the tables' names and columns set up in `data`; empty
// when the report is read table by table instead.
std::optional<JoinedQuery> joinedQuery(Report &report, RowSourceFactory &factory, ReportData &data,
                                       const QueryShape &shape = QueryShape()) {
  const auto &tables = report.Database().Tables();
  if (tables.empty()) {
    return std::nullopt;
  }
  const ConnectionPropertyPairs &props = tables[0]->ConnectionProperties().items();
  if (props.isEmpty()) {
    return std::nullopt;
  }
  for (const auto &table : tables) {
    if (table->ConnectionProperties().items() != props) {
      return std::nullopt;
    }
  }
  std::unique_ptr<RowSource> source;
  std::vector<TableShape> shapes;
  try {
    source = factory.open(props);
    if (!source->runsQueries()) {
      return std::nullopt;
    }
    for (const auto &table : tables) {
      shapes.push_back(source->describeTable(table->Location()));
    }
  } catch (const ReportStopped &) {
    throw;
  } catch (const ReportError &) {
    return std::nullopt; // the table-by-table reading tells which table fails
  }
  auto alias = [](size_t t) { return QStringLiteral("t") + QString::number(t); };
  // Each table's columns as the database names them, by their lower-case names.
  std::vector<QHash<QString, int>> shapeColumns(tables.size());
  QStringList select;
  JoinedQuery joined;
  for (size_t t = 0; t < tables.size(); ++t) {
    TableData td;
    td.name = tables[t]->Name();
    const QString prefix = td.name.toLower() + QLatin1Char('.');
    int width = 0;
    for (int i = 0; i < shapes[t].columns.size(); ++i) {
      const QString lower = shapes[t].columns[i].toLower();
      shapeColumns[t].insert(lower, i);
      if (shape.wanted && !shape.wanted->contains(prefix + lower)) {
        td.unread.insert(lower);
        continue;
      }
      // The database's names were read from it; each is still quoted as an
      // identifier, so that no name can become part of the statement.
      td.columns.insert(lower, width++);
      select << alias(t) + QLatin1Char('.') + source->quoteName(shapes[t].columns[i]);
    }
    joined.widths.push_back(width);
    data.tableIndex.insert(td.name.toLower(), int(t));
    data.tables.push_back(std::move(td));
  }
  auto numericColumn = [&](const QString &table, const QString &column, QString *sql) {
    const int t = data.tableIndex.value(table.toLower(), -1);
    if (t < 0) {
      return false;
    }
    const int c = shapeColumns[size_t(t)].value(column.toLower(), -1);
    if (c < 0 || !shapes[size_t(t)].numeric.value(c)) {
      return false;
    }
    *sql = alias(size_t(t)) + QLatin1Char('.') + source->quoteName(shapes[size_t(t)].columns[c]);
    return true;
  };

  QString from = source->quoteName(tables[0]->Location()) + QStringLiteral(" ") + alias(0);
  for (size_t t = 1; t < tables.size(); ++t) {
    const TableLink *link = nullptr;
    for (const TableLink &l : report.links()) {
      if (l.toTable.compare(tables[t]->Name(), Qt::CaseInsensitive) == 0) {
        link = &l;
        break;
      }
    }
    QString on = QStringLiteral("1=1"); // an unlinked table goes with every record
    if (link) {
      QString fromColumn, toColumn;
      const int fromTable = data.tableIndex.value(link->fromTable.toLower(), -1);
      if (fromTable < 0 || size_t(fromTable) >= t ||
          !numericColumn(link->fromTable, link->fromColumn, &fromColumn) ||
          !numericColumn(tables[t]->Name(), link->toColumn, &toColumn)) {
        data = ReportData();
        return std::nullopt; // text keys match without case in the engine's own join
      }
      on = toColumn + QStringLiteral("=") + fromColumn;
    }
    from += (link && link->inner ? QStringLiteral(" INNER JOIN ") : QStringLiteral(" LEFT JOIN ")) +
            source->quoteName(tables[t]->Location()) + QLatin1Char(' ') + alias(t) +
            QStringLiteral(" ON ") + on;
  }
  // The selection's tests of number columns against numbers (a Null read
  // as a number where the formula says so) go to the database: it hands over
  // only records that can be selected, and the formula still judges each.
  QStringList where;
  for (const Formula::FieldCondition &c :
       Formula::parse(report.RecordSelectionFormula()).necessaryConditions()) {
    QString column;
    if (!numericColumn(c.table, c.column, &column)) {
      continue;
    }
    switch (c.kind) {
    case Formula::FieldCondition::IsNull:
      where << column + QStringLiteral(" IS NULL");
      break;
    case Formula::FieldCondition::NotNull:
      where << column + QStringLiteral(" IS NOT NULL");
      break;
    case Formula::FieldCondition::Compare:
      if (!std::isfinite(c.number) || (c.nullAs && !std::isfinite(c.nullValue))) {
        break;
      }
      if (c.nullAs) {
        column = QStringLiteral("COALESCE(") + column + QLatin1Char(',') + sqlNumber(c.nullValue) +
                 QLatin1Char(')');
      }
      where << column + c.op + sqlNumber(c.number);
      break;
    }
  }
  // The order of the groups and sort fields, when the database sorts as the
  // engine does: number columns (Null first, as here) and nothing else.
  QStringList order;
  if (shape.keys && !shape.keys->empty()) {
    for (size_t k = 0; k < shape.keys->size(); ++k) {
      const Formula *key = &(*shape.keys)[k];
      QString table, column, name, sql;
      bool found = false;
      for (int depth = 0; depth < 32 && key; ++depth) {
        if (key->isField(&table, &column)) {
          found = numericColumn(table, column, &sql);
          break;
        }
        const FormulaField *f = key->isFormulaReference(&name) ? report.formulaField(name) : nullptr;
        key = f ? &f->parsed() : nullptr;
      }
      if (!found) {
        order.clear();
        break;
      }
      order << sql + ((*shape.descending)[k] ? QStringLiteral(" DESC") : QString());
    }
  }
  QString sql = QStringLiteral("SELECT ") +
                (select.isEmpty() ? QStringLiteral("0") : select.join(QLatin1Char(','))) +
                QStringLiteral(" FROM ") + from;
  if (!where.isEmpty()) {
    sql += QStringLiteral(" WHERE (") + where.join(QStringLiteral(") AND (")) + QLatin1Char(')');
  }
  if (!order.isEmpty()) {
    sql += QStringLiteral(" ORDER BY ") + order.join(QLatin1Char(','));
    joined.ordered = true;
  }
  joined.source = std::move(source);
  joined.sql = sql;
  return joined;
}

// The tables read one by one and joined by the engine.
ReportData loadTables(Report &report, RowSourceFactory &factory) {
  ReportData data;
  std::vector<std::pair<ConnectionPropertyPairs, std::unique_ptr<RowSource>>> sources;
  const auto &tables = report.Database().Tables();
  for (const auto &table : tables) {
    const ConnectionPropertyPairs &props = table->ConnectionProperties().items();
    if (props.isEmpty()) {
      throw ReportError(QStringLiteral("The table %1 of the report is not connected to a database.")
                            .arg(table->Name()));
    }
    RowSource *source = nullptr;
    for (auto &s : sources) {
      if (s.first == props) {
        source = s.second.get();
      }
    }
    TableData td;
    td.name = table->Name();
    try {
      if (!source) {
        sources.emplace_back(props, factory.open(props));
        source = sources.back().second.get();
      }
      TableRows rows = source->readTable(table->Location());
      for (int i = 0; i < rows.columns.size(); ++i) {
        td.columns.insert(rows.columns[i].toLower(), i);
      }
      td.rows = std::move(rows.rows);
    } catch (const ReportError &e) {
      throw ReportError(QStringLiteral("The table %1 of the report cannot be read: %2")
                            .arg(table->Name(), e.description()));
    }
    data.tableIndex.insert(td.name.toLower(), int(data.tables.size()));
    data.tables.push_back(std::move(td));
  }
  if (data.tables.empty()) {
    data.rows.push_back({}); // a report without tables prints its sections once
    return data;
  }
  const size_t n = data.tables.size();
  for (int i = 0; i < data.tables[0].rows.size(); ++i) {
    std::vector<int> row(n, -1);
    row[0] = i;
    data.rows.push_back(std::move(row));
  }
  for (size_t t = 1; t < n; ++t) {
    const TableData &target = data.tables[t];
    const TableLink *link = nullptr;
    for (const TableLink &l : report.links()) {
      if (l.toTable.compare(target.name, Qt::CaseInsensitive) == 0) {
        link = &l;
        break;
      }
    }
    std::vector<std::vector<int>> joined;
    if (!link) {
      // An unlinked table (the company row, say) goes with every record.
      for (const auto &row : data.rows) {
        if (target.rows.isEmpty()) {
          joined.push_back(row);
        }
        for (int m = 0; m < target.rows.size(); ++m) {
          auto copy = row;
          copy[t] = m;
          joined.push_back(std::move(copy));
        }
      }
    } else {
      const int from = data.tableIndex.value(link->fromTable.toLower());
      const TableData &source = data.tables[size_t(from)];
      const int fromColumn = columnOf(source, link->fromColumn);
      const int toColumn = columnOf(target, link->toColumn);
      QHash<QString, QList<int>> index;
      for (int m = 0; m < target.rows.size(); ++m) {
        const QString key = joinKey(target.rows[m].value(toColumn));
        if (!key.isEmpty()) {
          index[key].append(m);
        }
      }
      for (const auto &row : data.rows) {
        QList<int> matches;
        if (row[size_t(from)] >= 0) {
          const QString key = joinKey(source.rows[row[size_t(from)]].value(fromColumn));
          if (!key.isEmpty()) {
            matches = index.value(key);
          }
        }
        if (matches.isEmpty()) {
          if (!link->inner) {
            joined.push_back(row);
          }
          continue;
        }
        for (int m : matches) {
          auto copy = row;
          copy[t] = m;
          joined.push_back(std::move(copy));
        }
      }
    }
    data.rows = std::move(joined);
  }
  return data;
}

} // namespace

int compareValues(const Value &a, const Value &b) {
  if (a.kind() != b.kind()) {
    return int(a.kind()) < int(b.kind()) ? -1 : 1; // Null first
  }
  switch (a.kind()) {
  case Value::Kind::Null:
    return 0;
  case Value::Kind::Boolean:
    return int(a.toBool()) - int(b.toBool());
  case Value::Kind::Number:
    return a.toNumber() < b.toNumber() ? -1 : (a.toNumber() > b.toNumber() ? 1 : 0);
  case Value::Kind::Text:
    return QString::compare(a.toText(), b.toText(), Qt::CaseInsensitive);
  case Value::Kind::DateTime:
    return a.toDateTime() < b.toDateTime() ? -1 : (a.toDateTime() > b.toDateTime() ? 1 : 0);
  }
  return 0;
}

namespace {

Formula parseOrFail(const QString &text, const QString &what) {
  Formula f = Formula::parse(text);
  if (!f.ok()) {
    throw ReportError(QStringLiteral("%1 is not valid: %2").arg(what, f.error()));
  }
  return f;
}

template <typename F> auto guarded(const QString &what, F &&f) -> decltype(f()) {
  try {
    return f();
  } catch (const FormulaError &e) {
    throw ReportError(QStringLiteral("%1: %2").arg(what, e.message()));
  }
}

// ---------------------------------------------------------------- layout

class Layout {
public:
  Layout(Report &report, ReportContext &context) : r_(report), ctx_(context) {
    const QSizeF size = report.pageSizeTwips();
    doc_ = std::make_shared<RenderedDocument>();
    doc_->pageSize = size;
    doc_->landscape = size.width() > size.height();
    for (const auto &s : report.Sections()) {
      if (s->kind() == SectionKind::PageHeader) {
        pageHeaders_.push_back(s.get());
      } else if (s->kind() == SectionKind::PageFooter) {
        pageFooters_.push_back(s.get());
        if (!s->Suppress()) {
          footerReserve_ += s->Height();
        }
      }
    }
  }

  void sectionsOf(SectionKind kind, int level = 0) {
    for (const auto &s : r_.Sections()) {
      if (s->kind() == kind && s->groupLevel() == level) {
        place(*s);
      }
    }
  }

  // Each finished page goes to the sink (when there is one) instead of
  // staying in the document, which then keeps only the page count.
  void setPageSink(const std::function<void(RenderedPage &&)> *sink) { sink_ = sink; }

  void begin() { startFirstPage(); }

  std::shared_ptr<RenderedDocument> finish() {
    if (!pageOpen_) {
      startPage();
    }
    finishPage();
    return doc_;
  }

private:
  Report &r_;
  ReportContext &ctx_;
  std::shared_ptr<RenderedDocument> doc_;
  const std::function<void(RenderedPage &&)> *sink_ = nullptr;
  std::vector<Section *> pageHeaders_, pageFooters_;
  double footerReserve_ = 0;
  double cursor_ = 0;
  double bodyTop_ = 0;
  double bodyBottom_ = 0;
  bool pageOpen_ = false;
  int headersOnPage_ = 0;

  // Objects' formulas, parsed once for all their instances (a Format
  // receiver may change a source; the new text is parsed when first seen).
  QHash<QString, std::shared_ptr<Formula>> formulas_;

  const Formula &parsed(const QString &text, const QString &what) {
    auto it = formulas_.find(text);
    if (it == formulas_.end()) {
      it = formulas_.insert(text, std::make_shared<Formula>(parseOrFail(text, what)));
    }
    return **it;
  }

  const Report::PageSetup &page() const { return r_.pageSetup(); }

  // A picture file named by the data; a file that is missing or is no
  // picture shows nothing rather than failing the form.
  QHash<QString, QImage> pictures_;
  QImage pictureFile(const QString &path) {
    const QString file = path.trimmed();
    if (file.isEmpty()) {
      return QImage();
    }
    auto it = pictures_.find(file);
    if (it == pictures_.end()) {
      QImage image;
      if (!image.load(file)) {
        image = QImage();
      }
      it = pictures_.insert(file, image);
    }
    return *it;
  }

  bool visible(const Section &s) {
    if (s.Suppress()) {
      return false;
    }
    if (s.suppressIf().trimmed().isEmpty()) {
      return true;
    }
    const QString what = QStringLiteral("The suppression formula of section %1").arg(s.Name());
    const Formula &f = parsed(s.suppressIf(), what);
    return !guarded(what, [&] { return f.test(ctx_); });
  }

  void append(const QList<DrawOp> &ops, double y) {
    for (DrawOp op : ops) {
      op.rect.translate(page().marginLeft, y);
      doc_->pages.last().ops.append(op);
    }
  }

  // The first page opens with the report header; its page header follows it.
  void startFirstPage() {
    startPage(false);
    sectionsOf(SectionKind::ReportHeader);
    placePageHeaders();
  }

  void startPage(bool withHeaders = true) {
    stopWhenAsked();
    doc_->pages.append(RenderedPage());
    ctx_.page = doc_->pageCount();
    pageOpen_ = true;
    cursor_ = page().marginTop;
    bodyTop_ = cursor_;
    bodyBottom_ = doc_->pageSize.height() - page().marginBottom - footerReserve_;
    if (withHeaders) {
      placePageHeaders();
    }
  }

  void placePageHeaders() {
    if (headersOnPage_ == doc_->pageCount()) {
      return; // a report header that ran over onto this page already brought them
    }
    headersOnPage_ = doc_->pageCount();
    const double start = cursor_;
    for (Section *s : pageHeaders_) {
      double h = 0;
      QList<DrawOp> ops;
      if (format(*s, &ops, &h)) {
        append(ops, cursor_);
        cursor_ += h;
      }
    }
    bodyTop_ = cursor_;
    if (bodyBottom_ - bodyTop_ < 1 && start <= page().marginTop) {
      throw ReportError(QStringLiteral(
          "The page header and page footer of the report leave no room on the page."));
    }
  }

  void finishPage() {
    double y = doc_->pageSize.height() - page().marginBottom - footerReserve_;
    for (Section *s : pageFooters_) {
      double h = 0;
      QList<DrawOp> ops;
      if (format(*s, &ops, &h)) {
        append(ops, y);
        y += h;
      }
    }
    pageOpen_ = false;
    if (sink_ && *sink_) {
      RenderedPage done = std::move(doc_->pages.last());
      doc_->pages.removeLast();
      ++doc_->pagesHandedOver;
      (*sink_)(std::move(done));
    }
  }

  // Formats one instance of a section: false when it is suppressed.
  bool format(Section &s, QList<DrawOp> *ops, double *height) {
    ctx_.summaryLevel = s.groupLevel();
    if (!visible(s)) {
      return false;
    }
    emit s.Format(&s);
    *ops = layoutSection(s, height);
    return true;
  }

  void place(Section &s) {
    if (!pageOpen_) {
      startPage();
    }
    double h = 0;
    QList<DrawOp> ops;
    if (!format(s, &ops, &h)) {
      return;
    }
    if (cursor_ + h <= bodyBottom_ + 0.5) {
      append(ops, cursor_);
      cursor_ += h;
      return;
    }
    if (cursor_ > bodyTop_ && h <= bodyBottom_ - bodyTop_) {
      finishPage();
      startPage();
      append(ops, cursor_);
      cursor_ += h;
      return;
    }
    // Taller than a page: continue it on the next pages, line by line.
    std::stable_sort(ops.begin(), ops.end(),
                     [](const DrawOp &a, const DrawOp &b) { return a.rect.top() < b.rect.top(); });
    double base = cursor_;
    double shift = 0;
    for (DrawOp op : ops) {
      double y = base + op.rect.top() - shift;
      if (y + op.rect.height() > bodyBottom_ + 0.5 && op.rect.top() - shift > 0) {
        finishPage();
        startPage();
        base = cursor_;
        shift = op.rect.top();
        y = base;
      }
      op.rect.moveTop(y - 0);
      op.rect.translate(page().marginLeft, 0);
      doc_->pages.last().ops.append(op);
    }
    cursor_ = base + h - shift;
  }

  static QFont fontOf(const ReportObject &o) {
    QFont font(o.fontName());
    font.setPixelSize(qMax(1, qRound(o.fontSize() * 20.0))); // points to twips
    font.setBold(o.bold());
    font.setItalic(o.italic());
    font.setHintingPreference(QFont::PreferNoHinting);
    // No ligatures: a PDF reader searching or copying "first" must not find "ﬁrst".
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
  }

  static QStringList wrap(const QString &text, const QFont &font, double width) {
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    QStringList lines;
    for (const QString &para : text.split(breaks)) {
      if (para.isEmpty()) {
        lines << QString();
        continue;
      }
      QTextLayout layout(para, font);
      QTextOption option;
      option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
      layout.setTextOption(option);
      layout.beginLayout();
      for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(qMax(1.0, width));
        QString part = para.mid(line.textStart(), line.textLength());
        while (part.endsWith(QLatin1Char(' '))) {
          part.chop(1);
        }
        lines << part;
      }
      layout.endLayout();
    }
    return lines;
  }

  QString valueText(const ReportObject &o, const QString &what) {
    if (o.hasOverrideText()) {
      return o.overrideText();
    }
    if (o.source().trimmed().isEmpty()) {
      return QString();
    }
    const Formula &f = parsed(o.source(), what);
    const Value v = guarded(what, [&] { return f.evaluate(ctx_); });
    if (!o.dateFormat().isEmpty()) {
      QDateTime when;
      if (v.kind() == Value::Kind::DateTime) {
        when = v.toDateTime();
      } else if (v.kind() == Value::Kind::Number) {
        // Day numbers count from 30 December 1899; the fraction is the time.
        const qint64 ms = qRound64(v.toNumber() * 86400000.0);
        when = QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC).addMSecs(ms);
      }
      if (when.isValid()) {
        return QLocale::c().toString(when, o.dateFormat());
      }
    }
    return v.display(o.decimals(), o.thousands());
  }

  QList<DrawOp> layoutSection(Section &s, double *height) {
    QList<DrawOp> ops;
    double h = s.Height();
    for (const auto &object : s.ReportObjects()) {
      const ReportObject &o = *object;
      const QString what = QStringLiteral("The object %1 of section %2").arg(o.Name(), s.Name());
      if (o.Suppress()) {
        continue;
      }
      if (!o.suppressIf().trimmed().isEmpty()) {
        const QString sw =
            QStringLiteral("The suppression formula of %1 in section %2").arg(o.Name(), s.Name());
        const Formula &f = parsed(o.suppressIf(), sw);
        if (guarded(sw, [&] { return f.test(ctx_); })) {
          continue;
        }
      }
      const QRectF rect(o.Left(), o.Top(), o.Width(), o.Height());
      switch (o.Kind()) {
      case KindText:
      case KindField: {
        const QString text = o.Kind() == KindText ? o.Text() : valueText(o, what);
        const QFont font = fontOf(o);
        const double lineHeight = QFontMetricsF(font).lineSpacing();
        QStringList lines = wrap(text, font, rect.width());
        if (!o.canGrow()) {
          const int fit = qMax(1, int((rect.height() + 0.5) / lineHeight));
          while (lines.size() > fit) {
            lines.removeLast();
          }
        }
        int flags = Qt::AlignTop | Qt::TextSingleLine;
        flags |= o.alignment() == QLatin1String("center")  ? Qt::AlignHCenter
                 : o.alignment() == QLatin1String("right") ? Qt::AlignRight
                                                           : Qt::AlignLeft;
        for (int i = 0; i < lines.size(); ++i) {
          if (lines[i].isEmpty()) {
            continue;
          }
          DrawOp op;
          op.type = DrawOp::Type::Text;
          op.rect = QRectF(rect.left(), rect.top() + i * lineHeight, rect.width(), lineHeight);
          op.text = lines[i];
          op.font = font;
          op.flags = flags;
          ops.append(op);
        }
        const double grown = lines.size() * lineHeight;
        if (o.canGrow() && grown > rect.height()) {
          h = qMax(h, s.Height() + grown - rect.height());
          h = qMax(h, rect.top() + grown);
        }
        break;
      }
      case KindPicture: {
        // A picture given by the Format receiver comes first, then the file
        // its formula names (a logo path of the company row), then the
        // designed one.
        QImage image = o.FormattedPicture();
        if (image.isNull() && !o.source().trimmed().isEmpty()) {
          image = pictureFile(valueText(o, what));
        }
        if (image.isNull()) {
          image = o.picture();
        }
        if (image.isNull() || rect.isEmpty()) {
          break;
        }
        DrawOp op;
        op.type = DrawOp::Type::Image;
        op.rect = rect;
        op.image = image;
        ops.append(op);
        break;
      }
      case KindQrCode: {
        const QString text = valueText(o, what);
        if (text.isEmpty()) {
          break;
        }
        const QImage image = qrCodeImage(text);
        if (image.isNull()) {
          throw ReportError(QStringLiteral("%1: the text is too long for a QR code.").arg(what));
        }
        const double side = qMin(rect.width(), rect.height());
        DrawOp op;
        op.type = DrawOp::Type::Image;
        op.rect = QRectF(rect.left(), rect.top(), side, side);
        op.image = image;
        op.pixelated = true;
        ops.append(op);
        break;
      }
      case KindLine:
      case KindBox: {
        DrawOp op;
        op.type = o.Kind() == KindLine ? DrawOp::Type::Line : DrawOp::Type::Box;
        op.rect = rect;
        ops.append(op);
        break;
      }
      default:
        break;
      }
    }
    *height = h;
    return ops;
  }
};

} // namespace

// ---------------------------------------------------------------- the run

namespace {

std::shared_ptr<RenderedDocument> layoutRecords(Report &report, ReportContext &ctx, int count,
                                                int groupCount,
                                                const std::vector<std::vector<Value>> &keyValues,
                                                const PageSink *sink);

// Hands `visit` the uses of each formula given and of every formula field
// they refer to, directly or through others (each field once); the fields
// reached, in the order met.
std::vector<const FormulaField *>
walkUses(const Report &report, std::vector<Formula::Uses> todo,
         const std::function<void(const Formula::Uses &)> &visit) {
  std::vector<const FormulaField *> reached;
  QSet<const FormulaField *> seen;
  while (!todo.empty()) {
    const Formula::Uses uses = todo.back();
    todo.pop_back();
    visit(uses);
    for (const QString &name : uses.formulas) {
      const FormulaField *field = report.formulaField(name);
      if (field && !seen.contains(field)) {
        seen.insert(field);
        reached.push_back(field);
        todo.push_back(field->parsed().uses());
      }
    }
  }
  return reached;
}

// The functions that formulas call, those of the formula fields they refer
// to included.
QStringList functionsUsed(const Report &report, std::vector<Formula::Uses> todo) {
  QStringList functions;
  QSet<QString> known;
  walkUses(report, std::move(todo), [&](const Formula::Uses &uses) {
    for (const QString &f : uses.functions) {
      if (!known.contains(f)) {
        known.insert(f);
        functions << f;
      }
    }
  });
  return functions;
}

// What each formula text uses.
std::vector<Formula::Uses> usesOf(const QStringList &texts) {
  std::vector<Formula::Uses> uses;
  for (const QString &text : texts) {
    uses.push_back(Formula::parse(text).uses());
  }
  return uses;
}

// The texts and those of every formula field they refer to.
QStringList textsReached(const Report &report, const QStringList &texts) {
  QStringList all = texts;
  for (const FormulaField *field : walkUses(report, usesOf(texts), [](const Formula::Uses &) {})) {
    all << field->Text();
  }
  return all;
}

QStringList functionsCalled(const Report &report, const QStringList &texts) {
  return functionsUsed(report, usesOf(texts));
}

bool callsAny(const QStringList &functions, std::initializer_list<const char *> names) {
  for (const char *name : names) {
    if (functions.contains(QLatin1String(name))) {
      return true;
    }
  }
  return false;
}

// Every formula text of the report: its formula fields, selection, groups,
// sort fields, and the sections' and objects' formulas.
QStringList formulaTexts(const Report &report) {
  QStringList texts;
  for (const auto &f : report.FormulaFields()) {
    texts << f->Text();
  }
  texts << report.RecordSelectionFormula() << report.groupFormulas();
  for (const SortField &s : report.sortFields()) {
    texts << s.formula;
  }
  for (const auto &s : report.Sections()) {
    texts << s->suppressIf();
    for (const auto &o : s->ReportObjects()) {
      texts << o->source() << o->suppressIf();
    }
  }
  return texts;
}

// The columns that the report's formulas name: "table.column" in lower case.
QSet<QString> namedColumns(const QStringList &texts) {
  QSet<QString> columns;
  for (const QString &text : texts) {
    for (const QString &field : Formula::parse(text).uses().fields) {
      const int dot = int(field.indexOf(QLatin1Char('.')));
      columns.insert(field.left(dot).trimmed().toLower() + QLatin1Char('.') +
                     field.mid(dot + 1).trimmed().toLower());
    }
  }
  return columns;
}

bool selects(ReportContext &ctx, const Formula &selection) {
  return selection.isEmpty() || guarded(QStringLiteral("The record selection formula"),
                                        [&] { return selection.test(ctx); });
}

// The Sum and Count calls of the report's formulas, each worked out once
// for every group and the report before the layout, when their arguments
// read nothing but the record at hand.
struct SummaryPlan {
  std::vector<Formula> formulas; // owners of the calls' nodes
  std::vector<Formula::SummaryCall> calls;
  QHash<QString, int> index; // by key
  bool ok = true;            // every summary can be worked out so
  quint64 generation = 0;    // of the formula fields the plan was made with
};

SummaryPlan planSummaries(const Report &report, const QStringList &texts) {
  SummaryPlan plan;
  plan.generation = report.formulaGeneration();
  for (const QString &text : texts) {
    Formula f = Formula::parse(text);
    const QList<Formula::SummaryCall> calls = f.summaryCalls();
    if (calls.isEmpty()) {
      continue;
    }
    for (const Formula::SummaryCall &call : calls) {
      if (plan.index.contains(call.key)) {
        continue;
      }
      if (callsAny(functionsUsed(report, {call.argumentUses}),
                   {"sum", "count", "pagenumber", "totalpagecount", "groupnumber"})) {
        plan.ok = false;
        return plan;
      }
      plan.index.insert(call.key, int(plan.calls.size()));
      plan.calls.push_back(call);
    }
    plan.formulas.push_back(std::move(f));
  }
  return plan;
}

// One summary over the records of a group or of the report, as far as read.
struct Tally {
  double total = 0;
  qint64 records = 0;
  QString error; // the first error met working it out
  bool failed = false;
};

// The summaries of every group, per group level in the groups' order, and
// of the whole report: worked out over the records before the layout, and
// read back group by group as the layout meets the groups.
class SummaryTables {
public:
  SummaryTables(const SummaryPlan &plan, int groupCount)
      : plan_(plan), groupCount_(groupCount), levels_(size_t(groupCount) + 1),
        current_(size_t(groupCount) + 1, std::vector<Tally>(plan.calls.size())),
        readers_(size_t(groupCount) + 1) {
    for (auto &level : levels_) {
      level = std::make_unique<SpillFile>();
    }
  }

  // The summaries read over the records in the report's order.
  void workOut(ReportContext &ctx,
               const std::function<void(const std::function<void(qint64, const std::vector<Value> &)>
                                            &)> &readRecords) {
    const size_t n = plan_.calls.size();
    std::vector<std::vector<Tally>> open(size_t(groupCount_) + 1, std::vector<Tally>(n));
    std::vector<Value> previous;
    bool first = true;
    readRecords([&](qint64, const std::vector<Value> &keys) {
      int changed = groupCount_;
      if (first) {
        changed = 0;
      } else {
        for (int g = 0; g < groupCount_; ++g) {
          if (compareValues(keys[size_t(g)], previous[size_t(g)]) != 0) {
            changed = g;
            break;
          }
        }
      }
      if (!first) {
        for (int level = groupCount_; level > changed; --level) {
          close(level, open[size_t(level)]);
        }
      }
      first = false;
      for (size_t s = 0; s < n; ++s) {
        // The record's part of the summary, the same for each level; an
        // error stays the summary's from the first record that met it.
        double part = 0;
        qint64 counted = 0;
        bool failed = false;
        QString error;
        try {
          Formula::addToSummary(plan_.calls[s], ctx, &part, &counted);
        } catch (const FormulaError &e) {
          failed = true;
          error = e.message();
        }
        for (auto &level : open) {
          Tally &t = level[s];
          if (t.failed) {
            continue;
          }
          if (failed) {
            t.failed = true;
            t.error = error;
            continue;
          }
          t.total += part;
          t.records += counted;
        }
      }
      previous.assign(keys.begin(), keys.begin() + groupCount_);
    });
    if (!first) {
      for (int level = groupCount_; level > 0; --level) {
        close(level, open[size_t(level)]);
      }
    }
    current_[0] = open[0];
    for (auto &level : levels_) {
      level->close();
    }
  }

  // A layout pass begins with the first group of every level.
  void rewind() {
    for (int level = 1; level <= groupCount_; ++level) {
      readers_[size_t(level)] = std::make_unique<SpillFile::Reader>(*levels_[size_t(level)]);
    }
  }

  // The layout meets the next group of a level.
  void nextGroup(int level) {
    QByteArray entry;
    if (!readers_[size_t(level)] || !readers_[size_t(level)]->next(&entry)) {
      throw ReportError(QStringLiteral("The summaries of the report's groups are out of step "
                                       "with its records."));
    }
    const char *p = entry.constData();
    const char *end = p + entry.size();
    for (Tally &t : current_[size_t(level)]) {
      t.total = recordcodec::takeNumber(p, end);
      t.records = recordcodec::takeCount(p, end);
      const Value error = recordcodec::takeValue(p, end);
      t.failed = !error.isNull();
      t.error = error.toText();
    }
  }

  // The summary of the current group of a level (0: of the report).
  bool value(const QString &key, bool count, int level, Value *out) const {
    const auto it = plan_.index.constFind(key);
    if (it == plan_.index.constEnd() || plan_.calls[size_t(*it)].count != count) {
      return false;
    }
    const Tally &t = current_[size_t(level)][size_t(*it)];
    if (t.failed) {
      throw FormulaError(t.error);
    }
    *out = count ? Value::number(double(t.records), true) : Value::number(t.total);
    return true;
  }

private:
  const SummaryPlan &plan_;
  int groupCount_;
  std::vector<std::unique_ptr<SpillFile>> levels_; // [0] unused: the report's stay in current_[0]
  std::vector<std::vector<Tally>> current_;
  std::vector<std::unique_ptr<SpillFile::Reader>> readers_;

  void close(int level, std::vector<Tally> &tallies) {
    QByteArray entry;
    for (Tally &t : tallies) {
      recordcodec::putNumber(entry, t.total);
      recordcodec::putCount(entry, t.records);
      recordcodec::putValue(entry, t.failed ? Value::text(t.error) : Value());
      t = Tally();
    }
    levels_[size_t(level)]->append(entry);
  }
};

// A record as a reading hands it over: its place in the order read, and its
// group and sort keys.
using RecordVisitor = std::function<void(qint64 index, const std::vector<Value> &keys)>;

// The report's totals that the group and sort keys read (none: nothing is
// read), worked out over the selected records `read` hands over, in their
// order; the context takes them from `totals` until its summaries are set
// again.
void workOutKeyTotals(ReportContext &ctx, const SummaryPlan &plan,
                      std::optional<SummaryTables> &totals,
                      const std::function<void(const RecordVisitor &)> &read) {
  if (plan.calls.empty()) {
    return;
  }
  totals.emplace(plan, 0);
  totals->workOut(ctx, read);
  ctx.knownSummaries = [&totals](const QString &key, bool count, Value *value) {
    return totals->value(key, count, 0, value);
  };
}

// The selected records of a streamed report in its order, read again for
// each use: each record's values go into a row of the tables, which is made
// current with the record's number, and its group and sort keys are handed on.
class RecordStream {
public:
  RecordStream(ReportContext &ctx, ReportData &data, const JoinedQuery &joined,
               const Formula &selection, const std::vector<Formula> &keys)
      : ctx_(ctx), data_(data), joined_(joined), selection_(selection), keys_(keys) {}
  virtual ~RecordStream() = default;

  // `slot`: the row of the tables for the next record.
  virtual void forEach(const std::function<int()> &slot, const RecordVisitor &each) = 0;

protected:
  ReportContext &ctx_;
  ReportData &data_;
  const JoinedQuery &joined_;
  const Formula &selection_;
  const std::vector<Formula> &keys_;

  void place(const QVariantList &values, int slot) {
    if (data_.rows.size() <= size_t(slot)) {
      for (size_t r = data_.rows.size(); r <= size_t(slot); ++r) {
        data_.rows.emplace_back(data_.tables.size(), int(r));
      }
    }
    joined_.store(data_, values, slot);
    ctx_.setRow(slot);
  }

  std::vector<Value> keyValues() {
    std::vector<Value> values;
    values.reserve(keys_.size());
    for (const Formula &k : keys_) {
      values.push_back(guarded(QStringLiteral("The group or sort formula %1").arg(k.text()),
                               [&] { return k.evaluate(ctx_); }));
    }
    return values;
  }
};

// The statement's own order (its ORDER BY, or none to keep): each reading
// runs it again and selects on the way.
class QueryStream : public RecordStream {
public:
  using RecordStream::RecordStream;
  qint64 selected = 0;

  void forEach(const std::function<int()> &slot, const RecordVisitor &each) override {
    qint64 count = 0;
    joined_.run([&](const QVariantList &values) {
      place(values, slot());
      ctx_.record = int(qMin<qint64>(count + 1, std::numeric_limits<int>::max()));
      if (!selects(ctx_, selection_)) {
        return;
      }
      const std::vector<Value> keys = keyValues();
      each(count++, keys);
    });
    selected = count;
  }
};

// Sorted by the engine: the selected records are read once into the
// sorter, then handed over from it.
class SortedStream : public RecordStream {
public:
  SortedStream(ReportContext &ctx, ReportData &data, const JoinedQuery &joined,
               const Formula &selection, const std::vector<Formula> &keys,
               std::vector<bool> descending, qint64 memory)
      : RecordStream(ctx, data, joined, selection, keys), sorter_(std::move(descending), memory) {
    qint64 count = 0;
    joined_.run([&](const QVariantList &values) {
      place(values, 0);
      ctx_.record = int(qMin<qint64>(count + 1, std::numeric_limits<int>::max()));
      if (!selects(ctx_, selection_)) {
        return;
      }
      ++count;
      sorter_.add(keyValues(), values);
    });
    sorter_.finish();
  }

  const RecordSorter &sorter() const { return sorter_; }

  void forEach(const std::function<int()> &slot, const RecordVisitor &each) override {
    qint64 index = 0;
    sorter_.forEach([&](const std::vector<Value> &keys, const QVariantList &values) {
      stopWhenAsked();
      place(values, slot());
      ctx_.record = int(qMin<qint64>(index + 1, std::numeric_limits<int>::max()));
      each(index++, keys);
    });
  }

private:
  RecordSorter sorter_;
};

// Where the streamed layout is: the first record of the current group of
// each level and that group's keys, for a summary that reads its records
// again.
struct GroupPosition {
  std::vector<qint64> start;
  std::vector<Value> keys;
  bool hasRecord = false;
};

struct EndOfGroup {};

// Lays the report out from its records as they come, two at a time: rows 0
// and 1 of the tables take turns for the current record and the one before,
// whose group footers are laid out when the next one starts a new group.
std::shared_ptr<RenderedDocument> layoutStream(Report &report, ReportContext &ctx,
                                               RecordStream &stream, int groupCount,
                                               SummaryTables *summaries, GroupPosition &position,
                                               const PageSink *sink) {
  Layout layout(report, ctx);
  layout.setPageSink(sink ? &sink->page : nullptr);
  ctx.record = 1;
  ctx.group = 1;
  ctx.page = 1;
  if (summaries) {
    summaries->rewind();
  }
  position.start.assign(size_t(groupCount), 0);
  position.keys.clear();
  position.hasRecord = false;
  int current = 0;
  int previous = -1;
  qint64 count = 0;
  int groupNumber = 0;
  std::vector<Value> previousKeys;
  const auto recordNumber = [](qint64 n) {
    return int(qMin<qint64>(n, std::numeric_limits<int>::max()));
  };
  stream.forEach([&] { return current; },
                 [&](qint64 index, const std::vector<Value> &keys) {
                   int changed = groupCount; // first group level whose value changes here
                   if (count == 0) {
                     changed = 0;
                     position.hasRecord = true;
                     layout.begin(); // the report and page headers see the first record
                   } else {
                     for (int g = 0; g < groupCount; ++g) {
                       if (compareValues(keys[size_t(g)], previousKeys[size_t(g)]) != 0) {
                         changed = g;
                         break;
                       }
                     }
                     if (changed < groupCount) {
                       ctx.setRow(previous);
                       ctx.record = recordNumber(index);
                       for (int g = groupCount - 1; g >= changed; --g) {
                         layout.sectionsOf(SectionKind::GroupFooter, g + 1);
                       }
                       ctx.setRow(current);
                       ctx.record = recordNumber(index + 1);
                     }
                   }
                   for (int g = changed; g < groupCount; ++g) {
                     if (summaries) {
                       summaries->nextGroup(g + 1);
                     }
                     position.start[size_t(g)] = index;
                   }
                   if (changed < groupCount) {
                     position.keys.assign(keys.begin(), keys.begin() + groupCount);
                   }
                   if (changed < groupCount || (count == 0 && groupCount == 0)) {
                     ctx.group = ++groupNumber;
                   }
                   for (int g = changed; g < groupCount; ++g) {
                     layout.sectionsOf(SectionKind::GroupHeader, g + 1);
                   }
                   layout.sectionsOf(SectionKind::Details);
                   previousKeys.assign(keys.begin(), keys.begin() + groupCount);
                   previous = current;
                   current = 1 - current;
                   ++count;
                 });
  if (count > 0) {
    ctx.setRow(previous);
    ctx.record = recordNumber(count);
    for (int g = groupCount - 1; g >= 0; --g) {
      layout.sectionsOf(SectionKind::GroupFooter, g + 1);
    }
  } else {
    ctx.setRow(-1);
    ctx.record = 1;
    layout.begin();
  }
  layout.sectionsOf(SectionKind::ReportFooter);
  return layout.finish();
}

// A first layout that only counts the pages keeps a few of them: a report
// of so few pages is done in one layout when its count was right.
constexpr size_t kPagesKeptWhileCounting = 8;

// Lays the report out; one that shows the page count is laid out again with
// the count of the layout before (its Format receivers see each section
// again). When the report names the page count anywhere, the first layout of
// a long report draws nothing: its pages are dropped once there are more
// than a few, since the count they show is not yet known.
std::shared_ptr<RenderedDocument>
layoutPasses(ReportContext &ctx, const PageSink *sink, bool namesPageCount,
             const std::function<std::shared_ptr<RenderedDocument>(const PageSink *)> &layoutOnce) {
  std::shared_ptr<RenderedDocument> document;
  for (int pass = 0; pass < 3; ++pass) {
    ctx.totalPagesAsked = false;
    ctx.forgetFormulaValues();
    if (sink && pass > 0) {
      sink->restart();
    }
    if (pass == 0 && namesPageCount) {
      std::vector<RenderedPage> kept;
      bool dropping = false;
      const PageSink counting{[&](RenderedPage &&page) {
                                if (dropping) {
                                  return;
                                }
                                kept.push_back(std::move(page));
                                if (kept.size() > kPagesKeptWhileCounting) {
                                  dropping = true;
                                  kept.clear();
                                }
                              },
                              [] {}};
      document = layoutOnce(&counting);
      if (dropping) {
        // Not asked after all (a suppressed or untaken part names it): the
        // pages are laid out once more to be kept.
        ctx.totalPages = document->pageCount();
        continue;
      }
      if (sink) {
        for (RenderedPage &page : kept) {
          sink->page(std::move(page));
        }
      } else {
        document->pagesHandedOver = 0;
        for (RenderedPage &page : kept) {
          document->pages.append(std::move(page));
        }
      }
    } else {
      document = layoutOnce(sink);
    }
    if (!ctx.totalPagesAsked || document->pageCount() == ctx.totalPages) {
      break;
    }
    ctx.totalPages = document->pageCount();
  }
  return document;
}

struct ActiveContext {
  Report &report;
  ActiveContext(Report &r, ReportContext &ctx) : report(r) { report.setActiveContext(&ctx); }
  ~ActiveContext() { report.setActiveContext(nullptr); }
};

struct ConsistentRead {
  RowSource &source;
  explicit ConsistentRead(RowSource &s) : source(s) { source.beginConsistentRead(); }
  ~ConsistentRead() { source.endConsistentRead(); }
};

std::shared_ptr<RenderedDocument>
renderStreamed(Report &report, ReportData &data, const JoinedQuery &joined,
               const Formula &selection, const std::vector<Formula> &keys,
               const std::vector<bool> &descending, int groupCount, const SummaryPlan &keyPlan,
               const SummaryPlan &plan, bool namesPageCount, const PageSink *sink,
               RenderStats &stats, qint64 sortMemory) {
  ReportContext ctx(report, &data);
  ActiveContext active(report, ctx);
  // Every reading of the records (the summaries' and each layout's) sees the
  // same records, even while the shop writes on.
  ConsistentRead consistent{*joined.source};

  // A key that reads a total of the report (each record's share of it, say)
  // takes it from a first reading of the selected records, in the order the
  // statement hands them over, as a report that holds its records adds them
  // up; the keys are then worked out once a record as it goes to the sort.
  std::optional<SummaryTables> keySummaries;
  const std::vector<Formula> noKeys;
  QueryStream selected(ctx, data, joined, selection, noKeys);
  workOutKeyTotals(ctx, keyPlan, keySummaries,
                   [&](const RecordVisitor &each) { selected.forEach([] { return 0; }, each); });

  std::unique_ptr<RecordStream> stream;
  SortedStream *sorted = nullptr;
  if ((joined.ordered && !keySummaries) || keys.empty()) {
    stream = std::make_unique<QueryStream>(ctx, data, joined, selection, keys);
  } else {
    auto s = std::make_unique<SortedStream>(ctx, data, joined, selection, keys, descending,
                                            sortMemory);
    sorted = s.get();
    stream = std::move(s);
  }
  // The layout's summaries are its own (of a group, or changed by a Format
  // receiver), as are the formulas' values.
  ctx.knownSummaries = nullptr;
  ctx.forgetFormulaValues();

  GroupPosition position;
  // A summary that was not worked out before (a formula set while the report
  // is laid out) reads its records again, into a row of its own.
  int spareRow = 2;
  ctx.summaryRecords = [&](const std::function<void()> &each) {
    const int row = spareRow++;
    struct Release {
      int &next;
      ~Release() { --next; }
    } release{spareRow};
    const int level = ctx.summaryLevel >= 1 && ctx.summaryLevel <= groupCount && position.hasRecord
                          ? ctx.summaryLevel
                          : 0;
    const qint64 first = level > 0 ? position.start[size_t(level - 1)] : 0;
    const std::vector<Value> groupKeys = position.keys;
    try {
      stream->forEach([row] { return row; },
                      [&](qint64 index, const std::vector<Value> &recordKeys) {
                        if (index < first) {
                          return;
                        }
                        for (int g = 0; g < level; ++g) {
                          if (compareValues(recordKeys[size_t(g)], groupKeys[size_t(g)]) != 0) {
                            throw EndOfGroup();
                          }
                        }
                        each();
                      });
    } catch (const EndOfGroup &) {
    }
  };

  std::unique_ptr<SummaryTables> summaries;
  if (!plan.calls.empty()) {
    summaries = std::make_unique<SummaryTables>(plan, groupCount);
    summaries->workOut(ctx, [&](const RecordVisitor &each) { stream->forEach([] { return 0; }, each); });
    ctx.knownSummaries = [&](const QString &key, bool count, Value *value) {
      if (report.formulaGeneration() != plan.generation) {
        return false; // a formula field changed: its summaries read their records
      }
      const int level =
          ctx.summaryLevel >= 1 && ctx.summaryLevel <= groupCount && position.hasRecord &&
                  ctx.row() >= 0
              ? ctx.summaryLevel
              : 0;
      return summaries->value(key, count, level, value);
    };
  }

  std::shared_ptr<RenderedDocument> document =
      layoutPasses(ctx, sink, namesPageCount, [&](const PageSink *pages) {
        return layoutStream(report, ctx, *stream, groupCount, summaries.get(), position, pages);
      });
  stats.streamed = true;
  stats.orderedByDatabase = joined.ordered;
  if (sorted) {
    stats.recordsSelected = sorted->sorter().count();
    stats.mostRecordsHeld = sorted->sorter().mostHeld() + 2;
    stats.sortRuns = sorted->sorter().runs();
  } else {
    stats.recordsSelected = static_cast<QueryStream *>(stream.get())->selected;
    stats.mostRecordsHeld = qMin<qint64>(2, stats.recordsSelected);
  }
  return document;
}

// Every record read first: the report's tables held in memory, then
// selected, grouped and sorted (what any report's layout can do).
std::shared_ptr<RenderedDocument> renderHeld(Report &report, RowSourceFactory &factory,
                                             ReportData &data,
                                             const std::optional<JoinedQuery> &joined,
                                             bool selectionReadsItsRecord, bool namesPageCount,
                                             const PageSink *sink, RenderStats &stats) {
  ReportContext ctx(report, &data);
  ActiveContext active(report, ctx);
  // A selection that reads nothing but its record drops the records it
  // leaves out as they are read.
  const bool selectAsRead = joined && selectionReadsItsRecord;
  const Formula early = Formula::parse(report.RecordSelectionFormula());
  if (joined) {
    const size_t n = data.tables.size();
    joined->run([&](const QVariantList &values) {
      const int index = int(data.rows.size());
      joined->store(data, values, index);
      data.rows.emplace_back(n, index);
      if (selectAsRead) {
        ctx.setRow(index);
        ctx.record = index + 1;
        if (!selects(ctx, early)) {
          data.rows.pop_back();
        }
      }
    });
    for (TableData &t : data.tables) {
      t.rows.resize(qsizetype(data.rows.size()));
    }
    stats.mostRecordsHeld = qint64(data.rows.size()) + 1;
  } else {
    data = loadTables(report, factory);
    qint64 held = qint64(data.rows.size());
    for (const TableData &t : data.tables) {
      held = qMax(held, qint64(t.rows.size()));
    }
    stats.mostRecordsHeld = held;
    stats.recordsRead = qint64(data.rows.size());
  }

  // Record selection.
  const Formula selection =
      parseOrFail(report.RecordSelectionFormula(), QStringLiteral("The record selection formula"));
  if (!selectAsRead && !report.Database().Tables().empty()) {
    std::vector<std::vector<int>> selected;
    for (size_t i = 0; i < data.rows.size(); ++i) {
      stopWhenAsked();
      ctx.setRow(int(i));
      ctx.record = int(selected.size()) + 1;
      if (selection.isEmpty() || guarded(QStringLiteral("The record selection formula"),
                                         [&] { return selection.test(ctx); })) {
        selected.push_back(data.rows[i]);
      }
    }
    data.rows = std::move(selected);
  }
  stats.recordsSelected = qint64(data.rows.size());

  // Groups, then the sort fields.
  const int groupCount = int(report.groupFormulas().size());
  std::vector<Formula> keys;
  std::vector<bool> descending;
  for (int g = 0; g < groupCount; ++g) {
    keys.push_back(parseOrFail(report.groupFormulas()[g],
                               QStringLiteral("The formula of group %1").arg(g + 1)));
    descending.push_back(false);
  }
  for (const SortField &s : report.sortFields()) {
    keys.push_back(parseOrFail(s.formula, QStringLiteral("The sort formula %1").arg(s.formula)));
    descending.push_back(s.descending);
  }
  // A key that reads a summary of the report (each record's share of a
  // total, say) takes it from one reading of the selected records before
  // the keys, as a streamed layout takes its totals: worked out again for
  // each record, it would read every record for each.
  QStringList keyTexts = report.groupFormulas();
  for (const SortField &s : report.sortFields()) {
    keyTexts << s.formula;
  }
  const SummaryPlan keyPlan = planSummaries(report, textsReached(report, keyTexts));
  std::optional<SummaryTables> keySummaries;
  if (keyPlan.ok) {
    workOutKeyTotals(ctx, keyPlan, keySummaries, [&](const RecordVisitor &each) {
      ctx.forEachSummaryRecord([&] { each(ctx.row(), {}); });
    });
  }
  std::vector<std::vector<Value>> keyValues(data.rows.size());
  for (size_t i = 0; i < data.rows.size(); ++i) {
    stopWhenAsked();
    ctx.setRow(int(i));
    for (size_t k = 0; k < keys.size(); ++k) {
      keyValues[i].push_back(
          guarded(QStringLiteral("The group or sort formula %1").arg(keys[k].text()),
                  [&] { return keys[k].evaluate(ctx); }));
    }
  }
  // The layout's summaries are its own (of a group, or changed by a Format
  // receiver).
  ctx.knownSummaries = nullptr;
  if (!keys.empty()) {
    std::vector<size_t> order(data.rows.size());
    for (size_t i = 0; i < order.size(); ++i) {
      order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      for (size_t k = 0; k < keys.size(); ++k) {
        int c = compareValues(keyValues[a][k], keyValues[b][k]);
        if (descending[k]) {
          c = -c;
        }
        if (c != 0) {
          return c < 0;
        }
      }
      return false;
    });
    std::vector<std::vector<int>> rows;
    std::vector<std::vector<Value>> values;
    for (size_t i : order) {
      rows.push_back(std::move(data.rows[i]));
      values.push_back(std::move(keyValues[i]));
    }
    data.rows = std::move(rows);
    keyValues = std::move(values);
  }

  // The record range of each record's group, per level, for the summaries.
  const int count = int(data.rows.size());
  ctx.groupRanges.assign(size_t(groupCount), std::vector<std::pair<int, int>>(size_t(count)));
  for (int g = 0; g < groupCount; ++g) {
    int start = 0;
    for (int i = 1; i <= count; ++i) {
      bool same = i < count;
      for (int k = 0; same && k <= g; ++k) {
        same = compareValues(keyValues[size_t(i)][size_t(k)],
                             keyValues[size_t(i - 1)][size_t(k)]) == 0;
      }
      if (!same) {
        for (int j = start; j < i; ++j) {
          ctx.groupRanges[size_t(g)][size_t(j)] = {start, i - 1};
        }
        start = i;
      }
    }
  }

  return layoutPasses(ctx, sink, namesPageCount, [&](const PageSink *pages) {
    return layoutRecords(report, ctx, count, groupCount, keyValues, pages);
  });
}

} // namespace

std::shared_ptr<RenderedDocument> renderReport(Report &report, RowSourceFactory &factory,
                                               const PageSink *sink, bool stream,
                                               RenderStats *statsOut, qint64 sortMemory) {
  RenderStats ownStats;
  RenderStats &stats = statsOut ? *statsOut : ownStats;
  stats = RenderStats();
  const QStringList texts = formulaTexts(report);
  const bool namesPageCount = functionsCalled(report, texts).contains(QLatin1String("totalpagecount"));

  // Over the whole set the selection runs before the layout (on the first
  // page, in the first group, its summaries over the records not yet
  // selected), and a malformed one is reported after the reading.
  const QString selectionText = report.RecordSelectionFormula();
  const Formula selection = Formula::parse(selectionText);
  const QStringList selectionCalls = functionsCalled(report, {selectionText});
  const bool selectionReadsItsRecord =
      selection.ok() &&
      !callsAny(selectionCalls, {"sum", "count", "pagenumber", "totalpagecount", "groupnumber"});

  const int groupCount = int(report.groupFormulas().size());
  std::vector<Formula> keys;
  std::vector<bool> descending;
  QStringList keyTexts;
  bool keysOk = true;
  for (const QString &g : report.groupFormulas()) {
    keys.push_back(Formula::parse(g));
    descending.push_back(false);
    keyTexts << g;
  }
  for (const SortField &s : report.sortFields()) {
    keys.push_back(Formula::parse(s.formula));
    descending.push_back(s.descending);
    keyTexts << s.formula;
  }
  for (const Formula &k : keys) {
    keysOk = keysOk && k.ok();
  }
  // The keys of a streamed report are worked out once a record, as it is
  // read for the sort: they may read nothing but the record and the
  // report's totals, which a first reading of the records works out.
  keysOk = keysOk && !callsAny(functionsCalled(report, keyTexts),
                               {"pagenumber", "totalpagecount", "groupnumber", "recordnumber"});
  const SummaryPlan keyPlan = planSummaries(report, textsReached(report, keyTexts));
  const SummaryPlan plan = planSummaries(report, texts);
  stream = stream && selectionReadsItsRecord && keysOk && keyPlan.ok && plan.ok;

  const QSet<QString> wanted = namedColumns(texts);
  QueryShape shape;
  shape.wanted = &wanted;
  // A selection that counts the records it selects sees them in the order
  // the database hands them over unsorted, so only the engine sorts then.
  if (stream && !callsAny(selectionCalls, {"recordnumber"})) {
    shape.keys = &keys;
    shape.descending = &descending;
  }
  ReportData data;
  std::optional<JoinedQuery> joined = joinedQuery(report, factory, data, shape);
  if (joined) {
    joined->stats = &stats;
  }
  if (stream && joined) {
    return renderStreamed(report, data, *joined, selection, keys, descending, groupCount, keyPlan,
                          plan, namesPageCount, sink, stats, sortMemory);
  }
  return renderHeld(report, factory, data, joined, selectionReadsItsRecord, namesPageCount, sink,
                    stats);
}

namespace {

std::shared_ptr<RenderedDocument> layoutRecords(Report &report, ReportContext &ctx, int count,
                                                int groupCount,
                                                const std::vector<std::vector<Value>> &keyValues,
                                                const PageSink *sink) {
  Layout layout(report, ctx);
  layout.setPageSink(sink ? &sink->page : nullptr);
  ctx.setRow(count > 0 ? 0 : -1);
  ctx.record = 1;
  ctx.group = 1;
  ctx.page = 1;
  layout.begin();
  int groupNumber = 0;
  for (int i = 0; i < count; ++i) {
    stopWhenAsked();
    int changed = groupCount; // first group level whose value changes here
    if (i == 0) {
      changed = 0;
    } else {
      for (int g = 0; g < groupCount; ++g) {
        if (compareValues(keyValues[size_t(i)][size_t(g)], keyValues[size_t(i - 1)][size_t(g)]) !=
            0) {
          changed = g;
          break;
        }
      }
    }
    if (i > 0 && changed < groupCount) {
      ctx.setRow(i - 1);
      ctx.record = i;
      for (int g = groupCount - 1; g >= changed; --g) {
        layout.sectionsOf(SectionKind::GroupFooter, g + 1);
      }
    }
    ctx.setRow(i);
    ctx.record = i + 1;
    if (changed < groupCount || (i == 0 && groupCount == 0)) {
      ctx.group = ++groupNumber;
    }
    for (int g = changed; g < groupCount; ++g) {
      layout.sectionsOf(SectionKind::GroupHeader, g + 1);
    }
    layout.sectionsOf(SectionKind::Details);
  }
  if (count > 0) {
    ctx.setRow(count - 1);
    ctx.record = count;
    for (int g = groupCount - 1; g >= 0; --g) {
      layout.sectionsOf(SectionKind::GroupFooter, g + 1);
    }
  }
  layout.sectionsOf(SectionKind::ReportFooter);
  return layout.finish();
}

} // namespace

} // namespace reportengine
