// Import type 13: package codes, one package header per code and one
// package line per record. The first written record of an existing package
// in a run clears its old lines (unless it says not to), so a file gives a
// package its lines whole.
#include "referenceimports/InventoryRules.h"
#include "referenceimports/ReferenceImportFrame.h"
#include "referenceimports/ReferenceImporters.h"

#include "app/AppGlobals.h"
#include "core/clsMath.h"
#include "core/clsStrings.h"
#include "database/ShopGlobals.h"
#include "database/mod35General.h"
#include "imports/mod35Import.h"
#include "shopenv/ShopConnections.h"
#include "shopenv/mod35Security.h"

#include <QSet>
#include <algorithm>
#include <cmath>

namespace mod35Import {

namespace {

using referenceimports::Outcome;
using referenceimports::ReferenceImportFrame;

QString lastSql(const QString &sql) {
  gImportLastSQL = sql;
  return sql;
}

// The line type of a type word; an empty word is a Note line, and so is a
// word the table does not know.
int packageLineType(const QString &word, bool *known) {
  const int type = referenceimports::DetailLineTypeOfWord(word);
  *known = type >= 0 || word.isEmpty();
  return std::max(type, 0);
}

} // namespace

void ImportPackageCodes(const ImportCall &call) {
  ReferenceImportFrame frame(QStringLiteral("Package Codes"), call);
  frame.begin();
  const qint32 quantityDecimals = qint32(std::lround(gMath().ToNumber(
      mod35Security::GetGlobalSetting(QStringLiteral("DecimalPlaces"), rt::Variant(2)))));
  QString lastResetCode;
  // Packages this run added: their later records add lines in every mode
  // that adds, so a new package arrives with all its lines.
  QSet<QString> addedCodes;
  frame.run([&] {
    const QString code = referenceimports::withoutLeadingMarks(
        gStrings().StripSpaces(ReadImportText(1, 10, QString())));
    const QString description = ReadImportText(2, 40, QString());
    if (code.isEmpty() || description.isEmpty()) {
      ImportDataError(QStringLiteral(": Field ") + ImportFieldName(code.isEmpty() ? 1 : 2) +
                      QStringLiteral(": No value"));
      return Outcome::Skipped;
    }
    const QString upperCode = code.toUpper();
    ado::Recordset package = gShopConnection.OpenKeyset(lastSql(
        QStringLiteral("SELECT PackDateRecordAdded,PackKey,PackCode,PackDesc,PackNotes,PackMake,"
                       "PackModels FROM Packages WHERE PackCode='") +
        mod35General::QuoteSQLText(code) + QLatin1Char('\'')));
    const bool newPackage = package.Eof();
    if (newPackage ? !frame.mode().mayAdd
                   : !frame.mode().mayUpdate && !addedCodes.contains(upperCode)) {
      return Outcome::Skipped;
    }
    if (newPackage) {
      package.AddNew();
      package.setValue(QStringLiteral("PackDateRecordAdded"),
                       rt::Variant::fromDate(mod35General::GetServerNow()));
    }
    auto text = [&](int field, const char *column, int length) {
      const QString c = QString::fromLatin1(column);
      package.setValue(c, rt::Variant(ReadImportText(field, length, rt::TextOf(package.value(c)))));
    };
    package.setValue(QStringLiteral("PackCode"), rt::Variant(code));
    package.setValue(QStringLiteral("PackDesc"), rt::Variant(description));
    text(3, "PackNotes", 0);
    text(4, "PackMake", 30);
    if (ImportFieldSupplied(5)) {
      package.setValue(QStringLiteral("PackModels"),
                       rt::Variant(referenceimports::MergeModelsList(
                           ReadImportText(5, 0, QString()),
                           rt::TextOf(package.value(QStringLiteral("PackModels"))), 200)));
    }
    const qint32 storedKey = newPackage ? 0 : rt::CLng(package.value(QStringLiteral("PackKey")));
    package.Update();

    qint32 packageKey = storedKey;
    if (newPackage) {
      packageKey = rt::CLng(mod35General::GetNewIdentity(gShopConnection));
      lastResetCode = upperCode;
      addedCodes.insert(upperCode);
    } else if (ReadImportBoolean(6, true) && upperCode != lastResetCode) {
      lastResetCode = upperCode;
      gShopConnection.Execute(lastSql(QStringLiteral("DELETE FROM PackDetails WHERE PackKey=") +
                                      QString::number(packageKey)));
    }

    // The line's PackSort is numbered by the database in the order of
    // adding, so the package keeps the file's order; SessionID 0 makes it a
    // saved line that documents can take.
    ado::Recordset line = gShopConnection.OpenKeyset(
        lastSql(QStringLiteral("SELECT PackKey,PackPartNo,PackLineType,PackItemDesc,PackQuantity,"
                               "PackSellPrice,SessionID FROM PackDetails WHERE PackKey=0")));
    line.AddNew();
    line.setValue(QStringLiteral("PackKey"), rt::Variant(packageKey));
    line.setValue(QStringLiteral("SessionID"), rt::Variant(0));
    line.setValue(QStringLiteral("PackPartNo"), rt::Variant(ReadImportText(7, 30, QString())));
    line.setValue(
        QStringLiteral("PackSellPrice"),
        rt::Variant(ReadImportNumber(11, -gMaximumAmount, gMaximumAmount, gCurrencyDecimals, 0)));
    if (ImportFieldSupplied(8)) {
      bool known = true;
      const int type = packageLineType(
          rt::UCase(gStrings().StripSpaces(ReadImportText(8, 100, QString()))), &known);
      line.setValue(QStringLiteral("PackLineType"), rt::Variant(type));
      if (type == 0) {
        line.setValue(QStringLiteral("PackSellPrice"), rt::Variant(0.0));
      }
      if (!known) {
        ImportWarning(8, QStringLiteral(": Invalid data (Defaulted to Note line type)"));
      }
    }
    line.setValue(QStringLiteral("PackQuantity"),
                  rt::Variant(ReadImportNumber(10, -99999, 99999, quantityDecimals, 0)));
    line.setValue(QStringLiteral("PackItemDesc"), rt::Variant(ReadImportText(9, 120, QString())));
    line.Update();
    line.Close();
    return newPackage ? Outcome::Added : Outcome::Updated;
  });
  frame.finish();
}

} // namespace mod35Import
