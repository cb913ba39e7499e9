/*
 * Gathers the shop settings that steer new repair orders into one options structure, so the import
 * steps read plain typed fields instead of asking for settings by name. Every value passes through
 * one reader, which takes the caller's function when there is one and the global settings
 * otherwise. Small converters on top of it turn the answer into a flag, number or text, and each
 * setting carries its own default.
 */
#include "documentimports/NewRepairOrderBuild.h"

#include "core/clsMath.h"
#include "shopenv/mod35Security.h"

namespace newrepairorders {

NewRepairOrderOptions ReadNewRepairOrderOptions(
    const std::function<rt::Variant(const QString &, const rt::Variant &)> &setting) {
  auto read = [&](const QString &name, const rt::Variant &def) {
    // An empty std::function tests as false, so a caller can leave out the source and get the
    // global settings.
    return setting ? setting(name, def) : mod35Security::GetGlobalSetting(name, def);
  };
  auto yes = [&](const QString &name, bool def) { return rt::CBool(read(name, rt::Variant(def))); };
  auto number = [&](const QString &name) { return gMath().ToNumber(read(name, rt::Variant(0))); };
  auto whole = [&](const QString &name) { return rt::CLng(rt::Variant(number(name))); };
  auto single = [&](const QString &name) { return rt::CSng(rt::Variant(number(name))); };
  auto text = [&](const QString &name) { return rt::TextOf(read(name, rt::Variant(QString()))); };

  NewRepairOrderOptions o;
  // Kept as text because ApplyInitialStatus joins it to its query without quotes. Going through
  // ToNumber first makes that text a number, and a missing setting gives status 2.
  o.defaultStatusNew = rt::CStr(
      rt::Variant(gMath().ToNumber(read(QStringLiteral("RODefaultStatusNew"), rt::Variant(2)))));
  o.discountParts = yes(QStringLiteral("DiscountParts"), true);
  o.discountLabor = yes(QStringLiteral("DiscountLabor"), true);
  o.discountShipping = yes(QStringLiteral("DiscountShipping"), true);
  o.discountHandling = yes(QStringLiteral("DiscountHandling"), true);
  o.discountTravel = yes(QStringLiteral("DiscountTravel"), true);
  o.serialUniqueByMakeModel = yes(QStringLiteral("SerialUniqueByMakeModel"), false);
  o.searchAccPrevSerialNo = yes(QStringLiteral("ROSearchAccPrevSerialNo"), true);
  o.noSubcontracts = yes(QStringLiteral("RONoSubcontracts"), false);
  o.custMiscPayMethod = whole(QStringLiteral("CustMiscPayMethod"));
  o.custMiscPayTerms = whole(QStringLiteral("CustMiscPayTerms"));
  o.defaultConditionNew = text(QStringLiteral("RODefaultConditionNew"));
  o.defaultWarrantyPlanNew = text(QStringLiteral("RODefaultWarrantyPlanNew"));
  o.defaultDateRequestedForNew = whole(QStringLiteral("RODefaultDateRequestedForNew"));
  o.defaultWarrantyNew = whole(QStringLiteral("RODefaultWarrantyNew"));
  o.defaultAutoCalcNew = yes(QStringLiteral("RODefaultAutoCalcNew"), true);
  o.defaultMarkupNew = single(QStringLiteral("RODefaultMarkupNew"));
  o.defaultPreapprovedNew =
      rt::CCur(rt::Variant(number(QStringLiteral("RODefaultPreapprovedNew"))));
  o.defaultHandlingNew = single(QStringLiteral("RODefaultHandlingNew"));
  o.defaultDiscountNew = single(QStringLiteral("RODefaultDiscountNew"));
  for (int i = 0; i < 4; ++i) {
    const QString n = QString::number(i + 1);
    // The settings count from 1 and the arrays from 0: copyCustRef[0] holds ROCopyCustRef1 and
    // copyVendRef[3] holds ROCopyVendRef4.
    o.copyCustRef[std::size_t(i)] = yes(QStringLiteral("ROCopyCustRef") + n, false);
    o.copyVendRef[std::size_t(i)] = yes(QStringLiteral("ROCopyVendRef") + n, false);
  }
  o.autoApproveWarranty = yes(QStringLiteral("AutoApproveWarranty"), false);
  o.stepFields = yes(QStringLiteral("ROStepFields"), false);
  o.copyRef1ToSerialNo = yes(QStringLiteral("ROCopyRef1ToSerialNo"), false);
  for (int i = 0; i < 4; ++i) {
    o.uniqueReference[std::size_t(i)] =
        yes(QStringLiteral("ROUniqueReference") + QString::number(i + 1), false);
  }
  return o;
}

} // namespace newrepairorders
