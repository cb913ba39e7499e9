/*
 * Copies the static data's countries and provinces into a shop database whose tables are empty.
 * Each table is tested with a count, its rows are turned into INSERT statements held in memory,
 * and all the statements then run in one transaction, so that a failure does not leave a table
 * half filled.
 */
#include "shopenv/ShopGeoTables.h"

#include "core/Variant.h"
#include "database/clsSQL.h"
#include "shopenv/clsMDRStaticData.h"

#include <QStringList>

namespace shopgeo {

namespace {

bool isEmpty(ado::Connection &shop, const QString &table) {
  return rt::CLng(shop.OpenReadOnly(QStringLiteral("SELECT COUNT(*) FROM ") + table).value(0)) == 0;
}

// The rows of a static data recordset as INSERT statements of the shop's
// dialect.
QStringList inserts(ado::Recordset rs, const QString &table, const QStringList &columns,
                    int format) {
  clsSQL sql;
  sql.setDatabaseFormat(format);
  QStringList out;
  for (; !rs.Eof(); rs.MoveNext()) {
    QStringList values;
    // Each value is written as quoted text, passed through FormatText for the shop's format. The
    // columns must be among those the recordset selected, as they are read by name.
    for (const QString &c : columns) {
      values << QLatin1Char('\'') + sql.FormatText(rt::Variant(rt::TextOf(rs.value(c)))) +
                    QLatin1Char('\'');
    }
    // The three-argument arg fills its markers in one pass, so a %1 inside a value is left alone.
    out << QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
               .arg(table, columns.join(QLatin1Char(',')), values.join(QLatin1Char(',')));
  }
  rs.Close();
  return out;
}

} // namespace

int FillEmptyGeoTables(ado::Connection &shop) {
  const int format = shop.Format();
  QStringList statements;
  if (isEmpty(shop, QStringLiteral("Countries"))) {
    const QStringList columns{QStringLiteral("Country")};
    statements << inserts(
        gMDRStaticData().CountriesRecordset(QStringLiteral("SELECT Country FROM Countries")),
        QStringLiteral("Countries"), columns, format);
  }
  if (isEmpty(shop, QStringLiteral("Provinces"))) {
    const QStringList columns{QStringLiteral("Country"), QStringLiteral("ProvCode"),
                              QStringLiteral("ProvCodeDisplay"), QStringLiteral("ProvName"),
                              QStringLiteral("GeoGroup")};
    statements << inserts(gMDRStaticData().ProvincesRecordset(QStringLiteral("SELECT ") +
                                                              columns.join(QLatin1Char(',')) +
                                                              QStringLiteral(" FROM Provinces")),
                          QStringLiteral("Provinces"), columns, format);
  }
  if (statements.isEmpty()) {
    return 0;
  }
  shop.BeginWriteTrans();
  try {
    for (const QString &s : statements) {
      shop.Execute(s);
    }
    shop.CommitTrans();
  } catch (...) {
    // The rows inserted so far are undone before the caller sees the error.
    shop.RollbackTrans();
    throw;
  }
  // One statement stands for one row, so the list's size is the number of rows added.
  return int(statements.size());
}

} // namespace shopgeo
