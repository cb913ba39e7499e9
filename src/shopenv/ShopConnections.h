#pragma once
// The connections of the open shop database that the option, history and
// geographic functions use, and the few services of the database layer they
// call through them (server clock, new identity, custom captions).

#include "database/Ado.h"

#include <QString>
#include <functional>

// The main connection (writes, keyset recordsets, the server clock).
extern ado::Connection gShopConnection;
// The read connection; the same object as gShopConnection on Access and MySQL.
extern ado::Connection gShopReadConnection;

namespace mod35General {

// The database server's date and time; the local clock (rt::clock()) when no
// database is open or while one is being opened or closed.
double GetServerNow();
// The identity last inserted on that connection.
rt::Variant GetNewIdentity(ado::Connection &connection);

} // namespace mod35General

namespace mod35CustomCaptions {

// The shop's caption for the reference, or the default. The caption layer
// installs its look-up; without one the default is the answer.
using CaptionLookup = std::function<QString(const QString &defaultText, const QString &reference,
                                            int languageMode, const QString &languageCode)>;
void setCaptionLookup(CaptionLookup lookup);
QString GetCustomCaption(const QString &defaultText, const QString &reference, int languageMode,
                         const QString &languageCode);

} // namespace mod35CustomCaptions

namespace shopenv {

// The central error routine the option functions report to (message,
// number, description, source) -> retry. mod35Error::HandleError unless a
// test installs its own; nullptr restores it.
using ErrorHandler = std::function<bool(const QString &, int, const QString &, const QString &)>;
void setErrorHandler(ErrorHandler handler);
bool handleError(const QString &message, int number, const QString &description, const QString &source);

} // namespace shopenv
