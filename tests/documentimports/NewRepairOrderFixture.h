/*
 * Runs plain SQL over the global shop connection, which has to be open first, to prepare a shop
 * and to read single cells back as a variant, a text or a count. Cells plays the part of an import
 * record held in memory, so a test needs no import file. startedOrder takes such a record through
 * the check, the order row, the defaults and the initial status, in that order, and hands back the
 * build for the test to go on with.
 */
#pragma once
// A shop for the new repair orders tests: statuses, the shop's location
// with its order counter, and helpers to read what an import wrote.
#include "../app/AppFixture.h"
#include "database/mod35General.h"
#include "documentimports/NewRepairOrderBuild.h"
#include "shopenv/ShopConnections.h"

#include <QDate>
#include <QMap>
#include <QTest>

namespace nrotest {

inline void exec(const QString &sql) {
  gShopConnection.Execute(sql);
}

inline rt::Variant value(const QString &sql) {
  ado::Recordset rs = gShopConnection.OpenReadOnly(sql);
  return rs.Eof() ? rt::Variant(QStringLiteral("<none>")) : rs.value(0);
}

inline QString text(const QString &sql) {
  return rt::TextOf(value(sql));
}

inline int count(const QString &fromWhere) {
  return rt::CLng(value(QStringLiteral("SELECT COUNT(*) ") + fromWhere));
}

inline QString yes() {
  return mod35General::SQLTrue();
}

// Statuses: 2 "N" new (the default of a new order), 3 "W" waiting for
// parts, 20 "I" invoiced; the shop's location counts orders from 10000100.
inline void fillShop() {
  exec(QStringLiteral("INSERT INTO Statuses (StaNumber,StaLetter,StaEquivalent,StaEnabled,"
                      "StaOrder) VALUES (2,'N',0,%1,1)")
           .arg(yes()));
  exec(QStringLiteral("INSERT INTO Statuses (StaNumber,StaLetter,StaEquivalent,StaEnabled,"
                      "StaOrder) VALUES (3,'W',5,%1,2)")
           .arg(yes()));
  exec(QStringLiteral("INSERT INTO Statuses (StaNumber,StaLetter,StaEquivalent,StaEnabled,"
                      "StaOrder) VALUES (20,'I',20,%1,3)")
           .arg(yes()));
  // Company row 0 must already exist: the UPDATE would change nothing without it, while row 1 is
  // inserted here.
  exec(QStringLiteral("UPDATE Company SET CoID='MAIN',NextRONo=10000100 WHERE CoKey=0"));
  exec(QStringLiteral("INSERT INTO Company (CoKey,CoID,NextRONo) VALUES (1,'EAST',20000100)"));
}

// The old row is deleted first, so setting an option twice leaves one row with the last value.
// Both texts go between quotes as they are and must not contain an apostrophe.
inline void setOption(const QString &name, const QString &value) {
  exec(QStringLiteral("DELETE FROM GlobalOptions WHERE OptProperty='%1'").arg(name));
  exec(QStringLiteral("INSERT INTO GlobalOptions (OptProperty,OptValue) VALUES ('%1','%2')")
           .arg(name, value));
}

// A record of the given cells; fields not in the map are unmapped.
class Cells : public newrepairorders::NewRepairOrderRecord {
public:
  explicit Cells(QMap<int, QString> cells) : cells_(std::move(cells)) {}
  bool isMapped(int f) const override { return cells_.contains(f); }
  // Blanks are trimmed before the cut, so they don't use up the length. A maxLength of 0 or less
  // becomes -1, which makes left() return the whole text.
  QString readText(int f, int maxLength, const QString &def) override {
    return cells_.contains(f) ? cells_[f].trimmed().left(maxLength > 0 ? maxLength : -1) : def;
  }
  // A number out of range is pulled to the nearer bound, not refused as in readKeyNumber; text
  // that is no number counts as 0 before that.
  double readNumber(int f, double minimum, double maximum, int, double def) override {
    return cells_.contains(f) ? qBound(minimum, cells_[f].toDouble(), maximum) : def;
  }
  bool readBoolean(int f, bool def) override {
    return cells_.contains(f) ? cells_[f] == QLatin1String("Y") : def;
  }
  rt::Variant readDate(int f, const rt::Variant &def) override {
    if (!cells_.contains(f)) {
      return def;
    }
    const QDate d = QDate::fromString(cells_[f], Qt::ISODate);
    return rt::Variant::fromDate(rt::DateSerial(d.year(), d.month(), d.day()));
  }
  qint32 readCustomerNumber(int f) override { return cells_.value(f).toInt(); }
  // The default passes through the range check too. A fraction is cut off after the check, so
  // "2.7" gives 2.
  std::optional<qint32> readKeyNumber(int f, qint32 minimum, qint32 maximum, qint32 def) override {
    const double n = cells_.contains(f) ? cells_[f].toDouble() : def;
    if (n < minimum || n > maximum) {
      refused << QStringLiteral(": Field %1: Number outside of valid range").arg(caption(f));
      return std::nullopt;
    }
    return qint32(n);
  }
  QStringList refused;
  QString caption(int f) const override {
    static const QMap<int, QString> names{{1, QStringLiteral("Repair Order Number")},
                                          {4, QStringLiteral("Customer Number")},
                                          {5, QStringLiteral("Customer Name")},
                                          {25, QStringLiteral("Make")}};
    return names.value(f, QStringLiteral("Field%1").arg(f));
  }
  int recordNumber() const override { return 1; }
  int recordTotal() const override { return 1; }

private:
  QMap<int, QString> cells_;
};

using CellMap = QMap<int, QString>;

// A new order built through the checks, the row and the defaults.
inline newrepairorders::NewRepairOrderBuild startedOrder(newrepairorders::NewRepairOrderRun &run,
                                                         Cells &r) {
  using namespace newrepairorders;
  NewRepairOrderBuild b;
  const Refusal checked = CheckRecord(run, b, r);
  // A refused record gives back the build without an order row; the warning puts the reason in the
  // test log.
  if (checked) {
    qWarning("%s", qPrintable(*checked));
    return b;
  }
  CreateOrderRow(run, b, r);
  ApplyNewOrderDefaults(run, b);
  ApplyInitialStatus(run, b);
  return b;
}

} // namespace nrotest
