#include "referenceimports/mod35Modules2.h"

#include "app/AppGlobals.h"
#include "core/clsMath.h"
#include "core/clsStrings.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "database/mod35General.h"
#include "shopenv/mod35Security.h"

namespace mod35Modules2 {

namespace {

double amountOf(rt::Currency c) {
  return double(c.scaled) / 10000.0;
}

} // namespace

QString RepairPartPriceCall(const QString &reference, qint32 customerNumber,
                            const QString &partNumber, rt::Currency price) {
  // The apostrophes go as the procedure has always been given its texts;
  // the rest is quoted for the dialect all the same, so that a backslash
  // cannot end the text on MySQL. The price is written with "." whatever
  // the region (a decimal comma would split it into two arguments) and as a
  // plain literal, since a procedure's arguments may not be expressions.
  const QString arguments =
      QLatin1Char('\'') + mod35General::QuoteSQLText(gStrings().StripApostrophes(reference)) +
      QStringLiteral("', ") + QString::number(customerNumber % 1000000) + QStringLiteral(", '") +
      mod35General::QuoteSQLText(gStrings().StripApostrophes(partNumber)) + QStringLiteral("', ") +
      QString::number(amountOf(price), 'f', gCurrencyDecimals);
  const QString name = QStringLiteral("Custom_RetrievePellworthRepairPartPrice");
  if (gDatabaseFormat == dfMySQL) {
    return QStringLiteral("CALL ") + name + QLatin1Char('(') + arguments + QLatin1Char(')');
  }
  return name + QLatin1Char(' ') + arguments;
}

rt::Currency RetrievePellworthRepairPartPrice(const QString &PartNumber, rt::Currency DefaultPrice,
                                              qint32 CustomerNumber) {
  try {
    if (!rt::CBool(mod35Security::GetGlobalSetting(QStringLiteral("UseCustomRepairPartPrice"),
                                                   rt::Variant(false)))) {
      return DefaultPrice;
    }
    ado::Recordset customer = gShopReadConnection.OpenReadOnly(
        QStringLiteral("SELECT CustReference2 FROM Customers ") + gNoLockHint +
        QStringLiteral("WHERE CustNo=") + QString::number(CustomerNumber));
    if (customer.Eof()) {
      return DefaultPrice;
    }
    const QString reference = rt::Left(rt::TextOf(customer.value(0)), 3);
    customer.Close();
    ado::Recordset price = gShopReadConnection.OpenReadOnly(
        RepairPartPriceCall(reference, CustomerNumber, PartNumber, DefaultPrice));
    if (price.FieldCount() == 0 || price.Eof()) {
      return DefaultPrice;
    }
    const double value = gMath().Round(gMath().ToNumber(price.value(0)), gCurrencyDecimals);
    return rt::CCur(rt::Variant(value));
  } catch (const std::exception &) {
    return DefaultPrice;
  }
}

} // namespace mod35Modules2
