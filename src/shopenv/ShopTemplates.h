#pragma once
// The program's own Jet files in the stand-in format, made from the schema
// texts and the small content files of the data folder rather than shipped as
// binaries.

#include <QString>

namespace shoptemplates {

// The schema file of that name ("security.schema") in the schema folder of
// the database layer (shopschema::schemaFolder(): the installation's).
QString schemaFile(const QString &name);
// The folder of the content files the installation's database files are
// made from (MDR_DATA_DIR; the build sets it); empty when not set. An
// installed program never needs it: its installation holds the made files.
QString dataFolder();

// Create the file at path (replacing nothing: it must not exist). Raise
// ado::Error on failure. The file is made under a passing name and renamed
// into place whole, so that another copy of the program never opens it half
// made; when another copy puts its file there first, that one stays.
void createSecurityDatabase(const QString &path);
void createStaticDataDatabase(const QString &path);
// The report definition catalogue with the rows of the data folder's reports.txt.
void createReportCatalogue(const QString &path);

} // namespace shoptemplates
