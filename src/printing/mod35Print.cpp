/*
 * Opens a report template, connects its tables, fills its formulas and captions, and sets its
 * printer, paper and pictures. LoadFormReport runs the usual path for a form: find the template,
 * open it, choose the printer, arrange the logo. The Arrange functions draw nothing themselves;
 * they store file names or signature data in gFormPictures and attach a handler to the section,
 * which loads and lays out the picture when the engine formats that section. CurrentReport and
 * gFormPictures are shared by nearly all of it, so a report has to be open before pictures are
 * arranged, and opening another one detaches the earlier handlers.
 */
#include "printing/mod35Print.h"

#include "app/AppGlobals.h"
#include "app/mod35Scheduler.h"
#include "core/clsMath.h"
#include "core/clsStrings.h"
#include "database/AdoError.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "database/mod35CustomCaptions.h"
#include "database/mod35General.h"
#include "database/mod35Session.h"
#include "dbservers/clsMySQLServer.h"
#include "environment/cls35Printers.h"
#include "environment/cls35TopazSignaturePad.h"
#include "environment/clsMDRRegistrySettings.h"
#include "printing/PrintGlobals.h"
#include "printing/RepairFormTexts.h"
#include "shopenv/mod35Security.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>

using reportengine::ReportError;
using reportengine::ReportObject;
using reportengine::Section;

// Globals of one source file are destroyed in reverse order, so standing ahead of CurrentReport
// makes the application outlive the report it opened.
std::unique_ptr<reportengine::Application> ReportApplication;
std::unique_ptr<reportengine::Report> CurrentReport;
QString gMissingLogoForms;
FormPictures gFormPictures;

namespace mod35Print {

namespace {

double settingNumber(const QString &name, const rt::Variant &def) {
  return gMath().ToNumber(mod35Security::GetGlobalSetting(name, def));
}

// A stored value that CBool refuses counts as the default instead of failing the report.
bool settingBool(const QString &name, bool def) {
  const rt::Variant v = mod35Security::GetGlobalSetting(name, rt::Variant(def));
  try {
    return rt::CBool(v);
  } catch (const rt::RuntimeError &) {
    return def;
  }
}

QString settingText(const QString &name) {
  const rt::Variant v = mod35Security::GetGlobalSetting(name, rt::Variant(QString()));
  return v.isNull() || v.isEmpty() ? QString() : rt::CStr(v);
}

// Every object of the report in the engine's order.
template <typename F> void forEachObject(F &&f) {
  // Without an open report nothing is visited, so the callers need no test of their own.
  if (!CurrentReport) {
    return;
  }
  for (const auto &s : CurrentReport->Sections()) {
    for (const auto &o : s->ReportObjects()) {
      f(*s, *o);
    }
  }
}

// Puts the designed geometry of a section's objects back before each of
// its Format events: the handlers' moves then always start from the design.
void ensureRestore(Section *section) {
  // One restore serves a section however many pictures it holds. The geometry is recorded when the
  // first handler is attached, before a layout has moved anything; recording it later could take a
  // shifted position for the design.
  if (gFormPictures.restoreConnections.contains(section)) {
    return;
  }
  struct Designed {
    ReportObject *object;
    int left, top, width, height;
    bool suppress;
  };
  QList<Designed> designed;
  for (const auto &o : section->ReportObjects()) {
    designed.append({o.get(), o->Left(), o->Top(), o->Width(), o->Height(), o->Suppress()});
  }
  gFormPictures.restoreConnections.insert(
      section, QObject::connect(section, &Section::Format, [designed](Section *) {
        for (const Designed &d : designed) {
          d.object->SetLeft(d.left);
          d.object->SetTop(d.top);
          d.object->SetWidth(d.width);
          d.object->SetHeight(d.height);
          d.object->SetSuppress(d.suppress);
        }
      }));
}

void attach(Section *section, Section *&slot, QMetaObject::Connection &connection,
            void (*handler)()) {
  // A slot has one receiver, so attaching again replaces the earlier handler instead of running
  // both.
  QObject::disconnect(connection);
  slot = section;
  // Qt calls the receivers of a signal in the order they were connected. The restore therefore has
  // to be connected before the handler; the other way round it would undo the handler's layout.
  ensureRestore(section);
  connection = QObject::connect(section, &Section::Format, [handler](Section *) { handler(); });
}

// The list entry of the current group (BatchGroup), or the kept index.
QString pickEntry(const QString &list, int &index) {
  try {
    for (const auto &f : CurrentReport->FormulaFields()) {
      if (f->FormulaFieldName().toUpper() == QLatin1String("BATCHGROUP")) {
        // Groups count from 1 and the list from 0: a BatchGroup of 3 gives index 2, the third
        // entry. If the formula is missing or fails, the index the caller holds stays as it was.
        index = int(rt::BankersRound(gMath().ToNumber(rt::Variant(f->Value().toDouble())) - 1));
        break;
      }
    }
  } catch (const std::exception &) {
  }
  const QStringList entries = list.split(QLatin1Char('\t'));
  // An index beyond the list gives an empty text, which the callers take as no picture for this
  // group.
  return index >= 0 && index < entries.size() ? entries[index] : QString();
}

// The names must match whole, with PHOTO as a second name for the first placeholder. Any number
// other than 1 or 2 means the third.
bool isPhotoPlaceholder(const QString &name, int which) {
  const QString n = name.toUpper();
  switch (which) {
  case 1:
    return n == QLatin1String("PHOTO") || n == QLatin1String("PHOTO1");
  case 2:
    return n == QLatin1String("PHOTO2");
  default:
    return n == QLatin1String("PHOTO3");
  }
}

// Halves round to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int whole(double v) {
  return int(rt::BankersRound(v));
}

// Each early return leaves the section as the restore put it, with its designed layout. The three
// photo sections share PhotoIndex, so they show the same group's entry from their own lists.
void photoFormat(Section *section, const QString &list, int which) {
  if (!section || gFormPictures.PhotoSize < 1) {
    return;
  }
  const QString entry = pickEntry(list, gFormPictures.PhotoIndex);
  if (entry.isEmpty() || !QFileInfo(entry).isFile()) {
    return;
  }
  QImage picture;
  if (!picture.load(entry)) {
    return;
  }
  LayoutPhotos(*section, QString::number(which), picture, NaturalTwips(picture),
               gFormPictures.PhotoSize);
}

void signatureFormat(Section *section, const QString &list, int &index, const QString &prefix) {
  if (!section) {
    return;
  }
  const QString entry = pickEntry(list, index);
  if (entry.isEmpty()) {
    return;
  }
  cls35TopazSignaturePad &pad = cls35TopazSignaturePad::instance();
  for (const auto &o : section->ReportObjects()) {
    if (!o->Name().toUpper().startsWith(prefix)) {
      continue;
    }
    // The pad renders the signature into one shared file, which is read back at once. The file is
    // overwritten for each matching object and each group, so its content is good only until the
    // next one.
    pad.setUnencryptedSignatureData(entry);
    pad.setJPGFilename(gSignatureFilePath);
    if (!pad.SaveSignatureToJPG()) {
      continue;
    }
    QImage picture;
    if (!picture.load(gSignatureFilePath) || picture.height() == 0) {
      continue;
    }
    o->SetFormattedPicture(picture);
    // The designed height stays and the width follows the picture: 720 high with a picture of 600
    // by 200 gives 2160. The height is made a double first, so the division is not cut to whole
    // numbers.
    o->SetProperty(QStringLiteral("Width"),
                   whole(double(o->Height()) * picture.width() / picture.height()));
  }
  for (const auto &o : section->ReportObjects()) {
    if (o->Name().toUpper().startsWith(QLatin1String("SIGTIMESTAMP"))) {
      // The pad gets the data again here because the loop above may have found no placeholder and
      // never set it.
      pad.setUnencryptedSignatureData(entry);
      o->Invoke(QStringLiteral("SetText"), {pad.SignatureTimeStamp()});
      break;
    }
  }
}

} // namespace

// Besides the six handlers this removes the restores and clears the section pointers, on which the
// handlers return at once. The file lists and signature data stay until they are arranged anew.
void DetachSectionReceivers() {
  FormPictures &p = gFormPictures;
  for (QMetaObject::Connection *c :
       {&p.logoConnection, &p.photo1Connection, &p.photo2Connection, &p.photo3Connection,
        &p.signatureConnection, &p.ccSignatureConnection}) {
    QObject::disconnect(*c);
    *c = QMetaObject::Connection();
  }
  for (const QMetaObject::Connection &c : p.restoreConnections) {
    QObject::disconnect(c);
  }
  p.restoreConnections.clear();
  p.oSectionLogo = p.oSectionPhoto1 = p.oSectionPhoto2 = p.oSectionPhoto3 = nullptr;
  p.oSectionSignature = p.oSectionCCSignature = nullptr;
}

void ReleaseCurrentReport() {
  // The receivers go first, because they hold plain pointers to sections and objects that the
  // reset destroys.
  DetachSectionReceivers();
  CurrentReport.reset();
}

// ---------------------------------------------------------------- connection

ConnectionSettings CurrentConnectionSettings(bool formReport) {
  ConnectionSettings s;
  s.formReport = formReport;
  // A form reads the print file, which is an Access database whatever format the shop database
  // has.
  s.format = formReport ? int(dfAccess) : gDatabaseFormat;
  s.method = gSQLConnectionType;
  s.printFilePath = gPrintFilePath;
  s.shopDatabasePath = gDatabasePath;
  s.jetPassword = gJetDatabasePassword;
  s.server = gSQLServerName;
  s.database = gSQLDatabaseName;
  s.user = gSQLUserName;
  s.password = gSQLPassword;
  // The driver is looked up only for the one kind of connection that names it. An empty name makes
  // ConnectionPropertySet throw.
  if (s.format == dfMySQL && s.method == 1) {
    s.mySqlDriver = gMySQLServer().LatestMySQLODBCDriverName();
  }
  return s;
}

QList<QPair<QString, QString>> ConnectionPropertySet(const ConnectionSettings &s) {
  QList<QPair<QString, QString>> p;
  switch (s.format) {
  case dfAccess:
    p = {{QStringLiteral("PROVIDER"), QStringLiteral("Microsoft.Jet.OLEDB.4.0")},
         {QStringLiteral("DATA SOURCE"), s.formReport ? s.printFilePath : s.shopDatabasePath},
         {QStringLiteral("JET DATABASE PASSWORD"), s.jetPassword}};
    break;
  case dfSQLServer:
    // Method 0 signs in with the Windows account, 1 with user and password, and 2 goes through a
    // DSN, for which the server field holds the DSN's name. A format or method without a branch
    // gives an empty list.
    if (s.method == 0) {
      p = {{QStringLiteral("PROVIDER"), QStringLiteral("SQLOLEDB")},
           {QStringLiteral("DATA SOURCE"), s.server},
           {QStringLiteral("INTEGRATED SECURITY"), QStringLiteral("TRUE")},
           {QStringLiteral("INITIAL CATALOG"), s.database}};
    } else if (s.method == 1) {
      p = {{QStringLiteral("PROVIDER"), QStringLiteral("SQLOLEDB")},
           {QStringLiteral("DATA SOURCE"), s.server},
           {QStringLiteral("USER ID"), s.user},
           {QStringLiteral("PASSWORD"), s.password},
           {QStringLiteral("INITIAL CATALOG"), s.database}};
    } else if (s.method == 2) {
      p = {{QStringLiteral("PROVIDER"), QStringLiteral("MSDASQL")},
           {QStringLiteral("DSN"), s.server},
           {QStringLiteral("DATABASE"), s.database}};
    }
    break;
  case dfMySQL:
    if (s.method == 1 && s.mySqlDriver.isEmpty()) {
      // A report without its connection would print or export empty, and a
      // process cannot answer a box: the report fails and its caller logs why.
      throw ReportError(QStringLiteral("Unable to detect MySQL connector.\r\n\r\nEnsure that "
                                       "a 32-bit MySQL connector is installed on the local "
                                       "workstation."));
    }
    if (s.method == 1) {
      p = {{QStringLiteral("Connection URL"),
            QStringLiteral("PROVIDER=MSDASQL;DRIVER=") + s.mySqlDriver +
                QStringLiteral(";DATABASE=") + s.database + QStringLiteral(";SERVER=") + s.server +
                QStringLiteral(";USER ID=") + s.user + QStringLiteral(";PASSWORD=") + s.password +
                QStringLiteral(";OPTION=2")}};
    } else if (s.method == 2) {
      p = {{QStringLiteral("PROVIDER"), QStringLiteral("MSDASQL")},
           {QStringLiteral("DSN"), s.server}};
    }
    break;
  default:
    break;
  }
  return p;
}

// ---------------------------------------------------------------- opening

void OpenReport(const QString &path, bool formReport, bool multilingual, const QString &language) {
  DetachSectionReceivers();
  if (!ReportApplication) {
    ReportApplication = std::make_unique<reportengine::Application>();
  }
  // The old report is released before the new one is opened. If opening throws, CurrentReport
  // stays null and SetReportFormula and the object loops do nothing.
  CurrentReport.reset();
  CurrentReport = ReportApplication->OpenReport(path, 1);

  const auto properties = ConnectionPropertySet(CurrentConnectionSettings(formReport));
  for (const auto &table : CurrentReport->Database().Tables()) {
    // The properties saved with the template are removed first, so none of them remains beside the
    // new ones.
    table->ConnectionProperties().DeleteAll();
    for (const auto &p : properties) {
      table->ConnectionProperties().Add(p.first, p.second);
    }
  }

  SetReportFormula(QStringLiteral("CoName"), repairformtexts::FormulaString(gBusinessName));
  SetReportFormula(QStringLiteral("DecPlaces"),
                   QString::number(qRound64(settingNumber(QStringLiteral("DecimalPlaces"), 2))));
  // Elsewhere the formula is left alone, and the template's own text for USA decides.
  if (gIsUSALocation) {
    SetReportFormula(QStringLiteral("USA"), QStringLiteral("True"));
  }
  for (int n = 1; n <= 3; ++n) {
    const QString digit = QString::number(n);
    SetReportFormula(QStringLiteral("TaxActive") + digit,
                     BooleanFormulaText(settingBool(QStringLiteral("TaxActive") + digit, false)));
    QString name = settingText(QStringLiteral("TaxName") + digit);
    if (name.isEmpty()) {
      name = QStringLiteral("Tax ") + digit;
    }
    SetReportFormula(QStringLiteral("TaxName") + digit, repairformtexts::FormulaString(name));
  }
  // This gives the template the number of the group being printed, which pickEntry reads back to
  // choose the photo or signature.
  SetReportFormula(QStringLiteral("BatchGroup"), QStringLiteral("GroupNumber"));

  // The shop's captions.
  const int mode = multilingual ? 2 : 0;
  QString sql = QStringLiteral("SELECT CCReference FROM CustomCaptions ") + gNoLockHint +
                QStringLiteral("WHERE (LEFT(CCReference,6)='Global')");
  // A form may print in another language, so a caption in any of the three columns is reason
  // enough to fetch it; other reports look at the base caption alone.
  sql += formReport
             ? QStringLiteral(" AND ((CCCaption<>'') OR (CCCaptionF<>'') OR (CCCaptionS<>''))")
             : QStringLiteral(" AND (CCCaption<>'')");
  ado::Recordset rs = gShopReadConnection.OpenReadOnly(sql);
  for (; !rs.Eof(); rs.MoveNext()) {
    const QString reference = rt::TextOf(rs.value(0));
    // The first eight characters, Global and two more, are dropped. What is left names the
    // formula, so Labor fills CCLabor, and also serves as the default caption, except that Labor
    // uses the shop's own word.
    const QString name = reference.mid(8);
    const QString def = name == QLatin1String("Labor") ? gLabourWord : name;
    const rt::Variant caption =
        mod35CustomCaptions::GetCustomCaption(def, reference, mode, language);
    SetReportFormula(QStringLiteral("CC") + gStrings().StripSpaces(name),
                     repairformtexts::FormulaString(rt::TextOf(caption)));
  }
  rs.Close();
  forEachObject([&](Section &, ReportObject &o) {
    // A text object's CSS class holds its caption reference, and its designed text is the default
    // when the shop has no caption for it.
    if (o.Kind() == reportengine::KindText && !o.CssClass().isEmpty()) {
      o.Invoke(QStringLiteral("SetText"), {rt::TextOf(mod35CustomCaptions::GetCustomCaption(
                                              o.Text(), o.CssClass(), mode, language))});
    }
  });
}

// The text becomes formula source, so a string has to arrive already quoted, as FormulaString
// makes it. Names match without regard to case or outer blanks, and a formula the template lacks
// is passed over, which lets one set of calls serve all templates.
void SetReportFormula(const QString &name, const QString &formulaText) {
  if (!CurrentReport) {
    return;
  }
  const QString wanted = name.trimmed().toUpper();
  for (const auto &f : CurrentReport->FormulaFields()) {
    if (f->FormulaFieldName().trimmed().toUpper() == wanted) {
      f->SetText(formulaText);
      return;
    }
  }
}

QString BooleanFormulaText(bool value) {
  return value ? QStringLiteral("True") : QStringLiteral("False");
}

QString CombinedSelectionFormula(const QString &current, const QString &condition) {
  const QString trimmed = rt::Trim(current);
  if (trimmed.isEmpty() || trimmed == QLatin1String("\r\n")) {
    return QLatin1Char('(') + condition + QLatin1Char(')');
  }
  // Both sides get parentheses so that an OR inside one of them cannot reach across the AND: "a OR
  // b" with "c" gives "(a OR b) AND (c)".
  return QLatin1Char('(') + current + QStringLiteral(") AND (") + condition + QLatin1Char(')');
}

// A report must be open. The condition is added to the present formula, so each further call
// narrows the selection.
void CombineSelectionFormula(const QString &condition) {
  CurrentReport->SetRecordSelectionFormula(
      CombinedSelectionFormula(CurrentReport->RecordSelectionFormula(), condition));
}

// ---------------------------------------------------------------- forms

QString FormTemplatePath(const QString &programFolder, const QString &formName,
                         const QString &language, bool *multilingual) {
  // For the form Invoice in language F the search runs Custom/FormInvoice.rpt,
  // Custom/FormInvoiceCustom.rpt, PrintF/FormInvoice.rpt, then Print/FormInvoice.rpt. The last is
  // returned without looking whether it exists, so a missing template shows up only when it is
  // opened. A custom template counts as multilingual whenever a language is given; the plain
  // fallback does not.
  const QDir root(programFolder);
  const QString custom =
      root.filePath(QStringLiteral("Custom/Form") + formName + QStringLiteral(".rpt"));
  const QString custom2 =
      root.filePath(QStringLiteral("Custom/Form") + formName + QStringLiteral("Custom.rpt"));
  const QString own = root.filePath(QStringLiteral("Print") + language + QStringLiteral("/Form") +
                                    formName + QStringLiteral(".rpt"));
  const bool fileCustom = QFileInfo(custom).isFile();
  if (fileCustom || QFileInfo(custom2).isFile()) {
    *multilingual = !language.isEmpty();
    return fileCustom ? custom : custom2;
  }
  if (QFileInfo(own).isFile()) {
    *multilingual = !language.isEmpty();
    return own;
  }
  *multilingual = false;
  return root.filePath(QStringLiteral("Print/Form") + formName + QStringLiteral(".rpt"));
}

QString FormTemplateFolder() {
  // The program folder wins when it has a Print folder, and also when no installed root is known.
  if (QFileInfo(QDir(gProgramFolder).filePath(QStringLiteral("Print"))).isDir() ||
      gInstalledRoot.isEmpty()) {
    return gProgramFolder;
  }
  return gInstalledRoot;
}

int LoadFormReport(const QString &formName, const QString &logoFile, int &destination,
                   QString &language) {
  mod35Scheduler::WriteProcessLog(QStringLiteral("Looking for custom form"), 2);
  if (language.isEmpty()) {
    // The caller's variable is filled in as well, so the texts it adds afterwards use the same
    // language as the captions.
    language = gLanguageCode;
  }
  bool multilingual = false;
  const QString path = FormTemplatePath(FormTemplateFolder(), formName, language, &multilingual);
  mod35Scheduler::WriteProcessLog(QStringLiteral("Load the rpt file"), 2);
  OpenReport(path, true, multilingual, language);
  mod35Scheduler::WriteProcessLog(QStringLiteral("Set printer information"), 2);
  if (destination != 0) {
    SetReportPrinter();
  }
  // This has to follow SetReportPrinter, which applies the printer's default orientation.
  CurrentReport->SetPaperOrientation(reportengine::OrientationPortrait);
  // The number is only read and returned here; using it is left to the caller. Without a setting
  // it is one.
  const int copies =
      int(rt::BankersRound(settingNumber(QStringLiteral("Copies") + formName, rt::Variant(1))));
  mod35Scheduler::WriteProcessLog(QStringLiteral("Set the logo"), 2);
  ArrangeLogo(logoFile, formName);
  return copies;
}

void DescribeError(std::exception_ptr error, int *number, QString *description) {
  // The general handler stands last, because a handler for a base class would otherwise catch the
  // derived types first and lose their numbers. An exception outside these types passes on to the
  // caller, and the pointer must hold an exception.
  try {
    std::rethrow_exception(error);
  } catch (const ado::Error &e) {
    *number = e.number();
    *description = e.description();
  } catch (const rt::RuntimeError &e) {
    *number = e.number();
    *description = e.description();
  } catch (const reportengine::ReportError &e) {
    *number = kReportEngineErrorNumber;
    *description = e.description();
  } catch (const std::exception &e) {
    *number = 0;
    *description = QString::fromUtf8(e.what());
  }
}

void SetReportPrinter() {
  // With false, a printer that is no longer installed leaves the report's printer unchanged
  // instead of failing.
  SetReportPrinterNamed(gMDRRegistrySettings().VavarazoRozezuvPrinter(), false);
}

void SetReportPrinterNamed(const QString &printerName, bool mustExist) {
  cls35Printers &printers = cls35Printers::instance();
  if (!printers.DoAnyPrintersExist()) {
    return;
  }
  QString name = printerName;
  // The setting can hold the fixed text that stands for the default printer; it is turned into the
  // real name before the lookup.
  if (name == cls35Printers::WindowsDefaultPrinterText()) {
    name = printers.WindowsDefaultPrinterName();
  }
  cls35Printer *printer = printers.Printer(name);
  if (!printer) {
    if (mustExist) {
      throw ReportError(QStringLiteral("The printer \"%1\" is not installed.").arg(printerName));
    }
    return;
  }
  CurrentReport->SelectPrinter(printer->DriverName(), printer->DeviceName(), printer->PortName());
  CurrentReport->SetPaperSource(printer->DefaultPaperSourceID());
  CurrentReport->SetPaperSize(printer->DefaultPaperSizeID());
  CurrentReport->SetPaperOrientation(printer->DefaultPaperOrientation());
  // Forms always print single-sided, whatever the printer's own default.
  CurrentReport->SetPrinterDuplex(1);
}

// Gives the report its printer's default tray and returns the tray's name; when the printer is not
// found, the report is unchanged and the name empty.
QString SetReportPaperSource() {
  cls35Printer *printer = cls35Printers::instance().Printer(CurrentReport->PrinterName());
  if (!printer) {
    return QString();
  }
  const int source = printer->DefaultPaperSourceID();
  CurrentReport->SetPaperSource(source);
  return printer->PaperSourceName(source);
}

QPair<int, int> UserPaperPixels(double heightInches, double widthInches, int verticalDpi,
                                int horizontalDpi) {
  // Height comes first in the pair, as SetUserPaperSize receives it. Paper of 11 by 8.5 inches at
  // 600 dots gives 6600 and 5100.
  return {int(rt::CInt(rt::Variant(heightInches * verticalDpi))),
          int(rt::CInt(rt::Variant(widthInches * horizontalDpi)))};
}

void SetReportPaperSize() {
  // Only the user-defined size needs dimensions. The size and printer are read from the report, so
  // both must have been chosen before.
  if (CurrentReport->PaperSize() != reportengine::PaperUser) {
    return;
  }
  cls35Printer *printer = cls35Printers::instance().Printer(CurrentReport->PrinterName());
  if (!printer) {
    throw ReportError(QStringLiteral("No printer is installed for the user-defined paper size."));
  }
  for (const auto &size : printer->PaperSizes()) {
    if (size->ID() == reportengine::PaperUser) {
      const auto pixels =
          UserPaperPixels(size->HeightInches(), size->WidthInches(),
                          printer->VerticalPixelsPerInch(), printer->HorizontalPixelsPerInch());
      CurrentReport->SetUserPaperSize(pixels.first, pixels.second);
      return;
    }
  }
  // Failing here keeps the form from being printed with dimensions that were never set.
  throw ReportError(QStringLiteral("The printer %1 has no user-defined paper size (256).")
                        .arg(CurrentReport->PrinterName()));
}

// ---------------------------------------------------------------- pictures

void ArrangeLogo(const QString &logoFile, const QString &formName) {
  try {
    const QString key = formName.toUpper() + QLatin1Char('\t');
    // A form already noted as lacking its logo returns before the setting and the disk are read.
    // The note lasts for the run, even if the file appears later.
    if (logoFile.isEmpty() || gMissingLogoForms.contains(key)) {
      return;
    }
    const int size = whole(settingNumber(QStringLiteral("PrintLogoSize") + formName, 0));
    if (size == 0) {
      return;
    }
    if (!QFileInfo(logoFile).isFile()) {
      gMissingLogoForms += key;
      gFormPictures.LogoFile.clear();
      return;
    }
    bool done = false;
    forEachObject([&](Section &s, ReportObject &o) {
      // The loop over the objects cannot be left early, so the flag makes it pass over the rest
      // after the first logo placeholder. LayoutLogo later sizes each logo object in that section.
      if (done || o.Kind() != reportengine::KindPicture ||
          o.Name().left(4) != QLatin1String("LOGO")) {
        return;
      }
      gFormPictures.LogoFile = logoFile;
      gFormPictures.LogoSize = size;
      attach(&s, gFormPictures.oSectionLogo, gFormPictures.logoConnection, oSectionLogo_Format);
      SetReportFormula(QStringLiteral("PrintLogo"), QStringLiteral("True"));
      done = true;
    });
  } catch (const std::exception &) {
  }
}

void ArrangePhotos(const QString &formName, const QString &photo1, const QString &photo2,
                   const QString &photo3) {
  try {
    auto bare = [](QString s) { return s.remove(QLatin1Char('\t')); };
    // A list of nothing but tabs means that no group has a photo. The first list decides for all:
    // if it is empty, the second and third are not arranged either.
    if (bare(photo1).isEmpty()) {
      return;
    }
    const int size = whole(settingNumber(QStringLiteral("PrintPhotoSize") + formName, 0));
    if (size == 0) {
      return;
    }
    FormPictures &p = gFormPictures;
    forEachObject([&](Section &s, ReportObject &o) {
      if (o.Kind() != reportengine::KindPicture) {
        return;
      }
      if (isPhotoPlaceholder(o.Name(), 1)) {
        // The list is kept with its tabs, since empty entries hold the places of groups without a
        // photo: in "a.jpg", tab, tab, "c.jpg" the third group finds c.jpg.
        p.Photo1File = photo1;
        attach(&s, p.oSectionPhoto1, p.photo1Connection, oSectionPhoto1_Format);
        SetReportFormula(QStringLiteral("PrintPhoto"), QStringLiteral("True"));
      } else if (isPhotoPlaceholder(o.Name(), 2) && !bare(photo2).isEmpty()) {
        p.Photo2File = photo2;
        attach(&s, p.oSectionPhoto2, p.photo2Connection, oSectionPhoto2_Format);
        SetReportFormula(QStringLiteral("PrintPhoto2"), QStringLiteral("True"));
      } else if (isPhotoPlaceholder(o.Name(), 3) && !bare(photo3).isEmpty()) {
        p.Photo3File = photo3;
        attach(&s, p.oSectionPhoto3, p.photo3Connection, oSectionPhoto3_Format);
        SetReportFormula(QStringLiteral("PrintPhoto3"), QStringLiteral("True"));
      } else {
        return;
      }
      p.PhotoSize = size;
      p.PhotoIndex = 0;
    });
  } catch (const std::exception &) {
  }
}

namespace {

void arrangeSignatureOf(const QString &data, const QString &prefix, QString &slotData, int &index,
                        Section *&slot, QMetaObject::Connection &connection, void (*handler)(),
                        const QString &formula) {
  try {
    if (data.isEmpty()) {
      return;
    }
    bool done = false;
    forEachObject([&](Section &s, ReportObject &o) {
      // Matching from the start of the name keeps the two kinds apart: the prefix SIGNATURE does
      // not match CCSIGNATURE.
      if (done || o.Kind() != reportengine::KindPicture || !o.Name().startsWith(prefix)) {
        return;
      }
      slotData = data;
      attach(&s, slot, connection, handler);
      SetReportFormula(formula, QStringLiteral("True"));
      // Entry 0 is what pickEntry falls back on in a template without a BatchGroup formula.
      index = 0;
      done = true;
    });
  } catch (const std::exception &) {
  }
}

} // namespace

void ArrangeSignature(const QString &data) {
  FormPictures &p = gFormPictures;
  arrangeSignatureOf(data, QStringLiteral("SIGNATURE"), p.SignatureData, p.SignatureIndex,
                     p.oSectionSignature, p.signatureConnection, oSectionSignature_Format,
                     QStringLiteral("PrintSignature"));
}

void ArrangeCCSignature(const QString &data) {
  FormPictures &p = gFormPictures;
  arrangeSignatureOf(data, QStringLiteral("CCSIGNATURE"), p.CCSignatureData, p.CCSignatureIndex,
                     p.oSectionCCSignature, p.ccSignatureConnection, oSectionCCSignature_Format,
                     QStringLiteral("PrintCCSignature"));
}

QSizeF NaturalTwips(const QImage &picture) {
  auto twips = [](int pixels, int dotsPerMeter) {
    // There are 1440 twips to the inch, and dots per metre times 0.0254 are dots per inch. A
    // picture that states no resolution counts as 96 dots per inch, 15 twips a pixel, so 96 pixels
    // give 1440.
    return dotsPerMeter > 0 ? pixels * 1440.0 / (dotsPerMeter * 0.0254) : pixels * 15.0;
  };
  return QSizeF(twips(picture.width(), picture.dotsPerMeterX()),
                twips(picture.height(), picture.dotsPerMeterY()));
}

void LayoutLogo(Section &section, const QImage &picture, const QSizeF &natural, int logoSize) {
  if (natural.width() <= 0 || natural.height() <= 0) {
    return;
  }
  bool placed = false;
  int space = 0;
  int drop = 0;
  for (const auto &o : section.ReportObjects()) {
    if (o->Name().left(4).toUpper() != QLatin1String("LOGO")) {
      continue;
    }
    o->SetFormattedPicture(picture);
    // The logo is shrunk to the set height but never enlarged. Size 4 allows 1440 twips, so a
    // picture of 4000 by 2000 becomes 2880 by 1440.
    int height = whole(qMin(logoSize * 0.25 * 1440.0, natural.height()));
    int width = whole(height * natural.width() / natural.height());
    // Five inches is the widest. At size 4 a picture of 12000 by 2000 would be 8640 wide; it
    // becomes 7200 by 1200, keeping its proportions.
    if (width > 7200) {
      width = 7200;
      height = whole(width * natural.height() / natural.width());
    }
    o->SetProperty(QStringLiteral("Height"), height);
    o->SetProperty(QStringLiteral("Width"), width);
    space = width + 144;
    drop = height - 288;
    placed = true;
  }
  if (!placed) {
    return;
  }
  // Up to 3024 twips, gap of 144 included, the neighbours make room sideways; beside a wider logo
  // they move down or are hidden. The 2880 wide logo above falls just on the narrow side.
  const bool narrow = space <= 3024;
  const double half = space / 2.0;
  for (const auto &o : section.ReportObjects()) {
    const QString name = o->Name().toUpper();
    if (name.startsWith(QLatin1String("LOGO")) ||
        (o->Kind() != reportengine::KindField && o->Kind() != reportengine::KindText)) {
      continue;
    }
    const bool mask = name == QLatin1String("MASK");
    // Position and width are read before anything is set, so that the comparisons and sums below
    // work on the values from before the shift.
    const int left = o->Left();
    const int width = o->Width();
    if (narrow) {
      if (mask) {
        if (o->Height() < 1440) {
          o->SetProperty(QStringLiteral("Width"), space);
        }
      } else if (left < 2880) {
        // With a space of 3024, an object at 720 that is 6480 wide moves to 3744 and keeps 3456.
        // One of 5000 gives up only half the space and keeps 3488.
        o->SetProperty(QStringLiteral("Left"), left + space);
        o->SetProperty(QStringLiteral("Width"), width > 5760 ? width - space : whole(width - half));
      } else if (left < 4320) {
        o->SetProperty(QStringLiteral("Left"), whole(left + half));
      } else if (left < 5760) {
        // Moving right by half the space and narrowing by the same amount leaves the right edge in
        // place: 4500 with width 2000 becomes 6012 with 488.
        o->SetProperty(QStringLiteral("Left"), whole(left + half));
        o->SetProperty(QStringLiteral("Width"), whole(width - half));
      }
    } else if (!mask) {
      if (width > 5760) {
        // Hiding lasts for this Format only, since the restore puts the suppress flag back too. A
        // drop below zero, from a logo under 288 high, moves objects up.
        o->SetProperty(QStringLiteral("Suppress"), true);
      } else if (left < 5760) {
        o->SetProperty(QStringLiteral("Top"), o->Top() + drop);
      }
    }
  }
}

void LayoutPhotos(Section &section, const QString &placeholder, const QImage &picture,
                  const QSizeF &natural, int photoSize) {
  if (photoSize < 1 || natural.width() <= 0 || natural.height() <= 0) {
    return;
  }
  const int which = placeholder.toInt();
  bool placed = false;
  int change = 0;
  int photoLeft = 0;
  for (const auto &o : section.ReportObjects()) {
    if (o->Kind() != reportengine::KindPicture || !isPhotoPlaceholder(o->Name(), which)) {
      continue;
    }
    const int before = o->Width();
    o->SetFormattedPicture(picture);
    // Unlike the logo, a photo always takes the set height, even if that enlarges it. Size 3 gives
    // 2160, and a picture of 4000 by 3000 becomes 2880 wide.
    const int height = whole(photoSize * 0.5 * 1440.0);
    o->SetProperty(QStringLiteral("Height"), height);
    o->SetProperty(QStringLiteral("Width"), whole(height * natural.width() / natural.height()));
    // The difference from the designed width drives the shift below: 2880 in place of 2000 gives
    // 880. It is negative for a narrower photo, and the neighbours then move left and widen.
    change = o->Width() - before;
    photoLeft = o->Left();
    placed = true;
  }
  if (!placed) {
    return;
  }
  for (const auto &o : section.ReportObjects()) {
    if ((o->Kind() == reportengine::KindPicture && isPhotoPlaceholder(o->Name(), which)) ||
        o->Left() <= photoLeft) {
      continue;
    }
    if (!o->Name().toUpper().startsWith(QLatin1String("PHOTO"))) {
      // What stands right of the photo gives up the width the photo gained, down to a quarter
      // inch, so its right edge stays where it was until that floor is reached. Other photos only
      // move.
      o->SetProperty(QStringLiteral("Width"), qMax(o->Width() - change, 360));
    }
    o->SetProperty(QStringLiteral("Left"), o->Left() + change);
  }
}

void oSectionLogo_Format() {
  const FormPictures &p = gFormPictures;
  if (!p.oSectionLogo || p.LogoSize <= 0 || p.LogoFile.isEmpty()) {
    return;
  }
  QImage picture;
  // The file is read again at each Format; if it has become unreadable, the section prints as
  // designed.
  if (!picture.load(p.LogoFile)) {
    return;
  }
  LayoutLogo(*p.oSectionLogo, picture, NaturalTwips(picture), p.LogoSize);
}

void oSectionPhoto1_Format() {
  photoFormat(gFormPictures.oSectionPhoto1, gFormPictures.Photo1File, 1);
}
void oSectionPhoto2_Format() {
  photoFormat(gFormPictures.oSectionPhoto2, gFormPictures.Photo2File, 2);
}
void oSectionPhoto3_Format() {
  photoFormat(gFormPictures.oSectionPhoto3, gFormPictures.Photo3File, 3);
}
void oSectionSignature_Format() {
  // Each signature kind has its own data and index, so the two can stand in one report and advance
  // separately.
  signatureFormat(gFormPictures.oSectionSignature, gFormPictures.SignatureData,
                  gFormPictures.SignatureIndex, QStringLiteral("SIGNATURE"));
}
void oSectionCCSignature_Format() {
  signatureFormat(gFormPictures.oSectionCCSignature, gFormPictures.CCSignatureData,
                  gFormPictures.CCSignatureIndex, QStringLiteral("CCSIGNATURE"));
}

} // namespace mod35Print
