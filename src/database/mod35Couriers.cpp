/*
 * Looks up a courier's name and the start of its tracking address in a constant table. The courier
 * code is the row's position in that table, and both lookups check it against the table's last
 * index before reading. Row 0 stands for no courier and has a name but no address.
 */
#include "database/mod35Couriers.h"

namespace mod35Couriers {

namespace {

struct Courier {
  const char *name;
  const char *scheme;
  const char *host; // the courier's public tracking host
  const char *path;
};

// Codes are positions, so reordering or removing a row would change the meaning of stored codes;
// add new rows at the end. Each path ends where the tracking number is to be appended.
const Courier kCouriers[] = {
    {"None", "", "", ""},
    {"ANC", "http", "www.anc.co.uk", "/accounts/QuickTrack.aspx?consignment="},
    {"Canada Post", "https", "www.canadapost-postescanada.ca",
     "/emo/basicPin.do?action=query&trackingCode=PIN&trackingId="},
    {"Canpar", "http", "www.canpar.com", "/webapp/servlet/com.canpar.webapp.Multi?barcode="},
    {"DHL Canada", "http", "www.dhl.ca",
     "/tracking/index.asp?Sa_waybill_ref_radio=waybill&Sa_waybill_list="},
    {"DHL USA", "http", "track.dhl-usa.com", "/atrknav.asp?ShipmentNumber="},
    {"FedEx", "http", "www.fedex.com", "/Tracking?action=track&tracknumbers="},
    {"Purolator", "http", "shipnow.purolator.com", "/shiponline/track/PurolatorTrackE.asp?PINNO="},
    {"TNT", "http", "www.tnt.com", "/webtracker/tracking.do?searchType=CON&navigation=1&cons="},
    {"UPS", "http", "wwwapps.ups.com", "/WebTracking/track?track=yes&trackNums="},
    {"US Postal Service", "http", "trkcnfrm1.smi.usps.com",
     "/PTSInternetWeb/InterLabelInquiry.do?origTrackNum="},
    {"Australia Post", "http", "auspost.com.au", "/track/track.html?id="},
    {"City Link", "http", "www.city-link.co.uk", "/dynamic/track.php?parcel_ref_num="},
    {"CouriersPlease", "http", "www.couriersplease.com.au",
     "/index.php?option=com_content&task=view&id=37&Itemid=9&couponid="},
    {"Interlink Express", "http", "www.interlinkexpress.com",
     "/tracking/trackingSearch.do?search.searchType=1&search.consignmentNumber="},
};

// Derived from the table, so the range checks follow an added row: 15 rows give 14.
constexpr int kLast = int(sizeof(kCouriers) / sizeof(kCouriers[0])) - 1;

} // namespace

QString GetCourierName(int courierCode) {
  if (courierCode < 0 || courierCode > kLast) {
    return QStringLiteral("Unknown");
  }
  return QString::fromLatin1(kCouriers[courierCode].name);
}

QString GetCourierTrackingURL(int courierCode) {
  // Starts at 1, since the empty parts of row 0 would otherwise produce a bare "://".
  if (courierCode < 1 || courierCode > kLast) {
    return QString();
  }
  const Courier &c = kCouriers[courierCode];
  return QString::fromLatin1(c.scheme) + QStringLiteral("://") + QString::fromLatin1(c.host) +
         QString::fromLatin1(c.path);
}

} // namespace mod35Couriers
