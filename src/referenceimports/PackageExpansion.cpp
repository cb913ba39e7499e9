/*
 * Copies a package's saved lines into a document's detail table with one INSERT ... SELECT, then
 * replaces the placeholder location -1 on the document's part lines. Both entry points run the
 * same routine and differ only in the DetailTable that supplies the table and column names, and in
 * the session. The insert has to come first, because the placing step finds its lines by that -1.
 */
#include "referenceimports/PackageExpansion.h"

#include "app/ProcessHost.h"
#include "core/Variant.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "database/mod35General.h"
#include "imports/mod35ScheduledImports.h"

namespace mod35Import {

namespace {

// The column names of the two detail tables.
struct DetailTable {
  // These names are spliced into the SQL unquoted, so they must stay fixed identifiers and never
  // carry input.
  const char *table;
  const char *document; // RONo / InvNo
  // Joined to the shared column endings: RO with PartNo gives ROPartNo, Inv gives InvPartNo.
  const char *prefix;   // RO / Inv
};

const DetailTable kRepairOrder{"RODetails", "RONo", "RO"};
const DetailTable kSalesInvoice{"InvoiceDetails", "InvNo", "Inv"};

QString sqlText(const QString &sql) {
  mod35ScheduledImports::SetLastSQL(sql);
  return sql;
}

int addPackage(const DetailTable &t, qint32 documentNo, const QString &packageCode,
               qint32 session) {
  const QString code = rt::Trim(packageCode);
  if (code.isEmpty()) {
    return 0;
  }
  const QString sessionText = QString::number(session);
  const QString table = QString::fromLatin1(t.table);
  const QString document = QString::fromLatin1(t.document);
  const QString p = QString::fromLatin1(t.prefix);
  const QString number = QString::number(documentNo);

  // The target columns and the SELECT list pair up by position, not by the AS names, so a column
  // added to one needs its partner at the same place in the other. SessionID=0 in the condition
  // picks the package's saved lines, while the copies carry the caller's session.
  const QString insert =
      QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (SessionID,") + document +
      QLatin1Char(',') + p + QStringLiteral("PartNo,") + p + QStringLiteral("Location,") + p +
      QStringLiteral("LineType,") + p + QStringLiteral("ItemDesc,") + p +
      QStringLiteral("Quantity,") + p + QStringLiteral("SellPrice) SELECT ") + sessionText +
      QStringLiteral(" AS SessionID,") + number + QStringLiteral(" AS ") + document +
      QStringLiteral(",PackPartNo AS ") + p + QStringLiteral("PartNo,-1 AS ") + p +
      QStringLiteral("Location,PackLineType AS ") + p +
      QStringLiteral("LineType,PackItemDesc AS ") + p +
      QStringLiteral("ItemDesc,PackQuantity AS ") + p +
      QStringLiteral("Quantity,PackSellPrice AS ") + p +
      QStringLiteral("SellPrice FROM Packages,PackDetails WHERE (PackCode='") +
      mod35General::QuoteSQLText(code) +
      QStringLiteral("') AND (Packages.PackKey=PackDetails.PackKey) AND (SessionID=0) "
                     "ORDER BY PackSort");
  const int inserted = gShopConnection.Execute(sqlText(insert));
  // An unknown code or a package without saved lines ends here, so lines left at -1 earlier stay
  // unplaced on such a call.
  if (inserted == 0) {
    return 0;
  }

  // Every part line still without a location takes part, not only this
  // package's: a line left at -1 earlier is placed now as well.
  const QString unplaced = QStringLiteral("WHERE (") + document + QLatin1Char('=') + number +
                           QStringLiteral(") AND (SessionID=") + sessionText +
                           QStringLiteral(") AND (") + p + QStringLiteral("LineType=1) AND (") + p +
                           QStringLiteral("Location=-1)");
  if (!gMultiLocation) {
    gShopConnection.Execute(sqlText(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") +
                                    p + QStringLiteral("Location=0 ") + unplaced));
    return inserted;
  }
  // The hint is joined straight to WHERE, so any space between them has to come from gNoLockHint
  // itself.
  ado::Recordset lines = gShopReadConnection.OpenReadOnly(
      sqlText(QStringLiteral("SELECT ") + p + QStringLiteral("PartNo FROM ") + table +
              QLatin1Char(' ') + gNoLockHint + unplaced));
  for (; !lines.Eof(); lines.MoveNext()) {
    const QString part = rt::TextOf(lines.value(0));
    const QString quotedPart = mod35General::QuoteSQLText(part);
    // The user's own location when the part is stocked there, else the
    // shared location 0, else the user's location all the same.
    ado::Recordset stock = gShopReadConnection.OpenReadOnly(sqlText(
        QStringLiteral("SELECT InvLocation FROM Inventory ") + gNoLockHint +
        QStringLiteral("WHERE (InvPartNo='") + quotedPart +
        QStringLiteral("') AND ((InvLocation=0) OR (InvLocation=") +
        QString::number(gInventoryLocationKey) + QStringLiteral(")) ORDER BY InvLocation DESC")));
    // With user location 3, rows at 3 and 0 give 3, a row at 0 alone gives 0, and no row gives 3.
    // The descending order prefers the user's location only while its key is above 0.
    const qint32 location = stock.Eof() ? gInventoryLocationKey : rt::CLng(stock.value(0));
    stock.Close();
    // Matches by part number, so one pass places all unplaced lines of that part; a repeat of the
    // part then finds none at -1.
    gShopConnection.Execute(
        sqlText(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + p +
                QStringLiteral("Location=") + QString::number(location) +
                QStringLiteral(" WHERE (") + document + QLatin1Char('=') + number +
                QStringLiteral(") AND (SessionID=") + sessionText + QStringLiteral(") AND (") + p +
                QStringLiteral("PartNo='") + quotedPart + QStringLiteral("') AND (") + p +
                QStringLiteral("LineType=1) AND (") + p + QStringLiteral("Location=-1)")));
    // Events run here between parts, when some lines may be placed and others still at -1.
    processHost().processEvents();
  }
  return inserted;
}

} // namespace

// The result counts copied lines of every type, not just the part lines that were placed.
int AddPackageRODetails(qint32 RONo, const QString &PackageCode, qint32 SessionID) {
  return addPackage(kRepairOrder, RONo, PackageCode, SessionID);
}

// Session 0 also limits the placing step to the invoice's saved lines. The count is dropped, so a
// caller cannot tell an unknown code from a copied package.
void AddPackageInvoiceDetails(qint32 InvNo, const QString &PackageCode) {
  addPackage(kSalesInvoice, InvNo, PackageCode, 0);
}

} // namespace mod35Import
