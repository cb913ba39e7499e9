// The report template reader: any bytes open as a report or fail with a
// ReportError naming the file and line.
#include "FuzzInput.h"
#include "platform/reportengine/Report.h"

#include <QFile>

using namespace reportengine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QString file = fuzzinput::folder() + QStringLiteral("/t.rpt");
  {
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      return 0;
    }
    f.write(reinterpret_cast<const char *>(data), qint64(size));
  }
  Application app;
  try {
    std::unique_ptr<Report> report = app.OpenReport(file, 1);
    for (const auto &formula : report->FormulaFields()) {
      (void)formula->Value();
    }
  } catch (const ReportError &) {
  }
  return 0;
}
