// The printing system as CUPS shows it through QtPrintSupport.

#include "platform/printers/PrinterProvider.h"

#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>

namespace printers {

namespace {

// The queue's device address, which is what a port was: CUPS' lpstat knows it;
// without lpstat the port stays empty.
QString deviceUri(const QString &printer) {
  // Looked up once and kept while the program runs, so an lpstat installed later is not noticed.
  static const QString lpstat = QStandardPaths::findExecutable(QStringLiteral("lpstat"));
  if (lpstat.isEmpty()) {
    return QString();
  }
  QProcess p;
  p.start(lpstat, {QStringLiteral("-v"), printer});
  // The wait is per printer, so a list of several printers can take several times as long when
  // CUPS does not answer. A process that overruns is killed and its port left empty.
  if (!p.waitForFinished(5000)) {
    p.kill();
    p.waitForFinished(1000);
    return QString();
  }
  const QString out = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
  // lpstat prints a line such as "device for Office: " followed by the address. Colon and blank
  // are searched together because the address has a colon of its own, which no blank follows.
  int colon = out.indexOf(QStringLiteral(": "));
  return colon < 0 ? QString() : out.mid(colon + 2).trimmed();
}

// The driver's options as CUPS' lpoptions lists them; empty without lpoptions.
QString lpoptions(const QString &printer) {
  static const QString program = QStandardPaths::findExecutable(QStringLiteral("lpoptions"));
  if (program.isEmpty()) {
    return QString();
  }
  QProcess p;
  // With -l each option is a line such as "InputSlot/Media Source: *Auto Tray1", the star marking
  // the current choice; parseInputSlots relies on this form.
  p.start(program, {QStringLiteral("-p"), printer, QStringLiteral("-l")});
  if (!p.waitForFinished(5000)) {
    p.kill();
    p.waitForFinished(1000);
    return QString();
  }
  return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// Holds no state: each query looks the printer up again by name, and the paper sources come from a
// fresh run of lpoptions.
class QtPrinterProvider : public PrinterProvider {
public:
  QList<PrinterListing> printers() override {
    QList<PrinterListing> out;
    for (const QPrinterInfo &info : QPrinterInfo::availablePrinters()) {
      out << PrinterListing{info.printerName(), info.makeAndModel(), deviceUri(info.printerName())};
    }
    return out;
  }

  QString defaultPrinterName() override {
    if (QPrinterInfo::availablePrinters().isEmpty()) {
      return QString();
    }
    QString name = QPrinterInfo::defaultPrinterName();
    // Printers can exist without one being marked as default; the first listed then stands in.
    return name.isEmpty() ? QPrinterInfo::availablePrinters().first().printerName() : name;
  }

  DefaultSettings defaultSettings(const QString &printer) override {
    DefaultSettings s;
    QPrinterInfo info = QPrinterInfo::printerInfo(printer);
    // An unknown printer leaves read false, which is how callers tell it from a printer whose
    // values happen to be zero.
    if (info.isNull()) {
      return s;
    }
    s.read = true;
    if (info.supportedColorModes().contains(QPrinter::Color)) {
      s.fields |= 0x800;
    }
    QList<QPrinter::DuplexMode> duplex = info.supportedDuplexModes();
    // Either edge is enough to count as duplex support; a printer that lists only the automatic
    // mode does not get the bit.
    if (duplex.contains(QPrinter::DuplexLongSide) || duplex.contains(QPrinter::DuplexShortSide)) {
      s.fields |= 0x1000;
    }
    QPrinter qp(info, QPrinter::HighResolution);
    s.orientation = qp.pageLayout().orientation() == QPageLayout::Landscape ? 2 : 1;
    s.paperSize = info.defaultPageSize().windowsId();
    s.copies = 1;
    // This starts lpoptions, so asking for the settings can take seconds. The bin stays 0 when no
    // input slot is marked with a star.
    s.defaultSource = parseInputSlots(lpoptions(printer)).defaultBin;
    // Qt gives one resolution for both directions.
    s.printQuality = qp.resolution();
    s.yResolution = qp.resolution();
    s.color = info.defaultColorMode() == QPrinter::Color ? 2 : 1;
    switch (info.defaultDuplexMode()) {
    case QPrinter::DuplexLongSide:
      s.duplex = 2;
      break;
    case QPrinter::DuplexShortSide:
      s.duplex = 3;
      break;
    // No duplex and the automatic mode both end up as simplex.
    default:
      s.duplex = 1;
    }
    return s;
  }

  QList<PaperSizeInfo> paperSizes(const QString &printer) override {
    QList<PaperSizeInfo> out;
    for (const QPageSize &size : QPrinterInfo::printerInfo(printer).supportedPageSizes()) {
      // Tenths of a millimetre keep sizes in whole numbers: A4 with 210 x 297 mm becomes 2100 x
      // 2970.
      QSizeF mm = size.size(QPageSize::Millimeter);
      out << PaperSizeInfo{size.windowsId(), size.name(), qRound(mm.width() * 10),
                           qRound(mm.height() * 10)};
    }
    return out;
  }

  QList<PaperSourceInfo> paperSources(const QString &printer) override {
    return parseInputSlots(lpoptions(printer)).sources;
  }

  MarginsPixels margins(const QString &printer) override {
    QPrinterInfo info = QPrinterInfo::printerInfo(printer);
    if (info.isNull()) {
      return {};
    }
    QPrinter qp(info, QPrinter::HighResolution);
    QRect full = qp.pageLayout().fullRectPixels(qp.resolution());
    QRect paint = qp.pageLayout().paintRectPixels(qp.resolution());
    MarginsPixels m;
    m.left = paint.left() - full.left();
    m.top = paint.top() - full.top();
    // What the paintable width and the left margin leave over: a page 4960 pixels wide with 4760
    // paintable from pixel 100 on has 4960 - 4760 - 100 = 100 on the right.
    m.right = full.width() - paint.width() - m.left;
    m.bottom = full.height() - paint.height() - m.top;
    return m;
  }
};

// The one place that holds the provider in use; it is null until printerProvider or
// setPrinterProvider fills it.
std::shared_ptr<PrinterProvider> &current() {
  static std::shared_ptr<PrinterProvider> p;
  return p;
}

} // namespace

PrinterProvider &printerProvider() {
  // The CUPS provider is made at the first request, unless another was set before, and again after
  // a null provider was set.
  if (!current()) {
    current() = std::make_shared<QtPrinterProvider>();
  }
  return *current();
}

void setPrinterProvider(std::shared_ptr<PrinterProvider> provider) {
  // This drops the old provider, so a reference got earlier from printerProvider may no longer be
  // used unless its owner still holds the object.
  current() = std::move(provider);
}

int binNumberForPaperSource(int qtPaperSource) {
  // The print framework numbers its sources from 0 (OnlyOne, the upper bin);
  // the classic bins start at 1, and cassette and form source sit at 14 and 15.
  switch (QPrinter::PaperSource(qtPaperSource)) {
  case QPrinter::Cassette:
    return 14;
  case QPrinter::FormSource:
    return 15;
  case QPrinter::CustomSource:
    return 256; // the first driver-defined bin
  default:
    break;
  }
  // The numbers in this range are off by one: OnlyOne, 0, becomes bin 1 and LargeCapacity, 10,
  // becomes bin 11. Cassette and FormSource follow directly in Qt's numbering but not in the
  // classic one, hence their own cases above.
  if (qtPaperSource >= int(QPrinter::OnlyOne) && qtPaperSource <= int(QPrinter::LargeCapacity)) {
    return qtPaperSource + 1;
  }
  return 0;
}

// Compares whole keywords, so "Tray10" is not taken for "Tray1". The result 0 means unknown and
// makes parseInputSlots hand out a driver-defined number.
int binNumberForSlotName(const QString &slot) {
  static const QList<QPair<QString, int>> known = {
      {QStringLiteral("auto"), 7},           {QStringLiteral("autoselect"), 7},
      {QStringLiteral("default"), 7},        {QStringLiteral("upper"), 1},
      {QStringLiteral("tray1"), 1},          {QStringLiteral("top"), 1},
      {QStringLiteral("lower"), 2},          {QStringLiteral("tray2"), 2},
      {QStringLiteral("bottom"), 2},         {QStringLiteral("middle"), 3},
      {QStringLiteral("tray3"), 3},          {QStringLiteral("manual"), 4},
      {QStringLiteral("manualfeed"), 4},     {QStringLiteral("envelope"), 5},
      {QStringLiteral("envmanual"), 6},      {QStringLiteral("tractor"), 8},
      {QStringLiteral("smallformat"), 9},    {QStringLiteral("largeformat"), 10},
      {QStringLiteral("largecapacity"), 11}, {QStringLiteral("cassette"), 14},
      {QStringLiteral("formsource"), 15},
  };
  // Only the slot is folded, so the names in the table must be in lower case.
  const QString key = slot.toLower();
  for (const auto &k : known) {
    if (k.first == key) {
      return k.second;
    }
  }
  return 0;
}

// Turns the InputSlot line into numbered sources. "InputSlot/Media Source: *Auto Tray1 Tray9 Side"
// gives Auto as 7, Tray1 as 1, Tray9 as 256 and Side as 257, with 7 as the default bin. Without
// such a line the list is empty and the default 0.
InputSlots parseInputSlots(const QString &lpoptionsOutput) {
  InputSlots out;
  for (const QString &line : lpoptionsOutput.split(QLatin1Char('\n'))) {
    // The slash or colon belongs to the test: it keeps out options whose longer keyword merely
    // begins with InputSlot.
    if (!line.startsWith(QLatin1String("InputSlot/")) &&
        !line.startsWith(QLatin1String("InputSlot:"))) {
      continue;
    }
    int colon = line.indexOf(QLatin1String(": "));
    if (colon < 0) {
      continue;
    }
    // Unknown slots are numbered by their position in the line, so a number holds only while the
    // driver lists its slots in the same order.
    int custom = 256;
    for (QString word : line.mid(colon + 2).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
      bool isDefault = word.startsWith(QLatin1Char('*'));
      if (isDefault) {
        word.remove(0, 1);
      }
      int bin = binNumberForSlotName(word);
      QString name = bin ? binName(bin) : word;
      if (!bin) {
        bin = custom++;
      }
      // Several keywords can share a bin: of "Upper Tray1", both bin 1, only Upper is listed, and
      // inputSlotForBin later returns that keyword.
      bool seen = false;
      for (const PaperSourceInfo &s : out.sources) {
        seen = seen || s.id == bin;
      }
      if (!seen) {
        out.sources << PaperSourceInfo{bin, name, word};
      }
      // Stands outside the test for duplicates, so a starred slot counts as the default even when
      // its bin was already listed.
      if (isDefault) {
        out.defaultBin = bin;
      }
    }
  }
  return out;
}

QString inputSlotForBin(const QString &printer, int binNumber) {
  // The same parser as in paperSources must be used here, since it is what gives unknown slots
  // their numbers.
  for (const PaperSourceInfo &s : parseInputSlots(lpoptions(printer)).sources) {
    if (s.id == binNumber) {
      return s.keyword;
    }
  }
  return QString();
}

QString binName(int binNumber) {
  switch (binNumber) {
  case 1:
    return QStringLiteral("Upper tray");
  case 2:
    return QStringLiteral("Lower tray");
  case 3:
    return QStringLiteral("Middle tray");
  case 4:
    return QStringLiteral("Manual feed");
  case 5:
    return QStringLiteral("Envelope");
  case 6:
    return QStringLiteral("Envelope manual feed");
  case 7:
    return QStringLiteral("Automatically select");
  case 8:
    return QStringLiteral("Tractor feed");
  case 9:
    return QStringLiteral("Small format");
  case 10:
    return QStringLiteral("Large format");
  case 11:
    return QStringLiteral("Large capacity");
  case 14:
    return QStringLiteral("Cassette");
  case 15:
    return QStringLiteral("Form source");
  default:
    // 256 becomes "Custom tray 1" and 258 "Custom tray 3"; gaps such as 0 or 12 are "Unknown".
    // Slots found by parseInputSlots from 256 on carry the driver's keyword as their name instead.
    return binNumber >= 256 ? QStringLiteral("Custom tray %1").arg(binNumber - 255)
                            : QStringLiteral("Unknown");
  }
}

} // namespace printers
