/*
 * Builds the SQL that finds one property's row and reads or writes its value as text, with the
 * table and column names taken from the Table passed in. get and save wrap read and write in a
 * loop: an error goes to the central error routine, and a retry runs the whole step again. Writes
 * go to gShopConnection, while reads use gShopReadConnection when it is open.
 */
#include "app/OptionStore.h"

#include "app/AppGlobals.h"
#include "database/DatabaseGlobals.h"
#include "database/mod35General.h"
#include "environment/mod35Error.h"

namespace optionstore {

namespace {

QString latin(const char *s) {
  return QString::fromLatin1(s);
}

// The key test is left out for a table without a key column. Column name and property go in
// through one arg call, so a "%1" inside a property is not taken for a place marker.
QString condition(const Table &t, int key, const QString &property) {
  QString where = QStringLiteral("WHERE ");
  if (t.keyColumn)
    where += QStringLiteral("(%1=%2) AND ").arg(latin(t.keyColumn)).arg(key);
  return where +
         QStringLiteral("(%1='%2')").arg(latin(t.propColumn), mod35General::QuoteSQLText(property));
}

ado::Connection &readConnection() {
  return gShopReadConnection.IsOpen() ? gShopReadConnection : gShopConnection;
}

// The error's text with a credential's value masked out.
QString safeDescription(const QString &description, const QString &property,
                        const QString &valueText) {
  // An empty value has nothing to mask, and replacing an empty text would scatter asterisks
  // through the description.
  if (!isCredentialProperty(property) || valueText.isEmpty())
    return description;
  QString masked = description;
  masked.replace(valueText, QStringLiteral("********"));
  return masked;
}

} // namespace

bool isCredentialProperty(const QString &property) {
  return property.contains(QLatin1String("Password"), Qt::CaseInsensitive) ||
         property.contains(QLatin1String("Passwd"), Qt::CaseInsensitive);
}

QString storedText(const rt::Variant &value) {
  if (value.isBoolean())
    return rt::CBool(value) ? QStringLiteral("1") : QStringLiteral("0");
  if (value.isNull() || value.isEmpty())
    return QString();
  return rt::CStr(value);
}

rt::Variant read(const Table &t, int key, const QString &property, const rt::Variant &def) {
  const QString sql = QStringLiteral("SELECT %1 FROM %2 %3")
                          .arg(latin(t.valueColumn), latin(t.table), gNoLockHint) +
                      condition(t, key, property);
  ado::Recordset rs = readConnection().OpenReadOnly(sql);
  // The default keeps its own type but a stored value comes back as text: a missing row can give
  // Boolean True, a saved True gives "1".
  if (rs.Eof())
    return def;
  const rt::Variant v = rs.value(0);
  return v.isNull() || v.isEmpty() ? QString() : rt::CStr(v);
}

rt::Variant get(const Table &t, int key, const QString &property, const rt::Variant &def) {
  for (;;) {
    try {
      return read(t, key, property, def);
    } catch (const ado::Error &e) {
      if (mod35Error::HandleError(QString(), e.number(), e.description(), latin(t.getSource)))
        continue;
      return QString();
    } catch (const rt::RuntimeError &e) {
      if (mod35Error::HandleError(QString(), e.number(), e.description(), latin(t.getSource)))
        continue;
      return QString();
    }
  }
}

void write(const Table &t, int key, const QString &property, const rt::Variant &value) {
  const QString text = storedText(value);
  QString columns = latin(t.propColumn) + QLatin1Char(',') + latin(t.valueColumn);
  if (t.keyColumn)
    columns = latin(t.keyColumn) + QLatin1Char(',') + columns;
  const QString sql = QStringLiteral("SELECT %1 FROM %2 ").arg(columns, latin(t.table)) +
                      condition(t, key, property);
  ado::Recordset rs = gShopConnection.OpenKeyset(sql, ado::adLockOptimistic);
  // Only a new row gets its key and property; the value is set either way, and Update sends both
  // cases.
  if (rs.Eof()) {
    rs.AddNew();
    if (t.keyColumn)
      rs.setValue(latin(t.keyColumn), key);
    rs.setValue(latin(t.propColumn), property);
  }
  rs.setValue(latin(t.valueColumn), text);
  rs.Update();
}

void save(const Table &t, int key, const QString &property, const rt::Variant &value) {
  const QString text = storedText(value);
  for (;;) {
    try {
      // Each retry looks the row up again, so one added since the failed try is updated and not
      // added twice.
      write(t, key, property, value);
      return;
    } catch (const ado::Error &e) {
      if (mod35Error::HandleError(QString(), e.number(),
                                  safeDescription(e.description(), property, text),
                                  latin(t.saveSource)))
        continue;
      return;
    }
  }
}

} // namespace optionstore
