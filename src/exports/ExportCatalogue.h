#pragma once
// The export definition catalogue (Export/exports.kvq, table
// ExportDefinitions): made at build and install time from the text file
// data/exports.txt, read when an export is set up and when the opener
// completes the template row of process type 8.
//
// The text file holds one block per definition: a line "[ExpID]", then
// "Column=value" lines; a value that goes on over several lines is written
// as "Column=" followed by its lines, each indented by two spaces (they are
// joined with CR LF). Lines starting with "#" are comments.

#include "core/Variant.h"
#include "database/Ado.h"

#include <QList>
#include <QMap>
#include <QString>
#include <functional>

namespace exportcatalogue {

// One definition: its columns by name (only those the text gives).
struct Definition {
  int id = 0;
  QMap<QString, QString> columns;
  QString value(const QString &column) const { return columns.value(column); }
};

// The definitions of a catalogue text; false with the line's number and the
// reason in *error when the text is malformed.
bool ReadCatalogueText(const QString &text, QList<Definition> *definitions, QString *error);

// Makes the catalogue file from the text file (schema: exports.schema).
void CreateExportCatalogue(const QString &path, const QString &textFile);

// The catalogue of the installation.
QString CataloguePath();
// Opens a catalogue file in an ado mode (adModeRead for the readers, so
// that other workstations and the program core read it at the same time).
ado::Connection OpenCatalogue(const QString &path, int mode);

// The six script memos of a scheduled export as the setup stores them
// (ScriptPreExportQueries, ScriptDataExportQuery, ScriptPostExportQueries,
// ScriptCustomOptions, ScriptQueryParameters, ScriptMisc), in the variant
// of a database format, from a definition's columns.
struct Scripts {
  QString preExport, data, postExport, customOptions, parameters, misc;
};
using ColumnReader = std::function<rt::Variant(const QString &column)>;
Scripts ScriptsOf(const ColumnReader &column, int databaseFormat);
Scripts ScriptsOf(const Definition &definition, int databaseFormat);
// Stores them as the export's memos.
void SaveScripts(int expKey, const Scripts &scripts);

// The opener's completion of the first template row of process type 8 (a
// row still installing): a ScheduledExports row for the catalogue's core
// definition, the queue row disabled and pointing at it, and the export's
// trigger and destination options. Errors are raised to the opener.
void CompleteExportTemplateRow();

} // namespace exportcatalogue
