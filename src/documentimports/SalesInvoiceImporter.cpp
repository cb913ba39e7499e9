// Import type 27: every record becomes one new, complete sales invoice: its
// number, the customer account's defaults, the imported header fields and
// the tax region, the detail lines and notes, the charges, discount, taxes
// and grand total, its invoice ledger row and the stock movements of its
// part lines. An existing invoice is never changed.
//
// One record is one transaction (see ReferenceImportFrame): an invoice is
// stored with all its lines, its ledger row and its stock postings, or
// nothing of it is.
#include "documentimports/DocumentImporters.h"

#include "app/AppGlobals.h"
#include "core/clsMath.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "database/mod35General.h"
#include "database/mod35Series.h"
#include "documentimports/DetailCells.h"
#include "documentimports/DocumentCalculations.h"
#include "imports/mod35Import.h"
#include "referenceimports/PackageExpansion.h"
#include "referenceimports/ReferenceImportFrame.h"
#include "shopenv/ShopConnections.h"
#include "shopenv/clsMDRGeoData.h"
#include "shopenv/mod35Security.h"

namespace mod35Import {

using referenceimports::Outcome;
using referenceimports::ReferenceImportFrame;

namespace {

// Positions of the import fields, counted from 1. Fields 5 to 8 and 12 to 23 have no name here
// because headerFields passes their numbers directly. The detail cells run from 29 to 48, which
// makes 20 cells per record.
enum Field : int {
  fNumber = 1,
  fLocation = 2,
  fCustomer = 3,
  fName = 4,
  fProvince = 9,
  fPostalCode = 10,
  fCountry = 11,
  fBillTo = 24,
  fSalesperson = 25,
  fDate = 26,
  fPrintNotes = 27,
  fPrivateNotes = 28,
  fFirstDetail = 29,
  fLastDetail = 48
};

// The shop options the run reads once.
struct RunOptions {
  // Indexed by category in the order parts, labor, shipping, handling, travel. readOptions fills
  // it and newRecordDefaults reads it by that order, so the two name arrays must stay in step.
  std::array<bool, documentcalc::kCategories> discount{};
  // These three are converted once to the types the invoice columns get, and serve as defaults
  // until a customer or billing account replaces them.
  rt::Variant payMethod;
  rt::Variant payTerms;
  rt::Variant discountRate;
  std::array<bool, 4> copyReference{};
};

// Called once before the first record, so all records of a run see the same settings even if
// someone changes them meanwhile.
RunOptions readOptions() {
  RunOptions o;
  auto flag = [](const char *name, bool def) {
    const rt::Variant v =
        mod35Security::GetGlobalSetting(QString::fromLatin1(name), rt::Variant(def));
    return gMath().ToBoolean(v);
  };
  auto number = [](const char *name) {
    return gMath().ToNumber(
        mod35Security::GetGlobalSetting(QString::fromLatin1(name), rt::Variant(0)));
  };
  const char *const discounts[] = {"DiscountParts", "DiscountLabor", "DiscountShipping",
                                   "DiscountHandling", "DiscountTravel"};
  // The name array holds five entries, so kCategories must not exceed five unless a name is added
  // here and in newRecordDefaults.
  for (int c = 0; c < documentcalc::kCategories; ++c) {
    o.discount[std::size_t(c)] = flag(discounts[c], true);
  }
  o.payMethod = rt::Variant(qint32(number("CustMiscPayMethod")));
  o.payTerms = rt::Variant(qint32(number("CustMiscPayTerms")));
  o.discountRate = rt::Variant(float(number("InvDefaultDiscountNew")));
  // The settings count from 1 and the array from 0: n = 0 reads InvCopyCustRef1 into element 0,
  // which customerDefaults uses for CustReference1.
  for (int n = 0; n < 4; ++n) {
    o.copyReference[std::size_t(n)] =
        flag(qPrintable(QStringLiteral("InvCopyCustRef%1").arg(n + 1)), false);
  }
  return o;
}

QString textOf(const rt::Variant &v) {
  return rt::TextOf(v);
}

// Notes the statement before opening it, so gImportLastSQL already holds the right text if the
// open fails. It is also handed to ClassifyDetailCell as the way to query the shop database.
ado::Recordset lookUp(const QString &sql) {
  gImportLastSQL = sql;
  return gShopConnection.OpenReadOnly(sql);
}

// Text taken from a record must go through here before it becomes part of a statement, since it
// may itself contain quotes.
QString quoted(const QString &text) {
  return QLatin1Char('\'') + mod35General::QuoteSQLText(text) + QLatin1Char('\'');
}

// The taxes of a Taxes row as rates and TaxRules; none without a row.
void setTaxesFromRow(ado::Recordset &invoice, const ado::Recordset &taxes) {
  // The Taxes table keeps one yes/no column per rule, while the invoice keeps one number per tax.
  // Each flag that is on adds its constant to that number.
  for (int x = 1; x <= 3; ++x) {
    const QString n = QString::number(x);
    auto on = [&](const char *flag) {
      return gMath().ToBoolean(taxes.value(QLatin1String(flag) + n));
    };
    qint32 rules = 0;
    rules += on("TaxParts") ? documentcalc::trParts : 0;
    rules += on("TaxLabor") ? documentcalc::trLabor : 0;
    rules += on("TaxShipping") ? documentcalc::trShipping : 0;
    rules += on("TaxHandling") ? documentcalc::trHandling : 0;
    rules += on("TaxTravel") ? documentcalc::trTravel : 0;
    rules += on("TaxRoundUp") ? documentcalc::trRoundUp : 0;
    // Only taxes 2 and 3 can be compound. taxesSQL selects no TaxCompound1 column, so asking for
    // it would fail.
    if (x > 1) {
      rules += on("TaxCompound") ? documentcalc::trCompound : 0;
    }
    invoice.setValue(QStringLiteral("InvTax") + n + QStringLiteral("Rate"),
                     taxes.value(QStringLiteral("TaxRate") + n));
    invoice.setValue(QStringLiteral("InvTax") + n + QStringLiteral("Rules"), rt::Variant(rules));
  }
}

// The condition is joined to the SessionID test with AND, so a caller that uses OR must bracket
// the whole of it. The '~' row sorts as 1 and others as 0, so it comes last and acts as the
// fallback: with rows for 'ON' and '~', the first row read is 'ON'.
QString taxesSQL(const QString &where) {
  return QStringLiteral(
             "SELECT TaxRate1,TaxParts1,TaxLabor1,TaxShipping1,TaxHandling1,TaxTravel1,TaxRoundUp1,"
             "TaxRate2,TaxCompound2,TaxParts2,TaxLabor2,TaxShipping2,TaxHandling2,TaxTravel2,"
             "TaxRoundUp2,TaxRate3,TaxCompound3,TaxParts3,TaxLabor3,TaxShipping3,TaxHandling3,"
             "TaxTravel3,TaxRoundUp3 FROM Taxes") +
         gNoLockHint + QStringLiteral(" WHERE ") + where +
         QStringLiteral(" AND (SessionID=0) ORDER BY ") +
         mod35General::SQLIf(QStringLiteral("TaxProvince='~'"), 1, 0);
}

// The values one record carries from step to step.
struct Record {
  // Stays 0 until run has settled the number; nothing that writes lines may be called before then.
  qint32 invoiceNo = 0;
  // 0 means no customer account. customerDefaults also resets it to 0 when the account does not
  // exist, and headerFields then picks the taxes by province.
  qint32 customerNo = 0;
  QString customerName;
  qint32 billingNo = 0;
  // Price level for the detail lines, valid from 0 to 4. It comes from the customer and is
  // replaced by the billing account's level if that account is found.
  qint32 markupLevel = 0;
  // Comes from the customer account alone; the billing account does not change it.
  QString serviceGroup;
};

// Builds one invoice and is used for one record only. The header row stays pending in invoice_
// from AddNew until the last step of run, while detail lines are written as they are found. The
// steps share r_ and invoice_, and later steps overwrite or fall back on what earlier ones put
// there.
class SalesInvoiceRecord {
public:
  SalesInvoiceRecord(ReferenceImportFrame &frame, const RunOptions &options)
      : frame_(frame), options_(options) {}
  Outcome run();

private:
  void defaultTaxes();
  void newRecordDefaults();
  void customerDefaults();
  void headerFields();
  void detailLines();
  void notes();

  // Passes the column's present value as the fallback, so a default set by an earlier step
  // survives when the record brings nothing for the field. This is why the defaults must be in
  // place before headerFields and notes run.
  void text(int field, const char *column, int length) {
    const QString c = QString::fromLatin1(column);
    invoice_.setValue(c, rt::Variant(ReadImportText(field, length, textOf(invoice_.value(c)))));
  }
  void addLine(const QString &partNo, qint32 location, qint32 lineType, const QString &description,
               const rt::Variant &quantity, const rt::Variant &price);

  // Held by reference: the frame and the options must outlive this object.
  ReferenceImportFrame &frame_;
  const RunOptions &options_;
  Record r_;
  ado::Recordset invoice_;
  ado::Recordset lines_;
};

Outcome SalesInvoiceRecord::run() {
  // 0 is the default as well as the lower limit, and means that a number is to be drawn from a
  // series below.
  r_.invoiceNo = qint32(ReadImportNumber(fNumber, 0, 99999999, 0, 0));
  const QString businessLocation = ReadImportText(fLocation, 20, QString());
  if (ImportFieldSupplied(fCustomer)) {
    r_.customerNo = ReadImportCustomerNumber(fCustomer);
  }
  r_.customerName = ReadImportText(fName, 70, QString());

  const QString invoiceSql =
      QStringLiteral("SELECT * FROM Invoices WHERE InvNo=") + QString::number(r_.invoiceNo);
  gImportLastSQL = invoiceSql;
  // One recordset serves two purposes: it shows whether the number is taken and, if it is empty,
  // receives the new row.
  invoice_ = gShopConnection.OpenKeyset(invoiceSql);
  // Tested before anything is written, so a record with a used number leaves no trace but the
  // error.
  if (!invoice_.Eof()) {
    ImportDataError(QStringLiteral(": Field ") + ImportFieldName(fNumber) +
                    QStringLiteral(": Not a unique record number"));
    return Outcome::Skipped;
  }
  invoice_.AddNew();
  // Today is only the starting value; headerFields uses it as the fallback for the imported date.
  invoice_.setValue(QStringLiteral("InvDate"), rt::Variant::fromDate(rt::Today()));
  invoice_.setValue(QStringLiteral("InvDateRecordAdded"),
                    rt::Variant::fromDate(mod35General::GetServerNow()));
  if (r_.invoiceNo == 0) {
    // -1 stands for no particular location. It also remains when the Company table has no matching
    // row, so an unknown location name does not stop the record.
    qint32 location = -1;
    if (!businessLocation.isEmpty()) {
      ado::Recordset company = lookUp(QStringLiteral("SELECT CoKey FROM Company") + gNoLockHint +
                                      QStringLiteral(" WHERE (CoID=") + quoted(businessLocation) +
                                      QStringLiteral(") AND (CoKey<>0)"));
      if (!company.Eof()) {
        location = rt::CLng(company.value(0));
      }
    }
    // The business location's own series when the record names one, else
    // the one the shop's settings pick for the customer.
    r_.invoiceNo = mod35Series::GetInvoiceNo(QStringLiteral("S"), r_.customerNo, location);
    // Lines, ledger row and stock movements are all filed under this number, so going on with 0
    // would tie them to no proper invoice.
    if (r_.invoiceNo == 0) {
      throw rt::RuntimeError(5, QStringLiteral("No new sales invoice number could be handed out"));
    }
  }
  invoice_.setValue(QStringLiteral("InvNo"), rt::Variant(r_.invoiceNo));
  // What identifies the row as a sales invoice among the invoices.
  invoice_.setValue(QStringLiteral("InvType"), rt::Variant(QStringLiteral("I")));
  // This mark depends on the call, whereas InvExportStatusChanged below is set for all new
  // invoices.
  if (frame_.call().updateRecordChanged) {
    invoice_.setValue(QStringLiteral("InvExportRecordChanged"),
                      rt::Variant(mod35General::SQLBooleanNumber(true)));
  }
  invoice_.setValue(QStringLiteral("InvDateRecordUpdated"),
                    rt::Variant::fromDate(mod35General::GetServerNow()));
  invoice_.setValue(QStringLiteral("InvExportStatusChanged"),
                    rt::Variant(mod35General::SQLBooleanNumber(true)));
  invoice_.setValue(QStringLiteral("InvDateStatusUpdated"),
                    rt::Variant::fromDate(mod35General::GetServerNow()));

  // The condition asks for number -1, outside the 0 to 99999999 a record can give. The set is
  // opened to append lines through addLine, not to read any.
  const QString linesSql =
      QStringLiteral("SELECT InvNo,InvPartNo,InvLocation,InvLineType,InvItemDesc,InvQuantity,"
                     "InvSellPrice,SessionID FROM InvoiceDetails WHERE InvNo=-1");
  gImportLastSQL = linesSql;
  lines_ = gShopConnection.OpenKeyset(linesSql);

  // From general to specific, each step overriding the one before: shop taxes, shop defaults,
  // customer account, then imported fields and billing account. Changing the order would let a
  // default overwrite a more specific value.
  defaultTaxes();
  newRecordDefaults();
  customerDefaults();
  headerFields();
  // Checked after headerFields because the billing account may have replaced the level, and before
  // detailLines because the level is used there to price the cells. Package lines of the account
  // may already exist by now and must go with the refused record.
  if (r_.markupLevel < 0 || r_.markupLevel > 4) {
    return frame_.refuse(QStringLiteral(": Field ") + ImportFieldName(fCustomer) +
                         QStringLiteral(": Markup level ") + QString::number(r_.markupLevel) +
                         QStringLiteral(" is no price level"));
  }
  detailLines();
  notes();

  bool outOfRange = false;
  // Filled by the calculation with the amounts held on the invoice. The ledger amounts are derived
  // from it too, so that both agree.
  StoredAmounts stored;
  const MoneyRules rules{gCurrencyDecimals, gMaximumAmount};
  // Must follow detailLines: the calculation is given the invoice number and the header, not the
  // lines, so these have to be stored already. It also receives invoice_ itself, still pending, to
  // take the results.
  const DocumentTotals totals =
      CalculateDocumentTotals(SalesInvoiceInputs(invoice_, options_.discount), r_.invoiceNo,
                              &invoice_, outOfRange, rules, &stored);
  if (outOfRange) {
    // Held amounts would not add up to the invoice's total, nor agree with
    // its ledger row: such an invoice is not stored at all.
    return frame_.refuse(
        QStringLiteral(": One ore more subtotal or total amounts is outside of valid range"));
  }
  RecordInvoiceLedgerTransaction(QStringLiteral("S"), r_.invoiceNo, r_.billingNo,
                                 invoice_.value(QStringLiteral("InvDate")),
                                 documentcalc::InvoiceLedgerAmounts(totals, stored));
  // Works from the invoice number as well, so it too needs the lines stored first. The header row
  // is not yet written at this point, which is why the subcontracted flag is passed along.
  UpdateDocumentInventory(DocumentKind::SalesInvoice, r_.invoiceNo,
                          gMath().ToBoolean(invoice_.value(QStringLiteral("InvSubcontracted"))));
  // The look-ups since then have replaced the noted statement, so the one that belongs to this
  // update is put back before it can fail.
  gImportLastSQL = invoiceSql;
  invoice_.Update();
  return Outcome::Added;
}

// Prefers the row with an empty province and takes the '~' row if there is none. With neither, the
// tax columns are left as the new row has them.
void SalesInvoiceRecord::defaultTaxes() {
  ado::Recordset taxes =
      lookUp(taxesSQL(QStringLiteral("((TaxProvince='') OR (TaxProvince='~'))")));
  if (!taxes.Eof()) {
    setTaxesFromRow(invoice_, taxes);
  }
}

// Shop-wide values that hold for an invoice without an account; customerDefaults replaces the
// country, discount rate and payment values when it finds one.
void SalesInvoiceRecord::newRecordDefaults() {
  invoice_.setValue(QStringLiteral("InvCountry"), rt::Variant(gLocationCountry));
  invoice_.setValue(QStringLiteral("InvDiscountRate"), options_.discountRate);
  const char *const flags[] = {"InvDiscParts", "InvDiscLabor", "InvDiscShipping", "InvDiscHandling",
                               "InvDiscTravel"};
  for (int c = 0; c < documentcalc::kCategories; ++c) {
    invoice_.setValue(QString::fromLatin1(flags[c]), rt::Variant(mod35General::SQLBooleanNumber(
                                                         options_.discount[std::size_t(c)])));
  }
  invoice_.setValue(QStringLiteral("InvPayMethod"), options_.payMethod);
  invoice_.setValue(QStringLiteral("InvPayTerms"), options_.payTerms);
}

void SalesInvoiceRecord::customerDefaults() {
  invoice_.setValue(QStringLiteral("InvCustNo"), rt::Variant(r_.customerNo));
  // Without an account the shop defaults stay, and no package or standing notes are added.
  if (r_.customerNo == 0) {
    return;
  }
  ado::Recordset c = lookUp(
      QStringLiteral(
          "SELECT CustName,CustContactName,CustAddress1,CustAddress2,CustCity,CustProvince,"
          "CustPostalCode,CustCountry,CustPhoneBusiness,CustPhoneHome,CustPhoneMobile,CustFax,"
          "CustEmail,CustAdvertising,CustShipVia,CustReference1,CustReference2,CustReference3,"
          "CustReference4,CustBillingNo,CustWarrantyPlan,CustServCodeGroup,CustDiscount,"
          "CustPayMethod,CustPayTerms,CustMarkupLevel,CustTaxExempt,CustTax1Rate,CustTax1Rules,"
          "CustTax2Rate,CustTax2Rules,CustTax3Rate,CustTax3Rules,CustCopyPublicNotes,"
          "CustPrintNotes,CustCopyPrivateNotes,CustPrivateNotes,CustPackCode FROM Customers") +
      gNoLockHint + QStringLiteral(" WHERE CustNo=") + QString::number(r_.customerNo));
  // An unknown account does not stop the import: the invoice goes on as account 0, keeping the
  // name the record supplied.
  if (c.Eof()) {
    ImportWarning(fCustomer, QStringLiteral(": Customer Number ") +
                                 referenceimports::accountText(r_.customerNo) +
                                 QStringLiteral(" not found (Defaulted to account 0000000"));
    r_.customerNo = 0;
    invoice_.setValue(QStringLiteral("InvCustNo"), rt::Variant(0));
    return;
  }
  // Two ways to carry a column over: copy turns the value into text first, while stored passes it
  // on as it is, so that rates and codes keep their type.
  auto copy = [&](const char *from, const char *to) {
    invoice_.setValue(QString::fromLatin1(to),
                      rt::Variant(textOf(c.value(QString::fromLatin1(from)))));
  };
  auto stored = [&](const char *from, const char *to) {
    invoice_.setValue(QString::fromLatin1(to), c.value(QString::fromLatin1(from)));
  };
  // The account's name wins over the imported one, which therefore counts only for invoices
  // without an account.
  r_.customerName = textOf(c.value(QStringLiteral("CustName")));
  copy("CustContactName", "InvContactName");
  copy("CustAddress1", "InvAddress1");
  copy("CustAddress2", "InvAddress2");
  copy("CustCity", "InvCity");
  copy("CustProvince", "InvProvince");
  copy("CustPostalCode", "InvPostalCode");
  copy("CustCountry", "InvCountry");
  copy("CustPhoneBusiness", "InvPhoneBusiness");
  copy("CustPhoneHome", "InvPhoneHome");
  copy("CustPhoneMobile", "InvPhoneMobile");
  copy("CustFax", "InvFax");
  copy("CustEmail", "InvEmail");
  const QString advertising = textOf(c.value(QStringLiteral("CustAdvertising")));
  invoice_.setValue(QStringLiteral("InvAdvertising"),
                    rt::Variant(advertising.isEmpty() ? QStringLiteral("Repeat") : advertising));
  copy("CustShipVia", "InvShipVia");
  for (int n = 1; n <= 4; ++n) {
    const QString to = QStringLiteral("InvReference") + QString::number(n);
    // Needs both the shop option and an empty target. The imported reference fields are read
    // later, in headerFields, and find this value as their fallback.
    if (options_.copyReference[std::size_t(n - 1)] && textOf(invoice_.value(to)).isEmpty()) {
      invoice_.setValue(
          to, rt::Variant(textOf(c.value(QStringLiteral("CustReference") + QString::number(n)))));
    }
  }
  const rt::Variant billing = c.value(QStringLiteral("CustBillingNo"));
  // An account that names no billing account, or names itself, leaves billingNo as it was, so
  // headerFields has no second account to read unless the record supplies one.
  if (!billing.isNull() && rt::CLng(billing) != r_.customerNo) {
    r_.billingNo = rt::CLng(billing);
  }
  copy("CustWarrantyPlan", "InvWarrantyPlan");
  r_.serviceGroup = textOf(c.value(QStringLiteral("CustServCodeGroup")));
  stored("CustDiscount", "InvDiscountRate");
  stored("CustPayMethod", "InvPayMethod");
  stored("CustPayTerms", "InvPayTerms");
  r_.markupLevel = rt::CLng(c.value(QStringLiteral("CustMarkupLevel")));
  copy("CustTaxExempt", "InvTaxExempt");
  for (int n = 1; n <= 3; ++n) {
    const QString x = QString::number(n);
    invoice_.setValue(QStringLiteral("InvTax") + x + QStringLiteral("Rate"),
                      c.value(QStringLiteral("CustTax") + x + QStringLiteral("Rate")));
    invoice_.setValue(QStringLiteral("InvTax") + x + QStringLiteral("Rules"),
                      c.value(QStringLiteral("CustTax") + x + QStringLiteral("Rules")));
  }
  // The account's standing notes, once.
  auto appendNote = [&](const char *flag, const char *from, const char *to) {
    if (!gMath().ToBoolean(c.value(QString::fromLatin1(flag)))) {
      return;
    }
    const QString note = textOf(c.value(QString::fromLatin1(from)));
    const QString current = textOf(invoice_.value(QString::fromLatin1(to)));
    if (note.isEmpty() || current.contains(note)) {
      return;
    }
    invoice_.setValue(
        QString::fromLatin1(to),
        rt::Variant(current.isEmpty() ? note : current + QStringLiteral("\r\n") + note));
  };
  appendNote("CustCopyPublicNotes", "CustPrintNotes", "InvPrintNotes");
  appendNote("CustCopyPrivateNotes", "CustPrivateNotes", "InvPrivateNotes");
  // Stores lines at once under the invoice number, so the number must be settled before. The
  // account's package lines therefore come ahead of those from the record's own cells.
  AddPackageInvoiceDetails(r_.invoiceNo, textOf(c.value(QStringLiteral("CustPackCode"))));
}

// Applies the imported fields over the defaults, then the billing account's terms. The order
// inside matters: province before country and taxes, and bill-to after the taxes by province.
void SalesInvoiceRecord::headerFields() {
  invoice_.setValue(QStringLiteral("InvCustName"), rt::Variant(r_.customerName));
  text(5, "InvContactName", 32);
  text(6, "InvAddress1", 40);
  text(7, "InvAddress2", 40);
  text(8, "InvCity", 32);

  QString province =
      ReadImportText(fProvince, 32, textOf(invoice_.value(QStringLiteral("InvProvince"))));
  // Two or three characters are treated as a code and put in capitals, so 'on' becomes 'ON', while
  // a full name such as 'Ontario' keeps its spelling.
  if (province.size() == 2 || province.size() == 3) {
    province = province.toUpper();
  }
  invoice_.setValue(QStringLiteral("InvProvince"), rt::Variant(province));
  gImportLastSQL = gMDRGeoData().ProvinceLookupSQL(province, gDatabaseFormat);
  // A province found in the list sets the country, replacing the account's or the shop's. The
  // imported country is read further down with this value as its fallback, so it still has the
  // last word.
  if (const auto country =
          gMDRGeoData().ListedCountryOfProvince(province, &gShopConnection, ImportNotice)) {
    invoice_.setValue(QStringLiteral("InvCountry"), rt::Variant(*country));
  }

  // Only invoices without an account are taxed by province; otherwise the account's own rates,
  // copied in customerDefaults, stand.
  if (r_.customerNo == 0) {
    ado::Recordset taxes = lookUp(taxesSQL(QStringLiteral("((TaxProvince=") + quoted(province) +
                                           QStringLiteral(") OR (TaxProvince='~'))")));
    // Reached when there is neither a row for the province nor a '~' row. The rates are set to
    // zero so that the shop's default taxes from defaultTaxes do not remain.
    if (taxes.Eof()) {
      for (int n = 1; n <= 3; ++n) {
        invoice_.setValue(QStringLiteral("InvTax%1Rate").arg(n), rt::Variant(0.0));
        invoice_.setValue(QStringLiteral("InvTax%1Rules").arg(n), rt::Variant(31));
      }
    } else {
      setTaxesFromRow(invoice_, taxes);
    }
  }

  // Capitals are applied to the fallback as well, so a postal code from the account is also
  // converted.
  invoice_.setValue(
      QStringLiteral("InvPostalCode"),
      rt::Variant(
          ReadImportText(fPostalCode, 10, textOf(invoice_.value(QStringLiteral("InvPostalCode"))))
              .toUpper()));
  text(fCountry, "InvCountry", 43);
  text(12, "InvPhoneBusiness", 23);
  text(13, "InvPhoneHome", 23);
  text(14, "InvPhoneMobile", 23);
  text(15, "InvFax", 23);
  text(16, "InvEmail", 200);
  text(17, "InvAdvertising", 20);
  text(18, "InvShipVia", 40);
  text(19, "InvTracking", 30);
  text(20, "InvReference1", 30);
  text(21, "InvReference2", 30);
  text(22, "InvReference3", 30);
  text(23, "InvReference4", 30);

  // A supplied 0 means the customer's own account: for customer 120, bill-to 0 gives 120 and
  // bill-to 500 gives 500. If the field is not supplied, the account's billing number stays.
  if (ImportFieldSupplied(fBillTo)) {
    const qint32 billTo = ReadImportCustomerNumber(fBillTo);
    r_.billingNo = billTo == 0 ? r_.customerNo : billTo;
  }
  invoice_.setValue(QStringLiteral("InvBillingNo"), rt::Variant(r_.billingNo));
  // Whoever pays sets the terms: discount, payment, taxes and price level come from the billing
  // account. If customer 120 has level 1 and billing account 500 has level 3, the cells are priced
  // at level 3. If the account is not found, the earlier values remain.
  if (r_.billingNo != 0) {
    ado::Recordset b =
        lookUp(QStringLiteral("SELECT CustDiscount,CustPayMethod,CustPayTerms,CustMarkupLevel,"
                              "CustTaxExempt,CustTax1Rate,CustTax1Rules,CustTax2Rate,CustTax2Rules,"
                              "CustTax3Rate,CustTax3Rules FROM Customers") +
               gNoLockHint + QStringLiteral(" WHERE CustNo=") + QString::number(r_.billingNo));
    if (!b.Eof()) {
      invoice_.setValue(QStringLiteral("InvDiscountRate"), b.value(QStringLiteral("CustDiscount")));
      invoice_.setValue(QStringLiteral("InvPayMethod"), b.value(QStringLiteral("CustPayMethod")));
      invoice_.setValue(QStringLiteral("InvPayTerms"), b.value(QStringLiteral("CustPayTerms")));
      r_.markupLevel = rt::CLng(b.value(QStringLiteral("CustMarkupLevel")));
      invoice_.setValue(QStringLiteral("InvTaxExempt"),
                        rt::Variant(textOf(b.value(QStringLiteral("CustTaxExempt")))));
      for (int n = 1; n <= 3; ++n) {
        for (const char *s : {"Rate", "Rules"}) {
          invoice_.setValue(QStringLiteral("InvTax%1").arg(n) + QLatin1String(s),
                            b.value(QStringLiteral("CustTax%1").arg(n) + QLatin1String(s)));
        }
      }
    }
  }
  text(fSalesperson, "InvSalesperson", 15);
  invoice_.setValue(QStringLiteral("InvDate"),
                    ReadImportDate(fDate, invoice_.value(QStringLiteral("InvDate"))));
}

// Writes the line at once instead of leaving it pending, because the totals and the stock update
// later find the lines by invoice number.
void SalesInvoiceRecord::addLine(const QString &partNo, qint32 location, qint32 lineType,
                                 const QString &description, const rt::Variant &quantity,
                                 const rt::Variant &price) {
  lines_.AddNew();
  lines_.setValue(QStringLiteral("SessionID"), rt::Variant(0));
  lines_.setValue(QStringLiteral("InvNo"), rt::Variant(r_.invoiceNo));
  lines_.setValue(QStringLiteral("InvPartNo"), rt::Variant(partNo));
  lines_.setValue(QStringLiteral("InvLocation"), rt::Variant(location));
  lines_.setValue(QStringLiteral("InvLineType"), rt::Variant(lineType));
  lines_.setValue(QStringLiteral("InvItemDesc"), rt::Variant(description));
  lines_.setValue(QStringLiteral("InvQuantity"), quantity);
  lines_.setValue(QStringLiteral("InvSellPrice"), price);
  lines_.Update();
}

// Empty cells are skipped, not taken as the end, so a record may leave gaps between its details.
void SalesInvoiceRecord::detailLines() {
  for (int field = fFirstDetail; field <= fLastDetail; ++field) {
    const QString detail = ReadImportText(field, 30, QString());
    if (detail.isEmpty()) {
      continue;
    }
    // Tested first because a package stands for its own set of lines; any other cell becomes
    // exactly one line.
    if (const std::optional<QString> package = DetailCellPackage(detail)) {
      AddPackageInvoiceDetails(r_.invoiceNo, *package);
      continue;
    }
    // Uses the final price level, checked in run, and the customer's service group. lookUp is
    // passed in so that queries made there are noted in gImportLastSQL too.
    const DetailCellLine line = ClassifyDetailCell(detail, r_.markupLevel, r_.serviceGroup, lookUp);
    addLine(line.partNo, line.location, line.lineType, line.description, line.quantity, line.price);
  }
}

// Runs after customerDefaults, so the account's standing notes are the fallback for the imported
// ones.
void SalesInvoiceRecord::notes() {
  text(fPrintNotes, "InvPrintNotes", 0);
  text(fPrivateNotes, "InvPrivateNotes", 0);
}

} // namespace

void ImportNewSalesInvoices(const ImportCall &call) {
  ReferenceImportFrame frame(QStringLiteral("New Sales Invoices"), call);
  // The start line names the kind without "New".
  frame.begin(QStringLiteral("Sales Invoices"));
  const RunOptions options = readOptions();
  // A fresh object for each record keeps account, price level and pending rows from carrying over
  // to the next. The outcome it returns tells the frame how the record ended.
  frame.run([&] {
    SalesInvoiceRecord record(frame, options);
    return record.run();
  });
  frame.finish();
}

} // namespace mod35Import
