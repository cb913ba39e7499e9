/*
 * Finds the customer or vendor that a typed code or number stands for, without needing the whole
 * list in memory. setRecordset splits the option's statement through AccountQuery, counts its rows
 * and reads only a starting query; lookUp then asks the database for single accounts until loadAll
 * has read everything, after which it searches the rows. A statement naming neither table is read
 * in full at once. lookUp leaves the number of a resolved code in numberFromCode_ for validate, so
 * for a code lookUp must run first.
 */
#include "setupkit/CustomOptionAccountLookup.h"

#include "core/clsMath.h"
#include "database/DatabaseGlobals.h"
#include "database/mod35General.h"
#include "setupkit/CustomOptionKinds.h"
#include "setupkit/CustomOptionLists.h"

#include <cmath>

namespace customoptions {

namespace {

// Larger than the length of a statement, so left() and mid(), which stop at the end of the text,
// take everything when there is no ORDER BY.
constexpr int kNoOrderBy = 1000000;

// 1-based position of the first occurrence, 0 when absent.
int position(const QString &upper, const char *part) {
  // The parts searched for begin with a space, so the 1-based position of that space is also the
  // 0-based index of the keyword after it. In "SELECT A FROM B" the space is at index 8 and the
  // result, 9, is the index of the F; left(9) keeps the space.
  return int(upper.indexOf(QLatin1String(part))) + 1;
}

// Box texts that begin with a letter A to Z are account codes.
bool isCode(const QString &text) {
  return !text.isEmpty() && text.at(0) >= u'A' && text.at(0) <= u'Z';
}

QString withSpace(const QString &text) {
  return text.isEmpty() || text.endsWith(u' ') ? text : text + QLatin1Char(' ');
}

QString numberColumn(AccountKind kind) {
  return kind == AccountKind::Vendor ? QStringLiteral("VendNo") : QStringLiteral("CustNo");
}

QString tableOf(AccountKind kind) {
  return kind == AccountKind::Vendor ? QStringLiteral("FROM Vendors ")
                                     : QStringLiteral("FROM Customers ");
}

} // namespace

AccountQuery::AccountQuery(const QString &sql) : query(sql) {
  const QString upper = sql.toUpper();
  // Customers are tested first, so a statement that names both tables counts as a customer list.
  // The upper-case copy serves only for searching; the statement itself keeps its spelling.
  if (upper.contains(QLatin1String("CUSTOMERS"))) {
    kind = AccountKind::Customer;
  } else if (upper.contains(QLatin1String("VENDORS"))) {
    kind = AccountKind::Vendor;
  }
  fromPos_ = position(upper, " FROM ");
  wherePos_ = position(upper, " WHERE ");
  orderPos_ = position(upper, " ORDER BY ");
  if (orderPos_ == 0) {
    orderPos_ = kNoOrderBy;
  }
  // Must follow the ORDER BY default above, so that a statement with neither clause gets the end
  // of the text and not 0. Equal positions are how oneAccountQuery recognises a missing WHERE.
  if (wherePos_ == 0) {
    wherePos_ = orderPos_;
  }
}

AccountQuery AccountQuery::fromRecordset(const QString &value) {
  // An empty result means that the value is no named query but the statement itself.
  const QString named = NamedAccountQuery(value);
  return AccountQuery(named.isEmpty() ? value : named);
}

QString AccountQuery::countQuery() const {
  // From the "F" of FROM to the space before ORDER BY, or to the end.
  return QStringLiteral("SELECT COUNT(*) AS Total ") + query.mid(fromPos_, orderPos_ - fromPos_);
}

QString AccountQuery::startQuery() const {
  // The statement's own condition is replaced, not extended, while its column list stays, so the
  // records have the list's fields before any account is read.
  return withSpace(query.left(wherePos_)) + QStringLiteral("WHERE ") + numberColumn(kind) +
         QStringLiteral("=-1");
}

QString AccountQuery::oneAccountQuery(qint64 number) const {
  // An existing condition is kept and extended, so the account is found only if the list would
  // show it: "... WHERE X=1 ORDER BY C" with number 42 becomes "... WHERE X=1 AND (CustNo=42)".
  const bool hasWhere = wherePos_ != orderPos_;
  return withSpace(query.left(orderPos_)) +
         (hasWhere ? QStringLiteral("AND (") : QStringLiteral("WHERE (")) + numberColumn(kind) +
         QLatin1Char('=') + QString::number(number) + QLatin1Char(')');
}

QString AccountNumberQuery(AccountKind kind, qint64 number) {
  const QString column = numberColumn(kind);
  return QStringLiteral("SELECT ") + column + QStringLiteral(" AS AcctNo ") + tableOf(kind) +
         gNoLockHint + QStringLiteral("WHERE ") + column + QLatin1Char('=') +
         QString::number(number);
}

QString AccountCodeQuery(AccountKind kind, const QString &code) {
  const bool vendor = kind == AccountKind::Vendor;
  return QStringLiteral("SELECT ") + numberColumn(kind) + QStringLiteral(" AS AcctNo ") +
         tableOf(kind) + gNoLockHint +
         (vendor ? QStringLiteral("WHERE VendCode='") : QStringLiteral("WHERE CustCode='")) +
         mod35General::QuoteSQLText(code) + QLatin1Char('\'');
}

QString AccountExistsQuery(AccountKind kind, qint64 number) {
  const QString column = numberColumn(kind);
  return QStringLiteral("SELECT ") + column + QLatin1Char(' ') + tableOf(kind) + gNoLockHint +
         QStringLiteral("WHERE ") + column + QLatin1Char('=') + QString::number(number);
}

void CustomOptionAccountLookup::setRecordset(const QString &value) {
  query_ = AccountQuery::fromRecordset(value);
  hasQuery_ = true;
  complete_ = false;
  // A number left from the previous list's code would otherwise be taken by validate as an account
  // of the new one.
  numberFromCode_ = 0;
  if (query_.kind == AccountKind::None) {
    complete_ = true;
    records_ = ReadRows(query_.query);
    rowCount_ = records_.RecordCount();
    return;
  }
  ado::Recordset count = ReadRows(query_.countQuery());
  rowCount_ = count.Eof() ? 0 : int(gMath().ToNumber(count.value(QStringLiteral("Total"))));
  records_ = ReadRows(query_.startQuery());
}

int CustomOptionAccountLookup::listRowCount() const {
  // Before loadAll the records hold only the starting query's result, so the separately counted
  // total is given.
  return complete_ ? records_.RecordCount() : rowCount_;
}

bool CustomOptionAccountLookup::exists(const QString &sql) const {
  return !ReadRows(sql).Eof();
}

std::optional<qint64> CustomOptionAccountLookup::accountNumber(const QString &boxText) const {
  // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
  const double n = rt::BankersRound(gMath().ToNumber(rt::Variant(boxText)));
  // Checked before the cast, which is undefined for NaN and infinity; numbers beyond the 32-bit
  // range, such as 2147483648, give no account.
  if (!std::isfinite(n) || std::fabs(n) > 2147483647.0) {
    return std::nullopt;
  }
  return qint64(n);
}

int CustomOptionAccountLookup::rowWhere(const QString &column, const QString &value) const {
  if (!records_.IsOpen() || records_.FieldIndex(column) < 0) {
    return -1;
  }
  // The walk moves a clone, not records_; row counts from the clone's first record and is the
  // index that valueAt expects.
  ado::Recordset rows = records_.Clone();
  for (int row = 0; !rows.Eof(); rows.MoveNext(), ++row) {
    if (rt::TextOf(rows.value(column)).compare(value, Qt::CaseInsensitive) == 0) {
      return row;
    }
  }
  return -1;
}

int CustomOptionAccountLookup::rowOf(double number) const {
  if (!records_.IsOpen() || records_.FieldIndex(QStringLiteral("AcctNo")) < 0) {
    return -1;
  }
  ado::Recordset rows = records_.Clone();
  for (int row = 0; !rows.Eof(); rows.MoveNext(), ++row) {
    if (gMath().ToNumber(rows.value(QStringLiteral("AcctNo"))) == number) {
      return row;
    }
  }
  return -1;
}

namespace {

rt::Variant valueAt(const ado::Recordset &records, int row, const QString &column) {
  // Row -1, the "not found" of rowWhere and rowOf, is allowed here and gives an empty Variant, as
  // does a column the statement does not select.
  if (!records.IsOpen() || row < 0 || row >= records.RecordCount() ||
      records.FieldIndex(column) < 0) {
    return rt::Variant();
  }
  ado::Recordset rows = records.Clone();
  rows.Move(row);
  return rows.value(column);
}

} // namespace

double CustomOptionAccountLookup::numberAt(int row) const {
  return gMath().ToNumber(valueAt(records_, row, QStringLiteral("AcctNo")));
}

QString CustomOptionAccountLookup::nameAt(int row) const {
  return rt::TextOf(valueAt(records_, row, QStringLiteral("AcctName")));
}

bool CustomOptionAccountLookup::inactiveAt(int row) const {
  return gMath().ToBoolean(valueAt(records_, row, QStringLiteral("AcctInactive")));
}

// Works in two stages: the text becomes an account number, then the number becomes the name to
// show. Clear means there is no such account, Set carries the name, and Keep leaves the list text
// alone. The row is filled in only when the complete rows were searched.
CustomOptionAccountLookup::ListText CustomOptionAccountLookup::lookUp(const QString &boxText) {
  ListText result;
  const QString t = rt::Trim(boxText);
  if (t.isEmpty() || !hasQuery_) {
    result.action = ListText::Clear;
    return result;
  }
  const bool code = isCode(t);
  std::optional<qint64> number;
  if (query_.kind == AccountKind::None) {
    // No table to ask: the typed account is looked for in the rows, which
    // such a list holds in full.
    const int row = code ? rowWhere(QStringLiteral("AcctCode"), t) : -1;
    // 0 means that no code is resolved, which validate relies on.
    numberFromCode_ = row >= 0 ? qint64(numberAt(row)) : 0;
    number = code ? (row >= 0 ? std::optional<qint64>(numberFromCode_) : std::nullopt)
                  : accountNumber(boxText);
  } else if (code) {
    ado::Recordset rs = ReadRows(AccountCodeQuery(query_.kind, t));
    if (rs.Eof()) {
      numberFromCode_ = 0;
      result.action = ListText::Clear;
      return result;
    }
    number = qint64(gMath().ToNumber(rs.value(QStringLiteral("AcctNo"))));
    numberFromCode_ = *number;
  } else {
    number = accountNumber(boxText);
    numberFromCode_ = 0;
    // Asked of the whole table, without the list's own conditions, to tell a number that does not
    // exist from one the list merely leaves out.
    if (!number || !exists(AccountNumberQuery(query_.kind, *number))) {
      result.action = ListText::Clear;
      return result;
    }
  }
  if (!number) {
    result.action = ListText::Clear;
    return result;
  }
  if (complete_) {
    const int row = rowOf(double(*number));
    if (row < 0) {
      // For a customer or vendor the account is known to exist here, so the list just lacks it;
      // where the rows are the only source, a missing row means no account.
      result.action = query_.kind == AccountKind::None ? ListText::Clear : ListText::Keep;
      return result;
    }
    result.action = ListText::Set;
    result.text = nameAt(row);
    result.row = row;
    return result;
  }
  ado::Recordset rs = ReadRows(query_.oneAccountQuery(*number));
  result.action = ListText::Set;
  // An existing account outside the list's conditions gives Set with an empty text.
  result.text = rs.Eof() ? QString() : rt::TextOf(rs.value(QStringLiteral("AcctName")));
  return result;
}

// Returns the text to store, or an empty one when the entry names no account. After lookUp has
// resolved a code to 42, the result is accountNumberText(42), not the code.
QString CustomOptionAccountLookup::validate(const QString &boxText) {
  if (boxText.isEmpty()) {
    return QString();
  }
  if (!hasQuery_) {
    // An option without a list has nothing to check the number against.
    return boxText;
  }
  std::optional<qint64> number;
  if (numberFromCode_ != 0) {
    number = numberFromCode_;
    // Used once, so that a later entry is not judged by this code's number.
    numberFromCode_ = 0;
  } else if (isCode(rt::Trim(boxText))) {
    // A code that named no account is no account: read as a number it
    // would give 0, the walk-in account of many shops.
    return QString();
  } else {
    number = accountNumber(boxText);
  }
  if (!number) {
    return QString();
  }
  // Accepts an account that exists in the table even if the list's conditions leave it out;
  // without a table, the rows decide.
  const bool found = query_.kind == AccountKind::None
                         ? rowOf(double(*number)) >= 0
                         : exists(AccountExistsQuery(query_.kind, *number));
  return found ? accountNumberText(double(*number)) : QString();
}

bool CustomOptionAccountLookup::loadAll() {
  // True is returned only by the call that read the rows, so a caller can tell whether there is
  // anything new to show.
  if (complete_ || !hasQuery_) {
    return false;
  }
  records_ = ReadRows(query_.query);
  // Set after the read, so if reading raises, single-account queries stay in use.
  complete_ = true;
  return true;
}

} // namespace customoptions
