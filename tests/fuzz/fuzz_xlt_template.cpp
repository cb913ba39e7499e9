// The older binary Excel template (.xlt): any bytes as its Workbook stream
// are read or refused, and what is read is written as a workbook of each
// form (.xlsx through libxlsxwriter, .xlsb, .xls) without a crash. A
// refusal is an error with its message, never more.
#include "FuzzInput.h"
#include "core/Variant.h"
#include "exports/ExcelSheet.h"
#include "exports/ExcelTemplate.h"
#include "exports/XlsSheet.h"
#include "platform/excel/CompoundFile.h"

#include <QFile>

using namespace mod35ScheduledExports;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QString folder = fuzzinput::folder();
  const QString file = folder + QStringLiteral("/t.xlt");
  {
    mdr::excel::CompoundFileWriter writer;
    if (!writer.open(file) ||
        !writer.writeStream(QStringLiteral("Workbook"),
                            QByteArray(reinterpret_cast<const char *>(data), qsizetype(size))) ||
        !writer.close()) {
      return 0;
    }
  }
  QString why;
  const std::shared_ptr<const TemplateCells> cells = ReadXltCells(file, why);
  if (!cells) {
    return 0;
  }
  const QString out = folder + QStringLiteral("/out");
  for (int form = 0; form < 3; ++form) {
    try {
      std::unique_ptr<ExcelSheet> sheet =
          form == 0   ? OpenXlsxSheet(out + QStringLiteral(".xlsx"), folder, cells->sheetName)
          : form == 1 ? OpenXlsbSheet(out + QStringLiteral(".xlsb"), folder)
                      : OpenXlsSheet(out + QStringLiteral(".xls"), folder, QString());
      sheet->startFrom(cells);
      sheet->text(0, 0, QStringLiteral("Caption"), true, false);
      sheet->close();
    } catch (const rt::RuntimeError &) {
    }
  }
  return 0;
}
