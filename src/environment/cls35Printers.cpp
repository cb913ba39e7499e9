/*
 * Reads the installed printers on first need into a map by name, along with tab-separated lists of
 * all names and of the fax printers' names. Lookups test a name against those lists, then fetch
 * the object from the map. Printer() reads again when a name is unknown and at last falls back on
 * the default printer. The session suffix methods translate between a plain name and its form in a
 * remote session.
 */
#include "environment/cls35Printers.h"

#include "platform/printers/PrinterProvider.h"

cls35Printers &cls35Printers::instance() {
  static cls35Printers p;
  return p;
}

// Starts over with an empty, unread list but carries the session values across. Do not use printer
// pointers obtained earlier after this, as the map that held the objects is replaced.
void cls35Printers::reset() {
  bool remote = remoteSession_;
  int id = sessionId_;
  *this = cls35Printers();
  remoteSession_ = remote;
  sessionId_ = id;
}

// Tabs around both sides make it a whole-name match: "Fax" is not found in a list holding "Fax 2".
// Case counts. An empty name matches an empty list, which is why callers test for both first.
bool cls35Printers::IsNameInList(const QString &list, const QString &name) {
  return (QLatin1Char('\t') + list + QLatin1Char('\t'))
      .contains(QLatin1Char('\t') + name + QLatin1Char('\t'));
}

void cls35Printers::LoadPrinterList() {
  if (loaded_) {
    return;
  }
  for (const printers::PrinterListing &l : printers::printerProvider().printers()) {
    // Skipping known names also lets a second reading add new printers without replacing objects
    // already handed out.
    if (l.name.isEmpty() || (anyPrinter_ && IsNameInList(names_, l.name))) {
      continue;
    }
    auto p = std::make_shared<cls35Printer>();
    p->setDeviceName(l.name);
    p->setDriverName(l.driver);
    p->setPortName(l.port);
    printers_.insert(l.name, p);
    names_ += (anyPrinter_ ? QStringLiteral("\t") : QString()) + l.name;
    anyPrinter_ = true;
    // Either the name or the port is enough, in any case: a printer "Office" on a port "Fax1"
    // counts as a fax printer.
    if (l.name.toUpper().contains(QLatin1String("FAX")) ||
        l.port.toUpper().contains(QLatin1String("FAX"))) {
      faxNames_ += (anyFax_ ? QStringLiteral("\t") : QString()) + l.name;
      if (firstFax_.isEmpty()) {
        firstFax_ = l.name;
      }
      anyFax_ = true;
    }
  }
  loaded_ = true;
}

bool cls35Printers::DoesFaxPrinterExist(const QString &name) {
  LoadPrinterList();
  return !name.isEmpty() && anyFax_ && IsNameInList(faxNames_, name);
}

bool cls35Printers::DoesPrinterExist(const QString &name) {
  LoadPrinterList();
  return !name.isEmpty() && anyPrinter_ && IsNameInList(names_, name);
}

bool cls35Printers::DoAnyFaxPrintersExist() {
  LoadPrinterList();
  return anyFax_;
}

bool cls35Printers::DoAnyPrintersExist() {
  LoadPrinterList();
  return anyPrinter_;
}

// An unknown name gives the first fax printer found; null means there is none.
cls35Printer *cls35Printers::FaxPrinter(const QString &name) {
  LoadPrinterList();
  if (DoesFaxPrinterExist(name)) {
    return printers_.value(name).get();
  }
  return anyFax_ ? printers_.value(firstFax_).get() : nullptr;
}

QStringList cls35Printers::FaxPrinterNamesArray() {
  LoadPrinterList();
  // Splitting an empty string would give one empty name instead of an empty list.
  return anyFax_ ? faxNames_.split(QLatin1Char('\t')) : QStringList();
}

QString cls35Printers::FaxPrinterNamesList() {
  LoadPrinterList();
  return faxNames_;
}

QStringList cls35Printers::PrinterNamesArray() {
  LoadPrinterList();
  return anyPrinter_ ? names_.split(QLatin1Char('\t')) : QStringList();
}

QString cls35Printers::PrinterNamesList() {
  LoadPrinterList();
  return names_;
}

QString cls35Printers::WindowsDefaultPrinterName() {
  LoadPrinterList();
  return anyPrinter_ ? printers::printerProvider().defaultPrinterName() : QString();
}

// The result can still be null: the last lookup finds nothing when there are no printers or the
// default's name is not in the map. Printers removed from the system stay listed until reset().
cls35Printer *cls35Printers::Printer(const QString &name) {
  LoadPrinterList();
  QString n = name == WindowsDefaultPrinterText() ? WindowsDefaultPrinterName() : name;
  if (DoesPrinterExist(n)) {
    return printers_.value(n).get();
  }
  // Printers installed since the list was read are appended; known ones stay.
  loaded_ = false;
  LoadPrinterList();
  if (DoesPrinterExist(n)) {
    return printers_.value(n).get();
  }
  return printers_.value(WindowsDefaultPrinterName()).get();
}

// In session 3, "Office" is tried as "Office in session 3", then as "Office (redirected 3)". If
// neither exists, or the session is not remote, the default printer's name is returned.
QString cls35Printers::AddPrinterTerminalSessionSuffix(const QString &name) {
  LoadPrinterList();
  if (name == WindowsDefaultPrinterText() || DoesPrinterExist(name)) {
    return name;
  }
  if (remoteSession_) {
    const QString inSession = name + QStringLiteral(" in session ") + QString::number(sessionId_);
    if (DoesPrinterExist(inSession)) {
      return inSession;
    }
    const QString redirected =
        name + QStringLiteral(" (redirected ") + QString::number(sessionId_) + QLatin1Char(')');
    if (DoesPrinterExist(redirected)) {
      return redirected;
    }
  }
  return WindowsDefaultPrinterName();
}

// Works on the text alone and cuts at the first mark found, whatever the session number: "Office
// (redirected 3)" becomes "Office". A name without a mark comes back unchanged.
QString cls35Printers::RemovePrinterTerminalSessionSuffix(const QString &name) {
  QString n = name;
  int i = n.indexOf(QLatin1String(" in session "));
  if (i >= 0) {
    n = n.left(i);
  }
  i = n.indexOf(QLatin1String(" (redirected "));
  if (i >= 0) {
    n = n.left(i);
  }
  return n;
}
