#pragma once
// Courier names and the addresses of their shipment-tracking pages, by the
// CourierCode that a shipping method carries in ShipTracking. The caller
// appends the tracking number to the address.

#include <QString>

namespace mod35Couriers {

// "None" for 0, "Unknown" outside 0 to 14.
QString GetCourierName(int courierCode);
// Empty for 0 and outside 1 to 14.
QString GetCourierTrackingURL(int courierCode);

} // namespace mod35Couriers
