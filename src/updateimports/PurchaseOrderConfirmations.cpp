// Import type 24: a supplier's confirmation of purchase orders. Each record
// names an existing order and, optionally, one of its part numbers: the
// order takes the record's references, and every saved line of that part
// keeps or loses its ordered quantity (Valid) and takes the confirmed price.
// Nothing is added or deleted.
#include "updateimports/UpdateImporters.h"

#include "app/AppGlobals.h"
#include "app/ProcessHost.h"
#include "database/ShopGlobals.h"
#include "database/mod35General.h"
#include "imports/mod35Import.h"
#include "referenceimports/ReferenceImportFrame.h"
#include "shopenv/ShopConnections.h"
#include "shopenv/mod35History.h"

namespace mod35Import {

using referenceimports::Outcome;
using referenceimports::ReferenceImportFrame;

namespace {

enum Field : int {
  fOrder = 1,
  fReference1,
  fReference2,
  fReference3,
  fReference4,
  fPart,
  fPrice,
  fValid
};

constexpr qint32 kLargestOrderNumber = 99999999;

} // namespace

void ImportPurchaseOrderConfirmations(const ImportCall &call) {
  ReferenceImportFrame frame(QStringLiteral("Purchase Order Confirmations"), call);
  frame.begin();
  frame.run([&] {
    // An order number that is missing, not a number or out of range names
    // no order: the record confirms nothing (rather than order 1 or the
    // last possible one).
    const std::optional<qint32> number =
        updateimports::ReadDocumentNumber(fOrder, kLargestOrderNumber);
    if (!number) {
      return Outcome::Skipped;
    }
    const qint32 orderNo = *number;
    const QString orderSql =
        QStringLiteral("SELECT POExportRecordChanged,PODateRecordUpdated,PONo,POReference1,"
                       "POReference2,POReference3,POReference4 FROM PurchaseOrders "
                       "WHERE PONo=") +
        QString::number(orderNo);
    gImportLastSQL = orderSql;
    ado::Recordset order = gShopConnection.OpenKeyset(orderSql);
    if (order.Eof()) {
      ImportDataError(QStringLiteral(": Field ") + ImportFieldName(fOrder) +
                      QStringLiteral(": Invalid value"));
      return Outcome::Skipped;
    }
    if (call.updateRecordChanged) {
      order.setValue(QStringLiteral("POExportRecordChanged"),
                     rt::Variant(mod35General::SQLBooleanNumber(true)));
    }
    order.setValue(QStringLiteral("PODateRecordUpdated"),
                   rt::Variant::fromDate(mod35General::GetServerNow()));
    for (int n = 0; n < 4; ++n) {
      const QString column = QStringLiteral("POReference") + QString::number(n + 1);
      order.setValue(column, rt::Variant(ReadImportText(fReference1 + n, 30,
                                                        rt::TextOf(order.value(column)))));
    }

    const QString part = ReadImportText(fPart, 30, QString());
    // Only the saved lines: another session's working copy of the order is
    // that session's to change.
    const QString linesSql =
        QStringLiteral("SELECT POSort,POQtyOrdered,POBuyPrice FROM PODetails WHERE (PONo=") +
        QString::number(orderNo) + QStringLiteral(") AND (POPartNo='") +
        mod35General::QuoteSQLText(part) + QStringLiteral("') AND (SessionID=0)");
    gImportLastSQL = linesSql;
    ado::Recordset lines = gShopConnection.OpenKeyset(linesSql);
    for (; !lines.Eof(); lines.MoveNext()) {
      if (!ReadImportBoolean(fValid, true)) {
        lines.setValue(QStringLiteral("POQtyOrdered"), rt::Variant(0));
      }
      // A line without a price is confirmed from 0.
      const rt::Variant current = lines.value(QStringLiteral("POBuyPrice"));
      const double price = ReadImportNumber(fPrice, 0, gMaximumAmount, 2,
                                            current.isNull() ? 0.0 : rt::CDbl(current));
      lines.setValue(QStringLiteral("POBuyPrice"), rt::Variant(rt::CCur(rt::Variant(price))));
      lines.Update();
      processHost().processEvents();
    }
    lines.Close();
    gImportLastSQL = orderSql;
    order.Update();
    mod35General::AddEditHistory(QStringLiteral("P"), orderNo, QStringLiteral("E"), QString());
    return Outcome::Updated;
  });
  frame.finish();
}

} // namespace mod35Import
