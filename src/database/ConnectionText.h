#pragma once
// Values from outside (user names, passwords, server, data-source and file
// names) placed into connection texts: a value must never be able to add or
// change an item of the text.

#include <QString>

namespace ConnectionText {

// An ODBC attribute value: as it is when it holds nothing special, otherwise
// enclosed in braces with every "}" doubled.
QString odbcValue(const QString &value);
// key=value with the value quoted as above.
QString odbcItem(const QString &key, const QString &value);

// A value of a Jet (OLE DB) connection text has no quoting: one holding ";"
// is refused.
bool isJetValueAcceptable(const QString &value);

// "PROVIDER=Microsoft.Jet.OLEDB.4.0;DATA SOURCE=" path ";Jet OLEDB:Database
// Password=" password; empty with *error set when a value holds ";".
QString jetConnectionText(const QString &path, const QString &password, QString *error = nullptr);

} // namespace ConnectionText
