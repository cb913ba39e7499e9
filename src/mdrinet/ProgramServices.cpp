/*
 * Fills the function slots through which the lower layers reach logs, settings, message boxes,
 * encryption and translations, so that they need not know the program's own objects.
 * InstallProgramServices is the single entry. Most slots hold small lambdas that fetch their
 * global object or flag when they are called, so they follow later changes; the service flag for
 * the registry and the Jet password are instead handed over during installation. After the slots,
 * process runners and importers enter their shared collections, and the users of FTP receive one
 * common control.
 */
#include "mdrinet/ProgramServices.h"

#include "app/AppGlobals.h"
#include "app/ReportMail.h"
#include "core/Variant.h"
#include "app/QueueRunner.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "database/clsAccessDatabase.h"
#include "database/clsDatabaseCredentials.h"
#include "database/mod35Fields.h"
#include "dbservers/mod35SQLServers.h"
#include "environment/DesktopHooks.h"
#include "environment/MakerAddresses.h"
#include "environment/cls35Printer.h"
#include "environment/cls35Printers.h"
#include "environment/clsComputer.h"
#include "environment/clsEncryption.h"
#include "environment/clsEncryptionLegacy.h"
#include "environment/clsLog.h"
#include "environment/clsMDRFileFolders.h"
#include "environment/clsMDRHelp.h"
#include "environment/clsMDRProgramVersion.h"
#include "environment/clsMDRRegistry.h"
#include "environment/clsMDRRegistrySettings.h"
#include "environment/clsWindowsOS.h"
#include "environment/mod35Error.h"
#include "environment/mod35General.h"
#include "environment/mod35GeneralUi.h"
#include "environment/modMsgBox.h"
#include "environment/modRegionalRegistry.h"
#include "documentimports/mod35ImportNewRepairOrders.h"
#include "imports/mod35ScheduledImports.h"
#include "mdrinet/ProgramComponents.h"
#include "mdrinet/clsSplashWindow.h"
#include "messagequeues/mod35MessageQueues.h"
#include "messaging/clsMDRSupportMessaging.h"
#include "platform/odbc/clsDSN.h"
#include "setupkit/ConnectionTests.h"
#include "shopenv/ShopConnections.h"
#include "purchasing/mod35ScheduledPurchaseOrders.h"
#include "referenceimports/ReferenceImporters.h"
#include "documentimports/DocumentImporters.h"
#include "updateimports/UpdateImporters.h"
#include "website/WebDistribution.h"
#include "website/mod35ProcessWebSiteRepairStatus.h"
#include "exports/mod35ScheduledExports.h"
#include "reports/mod35ScheduledReports.h"
#include "shopenv/clsMDRStaticData.h"
#include "shopenv/mod35Language.h"
#include "shopenv/mod35Security.h"

#include <QCoreApplication>
#include <QStringList>

bool gProgramEndRequested = false;

namespace programservices {

namespace {

// The SQL Servers the open dialog offers: the one configured now and those
// of the recent-database list ("SQL|\\server\database"), each once.
QString knownSqlServers() {
  // Names are trimmed and kept in the order found: the configured server, then recent entries 0 to
  // 3. A name that differs only in letter case from an earlier one is dropped, so the first
  // spelling stays. The result is one string with "|" between the names, empty when none is known.
  QStringList names;
  auto add = [&names](const QString &name) {
    const QString n = name.trimmed();
    if (!n.isEmpty() && !names.contains(n, Qt::CaseInsensitive)) {
      names << n;
    }
  };
  add(gSQLServerName);
  clsMDRRegistrySettings &settings = gMDRRegistrySettings();
  for (int i = 0; i < 4; ++i) {
    const QString entry = settings.RecentFile(i);
    if (!entry.startsWith(QLatin1String("SQL|\\\\"))) {
      continue;
    }
    // The prefix is six characters long, so "SQL|\\PC1\INST\Shop" leaves "PC1\INST\Shop". Cutting
    // at the last backslash gives "PC1\INST", which keeps an instance name with its server;
    // cutting at the first would lose it. Without a backslash the whole rest is taken as the
    // server.
    const QString rest = entry.mid(6);
    const int slash = rest.lastIndexOf(QLatin1Char('\\'));
    add(slash > 0 ? rest.left(slash) : rest);
  }
  return names.join(QLatin1Char('|'));
}

void sendSupportMessage(const QString &kind, const QString &subject, const QString &body,
                        bool includeInformation) {
  const reportmail::Outcome outcome =
      gMDRSupportMessaging().SendMessage(kind, subject, body, includeInformation);
  // Only the outcome NotSetUp is explained to the user here; other outcomes pass without a
  // message. The service stays silent too, since a message box there would have nobody to answer
  // it.
  if (outcome == reportmail::Outcome::NotSetUp && !gRunningAsService) {
    modMsgBox::MsgBox(
        QStringLiteral("The ") + kind +
            QStringLiteral(" was not sent because no e-mail is set up for this program.") +
            QStringLiteral("\r\n") +
            QStringLiteral("Set up the e-mail settings in Setup, Communications and try again."),
        modMsgBox::vbExclamation);
  }
}

void openOdbcAdministrator() {
  if (gDSN().OpenODBCDataSourceAdministrator()) {
    return;
  }
  modMsgBox::MsgBox(
      QStringLiteral("No ODBC data source administrator program is installed on this computer.") +
          QStringLiteral("\r\n\r\n") +
          QStringLiteral("Set the database name (DATABASE=) of the data source in ") +
          clsDSN::UserDataSourceFile() + QStringLiteral(" (your own data sources) or in ") +
          clsDSN::SystemDataSourceFile() + QStringLiteral(" (the data sources of every user)."),
      modMsgBox::vbInformation);
}

// Every link of the desktop helpers to the program's own parts: the trace
// log file, the product settings, the folders, the version and the facts of
// the computer.
void installDesktopLinks() {
  // These lambdas capture nothing and look their objects up at each call, so a slot can be filled
  // before the settings behind it are final.
  auto &h = desktop::hooks();
  h.versionDescription = [] { return gMDRProgramVersion().EXEVersionDescription(); };
  h.traceWrite = [](const QString &line) { gMDRLogs().WriteTextDuringProgramStartup(line); };
  h.traceText = [] { return gLog().LogText(); };
  h.sendSupportMessage = sendSupportMessage;
  h.openOdbcAdministrator = openOdbcAdministrator;
  h.installedRoot = [] { return gMDRFileFolders().InstalledRoot(); };
  h.installedDocuments = [] { return gMDRFileFolders().InstalledDocuments(); };
  h.skipMessageBox = [](const QString &id) { return gMDRRegistrySettings().SkipMessageBox(id); };
  h.setSkipMessageBox = [](const QString &id, bool v) {
    gMDRRegistrySettings().setSkipMessageBox(id, v);
  };
  h.programInstallerVersion = [] { return gMDRRegistrySettings().ProgramInstallerVersion(); };
  h.programInstallationDateTime = [] {
    // A stored 0 stands for no installation date. It becomes an invalid QDateTime, because
    // converting it would give a real but meaningless date.
    const double installed = gMDRRegistrySettings().ProgramInstallationDateTime();
    return installed == 0 ? QDateTime() : rt::ToQDateTime(installed);
  };
  h.emailSMTPReplyEmail = [] { return gMDRRegistrySettings().EmailSMTPReplyEmail(); };
  h.emailMAPIReplyEmail = [] { return gMDRRegistrySettings().EmailMAPIReplyEmail(); };
  h.isServer = [] { return gWindowsOS().IsServer(); };
  // Read at each call, so the answer changes as soon as gCurrentProcessID is set or goes back to
  // 0.
  h.unattendedWork = [] { return gCurrentProcessID != 0; };
  h.isDEPDisabledForExecutable = [](const QString &exe) {
    return gComputer().IsDEPDisabledForExecutable(exe);
  };
  h.isUserAdministrator = [] { return gComputer().IsWindowsUserAdministrator(); };
  h.isUserAccountControlEnabled = [] { return gComputer().IsUserAccountControlEnabled(); };
  h.isBetaVersion = [] { return gMDRProgramVersion().IsBetaVersion(); };
  h.closeSplashWindow = [] { gSplashWindow().CloseForm(); };
  h.databaseFormat = [] { return gDatabaseFormat; };
  // The program ends through its event loop, so that the main window's
  // unload has run; before the loop runs, the start checks the request.
  h.endProgram = [] {
    // QCoreApplication::exit does nothing while no event loop is running, so a request made during
    // start-up would be lost without this flag. Once the loop runs, the exit call ends it.
    gProgramEndRequested = true;
    QCoreApplication::exit(0);
  };

  // A stored printer that is gone reads as the default printer.
  clsMDRRegistrySettings::setPrinterResolver([](const QString &name) {
    cls35Printer *printer = cls35Printers::instance().Printer(name);
    return printer ? printer->DeviceName() : QString();
  });

  mod35Fields::setErrorHandler(mod35Error::HandleError);
  mod35FieldsSQL::setRightsMessageHandler([](const QString &text) {
    // The flag is tested when a message arrives, not when the handler is installed. In the service
    // the text goes to the log and the function ends before the dialog.
    if (gRunningAsService) {
      gLog().WriteText(text);
      return;
    }
    // Only the answer 7 opens the web page; any other answer just closes the message.
    if (mod35General::MsgBoxWithCustomButtons(text, QStringLiteral("&OK"),
                                              QStringLiteral("&More Info..."), QString(),
                                              modMsgBox::vbExclamation, QString()) == 7) {
      clsMDRWebSites::instance().ViewWebSite(makeraddresses::SQLServerViewRightsPage());
    }
  });
  mod35SQLServers::setKnownServerSource(knownSqlServers);
  clsAccessDatabase::setMessageHandler(
      [](const QString &text) { modMsgBox::MsgBox(text, modMsgBox::vbCritical); });
  // The general text log stamps its lines with the database server's time.
  mod35General::setServerNowReader([] { return mod35General::GetServerNow(); });
}

} // namespace

// Call this after gRunningAsService has its final value, because the registry class receives that
// value here once, while the lambdas read the flag again whenever they run. The cipher comes
// first, so credentials can be encrypted and decrypted from then on; the registrations at the end
// only add to collections and hand out pointers.
void InstallProgramServices() {
  clsDatabaseCredentials::setCipher(
      [](const QString &plain) { return gEncryption().Encrypt(plain); },
      [](const QString &stored) { return gEncryption().Decrypt(stored); });
  modRegionalRegistry::InstallTwoDigitYearMaxReader();
  // The registry class must know whether it works for the service before the shared value is read
  // through it just below.
  clsMDRRegistry::setRunningAsService(gRunningAsService);
  gJetDatabasePassword = gMDRRegistry().GetSharedXMLTextValue(
      QStringLiteral("RadavodAriradi\\JetDatabasePassword"), gJetDatabasePassword);

  shopservices::writeTextLog = [](const QString &text) { gLog().WriteText(text); };
  shopservices::msgBox = [](const QString &text, int style) {
    return modMsgBox::MsgBox(text, style);
  };
  shopservices::globalSetting = [](const QString &name) {
    // The setting is asked for with false as its default. A null or empty value also answers
    // false, before CBool has to convert it.
    const rt::Variant v = mod35Security::GetGlobalSetting(name, rt::Variant(false));
    return !v.isNull() && !v.isEmpty() && rt::CBool(v);
  };
  shopservices::encryptNumber = [](double n) { return gEncryptionLegacy().EncryptNumber(n); };
  shopservices::makeSingular = [](const QString &t) { return mod35General::MakeSingular(t); };
  shopservices::translatePhrase = [](const QString &t) {
    return mod35Language::TranslatePhrase(t);
  };
  shopservices::translateHTMLPhrase = [](const QString &t) {
    return mod35Language::TranslateHTMLPhrase(t);
  };
  shopservices::staticDataCaptionReferences = [] {
    QStringList references;
    ado::Recordset rs = gMDRStaticData().CustomCaptionsRecordset();
    // Takes the first column of each row in recordset order, duplicates included; a recordset
    // without rows gives an empty list.
    for (; !rs.Eof(); rs.MoveNext()) {
      references << rt::CStr(rs.value(0));
    }
    return references;
  };

  installDesktopLinks();

  // The processes the queue runner runs, by type.
  mod35ScheduledPurchaseOrders::RegisterProcessRunner(mdrapp::processRunners());
  // Each module adds its own runners to the one collection that processRunners() returns, so a new
  // kind of process needs its registration among these calls.
  mod35ProcessWebSiteRepairStatus::RegisterProcessRunner(mdrapp::processRunners());
  mod35ScheduledImports::RegisterProcessRunner(mdrapp::processRunners());
  mod35ScheduledExports::RegisterProcessRunner(mdrapp::processRunners());
  mod35ScheduledReports::RegisterProcessRunner(mdrapp::processRunners());
  mod35MessageQueues::RegisterProcessRunners(mdrapp::processRunners());
  // The importers of the record kinds, by import type.
  referenceimports::RegisterImporters(importkinds::importers());
  documentimports::RegisterImporters(importkinds::importers());
  updateimports::RegisterImporters(importkinds::importers());
  mod35ImportNewRepairOrders::RegisterImporter(importkinds::importers());
  // FTP folder sources go through the program's FTP control and its proxy.
  mod35ScheduledImports::SetFTPControl(&programcomponents::FTP());
  // Every user here gets the address of the same control and so shares its proxy, connection and
  // state: what one transfer changes, the next one finds. The control must outlive all of them,
  // which holds because FTP() does not delete it.
  mod35ScheduledReports::SetFTPControl(&programcomponents::FTP());
  mod35ProcessWebSiteRepairStatus::SetFTPControl(&programcomponents::FTP());
  // The setup dialogs' connection tests too: a test leaves it disconnected.
  setupkit::SetFTPControl(&programcomponents::FTP());
}

} // namespace programservices
