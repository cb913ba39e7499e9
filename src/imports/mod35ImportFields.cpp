// Loading the field catalogue of an import kind from the table of
// ImportFieldTable.cpp, with the shop's words and amounts of this moment.
#include "imports/ImportFieldTable.h"
#include "imports/mod35Import.h"

#include "app/AppGlobals.h"
#include "app/ProcessHost.h"
#include "core/clsMath.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "database/mod35CustomCaptions.h"
#include "database/mod35General.h"
#include "shopenv/mod35Security.h"

#include <QHash>
#include <cmath>
#include <limits>

namespace mod35Import {

namespace {

// One field's texts as the table holds them. Caption and help may contain pieces in braces that
// are filled in at each load; the aliases are copied unchanged.
struct Row {
  QString caption;
  QString aliases;
  QString help;
};

// The table's rows by kind, in field order; read once.
const QHash<int, QList<Row>> &rowsByKind() {
  // Parsed on the first call and kept for the life of the program. A malformed line ends the
  // program through qFatal, so a mistake in the table shows at the first load of any known or
  // unknown kind.
  static const QHash<int, QList<Row>> rows = [] {
    QHash<int, QList<Row>> byKind;
    const QStringList lines = importfields::Table().split(QLatin1Char('\n'));
    for (const QString &line : lines) {
      if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
        continue;
      }
      const QStringList cells = line.split(QLatin1Char('\t'));
      // Kind, field number, caption, aliases and help. split() keeps empty cells, so a field
      // without help still needs its last tab.
      if (cells.size() != 5) {
        qFatal("import field table: bad line %s", qPrintable(line));
      }
      QList<Row> &kind = byKind[cells[0].toInt()];
      // A field's number is its place in the list plus 1, so the rows of a kind must run 1, 2, 3
      // without a gap: after two rows, the next has to carry 3.
      if (cells[1].toInt() != kind.size() + 1) {
        qFatal("import field table: field out of order: %s", qPrintable(line));
      }
      kind.append({cells[2], cells[3], cells[4]});
    }
    return byKind;
  }();
  return rows;
}

// What the computed pieces of one load are.
struct Pieces {
  QString decimalFormat;
  // Empty for kinds other than 0 and 1; otherwise it begins with ", ", which piece() relies on.
  QString statuses;
  QString laborWord;
};

// The decimal-places format: "####0.00;-####0.00;;0.00" for two places.
QString decimalFormat() {
  const rt::Variant stored =
      mod35Security::GetGlobalSetting(QStringLiteral("DecimalPlaces"), rt::Variant(2), false);
  // Halves go to the even neighbour, so a stored 2.5 gives 2 places.
  const double places = rt::BankersRound(gMath().ToNumber(stored));
  if (places < 0) {
    rt::raise(rt::ErrInvalidProcedureCall);
  }
  // More places than a number format can show cannot be built.
  if (places > std::numeric_limits<qint32>::max() || places > 255) {
    rt::raise(rt::ErrOverflow);
  }
  const int n = int(places);
  if (n == 0) {
    return QStringLiteral("####0;-####0;;0");
  }
  const QString zeros(n, QLatin1Char('0'));
  return QStringLiteral("####0.") + zeros + QStringLiteral(";-####0.") + zeros +
         QStringLiteral(";;0.") + zeros;
}

// ", 'A' for Received, 'B' for Ready": the enabled statuses a status field
// of the kind takes (a new repair order none of the invoice statuses).
QString statusesList(int importType) {
  const QString condition =
      importType == 0
          ? QStringLiteral("WHERE (StaEquivalent<18) AND (StaEnabled=") + mod35General::SQLTrue() +
                QStringLiteral(")")
          : QStringLiteral("WHERE (StaEnabled=") + mod35General::SQLTrue() + QStringLiteral(")");
  gImportLastSQL = QStringLiteral("SELECT StaLetter,StaCustomCaption FROM Statuses ") +
                   gNoLockHint + condition + QStringLiteral(" ORDER BY StaOrder,StaNumber");
  // Errors are not caught here: they leave LoadImportFields before it replaces the catalogue, with
  // the statement already in gImportLastSQL.
  ado::Recordset rs = gShopReadConnection.OpenReadOnly(gImportLastSQL);
  QString list;
  for (; !rs.Eof(); rs.MoveNext()) {
    // The separator goes before each entry, the first included, which saves a special case in the
    // loop.
    list += QStringLiteral(", '") + rt::TextOf(rs.value(0)) + QStringLiteral("' for ") +
            rt::TextOf(rs.value(1));
    processHost().processEvents();
  }
  return list;
}

QString moduleCaption(const QString &module) {
  using namespace mod35CustomCaptions;
  // Holds functions and not their results, so a caption changed in the shop is picked up by the
  // next load.
  static const QHash<QString, QString (*)(const QString &)> captions = {
      {QStringLiteral("Customers"), &GetModuleCaptionCustomers},
      {QStringLiteral("Service Codes"), &GetModuleCaptionServiceCodes},
      {QStringLiteral("Package Codes"), &GetModuleCaptionPackageCodes},
      {QStringLiteral("Makes and Models"), &GetModuleCaptionMakesAndModels},
      {QStringLiteral("Serial Number Notices"), &GetModuleCaptionSerialNumberNotices},
      {QStringLiteral("Repair Orders"), &GetModuleCaptionRepairOrders},
      {QStringLiteral("Sales Invoices"), &GetModuleCaptionSalesInvoices},
      {QStringLiteral("Vendors"), &GetModuleCaptionVendors},
      {QStringLiteral("Warranty Cards"), &GetModuleCaptionWarrantyCards},
  };
  const auto it = captions.constFind(module);
  if (it == captions.constEnd()) {
    qFatal("import field table: unknown module %s", qPrintable(module));
  }
  return (*it)(QString());
}

QString piece(const QString &key, const Pieces &p) {
  if (key == QLatin1String("LaborWord")) {
    return p.laborWord;
  }
  if (key == QLatin1String("ChequeWord")) {
    return gIsUSALocation ? QStringLiteral("Check") : QStringLiteral("Cheque");
  }
  if (key == QLatin1String("OtherPaymentMethod")) {
    return mod35CustomCaptions::GetCaptionOtherPaymentMethod();
  }
  if (key == QLatin1String("MoneyMin")) {
    return rt::Format(rt::Variant(-gMaximumAmount), gAmountDecimalFormat);
  }
  if (key == QLatin1String("MoneyMax")) {
    return rt::Format(rt::Variant(gMaximumAmount), gAmountDecimalFormat);
  }
  if (key == QLatin1String("MoneyPlain")) {
    return rt::CStr(rt::Variant(gMaximumAmount));
  }
  if (key == QLatin1String("Statuses")) {
    // Drops the leading comma but keeps the blank after it: ", 'A' for Received" becomes " 'A' for
    // Received". An empty list stays empty.
    return p.statuses.mid(1);
  }
  if (key.startsWith(QLatin1String("Number:"))) {
    // Both prefixes, "Number:" and "Module:", are 7 characters long. With two decimal places
    // "Number:5" gives "5.00"; toInt reads whole numbers only, so "Number:1.5" would come out as
    // zero.
    return rt::Format(rt::Variant(double(key.mid(7).toInt())), p.decimalFormat);
  }
  if (key.startsWith(QLatin1String("Module:"))) {
    return moduleCaption(key.mid(7));
  }
  qFatal("import field table: unknown piece %s", qPrintable(key));
}

// Replaces each {key} by its piece in one pass from left to right. For "{LaborWord} Rate" the key
// lies between positions 0 and 10, its word is appended, and the search goes on at 11. Inserted
// text is not searched again, so a brace in a shop's caption stays. In the table, each "{" needs
// its "}" and a known key, as piece() ends the program on any other.
QString expand(const QString &text, const Pieces &p) {
  QString out;
  qsizetype at = 0;
  for (;;) {
    const qsizetype open = text.indexOf(QLatin1Char('{'), at);
    if (open < 0) {
      return out + text.mid(at);
    }
    const qsizetype close = text.indexOf(QLatin1Char('}'), open);
    out += text.mid(at, open - at) + piece(text.mid(open + 1, close - open - 1), p);
    at = close + 1;
  }
}

} // namespace

void LoadImportFields(int importType) {
  Pieces p;
  // Comes before the kind is looked up, so an unusable "DecimalPlaces" raises even for a kind the
  // table does not hold.
  p.decimalFormat = decimalFormat();
  const auto rows = rowsByKind().constFind(importType);
  if (rows == rowsByKind().constEnd()) {
    return;
  }
  if (importType == 0 || importType == 1) {
    p.statuses = statusesList(importType);
  }
  gImportRemoveTrailingCarriageReturn = gMath().ToBoolean(mod35Security::GetGlobalSetting(
      QStringLiteral("ImportRemoveTrailingCarriageReturn"), rt::Variant(false), false));
  p.laborWord = gLabourWord;
  // Built aside and put in place by the last statement, so an error on the way leaves the old
  // catalogue whole. The four lists run in parallel: element i of each belongs to field i+1.
  ImportFieldCatalogue c;
  for (const Row &r : *rows) {
    c.captions << expand(r.caption, p);
  }
  for (const Row &r : *rows) {
    c.aliases << r.aliases;
  }
  for (const Row &r : *rows) {
    c.helpTexts << expand(r.help, p);
  }
  // The importers' names of the fields carry the built-in word.
  Pieces builtIn = p;
  // With the shop's word "Labor", a caption "Labor Rate" gets the name "Labour Rate". Importers
  // can then look fields up by a fixed word, whatever the shop calls it; the "*" is removed
  // because their names never carry it.
  builtIn.laborWord = QStringLiteral("Labour");
  for (const Row &r : *rows) {
    c.names << expand(r.caption, builtIn).remove(QLatin1Char('*'));
  }
  SetImportFields(c);
}

} // namespace mod35Import
