/*
 * Recognises the session number in redirected printer names and rewrites it for the current
 * session; outside a terminal session names pass unchanged.
 */
#include "environment/clsTerminalServer.h"

#include "core/Variant.h"
#include "core/clsMath.h"

namespace {
// Upper case, because names are upper-cased before the search.
const QLatin1String kMarker(" IN SESSION ");

} // namespace

QString clsTerminalServer::ChangePrinterNameToCurrentTerminalSession(const QString &name) const {
  if (!IsTerminalSession()) {
    return name;
  }
  const int p = name.toUpper().indexOf(kMarker);
  if (p < 0) {
    return name;
  }
  // In session 5, "HP in session 3" becomes "HP in session 5"; the original letter case is kept.
  return name.left(p + kMarker.size()) + QString::number(TerminalSessionID());
}

bool clsTerminalServer::IsPrinterNameForAnotherTerminalSession(const QString &name) const {
  if (!IsTerminalSession()) {
    return false;
  }
  const int p = name.toUpper().indexOf(kMarker);
  if (p < 0) {
    return false;
  }
  return gMath().ToNumber(rt::Variant(name.mid(p + kMarker.size()))) != double(TerminalSessionID());
}

clsTerminalServer &gTerminalServer() {
  static clsTerminalServer t;
  return t;
}
