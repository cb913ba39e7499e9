/*
 * Reads and changes ODBC configuration through the driver manager, so no path of an ini file is
 * needed here. Drivers and data sources are enumerated on a short-lived environment handle, while
 * single values go through the installer's profile functions. Writing a value first looks the data
 * source up in the enumeration, then picks the user or system configuration by switching the
 * installer's config mode. A last helper turns a connection text into the form Qt's ODBC driver
 * takes as a database name.
 */
#include "platform/odbc/OdbcConfig.h"

#include <QFile>
#include <QFileInfo>

#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>

namespace odbcplat {

namespace {

constexpr int kBuffer = 1024;

// ODBC reports the full length even when it had to cut the text, so the length alone can point
// past the buffer. The loop also stops at the terminator and at kBuffer; a zero or negative length
// gives an empty string.
QString fromW(const SQLWCHAR *text, SQLSMALLINT length) {
  int n = 0;
  while (n < length && n < kBuffer && text[n] != 0) {
    ++n;
  }
  return QString::fromUtf16(reinterpret_cast<const char16_t *>(text), n);
}

struct Env {
  SQLHENV h = SQL_NULL_HENV;
  Env() {
    if (SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h) != SQL_SUCCESS) {
      h = SQL_NULL_HENV;
      return;
    }
    // The version must be set before the handle is used for enumeration, or the driver manager
    // rejects the call as out of sequence.
    SQLSetEnvAttr(h, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  }
  ~Env() {
    if (h != SQL_NULL_HENV) {
      SQLFreeHandle(SQL_HANDLE_ENV, h);
    }
  }
  // A copy would free the same handle twice.
  Env(const Env &) = delete;
  Env &operator=(const Env &) = delete;
};

// Values of an ini section read with the driver manager's own reader, which
// knows where the files are.
QString profileValue(const QString &section, const QString &key, const char *file) {
  char buffer[kBuffer + 1] = {};
  const QByteArray s = section.toUtf8();
  const QByteArray k = key.toUtf8();
  const int n = SQLGetPrivateProfileString(s.constData(), k.constData(), "", buffer, kBuffer, file);
  // A missing key and an empty value both come back as a null string.
  if (n <= 0) {
    return QString();
  }
  return QString::fromUtf8(buffer, qMin(n, kBuffer));
}

} // namespace

QStringList installedDrivers() {
  QStringList names;
  Env env;
  if (env.h == SQL_NULL_HENV) {
    return names;
  }
  SQLWCHAR name[kBuffer + 1];
  SQLWCHAR attributes[kBuffer + 1];
  SQLUSMALLINT direction = SQL_FETCH_FIRST;
  for (;;) {
    SQLSMALLINT nameLength = 0, attributesLength = 0;
    const SQLRETURN rc = SQLDriversW(env.h, direction, name, kBuffer, &nameLength, attributes,
                                     kBuffer, &attributesLength);
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
      break;
    }
    const QString n = fromW(name, nameLength);
    if (!n.isEmpty()) {
      names << n;
    }
    // Without this switch each round would fetch the first driver again and the loop would not
    // end.
    direction = SQL_FETCH_NEXT;
  }
  return names;
}

QList<DataSource> dataSources(bool *ok) {
  QList<DataSource> list;
  Env env;
  // Lets the caller tell an environment that could not be allocated from an empty list.
  if (ok) {
    *ok = env.h != SQL_NULL_HENV;
  }
  if (env.h == SQL_NULL_HENV) {
    return list;
  }
  SQLWCHAR name[kBuffer + 1];
  SQLWCHAR description[kBuffer + 1];
  for (;;) {
    SQLSMALLINT nameLength = 0, descriptionLength = 0;
    const SQLRETURN rc = SQLDataSourcesW(env.h, SQL_FETCH_NEXT, name, kBuffer, &nameLength,
                                         description, kBuffer, &descriptionLength);
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
      break;
    }
    list << DataSource{fromW(name, nameLength), fromW(description, descriptionLength)};
    if (rc != SQL_SUCCESS) {
      break;
    }
  }
  return list;
}

QString dataSourceValue(const QString &dsn, const QString &key) {
  if (dsn.isEmpty()) {
    return QString();
  }
  return profileValue(dsn, key, "odbc.ini");
}

bool setDataSourceValue(const QString &dsn, const QString &key, const QString &value) {
  if (dsn.isEmpty()) {
    return false;
  }
  bool known = false;
  for (const DataSource &d : dataSources()) {
    if (d.name.compare(dsn, Qt::CaseInsensitive) == 0) {
      known = true;
      break;
    }
  }
  // Writing to an unknown name would create a new section instead of changing a data source.
  if (!known) {
    return false;
  }
  const QByteArray s = dsn.toUtf8(), k = key.toUtf8(), v = value.toUtf8();
  // Written into the file that defines the data source: the user's when it
  // is a user data source, the system's otherwise.
  char probe[8] = {};
  // With the mode on user, the probe sees user entries only. A null key asks for the section's key
  // names, so any result above zero means the section is there.
  SQLSetConfigMode(ODBC_USER_DSN);
  const bool userDsn =
      SQLGetPrivateProfileString(s.constData(), nullptr, "", probe, sizeof probe, "odbc.ini") > 0;
  if (!userDsn) {
    SQLSetConfigMode(ODBC_SYSTEM_DSN);
  }
  const bool written =
      SQLWritePrivateProfileString(s.constData(), k.constData(), v.constData(), "odbc.ini") != 0;
  // Back to both, so that later reads find user and system data sources again.
  SQLSetConfigMode(ODBC_BOTH_DSN);
  return written;
}

QString driverValue(const QString &driver, const QString &key) {
  if (driver.isEmpty()) {
    return QString();
  }
  return profileValue(driver, key, "odbcinst.ini");
}

// Qt puts "DSN=" before a plain name itself, so "DSN=Shop" becomes "Shop". Texts with DRIVER=,
// SERVER= or .dsn pass unchanged, as Qt handles those differently.
QString qtDatabaseName(const QString &connectionText) {
  if (connectionText.contains(QLatin1String("DRIVER="), Qt::CaseInsensitive) ||
      connectionText.contains(QLatin1String("SERVER="), Qt::CaseInsensitive) ||
      connectionText.contains(QLatin1String(".dsn"), Qt::CaseInsensitive) ||
      !connectionText.startsWith(QLatin1String("DSN="), Qt::CaseInsensitive)) {
    return connectionText;
  }
  return connectionText.mid(4);
}

} // namespace odbcplat
