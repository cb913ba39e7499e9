#pragma once
// The shop's own terms (CustomCaptions) in place of the built-in ones,
// fitted to the form of the default text.

#include "core/Variant.h"

#include <QString>

// True when no CustomCaptions row has a caption: the default is then
// returned without reading the database.
extern bool gNoCustomCaptions;

namespace mod35CustomCaptions {

// mode 0 English column, 1 the language's when it has text, 2 both with
// "/", 3 both with " "; languageCode empty: the program language.
rt::Variant GetCustomCaption(const QString &defaultText, const QString &reference,
                             int languageMode = 0, const QString &languageCode = QString());
QString GetCustomCaptionTranslated(const QString &defaultText, const QString &reference);
QString GetCustomCaptionBilingual(const QString &defaultText, const QString &reference);
// The marked text with every {default|reference} marker replaced by its
// caption; the plain text when the marked text is empty.
QString ReplaceCaptionMarkers(const QString &plainText, const QString &markedText);
void UpdateCustomCaptionsFromStaticData();

// The caption C fitted to the form of the default D (case, colon,
// access-key marker, spacing).
QString FitCaption(const QString &caption, const QString &defaultText);

QString GetFormTitleRepairAssignment();
QString GetFormTitleRepairEstimate();
QString GetFormTitleRepairInvoiceCustomer();
QString GetFormTitleRepairInvoicePackingSlip();
QString GetFormTitleRepairInvoiceBilling();
QString GetFormTitleRepairOrder();
QString GetFormTitleRepairSubcontract();
QString GetFormTitleRepairSubcontractPackingSlip();
QString GetCaptionHandling(const QString &defaultText = QString());
QString GetCaptionLabor(const QString &defaultText = QString());
QString GetCaptionParts(const QString &defaultText = QString());
QString GetCaptionShipping(const QString &defaultText = QString());
QString GetCaptionTravel(const QString &defaultText = QString());
QString GetCaptionOtherPaymentMethod();
QString GetModuleCaptionCustomers(const QString &defaultText = QString());
QString GetModuleCaptionMakesAndModels(const QString &defaultText = QString());
QString GetModuleCaptionSerialNumberNotices(const QString &defaultText = QString());
QString GetModuleCaptionPackageCodes(const QString &defaultText = QString());
QString GetModuleCaptionRepairOrders(const QString &defaultText = QString());
QString GetModuleCaptionSalesInvoices(const QString &defaultText = QString());
QString GetModuleCaptionServiceCodes(const QString &defaultText = QString());
QString GetModuleCaptionVendors(const QString &defaultText = QString());
QString GetModuleCaptionWarrantyCards(const QString &defaultText = QString());

} // namespace mod35CustomCaptions
