#pragma once
// The report definition catalogue (Print/reports.kvq in the program folder,
// table ReportDefinitions) as the scheduled report setup reads it: the list
// of definitions to choose from and one definition by its id. The catalogue
// is opened read-only for each read and closed again; nothing writes it.
// What a chosen definition puts into a scheduled report (its name, file
// name, copies and scripts) is worked out here too, free of windows.
#include "reports/ScheduledReportSettings.h"

#include <QList>
#include <QString>
#include <optional>

namespace reportsetup {

struct ReportDefinition {
  int id = 0;
  QString name;        // RptName
  QString caption;     // RptCaption, may hold custom caption markers
  QString description; // RptDescription
  QString fileName;    // RptFilename
  bool logo = false;
  bool multilingual = false;
  int copies = 0;
  QString parameters, parametersMSSQL, options, optionsMSSQL;
};

// The catalogue of the installation.
QString ReportCataloguePath();

// One entry of the report list: the definition's display name (its caption
// with the custom caption markers replaced, its name when it has none) and
// its id. The display name is also the new scheduled report's default
// description.
struct ReportListEntry {
  QString text;
  int id = 0;
};
// Every definition, sorted by its text without regard to case. Empty with
// the reason in *error when the catalogue cannot be read.
QList<ReportListEntry> ReadReportList(QString *error, const QString &path = ReportCataloguePath());
// One definition; nothing, with the reason in *error, when the catalogue
// cannot be read or has no row with that id.
std::optional<ReportDefinition> ReadReportDefinition(int id, QString *error,
                                                     const QString &path = ReportCataloguePath());

// The display name of a definition.
QString displayName(const ReportDefinition &d);
// The miscellaneous script: "Filename=", "Logo=True" and "Multilingual=True"
// lines as they apply, joined by CR LF.
QString miscScript(const ReportDefinition &d);

// The chosen definition applied to a scheduled report: its id, name, report
// file name (its file name trimmed, else its name trimmed), display name,
// the printer copies when the definition asks for more than one, the custom
// options and filter parameter scripts for the database format (none open:
// unchanged) and the miscellaneous script. The pre- and post-print scripts
// are not the catalogue's and stay.
void applyDefinition(ScheduledReportSettings &s, const ReportDefinition &d, int databaseFormat);

// Which parts of the scripts page a report's scripts offer: the page is
// available when any of the first four scripts holds text; each of those
// sub-pages is shown when its script holds text, the miscellaneous one
// when it does; the first shown of the first four is current.
struct ScriptsPage {
  bool enabled = false;
  bool shown[5] = {};
  int current = -1;
};
ScriptsPage scriptsPage(const ReportScripts &scripts);

} // namespace reportsetup
