/*
 * Builds small text pieces that messaging code shares: padded numbers, the FROM part of a query,
 * and the hosted folder and address, which read their globals anew at each call.
 */
#include "messaging/MessagingGlobals.h"

#include "app/AppGlobals.h"
#include "database/DatabaseGlobals.h"

qint32 gHostedAccountNumber = 0;

namespace mdrmessaging {

QString ZeroPadded(qint64 number, int digits) {
  if (number < 0) {
    // The sign stays outside the padding: -42 with 5 digits gives -00042.
    return QLatin1Char('-') + QStringLiteral("%1").arg(-number, digits, 10, QLatin1Char('0'));
  }
  return QStringLiteral("%1").arg(number, digits, 10, QLatin1Char('0'));
}

QString FromTables(const QStringList &tables) {
  QStringList parts;
  for (const QString &t : tables) {
    parts << t + gNoLockHint;
  }
  return QStringLiteral(" FROM ") + parts.join(QLatin1Char(',')) + QLatin1Char(' ');
}

QString HostedAccountFolder() {
  return QLatin1Char('r') + ZeroPadded(gHostedAccountNumber, 5);
}

QString HostedSiteAddress() {
  return QStringLiteral("http://") + gRSHTTPServer + QLatin1Char('/') + HostedAccountFolder();
}

} // namespace mdrmessaging
