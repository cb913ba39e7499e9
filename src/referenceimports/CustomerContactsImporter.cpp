// Import type 7: the contact persons of existing customers, one record per
// contact, found by the customer's account and the contact's name.
#include "referenceimports/ReferenceImportFrame.h"
#include "referenceimports/ReferenceImporters.h"

#include "database/ShopGlobals.h"
#include "database/mod35General.h"
#include "imports/mod35Import.h"
#include "shopenv/ShopConnections.h"

namespace mod35Import {

using referenceimports::Outcome;
using referenceimports::ReferenceImportFrame;

void ImportCustomerContacts(const ImportCall &call) {
  ReferenceImportFrame frame(QStringLiteral("Customer Contacts"), call);
  frame.begin();
  frame.run([&] {
    const qint32 number = ImportFieldSupplied(1) ? ReadImportCustomerNumber(1) : 0;
    const QString name = ReadImportText(2, 32, QString());
    const QString customerSql =
        QStringLiteral("SELECT CustNo,CustExportRecordChanged,CustDateRecordUpdated FROM "
                       "Customers WHERE CustNo=") +
        QString::number(number);
    gImportLastSQL = customerSql;
    ado::Recordset customer = gShopConnection.OpenKeyset(customerSql);
    if (number == 0) {
      ImportDataError(QStringLiteral(": Field ") + ImportFieldName(1) +
                      QStringLiteral(": No value"));
      return Outcome::Skipped;
    }
    if (customer.Eof()) {
      ImportDataError(QStringLiteral(": Field ") + ImportFieldName(1) +
                      QStringLiteral(": Customer account does not exist"));
      return Outcome::Skipped;
    }
    if (name.isEmpty()) {
      ImportDataError(QStringLiteral(": Field ") + ImportFieldName(2) +
                      QStringLiteral(": No value"));
      return Outcome::Skipped;
    }
    const QString contactSql =
        QStringLiteral("SELECT CustNo,CustContactName,CustContactTitle,CustContactPhoneBusiness,"
                       "CustContactPhoneMobile,CustContactFax,CustContactEmail FROM "
                       "CustomerContacts WHERE (CustNo=") +
        QString::number(number) + QStringLiteral(") AND (CustContactName='") +
        mod35General::QuoteSQLText(name) + QStringLiteral("')");
    gImportLastSQL = contactSql;
    ado::Recordset contact = gShopConnection.OpenKeyset(contactSql);
    Outcome outcome = Outcome::Skipped;
    if (contact.Eof()) {
      if (frame.mode().mayAdd) {
        contact.AddNew();
        outcome = Outcome::Added;
      }
    } else if (frame.mode().mayUpdate) {
      outcome = Outcome::Updated;
    }
    if (outcome == Outcome::Skipped) {
      return outcome;
    }
    // A field the file does not supply keeps the stored value; a supplied
    // empty cell clears it.
    auto text = [&](int field, const char *column, int length) {
      const QString c = QString::fromLatin1(column);
      contact.setValue(c, rt::Variant(ReadImportText(field, length, rt::TextOf(contact.value(c)))));
    };
    contact.setValue(QStringLiteral("CustNo"), rt::Variant(number));
    contact.setValue(QStringLiteral("CustContactName"), rt::Variant(name));
    text(3, "CustContactTitle", 32);
    text(4, "CustContactPhoneBusiness", 23);
    text(5, "CustContactPhoneMobile", 23);
    text(6, "CustContactFax", 23);
    text(7, "CustContactEmail", 200);
    contact.Update();

    if (call.updateRecordChanged) {
      customer.setValue(QStringLiteral("CustExportRecordChanged"),
                        rt::Variant(mod35General::SQLBooleanNumber(true)));
    }
    customer.setValue(QStringLiteral("CustDateRecordUpdated"),
                      rt::Variant::fromDate(mod35General::GetServerNow()));
    customer.Update();
    return outcome;
  });
  frame.finish();
}

} // namespace mod35Import
