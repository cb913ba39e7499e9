#pragma once
// What a database failure says about the database itself, for the one owner
// of the shop connections' health (app/ShopHealth.h), and the facts of a
// connection it looks at.

#include "database/Ado.h"
#include "database/AdoError.h"

#include <QString>
#include <functional>

namespace ado {

// The connection to the database was lost (a server that went away, a disk
// or network error on the file), the file was removed or replaced under the
// open connection, it cannot be written (read-only; also a file whose
// attributes or file system refuse writing, which SQLite reports as an I/O
// error), or its disk is full; or a wait for the embedded file that another
// program holds was given up (its Cancel, the program's stop): Held, which
// the health owner takes as a fault only under a run, whose end must then
// wait until the file answers again;
// everything else (a statement's own error, a busy row, a duplicate key) is
// Other and stays the caller's to handle.
enum class Fault : int { None = 0, LostConnection, FileGone, ReadOnly, DiskFull, Held, Other };
Fault faultOf(int format, const Error &error);
// "lost connection", "file gone or replaced", "read-only", "disk full",
// "file held by another program", "other".
QString faultName(Fault fault);

// Every statement that fails on a connection passes here, after the layer
// has made sure that the connection holds no transaction the database can no
// longer finish (one SQLite ended itself is no longer counted as open; one a
// fault left unfinishable is rolled back). connection identifies the
// connection (Connection::impl().get()).
using FailureObserver = std::function<void(const void *connection, int format, const Error &error)>;
void setFailureObserver(FailureObserver observer);

// Opened read-only: with adModeRead, or an embedded file that nobody might
// write when it was opened.
bool isReadOnly(const Connection &connection);
// The embedded format: the file at the opened path is no longer the one the
// connection has open (removed, renamed or replaced since). False for the
// servers and for a closed connection.
bool fileHasMoved(const Connection &connection);

} // namespace ado
