/*
 * Answers the printer questions from the list held in memory. The queries about one printer go
 * through find, which compares names with their letter case and takes the first match; an unknown
 * name gives default-built data, where read stays false, and no error.
 */
#include "platform/printers/FakePrinterProvider.h"

namespace printers {

const FakePrinterProvider::Printer *FakePrinterProvider::find(const QString &name) const {
  for (const Printer &p : list) {
    if (p.listing.name == name) {
      return &p;
    }
  }
  return nullptr;
}

QList<PrinterListing> FakePrinterProvider::printers() {
  // Lets a test see how often the printers were asked for.
  ++listCalls;
  QList<PrinterListing> out;
  for (const Printer &p : list) {
    out << p.listing;
  }
  return out;
}

DefaultSettings FakePrinterProvider::defaultSettings(const QString &printer) {
  const Printer *p = find(printer);
  return p ? p->settings : DefaultSettings{};
}

QList<PaperSizeInfo> FakePrinterProvider::paperSizes(const QString &printer) {
  const Printer *p = find(printer);
  return p ? p->sizes : QList<PaperSizeInfo>{};
}

QList<PaperSourceInfo> FakePrinterProvider::paperSources(const QString &printer) {
  const Printer *p = find(printer);
  return p ? p->sources : QList<PaperSourceInfo>{};
}

MarginsPixels FakePrinterProvider::margins(const QString &printer) {
  const Printer *p = find(printer);
  return p ? p->margins : MarginsPixels{};
}

} // namespace printers
