#pragma once
// Database errors as the program's callers see them: one error number (the
// numbers the central error routine and the callers test), the provider's
// text, and the native code behind it. Every failure of the connection and
// recordset layer is raised as ado::Error; the one table that turns a back
// end's error into a number is in AdoError.cpp.

#include "core/Variant.h"

#include <QString>

class QSqlError;

namespace ado {

// The numbers the program tests.
enum ErrorNumber : int {
  ErrDiskOrNetwork = 3043,          // disk or network error (I/O failure)
  ErrCouldNotUpdateLocked = 3218,   // could not update; currently locked (busy file)
  ErrRecordLocked = 3260,           // currently locked by another user (row lock held)
  ErrDuplicateKey = 3022,           // the changes would create duplicate values in the key
  ErrFileNotFound = 3024,           // could not find the file
  ErrReadOnly = 3027,               // database or object is read-only
  ErrNoPermission = 3051,           // no permission to open the file
  ErrDiskFull = 3183,               // not enough space on the disk
  ErrFieldTooSmall = 3163,          // the field is too small for the data
  ErrUnrecognizedFormat = 3343,     // not a database file
  ErrNoCurrentRecord = 3021,        // BOF or EOF is true, or no current record
  ErrItemNotFound = 3265,           // no field of that name or position
  ErrNotSupported = 3251,           // the recordset does not allow the operation
  ErrObjectClosed = 3704,           // the recordset or connection is closed
  ErrSyntax = -2147217900,          // errors in the command text (80040E14)
  ErrNoSuchTable = -2147217865,     // the table or view does not exist (80040E37)
  ErrMissingValue = -2147217904,    // unknown name: no value for a parameter (80040E10)
  ErrServerLocked = -2147217997,    // records locked on a server (80040DB3)
  ErrTimeout = -2147217871,         // query time-out (80040E31)
  ErrLoginFailed = -2147217843,     // log-in failed (80040E4D)
  ErrCancelled = -2147217842,       // the operation was cancelled (80040E4E)
  ErrServerNotFound = -2147467259,  // E_FAIL: the server cannot be reached (80004005)
  ErrMySqlDataSource = -2147189166, // MySQL data source name not found (80047E52)
  ErrIntegrity = -2147217873,       // integrity violation on a server (80040E2F)
  ErrGeneral = -2147467259,
};

// Jet's text of ErrFieldTooSmall.
inline constexpr const char *kFieldTooSmallText =
    "The field is too small to accept the amount of data you attempted to add.";

// A runtime error with the back end's code besides: whoever reports errors
// by number and description (the central error routine, the event handlers'
// guard) reads a database error the same way.
class Error : public rt::RuntimeError {
public:
  Error(int number, const QString &description, const QString &nativeCode = QString());
  // The back end's own code ("SQLITE_BUSY", "1045", "HYT00") for the log.
  QString nativeCode() const { return native_; }

private:
  QString native_;
};

// The error number of a back end's error. format is the DatabaseFormatCode
// (1 Access stand-in, 2 SQL Server, 3 MySQL); nativeCode is the SQLite
// extended result code or the server's native error, sqlState the ODBC
// state ("" for SQLite).
int errorNumberFor(int format, int nativeCode, const QString &sqlState, const QString &message);

// An Error from a QtSql error of a connection of that format.
Error errorFrom(int format, const QSqlError &error);

[[noreturn]] void raise(int number, const QString &description);

// The database was too busy to do what was asked: the file locked by
// another connection beyond the wait, a row lock held, a lock wait or a
// statement time-out on a server. Such a failure says nothing about the
// other side (that a lock's holder has ended, say); asked again later, the
// same request may pass.
bool isBusy(const Error &error);

} // namespace ado
