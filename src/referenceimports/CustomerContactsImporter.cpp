// Import types 7 and 20: the contact persons of existing customers and of
// existing vendors, one record per contact, found by the account and the
// contact's name.
#include "referenceimports/ReferenceImportFrame.h"
#include "referenceimports/ReferenceImporters.h"

#include "database/ShopGlobals.h"
#include "database/mod35General.h"
#include "imports/mod35Import.h"
#include "shopenv/ShopConnections.h"

namespace mod35Import {

namespace {

using referenceimports::Outcome;
using referenceimports::ReferenceImportFrame;

// Whose contacts: the accounts' table and the prefix of its columns and of
// its contacts' columns ("Cust": Customers, CustomerContacts).
struct ContactsKind {
  const char *kind;
  const char *accounts;
  const char *contacts;
  const char *prefix;
  const char *accountWord;
  qint32 (*readNumber)(int field);
};

// Finds the account first, then writes the contact through the frame, and finally stamps the
// account as updated. The lambda handles one contact and reports its Outcome to the frame, so a
// refusal is returned and not thrown.
void importContacts(const ContactsKind &k, const ImportCall &call) {
  const QString p = QString::fromLatin1(k.prefix);
  // Puts the prefix before whatever text it is given, including a trailing comma or FROM: with
  // "Cust", col("No,") gives "CustNo,". Each column in a statement therefore needs its own call.
  auto col = [&](const char *name) { return p + QLatin1String(name); };
  ReferenceImportFrame frame(QString::fromLatin1(k.kind), call);
  frame.begin();
  frame.run([&] {
    // A field that is not supplied becomes account number 0, which is refused below as a missing
    // value.
    const qint32 number = ImportFieldSupplied(1) ? k.readNumber(1) : 0;
    // The shortened text serves both as the search key and as the stored name, so importing the
    // same contact again finds the row written before.
    const QString name = ReadImportText(2, 32, QString());
    const QString accountSql = QStringLiteral("SELECT ") + col("No,") +
                               col("ExportRecordChanged,") + col("DateRecordUpdated FROM ") +
                               QString::fromLatin1(k.accounts) + QStringLiteral(" WHERE ") +
                               col("No=") + QString::number(number);
    // Set before the query is opened, so the statement is already on record if opening it fails.
    gImportLastSQL = accountSql;
    ado::Recordset account = gShopConnection.OpenKeyset(accountSql);
    // Tested before Eof, so that a blank account number is reported as missing and not as an
    // account that does not exist.
    if (number == 0) {
      return referenceimports::missingValue(1);
    }
    if (account.Eof()) {
      return referenceimports::refuseField(1, QStringLiteral(": ") +
                                                  QString::fromLatin1(k.accountWord) +
                                                  QStringLiteral(" account does not exist"));
    }
    if (name.isEmpty()) {
      return referenceimports::missingValue(2);
    }
    // The account number and the name together identify the contact. For customer 12 and the name
    // Ann, the condition reads (CustNo=12) AND (CustContactName='Ann'). QuoteSQLText prepares the
    // name because it stands between quotes in the statement.
    const Outcome outcome = frame.writeRow(
        QStringLiteral("SELECT ") + col("No,") + col("ContactName,") + col("ContactTitle,") +
            col("ContactPhoneBusiness,") + col("ContactPhoneMobile,") + col("ContactFax,") +
            col("ContactEmail FROM ") + QString::fromLatin1(k.contacts) +
            QStringLiteral(" WHERE (") + col("No=") + QString::number(number) +
            QStringLiteral(") AND (") + col("ContactName='") + mod35General::QuoteSQLText(name) +
            QStringLiteral("')"),
        [&](ado::Recordset &contact, Outcome) {
          // A field the file does not supply keeps the stored value; a
          // supplied empty cell clears it.
          contact.setValue(col("No"), rt::Variant(number));
          contact.setValue(col("ContactName"), rt::Variant(name));
          referenceimports::RowWriter row(contact);
          // The first argument is the field's number in the import; fields 1 and 2 are the account
          // and the name read above.
          row.text(3, col("ContactTitle"), 32);
          row.text(4, col("ContactPhoneBusiness"), 23);
          row.text(5, col("ContactPhoneMobile"), 23);
          row.text(6, col("ContactFax"), 23);
          row.text(7, col("ContactEmail"), 200);
        });
    // A skipped contact changes nothing, so the account keeps its change mark and its update date.
    if (outcome == Outcome::Skipped) {
      return outcome;
    }
    // The change mark is set only if the caller asks for it, whereas the update date below is set
    // for every contact that was not skipped.
    if (call.updateRecordChanged) {
      account.setValue(col("ExportRecordChanged"),
                       rt::Variant(mod35General::SQLBooleanNumber(true)));
    }
    account.setValue(col("DateRecordUpdated"), rt::Variant::fromDate(mod35General::GetServerNow()));
    account.Update();
    return outcome;
  });
  frame.finish();
}

} // namespace

void ImportCustomerContacts(const ImportCall &call) {
  importContacts({"Customer Contacts", "Customers", "CustomerContacts", "Cust", "Customer",
                  &ReadImportCustomerNumber},
                 call);
}

// Differs from the customer import only in this table of names and the number reader: the prefix
// "Vend" turns the same statements into VendNo and VendContactName on Vendors and VendorContacts.
void ImportVendorContacts(const ImportCall &call) {
  importContacts(
      {"Vendor Contacts", "Vendors", "VendorContacts", "Vend", "Vendor", &ReadImportVendorNumber},
      call);
}

} // namespace mod35Import
