#pragma once
// The services of the database layer that the option, history and
// geographic functions call on the open shop database (server clock, new
// identity, the central error routine).

#include "database/Ado.h"
#include "database/ShopGlobals.h"

#include <QString>
#include <functional>

namespace mod35General {

// The database server's date and time; the local clock (rt::clock()) when no
// database is open, while one is being opened or closed, or when the server
// cannot answer.
double GetServerNow();
// Today on the database server (a whole day number), with the same fallback.
double GetServerDate();
// The server's time of day: GetServerNow less its whole days (day zero).
double GetServerTime();
// The identity last inserted on that connection.
rt::Variant GetNewIdentity(ado::Connection &connection);

// " " followed by the table's columns in their catalogue order, bracketed
// for the format (-1: gDatabaseFormat) and joined by ","; the table is read
// on the connection, gShopConnection when none is given. gCurrentStep names
// the table and then the columns reached, for the error report. A missing
// table or a failed read raises ado::Error.
QString GetFieldListSQL(const QString &table, ado::Connection *connection = nullptr,
                        int format = -1);
// The same with each column written table.column, both bracketed.
QString GetFieldListWithTableNamesSQL(const QString &table, ado::Connection *connection = nullptr,
                                      int format = -1);

} // namespace mod35General

namespace shopenv {

// The central error routine the option functions report to (message,
// number, description, source) -> retry. mod35Error::HandleError unless a
// test installs its own; nullptr restores it.
using ErrorHandler = std::function<bool(const QString &, int, const QString &, const QString &)>;
void setErrorHandler(ErrorHandler handler);
bool handleError(const QString &message, int number, const QString &description,
                 const QString &source);

} // namespace shopenv
