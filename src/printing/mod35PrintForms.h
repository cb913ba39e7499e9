#pragma once
// Printing and preparing the repair forms of one repair order: the order's
// information, the copy into the session print file, the form sections with
// their formulas, pictures, stubs and status code, the printed copies and
// companion forms, and the forms a status lists.
#include "database/Ado.h"
#include "printing/RepairFormTexts.h"

#include <QString>
#include <QStringList>

// RepairFormType
enum RepairFormType : qint16 {
  rftRepairOrder = 0,
  rftRepairEstimate = 1,
  rftRepairAssignment = 2,
  rftRepairSubcontract = 3,
  rftRepairSubcontractPackingSlip = 4,
  rftRepairInvoiceCustomer = 6,
  rftRepairInvoiceBilling = 7,
  rftRepairInvoicePackingSlip = 8,
};

// StatusChangeAction
enum StatusChangeAction : int { scaAdd = 0, scaImport = 1, scaEdit = 2, scaImportUpdate = 3 };

// What form printing gathers for one repair order before it opens a report.
struct RepairFormInfo {
  ado::Recordset record; // the repair-order record, until the print file is flushed
  QString FormLanguage;
  bool BillingDiffers = false;
  QString ROReference1, ROReference2, ROSerialNo;
  repairformtexts::AccessoryTexts accessories;
  repairformtexts::PaymentTexts payments;
  bool CardPaymentFound = false;
  QString LogoPath;
};

namespace mod35PrintForms {

// The report name of a form type ("RepairOrder", ...); empty outside the list.
QString ReportName(int formType);

bool RepairOrderExists(qint32 roNo);
// False when the form is to be printed and no printer is installed.
bool GetRepairFormInfo(qint32 roNo, int destination, const QString &language, RepairFormInfo &info);
// The repair-order record's query (the subcontract vendor is optional).
QString RepairOrderRecordSQL(qint32 roNo);

void CopyRecordsToPrintFile(qint32 roNo, RepairFormInfo &info);
void FlushPrintFile();

// Up to three photo files of the order, in file-name order.
QStringList FindAttachedPhotos(qint32 roNo);
QString AttachedPhotosSQL(qint32 roNo, bool namedAfterOrder);
// target: 0 the form signature, 1 the card signature.
void ArrangeAttachedSignature(qint32 roNo, const QString &signatureName, int target,
                              const RepairFormInfo &info);
void SetEstimatePaymentStubs(const QString &formLanguage);
void SetRepairStatusQRCode(qint32 roNo, const QString &reference1, const QString &serialNo);

// Prints (destination 1) or prepares in CurrentReport (any other value)
// one form of the repair order; false when it was neither.
bool PrintFormsRO(int formType, qint32 roNo, int &destination, const QString &language);
// Prints the forms the status lists for the kind of change.
void PrintFormsForStatus(qint32 roNo, const rt::Variant &statusNo, int action,
                         bool hasThirdPartyBilling, QString openingMessage);

} // namespace mod35PrintForms
