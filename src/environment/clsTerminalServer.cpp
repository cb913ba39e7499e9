#include "environment/clsTerminalServer.h"

namespace {
const QLatin1String kMarker(" IN SESSION ");

// The leading number of a text, as the program reads numbers from names
// ("2" -> 2, "12abc" -> 12, "" -> 0).
double leadingNumber(const QString &text) {
  const QString t = text.trimmed();
  int i = 0;
  if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) {
    ++i;
  }
  while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128) {
    ++i;
  }
  return t.left(i).toDouble();
}
} // namespace

QString clsTerminalServer::ChangePrinterNameToCurrentTerminalSession(const QString &name) const {
  if (!IsTerminalSession()) {
    return name;
  }
  const int p = name.toUpper().indexOf(kMarker);
  if (p < 0) {
    return name;
  }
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
  return leadingNumber(name.mid(p + kMarker.size())) != double(TerminalSessionID());
}

clsTerminalServer &gTerminalServer() {
  static clsTerminalServer t;
  return t;
}
