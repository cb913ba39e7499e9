// Import type 21: vendors with their web-access row. A vendor without a
// number takes the next one of the shop's vendor numbering; the repair and
// purchase flags and the single make follow what the shop's records show of
// the vendor, whatever the file says.
#include "referenceimports/ReferenceImportFrame.h"
#include "referenceimports/ReferenceImporters.h"

#include "app/AppGlobals.h"
#include "core/clsMath.h"
#include "core/clsStrings.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "database/mod35General.h"
#include "database/mod35Series.h"
#include "environment/clsEncryptionLegacy.h"
#include "imports/mod35Import.h"
#include "shopenv/ShopConnections.h"
#include "shopenv/clsMDRGeoData.h"
#include "shopenv/mod35Security.h"

namespace mod35Import {

namespace {

using referenceimports::lastSql;
using referenceimports::Outcome;
using referenceimports::ReferenceImportFrame;
using referenceimports::rowFound;

// Flags are written as the number SQLBooleanNumber gives, so all the yes/no columns here share one
// form.
rt::Variant yesNo(bool flag) {
  return rt::Variant(mod35General::SQLBooleanNumber(flag));
}

// Spaces removed, upper-cased: the form in which the word fields compare.
QString wordOf(int f) {
  return rt::UCase(gStrings().StripSpaces(ReadImportText(f, 100, QString())));
}

// The trailing space is needed because record() appends "FROM Vendors" directly. A column that
// record() or writeUsage reads or sets has to be in this list, since both work on the recordset
// opened with it.
const char *const kVendorColumns =
    "VendDateRecordAdded,VendExportRecordChanged,VendDateRecordUpdated,VendNo,VendName,"
    "VendAccount,VendCode,VendInactive,VendContactName,VendAddress1,VendAddress2,VendCity,"
    "VendProvince,VendPostalCode,VendCountry,VendPhoneBusiness,VendPhoneTollFree,VendFax,"
    "VendEmail,VendWebSite,VendReference1,VendReference2,VendReference3,VendReference4,"
    "VendShipVia,VendLanguage,VendPackCode,VendSubcontracts,VendPurchases,VendSingleMake,"
    "VendDefaultMake,VendBackorderDays,VendPrintNotes,VendCopyPublicNotes,VendPrivateNotes,"
    "VendCopyPrivateNotes,VendQBAltered,VendQBListID ";

// Holds what one import run shares between its records. run() drives record(), which fills the
// vendor row, calls writeUsage before saving it and writeInternet afterwards.
class VendorsImport {
public:
  explicit VendorsImport(const ImportCall &call)
      : frame_(QStringLiteral("Vendors"), call), call_(call) {}

  // The default shipping method is fetched once, before the first record, because record() copies
  // it into each new vendor.
  void run() {
    frame_.begin();
    shipVia_ = rt::TextOf(
        mod35Security::GetGlobalSetting(QStringLiteral("VendAcctShipVia"), rt::Variant(QString())));
    frame_.run([this] { return record(); });
    // Every vendor has a web-access row, also those the file did not name.
    gShopConnection.Execute(lastSql(QStringLiteral(
        "INSERT INTO VendInternet (VendNo) SELECT DISTINCT Vendors.VendNo FROM Vendors LEFT JOIN "
        "VendInternet ON Vendors.VendNo=VendInternet.VendNo WHERE VendInternet.VendNo IS NULL")));
    frame_.finish();
  }

private:
  Outcome record();
  void writeUsage(ado::Recordset &rs, qint32 number);
  void writeInternet(qint32 number);

  ReferenceImportFrame frame_;
  // Kept for updateRecordChanged, which record() consults for every vendor it saves.
  ImportCall call_;
  QString shipVia_;
};

// Every return that refuses or skips the record comes before AddNew and before the first column is
// set, so such a record changes nothing. Keep new checks above that point as well.
Outcome VendorsImport::record() {
  // A number outside the vendors' range refuses the record rather than
  // landing on the last vendor.
  const std::optional<qint32> key = ReadImportKeyNumber(1, 0, 9999999, 0);
  // An empty result means the number was refused. It differs from 0, which is valid and asks for a
  // new vendor number.
  if (!key) {
    return Outcome::Skipped;
  }
  qint32 number = *key;
  const QString name = ReadImportText(2, 70, QString());
  if (name.isEmpty()) {
    return referenceimports::missingValue(2);
  }
  ado::Recordset rs = gShopConnection.OpenKeyset(
      lastSql(QStringLiteral("SELECT ") + QLatin1String(kVendorColumns) +
              QStringLiteral("FROM Vendors WHERE VendNo=") + QString::number(number)));
  // Number 0 always asks for a new vendor, even when a vendor 0 exists.
  const bool existing = !rs.Eof() && number != 0;
  // The permission is chosen by whether the vendor exists, so number 0 needs the right to add.
  if (existing ? !frame_.mode().mayUpdate : !frame_.mode().mayAdd) {
    return Outcome::Skipped;
  }
  QString code;
  if (existing) {
    // The search leaves out the vendor's own number, as its unchanged code would otherwise count
    // as a duplicate. If vendor 12 asks for a code that vendor 15 holds, vendor 12 is still
    // updated but ends with no quick code and a warning.
    code = ReadImportQuickCode(4, rt::TextOf(rs.value(QStringLiteral("VendCode"))));
    if (!code.isEmpty() && rowFound(QStringLiteral("SELECT VendNo FROM Vendors ") + gNoLockHint +
                                    QStringLiteral(" WHERE (VendNo<>") + QString::number(number) +
                                    QStringLiteral(") AND (VendCode='") +
                                    mod35General::QuoteSQLText(code) + QStringLiteral("')"))) {
      code.clear();
      ImportWarning(4, QStringLiteral(": Not a unique value (Defaulted to no Quick Code)"));
    }
  } else {
    // A new vendor with a code already in use is refused as a whole, unlike an existing one. The
    // test comes before GetVendorNo, so no number is requested for a refused record.
    code = ReadImportQuickCode(4, QString());
    if (!code.isEmpty() && rowFound(QStringLiteral("SELECT VendNo FROM Vendors ") + gNoLockHint +
                                    QStringLiteral(" WHERE VendCode='") +
                                    mod35General::QuoteSQLText(code) + QLatin1Char('\''))) {
      return referenceimports::refuseField(4, QStringLiteral(": Not a unique value"));
    }
    rs.AddNew();
    // A number from the file that matches no vendor is used as it is; only 0 goes to the series. A
    // 0 from the series raises an error, since 0 is the mark for "no number yet" and cannot
    // identify the vendor in later imports.
    if (number == 0) {
      number = mod35Series::GetVendorNo();
      if (number == 0) {
        throw rt::RuntimeError(5, QStringLiteral("No vendor number could be taken from the "
                                                 "number series"));
      }
    }
    rs.setValue(QStringLiteral("VendDateRecordAdded"),
                rt::Variant::fromDate(mod35General::GetServerNow()));
    // These starting values must be set before the fields are read. writeUsage, for one, takes the
    // row's present flags as defaults for fields 25 and 26, so a new vendor starts with both set
    // to yes.
    rs.setValue(QStringLiteral("VendShipVia"), rt::Variant(shipVia_));
    rs.setValue(QStringLiteral("VendSubcontracts"), yesNo(true));
    rs.setValue(QStringLiteral("VendPurchases"), yesNo(true));
    rs.setValue(QStringLiteral("VendCopyPublicNotes"), yesNo(true));
    rs.setValue(QStringLiteral("VendCopyPrivateNotes"), yesNo(true));
  }

  // The mark is only ever set here. When the call does not ask for it, the column keeps its value.
  if (call_.updateRecordChanged) {
    rs.setValue(QStringLiteral("VendExportRecordChanged"), yesNo(true));
  }
  rs.setValue(QStringLiteral("VendDateRecordUpdated"),
              rt::Variant::fromDate(mod35General::GetServerNow()));
  rs.setValue(QStringLiteral("VendNo"), rt::Variant(number));
  rs.setValue(QStringLiteral("VendName"), rt::Variant(name));

  // Reads the row as it stands at that moment, so for a new vendor it sees the starting values set
  // above.
  auto stored = [&](const char *column) { return rs.value(QString::fromLatin1(column)); };
  referenceimports::RowWriter writer(rs);
  auto text = [&](int f, const char *column, int length) {
    writer.text(f, QString::fromLatin1(column), length);
  };
  auto boolean = [&](int f, const char *column) { writer.boolean(f, QString::fromLatin1(column)); };

  text(3, "VendAccount", 30);
  rs.setValue(QStringLiteral("VendCode"), rt::Variant(code));
  boolean(5, "VendInactive");
  text(6, "VendContactName", 32);
  text(7, "VendAddress1", 40);
  text(8, "VendAddress2", 40);
  text(9, "VendCity", 32);
  QString province = ReadImportText(10, 32, rt::TextOf(stored("VendProvince")));
  // Two or three characters are taken as an abbreviation: "on" becomes "ON" and "nsw" becomes
  // "NSW", while "Ontario" keeps its spelling. A stored value used as the default goes through the
  // same step.
  if (province.size() == 2 || province.size() == 3) {
    province = rt::UCase(province);
  }
  rs.setValue(QStringLiteral("VendProvince"), rt::Variant(province));
  rs.setValue(QStringLiteral("VendPostalCode"),
              rt::Variant(rt::UCase(ReadImportText(11, 10, rt::TextOf(stored("VendPostalCode"))))));
  QString country = ReadImportText(12, 43, rt::TextOf(stored("VendCountry")));
  // The country falls back in two steps: first to the one found for the province, then to the
  // shop's own. The province must therefore be read and raised to upper case before this.
  if (country.isEmpty()) {
    country = gMDRGeoData().GetCountryOfProvince(province, ImportNotice);
  }
  if (country.isEmpty()) {
    country = gLocationCountry;
  }
  rs.setValue(QStringLiteral("VendCountry"), rt::Variant(country));
  text(13, "VendPhoneBusiness", 23);
  text(14, "VendPhoneTollFree", 23);
  text(15, "VendFax", 23);
  text(16, "VendEmail", 200);
  text(17, "VendWebSite", 50);
  text(18, "VendReference1", 30);
  text(19, "VendReference2", 30);
  text(20, "VendReference3", 30);
  text(21, "VendReference4", 30);
  text(22, "VendShipVia", 40);
  // Converted only if supplied, so that a missing field does not replace the stored language.
  if (ImportFieldSupplied(23)) {
    rs.setValue(QStringLiteral("VendLanguage"), rt::Variant(ImportLanguageCode(wordOf(23))));
  }
  text(24, "VendPackCode", 10);
  // Needs the final vendor number for its searches and the row still open for its changes, so it
  // stands after the numbering and before Update.
  writeUsage(rs, number);
  const rt::Variant days = stored("VendBackorderDays");
  // The days are limited to 0 through 200 without decimals, with the stored value as the default.
  rs.setValue(QStringLiteral("VendBackorderDays"),
              rt::Variant(ReadImportNumber(29, 0, 200, 0, gMath().ToNumber(days))));
  text(30, "VendPrintNotes", 0);
  boolean(31, "VendCopyPublicNotes");
  text(32, "VendPrivateNotes", 0);
  boolean(33, "VendCopyPrivateNotes");
  // A vendor linked to the accounts program sends its changes there again.
  const rt::Variant listId = stored("VendQBListID");
  rs.setValue(QStringLiteral("VendQBAltered"), yesNo(!listId.isNull() && !listId.isEmpty()));
  // The vendor row is saved and closed before the web-access row is written, so the latter always
  // refers to a vendor that is already stored.
  rs.Update();
  rs.Close();
  writeInternet(number);
  return existing ? Outcome::Updated : Outcome::Added;
}

// Sets the repair and purchase flags, the single-make flag and the default make. It first gathers
// what orders, parts and models show, then combines that with fields 25 to 28.
void VendorsImport::writeUsage(ado::Recordset &rs, qint32 number) {
  const QString no = QString::number(number);
  const QString noLock = QLatin1Char(' ') + gNoLockHint + QLatin1Char(' ');
  // An inventory item has three vendor columns, and a match in any one counts. The outer
  // parentheses matter because the parts query below adds an AND, which would otherwise bind to
  // the last OR term alone.
  const QString asInventoryVendor = QStringLiteral("((InvVendNo1=") + no +
                                    QStringLiteral(") OR (InvVendNo2=") + no +
                                    QStringLiteral(") OR (InvVendNo3=") + no + QStringLiteral("))");
  // One purchase order is enough, and then the inventory is not searched at all.
  const bool forPurchases = rowFound(QStringLiteral("SELECT POVendNo FROM PurchaseOrders") +
                                     noLock + QStringLiteral("WHERE POVendNo=") + no) ||
                            rowFound(QStringLiteral("SELECT InvKey FROM Inventory") + noLock +
                                     QStringLiteral("WHERE ") + asInventoryVendor);
  // Repair use is shown by a repair order subcontracted to the vendor or, failing that, by a model
  // that names the vendor.
  const bool forRepairs = rowFound(QStringLiteral("SELECT ROSubcontractVendNo FROM RepairOrders") +
                                   noLock + QStringLiteral("WHERE ROSubcontractVendNo=") + no) ||
                          rowFound(QStringLiteral("SELECT ModelVendNo FROM MakesModels") + noLock +
                                   QStringLiteral("WHERE ModelVendNo=") + no);

  // The makes the vendor has supplied, on its orders and its parts.
  bool severalMakes = false;
  QString make;
  ado::Recordset ordered = gShopReadConnection.OpenReadOnly(
      lastSql(QStringLiteral("SELECT DISTINCT POMake FROM PODetails") + noLock +
              QStringLiteral(",PurchaseOrders") + noLock +
              QStringLiteral("WHERE (POMake<>'') AND (PODetails.PONo=PurchaseOrders.PONo) AND "
                             "(POVendNo=") +
              no + QLatin1Char(')')));
  // DISTINCT makes the row count the number of different makes. Two or more settle the question,
  // exactly one is remembered, and none leaves make empty.
  if (ordered.RecordCount() > 1) {
    severalMakes = true;
  } else if (ordered.RecordCount() == 1) {
    make = rt::TextOf(ordered.value(0));
  }
  ordered.Close();
  // The parts can only add makes, so they are not searched once the orders have shown several.
  if (!severalMakes) {
    ado::Recordset parts = gShopReadConnection.OpenReadOnly(lastSql(
        QStringLiteral("SELECT DISTINCT InvMake FROM Inventory") + noLock +
        QStringLiteral("WHERE ") + asInventoryVendor + QStringLiteral(" AND (InvMake<>'')")));
    if (parts.RecordCount() > 1) {
      severalMakes = true;
    } else if (parts.RecordCount() == 1) {
      const QString partMake = rt::TextOf(parts.value(0));
      // With make A on the orders, A on the parts keeps a single make and B turns it into several.
      // With no make on the orders, B becomes the make. The texts are compared exactly, so a
      // difference in case counts as two makes.
      if (make.isEmpty()) {
        make = partMake;
      } else if (partMake != make) {
        severalMakes = true;
      }
    }
    parts.Close();
  }

  // The flag already in the row is the default, so the row's value counts when the field gives
  // none.
  auto flag = [&](int f, const char *column) {
    return ReadImportBoolean(f, gMath().ToBoolean(rs.value(QString::fromLatin1(column))));
  };
  // The records can only switch these flags on. A "no" in the file holds as long as nothing shows
  // that use; one matching order turns it into yes.
  rs.setValue(QStringLiteral("VendSubcontracts"),
              yesNo(flag(25, "VendSubcontracts") || forRepairs));
  rs.setValue(QStringLiteral("VendPurchases"), yesNo(flag(26, "VendPurchases") || forPurchases));
  // Here the records can only switch the flag off: several makes override a yes, but one make
  // alone does not set it.
  const bool singleMake = flag(27, "VendSingleMake") && !severalMakes;
  rs.setValue(QStringLiteral("VendSingleMake"), yesNo(singleMake));
  // For a single-make vendor with a known make, the default make comes from the records and field
  // 28 is not read. In the other cases field 28 applies, with the stored make as its default.
  if (singleMake && !make.isEmpty()) {
    rs.setValue(QStringLiteral("VendDefaultMake"), rt::Variant(make));
  } else {
    rs.setValue(QStringLiteral("VendDefaultMake"),
                rt::Variant(ReadImportText(
                    28, 30, rt::TextOf(rs.value(QStringLiteral("VendDefaultMake"))))));
  }
}

// Finds the vendor's web-access row or adds one, so it serves new and existing vendors alike. The
// statement at the end of run() then adds rows only for vendors still without one.
void VendorsImport::writeInternet(qint32 number) {
  ado::Recordset rs = gShopConnection.OpenKeyset(
      lastSql(QStringLiteral("SELECT VendNo,VendNoAutoEmailRpt,VendNoAutoFaxRpt,VendNoAutoExports,"
                             "VendPassword,VendNoAutoPO,VendAutoPOLocations FROM VendInternet "
                             "WHERE VendNo=") +
              QString::number(number)));
  if (rs.Eof()) {
    rs.AddNew();
  }
  rs.setValue(QStringLiteral("VendNo"), rt::Variant(number));
  // The columns hold "no automatic ..." while the fields say "send".
  auto negated = [&](int f, const char *column) {
    // The value is turned round twice, once for the default and once for the result. A stored true
    // means "do not send", so the default is no and goes back as true; a yes in the file stores
    // false.
    const QString c = QString::fromLatin1(column);
    rs.setValue(c, yesNo(!ReadImportBoolean(f, !gMath().ToBoolean(rs.value(c)))));
  };
  negated(34, "VendNoAutoEmailRpt");
  negated(35, "VendNoAutoFaxRpt");
  negated(36, "VendNoAutoExports");
  // The password is stored encoded; its clear text lives only here, is
  // never logged and is wiped after.
  QString clear =
      gEncryptionLegacy().DecryptPassword(rt::TextOf(rs.value(QStringLiteral("VendPassword"))));
  // The stored password is decoded before it serves as the default. Passing the encoded form
  // instead would have it encoded a second time below.
  QString password = ReadImportText(37, 20, clear);
  rs.setValue(QStringLiteral("VendPassword"),
              rt::Variant(gEncryptionLegacy().EncryptPassword(password)));
  clear.fill(QLatin1Char(' '));
  password.fill(QLatin1Char(' '));
  negated(38, "VendNoAutoPO");
  // COMBINE stores 0 and INDIVIDUAL stores 1. Any other word leaves the column as it was, without
  // a warning.
  if (ImportFieldSupplied(39)) {
    const QString word = wordOf(39);
    if (word == QLatin1String("COMBINE")) {
      rs.setValue(QStringLiteral("VendAutoPOLocations"), rt::Variant(std::int16_t(0)));
    } else if (word == QLatin1String("INDIVIDUAL")) {
      rs.setValue(QStringLiteral("VendAutoPOLocations"), rt::Variant(std::int16_t(1)));
    }
  }
  rs.Update();
  rs.Close();
}

} // namespace

// Each call builds a new object, so no frame or setting carries over from one import to the next.
void ImportVendors(const ImportCall &call) {
  VendorsImport(call).run();
}

} // namespace mod35Import
