/*
 * Looks up the shop's replacement for a built-in term by its reference and adapts it to the look
 * of the default text. The named getters go through the caption helper to GetCustomCaption, which
 * reads the database and passes the result to FitCaption. ReplaceCaptionMarkers applies the same
 * lookup to each marker inside a longer text. UpdateCustomCaptionsFromStaticData adds missing rows
 * and then sets the flag that lets lookups skip the database, so it should run again after
 * captions change.
 */
#include "database/mod35CustomCaptions.h"

#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "database/mod35General.h"

#include <QRegularExpression>

// False at the start, so lookups query the table until UpdateCustomCaptionsFromStaticData has
// found out whether it holds any caption.
bool gNoCustomCaptions = false;

namespace mod35CustomCaptions {

namespace {

QString removeAmpersands(QString text) {
  return text.remove(QLatin1Char('&'));
}

QString caption(const QString &d, const QString &reference, const QString &d0) {
  // Mode 0 reads the English column only. An empty text from the caller means the built-in default
  // is used, both as fallback and as the model for the form.
  return rt::CStr(GetCustomCaption(d.isEmpty() ? d0 : d, reference, 0, QString()));
}

} // namespace

QString FitCaption(const QString &captionText, const QString &d) {
  QString c = captionText;
  // An upper-case default marks a short heading, so the caption is raised too: "PARTS:" with
  // "Spare parts" ends as "SPARE PARTS:". A full stop in the default or four spaces in the caption
  // suggest a sentence, which keeps its case.
  if (d == d.toUpper() && !d.contains(QLatin1Char('.')) && c.count(QLatin1Char(' ')) < 4) {
    c = c.toUpper();
  }
  if (d.endsWith(QLatin1Char(':')) && !c.endsWith(QLatin1Char(':'))) {
    c += QLatin1Char(':');
  }
  const int amp = d.indexOf(QLatin1Char('&'));
  if (amp >= 0) {
    // The letter after "&" is the access key. If the caption contains it, the marker goes before
    // its first occurrence: "&Customers" with "My Clients" gives "My &Clients".
    const QString key = d.mid(amp + 1, 1).toUpper();
    const int p = key.isEmpty() ? -1 : c.toUpper().indexOf(key);
    if (p >= 0) {
      // The position was found with the caption's own ampersands still in place, so they are
      // removed from each half only after the split.
      c = removeAmpersands(c.left(p)) + QLatin1Char('&') + removeAmpersands(c.mid(p));
    }
  } else {
    c = removeAmpersands(c);
  }
  // Double spaces are kept if the default uses them itself; otherwise each run shrinks to one
  // space.
  if (!d.contains(QStringLiteral("  "))) {
    static const QRegularExpression spaces(QStringLiteral(" {2,}"));
    c.replace(spaces, QStringLiteral(" "));
  }
  return c;
}

rt::Variant GetCustomCaption(const QString &d, const QString &reference, int mode,
                             const QString &languageCode) {
  if (gNoCustomCaptions) {
    // Returns the default as it is, without a query and without FitCaption.
    return rt::Variant(d);
  }
  const QString lang = languageCode.isEmpty() ? gLanguageCode : languageCode;
  QString c = d;
  if (gDatabaseFormat != dfNone) {
    const bool withLanguage = !lang.isEmpty() && mode != 0;
    ado::Recordset rs = gShopReadConnection.OpenReadOnly(
        QStringLiteral("SELECT CCCaption") +
        (withLanguage ? QStringLiteral(",CCCaption") + lang : QString()) +
        QStringLiteral(" FROM CustomCaptions ") + gNoLockHint +
        QStringLiteral("WHERE CCReference='") + mod35General::QuoteSQLText(reference) +
        QStringLiteral("'"));
    if (!rs.Eof()) {
      const QString english = rs.value(0).isNull() ? QString() : rt::CStr(rs.value(0));
      // The second column is in the query only when a language was asked for, so that test has to
      // come before reading value 1.
      const QString other =
          withLanguage && !rs.value(1).isNull() ? rt::CStr(rs.value(1)) : QString();
      QString chosen = english;
      if (withLanguage) {
        const QString separator = mode == 3 ? QStringLiteral(" ") : QStringLiteral("/");
        if (mode == 1) {
          chosen = other.isEmpty() ? english : other;
        } else if (!english.isEmpty() && !other.isEmpty()) {
          chosen = english + separator + other;
        } else {
          // With one side empty no separator is added. If both are empty the default stays in
          // place.
          chosen = english.isEmpty() ? other : english;
        }
      }
      if (!chosen.isEmpty()) {
        c = chosen;
      }
    }
  }
  return rt::Variant(FitCaption(c, d));
}

QString GetCustomCaptionTranslated(const QString &d, const QString &reference) {
  const QString c = rt::CStr(GetCustomCaption(d, reference, 1));
  // An unchanged text is taken to mean that the shop has no caption, and the phrase translation
  // steps in. A caption identical to the default is translated as well.
  return c == d ? shopservices::translatePhrase(d) : c;
}

QString GetCustomCaptionBilingual(const QString &d, const QString &reference) {
  const QString c = rt::CStr(GetCustomCaption(d, reference, 2));
  return c == d ? shopservices::translateHTMLPhrase(d) : c;
}

QString ReplaceCaptionMarkers(const QString &plainText, const QString &markedText) {
  if (markedText.isEmpty()) {
    return plainText;
  }
  // The search goes on after each inserted caption, so a caption that
  // holds a marker of its own is kept as text instead of being expanded
  // again and again.
  QString t = markedText;
  int from = 0;
  for (;;) {
    const int open = t.indexOf(QLatin1Char('{'), from);
    if (open < 0) {
      return t;
    }
    const QString before = t.left(open);
    const QString rest = t.mid(open + 1);
    const int close = rest.indexOf(QLatin1Char('}'));
    // Without a closing brace the whole remainder counts as the marker and nothing follows it.
    const QString marker = close < 0 ? rest : rest.left(close);
    const QString after = close < 0 ? QString() : rest.mid(close + 1);
    const int bar = marker.indexOf(QLatin1Char('|'));
    // "{Parts|Global: Parts}" has default "Parts" and reference "Global: Parts". Without a bar the
    // marker serves as both.
    const QString d = bar < 0 ? marker : marker.left(bar);
    const QString reference = bar < 0 ? marker : marker.mid(bar + 1);
    QString c;
    // The prefix "S: " asks for the singular; its three characters are cut off before the lookup.
    if (reference.left(3).toUpper() == QLatin1String("S: ")) {
      c = shopservices::makeSingular(rt::CStr(GetCustomCaption(d, reference.mid(3), 0, QString())));
    } else {
      c = rt::CStr(GetCustomCaption(d, reference, 0, QString()));
    }
    t = before + c + after;
    // Continues behind the inserted caption: a marker at position 4 replaced by a 6-letter caption
    // moves the search to 10.
    from = before.size() + c.size();
  }
}

void UpdateCustomCaptionsFromStaticData() {
  const QStringList references = shopservices::staticDataCaptionReferences();
  for (const QString &reference : references) {
    ado::Recordset rs = gShopConnection.OpenKeyset(
        QStringLiteral("SELECT CCReference,CCKeyword FROM CustomCaptions "
                       "WHERE CCReference='") +
        mod35General::QuoteSQLText(reference) + QStringLiteral("'"));
    // Existing rows are left alone, so the shop's captions survive repeated runs.
    if (rs.Eof()) {
      // The keyword is the part after the last colon, "Parts" for "Global: Parts", or the whole
      // reference when it has none.
      const int colon = reference.lastIndexOf(QLatin1Char(':'));
      QString keyword = (colon < 0 ? reference : reference.mid(colon + 1)).trimmed();
      const int size = rs.Field(1).definedSize;
      // Cut to the column's defined size so that a long reference does not overflow the field.
      if (size > 0) {
        keyword = keyword.left(size);
      }
      rs.AddNew();
      rs.setValue(0, rt::Variant(reference));
      rs.setValue(1, rt::Variant(keyword));
      rs.Update();
    }
    rs.Close();
  }
  // True when no row has text in the English, F or S column. NULL does not satisfy "<>''", so the
  // rows just added without a caption do not count.
  gNoCustomCaptions =
      gShopReadConnection
          .OpenReadOnly(
              QStringLiteral("SELECT CCCaption FROM CustomCaptions ") + gNoLockHint +
              QStringLiteral("WHERE (CCCaption<>'') OR (CCCaptionF<>'') OR (CCCaptionS<>'')"))
          .Eof();
}

// The name must be a string literal because QStringLiteral works at compile time. It serves as the
// default and, after "Form Title: ", as the reference, so rewording it also changes which row is
// found.
#define MDR_TITLE(fn, name)                                                                        \
  QString fn() {                                                                                   \
    return caption(QString(), QStringLiteral("Form Title: ") + QStringLiteral(name),               \
                   QStringLiteral(name));                                                          \
  }
MDR_TITLE(GetFormTitleRepairAssignment, "Repair Assignment")
MDR_TITLE(GetFormTitleRepairEstimate, "Repair Estimate")
MDR_TITLE(GetFormTitleRepairInvoiceCustomer, "Repair Invoice (Customer)")
MDR_TITLE(GetFormTitleRepairInvoicePackingSlip, "Repair Invoice Packing Slip")
MDR_TITLE(GetFormTitleRepairInvoiceBilling, "Repair Invoice (Third-Party Billing)")
MDR_TITLE(GetFormTitleRepairOrder, "Repair Order")
MDR_TITLE(GetFormTitleRepairSubcontract, "Repair Subcontract")
MDR_TITLE(GetFormTitleRepairSubcontractPackingSlip, "Repair Subcontract Packing Slip")
#undef MDR_TITLE

#define MDR_CAPTION(fn, group, name)                                                               \
  QString fn(const QString &d) {                                                                   \
    return caption(d, QStringLiteral(group) + QStringLiteral(name), QStringLiteral(name));         \
  }
MDR_CAPTION(GetCaptionHandling, "Global: ", "Handling")
MDR_CAPTION(GetCaptionParts, "Global: ", "Parts")
MDR_CAPTION(GetCaptionShipping, "Global: ", "Shipping")
MDR_CAPTION(GetCaptionTravel, "Global: ", "Travel")
MDR_CAPTION(GetModuleCaptionCustomers, "Module: ", "Customers")
MDR_CAPTION(GetModuleCaptionMakesAndModels, "Module: ", "Makes and Models")
MDR_CAPTION(GetModuleCaptionSerialNumberNotices, "Module: ", "Serial Number Notices")
MDR_CAPTION(GetModuleCaptionPackageCodes, "Module: ", "Package Codes")
MDR_CAPTION(GetModuleCaptionRepairOrders, "Module: ", "Repair Orders")
MDR_CAPTION(GetModuleCaptionSalesInvoices, "Module: ", "Sales Invoices")
MDR_CAPTION(GetModuleCaptionServiceCodes, "Module: ", "Service Codes")
MDR_CAPTION(GetModuleCaptionVendors, "Module: ", "Vendors")
MDR_CAPTION(GetModuleCaptionWarrantyCards, "Module: ", "Warranty Cards")
#undef MDR_CAPTION

QString GetCaptionLabor(const QString &d) {
  // Written out because the default is a variable, which the macro cannot take. The reference
  // keeps the spelling "Labor" whatever that word is.
  return caption(d, QStringLiteral("Global: Labor"), gLabourWord);
}

QString GetCaptionOtherPaymentMethod() {
  // The default "Other" differs from the end of the reference, so the macro does not fit here.
  return caption(QString(), QStringLiteral("Global: Other Payment Method"),
                 QStringLiteral("Other"));
}

} // namespace mod35CustomCaptions
