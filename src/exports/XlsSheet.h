#pragma once
// The Excel writer's worksheet as an Excel 97-2003 workbook (.xls).
#include "exports/ExcelSheet.h"

namespace mod35ScheduledExports {

// The .xls workbook at path, encrypted with the password to open when one
// is given; its spool files go to tempFolder. A cell beyond the format's
// limits (65,536 rows, 256 columns, 32,767 characters) throws the writer's
// message, and the workbook is then never written.
std::unique_ptr<ExcelSheet> OpenXlsSheet(const QString &path, const QString &tempFolder,
                                         const QString &password);

} // namespace mod35ScheduledExports
