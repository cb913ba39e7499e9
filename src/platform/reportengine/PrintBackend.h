#pragma once
// Printing behind a small interface: the real one hands the pages to a
// CUPS queue of the system (through libcups); tests use the fake one,
// which records what would have been printed.
#include "platform/reportengine/ReportError.h"

#include <QList>
#include <QString>
#include <memory>

namespace reportengine {

class RenderedDocument;

// Printer and paper settings of one print job, in the Windows codes.
struct PrintRequest {
  QString printerName;
  QString driverName;
  QString portName;
  int paperSource = 15;
  int paperSize = 1;
  int orientation = 1;
  int userPaperLength = 0; // printer pixels, for paper size 256
  int userPaperWidth = 0;
  int duplex = 1;
  int copies = 1;
  QString documentName;
};

class PrintBackend {
public:
  virtual ~PrintBackend() = default;
  // The printer a report prints on when none was selected.
  virtual QString defaultPrinterName() const = 0;
  // Pixels per inch of a printer, for the user-defined paper size.
  virtual int resolution(const QString &printerName) const = 0;
  // Prints the document; throws ReportError when it cannot be handed on.
  virtual void print(const PrintRequest &request, const RenderedDocument &document) = 0;
  // Prints a PDF file of a laid-out document (its pages written there as
  // they were laid out; `layout` gives their size and count); throws
  // ReportError when it cannot be handed on.
  virtual void printPdf(const PrintRequest &request, const RenderedDocument &layout,
                        const QString &pdfPath) = 0;
};

// The system's CUPS queues.
std::shared_ptr<PrintBackend> makeSystemPrintBackend();

// Records every job; with a folder, also writes each job's pages there as a
// PDF file (job1.pdf, job2.pdf, ...) so that a test can read what was printed.
class FakePrintBackend : public PrintBackend {
public:
  struct Job {
    PrintRequest request;
    int pageCount = 0;
    QString pdfPath;
  };

  explicit FakePrintBackend(const QString &pdfFolder = QString(),
                            const QString &defaultPrinter = QStringLiteral("Fake Printer"),
                            int resolution = 600);
  QString defaultPrinterName() const override { return defaultPrinter_; }
  int resolution(const QString &) const override { return resolution_; }
  void print(const PrintRequest &request, const RenderedDocument &document) override;
  void printPdf(const PrintRequest &request, const RenderedDocument &layout,
                const QString &pdfPath) override;
  // When set, the next job fails with this description.
  void failNextJob(const QString &description) { failure_ = description; }

  const QList<Job> &jobs() const { return jobs_; }

private:
  // The job of a request, its PDF's place in the folder named (empty when
  // no folder is kept); the failure asked for by failNextJob is thrown here.
  Job newJob(const PrintRequest &request, int pageCount);

  QString folder_;
  QString defaultPrinter_;
  int resolution_;
  QString failure_;
  QList<Job> jobs_;
};

} // namespace reportengine
