/*
 * A printer provider whose answers are set by hand: a test fills list, through add or directly,
 * and sets defaultName, and the overrides read them back.
 */
#pragma once
// Printers in memory for tests.

#include "platform/printers/PrinterProvider.h"

#include <QHash>

namespace printers {

class FakePrinterProvider : public PrinterProvider {
public:
  struct Printer {
    PrinterListing listing;
    DefaultSettings settings;
    QList<PaperSizeInfo> sizes;
    QList<PaperSourceInfo> sources;
    MarginsPixels margins;
  };

  void add(const Printer &p) { list.append(p); }

  QList<PrinterListing> printers() override;
  // An empty list means no default, even when defaultName is set; the name is not checked against
  // the list.
  QString defaultPrinterName() override { return list.isEmpty() ? QString() : defaultName; }
  DefaultSettings defaultSettings(const QString &printer) override;
  QList<PaperSizeInfo> paperSizes(const QString &printer) override;
  QList<PaperSourceInfo> paperSources(const QString &printer) override;
  MarginsPixels margins(const QString &printer) override;

  QList<Printer> list;
  QString defaultName;
  int listCalls = 0;

private:
  const Printer *find(const QString &name) const;
};

} // namespace printers
