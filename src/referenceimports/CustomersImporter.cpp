// Import type 8: customer accounts with their internet row, in two passes.
// Pass 1 writes one customer per record; pass 2 then settles what a single
// record cannot: billing relations between customers and documents, and the
// tax rates and rules the file left to the customer's province.
//
// What pass 2 must complete (the customers written, with the not-supplied
// bits of each tax of a new customer) is never kept in the customer's rows:
// other programs read the tax rates while the import runs, and a run that
// ends early must leave only real rates behind. It is kept with the
// source's progress mark (ImportPending, written in each record's
// transaction), so that a run cut off (a crash, a full disk, the program's
// stop) leaves its customers to the run that takes the file up again: that
// run's pass 2 settles them with its own. Pass 2 reads that list a part at
// a time and removes each part once settled, so that neither a file of
// millions of customers nor a stop in the middle of pass 2 costs the whole
// list again. Only a source without a mark (a table of an SQL server) has
// its list in memory. Rates at or above 1000000 are markers an earlier
// program may have left; both passes still read them, and pass 2 resolves
// them.
#include "referenceimports/ReferenceImportFrame.h"
#include "referenceimports/ReferenceImporters.h"

#include "app/AppGlobals.h"
#include "app/ProcessHost.h"
#include "app/ProcessStop.h"
#include "core/clsMath.h"
#include "core/clsStrings.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "database/mod35General.h"
#include "database/mod35Series.h"
#include "environment/clsEncryptionLegacy.h"
#include "imports/ImportProgress.h"
#include "imports/mod35Import.h"
#include "shopenv/ShopConnections.h"
#include "shopenv/clsMDRGeoData.h"
#include "shopenv/mod35Security.h"

#include <array>
#include <map>
#include <set>
#include <vector>

namespace mod35Import {

namespace {

using referenceimports::accountText;
using referenceimports::lastSql;
using referenceimports::Outcome;
using referenceimports::recordText;
using referenceimports::ReferenceImportFrame;
using referenceimports::rowFound;

// Rule bits of a tax's rules column.
enum TaxRule : int {
  trParts = 1,
  trLabour = 2,
  trShipping = 4,
  trHandling = 8,
  trTravel = 16,
  trCompound = 32,
  trRoundUp = 64,
  trRateNotSupplied = 128 // in a mask only
};

constexpr double kMarkerBase = 1000000;

// Rule bits by their field's offset from the tax's base field.
struct RuleField {
  int offset;
  int bit;
  const char *taxColumn; // of the Taxes row, followed by the tax number
};
const RuleField kRuleFields[] = {{1, trCompound, "TaxCompound"}, {2, trParts, "TaxParts"},
                                 {3, trLabour, "TaxLabor"},      {4, trShipping, "TaxShipping"},
                                 {5, trHandling, "TaxHandling"}, {6, trTravel, "TaxTravel"},
                                 {7, trRoundUp, "TaxRoundUp"}};

int rateField(int tax) {
  return tax == 1 ? 24 : tax == 2 ? 31 : 39;
}
int baseField(int tax) {
  return tax == 1 ? 23 : rateField(tax);
}
QString rateColumn(int tax) {
  return QStringLiteral("CustTax%1Rate").arg(tax);
}
QString rulesColumn(int tax) {
  return QStringLiteral("CustTax%1Rules").arg(tax);
}

struct Marker {
  double rate = 0;
  int mask = 0;
};
bool isMarker(double value) {
  return value >= kMarkerBase;
}
Marker decode(double marker) {
  const qint64 m = qint64(std::llround(marker)) - qint64(kMarkerBase);
  const int mask = int(m % 1000);
  return {double((m - mask) / 1000) / 1000.0, mask};
}

// Any value other than 0 (and Null) is true, as Yes/No columns read.
bool truth(const rt::Variant &v) {
  if (v.isBoolean()) {
    return v.boolValue();
  }
  return !v.isNull() && !v.isEmpty() && gMath().ToNumber(v) != 0;
}
qint32 whole(const rt::Variant &v) {
  return v.isNull() || v.isEmpty() ? 0 : rt::CLng(v);
}
rt::Variant yesNo(bool flag) {
  return rt::Variant(mod35General::SQLBooleanNumber(flag));
}

QString field(int f) {
  return QStringLiteral(": Field ") + ImportFieldName(f);
}

// The 16-bit code of a billing message (field 50).
int billingMessageCode(const QString &word) {
  if (word.isEmpty() || word == QLatin1String("MESSAGE") ||
      word == QLatin1String("MESSAGE:BILLEDTOTHISCUSTOMER")) {
    return 0;
  }
  if (word == QLatin1String("CHARGES") || word == QLatin1String("ALLCHARGESBEFOREDISCOUNT")) {
    return 1;
  }
  if (word == QLatin1String("TEMPLATE") || word == QLatin1String("ANEMPTYCHARGESTEMPLATE")) {
    return 2;
  }
  ImportWarning(50, QStringLiteral(": Invalid data (Defaulted to 'Billed to this Customer')"));
  return 0;
}

// Payment terms (field 23) in 5-day steps, at most 24 (120 days).
int paymentTermsCode(const QString &word) {
  if (word.isEmpty() || word == QLatin1String("COD") || word == QLatin1String("C.O.D.")) {
    return 0;
  }
  const double days = rt::Int(gMath().ToNumber(rt::Variant(word)));
  if (days == 0) {
    return 0;
  }
  if (days < 0) {
    ImportWarning(23, QStringLiteral(": Invalid data (Defaulted to COD)"));
    return 0;
  }
  return int(std::min(std::ceil(days / 5), 24.0));
}

// Spaces removed, upper-cased: the form in which the word fields are compared.
QString wordOf(int f) {
  return rt::UCase(gStrings().StripSpaces(ReadImportText(f, 100, QString())));
}

using Masks = std::array<int, 3>;

// The three masks as one number of the pending items (each below 256).
qint32 packed(const Masks &m) {
  return m[0] | (m[1] << 8) | (m[2] << 16);
}
Masks unpacked(qint32 v) {
  return {v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF};
}

class CustomersImport {
public:
  explicit CustomersImport(const ImportCall &call)
      : frame_(QStringLiteral("Customers"), call), call_(call) {}

  void run() {
    frame_.begin();
    // Customers that a run of this file cut off had still to settle.
    earlierPending_ = importprogress::PendingCount() > 0;
    shipVia_ = rt::TextOf(
        mod35Security::GetGlobalSetting(QStringLiteral("CustAcctShipVia"), rt::Variant(QString())));
    warrantyPlan_ = rt::TextOf(mod35Security::GetGlobalSetting(
        QStringLiteral("CustAcctWarrantyPlan"), rt::Variant(QString())));
    announce(QStringLiteral("Pass 1: Importing Data..."));
    try {
      frame_.run([this] { return record(); }, QStringLiteral("Pass 1: Importing Record"));
    } catch (const processstop::Stopped &) {
      // The program ends: pass 2 is left, with the rest of the file, to the
      // run that takes the file up again.
      throw;
    } catch (...) {
      // The customers written before the error still get what the province
      // gives them; the error and its statement are what the run reports.
      const QString failedSql = gImportLastSQL;
      try {
        verify();
      } catch (const std::exception &) {
      }
      gImportLastSQL = failedSql;
      throw;
    }
    verify();
    gShopConnection.Execute(lastSql(QStringLiteral(
        "INSERT INTO CustInternet (CustNo) SELECT DISTINCT Customers.CustNo FROM Customers LEFT "
        "JOIN CustInternet ON Customers.CustNo=CustInternet.CustNo WHERE CustInternet.CustNo IS "
        "NULL")));
    frame_.finish();
  }

private:
  static void announce(const QString &text) {
    gProgressStarted = false;
    gProgressCaption = text;
    processHost().setStatusText(text);
    processHost().processEvents();
  }

  QString recordLine(const char *what, qint32 number, const QString &name) const {
    return QString::fromLatin1(what) + recordText().mid(7) + QStringLiteral(": ") +
           accountText(number) + QStringLiteral(" - ") + name;
  }

  Outcome record();
  void writeTaxes(ado::Recordset &rs, bool isNew, Masks &masks);
  void writeInternet(qint32 number, bool othersCanBill);
  void verify();
  std::vector<std::pair<qint32, Masks>> toVerify(qint32 after) const;
  void verifyCustomer(qint32 number, const Masks &masks);

  ReferenceImportFrame frame_;
  ImportCall call_;
  QString shipVia_;
  QString warrantyPlan_;
  // A source without a mark: the customers this run stored, in number
  // order, with the bits of each tax the file left to the province; a
  // record counts once its transaction (or its group's) is committed.
  std::map<qint32, Masks> written_;
  // The source's mark held customers for pass 2 when the run began: a new
  // customer may have an item already (one deleted since).
  bool earlierPending_ = false;
};

const char *const kCustomerColumns =
    "CustDateRecordAdded,CustExportRecordChanged,CustDateRecordUpdated,CustNo,CustName,CustCode,"
    "CustInactive,CustContactName,CustAddress1,CustAddress2,CustCity,CustProvince,CustPostalCode,"
    "CustCountry,CustPhoneBusiness,CustPhoneHome,CustPhoneMobile,CustFax,CustEmail,CustWebSite,"
    "CustBillingNo,CustSince,CustDiscount,CustDiscountNoAutoCalc,CustCreditLimit,CustPayMethod,"
    "CustPayTerms,CustTax1Rate,CustTax1Rules,CustTax2Rate,CustTax2Rules,CustTax3Rate,"
    "CustTax3Rules,CustTaxExempt,CustPrintStatements,CustAllowBilling,CustPrintBilling,"
    "CustReference1,CustReference2,CustReference3,CustReference4,CustAdvertising,CustShipVia,"
    "CustWarrantyPlan,CustLanguage,CustPackCode,CustServCodeGroup,CustMarkupLevel,CustPrintNotes,"
    "CustCopyPublicNotes,CustPrivateNotes,CustCopyPrivateNotes,CustQBAltered,CustQBListID ";

Outcome CustomersImport::record() {
  // A number outside the accounts refuses the record rather than landing
  // on the first or last account.
  const std::optional<qint32> key = ReadImportKeyNumber(1, 0, 9999999, 0);
  if (!key) {
    return Outcome::Skipped;
  }
  qint32 number = *key;
  const QString name = ReadImportText(2, 70, QString());
  if (name.isEmpty()) {
    ImportDataError(field(2) + QStringLiteral(": No value"));
    return Outcome::Skipped;
  }
  ado::Recordset rs = gShopConnection.OpenKeyset(
      lastSql(QStringLiteral("SELECT ") + QLatin1String(kCustomerColumns) +
              QStringLiteral("FROM Customers WHERE CustNo=") + QString::number(number)));
  const bool existing = !rs.Eof() && number != 0;
  if (existing ? !frame_.mode().mayUpdate : !frame_.mode().mayAdd) {
    ReferenceImportFrame::log(recordLine("Skipping record ", number, name));
    return Outcome::Skipped;
  }

  QString code;
  if (existing) {
    code = ReadImportQuickCode(3, rt::TextOf(rs.value(QStringLiteral("CustCode"))));
    if (!code.isEmpty() && rowFound(QStringLiteral("SELECT CustNo FROM Customers ") + gNoLockHint +
                                    QStringLiteral("WHERE (CustNo<>") + QString::number(number) +
                                    QStringLiteral(") AND (CustCode='") +
                                    mod35General::QuoteSQLText(code) + QStringLiteral("')"))) {
      code.clear();
      ImportWarning(3, QStringLiteral(": Not a unique value (Defaulted to no Quick Code)"));
    }
    ReferenceImportFrame::log(recordLine("Updating record ", number, name));
  } else {
    code = ReadImportQuickCode(3, QString());
    if (!code.isEmpty() && rowFound(QStringLiteral("SELECT CustNo FROM Customers ") + gNoLockHint +
                                    QStringLiteral("WHERE CustCode='") +
                                    mod35General::QuoteSQLText(code) + QLatin1Char('\''))) {
      ImportDataError(field(3) + QStringLiteral(": Not a unique value"));
      return Outcome::Skipped;
    }
    rs.AddNew();
    if (number == 0) {
      number = mod35Series::GetCustomerNo();
      if (number == 0) {
        throw rt::RuntimeError(5, QStringLiteral("No customer number could be taken from the "
                                                 "number series"));
      }
    }
    ReferenceImportFrame::log(recordLine("Adding record ", number, name));
    const double now = mod35General::GetServerNow();
    rs.setValue(QStringLiteral("CustDateRecordAdded"), rt::Variant::fromDate(now));
    rs.setValue(QStringLiteral("CustBillingNo"), rt::Variant(number));
    rs.setValue(QStringLiteral("CustSince"), rt::Variant::fromDate(mod35General::GetServerDate()));
    rs.setValue(QStringLiteral("CustPrintStatements"), yesNo(true));
    rs.setValue(QStringLiteral("CustShipVia"), rt::Variant(shipVia_));
    rs.setValue(QStringLiteral("CustWarrantyPlan"), rt::Variant(warrantyPlan_));
    rs.setValue(QStringLiteral("CustCopyPublicNotes"), yesNo(true));
    rs.setValue(QStringLiteral("CustCopyPrivateNotes"), yesNo(true));
  }

  if (call_.updateRecordChanged) {
    rs.setValue(QStringLiteral("CustExportRecordChanged"), yesNo(true));
  }
  rs.setValue(QStringLiteral("CustDateRecordUpdated"),
              rt::Variant::fromDate(mod35General::GetServerNow()));
  rs.setValue(QStringLiteral("CustNo"), rt::Variant(number));
  rs.setValue(QStringLiteral("CustName"), rt::Variant(name));
  rs.setValue(QStringLiteral("CustCode"), rt::Variant(code));

  auto stored = [&](const char *column) { return rs.value(QString::fromLatin1(column)); };
  auto text = [&](int f, const char *column, int length) {
    const QString value = ReadImportText(f, length, rt::TextOf(stored(column)));
    rs.setValue(QString::fromLatin1(column), rt::Variant(value));
    return value;
  };
  auto boolean = [&](int f, const char *column) {
    const bool value = ReadImportBoolean(f, truth(stored(column)));
    rs.setValue(QString::fromLatin1(column), yesNo(value));
    return value;
  };
  auto amount = [&](int f, const char *column, double minimum, double maximum, int decimals) {
    const rt::Variant s = stored(column);
    const double value = ReadImportNumber(f, minimum, maximum, decimals,
                                          s.isNull() || s.isEmpty() ? 0 : gMath().ToNumber(s));
    rs.setValue(QString::fromLatin1(column), rt::Variant(value));
    return value;
  };

  boolean(4, "CustInactive");
  text(5, "CustContactName", 32);
  text(6, "CustAddress1", 40);
  text(7, "CustAddress2", 40);
  text(8, "CustCity", 32);
  QString province = ReadImportText(9, 32, rt::TextOf(stored("CustProvince")));
  if (province.size() == 2 || province.size() == 3) {
    province = rt::UCase(province);
  }
  rs.setValue(QStringLiteral("CustProvince"), rt::Variant(province));
  rs.setValue(QStringLiteral("CustPostalCode"),
              rt::Variant(rt::UCase(ReadImportText(10, 10, rt::TextOf(stored("CustPostalCode"))))));
  QString country = ReadImportText(11, 43, rt::TextOf(stored("CustCountry")));
  if (country.isEmpty()) {
    country = gMDRGeoData().GetCountryOfProvince(province, ImportNotice);
  }
  if (country.isEmpty()) {
    country = gLocationCountry;
  }
  rs.setValue(QStringLiteral("CustCountry"), rt::Variant(country));
  text(12, "CustPhoneBusiness", 23);
  text(13, "CustPhoneHome", 23);
  text(14, "CustPhoneMobile", 23);
  text(15, "CustFax", 23);
  text(16, "CustEmail", 200);
  text(17, "CustWebSite", 50);
  if (ImportFieldSupplied(18)) {
    const qint32 billing = ReadImportCustomerNumber(18);
    rs.setValue(QStringLiteral("CustBillingNo"), rt::Variant(billing == 0 ? number : billing));
  }
  rs.setValue(QStringLiteral("CustSince"), ReadImportDate(19, stored("CustSince")));
  const double discount = amount(20, "CustDiscount", 0, 100, 3);
  rs.setValue(QStringLiteral("CustDiscountNoAutoCalc"), rt::Variant(discount));
  amount(21, "CustCreditLimit", -gMaximumAmount, gMaximumAmount, gCurrencyDecimals);
  if (ImportFieldSupplied(22)) {
    rs.setValue(QStringLiteral("CustPayMethod"),
                rt::Variant(std::int16_t(PaymentMethodCode(ReadImportText(22, 100, QString())))));
  }
  if (ImportFieldSupplied(23)) {
    rs.setValue(QStringLiteral("CustPayTerms"),
                rt::Variant(std::int16_t(paymentTermsCode(wordOf(23)))));
  }
  Masks masks{0, 0, 0};
  writeTaxes(rs, !existing, masks);
  text(47, "CustTaxExempt", 20);
  boolean(48, "CustPrintStatements");
  const bool othersCanBill = boolean(49, "CustAllowBilling");
  if (othersCanBill) {
    rs.setValue(QStringLiteral("CustInactive"), yesNo(false));
  }
  if (ImportFieldSupplied(50)) {
    rs.setValue(QStringLiteral("CustPrintBilling"),
                rt::Variant(std::int16_t(billingMessageCode(wordOf(50)))));
  }
  text(51, "CustReference1", 30);
  text(52, "CustReference2", 30);
  text(53, "CustReference3", 30);
  text(54, "CustReference4", 30);
  text(55, "CustAdvertising", 20);
  text(56, "CustShipVia", 40);
  text(57, "CustWarrantyPlan", 20);
  if (ImportFieldSupplied(58)) {
    rs.setValue(QStringLiteral("CustLanguage"), rt::Variant(ImportLanguageCode(wordOf(58))));
  }
  text(59, "CustPackCode", 10);
  text(60, "CustServCodeGroup", 10);
  text(62, "CustPrintNotes", 0);
  boolean(63, "CustCopyPublicNotes");
  text(64, "CustPrivateNotes", 0);
  boolean(65, "CustCopyPrivateNotes");
  rs.setValue(QStringLiteral("CustQBAltered"),
              yesNo(!stored("CustQBListID").isNull() && !stored("CustQBListID").isEmpty()));
  rs.Update();
  rs.Close();
  writeInternet(number, othersCanBill);
  // Kept with the record, so that a cut-off run leaves it to the next.
  if (importprogress::SourceActive()) {
    importprogress::KeepPending(number, packed(masks), existing || earlierPending_);
  } else {
    frame_.afterCommit([this, number, masks] { written_[number] = masks; });
  }
  return existing ? Outcome::Updated : Outcome::Added;
}

void CustomersImport::writeTaxes(ado::Recordset &rs, bool isNew, Masks &masks) {
  double tax1Rate = 0;
  for (int tax = 1; tax <= 3; ++tax) {
    const rt::Variant storedRate = rs.value(rateColumn(tax));
    double rate = storedRate.isNull() || storedRate.isEmpty() ? 0 : gMath().ToNumber(storedRate);
    if (isMarker(rate)) {
      rate = decode(rate).rate;
    }
    const int rateF = rateField(tax);
    rate = ReadImportNumber(rateF, 0, 100, 3, rate);
    const qint32 storedRules = whole(rs.value(rulesColumn(tax)));
    qint32 rules = 0;
    int mask = 0;
    for (const RuleField &r : kRuleFields) {
      if (r.bit == trCompound && tax == 1) {
        continue;
      }
      const int f = baseField(tax) + r.offset;
      if (ReadImportBoolean(f, (storedRules & r.bit) != 0)) {
        rules |= r.bit;
      }
      if (isNew && !ImportFieldSupplied(f)) {
        mask |= r.bit;
      }
    }
    if (isNew && !ImportFieldSupplied(rateF)) {
      mask |= trRateNotSupplied;
    }
    rs.setValue(rulesColumn(tax), rt::Variant(rules));
    // A compound rate is kept as the equivalent rate on the amount before
    // taxes.
    if (tax > 1 && (rules & trCompound) != 0 && ImportFieldSupplied(rateF)) {
      rate = gMath().Round(rate * (1 + tax1Rate / 100), 3);
    }
    if (tax == 1) {
      tax1Rate = rate;
    }
    rs.setValue(rateColumn(tax), rt::Variant(rate));
    masks[std::size_t(tax - 1)] = mask;
  }
}

void CustomersImport::writeInternet(qint32 number, bool othersCanBill) {
  ado::Recordset rs = gShopConnection.OpenKeyset(lastSql(
      QStringLiteral("SELECT CustNo,CustNoAutoEmailRpt,CustNoAutoEmail,CustNoAutoEmailBillTo,"
                     "CustNoAutoFax,CustNoAutoFaxBillTo,CustNoAutoFaxRpt,CustNoAutoSMS,"
                     "CustNoAutoSMSBillTo,CustNoAutoExports,CustNoAutoWebSiteRepairStatus,"
                     "CustPassword FROM CustInternet WHERE CustNo=") +
      QString::number(number)));
  if (rs.Eof()) {
    rs.AddNew();
  }
  rs.setValue(QStringLiteral("CustNo"), rt::Variant(number));
  // The columns hold "no automatic ..." while the fields say "send"; the
  // "when billed to" ones are the field itself, and only for a customer
  // that others may bill.
  auto negated = [&](int f, const char *column) {
    const QString c = QString::fromLatin1(column);
    rs.setValue(c, yesNo(!ReadImportBoolean(f, !truth(rs.value(c)))));
  };
  auto billedTo = [&](int f, const char *column) {
    const QString c = QString::fromLatin1(column);
    rs.setValue(c, yesNo(ReadImportBoolean(f, truth(rs.value(c))) && othersCanBill));
  };
  negated(66, "CustNoAutoEmail");
  billedTo(67, "CustNoAutoEmailBillTo");
  negated(68, "CustNoAutoEmailRpt");
  negated(69, "CustNoAutoFax");
  billedTo(70, "CustNoAutoFaxBillTo");
  negated(71, "CustNoAutoFaxRpt");
  negated(72, "CustNoAutoSMS");
  billedTo(73, "CustNoAutoSMSBillTo");
  negated(74, "CustNoAutoExports");
  negated(75, "CustNoAutoWebSiteRepairStatus");
  // The password is stored encoded; its clear text lives only here, is
  // never logged (the reader's warning names no value) and is wiped after.
  QString clear =
      gEncryptionLegacy().DecryptPassword(rt::TextOf(rs.value(QStringLiteral("CustPassword"))));
  QString password = ReadImportText(76, 20, clear);
  rs.setValue(QStringLiteral("CustPassword"),
              rt::Variant(gEncryptionLegacy().EncryptPassword(password)));
  clear.fill(QLatin1Char(' '));
  password.fill(QLatin1Char(' '));
  rs.Update();
  rs.Close();
}

// The customers after `after` that pass 2 settles next, in number order:
// a part of the source's list, or all that this run stored.
std::vector<std::pair<qint32, Masks>> CustomersImport::toVerify(qint32 after) const {
  constexpr int kPart = 1000;
  std::vector<std::pair<qint32, Masks>> part;
  if (importprogress::SourceActive()) {
    for (const auto &[number, value] : importprogress::PendingItems(after, kPart)) {
      part.emplace_back(number, unpacked(value));
    }
  } else {
    for (auto it = written_.upper_bound(after); it != written_.end() && part.size() < kPart; ++it) {
      part.push_back(*it);
    }
  }
  return part;
}

void CustomersImport::verify() {
  announce(QStringLiteral("Pass 2: Verifying Data..."));
  // Customers that an earlier program left with markers are settled too,
  // their masks read from the markers. Only the customers stored are on the
  // list: those of a record or group that was undone (a full disk) are not
  // there to verify. This run's masks replace an earlier run's for a
  // customer that both wrote.
  const QString kept = importprogress::PendingItemsQuery();
  ado::Recordset marked = gShopReadConnection.OpenReadOnly(lastSql(
      QStringLiteral("SELECT CustNo FROM Customers ") + gNoLockHint +
      QStringLiteral("WHERE (CustTax1Rate>=1000000)") +
      (kept.isEmpty() ? QString()
                      : QStringLiteral(" AND (CustNo NOT IN (") + kept + QStringLiteral("))")) +
      QStringLiteral(" ORDER BY CustNo")));
  std::set<qint32> markedOnly;
  for (; !marked.Eof(); marked.MoveNext()) {
    const qint32 number = rt::CLng(marked.value(0));
    if (written_.count(number) == 0) {
      markedOnly.insert(number);
    }
  }
  marked.Close();
  gImportRecordNumber = 0;
  gImportRecordCount =
      qint32(markedOnly.size()) +
      (importprogress::SourceActive() ? importprogress::PendingCount() : qint32(written_.size()));
  ReferenceImportFrame::log(QStringLiteral("Pass 2: Verifying %1 Customer%2")
                                .arg(gImportRecordCount)
                                .arg(gImportRecordCount == 1 ? QString() : QStringLiteral("s")));
  auto settle = [&](qint32 number, const Masks &masks) {
    // Between two customers, each stored on its own: on the program's stop
    // the rest of the list waits for the run that takes the file up again.
    processstop::throwIfRequested();
    ++gImportRecordNumber;
    // The miscellaneous account is left as it is.
    if (number != 0) {
      verifyCustomer(number, masks);
    }
    ShowImportProgress(QStringLiteral("Pass 2: Verifying Record"));
    processHost().processEvents();
  };
  auto markedUpTo = markedOnly.begin();
  for (auto part = toVerify(-1); !part.empty(); part = toVerify(part.back().first)) {
    for (const auto &[number, masks] : part) {
      for (; markedUpTo != markedOnly.end() && *markedUpTo < number; ++markedUpTo) {
        settle(*markedUpTo, Masks{0, 0, 0});
      }
      settle(number, masks);
    }
    // Settled: not for a later run of the source.
    importprogress::ClearPending(part.back().first);
  }
  for (; markedUpTo != markedOnly.end(); ++markedUpTo) {
    settle(*markedUpTo, Masks{0, 0, 0});
  }
  importprogress::ClearPending();
  written_.clear();
  earlierPending_ = false;
}

void CustomersImport::verifyCustomer(qint32 number, const Masks &masks) {
  ado::Recordset rs = gShopConnection.OpenKeyset(lastSql(
      QStringLiteral("SELECT CustNo,CustProvince,CustInactive,CustBillingNo,CustAllowBilling,"
                     "CustTax1Rate,CustTax2Rate,CustTax3Rate,CustTax1Rules,CustTax2Rules,"
                     "CustTax3Rules FROM Customers WHERE CustNo=") +
      QString::number(number)));
  if (rs.Eof()) {
    return;
  }
  const QString no = QString::number(number);
  auto warn = [&](const QString &reason) {
    ReferenceImportFrame::log(QStringLiteral("Warning: Customer ") + accountText(number) + reason);
  };
  const QString noLock = QStringLiteral(" ") + gNoLockHint;
  qint32 billingNo = whole(rs.value(QStringLiteral("CustBillingNo")));
  if (!rowFound(QStringLiteral("SELECT CustNo FROM Customers") + noLock +
                QStringLiteral("WHERE CustNo=") + QString::number(billingNo))) {
    billingNo = number;
    rs.setValue(QStringLiteral("CustBillingNo"), rt::Variant(billingNo));
    warn(QStringLiteral(": Field Billing Customer Number: Customer Number not found (Defaulted to "
                        "Shipping Customer account)"));
  }
  const QString billedByOthers = QStringLiteral("SELECT CustNo FROM Customers") + noLock +
                                 QStringLiteral("WHERE (CustBillingNo=") + no +
                                 QStringLiteral(") AND (CustNo<>CustBillingNo)");
  bool allowBilling = truth(rs.value(QStringLiteral("CustAllowBilling")));
  if (!allowBilling && (rowFound(billedByOthers) ||
                        rowFound(QStringLiteral("SELECT RONo FROM RepairOrders") + noLock +
                                 QStringLiteral("WHERE (ROBillingNo=") + no +
                                 QStringLiteral(") AND (ROCustNo<>ROBillingNo)")) ||
                        rowFound(QStringLiteral("SELECT InvNo FROM Invoices") + noLock +
                                 QStringLiteral("WHERE (InvBillingNo=") + no +
                                 QStringLiteral(") AND (InvCustNo<>InvBillingNo)")))) {
    allowBilling = true;
    rs.setValue(QStringLiteral("CustAllowBilling"), yesNo(true));
    warn(QStringLiteral(": Field Others Can Bill: Third-party billing may not be disabled"));
  }
  if (allowBilling && billingNo != number) {
    billingNo = number;
    rs.setValue(QStringLiteral("CustBillingNo"), rt::Variant(billingNo));
    warn(QStringLiteral(": Field Billing Customer Number: Cannot bill to another party when "
                        "third-party billing enabled (Defaulted Billing account to Shipping "
                        "account)"));
  }

  // The customer's own province decides, also for a customer billed to
  // another account.
  const QString province = rt::TextOf(rs.value(QStringLiteral("CustProvince")));
  ado::Recordset taxes = gShopReadConnection.OpenReadOnly(lastSql(
      QStringLiteral("SELECT TaxRate1,TaxParts1,TaxLabor1,TaxShipping1,TaxHandling1,TaxTravel1,"
                     "TaxRoundUp1,TaxRate2,TaxCompound2,TaxParts2,TaxLabor2,TaxShipping2,"
                     "TaxHandling2,TaxTravel2,TaxRoundUp2,TaxRate3,TaxCompound3,TaxParts3,"
                     "TaxLabor3,TaxShipping3,TaxHandling3,TaxTravel3,TaxRoundUp3 FROM Taxes") +
      noLock + QStringLiteral("WHERE ((TaxProvince='") + mod35General::QuoteSQLText(province) +
      QStringLiteral("') OR (TaxProvince='~')) AND (SessionID=0) ORDER BY ") +
      mod35General::SQLIf(QStringLiteral("TaxProvince='~'"), 1, 0)));
  for (int tax = 1; tax <= 3; ++tax) {
    double rate = gMath().ToNumber(rs.value(rateColumn(tax)));
    int mask = masks[std::size_t(tax - 1)];
    if (isMarker(rate)) {
      const Marker m = decode(rate);
      rate = m.rate;
      mask = m.mask;
      rs.setValue(rateColumn(tax), rt::Variant(rate));
    }
    // Only what the file left open comes from the province: a customer's
    // own rules stay, also when they are none at all.
    if (taxes.Eof() || mask == 0) {
      continue;
    }
    qint32 rules = whole(rs.value(rulesColumn(tax)));
    if ((mask & trRateNotSupplied) != 0) {
      rs.setValue(rateColumn(tax), taxes.value(QStringLiteral("TaxRate%1").arg(tax)));
    }
    for (const RuleField &r : kRuleFields) {
      if ((mask & r.bit) != 0 &&
          truth(taxes.value(QString::fromLatin1(r.taxColumn) + QString::number(tax)))) {
        rules |= r.bit;
      }
    }
    rs.setValue(rulesColumn(tax), rt::Variant(rules));
    processHost().processEvents();
  }
  if (truth(rs.value(QStringLiteral("CustInactive"))) && rowFound(billedByOthers)) {
    rs.setValue(QStringLiteral("CustInactive"), yesNo(false));
    warn(QStringLiteral(": Field Inactive: Customers billed as a third-party may not be inactive "
                        "(Defaulted to Active)"));
  }
  if (rs.EditMode() != 0) {
    rs.Update();
  }
  rs.Close();
}

} // namespace

void ImportCustomers(const ImportCall &call) {
  CustomersImport(call).run();
}

} // namespace mod35Import
