#include "shopenv/ShopConnections.h"

#include "core/Clock.h"
#include "database/DatabaseGlobals.h"
#include "environment/mod35Error.h"

ado::Connection gShopConnection;
ado::Connection gShopReadConnection;

namespace mod35General {

double GetServerNow() {
  if (gDatabaseFormat == 0 || gDatabaseSwitching || !gShopConnection.IsOpen())
    return rt::FromQDateTime(rt::clock().now());
  return gShopConnection.ServerNow();
}

rt::Variant GetNewIdentity(ado::Connection &connection) { return connection.LastIdentity(); }

} // namespace mod35General

namespace mod35CustomCaptions {

static CaptionLookup &lookupSlot() {
  static CaptionLookup lookup;
  return lookup;
}

void setCaptionLookup(CaptionLookup lookup) { lookupSlot() = std::move(lookup); }

QString GetCustomCaption(const QString &defaultText, const QString &reference, int languageMode,
                         const QString &languageCode) {
  if (lookupSlot())
    return lookupSlot()(defaultText, reference, languageMode, languageCode);
  return defaultText;
}

} // namespace mod35CustomCaptions

namespace shopenv {

static ErrorHandler &handlerSlot() {
  static ErrorHandler handler;
  return handler;
}

void setErrorHandler(ErrorHandler handler) { handlerSlot() = std::move(handler); }

bool handleError(const QString &message, int number, const QString &description, const QString &source) {
  if (handlerSlot())
    return handlerSlot()(message, number, description, source);
  return mod35Error::HandleError(message, number, description, source);
}

} // namespace shopenv
