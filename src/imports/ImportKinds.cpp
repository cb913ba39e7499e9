/*
 * Answers questions about an import type by its number, from a fixed caption table and a switch,
 * and holds the one table in which importers are registered and looked up.
 */
#include "imports/ImportKinds.h"

namespace importkinds {

namespace {
// The position is the import type, so the order must not change; the empty text at 26 keeps "New
// Sales Invoices" at 27.
const char *const kCaptions[] = {"New Repair Orders",
                                 "Repair Order Updates",
                                 "Shipping Updates",
                                 "Invoice Payments",
                                 "Advertising Methods",
                                 "Approval/Refusal Methods",
                                 "Conditions",
                                 "Customer Contacts",
                                 "Customers",
                                 "Fault Codes",
                                 "Inventory",
                                 "Inventory Serial Numbers",
                                 "Makes and Models",
                                 "Package Codes",
                                 "Repair Steps",
                                 "Serial Number Notices",
                                 "Service Codes",
                                 "Shipping Methods",
                                 "Standard Notes",
                                 "Technicians",
                                 "Vendor Contacts",
                                 "Vendors",
                                 "Warranty Cards",
                                 "Warranty Plans",
                                 "Purchase Order Confirmations",
                                 "Repair Order Details",
                                 "",
                                 "New Sales Invoices"};
} // namespace

QString ImportTypeCaption(int importType) {
  // 27 is the last index of kCaptions, and this bound must grow with it. Outside it the result is
  // a null string, while 26 gives an empty one that is not null.
  if (importType < 0 || importType > 27) {
    return QString();
  }
  return QString::fromLatin1(kCaptions[importType]);
}

bool ImportTypeTakesUpdateRecordChanged(int importType) {
  switch (importType) {
  case 0:
  case 1:
  case 2:
  case 3:
  case 7:
  case 8:
  case 10:
  case 11:
  case 12:
  case 20:
  case 21:
  case 22:
  case 24:
  case 25:
  case 27:
    return true;
  // A type not listed above gets false: 8 (Customers) takes the option, 9 (Fault Codes) does not.
  default:
    return false;
  }
}

ImporterTable &importers() {
  // Built on the first call, so code registering during static initialization in another source
  // file already finds a constructed table.
  static ImporterTable table;
  return table;
}

} // namespace importkinds
