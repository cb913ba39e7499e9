/*
 * Answers date and time questions from the open shop database, with the local clock as the
 * fallback, and builds column lists by asking a connection for a table's columns. The lists pass
 * from the catalogue read through one shared helper to FieldListSQL, and gCurrentStep is updated
 * on the way for error reports. Errors are routed through a replaceable handler held in one static
 * slot.
 */
#include "shopenv/ShopConnections.h"

#include "core/Clock.h"
#include "database/AdoError.h"
#include "database/DatabaseGlobals.h"
#include "database/JetCatalog.h"
#include "database/mod35General.h"
#include "environment/mod35Error.h"

#include <cmath>

namespace mod35General {

double GetServerNow() {
  if (gDatabaseFormat == 0 || gDatabaseSwitching || !gShopConnection.IsOpen())
    return rt::FromQDateTime(rt::clock().now());
  try {
    return gShopConnection.ServerNow();
  } catch (const std::exception &) {
    return rt::FromQDateTime(rt::clock().now());
  }
}

double GetServerDate() {
  // The whole part of a date value is the day and the fraction is the time, so the floor drops the
  // time: 45000.75 becomes 45000.
  const auto localToday = [] { return std::floor(rt::FromQDateTime(rt::clock().now())); };
  if (gDatabaseFormat == 0 || gDatabaseSwitching || !gShopConnection.IsOpen())
    return localToday();
  try {
    ado::Recordset rs = gShopConnection.OpenReadOnly(QStringLiteral("SELECT ") + SQLCurrentDate() +
                                                     QStringLiteral(" AS DateResult"));
    if (rs.Eof())
      return localToday();
    const rt::Variant v = rs.value(QStringLiteral("DateResult"));
    if (v.isNull() || v.isEmpty())
      return localToday();
    return std::floor(rt::CDate(v));
  } catch (const std::exception &) {
    return localToday();
  }
}

double GetServerTime() {
  // For example -1.25 truncates to -1 and leaves -0.25, whose size 0.25 is 06:00.
  const double now = GetServerNow();
  // Before the date origin the day number is negative and the time is still
  // the fraction's size.
  return std::fabs(now - std::trunc(now));
}

rt::Variant GetNewIdentity(ado::Connection &connection) {
  return connection.LastIdentity();
}

namespace {

// The table's column names in catalogue order.
QStringList catalogueColumns(ado::Connection &c, const QString &table) {
  QStringList names;
  // A missing table is raised here as the item-not-found error, before its columns are read.
  if (c.Format() == dfAccess) {
    if (!jetcat::tableExists(c, table))
      throw ado::Error(ado::ErrItemNotFound,
                       QStringLiteral("Item cannot be found in the collection corresponding to the "
                                      "requested name or ordinal."));
    for (const jetcat::Column &col : jetcat::columns(c, table))
      names << col.name;
    return names;
  }
  // The servers describe a result without rows as their catalogue does.
  ado::Recordset rs =
      c.OpenReadOnly(QStringLiteral("SELECT * FROM ") + sqldialect::brackets(table, c.Format()) +
                     QStringLiteral(" WHERE 1=0"));
  for (int i = 0; i < rs.FieldCount(); ++i)
    names << rs.Field(i).name;
  return names;
}

QString fieldList(const QString &table, ado::Connection *connection, int format,
                  bool withTableNames) {
  gCurrentStep = table;
  // The columns are read in the connection's own format, while format only shapes the returned
  // list, so the two may differ.
  ado::Connection &c = connection ? *connection : gShopConnection;
  const QStringList columns = catalogueColumns(c, table);
  for (const QString &name : columns)
    gCurrentStep += QStringLiteral(", ") + name;
  return FieldListSQL(table, columns, withTableNames, format);
}

} // namespace

QString GetFieldListSQL(const QString &table, ado::Connection *connection, int format) {
  return fieldList(table, connection, format, false);
}

QString GetFieldListWithTableNamesSQL(const QString &table, ado::Connection *connection,
                                      int format) {
  return fieldList(table, connection, format, true);
}

} // namespace mod35General

namespace shopenv {

// The handler lives inside a function so that it is constructed on first use, whatever the order
// in which static objects start up.
static ErrorHandler &handlerSlot() {
  static ErrorHandler handler;
  return handler;
}

void setErrorHandler(ErrorHandler handler) {
  handlerSlot() = std::move(handler);
}

bool handleError(const QString &message, int number, const QString &description,
                 const QString &source) {
  // An empty std::function tests false, so without an installed handler the report goes on to
  // mod35Error.
  if (handlerSlot())
    return handlerSlot()(message, number, description, source);
  return mod35Error::HandleError(message, number, description, source);
}

} // namespace shopenv
