#pragma once
// The formula language of the report templates: the expressions that the
// program writes into formula fields and selection formulas, and that the
// shipped templates use for fields, conditions and suppression.
//
//   texts      'single' or "double" quoted, a doubled quote inside stands for itself
//   numbers    12, 3.5        truth values True, False
//   fields     {Table.Column}  formulas {@Name}
//   operators  + - * / & = <> < > <= >= and or not, ( ), if c then a else b
//   functions  CHR, IIf, IsNull, Trim, ToText, UpperCase, LowerCase, Length, Left,
//              Right, Mid, Round, Replace; GroupNumber, RecordNumber, PageNumber,
//              TotalPageCount; the summaries Sum(x) and Count(x) over the records
//              of the group whose header or footer is formatted, else of the report
//
// A Null (an empty database value) passes through operators and functions as
// Null, except IsNull; in a condition it counts as False.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

namespace reportengine {

// The most decimals a number is shown with: more than a double holds show
// nothing but zeros (and a huge count makes Qt's formatter give up).
constexpr int kMaxDecimals = 15;

// Parentheses, calls, conditions and sign or "not" chains nest at most this
// deep in one formula, and so do formulas through the formulas they refer
// to: the parser and the evaluator recurse once a level.
constexpr int kMaxNesting = 200;

class Value {
public:
  enum class Kind { Null, Boolean, Number, Text, DateTime };

  Value() = default; // Null
  static Value boolean(bool b);
  static Value number(double d, bool whole = false);
  static Value text(const QString &s);
  static Value dateTime(const QDateTime &dt, bool dateOnly = false);
  static Value fromVariant(const QVariant &v);

  Kind kind() const { return kind_; }
  bool isNull() const { return kind_ == Kind::Null; }
  bool toBool() const { return kind_ == Kind::Boolean && b_; }
  double toNumber() const { return d_; }
  QString toText() const { return s_; }
  QDateTime toDateTime() const { return dt_; }
  // Came from a whole-number column: shown without decimals.
  bool isWhole() const { return whole_; }
  bool isDateOnly() const { return dateOnly_; }

  QVariant toVariant() const;
  // The text a field object shows: decimals < 0 picks the default (none for
  // whole numbers, two otherwise).
  QString display(int decimals = -1, bool thousands = false) const;
  bool operator==(const Value &o) const;

private:
  Kind kind_ = Kind::Null;
  bool b_ = false;
  bool whole_ = false;
  bool dateOnly_ = false;
  double d_ = 0.0;
  QString s_;
  QDateTime dt_;
};

// What an expression reads from the running report. Errors are thrown as
// FormulaError by the implementation.
class FormulaContext {
public:
  virtual ~FormulaContext() = default;
  virtual Value field(const QString &table, const QString &column) = 0;
  virtual Value formula(const QString &name) = 0;
  virtual int groupNumber() { return 1; }
  virtual int recordNumber() { return 1; }
  virtual int pageNumber() { return 1; }
  virtual int totalPageCount() { return 1; }
  // Runs `each` once for every record that a summary covers, with that
  // record current; without records of its own, once for the current state.
  virtual void forEachSummaryRecord(const std::function<void()> &each) { each(); }
  // A summary the context worked out before, over the records it covers
  // now (`key` is the call as written, "Sum({Items.Amount})"): true with its
  // value, false when it has none and the summary is to read its records.
  // Throws the FormulaError that working it out met.
  virtual bool knownSummary(const QString &key, bool count, Value *value) {
    Q_UNUSED(key)
    Q_UNUSED(count)
    Q_UNUSED(value)
    return false;
  }
};

class FormulaError : public std::runtime_error {
public:
  explicit FormulaError(const QString &message)
      : std::runtime_error(message.toStdString()), message_(message) {}
  QString message() const { return message_; }

private:
  QString message_;
};

struct FormulaNode;

// One parsed expression. Parsing never throws: a malformed text gives a
// formula whose error() says what is wrong and where.
class Formula {
public:
  Formula();
  ~Formula();
  Formula(const Formula &) = delete;
  Formula &operator=(const Formula &) = delete;
  Formula(Formula &&) noexcept;
  Formula &operator=(Formula &&) noexcept;

  static Formula parse(const QString &text);

  bool ok() const { return error_.isEmpty(); }
  QString error() const { return error_; }
  bool isEmpty() const { return !root_ && ok(); }
  QString text() const { return text_; }
  // How deep the formula nests (1 for a plain value, 0 when empty or
  // malformed), in the levels kMaxNesting counts.
  int nesting() const { return nesting_; }

  // Throws FormulaError for an error at evaluation (a malformed formula, a
  // mismatch of types, an unknown field, a division by zero).
  Value evaluate(FormulaContext &context) const;

  // A condition: True only for the truth value True (Null counts as False).
  bool test(FormulaContext &context) const;

  // A test of one field that every record meets for which this formula is
  // True: the field compared with a number, or the field being (not) Null.
  // With `nullAs`, the field stands for IIf(IsNull(field), nullValue, field).
  struct FieldCondition {
    enum Kind { Compare, IsNull, NotNull };
    Kind kind = Compare;
    QString table, column;
    QString op; // = <> < > <= >=, with the field on the left
    double number = 0;
    bool nullAs = false;
    double nullValue = 0;
  };
  // The field tests of the parts of a top-level "and" chain; a database may
  // use them to read fewer records, while the formula stays the judge.
  QList<FieldCondition> necessaryConditions() const;

  // The functions the formula calls (lower case), the formula fields it
  // refers to (as written) and the fields it reads ("Table.Column" as
  // written), each once.
  struct Uses {
    QStringList functions, formulas, fields;
  };
  Uses uses() const;

  // The formula is nothing but one field ({Table.Column}) or one formula
  // field ({@Name}): its table and column, or its name.
  bool isField(QString *table, QString *column) const;
  bool isFormulaReference(QString *name) const;

  // The Sum and Count calls of one argument that are not inside the
  // argument of another: each with its text as written (the key by which a
  // context knows it, see FormulaContext::knownSummary) and what its
  // argument uses.
  struct SummaryCall {
    QString key;
    bool count = false;
    Uses argumentUses;
    const FormulaNode *node = nullptr; // owned by the formula
  };
  QList<SummaryCall> summaryCalls() const;
  // Adds the call's argument for the context's current record to a running
  // summary as the call itself does (a Null left out); throws the
  // FormulaError that the call would. The formula must outlive `call`.
  static void addToSummary(const SummaryCall &call, FormulaContext &context, double *total,
                           qint64 *records);

private:
  QString text_;
  QString error_;
  int nesting_ = 0;
  std::unique_ptr<FormulaNode> root_;
};

// Evaluates a text once with a context (parse and evaluate); throws FormulaError.
Value evaluateFormula(const QString &text, FormulaContext &context);

} // namespace reportengine
