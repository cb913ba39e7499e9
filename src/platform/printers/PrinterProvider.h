#pragma once
// What the program asks of the printing system, in the terms the printer
// classes have always used: printers with driver and port, the driver's
// default settings, paper sizes with their classic paper numbers, paper
// sources with their classic bin numbers and the unprintable margins. The
// real provider reads CUPS through QtPrintSupport; tests use
// FakePrinterProvider. Plain data only, so callers need no print headers.

#include <QList>
#include <QString>
#include <memory>

namespace printers {

struct PrinterListing {
  QString name;
  QString driver; // make and model
  QString port;   // the device address of the queue
};

// The fields of the driver's default settings the program reads; all zero
// when the printer could not be asked.
struct DefaultSettings {
  bool read = false;
  int fields = 0;      // 0x800 colour supported, 0x1000 duplex supported
  int orientation = 0; // 1 portrait, 2 landscape
  int paperSize = 0;   // classic paper number
  int copies = 0;
  int defaultSource = 0; // classic bin number
  int printQuality = 0;  // horizontal dots per inch
  int color = 0;         // 1 monochrome, 2 colour
  int duplex = 0;        // 1 simplex, 2 long edge, 3 short edge
  int yResolution = 0;
};

struct PaperSizeInfo {
  int id = 0; // classic paper number
  QString name;
  int widthTenthMM = 0;
  int heightTenthMM = 0;
};

struct PaperSourceInfo {
  int id = 0; // classic bin number
  QString name;
  QString keyword; // the driver's own name of the source (CUPS' InputSlot choice)
};

struct MarginsPixels {
  int left = 0, top = 0, right = 0, bottom = 0;
};

class PrinterProvider {
public:
  virtual ~PrinterProvider() = default;
  virtual QList<PrinterListing> printers() = 0;
  virtual QString defaultPrinterName() = 0;
  virtual DefaultSettings defaultSettings(const QString &printer) = 0;
  virtual QList<PaperSizeInfo> paperSizes(const QString &printer) = 0;
  virtual QList<PaperSourceInfo> paperSources(const QString &printer) = 0;
  virtual MarginsPixels margins(const QString &printer) = 0;
};

PrinterProvider &printerProvider();
void setPrinterProvider(std::shared_ptr<PrinterProvider> provider);

// The classic bin numbers of the print framework's paper sources, and the
// classic names of the bins.
int binNumberForPaperSource(int qtPaperSource);
QString binName(int binNumber);

// CUPS names its sources by the driver's input-slot keywords; the known ones
// get their classic bin numbers, the rest numbers from 256 on (the classic
// range of driver-defined bins).
int binNumberForSlotName(const QString &slot);
struct InputSlots {
  QList<PaperSourceInfo> sources;
  int defaultBin = 0;
};
InputSlots parseInputSlots(const QString &lpoptionsOutput);

// The driver's keyword of a printer's paper source by its bin number, as
// the printer's paper sources number them; empty when the printer has no
// such source (the printer then takes its own default).
QString inputSlotForBin(const QString &printer, int binNumber);

} // namespace printers
