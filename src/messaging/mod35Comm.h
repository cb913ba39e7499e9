#pragma once
// The small functions every sender of messages shares: the result texts of
// the POP3 and SMTP components, the address a fax goes to for the configured
// internet fax service, the SMS text and number for the gateway, the e-mail
// address check, the clean-up of the MAPI message's recipients; and the
// sender data of the business location that owns a document number with the
// repair-status link of a repair order.
//
// Nothing here keeps state. The functions that read the shop database raise
// its errors (ado::Error) to the caller, whose error handling applies.

#include "core/Variant.h"

#include <QString>

namespace mod35Comm {

// SMSMethodCode
enum SMSMethodCode : int { smsByEmail = 1, smsByHttp = 2 };

// --- Result texts of the mail components.
QString POP3ErrorText(qint32 code);
// A POP3 failure as a process line names it: the code's text and, in
// brackets, the transfer library's own words (Pop3Mail::errorDesc()) where
// they say more: which certificate, address or port failed. A refused
// log-in has nothing to add.
QString POP3FailureText(qint32 code, const QString &detail);
QString SMTPErrorText(qint32 code);

// --- Fax, SMS and e-mail addresses.
// The address the fax e-mail goes to for gFaxMethod; empty for a method
// without an e-mail gateway.
QString FaxEmailAddress(const QString &faxNumber);
// The part of the gateway message that carries the text (method 1), the text
// for the gateway's request (method 2); empty for any other method.
QString FormatSMSText(const QString &text, qint32 method);
// The number reduced to its digits, with "1" in front of ten digits when
// SMSAuto1Prefix is on; a variant holding the text.
rt::Variant FormatSMSPhoneNumber(const QString &phoneNumber);
bool IsValidEmailAddress(const QString &address);
QString StripAllExceptEmailChars(const QString &text);
// Removes the first recipient of the main window's MAPI message whose name is
// not a valid address, reporting it in a message box (showMessage) or the
// process log; True while the message still has a recipient after a removal.
bool RemoveInvalidMAPIRecipients(bool showMessage);

// --- The location that owns a document number (its block in NumberRanges).
QString LocationReplyEmailAddress(qint32 number, const QString &defaultAddress);
QString LocationName(qint32 number);
QString LocationSMSSenderID(qint32 number);
QString LocationRepairStatusURL(qint32 number);

// The web address at which the customer looks up this repair order, from the
// location's page address or from the repair-status web site's settings;
// empty when there is none.
QString RepairStatusLink(qint32 roNo, const QString &reference1, const QString &serialNo);

// The lookup page of a repair order: "mdr", its last digit, "search.htm".
QString LookupPageName(qint32 roNo);

} // namespace mod35Comm
