#pragma once
// "MDRINet --open-shop mysql://user@host[:port]/name [--password-file PATH]":
// points the program (the service and the desktop copies alike) at a shop
// database on a MySQL/MariaDB server without a window. It checks that the
// shop opens as the service opens it, then stores what the open-SQL-database
// dialog stores with "Remember" ticked: the connection type, the user ID and
// password (encrypted) under the server's name, and the database as the
// first recent one. The password is asked on the terminal without echo, or
// read from the first line of a file.

#include <QString>
#include <QStringList>

namespace openshop {

// The server and database an address names.
struct Target {
  QString user;
  QString server;   // "host" or "host:port", as the dialog's server box holds it
  QString database; // with its "MDR_" prefix
};

// True when the arguments ask for the command (nothing else then runs).
bool requested(const QStringList &arguments);

// Reads "mysql://user@host[:port]/name"; name may leave out the "MDR_"
// prefix. False with *error saying why.
bool parseAddress(const QString &address, Target *target, QString *error);

// The four recent-database entries with entry first: a matching entry
// (letter case aside) moves up, the others keep their order, the fifth goes.
QStringList recentListWithFirst(const QStringList &entries, const QString &entry);

// Runs the command from the program's arguments; the exit code: 0 stored,
// 1 failed (the reason on stderr), 2 wrong use.
int run(const QStringList &arguments);

} // namespace openshop
