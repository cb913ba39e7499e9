#pragma once
// The settings of the shop's account at the hosted repair-status service that
// the status links and the notice links are made of. The program fills them
// from the hosted-service settings it loads at start; both are configuration,
// nothing here knows a value.

#include <QString>
#include <QStringList>

// The shop's account number at the service (written "r" and five digits).
extern qint32 gHostedAccountNumber;

namespace mdrmessaging {

// "r" and the account number with at least five digits: the shop's folder.
QString HostedAccountFolder();
// "http://", the host, "/" and the account folder: the shop's site there.
QString HostedSiteAddress();
// " FROM " and the tables, each followed by the open database's read hint,
// joined by ","; ends with a blank.
QString FromTables(const QStringList &tables);
// A whole number with at least `digits` digits, zero-padded on the left.
QString ZeroPadded(qint64 number, int digits);

} // namespace mdrmessaging
