#include "shopenv/ShopConnections.h"

#include "core/Clock.h"
#include "database/DatabaseGlobals.h"
#include "environment/mod35Error.h"

namespace mod35General {

double GetServerNow() {
  if (gDatabaseFormat == 0 || gDatabaseSwitching || !gShopConnection.IsOpen())
    return rt::FromQDateTime(rt::clock().now());
  try {
    return gShopConnection.ServerNow();
  } catch (const std::exception &) {
    return rt::FromQDateTime(rt::clock().now());
  }
}

rt::Variant GetNewIdentity(ado::Connection &connection) {
  return connection.LastIdentity();
}

} // namespace mod35General

namespace shopenv {

static ErrorHandler &handlerSlot() {
  static ErrorHandler handler;
  return handler;
}

void setErrorHandler(ErrorHandler handler) {
  handlerSlot() = std::move(handler);
}

bool handleError(const QString &message, int number, const QString &description,
                 const QString &source) {
  if (handlerSlot())
    return handlerSlot()(message, number, description, source);
  return mod35Error::HandleError(message, number, description, source);
}

} // namespace shopenv
