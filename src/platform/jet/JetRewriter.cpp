// The Jet-to-SQLite rewriter: tokens, then a parse with Jet's precedence,
// then SQLite text written from the tree. Nothing inside a literal or a
// bracketed name is ever rewritten.

#include "platform/jet/Jet.h"
#include "platform/jet/JetDate.h"
#include "platform/jet/JetTokenizer.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <functional>
#include <memory>
#include <sqlite3.h>

namespace jet {

namespace {

// Thrown anywhere below translateUncached(), which catches it and turns the message into a
// Translation of kind Error.
struct ParseError {
  QString message;
};

struct Select;
struct Node;
struct FromItem;
using NodeP = std::shared_ptr<Node>;
using SelectP = std::shared_ptr<Select>;
using FromP = std::shared_ptr<FromItem>;

// One node of an expression tree; which fields count depends on kind. Operands sit in args in
// source order: Between holds the value, the low and the high bound, and In holds the tested value
// first and then its list. A negated test such as NOT LIKE is one node with a flag, while a
// leading NOT is a node of its own.
struct Node {
  enum Kind {
    Str,
    Num,
    Null,
    Date,
    Identity,
    Name,
    Star,
    Call,
    Unary,
    Binary,
    Not,
    IsNull,
    Like,
    In,
    Between,
    Paren,
    Subquery,
    Exists,
    Param
  };
  Kind kind = Null;
  QString text;          // Str: the text; Num: as written; Date: day literal; Call: name; ops
  QList<Token> parts;    // Name and Star: the dotted path (Star: the qualifier)
  QList<NodeP> args;     // operands and arguments
  SelectP select;        // Subquery, Exists, In with a subquery
  bool negated = false;  // IS NOT NULL, NOT LIKE, NOT IN, NOT BETWEEN
  bool distinct = false; // COUNT(DISTINCT x)
  int depth = 1;         // levels of the tree below and including this node
};

// One entry of a FROM clause, itself a tree: Join uses left, right and on, Paren uses inner.
// Parentheses are kept as a node because they decide how the joins are grouped when the text is
// written back.
struct FromItem {
  enum Kind { Table, Derived, Join, Paren };
  Kind kind = Table;
  QList<Token> name; // Table: the dotted path
  Token alias;       // kind End when none
  SelectP select;    // Derived
  FromP left, right, inner;
  QString joinType; // "INNER", "LEFT", "RIGHT"
  NodeP on;
  int depth = 1;
};

struct SelectItem {
  NodeP expr;
  Token alias; // kind End when none
};

struct OrderItem {
  NodeP expr;
  QString direction; // "", "ASC" or "DESC"
};

// One SELECT and, through next, the rest of its UNION chain in source order. For SELECT a UNION
// ALL SELECT b the first member holds "UNION ALL" and a next, and the second holds neither.
struct Select {
  bool distinct = false;
  QString top;
  QList<SelectItem> items;
  QList<FromP> from;
  NodeP where;
  QList<NodeP> groupBy;
  NodeP having;
  QString compoundOp; // "UNION" or "UNION ALL" before next
  SelectP next;
  QList<OrderItem> orderBy; // of the whole compound, kept on the first core
};

// Words that cannot stand bare as a column, a table or an alias without AS. Without this list,
// FROM in "SELECT a FROM t" would be taken as the alias of a. A word missing here is accepted as a
// name.
const QSet<QString> &reservedWords() {
  static const QSet<QString> words = {
      QStringLiteral("SELECT"),     QStringLiteral("FROM"),        QStringLiteral("WHERE"),
      QStringLiteral("GROUP"),      QStringLiteral("BY"),          QStringLiteral("HAVING"),
      QStringLiteral("ORDER"),      QStringLiteral("UNION"),       QStringLiteral("ALL"),
      QStringLiteral("AS"),         QStringLiteral("ON"),          QStringLiteral("INNER"),
      QStringLiteral("LEFT"),       QStringLiteral("RIGHT"),       QStringLiteral("OUTER"),
      QStringLiteral("JOIN"),       QStringLiteral("SET"),         QStringLiteral("VALUES"),
      QStringLiteral("INTO"),       QStringLiteral("ASC"),         QStringLiteral("DESC"),
      QStringLiteral("AND"),        QStringLiteral("OR"),          QStringLiteral("XOR"),
      QStringLiteral("NOT"),        QStringLiteral("IS"),          QStringLiteral("LIKE"),
      QStringLiteral("IN"),         QStringLiteral("BETWEEN"),     QStringLiteral("DISTINCT"),
      QStringLiteral("TOP"),        QStringLiteral("MOD"),         QStringLiteral("EXISTS"),
      QStringLiteral("NULL"),       QStringLiteral("DISTINCTROW"), QStringLiteral("FULL"),
      QStringLiteral("CROSS"),      QStringLiteral("DEFAULT"),     QStringLiteral("PRIMARY"),
      QStringLiteral("CONSTRAINT"), QStringLiteral("UNIQUE"),      QStringLiteral("WITH"),
  };
  return words;
}

// Only kind Name is tested, so a bracketed name is never reserved: [Order] can name a table where
// a bare Order cannot.
bool isReserved(const Token &t) {
  return t.kind == Token::Name && reservedWords().contains(t.value.toUpper());
}

// Functions whose result is text: "+" next to one of them joins texts.
bool isTextFunction(const QString &name) {
  static const QSet<QString> names = {
      QStringLiteral("CHR"),   QStringLiteral("CHRW"),   QStringLiteral("MID"),
      QStringLiteral("LEFT"),  QStringLiteral("RIGHT"),  QStringLiteral("UCASE"),
      QStringLiteral("LCASE"), QStringLiteral("TRIM"),   QStringLiteral("LTRIM"),
      QStringLiteral("RTRIM"), QStringLiteral("CSTR"),   QStringLiteral("FORMAT"),
      QStringLiteral("SPACE"), QStringLiteral("STRING"),
  };
  return names.contains(name.toUpper());
}

// The parser, the writer and the tree's own destruction all recurse: a
// statement nested deeper than this (parentheses, calls, subqueries, NOT or
// sign chains) or building a deeper tree (a long OR chain, many joins or
// UNION members) fails as too complex instead of overflowing the stack. The
// program's own statements stay far below both.
constexpr int kMaxNesting = 128;
// A chain such as a OR b OR c is no nesting for the parser, but each operator puts the tree so far
// below a new node. Three operands give depth 3, so a chain of 1000 is accepted and one of 1001
// fails.
constexpr int kMaxTreeDepth = 1000;

const char kTooComplex[] = "Query is too complex";

// Recursive descent over a token list that must end with an End token: looking ahead stops there
// and take() stays on it, so the parsing loops need no bounds checks. The parsing methods start at
// the current position, leave it after what they consumed and report an error by throwing. The
// tree keeps copies of its tokens and can outlive the parser.
class Parser {
public:
  explicit Parser(const QList<Token> &tokens) : t_(tokens) {}

  // One level of nesting for the life of the object.
  class Nest {
  public:
    explicit Nest(Parser &p) : p_(p) {
      // When this throws, the destructor does not run and the counter stays one too high. The
      // exception therefore has to end the parse: code that caught it and went on with the same
      // parser would have less room left.
      if (++p_.nesting_ > kMaxNesting) {
        throw ParseError{QLatin1String(kTooComplex)};
      }
    }
    ~Nest() { --p_.nesting_; }
    Nest(const Nest &) = delete;
    Nest &operator=(const Nest &) = delete;

  private:
    Parser &p_;
  };

  // Sets the node's depth from its operands; too deep a tree fails.
  static NodeP finish(NodeP n) {
    // Only args are measured. A subquery hangs on select and adds nothing here; the levels of
    // nested queries are bounded by the Nest in selectStatement().
    int below = 0;
    for (const NodeP &a : n->args) {
      below = qMax(below, a->depth);
    }
    n->depth = below + 1;
    if (n->depth > kMaxTreeDepth) {
      throw ParseError{QLatin1String(kTooComplex)};
    }
    return n;
  }

  const Token &peek(int ahead = 0) const {
    const int i = qMin(p_ + ahead, int(t_.size()) - 1);
    return t_[i];
  }
  // Steps on except at End. The reference points into the parser's own list, which does not
  // change, so it stays valid while later tokens are taken.
  const Token &take() {
    const Token &t = t_[p_];
    if (p_ < t_.size() - 1) {
      ++p_;
    }
    return t;
  }
  bool atEnd() const { return peek().kind == Token::End; }
  [[noreturn]] void fail(const QString &what) const {
    throw ParseError{
        QStringLiteral("Syntax error (%1) at position %2").arg(what).arg(peek().pos + 1)};
  }
  void expectOp(const char *op) {
    if (!peek().isOp(op)) {
      fail(QStringLiteral("expected '%1'").arg(QLatin1String(op)));
    }
    take();
  }
  void expectWord(const char *word) {
    if (!peek().isWord(word)) {
      fail(QStringLiteral("expected %1").arg(QLatin1String(word)));
    }
    take();
  }
  bool acceptWord(const char *word) {
    if (peek().isWord(word)) {
      take();
      return true;
    }
    return false;
  }
  bool acceptOp(const char *op) {
    if (peek().isOp(op)) {
      take();
      return true;
    }
    return false;
  }
  // Positions count tokens, not characters, and equal the indexes of the list the parser was built
  // from; createIndex() relies on that.
  int position() const { return p_; }
  void setPosition(int p) { p_ = p; }

  // --- Expressions, loosest first.
  NodeP expr() {
    // Parentheses, call arguments and IN lists come back through here, so this one guard counts
    // them all. The levels for binary operators loop instead of recursing and need none.
    Nest nest(*this);
    return orExpr();
  }

  // Each binary level takes its operands from the next tighter one and groups them to the left, so
  // a - b - c becomes (a - b) - c. OR and XOR share the loosest level in order of appearance: a
  // XOR b OR c is (a XOR b) OR c.
  NodeP orExpr() {
    NodeP l = andExpr();
    while (peek().isWord("OR") || peek().isWord("XOR")) {
      const QString op = take().value.toUpper();
      l = binary(op, l, andExpr());
    }
    return l;
  }
  NodeP andExpr() {
    NodeP l = notExpr();
    while (peek().isWord("AND")) {
      take();
      l = binary(QStringLiteral("AND"), l, notExpr());
    }
    return l;
  }
  // NOT binds looser than the comparisons: NOT a = b negates a = b. It calls itself for NOT NOT a,
  // which is why it carries a nesting guard of its own.
  NodeP notExpr() {
    if (peek().isWord("NOT")) {
      Nest nest(*this);
      take();
      auto n = std::make_shared<Node>();
      n->kind = Node::Not;
      n->args << notExpr();
      return finish(n);
    }
    return comparison();
  }
  // One loop serves comparisons, IS NULL, LIKE, IN and BETWEEN, each taking what has been read so
  // far as its left operand: a = b IS NULL tests the result of a = b. The right operands come from
  // concat(), the next tighter level.
  NodeP comparison() {
    NodeP l = concat();
    for (;;) {
      const Token &t = peek();
      if (t.isOp("=") || t.isOp("<>") || t.isOp("<") || t.isOp("<=") || t.isOp(">") ||
          t.isOp(">=")) {
        const QString op = take().value;
        l = binary(op, l, concat());
        continue;
      }
      if (t.isWord("IS")) {
        take();
        auto n = std::make_shared<Node>();
        n->kind = Node::IsNull;
        n->negated = acceptWord("NOT");
        expectWord("NULL");
        n->args << l;
        l = finish(n);
        continue;
      }
      bool negated = false;
      if (t.isWord("NOT") &&
          (peek(1).isWord("LIKE") || peek(1).isWord("IN") || peek(1).isWord("BETWEEN"))) {
        take();
        negated = true;
      }
      if (peek().isWord("LIKE")) {
        take();
        auto n = std::make_shared<Node>();
        n->kind = Node::Like;
        n->negated = negated;
        n->args << l << concat();
        l = finish(n);
        continue;
      }
      if (peek().isWord("IN")) {
        take();
        auto n = std::make_shared<Node>();
        n->kind = Node::In;
        n->negated = negated;
        n->args << l;
        expectOp("(");
        if (peek().isWord("SELECT")) {
          n->select = selectStatement();
        } else {
          n->args << expr();
          while (acceptOp(",")) {
            n->args << expr();
          }
        }
        expectOp(")");
        l = finish(n);
        continue;
      }
      if (peek().isWord("BETWEEN")) {
        take();
        auto n = std::make_shared<Node>();
        n->kind = Node::Between;
        n->negated = negated;
        // The bounds are read with concat(), which does not know AND. With expr() the first bound
        // of x BETWEEN 1 AND 5 would swallow the AND and the 5.
        NodeP lo = concat();
        expectWord("AND");
        NodeP hi = concat();
        n->args << l << lo << hi;
        l = finish(n);
        continue;
      }
      if (negated) {
        fail(QStringLiteral("NOT"));
      }
      return l;
    }
  }
  NodeP concat() {
    NodeP l = additive();
    while (peek().isOp("&")) {
      take();
      l = binary(QStringLiteral("&"), l, additive());
    }
    return l;
  }
  NodeP additive() {
    NodeP l = modulo();
    while (peek().isOp("+") || peek().isOp("-")) {
      const QString op = take().value;
      l = binary(op, l, modulo());
    }
    return l;
  }
  NodeP modulo() {
    NodeP l = intDivision();
    while (peek().isWord("MOD")) {
      take();
      l = binary(QStringLiteral("MOD"), l, intDivision());
    }
    return l;
  }
  NodeP intDivision() {
    NodeP l = multiplicative();
    while (peek().isOp("\\")) {
      take();
      l = binary(QStringLiteral("\\"), l, multiplicative());
    }
    return l;
  }
  NodeP multiplicative() {
    NodeP l = unary();
    while (peek().isOp("*") || peek().isOp("/")) {
      const QString op = take().value;
      l = binary(op, l, unary());
    }
    return l;
  }
  // The sign applies to the whole power that follows: -2 ^ 2 becomes -(2 ^ 2), that is -4. It
  // binds tighter than *, so -a * b is (-a) * b.
  NodeP unary() {
    if (peek().isOp("-") || peek().isOp("+")) {
      Nest nest(*this);
      const QString op = take().value;
      auto n = std::make_shared<Node>();
      n->kind = Node::Unary;
      n->text = op;
      n->args << unary();
      return finish(n);
    }
    return power();
  }
  // Powers group to the left: 2 ^ 3 ^ 2 is (2 ^ 3) ^ 2, or 64 rather than 512.
  NodeP power() {
    NodeP l = primary();
    while (peek().isOp("^")) {
      take();
      NodeP r;
      // A sign after ^ has to go through unary(), since primary() refuses it: 2 ^ -1 would be an
      // error otherwise.
      if (peek().isOp("-") || peek().isOp("+")) {
        r = unary();
      } else {
        r = primary();
      }
      l = binary(QStringLiteral("^"), l, r);
    }
    return l;
  }

  NodeP primary() {
    const Token &t = peek();
    auto n = std::make_shared<Node>();
    switch (t.kind) {
    case Token::String:
      n->kind = Node::Str;
      n->text = take().value;
      return n;
    case Token::Number:
      n->kind = Node::Num;
      n->text = take().value;
      return n;
    case Token::Date: {
      double days = 0;
      if (!parseDateLiteral(t.value, &days)) {
        throw ParseError{
            QStringLiteral("Syntax error in date in query expression '#%1#'").arg(t.value)};
      }
      take();
      n->kind = Node::Date;
      n->text = dayNumberLiteral(days);
      return n;
    }
    case Token::Identity:
      take();
      n->kind = Node::Identity;
      return n;
    case Token::Op:
      if (t.isOp("(")) {
        take();
        if (peek().isWord("SELECT")) {
          n->kind = Node::Subquery;
          n->select = selectStatement();
        } else {
          // Plain parentheses stay in the tree as Paren. isText() and isCondition() look through
          // them, so ('a') + b is still a joining of texts.
          n->kind = Node::Paren;
          n->args << expr();
        }
        expectOp(")");
        return finish(n);
      }
      if (t.isOp("?")) {
        // A bound value of a prepared statement.
        take();
        n->kind = Node::Param;
        return n;
      }
      fail(QStringLiteral("operand expected"));
    case Token::Name:
      if (t.isWord("NULL")) {
        take();
        n->kind = Node::Null;
        return n;
      }
      if (t.isWord("EXISTS")) {
        take();
        expectOp("(");
        n->kind = Node::Exists;
        n->select = selectStatement();
        expectOp(")");
        return n;
      }
      // LEFT, RIGHT and ASC are keywords elsewhere and functions before "(".
      if (peek(1).isOp("(") &&
          (!isReserved(t) || t.isWord("LEFT") || t.isWord("RIGHT") || t.isWord("ASC"))) {
        n->kind = Node::Call;
        n->text = take().value;
        take(); // (
        if (!peek().isOp(")")) {
          if (peek().isOp("*")) {
            take();
            auto star = std::make_shared<Node>();
            star->kind = Node::Star;
            n->args << star;
          } else {
            n->distinct = acceptWord("DISTINCT");
            n->args << expr();
            while (acceptOp(",")) {
              n->args << expr();
            }
          }
        }
        expectOp(")");
        return finish(n);
      }
      if (isReserved(t)) {
        fail(t.value);
      }
      return namePath();
    case Token::Bracket:
      return namePath();
    case Token::End:
      fail(QStringLiteral("unexpected end of statement"));
    }
    fail(QStringLiteral("operand expected"));
  }

  // Reads a dotted path; a "!" separates like "." and is written back as one. Only the first part
  // is checked against the reserved words, by primary(), so t.Order passes. A star ends the path:
  // t.* gives kind Star with t in parts.
  NodeP namePath() {
    auto n = std::make_shared<Node>();
    n->kind = Node::Name;
    n->parts << take();
    while (peek().isOp(".") || peek().isOp("!")) {
      if (peek(1).kind == Token::Name || peek(1).kind == Token::Bracket) {
        take();
        n->parts << take();
      } else if (peek(1).isOp("*")) {
        take();
        take();
        n->kind = Node::Star;
        return n;
      } else {
        fail(QStringLiteral("name expected"));
      }
    }
    return n;
  }

  // --- Queries.
  SelectP selectStatement() {
    Nest nest(*this);
    SelectP first = selectCore();
    Select *last = first.get();
    // The members are read in a loop, but the chain of next pointers is released recursively, so
    // their number is limited like the depth of a tree.
    int members = 1;
    while (peek().isWord("UNION")) {
      if (++members > kMaxTreeDepth) {
        fail(QLatin1String(kTooComplex));
      }
      take();
      last->compoundOp = acceptWord("ALL") ? QStringLiteral("UNION ALL") : QStringLiteral("UNION");
      last->next = selectCore();
      last = last->next.get();
    }
    if (peek().isWord("ORDER")) {
      take();
      expectWord("BY");
      do {
        OrderItem item;
        item.expr = expr();
        if (acceptWord("DESC")) {
          item.direction = QStringLiteral("DESC");
        } else if (acceptWord("ASC")) {
          item.direction = QStringLiteral("ASC");
        }
        first->orderBy << item;
      } while (acceptOp(","));
    }
    return first;
  }

  SelectP selectCore() {
    expectWord("SELECT");
    auto s = std::make_shared<Select>();
    if (acceptWord("DISTINCT")) {
      s->distinct = true;
    } else {
      acceptWord("ALL");
    }
    if (peek().isWord("TOP")) {
      take();
      // The count must be a plain number and is kept as written, to become the LIMIT. TOP with
      // PERCENT has no LIMIT counterpart and is refused.
      if (peek().kind != Token::Number) {
        fail(QStringLiteral("TOP"));
      }
      s->top = take().value;
      if (peek().isWord("PERCENT")) {
        fail(QStringLiteral("TOP PERCENT"));
      }
    }
    do {
      SelectItem item;
      if (peek().isOp("*")) {
        take();
        item.expr = std::make_shared<Node>();
        item.expr->kind = Node::Star;
      } else {
        item.expr = expr();
        if (acceptWord("AS")) {
          item.alias = aliasToken();
        } else if ((peek().kind == Token::Name && !isReserved(peek())) ||
                   peek().kind == Token::Bracket) {
          item.alias = take();
        }
      }
      s->items << item;
    } while (acceptOp(","));
    if (acceptWord("INTO")) {
      fail(QStringLiteral("SELECT INTO"));
    }
    if (acceptWord("FROM")) {
      s->from = fromList();
    }
    if (acceptWord("WHERE")) {
      s->where = expr();
    }
    if (peek().isWord("GROUP")) {
      take();
      expectWord("BY");
      do {
        s->groupBy << expr();
      } while (acceptOp(","));
    }
    if (acceptWord("HAVING")) {
      s->having = expr();
    }
    return s;
  }

  Token aliasToken() {
    const Token &t = peek();
    if (t.kind == Token::Name || t.kind == Token::Bracket || t.kind == Token::String) {
      return take();
    }
    fail(QStringLiteral("alias expected"));
  }

  QList<FromP> fromList() {
    QList<FromP> list;
    do {
      list << joinExpr();
    } while (acceptOp(","));
    return list;
  }

  // Builds joins to the left: a INNER JOIN b ON x LEFT JOIN c ON y becomes a LEFT join whose left
  // side is the join of a and b. The right side is a single tableRef(), so a join there needs
  // parentheses.
  FromP joinExpr() {
    FromP l = tableRef();
    for (;;) {
      QString type;
      const int save = position();
      if (acceptWord("INNER")) {
        type = QStringLiteral("INNER");
      } else if (acceptWord("LEFT")) {
        type = QStringLiteral("LEFT");
        acceptWord("OUTER");
      } else if (acceptWord("RIGHT")) {
        type = QStringLiteral("RIGHT");
        acceptWord("OUTER");
      } else {
        return l;
      }
      if (!acceptWord("JOIN")) {
        // Steps back to the first join word, so that the message points at LEFT, say, and not at
        // what follows it.
        setPosition(save);
        fail(QStringLiteral("JOIN expected"));
      }
      auto j = std::make_shared<FromItem>();
      j->kind = FromItem::Join;
      j->joinType = type;
      j->left = l;
      j->right = tableRef();
      expectWord("ON");
      j->on = expr();
      j->depth = qMax(j->left->depth, j->right->depth) + 1;
      if (j->depth > kMaxTreeDepth) {
        fail(QLatin1String(kTooComplex));
      }
      l = j;
    }
  }

  // Reads one source: a derived table, a parenthesised join or a table. A parenthesised join
  // returns before an alias is looked for, so an AS after it is left unread and ends as a syntax
  // error in the caller.
  FromP tableRef() {
    Nest nest(*this);
    auto f = std::make_shared<FromItem>();
    if (acceptOp("(")) {
      if (peek().isWord("SELECT")) {
        f->kind = FromItem::Derived;
        f->select = selectStatement();
        expectOp(")");
      } else {
        f->kind = FromItem::Paren;
        f->inner = joinExpr();
        f->depth = f->inner->depth + 1;
        expectOp(")");
        return f;
      }
    } else if (peek().kind == Token::Name || peek().kind == Token::Bracket) {
      if (isReserved(peek())) {
        fail(peek().value);
      }
      f->kind = FromItem::Table;
      f->name << take();
      while (peek().isOp(".") && (peek(1).kind == Token::Name || peek(1).kind == Token::Bracket)) {
        take();
        f->name << take();
      }
    } else {
      fail(QStringLiteral("table expected"));
    }
    if (acceptWord("AS")) {
      f->alias = aliasToken();
    } else if ((peek().kind == Token::Name && !isReserved(peek())) ||
               peek().kind == Token::Bracket) {
      f->alias = take();
    }
    return f;
  }

private:
  static NodeP binary(const QString &op, NodeP l, NodeP r) {
    auto n = std::make_shared<Node>();
    n->kind = Node::Binary;
    n->text = op;
    n->args << l << r;
    return finish(n);
  }

  QList<Token> t_;
  int p_ = 0;
  int nesting_ = 0;
};

// --- Writing SQLite text.

// A quoted name for SQLite. Brackets cannot hold "]" (an alias written as a
// text may): such a name goes in grave accents, which SQLite always reads as
// a name, with any grave accent doubled.
QString quotedName(const QString &name) {
  if (name.contains(QLatin1Char(']'))) {
    return QLatin1Char('`') + QString(name).replace(QLatin1Char('`'), QStringLiteral("``")) +
           QLatin1Char('`');
  }
  return QLatin1Char('[') + name + QLatin1Char(']');
}

// A name written bare stays bare unless SQLite has it as a keyword: a column called Index becomes
// [Index]. Names that came in brackets or as a quoted alias may hold spaces, so they are quoted
// without asking.
QString nameText(const Token &t) {
  if (t.kind == Token::Bracket || t.kind == Token::String) {
    return quotedName(t.value);
  }
  // Names that SQLite reads as keywords need brackets there.
  const QByteArray utf8 = t.value.toUtf8();
  if (sqlite3_keyword_check(utf8.constData(), int(utf8.size()))) {
    return quotedName(t.value);
  }
  return t.value;
}

QString pathText(const QList<Token> &parts) {
  QStringList out;
  for (const Token &t : parts) {
    out << nameText(t);
  }
  return out.join(QLatin1Char('.'));
}

// Decides from the shape of the expression alone, since column types are not known here: 'a' + b
// joins texts, a + b on two columns does not. One text operand marks the whole chain above it: in
// 'a' + b + c the inner 'a' + b is text, which makes the outer + text too.
bool isText(const NodeP &n) {
  switch (n->kind) {
  case Node::Str:
    return true;
  case Node::Call:
    return isTextFunction(n->text);
  case Node::Binary:
    return n->text == QLatin1String("&") ||
           (n->text == QLatin1String("+") && (isText(n->args[0]) || isText(n->args[1])));
  case Node::Paren:
    return isText(n->args[0]);
  default:
    return false;
  }
}

// Turns a finished tree into SQLite text and keeps no state. Unary and binary operators come out
// in their own parentheses or as a function call, so SQLite's precedence, which differs from
// Jet's, cannot regroup them. The jet_ functions and the JETTEXT collation are not built into
// SQLite and must be registered on the connection that runs the text.
class Writer {
public:
  QString expr(const NodeP &n) {
    switch (n->kind) {
    case Node::Str:
      return sqliteQuote(n->text);
    case Node::Num:
      return n->text;
    case Node::Null:
      return QStringLiteral("NULL");
    case Node::Date:
      return n->text;
    case Node::Identity:
      return QStringLiteral("last_insert_rowid()");
    case Node::Name:
      // Only a single bare word is the constant: [True] and t.True stay column names. The values
      // are Jet's, -1 and 0, while SQLite's own TRUE is 1.
      if (n->parts.size() == 1 && n->parts[0].kind == Token::Name) {
        if (n->parts[0].isWord("TRUE")) {
          return QStringLiteral("-1");
        }
        if (n->parts[0].isWord("FALSE")) {
          return QStringLiteral("0");
        }
      }
      return pathText(n->parts);
    case Node::Star:
      return n->parts.isEmpty() ? QStringLiteral("*") : pathText(n->parts) + QStringLiteral(".*");
    case Node::Call:
      return call(n);
    case Node::Unary:
      // The space matters: -TRUE is written (- -1), and without it the two minus signs would start
      // an SQL comment. So does passing all texts to one arg() call, here and below: chained calls
      // would also replace a "%1" inside a literal already inserted, as in LIKE '%1'.
      return QStringLiteral("(%1 %2)").arg(n->text, expr(n->args[0]));
    case Node::Binary:
      return binary(n);
    case Node::Not:
      return QStringLiteral("(NOT %1)").arg(expr(n->args[0]));
    case Node::IsNull:
      return QStringLiteral("(%1 IS %2NULL)")
          .arg(expr(n->args[0]), n->negated ? QStringLiteral("NOT ") : QString());
    case Node::Like:
      return QStringLiteral("(%1 %2LIKE %3)")
          .arg(expr(n->args[0]), n->negated ? QStringLiteral("NOT ") : QString(), expr(n->args[1]));
    case Node::In: {
      QString left = expr(n->args[0]);
      QString list;
      if (n->select) {
        list = select(n->select);
      } else {
        QStringList items;
        bool texts = false;
        for (int i = 1; i < n->args.size(); ++i) {
          items << expr(n->args[i]);
          texts = texts || n->args[i]->kind == Node::Str;
        }
        list = items.join(QLatin1Char(','));
        // SQLite takes the collation of an IN list from the left operand and ignores one on the
        // items, so JETTEXT goes on the left. A list without text literals does not need it.
        if (texts) {
          left += QStringLiteral(" COLLATE JETTEXT");
        }
      }
      return QStringLiteral("(%1 %2IN (%3))")
          .arg(left, n->negated ? QStringLiteral("NOT ") : QString(), list);
    }
    case Node::Between:
      // SQLite treats BETWEEN as two comparisons, each choosing its own collation, so both bounds
      // go through comparand().
      return QStringLiteral("(%1 %2BETWEEN %3 AND %4)")
          .arg(expr(n->args[0]), n->negated ? QStringLiteral("NOT ") : QString(),
               comparand(n->args[1]), comparand(n->args[2]));
    case Node::Paren:
      return QStringLiteral("(%1)").arg(expr(n->args[0]));
    case Node::Subquery:
      return QStringLiteral("(%1)").arg(select(n->select));
    case Node::Exists:
      return QStringLiteral("EXISTS (%1)").arg(select(n->select));
    case Node::Param:
      return QStringLiteral("?");
    }
    return QString();
  }

  // A comparison used as a value is -1 or 0 in Jet (SQLite gives 1 or 0);
  // Null stays Null.
  QString value(const NodeP &n) {
    // Used for select items, SET and VALUES, where the result is shown or stored; WHERE, HAVING
    // and ON use expr(), as only truth counts there. SELECT a = b writes (- (a = b)), which turns
    // 1 into -1.
    if (isCondition(n)) {
      return QStringLiteral("(- %1)").arg(expr(n));
    }
    return expr(n);
  }

  // Tells whether SQLite's result for the node is 1 or 0. AND and OR belong here because SQLite
  // reduces them to 1 or 0 even when an operand is -1. XOR is not in the set, so the result of
  // jet_xor is passed on unchanged.
  static bool isCondition(const NodeP &n) {
    switch (n->kind) {
    case Node::Not:
    case Node::IsNull:
    case Node::Like:
    case Node::In:
    case Node::Between:
    case Node::Exists:
      return true;
    case Node::Paren:
      return isCondition(n->args[0]);
    case Node::Binary: {
      static const QSet<QString> ops = {
          QStringLiteral("="), QStringLiteral("<>"), QStringLiteral("<"),   QStringLiteral("<="),
          QStringLiteral(">"), QStringLiteral(">="), QStringLiteral("AND"), QStringLiteral("OR")};
      return ops.contains(n->text);
    }
    default:
      return false;
    }
  }

  // A text literal compared with something compares without case.
  QString comparand(const NodeP &n) {
    // An explicit COLLATE on either operand decides a comparison in SQLite, so marking the literal
    // is enough. Without it Trim(n) = 'abc' would compare byte by byte, as a function result
    // carries no collation.
    if (n->kind == Node::Str) {
      return expr(n) + QStringLiteral(" COLLATE JETTEXT");
    }
    return expr(n);
  }

  // LEFT and RIGHT are also join keywords in SQL, so these two functions get names of their own.
  // Other names are written as they stand, and SQLite or the connection must provide them.
  QString call(const NodeP &n) {
    QString name = n->text;
    const QString upper = name.toUpper();
    if (upper == QLatin1String("LEFT")) {
      name = QStringLiteral("jet_left");
    } else if (upper == QLatin1String("RIGHT")) {
      name = QStringLiteral("jet_right");
    }
    QStringList args;
    for (const NodeP &a : n->args) {
      args << expr(a);
    }
    return QStringLiteral("%1(%2%3)")
        .arg(name, n->distinct ? QStringLiteral("DISTINCT ") : QString(),
             args.join(QLatin1Char(',')));
  }

  QString binary(const NodeP &n) {
    const QString &op = n->text;
    const NodeP &a = n->args[0];
    const NodeP &b = n->args[1];
    // In Jet, & treats Null as an empty text while + yields Null, so the two go to different
    // functions.
    if (op == QLatin1String("&")) {
      return QStringLiteral("jet_concat(%1,%2)").arg(expr(a), expr(b));
    }
    if (op == QLatin1String("+") && (isText(a) || isText(b))) {
      return QStringLiteral("jet_add(%1,%2)").arg(expr(a), expr(b));
    }
    if (op == QLatin1String("/")) {
      // SQLite divides two integers as integers: 1 / 2 would be 0. The factor 1.0 makes the left
      // side a real number, so the result is 0.5.
      return QStringLiteral("(%1 * 1.0 / %2)").arg(expr(a), expr(b));
    }
    if (op == QLatin1String("\\")) {
      return QStringLiteral("jet_intdiv(%1,%2)").arg(expr(a), expr(b));
    }
    if (op == QLatin1String("^")) {
      return QStringLiteral("jet_pow(%1,%2)").arg(expr(a), expr(b));
    }
    if (op == QLatin1String("MOD")) {
      return QStringLiteral("(%1 % %2)").arg(expr(a), expr(b));
    }
    if (op == QLatin1String("XOR")) {
      return QStringLiteral("jet_xor(%1,%2)").arg(expr(a), expr(b));
    }
    if (op == QLatin1String("=") || op == QLatin1String("<>") || op == QLatin1String("<") ||
        op == QLatin1String("<=") || op == QLatin1String(">") || op == QLatin1String(">=")) {
      return QStringLiteral("(%1 %2 %3)").arg(comparand(a), op, comparand(b));
    }
    return QStringLiteral("(%1 %2 %3)").arg(expr(a), op, expr(b));
  }

  QString from(const FromP &f) {
    switch (f->kind) {
    case FromItem::Table:
      return pathText(f->name) + aliasText(f->alias);
    case FromItem::Derived:
      return QStringLiteral("(%1)").arg(select(f->select)) + aliasText(f->alias);
    case FromItem::Paren:
      return QStringLiteral("(%1)").arg(from(f->inner));
    case FromItem::Join:
      // No parentheses are added: SQLite groups joins to the left as the parser does, and the
      // right side is a table, a derived table or an explicit Paren.
      return QStringLiteral("%1 %2 JOIN %3 ON %4")
          .arg(from(f->left), f->joinType, from(f->right), expr(f->on));
    }
    return QString();
  }

  QString fromList(const QList<FromP> &list) {
    QStringList out;
    for (const FromP &f : list) {
      out << from(f);
    }
    return out.join(QStringLiteral(", "));
  }

  static QString aliasText(const Token &alias) {
    if (alias.kind == Token::End) {
      return QString();
    }
    return QStringLiteral(" AS ") + nameText(alias);
  }

  // Writes one member without its ORDER BY and TOP. select() adds those, because in a compound the
  // order belongs to the whole and a member's limit needs wrapping.
  QString core(const Select &s) {
    QString out = QStringLiteral("SELECT ");
    if (s.distinct) {
      out += QStringLiteral("DISTINCT ");
    }
    QStringList items;
    // Counts unnamed expressions, not columns: SELECT a, b + 1, c * 2 names the last two Expr1000
    // and Expr1001. Each member of a compound starts again at 1000.
    int exprNumber = 1000;
    for (const SelectItem &item : s.items) {
      QString text = value(item.expr);
      if (item.alias.kind != Token::End) {
        text += aliasText(item.alias);
      } else if (item.expr->kind != Node::Name && item.expr->kind != Node::Star) {
        // Jet names an unnamed expression column Expr1000, Expr1001, ...
        text += QStringLiteral(" AS Expr%1").arg(exprNumber++);
      }
      items << text;
    }
    out += items.join(QLatin1Char(','));
    if (!s.from.isEmpty()) {
      out += QStringLiteral(" FROM ") + fromList(s.from);
    }
    if (s.where) {
      out += QStringLiteral(" WHERE ") + expr(s.where);
    }
    if (!s.groupBy.isEmpty()) {
      QStringList g;
      for (const NodeP &e : s.groupBy) {
        g << expr(e);
      }
      out += QStringLiteral(" GROUP BY ") + g.join(QLatin1Char(','));
    }
    if (s.having) {
      out += QStringLiteral(" HAVING ") + expr(s.having);
    }
    return out;
  }

  // Text sorts without case. A plain column of a table sorts by its own
  // declared collation (and can use its index); an expression, an alias of
  // one, or a column of a derived table or a compound gets JETTEXT; a column
  // number stays a column number.
  QString orderBy(const QList<OrderItem> &items, const Select &s) {
    // Aliases and derived tables are gathered over all members of a compound. A sort name is
    // compared by its last part and without case, so t.Total also counts as the alias Total; in
    // doubt the collation is added. With UCase(n) AS u, ORDER BY u becomes u COLLATE JETTEXT,
    // while ORDER BY n stays plain.
    QSet<QString> aliases;
    bool derived = s.next != nullptr;
    for (const Select *c = &s; c; c = c->next.get()) {
      for (const SelectItem &item : c->items) {
        if (item.alias.kind != Token::End) {
          aliases.insert(item.alias.value.toUpper());
        }
      }
      for (const FromP &f : c->from) {
        derived = derived || hasDerived(f);
      }
    }
    QStringList out;
    for (const OrderItem &item : items) {
      QString text = expr(item.expr);
      const bool plainColumn = item.expr->kind == Node::Name && !derived &&
                               !aliases.contains(item.expr->parts.last().value.toUpper());
      if (item.expr->kind != Node::Num && !plainColumn) {
        text += QStringLiteral(" COLLATE JETTEXT");
      }
      if (!item.direction.isEmpty()) {
        text += QLatin1Char(' ') + item.direction;
      }
      out << text;
    }
    return QStringLiteral(" ORDER BY ") + out.join(QLatin1Char(','));
  }

  static bool hasDerived(const FromP &f) {
    switch (f->kind) {
    case FromItem::Derived:
      return true;
    case FromItem::Join:
      return hasDerived(f->left) || hasDerived(f->right);
    case FromItem::Paren:
      return hasDerived(f->inner);
    case FromItem::Table:
      return false;
    }
    return false;
  }

  QString select(const SelectP &s) {
    if (!s->next) {
      QString out = core(*s);
      // ORDER BY comes before LIMIT, so the limit cuts the sorted rows: SELECT TOP 5 a FROM t
      // ORDER BY a ends in ORDER BY a LIMIT 5.
      if (!s->orderBy.isEmpty()) {
        out += orderBy(s->orderBy, *s);
      }
      if (!s->top.isEmpty()) {
        out += QStringLiteral(" LIMIT ") + s->top;
      }
      return out;
    }
    // A compound: a member's TOP limits that member alone.
    QString out;
    for (const Select *c = s.get(); c; c = c->next.get()) {
      QString member = core(*c);
      if (!c->top.isEmpty()) {
        // SQLite accepts LIMIT only at the end of a compound and applies it to the whole, so a
        // limited member is wrapped as a subquery with the LIMIT inside.
        member = QStringLiteral("SELECT * FROM (%1 LIMIT %2)").arg(member, c->top);
      }
      out += member;
      if (c->next) {
        out += QLatin1Char(' ') + c->compoundOp + QLatin1Char(' ');
      }
    }
    if (!s->orderBy.isEmpty()) {
      out += orderBy(s->orderBy, *s);
    }
    return out;
  }
};

// --- Statements.

struct Assignment {
  Token column;
  NodeP value;
};

// The leftmost table of a join tree.
FromItem *leftmostTable(const FromP &f) {
  // The pointer belongs to the tree, so the caller must keep its FROM list alive while using it. A
  // derived table at the far left has no stored rows to change and gives null.
  switch (f->kind) {
  case FromItem::Table:
    return f.get();
  case FromItem::Join:
    return leftmostTable(f->left);
  case FromItem::Paren:
    return leftmostTable(f->inner);
  case FromItem::Derived:
    return nullptr;
  }
  return nullptr;
}

// A table with an alias can only be addressed by that alias within the statement, so the alias
// wins over the name.
QString tableQualifier(const FromItem &t) {
  return t.alias.kind != Token::End ? nameText(t.alias) : pathText(t.name);
}

// Parses the whole statement first and then picks one of three forms: a plain UPDATE for a single
// table, UPDATE ... FROM for inner and comma joins, and a choice by rowid for the rest. In all
// three the table changed is the leftmost one.
QString updateStatement(Parser &p) {
  p.expectWord("UPDATE");
  QList<FromP> from = p.fromList();
  p.expectWord("SET");
  QList<Assignment> sets;
  do {
    if (p.peek().kind != Token::Name && p.peek().kind != Token::Bracket) {
      p.fail(QStringLiteral("column expected"));
    }
    Assignment a;
    a.column = p.take();
    // SQLite's SET names the column alone; Jet allows the table in front.
    while (p.peek().isOp(".") || p.peek().isOp("!")) {
      p.take();
      a.column = p.take();
    }
    p.expectOp("=");
    a.value = p.expr();
    sets << a;
  } while (p.acceptOp(","));
  NodeP where;
  if (p.acceptWord("WHERE")) {
    where = p.expr();
  }
  if (!p.atEnd()) {
    p.fail(p.peek().value);
  }
  Writer w;
  QStringList setTexts;
  for (const Assignment &a : sets) {
    setTexts << nameText(a.column) + QLatin1Char('=') + w.value(a.value);
  }
  const QString setText = setTexts.join(QLatin1Char(','));
  FromItem *target = leftmostTable(from.first());
  if (!target) {
    p.fail(QStringLiteral("table expected"));
  }
  const QString targetText = pathText(target->name) + Writer::aliasText(target->alias);

  if (from.size() == 1 && from.first()->kind == FromItem::Table) {
    return QStringLiteral("UPDATE %1 SET %2").arg(targetText, setText) +
           (where ? QStringLiteral(" WHERE ") + w.expr(where) : QString());
  }

  // Inner joins and comma joins become UPDATE ... FROM: the other tables go
  // to FROM and the join conditions to WHERE.
  QList<FromP> others;
  QStringList conditions;
  bool innerOnly = true;
  // Follows the left side down to the target and succeeds only if every join on the way is INNER.
  // Parts are added after the call for the left side has succeeded: t INNER JOIN a ON x INNER JOIN
  // b ON y gives others a, b and conditions x, y, and a failure leaves both lists empty. The
  // target stays out of others, or it would be joined with itself.
  std::function<bool(const FromP &)> peel = [&](const FromP &f) -> bool {
    if (f->kind == FromItem::Table) {
      return f.get() == target;
    }
    if (f->kind == FromItem::Paren) {
      return peel(f->inner);
    }
    if (f->kind == FromItem::Join && f->joinType == QLatin1String("INNER") && peel(f->left)) {
      others << f->right;
      conditions << w.expr(f->on);
      return true;
    }
    return false;
  };
  innerOnly = peel(from.first());
  if (innerOnly) {
    for (int i = 1; i < from.size(); ++i) {
      others << from[i];
    }
    // expr() puts AND and OR in parentheses, so the conditions can be strung together with AND
    // below without being regrouped.
    if (where) {
      conditions << w.expr(where);
    }
    QString out =
        QStringLiteral("UPDATE %1 SET %2 FROM %3").arg(targetText, setText, w.fromList(others));
    if (!conditions.isEmpty()) {
      out += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    }
    return out;
  }
  // An outer join cannot go to UPDATE ... FROM (the target is its preserved
  // side): the rows to change are picked by rowid from the whole join.
  const QString q = tableQualifier(*target);
  // For t LEFT JOIN a this reads WHERE t.rowid IN (SELECT t.rowid FROM t LEFT JOIN a ON ...). A
  // row that the join yields several times is changed once, as IN only asks whether its rowid
  // occurs.
  return QStringLiteral("UPDATE %1 SET %2 WHERE %3.rowid IN (SELECT %3.rowid FROM %4%5)")
      .arg(targetText, setText, q, w.fromList(from),
           where ? QStringLiteral(" WHERE ") + w.expr(where) : QString());
}

// Accepts DELETE FROM, DELETE * FROM and DELETE t.* FROM. A single table gives a plain DELETE;
// with joins the rows are picked by rowid in a subquery, since SQLite's DELETE takes one table
// only.
QString deleteStatement(Parser &p) {
  p.expectWord("DELETE");
  QList<Token> targetName;
  if (p.peek().isOp("*")) {
    p.take();
  } else if (!p.peek().isWord("FROM")) {
    // DELETE t.* FROM ...
    targetName << p.take();
    // The loop stops before ".*", as a star is no name, and leaves both tokens to the checks
    // below.
    while (p.peek().isOp(".") &&
           (p.peek(1).kind == Token::Name || p.peek(1).kind == Token::Bracket)) {
      p.take();
      targetName << p.take();
    }
    p.expectOp(".");
    p.expectOp("*");
  }
  p.expectWord("FROM");
  QList<FromP> from = p.fromList();
  NodeP where;
  if (p.acceptWord("WHERE")) {
    where = p.expr();
  }
  if (!p.atEnd()) {
    p.fail(p.peek().value);
  }
  Writer w;
  const QString whereText = where ? QStringLiteral(" WHERE ") + w.expr(where) : QString();
  if (from.size() == 1 && from.first()->kind == FromItem::Table) {
    return QStringLiteral("DELETE FROM %1%2").arg(w.from(from.first()), whereText);
  }
  // Find the named target among the tables; the first table otherwise.
  FromItem *target = nullptr;
  // Walks the tree from left to right and stops at the first table whose last name part or alias
  // equals the last part of the named target, ignoring case. Derived tables are passed over,
  // having no stored rows to delete.
  std::function<void(const FromP &)> find = [&](const FromP &f) {
    if (target) {
      return;
    }
    switch (f->kind) {
    case FromItem::Table: {
      const QString name = f->name.last().value;
      const QString alias = f->alias.kind != Token::End ? f->alias.value : QString();
      const QString wanted = targetName.isEmpty() ? QString() : targetName.last().value;
      if (!wanted.isEmpty() && (name.compare(wanted, Qt::CaseInsensitive) == 0 ||
                                alias.compare(wanted, Qt::CaseInsensitive) == 0)) {
        target = f.get();
      }
      break;
    }
    case FromItem::Join:
      find(f->left);
      find(f->right);
      break;
    case FromItem::Paren:
      find(f->inner);
      break;
    case FromItem::Derived:
      break;
    }
  };
  for (const FromP &f : from) {
    find(f);
  }
  if (!target) {
    target = leftmostTable(from.first());
  }
  if (!target) {
    p.fail(QStringLiteral("table expected"));
  }
  // The alias exists only inside the subquery, so the outer part uses the table's own name: for
  // customers AS c the text is DELETE FROM customers WHERE rowid IN (SELECT c.rowid FROM ...).
  return QStringLiteral("DELETE FROM %1 WHERE rowid IN (SELECT %2.rowid FROM %3%4)")
      .arg(pathText(target->name), tableQualifier(*target), w.fromList(from), whereText);
}

QString insertStatement(Parser &p) {
  p.expectWord("INSERT");
  p.expectWord("INTO");
  if (p.peek().kind != Token::Name && p.peek().kind != Token::Bracket) {
    p.fail(QStringLiteral("table expected"));
  }
  QList<Token> table;
  table << p.take();
  while (p.peek().isOp(".") &&
         (p.peek(1).kind == Token::Name || p.peek(1).kind == Token::Bracket)) {
    p.take();
    table << p.take();
  }
  QString out = QStringLiteral("INSERT INTO ") + pathText(table);
  // "(" followed by SELECT is a parenthesised query, not a column list.
  if (p.peek().isOp("(") && !p.peek(1).isWord("SELECT")) {
    p.take();
    QStringList cols;
    do {
      if (p.peek().kind != Token::Name && p.peek().kind != Token::Bracket) {
        p.fail(QStringLiteral("column expected"));
      }
      Token c = p.take();
      while (p.peek().isOp(".")) {
        p.take();
        c = p.take();
      }
      cols << nameText(c);
    } while (p.acceptOp(","));
    p.expectOp(")");
    out += QStringLiteral(" (") + cols.join(QLatin1Char(',')) + QLatin1Char(')');
  }
  Writer w;
  if (p.acceptWord("VALUES")) {
    p.expectOp("(");
    QStringList values;
    do {
      // Goes through value(), so VALUES (1 = 1) stores -1 and not SQLite's 1.
      values << w.value(p.expr());
    } while (p.acceptOp(","));
    p.expectOp(")");
    out += QStringLiteral(" VALUES (") + values.join(QLatin1Char(',')) + QLatin1Char(')');
  } else if (p.peek().isWord("SELECT")) {
    out += QLatin1Char(' ') + w.select(p.selectStatement());
  } else if (p.acceptOp("(")) {
    out += QStringLiteral(" ") + w.select(p.selectStatement());
    p.expectOp(")");
  } else {
    p.fail(QStringLiteral("VALUES or SELECT expected"));
  }
  if (!p.atEnd()) {
    p.fail(p.peek().value);
  }
  return out;
}

// --- DDL.

QString tokenText(const Token &t) {
  switch (t.kind) {
  case Token::String:
    return sqliteQuote(t.value);
  case Token::Bracket:
  case Token::Name:
    return nameText(t);
  case Token::Date: {
    double days = 0;
    if (!parseDateLiteral(t.value, &days)) {
      throw ParseError{QStringLiteral("Syntax error in date '#%1#'").arg(t.value)};
    }
    return dayNumberLiteral(days);
  }
  case Token::Identity:
    return QStringLiteral("last_insert_rowid()");
  case Token::Number:
  case Token::Op:
    return t.value;
  case Token::End:
    break;
  }
  return QString();
}

// The SQLite declaration of a Jet column type; autoNumber is set for COUNTER.
QString mapType(const QString &jetType, const QList<int> &size, bool *autoNumber, bool *isBit) {
  const QString t = jetType.toUpper();
  *autoNumber = false;
  *isBit = false;
  // A size left out takes the fallback: TEXT becomes VARCHAR(255) and TEXT(50) becomes
  // VARCHAR(50). SQLite keeps the length in the declaration but does not enforce it.
  auto sized = [&](int fallback) { return size.isEmpty() ? fallback : size.first(); };
  if (t == QLatin1String("TEXT") || t == QLatin1String("VARCHAR") || t == QLatin1String("CHAR") ||
      t == QLatin1String("NVARCHAR") || t == QLatin1String("NCHAR") ||
      t == QLatin1String("STRING") || t == QLatin1String("ALPHANUMERIC") ||
      t == QLatin1String("CHARACTER")) {
    // The column declares JETTEXT itself, and the writer counts on that: orderBy() adds no
    // collation to a plain column.
    return QStringLiteral("VARCHAR(%1) COLLATE JETTEXT").arg(sized(255));
  }
  if (t == QLatin1String("MEMO") || t == QLatin1String("LONGTEXT") ||
      t == QLatin1String("LONGCHAR") || t == QLatin1String("NOTE") || t == QLatin1String("NTEXT")) {
    return QStringLiteral("LONGTEXT COLLATE JETTEXT");
  }
  if (t == QLatin1String("BYTE") || t == QLatin1String("TINYINT") ||
      t == QLatin1String("INTEGER1")) {
    return QStringLiteral("TINYINT");
  }
  if (t == QLatin1String("SHORT") || t == QLatin1String("SMALLINT") ||
      t == QLatin1String("INTEGER2")) {
    return QStringLiteral("SMALLINT");
  }
  if (t == QLatin1String("LONG") || t == QLatin1String("INT") || t == QLatin1String("INTEGER") ||
      t == QLatin1String("INTEGER4")) {
    return QStringLiteral("INTEGER");
  }
  if (t == QLatin1String("SINGLE") || t == QLatin1String("REAL") || t == QLatin1String("FLOAT4") ||
      t == QLatin1String("IEEESINGLE")) {
    return QStringLiteral("FLOAT");
  }
  if (t == QLatin1String("DOUBLE") || t == QLatin1String("FLOAT") || t == QLatin1String("FLOAT8") ||
      t == QLatin1String("NUMBER") || t == QLatin1String("IEEEDOUBLE")) {
    return QStringLiteral("DOUBLE");
  }
  if (t == QLatin1String("CURRENCY") || t == QLatin1String("MONEY")) {
    return QStringLiteral("CURRENCY");
  }
  if (t == QLatin1String("DATETIME") || t == QLatin1String("DATE") || t == QLatin1String("TIME") ||
      t == QLatin1String("TIMESTAMP")) {
    return QStringLiteral("DATETIME");
  }
  if (t == QLatin1String("YESNO") || t == QLatin1String("BIT") || t == QLatin1String("LOGICAL") ||
      t == QLatin1String("LOGICAL1") || t == QLatin1String("BOOLEAN")) {
    *isBit = true;
    return QStringLiteral("BIT");
  }
  if (t == QLatin1String("COUNTER") || t == QLatin1String("AUTOINCREMENT") ||
      t == QLatin1String("IDENTITY")) {
    *autoNumber = true;
    // SQLite allows AUTOINCREMENT only on an INTEGER PRIMARY KEY, so the key is part of the type
    // text and columnDefinition() and createTable() must not add another.
    return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
  }
  if (t == QLatin1String("LONGBINARY") || t == QLatin1String("OLEOBJECT") ||
      t == QLatin1String("GENERAL") || t == QLatin1String("BINARY") ||
      t == QLatin1String("VARBINARY") || t == QLatin1String("IMAGE")) {
    return QStringLiteral("BLOB");
  }
  if (t == QLatin1String("DECIMAL") || t == QLatin1String("NUMERIC") || t == QLatin1String("DEC")) {
    if (size.size() == 2) {
      return QStringLiteral("DECIMAL(%1,%2)").arg(size[0]).arg(size[1]);
    }
    return QStringLiteral("DECIMAL(18,0)");
  }
  if (t == QLatin1String("GUID") || t == QLatin1String("UNIQUEIDENTIFIER")) {
    return QStringLiteral("VARCHAR(38) COLLATE JETTEXT");
  }
  return QString();
}

// One column definition of CREATE TABLE or ADD COLUMN, from its tokens.
QString columnDefinition(const QList<Token> &tokens, QString *autoNumberColumn) {
  QList<Token> list = tokens;
  // The parser needs a closing End token, and the lists from splitParenthesised() and alterTable()
  // come without one.
  Token end;
  end.kind = Token::End;
  list << end;
  Parser p(list);
  if (p.peek().kind != Token::Name && p.peek().kind != Token::Bracket) {
    p.fail(QStringLiteral("column expected"));
  }
  const Token column = p.take();
  if (p.peek().kind != Token::Name) {
    p.fail(QStringLiteral("type expected"));
  }
  const QString jetType = p.take().value;
  QList<int> size;
  if (p.acceptOp("(")) {
    do {
      if (p.peek().kind != Token::Number) {
        p.fail(QStringLiteral("size expected"));
      }
      size << p.take().value.toInt();
    } while (p.acceptOp(","));
    p.expectOp(")");
  }
  bool autoNumber = false;
  bool isBit = false;
  const QString type = mapType(jetType, size, &autoNumber, &isBit);
  if (type.isEmpty()) {
    p.fail(QStringLiteral("unknown type %1").arg(jetType));
  }
  QString out = nameText(column) + QLatin1Char(' ') + type;
  bool notNull = false;
  bool hasDefault = false;
  Writer w;
  while (!p.atEnd()) {
    if (p.acceptWord("NOT")) {
      p.expectWord("NULL");
      notNull = true;
      out += QStringLiteral(" NOT NULL");
    } else if (p.acceptWord("NULL")) {
    } else if (p.acceptWord("DEFAULT")) {
      hasDefault = true;
      // concat() stops before a following NOT NULL or UNIQUE and leaves it to the loop. SQLite
      // requires the parentheses for a default that is more than a literal or a signed number.
      out += QStringLiteral(" DEFAULT (") + w.expr(p.concat()) + QLatin1Char(')');
    } else if (p.acceptWord("CONSTRAINT")) {
      p.take(); // the constraint's name
    } else if (p.acceptWord("PRIMARY")) {
      p.expectWord("KEY");
      // The type text of a counter already holds PRIMARY KEY, and SQLite refuses a second one.
      if (!autoNumber) {
        out += QStringLiteral(" PRIMARY KEY");
      }
    } else if (p.acceptWord("UNIQUE")) {
      if (!autoNumber) {
        out += QStringLiteral(" UNIQUE");
      }
    } else if (p.acceptWord("WITH")) {
      if (!p.acceptWord("COMPRESSION") && !p.acceptWord("COMP")) {
        p.fail(QStringLiteral("WITH"));
      }
    } else {
      p.fail(p.peek().value);
    }
  }
  if (isBit) {
    // A Yes/No column is never Null and starts as No.
    if (!notNull) {
      out += QStringLiteral(" NOT NULL");
    }
    // With both added, "flag BIT" becomes "flag BIT NOT NULL DEFAULT 0". The default also matters
    // for ADD COLUMN, where SQLite refuses a NOT NULL column whose default is Null.
    if (!hasDefault) {
      out += QStringLiteral(" DEFAULT 0");
    }
  }
  if (autoNumber && autoNumberColumn) {
    *autoNumberColumn = column.value;
  }
  return out;
}

// Splits the tokens between an opening parenthesis at `open` and its partner
// into items at the commas of depth one; returns the index after ")".
int splitParenthesised(const QList<Token> &tokens, int open, QList<QList<Token>> *items) {
  // Counts open parentheses and drops only the outermost pair: (a DECIMAL(10,2), b LONG) gives two
  // items, as the comma in (10,2) is at depth 2. An empty pair gives one empty item, which the
  // callers refuse.
  int depth = 0;
  QList<Token> current;
  for (int i = open; i < tokens.size(); ++i) {
    const Token &t = tokens[i];
    if (t.isOp("(")) {
      if (depth++ == 0) {
        continue;
      }
    } else if (t.isOp(")")) {
      if (--depth == 0) {
        items->append(current);
        return i + 1;
      }
    } else if (t.isOp(",") && depth == 1) {
      items->append(current);
      current.clear();
      continue;
    } else if (t.kind == Token::End) {
      break;
    }
    current << t;
  }
  throw ParseError{QStringLiteral("Syntax error in CREATE TABLE statement")};
}

QString joinTokens(const QList<Token> &tokens, int from = 0, int to = -1) {
  QStringList out;
  if (to < 0) {
    to = tokens.size();
  }
  for (int i = from; i < to; ++i) {
    if (tokens[i].kind != Token::End) {
      out << tokenText(tokens[i]);
    }
  }
  return out.join(QLatin1Char(' '));
}

QString createTable(const QList<Token> &tokens) {
  // CREATE TABLE name ( ... )
  const auto syntaxError = [] {
    return ParseError{QStringLiteral("Syntax error in CREATE TABLE statement")};
  };
  // The list ends with its End token: reading past it reads that.
  const auto at = [&](int k) -> const Token & { return tokens[qMin(k, int(tokens.size()) - 1)]; };
  const auto isName = [](const Token &t) {
    return t.kind == Token::Name || t.kind == Token::Bracket;
  };
  int i = 2;
  QList<Token> name;
  if (!isName(at(i))) {
    throw syntaxError();
  }
  name << at(i++);
  while (at(i).isOp(".")) {
    if (!isName(at(i + 1))) {
      throw syntaxError();
    }
    name << at(i + 1);
    i += 2;
  }
  if (!at(i).isOp("(")) {
    throw syntaxError();
  }
  QList<QList<Token>> items;
  const int after = splitParenthesised(tokens, i, &items);
  if (tokens[after].kind != Token::End) {
    throw ParseError{QStringLiteral("Syntax error in CREATE TABLE statement")};
  }
  QStringList columns;
  QList<QList<Token>> constraints;
  QString autoNumber;
  for (const QList<Token> &item : items) {
    if (item.isEmpty()) {
      throw ParseError{QStringLiteral("Syntax error in field definition")};
    }
    if (item[0].isWord("CONSTRAINT") || item[0].isWord("PRIMARY") || item[0].isWord("UNIQUE") ||
        item[0].isWord("FOREIGN")) {
      // Set aside until all columns are written: SQLite wants table constraints after the columns,
      // and the autonumber column may come after a constraint that names it.
      constraints << item;
    } else {
      columns << columnDefinition(item, &autoNumber);
    }
  }
  for (QList<Token> c : constraints) {
    if (c[0].isWord("CONSTRAINT")) {
      c = c.mid(2);
    }
    if (c.isEmpty()) {
      throw ParseError{QStringLiteral("Syntax error in CONSTRAINT clause")};
    }
    // The autonumber column is the primary key already.
    if (c[0].isWord("PRIMARY") && !autoNumber.isEmpty() && c.size() == 5 &&
        c[3].value.compare(autoNumber, Qt::CaseInsensitive) == 0) {
      // PRIMARY KEY ( id ) is five tokens with the column at index 3. A key over two columns is
      // longer and does not get here.
      continue;
    }
    columns << joinTokens(c);
  }
  return QStringLiteral("CREATE TABLE %1 (%2)")
      .arg(pathText(name), columns.join(QStringLiteral(", ")));
}

// ADD and DROP give a finished SQLite statement. SET DEFAULT gives parts instead, as SQLite has no
// statement for it: the kind is SetDefault, table and column are plain names without quoting, and
// sql holds only the default's expression.
Translation alterTable(const QList<Token> &tokens) {
  // ALTER TABLE name ...
  Parser p(tokens);
  p.expectWord("ALTER");
  p.expectWord("TABLE");
  if (p.peek().kind != Token::Name && p.peek().kind != Token::Bracket) {
    p.fail(QStringLiteral("table expected"));
  }
  const Token table = p.take();
  Translation tr;
  if (p.acceptWord("ADD")) {
    p.acceptWord("COLUMN");
    if (p.peek().isWord("CONSTRAINT") || p.peek().isWord("PRIMARY")) {
      p.fail(QStringLiteral("ADD CONSTRAINT"));
    }
    QList<Token> def;
    while (!p.atEnd()) {
      if (p.peek().isOp(",")) {
        p.fail(QStringLiteral("one column at a time"));
      }
      def << p.take();
    }
    tr.sql = QStringLiteral("ALTER TABLE %1 ADD COLUMN %2")
                 .arg(nameText(table), columnDefinition(def, nullptr));
    return tr;
  }
  if (p.acceptWord("ALTER")) {
    p.acceptWord("COLUMN");
    if (p.peek().kind != Token::Name && p.peek().kind != Token::Bracket) {
      p.fail(QStringLiteral("column expected"));
    }
    const Token column = p.take();
    p.expectWord("SET");
    p.expectWord("DEFAULT");
    Writer w;
    const QString value = w.expr(p.expr());
    if (!p.atEnd()) {
      p.fail(p.peek().value);
    }
    tr.kind = Translation::SetDefault;
    tr.table = table.value;
    tr.column = column.value;
    tr.sql = value;
    return tr;
  }
  if (p.acceptWord("DROP")) {
    if (p.peek().isWord("CONSTRAINT")) {
      p.fail(QStringLiteral("DROP CONSTRAINT"));
    }
    p.acceptWord("COLUMN");
    const Token column = p.take();
    if (!p.atEnd()) {
      p.fail(p.peek().value);
    }
    tr.sql = QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(nameText(table), nameText(column));
    return tr;
  }
  p.fail(QStringLiteral("ALTER TABLE"));
}

// Jet index names belong to their table; SQLite's are schema-wide.
QString indexName(const Token &table, const Token &index) {
  // Creating and dropping must both come through here, or DROP INDEX would look for another name
  // than CREATE INDEX gave.
  return quotedName(sqliteIndexName(table.value, index.value));
}

QString createIndex(const QList<Token> &tokens) {
  Parser p(tokens);
  p.expectWord("CREATE");
  bool unique = p.acceptWord("UNIQUE");
  p.expectWord("INDEX");
  const Token index = p.take();
  p.expectWord("ON");
  const Token table = p.take();
  QList<QList<Token>> items;
  // The parser reads the head, splitParenthesised() the column list from the same tokens, and the
  // parser resumes behind it. This works because parser positions are indexes into tokens.
  const int after = splitParenthesised(tokens, p.position(), &items);
  p.setPosition(after);
  QStringList cols;
  for (const QList<Token> &item : items) {
    if (item.isEmpty() || item.size() > 2) {
      p.fail(QStringLiteral("index column"));
    }
    QString c = nameText(item[0]);
    if (item.size() == 2) {
      if (!item[1].isWord("ASC") && !item[1].isWord("DESC")) {
        p.fail(item[1].value);
      }
      c += QLatin1Char(' ') + item[1].value.toUpper();
    }
    cols << c;
  }
  if (p.acceptWord("WITH")) {
    for (;;) {
      if (p.acceptWord("PRIMARY")) {
        // SQLite cannot give an existing table a primary key, so a primary index becomes a unique
        // one.
        unique = true;
      } else if (p.acceptWord("DISALLOW")) {
        p.expectWord("NULL");
      } else if (p.acceptWord("IGNORE")) {
        p.expectWord("NULL");
      } else {
        break;
      }
    }
  }
  if (!p.atEnd()) {
    p.fail(p.peek().value);
  }
  return QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
      .arg(unique ? QStringLiteral("UNIQUE ") : QString(), indexName(table, index), nameText(table),
           cols.join(QLatin1Char(',')));
}

// Picks the translation from the leading words. The list must end with End, and the size tests
// count it: DROP TABLE t has four tokens.
Translation translateTokens(QList<Token> tokens, const QString &original) {
  Translation tr;
  // End is last, so a closing ";" sits one before it. Just one is removed; a further one is left
  // for the parser to refuse.
  if (tokens.size() >= 2 && tokens[tokens.size() - 2].isOp(";")) {
    tokens.removeAt(tokens.size() - 2);
  }
  // Has to come before the parser is built, which takes its own copy of the tokens. The reference
  // first is likewise taken only after the list has stopped changing.
  foldTextLiterals(&tokens);
  const Token &first = tokens[0];
  Parser p(tokens);
  if (first.isWord("SELECT") ||
      (first.isOp("(") && tokens.size() > 1 && tokens[1].isWord("SELECT"))) {
    Writer w;
    SelectP s;
    if (first.isOp("(")) {
      p.take();
      s = p.selectStatement();
      p.expectOp(")");
    } else {
      s = p.selectStatement();
    }
    if (!p.atEnd()) {
      p.fail(p.peek().value);
    }
    tr.sql = w.select(s);
  } else if (first.isWord("INSERT")) {
    tr.sql = insertStatement(p);
  } else if (first.isWord("UPDATE")) {
    tr.sql = updateStatement(p);
  } else if (first.isWord("DELETE")) {
    tr.sql = deleteStatement(p);
  } else if (first.isWord("CREATE") && tokens.size() > 2 && tokens[1].isWord("TABLE")) {
    tr.sql = createTable(tokens);
  } else if (first.isWord("CREATE") && tokens.size() > 2 &&
             (tokens[1].isWord("INDEX") ||
              (tokens[1].isWord("UNIQUE") && tokens[2].isWord("INDEX")))) {
    tr.sql = createIndex(tokens);
  } else if (first.isWord("CREATE") && tokens.size() > 3 &&
             (tokens[1].isWord("VIEW") || tokens[1].isWord("PROCEDURE")) &&
             tokens[3].isWord("AS")) {
    // CREATE VIEW name AS fills tokens 0 to 3, so the query starts at 4. A procedure holding a
    // query becomes a view as well, which is why DROP PROCEDURE is written as DROP VIEW.
    p.setPosition(4);
    Writer w;
    SelectP s = p.selectStatement();
    if (!p.atEnd()) {
      p.fail(p.peek().value);
    }
    tr.sql = QStringLiteral("CREATE VIEW %1 AS %2").arg(nameText(tokens[2]), w.select(s));
  } else if (first.isWord("ALTER") && tokens.size() > 1 && tokens[1].isWord("TABLE")) {
    tr = alterTable(tokens);
  } else if (first.isWord("DROP") && tokens.size() > 2 && tokens[1].isWord("INDEX")) {
    // DROP INDEX name ON table
    if (tokens.size() != 6 || !tokens[3].isWord("ON")) {
      throw ParseError{QStringLiteral("Syntax error in DROP INDEX statement")};
    }
    // The six tokens are DROP INDEX name ON table and End, with the index at 2 and the table at 4.
    // SQLite's DROP INDEX names no table, so the table goes into the index name.
    tr.sql = QStringLiteral("DROP INDEX %1").arg(indexName(tokens[4], tokens[2]));
  } else if (first.isWord("DROP") && tokens.size() > 2 &&
             (tokens[1].isWord("TABLE") || tokens[1].isWord("VIEW") ||
              tokens[1].isWord("PROCEDURE"))) {
    if (tokens.size() != 4) {
      throw ParseError{QStringLiteral("Syntax error in DROP statement")};
    }
    tr.sql = QStringLiteral("DROP %1 %2")
                 .arg(tokens[1].isWord("TABLE") ? QStringLiteral("TABLE") : QStringLiteral("VIEW"),
                      nameText(tokens[2]));
  } else if (first.kind == Token::Name) {
    // Not a statement the system writes (a stored-procedure call, say): SQLite
    // gets it as it is and rejects it as Jet would.
    tr.sql = original;
  } else {
    // ";;;;" or a lone operator: SQLite would run it as no statement at all.
    throw ParseError{QStringLiteral("Invalid SQL statement; expected 'DELETE', 'INSERT', "
                                    "'PROCEDURE', 'SELECT', or 'UPDATE'")};
  }
  return tr;
}

// Does the work for translate() and turns failures into results: a text that cannot be tokenized
// and a ParseError both give kind Error with the message, and sql keeps the original text.
Translation translateUncached(const QString &jetSql) {
  QList<Token> tokens;
  QString error;
  Translation tr;
  if (!tokenize(jetSql, &tokens, &error)) {
    tr.kind = Translation::Error;
    tr.error = error;
    tr.sql = jetSql;
    return tr;
  }
  if (tokens.size() == 1) {
    tr.kind = Translation::Error;
    tr.error = QStringLiteral("Invalid SQL statement");
    tr.sql = jetSql;
    return tr;
  }
  try {
    return translateTokens(tokens, jetSql);
  } catch (const ParseError &e) {
    tr.kind = Translation::Error;
    tr.error = e.message;
    tr.sql = jetSql;
    return tr;
  }
}

} // namespace

// Looks up the exact text, so statements that differ in one literal have separate entries, and
// failures are kept like successes. The cache holds only while a translation depends on nothing
// but the text.
Translation translate(const QString &jetSql) {
  // The runner sends the same statements every few seconds.
  static QMutex mutex;
  static QHash<QString, Translation> cache;
  {
    QMutexLocker lock(&mutex);
    auto it = cache.constFind(jetSql);
    if (it != cache.constEnd()) {
      return it.value();
    }
  }
  // Runs without the lock, so a long translation does not hold up other threads. Two threads may
  // translate the same text at once; the later insert then replaces the earlier one.
  Translation tr = translateUncached(jetSql);
  QMutexLocker lock(&mutex);
  // The cache is emptied as a whole once it holds more than 4000 texts, which bounds it when
  // changing literals make every statement new.
  if (cache.size() > 4000) {
    cache.clear();
  }
  cache.insert(jetSql, tr);
  return tr;
}

// Drops kind and error: a failed statement comes back as its original text, and a SetDefault as
// the bare default expression. Use translate() where the difference counts.
QString toSqlite(const QString &jetSql) {
  return translate(jetSql).sql;
}

} // namespace jet
