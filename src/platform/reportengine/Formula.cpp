/*
 * Turns the text of a report formula into a value, and answers questions about the formula without
 * running it. The text passes through tokenize into tokens, through Parser into a tree of
 * FormulaNode, and Evaluator walks that tree, asking a FormulaContext for fields, other formulas,
 * page and record numbers and summary records. Syntax errors are caught in Formula::parse and kept
 * as a message, which evaluate throws later; errors met while evaluating leave at once as
 * FormulaError. The same tree serves the analysis methods, which list the names used, the
 * summaries and the field conditions that must hold.
 */
#include "platform/reportengine/Formula.h"

#include "core/RegionalProvider.h"

#include <QLocale>
#include <QSet>
#include <cmath>
#include <limits>
#include <vector>

namespace reportengine {

// ---------------------------------------------------------------- Value

Value Value::boolean(bool b) {
  Value v;
  v.kind_ = Kind::Boolean;
  v.b_ = b;
  return v;
}

// The whole mark travels beside the double and does not change it. Adding, subtracting and
// multiplying keep it only when both sides have it, and display uses it to choose 0 decimals.
Value Value::number(double d, bool whole) {
  Value v;
  v.kind_ = Kind::Number;
  v.d_ = d;
  v.whole_ = whole;
  return v;
}

Value Value::text(const QString &s) {
  Value v;
  v.kind_ = Kind::Text;
  v.s_ = s;
  return v;
}

// With dateOnly the time part is still stored in dt but never displayed. The mark survives adding
// a whole number of days and is lost when a fraction is added.
Value Value::dateTime(const QDateTime &dt, bool dateOnly) {
  Value v;
  v.kind_ = Kind::DateTime;
  v.dt_ = dt;
  v.dateOnly_ = dateOnly;
  return v;
}

// Types not named here fall through to their text form, so an unfamiliar column type gives a Text
// value rather than an error.
Value Value::fromVariant(const QVariant &v) {
  if (!v.isValid() || v.isNull()) {
    return Value();
  }
  switch (v.typeId()) {
  case QMetaType::Bool:
    return boolean(v.toBool());
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::LongLong:
  case QMetaType::ULongLong:
  case QMetaType::Short:
  case QMetaType::UShort:
  case QMetaType::Char:
  case QMetaType::UChar:
    // Integers are held as doubles, so those beyond 2^53 in size may lose their last digits.
    return number(v.toDouble(), true);
  case QMetaType::Double:
  case QMetaType::Float:
    return number(v.toDouble());
  case QMetaType::QDate:
    // A date gets midnight as its time, so it compares equal to a date-time value of that same
    // midnight.
    return dateTime(QDateTime(v.toDate(), QTime(0, 0)), true);
  case QMetaType::QDateTime:
    return dateTime(v.toDateTime());
  default:
    return text(v.toString());
  }
}

// The whole and dateOnly marks are not carried over: an integer comes back as a double and a date
// as a date-time, so fromVariant(toVariant()) need not restore the marks.
QVariant Value::toVariant() const {
  switch (kind_) {
  case Kind::Null:
    return QVariant();
  case Kind::Boolean:
    return b_;
  case Kind::Number:
    return d_;
  case Kind::Text:
    return s_;
  case Kind::DateTime:
    return dt_;
  }
  return QVariant();
}

// Separators as the regional settings have them, as the shop's forms always
// showed numbers and dates.
static QString regionalItem(int item, const char *fallback) {
  // An empty setting takes the fallback, so a caller cannot tell an empty separator from one that
  // is not set.
  const QString v = rt::regional().GetSetting(item);
  return v.isEmpty() ? QString::fromLatin1(fallback) : v;
}

// Formats with a plain '.' first and swaps in the separators afterwards, so the result depends on
// the two given texts alone. Either may be longer than one character; an empty thousands turns
// grouping off.
static QString numberText(double d, int decimals, const QString &thousands, const QString &point) {
  QString s = QString::number(d, 'f', decimals);
  const bool negative = s.startsWith(QLatin1Char('-'));
  if (negative) {
    s.remove(0, 1);
  }
  int dot = int(s.indexOf(QLatin1Char('.')));
  QString whole = dot < 0 ? s : s.left(dot);
  const QString fraction = dot < 0 ? QString() : s.mid(dot + 1);
  if (!thousands.isEmpty()) {
    // Works from the right so that earlier insertions do not shift the places still to come:
    // "1234567" gets a separator at 4, then at 1, and becomes "1,234,567". The loop stops before
    // 0, so "123" gets no leading separator.
    for (int i = int(whole.size()) - 3; i > 0; i -= 3) {
      whole.insert(i, thousands);
    }
  }
  QString out = whole;
  if (!fraction.isEmpty()) {
    out += point + fraction;
  }
  // The sign was taken off before grouping so that it was not counted as a digit. It comes back
  // here, except for negative zero, which shows as plain zero.
  if (negative && (d != 0.0)) {
    out.prepend(QLatin1Char('-'));
  }
  return out;
}

static QString numberText(double d, int decimals, bool thousands) {
  return numberText(d, decimals,
                    thousands ? regionalItem(rt::LocaleItem::STHOUSAND, ",") : QString(),
                    regionalItem(rt::LocaleItem::SDECIMAL, "."));
}

static QString dateText(const QDateTime &dt, bool dateOnly) {
  // The regional short date (and time) masks; their letters read the same in
  // Qt's masks except the AM/PM marker.
  const QLocale c = QLocale::c();
  const QString date = c.toString(dt.date(), regionalItem(rt::LocaleItem::SSHORTDATE, "M/d/yyyy"));
  // A time of exactly midnight is left out even when the value is not marked dateOnly, so a
  // date-time column holding bare dates reads as dates.
  if (dateOnly || dt.time() == QTime(0, 0)) {
    return date;
  }
  QString timeMask = regionalItem(rt::LocaleItem::STIMEFORMAT, "h:mm:ss tt");
  // Qt shows hours on the 12-hour clock only when the mask has an AM/PM marker it knows, so this
  // must happen before the mask is used.
  timeMask.replace(QLatin1String("tt"), QLatin1String("AP"));
  return date + QLatin1Char(' ') + c.toString(dt.time(), timeMask);
}

QString Value::display(int decimals, bool thousands) const {
  switch (kind_) {
  case Kind::Null:
    return QString();
  case Kind::Boolean:
    return b_ ? QStringLiteral("True") : QStringLiteral("False");
  case Kind::Number: {
    // A negative decimals means "choose for me": 0 when the number is marked whole or has no
    // fraction, otherwise 2. So 3 shows as "3" and 2.5 as "2.50", and the quotient 6 / 2 also
    // shows as "3".
    if (decimals < 0) {
      decimals = (whole_ || std::floor(d_) == d_) ? 0 : 2;
    }
    return numberText(d_, qMin(decimals, kMaxDecimals), thousands);
  }
  case Kind::Text:
    return s_;
  case Kind::DateTime:
    return dateText(dt_, dateOnly_);
  }
  return QString();
}

// Strict equality for C++ callers, not the '=' of formulas: here Null equals Null and different
// kinds are simply unequal, where a formula gives Null or an error. The whole and dateOnly marks
// are not compared.
bool Value::operator==(const Value &o) const {
  if (kind_ != o.kind_) {
    return false;
  }
  switch (kind_) {
  case Kind::Null:
    return true;
  case Kind::Boolean:
    return b_ == o.b_;
  case Kind::Number:
    return d_ == o.d_;
  case Kind::Text:
    return s_ == o.s_;
  case Kind::DateTime:
    return dt_ == o.dt_;
  }
  return false;
}

// ---------------------------------------------------------------- tokens

namespace {

// Words such as and, or, if and then have no type of their own. They arrive as Name and the parser
// recognises them by the place where they stand.
enum class Tok { End, Number, Text, Field, FormulaRef, Name, Op, LParen, RParen, Comma };

struct Token {
  Tok type = Tok::End;
  QString text; // operator, name, text value, field "Table.Column", formula name
  double number = 0.0;
  int pos = 0; // 1-based character position
};

QString at(int pos) {
  return QStringLiteral("at position %1").arg(pos);
}

// Splits the text in one pass. On failure it sets *error and returns an empty list; on success the
// list is never empty, as it ends with an End token, and the parser relies on that.
std::vector<Token> tokenize(const QString &s, QString *error) {
  std::vector<Token> out;
  int i = 0;
  const int n = int(s.size());
  while (i < n) {
    const QChar c = s[i];
    if (c.isSpace()) {
      ++i;
      continue;
    }
    // Checked before the operators, since otherwise "//" would be read as two divisions. The line
    // break itself is left for the space check above.
    if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('/')) {
      while (i < n && s[i] != QLatin1Char('\n') && s[i] != QLatin1Char('\r')) {
        ++i;
      }
      continue;
    }
    Token t;
    t.pos = i + 1;
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
      QString value;
      int j = i + 1;
      bool closed = false;
      while (j < n) {
        if (s[j] == c) {
          // A doubled quote stands for one quote inside the text: 'it''s' gives it's. The other
          // kind of quote needs no doubling, as only the character that opened the text can close
          // it.
          if (j + 1 < n && s[j + 1] == c) {
            value += c;
            j += 2;
            continue;
          }
          closed = true;
          break;
        }
        value += s[j++];
      }
      if (!closed) {
        *error = QStringLiteral("The text starting %1 has no closing quote.").arg(at(t.pos));
        return {};
      }
      t.type = Tok::Text;
      t.text = value;
      i = j + 1;
    } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s[i + 1].isDigit())) {
      int j = i;
      // Takes digits, then at most one point with more digits, so "5", "5." and ".5" are all
      // numbers. A sign is a separate operator, and there is no exponent: "1e3" becomes the number
      // 1 followed by the name e3.
      while (j < n && s[j].isDigit()) {
        ++j;
      }
      if (j < n && s[j] == QLatin1Char('.')) {
        ++j;
        while (j < n && s[j].isDigit()) {
          ++j;
        }
      }
      t.type = Tok::Number;
      t.number = s.mid(i, j - i).toDouble();
      i = j;
    } else if (c == QLatin1Char('{')) {
      // The first closing brace ends the reference whatever stands between, so a table, column or
      // formula name cannot contain one.
      const int close = int(s.indexOf(QLatin1Char('}'), i + 1));
      if (close < 0) {
        *error = QStringLiteral("The field reference %1 has no closing brace.").arg(at(t.pos));
        return {};
      }
      QString inner = s.mid(i + 1, close - i - 1).trimmed();
      if (inner.startsWith(QLatin1Char('@'))) {
        t.type = Tok::FormulaRef;
        t.text = inner.mid(1).trimmed();
        if (t.text.isEmpty()) {
          *error = QStringLiteral("The formula reference %1 has no name.").arg(at(t.pos));
          return {};
        }
      } else {
        const int dot = int(inner.indexOf(QLatin1Char('.')));
        // Both sides of the first dot must be there: ".A" and "T." are refused. Further dots are
        // allowed and end up in the column part when the parser splits the name.
        if (dot <= 0 || dot == inner.size() - 1) {
          *error = QStringLiteral("The field reference {%1} %2 is not of the form {Table.Column}.")
                       .arg(inner, at(t.pos));
          return {};
        }
        t.type = Tok::Field;
        t.text = inner;
      }
      i = close + 1;
    } else if (c.isLetter() || c == QLatin1Char('_')) {
      int j = i;
      while (j < n && (s[j].isLetterOrNumber() || s[j] == QLatin1Char('_'))) {
        ++j;
      }
      t.type = Tok::Name;
      t.text = s.mid(i, j - i);
      i = j;
    } else if (c == QLatin1Char('(')) {
      t.type = Tok::LParen;
      ++i;
    } else if (c == QLatin1Char(')')) {
      t.type = Tok::RParen;
      ++i;
    } else if (c == QLatin1Char(',')) {
      t.type = Tok::Comma;
      ++i;
    } else {
      static const QStringList twoChar = {QStringLiteral("<>"), QStringLiteral("<="),
                                          QStringLiteral(">=")};
      // The two-character operators are tried first, otherwise "<=" would be split into "<" and
      // "=". At the last character mid returns just one, which matches none of them.
      const QString two = s.mid(i, 2);
      if (twoChar.contains(two)) {
        t.type = Tok::Op;
        t.text = two;
        i += 2;
      } else if (QStringLiteral("+-*/&=<>").contains(c)) {
        t.type = Tok::Op;
        t.text = c;
        ++i;
      } else {
        *error = QStringLiteral("The character '%1' %2 is not part of the formula language.")
                     .arg(c)
                     .arg(at(t.pos));
        return {};
      }
    }
    out.push_back(t);
  }
  // The closing End token lets the parser look at the current token without checking bounds. Its
  // position is one past the last character, so a message about a missing part points behind the
  // text.
  Token end;
  end.pos = n + 1;
  out.push_back(end);
  return out;
}

} // namespace

// ---------------------------------------------------------------- syntax tree

struct FormulaNode {
  // Parentheses leave no node, as the shape of the tree already holds the grouping. Literal with
  // its default value stands for Null, which is how a missing else is kept.
  enum class Type { Literal, Field, FormulaRef, Unary, Binary, Call, If };
  Type type = Type::Literal;
  Value literal;
  QString name;  // operator, function, formula name, table
  QString name2; // column
  int pos = 0;
  // The meaning goes by place: If has condition, then-value and else-value, always three; Unary
  // has one; Call has its arguments in order. Binary has one more kid than it has ops.
  std::vector<std::unique_ptr<FormulaNode>> kids;
  // Binary: a left-to-right chain, kids[0] ops[0] kids[1] ops[1] kids[2] ...
  // ("a + b - c" is one node), so that a long sum is neither parsed, nor
  // evaluated, nor destroyed by recursion.
  std::vector<QString> ops;
  std::vector<int> opPos;
  // Call: the position of its closing parenthesis (0 without one); a Sum or
  // Count call of one argument also keeps its text as written, by which a
  // context knows it (FormulaContext::knownSummary).
  int end = 0;
  QString key;
};

namespace {

// No text a formula builds grows beyond this many characters (a few nested
// Replace calls would otherwise grow without end).
constexpr qsizetype kMaxTextLength = 4 * 1024 * 1024;

using NodePtr = std::unique_ptr<FormulaNode>;

// Compares the whole word without regard to case, so THEN and then are the same. Quoted texts and
// names in braces have other token types and can never match.
bool isKeyword(const Token &t, const char *word) {
  return t.type == Tok::Name && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// Recursive descent, with one method for each level of binding. From loosest to tightest: if, or,
// and, not, comparisons, then + - &, then * /, then signs, then single values. Each method asks
// the next tighter one for its operands, so moving an operator to another level means moving it to
// another method. Errors leave as FormulaError.
class Parser {
public:
  explicit Parser(std::vector<Token> tokens) : t_(std::move(tokens)) {}

  // The deepest nesting met so far.
  int deepest() const { return deepest_; }

  // The whole text must be one expression, so tokens left over are an error: "1 2" stops here at
  // the 2.
  NodePtr parseAll() {
    NodePtr n = expression();
    if (peek().type != Tok::End) {
      fail(QStringLiteral("Unexpected %1 %2.").arg(describe(peek()), at(peek().pos)));
    }
    return n;
  }

private:
  std::vector<Token> t_;
  size_t i_ = 0;
  int nesting_ = 0;
  int deepest_ = 0;

  // One level of nesting for the life of the object.
  class Nest {
  public:
    explicit Nest(Parser &p) : p_(p) {
      // Nesting is limited because parsing, evaluating and destroying the tree all recurse, and a
      // deep formula could otherwise exhaust the stack. The outermost expression counts as level
      // 1, so "((1))" reaches 3. If this throws, the destructor does not run and the count stays
      // raised, which is of no matter as the parse is given up.
      if (++p_.nesting_ > kMaxNesting) {
        fail(QStringLiteral("The formula nests deeper than %1 levels %2.")
                 .arg(kMaxNesting)
                 .arg(at(p_.peek().pos)));
      }
      p_.deepest_ = qMax(p_.deepest_, p_.nesting_);
    }
    ~Nest() { --p_.nesting_; }
    Nest(const Nest &) = delete;
    Nest &operator=(const Nest &) = delete;

  private:
    Parser &p_;
  };

  const Token &peek() const { return t_[i_]; }
  // Never moves past the closing End token, so peek stays in range after any number of calls. It
  // returns a copy, which callers keep while they read on.
  Token take() { return t_[i_ < t_.size() - 1 ? i_++ : i_]; }

  // Marked noreturn so that methods may end with it without returning a node.
  [[noreturn]] static void fail(const QString &message) { throw FormulaError(message); }

  static QString describe(const Token &t) {
    switch (t.type) {
    case Tok::End:
      return QStringLiteral("end of the formula");
    case Tok::Number:
      return QStringLiteral("number");
    case Tok::Text:
      return QStringLiteral("text");
    case Tok::Field:
      return QStringLiteral("field {%1}").arg(t.text);
    case Tok::FormulaRef:
      return QStringLiteral("formula {@%1}").arg(t.text);
    case Tok::Name:
      return QStringLiteral("'%1'").arg(t.text);
    case Tok::Op:
      return QStringLiteral("'%1'").arg(t.text);
    case Tok::LParen:
      return QStringLiteral("'('");
    case Tok::RParen:
      return QStringLiteral("')'");
    case Tok::Comma:
      return QStringLiteral("','");
    }
    return QString();
  }

  static NodePtr make(FormulaNode::Type type, int pos, const QString &name = QString()) {
    auto n = std::make_unique<FormulaNode>();
    n->type = type;
    n->pos = pos;
    n->name = name;
    return n;
  }

  // l op r: evaluating left to right, a chain that l already is simply
  // goes on with op and r.
  NodePtr binary(const QString &op, int pos, NodePtr l, NodePtr r) {
    NodePtr n;
    // Any chain on the left may be extended, even one with other operators or from parentheses,
    // because it is fully worked out before op applies: "(a + b) * c" becomes a + b * c read
    // strictly from left to right. A chain on the right stays a kid of its own, which is what
    // keeps "a + b * c" and "a - (b - c)" correct.
    if (l->type == FormulaNode::Type::Binary) {
      n = std::move(l);
    } else {
      n = make(FormulaNode::Type::Binary, pos, op);
      n->kids.push_back(std::move(l));
    }
    n->ops.push_back(op);
    n->opPos.push_back(pos);
    n->kids.push_back(std::move(r));
    return n;
  }

  NodePtr expression() {
    Nest nest(*this);
    if (isKeyword(peek(), "if")) {
      const int pos = take().pos;
      NodePtr c = expression();
      if (!isKeyword(peek(), "then")) {
        fail(QStringLiteral("'then' is missing %1.").arg(at(peek().pos)));
      }
      take();
      NodePtr a = expression();
      NodePtr b;
      if (isKeyword(peek(), "else")) {
        take();
        b = expression();
      } else {
        // Without an else the value is Null when the condition does not hold.
        b = make(FormulaNode::Type::Literal, pos);
      }
      NodePtr n = make(FormulaNode::Type::If, pos);
      n->kids.push_back(std::move(c));
      n->kids.push_back(std::move(a));
      n->kids.push_back(std::move(b));
      return n;
    }
    return orExpr();
  }

  NodePtr orExpr() {
    NodePtr l = andExpr();
    while (isKeyword(peek(), "or")) {
      const int pos = take().pos;
      // The right side comes from the tighter level, so "a or b and c" keeps "b and c" together as
      // one kid.
      l = binary(QStringLiteral("or"), pos, std::move(l), andExpr());
    }
    return l;
  }

  NodePtr andExpr() {
    NodePtr l = notExpr();
    while (isKeyword(peek(), "and")) {
      const int pos = take().pos;
      l = binary(QStringLiteral("and"), pos, std::move(l), notExpr());
    }
    return l;
  }

  // Sits above the comparisons, so "not a = b" means not (a = b). It calls itself for its operand,
  // which allows "not not a", and each of them counts as a level of nesting.
  NodePtr notExpr() {
    if (isKeyword(peek(), "not")) {
      Nest nest(*this);
      const int pos = take().pos;
      NodePtr n = make(FormulaNode::Type::Unary, pos, QStringLiteral("not"));
      n->kids.push_back(notExpr());
      return n;
    }
    return comparison();
  }

  NodePtr comparison() {
    NodePtr l = additive();
    static const QStringList ops = {QStringLiteral("="),  QStringLiteral("<>"),
                                    QStringLiteral("<"),  QStringLiteral(">"),
                                    QStringLiteral("<="), QStringLiteral(">=")};
    // Comparisons chain like the other operators: "a < b < c" compares the truth value of a < b
    // with c, which fails on evaluation unless c is a truth value or Null.
    while (peek().type == Tok::Op && ops.contains(peek().text)) {
      const Token op = take();
      l = binary(op.text, op.pos, std::move(l), additive());
    }
    return l;
  }

  NodePtr additive() {
    NodePtr l = multiplicative();
    while (peek().type == Tok::Op &&
           (peek().text == QLatin1String("+") || peek().text == QLatin1String("-") ||
            peek().text == QLatin1String("&"))) {
      const Token op = take();
      l = binary(op.text, op.pos, std::move(l), multiplicative());
    }
    return l;
  }

  NodePtr multiplicative() {
    NodePtr l = unary();
    while (peek().type == Tok::Op &&
           (peek().text == QLatin1String("*") || peek().text == QLatin1String("/"))) {
      const Token op = take();
      // The right operand is read by unary, so "2 * -3" needs no parentheses. A leading sign binds
      // tighter than the product: "-a * b" is (-a) * b.
      l = binary(op.text, op.pos, std::move(l), unary());
    }
    return l;
  }

  NodePtr unary() {
    if (peek().type == Tok::Op &&
        (peek().text == QLatin1String("-") || peek().text == QLatin1String("+"))) {
      Nest nest(*this);
      const Token op = take();
      NodePtr n = make(FormulaNode::Type::Unary, op.pos, op.text);
      n->kids.push_back(unary());
      return n;
    }
    return primary();
  }

  // Takes its token first and decides afterwards, so at the end of the formula take hands back End
  // again, and the message for a missing value is chosen below.
  NodePtr primary() {
    const Token t = take();
    switch (t.type) {
    case Tok::Number: {
      NodePtr n = make(FormulaNode::Type::Literal, t.pos);
      n->literal = Value::number(t.number, std::floor(t.number) == t.number);
      return n;
    }
    case Tok::Text: {
      NodePtr n = make(FormulaNode::Type::Literal, t.pos);
      n->literal = Value::text(t.text);
      return n;
    }
    case Tok::Field: {
      // Splits at the first dot, which the tokenizer has made sure of: "T.A.B" is column "A.B" of
      // table "T". The spaces around each part are dropped.
      const int dot = int(t.text.indexOf(QLatin1Char('.')));
      NodePtr n = make(FormulaNode::Type::Field, t.pos, t.text.left(dot).trimmed());
      n->name2 = t.text.mid(dot + 1).trimmed();
      return n;
    }
    case Tok::FormulaRef:
      return make(FormulaNode::Type::FormulaRef, t.pos, t.text);
    case Tok::LParen: {
      NodePtr n = expression();
      if (peek().type != Tok::RParen) {
        fail(QStringLiteral("')' is missing %1.").arg(at(peek().pos)));
      }
      take();
      return n;
    }
    case Tok::Name: {
      if (isKeyword(t, "true") || isKeyword(t, "false")) {
        NodePtr n = make(FormulaNode::Type::Literal, t.pos);
        n->literal = Value::boolean(isKeyword(t, "true"));
        return n;
      }
      static const QStringList reserved = {QStringLiteral("and"),  QStringLiteral("or"),
                                           QStringLiteral("not"),  QStringLiteral("then"),
                                           QStringLiteral("else"), QStringLiteral("if")};
      // Without this check a misplaced keyword, as in "1 + then", would become a call of an
      // unknown function and fail only on evaluation, with a misleading message.
      if (reserved.contains(t.text.toLower())) {
        fail(QStringLiteral("A value is missing before '%1' %2.").arg(t.text, at(t.pos)));
      }
      // A name without parentheses is a call as well, so PageNumber and PageNumber() are the same.
      // The name is kept in lower case, and the evaluator and the analysis compare it only with
      // lower-case words. Whether such a function exists is not checked until evaluation.
      NodePtr n = make(FormulaNode::Type::Call, t.pos, t.text.toLower());
      if (peek().type == Tok::LParen) {
        take();
        if (peek().type != Tok::RParen) {
          for (;;) {
            // Arguments are full expressions, so an if may stand here without parentheses. After a
            // comma another one must follow: "f(a,)" fails on the closing parenthesis.
            n->kids.push_back(expression());
            if (peek().type == Tok::Comma) {
              take();
              continue;
            }
            break;
          }
        }
        if (peek().type != Tok::RParen) {
          fail(QStringLiteral("')' is missing after the arguments of %1 %2.")
                   .arg(t.text, at(peek().pos)));
        }
        n->end = take().pos;
      }
      return n;
    }
    default:
      break;
    }
    if (t.type == Tok::End) {
      fail(QStringLiteral("The formula ends where a value is expected."));
    }
    fail(QStringLiteral("A value is expected %1, not %2.").arg(at(t.pos), describe(t)));
  }
};

// ---------------------------------------------------------------- evaluation

QString kindName(const Value &v) {
  switch (v.kind()) {
  case Value::Kind::Null:
    return QStringLiteral("Null");
  case Value::Kind::Boolean:
    return QStringLiteral("a truth value");
  case Value::Kind::Number:
    return QStringLiteral("a number");
  case Value::Kind::Text:
    return QStringLiteral("a text");
  case Value::Kind::DateTime:
    return QStringLiteral("a date");
  }
  return QString();
}

[[noreturn]] void failAt(int pos, const QString &message) {
  // Adds the position and the full stop itself, so messages passed in must come without one, as in
  // "Division by zero (at position 5).".
  throw FormulaError(QStringLiteral("%1 (%2).").arg(message, at(pos)));
}

[[noreturn]] void failAt(const FormulaNode &n, const QString &message) {
  failAt(n.pos, message);
}

void checkTextLength(int pos, qsizetype length) {
  if (length > kMaxTextLength) {
    failAt(pos, QStringLiteral("The text would grow beyond %1 characters").arg(kMaxTextLength));
  }
}

// Windows-1252 for the codes 128 to 159; the rest of 0..255 is Latin-1.
QChar ansiChar(int code) {
  static const char16_t high[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                    0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  if (code >= 128 && code < 160) {
    return QChar(high[code - 128]);
  }
  return QChar(code);
}

// Walks the tree by recursion and keeps no state besides the context. The tree is only read, so
// one parsed formula can be evaluated again for every record. Errors leave as FormulaError.
class Evaluator {
public:
  explicit Evaluator(FormulaContext &c) : c_(c) {}

  Value eval(const FormulaNode &n) {
    switch (n.type) {
    case FormulaNode::Type::Literal:
      return n.literal;
    case FormulaNode::Type::Field:
      return c_.field(n.name, n.name2);
    case FormulaNode::Type::FormulaRef:
      return c_.formula(n.name);
    case FormulaNode::Type::If:
      // Only the chosen branch is evaluated, so an error such as a division by zero in the other
      // one does not show.
      return truth(eval(*n.kids[0])) ? eval(*n.kids[1]) : eval(*n.kids[2]);
    case FormulaNode::Type::Unary:
      return unary(n);
    case FormulaNode::Type::Binary:
      return binary(n);
    case FormulaNode::Type::Call:
      return call(n);
    }
    return Value();
  }

  // Null counts as false, and so does any value that is not Boolean. Where other kinds must be
  // refused, condition has to be called first.
  static bool truth(const Value &v) { return v.kind() == Value::Kind::Boolean && v.toBool(); }

private:
  FormulaContext &c_;

  Value condition(const FormulaNode &n, const Value &v) { return condition(n.name, n.pos, v); }

  // Lets Null through with the truth values; truth then reads it as false. Other kinds are an
  // error, so a number is not taken for a truth value.
  static Value condition(const QString &op, int pos, const Value &v) {
    if (v.isNull() || v.kind() == Value::Kind::Boolean) {
      return v;
    }
    failAt(pos, QStringLiteral("'%1' needs truth values, not %2").arg(op, kindName(v)));
  }

  Value unary(const FormulaNode &n) {
    const Value v = eval(*n.kids[0]);
    if (n.name == QLatin1String("not")) {
      // Because Null reads as false, "not" of Null is True. Since a comparison with Null gives
      // Null, "not ({T.A} = 1)" is True for a record without a value in that field.
      return Value::boolean(!truth(condition(n, v)));
    }
    if (v.isNull()) {
      return v;
    }
    if (v.kind() != Value::Kind::Number) {
      failAt(n, QStringLiteral("'%1' needs a number, not %2").arg(n.name, kindName(v)));
    }
    return n.name == QLatin1String("-") ? Value::number(-v.toNumber(), v.isWhole()) : v;
  }

  // The chain from left to right; "and" and "or" read their right side only
  // when the left does not decide.
  Value binary(const FormulaNode &n) {
    Value acc = eval(*n.kids[0]);
    for (size_t i = 0; i < n.ops.size(); ++i) {
      const QString &op = n.ops[i];
      const int pos = n.opPos[i];
      const FormulaNode &right = *n.kids[i + 1];
      if (op == QLatin1String("and")) {
        // The result is always True or False, even from Null. When the left side decides, the
        // right is not evaluated and its errors stay hidden, which lets a test guard a later part,
        // as in "not IsNull({T.A}) and {T.A} > 5".
        acc = !truth(condition(op, pos, acc))
                  ? Value::boolean(false)
                  : Value::boolean(truth(condition(op, pos, eval(right))));
      } else if (op == QLatin1String("or")) {
        acc = truth(condition(op, pos, acc))
                  ? Value::boolean(true)
                  : Value::boolean(truth(condition(op, pos, eval(right))));
      } else {
        acc = binary(op, pos, acc, eval(right));
      }
    }
    return acc;
  }

  static Value binary(const QString &op, int pos, const Value &l, const Value &r) {
    // Every operator that comes here gives Null when either side is Null, the comparisons and "&"
    // included: joining a text with an empty field gives Null, not the text.
    if (l.isNull() || r.isNull()) {
      return Value();
    }
    using K = Value::Kind;
    // Joins the displayed forms, so any two kinds fit together, whereas "+" joins only text with
    // text.
    if (op == QLatin1String("&")) {
      const QString a = l.display();
      const QString b = r.display();
      // Checked before joining, so the oversized text is never built.
      checkTextLength(pos, a.size() + b.size());
      return Value::text(a + b);
    }
    if (op == QLatin1String("+")) {
      if (l.kind() == K::Text && r.kind() == K::Text) {
        checkTextLength(pos, l.toText().size() + r.toText().size());
        return Value::text(l.toText() + r.toText());
      }
      if (l.kind() == K::Number && r.kind() == K::Number) {
        return Value::number(l.toNumber() + r.toNumber(), l.isWhole() && r.isWhole());
      }
      if (l.kind() == K::DateTime && r.kind() == K::Number) {
        // Beyond some thousand years there is no date to show.
        if (!(std::fabs(r.toNumber()) < 3.0e6)) {
          failAt(pos, QStringLiteral("'+' gives a date out of range"));
        }
        // The number counts days: adding 1.5 moves the value on by 129600000 milliseconds, which
        // is 36 hours. The result stays a bare date only if a bare date gets whole days.
        return Value::dateTime(
            l.toDateTime().addMSecs(qint64(std::llround(r.toNumber() * 86400000.0))),
            l.isDateOnly() && r.isWhole());
      }
      failAt(pos, QStringLiteral("'+' cannot join %1 and %2").arg(kindName(l), kindName(r)));
    }
    if (op == QLatin1String("-") || op == QLatin1String("*") || op == QLatin1String("/")) {
      if (l.kind() == K::DateTime && r.kind() == K::DateTime && op == QLatin1String("-")) {
        // Date minus date gives days with their fraction, positive when the left is later: 18:00
        // less 06:00 of the same day is 0.5. A date minus a number is not offered and ends in the
        // error below.
        return Value::number(double(r.toDateTime().msecsTo(l.toDateTime())) / 86400000.0);
      }
      if (l.kind() != K::Number || r.kind() != K::Number) {
        failAt(
            pos,
            QStringLiteral("'%1' needs numbers, not %2 and %3").arg(op, kindName(l), kindName(r)));
      }
      const double a = l.toNumber();
      const double b = r.toNumber();
      if (op == QLatin1String("-")) {
        return Value::number(a - b, l.isWhole() && r.isWhole());
      }
      if (op == QLatin1String("*")) {
        return Value::number(a * b, l.isWhole() && r.isWhole());
      }
      if (b == 0.0) {
        failAt(pos, QStringLiteral("Division by zero"));
      }
      return Value::number(a / b);
    }
    // comparisons
    int cmp = 0;
    // Kinds are never converted for a comparison, so the text '5' and the number 5 give an error
    // rather than False.
    if (l.kind() != r.kind()) {
      failAt(pos,
             QStringLiteral("'%1' cannot compare %2 with %3").arg(op, kindName(l), kindName(r)));
    }
    switch (l.kind()) {
    case K::Number:
      cmp = l.toNumber() < r.toNumber() ? -1 : (l.toNumber() > r.toNumber() ? 1 : 0);
      break;
    case K::Text:
      // Letter case counts here, unlike in keywords, function names and the field names compared
      // in sameField.
      cmp = QString::compare(l.toText(), r.toText(), Qt::CaseSensitive);
      break;
    case K::Boolean:
      cmp = int(l.toBool()) - int(r.toBool());
      break;
    case K::DateTime:
      cmp = l.toDateTime() < r.toDateTime() ? -1 : (l.toDateTime() > r.toDateTime() ? 1 : 0);
      break;
    case K::Null:
      break;
    }
    bool result = false;
    if (op == QLatin1String("=")) {
      result = cmp == 0;
    } else if (op == QLatin1String("<>")) {
      result = cmp != 0;
    } else if (op == QLatin1String("<")) {
      result = cmp < 0;
    } else if (op == QLatin1String(">")) {
      result = cmp > 0;
    } else if (op == QLatin1String("<=")) {
      result = cmp <= 0;
    } else {
      result = cmp >= 0;
    }
    return Value::boolean(result);
  }

  // Must run before a function reaches for its arguments, since the parser accepts any number of
  // them and the code indexes them unchecked.
  void arity(const FormulaNode &n, int least, int most) {
    const int count = int(n.kids.size());
    if (count < least || count > most) {
      const QString wanted =
          least == most ? QString::number(least) : QStringLiteral("%1 to %2").arg(least).arg(most);
      failAt(n,
             QStringLiteral("%1 takes %2 argument(s), not %3").arg(n.name).arg(wanted).arg(count));
    }
  }

  double numberArg(const FormulaNode &n, const Value &v) {
    if (v.kind() != Value::Kind::Number) {
      failAt(n, QStringLiteral("%1 needs a number here, not %2").arg(n.name, kindName(v)));
    }
    return v.toNumber();
  }

  // A whole-number argument, its fraction cut off as before; a number
  // beyond the int range is taken as the end of that range (a count or a
  // start beyond any text), NaN is refused.
  int wholeArg(const FormulaNode &n, const Value &v) {
    const double d = numberArg(n, v);
    if (std::isnan(d)) {
      failAt(n, QStringLiteral("%1 needs a number here, not NaN").arg(n.name));
    }
    // Both ends are tested on the double before the cast, as casting a value outside the int range
    // is undefined in C++. Inside the range the fraction is cut towards zero: 2.9 gives 2 and -2.9
    // gives -2.
    if (d >= double(std::numeric_limits<int>::max())) {
      return std::numeric_limits<int>::max();
    }
    if (d <= double(std::numeric_limits<int>::min())) {
      return std::numeric_limits<int>::min();
    }
    return int(d);
  }

  QString textArg(const FormulaNode &n, const Value &v) {
    if (v.kind() != Value::Kind::Text) {
      failAt(n, QStringLiteral("%1 needs a text here, not %2").arg(n.name, kindName(v)));
    }
    return v.toText();
  }

public:
  // Null values are left out of both summaries, as the forms' totals expect.
  void addToSummary(const FormulaNode &n, bool count, double *total, qint64 *records) {
    const Value v = eval(*n.kids[0]);
    if (v.isNull()) {
      return;
    }
    // Counts the values that are not Null, for Sum as well as for Count. Count accepts values of
    // any kind, while Sum needs numbers.
    ++*records;
    if (!count) {
      *total += numberArg(n, v);
    }
  }

private:
  // Asks the context for a finished result first, and only without one goes through the records,
  // evaluating the argument for each. A context that gathers totals through Formula::addToSummary
  // gets the same result, as both use the same step.
  Value summary(const FormulaNode &n) {
    arity(n, 1, 1);
    const bool count = n.name == QLatin1String("count");
    Value known;
    if (!n.key.isEmpty() && c_.knownSummary(n.key, count, &known)) {
      return known;
    }
    double total = 0;
    qint64 records = 0;
    c_.forEachSummaryRecord([&] { addToSummary(n, count, &total, &records); });
    return count ? Value::number(double(records), true) : Value::number(total);
  }

  // Functions that need special care with their arguments come first. The others share one path:
  // check the name, evaluate the arguments, check their number, return Null if one is Null, then
  // compute. A new ordinary function needs its name in known, its count below and its own branch
  // ahead of replace, which takes whatever is left.
  Value call(const FormulaNode &n) {
    const QString &f = n.name;
    if (f == QLatin1String("groupnumber")) {
      arity(n, 0, 0);
      return Value::number(c_.groupNumber(), true);
    }
    if (f == QLatin1String("recordnumber")) {
      arity(n, 0, 0);
      return Value::number(c_.recordNumber(), true);
    }
    if (f == QLatin1String("pagenumber")) {
      arity(n, 0, 0);
      return Value::number(c_.pageNumber(), true);
    }
    if (f == QLatin1String("totalpagecount")) {
      arity(n, 0, 0);
      return Value::number(c_.totalPageCount(), true);
    }
    if (f == QLatin1String("sum") || f == QLatin1String("count")) {
      return summary(n);
    }
    if (f == QLatin1String("iif")) {
      arity(n, 3, 3);
      // Kept apart from the ordinary functions so that only the chosen value is evaluated, and so
      // that a Null in the other argument does not make the result Null.
      return truth(condition(n, eval(*n.kids[0]))) ? eval(*n.kids[1]) : eval(*n.kids[2]);
    }
    if (f == QLatin1String("isnull")) {
      arity(n, 1, 1);
      // Has to be handled before the shared path, where a Null argument makes the whole result
      // Null and the question could never be answered.
      const Value v = eval(*n.kids[0]);
      return Value::boolean(v.isNull());
    }
    static const QStringList known = {
        QStringLiteral("chr"),    QStringLiteral("chrw"),      QStringLiteral("trim"),
        QStringLiteral("totext"), QStringLiteral("cstr"),      QStringLiteral("uppercase"),
        QStringLiteral("ucase"),  QStringLiteral("lowercase"), QStringLiteral("lcase"),
        QStringLiteral("length"), QStringLiteral("len"),       QStringLiteral("left"),
        QStringLiteral("right"),  QStringLiteral("mid"),       QStringLiteral("round"),
        QStringLiteral("replace")};
    // Done before the arguments are evaluated, so a misspelt function is reported rather than an
    // error inside its arguments.
    if (!known.contains(f)) {
      failAt(n,
             QStringLiteral("'%1' is not a function or value of the formula language").arg(n.name));
    }
    std::vector<Value> a;
    for (const auto &k : n.kids) {
      a.push_back(eval(*k));
    }
    auto checkArity = [&](int least, int most) { arity(n, least, most); };
    if (f == QLatin1String("totext") || f == QLatin1String("cstr")) {
      checkArity(1, 4);
    } else if (f == QLatin1String("mid") || f == QLatin1String("replace")) {
      checkArity(f == QLatin1String("mid") ? 2 : 3, 3);
    } else if (f == QLatin1String("left") || f == QLatin1String("right")) {
      checkArity(2, 2);
    } else if (f == QLatin1String("round")) {
      checkArity(1, 2);
    } else {
      checkArity(1, 1);
    }
    for (const Value &v : a) {
      // One Null argument is enough, optional ones included: ToText of a number with a Null count
      // of decimals is Null.
      if (v.isNull()) {
        return Value();
      }
    }
    if (f == QLatin1String("chr") || f == QLatin1String("chrw")) {
      const double code = numberArg(n, a[0]);
      const int limit = f == QLatin1String("chr") ? 255 : 65535;
      // The last test refuses fractions and also NaN, which passes the two range tests but is
      // unequal to itself.
      if (code < 0 || code > limit || std::floor(code) != code) {
        failAt(n, QStringLiteral("%1 needs a character code from 0 to %2, not %3")
                      .arg(n.name)
                      .arg(limit)
                      .arg(code));
      }
      return Value::text(f == QLatin1String("chr") ? QString(ansiChar(int(code)))
                                                   : QString(QChar(int(code))));
    }
    if (f == QLatin1String("trim")) {
      QString s = textArg(n, a[0]);
      int b = 0;
      int e = int(s.size());
      // Only plain spaces are removed; tabs and line breaks at the ends stay, which
      // QString::trimmed would drop.
      while (b < e && s[b] == QLatin1Char(' ')) {
        ++b;
      }
      while (e > b && s[e - 1] == QLatin1Char(' ')) {
        --e;
      }
      return Value::text(s.mid(b, e - b));
    }
    if (f == QLatin1String("totext") || f == QLatin1String("cstr")) {
      if (a[0].kind() == Value::Kind::Number) {
        // The optional arguments are decimals, thousands separator and decimal point, with 2
        // decimals and the regional separators as defaults. ToText(1234.56, 1, '', ',') gives
        // "1234,6". Unlike display, a whole number also gets the 2 decimals.
        const int decimals = a.size() > 1 ? wholeArg(n, a[1]) : 2;
        const QString thousands =
            a.size() > 2 ? textArg(n, a[2]) : regionalItem(rt::LocaleItem::STHOUSAND, ",");
        const QString point =
            a.size() > 3 ? textArg(n, a[3]) : regionalItem(rt::LocaleItem::SDECIMAL, ".");
        const QString out =
            numberText(a[0].toNumber(), qBound(0, decimals, kMaxDecimals), thousands, point);
        // The separators come from the formula and can be long texts, so the finished number needs
        // the length check too.
        checkTextLength(n.pos, out.size());
        return Value::text(out);
      }
      if (a.size() > 1) {
        failAt(n, QStringLiteral("%1 takes one argument for %2").arg(n.name, kindName(a[0])));
      }
      return Value::text(a[0].display());
    }
    if (f == QLatin1String("uppercase") || f == QLatin1String("ucase")) {
      return Value::text(textArg(n, a[0]).toUpper());
    }
    if (f == QLatin1String("lowercase") || f == QLatin1String("lcase")) {
      return Value::text(textArg(n, a[0]).toLower());
    }
    if (f == QLatin1String("length") || f == QLatin1String("len")) {
      return Value::number(double(textArg(n, a[0]).size()), true);
    }
    if (f == QLatin1String("left") || f == QLatin1String("right")) {
      const QString s = textArg(n, a[0]);
      const int count = wholeArg(n, a[1]);
      // Refused here because QString::left and right do not treat a negative count as 0. A count
      // beyond the text is fine and gives the whole text.
      if (count < 0) {
        failAt(n, QStringLiteral("%1 needs a length of 0 or more").arg(n.name));
      }
      return Value::text(f == QLatin1String("left") ? s.left(count) : s.right(count));
    }
    if (f == QLatin1String("mid")) {
      const QString s = textArg(n, a[0]);
      const int start = wholeArg(n, a[1]);
      // Without a third argument -1 tells QString::mid to go to the end of the text.
      const int count = a.size() > 2 ? wholeArg(n, a[2]) : -1;
      if (start < 1) {
        failAt(n, QStringLiteral("Mid needs a start of 1 or more"));
      }
      // Formulas count characters from 1 and QString from 0: Mid('abcdef', 3, 2) reads from index
      // 2 and gives "cd". A start beyond the end gives an empty text.
      return Value::text(s.mid(start - 1, count));
    }
    if (f == QLatin1String("round")) {
      const double x = numberArg(n, a[0]);
      // Beyond 308 places either way a double has nothing left to round.
      const int places = a.size() > 1 ? qBound(-308, wholeArg(n, a[1]), 308) : 0;
      const double scale = std::pow(10.0, places);
      // When scaling leaves the range of a double the number is returned unchanged, since dividing
      // infinity back would lose it.
      if (!std::isfinite(x * scale)) {
        return Value::number(x, places <= 0 && std::floor(x) == x);
      }
      // Halves go away from zero: Round(2.5) is 3 and Round(-2.5) is -3. Negative places round
      // before the point: for Round(1234, -2) the scale is 0.01, 12.34 becomes 12 and the result
      // is 1200.
      const double r = std::round(x * scale) / scale;
      return Value::number(r, places <= 0);
    }
    // replace
    QString s = textArg(n, a[0]);
    const QString before = textArg(n, a[1]);
    const QString after = textArg(n, a[2]);
    if (!before.isEmpty() && after.size() > before.size()) {
      // The growth is worked out before replacing, so an oversized text is never built.
      // QString::count also counts overlapping matches, so this is an upper bound: for 'aaa' with
      // 'aa' replaced by 'bbb' it finds 2 matches where replace changes only one.
      const qsizetype grows = s.count(before) * (after.size() - before.size());
      checkTextLength(n.pos, s.size() + grows);
    }
    return Value::text(s.replace(before, after));
  }
};

} // namespace

// ---------------------------------------------------------------- Formula

Formula::Formula() = default;
// The special members are defined here because FormulaNode is a complete type only in this place,
// and destroying or replacing the tree needs that.
Formula::~Formula() = default;
Formula::Formula(Formula &&) noexcept = default;
Formula &Formula::operator=(Formula &&) noexcept = default;

// Does not throw on a faulty formula: the message is kept in the result, whose tree then stays
// empty, and evaluate throws it. A caller can so load a report with a broken formula and learn of
// it by asking the formula.
Formula Formula::parse(const QString &text) {
  Formula f;
  f.text_ = text;
  QString error;
  std::vector<Token> tokens = tokenize(text, &error);
  if (!error.isEmpty()) {
    f.error_ = error;
    return f;
  }
  // A lone End token means there is nothing to compute. This is not an error; the formula
  // evaluates to Null.
  if (tokens.size() == 1) {
    return f; // empty or only a comment: no value
  }
  try {
    Parser parser(std::move(tokens));
    f.root_ = parser.parseAll();
    f.nesting_ = parser.deepest();
  } catch (const FormulaError &e) {
    f.error_ = e.message();
    return f;
  }
  std::vector<FormulaNode *> todo{f.root_.get()};
  while (!todo.empty()) {
    FormulaNode *n = todo.back();
    todo.pop_back();
    // Gives the summary calls their key, with a list of pending nodes in place of recursion. A
    // name without parentheses has end 0 and is passed over.
    if (n->type == FormulaNode::Type::Call && n->kids.size() == 1 && n->end >= n->pos &&
        (n->name == QLatin1String("sum") || n->name == QLatin1String("count"))) {
      // Positions count from 1, and both ends belong to the key: "Sum({T.A})" at the start has pos
      // 1 and end 10, so 10 characters from index 0. The key is the exact spelling, so the same
      // sum written with other spaces or capitals gets a different key.
      n->key = text.mid(n->pos - 1, n->end - n->pos + 1);
    }
    for (const auto &k : n->kids) {
      todo.push_back(k.get());
    }
  }
  return f;
}

// May be called repeatedly with different contexts, as neither the formula nor its tree is
// changed.
Value Formula::evaluate(FormulaContext &context) const {
  if (!error_.isEmpty()) {
    throw FormulaError(error_);
  }
  if (!root_) {
    return Value();
  }
  return Evaluator(context).eval(*root_);
}

bool Formula::test(FormulaContext &context) const {
  // Null is an acceptable answer and counts as not fulfilled; a number, text or date is refused
  // instead of being guessed at.
  const Value v = evaluate(context);
  if (!v.isNull() && v.kind() != Value::Kind::Boolean) {
    throw FormulaError(
        QStringLiteral("The condition gives %1 where True or False is needed.").arg(kindName(v)));
  }
  return Evaluator::truth(v);
}

Value evaluateFormula(const QString &text, FormulaContext &context) {
  // Parses anew on each call. For repeated use, keep the result of Formula::parse and evaluate
  // that.
  return Formula::parse(text).evaluate(context);
}

namespace {

bool isComparison(const QString &op) {
  return op == QLatin1String("=") || op == QLatin1String("<>") || op == QLatin1String("<") ||
         op == QLatin1String(">") || op == QLatin1String("<=") || op == QLatin1String(">=");
}

// Swaps the sides of a comparison, not its truth: "5 < field" says the same as "field > 5". "="
// and "<>" read the same both ways and are returned as they are.
QString mirrored(const QString &op) {
  if (op == QLatin1String("<")) {
    return QStringLiteral(">");
  }
  if (op == QLatin1String(">")) {
    return QStringLiteral("<");
  }
  if (op == QLatin1String("<=")) {
    return QStringLiteral(">=");
  }
  if (op == QLatin1String(">=")) {
    return QStringLiteral("<=");
  }
  return op;
}

// A negative number does not count, since -5 is parsed as a sign applied to 5. "{T.A} > -5"
// therefore yields no field condition.
bool isNumberLiteral(const FormulaNode &n) {
  return n.type == FormulaNode::Type::Literal && n.literal.kind() == Value::Kind::Number;
}

bool sameField(const FormulaNode &a, const FormulaNode &b) {
  return a.type == FormulaNode::Type::Field && b.type == FormulaNode::Type::Field &&
         a.name.compare(b.name, Qt::CaseInsensitive) == 0 &&
         a.name2.compare(b.name2, Qt::CaseInsensitive) == 0;
}

// A field, or IIf(IsNull(field), number, field): the field with the number
// in place of Null.
bool fieldOrDefault(const FormulaNode &n, const FormulaNode **field, bool *nullAs,
                    double *nullValue) {
  if (n.type == FormulaNode::Type::Field) {
    *field = &n;
    *nullAs = false;
    return true;
  }
  if (n.type == FormulaNode::Type::Call && n.name == QLatin1String("iif") && n.kids.size() == 3) {
    const FormulaNode &test = *n.kids[0];
    // The field tested must be the same as the one returned, otherwise the number would stand in
    // for the Null of a different field. On a match the IIf acts like the field itself with
    // nullValue for Null, as in IIf(IsNull({T.A}), 0, {T.A}) = 0.
    if (test.type == FormulaNode::Type::Call && test.name == QLatin1String("isnull") &&
        test.kids.size() == 1 && isNumberLiteral(*n.kids[1]) &&
        sameField(*test.kids[0], *n.kids[2])) {
      *field = n.kids[2].get();
      *nullAs = true;
      *nullValue = n.kids[1]->literal.toNumber();
      return true;
    }
  }
  return false;
}

void conditionsOf(const FormulaNode &n, QList<Formula::FieldCondition> &out);

// The first m + 1 kids of a left-to-right chain with their m operators.
void chainConditions(const FormulaNode &n, size_t m, QList<Formula::FieldCondition> &out) {
  if (m == 0) {
    conditionsOf(*n.kids[0], out);
    return;
  }
  const QString op = n.ops[m - 1].toLower();
  // With "and" as the last operator, everything before it and the kid after it must both be true,
  // so both sides add their conditions. With "or" neither side is certain, and nothing is added.
  if (op == QLatin1String("and")) {
    chainConditions(n, m - 1, out);
    conditionsOf(*n.kids[m], out);
    return;
  }
  // Only the first operator of a chain compares two plain kids; later ones have a computed value
  // on their left. "{T.A} + 1 > 5" has its ">" at m = 2 and so adds nothing.
  if (m == 1 && isComparison(op)) {
    const FormulaNode &l = *n.kids[0];
    const FormulaNode &r = *n.kids[1];
    Formula::FieldCondition c;
    const FormulaNode *field = nullptr;
    if (fieldOrDefault(l, &field, &c.nullAs, &c.nullValue) && isNumberLiteral(r)) {
      c.op = op;
      c.number = r.literal.toNumber();
    } else if (fieldOrDefault(r, &field, &c.nullAs, &c.nullValue) && isNumberLiteral(l)) {
      c.op = mirrored(op);
      c.number = l.literal.toNumber();
    } else {
      return;
    }
    c.table = field->name;
    c.column = field->name2;
    out.append(c);
  }
}

// Collects conditions that hold whenever n is true. What it does not recognise adds nothing, so
// the list may be too short but does not claim too much. For "{T.A} > 5 and IsNull({T.B})" the
// chain yields A > 5 first and then that B is Null.
void conditionsOf(const FormulaNode &n, QList<Formula::FieldCondition> &out) {
  if (n.type == FormulaNode::Type::Binary && !n.ops.empty()) {
    chainConditions(n, n.ops.size(), out);
    return;
  }
  const FormulaNode *call = &n;
  bool negated = false;
  if (n.type == FormulaNode::Type::Unary && n.name == QLatin1String("not") && n.kids.size() == 1) {
    call = n.kids[0].get();
    negated = true;
  }
  if (call->type == FormulaNode::Type::Call && call->name == QLatin1String("isnull") &&
      call->kids.size() == 1 && call->kids[0]->type == FormulaNode::Type::Field) {
    Formula::FieldCondition c;
    c.kind = negated ? Formula::FieldCondition::NotNull : Formula::FieldCondition::IsNull;
    c.table = call->kids[0]->name;
    c.column = call->kids[0]->name2;
    out.append(c);
  }
}

} // namespace

// The conditions are necessary but need not be sufficient: records failing one can be left out
// early, but those that pass must still be tested with the formula. An empty list says nothing
// about the formula, which may be beyond this analysis, empty or in error.
QList<Formula::FieldCondition> Formula::necessaryConditions() const {
  QList<FieldCondition> out;
  if (root_ && ok()) {
    conditionsOf(*root_, out);
  }
  return out;
}

namespace {

// Collects each name once, using the sets for the check and the lists for the result. Function
// names are in lower case; formulas and fields keep their spelling, so {T.a} and {T.A} are listed
// separately. The last kids are visited first, so the order is not that of the text.
Formula::Uses usesOf(const FormulaNode *root) {
  Formula::Uses out;
  QSet<QString> functions, formulas, fields;
  std::vector<const FormulaNode *> todo;
  if (root) {
    todo.push_back(root);
  }
  while (!todo.empty()) {
    const FormulaNode *n = todo.back();
    todo.pop_back();
    if (n->type == FormulaNode::Type::Call && !functions.contains(n->name)) {
      functions.insert(n->name);
      out.functions << n->name;
    } else if (n->type == FormulaNode::Type::FormulaRef && !formulas.contains(n->name)) {
      formulas.insert(n->name);
      out.formulas << n->name;
    } else if (n->type == FormulaNode::Type::Field) {
      const QString field = n->name + QLatin1Char('.') + n->name2;
      if (!fields.contains(field)) {
        fields.insert(field);
        out.fields << field;
      }
    }
    for (const auto &k : n->kids) {
      todo.push_back(k.get());
    }
  }
  return out;
}

} // namespace

Formula::Uses Formula::uses() const {
  // Names only what this formula mentions itself; formulas it refers to are not followed, so a
  // caller wanting everything has to go on from the formulas list.
  return usesOf(root_ && ok() ? root_.get() : nullptr);
}

bool Formula::isField(QString *table, QString *column) const {
  // True only when the field is the entire formula. "({T.A})" qualifies too, as parentheses leave
  // no node, while "{T.A} + 0" does not. The outputs are left untouched on false.
  if (!root_ || !ok() || root_->type != FormulaNode::Type::Field) {
    return false;
  }
  *table = root_->name;
  *column = root_->name2;
  return true;
}

bool Formula::isFormulaReference(QString *name) const {
  if (!root_ || !ok() || root_->type != FormulaNode::Type::FormulaRef) {
    return false;
  }
  *name = root_->name;
  return true;
}

QList<Formula::SummaryCall> Formula::summaryCalls() const {
  QList<SummaryCall> out;
  std::vector<const FormulaNode *> todo;
  if (root_ && ok()) {
    todo.push_back(root_.get());
  }
  while (!todo.empty()) {
    const FormulaNode *n = todo.back();
    todo.pop_back();
    // Only Sum and Count calls with one argument have a key, so this test alone picks them out. A
    // call that appears twice in the formula is listed twice with the same key.
    if (!n->key.isEmpty()) {
      SummaryCall call;
      call.key = n->key;
      call.count = n->name == QLatin1String("count");
      call.argumentUses = usesOf(n->kids[0].get());
      // Points into this formula's tree, so the entry may be used only while that tree exists.
      // Moving the Formula keeps the nodes where they are; destroying or overwriting it does not.
      call.node = n;
      out.append(call);
      continue; // a summary inside its argument is the argument's own
    }
    for (const auto &k : n->kids) {
      todo.push_back(k.get());
    }
  }
  return out;
}

void Formula::addToSummary(const SummaryCall &call, FormulaContext &context, double *total,
                           qint64 *records) {
  // Adds one record, the one the context currently stands on. The caller starts *total and
  // *records at zero and calls this once for each record; for a Count, only *records changes.
  Evaluator(context).addToSummary(*call.node, call.count, total, records);
}

} // namespace reportengine
