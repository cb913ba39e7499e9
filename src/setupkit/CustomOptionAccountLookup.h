#pragma once
// The account look-up of one account option: a box for a customer or
// vendor number (or code) and a list of the accounts' names. Customer and
// vendor lists can be long, so the option starts in look-up mode: it counts
// the rows, binds an empty set of the same columns, and finds each typed
// account with a single-row query; the full list is read only when the user
// opens it. A query of neither kind is read in full at once.
//
// No widget here: the panel passes the box's text in and shows what comes
// back, so the queries are tested on the databases themselves.
#include "database/Ado.h"

#include <QString>
#include <optional>

namespace customoptions {

enum class AccountKind { None, Customer, Vendor };

// An account list's query and the texts built from it. The query's first
// four columns are AcctNo, AcctInactive, AcctName, AcctCode; its parts are
// found by " FROM ", " WHERE " and " ORDER BY " in its upper-cased text.
struct AccountQuery {
  QString query;
  AccountKind kind = AccountKind::None;

  // A "RECORDSET" value: a named account list or the value as written.
  static AccountQuery fromRecordset(const QString &value);
  explicit AccountQuery(const QString &sql = QString());

  // "SELECT COUNT(*) AS Total " and the query from its FROM to its ORDER BY.
  QString countQuery() const;
  // The query's columns with no row: its text up to its WHERE (or ORDER BY)
  // part and "WHERE CustNo=-1" (vendors "VendNo").
  QString startQuery() const;
  // The query narrowed to one account: its text up to its ORDER BY part and
  // "WHERE " (or "AND " after a WHERE part) "(CustNo=" number ")". A space
  // is put in where the query's text does not end in one, so that a query
  // without an ORDER BY or WHERE part gives valid SQL too.
  QString oneAccountQuery(qint64 number) const;

private:
  int fromPos_ = 0;  // 1-based, 0 when absent
  int wherePos_ = 0; // the ORDER BY position when absent
  int orderPos_ = 0; // 1000000 when absent
};

// The single-row queries of a typed account, for the customer or vendor kind.
QString AccountNumberQuery(AccountKind kind, qint64 number); // SELECT CustNo AS AcctNo ... CustNo=n
QString AccountCodeQuery(AccountKind kind, const QString &code); // ... WHERE CustCode='code'
QString AccountExistsQuery(AccountKind kind, qint64 number);     // SELECT CustNo ... CustNo=n

class CustomOptionAccountLookup {
public:
  // What the list shows after a look-up.
  struct ListText {
    enum Action { Keep, Clear, Set };
    Action action = Keep;
    QString text;
    int row = -1; // the found row of a complete list (0-based), -1 otherwise
  };

  // The "RECORDSET" line: chooses the query; for customers and vendors
  // counts the rows and holds the empty set, else reads every row. A
  // database error is raised (ado::Error).
  void setRecordset(const QString &value);

  const AccountQuery &query() const { return query_; }
  bool hasQuery() const { return hasQuery_; }
  bool complete() const { return complete_; }
  // The rows the drop-down is sized for: the counted rows in look-up mode,
  // the held rows when complete.
  int listRowCount() const;
  ado::Recordset records() const { return records_; }

  // The box's text changed: finds the account it names (a code when it
  // begins with a letter A to Z, else a number) and says what the list's
  // text becomes.
  ListText lookUp(const QString &boxText);
  // The box is left: the number of the typed account in seven digits, or
  // an empty text when no account has it.
  QString validate(const QString &boxText);
  // The list is about to drop down: reads every row of the query once;
  // true when it read them now.
  bool loadAll();
  // The row (0-based) of the held rows whose AcctNo is the number; -1 when none.
  int rowOf(double number) const;
  // The AcctNo and name of a held row.
  double numberAt(int row) const;
  QString nameAt(int row) const;
  bool inactiveAt(int row) const;

private:
  bool exists(const QString &sql) const;
  std::optional<qint64> accountNumber(const QString &boxText) const;
  int rowWhere(const QString &column, const QString &value) const;

  AccountQuery query_;
  bool hasQuery_ = false;
  bool complete_ = false;
  int rowCount_ = 0;
  ado::Recordset records_;
  qint64 numberFromCode_ = 0;
};

} // namespace customoptions
