#include "mdrinet/modMDRStartVavarazoRozezuv.h"

#include "core/Variant.h"
#include "database/ShopGlobals.h"
#include "environment/clsMDRRegistrySettings.h"

QString gCurrencySymbol;
int gCurrencyDecimals = 2;
QString gAmountDecimalFormat = QStringLiteral("0.00");
double gMaximumAmount = 9999999.99;
QString gNegativeCurrencyFormat;
QString gLocalDataFolder;

namespace modMDRStartVavarazoRozezuv {

void InitializeNumberFormats() {
  const QString zero = rt::Format(rt::Variant(0), QStringLiteral("Currency"));
  const int first = zero.indexOf(QLatin1Char('0'));
  QString symbol;
  bool decimals = false;
  if (first == 0) {
    // The symbol follows the amount.
    const int last = zero.lastIndexOf(QLatin1Char('0'));
    symbol = zero.mid(last + 1).trimmed();
    decimals = last != 0;
  } else if (first > 0) {
    symbol = zero.left(first).trimmed();
    decimals = zero.size() > first + 1;
  } else {
    symbol = zero.trimmed();
  }
  // A "." in the symbol would act as the decimal point inside a number format.
  symbol.replace(QLatin1Char('.'), QLatin1Char(' '));
  gCurrencySymbol = symbol;
  gCurrencyDecimals = decimals ? 2 : 0;
  gAmountDecimalFormat = decimals ? QStringLiteral("0.00") : QStringLiteral("0");
  gMaximumAmount = decimals ? 9999999.99 : 999999999.0;
  const QString quoted = QLatin1Char('"') + symbol + QLatin1Char('"');
  gNegativeCurrencyFormat = decimals ? quoted + QStringLiteral("#,##0.00;(") + quoted + QStringLiteral("#,##0.00)")
                                     : quoted + QStringLiteral("#,##0;(") + quoted + QStringLiteral("#,##0)");
}

void InitializeLanguage() { gLanguageCode = gMDRRegistrySettings().Language(); }

} // namespace modMDRStartVavarazoRozezuv
