/*
 * Reads report definitions from an Access catalogue and carries a chosen one over into a scheduled
 * report's settings. ReadReportList supplies the texts and ids to choose from,
 * ReadReportDefinition loads one by id, applyDefinition copies it into the settings, and
 * scriptsPage works out from the resulting scripts what the page shows. Both readers open their
 * own connection and turn a runtime error into a message for the caller, so no state is kept
 * between calls.
 */
#include "reports/ReportCatalogue.h"

#include "app/AppGlobals.h"
#include "core/Variant.h"
#include "database/Ado.h"
#include "database/DatabaseGlobals.h"
#include "database/mod35CustomCaptions.h"

#include <QDir>
#include <algorithm>

namespace reportsetup {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The read mode has to be set before Open, as it applies to the connection being opened.
ado::Connection openCatalogue(const QString &path) {
  ado::Connection c;
  c.setMode(ado::adModeRead);
  c.Open(QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;DATA SOURCE=") + path +
             QStringLiteral(";Jet OLEDB:Database Locking Mode=1;"),
         dfAccess);
  return c;
}

QString unreadable(const QString &path, const rt::RuntimeError &e) {
  return QStringLiteral("The report definition catalogue could not be read:") + kCrLf +
         QDir::toNativeSeparators(path) + kCrLf + kCrLf + QString::number(e.number()) +
         QStringLiteral(": ") + e.description();
}

// Null and empty columns count as false here, and as 0 in number(), so a partly filled definition
// can still be read.
bool flag(const rt::Variant &v) {
  return !v.isNull() && !v.isEmpty() && rt::CBool(v);
}

int number(const rt::Variant &v) {
  return v.isNull() || v.isEmpty() ? 0 : rt::CLng(v);
}

} // namespace

QString ReportCataloguePath() {
  return gProgramFolder + QStringLiteral("Print/reports.kvq");
}

QString displayName(const ReportDefinition &d) {
  return mod35CustomCaptions::ReplaceCaptionMarkers(d.name, d.caption);
}

QList<ReportListEntry> ReadReportList(QString *error, const QString &path) {
  QList<ReportListEntry> list;
  // The error text is cleared first, so after the call an empty one means success, even when the
  // list is empty too. The pointer must not be null.
  error->clear();
  try {
    ado::Connection c = openCatalogue(path);
    ado::Recordset rs =
        c.OpenReadOnly(QStringLiteral("SELECT RptID,RptName,RptCaption FROM ReportDefinitions"));
    for (; !rs.Eof(); rs.MoveNext()) {
      ReportDefinition d;
      d.name = rt::TextOf(rs.value(1));
      d.caption = rt::TextOf(rs.value(2));
      list.append({displayName(d), number(rs.value(0))});
    }
    c.Close();
  } catch (const rt::RuntimeError &e) {
    *error = unreadable(path, e);
    // Rows read before the failure are dropped, so the caller does not get a partial list.
    return {};
  }
  // The sort is stable, so definitions whose texts differ only in case keep the order in which
  // they were read.
  std::stable_sort(list.begin(), list.end(),
                   [](const ReportListEntry &a, const ReportListEntry &b) {
                     return a.text.compare(b.text, Qt::CaseInsensitive) < 0;
                   });
  return list;
}

std::optional<ReportDefinition> ReadReportDefinition(int id, QString *error, const QString &path) {
  error->clear();
  ReportDefinition d;
  try {
    ado::Connection c = openCatalogue(path);
    ado::Recordset rs =
        c.OpenReadOnly(QStringLiteral("SELECT * ") + QStringLiteral("FROM ReportDefinitions ") +
                       QStringLiteral("WHERE RptID=") + QString::number(id));
    c.Close();
    if (rs.Eof()) {
      *error = QStringLiteral("The report definition ") + QString::number(id) +
               QStringLiteral(" was not found in the report definition catalogue") + kCrLf +
               QDir::toNativeSeparators(path) + QLatin1Char('.');
      return std::nullopt;
    }
    auto text = [&](const char *column) { return rt::TextOf(rs.value(QLatin1String(column))); };
    d.id = number(rs.value(QStringLiteral("RptID")));
    d.name = text("RptName");
    d.caption = text("RptCaption");
    d.description = text("RptDescription");
    d.fileName = text("RptFilename");
    d.logo = flag(rs.value(QStringLiteral("RptLogo")));
    d.multilingual = flag(rs.value(QStringLiteral("RptMultilingual")));
    d.copies = number(rs.value(QStringLiteral("RptCopies")));
    d.parameters = text("RptParameters");
    d.parametersMSSQL = text("RptParametersMSSQL");
    d.options = text("RptOptions");
    d.optionsMSSQL = text("RptOptionsMSSQL");
  } catch (const rt::RuntimeError &e) {
    *error = unreadable(path, e);
    return std::nullopt;
  }
  return d;
}

// Flags that are off leave no line at all. A file name " a.rpt " with only the logo flag set gives
// "Filename=a.rpt", CR LF, "Logo=True".
QString miscScript(const ReportDefinition &d) {
  QStringList lines;
  const QString file = trimmedSpaces(d.fileName);
  if (!file.isEmpty()) {
    lines << QStringLiteral("Filename=") + file;
  }
  if (d.logo) {
    lines << QStringLiteral("Logo=True");
  }
  if (d.multilingual) {
    lines << QStringLiteral("Multilingual=True");
  }
  return lines.join(kCrLf);
}

void applyDefinition(ScheduledReportSettings &s, const ReportDefinition &d, int databaseFormat) {
  s.rptExternalKey = d.id;
  s.rptName = d.name;
  s.reportFileNameRPT = trimmedSpaces(d.fileName);
  if (s.reportFileNameRPT.isEmpty()) {
    s.reportFileNameRPT = trimmedSpaces(d.name);
  }
  s.reportName = displayName(d);
  // A count of 0 or 1 leaves the printer copies already in the settings.
  if (d.copies > 1) {
    s.destinations.printerCopies = d.copies;
  }
  if (databaseFormat == dfAccess) {
    s.scripts.customOptions = d.options;
    s.scripts.filterParameters = d.parameters;
  } else if (databaseFormat == dfSQLServer || databaseFormat == dfMySQL) {
    // SQL Server and MySQL share the MSSQL columns. If such a column is blank after trimming, the
    // plain column is used, whereas Access takes the plain column untrimmed.
    auto either = [](const QString &own, const QString &plain) {
      const QString t = trimmedSpaces(own);
      return t.isEmpty() ? trimmedSpaces(plain) : t;
    };
    s.scripts.customOptions = either(d.optionsMSSQL, d.options);
    s.scripts.filterParameters = either(d.parametersMSSQL, d.parameters);
  }
  s.scripts.misc = miscScript(d);
}

// The order of the array fixes the sub-page numbers: 0 pre-print, 1 post-print, 2 custom options,
// 3 filter parameters, with 4 for the miscellaneous script. If only options and filters hold text,
// pages 2 and 3 are shown and 2 is current.
ScriptsPage scriptsPage(const ReportScripts &scripts) {
  ScriptsPage p;
  const QString *first[] = {&scripts.prePrint, &scripts.postPrint, &scripts.customOptions,
                            &scripts.filterParameters};
  for (int i = 0; i < 4; ++i) {
    if (!first[i]->isEmpty()) {
      p.enabled = true;
      p.shown[i] = true;
      if (p.current < 0) {
        p.current = i;
      }
    }
  }
  // The miscellaneous script neither enables the page nor becomes current, so with that script
  // alone current stays -1.
  p.shown[4] = !scripts.misc.isEmpty();
  return p;
}

} // namespace reportsetup
