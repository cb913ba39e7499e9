// Import type 19: the shop's technicians and how each is paid.
#include "referenceimports/ReferenceImportFrame.h"
#include "referenceimports/ReferenceImporters.h"

#include "core/clsStrings.h"
#include "database/Ado.h"
#include "database/mod35General.h"
#include "imports/mod35Import.h"

#include <QStringList>
#include <optional>

namespace mod35Import {

namespace {

using referenceimports::missingValue;
using referenceimports::Outcome;
using referenceimports::ReferenceImportFrame;
using referenceimports::RowWriter;

// Joins the stored pay method code with the columns to be set to 0 once that method is chosen.
struct PayMethod {
  int code;
  // The amounts that do not apply to the method, cleared.
  QStringList cleared;
};

// The method a word names (spaces removed, upper case); none for a word
// the list does not have.
std::optional<PayMethod> payMethod(const QString &word) {
  // Each method lists the amounts it does not use: percentage pay drops both rates, flat and
  // hourly pay drop the commissions and the other rate, and ALL drops nothing. An empty word means
  // percentage, so a field 4 that is supplied but blank selects code 0.
  const QString flat = QStringLiteral("TechFlatRate");
  const QString hourly = QStringLiteral("TechHourlyRate");
  const QString parts = QStringLiteral("TechCommParts");
  const QString labour = QStringLiteral("TechCommLabor");
  if (word.isEmpty() || word == QLatin1String("P") || word == QLatin1String("PERCENT")) {
    return PayMethod{0, {flat, hourly}};
  }
  if (word == QLatin1String("F") || word == QLatin1String("FLAT")) {
    return PayMethod{1, {parts, labour, hourly}};
  }
  if (word == QLatin1String("H") || word == QLatin1String("HOURLY")) {
    return PayMethod{2, {parts, labour, flat}};
  }
  if (word == QLatin1String("A") || word == QLatin1String("ALL")) {
    return PayMethod{3, {}};
  }
  return std::nullopt;
}

} // namespace

// Technicians are matched by their initials without apostrophes, and initials left empty by that
// refuse the record. The pay method is handled last because it can override amounts from the same
// record.
void ImportTechnicians(const ImportCall &call) {
  ReferenceImportFrame frame(QStringLiteral("Technicians"), call);
  frame.begin();
  frame.run([&] {
    const QString initials = gStrings().StripApostrophes(ReadImportText(1, 15, QString()));
    if (initials.isEmpty()) {
      return missingValue(1);
    }
    return frame.writeRow(
        QStringLiteral("SELECT TechInitials,TechName,TechEmail,TechPayMethod,TechCommParts,"
                       "TechCommLabor,TechFlatRate,TechHourlyRate FROM Technicians WHERE "
                       "TechInitials='") +
            mod35General::QuoteSQLText(initials) + QLatin1Char('\''),
        [&](ado::Recordset &rs, Outcome) {
          rs.setValue(QStringLiteral("TechInitials"), rt::Variant(initials));
          RowWriter row(rs);
          row.text(2, QStringLiteral("TechName"), 30);
          row.text(3, QStringLiteral("TechEmail"), 200);
          // The commissions are limited to 0 through 100, while the two rates are written as
          // money.
          row.number(5, QStringLiteral("TechCommParts"), 0, 100, 3);
          row.number(6, QStringLiteral("TechCommLabor"), 0, 100, 3);
          row.money(7, QStringLiteral("TechFlatRate"));
          row.money(8, QStringLiteral("TechHourlyRate"));
          // Without field 4 neither the method nor the amounts it rules out are changed, so the
          // amounts written above stand.
          if (!ImportFieldSupplied(4)) {
            return;
          }
          // A word the list does not know leaves the method as stored.
          const auto method =
              payMethod(gStrings().StripSpaces(ReadImportText(4, 100, QString())).toUpper());
          // Returning here also skips the clearing, so the record's other fields are still
          // imported.
          if (!method) {
            return;
          }
          rs.setValue(QStringLiteral("TechPayMethod"), rt::Variant(method->code));
          // Must follow the writing of the amounts, or the file would fill them again. For HOURLY
          // with 10 in field 5, 25 in field 7 and 40 in field 8, the method becomes 2, the
          // commissions and the flat rate end at 0, and the hourly rate stays 40.
          for (const QString &column : method->cleared) {
            rs.setValue(column, rt::Variant(0));
          }
        });
  });
  frame.finish();
}

} // namespace mod35Import
