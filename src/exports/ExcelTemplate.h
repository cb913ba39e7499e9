#pragma once
// Excel templates of the export (ScriptMisc XLSTemplateFile, in the
// installation's Custom folder) and the Excel writer's messages.
#include "exports/ExcelSheet.h"

namespace mod35ScheduledExports {

// A message of the Excel writer: a warning line in the process log, and a
// box only for an export a user started at the screen (never in a
// scheduled run, which nobody watches).
void ExcelMessage(const QString &text, bool userStarted);

// The full path of the template a workbook of that file type is based on,
// or empty for an empty workbook (after the message that says why).
QString ChooseExcelTemplate(const QString &templateFile, int fileType, bool userStarted);

// The cells, formats, widths, heights and merged cells of the template's
// active worksheet, for the .xls and .xlsb forms. A template that cannot be
// read throws an error that names it.
std::shared_ptr<const TemplateCells> ReadTemplateCells(const QString &templatePath);

// The same of an older binary template (.xlt); none, and why, when its
// records cannot be read (not BIFF8, encrypted, broken).
std::shared_ptr<const TemplateCells> ReadXltCells(const QString &templatePath, QString &why);

// The template's cells for the forms that start from them, by the
// template's kind; for a .xlt that cannot be read none, after the message
// that an empty workbook is used.
std::shared_ptr<const TemplateCells> TemplateCellsFor(const QString &templatePath,
                                                      bool userStarted);

// A workbook at path based on the .xltx or .xltm template, saved as .xlsx.
std::unique_ptr<ExcelSheet> OpenTemplateSheet(const QString &templatePath, const QString &path,
                                              const QString &tempFolder);

} // namespace mod35ScheduledExports
