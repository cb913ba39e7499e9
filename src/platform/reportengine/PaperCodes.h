#pragma once
// The Windows paper codes that the printer settings carry, and what they
// mean to Qt's page sizes and paper sources.
#include <QPageSize>
#include <QPrinter>

namespace reportengine {

// The page size of a Windows paper size code (DMPAPER_*); Letter for codes
// without a known size (256, the user-defined size, included).
QPageSize pageSizeForPaperCode(int code);
// The Windows paper size code of a page size; 256 when it has none.
int paperCodeForPageSize(const QPageSize &size);
// The paper source of a Windows bin code (DMBIN_*); CustomSource for a
// printer's own codes (256 and up) and unknown ones.
QPrinter::PaperSource paperSourceForBinCode(int code);

} // namespace reportengine
