/*
 * Seeds an already open shop database with one connected set of rows, so that a notice test has
 * recipients of several kinds to choose from. The inserts go through ShopDb::exec to the global
 * shop connection, which means a ShopDb has to be opened before either function is called. The
 * order carries status 5, but the fixed rows include no such status; a test adds the statuses it
 * wants separately, with just the columns it cares about.
 */
#pragma once
// The shop of the notice tests: repair order 1234 of a French customer (10)
// billed to an English one (20), with technicians, repair steps, contacts and
// a subcontract vendor (30).

#include "MessagingFixture.h"

namespace msgtest {

// Several rows differ on purpose. The order has an empty e-mail and mobile number while customer
// 10 has both, step technician ZZ has no Technicians row, one step carries SessionID 5 instead of
// 0, and contact Bea has no e-mail. Contacts go in as Zed, Amy, Bea, so insertion order and name
// order differ.
inline void noticeShop() {
  const char *rows[] = {
      "INSERT INTO Company (CoKey,CoName,CoEmail,CoCity) VALUES (1,'Fix-It "
      "North','north@shop.ca',"
      "'Halifax')",
      "INSERT INTO NumberRanges (RngGroup,RngCoKey) VALUES (0,1)",
      "INSERT INTO Technicians (TechInitials,TechEmail,TechPhoneMobile) VALUES "
      "('AL','al@shop.ca','555-0101')",
      "INSERT INTO Technicians (TechInitials,TechEmail,TechPhoneMobile) VALUES "
      "('BO','bo@shop.ca','555-0102')",
      "INSERT INTO Technicians (TechInitials,TechEmail,TechPhoneMobile) VALUES "
      "('CY','cy@shop.ca','555-0103')",
      "INSERT INTO RepairOrders "
      "(RONo,ROStatus,ROCustNo,ROBillingNo,ROSubcontractVendNo,"
      "ROEstimatedBy,ROTechnician,ROCustName,ROEmail,ROPhoneMobile,ROFax,"
      "ROAddress1,ROMake,"
      "ROReference1,ROReference2) VALUES "
      "(1234,5,10,20,30,'AL','BO','Ann','','','555-0199',"
      "'1 Ship St','Acme','ref@x.ca','(555) 0111')",
      "INSERT INTO RODetails (RONo,SessionID,ROStepTechnician) VALUES "
      "(1234,0,'CY')",
      "INSERT INTO RODetails (RONo,SessionID,ROStepTechnician) VALUES "
      "(1234,0,'ZZ')",
      "INSERT INTO RODetails (RONo,SessionID,ROStepTechnician) VALUES "
      "(1234,5,'AL')",
      "INSERT INTO Customers "
      "(CustNo,CustName,CustEmail,CustPhoneMobile,CustFax,CustLanguage,"
      "CustAddress1) VALUES (10,'Ann','ann@x.ca','555-0110','555-0111','F','1 "
      "Ann St')",
      "INSERT INTO CustInternet (CustNo,CustNoAutoSMS) VALUES (10,1)",
      "INSERT INTO Customers "
      "(CustNo,CustName,CustEmail,CustPhoneMobile,CustLanguage,"
      "CustAddress1) VALUES (20,'Billco','bill@x.ca','555-0120','','2 Bill "
      "St')",
      "INSERT INTO CustInternet (CustNo) VALUES (20)",
      "INSERT INTO CustomerContacts (CustNo,CustContactName,CustContactEmail) "
      "VALUES "
      "(10,'Zed','zed@x.ca')",
      "INSERT INTO CustomerContacts (CustNo,CustContactName,CustContactEmail) "
      "VALUES "
      "(10,'Amy','amy@x.ca')",
      "INSERT INTO CustomerContacts (CustNo,CustContactName,CustContactEmail) "
      "VALUES "
      "(10,'Bea','')",
      "INSERT INTO CustomerContacts (CustNo,CustContactName,CustContactEmail,"
      "CustContactPhoneMobile) VALUES (20,'Carl','carl@x.ca','555-0130')",
      "INSERT INTO Vendors (VendNo,VendName,VendEmail) VALUES "
      "(30,'Vendco','vend@v.ca')",
      "INSERT INTO VendorContacts "
      "(VendNo,VendContactName,VendContactEmail,VendContactPhoneMobile) "
      "VALUES (30,'Vic','vic@v.ca','555-0140')",
  };
  // The commas in the array separate the statements, while adjacent literals without a comma join
  // into one. A comma lost between two entries would send two INSERTs as a single statement.
  for (const char *sql : rows) {
    ShopDb::exec(sql);
  }
}

// A status with its order and the given columns ("<true>" for a set flag);
// the others keep their defaults.
inline void noticeStatus(int number, int order, const QMap<QString, QString> &columns) {
  // These three columns are filled for every status, so the map must not name them again, or the
  // INSERT would list a column twice.
  QStringList names = {QStringLiteral("StaNumber"), QStringLiteral("StaOrder"),
                       QStringLiteral("StaEquivalent")};
  QStringList values = {QString::number(number), QString::number(order), QStringLiteral("10")};
  // Name and value are appended in the same pass, which keeps both lists aligned by position.
  for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
    names << it.key();
    // A flag becomes the number the open dialect uses for true; anything else is written as a
    // quoted text literal, even when it holds digits.
    values << (it.value() == QLatin1String("<true>")
                   ? QString::number(mod35General::SQLBooleanNumber(true))
                   : ShopDb::text(it.value()));
  }
  ShopDb::exec(QStringLiteral("INSERT INTO Statuses (") + names.join(QLatin1Char(',')) +
               QStringLiteral(") VALUES (") + values.join(QLatin1Char(',')) + QLatin1Char(')'));
}

} // namespace msgtest
