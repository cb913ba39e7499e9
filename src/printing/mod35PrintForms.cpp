/*
 * Prints the forms of a repair order, or leaves one open for the caller. PrintFormsRO gathers the
 * order's data into a RepairFormInfo, copies the shop rows the templates need into the session's
 * print file, and then runs the form sections in a fixed order through printSection. CurrentReport
 * is shared state: each section opens its template there, and later formulas, pictures and print
 * calls act on it. Work runs inside guarded, which reports a failure under the current step text
 * and either repeats the work or abandons the call. PrintFormsForStatus sits on top and chooses
 * the forms from the letters stored with a status.
 */
#include "printing/mod35PrintForms.h"

#include "app/AppGlobals.h"
#include "app/mod35Scheduler.h"
#include "core/clsMath.h"
#include "core/clsStrings.h"
#include "database/DatabaseGlobals.h"
#include "database/JetCatalog.h"
#include "database/ShopGlobals.h"
#include "database/mod35CustomCaptions.h"
#include "database/mod35General.h"
#include "database/mod35Session.h"
#include "environment/cls35Printers.h"
#include "environment/cls35TopazSignaturePad.h"
#include "environment/mod35Error.h"
#include "environment/modMsgBox.h"
#include "messaging/mod35Comm.h"
#include "platform/reportengine/ReportError.h"
#include "printing/PrintGlobals.h"
#include "printing/mod35Print.h"
#include "shopenv/mod35Security.h"

#include <QGuiApplication>
#include <QHash>

using namespace repairformtexts;
using mod35General::QuoteFormulaText;
using mod35General::QuoteSQLText;
using mod35General::SQLIf;

namespace mod35PrintForms {

namespace {

// PrintFormsRO's own step text: logged at the verbose level and named by
// the error report.
QString gFormStep;

// Set the step before the work it describes: guarded reads gFormStep only when something has
// failed, so a late call would blame the previous step.
void setStep(const QString &text) {
  gFormStep = text;
  mod35Scheduler::WriteProcessLog(text, 2);
}

// Null and empty values both become an empty string, so optional columns can be read without a
// test at each place.
QString textOf(const rt::Variant &v) {
  return v.isNull() || v.isEmpty() ? QString() : rt::CStr(v);
}

rt::Variant globalSetting(const QString &name, const rt::Variant &def) {
  return mod35Security::GetGlobalSetting(name, def);
}

bool globalBool(const QString &name, bool def) {
  return rt::CBool(globalSetting(name, rt::Variant(def)));
}

// Halves round to the even neighbour, so a setting of 2.5 gives 2 and 3.5 gives 4. The value is
// not limited to a range here.
int globalWhole(const QString &name, int def) {
  return int(rt::BankersRound(gMath().ToNumber(globalSetting(name, rt::Variant(def)))));
}

ado::Recordset readShop(const QString &sql) {
  return gShopReadConnection.OpenReadOnly(sql);
}

// Raised where a query must return a row for the form to make sense. Being an ado::Error, it takes
// the same path through guarded as a failure of the database itself.
[[noreturn]] void noCurrentRecord() {
  throw ado::Error(3021, QStringLiteral("Either BOF or EOF is True, or the current record has "
                                        "been deleted. Requested operation requires a current "
                                        "record."));
}

// The column lists of the print file's tables, read once per print file
// from its own catalog: the print file decides what is copied.
struct ColumnLists {
  // The path the cached lists belong to; a different gPrintFilePath makes all of them stale.
  QString printFile;
  QHash<QString, QStringList> columns;
};
ColumnLists gColumnLists;

QStringList printFileColumns(const QString &table) {
  // The whole cache is dropped when the session has moved to another print file, since its tables
  // may have other columns. Within one print file each table's catalog is read once, on first use.
  if (gColumnLists.printFile != gPrintFilePath) {
    gColumnLists = ColumnLists();
    gColumnLists.printFile = gPrintFilePath;
  }
  auto it = gColumnLists.columns.find(table);
  if (it == gColumnLists.columns.end()) {
    QStringList names;
    for (const jetcat::Column &c : jetcat::columns(gPrintFileConnection, table)) {
      names << c.name;
    }
    it = gColumnLists.columns.insert(table, names);
  }
  return *it;
}

// The lists the opener made when it started the session; a session started
// without the opener (a tool, a test) has them read here from the catalog.
QString printFileList(const QString &table) {
  const QString made = gPrintFileFieldList.value(table);
  return !made.isEmpty()
             ? made
             : mod35General::FieldListSQL(table, printFileColumns(table), false, dfAccess);
}

QString shopList(const QString &table, bool qualified = false) {
  // The fallback takes its column names from the print file, not from the shop database, so the
  // shop query asks only for columns that have a place to go. Qualified lists are for queries that
  // join tables sharing column names.
  const QString made = (qualified ? gShopQualifiedFieldList : gShopFieldList).value(table);
  return !made.isEmpty() ? made
                         : mod35General::FieldListSQL(table, printFileColumns(table), qualified,
                                                      gDatabaseFormat);
}

// Copies the rows of a shop query into the print file's table, column by
// column under the same names.
void copyRows(const QString &sourceSql, const QString &table, bool firstOnly = false,
              const QString &targetList = QString()) {
  // The target's columns drive the copy and each value is fetched from the source by name, so the
  // two column orders may differ. Every target column must therefore occur in the source query, or
  // the lookup by name has nothing to find. An empty source adds no rows and is not an error.
  ado::Recordset source = readShop(sourceSql);
  ado::Recordset target = gPrintFileConnection.OpenKeyset(
      QStringLiteral("SELECT") + (targetList.isEmpty() ? printFileList(table) : targetList) +
      QStringLiteral(" FROM ") + table);
  for (; !source.Eof(); source.MoveNext()) {
    target.AddNew();
    for (int i = 0; i < target.FieldCount(); ++i) {
      const QString name = target.Field(i).name;
      target.setValue(i, source.value(name));
    }
    target.Update();
    // Tables read as a single row, such as Company and FormOptions, stop here even if the shop has
    // more rows; the order of the source query decides which one is kept.
    if (firstOnly) {
      break;
    }
  }
  target.Close();
  source.Close();
}

// This is also the print order. A main form stands before the forms that can accompany it: the
// subcontract before its packing slip, the customer invoice before the billing invoice and the
// invoice packing slip.
const int kSectionTypes[] = {rftRepairOrder,
                             rftRepairEstimate,
                             rftRepairAssignment,
                             rftRepairSubcontract,
                             rftRepairSubcontractPackingSlip,
                             rftRepairInvoiceCustomer,
                             rftRepairInvoiceBilling,
                             rftRepairInvoicePackingSlip};

// These texts end up in the log and the error report, so they name the form in words; ReportName
// holds the matching template names.
QString sectionStep(int formType) {
  switch (formType) {
  case rftRepairOrder:
    return QStringLiteral("Print Repair Order");
  case rftRepairEstimate:
    return QStringLiteral("Print Repair Estimate");
  case rftRepairAssignment:
    return QStringLiteral("Print Repair Assignment");
  case rftRepairSubcontract:
    return QStringLiteral("Print Repair Subcontract");
  case rftRepairSubcontractPackingSlip:
    return QStringLiteral("Print Repair Subcontract Packing Slip");
  case rftRepairInvoiceCustomer:
    return QStringLiteral("Print Repair Invoice (Customer)");
  case rftRepairInvoiceBilling:
    return QStringLiteral("Print Repair Invoice (Third-Party Billing)");
  case rftRepairInvoicePackingSlip:
    return QStringLiteral("Print Repair Invoice Packing Slip");
  default:
    return QString();
  }
}

// The error path: the failure is logged as a warning (a process's log is
// often all that is seen of it), then handed to the error routine, which
// may ask for the step to be run again.
struct Abandoned {};

void describe(std::exception_ptr error, int *number, QString *description) {
  mod35Print::DescribeError(std::move(error), number, description);
}

// Runs the callable until it succeeds or the error routine declines another try. A retry starts
// the callable from its beginning, so whatever is passed in must tolerate being run again after a
// partial run. Results are handed out through captured variables, which are only meaningful once
// guarded has returned.
template <typename F> void guarded(F &&f) {
  for (;;) {
    try {
      f();
      return;
    } catch (const Abandoned &) {
      // An inner guarded has already reported this failure; catching it again would report it
      // twice and offer a second retry.
      throw;
    } catch (...) {
      int number = 0;
      QString description;
      describe(std::current_exception(), &number, &description);
      // The routine and its step for the error report; the log line is
      // for the shop's users and says what failed in words.
      const QString source =
          QStringLiteral("modPrintForms.PrintFormsRO (") + gFormStep + QLatin1Char(')');
      mod35Scheduler::WriteProcessLog(QStringLiteral("Unable to print the repair form at the step "
                                                     "\"") +
                                          gFormStep + QStringLiteral("\": ") + description,
                                      0, -1, mod35Scheduler::LogWarning, number);
      // True means run the step again, which the loop does. False ends the whole print call:
      // Abandoned unwinds to PrintFormsRO, which returns false.
      if (!mod35Error::HandleError(QStringLiteral("Unable to print the repair form"), number,
                                   description, source)) {
        throw Abandoned{};
      }
    }
  }
}

// Shows the wait cursor for the lifetime of the object, so every early return and exception
// restores it. Nothing is touched when running as a service or when the application object is not
// a QGuiApplication, as there is no cursor to change then.
struct BusyPointer {
  bool on = false;
  BusyPointer() {
    if (!gRunningAsService && qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
      QGuiApplication::setOverrideCursor(Qt::WaitCursor);
      // Qt keeps override cursors on a stack, so the restore must happen only if this object
      // pushed one; otherwise it would remove somebody else's.
      on = true;
    }
  }
  ~BusyPointer() {
    if (on) {
      QGuiApplication::restoreOverrideCursor();
    }
  }
};

// The text is a formula expression, not plain text. A literal must arrive with its quotes, as
// FormulaString or the caller supplies them, while numbers and True go in as they are.
void setFormula(const QString &name, const QString &text) {
  mod35Print::SetReportFormula(name, text);
}

// The checklist variants replace the common accessories and the item descriptions; the serial
// numbers have one form only and are the same either way.
void setAccessoryFormulas(const RepairFormInfo &info, bool checklist) {
  setFormula(QStringLiteral("AccCommon"),
             checklist ? info.accessories.commonChecklist : info.accessories.commonText);
  setFormula(QStringLiteral("AccItemDesc"),
             checklist ? info.accessories.itemDescChecklist : info.accessories.itemDescText);
  setFormula(QStringLiteral("AccSerialNo"), info.accessories.serialNoText);
}

// The texts come ready made from BuildPaymentTexts, so GetRepairFormInfo must have filled info
// first.
void setPaymentFormulas(const RepairFormInfo &info) {
  setFormula(QStringLiteral("PrintRODatePaid"), info.payments.dates);
  setFormula(QStringLiteral("PrintPaymentReference"), info.payments.references);
  setFormula(QStringLiteral("PrintPaymentMethod"), info.payments.methods);
  setFormula(QStringLiteral("PayCover"), info.payments.cover);
  setFormula(QStringLiteral("PrintAmountPaid"), info.payments.amounts);
}

// The column name is put into the SQL unquoted and must be a fixed name from the code. A null or
// empty flag counts as False, but a FormOptions table without a row is an error.
void setStubFlag(const QString &column) {
  ado::Recordset rs = readShop(QStringLiteral("SELECT ") + column +
                               QStringLiteral(" FROM FormOptions") + gNoLockHint);
  if (rs.Eof()) {
    noCurrentRecord();
  }
  const rt::Variant v = rs.value(0);
  setFormula(QStringLiteral("PrintStub"),
             mod35Print::BooleanFormulaText(!v.isNull() && !v.isEmpty() && rt::CBool(v)));
}

void setEstimateCaptions() {
  // The formula is set only when a caption exists, so without one the template's own CCEstimate
  // formula stays in force. The re-estimate caption below works the same way.
  const QString estimate = rt::TextOf(mod35CustomCaptions::GetCustomCaption(
      QString(), QStringLiteral("Form Title: Repair Estimate"), 3, gLanguageCode));
  if (!estimate.isEmpty()) {
    setFormula(QStringLiteral("CCEstimate"), FormulaString(estimate));
  }
  const QString reEstimate = rt::TextOf(mod35CustomCaptions::GetCustomCaption(
      QString(), QStringLiteral("Form Title: Repair Re-Estimate"), 0, gLanguageCode));
  if (!reEstimate.isEmpty()) {
    setFormula(QStringLiteral("CCReEstimate"), FormulaString(reEstimate));
  }
}

} // namespace

// The name selects the template in LoadFormReport and is also what ArrangePhotos receives. An
// empty result marks an unknown form type, which PrintFormsRO relies on to refuse the call before
// doing any work.
QString ReportName(int formType) {
  switch (formType) {
  case rftRepairOrder:
    return QStringLiteral("RepairOrder");
  case rftRepairEstimate:
    return QStringLiteral("RepairEstimate");
  case rftRepairAssignment:
    return QStringLiteral("RepairAssignment");
  case rftRepairSubcontract:
    return QStringLiteral("RepairSubcontract");
  case rftRepairSubcontractPackingSlip:
    return QStringLiteral("RepairSubcontractPackingSlip");
  case rftRepairInvoiceCustomer:
    return QStringLiteral("RepairInvoiceCustomer");
  case rftRepairInvoiceBilling:
    return QStringLiteral("RepairInvoiceBilling");
  case rftRepairInvoicePackingSlip:
    return QStringLiteral("RepairInvoicePackingSlip");
  default:
    return QString();
  }
}

// ---------------------------------------------------------------- information

bool RepairOrderExists(qint32 roNo) {
  // Checked ahead of GetRepairFormInfo so that a deleted order ends with a log entry and a false
  // result, instead of the "no current record" error and its retry question.
  setStep(QStringLiteral("Check if the record exists"));
  ado::Recordset rs = readShop(QStringLiteral("SELECT RONo FROM RepairOrders ") + gNoLockHint +
                               QStringLiteral("WHERE RONo=") + QString::number(roNo));
  const bool found = !rs.Eof();
  rs.Close();
  return found;
}

// Customers is joined on ROBillingNo, so the Cust columns belong to the customer who is billed,
// who need not be the one named by ROCustNo. The tax lookup and the choice of language depend on
// this.
QString RepairOrderRecordSQL(qint32 roNo) {
  // An order without a subcontract vendor has no Vendors row to join: the
  // vendor is joined outside, its columns then empty.
  return QStringLiteral("SELECT RepairOrders.*,CustProvince,CustFax,CustEmail,CustLanguage,"
                        "VendFax,VendEmail FROM (RepairOrders") +
         gNoLockHint + QStringLiteral(" INNER JOIN Customers") + gNoLockHint +
         QStringLiteral(" ON RepairOrders.ROBillingNo=Customers.CustNo) LEFT JOIN Vendors") +
         gNoLockHint +
         QStringLiteral(" ON RepairOrders.ROSubcontractVendNo=Vendors.VendNo WHERE "
                        "(RepairOrders.RONo=") +
         QString::number(roNo) + QLatin1Char(')');
}

// Fills info in three passes: the order's record, the accessories, and the payments. It returns
// false only when output goes to the printer and no printer exists; other failures are thrown. The
// record stays open in info because CopyRecordsToPrintFile reads further columns from it.
bool GetRepairFormInfo(qint32 roNo, int destination, const QString &language,
                       RepairFormInfo &info) {
  setStep(QStringLiteral("Get record information"));
  if (destination == 1 && !cls35Printers::instance().DoAnyPrintersExist()) {
    return false;
  }
  info.record = readShop(RepairOrderRecordSQL(roNo));
  const ado::Recordset &r = info.record;
  if (r.Eof()) {
    noCurrentRecord();
  }
  // Decides whether a customer invoice is accompanied by a billing invoice: with ROCustNo 10 and
  // ROBillingNo 25 it is, with 10 in both it is not.
  info.BillingDiffers =
      rt::Compare(r.value(QStringLiteral("ROCustNo")), r.value(QStringLiteral("ROBillingNo"))) != 0;
  info.ROReference1 = textOf(r.value(QStringLiteral("ROReference1")));
  info.ROReference2 = textOf(r.value(QStringLiteral("ROReference2")));
  info.ROSerialNo = textOf(r.value(QStringLiteral("ROSerialNo")));
  // A language given by the caller wins; otherwise the billed customer's own is used. It must be
  // known before the payments are turned into texts further down.
  info.FormLanguage =
      language.isEmpty() ? textOf(r.value(QStringLiteral("CustLanguage"))) : language;

  setStep(QStringLiteral("    'Common Accessories"));
  const bool alphabetize = globalBool(QStringLiteral("AlphabetizeAccessories"), true);
  ado::Recordset mo =
      readShop(QStringLiteral("SELECT") + shopList(QStringLiteral("ModuleOptions")) +
               QStringLiteral(" FROM ModuleOptions") + gNoLockHint);
  if (mo.Eof()) {
    noCurrentRecord();
  }
  QStringList names;
  // Flag and name are paired by number: ROAccessory3 on the order says whether the accessory that
  // ModuleOptions names in Accessory3 came with the item. A set flag whose name is blank is left
  // out, as there would be nothing to print.
  for (int i = 0; i <= 15; ++i) {
    const rt::Variant flag = r.value(QStringLiteral("ROAccessory") + QString::number(i));
    const QString name = textOf(mo.value(QStringLiteral("Accessory") + QString::number(i)));
    if (!flag.isNull() && rt::CBool(flag) && !name.isEmpty()) {
      names << name;
    }
  }
  mo.Close();
  // Receives the names in slot order; alphabetize decides whether that order is kept.
  SetCommonAccessories(info.accessories, names, alphabetize);

  setStep(QStringLiteral("    'Serialized Accessories"));
  QList<SerializedAccessory> items;
  // Only rows with SessionID 0 count for the order; the detail and tax queries below apply the
  // same condition.
  ado::Recordset acc = readShop(
      QStringLiteral("SELECT AccMake,AccModel,AccItemDesc,AccSerialNo FROM ROAccessories ") +
      gNoLockHint + QStringLiteral("WHERE (RONo=") + QString::number(roNo) +
      QStringLiteral(") AND (SessionID=0)"));
  for (; !acc.Eof(); acc.MoveNext()) {
    items.append({acc.value(0), acc.value(1), acc.value(2), acc.value(3)});
  }
  acc.Close();
  SetSerializedAccessories(info.accessories, items);

  setStep(QStringLiteral("    'Payments"));
  QList<Payment> payments;
  // The sort order fixes the sequence in which BuildPaymentTexts sees the payments. LdgKey comes
  // last, to settle payments of the same date and method.
  ado::Recordset pay =
      readShop(QStringLiteral("SELECT LdgTrnDate,LdgPayMethod,LdgPayment,LdgReference FROM "
                              "LedgerPayments ") +
               gNoLockHint + QStringLiteral("WHERE (LdgFormNo=") + QString::number(roNo) +
               QStringLiteral(") AND (LdgFormType='R') ORDER BY LdgTrnDate,LdgPayMethod,LdgKey"));
  for (; !pay.Eof(); pay.MoveNext()) {
    payments.append({pay.value(0), pay.value(1), pay.value(2), pay.value(3)});
  }
  pay.Close();
  info.payments = BuildPaymentTexts(payments, info.FormLanguage, gIsUSALocation);
  // Read later by ArrangeAttachedSignature, which skips the credit card signature when no card
  // payment was found.
  info.CardPaymentFound = info.payments.cardPaymentFound;
  return true;
}

// ---------------------------------------------------------------- print file

void CopyRecordsToPrintFile(qint32 roNo, RepairFormInfo &info) {
  // Uses the record left open by GetRepairFormInfo, so that call must come first and the record
  // may be released only afterwards.
  const ado::Recordset &r = info.record;
  const QString no = QString::number(roNo);
  const QString prefix = QStringLiteral("Copy records to temporary print file (");
  auto step = [&](const char *what) {
    setStep(prefix + QString::fromUtf8(what) + QLatin1Char(')'));
  };

  step("Clear print session");
  // Must stay first. It removes the rows of the previous form, and it lets guarded repeat the
  // whole copy after a failure without doubling the rows already written.
  mod35Session::ClearPrintFile();

  step("Company table");
  // Each number range covers 100000 order numbers and names the company that owns it. Integer
  // division gives the group: order 1234567 belongs to group 12, order 99999 to group 0.
  ado::Recordset range =
      readShop(QStringLiteral("SELECT RngCoKey FROM NumberRanges WHERE RngGroup=") +
               QString::number(roNo / 100000));
  if (range.Eof()) {
    noCurrentRecord();
  }
  const QString owner = QString::number(rt::CLng(range.value(0)));
  range.Close();
  {
    // The owning company sorts first as 'A' and the rest follow as 'B' by falling CoKey. With
    // owner 3 and companies 1, 3 and 5 the order is 3, 5, 1; if company 3 were gone, company 5
    // would be used.
    const QString sql =
        QStringLiteral("SELECT") + shopList(QStringLiteral("Company")) +
        QStringLiteral(" FROM Company ") + gNoLockHint + QStringLiteral("ORDER BY ") +
        SQLIf(QStringLiteral("CoKey=") + owner, "'A'", "'B'") + QStringLiteral(",CoKey DESC");
    // The query is read here for the logo path and to insist on at least one company, then run
    // again by copyRows, which takes the same first row.
    ado::Recordset company = readShop(sql);
    if (company.Eof()) {
      noCurrentRecord();
    }
    info.LogoPath = textOf(company.value(QStringLiteral("CoLogoPath")));
    company.Close();
    copyRows(sql, QStringLiteral("Company"), true);
  }

  step("Customers table");
  // The billed customer's row is copied, matching the join in RepairOrderRecordSQL.
  copyRows(QStringLiteral("SELECT") + shopList(QStringLiteral("Customers")) +
               QStringLiteral(" FROM Customers ") + gNoLockHint + QStringLiteral("WHERE CustNo=") +
               QString::number(rt::CLng(r.value(QStringLiteral("ROBillingNo")))),
           QStringLiteral("Customers"));

  step("Form Options table");
  {
    const QString sql = QStringLiteral("SELECT") + shopList(QStringLiteral("FormOptions")) +
                        QStringLiteral(" FROM FormOptions") + gNoLockHint;
    // copyRows accepts an empty source silently, so a missing options row has to be caught before
    // it.
    if (readShop(sql).Eof()) {
      noCurrentRecord();
    }
    copyRows(sql, QStringLiteral("FormOptions"), true);
  }

  step("Inventory table");
  // Finds the stock items used on this order's lines. Part number and location must both match, as
  // the same part can be stocked at several locations. Both queries below use DISTINCT because an
  // item used on two lines would otherwise be copied twice.
  const QString lineCondition =
      QStringLiteral("WHERE (RODetails.RONo=") + no +
      QStringLiteral(") AND (RODetails.SessionID=0) AND (RODetails.ROPartNo=Inventory.InvPartNo) "
                     "AND (RODetails.ROLocation=Inventory.InvLocation)");
  if (gDatabaseFormat == dfSQLServer) {
    // DISTINCT is applied to InvKey alone and the full rows are fetched by key afterwards. SQL
    // Server refuses DISTINCT over text and image columns, and this form works whatever types the
    // column list contains.
    copyRows(QStringLiteral("SELECT") + shopList(QStringLiteral("Inventory"), true) +
                 QStringLiteral(" FROM (SELECT DISTINCT Inventory.InvKey FROM RODetails") +
                 gNoLockHint + QStringLiteral(",Inventory ") + gNoLockHint + lineCondition +
                 QStringLiteral(") AS X,Inventory WHERE X.InvKey=Inventory.InvKey"),
             QStringLiteral("Inventory"));
  } else {
    // Qualified names: a column both tables had would otherwise be ambiguous.
    copyRows(QStringLiteral("SELECT DISTINCT") + shopList(QStringLiteral("Inventory"), true) +
                 QStringLiteral(" FROM RODetails,Inventory ") + lineCondition,
             QStringLiteral("Inventory"));
  }

  step("MakesModels table");
  copyRows(QStringLiteral("SELECT") + shopList(QStringLiteral("MakesModels")) +
               QStringLiteral(" FROM MakesModels ") + gNoLockHint +
               QStringLiteral("WHERE (Model='") +
               QuoteSQLText(textOf(r.value(QStringLiteral("ROModel")))) +
               QStringLiteral("') AND (Make='") +
               QuoteSQLText(textOf(r.value(QStringLiteral("ROMake")))) + QStringLiteral("')"),
           QStringLiteral("MakesModels"));

  // Three cases follow for the orders to copy. With grouping on and a reference present, all
  // orders sharing ROReference2 are taken. With grouping off and a usable serial number, this
  // order and the others for the same serial number are taken. In the remaining cases it is this
  // order alone, so grouping with an empty reference does not fall back to the serial number.
  const bool grouping = globalBool(QStringLiteral("GroupFormsByReference2"), false);
  const bool byReference2 = grouping && !info.ROReference2.isEmpty();
  const QString serial = info.ROSerialNo;
  // "None" in any letter case is treated as no serial number; matching on it would tie together
  // unrelated items.
  const bool usableSerial = !serial.isEmpty() && serial.toUpper() != QLatin1String("NONE");

  step("RepairOrders table");
  QString orders = QStringLiteral("SELECT") + shopList(QStringLiteral("RepairOrders")) +
                   QStringLiteral(" FROM RepairOrders ") + gNoLockHint;
  if (byReference2) {
    orders += QStringLiteral("WHERE ROReference2='") + QuoteSQLText(info.ROReference2) +
              QLatin1Char('\'');
  } else if (!grouping && usableSerial) {
    orders += QStringLiteral("WHERE (RONo=") + no + QStringLiteral(") OR (ROSerialNo='") +
              QuoteSQLText(serial) + QStringLiteral("')");
  } else {
    orders += QStringLiteral("WHERE RONo=") + no;
  }
  copyRows(orders, QStringLiteral("RepairOrders"));

  step("ROChanges table");
  copyRows(QStringLiteral("SELECT") + shopList(QStringLiteral("ROChanges")) +
               QStringLiteral(" FROM ROChanges ") + gNoLockHint + QStringLiteral("WHERE RONo=") +
               no,
           QStringLiteral("ROChanges"));

  step("RODetails table");
  if (byReference2) {
    // A grouped form shows the lines of every order in the group, so the details are reached
    // through RepairOrders. Both tables have RONo, which is why the column list is qualified here.
    // Orders copied only because of their serial number bring no lines with them: the other branch
    // takes this order's own.
    copyRows(QStringLiteral("SELECT") + shopList(QStringLiteral("RODetails"), true) +
                 QStringLiteral(" FROM RepairOrders") + gNoLockHint +
                 QStringLiteral(",RODetails ") + gNoLockHint +
                 QStringLiteral("WHERE (ROReference2='") + QuoteSQLText(info.ROReference2) +
                 QStringLiteral("') AND (RepairOrders.RONo=RODetails.RONo) AND "
                                "(RODetails.SessionID=0)"),
             QStringLiteral("RODetails"));
  } else {
    copyRows(QStringLiteral("SELECT") + shopList(QStringLiteral("RODetails")) +
                 QStringLiteral(" FROM RODetails ") + gNoLockHint + QStringLiteral("WHERE (RONo=") +
                 no + QStringLiteral(") AND (SessionID=0)"),
             QStringLiteral("RODetails"));
  }

  step("Statuses table");
  // Only these four columns are copied. The same list goes to copyRows as the target list, so that
  // it does not look for the other columns of the print file's Statuses table in the source.
  const QString statusColumns =
      QStringLiteral(" StaEquivalent,StaNumber,StaLetter,StaCustomCaption");
  copyRows(QStringLiteral("SELECT") + statusColumns + QStringLiteral(" FROM Statuses") +
               gNoLockHint,
           QStringLiteral("Statuses"), false, statusColumns);

  step("Taxes table");
  {
    // When the order's customer is also the one billed, the province written on the order applies;
    // otherwise CustProvince, which belongs to the billed customer.
    const bool ownProvince = rt::Compare(r.value(QStringLiteral("ROCustNo")),
                                         r.value(QStringLiteral("ROBillingNo"))) == 0;
    // Indexed by tax number, 1 to 3, like the digit in the column and setting names.
    QString regNo[4];
    for (int n = 1; n <= 3; ++n) {
      const QString digit = QString::number(n);
      QString sql =
          QStringLiteral("SELECT TaxRegNo") + digit + QStringLiteral(" FROM Taxes ") + gNoLockHint;
      // Each of the three taxes chooses its address by its own setting. 0 goes by the province on
      // the order; another value, including the default 1, goes by the billing address.
      const double a = gMath().ToNumber(globalSetting(QStringLiteral("TaxAddress") + digit, 1));
      if (a == 0) {
        const QString p = rt::CStr(r.value(QStringLiteral("ROProvince")));
        // The '~' row is a fallback for provinces without a row of their own. It sorts after the
        // exact match (1 after 0), so the first row read is the province's own if there is one.
        // The billing address branch has no such fallback and yields an empty number instead.
        sql += QStringLiteral("WHERE ((TaxProvince='") + QuoteSQLText(p) +
               QStringLiteral("') OR (TaxProvince='~')) AND (SessionID=0) ORDER BY ") +
               SQLIf(QStringLiteral("TaxProvince='~'"), "1", "0");
      } else {
        const QString p = rt::CStr(
            r.value(ownProvince ? QStringLiteral("ROProvince") : QStringLiteral("CustProvince")));
        sql += QStringLiteral("WHERE (TaxProvince='") + QuoteSQLText(p) +
               QStringLiteral("') AND (SessionID=0)");
      }
      ado::Recordset tax = readShop(sql);
      regNo[n] = tax.Eof() ? QString() : textOf(tax.value(0));
      tax.Close();
    }
    // The row goes to the print file through bound values: the shop's own
    // dialect does not apply there.
    ado::Recordset row = gPrintFileConnection.OpenKeyset(
        QStringLiteral("SELECT TaxFormNo,TaxName1,TaxRegNo1,TaxName2,TaxRegNo2,TaxName3,TaxRegNo3 "
                       "FROM TaxPrint"));
    row.AddNew();
    // The row carries the order number, which ties the tax names and numbers to the form being
    // printed.
    row.setValue(QStringLiteral("TaxFormNo"), rt::Variant(roNo));
    for (int n = 1; n <= 3; ++n) {
      const QString digit = QString::number(n);
      // The tax names come from the global settings, while the registration numbers were looked up
      // by province above. A name that is not set is stored as empty text.
      row.setValue(QStringLiteral("TaxName") + digit,
                   rt::Variant(textOf(
                       globalSetting(QStringLiteral("TaxName") + digit, rt::Variant(QString())))));
      row.setValue(QStringLiteral("TaxRegNo") + digit, rt::Variant(regNo[n]));
    }
    row.Update();
    row.Close();
  }

  step("Vendors table");
  copyRows(QStringLiteral("SELECT") + shopList(QStringLiteral("Vendors")) +
               QStringLiteral(" FROM Vendors ") + gNoLockHint + QStringLiteral("WHERE VendNo=") +
               QString::number(rt::CLng(r.value(QStringLiteral("ROSubcontractVendNo")))),
           QStringLiteral("Vendors"));

  step("WarrantyCards table");
  // Without a serial number the item has no cards; looking up the empty
  // text would print other customers' cards.
  if (usableSerial) {
    copyRows(QStringLiteral("SELECT") + shopList(QStringLiteral("WarrantyCards")) +
                 QStringLiteral(" FROM WarrantyCards ") + gNoLockHint +
                 QStringLiteral("WHERE WarrSerialNo='") + QuoteSQLText(serial) + QLatin1Char('\''),
             QStringLiteral("WarrantyCards"));
  }
}

// The condition is not meant to match a company and the result is discarded; what counts is that a
// read is opened on the print file's connection after the writes. It has to run after the last
// copy and before a template is opened.
void FlushPrintFile() {
  ado::Recordset rs =
      gPrintFileConnection.OpenReadOnly(QStringLiteral("SELECT CoKey FROM Company WHERE CoKey=-1"));
  rs.Close();
}

// ---------------------------------------------------------------- attachments

QString AttachedPhotosSQL(qint32 roNo, bool namedAfterOrder) {
  // Matches file names ending in JPG. With namedAfterOrder the name must also contain R and the
  // order number: order 12345678 gives the pattern %R12345678%JPG, without it the pattern is just
  // %JPG. Sorting by name makes the choice of photos repeatable.
  return QStringLiteral("SELECT AttFilename FROM Attachments ") + gNoLockHint +
         QStringLiteral("WHERE (AttRecKey=") + QString::number(roNo) +
         QStringLiteral(") AND (AttTable='R') AND (AttFilename LIKE '%") +
         (namedAfterOrder ? QStringLiteral("R") + EightDigits(roNo) + QStringLiteral("%")
                          : QString()) +
         QStringLiteral("JPG') ORDER BY AttFilename");
}

QStringList FindAttachedPhotos(qint32 roNo) {
  ado::Recordset rs = readShop(AttachedPhotosSQL(roNo, true));
  // Photos named after the order take precedence. Other pictures are considered only when there
  // are none at all, so a single named photo is not topped up with unnamed ones.
  if (rs.Eof()) {
    rs = readShop(AttachedPhotosSQL(roNo, false));
  }
  QStringList photos;
  for (; !rs.Eof() && photos.size() < 3; rs.MoveNext()) {
    photos << textOf(rs.value(0));
  }
  // The result has exactly three entries, since the templates have three photo places. Two photos
  // found give two names and one empty string.
  while (photos.size() < 3) {
    photos << QString();
  }
  return photos;
}

// Target 0 places the form's own signature and target 1 the one for a credit card payment. The
// signature is found by its exact attachment name among the order's rows with AttType 2.
// CurrentReport must already hold the form, as the result goes straight into it.
void ArrangeAttachedSignature(qint32 roNo, const QString &signatureName, int target,
                              const RepairFormInfo &info) {
  const bool card = target == 1;
  if (card && !info.CardPaymentFound) {
    return;
  }
  ado::Recordset rs =
      readShop(QStringLiteral("SELECT AttKey,AttFilename,AttData FROM Attachments ") + gNoLockHint +
               QStringLiteral("WHERE (AttRecKey=") + QString::number(roNo) +
               QStringLiteral(") AND (AttTable='R') AND (AttType=2) AND (AttFilename = '") +
               QuoteSQLText(signatureName) + QStringLiteral("')"));
  // Without a stored card signature the form gets PrintCCSignatureLine instead. For the other
  // signatures a missing row changes nothing.
  if (rs.Eof()) {
    if (card) {
      setFormula(QStringLiteral("PrintCCSignatureLine"), QStringLiteral("True"));
    }
    return;
  }
  // The key the signature was stored under: a fixed letter and the row's key.
  const QString key = QStringLiteral("S") + QString::number(rt::CLng(rs.value(0)));
  // The key has to be rebuilt exactly as it was when the signature was saved. It depends on the
  // row's AttKey (57 gives S57), so a signature moved to a row with another key can no longer be
  // read.
  const QString data = cls35TopazSignaturePad::instance().QuickDecrypt(textOf(rs.value(2)), key);
  if (card) {
    mod35Print::ArrangeCCSignature(data);
  } else {
    mod35Print::ArrangeSignature(data);
  }
}

void SetEstimatePaymentStubs(const QString &language) {
  ado::Recordset rs =
      readShop(QStringLiteral("SELECT EstimatesRequireCertifiedCheque,EstimatesAllowDebitCard,"
                              "EstimatesAllowAmericanExpress,EstimatesAllowDinersClub,"
                              "EstimatesAllowDiscover,EstimatesAllowJCB,EstimatesAllowMasterCard,"
                              "EstimatesAllowVisa,EstimatesAllowPayPal,EstimatesAllowAccount FROM "
                              "FormOptions") +
               gNoLockHint);
  if (rs.Eof()) {
    noCurrentRecord();
  }
  // Column numbers follow the SELECT list above: 0 is the certified cheque flag and 1 the debit
  // card. A null here means no.
  auto optional = [&](int i) {
    const rt::Variant v = rs.value(i);
    return !v.isNull() && !v.isEmpty() && rt::CBool(v);
  };
  const bool certified = optional(0);
  bool allowed[12] = {};
  // Slots 1 to 11 are the payment methods in stub order, the numbering EstimateStubLabel expects.
  // Cash and cheque come from the global settings and default to allowed; the others come from
  // FormOptions.
  allowed[1] = globalBool(QStringLiteral("EstimatesAllowCash"), true);
  allowed[2] = globalBool(QStringLiteral("EstimatesAllowCheck"), true);
  allowed[3] = optional(1);
  for (int order = 4; order <= 11; ++order) {
    // Slots 4 to 11 map to columns 2 to 9: slot 4 is American Express in column 2, slot 11 is the
    // account in column 9. Adding a column to the SELECT list shifts this mapping.
    allowed[order] = rt::CBool(rs.value(order - 2));
  }
  // The formulas are numbered without gaps. If cash is off and cheque and debit card are on, the
  // cheque becomes StubPayMethod1 and the debit card StubPayMethod2. Formulas beyond the count are
  // not touched.
  int count = 0;
  for (int order = 1; order <= 11; ++order) {
    if (allowed[order]) {
      ++count;
      setFormula(QStringLiteral("StubPayMethod") + QString::number(count),
                 QLatin1Char('"') + EstimateStubLabel(order, certified, language, gIsUSALocation) +
                     QLatin1Char('"'));
    }
  }
}

void SetRepairStatusQRCode(qint32 roNo, const QString &reference1, const QString &serialNo) {
  // An empty link leaves the template's QR code formula as it is.
  const QString link = mod35Comm::RepairStatusLink(roNo, reference1, serialNo);
  if (!link.isEmpty()) {
    setFormula(QStringLiteral("QRCodeRepairStatusData"), FormulaString(link));
  }
}

// ---------------------------------------------------------------- printing

namespace {

// One form section: template, selection, formulas, pictures, its own
// additions and the printed copies.
void printSection(int type, int formType, int companionCopies, qint32 roNo, int &destination,
                  RepairFormInfo &info, const QStringList &photos) {
  const QString name = ReportName(type);
  const bool customerInvoice = type == rftRepairInvoiceCustomer;
  // For the customer invoice the step text is replaced by Step 1 to Step 4, so a failure is
  // reported by how far this form had got instead of by the section's name.
  if (customerInvoice) {
    setStep(QStringLiteral("Step 1"));
  }
  int copies = 0;
  // Opening the template is guarded separately, so a later failure is retried on the report
  // already open. Everything below acts on the report this call puts into CurrentReport.
  guarded([&] {
    copies = mod35Print::LoadFormReport(name, info.LogoPath, destination, info.FormLanguage);
  });
  // A form printed alongside another takes the count from the caller's setting instead of the
  // form's own number of copies.
  if (companionCopies != 0) {
    copies = companionCopies;
  }
  if (customerInvoice) {
    setStep(QStringLiteral("Step 2"));
  }
  guarded([&] {
    const QString reference2 = gStrings().StripAllExceptAlphanumericChars(info.ROReference2);
    // Grouping applies to the repair order and the estimate only; the other forms select the
    // single order even when the print file holds the whole group.
    if ((type == rftRepairOrder || type == rftRepairEstimate) &&
        globalBool(QStringLiteral("GroupFormsByReference2"), false) && !reference2.isEmpty()) {
      mod35Print::CombineSelectionFormula(QStringLiteral("{RepairOrders.ROReference2}=\"") +
                                          reference2 + QLatin1Char('"'));
    } else {
      // The selection is needed even without grouping, because the print file may also contain
      // other orders for the same serial number.
      mod35Print::CombineSelectionFormula(QStringLiteral("{RepairOrders.RONo}=") +
                                          QString::number(roNo));
    }
    // Only the repair assignment gets the accessories as a checklist.
    setAccessoryFormulas(info, type == rftRepairAssignment);
    if (type == rftRepairInvoiceCustomer) {
      setFormula(QStringLiteral("PrintDateSummary"),
                 mod35Print::BooleanFormulaText(
                     globalBool(QStringLiteral("PrintDateSummaryRepairInvoiceCustomer"), true)));
      setFormula(QStringLiteral("PrintWarrantyLine"),
                 mod35Print::BooleanFormulaText(
                     globalBool(QStringLiteral("PrintWarrantyLineRepairInvoiceCustomer"), true)));
    } else if (type == rftRepairInvoiceBilling) {
      setFormula(QStringLiteral("PrintWarrantyLine"),
                 mod35Print::BooleanFormulaText(
                     globalBool(QStringLiteral("PrintWarrantyLineRepairInvoiceBilling"), true)));
    }
    if (type == rftRepairOrder || type == rftRepairEstimate || type == rftRepairInvoiceCustomer ||
        type == rftRepairInvoiceBilling) {
      setPaymentFormulas(info);
    }
    mod35Print::ArrangePhotos(name, photos.value(0), photos.value(1), photos.value(2));
  });
  // What differs from form to form is added here: stub, captions, signatures and QR code. The
  // assignment, the subcontract and its packing slip need nothing more.
  guarded([&] {
    switch (type) {
    case rftRepairOrder:
      setStubFlag(QStringLiteral("PrintStubRepairOrder"));
      ArrangeAttachedSignature(roNo, QStringLiteral("Signature - Repair Terms Approval"), 0, info);
      ArrangeAttachedSignature(roNo, QStringLiteral("Signature - Credit Card Payment"), 1, info);
      SetRepairStatusQRCode(roNo, info.ROReference1, info.ROSerialNo);
      break;
    case rftRepairEstimate:
      setEstimateCaptions();
      setStubFlag(QStringLiteral("PrintStubRepairEstimate"));
      SetEstimatePaymentStubs(info.FormLanguage);
      ArrangeAttachedSignature(roNo, QStringLiteral("Signature - Estimate Approval"), 0, info);
      ArrangeAttachedSignature(roNo, QStringLiteral("Signature - Credit Card Payment"), 1, info);
      SetRepairStatusQRCode(roNo, info.ROReference1, info.ROSerialNo);
      break;
    case rftRepairInvoiceCustomer:
    case rftRepairInvoiceBilling:
    case rftRepairInvoicePackingSlip:
      if (customerInvoice) {
        setStep(QStringLiteral("Step 3"));
      }
      ArrangeAttachedSignature(roNo, QStringLiteral("Signature - Receipt of Completed Item"), 0,
                               info);
      if (customerInvoice) {
        setStep(QStringLiteral("Step 4"));
      }
      ArrangeAttachedSignature(roNo, QStringLiteral("Signature - Credit Card Payment"), 1, info);
      break;
    default:
      break;
    }
  });
  // For other destinations the finished report stays open in CurrentReport for the caller to use.
  // Accompanying forms are added only when printing, so the open report is then the form that was
  // asked for.
  if (destination != 1) {
    return;
  }
  for (int n = 1; n <= copies; ++n) {
    // Each copy has its own guard, so a retry after a failure repeats that copy and not the ones
    // already sent to the printer.
    guarded([&] {
      mod35Print::SetReportPaperSource();
      // The number changes from copy to copy, which is why the copies are printed one at a time
      // instead of asking the printer for several.
      setFormula(QStringLiteral("CopyNo"), QString::number(n));
      mod35Print::SetReportPaperSize();
      CurrentReport->PrintOut(false, 1);
    });
  }
}

} // namespace

// Returns true once all sections have run. It returns false for an unknown form type, an order
// that no longer exists, a missing printer, or a failure that was not retried. Sections printed
// before such a failure stay printed. destination is 1 for the printer; it is passed on by
// reference, so the caller's variable may be changed.
bool PrintFormsRO(int formType, qint32 roNo, int &destination, const QString &language) {
  BusyPointer busy;
  // A caller that exports on success would otherwise send the form left
  // open by an earlier call.
  if (ReportName(formType).isEmpty()) {
    mod35Scheduler::WriteProcessLog(QStringLiteral("Unable to generate a repair form of type ") +
                                        QString::number(formType) +
                                        QStringLiteral(" for Repair Order ") + EightDigits(roNo) +
                                        QStringLiteral(" because the form type is not known."),
                                    0, -1, mod35Scheduler::LogWarning);
    return false;
  }
  try {
    bool exists = false;
    // The flag is set inside the guard and tested outside it, so a missing order is handled as an
    // ordinary outcome and not as an error to retry.
    guarded([&] { exists = RepairOrderExists(roNo); });
    if (!exists) {
      mod35Scheduler::WriteProcessLog(QStringLiteral("Unable to generate a repair form for Repair "
                                                     "Order ") +
                                          EightDigits(roNo) +
                                          QStringLiteral(" because the record no longer exists."),
                                      0);
      return false;
    }
    RepairFormInfo info;
    bool gathered = false;
    guarded([&] { gathered = GetRepairFormInfo(roNo, destination, language, info); });
    if (!gathered) {
      return false;
    }
    guarded([&] { CopyRecordsToPrintFile(roNo, info); });
    // The last use of the order's record was the copy; from here on the sections work from the
    // plain values in info and from the print file.
    info.record = ado::Recordset();
    setStep(QStringLiteral("Make the rows just copied to the print file visible to the report "
                           "engine"));
    guarded([&] { FlushPrintFile(); });
    setStep(QStringLiteral("Arrange to print attached photo"));
    QStringList photos;
    guarded([&] { photos = FindAttachedPhotos(roNo); });

    const bool printing = destination == 1;
    // Every type is visited, but a section prints only if it is the requested form or accompanies
    // it. Example: a subcontract with its packing slip setting at 2 prints the subcontract in its
    // own number of copies and then two packing slips.
    for (int type : kSectionTypes) {
      setStep(sectionStep(type));
      int companion = 0;
      // The requested form keeps companion at 0, so its own copy count applies. A setting of 0
      // switches the accompanying form off, and a setting that is absent gives one copy.
      if (printing && formType == rftRepairSubcontract && type == rftRepairSubcontractPackingSlip) {
        guarded([&] {
          companion = globalWhole(QStringLiteral("CopiesRepairSubcontractPackingSlipWithSub"), 1);
        });
      } else if (printing && formType == rftRepairInvoiceCustomer &&
                 type == rftRepairInvoiceBilling && info.BillingDiffers) {
        guarded([&] {
          companion = globalWhole(QStringLiteral("CopiesRepairInvoiceBillingWithROInv"), 1);
        });
      } else if (printing && formType == rftRepairInvoiceCustomer &&
                 type == rftRepairInvoicePackingSlip) {
        guarded([&] {
          companion = globalWhole(QStringLiteral("CopiesRepairInvoicePackingSlipWithROInv"), 1);
        });
      }
      if (formType == type || companion != 0) {
        printSection(type, formType, companion, roNo, destination, info, photos);
      }
    }
    mod35Scheduler::WriteProcessLog(QStringLiteral("PrintForm Success"), 2);
    return true;
  } catch (const Abandoned &) {
    // The failure has already been logged and shown by guarded, so nothing further is reported.
    return false;
  }
}

// ---------------------------------------------------------------- by status

void PrintFormsForStatus(qint32 roNo, const rt::Variant &statusNo, int action,
                         bool hasThirdPartyBilling, QString openingMessage) {
  // Indexed by action, 0 to 3: each kind of change to an order has its own list of forms in the
  // Statuses table.
  static const char *const columns[] = {"StaPrintFormsAdd", "StaPrintFormsImport",
                                        "StaPrintFormsEdit", "StaPrintFormsImportUpdate"};
  struct Letter {
    char letter;
    int type;
    const char *question;
    QString (*title)();
    const char *step;
  };
  // Links a letter in the status's list to its form, the user setting that turns the question on
  // or off, the title shown in it and the step text for errors. Forms are handled in the order of
  // this table, so the lists "AF" and "FA" both give the repair order first and the customer
  // invoice second.
  static const Letter letters[] = {
      {'A', rftRepairOrder, "PromptBeforePrintRepairOrder",
       mod35CustomCaptions::GetFormTitleRepairOrder, "Print repair order form"},
      {'B', rftRepairEstimate, "PromptBeforePrintRepairEstimate",
       mod35CustomCaptions::GetFormTitleRepairEstimate, "Print repair estimate form"},
      {'C', rftRepairAssignment, "PromptBeforePrintRepairAssignment",
       mod35CustomCaptions::GetFormTitleRepairAssignment, "Print repair assignment form"},
      {'D', rftRepairSubcontract, "PromptBeforePrintRepairSubcontract",
       mod35CustomCaptions::GetFormTitleRepairSubcontract, "Print repair subcontract form"},
      {'E', rftRepairSubcontractPackingSlip, "PromptBeforePrintRepairSubcontractPackingSlip",
       mod35CustomCaptions::GetFormTitleRepairSubcontractPackingSlip,
       "Print repair subcontract packing slip form"},
      {'F', rftRepairInvoiceCustomer, "PromptBeforePrintRepairInvoiceCustomer",
       mod35CustomCaptions::GetFormTitleRepairInvoiceCustomer,
       "Print repair invoice customer form"},
      {'G', rftRepairInvoiceBilling, "PromptBeforePrintRepairInvoiceBilling",
       mod35CustomCaptions::GetFormTitleRepairInvoiceBilling,
       "Print repair invoice third-party billing form"},
      {'H', rftRepairInvoicePackingSlip, "PromptBeforePrintRepairInvoicePackingSlip",
       mod35CustomCaptions::GetFormTitleRepairInvoicePackingSlip,
       "Print repair invoice packing slip form"},
  };
  // A process runs unattended (often as the service): nobody is there to
  // answer, so it prints by the list as an import does.
  const bool unattended = gRunningAsService || gCurrentProcessID != 0;
  // The lambda below captures this by reference, so it has to be updated before each part of the
  // work.
  QString step = QStringLiteral("Get list of forms to print");
  // Reports an error the way guarded does, but under this function's own name and step. True means
  // the user wants to go on; in the loop that reads the list, that runs the query again.
  auto failed = [&](const std::exception_ptr &error) {
    int number = 0;
    QString description;
    describe(error, &number, &description);
    const QString source = QStringLiteral("PrintRepairFormByStatus (") + step + QLatin1Char(')');
    mod35Scheduler::WriteProcessLog(QStringLiteral("Unable to print the repair forms of the "
                                                   "order's status at the step \"") +
                                        step + QStringLiteral("\": ") + description,
                                    0, -1, mod35Scheduler::LogWarning, number);
    return mod35Error::HandleError(QStringLiteral("Unable to print the repair form by status"),
                                   number, description, source);
  };
  QString list;
  for (;;) {
    try {
      // The value is an index into the four column names, so it is checked before use; a wrong one
      // is reported like any other error.
      if (action < 0 || action > 3) {
        throw rt::RuntimeError(5, QStringLiteral("Invalid procedure call or argument"));
      }
      ado::Recordset rs =
          readShop(QStringLiteral("SELECT ") + QLatin1String(columns[action]) +
                   QStringLiteral(" AS PrintForms FROM Statuses ") + gNoLockHint +
                   QStringLiteral("WHERE StaNumber=") + QString::number(rt::CLng(statusNo)));
      if (rs.Eof()) {
        noCurrentRecord();
      }
      list = textOf(rs.value(0));
      break;
    } catch (...) {
      if (!failed(std::current_exception())) {
        return;
      }
    }
  }
  // The list has been read completely by now and the loop does not go back to the Statuses table,
  // so a form printed here cannot affect which ones follow.
  for (const Letter &l : letters) {
    step = QString::fromUtf8(l.step);
    if (!list.contains(QLatin1Char(l.letter))) {
      continue;
    }
    // A status may list the third-party billing invoice for every order, but it is meaningful only
    // when there is a third party to bill.
    if (l.letter == 'G' && !hasThirdPartyBilling) {
      continue;
    }
    bool print = true;
    try {
      // Imports and unattended runs print without a question. Otherwise the user's own setting
      // decides for each form, and asking is the default.
      if (action != scaImport && !unattended) {
        const bool ask = rt::CBool(
            mod35Security::GetUserSetting(QString::fromUtf8(l.question), rt::Variant(true)));
        if (ask) {
          QString text;
          // The caller's message is put in front of the first question, so that the user sees one
          // box and not two. If that form needs no question, the message gets a box of its own
          // below.
          if (!openingMessage.isEmpty()) {
            text = openingMessage + QStringLiteral("\r\n\r\n");
          }
          text += QStringLiteral("Do you want to print a ") + l.title() + QStringLiteral(" form?");
          print = modMsgBox::MsgBox(text, 36) == modMsgBox::IDYES;
        } else if (!openingMessage.isEmpty()) {
          modMsgBox::MsgBox(openingMessage, 0);
        }
      }
    } catch (...) {
      if (!failed(std::current_exception())) {
        return;
      }
    }
    // Cleared after the first listed form, so that it does not appear again with the next one or
    // at the end.
    openingMessage.clear();
    if (print) {
      // A new variable for each form, because PrintFormsRO can change it; the next form must start
      // with the printer again. The empty language selects the billed customer's. The result is
      // not used, so a form that fails does not keep the remaining ones from being tried.
      int destination = 1;
      PrintFormsRO(l.type, roNo, destination, QString());
    }
  }
  step = QStringLiteral("Display initial message if not yet displayed");
  // The message is still there only if no form in the list came up for printing; the user is then
  // told here instead.
  if (!openingMessage.isEmpty() && !unattended) {
    modMsgBox::MsgBox(openingMessage, 0);
  }
}

} // namespace mod35PrintForms
