/*
 * Reads the user's currency settings and composes the display mask for amounts from them. The
 * getters go through gLocale and keep the converted item in a slot, so later calls don't ask the
 * provider again. CurrencyDisplayFormatMask builds on these getters and caches one finished mask
 * per number of decimal places. Conversion errors from unreadable items reach the caller.
 */
#include "core/clsRegionalCurrencies.h"

#include <algorithm>

using namespace rt::LocaleItem;

bool clsRegionalCurrencies::AreDigitsGroupedBy3() {
  // Exactly "0;0" means no grouping; other texts, an empty one included, count as grouped.
  return grouped_.get([] { return gLocale().GetSetting(SMONGROUPING) != QLatin1String("0;0"); });
}
QString clsRegionalCurrencies::CurrencyCode() {
  return code_.get([] { return gLocale().GetSetting(SINTLSYMBOL); });
}

// A symbol holding characters of the mask language ("kr." or "Fr.") would be
// read as digit places and separators by the formatter; such a symbol goes
// into the mask quoted, so that it shows as it stands.
static QString maskSymbol(const QString &symbol) {
  static const QString special = QStringLiteral("0123456789#.,%;\"\\@&<>!");
  bool needsQuotes = symbol.contains(QLatin1String("E+"), Qt::CaseInsensitive) ||
                     symbol.contains(QLatin1String("E-"), Qt::CaseInsensitive);
  for (const QChar c : symbol) {
    if (special.contains(c)) {
      needsQuotes = true;
    }
  }
  if (!needsQuotes) {
    return symbol;
  }
  QString s = symbol;
  // A quote inside the symbol would end the quoted part early, so quotes are dropped before the
  // outer pair is added: kr. becomes "kr." with its quotes.
  s.remove(QLatin1Char('"'));
  return QLatin1Char('"') + s + QLatin1Char('"');
}

// Builds four sections: positive, negative, and the zero form twice. With symbol $, grouping, 2
// places and both formats 0, the result is $#,##0.00;($#,##0.00);$0.00;$0.00.
QString clsRegionalCurrencies::CurrencyDisplayFormatMask(std::int32_t places) {
  // Resolves -1 before the clamp, so it shares a slot with the same number passed explicitly. The
  // clamp also keeps p inside the five elements of masks_.
  const int p = std::clamp<std::int32_t>(places == -1 ? DecimalPlaces() : places, 0, 4);
  return masks_[p].get([&] {
    const QString sym = maskSymbol(CurrencySymbol());
    // Comma and point are written here as mask characters; the user's own DecimalSymbol and
    // DigitGroupingSymbol are not consulted.
    QString number = AreDigitsGroupedBy3() ? QStringLiteral("#,##0") : QStringLiteral("0");
    QString zeroNumber = QStringLiteral("0");
    if (p > 0) {
      number += QLatin1Char('.') + QString(p, QLatin1Char('0'));
      zeroNumber += QLatin1Char('.') + QString(p, QLatin1Char('0'));
    }
    // Positive and zero amounts share this placement, so the symbol sits on the same side in both.
    // Formats outside 0 to 3 give empty sections.
    auto place = [&](const QString &num) {
      switch (PositiveFormat()) {
      case 0:
        return sym + num;
      case 1:
        return num + sym;
      case 2:
        return sym + QLatin1Char(' ') + num;
      case 3:
        return num + QLatin1Char(' ') + sym;
      default:
        return QString();
      }
    };
    QString negative;
    switch (NegativeFormat()) {
    case 0:
      negative = QLatin1Char('(') + sym + number + QLatin1Char(')');
      break;
    case 1:
      negative = QLatin1Char('-') + sym + number;
      break;
    default:
      break; // empty: negative amounts take the positive form
    }
    const QString zero = place(zeroNumber);
    return place(number) + QLatin1Char(';') + negative + QLatin1Char(';') + zero +
           QLatin1Char(';') + zero;
  });
}

QString clsRegionalCurrencies::CurrencySymbol() {
  return symbol_.get([] { return gLocale().GetSetting(SCURRENCY); });
}
// Returned as the setting has it; the limit of 4 applies in the mask alone.
std::int32_t clsRegionalCurrencies::DecimalPlaces() {
  return decimalPlaces_.get([] { return gLocale().GetWhole(ICURRDIGITS); });
}
QString clsRegionalCurrencies::DecimalSymbol() {
  return decimalSymbol_.get([] { return gLocale().GetSetting(SMONDECIMALSEP); });
}
QString clsRegionalCurrencies::DigitGroupingSymbol() {
  return groupingSymbol_.get([] { return gLocale().GetSetting(SMONTHOUSANDSEP); });
}
bool clsRegionalCurrencies::IsNegativeSpaceSeparator() {
  return negativeSpace_.get([] { return gLocale().GetFlag(INEGSEPBYSPACE); });
}
bool clsRegionalCurrencies::IsPositiveSpaceSeparator() {
  return positiveSpace_.get([] { return gLocale().GetFlag(IPOSSEPBYSPACE); });
}
std::int32_t clsRegionalCurrencies::NegativeCurrencySymbolPosition() {
  return negativeSymbolPosition_.get([] { return gLocale().GetWhole(INEGSYMPRECEDES); });
}
std::int32_t clsRegionalCurrencies::NegativeFormat() {
  return negativeFormat_.get([] { return gLocale().GetWhole(INEGCURR); });
}
std::int32_t clsRegionalCurrencies::NegativeSignFormat() {
  return negativeSignFormat_.get([] { return gLocale().GetWhole(INEGNUMBER); });
}
std::int32_t clsRegionalCurrencies::NegativeSignPosition() {
  return negativeSignPosition_.get([] { return gLocale().GetWhole(INEGSIGNPOSN); });
}
QString clsRegionalCurrencies::NegativeSignSymbol() {
  return negativeSign_.get([] { return gLocale().GetSetting(SNEGATIVESIGN); });
}
std::int32_t clsRegionalCurrencies::PositiveCurrencySymbolPosition() {
  return positiveSymbolPosition_.get([] { return gLocale().GetWhole(IPOSSYMPRECEDES); });
}
std::int32_t clsRegionalCurrencies::PositiveFormat() {
  return positiveFormat_.get([] { return gLocale().GetWhole(ICURRENCY); });
}
std::int32_t clsRegionalCurrencies::PositiveSignPosition() {
  return positiveSignPosition_.get([] { return gLocale().GetWhole(IPOSSIGNPOSN); });
}
QString clsRegionalCurrencies::PositiveSignSymbol() {
  return positiveSign_.get([] { return gLocale().GetSetting(SPOSITIVESIGN); });
}

// Replacing the regional provider resets the slots, masks included, at the next call.
clsRegionalCurrencies &gRegionalCurrencies() {
  return regional_detail::shared<clsRegionalCurrencies>();
}
