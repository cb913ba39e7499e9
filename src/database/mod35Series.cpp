/*
 * Hands out the next free customer, vendor, purchase order, repair order and invoice number. Each
 * public getter picks a kind and a location and passes them to take, which locks a semaphore row,
 * reads the location's counter in Company, skips numbers already in use and stores the following
 * number. NextNumberInRange supplies the steps, moving to the location's next block when one is
 * used up. Number getters return 0 after logging a database error, so a caller must test for 0
 * before using the result.
 */
#include "database/mod35Series.h"

#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "database/mod35General.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace mod35Series {

namespace {

// In milliseconds, shared by every kind of number.
int semaphoreWait = 30000;

struct Kind {
  const char *name;      // for the log
  const char *counter;   // Company column
  const char *semaphore; // semaphore table
  const char *table;     // numbers in use
  const char *column;
  // Length of the number: the first three digits name the block and the rest count within it, so 7
  // gives blocks of 10,000 numbers and 8 blocks of 100,000.
  int digits;
};

const Kind customer{"GetCustomerNo", "NextCustNo", "LockCust", "Customers", "CustNo", 7};
const Kind vendor{"GetVendorNo", "NextVendNo", "LockVend", "Vendors", "VendNo", 7};
const Kind purchase{"GetPONo", "NextPONo", "LockPO", "PurchaseOrders", "PONo", 8};
const Kind repair{"GetRONo", "NextRONo", "LockRO", "RepairOrders", "RONo", 8};
const Kind invoice{"GetInvoiceNo", "NextInvNo", "LockInv", "Invoices", "InvNo", 8};

// These errors mean that another user holds the row, so waiting can help. Any other error ends the
// attempt at once.
bool isLockConflict(const ado::Error &e) {
  switch (e.number()) {
  case ado::ErrRecordLocked:
  case ado::ErrCouldNotUpdateLocked:
  case ado::ErrServerLocked:
  case ado::ErrTimeout:
    return true;
  default:
    return false;
  }
}

void log(const Kind &kind, const QString &reason) {
  shopservices::writeTextLog(QString::fromLatin1(kind.name) + QStringLiteral(" Error: ") + reason);
}

// The location whose reference block the setting picks, or `location`.
qint32 referenceLocation(const char *setting, qint32 reference, qint32 location) {
  // Both the multi-location switch and the named setting must be on. The query below may throw, so
  // callers run this inside their own try.
  if (!gMultiLocation || !shopservices::globalSetting(QString::fromLatin1(setting))) {
    return location;
  }
  // Dividing by 10000 leaves the block of a seven-digit number: 1230045 belongs to group 123. A
  // group without a row or with owner 0 falls back to the given location.
  ado::Recordset rs = gShopReadConnection.OpenReadOnly(
      QStringLiteral("SELECT RngCoKey FROM NumberRanges ") + gNoLockHint +
      QStringLiteral("WHERE RngGroup=") + QString::number(reference / 10000));
  if (!rs.Eof() && rt::CLng(rs.value(0)) != 0) {
    return rt::CLng(rs.value(0));
  }
  return location;
}

// Takes a number of the kind. The semaphore is held from its pending edit
// until the counter is saved; waiting for another program's semaphore is
// bounded, and a failure undoes only the semaphore's own work: the caller's
// transaction on the shop connection is left as it is.
qint32 take(const Kind &kind, qint32 location, bool sharedSeries) {
  const QString semaphoreTable = QString::fromLatin1(kind.semaphore);
  const QString lockColumn = mod35General::SQLBrackets(QStringLiteral("Lock"));
  ado::Recordset semaphore;
  ado::Recordset counter;
  // ADO refuses to close a recordset with an edit pending, so the edit is cancelled first. Errors
  // are swallowed here because the reason for the failure has already been logged.
  auto release = [&] {
    try {
      if (semaphore.IsOpen()) {
        if (semaphore.EditMode() != 0) {
          semaphore.CancelUpdate();
        }
        semaphore.Close();
      }
      if (counter.IsOpen()) {
        if (counter.EditMode() != 0) {
          counter.CancelUpdate();
        }
        counter.Close();
      }
    } catch (const ado::Error &) {
    }
  };
  try {
    const rt::Variant trueValue(gDatabaseFormat == dfAccess ? -1 : 1);
    // Started once before the loop, so the limit covers all attempts together. It is tested only
    // after an attempt has failed.
    QDeadlineTimer deadline(semaphoreWait);
    for (;;) {
      try {
        semaphore = gSemaphoreConnection.OpenKeyset(QStringLiteral("SELECT ") + lockColumn +
                                                        QStringLiteral(" FROM ") + semaphoreTable,
                                                    ado::adLockPessimistic);
        // An empty semaphore table has no row to lock. One is added, and the loop then opens the
        // table again to lock it like any other caller.
        if (semaphore.Eof()) {
          semaphore.AddNew();
          semaphore.setValue(0, trueValue);
          semaphore.Update();
          semaphore.Close();
          continue;
        }
        // With pessimistic locking the edit locks the row, and leaving out Update keeps it locked.
        // The value itself does not matter.
        semaphore.setValue(0, trueValue);
        break;
      } catch (const ado::Error &e) {
        if (!isLockConflict(e) || deadline.hasExpired()) {
          throw;
        }
        if (semaphore.IsOpen()) {
          semaphore.Close();
        }
        // Keeps the window responsive during the wait, so other event handlers may run before a
        // number has been taken. The short sleep avoids a busy loop.
        QCoreApplication::processEvents();
        QThread::msleep(20);
      }
    }

    const QString counterColumn = QString::fromLatin1(kind.counter);
    // The wanted location sorts as 'A' before the rest, which follow by descending key: for
    // location 2 of 1, 2 and 3 the order is 2, 3, 1. Only the first row is used, so a location
    // without a row falls back to the highest key.
    counter = gShopConnection.OpenKeyset(
        QStringLiteral("SELECT CoKey,") + counterColumn +
        QStringLiteral(" FROM Company ORDER BY ") +
        mod35General::SQLIf(QStringLiteral("CoKey=") + QString::number(location),
                            QStringLiteral("'A'"), QStringLiteral("'B'")) +
        QStringLiteral(",CoKey DESC"));
    if (counter.Eof()) {
      log(kind, QStringLiteral("no business location in Company"));
      release();
      return 0;
    }
    qint32 candidate = rt::CLng(counter.value(1));
    const QString column = QString::fromLatin1(kind.column);
    for (;;) {
      // Zero or less is no usable number; NextNumberInRange answers with a negative one when no
      // block is left.
      if (candidate <= 0) {
        log(kind, QStringLiteral("location %1 owns no further block of numbers").arg(location));
        release();
        return 0;
      }
      QString query = QStringLiteral("SELECT ") + column + QStringLiteral(" FROM ") +
                      QString::fromLatin1(kind.table) + QLatin1Char(' ') + gNoLockHint +
                      QStringLiteral("WHERE ") + column + QLatin1Char('=') +
                      QString::number(candidate);
      // In a shared series a number must be free among the invoices as well as in the kind's own
      // table.
      if (sharedSeries) {
        query += QStringLiteral(" UNION SELECT InvNo FROM Invoices ") + gNoLockHint +
                 QStringLiteral("WHERE InvNo=") + QString::number(candidate);
      }
      if (gShopReadConnection.OpenReadOnly(query).Eof()) {
        break;
      }
      candidate = NextNumberInRange(candidate, kind.digits, location);
    }
    const qint32 next = NextNumberInRange(candidate, kind.digits, location);
    // A negative result is stored with its sign removed, which is the last number of the block.
    // After 1239999 without a further block that is 1239999 again; once it is in use, the next
    // call finds it taken and logs that the blocks are exhausted.
    counter.setValue(1, rt::Variant(next < 0 ? -next : next));
    counter.Update();
    counter.Close();
    // Must follow the counter's Update: another program let in earlier would read the old counter
    // and could hand out the same number.
    semaphore.Update();
    semaphore.Close();
    return candidate;
  } catch (const ado::Error &e) {
    log(kind, QString::number(e.number()) + QStringLiteral(" - ") + e.description());
    release();
    return 0;
  }
}

} // namespace

// Affects calls that start afterwards; a wait already running keeps its deadline.
void setSemaphoreWait(int milliseconds) {
  semaphoreWait = milliseconds;
}

// Returns the number after the given one within the blocks of the location, where a negative
// location means the current one. It does not check whether the number is in use, and a database
// error passes to the caller.
qint32 NextNumberInRange(qint32 number, qint32 digits, qint32 location) {
  if (location < 0) {
    location = gLocationKey;
  }
  qint32 size = 1;
  for (int i = 3; i < digits; ++i) {
    size *= 10;
  }
  const qint32 next = number + 1;
  // Still inside the block, so no query is needed.
  if (next % size != 0) {
    return next;
  }
  // With 7 digits, 1239999 leads to 1240000 and block 124. The lowest own block from there on is
  // taken: if that is 130, the result is 1300000.
  const qint32 block = next / size;
  ado::Recordset rs = gShopReadConnection.OpenReadOnly(
      QStringLiteral("SELECT RngCoKey,RngGroup FROM NumberRanges ") + gNoLockHint +
      QStringLiteral("WHERE (RngCoKey=") + QString::number(location) +
      QStringLiteral(") AND (RngGroup>=") + QString::number(block) +
      QStringLiteral(") ORDER BY RngGroup"));
  if (rs.Eof()) {
    // No block left: the last number comes back negated, here 1 - 124 * 10000 = -1239999, so that
    // take can both recognise the end and recover the number.
    return 1 - block * size;
  }
  return rt::CLng(rs.value(1)) * size;
}

qint32 GetCustomerNo() {
  return take(customer, gLocationKey, false);
}

qint32 GetVendorNo() {
  return take(vendor, gLocationKey, false);
}

qint32 GetPONo(qint32 referenceNumber) {
  // take handles its own database errors; this try is for the location lookup that runs before it.
  try {
    return take(purchase, referenceLocation("NextSeriesNumberPO", referenceNumber, gLocationKey),
                false);
  } catch (const ado::Error &e) {
    log(purchase, e.description());
    return 0;
  }
}

qint32 GetRONo(qint32 referenceNumber, qint32 location) {
  try {
    // A location given by the caller wins, and the setting is consulted only for a negative one.
    if (location < 0) {
      location = referenceLocation("NextSeriesNumberRO", referenceNumber, gLocationKey);
    }
    const bool shared = shopservices::globalSetting(QStringLiteral("ShareNumberSeries"));
    return take(repair, location, shared);
  } catch (const ado::Error &e) {
    log(repair, e.description());
    return 0;
  }
}

qint32 GetInvoiceNo(const QString &invoiceType, qint32 referenceNumber, qint32 location) {
  try {
    if (location < 0) {
      location = gLocationKey;
      // Types "S" and "E" each have their own setting for following the reference number; other
      // types stay with the current location.
      if (invoiceType == QLatin1String("S")) {
        location = referenceLocation("NextSeriesNumberSales", referenceNumber, location);
      } else if (invoiceType == QLatin1String("E")) {
        location = referenceLocation("NextSeriesNumberCredit", referenceNumber, location);
      }
    }
    if (shopservices::globalSetting(QStringLiteral("ShareNumberSeries"))) {
      // Shared invoices draw on the repair order counter. The location is already chosen here, so
      // GetRONo does not apply its own setting to a non-negative one.
      return GetRONo(referenceNumber, location);
    }
    return take(invoice, location, false);
  } catch (const ado::Error &e) {
    log(invoice, e.description());
    return 0;
  }
}

} // namespace mod35Series
