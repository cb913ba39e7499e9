/*
 * Keeps a session's copy of an order's detail rows by running SQL directly on the shop connection.
 * Make comes first, and Save or Delete then ends the copy. Each statement is stored in
 * gImportLastSQL before it runs, so a failing one can still be read there.
 */
#include "updateimports/RepairOrderWorkingCopy.h"

#include "database/ShopGlobals.h"
#include "database/mod35Session.h"
#include "imports/mod35Import.h"
#include "shopenv/ShopConnections.h"

#include <QStringList>

namespace updateimports {

using mod35Import::gImportLastSQL;

namespace {

QString orderCondition(qint32 orderNo, qint32 session) {
  return QStringLiteral("WHERE (RONo=%1) AND (SessionID=%2)").arg(orderNo).arg(session);
}

void run(const QString &sql) {
  gImportLastSQL = sql;
  gShopConnection.Execute(sql);
}

// The table's own columns, read from the open database rather than from a
// fixed list: a shop's table may carry columns this program never sets.
QStringList copiedColumns() {
  // Only the field descriptions are used, so the result needs no rows.
  const QString sql = QStringLiteral("SELECT * FROM RODetails WHERE (ROSort=-1)");
  gImportLastSQL = sql;
  ado::Recordset rs = gShopConnection.OpenReadOnly(sql);
  QStringList columns;
  for (int i = 0; i < rs.FieldCount(); ++i) {
    const ado::FieldInfo &field = rs.Field(i);
    // SessionID is skipped because the INSERT supplies it itself; listing it twice would make the
    // statement fail.
    if (field.autoIncrement ||
        field.name.compare(QStringLiteral("ROSort"), Qt::CaseInsensitive) == 0 ||
        field.name.compare(QStringLiteral("SessionID"), Qt::CaseInsensitive) == 0) {
      continue;
    }
    columns << field.name;
  }
  rs.Close();
  return columns;
}

} // namespace

void MakeRepairOrderWorkingCopy(qint32 orderNo) {
  // A session of 0 would copy the saved lines onto themselves.
  Q_ASSERT(gSessionID != 0);
  run(QStringLiteral("DELETE FROM RODetails ") + orderCondition(orderNo, gSessionID));
  const QString list = copiedColumns().join(QLatin1Char(','));
  // One list serves both sides, so columns stay paired: for session 7, (SessionID,RONo) takes
  // SELECT 7 AS SessionID,RONo.
  run(QStringLiteral("INSERT INTO RODetails (SessionID,") + list + QStringLiteral(") SELECT ") +
      QString::number(gSessionID) + QStringLiteral(" AS SessionID,") + list +
      QStringLiteral(" FROM RODetails ") + orderCondition(orderNo, 0) +
      QStringLiteral(" ORDER BY ROSort"));
}

void SaveRepairOrderWorkingCopy(qint32 orderNo) {
  // Must precede the UPDATE, which would otherwise mix old and new lines under session 0. An empty
  // working copy leaves the order without saved lines.
  run(QStringLiteral("DELETE FROM RODetails ") + orderCondition(orderNo, 0));
  run(QStringLiteral("UPDATE RODetails SET SessionID=0 ") + orderCondition(orderNo, gSessionID));
}

void DeleteRepairOrderWorkingCopy(qint32 orderNo) {
  run(QStringLiteral("DELETE FROM RODetails ") + orderCondition(orderNo, gSessionID));
}

} // namespace updateimports
