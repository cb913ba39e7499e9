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
// The identity last inserted on that connection.
rt::Variant GetNewIdentity(ado::Connection &connection);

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
