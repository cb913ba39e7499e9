#pragma once
// Document numbers: the next free number of a location's counter in
// Company, taken under the kind's semaphore row (LockCust, LockVend, LockPO,
// LockRO, LockInv) and stepped through the location's NumberRanges blocks.
// 0 means that no number could be handed out (the reason is logged).

#include <QString>

namespace mod35Series {

qint32 GetCustomerNo();
qint32 GetVendorNo();
qint32 GetPONo(qint32 referenceNumber);
// location below 0: this installation's, or the reference's with
// "NextSeriesNumberRO".
qint32 GetRONo(qint32 referenceNumber, qint32 location = -1);
// location 0 or more: that location's series instead of the one the
// reference and the settings pick.
qint32 GetInvoiceNo(const QString &invoiceType, qint32 referenceNumber, qint32 location = -1);
// The number after `number` in the location's blocks; 0 or less when the
// location owns no further block. location below 0: gLocationKey.
qint32 NextNumberInRange(qint32 number, qint32 digits, qint32 location = -1);

// How long a request waits for another program's semaphore, in
// milliseconds (30 s by default).
void setSemaphoreWait(int milliseconds);

} // namespace mod35Series
