#pragma once
// The shop's own price of a part put on a repair order, from the shop's
// stored procedure Custom_RetrievePellworthRepairPartPrice, for the shops
// that keep their pricing rules there. Off unless the shop option
// "UseCustomRepairPartPrice" is set.

#include "core/Variant.h"

#include <QString>

namespace mod35Modules2 {

// The procedure's price for the part and the customer, rounded to the
// money's decimal places; DefaultPrice when the option is off or the
// procedure cannot be asked (no customer, no procedure, no row). Never
// raises and logs nothing.
rt::Currency RetrievePellworthRepairPartPrice(const QString &PartNumber, rt::Currency DefaultPrice,
                                              qint32 CustomerNumber);

// The call text for the open database (also for the tests).
QString RepairPartPriceCall(const QString &reference, qint32 customerNumber,
                            const QString &partNumber, rt::Currency price);

} // namespace mod35Modules2
