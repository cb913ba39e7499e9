#include "mdrinet/ShopSession.h"
#include "database/DatabaseGlobals.h"
#include <QTextStream>

namespace mdrinet {

ShopSession &ShopSession::instance() {
  static ShopSession s;
  return s;
}

void ShopSession::openAccess(const QString &path) {
  const QString text = QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;DATA SOURCE=") + path +
                       QStringLiteral(";Jet OLEDB:Database Password=;Jet OLEDB:Database Locking Mode=1;");
  connection.Open(text, dfAccess);
  readConnection.Open(text, dfAccess);
  gDatabaseFormat = dfAccess;
  gNoLockHint = QString();
}

void ShopSession::close() {
  // The session row and print file belong to the open connection: end the
  // session while it is still there, else they are left behind.
  if (connection.IsOpen() && endSession) {
    endSession();
  }
  readConnection.Close();
  connection.Close();
  gDatabaseFormat = dfNone;
}

} // namespace mdrinet
