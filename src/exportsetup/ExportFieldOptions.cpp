/*
 * Turns the columns of a data export query into rows of field options and moves those rows to and
 * from stored keys. DiscoverColumns runs the query as ProbeQuery rewrites it, and RowFor picks
 * inputs, limits and defaults from a column's ADO type and, for some numbers, its name.
 * ApplyFileType words the padding list for the file type; it belongs before LoadFieldRows, which
 * matches stored texts against the list items. FieldWrites builds the keys in the form
 * LoadFieldRows reads, with widths as whole tenths.
 */
#include "exportsetup/ExportFieldOptions.h"

#include "core/Variant.h"
#include "core/clsMath.h"
#include "database/Ado.h"
#include "database/ShopGlobals.h"
#include "exports/mod35ScheduledExports.h"
#include "exportsetup/ExportFileOptions.h"
#include "shopenv/mod35Security.h"

#include <QDate>
#include <QSet>
#include <cmath>
#include <exception>

namespace exportsetup {

namespace {

// The texts themselves are stored and compared, so after rewording an entry a stored choice of it
// falls back to the default. RowFor's Y/N has to stay in the list.
const QStringList kYesNo = {QStringLiteral("T/F"),    QStringLiteral("Y/N"),
                            QStringLiteral("0/1"),    QStringLiteral("TRUE/FALSE"),
                            QStringLiteral("YES/NO"), QStringLiteral("ON/OFF")};
const QStringList kDates = {QString(),
                            QStringLiteral("DDMMYY"),
                            QStringLiteral("DD/MM/YY"),
                            QStringLiteral("DD.MM.YY"),
                            QStringLiteral("DD-MM-YY"),
                            QStringLiteral("MMDDYY"),
                            QStringLiteral("MM/DD/YY"),
                            QStringLiteral("MM.DD.YY"),
                            QStringLiteral("MM-DD-YY"),
                            QStringLiteral("YYMMDD"),
                            QStringLiteral("YY/MM/DD"),
                            QStringLiteral("YY.MM.DD"),
                            QStringLiteral("YY-MM-DD"),
                            QStringLiteral("DDMMYYYY"),
                            QStringLiteral("DD/MM/YYYY"),
                            QStringLiteral("DD.MM.YYYY"),
                            QStringLiteral("DD-MM-YYYY"),
                            QStringLiteral("MMDDYYYY"),
                            QStringLiteral("MM/DD/YYYY"),
                            QStringLiteral("MM.DD.YYYY"),
                            QStringLiteral("MM-DD-YYYY"),
                            QStringLiteral("YYYYMMDD"),
                            QStringLiteral("YYYY/MM/DD"),
                            QStringLiteral("YYYY-MM-DD")};

// Builds 33 entries: a blank one, 16 layouts, and the same 16 with "[ ]" in front. The 16 are HHMM
// and HHMMSS with four separators each, then those eight again with AM/PM.
QStringList timeLayouts() {
  QStringList base;
  for (const char *sep : {"", ":", ".", "-"}) {
    base << QStringLiteral("HH%1MM").arg(QLatin1String(sep));
  }
  for (const char *sep : {"", ":", ".", "-"}) {
    base << QStringLiteral("HH%1MM%1SS").arg(QLatin1String(sep));
  }
  QStringList withAmPm;
  for (const QString &b : base) {
    withAmPm << b + QStringLiteral(" AM/PM");
  }
  const QStringList sixteen = base + withAmPm;
  QStringList all = {QString()};
  all += sixteen;
  for (const QString &t : sixteen) {
    all << QStringLiteral("[ ]") + t;
  }
  return all;
}

// Compared with the whole column name in upper case, so entries must be upper case too.
const QSet<QString> kSevenDigitNames = {QStringLiteral("CUSTOMERNUMBER"),
                                        QStringLiteral("CUSTOMERNO"),
                                        QStringLiteral("CUSTNO"),
                                        QStringLiteral("BILLINGCUSTOMERNUMBER"),
                                        QStringLiteral("BILLINGCUSTOMERNO"),
                                        QStringLiteral("BILLINGCUSTNO"),
                                        QStringLiteral("BILLINGNUMBER"),
                                        QStringLiteral("BILLINGNO"),
                                        QStringLiteral("VENDORNUMBER"),
                                        QStringLiteral("VENDORNO"),
                                        QStringLiteral("VENDNO"),
                                        QStringLiteral("VENDORNUMBER1"),
                                        QStringLiteral("VENDORNO1"),
                                        QStringLiteral("VENDNO1"),
                                        QStringLiteral("VENDORNUMBER2"),
                                        QStringLiteral("VENDORNO2"),
                                        QStringLiteral("VENDNO2"),
                                        QStringLiteral("VENDORNUMBER3"),
                                        QStringLiteral("VENDORNO3"),
                                        QStringLiteral("VENDNO3")};
const QSet<QString> kEightDigitNames = {QStringLiteral("REPAIRORDERNUMBER"),
                                        QStringLiteral("REPAIRORDERNO"),
                                        QStringLiteral("RONO"),
                                        QStringLiteral("INVOICENUMBER"),
                                        QStringLiteral("INVOICENO"),
                                        QStringLiteral("INVNO"),
                                        QStringLiteral("CREDITNOTENUMBER"),
                                        QStringLiteral("CREDITNOTENO"),
                                        QStringLiteral("CREDITNUMBER"),
                                        QStringLiteral("CREDITNO"),
                                        QStringLiteral("PURCHASEORDERNUMBER"),
                                        QStringLiteral("PURCHASEORDERNO"),
                                        QStringLiteral("PONO")};

// Tenths, as the width boxes count.
int tenths(double v) {
  // Rounds instead of truncating, because a product such as 4.3 * 10 may land slightly off a whole
  // number in floating point.
  return int(std::llround(v * 10.0));
}

void integerRow(FieldRow &r, double max, double def) {
  r.typeCaption = QStringLiteral("Integer Number");
  r.hasWidth = true;
  r.widthMin = 1;
  r.widthMax = max;
  r.width = def;
  r.widthTip = QStringLiteral("Enter or select the length of this field in digits");
  r.second = FieldRow::Padding;
  r.format2Items = {QStringLiteral("Pad Spaces"), QStringLiteral("Pad Zeros")};
  r.format2 = r.format2Items.first();
  r.format2Tip = QStringLiteral("Enter or select the left padding for this field");
}

// max and def hold two digit counts: 16.4 means up to 16 digits before the point and 4 after it.
// That is why WidthOnLeave limits the fraction apart from the whole part.
void numberRow(FieldRow &r, const QString &caption, double max, double def, const RowDefaults &d) {
  r.typeCaption = caption;
  r.hasWidth = true;
  r.widthDecimal = true;
  r.widthMin = 1;
  r.widthMax = max;
  r.width = def;
  r.widthTip = QStringLiteral(
      "Enter or select the number of digits before and after the decimal place for this field");
  r.second = FieldRow::Separator;
  r.format2Items = {QString(), QStringLiteral("."), QStringLiteral(",")};
  r.format2 = d.decimalSeparator;
  r.format2Tip = QStringLiteral("Enter or select the decimal seperator for this field");
}

void textRow(FieldRow &r, const QString &caption, double def) {
  r.typeCaption = caption;
  r.hasWidth = true;
  r.widthMin = 0;
  r.widthMax = 999;
  r.width = def;
  r.widthTip = QStringLiteral(
      "Enter or select the fixed length of this field in characters, or 0 for variable length");
}

// The first item whose text equals the stored one without regard to case.
void choose(const QStringList &items, const QString &stored, QString *choice) {
  // Without a match the choice keeps its default. With one it takes the list's spelling, so the
  // page can find it by exact text.
  for (const QString &item : items) {
    if (item.compare(stored, Qt::CaseInsensitive) == 0) {
      *choice = item;
      return;
    }
  }
}

} // namespace

QString ProbeQuery(const QString &dataQuery) {
  QString q = mod35ScheduledExports::ExpandExportPlaceholders(0, dataQuery);
  // A WHERE at the start of a line follows a line break, not a space; this lets the " WHERE "
  // search below find it.
  q.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  // An empty SQL string takes the place of each value so that comparisons stay complete. The
  // closing brace keeps {VALUE1} from matching inside {VALUE12}.
  for (int n = 1; n <= 20; ++n) {
    q.replace(QStringLiteral("{VALUE%1}").arg(n), QStringLiteral("''"));
  }
  for (int n = 1; n <= 20; ++n) {
    q.remove(QStringLiteral("{WHERE%1}").arg(n));
  }
  q.remove(QStringLiteral("{ORDERBY}"));
  q.remove(QStringLiteral("{WHEREEMPTY}"));
  q.replace(QStringLiteral("{WHERE}"), QStringLiteral(" WHERE (0=1)"));
  // Also catches the text put in one line above: "FROM T{WHERE}" ends as "FROM T WHERE (0=1) AND
  // (0=1)", which is still valid SQL.
  q.replace(QStringLiteral(" WHERE "), QStringLiteral(" WHERE (0=1) AND "));
  return q;
}

// Needs non-null columns and error; *error is written just on failure. A failure while the fields
// are read can leave some columns in the list, so go by the return value.
bool DiscoverColumns(const QString &dataQuery, QList<FieldColumn> *columns, QString *error) {
  columns->clear();
  try {
    ado::Recordset rs = gShopReadConnection.OpenReadOnly(ProbeQuery(dataQuery));
    for (int i = 0; i < rs.FieldCount(); ++i) {
      const ado::FieldInfo &f = rs.Field(i);
      columns->append({f.name, f.type, f.definedSize});
    }
  } catch (const std::exception &e) {
    *error = QString::fromUtf8(e.what());
    return false;
  }
  if (columns->isEmpty()) {
    *error = QStringLiteral("The data export query gives no fields.");
    return false;
  }
  return true;
}

// The position is what ExportFieldEOL stores, so the order must not change. A longer list also
// needs a wider range in LoadFieldEOL.
QStringList FieldEOLEntries() {
  return {QStringLiteral("Carriage Return + Line Feed"), QStringLiteral("Carriage Return"),
          QStringLiteral("Line Feed"), QStringLiteral("Space")};
}

RowDefaults CurrentRowDefaults() {
  RowDefaults d;
  try {
    d.decimalPlaces = rt::CLng(
        mod35Security::GetGlobalSetting(QStringLiteral("DecimalPlaces"), rt::Variant(2), false));
  } catch (...) {
    d.decimalPlaces = 2;
  }
  // Turns 1.1 into text and looks at the separator: "1,1" gives a comma, anything else a point.
  d.decimalSeparator = rt::TextOf(rt::Variant(1.1)).contains(QLatin1Char(','))
                           ? QStringLiteral(",")
                           : QStringLiteral(".");
  try {
    // Read as 2 January or 1 February, depending on the regional order. Counted in days from 30
    // December 1899 these are 36527 and 36557, and month 1 means the month comes first.
    const double day = rt::CDate(rt::Variant(QStringLiteral("1/2/2000")));
    d.monthFirst = QDate(1899, 12, 30).addDays(qint64(std::floor(day))).month() == 1;
  } catch (...) {
    d.monthFirst = true;
  }
  return d;
}

// hasWidth, the item lists and second tell the page and FieldWrites which inputs a row has, so a
// new type must set them to match.
FieldRow RowFor(const FieldColumn &c, const RowDefaults &d) {
  FieldRow r;
  r.name = c.name;
  r.adoType = c.type;
  const QString upper = c.name.toUpper();
  switch (c.type) {
  case ado::adSmallInt:
    integerRow(r, 6, 6);
    break;
  case ado::adTinyInt:
    integerRow(r, 3, 3);
    break;
  case ado::adInteger:
    integerRow(r, 11, 9);
    // Known number columns get a fixed width and leading zeros instead of 9 and spaces: CustNo is
    // found as CUSTNO and gets 7, RONo gets 8.
    if (kSevenDigitNames.contains(upper) || kEightDigitNames.contains(upper)) {
      r.width = kSevenDigitNames.contains(upper) ? 7 : 8;
      r.format2 = QStringLiteral("Pad Zeros");
    }
    break;
  case ado::adSingle:
  case ado::adDouble:
  case ado::adNumeric: {
    // Nine digits before the point and the shop's decimal places after it: 2 gives (90 + 2) / 10 =
    // 9.2.
    double def = (90 + d.decimalPlaces) / 10.0;
    // Matches anywhere in the name. MARKUP is tested first, so a name with both words gets 4.3.
    if (upper.contains(QLatin1String("MARKUP"))) {
      def = 4.3;
    } else if (upper.contains(QLatin1String("RATE"))) {
      def = 3.3;
    }
    numberRow(r, QStringLiteral("Decimal Number"), 9.8, def, d);
    break;
  }
  case ado::adCurrency:
    numberRow(r, QStringLiteral("Currency Number"), 16.4, 9.2, d);
    break;
  case ado::adDate:
  case ado::adDBTimeStamp:
    r.typeCaption = QStringLiteral("Date/Time");
    r.format1Items = kDates;
    r.format1 = d.monthFirst ? QStringLiteral("MM/DD/YYYY") : QStringLiteral("DD/MM/YYYY");
    r.format1Tip = QStringLiteral("Enter or select the date format for this field");
    // format2 stays blank, which is the first time layout, so no time format is chosen by default.
    r.second = FieldRow::TimeLayout;
    r.format2Items = timeLayouts();
    r.format2Tip = QStringLiteral("Enter or select the time format for this field");
    break;
  case ado::adBoolean:
    r.typeCaption = QStringLiteral("Yes/No");
    r.format1Items = kYesNo;
    r.format1 = QStringLiteral("Y/N");
    r.format1Tip = QStringLiteral("Enter or select the format for this field");
    break;
  case ado::adVarChar:
  case ado::adVarWChar:
    // A size of 40 starts as a fixed length of 40; above 255 the length starts at 0, which means
    // variable.
    if (c.definedSize <= 255) {
      textRow(r, QStringLiteral("Limited-Length Text"), c.definedSize);
    } else {
      textRow(r, QStringLiteral("Unlimited-Length Text"), 0);
    }
    break;
  case ado::adLongVarChar:
  case ado::adLongVarWChar:
    textRow(r, QStringLiteral("Unlimited-Length Text"), 0);
    break;
  default:
    // An unlisted type still gets a row that can be included, with its ADO number as caption and
    // no further inputs.
    r.typeCaption = QString::number(c.type);
    break;
  }
  return r;
}

// Works in whole tenths so that the digits compare exactly. With 12.7 and a maximum of 16.4, 7 is
// above 4 and the result is 12.4; 12.3 comes back unchanged.
double WidthOnLeave(double value, double maximum) {
  const int v = tenths(value), m = tenths(maximum);
  if (v % 10 > m % 10) {
    return (v / 10) + (m % 10) / 10.0;
  }
  return v / 10.0;
}

// FieldWrites uses this too, so a second list that is not shown is not saved either.
bool SecondListShown(const FieldRow &row, int fileType) {
  switch (row.second) {
  case FieldRow::NoSecond:
    return false;
  case FieldRow::Separator:
    return ShowsDecimalSeparator(fileType);
  default:
    return true;
  }
}

void ApplyFileType(FieldRow &row, int fileType) {
  if (row.second != FieldRow::Padding || row.format2Items.isEmpty()) {
    return;
  }
  // Must be read before the item is reworded; afterwards the old text would match no item and the
  // selection would be lost.
  const bool chosenFirst = row.format2 == row.format2Items.first();
  row.format2Items[0] = PaddingItem(fileType, row.format2Items.first());
  if (chosenFirst) {
    row.format2 = row.format2Items.first();
  }
}

// Each key is a prefix plus the field's name, with the row's present value as the fallback.
// Columns of the same name share their keys.
void LoadFieldRows(QList<FieldRow> &rows, const setupkit::OptionAccess &store) {
  for (FieldRow &r : rows) {
    try {
      r.include = rt::CBool(store.get(QStringLiteral("FieldExport") + r.name, rt::Variant(true)));
    } catch (...) {
      r.include = true;
    }
    if (r.hasWidth) {
      // Widths are stored in tenths, so the default goes through tenths() before the shared
      // division: 92 becomes 9.2. The result is held within the row's limits, so 250 in an
      // 11-digit row gives 11, not 25.
      const double stored = gMath().ToNumber(store.get(QStringLiteral("FieldWidth") + r.name,
                                                       rt::Variant(double(tenths(r.width))))) /
                            10.0;
      r.width = std::min(std::max(stored, r.widthMin), r.widthMax);
    }
    if (!r.format1Items.isEmpty()) {
      choose(r.format1Items,
             rt::TextOf(store.get(QStringLiteral("FieldFormat1") + r.name, rt::Variant(r.format1))),
             &r.format1);
    }
    if (!r.format2Items.isEmpty()) {
      choose(r.format2Items,
             rt::TextOf(store.get(QStringLiteral("FieldFormat2") + r.name, rt::Variant(r.format2))),
             &r.format2);
    }
  }
}

int LoadFieldEOL(const setupkit::OptionAccess &store) {
  const double n = gMath().ToNumber(store.get(QStringLiteral("ExportFieldEOL"), rt::Variant(1)));
  // llround has no defined result for NaN or infinity, hence the test first. Numbers outside 0 to
  // 3 also fall back to 1, Carriage Return.
  const long long v = std::isfinite(n) ? std::llround(n) : 1;
  return v >= 0 && v <= 3 ? int(v) : 1;
}

QList<setupkit::OptionWrite> FieldWrites(const QList<FieldRow> &rows, bool fieldsFound,
                                         int fileType, int eol) {
  QList<setupkit::OptionWrite> w;
  // When the fields were not found, no per-field key is among the writes, so a query that fails to
  // run does not replace options stored earlier.
  if (fieldsFound) {
    for (const FieldRow &r : rows) {
      w.append({QStringLiteral("FieldExport") + r.name, rt::Variant(r.include)});
      w.append({QStringLiteral("FieldType") + r.name, rt::Variant(r.typeCaption)});
      if (r.hasWidth) {
        w.append({QStringLiteral("FieldWidth") + r.name, rt::Variant(tenths(r.width))});
      }
      if (!r.format1Items.isEmpty()) {
        w.append({QStringLiteral("FieldFormat1") + r.name, rt::Variant(r.format1)});
      }
      if (SecondListShown(r, fileType)) {
        w.append({QStringLiteral("FieldFormat2") + r.name, rt::Variant(r.format2)});
      }
    }
  }
  w.append({QStringLiteral("ExportFieldEOL"), rt::Variant(eol)});
  return w;
}

} // namespace exportsetup
