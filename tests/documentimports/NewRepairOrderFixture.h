#pragma once
// A shop for the new repair orders tests: statuses, the shop's location
// with its order counter, and helpers to read what an import wrote.
#include "../app/AppFixture.h"
#include "database/mod35General.h"
#include "shopenv/ShopConnections.h"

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
  exec(QStringLiteral("UPDATE Company SET CoID='MAIN',NextRONo=10000100 WHERE CoKey=0"));
  exec(QStringLiteral("INSERT INTO Company (CoKey,CoID,NextRONo) VALUES (1,'EAST',20000100)"));
}

inline void setOption(const QString &name, const QString &value) {
  exec(QStringLiteral("DELETE FROM GlobalOptions WHERE OptProperty='%1'").arg(name));
  exec(QStringLiteral("INSERT INTO GlobalOptions (OptProperty,OptValue) VALUES ('%1','%2')")
           .arg(name, value));
}

} // namespace nrotest
