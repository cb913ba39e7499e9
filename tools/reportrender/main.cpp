// reportrender: renders a report template with a database to a PDF file, for
// looking at what the report engine makes of a template.
//
//   reportrender TEMPLATE DATABASE OUTPUT.pdf [--formula NAME=TEXT]... [--selection TEXT]
//
// DATABASE is an embedded shop database file (SQLite), or "odbc:" followed by
// an ODBC connection text for a server database.
#include "platform/reportengine/Document.h"
#include "platform/reportengine/Report.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <cstdio>

using namespace reportengine;

// The exit status is 0 after the export, 1 for an unknown formula or a ReportError, and 2 for a
// wrong number of arguments.
int main(int argc, char **argv) {
  // Qt picks its platform plugin while QGuiApplication is constructed, so this must come first.
  // Offscreen needs no display; a value already in the environment wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QGuiApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Renders a report template with a database to a PDF file."));
  parser.addHelpOption();
  parser.addPositionalArgument(QStringLiteral("template"), QStringLiteral("The report template."));
  parser.addPositionalArgument(QStringLiteral("database"),
                               QStringLiteral("An SQLite file, or odbc:CONNECTION-TEXT."));
  parser.addPositionalArgument(QStringLiteral("output"), QStringLiteral("The PDF file to write."));
  const QCommandLineOption formula(QStringLiteral("formula"),
                                   QStringLiteral("Sets a formula field's text."),
                                   QStringLiteral("NAME=TEXT"));
  const QCommandLineOption selection(QStringLiteral("selection"),
                                     QStringLiteral("The record selection formula."),
                                     QStringLiteral("TEXT"));
  parser.addOption(formula);
  parser.addOption(selection);
  parser.process(app);
  const QStringList args = parser.positionalArguments();
  // showHelp ends the process with status 2, so the three arguments are certain to exist below.
  if (args.size() != 3) {
    parser.showHelp(2);
  }
  try {
    // Declared before the report, so it is destroyed after it.
    Application application;
    std::unique_ptr<Report> report = application.OpenReport(args[0], 1);
    for (const auto &table : report->Database().Tables()) {
      auto &props = table->ConnectionProperties();
      // Clears the table's existing connection properties, so that only the ones added here
      // remain.
      props.DeleteAll();
      if (args[1].startsWith(QLatin1String("odbc:"))) {
        // Drops the five characters of the prefix: "odbc:DSN=shop" passes on "DSN=shop".
        props.Add(QStringLiteral("Connection URL"), args[1].mid(5));
      } else {
        props.Add(QStringLiteral("PROVIDER"), QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
        props.Add(QStringLiteral("DATA SOURCE"), args[1]);
      }
    }
    for (const QString &f : parser.values(formula)) {
      // Splits at the first equals sign, so "Title=a=b" sets Title to "a=b" and "Title=" sets an
      // empty text. Without a sign eq is -1, and with an empty name it is 0; both leave field null
      // and end the run before anything is exported.
      const int eq = int(f.indexOf(QLatin1Char('=')));
      FormulaField *field = eq > 0 ? report->formulaField(f.left(eq)) : nullptr;
      if (!field) {
        std::fprintf(stderr, "reportrender: the report has no formula %s\n",
                     qPrintable(f.left(eq)));
        return 1;
      }
      field->SetText(f.mid(eq + 1));
    }
    // Without the option the report's own selection stays untouched.
    if (parser.isSet(selection)) {
      report->SetRecordSelectionFormula(parser.value(selection));
    }
    // Comes last, as the connections, formula texts and selection set above have to be in place
    // when the report is rendered.
    report->ExportToPdf(args[2]);
  } catch (const ReportError &e) {
    std::fprintf(stderr, "reportrender: %s\n", qPrintable(e.description()));
    return 1;
  }
  return 0;
}
