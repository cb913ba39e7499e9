#pragma once
// Opening report templates into CurrentReport and making them ready to run:
// the tables' connection properties, the formula fields every template
// shares, the shop's captions; the form templates' look-up, printer and
// paper; and the picture placeholders (logo, photos, signatures) with the
// Format handlers of their sections.
//
// Errors of the report engine reach the caller as reportengine::ReportError,
// database errors as ado::Error.
#include "platform/reportengine/Report.h"

#include <QImage>
#include <QList>
#include <QPair>
#include <QString>
#include <exception>

namespace mod35Print {

// The error number that report engine failures are told with.
constexpr int kReportEngineErrorNumber = 20500;
// The number and description of a caught error of the database, the value
// runtime or the report engine.
void DescribeError(std::exception_ptr error, int *number, QString *description);

// --- Connection properties.
struct ConnectionSettings {
  int format = 1; // DatabaseFormatCode; 1 for every form report
  int method = 0; // ConnectionMethodCode
  bool formReport = true;
  QString printFilePath, shopDatabasePath, jetPassword;
  QString server, database, user, password;
  QString mySqlDriver; // the newest MySQL ODBC driver, for MySQL by driver
};
// The settings of the open shop database (and session) for a report.
ConnectionSettings CurrentConnectionSettings(bool formReport);
// The properties every table of the report gets, in order; empty for a
// combination without a set. MySQL by driver without an installed driver
// fails (ReportError).
QList<QPair<QString, QString>> ConnectionPropertySet(const ConnectionSettings &settings);

// --- Opening and formulas.
// formReport: the tables read the session print file; multilingual chooses
// caption mode 2 over 0; language: "", "F", "S".
void OpenReport(const QString &path, bool formReport, bool multilingual, const QString &language);
void SetReportFormula(const QString &name, const QString &formulaText);
QString BooleanFormulaText(bool value);
void CombineSelectionFormula(const QString &condition);
QString CombinedSelectionFormula(const QString &current, const QString &condition);

// --- Form templates, printer and paper.
// The template of form N for a language below the program folder, and
// whether it opens multilingual (false for the standard template).
QString FormTemplatePath(const QString &programFolder, const QString &formName,
                         const QString &language, bool *multilingual);
// The folder the form templates are looked for in: the program folder, or
// the installation folder when the program folder has none.
QString FormTemplateFolder();
// Opens the form's template into CurrentReport; returns the copies.
int LoadFormReport(const QString &formName, const QString &logoFile, int &destination,
                   QString &language);
// The program's printer setting.
void SetReportPrinter();
// The same selection for a printer named by the caller ("Windows Default
// Printer" for the default one); with mustExist an unknown name fails
// (ReportError) instead of leaving the report's printer as it was.
void SetReportPrinterNamed(const QString &printerName, bool mustExist);
QString SetReportPaperSource();
void SetReportPaperSize();
// The user-defined paper in printer pixels: (length, width), each rounded
// to a 16-bit whole number, halves to even.
QPair<int, int> UserPaperPixels(double heightInches, double widthInches, int verticalDpi,
                                int horizontalDpi);

// --- Picture placeholders.
void ArrangeLogo(const QString &logoFile, const QString &formName);
void ArrangePhotos(const QString &formName, const QString &photo1, const QString &photo2,
                   const QString &photo3);
void ArrangeSignature(const QString &signatureData);
void ArrangeCCSignature(const QString &signatureData);

// The Format handlers of the six sections.
void oSectionLogo_Format();
void oSectionPhoto1_Format();
void oSectionPhoto2_Format();
void oSectionPhoto3_Format();
void oSectionSignature_Format();
void oSectionCCSignature_Format();

// The sizing and moves of the handlers on one section, for a picture of
// the given natural size in twips (exposed for the layout tests).
void LayoutLogo(reportengine::Section &section, const QImage &picture, const QSizeF &natural,
                int logoSize);
void LayoutPhotos(reportengine::Section &section, const QString &placeholder, const QImage &picture,
                  const QSizeF &natural, int photoSize);
// The natural size of a picture in twips (its own resolution, else 96 dots per inch).
QSizeF NaturalTwips(const QImage &picture);

} // namespace mod35Print
