// The one table from back-end errors to the program's error numbers.

#include "database/AdoError.h"
#include "database/AdoFaults.h"

#include <QSqlError>
#include <sqlite3.h>

namespace ado {

// Turns back-end errors into one set of error numbers and sorts failures into coarse fault kinds.
// errorFrom splits the code of a QSqlError into native number and ODBC state, has errorNumberFor
// look them up in an ordered table, and builds an Error that keeps the unsplit code. faultOf later
// parses that kept code again, so its "native;detail" layout must survive. Format 1 is read as
// SQLite result codes, while other formats go by server numbers, states and message text. A single
// process-wide observer receives what is handed to noteFailure.
Error::Error(int number, const QString &description, const QString &nativeCode)
    : rt::RuntimeError(number, description), native_(nativeCode) {}

void raise(int number, const QString &description) {
  throw Error(number, description);
}

// Looks only at the mapped number, so the answer follows the table: SQLite's BUSY and LOCKED, a
// server deadlock and a statement time-out all count as busy.
bool isBusy(const Error &error) {
  switch (error.number()) {
  case ErrRecordLocked:
  case ErrCouldNotUpdateLocked:
  case ErrServerLocked:
  case ErrTimeout:
    return true;
  default:
    return false;
  }
}

namespace {

// One pattern of the table. Every field that is not a wildcard must match, so a narrow row has to
// stand above a broader one: "42S02" before "42", and the format 3 "IM002" row before "IM".
struct Row {
  int format;          // 1, 2, 3; 0 for every format
  int native;          // native code (SQLite primary result code), 0 for any
  const char *state;   // ODBC state prefix, nullptr for any
  // Compared case-sensitively against the upper-cased message, so a lower-case letter here would
  // keep the row from ever matching.
  const char *message; // text found in the message (upper case), nullptr for any
  int number;
};

// First match wins. SQLite rows match the primary result code.
const Row kTable[] = {
    // --- Access stand-in (SQLite result codes).
    {1, SQLITE_BUSY, nullptr, nullptr, ErrCouldNotUpdateLocked},
    {1, SQLITE_LOCKED, nullptr, nullptr, ErrCouldNotUpdateLocked},
    {1, SQLITE_IOERR, nullptr, nullptr, ErrDiskOrNetwork},
    {1, SQLITE_FULL, nullptr, nullptr, ErrDiskFull}, // a full disk is no network fault
    {1, SQLITE_PERM, nullptr, nullptr, ErrNoPermission},
    {1, SQLITE_CANTOPEN, nullptr, nullptr, ErrFileNotFound},
    {1, SQLITE_NOTADB, nullptr, nullptr, ErrUnrecognizedFormat},
    {1, SQLITE_CORRUPT, nullptr, nullptr, ErrUnrecognizedFormat},
    {1, SQLITE_READONLY, nullptr, nullptr, ErrReadOnly},
    {1, SQLITE_CONSTRAINT, nullptr, "UNIQUE", ErrDuplicateKey},
    {1, SQLITE_CONSTRAINT, nullptr, "PRIMARY KEY", ErrDuplicateKey},
    {1, SQLITE_CONSTRAINT, nullptr, "TOO LONG", ErrFieldTooSmall},
    {1, SQLITE_TOOBIG, nullptr, nullptr, ErrFieldTooSmall},
    {1, SQLITE_ERROR, nullptr, "NO SUCH TABLE", ErrNoSuchTable},
    {1, SQLITE_ERROR, nullptr, "NO SUCH COLUMN", ErrMissingValue},
    {1, SQLITE_ERROR, nullptr, "TOO SMALL", ErrFieldTooSmall},
    {1, 0, nullptr, nullptr, ErrSyntax},
    // --- MySQL / MariaDB native errors.
    {3, 1045, nullptr, nullptr, ErrLoginFailed},
    {3, 1044, nullptr, nullptr, ErrLoginFailed},
    {3, 1049, nullptr, nullptr, ErrServerNotFound}, // unknown database
    {3, 2002, nullptr, nullptr, ErrServerNotFound},
    {3, 2003, nullptr, nullptr, ErrServerNotFound},
    {3, 2005, nullptr, nullptr, ErrServerNotFound},
    {3, 2006, nullptr, nullptr, ErrServerNotFound},
    {3, 2013, nullptr, nullptr, ErrServerNotFound},
    {3, 1205, nullptr, nullptr, ErrServerLocked}, // lock wait time-out
    {3, 1213, nullptr, nullptr, ErrServerLocked}, // deadlock
    {3, 3024, nullptr, nullptr, ErrTimeout},      // statement time-out (MySQL)
    {3, 1969, nullptr, nullptr, ErrTimeout},      // statement time-out (MariaDB)
    {3, 1062, nullptr, nullptr, ErrIntegrity},
    {3, 1146, nullptr, nullptr, ErrNoSuchTable},
    {3, 1406, nullptr, nullptr, ErrFieldTooSmall}, // data too long for the column
    {3, 1054, nullptr, nullptr, ErrSyntax},
    {3, 1064, nullptr, nullptr, ErrSyntax},
    {3, 0, "IM002", nullptr, ErrMySqlDataSource},
    // --- SQL Server native errors.
    {2, 18456, nullptr, nullptr, ErrLoginFailed},
    {2, 1222, nullptr, nullptr, ErrServerLocked},  // lock request time-out
    {2, 1205, nullptr, nullptr, ErrServerLocked},  // deadlock victim
    {2, 8152, nullptr, nullptr, ErrFieldTooSmall}, // string data would be truncated
    {2, 2627, nullptr, nullptr, ErrIntegrity},
    {2, 2601, nullptr, nullptr, ErrIntegrity},
    {2, 208, nullptr, nullptr, ErrNoSuchTable},
    {2, 102, nullptr, nullptr, ErrSyntax},
    {2, 156, nullptr, nullptr, ErrSyntax},
    // --- ODBC states on either server.
    {0, 0, "HY008", nullptr, ErrCancelled},
    {0, 0, "HYT00", nullptr, ErrTimeout},
    {0, 0, "HYT01", nullptr, ErrTimeout},
    {0, 0, "28000", nullptr, ErrLoginFailed},
    {0, 0, "08", nullptr, ErrServerNotFound},
    {0, 0, "IM", nullptr, ErrServerNotFound},
    {0, 0, "22001", nullptr, ErrFieldTooSmall},
    {0, 0, "23", nullptr, ErrIntegrity},
    {0, 0, "42S02", nullptr, ErrNoSuchTable},
    {0, 0, "42", nullptr, ErrSyntax},
    {0, 0, "40001", nullptr, ErrServerLocked},
};

} // namespace

// Walks the table from the top and returns the number of the first row whose fields all match. For
// format 1 the row with native 0 and no text catches whatever the SQLite rows above it leave, so a
// NOT NULL violation ends as ErrSyntax and the ODBC rows are not reached.
int errorNumberFor(int format, int nativeCode, const QString &sqlState, const QString &message) {
  const QString upper = message.toUpper();
  // SQLite keeps the primary code in the low byte of an extended one: 517 (SQLITE_BUSY_SNAPSHOT) &
  // 0xff gives 5, SQLITE_BUSY. Server numbers such as 1045 exceed a byte and must stay whole.
  const int native = format == 1 ? (nativeCode & 0xff) : nativeCode;
  for (const Row &r : kTable) {
    if (r.format != 0 && r.format != format) {
      continue;
    }
    if (r.native != 0 && r.native != native) {
      continue;
    }
    // A prefix test, so "08" covers the whole class, "08S01" included. An empty state fails every
    // row that names one.
    if (r.state && !sqlState.startsWith(QLatin1String(r.state), Qt::CaseInsensitive)) {
      continue;
    }
    if (r.message && !upper.contains(QLatin1String(r.message))) {
      continue;
    }
    return r.number;
  }
  // Reached only by formats other than 1, when neither number nor state is known.
  return ErrGeneral;
}

namespace {
// The caller passes text already in upper case, and the words must be upper case too, since the
// search is case-sensitive.
bool mentions(const QString &upper, std::initializer_list<const char *> words) {
  for (const char *w : words) {
    if (upper.contains(QLatin1String(w))) {
      return true;
    }
  }
  return false;
}
} // namespace

// Works from the stored native code and description rather than the mapped number, which matters
// only for a held SQLite file.
Fault faultOf(int format, const Error &error) {
  bool numeric = false;
  const int native = error.nativeCode().section(QLatin1Char(';'), 0, 0).trimmed().toInt(&numeric);
  const QString upper = error.description().toUpper();
  if (format == 1) {
    // Without a leading number there is no SQLite result code to judge by. The servers carry on
    // instead, as native is then 0 and matches none of their lists.
    if (!numeric) {
      return Fault::Other;
    }
    // Must come before the masking below: this extended code is 1032, and 1032 & 0xff is 8,
    // SQLITE_READONLY, which would report a moved file as merely read-only.
    if (native == SQLITE_READONLY_DBMOVED) {
      return Fault::FileGone;
    }
    // The table maps BUSY to ErrCouldNotUpdateLocked, so this needs an Error raised with
    // ErrCancelled and a BUSY code. Any other BUSY falls through to Other.
    if ((native & 0xff) == SQLITE_BUSY && error.number() == ErrCancelled) {
      return Fault::Held;
    }
    switch (native & 0xff) {
    case SQLITE_FULL:
      return Fault::DiskFull;
    case SQLITE_READONLY:
    case SQLITE_PERM:
      return Fault::ReadOnly;
    // For example "778;EROFS" masks to 10, SQLITE_IOERR, and its second piece starts with E,
    // giving ReadOnly; "778" alone gives LostConnection.
    case SQLITE_IOERR:
      // One on a file that refuses writing carries the refusal's errno.
      return error.nativeCode().section(QLatin1Char(';'), 1, 1).startsWith(QLatin1Char('E'))
                 ? Fault::ReadOnly
                 : Fault::LostConnection;
    case SQLITE_CANTOPEN:
    case SQLITE_NOTADB:
      return Fault::FileGone;
    default:
      return Fault::Other;
    }
  }
  // The servers: the native number first, then the ODBC state, then the
  // driver's words (a handle that can no longer be had carries neither).
  static const int lost[] = {2002, 2003, 2005, 2006, 2013, 2055, 1053, 1927, 10054, 10053, 233};
  static const int full[] = {1021, 1114, 1105, 9002};
  static const int readOnly[] = {1290, 1836, 1792, 3906};
  // The lists are shared by both servers, without a look at format, so a number added for one also
  // applies to the other.
  for (int n : lost) {
    if (native == n) {
      return Fault::LostConnection;
    }
  }
  for (int n : full) {
    if (native == n) {
      return Fault::DiskFull;
    }
  }
  for (int n : readOnly) {
    if (native == n) {
      return Fault::ReadOnly;
    }
  }
  const QString code = error.nativeCode();
  // Searches the whole stored code, so the state may stand in any piece. HYT01 counts as a lost
  // connection here although the table numbers it ErrTimeout.
  if (code.contains(QLatin1String("08S01")) || code.contains(QLatin1String("08003")) ||
      code.contains(QLatin1String("08001")) || code.contains(QLatin1String("08004")) ||
      code.contains(QLatin1String("HYT01"))) {
    return Fault::LostConnection;
  }
  if (mentions(upper, {"CONNECTION NOT OPEN", "STATEMENT HANDLE", "GONE AWAY", "LOST CONNECTION",
                       "CAN'T CONNECT", "COMMUNICATION LINK", "CONNECTION WAS KILLED",
                       "SERVER SHUTDOWN", "CONNECTION IS BUSY", "NOT CONNECTED"})) {
    return Fault::LostConnection;
  }
  if (mentions(upper, {"NO SPACE LEFT", "DISK FULL", "DISK IS FULL"})) {
    return Fault::DiskFull;
  }
  if (mentions(upper, {"READ-ONLY", "READ ONLY"})) {
    return Fault::ReadOnly;
  }
  return Fault::Other;
}

QString faultName(Fault fault) {
  switch (fault) {
  case Fault::None:
    return QString();
  case Fault::LostConnection:
    return QStringLiteral("lost connection");
  case Fault::FileGone:
    return QStringLiteral("file gone or replaced");
  case Fault::ReadOnly:
    return QStringLiteral("read-only");
  case Fault::DiskFull:
    return QStringLiteral("disk full");
  case Fault::Held:
    return QStringLiteral("file held by another program");
  default:
    return QStringLiteral("other");
  }
}

namespace {
// Holds the one observer slot, created on first use. Returning a reference lets setFailureObserver
// replace the stored value in place.
FailureObserver &observer() {
  static FailureObserver o;
  return o;
}
} // namespace

// Replaces the previous observer; there is no chain. An empty one turns reporting off.
void setFailureObserver(FailureObserver o) {
  observer() = std::move(o);
}

// Calls the observer directly, so it finishes before the caller goes on. The connection pointer is
// only passed along, not dereferenced.
void noteFailure(const void *connection, int format, const Error &error) {
  if (observer()) {
    observer()(connection, format, error);
  }
}

// From "2002;08S01" it takes native 2002 and state "08S01", and the format 3 row for 2002 then
// gives ErrServerNotFound.
Error errorFrom(int format, const QSqlError &error) {
  // QODBC reports "native;state" pieces in nativeErrorCode() for the first
  // diagnostic record: the native number and the five-character state.
  const QString code = error.nativeErrorCode();
  int native = 0;
  QString state;
  const QStringList parts = code.split(QLatin1Char(';'));
  for (const QString &p : parts) {
    bool ok = false;
    const int n = p.trimmed().toInt(&ok);
    // Only the first non-zero number is taken. In "1045;28000" the all-digit state also parses as
    // a number, but native is already 1045, so it goes on to the state test.
    if (ok && native == 0) {
      native = n;
    } else if (p.trimmed().size() == 5 && state.isEmpty()) {
      state = p.trimmed();
    }
  }
  const QString text = error.text();
  // The code is passed on unsplit because faultOf needs its later pieces as well as the number.
  return Error(errorNumberFor(format, native, state, text), text, code);
}

} // namespace ado
