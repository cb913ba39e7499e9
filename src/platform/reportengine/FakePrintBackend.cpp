#include "platform/reportengine/Document.h"
#include "platform/reportengine/PrintBackend.h"

#include <QDir>
#include <QFile>

namespace reportengine {

FakePrintBackend::FakePrintBackend(const QString &pdfFolder, const QString &defaultPrinter,
                                   int resolution)
    : folder_(pdfFolder), defaultPrinter_(defaultPrinter), resolution_(resolution) {}

void FakePrintBackend::print(const PrintRequest &request, const RenderedDocument &document) {
  if (!failure_.isEmpty()) {
    const QString why = failure_;
    failure_.clear();
    throw ReportError(why);
  }
  Job job;
  job.request = request;
  job.pageCount = document.pageCount();
  if (!folder_.isEmpty()) {
    job.pdfPath = QDir(folder_).filePath(QStringLiteral("job%1.pdf").arg(jobs_.size() + 1));
    writePdf(document, job.pdfPath, request.documentName);
  }
  jobs_.append(job);
}

void FakePrintBackend::printPdf(const PrintRequest &request, const RenderedDocument &layout,
                                const QString &pdfPath) {
  if (!failure_.isEmpty()) {
    const QString why = failure_;
    failure_.clear();
    throw ReportError(why);
  }
  Job job;
  job.request = request;
  job.pageCount = layout.pageCount();
  if (!folder_.isEmpty()) {
    job.pdfPath = QDir(folder_).filePath(QStringLiteral("job%1.pdf").arg(jobs_.size() + 1));
    QFile::remove(job.pdfPath);
    if (!QFile::copy(pdfPath, job.pdfPath)) {
      throw ReportError(QStringLiteral("Unable to keep the print job %1.").arg(job.pdfPath));
    }
  }
  jobs_.append(job);
}

} // namespace reportengine
