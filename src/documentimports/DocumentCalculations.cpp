/*
 * Turns a document's detail lines into money and stock movements, mostly by building SQL text and
 * running it on one connection. For the money, an inputs builder reads rates, rules and flags from
 * the header row. CalculateDocumentTotals then adds the line totals, has documentcalc do the
 * arithmetic and puts the results on a new document's row. For stock, the posting builds its
 * statements from one set of column names per document kind, writes the ledger rows first and then
 * updates quantity and status part by part. The posting is not repeatable: a second call books the
 * same lines again.
 */
#include "documentimports/DocumentCalculations.h"

#include "core/clsMath.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "database/mod35General.h"
#include "database/mod35Session.h"
#include "imports/mod35Import.h"
#include "shopenv/ShopConnections.h"

namespace mod35Import {

using documentcalc::kCategories;
using documentcalc::kTaxes;
using documentcalc::Money;

namespace {

// The charge and discount column lists share one order, parts, labor, shipping, handling, travel,
// because a category's number indexes all of them as well as the arrays in DocumentInputs.
// Reordering one list alone would put amounts in the wrong columns.
const char *const kInvoiceChargeColumns[] = {"InvParts", "InvLabor", "InvShipping", "InvHandling",
                                             "InvTravel"};
const char *const kROChargeColumns[] = {"ROParts", "ROLabor", "ROShipping", "ROHandling",
                                        "ROTravel"};
const char *const kRODiscountColumns[] = {"RODiscParts", "RODiscLabor", "RODiscShipping",
                                          "RODiscHandling", "RODiscTravel"};

// A null or empty field counts as 0, so a rate or amount that was never filled in does not reach
// the conversion.
double number(const rt::Variant &v) {
  return v.isNull() || v.isEmpty() ? 0.0 : rt::CDbl(v);
}

QString col(const char *name) {
  return QString::fromLatin1(name);
}

// Taxes count from 0 in the code and from 1 in the column names: prefix "InvTax", tax 0 and suffix
// "Rate" give InvTax1Rate. An empty suffix gives the column of the tax amount itself, InvTax1.
QString taxColumn(const QString &prefix, int tax, const char *suffix) {
  return prefix + QString::number(tax + 1) + QLatin1String(suffix);
}

void taxesOf(const ado::Recordset &row, const QString &prefix, DocumentInputs &in) {
  for (int x = 0; x < kTaxes; ++x) {
    in.taxRates[std::size_t(x)] = number(row.value(taxColumn(prefix, x, "Rate")));
    in.taxRules[std::size_t(x)] = qint32(number(row.value(taxColumn(prefix, x, "Rules"))));
  }
}

ado::Recordset read(const QString &sql) {
  gImportLastSQL = sql;
  return gShopConnection.OpenReadOnly(sql);
}

void execute(const QString &sql) {
  gImportLastSQL = sql;
  gShopConnection.Execute(sql);
}

// How a document kind's lines are named in the posting statements.
struct LineNames {
  // Each member is text spliced into a statement: column names, except that sessions is a whole
  // condition, formType the letter stored in the ledger, and signedQuantity an expression that is
  // negative when stock goes down.
  QString table, number, partNo, location, lineType, quantity, sellPrice, signedQuantity, sessions,
      formType;
};

// A repair order's lines count with signedQuantity (see
// RepairOrderQuantityChange); without one as for an order whose status
// takes stock before and after.
LineNames lineNames(DocumentKind kind, const QString &signedQuantity = QString()) {
  // An invoice's quantity is negated because its lines leave stock; the signedQuantity argument is
  // not used for this kind.
  if (kind == DocumentKind::SalesInvoice) {
    // The columns that InvoiceDetails shares with Inventory carry the table.
    return {QStringLiteral("InvoiceDetails"),
            QStringLiteral("InvoiceDetails.InvNo"),
            QStringLiteral("InvoiceDetails.InvPartNo"),
            QStringLiteral("InvoiceDetails.InvLocation"),
            QStringLiteral("InvLineType"),
            QStringLiteral("InvoiceDetails.InvQuantity"),
            QStringLiteral("InvSellPrice"),
            QStringLiteral("-InvoiceDetails.InvQuantity"),
            QStringLiteral("(SessionID=0)"),
            QStringLiteral("S")};
  }
  if (kind == DocumentKind::NewRepairOrder) {
    // A new order has only its saved lines, all taken out of stock.
    return {QStringLiteral("RODetails"),     QStringLiteral("RONo"),
            QStringLiteral("ROPartNo"),      QStringLiteral("ROLocation"),
            QStringLiteral("ROLineType"),    QStringLiteral("ROQuantity"),
            QStringLiteral("ROSellPrice"),   QStringLiteral("-ROQuantity"),
            QStringLiteral("(SessionID=0)"), QStringLiteral("R")};
  }
  // Takes in both the saved lines (session 0) and this session's working copy, so the signed
  // quantity has to tell them apart by SessionID.
  return {QStringLiteral("RODetails"),
          QStringLiteral("RONo"),
          QStringLiteral("ROPartNo"),
          QStringLiteral("ROLocation"),
          QStringLiteral("ROLineType"),
          QStringLiteral("ROQuantity"),
          QStringLiteral("ROSellPrice"),
          signedQuantity.isEmpty() ? RepairOrderQuantityChange(true, true) : signedQuantity,
          QStringLiteral("((SessionID=0) OR (SessionID=%1))").arg(gSessionID),
          QStringLiteral("R")};
}

// The counted lines of the document joined with their stock rows.
QString countedLines(const LineNames &n, qint32 formNo) {
  // Only lines of type 1 with a quantity count. The join also drops a line whose part has no
  // Inventory row at the line's location, so such a line reaches neither the ledger nor the stock
  // update.
  return QStringLiteral("WHERE (%1=%2) AND (%3=1) AND (%4<>0) AND %5 AND (%6=Inventory.InvPartNo) "
                        "AND (%7=Inventory.InvLocation) ")
      .arg(n.number)
      .arg(formNo)
      .arg(n.lineType, n.quantity, n.sessions, n.partNo, n.location);
}

// The closing parenthesis must stay the last character: OnOrderStatusSQL cuts it off and continues
// the condition from there.
QString rowFilter(const QString &partNo, qint32 location) {
  return QStringLiteral("WHERE (InvPartNo='") + mod35General::QuoteSQLText(partNo) +
         QStringLiteral("') AND (InvLocation=") + QString::number(location) + QLatin1Char(')');
}

} // namespace

DocumentInputs SalesInvoiceInputs(const ado::Recordset &invoice,
                                  const std::array<bool, kCategories> &discountFlags) {
  // chargesFromLines and storedCharges are left alone, since an invoice's charges are taken from
  // its lines whatever these hold.
  DocumentInputs in;
  in.kind = DocumentKind::SalesInvoice;
  // The rate as the invoice stores it (single precision).
  in.discountRate = double(float(number(invoice.value(QStringLiteral("InvDiscountRate")))));
  in.discountFlags = discountFlags;
  taxesOf(invoice, QStringLiteral("InvTax"), in);
  return in;
}

DocumentInputs RepairOrderInputs(const ado::Recordset &repairOrder, float discountRate) {
  DocumentInputs in;
  // With this kind the lines come from the session's working copy and CalculateDocumentTotals
  // writes nothing to a row. A caller that wants the treatment of a new order has to set the kind
  // afterwards.
  in.kind = DocumentKind::RepairOrder;
  in.chargesFromLines = gMath().ToBoolean(repairOrder.value(QStringLiteral("ROAutoCalc")));
  // The stored charges are read even when the order calculates itself; CategoryCharges then
  // ignores them.
  for (int c = 0; c < kCategories; ++c) {
    in.storedCharges[std::size_t(c)] =
        documentcalc::toMoney(number(repairOrder.value(col(kROChargeColumns[c]))));
    in.discountFlags[std::size_t(c)] =
        gMath().ToBoolean(repairOrder.value(col(kRODiscountColumns[c])));
  }
  in.discountRate = double(discountRate);
  taxesOf(repairOrder, QStringLiteral("ROTax"), in);
  return in;
}

QString InventoryLineSQL(const QString &partNo, int markupLevel) {
  // The list holds pairs of condition and value, and the first condition that holds decides. With
  // the user at location 3, rows at 0, 3 and 5 come back as 3, 0, 5. Several other locations all
  // rank 2 and have no set order among themselves.
  const QString ranking = mod35General::SQLSwitch(
      QStringLiteral("InvLocation=") + QString::number(gInventoryLocationKey) +
      QStringLiteral("|0|InvLocation=0|1|") + mod35General::SQLTrue() + QStringLiteral("|2"));
  // The markup level completes the column name: level 2 reads InvSellPrice2, and the alias lets
  // the caller read InvSellPrice at every level.
  return QStringLiteral("SELECT InvPickQuantity,InvLocation,InvItemDesc,InvSellPrice") +
         QString::number(markupLevel) + QStringLiteral(" AS InvSellPrice FROM Inventory") +
         gNoLockHint + QStringLiteral(" WHERE InvPartNo='") + mod35General::QuoteSQLText(partNo) +
         QStringLiteral("' ORDER BY ") + ranking;
}

// The lines are read in the order they were added, so that their sums are
// the same on every database.
void ReadDocumentLineTotals(DocumentKind kind, qint32 number, DocumentInputs &in) {
  // Emptied first, so that inputs used a second time do not count their lines twice.
  for (auto &list : in.lineTotals) {
    list.clear();
  }
  QString sql;
  if (kind == DocumentKind::SalesInvoice) {
    sql = QStringLiteral(
              "SELECT InvLineType,InvQuantity*InvSellPrice AS LineTotal FROM InvoiceDetails") +
          gNoLockHint +
          QStringLiteral(" WHERE (InvNo=%1) AND (SessionID=0) AND (InvLineType>=1) AND "
                         "(InvLineType<=5) ORDER BY InvSort")
              .arg(number);
  } else {
    sql = QStringLiteral("SELECT ROLineType,ROQuantity*ROSellPrice AS LineTotal FROM RODetails") +
          gNoLockHint +
          QStringLiteral(" WHERE (RONo=%1) AND (SessionID=%2) AND (ROLineType>=1) AND "
                         "(ROLineType<=5) ORDER BY ROSort")
              .arg(number)
              .arg(kind == DocumentKind::NewRepairOrder ? 0 : gSessionID);
  }
  for (ado::Recordset rs = read(sql); !rs.Eof(); rs.MoveNext()) {
    const int type = rt::CLng(rs.value(0));
    // Types 1 to 5 go to lists 0 to 4, so type 2 lands in list 1; the query's type range keeps the
    // index within bounds. The helper is called by its qualified name because the parameter
    // `number` hides it. The totals stay unrounded here, as CategoryCharges rounds each one before
    // adding it.
    in.lineTotals[std::size_t(type - 1)].append(mod35Import::number(rs.value(1)));
  }
}

DocumentTotals CalculateDocumentTotals(DocumentInputs in, qint32 number, ado::Recordset *row,
                                       bool &outOfRange, const MoneyRules &rules,
                                       StoredAmounts *stored) {
  // Has to match the test in CategoryCharges. If that one chose the lines and this one did not,
  // the charges would be summed from whatever lists the caller passed in.
  const bool fromLines = in.kind == DocumentKind::SalesInvoice || in.chargesFromLines;
  if (fromLines) {
    ReadDocumentLineTotals(in.kind, number, in);
  }
  StoredAmounts s;
  const DocumentTotals totals = documentcalc::Calculate(in, rules, &outOfRange, &s);
  // A changed repair order gets nothing written, even with a row given; its amounts go back
  // through `stored` and the return value. For a new document the fields are only set here, and
  // saving the row is left to the caller.
  if (in.kind != DocumentKind::RepairOrder && row) {
    const bool invoice = in.kind == DocumentKind::SalesInvoice;
    const QString prefix = invoice ? QStringLiteral("Inv") : QStringLiteral("RO");
    // An order that does not calculate itself keeps the charges it holds.
    for (int c = 0; c < kCategories && fromLines; ++c) {
      row->setValue(col(invoice ? kInvoiceChargeColumns[c] : kROChargeColumns[c]),
                    rt::Variant(s.charges[std::size_t(c)]));
    }
    // Without a discount rate there is no value here and the row's discount column is left as it
    // was. With 200.00 discountable at 10 percent the amount is -20.00, so an invoice gets -20.00
    // and an order 20.00.
    if (s.discount) {
      // A sales invoice holds its discount as the negative amount worked out;
      // a repair order keeps it as a positive amount, whichever import
      // writes it, and every reader of the order subtracts it.
      row->setValue(prefix + QStringLiteral("Discount"),
                    rt::Variant(invoice ? *s.discount : documentcalc::operator-(*s.discount)));
    }
    // Written even when zero, so a tax without a rate replaces any amount the row held before.
    for (int x = 0; x < kTaxes; ++x) {
      row->setValue(taxColumn(prefix + QStringLiteral("Tax"), x, ""),
                    rt::Variant(s.taxes[std::size_t(x)]));
    }
    // This is the amount held to the largest one, while the returned totals keep the grand total
    // as computed; the two differ only when the document is out of range.
    row->setValue(prefix + QStringLiteral("GrandTotal"), rt::Variant(s.grandTotal));
  }
  if (stored) {
    *stored = s;
  }
  return totals;
}

QString OutOfRangeLine(DocumentKind kind, int recordNumber, int recordTotal) {
  if (kind != DocumentKind::RepairOrder) {
    return QStringLiteral("Data Error: Record %1 of %2: One ore more subtotal or total amounts is "
                          "outside of valid range")
        .arg(recordNumber)
        .arg(recordTotal);
  }
  // A data error, so that the shop sees it at the standard log level.
  return QStringLiteral("Data Error: Record %1 of %2: The modified monetary amounts on the repair "
                        "invoice are too large.")
      .arg(recordNumber)
      .arg(recordTotal);
}

void RecordInvoiceLedgerTransaction(const QString &formType, qint32 formNo, qint32 billingNo,
                                    const rt::Variant &transactionDate,
                                    const LedgerAmounts &amounts) {
  // The recordset is opened for its columns and to add a row, and no row it finds is read. The
  // filter on form number -1 keeps it from fetching the ledger.
  const QString sql = QStringLiteral(
      "SELECT LdgKey,LdgRecDate,LdgTrnDate,LdgFormType,LdgFormNo,LdgBillingNo,LdgGrandTotal,"
      "LdgParts,LdgLabor,LdgShipping,LdgHandling,LdgTravel,LdgTax1,LdgTax2,LdgTax3 "
      "FROM LedgerInvoices WHERE LdgFormNo=-1");
  gImportLastSQL = sql;
  ado::Recordset rs = gShopConnection.OpenKeyset(sql);
  rs.AddNew();
  // The recording date is the server's clock, while the transaction date is the caller's and may
  // be an earlier one, as when RepairOrderStatusPostings reverses a previous posting at its old
  // date.
  rs.setValue(QStringLiteral("LdgRecDate"), rt::Variant::fromDate(mod35General::GetServerNow()));
  rs.setValue(QStringLiteral("LdgTrnDate"), transactionDate);
  rs.setValue(QStringLiteral("LdgFormType"), rt::Variant(formType));
  rs.setValue(QStringLiteral("LdgFormNo"), rt::Variant(formNo));
  rs.setValue(QStringLiteral("LdgBillingNo"), rt::Variant(billingNo));
  // Amounts are stored with the sign they come with; a reversal or a reduced order gives negative
  // ones.
  rs.setValue(QStringLiteral("LdgGrandTotal"), rt::Variant(amounts.grandTotal));
  const char *const charges[] = {"LdgParts", "LdgLabor", "LdgShipping", "LdgHandling", "LdgTravel"};
  for (int c = 0; c < kCategories; ++c) {
    rs.setValue(col(charges[c]), rt::Variant(amounts.charges[std::size_t(c)]));
  }
  for (int x = 0; x < kTaxes; ++x) {
    rs.setValue(taxColumn(QStringLiteral("LdgTax"), x, ""),
                rt::Variant(amounts.taxes[std::size_t(x)]));
  }
  rs.Update();
  rs.Close();
}

// Gives a SQL expression evaluated per line. With 5 saved and 3 in the working copy, (true, true)
// sums to +2, which goes back into stock; (false, true) gives -3 and (true, false) gives +5.
QString RepairOrderQuantityChange(bool savedTakeStock, bool copyTakesStock) {
  return mod35General::SQLIf(QStringLiteral("SessionID=0"),
                             savedTakeStock ? QStringLiteral("ROQuantity") : QStringLiteral("0"),
                             copyTakesStock ? QStringLiteral("-ROQuantity") : QStringLiteral("0"));
}

// The inner query sums the lines and the outer one adds the user, form and dates. Since the sell
// price is part of the grouping, 2 pieces repriced from 10 to 12 on a changed order give two rows,
// +2 at 10 and -2 at 12, although the stock does not move.
QString InventoryLedgerSQL(DocumentKind kind, qint32 formNo, const QString &signedQuantity) {
  const LineNames n = lineNames(kind, signedQuantity);
  const QString sum = QStringLiteral("SUM(") + n.signedQuantity + QLatin1Char(')');
  return QStringLiteral(
             "INSERT INTO LedgerInventory "
             "(LdgLocation,LdgPartNo,LdgBin,LdgUser,LdgQuantity,LdgBuyPrice,LdgSellPrice,"
             "LdgFormType,LdgFormNo,LdgRecDate,LdgTrnDate) ") +
         QStringLiteral("SELECT %1,%2,InvBin,'%3',InvTotal,InvAvgBuyPrice,%4,'%5',%6,%7,%8 ")
             .arg(n.location.section(QLatin1Char('.'), -1), n.partNo.section(QLatin1Char('.'), -1),
                  mod35General::QuoteSQLText(gCurrentUserName), n.sellPrice, n.formType)
             .arg(formNo)
             .arg(mod35General::SQLNow(), mod35General::SQLCurrentDate()) +
         QStringLiteral(
             "FROM (SELECT %1,%2,InvBin,%3 AS InvTotal,InvAvgBuyPrice,%4 FROM %5,Inventory ")
             .arg(n.location, n.partNo, sum, n.sellPrice, n.table) +
         countedLines(n, formNo) +
         QStringLiteral("GROUP BY %1,%2,InvBin,InvAvgBuyPrice,%3 HAVING %4<>0) AS X")
             .arg(n.location, n.partNo, n.sellPrice, sum);
}

// Sums per location and part only, without the prices, so a mere price change cancels out and the
// part is not touched. postToStock reads the columns by position: location, part, change.
QString StockChangeSQL(DocumentKind kind, qint32 formNo, const QString &signedQuantity) {
  const LineNames n = lineNames(kind, signedQuantity);
  const QString sum = QStringLiteral("SUM(") + n.signedQuantity + QLatin1Char(')');
  return QStringLiteral("SELECT %1,%2,%3 AS InvTotal FROM %4")
             .arg(n.location, n.partNo, sum, n.table) +
         gNoLockHint + QStringLiteral(",Inventory") + gNoLockHint + QLatin1Char(' ') +
         countedLines(n, formNo) +
         QStringLiteral("GROUP BY %1,%2 HAVING %3<>0").arg(n.location, n.partNo, sum);
}

QString StockQuantitySQL(const QString &partNo, qint32 location, double change) {
  // The change is added by the database to the quantity it holds at that moment, not to one read
  // earlier. The parentheses take a negative change, as in InvQuantity+(-2).
  return QStringLiteral("UPDATE Inventory SET InvQuantity=InvQuantity+(") +
         mod35General::SQLDecimal(change, 4) + QStringLiteral("),InvExportRecordChanged=") +
         mod35General::SQLTrue() + QStringLiteral(",InvDateRecordUpdated=") +
         mod35General::SQLNow() + QLatin1Char(' ') + rowFilter(partNo, location);
}

QString StockStatusSQL(const QString &partNo, qint32 location) {
  // The first condition that holds decides, so the order matters. Quantity 2 with minimum 5 gives
  // 4, 5 with 5 gives 3, 8 with 5 gives 1, and 0 with 0 gives 0 because the second test asks for a
  // minimum above zero.
  const QString list = QStringLiteral("InvQuantity<InvMinRequired|4|InvQuantity=InvMinRequired AND "
                                      "InvMinRequired>0|3|InvQuantity<>0|1|") +
                       mod35General::SQLTrue() + QStringLiteral("|0");
  return QStringLiteral("UPDATE Inventory SET InvStatus=") + mod35General::SQLSwitch(list) +
         QLatin1Char(' ') + rowFilter(partNo, location);
}

QString OnOrderStatusSQL(const QString &partNo, qint32 location) {
  QString filter = rowFilter(partNo, location);
  // Reopens the location condition to add the purchase order tests; the text appended next starts
  // by closing it again.
  filter.chop(1);
  filter += QStringLiteral(") AND (InvPartNo=POPartNo) AND (InvLocation=POLocation) AND "
                           "(POQtyOrdered>POQtyReceived) AND (SessionID=0)");
  // An update that joins a second table is written with FROM on SQL Server and with both tables
  // after UPDATE otherwise.
  if (gDatabaseFormat == dfSQLServer) {
    return QStringLiteral("UPDATE Inventory SET InvStatus=2 FROM Inventory,PODetails ") + filter;
  }
  return QStringLiteral("UPDATE Inventory,PODetails SET InvStatus=2 ") + filter;
}

bool StatusTakesStock(int equivalent) {
  // The gap counts: 7 to 17 give false, so an order going from 6 to 7 brings its saved parts back
  // into stock.
  return equivalent == 5 || equivalent == 6 || (equivalent >= 18 && equivalent <= 20);
}

namespace {

void postToStock(DocumentKind kind, qint32 formNo, const QString &signedQuantity) {
  // Ledger rows and stock changes are both worked out from the document's lines, so those must not
  // change between the two statements. No transaction is opened here; if a statement fails,
  // undoing the earlier ones is up to the caller.
  execute(InventoryLedgerSQL(kind, formNo, signedQuantity));
  for (ado::Recordset rs = read(StockChangeSQL(kind, formNo, signedQuantity)); !rs.Eof();
       rs.MoveNext()) {
    const qint32 location = rt::CLng(rs.value(0));
    const QString partNo = rt::TextOf(rs.value(1));
    const double change = number(rs.value(2));
    // These three must keep their order. The status is worked out from the new quantity, and the
    // on-order status then overrides it where a purchase order line is still open; run earlier, it
    // would be overwritten.
    execute(StockQuantitySQL(partNo, location, change));
    execute(StockStatusSQL(partNo, location));
    execute(OnOrderStatusSQL(partNo, location));
  }
}

} // namespace

void UpdateDocumentInventory(DocumentKind kind, qint32 formNo, bool subcontracted,
                             int statusEquivalent) {
  if (kind == DocumentKind::RepairOrder) {
    // One equivalent serves for both sides, so only the difference between saved lines and working
    // copy is posted.
    UpdateRepairOrderInventory(formNo, subcontracted, statusEquivalent, statusEquivalent);
    return;
  }
  // A new repair order takes its lines out of stock at the statuses that
  // take stock; a sales invoice always.
  if (subcontracted ||
      (kind == DocumentKind::NewRepairOrder && !StatusTakesStock(statusEquivalent))) {
    return;
  }
  // The empty quantity makes lineNames use the negated line quantity of a new document.
  postToStock(kind, formNo, QString());
}

void UpdateRepairOrderInventory(qint32 roNo, bool subcontracted, int savedEquivalent,
                                int newEquivalent) {
  // Both sets of lines must still be in RODetails, the saved ones under session 0 and the copy
  // under gSessionID. Once the copy had replaced the saved lines, its quantities would count as
  // returned to stock instead of taken out.
  const bool saved = StatusTakesStock(savedEquivalent);
  const bool copy = StatusTakesStock(newEquivalent);
  if (subcontracted || (!saved && !copy)) {
    return;
  }
  // From 5 to 18 both sides count and only edited quantities move; from 4 to 5 the saved side is 0
  // and the whole working copy leaves stock.
  postToStock(DocumentKind::RepairOrder, roNo, RepairOrderQuantityChange(saved, copy));
}

} // namespace mod35Import
