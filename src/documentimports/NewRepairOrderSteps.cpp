/*
 * Checks one imported record, starts its repair order and fills the order in layers: shop
 * defaults, status, customer, address, then make and model. The build object carries the open
 * order row, the detail recordset and the numbers found so far from step to step. Later layers
 * overwrite earlier ones, and a value from the record is read with the column's present content as
 * its default, so the order of the steps decides which source wins. CheckRecord must come first
 * because it fills the fields that the others use, and ApplyNewOrderDefaults must open the detail
 * recordset before a line can be added. Lookups go through the read connection, while the order
 * and its lines use the shop connection.
 */
#include "documentimports/NewRepairOrderBuild.h"

#include "app/mod35Scheduler.h"
#include "core/clsMath.h"
#include "core/clsStrings.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "database/mod35General.h"
#include "database/mod35Series.h"
#include "imports/mod35Import.h"
#include "referenceimports/ReferenceImportFrame.h"
#include "shopenv/ShopConnections.h"
#include "shopenv/clsMDRGeoData.h"
#include "shopenv/clsMDRStaticData.h"
#include "shopenv/mod35Security.h"

#include <QCoreApplication>

namespace newrepairorders {

using mod35General::QuoteSQLText;

namespace {

// The last day a date value can hold (31 December 9999).
constexpr double kLastDate = 2958465.0;

QString number(qint64 n) {
  return QString::number(n);
}

QString field(const char *name, int n) {
  return QString::fromLatin1(name) + QString::number(n);
}

QString taxRate(int n) {
  return QStringLiteral("ROTax%1Rate").arg(n);
}
QString taxRules(int n) {
  return QStringLiteral("ROTax%1Rules").arg(n);
}

// A text field read with the order column's current value as default.
void readInto(NewRepairOrderBuild &b, NewRepairOrderRecord &r, int f, int limit,
              const QString &column) {
  b.order.setValue(column, rt::Variant(r.readText(f, limit, rt::TextOf(b.order.value(column)))));
}

// A blank code, or a run without the callback, adds nothing. The code is trimmed just for this
// test and handed on as it came.
void addPackage(NewRepairOrderRun &run, NewRepairOrderBuild &b, const QString &code) {
  if (run.addPackageLines && !code.trimmed().isEmpty()) {
    run.addPackageLines(b.orderNumber, code, run.options.stepFields);
  }
}

// One charge line through the detail recordset, saved at once.
void addChargeLine(NewRepairOrderRun &run, NewRepairOrderBuild &b, int lineType, int location,
                   const rt::Variant &price) {
  // With a quantity of 1 the price is the whole charge: handling of 15 becomes one line of 1 at
  // 15. Part number and description stay empty.
  AddOrderLine(run, b, QString(), location, lineType, QString(), rt::Variant(1), price);
}

// The rates and rules of a Taxes row onto the order; zero rates and every
// charge taxed when there is no row and `zeroWhenNone`.
void applyTaxes(NewRepairOrderRun &run, NewRepairOrderBuild &b, const QString &province,
                bool zeroWhenNone) {
  ado::Recordset taxes = lookUp(run, TaxesSQL(province));
  // Without zeroWhenNone a missing row leaves the rates and rules as they are.
  // ApplyNewOrderDefaults uses that form, while an order without a customer account asks for
  // zeros.
  if (taxes.Eof() && !zeroWhenNone) {
    return;
  }
  for (int n = 1; n <= 3; ++n) {
    if (taxes.Eof()) {
      b.order.setValue(taxRate(n), rt::Variant(0));
      // 31 is 1+2+4+8+16, the five charge bits of TaxRulesOf, without compounding (32) or rounding
      // up (64).
      b.order.setValue(taxRules(n), rt::Variant(31));
    } else {
      b.order.setValue(taxRate(n), taxes.value(field("TaxRate", n)));
      b.order.setValue(taxRules(n), rt::Variant(TaxRulesOf(taxes, n)));
    }
    yieldNow();
  }
}

} // namespace

// Messages go to the caller's log when it has set one and to the process log otherwise, so each
// line is written to one place.
void log(NewRepairOrderRun &run, const QString &text, int level) {
  if (run.log) {
    run.log(text, level);
  } else {
    mod35Scheduler::WriteProcessLog(text, level, -1, 0, 0, QString());
  }
}

void note(NewRepairOrderRun &run, const QString &sql) {
  if (run.noteSQL) {
    run.noteSQL(sql);
  }
}

// The query text is noted before it runs, so it has been passed on even when opening it fails. Use
// this for lookups; rows to be changed are opened on gShopConnection.
ado::Recordset lookUp(NewRepairOrderRun &run, const QString &sql) {
  note(run, sql);
  return gShopReadConnection.OpenReadOnly(sql);
}

// Runs the Qt events that are waiting, so a window stays responsive during a long import. Event
// handlers can therefore run in the middle of a step, while the order is half filled.
void yieldNow() {
  QCoreApplication::processEvents();
}

// Null and empty values count as false before the conversion sees them, so a flag column that was
// not filled in reads as off.
bool flag(const rt::Variant &v) {
  return !v.isNull() && !v.isEmpty() && rt::CBool(v);
}

// Null and empty both become 0, so callers can't tell a missing number from a real zero. Where
// that matters, as with the model's warranty, the null is tested separately.
double numberOf(const rt::Variant &v) {
  return v.isNull() || v.isEmpty() ? 0.0 : rt::CDbl(v);
}

// Adds a line to the open detail recordset and saves it at once. Quantity and price are passed on
// as variants, so a missing one can stay missing; ApplyTotals then refuses the order instead of
// counting it as zero.
void AddOrderLine(NewRepairOrderRun &run, NewRepairOrderBuild &b, const QString &partNo,
                  int location, int lineType, const QString &description,
                  const rt::Variant &quantity, const rt::Variant &price) {
  ado::Recordset &d = b.details;
  d.AddNew();
  d.setValue(QStringLiteral("SessionID"), rt::Variant(0));
  d.setValue(QStringLiteral("RONo"), rt::Variant(b.orderNumber));
  d.setValue(QStringLiteral("ROPartNo"), rt::Variant(partNo));
  d.setValue(QStringLiteral("ROLocation"), rt::Variant(location));
  d.setValue(QStringLiteral("ROLineType"), rt::Variant(lineType));
  d.setValue(QStringLiteral("ROItemDesc"), rt::Variant(description));
  // The detail query lists the step columns under this same option. Setting them without it would
  // name columns that the recordset doesn't have.
  if (run.options.stepFields) {
    d.setValue(QStringLiteral("ROStepDesc"), rt::Variant(QString()));
    d.setValue(QStringLiteral("ROStepTechnician"), rt::Variant(gCurrentUserName));
    d.setValue(QStringLiteral("ROStepDate"), rt::Variant::fromDate(mod35General::GetServerDate()));
    d.setValue(QStringLiteral("ROStepHours"), rt::Variant(0));
  }
  d.setValue(QStringLiteral("ROQuantity"), quantity);
  d.setValue(QStringLiteral("ROSellPrice"), price);
  d.Update();
}

// Levels 0 to 4 are kept and a fraction within them is cut off, so 2.7 gives 2. Anything outside,
// such as -1, 4.5 or 5, falls back to 0, as does a null.
int MarkupLevelOf(const rt::Variant &level) {
  const double n = numberOf(level);
  return n >= 0 && n <= 4 ? int(n) : 0;
}

// The reason brings its own leading colon. Record 3 of 10 with ": Record already exists" reads
// "Data Error: Record 3 of 10: Record already exists", so new reasons must start the same way.
QString RefusalLine(const NewRepairOrderRecord &record, const QString &reason) {
  return QStringLiteral("Data Error: Record ") + number(record.recordNumber()) +
         QStringLiteral(" of ") + number(record.recordTotal()) + reason;
}

QString CompletionLine(int added, int skipped) {
  return QStringLiteral("Completed importing New Repair Orders: ") +
         mod35Import::ImportCountsText(added, 0, skipped);
}

// Leaves nothing but letters and digits, which lets the status queries place the text between
// quotes without escaping. "a-" becomes "A".
QString CleanStatusText(const QString &text) {
  return gStrings().StripAllExceptAlphanumericChars(text).toUpper();
}

// Two or three characters are taken as a code and put in capitals, while longer text is taken as a
// name: "on" becomes "ON" but "Ontario" stays as written.
QString ProvinceAsStored(const QString &province) {
  return province.size() == 2 || province.size() == 3 ? province.toUpper() : province;
}

// The extra condition goes in just before ORDER BY, so the query given must have a WHERE clause
// followed by ORDER BY in capitals. Without that text nothing is replaced and the list is not
// narrowed to the province.
QString ProvinceCountrySQL(const QString &provincesSql, const QString &province) {
  QString sql = provincesSql;
  sql.replace(QStringLiteral("ORDER BY"), QStringLiteral("AND (ProvCode='") +
                                              QuoteSQLText(province) +
                                              QStringLiteral("') ORDER BY"));
  return sql;
}

// Asks for the province's own row and the general "~" row together. The sort gives "~" the 1 and
// the province the 0, so the province comes first and a caller that reads one row gets "~" just
// when the province has none.
QString TaxesSQL(const QString &province) {
  return QStringLiteral(
             "SELECT TaxRate1,TaxParts1,TaxLabor1,TaxShipping1,TaxHandling1,TaxTravel1,"
             "TaxRoundUp1,TaxRate2,TaxCompound2,TaxParts2,TaxLabor2,TaxShipping2,TaxHandling2,"
             "TaxTravel2,TaxRoundUp2,TaxRate3,TaxCompound3,TaxParts3,TaxLabor3,TaxShipping3,"
             "TaxHandling3,TaxTravel3,TaxRoundUp3 FROM Taxes ") +
         gNoLockHint + QStringLiteral("WHERE ((TaxProvince='") + QuoteSQLText(province) +
         QStringLiteral("') OR (TaxProvince='~')) AND (SessionID=0) ORDER BY ") +
         mod35General::SQLIf(QStringLiteral("TaxProvince='~'"), 1, 0);
}

// Packs the yes/no columns of one tax into the bit sum kept in the order's rules column. A second
// tax on parts and labor that compounds gives 1+2+32 = 35. The bits are distinct, so adding them
// is the same as combining them.
int TaxRulesOf(const ado::Recordset &taxes, int tax) {
  static const struct {
    const char *name;
    int bit;
  } bits[] = {{"TaxParts", 1},    {"TaxLabor", 2},   {"TaxShipping", 4},
              {"TaxHandling", 8}, {"TaxTravel", 16}, {"TaxRoundUp", 64}};
  int rules = 0;
  for (const auto &b : bits) {
    if (flag(taxes.value(field(b.name, tax)))) {
      rules += b.bit;
    }
  }
  // The first tax has no earlier tax to compound on, and TaxesSQL selects no TaxCompound1 column,
  // so asking for it would fail.
  if (tax > 1 && flag(taxes.value(field("TaxCompound", tax)))) {
    rules += 32;
  }
  return rules;
}

// The test is for contained text, not whole lines: "Fragile" isn't added to "Fragile glass". An
// empty t is contained in any text and leaves s alone, and an empty s takes t without a leading
// line break.
QString AppendNote(const QString &s, const QString &t) {
  if (s.contains(t)) {
    return s;
  }
  return s.isEmpty() ? t : s + QStringLiteral("\r\n") + t;
}

// Reads what identifies the order into the build and decides whether it may be created. A returned
// text refuses the record and nullopt lets it go on. Nothing is inserted here, so a refused record
// leaves no order behind.
Refusal CheckRecord(NewRepairOrderRun &run, NewRepairOrderBuild &b, NewRepairOrderRecord &r) {
  // A number beyond the series' eight digits is refused rather than held
  // at the bound, where it would name another order.
  const std::optional<qint32> wanted = r.readKeyNumber(fOrderNumber, 0, kMaximumOrderNumber, 0);
  // The empty text is still a refusal, as nullopt alone means the record may go on; it just
  // carries no reason.
  if (!wanted) {
    return QString();
  }
  b.orderNumber = *wanted;
  b.locationText = r.readText(fBusinessLocation, 20, QString());
  // Stays -1 unless CreateOrderRow finds the location's row, and is handed to the number series in
  // either case.
  b.locationKey = -1;
  b.statusText = CleanStatusText(r.readText(fStatus, 2, QString()));
  log(run, b.statusText.isEmpty()
               ? QStringLiteral("The record gives no status letter")
               : QStringLiteral("The record gives the status letter ") + b.statusText);

  b.statusEquivalence = 0;
  if (!b.statusText.isEmpty()) {
    // Only letters and digits are left, so the text needs no escaping.
    ado::Recordset rs =
        lookUp(run, QStringLiteral("SELECT StaEquivalent FROM Statuses ") + gNoLockHint +
                        QStringLiteral("WHERE StaLetter='") + b.statusText + QStringLiteral("' "));
    if (!rs.Eof()) {
      b.statusEquivalence = rt::CLng(rs.value(0));
      log(run, QStringLiteral("The status letter ") + b.statusText +
                   QStringLiteral(" is one of the shop's statuses"));
    }
  }
  b.customerNumber = 0;
  b.billingNumber = 0;
  if (r.isMapped(fCustomerNumber)) {
    b.customerNumber = r.readCustomerNumber(fCustomerNumber);
  }
  b.customerName = r.readText(fCustomerName, 70, QString());
  b.make = r.readText(fMake, 30, QString());

  // A letter that matches no status leaves the equivalent at 0 and passes this test;
  // ApplyInitialStatus gives such an order the default status. A known letter with equivalent 18
  // or more is refused.
  if (!b.statusText.isEmpty() && b.statusEquivalence >= 18) {
    return QStringLiteral(": Field Status: Must be a repair status, not an invoice status");
  }
  // Either one is enough: a number lets ApplyCustomer fetch the name, and a name alone makes an
  // order without an account.
  if (b.customerName.isEmpty() && b.customerNumber == 0) {
    return QStringLiteral(": Fields ") + r.caption(fCustomerNumber) + QStringLiteral(" and ") +
           r.caption(fCustomerName) + QStringLiteral(": No value");
  }
  if (b.make.isEmpty()) {
    return QStringLiteral(": Field ") + r.caption(fMake) + QStringLiteral(": No value");
  }

  bool duplicate = false;
  for (int i = 1; i <= 4 && !duplicate; ++i) {
    if (run.options.uniqueReference[std::size_t(i - 1)]) {
      const QString reference = r.readText(fReference1 + i - 1, 30, QString());
      // A blank reference is not looked up. Otherwise one stored order with a blank reference
      // would make every record without one a duplicate.
      if (!reference.isEmpty()) {
        duplicate =
            !lookUp(run, QStringLiteral("SELECT RONo FROM RepairOrders ") + gNoLockHint +
                             QStringLiteral("WHERE ROReference") + number(i) +
                             QStringLiteral("='") + QuoteSQLText(reference) + QLatin1Char('\''))
                 .Eof();
      }
    }
    yieldNow();
  }
  if (!duplicate) {
    // The bars are stripped here as they are in ApplyMakeAndModel, so the search below compares
    // the model in the form in which it is stored.
    b.model = gStrings().StripVerticalBars(r.readText(fModel, 40, QString()));
    b.serialNumber = r.readText(fSerialNumber, 40, QString());
    if (run.duplicateSearch) {
      QString sql =
          QStringLiteral("SELECT RONo FROM RepairOrders ") + gNoLockHint + QStringLiteral("WHERE ");
      // Customer number and name narrow the search only when the record maps them, since an
      // unmapped one would be compared as 0 or blank. Make, model and serial number are compared
      // in any case.
      if (r.isMapped(fCustomerNumber)) {
        sql += QStringLiteral("(ROCustNo=") + number(b.customerNumber) + QStringLiteral(") AND ");
      }
      if (r.isMapped(fCustomerName)) {
        sql += QStringLiteral("(ROCustName='") + QuoteSQLText(b.customerName) +
               QStringLiteral("') AND ");
      }
      sql += QStringLiteral("(ROMake='") + QuoteSQLText(b.make) +
             QStringLiteral("') AND (ROModel='") + QuoteSQLText(b.model) +
             QStringLiteral("') AND (ROSerialNo='") + QuoteSQLText(b.serialNumber) +
             QStringLiteral("')");
      duplicate = !lookUp(run, sql).Eof();
    }
  }
  if (duplicate) {
    return QStringLiteral(": Record already exists");
  }
  return std::nullopt;
}

// Opens the order by its number, expects no row and starts a new one in the same recordset. The
// later steps fill b.order, which this method leaves unsaved.
Refusal CreateOrderRow(NewRepairOrderRun &run, NewRepairOrderBuild &b, NewRepairOrderRecord &r) {
  const QString columns =
      gShopFieldList.value(QStringLiteral("RepairOrders"), QStringLiteral(" *"));
  // No space follows SELECT, so the column list must begin with one, as the default " *" does.
  const QString sql = QStringLiteral("SELECT") + columns +
                      QStringLiteral(" FROM RepairOrders WHERE RONo=") + number(b.orderNumber);
  note(run, sql);
  b.order = gShopConnection.OpenKeyset(sql);
  if (!b.order.Eof()) {
    b.order.Close();
    return QStringLiteral(": Field ") + r.caption(fOrderNumber) +
           QStringLiteral(": Not a unique record number");
  }
  b.order.AddNew();
  // Counted when the row is started, ahead of steps that can still refuse the order, such as
  // ApplyTotals.
  ++run.added;
  b.isNew = true;
  // Null marks the order as undated, which is what ApplySubcontractAndDates tests before it puts
  // in today's date.
  b.order.setValue(QStringLiteral("RODate"), rt::Variant::null());

  if (b.orderNumber == 0) {
    // The location matters just for an order that takes its number from the series. Text that
    // matches no company row leaves the key at -1, and the row with key 0 is left out of the
    // search.
    if (!b.locationText.isEmpty()) {
      ado::Recordset rs =
          lookUp(run, QStringLiteral("SELECT CoKey FROM Company WHERE (CoID='") +
                          QuoteSQLText(b.locationText) + QStringLiteral("') AND (CoKey<>0)"));
      if (!rs.Eof()) {
        b.locationKey = rt::CLng(rs.value(0));
        log(run, QStringLiteral("The business location ") + b.locationText +
                     QStringLiteral(" is location number ") + number(b.locationKey));
      }
    }
    // This uses the customer number as the record gave it, since ApplyCustomer has not yet looked
    // for the account and may still set it to 0.
    b.orderNumber = mod35Series::GetRONo(b.customerNumber, b.locationKey);
    if (b.orderNumber <= 0) {
      // The series has logged why; an order without a number cannot be kept.
      throw rt::RuntimeError(
          5, QStringLiteral("No repair order number could be taken from the number series"));
    }
    log(run, QStringLiteral("The new repair order takes the number ") + number(b.orderNumber) +
                 QStringLiteral(" from the number series"));
  }

  // The server time is read once, so the added, updated and status stamps of a new order are
  // identical.
  const rt::Variant now = rt::Variant::fromDate(mod35General::GetServerNow());
  const rt::Variant yes(mod35General::SQLBooleanNumber(true));
  b.order.setValue(QStringLiteral("RONo"), rt::Variant(b.orderNumber));
  b.order.setValue(QStringLiteral("RODateRecordAdded"), now);
  if (run.updateRecordChanged) {
    b.order.setValue(QStringLiteral("ROExportRecordChanged"), yes);
  }
  b.order.setValue(QStringLiteral("RODateRecordUpdated"), now);
  b.order.setValue(QStringLiteral("ROExportStatusChanged"), yes);
  b.order.setValue(QStringLiteral("RODateStatusUpdated"), now);
  return std::nullopt;
}

// Lays down the shop's defaults as the bottom layer and opens the detail recordset. It must run
// before the customer, address and model steps: run later, it would overwrite what they set, and
// their charge lines would have no recordset to go into.
void ApplyNewOrderDefaults(NewRepairOrderRun &run, NewRepairOrderBuild &b) {
  const NewRepairOrderOptions &o = run.options;
  const QString columns =
      o.stepFields ? QStringLiteral("RONo,ROPartNo,ROLocation,ROLineType,ROItemDesc,ROStepDesc,"
                                    "ROStepTechnician,ROStepDate,ROStepHours,ROQuantity,"
                                    "ROSellPrice,SessionID ")
                   : QStringLiteral("RONo,ROPartNo,ROLocation,ROLineType,ROItemDesc,ROQuantity,"
                                    "ROSellPrice,SessionID ");
  // No order has the number -1, as CreateOrderRow stops at numbers from the series that are not
  // positive. The recordset thus opens empty and serves for adding lines.
  const QString sql =
      QStringLiteral("SELECT ") + columns + QStringLiteral("FROM RODetails WHERE RONo=-1");
  note(run, sql);
  b.details = gShopConnection.OpenKeyset(sql);

  applyTaxes(run, b, QString(), false);

  b.order.setValue(QStringLiteral("ROCountry"), rt::Variant(gLocationCountry));
  b.order.setValue(QStringLiteral("ROCondition"), rt::Variant(o.defaultConditionNew));
  b.order.setValue(QStringLiteral("ROWarrantyPlan"), rt::Variant(o.defaultWarrantyPlanNew));
  if (rt::CBool(
          mod35Security::GetGlobalSetting(QStringLiteral("AutoReceivedBy"), rt::Variant(true)))) {
    b.order.setValue(QStringLiteral("ROReceivedBy"), rt::Variant(gCurrentUserName));
  }
  if (o.defaultDateRequestedForNew != 0) {
    // Dates are day counts, so the setting is a number of days from today: 45000 plus 7 gives
    // 45007. A result outside the range a date value can hold stops with an overflow instead of
    // being stored. A setting of 0 leaves the requested date alone.
    const double date = mod35General::GetServerDate() + o.defaultDateRequestedForNew;
    if (date < -657434.0 || date > kLastDate) {
      throw rt::RuntimeError(6, QStringLiteral("Overflow"));
    }
    b.order.setValue(QStringLiteral("RODateRequestedFor"), rt::Variant::fromDate(date));
  }
  b.order.setValue(QStringLiteral("ROWarranty"), rt::Variant(o.defaultWarrantyNew));
  b.order.setValue(QStringLiteral("ROAutoCalc"),
                   rt::Variant(mod35General::SQLBooleanNumber(o.defaultAutoCalcNew)));
  b.order.setValue(QStringLiteral("ROMarkupRate"), rt::Variant(o.defaultMarkupNew));
  b.order.setValue(QStringLiteral("ROPreapproved"), rt::Variant(o.defaultPreapprovedNew));
  if (o.defaultHandlingNew != 0) {
    // With automatic calculation the totals come from the detail lines, so the handling charge has
    // to be a line of type 4. Without it the amount goes straight into the order's column.
    if (o.defaultAutoCalcNew) {
      addChargeLine(run, b, 4, -1, rt::Variant(o.defaultHandlingNew));
    } else {
      b.order.setValue(QStringLiteral("ROHandling"), rt::Variant(o.defaultHandlingNew));
    }
  }
  b.order.setValue(QStringLiteral("RODiscountRate"), rt::Variant(o.defaultDiscountNew));
  const struct {
    const char *column;
    bool on;
  } discounts[] = {{"RODiscParts", o.discountParts},
                   {"RODiscLabor", o.discountLabor},
                   {"RODiscShipping", o.discountShipping},
                   {"RODiscHandling", o.discountHandling},
                   {"RODiscTravel", o.discountTravel}};
  for (const auto &d : discounts) {
    b.order.setValue(QString::fromLatin1(d.column),
                     rt::Variant(mod35General::SQLBooleanNumber(d.on)));
  }
  b.order.setValue(QStringLiteral("ROPayMethod"), rt::Variant(o.custMiscPayMethod));
  b.order.setValue(QStringLiteral("ROPayTerms"), rt::Variant(o.custMiscPayTerms));
}

// Settles the status number and its equivalent together, since the dates and the stock posting
// depend on the equivalent. The letter's status wins, and the shop's default serves when the
// letter is blank or unknown.
void ApplyInitialStatus(NewRepairOrderRun &run, NewRepairOrderBuild &b) {
  const QString byNumber = QStringLiteral("SELECT StaEquivalent FROM Statuses ") + gNoLockHint +
                           QStringLiteral("WHERE StaNumber=") + run.options.defaultStatusNew;
  auto defaultStatus = [&] {
    ado::Recordset rs = lookUp(run, byNumber);
    b.order.setValue(QStringLiteral("ROStatus"),
                     rt::Variant(rt::CLng(rt::Variant(run.options.defaultStatusNew))));
    // A default status that names no status stops the run (no current row).
    b.statusEquivalence = rt::CLng(rs.value(0));
  };
  if (b.statusText.isEmpty()) {
    defaultStatus();
    log(run, QStringLiteral("Without a status letter the order takes the default status for "
                            "new orders (equivalent status ") +
                 number(b.statusEquivalence) + QLatin1Char(')'));
  } else {
    // CheckRecord has already looked up this letter, but kept just the equivalent. The status
    // number that the order stores is fetched here.
    ado::Recordset rs =
        lookUp(run, QStringLiteral("SELECT StaNumber,StaEquivalent FROM Statuses ") + gNoLockHint +
                        QStringLiteral("WHERE StaLetter='") + b.statusText + QStringLiteral("' "));
    if (!rs.Eof()) {
      b.order.setValue(QStringLiteral("ROStatus"), rs.value(0));
      b.statusEquivalence = rt::CLng(rs.value(1));
      log(run, QStringLiteral("The order takes the status of the letter ") + b.statusText +
                   QStringLiteral(" (equivalent status ") + number(b.statusEquivalence) +
                   QLatin1Char(')'));
    } else {
      defaultStatus();
      log(run, QStringLiteral("The status letter ") + b.statusText +
                   QStringLiteral(" names no status: the order takes the default status for "
                                  "new orders (equivalent status ") +
                   number(b.statusEquivalence) + QLatin1Char(')'));
    }
  }
  // Read back after both branches, so it holds the letter's status or the default, whichever the
  // order took.
  b.keptStatus = rt::CLng(b.order.value(QStringLiteral("ROStatus")));
}

// Lays the customer's row over the shop defaults. For number 0 there is nothing to copy, and the
// order keeps the name from the record.
void ApplyCustomer(NewRepairOrderRun &run, NewRepairOrderBuild &b, NewRepairOrderRecord &r) {
  ado::Recordset &o = b.order;
  o.setValue(QStringLiteral("ROCustNo"), rt::Variant(b.customerNumber));
  if (b.customerNumber == 0) {
    return;
  }
  ado::Recordset c = lookUp(
      run, QStringLiteral(
               "SELECT CustName,CustContactName,CustAddress1,CustAddress2,CustCity,CustProvince,"
               "CustPostalCode,CustCountry,CustPhoneBusiness,CustPhoneHome,CustPhoneMobile,CustFax,"
               "CustEmail,CustAdvertising,CustShipVia,CustReference1,CustReference2,"
               "CustReference3,CustReference4,CustBillingNo,CustWarrantyPlan,CustServCodeGroup,"
               "CustDiscount,CustPayMethod,CustPayTerms,CustMarkupLevel,CustTaxExempt,"
               "CustTax1Rate,CustTax1Rules,CustTax2Rate,CustTax2Rules,CustTax3Rate,"
               "CustTax3Rules,CustCopyPublicNotes,CustPrintNotes,CustCopyPrivateNotes,"
               "CustPrivateNotes,CustPackCode FROM Customers ") +
               gNoLockHint + QStringLiteral("WHERE CustNo=") + number(b.customerNumber));
  if (c.Eof()) {
    log(run, QStringLiteral("Warning: Record ") + number(r.recordNumber()) +
                 QStringLiteral(" of ") + number(r.recordTotal()) + QStringLiteral(": Field ") +
                 r.caption(fCustomerNumber) + QStringLiteral(": Customer Number ") +
                 referenceimports::accountText(b.customerNumber) +
                 QStringLiteral(" not found (Defaulted to account 0000000)"));
    // Both the build and the order go back to 0, so the order doesn't point to a missing account.
    // From here it is handled like an order without one, and ApplyContactAndAddress takes its
    // taxes from the province.
    b.customerNumber = 0;
    o.setValue(QStringLiteral("ROCustNo"), rt::Variant(0));
    return;
  }
  auto text = [&](const char *column) { return rt::TextOf(c.value(QString::fromLatin1(column))); };
  auto copy = [&](const char *to, const char *from) {
    o.setValue(QString::fromLatin1(to), rt::Variant(text(from)));
  };
  // The account's name replaces the one in the record; ApplyContactAndAddress then stores it on
  // the order.
  b.customerName = text("CustName");
  copy("ROContactName", "CustContactName");
  copy("ROAddress1", "CustAddress1");
  copy("ROAddress2", "CustAddress2");
  copy("ROCity", "CustCity");
  copy("ROProvince", "CustProvince");
  copy("ROPostalCode", "CustPostalCode");
  copy("ROCountry", "CustCountry");
  copy("ROPhoneBusiness", "CustPhoneBusiness");
  copy("ROPhoneHome", "CustPhoneHome");
  copy("ROPhoneMobile", "CustPhoneMobile");
  copy("ROFax", "CustFax");
  copy("ROEmail", "CustEmail");
  const QString advertising = text("CustAdvertising");
  o.setValue(QStringLiteral("ROAdvertising"),
             rt::Variant(advertising.isEmpty() ? QStringLiteral("Repeat") : advertising));
  copy("ROShipVia", "CustShipVia");
  for (int n = 1; n <= 4; ++n) {
    const QString column = field("ROReference", n);
    // A customer reference is copied only into an empty column and with its option on. It goes in
    // before the vendor's references, which follow the same rule, so the customer's wins where
    // both exist.
    if (run.options.copyCustRef[std::size_t(n - 1)] && rt::TextOf(o.value(column)).isEmpty()) {
      o.setValue(column, rt::Variant(rt::TextOf(c.value(field("CustReference", n)))));
    }
  }
  const rt::Variant billing = c.value(QStringLiteral("CustBillingNo"));
  // The billing number is set just when somebody else pays. Customer 120 billed to 120 keeps the 0
  // from CheckRecord, while billed to 45 it becomes 45.
  if (!billing.isNull() && rt::CLng(billing) != b.customerNumber) {
    b.billingNumber = rt::CLng(billing);
  }
  copy("ROWarrantyPlan", "CustWarrantyPlan");
  b.serviceCodeGroup = text("CustServCodeGroup");
  o.setValue(QStringLiteral("RODiscountRate"), c.value(QStringLiteral("CustDiscount")));
  o.setValue(QStringLiteral("ROPayMethod"), c.value(QStringLiteral("CustPayMethod")));
  o.setValue(QStringLiteral("ROPayTerms"), c.value(QStringLiteral("CustPayTerms")));
  // The level names one of the five price columns of an item; a customer
  // row without one (or with a level no column has) prices at the base.
  b.markupLevel = MarkupLevelOf(c.value(QStringLiteral("CustMarkupLevel")));
  copy("ROTaxExempt", "CustTaxExempt");
  // The customer's own rates and rules replace those from the general tax row. They stand from
  // here on, because the province's taxes are applied only to orders without an account.
  for (int n = 1; n <= 3; ++n) {
    o.setValue(taxRate(n), c.value(QStringLiteral("CustTax%1Rate").arg(n)));
    o.setValue(taxRules(n), c.value(QStringLiteral("CustTax%1Rules").arg(n)));
    yieldNow();
  }
  if (flag(c.value(QStringLiteral("CustCopyPublicNotes")))) {
    o.setValue(QStringLiteral("ROPrintNotes"),
               rt::Variant(AppendNote(rt::TextOf(o.value(QStringLiteral("ROPrintNotes"))),
                                      text("CustPrintNotes"))));
  }
  if (flag(c.value(QStringLiteral("CustCopyPrivateNotes")))) {
    o.setValue(QStringLiteral("ROPrivateNotes"),
               rt::Variant(AppendNote(rt::TextOf(o.value(QStringLiteral("ROPrivateNotes"))),
                                      text("CustPrivateNotes"))));
  }
  addPackage(run, b, text("CustPackCode"));
}

// Puts the record's contact data over what the customer row supplied. It has to follow
// ApplyCustomer, because each field falls back to the column's present value and the choice of
// taxes depends on whether an account was found.
void ApplyContactAndAddress(NewRepairOrderRun &run, NewRepairOrderBuild &b,
                            NewRepairOrderRecord &r) {
  ado::Recordset &o = b.order;
  o.setValue(QStringLiteral("ROCustName"), rt::Variant(b.customerName));
  readInto(b, r, fContactName, 32, QStringLiteral("ROContactName"));
  readInto(b, r, fAddress1, 40, QStringLiteral("ROAddress1"));
  readInto(b, r, fAddress2, 40, QStringLiteral("ROAddress2"));
  readInto(b, r, fCity, 32, QStringLiteral("ROCity"));

  const QString province = ProvinceAsStored(
      r.readText(fProvince, 32, rt::TextOf(o.value(QStringLiteral("ROProvince")))));
  o.setValue(QStringLiteral("ROProvince"), rt::Variant(province));
  // The province list lives in the static data beside an embedded shop
  // database and in the shop database on the servers.
  note(run, ProvinceCountrySQL(gMDRGeoData().ProvincesSQL(), province));
  // A server shop whose own list lacks the province takes the static data's.
  const auto country =
      gMDRGeoData().ListedCountryOfProvince(province, nullptr, [&run](const QString &text) {
        log(run, QStringLiteral("Warning: ") + text, 2);
      });
  // The province's country goes in before the field table below is read, so a country given by the
  // record has the last word.
  if (country) {
    o.setValue(QStringLiteral("ROCountry"), rt::Variant(*country));
  }
  // An order with an account already has the customer's rates, and this would overwrite them.
  // Without one, the province decides, and zero rates are set if no tax row is found.
  if (b.customerNumber == 0) {
    applyTaxes(run, b, province, true);
  }

  // The capitals apply to the customer's postal code as well as to the record's, since the
  // conversion comes after the default is taken: "k1a 0b1" is stored as "K1A 0B1".
  o.setValue(
      QStringLiteral("ROPostalCode"),
      rt::Variant(r.readText(fPostalCode, 10, rt::TextOf(o.value(QStringLiteral("ROPostalCode"))))
                      .toUpper()));
  static const struct {
    int field;
    int limit;
    const char *column;
  } fields[] = {{fCountry, 43, "ROCountry"},
                {fPhoneBusiness, 23, "ROPhoneBusiness"},
                {fPhoneHome, 23, "ROPhoneHome"},
                {fPhoneMobile, 23, "ROPhoneMobile"},
                {fFax, 23, "ROFax"},
                {fEmail, 200, "ROEmail"},
                {fAdvertising, 20, "ROAdvertising"},
                {fShipVia, 40, "ROShipVia"},
                {fTracking, 30, "ROTracking"},
                {fReference1, 30, "ROReference1"}};
  for (const auto &f : fields) {
    readInto(b, r, f.field, f.limit, QString::fromLatin1(f.column));
  }
  // Comes after the table because it needs the final first reference. The copy is cut to the 40
  // characters of a serial number, and ApplyMakeAndModel uses it as the default when it reads the
  // record's serial number.
  if (run.options.copyRef1ToSerialNo) {
    o.setValue(QStringLiteral("ROSerialNo"),
               rt::Variant(rt::TextOf(o.value(QStringLiteral("ROReference1"))).left(40)));
  }
  // The reference fields are numbered in a row, so n = 2 reads fReference1 + 1 into ROReference2.
  // The first was read in the table above, ahead of the serial number copy.
  for (int n = 2; n <= 4; ++n) {
    readInto(b, r, fReference1 + n - 1, 30, field("ROReference", n));
  }
}

// Takes over what the shop keeps for this make and model, then lets the record's own description,
// category and serial number replace it. The charges and the subcontract come from the model row
// alone and are worked on later by ApplySubcontractAndDates and ApplyTotals.
void ApplyMakeAndModel(NewRepairOrderRun &run, NewRepairOrderBuild &b, NewRepairOrderRecord &r) {
  ado::Recordset &o = b.order;
  o.setValue(QStringLiteral("ROMake"), rt::Variant(b.make));
  b.model = gStrings().StripVerticalBars(
      r.readText(fModel, 40, rt::TextOf(o.value(QStringLiteral("ROModel")))));
  o.setValue(QStringLiteral("ROModel"), rt::Variant(b.model));

  ado::Recordset m = lookUp(
      run, QStringLiteral("SELECT MakKey,ModelDesc,Category,ModelBin,ModelParts,ModelLabor,"
                          "ModelShipping,ModelHandling,ModelTravel,ModelMarkupRate,ModelVendNo,"
                          "ModelSubcontractNotes,ModelWarranty,ModelCopyAttach,ModelPackCode "
                          "FROM MakesModels ") +
               gNoLockHint + QStringLiteral("WHERE (Make='") + QuoteSQLText(b.make) +
               QStringLiteral("') AND (Model='") + QuoteSQLText(b.model) + QStringLiteral("')"));
  if (!m.Eof()) {
    o.setValue(QStringLiteral("RODesc"),
               rt::Variant(rt::TextOf(m.value(QStringLiteral("ModelDesc")))));
    o.setValue(QStringLiteral("ROCategory"),
               rt::Variant(rt::TextOf(m.value(QStringLiteral("Category")))));
  }
  // A row found for a make with a blank model gives just its description and category. Bin,
  // charges, vendor, warranty, attachments and package need a named model.
  if (!m.Eof() && !b.model.isEmpty()) {
    o.setValue(QStringLiteral("ROBin"),
               rt::Variant(rt::TextOf(m.value(QStringLiteral("ModelBin")))));
    static const struct {
      const char *model;
      const char *order;
      int lineType;
      int location;
    } charges[] = {{"ModelParts", "ROParts", 1, 0},
                   {"ModelLabor", "ROLabor", 2, -1},
                   {"ModelShipping", "ROShipping", 3, -1},
                   {"ModelHandling", "ROHandling", 4, -1},
                   {"ModelTravel", "ROTravel", 5, -1}};
    bool anyCharge = false;
    for (const auto &c : charges) {
      anyCharge = anyCharge || numberOf(m.value(QString::fromLatin1(c.model))) != 0;
    }
    // When all five charges are zero or null nothing is written, so a default handling amount
    // survives. Otherwise automatic calculation adds a line for each charge that isn't zero, such
    // as labor of 80 as type 2. Without it, all five columns take the model's values, zeros
    // included.
    if (anyCharge) {
      for (const auto &c : charges) {
        const rt::Variant charge = m.value(QString::fromLatin1(c.model));
        if (!run.options.defaultAutoCalcNew) {
          o.setValue(QString::fromLatin1(c.order), charge);
        } else if (numberOf(charge) != 0) {
          addChargeLine(run, b, c.lineType, c.location, charge);
        }
      }
    }
    const rt::Variant markup = m.value(QStringLiteral("ModelMarkupRate"));
    // A markup of zero or null counts as not set and leaves the shop's default in place.
    if (numberOf(markup) != 0) {
      o.setValue(QStringLiteral("ROMarkupRate"), markup);
    }
    const rt::Variant vendor = m.value(QStringLiteral("ModelVendNo"));
    // The vendor number is stored here without checking that the vendor exists.
    // ApplySubcontractAndDates looks it up and takes the subcontract back if it is missing.
    if (!run.options.noSubcontracts && numberOf(vendor) != 0) {
      o.setValue(QStringLiteral("ROSubcontracted"),
                 rt::Variant(mod35General::SQLBooleanNumber(true)));
      o.setValue(QStringLiteral("ROSubcontractVendNo"), vendor);
      o.setValue(QStringLiteral("ROSubcontractNotes"),
                 m.value(QStringLiteral("ModelSubcontractNotes")));
    }
    const rt::Variant warranty = m.value(QStringLiteral("ModelWarranty"));
    // Null and 99 keep the default warranty. Zero is a value of its own and is copied, which is
    // why null is tested apart from numberOf.
    if (!warranty.isNull() && numberOf(warranty) != 99) {
      o.setValue(QStringLiteral("ROWarranty"), warranty);
    }
    if (flag(m.value(QStringLiteral("ModelCopyAttach")))) {
      // Copies the attachment rows inside the database, from the model's key under 'M' to the
      // order's number under 'R'. It runs at once, so the order number must be final, as it is
      // after CreateOrderRow.
      const QString sql =
          QStringLiteral("INSERT INTO Attachments (AttTable,AttRecKey,AttFilename,AttType,AttData) "
                         "SELECT 'R' AS AttTable,") +
          number(b.orderNumber) +
          QStringLiteral(" AS AttRecKey,AttFilename,AttType,AttData FROM Attachments "
                         "WHERE (AttTable='M') AND (AttRecKey=") +
          number(rt::CLng(m.value(QStringLiteral("MakKey")))) +
          QStringLiteral(") ORDER BY AttFilename");
      note(run, sql);
      gShopConnection.Execute(sql);
    }
    addPackage(run, b, rt::TextOf(m.value(QStringLiteral("ModelPackCode"))));
  }
  m.Close();

  // Read after the model row, so the model's description and category are the defaults and a value
  // from the record replaces them.
  readInto(b, r, fDescription, 60, QStringLiteral("RODesc"));
  readInto(b, r, fCategory, 20, QStringLiteral("ROCategory"));
  // The default may be the first reference, if that was copied into the serial number column.
  // b.serialNumber is set again so that it matches what the order stores.
  b.serialNumber = r.readText(fSerialNumber, 40, rt::TextOf(o.value(QStringLiteral("ROSerialNo"))));
  o.setValue(QStringLiteral("ROSerialNo"), rt::Variant(b.serialNumber));
}

} // namespace newrepairorders
