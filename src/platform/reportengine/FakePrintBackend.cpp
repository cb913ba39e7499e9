/*
 * Takes print jobs without a printer: each is recorded in jobs_ and, if a folder was given, kept
 * there as a PDF. print() and printPdf() both begin with newJob() and append the job last, so one
 * that throws is not recorded.
 */
#include "platform/reportengine/Document.h"
#include "platform/reportengine/PrintBackend.h"

#include <QDir>
#include <QFile>

namespace reportengine {

FakePrintBackend::FakePrintBackend(const QString &pdfFolder, const QString &defaultPrinter,
                                   int resolution)
    : folder_(pdfFolder), defaultPrinter_(defaultPrinter), resolution_(resolution) {}

FakePrintBackend::Job FakePrintBackend::newJob(const PrintRequest &request, int pageCount) {
  // The message is cleared before the throw, so a set failure stops one job only.
  if (!failure_.isEmpty()) {
    const QString why = failure_;
    failure_.clear();
    throw ReportError(why);
  }
  Job job;
  job.request = request;
  job.pageCount = pageCount;
  if (!folder_.isEmpty()) {
    // Numbers follow the recorded jobs, starting at job1.pdf.
    job.pdfPath = QDir(folder_).filePath(QStringLiteral("job%1.pdf").arg(jobs_.size() + 1));
  }
  return job;
}

void FakePrintBackend::print(const PrintRequest &request, const RenderedDocument &document) {
  Job job = newJob(request, document.pageCount());
  if (!job.pdfPath.isEmpty()) {
    writePdf(document, job.pdfPath, request.documentName);
  }
  jobs_.append(job);
}

void FakePrintBackend::printPdf(const PrintRequest &request, const RenderedDocument &layout,
                                const QString &pdfPath) {
  Job job = newJob(request, layout.pageCount());
  if (!job.pdfPath.isEmpty()) {
    // QFile::copy() does not overwrite, so a file left under this name has to go first.
    QFile::remove(job.pdfPath);
    if (!QFile::copy(pdfPath, job.pdfPath)) {
      throw ReportError(QStringLiteral("Unable to keep the print job %1.").arg(job.pdfPath));
    }
  }
  jobs_.append(job);
}

} // namespace reportengine
