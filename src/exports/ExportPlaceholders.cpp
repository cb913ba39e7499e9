// The custom-option placeholders of an export's SQL texts: each becomes an
// SQL literal or fragment of the open database's dialect, built from the
// value stored on the export's custom-options panel.
#include "app/mod35Scheduler.h"
#include "core/clsMath.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "database/mod35General.h"
#include "exports/ExportWriterFrame.h"
#include "exports/mod35ScheduledExports.h"

#include <cmath>

namespace mod35ScheduledExports {

namespace {

rt::Variant option(int key, const QString &kind, QChar digit, const rt::Variant &def) {
  return mod35Scheduler::GetExportOption(key, QStringLiteral("CustomOption") + kind + digit, def);
}

double numberOption(int key, const QString &kind, QChar digit) {
  return gMath().ToNumber(option(key, kind, digit, rt::Variant(0)));
}

// A value that must fit a 32-bit whole number, as the options panel allows.
void checkRange(double value) {
  if (!(std::fabs(value) <= 2147483647.0)) {
    throw rt::RuntimeError(6, QStringLiteral("Overflow"));
  }
}

QString quoted(const QString &text) {
  return QLatin1Char('\'') + mod35General::QuoteSQLText(text) + QLatin1Char('\'');
}

QString locationGroups(const QString &group) {
  ado::Recordset rs = gShopReadConnection.OpenReadOnly(
      QStringLiteral("SELECT RngGroup FROM Company") + gNoLockHint +
      QStringLiteral(",NumberRanges ") + gNoLockHint + QStringLiteral("WHERE (CoID='") +
      mod35General::QuoteSQLText(group.toUpper()) +
      QStringLiteral("') AND (CoKey<>0) AND (CoKey=RngCoKey) ORDER BY RngGroup"));
  QString list = QStringLiteral("-1");
  for (; !rs.Eof(); rs.MoveNext()) {
    list += QLatin1Char(',') + rt::TextOf(rs.value(0));
  }
  return list;
}

// The replacement of one placeholder (its name in upper case without the
// braces); false when the name is none.
bool replacement(int key, const QString &name, QString *out) {
  if (name == QLatin1String("CHEQUE")) {
    *out = gIsUSALocation ? QStringLiteral("Check") : QStringLiteral("Cheque");
    return true;
  }
  if (name == QLatin1String("POSTALCODE")) {
    *out = gIsUSALocation ? QStringLiteral("ZipCode") : QStringLiteral("PostalCode");
    return true;
  }
  if (name == QLatin1String("PROVINCE")) {
    *out = gIsUSALocation ? QStringLiteral("State") : QStringLiteral("Province");
    return true;
  }
  if (name == QLatin1String("SHAREDINVENTORY")) {
    *out = QStringLiteral("'Shared'");
    return true;
  }
  const QChar digit = name.isEmpty() ? QChar() : name.back();
  if (digit < QLatin1Char('1') || digit > QLatin1Char('9')) {
    return false;
  }
  const QString kind = name.chopped(1);
  if (kind == QLatin1String("ACCOUNT")) {
    *out = rt::TextOf(rt::Variant(numberOption(key, QStringLiteral("Account"), digit)));
  } else if (kind == QLatin1String("CURRENCY")) {
    // Cents are kept: 12.5 is 12.50, not 12.
    const double value = numberOption(key, QStringLiteral("Currency"), digit);
    checkRange(value);
    *out = mod35General::SQLDecimal(value, 2);
  } else if (kind == QLatin1String("DATE")) {
    const rt::Variant v = option(key, QStringLiteral("Date"), digit, rt::Variant::fromDate(0));
    const double day = rt::IsDate(v) ? rt::CDate(v) : 0;
    const QDate fallback = digit == QLatin1Char('1') ? QDate(1900, 1, 1) : QDate(2100, 1, 1);
    *out = day == 0 ? mod35General::SQLDate(fallback)
                    : mod35General::SQLDate(rt::Variant::fromDate(day));
  } else if (kind == QLatin1String("DBGROUP")) {
    *out = quoted(
        rt::TextOf(option(key, QStringLiteral("DBGroup"), digit, rt::Variant(""))).toUpper());
  } else if (kind == QLatin1String("DBLOCATIONS")) {
    *out =
        locationGroups(rt::TextOf(option(key, QStringLiteral("DBGroup"), digit, rt::Variant(""))));
  } else if (kind == QLatin1String("GROUP") || kind == QLatin1String("NUMBER")) {
    const double value = numberOption(
        key, kind == QLatin1String("GROUP") ? QStringLiteral("Group") : QStringLiteral("Number"),
        digit);
    checkRange(value);
    *out = QString::number(rt::CLng(rt::Variant(value)));
  } else if (kind == QLatin1String("MEMO")) {
    *out = quoted(mod35Scheduler::GetExportMemo(key, QStringLiteral("CustomOptionMemo") + digit,
                                                rt::Variant("")));
  } else if (kind == QLatin1String("TEXT")) {
    *out = quoted(mod35General::SQLWildcards(
        rt::TextOf(option(key, QStringLiteral("Text"), digit, rt::Variant("")))));
  } else {
    return false;
  }
  return true;
}

} // namespace

// One pass over the text: a placeholder's value goes in as it is and is never
// searched again, so a value holding a placeholder (its own or another's)
// neither loops nor breaks the quoting of the literal it sits in.
QString ExpandExportPlaceholders(int expKey, const QString &text) {
  QString out;
  qsizetype at = 0;
  while (true) {
    const qsizetype open = text.indexOf(QLatin1Char('{'), at);
    if (open < 0) {
      break;
    }
    const qsizetype close = text.indexOf(QLatin1Char('}'), open + 1);
    if (close < 0) {
      break;
    }
    const QString name = text.mid(open + 1, close - open - 1).toUpper();
    QString value;
    if (name.size() <= 16 && replacement(expKey, name, &value)) {
      out += QStringView(text).mid(at, open - at);
      out += value;
      at = close + 1;
      writerframe::Yield();
    } else {
      out += QStringView(text).mid(at, open + 1 - at);
      at = open + 1;
    }
  }
  out += QStringView(text).mid(at);
  return out;
}

} // namespace mod35ScheduledExports
