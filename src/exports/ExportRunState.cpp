/*
 * Resets the shared run state by assigning a newly built object, and hands out the one instance
 * that lives for the whole program.
 */
#include "exports/ExportRunState.h"

namespace mod35ScheduledExports {

void ExportRunState::clear() {
  // Held in locals because the assignment below resets every member, these included.
  ado::Recordset recordset = gExportRecordset;
  QList<bool> included = gExportFieldIncluded;
  QList<int> width = gExportFieldWidth;
  QStringList trueText = gExportFieldTrueText, falseText = gExportFieldFalseText,
              dateFormat = gExportFieldDateFormat, dateMask = gExportFieldDateMask,
              numberFormat = gExportFieldNumberFormat, format2 = gExportFieldFormat2,
              pad = gExportFieldPadCharacter;
  *this = ExportRunState();
  gExportRecordset = recordset;
  gExportFieldIncluded = included;
  gExportFieldWidth = width;
  gExportFieldTrueText = trueText;
  gExportFieldFalseText = falseText;
  gExportFieldDateFormat = dateFormat;
  gExportFieldDateMask = dateMask;
  gExportFieldNumberFormat = numberFormat;
  gExportFieldFormat2 = format2;
  gExportFieldPadCharacter = pad;
  // The reset left both lists empty, so this makes exactly 21 entries, which the query parameter
  // reader indexes directly.
  for (int i = 0; i <= 20; ++i) {
    ExportQueryValues << QString();
    ExportQueryConditions << QString();
  }
}

ExportRunState &gExportRun() {
  static ExportRunState state;
  return state;
}

} // namespace mod35ScheduledExports
