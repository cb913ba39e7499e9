// Import type 11: serial numbers of serialised stock, each added to an
// inventory item that exists at the location the record names. Nothing is
// ever updated, whatever the import mode.
#include "referenceimports/ReferenceImportFrame.h"
#include "referenceimports/ReferenceImporters.h"

#include "database/Ado.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "database/mod35General.h"
#include "imports/mod35Import.h"
#include "shopenv/ShopConnections.h"

namespace mod35Import {

using referenceimports::missingValue;
using referenceimports::Outcome;
using referenceimports::ReferenceImportFrame;
using referenceimports::refuseField;

namespace {

// The key of the business location with this ID; the shared location (0)
// for an ID that names none, and always in a shop of one location.
qint32 locationKey(const QString &id) {
  // A shop of one location skips the query, so whatever text the location field holds leads to key
  // 0.
  if (!gMultiLocation) {
    return 0;
  }
  // The statement is kept in gImportLastSQL before it runs, so the global already holds this query
  // if opening it fails.
  gImportLastSQL = QStringLiteral("SELECT CoKey FROM Company ") + gNoLockHint +
                   QStringLiteral("WHERE CoID='") + mod35General::QuoteSQLText(id) +
                   QLatin1Char('\'');
  ado::Recordset rs = gShopReadConnection.OpenReadOnly(gImportLastSQL);
  return rs.Eof() ? 0 : rt::CLng(rs.value(0));
}

} // namespace

// Each record passes three checks in turn: a part number is given, the item exists at the
// location, and the serial number is not yet listed for that part and location. A record that
// fails one returns before the first write, so neither table changes.
void ImportInventorySerialNumbers(const ImportCall &call) {
  ReferenceImportFrame frame(QStringLiteral("Inventory Serial Numbers"), call);
  frame.begin();
  frame.run([&] {
    const QString part = ReadImportText(1, 30, QString());
    const QString location = ReadImportText(2, 40, QString());
    const QString serial = ReadImportText(3, 40, QString());
    if (part.isEmpty()) {
      return missingValue(1);
    }
    // Held as text because both queries below join it in; it is turned back into a number for the
    // SerLocation column.
    const QString key = QString::number(locationKey(location));
    const QString quotedPart = mod35General::QuoteSQLText(part);
    gImportLastSQL =
        QStringLiteral("SELECT InvKey,InvExportRecordChanged,InvDateRecordUpdated FROM Inventory "
                       "WHERE (InvPartNo='") +
        quotedPart + QStringLiteral("') AND (InvLocation=") + key + QLatin1Char(')');
    // Opened as a keyset on the main connection, since this same row is stamped after the serial
    // number is added; it stays open until then.
    ado::Recordset item = gShopConnection.OpenKeyset(gImportLastSQL);
    if (item.Eof()) {
      return refuseField(1, QStringLiteral(": Inventory item record does not exist"));
    }
    gImportLastSQL = QStringLiteral("SELECT SerPartNo,SerLocation,SerSerialNo FROM "
                                    "InventorySerial WHERE (SerSerialNo='") +
                     mod35General::QuoteSQLText(serial) + QStringLiteral("') AND (SerPartNo='") +
                     quotedPart + QStringLiteral("') AND (SerLocation=") + key + QLatin1Char(')');
    // This query does two jobs: a row found means a duplicate, and an empty result is the
    // recordset the new row is added through.
    ado::Recordset rs = gShopConnection.OpenKeyset(gImportLastSQL);
    if (!rs.Eof()) {
      return refuseField(3, QStringLiteral(": Serial number already exists"));
    }
    rs.AddNew();
    rs.setValue(QStringLiteral("SerPartNo"), rt::Variant(part));
    rs.setValue(QStringLiteral("SerLocation"), rt::Variant(key.toInt()));
    rs.setValue(QStringLiteral("SerSerialNo"), rt::Variant(serial));
    rs.Update();
    rs.Close();

    // The item's export flag is set only when the caller asks for it, while the update date below
    // changes with each serial number added.
    if (call.updateRecordChanged) {
      item.setValue(QStringLiteral("InvExportRecordChanged"),
                    rt::Variant(mod35General::SQLBooleanNumber(true)));
    }
    item.setValue(QStringLiteral("InvDateRecordUpdated"),
                  rt::Variant::fromDate(mod35General::GetServerNow()));
    item.Update();
    item.Close();
    return Outcome::Added;
  });
  frame.finish();
}

} // namespace mod35Import
