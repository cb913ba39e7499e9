// Import type 22: warranty cards, each known by its make, model, serial
// number, customer name and plan together. The warranty period comes, last
// one winning, from the stored card (or the shop's setting for a new one),
// the make and model, the plan and the file; the end date follows from the
// purchase date and that period.
#include "referenceimports/ReferenceImportFrame.h"
#include "referenceimports/ReferenceImporters.h"
#include "referenceimports/WarrantyPeriods.h"

#include "app/AppGlobals.h"
#include "core/clsMath.h"
#include "core/clsStrings.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "database/mod35General.h"
#include "imports/mod35Import.h"
#include "shopenv/ShopConnections.h"
#include "shopenv/mod35Security.h"

#include <QDate>

namespace referenceimports {

// The period code is the index into this table: code 8 gives 183 days and code 11 gives 731. The
// order has to agree with the codes WarrantyPeriodCode returns. Codes outside the table, such as
// 20 and 99, and negative ones give nullopt, so the caller must handle lifetime itself.
std::optional<int> WarrantyPeriodDays(int code) {
  static const int days[] = {0,   30,  60,   90,   100,  120,  150,  180,  183,  365,
                             548, 731, 1096, 1461, 1826, 2192, 2557, 2922, 3287, 3653};
  if (code >= 0 && code < int(std::size(days))) {
    return days[code];
  }
  return std::nullopt;
}

} // namespace referenceimports

namespace mod35Import {

namespace {

using referenceimports::lastSql;
using referenceimports::Outcome;
using referenceimports::ReferenceImportFrame;

// The trailing space matters, since record() appends FROM directly after this list. A column that
// record() or copyCustomer() reads or sets on the card has to be listed here.
const char *const kCardColumns =
    "WarrKey,WarrDateCreated,WarrExportRecordChanged,WarrDateRecordUpdated,WarrMake,WarrModel,"
    "WarrDesc,"
    "WarrCategory,WarrSerialNo,WarrReference1,WarrReference2,WarrReference3,WarrReference4,"
    "WarrCustNo,WarrCustName,WarrContactName,WarrAddress1,WarrAddress2,WarrCity,WarrProvince,"
    "WarrPostalCode,WarrCountry,WarrPhoneBusiness,WarrPhoneHome,WarrPhoneMobile,WarrFax,"
    "WarrEmail,WarrDatePurchased,WarrStoreNo,WarrPurchasedFrom,WarrPlan,WarrWarranty,"
    "WarrBillingNo,WarrDateEnds,WarrPrintNotes,WarrPrivateNotes ";

// The contact columns a new card copies from its customer (Cust... to
// Warr...).
const char *const kContactColumns[] = {"ContactName", "Address1",    "Address2", "City",
                                       "Province",    "PostalCode",  "Country",  "PhoneBusiness",
                                       "PhoneHome",   "PhoneMobile", "Fax",      "Email"};

QString quoted(const QString &text) {
  return QLatin1Char('\'') + mod35General::QuoteSQLText(text) + QLatin1Char('\'');
}

class WarrantyCardsImport {
public:
  explicit WarrantyCardsImport(const ImportCall &call)
      : frame_(QStringLiteral("Warranty Cards"), call), call_(call) {}

  void run() {
    frame_.begin();
    // The shop's default is read once, before the records, so new cards of one run start from the
    // same period.
    defaultWarranty_ = rt::CLng(rt::Variant(gMath().ToNumber(mod35Security::GetGlobalSetting(
        QStringLiteral("WarrDefaultWarrantyNew"), rt::Variant(0)))));
    frame_.run([this] { return record(); });
    frame_.finish();
  }

private:
  Outcome record();
  void copyCustomer(ado::Recordset &rs, qint32 number, const QString &name);

  ReferenceImportFrame frame_;
  ImportCall call_;
  qint32 defaultWarranty_ = 0;
};

// Finds the card, then fills it in layers: new-card defaults, make and model, customer, and the
// file's fields. Each text field hands the column's present value to ReadImportText as its
// fallback, so the order of the blocks decides which source wins, and moving one changes the
// result.
Outcome WarrantyCardsImport::record() {
  const QString make = ReadImportText(1, 30, QString());
  // The model is stripped before it is both searched for and stored, so a later import of the same
  // line looks for the form the card holds.
  const QString model = gStrings().StripVerticalBars(ReadImportText(2, 40, QString()));
  const QString serial = ReadImportText(5, 40, QString());
  const QString customerName = ReadImportText(11, 70, QString());
  const QString plan = ReadImportText(27, 20, QString());
  // When several cards share the five key values, the descending WarrKey puts the highest key
  // first, and only that row is updated.
  ado::Recordset rs = gShopConnection.OpenKeyset(lastSql(
      QStringLiteral("SELECT ") + QLatin1String(kCardColumns) +
      QStringLiteral("FROM WarrantyCards WHERE (WarrMake=") + quoted(make) +
      QStringLiteral(") AND (WarrModel=") + quoted(model) + QStringLiteral(") AND (WarrSerialNo=") +
      quoted(serial) + QStringLiteral(") AND (WarrCustName=") + quoted(customerName) +
      QStringLiteral(") AND (WarrPlan=") + quoted(plan) +
      QStringLiteral(") ORDER BY WarrKey DESC")));
  const bool isNew = rs.Eof();
  // This check stands before AddNew and the first assignment, so a skipped record leaves the table
  // untouched.
  if (isNew ? !frame_.mode().mayAdd : !frame_.mode().mayUpdate) {
    return Outcome::Skipped;
  }
  auto set = [&](const char *column, const rt::Variant &value) {
    rs.setValue(QString::fromLatin1(column), value);
  };
  auto stored = [&](const char *column) {
    return rt::TextOf(rs.value(QString::fromLatin1(column)));
  };
  auto text = [&](int f, const char *column, int length) {
    set(column, rt::Variant(ReadImportText(f, length, stored(column))));
  };
  const rt::Variant now = rt::Variant::fromDate(mod35General::GetServerNow());
  if (isNew) {
    rs.AddNew();
    set("WarrDateCreated", now);
    set("WarrCountry", rt::Variant(gLocationCountry));
    set("WarrWarranty", rt::Variant(std::int16_t(defaultWarranty_)));
  }
  if (call_.updateRecordChanged) {
    set("WarrExportRecordChanged", rt::Variant(mod35General::SQLBooleanNumber(true)));
  }
  set("WarrDateRecordUpdated", now);
  set("WarrMake", rt::Variant(make));
  set("WarrModel", rt::Variant(model));

  const QString noLock = QLatin1Char(' ') + gNoLockHint + QLatin1Char(' ');
  ado::Recordset makeModel = gShopReadConnection.OpenReadOnly(
      lastSql(QStringLiteral("SELECT ModelDesc,Category,ModelWarranty FROM MakesModels") + noLock +
              QStringLiteral("WHERE (Make=") + quoted(make) + QStringLiteral(") AND (Model=") +
              quoted(model) + QLatin1Char(')')));
  // This runs for existing cards too, so the model's description and category replace the stored
  // ones before fields 3 and 4 are read.
  if (!makeModel.Eof()) {
    set("WarrDesc", rt::Variant(rt::TextOf(makeModel.value(0))));
    set("WarrCategory", rt::Variant(rt::TextOf(makeModel.value(1))));
    const rt::Variant period = makeModel.value(2);
    // Code 99 means the system default, so it leaves the period already on the card. A row found
    // with an empty model gives its description and category but no period.
    if (!model.isEmpty() && !period.isNull() && rt::CLng(period) != 99) {
      set("WarrWarranty", period);
    }
  }
  makeModel.Close();

  text(3, "WarrDesc", 60);
  text(4, "WarrCategory", 20);
  set("WarrSerialNo", rt::Variant(serial));
  text(6, "WarrReference1", 30);
  text(7, "WarrReference2", 30);
  text(8, "WarrReference3", 30);
  text(9, "WarrReference4", 30);
  if (ImportFieldSupplied(10)) {
    const qint32 customer = ReadImportCustomerNumber(10);
    set("WarrCustNo", rt::Variant(customer));
    // Only a new card takes the customer's contact data and notes.
    if (isNew && customer != 0) {
      // This has to come before the contact fields are read, because the copied values are their
      // fallbacks, and after WarrCustNo is set, because copyCustomer() puts that back to 0 for an
      // unknown customer.
      copyCustomer(rs, customer, customerName);
    }
  }
  set("WarrCustName", rt::Variant(customerName));
  text(12, "WarrContactName", 32);
  text(13, "WarrAddress1", 40);
  text(14, "WarrAddress2", 40);
  text(15, "WarrCity", 32);
  QString province = ReadImportText(16, 32, stored("WarrProvince"));
  // Two or three characters are taken as a province code, so "on" is stored as "ON" while
  // "Ontario" keeps its case.
  if (province.size() == 2 || province.size() == 3) {
    province = rt::UCase(province);
  }
  set("WarrProvince", rt::Variant(province));
  set("WarrPostalCode", rt::Variant(rt::UCase(ReadImportText(17, 10, stored("WarrPostalCode")))));
  text(18, "WarrCountry", 43);
  text(19, "WarrPhoneBusiness", 23);
  text(20, "WarrPhoneHome", 23);
  text(21, "WarrPhoneMobile", 23);
  text(22, "WarrFax", 23);
  text(23, "WarrEmail", 200);
  set("WarrDatePurchased", ReadImportDate(24, rs.value(QStringLiteral("WarrDatePurchased"))));
  if (ImportFieldSupplied(25)) {
    set("WarrStoreNo", rt::Variant(ReadImportCustomerNumber(25)));
  }
  text(26, "WarrPurchasedFrom", 50);
  set("WarrPlan", rt::Variant(plan));

  // The plan's period comes after the model's and so overrides it; a missing plan row, a null
  // period or 99 keeps what the card has.
  if (!plan.isEmpty()) {
    ado::Recordset plans = gShopReadConnection.OpenReadOnly(
        lastSql(QStringLiteral("SELECT PlanWarranty FROM WarrantyPlans") + noLock +
                QStringLiteral("WHERE PlanName=") + quoted(plan.trimmed())));
    if (!plans.Eof()) {
      const rt::Variant period = plans.value(0);
      if (!period.isNull() && rt::CLng(period) != 99) {
        set("WarrWarranty", period);
      }
    }
    plans.Close();
  }
  // A negative number still gives 99 here, although the default words are switched off, and the
  // card then gets no end date.
  if (ImportFieldSupplied(28)) {
    set("WarrWarranty", rt::Variant(std::int16_t(referenceimports::WarrantyPeriodCode(
                            ReadImportText(28, 100, QString()), false))));
  }
  if (ImportFieldSupplied(29)) {
    set("WarrBillingNo", rt::Variant(ReadImportCustomerNumber(29)));
  }

  // Both values are read back from the record because either may come from the stored card instead
  // of the file. For example, a purchase on 1 January 2020 with "3" in field 28 gives code 12,
  // 1096 days and an end date of 1 January 2023.
  const rt::Variant purchased = rs.value(QStringLiteral("WarrDatePurchased"));
  const rt::Variant period = rs.value(QStringLiteral("WarrWarranty"));
  rt::Variant ends = rt::Variant::null();
  if (!purchased.isNull() && !purchased.isEmpty() && !period.isNull() && !period.isEmpty()) {
    const int code = rt::CLng(period);
    // Lifetime has no day count in the table, so the last day of the year 9999 stands for it.
    if (code == 20) {
      ends = rt::Variant::fromDate(rt::FromQDateTime(QDateTime(QDate(9999, 12, 31), QTime(0, 0))));
    } else if (const std::optional<int> days = referenceimports::WarrantyPeriodDays(code)) {
      // Fix drops any time of day from the purchase date, so the end is a whole date. Code 0 makes
      // it equal to the purchase date.
      ends = rt::Variant::fromDate(rt::Fix(rt::CDate(purchased)) + *days);
    }
  }
  set("WarrDateEnds", ends);
  text(30, "WarrPrintNotes", 0);
  text(31, "WarrPrivateNotes", 0);
  rs.Update();
  rs.Close();
  return isNew ? Outcome::Added : Outcome::Updated;
}

// Fills a new card from the customer's row. An unknown number becomes 0 on the card, and the
// import goes on without customer data.
void WarrantyCardsImport::copyCustomer(ado::Recordset &rs, qint32 number, const QString &name) {
  QString columns = QStringLiteral("CustName");
  for (const char *c : kContactColumns) {
    columns += QStringLiteral(",Cust") + QLatin1String(c);
  }
  ado::Recordset customer = gShopReadConnection.OpenReadOnly(lastSql(
      QStringLiteral("SELECT ") + columns +
      QStringLiteral(",CustCopyPublicNotes,CustPrintNotes,CustCopyPrivateNotes,CustPrivateNotes "
                     "FROM Customers ") +
      gNoLockHint + QStringLiteral(" WHERE CustNo=") + QString::number(number)));
  if (customer.Eof()) {
    rs.setValue(QStringLiteral("WarrCustNo"), rt::Variant(qint32(0)));
    return;
  }
  // The comparison is exact, including case, and a difference is only logged: the data is still
  // copied, and record() afterwards stores the file's name.
  if (rt::TextOf(customer.value(QStringLiteral("CustName"))) != name) {
    ReferenceImportFrame::log(QStringLiteral("Warning: ") + referenceimports::recordText() +
                              QStringLiteral(": Name on customer account does not match with "
                                             "imported customer name"));
  }
  // Each listed contact column is overwritten, so the customer's country takes the place of the
  // location's default set in record().
  for (const char *c : kContactColumns) {
    rs.setValue(QStringLiteral("Warr") + QLatin1String(c),
                rt::Variant(rt::TextOf(customer.value(QStringLiteral("Cust") + QLatin1String(c)))));
  }
  if (gMath().ToBoolean(customer.value(QStringLiteral("CustCopyPublicNotes")))) {
    rs.setValue(QStringLiteral("WarrPrintNotes"),
                rt::Variant(rt::TextOf(customer.value(QStringLiteral("CustPrintNotes")))));
  }
  if (gMath().ToBoolean(customer.value(QStringLiteral("CustCopyPrivateNotes")))) {
    rs.setValue(QStringLiteral("WarrPrivateNotes"),
                rt::Variant(rt::TextOf(customer.value(QStringLiteral("CustPrivateNotes")))));
  }
}

} // namespace

void ImportWarrantyCards(const ImportCall &call) {
  WarrantyCardsImport(call).run();
}

} // namespace mod35Import
