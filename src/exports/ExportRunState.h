#pragma once
// The state of one scheduled export run, shared by the phases of the run and
// the file writers (which take no arguments and read it). Only one run
// exists at a time; clear() starts a new one. The writers' own names for
// some members are noted beside them.

#include "app/AppGlobals.h"
#include "database/Ado.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace mod35ScheduledExports {

struct ExportRunState {
  // --- Switches.
  bool gExportChildRepeat = false;         // CHILDREPEATQUANTITY (gChildRepeatQuantity)
  bool gExportNoHeader = false;            // NOHEADER (gNoHeader)
  bool gExportRepeatParentColumns = false; // RepeatParentColumns (gRepeatParentColumns)
  bool gExportSkipNullFields = false;      // SkipNullFields (gSkipNullFields)
  bool gExportUnicode = false;             // UNICODE (gUnicode)
  bool gExportXLSFormatGeneral = false;    // XLSFormatGeneral (gXLSFormatGeneral)
  QString gExportXLSTemplateFile;          // (gXLSTemplateFile)
  // --- Whole numbers.
  int gExportFileType = 0; // ExportFileTypeCode: which writer writes the file
  int gExportFileExistsAction = 0;
  int gExportFirstChildColumn = 0; // 1-based, 0 none (gFirstChildColumn)
  int gExportGroupColumns = 0;     // (gGroupColumns)
  int gExportGroupSpacing = 0;     // (gGroupSpacing)
  int gExportLastChildColumn = 0;  // 0: up to the last column (gLastChildColumn)
  int gExportRecordCount = 0;      // a writer sets it when it is still 0
  int gExportRowSpacing = 0;       // (gRowSpacing)
  int gExportTopSpacing = 0;       // (gTopSpacing)
  // --- Texts.
  QString gExportFileExtension; // with its dot, or empty
  QString gExportFileBaseName;  // without extension (gExportFileName)
  QString gExportFilePassword;  // unscrambled
  QString gExportFieldEOL;      // replaces each CR LF inside a text value
  QString gExportFooterQuery;   // (gFooterQuery)
  QString gExportHeaderQuery;   // (gHeaderQuery)
  QString gExportTempFile;      // where the writer writes
  QString gExportTempFolder;    // ends with "/"
  QString gExportTempTriggerFile;
  QString gExportTriggerFileExtension;
  QString gExportTriggerFileName;
  QString gExportXMLChildName;  // (gXMLChildName)
  QString gExportXMLFileHeader; // (gXMLFileHeader)
  QString gExportXMLParentName; // (gXMLParentName)
  QString gExportXMLRootName;   // (gXMLRootName)

  // --- The data and the per-field arrays: element i (from 1) belongs to
  // field i - 1 of the recordset; element 0 is unused. Made afresh by every
  // run that opens its data.
  ado::Recordset gExportRecordset;
  QList<bool> gExportFieldIncluded;     // (gFieldExport)
  QList<int> gExportFieldWidth;         // (gFieldWidth)
  QStringList gExportFieldTrueText;     // (gFieldTrueText)
  QStringList gExportFieldFalseText;    // (gFieldFalseText)
  QStringList gExportFieldDateFormat;   // (gFieldDateFormat)
  QStringList gExportFieldDateMask;     // (gFieldZeroDate)
  QStringList gExportFieldNumberFormat; // (gFieldNumberFormat)
  QStringList gExportFieldFormat2;      // (gFieldFormat2)
  QStringList gExportFieldPadCharacter; // (gFieldPadCharacter)

  // --- Working values that pass from phase to phase of one run.
  int ExpKey = 0;
  QString ExportName; // ExpName; empty in the log exports
  int DestinationType = 0;
  bool SkipEmptyExport = false;
  QString DestinationFolder; // ends with "/" (or the typed separator)
  QString EmailTo, EmailCC, EmailBCC, EmailSubject, EmailBody;
  int ExportNextFileNumber = 0;
  int FileNumberModulus = 0; // 0: the name held no running-number wildcard
  int ExportFileCompression = 0;
  QString ZipPassword;
  QString ZipFilePath;
  QString ScriptPreExportQueries;
  QString ScriptPostExportQueries;
  QString ScriptQueryParameters;
  QString ScriptMisc;
  QString EncryptedData1, EncryptedData2; // unscrambled
  bool FilterUnionQueriesIndividually = false;
  QString ExportDataQuery;
  QStringList ExportQueryValues;     // 21 entries, 1 to 20 used
  QStringList ExportQueryConditions; // 21 entries, 1 to 20 used
  QString ExportOrderBy;
  bool SkippedAsEmpty = false;
  // The last query text a phase recorded: the details of an unexpected error.
  QString LastSQL;

  // Everything back to False, 0 and empty, except the recordset and the
  // per-field arrays, which the data phase makes afresh.
  void clear();
};

// The run state of the program's one export run.
ExportRunState &gExportRun();

// A further trigger e-mail may wait: the queue runner runs the export again
// (the program's one flag, which the runner reads).
using ::gExportRunAgain;

} // namespace mod35ScheduledExports
