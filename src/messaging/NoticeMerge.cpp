// The merge of a notice template with the field row of a repair order.
#include "app/AppGlobals.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "database/mod35Couriers.h"
#include "database/mod35General.h"
#include "messaging/MessagingGlobals.h"
#include "messaging/mod35Comm.h"
#include "messaging/mod35PrintFormsNotices.h"

#include <QStringList>
#include <stdexcept>

namespace mod35PrintForms {

namespace {

// The download page of the PDF reader that the notices can point to.
const QString kPdfReaderDownload = QStringLiteral("https://get.adobe.com/reader/");

QString fieldText(const ado::Recordset &fields, const QString &column) {
  return rt::TextOf(fields.value(column));
}

// A null or empty column gives an empty text instead of a row of zeros, so a section around the
// marker can be dropped. With 8 digits the number 42 gives 00000042.
QString fieldNumber(const ado::Recordset &fields, const QString &column, int digits) {
  const rt::Variant v = fields.value(column);
  if (v.isNull() || v.isEmpty()) {
    return QString();
  }
  return mdrmessaging::ZeroPadded(rt::CLng(v), digits);
}

// What one merge works out once and reuses for every occurrence.
class Merger {
public:
  // The row is held by reference and must outlive the merger.
  Merger(const ado::Recordset &fields, qint32 roNo) : fields_(fields), roNo_(roNo) {}

  // The names tested here are computed or formatted; every other name is read as the column of the
  // same name. An empty result has a meaning: it leaves an empty marker, which makes
  // removeEmptySections drop the section around it.
  QString value(const QString &name) {
    if (name == QLatin1String("LicenseName")) {
      return gBusinessName;
    }
    if (name == QLatin1String("LinkCourierTracking")) {
      return courierLink();
    }
    if (name == QLatin1String("LinkDownloadAdobeReader")) {
      return kPdfReaderDownload;
    }
    if (name == QLatin1String("LinkApproveEstimate") ||
        name == QLatin1String("LinkRefuseEstimate")) {
      // Both links share the address and differ only in the subject word. Order 1234 gives
      // "?subject=Approve00001234" or "?subject=Refuse00001234".
      const bool approve = name == QLatin1String("LinkApproveEstimate");
      return QStringLiteral("mailto:") + replyAddress() +
             (approve ? QStringLiteral("?subject=Approve") : QStringLiteral("?subject=Refuse")) +
             fieldNumber(fields_, QStringLiteral("RONo"), 8);
    }
    if (name == QLatin1String("LinkQuorvale")) {
      return mdrmessaging::HostedSiteAddress();
    }
    if (name == QLatin1String("RONo")) {
      return fieldNumber(fields_, name, 8);
    }
    if (name == QLatin1String("ROBillCustomerNo") || name == QLatin1String("ROShipCustomerNo") ||
        name == QLatin1String("ROVendorNo")) {
      return fieldNumber(fields_, name, 7);
    }
    if (name == QLatin1String("ROGrandTotal")) {
      const rt::Variant v = fields_.value(name);
      // Only a null total counts as missing. A total of zero is still formatted as currency, so
      // its section stays.
      return v.isNull() ? QString() : rt::Format(v, QStringLiteral("Currency"));
    }
    return fieldText(fields_, name);
  }

private:
  // The address the customer answers an estimate to: the owning location's
  // reply address for the e-mail method, else the location's own address or
  // the mail account's. Worked out when a template first needs it, so that a
  // template without estimate links never depends on the location look-up.
  QString replyAddress() {
    // The optional tells "not worked out yet" from "worked out and empty", so even an empty
    // address is looked up only once per merge.
    if (reply_) {
      return *reply_;
    }
    QString address;
    // Methods 2 to 4 pass an empty second argument, method 1 passes the MAPI reply address. Under
    // any other method the address stays empty and the fallback below decides.
    if (gEmailMethod >= 2 && gEmailMethod <= 4) {
      address = mod35Comm::LocationReplyEmailAddress(roNo_, QString());
    } else if (gEmailMethod == 1) {
      address = mod35Comm::LocationReplyEmailAddress(roNo_, gEmailMAPIReplyEmail);
    }
    if (address.isEmpty()) {
      // The location's own address comes before the registry's; if both are empty, the link is
      // built without an address.
      const QString location = fieldText(fields_, QStringLiteral("LocationEmail"));
      address = !location.isEmpty() ? location : gRegistryReplyEmail;
    }
    reply_ = address;
    return address;
  }

  // A link needs three things: a tracking code on the order, a Shipping row for its ship-via with
  // a ShipTracking above zero, and a URL prefix for that courier number. If one is missing the
  // result is empty. The code goes straight behind the prefix, so the prefix must end where the
  // code belongs.
  QString courierLink() {
    const QString code = fieldText(fields_, QStringLiteral("ROTrackingCode"));
    if (code.isEmpty()) {
      return QString();
    }
    ado::Recordset rs = gShopReadConnection.OpenReadOnly(
        QStringLiteral("SELECT ShipTracking FROM Shipping ") + gNoLockHint +
        QStringLiteral("WHERE (ShipVia='") +
        mod35General::QuoteSQLText(fieldText(fields_, QStringLiteral("ROShipVia"))) +
        QStringLiteral("') AND (ShipTracking>0)"));
    if (rs.Eof()) {
      return QString();
    }
    const QString prefix = mod35Couriers::GetCourierTrackingURL(rt::CLng(rs.value(0)));
    return prefix.isEmpty() ? QString() : prefix + code;
  }

  const ado::Recordset &fields_;
  qint32 roNo_;
  std::optional<QString> reply_;
};

// A template writes a field as {{Name}} and wraps text that depends on it in [[ and ]].
const QString kOpen = QStringLiteral("{{");
const QString kClose = QStringLiteral("}}");
const QString kSectionOpen = QStringLiteral("[[");
const QString kSectionClose = QStringLiteral("]]");

// Removes every section that holds a marker whose value was empty.
void removeEmptySections(QString &text) {
  // The merge replaces only the name between the brackets, so a field without a value is left as
  // exactly this text.
  const QString emptyMarker = kOpen + kClose;
  int pos = 0;
  for (;;) {
    const int start = text.indexOf(kSectionOpen, pos);
    if (start < 0) {
      return;
    }
    // A section runs to the next closing bracket pair, so sections do not nest. One that is never
    // closed stays in the text, and MergeNoticeText strips its brackets afterwards.
    const int end = text.indexOf(kSectionClose, start);
    if (end < 0) {
      return;
    }
    // The length takes in both bracket pairs. In "a[[b{{}}]]c" start is 1 and end is 8, so 8 + 2 -
    // 1 = 9 characters go and "ac" is left.
    const int length = end + kSectionClose.size() - start;
    if (text.mid(start, length).contains(emptyMarker)) {
      text.remove(start, length);
      // The following text has moved up to start, so the search must resume there or it could miss
      // a section that directly follows.
      pos = start;
    } else {
      pos = end;
    }
  }
}

} // namespace

// An action without a word gives an empty text, not an error.
QString StatusChangeActionWord(int action) {
  switch (action) {
  case scaAdd:
    return QStringLiteral("Add");
  case scaImport:
    return QStringLiteral("Import");
  case scaEdit:
    return QStringLiteral("Edit");
  case scaImportUpdate:
    return QStringLiteral("ImportUpdate");
  default:
    return QString();
  }
}

// Names that Merger::value does not compute must match the columns of the field row. The list is
// split at single blanks, so each literal but the last ends in one: without it two names would run
// together, and an extra blank would add an empty name. It is built on the first call and then
// shared.
const QStringList &NoticeFieldTable() {
  static const QStringList names =
      QStringLiteral("LicenseName LinkCourierTracking LinkDownloadAdobeReader "
                     "LinkApproveEstimate "
                     "LinkRefuseEstimate LinkQuorvale LocationAddress1 "
                     "LocationAddress2 LocationCity "
                     "LocationContactName LocationCountry LocationEmail "
                     "LocationFax LocationPhoneBusiness "
                     "LocationPhoneTollFree LocationPostalCode "
                     "LocationProvince LocationState LocationWebSite "
                     "LocationZipCode ROBillAddress1 ROBillAddress2 ROBillCity "
                     "ROBillContactName ROBillCountry "
                     "ROBillCustomerName ROBillCustomerNo ROBillEmail "
                     "ROBillFax ROBillPhoneBusiness "
                     "ROBillPhoneHome ROBillPhoneMobile ROBillPostalCode "
                     "ROBillProvince ROBillState "
                     "ROBillZipCode ROCategory RODescription ROFromLocation "
                     "ROGrandTotal ROMake ROModel RONo "
                     "ROReference1 ROReference2 ROReference3 ROReference4 "
                     "ROSerialNo ROShipAddress1 "
                     "ROShipAddress2 ROShipCity ROShipContactName "
                     "ROShipCountry ROShipCustomerName "
                     "ROShipCustomerNo ROShipEmail ROShipFax "
                     "ROShipPhoneBusiness ROShipPhoneHome "
                     "ROShipPhoneMobile ROShipPostalCode ROShipProvince "
                     "ROShipState ROShipVia ROShipZipCode "
                     "ROStatusExternal ROStatusInternal ROTrackingCode "
                     "ROVendorAddress1 ROVendorAddress2 "
                     "ROVendorCity ROVendorContactName ROVendorCountry "
                     "ROVendorEmail ROVendorFax ROVendorName "
                     "ROVendorNo ROVendorPhoneBusiness ROVendorPhoneTollFree "
                     "ROVendorPostalCode "
                     "ROVendorProvince ROVendorState ROVendorZipCode")
          .split(QLatin1Char(' '));
  return names;
}

// Merges in a fixed order: fill the markers, drop the empty sections, strip the brackets, then cut
// to length. A failed look-up gives nullopt, which the caller must tell apart from a merged text
// that is merely empty; the template passed in is not changed.
std::optional<QString> MergeNoticeText(const QString &tmpl, const ado::Recordset &fields,
                                       qint32 roNo, qint32 maxLength, QString *error) {
  QString text = tmpl;
  try {
    Merger merger(fields, roNo);
    for (const QString &name : NoticeFieldTable()) {
      const QString marker = kOpen + name + kClose;
      // Markers match in any letter case. The value is asked for only once a marker is found, so a
      // template without a courier link runs no Shipping query.
      int p = text.indexOf(marker, 0, Qt::CaseInsensitive);
      while (p >= 0) {
        const QString value = merger.value(name);
        // The brackets stay around the value for now: {{RONo}} becomes {{00000042}}, and an empty
        // value leaves {{}} for removeEmptySections to find.
        text.replace(p + kOpen.size(), name.size(), value);
        // Go on after the inserted value: a value that holds its own marker
        // is not merged again, so every merge ends.
        p = text.indexOf(marker, p + kOpen.size() + value.size() + kClose.size(),
                         Qt::CaseInsensitive);
      }
    }
  } catch (const ado::Error &e) {
    // The caller may pass no error target and rely on nullopt alone.
    if (error) {
      *error = e.description();
    }
    return std::nullopt;
  } catch (const rt::RuntimeError &e) {
    if (error) {
      *error = e.description();
    }
    return std::nullopt;
  } catch (const std::exception &e) {
    if (error) {
      *error = QString::fromUtf8(e.what());
    }
    return std::nullopt;
  }
  // Must run before the brackets are stripped, because they are all that marks a section and an
  // empty value.
  removeEmptySections(text);
  // This also takes the brackets off names that are not in the table, so {{Foo}} ends up as the
  // plain word Foo.
  for (const QString &bracket : {kOpen, kClose, kSectionOpen, kSectionClose}) {
    text.remove(bracket);
  }
  // Zero or less means no limit, and then the text is not trimmed either. Cutting after the
  // brackets are gone keeps them from using up the allowed length, and trimming last removes a
  // blank left at the cut.
  if (maxLength > 0) {
    text = rt::Trim(text.left(maxLength));
  }
  return text;
}

} // namespace mod35PrintForms
