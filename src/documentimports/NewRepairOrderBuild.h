#pragma once
// The import of new repair orders builds each order from one record in a
// fixed order of steps. Everything a step leaves for the later ones lives in
// one NewRepairOrderBuild that is made afresh for every record, so nothing
// of one record can leak into the next; the run-wide values (options, mode,
// counters) live in NewRepairOrderRun.

#include "core/Variant.h"
#include "database/Ado.h"

#include <QString>
#include <array>
#include <functional>
#include <optional>

namespace newrepairorders {

// Catalogue fields of the new repair orders import that these steps read.
enum Field : int {
  fOrderNumber = 1,
  fBusinessLocation = 2,
  fStatus = 3,
  fCustomerNumber = 4,
  fCustomerName = 5,
  fContactName = 6,
  fAddress1 = 7,
  fAddress2 = 8,
  fCity = 9,
  fProvince = 10,
  fPostalCode = 11,
  fCountry = 12,
  fPhoneBusiness = 13,
  fPhoneHome = 14,
  fPhoneMobile = 15,
  fFax = 16,
  fEmail = 17,
  fAdvertising = 18,
  fShipVia = 19,
  fTracking = 20,
  fReference1 = 21, // 21 to 24
  fMake = 25,
  fModel = 26,
  fDescription = 27,
  fCategory = 28,
  fSerialNumber = 29,
  fCondition = 30,
  fStorageBin = 31,
  fAccessory1 = 32, // 32 to 47
  fUnderWarranty = 48,
  fWarrantyPlan = 49,
  fDatePurchased = 50,
  fFromLocation = 51,
  fCustomerToBill = 52,
  fProblem = 53,
  fFaultCodes = 54,
  fReceivedBy = 55,
  fDateReceived = 56,
  fDateRequestedFor = 57,
  fPreapproved = 58,
  fPrintNotes = 59,
  fPrivateNotes = 60,
  fDetailField1 = 61, // 61 to 80
};
constexpr int kAccessories = 16;
constexpr int kDetailFields = 20;

// The largest order number the shop's numbering hands out (eight digits).
constexpr qint32 kMaximumOrderNumber = 99999999;

// The shop-wide options of a new order, read once per run.
struct NewRepairOrderOptions {
  QString defaultStatusNew = QStringLiteral("2"); // status number, as text
  bool discountParts = true;
  bool discountLabor = true;
  bool discountShipping = true;
  bool discountHandling = true;
  bool discountTravel = true;
  bool serialUniqueByMakeModel = false;
  bool searchAccPrevSerialNo = true;
  bool noSubcontracts = false;
  qint32 custMiscPayMethod = 0;
  qint32 custMiscPayTerms = 0;
  QString defaultConditionNew;
  QString defaultWarrantyPlanNew;
  qint32 defaultDateRequestedForNew = 0; // days after today
  qint32 defaultWarrantyNew = 0;
  bool defaultAutoCalcNew = true;
  float defaultMarkupNew = 0;
  rt::Currency defaultPreapprovedNew;
  float defaultHandlingNew = 0;
  float defaultDiscountNew = 0;
  std::array<bool, 4> copyCustRef{};
  std::array<bool, 4> copyVendRef{};
  bool autoApproveWarranty = false;
  bool stepFields = false;
  bool copyRef1ToSerialNo = false;
  std::array<bool, 4> uniqueReference{};
};

// Reads the options through `setting` (name, default) -> stored value; the
// shop's GlobalOptions when none is given. A Boolean option whose text is
// no truth value raises rt::RuntimeError, as a wrong option should stop the
// run before anything is written.
NewRepairOrderOptions ReadNewRepairOrderOptions(
    const std::function<rt::Variant(const QString &, const rt::Variant &)> &setting = {});

// What the steps read of the current record: the field readers of the
// import (warnings included) and the record's place in the file.
class NewRepairOrderRecord {
public:
  virtual ~NewRepairOrderRecord() = default;
  virtual bool isMapped(int field) const = 0;
  virtual QString readText(int field, int maxLength, const QString &def) = 0;
  virtual double readNumber(int field, double minimum, double maximum, int decimals,
                            double def) = 0;
  virtual bool readBoolean(int field, bool def) = 0;
  // A date value, the default for an unmapped field or an invalid date.
  virtual rt::Variant readDate(int field, const rt::Variant &def) = 0;
  virtual qint32 readCustomerNumber(int field) = 0;
  // A key number within its bounds; outside them the reader writes the
  // record's refusal line itself and gives nothing.
  virtual std::optional<qint32> readKeyNumber(int field, qint32 minimum, qint32 maximum,
                                              qint32 def) = 0;
  // The field's caption without "*".
  virtual QString caption(int field) const = 0;
  virtual int recordNumber() const = 0;
  virtual int recordTotal() const = 0;
};

struct NewRepairOrderRun {
  NewRepairOrderOptions options;
  bool duplicateSearch = false; // ImportMode 2 and 3
  bool updateRecordChanged = true;
  int added = 0;
  int skipped = 0;
  // The import's log (message, level); the process log when not set.
  std::function<void(const QString &, int)> log;
  // Where each statement is noted before it runs (the run's last SQL).
  std::function<void(const QString &)> noteSQL;
  // Inserts a package's lines into the order (order, code, step fields).
  std::function<void(qint32, const QString &, bool)> addPackageLines;
};

struct NewRepairOrderBuild {
  qint32 orderNumber = 0;
  QString locationText;
  qint32 locationKey = -1;
  QString statusText;
  int statusEquivalence = 0;
  qint32 customerNumber = 0;
  QString customerName;
  qint32 billingNumber = 0;
  QString make;
  QString model;
  QString serialNumber;
  bool isNew = false;
  qint32 keptStatus = 0;
  int markupLevel = 0;
  QString serviceCodeGroup;
  ado::Recordset order;   // the new RepairOrders row, saved at the end
  ado::Recordset details; // where the steps add the order's lines
};

// The reason that refuses the record (the text after "Data Error: Record n
// of m"), or nothing when the step let it pass; an empty reason means that
// the refusal line has been written already.
using Refusal = std::optional<QString>;

// "Data Error: Record n of m" followed by the reason.
QString RefusalLine(const NewRepairOrderRecord &record, const QString &reason);
// The line that ends the run.
QString CompletionLine(int added, int skipped);

// --- Steps, in the order of a record.
// Number, location, status, customer and make; the invoice-status, customer
// and make checks; the unique references and the duplicate search.
Refusal CheckRecord(NewRepairOrderRun &run, NewRepairOrderBuild &b, NewRepairOrderRecord &r);
// The order's row: refused when the number is taken, else added with its
// number (the series' when the record gives none), flags and dates.
Refusal CreateOrderRow(NewRepairOrderRun &run, NewRepairOrderBuild &b, NewRepairOrderRecord &r);
// The detail lines' recordset and the shop's defaults of a new order.
void ApplyNewOrderDefaults(NewRepairOrderRun &run, NewRepairOrderBuild &b);
void ApplyInitialStatus(NewRepairOrderRun &run, NewRepairOrderBuild &b);
void ApplyCustomer(NewRepairOrderRun &run, NewRepairOrderBuild &b, NewRepairOrderRecord &r);
void ApplyContactAndAddress(NewRepairOrderRun &run, NewRepairOrderBuild &b,
                            NewRepairOrderRecord &r);
void ApplyMakeAndModel(NewRepairOrderRun &run, NewRepairOrderBuild &b, NewRepairOrderRecord &r);
// The unit's notices, earlier repairs and latest warranty card into the
// private notes.
void ApplySerialHistory(NewRepairOrderRun &run, NewRepairOrderBuild &b);
// Condition, bin, accessories, warranty flag and plan, purchase; the
// automatic approval of warranty work.
void ApplyUnitAndWarranty(NewRepairOrderRun &run, NewRepairOrderBuild &b, NewRepairOrderRecord &r);
// The billing account and its terms, the problem with its fault codes, the
// receipt fields.
void ApplyBillingAndProblem(NewRepairOrderRun &run, NewRepairOrderBuild &b,
                            NewRepairOrderRecord &r);
// The record's detail cells as lines of the order.
void AddDetailLines(NewRepairOrderRun &run, NewRepairOrderBuild &b, NewRepairOrderRecord &r);
// The subcontract vendor's references and notes, the status's dates, the
// preapproved amount and the record's notes.
void ApplySubcontractAndDates(NewRepairOrderRun &run, NewRepairOrderBuild &b,
                              NewRepairOrderRecord &r);
// Charges, discount, taxes and grand total on the row; refused when a
// charge line has no quantity or price.
Refusal ApplyTotals(NewRepairOrderRun &run, NewRepairOrderBuild &b, NewRepairOrderRecord &r);
// The order's parts taken out of stock when its status uses them.
void PostStock(NewRepairOrderRun &run, NewRepairOrderBuild &b);

// --- Pieces of the steps.
// The status letters as looked up: letters and digits only, upper case.
QString CleanStatusText(const QString &text);
// A province of 2 or 3 characters is a code and stored in upper case.
QString ProvinceAsStored(const QString &province);
// The province list's statement limited to one province code.
QString ProvinceCountrySQL(const QString &provincesSql, const QString &province);
// The taxes statement for a province ("" for the shop's own), its own row
// before the catch-all "~".
QString TaxesSQL(const QString &province);
// The TaxRules bits of tax 1 to 3 of a Taxes row (a NULL flag is false).
int TaxRulesOf(const ado::Recordset &taxes, int tax);
// Adds t to the notes s unless s already holds it.
QString AppendNote(const QString &s, const QString &t);
// The price level (0 to 4) of a customer's markup level; a level no price
// column has prices at the base.
int MarkupLevelOf(const rt::Variant &level);

// The word of a warranty period code ("1 Year"); empty for none.
QString WarrantyWord(const rt::Variant &code);
// How a warranty ending on `end` stands on `today` (date values).
QString WarrantyEndText(double end, double today);
// What the history reads of an earlier order of the unit.
struct EarlierOrder {
  qint32 number = 0;
  QString make;
  QString model;
  rt::Variant warranty;
  QString plan;
  rt::Variant completed;
  rt::Variant purchased;
};
// The line of an earlier repair; planCode and modelCode (-1 for none) are
// read only for a warranty of the order's plan (21).
QString PreviousRepairLine(const EarlierOrder &order, int planCode, int modelCode, double today);
QString WarrantyCardLine(const QString &make, const QString &model, const rt::Variant &warranty,
                         const QString &plan, const rt::Variant &ends, double today);

// --- Shared by the steps.
void log(NewRepairOrderRun &run, const QString &text, int level = 2);
void note(NewRepairOrderRun &run, const QString &sql);
// A look-up on the read connection, its statement noted first.
ado::Recordset lookUp(NewRepairOrderRun &run, const QString &sql);
void yieldNow();
bool flag(const rt::Variant &v);
double numberOf(const rt::Variant &v);
// One saved line of the order (the step columns when the shop keeps them).
void AddOrderLine(NewRepairOrderRun &run, NewRepairOrderBuild &b, const QString &partNo,
                  int location, int lineType, const QString &description,
                  const rt::Variant &quantity, const rt::Variant &price);

} // namespace newrepairorders
