/*
 * Filters the installed driver names by a text and picks the one with the highest version from
 * that same filtered list. The names travel as one tab-joined string, which LatestODBCDriverName
 * splits again.
 */
#include "platform/odbc/clsODBCDrivers.h"

#include "core/clsVersionNumbers.h"
#include "platform/odbc/OdbcConfig.h"

#include <QStringList>

QString clsODBCDrivers::ODBCDriverNamesList(const QString &filter) const {
  const QString f = filter.toUpper();
  QStringList names;
  for (const QString &name : odbcplat::installedDrivers()) {
    if (f.isEmpty() || name.toUpper().contains(f)) {
      names << name;
    }
  }
  return names.join(QLatin1Char('\t'));
}

QString clsODBCDrivers::LatestODBCDriverName(const QString &filter) const {
  const QString list = ODBCDriverNamesList(filter);
  // Splitting an empty text would give one empty name, not an empty list.
  if (list.isEmpty()) {
    return QString();
  }
  QString best;
  std::int64_t bestVersion = 0;
  for (const QString &name : list.split(QLatin1Char('\t'))) {
    const std::int64_t v = gVersionNumbers().ConvertPeriodSeparatedVersionToIntegerVersion(name);
    if (v > bestVersion) {
      bestVersion = v;
      best = name;
    }
  }
  return best;
}

clsODBCDrivers &gODBCDrivers() {
  static clsODBCDrivers instance;
  return instance;
}
