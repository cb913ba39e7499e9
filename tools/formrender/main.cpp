// formrender: prepares each shipped repair form for the demo order and
// writes it as a PDF file, for looking at the forms as a shop gets them.
//
//   formrender OUTPUT-FOLDER [--language F|S] [--data DATA-FOLDER]
//
// The demo shop is an embedded shop database made in OUTPUT-FOLDER/work;
// the forms come from DATA-FOLDER (the source tree's data/ by default).
#include "DemoShop.h"
#include "app/AppGlobals.h"
#include "database/ConnectionText.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopSchema.h"
#include "database/mod35Session.h"
#include "environment/cls35Printers.h"
#include "platform/printers/FakePrinterProvider.h"
#include "platform/reportengine/ReportError.h"
#include "printing/PrintGlobals.h"
#include "printing/mod35Print.h"
#include "printing/mod35PrintForms.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <cstdio>

namespace {

// Turns a failed load into an exception carrying the loader's message, so it has to be called
// inside main's try block. The schema path is fixed at build time by MDR_SOURCE_DIR.
shopschema::Schema shopSchema() {
  shopschema::Schema schema;
  QString error;
  if (!shopschema::load(QStringLiteral(MDR_SOURCE_DIR "/schema/shop.schema"), &schema, &error)) {
    throw std::runtime_error(error.toStdString());
  }
  return schema;
}

} // namespace

// Exits with 0 when each form was prepared, 1 when a form or the setup failed, and 2 when the
// number of folders given is not one. Paths of written PDFs go to standard output, errors to
// standard error.
int main(int argc, char **argv) {
  // Must precede the QGuiApplication, which picks its platform plugin on construction. A value
  // already set by the user is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QGuiApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Writes each repair form of the demo order as a PDF file."));
  parser.addHelpOption();
  parser.addPositionalArgument(QStringLiteral("output"),
                               QStringLiteral("The folder for the PDFs."));
  const QCommandLineOption language(QStringLiteral("language"),
                                    QStringLiteral("The form language: F or S (English without)."),
                                    QStringLiteral("LETTER"));
  const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("The installation data."),
                                QStringLiteral("FOLDER"), QStringLiteral(MDR_SOURCE_DIR "/data"));
  parser.addOption(language);
  parser.addOption(data);
  parser.process(app);
  // showHelp ends the program, so first() below is reached only with exactly one argument.
  if (parser.positionalArguments().size() != 1) {
    parser.showHelp(2);
  }
  const QDir out(parser.positionalArguments().first());
  const QString work = out.filePath(QStringLiteral("work"));
  // Each run starts from a new work folder, and anything left in it is lost. PDFs from earlier
  // runs lie one level up and stay until overwritten.
  QDir(work).removeRecursively();
  QDir().mkpath(work);
  try {
    const shopschema::Schema schema = shopSchema();
    const QString shop = QDir(work).filePath(QStringLiteral("demo.mdr"));
    shopschema::createAccessDatabase(shop, schema, QStringLiteral("shop"));
    gInstalledRoot = work;
    gDataFolder = work;
    QDir().mkpath(work + QStringLiteral("/Custom"));
    shopschema::createAccessDatabase(work + QStringLiteral("/Custom/dbtemplate.kvq"), schema,
                                     QStringLiteral("print"));
    gShopConnection.Open(ConnectionText::jetConnectionText(shop, gJetDatabasePassword), dfAccess);
    // Reading and semaphores share the one shop connection, so these assignments come after Open.
    gShopReadConnection = gShopConnection;
    gSemaphoreConnection = gShopConnection;
    gDatabaseFormat = dfAccess;
    gDatabasePath = shop;
    // The argument is evaluated first, so the logo file is written before its path is stored.
    demoshop::fill(demoshop::writeLogo(work));
    mod35Session::StartSession(1);
    // The slash is added because the option's value normally has none: the default ending in /data
    // becomes /data/. gDataFolder stays on the work folder.
    gProgramFolder = parser.value(data) + QLatin1Char('/');
    gBusinessName = QStringLiteral("Northside Repair Centre");
    // Preparing a form needs no printer; the forms are only exported.
    printers::setPrinterProvider(std::make_shared<printers::FakePrinterProvider>());
    cls35Printers::instance().reset();
    // Without the option this is empty, and the PDF names then carry no letter.
    const QString letter = parser.value(language);
    int failures = 0;
    // Type 5 is not in the list. A form that returns false is counted and the loop goes on,
    // whereas an exception ends the whole run.
    for (int type : {0, 1, 2, 3, 4, 6, 7, 8}) {
      int destination = 0;
      const QString name = mod35PrintForms::ReportName(type);
      if (!mod35PrintForms::PrintFormsRO(type, demoshop::kOrder, destination, letter)) {
        std::fprintf(stderr, "formrender: the form %s could not be prepared\n", qPrintable(name));
        ++failures;
        continue;
      }
      const QString pdf =
          out.absoluteFilePath(QStringLiteral("Form") + name + letter + QStringLiteral(".pdf"));
      // CurrentReport is used only after PrintFormsRO has succeeded for this type.
      CurrentReport->ExportToPdf(pdf);
      std::printf("%s\n", qPrintable(pdf));
    }
    // Taken down in reverse order of setup: the report, then the session, then the connection
    // under both.
    mod35Print::ReleaseCurrentReport();
    mod35Session::EndSession(false);
    gShopConnection.Close();
    return failures == 0 ? 0 : 1;
  } catch (const reportengine::ReportError &e) {
    // Handlers are tried from the top, so the two types with their own description() stand before
    // the general one. Each falls through to the final return of 1.
    std::fprintf(stderr, "formrender: %s\n", qPrintable(e.description()));
  } catch (const ado::Error &e) {
    std::fprintf(stderr, "formrender: %s\n", qPrintable(e.description()));
  } catch (const std::exception &e) {
    std::fprintf(stderr, "formrender: %s\n", e.what());
  }
  return 1;
}
