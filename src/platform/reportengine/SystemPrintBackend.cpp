// Printing on the system's printers: QPrinter over CUPS.
#include "platform/reportengine/Document.h"
#include "platform/reportengine/PaperCodes.h"
#include "platform/reportengine/PrintBackend.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace reportengine {

namespace {

class SystemPrintBackend : public PrintBackend {
public:
  QString defaultPrinterName() const override { return QPrinterInfo::defaultPrinterName(); }

  int resolution(const QString &printerName) const override {
    const QPrinterInfo info = QPrinterInfo::printerInfo(printerName);
    if (info.isNull()) {
      return 600;
    }
    QPrinter printer(info, QPrinter::HighResolution);
    return printer.resolution();
  }

  void print(const PrintRequest &request, const RenderedDocument &document) override {
    if (QPrinterInfo::availablePrinterNames().isEmpty()) {
      throw ReportError(QStringLiteral("No printer is installed."));
    }
    const QPrinterInfo info = QPrinterInfo::printerInfo(request.printerName);
    if (info.isNull()) {
      throw ReportError(
          QStringLiteral("The printer %1 is not installed.").arg(request.printerName));
    }
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setDocName(request.documentName);
    printer.setCopyCount(request.copies);
    const QPrinter::PaperSource source = paperSourceForBinCode(request.paperSource);
    if (source != QPrinter::CustomSource) {
      printer.setPaperSource(source);
    }
    printer.setDuplex(request.duplex == 2   ? QPrinter::DuplexLongSide
                      : request.duplex == 3 ? QPrinter::DuplexShortSide
                                            : QPrinter::DuplexNone);
    // The paper in its upright form with the orientation, so that the
    // printer turns a landscape page itself.
    QSizeF upright = document.pageSize / 1440.0;
    if (document.landscape) {
      upright.transpose();
    }
    const QPageSize size = request.paperSize == 256 ? QPageSize(upright, QPageSize::Inch, QString(),
                                                                QPageSize::ExactMatch)
                                                    : pageSizeForPaperCode(request.paperSize);
    printer.setPageLayout(
        QPageLayout(size, document.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                    QMarginsF(0, 0, 0, 0)));
    QPainter painter;
    if (!painter.begin(&printer)) {
      throw ReportError(
          QStringLiteral("Unable to print on the printer %1.").arg(request.printerName));
    }
    const double scale = printer.resolution() / 1440.0;
    for (int i = 0; i < document.pageCount(); ++i) {
      if (i > 0 && !printer.newPage()) {
        painter.end();
        throw ReportError(
            QStringLiteral("Unable to print on the printer %1.").arg(request.printerName));
      }
      painter.save();
      painter.scale(scale, scale);
      document.paintPage(painter, i);
      painter.restore();
    }
    if (!painter.end() || printer.printerState() == QPrinter::Error) {
      throw ReportError(
          QStringLiteral("Unable to print on the printer %1.").arg(request.printerName));
    }
  }
};

} // namespace

std::shared_ptr<PrintBackend> makeSystemPrintBackend() {
  return std::make_shared<SystemPrintBackend>();
}

} // namespace reportengine
