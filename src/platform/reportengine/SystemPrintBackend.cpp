// Printing on the system's printers: the pages go to the CUPS queue as one
// PDF document, through libcups itself. QPrinter would hand the same PDF to
// CUPS but drops the answer: a queue that refuses the job would look
// printed, and the tray would never reach the job. Here the queue's state is
// asked first and every step of the submission is checked.
#include "platform/printers/PrinterProvider.h"
#include "platform/reportengine/Document.h"
#include "platform/reportengine/PaperCodes.h"
#include "platform/reportengine/PrintBackend.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

#include <cups/cups.h>

#include <functional>
#include <memory>

namespace reportengine {

namespace {

// A CUPS destination as the printing system names it ("queue" or
// "queue/instance"), released with its options.
struct Destination {
  cups_dest_t *dest = nullptr;
  explicit Destination(const QString &name) {
    const int slash = name.indexOf(QLatin1Char('/'));
    const QByteArray queue = (slash < 0 ? name : name.left(slash)).toUtf8();
    const QByteArray instance = slash < 0 ? QByteArray() : name.mid(slash + 1).toUtf8();
    dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.constData(),
                            instance.isEmpty() ? nullptr : instance.constData());
  }
  ~Destination() {
    if (dest) {
      cupsFreeDests(1, dest);
    }
  }
  Destination(const Destination &) = delete;
  Destination &operator=(const Destination &) = delete;

  QString option(const char *name) const {
    const char *value = cupsGetOption(name, dest->num_options, dest->options);
    return value ? QString::fromUtf8(value) : QString();
  }
};

// The text the queue gives for its state (an administrator's reason for
// stopping it, the device's last complaint); the destination list does not
// carry it, the queue's own attributes do.
QString stateMessage(const Destination &d) {
  const QString uri = d.option("printer-uri-supported");
  if (uri.isEmpty()) {
    return QString();
  }
  ipp_t *request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
               uri.toUtf8().constData());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
               "printer-state-message");
  ipp_t *response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
  QString message;
  if (response) {
    if (ipp_attribute_t *a = ippFindAttribute(response, "printer-state-message", IPP_TAG_TEXT)) {
      message = QString::fromUtf8(ippGetString(a, 0, nullptr)).trimmed();
    }
    ippDelete(response);
  }
  return message;
}

// What the queue says about itself: its message, else its state reasons
// (CUPS keeps "none" when it has nothing to say).
QString stateDetail(const Destination &d) {
  QString detail = stateMessage(d);
  if (detail.isEmpty()) {
    detail = d.option("printer-state-reasons").trimmed();
    if (detail == QLatin1String("none")) {
      detail.clear();
    }
  }
  return detail.isEmpty() ? QString() : QStringLiteral(" (") + detail + QLatin1Char(')');
}

QString lastCupsError() {
  const char *text = cupsLastErrorString();
  return text && *text ? QString::fromUtf8(text)
                       : QStringLiteral("no answer from the print server");
}

// The pages as one PDF document in the size and orientation they were laid
// out in; the queue's filters fit it to the paper.
QByteArray pdfOf(const RenderedDocument &document, const QString &title) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&buffer);
    writer.setResolution(1440); // one device unit is one twip
    writer.setCreator(QStringLiteral("MDRINet"));
    writer.setTitle(title);
    writer.setPageLayout(QPageLayout(
        QPageSize(document.pageSize / 1440.0, QPageSize::Inch, QString(), QPageSize::ExactMatch),
        QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    QPainter painter;
    if (!painter.begin(&writer)) {
      throw ReportError(QStringLiteral("Unable to lay out the pages for the printer."));
    }
    for (int i = 0; i < document.pageCount(); ++i) {
      if (i > 0) {
        writer.newPage();
      }
      document.paintPage(painter, i);
    }
    painter.end();
  }
  return bytes;
}

class Options {
public:
  ~Options() { cupsFreeOptions(count_, options_); }
  void add(const char *name, const QString &value) {
    count_ = cupsAddOption(name, value.toUtf8().constData(), count_, &options_);
  }
  int count() const { return count_; }
  cups_option_t *options() const { return options_; }

private:
  int count_ = 0;
  cups_option_t *options_ = nullptr;
};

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
    const QByteArray pdf = pdfOf(document, request.documentName);
    send(request, document, [&](const std::function<bool(const char *, size_t)> &write) {
      return write(pdf.constData(), size_t(pdf.size()));
    });
  }

  void printPdf(const PrintRequest &request, const RenderedDocument &layout,
                const QString &pdfPath) override {
    QFile file(pdfPath);
    if (!file.open(QIODevice::ReadOnly)) {
      throw ReportError(QStringLiteral("Unable to read the pages for the printer: %1")
                            .arg(file.errorString()));
    }
    // The file goes to the queue a piece at a time, however long the report.
    send(request, layout, [&](const std::function<bool(const char *, size_t)> &write) {
      QByteArray chunk;
      while (!(chunk = file.read(1 << 20)).isEmpty()) {
        if (!write(chunk.constData(), size_t(chunk.size()))) {
          return false;
        }
      }
      return true;
    });
  }

private:
  // Hands a PDF document to the queue: `body` writes it with the function it
  // is given, which answers false when the queue did not take a piece.
  void send(const PrintRequest &request, const RenderedDocument &document,
            const std::function<bool(const std::function<bool(const char *, size_t)> &)> &body) {
    if (QPrinterInfo::availablePrinterNames().isEmpty()) {
      throw ReportError(QStringLiteral("No printer is installed."));
    }
    const QString name = request.printerName;
    const Destination queue(name);
    if (!queue.dest) {
      throw ReportError(QStringLiteral("The printer %1 is not installed.").arg(name));
    }
    // A stopped queue takes the job and keeps it unprinted until someone
    // starts the queue again: the report would look printed while nothing
    // comes out.
    if (queue.option("printer-state").toInt() == IPP_PSTATE_STOPPED) {
      throw ReportError(
          QStringLiteral("The printer %1 is stopped%2.").arg(name, stateDetail(queue)));
    }
    if (queue.option("printer-is-accepting-jobs")
            .compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
      throw ReportError(
          QStringLiteral("The printer %1 does not accept jobs%2.").arg(name, stateDetail(queue)));
    }

    Options options;
    options.add("copies", QString::number(request.copies));
    const QString slot = printers::inputSlotForBin(name, request.paperSource);
    if (!slot.isEmpty()) {
      options.add("InputSlot", slot);
    }
    // The paper in its upright form: the queue turns a landscape page itself.
    QSizeF upright = document.pageSize / 1440.0;
    if (document.landscape) {
      upright.transpose();
    }
    const QPageSize paper = request.paperSize == 256 ? QPageSize(upright, QPageSize::Inch,
                                                                 QString(), QPageSize::ExactMatch)
                                                     : pageSizeForPaperCode(request.paperSize);
    options.add("media", paper.key());
    const bool duplexPrinter = (queue.option("printer-type").toUInt() & CUPS_PRINTER_DUPLEX) != 0;
    if (duplexPrinter) {
      options.add("sides", request.duplex == 2   ? QStringLiteral("two-sided-long-edge")
                           : request.duplex == 3 ? QStringLiteral("two-sided-short-edge")
                                                 : QStringLiteral("one-sided"));
    }

    const QByteArray queueName = QByteArray(queue.dest->name);
    const QByteArray title = request.documentName.toUtf8();
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, queueName.constData(), title.constData(),
                                  options.count(), options.options());
    if (job == 0) {
      throw ReportError(
          QStringLiteral("The printer %1 refused the job: %2").arg(name, lastCupsError()));
    }
    const auto failed = [&](const QString &why) {
      cupsCancelJob2(CUPS_HTTP_DEFAULT, queueName.constData(), job, 0);
      return ReportError(
          QStringLiteral("Unable to send the job to the printer %1: %2").arg(name, why));
    };
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, queueName.constData(), job, title.constData(),
                          CUPS_FORMAT_PDF, 1) != HTTP_STATUS_CONTINUE) {
      throw failed(lastCupsError());
    }
    const bool written = body([](const char *data, size_t size) {
      return cupsWriteRequestData(CUPS_HTTP_DEFAULT, data, size) == HTTP_STATUS_CONTINUE;
    });
    if (!written) {
      const QString why = lastCupsError();
      cupsFinishDocument(CUPS_HTTP_DEFAULT, queueName.constData());
      throw failed(why);
    }
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, queueName.constData()) >
        IPP_STATUS_OK_EVENTS_COMPLETE) {
      throw failed(lastCupsError());
    }
  }
};

} // namespace

std::shared_ptr<PrintBackend> makeSystemPrintBackend() {
  return std::make_shared<SystemPrintBackend>();
}

} // namespace reportengine
