// Running a report: reading and joining its tables, selecting and sorting the
// records, and laying the sections out on pages (Format events included).
#include "platform/reportengine/Document.h"
#include "platform/reportengine/QrCode.h"
#include "platform/reportengine/Report.h"
#include "platform/reportengine/ReportContext.h"
#include "platform/reportengine/RowSource.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QRegularExpression>
#include <QTextLayout>
#include <algorithm>
#include <optional>

namespace reportengine {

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

Value ReportContext::formula(const QString &name) {
  const FormulaField *f = report_.formulaField(name);
  if (!f) {
    throw FormulaError(QStringLiteral("The report has no formula {@%1}.").arg(name));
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
    return parsed.evaluate(*this);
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
      c.row_ = row;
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

  // Runs the statement, each row to `row`. A failing database is reported as
  // the report's tables that cannot be read; what `row` throws passes as it is.
  void run(const std::function<void(const QVariantList &)> &row) const {
    bool inRow = false;
    try {
      source->query(sql, [&](const QVariantList &values) {
        inRow = true;
        row(values);
        inRow = false;
      });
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

// The statement, with the tables' names and columns set up in `data`; empty
// when the report is read table by table instead.
std::optional<JoinedQuery> joinedQuery(Report &report, RowSourceFactory &factory,
                                       ReportData &data) {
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
  } catch (const ReportError &) {
    return std::nullopt; // the table-by-table reading tells which table fails
  }
  for (size_t t = 0; t < tables.size(); ++t) {
    TableData td;
    td.name = tables[t]->Name();
    for (int i = 0; i < shapes[t].columns.size(); ++i) {
      td.columns.insert(shapes[t].columns[i].toLower(), i);
    }
    data.tableIndex.insert(td.name.toLower(), int(t));
    data.tables.push_back(std::move(td));
  }
  auto alias = [](size_t t) { return QStringLiteral("t") + QString::number(t); };
  auto numericColumn = [&](const QString &table, const QString &column, QString *sql) {
    const int t = data.tableIndex.value(table.toLower(), -1);
    if (t < 0) {
      return false;
    }
    const int c = data.tables[size_t(t)].columns.value(column.toLower(), -1);
    if (c < 0 || !shapes[size_t(t)].numeric.value(c)) {
      return false;
    }
    *sql = alias(size_t(t)) + QLatin1Char('.') + source->quoteName(shapes[size_t(t)].columns[c]);
    return true;
  };

  QStringList select;
  for (size_t t = 0; t < tables.size(); ++t) {
    for (const QString &c : shapes[t].columns) {
      select << alias(t) + QLatin1Char('.') + source->quoteName(c);
    }
  }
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
        return std::nullopt; // text keys match without case in the engine's own join
      }
      on = toColumn + QStringLiteral("=") + fromColumn;
    }
    from += (link && link->inner ? QStringLiteral(" INNER JOIN ") : QStringLiteral(" LEFT JOIN ")) +
            source->quoteName(tables[t]->Location()) + QLatin1Char(' ') + alias(t) +
            QStringLiteral(" ON ") + on;
  }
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
      where << column + c.op + sqlNumber(c.number);
      break;
    }
  }
  QString sql =
      QStringLiteral("SELECT ") + select.join(QLatin1Char(',')) + QStringLiteral(" FROM ") + from;
  if (!where.isEmpty()) {
    sql += QStringLiteral(" WHERE (") + where.join(QStringLiteral(") AND (")) + QLatin1Char(')');
  }
  JoinedQuery joined;
  joined.source = std::move(source);
  for (const TableShape &shape : shapes) {
    joined.widths.push_back(int(shape.columns.size()));
  }
  joined.sql = sql;
  return joined;
}

void readJoined(const JoinedQuery &joined, ReportData &data) {
  const size_t n = data.tables.size();
  joined.run([&](const QVariantList &values) {
    const int index = int(data.rows.size());
    joined.store(data, values, index);
    data.rows.emplace_back(n, index);
  });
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

// The functions that formula texts call, those of the formula fields they
// refer to included.
QStringList functionsCalled(const Report &report, const QStringList &texts) {
  QStringList functions;
  QSet<QString> known;
  QSet<const FormulaField *> seen;
  std::vector<Formula> own;
  own.reserve(size_t(texts.size()));
  std::vector<const Formula *> todo;
  for (const QString &text : texts) {
    own.push_back(Formula::parse(text));
    todo.push_back(&own.back());
  }
  while (!todo.empty()) {
    const Formula::Uses uses = todo.back()->uses();
    todo.pop_back();
    for (const QString &f : uses.functions) {
      if (!known.contains(f)) {
        known.insert(f);
        functions << f;
      }
    }
    for (const QString &name : uses.formulas) {
      const FormulaField *field = report.formulaField(name);
      if (field && !seen.contains(field)) {
        seen.insert(field);
        todo.push_back(&field->parsed());
      }
    }
  }
  return functions;
}

bool callsAny(const QStringList &functions, std::initializer_list<const char *> names) {
  for (const char *name : names) {
    if (functions.contains(QLatin1String(name))) {
      return true;
    }
  }
  return false;
}

// Whether the report can be laid out while its records are read, holding
// only the current one and the last selected: no groups or sorting, a
// selection that reads nothing but its record, and summaries (which run
// over all the records) only in the report footer, after the records.
bool readsAsItGoes(const Report &report) {
  if (!report.groupFormulas().isEmpty() || !report.sortFields().isEmpty()) {
    return false;
  }
  // Over the whole set the selection runs before the layout (on the first
  // page, in the first group, its summaries over the records not yet
  // selected), and a malformed one is reported after the reading.
  const QString selection = report.RecordSelectionFormula();
  if (!Formula::parse(selection).ok() ||
      callsAny(functionsCalled(report, {selection}),
               {"sum", "count", "pagenumber", "totalpagecount", "groupnumber"})) {
    return false;
  }
  QStringList before; // the formulas of the sections laid out with the records
  for (const auto &s : report.Sections()) {
    switch (s->kind()) {
    case SectionKind::ReportHeader:
    case SectionKind::PageHeader:
    case SectionKind::Details:
    case SectionKind::PageFooter:
      break;
    default:
      continue; // the report footer, and group sections without groups
    }
    before << s->suppressIf();
    for (const auto &o : s->ReportObjects()) {
      before << o->source() << o->suppressIf();
    }
  }
  return !callsAny(functionsCalled(report, before), {"sum", "count"});
}

bool selects(ReportContext &ctx, const Formula &selection) {
  return selection.isEmpty() || guarded(QStringLiteral("The record selection formula"),
                                        [&] { return selection.test(ctx); });
}

// The records of the statement as they come, two at a time: rows 0 and 1 of
// the tables take turns for the current record and the last selected one.
// A summary reads the records again, into a row of its own.
std::shared_ptr<RenderedDocument> layoutStreamed(Report &report, ReportContext &ctx,
                                                 ReportData &data, const JoinedQuery &joined,
                                                 const Formula &selection, const PageSink *sink) {
  Layout layout(report, ctx);
  layout.setPageSink(sink ? &sink->page : nullptr);
  ctx.record = 1;
  ctx.group = 1;
  ctx.page = 1;
  int count = 0;
  int slot = 0;
  joined.run([&](const QVariantList &values) {
    joined.store(data, values, slot);
    ctx.setRow(slot);
    ctx.record = count + 1;
    if (!selects(ctx, selection)) {
      return;
    }
    if (++count == 1) {
      layout.begin(); // the report and page headers see the first record
    }
    layout.sectionsOf(SectionKind::Details);
    slot = 1 - slot;
  });
  ctx.setRow(count > 0 ? 1 - slot : -1);
  ctx.record = qMax(1, count);
  if (count == 0) {
    layout.begin();
  }
  layout.sectionsOf(SectionKind::ReportFooter);
  return layout.finish();
}

// Lays the report out; one that shows the page count is laid out again with
// the count of the layout before (its Format receivers see each section again).
std::shared_ptr<RenderedDocument>
layoutPasses(ReportContext &ctx, const PageSink *sink,
             const std::function<std::shared_ptr<RenderedDocument>()> &layoutOnce) {
  std::shared_ptr<RenderedDocument> document;
  for (int pass = 0; pass < 3; ++pass) {
    ctx.totalPagesAsked = false;
    if (sink && pass > 0) {
      sink->restart();
    }
    document = layoutOnce();
    if (!ctx.totalPagesAsked || document->pageCount() == ctx.totalPages) {
      break;
    }
    ctx.totalPages = document->pageCount();
  }
  return document;
}

} // namespace

std::shared_ptr<RenderedDocument> renderReport(Report &report, RowSourceFactory &factory,
                                               const PageSink *sink, bool stream) {
  stream = stream && readsAsItGoes(report);
  ReportData data;
  const std::optional<JoinedQuery> joined = joinedQuery(report, factory, data);
  stream = stream && joined;
  if (!stream) {
    if (joined) {
      readJoined(*joined, data);
    } else {
      data = loadTables(report, factory);
    }
  }
  ReportContext ctx(report, &data);

  struct ActiveGuard {
    Report &r;
    ~ActiveGuard() { r.setActiveContext(nullptr); }
  } guard{report};
  report.setActiveContext(&ctx);

  if (stream) {
    struct ConsistentRead {
      RowSource &source;
      explicit ConsistentRead(RowSource &s) : source(s) { source.beginConsistentRead(); }
      ~ConsistentRead() { source.endConsistentRead(); }
    } consistent{*joined->source};
    const Formula selection = Formula::parse(report.RecordSelectionFormula());
    // Rows 0 and 1 are the streamed records; each summary under way reads
    // into the next row.
    int summaryRow = 2;
    ctx.summaryRecords = [&](const std::function<void()> &each) {
      const int row = summaryRow++;
      struct Release {
        int &next;
        ~Release() { --next; }
      } release{summaryRow};
      if (data.rows.size() <= size_t(row)) {
        data.rows.resize(size_t(row) + 1, std::vector<int>(data.tables.size(), row));
      }
      int selected = 0;
      joined->run([&](const QVariantList &values) {
        joined->store(data, values, row);
        ctx.setRow(row);
        ctx.record = selected + 1;
        if (selects(ctx, selection)) {
          ++selected;
          each();
        }
      });
    };
    data.rows = {std::vector<int>(data.tables.size(), 0), std::vector<int>(data.tables.size(), 1)};
    return layoutPasses(
        ctx, sink, [&] { return layoutStreamed(report, ctx, data, *joined, selection, sink); });
  }

  // Record selection.
  const Formula selection =
      parseOrFail(report.RecordSelectionFormula(), QStringLiteral("The record selection formula"));
  std::vector<std::vector<int>> selected;
  if (report.Database().Tables().empty()) {
    selected = data.rows;
  } else {
    for (size_t i = 0; i < data.rows.size(); ++i) {
      ctx.setRow(int(i));
      ctx.record = int(selected.size()) + 1;
      if (selection.isEmpty() || guarded(QStringLiteral("The record selection formula"),
                                         [&] { return selection.test(ctx); })) {
        selected.push_back(data.rows[i]);
      }
    }
  }
  data.rows = std::move(selected);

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
  std::vector<std::vector<Value>> keyValues(data.rows.size());
  for (size_t i = 0; i < data.rows.size(); ++i) {
    ctx.setRow(int(i));
    for (size_t k = 0; k < keys.size(); ++k) {
      keyValues[i].push_back(
          guarded(QStringLiteral("The group or sort formula %1").arg(keys[k].text()),
                  [&] { return keys[k].evaluate(ctx); }));
    }
  }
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

  return layoutPasses(
      ctx, sink, [&] { return layoutRecords(report, ctx, count, groupCount, keyValues, sink); });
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
