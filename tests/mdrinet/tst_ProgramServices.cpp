// Start-up puts the real parts behind every link of the lower layers: each
// test here goes through a link as the program does and finds the effect
// of the real part (a line in the trace log file, a flag in the user
// settings file, a message at the SMTP peer, ...), so that a link left at
// its placeholder fails.
#include "app/AppGlobals.h"
#include "database/AdoError.h"
#include "database/ShopGlobals.h"
#include "database/mod35Fields.h"
#include "dbservers/mod35SQLServers.h"
#include "environment/DesktopHooks.h"
#include "environment/cls35Printers.h"
#include "environment/clsEncryption.h"
#include "environment/clsEncryptionLegacy.h"
#include "environment/clsLog.h"
#include "environment/clsMDRAbout.h"
#include "environment/clsMDRFileFolders.h"
#include "environment/clsMDRHelp.h"
#include "environment/clsMDRRegistry.h"
#include "environment/clsMDRRegistrySettings.h"
#include "environment/mod35Error.h"
#include "environment/mod35GeneralUi.h"
#include "environment/modMsgBox.h"
#include "mdrinet/ProgramServices.h"
#include "mdrtest.h"
#include "platform/printers/FakePrinterProvider.h"
#include "platform/registry/clsRegistry.h"

#include <QUuid>
#include <QtTest>

class tst_ProgramServices : public QObject {
  Q_OBJECT

  QStringList boxes_;
  QList<int> styles_;
  int answerForStop_ = modMsgBox::IDNO; // the error report's question (style 20)

  static QString fileText(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
  }

private slots:
  void initTestCase() {
    // The installation values live in the installation's configuration.
    qputenv("MDR_INSTALL_CONFIG_DIR", (mdrtest::scratchDir() + "/config").toUtf8());
    gRegistry().SaveValue(clsRegistry::HKEY_LOCAL_MACHINE,
                          "Software\\Mendora Software\\Mendora\\Installation", "InstallVersion",
                          clsRegistry::REG_SZ, QStringLiteral("26.12.101-7"));
    gRegistry().SaveValue(clsRegistry::HKEY_LOCAL_MACHINE,
                          "Software\\Mendora Software\\Mendora\\Installation", "InstallDate",
                          clsRegistry::REG_SZ, QStringLiteral("20250314"));
    programservices::InstallProgramServices();
    modMsgBox::setPresenter([this](const QString &prompt, int style, const QString &) {
      boxes_ << prompt;
      styles_ << style;
      if (style == 20) {
        return answerForStop_;
      }
      return (style & 7) == modMsgBox::vbYesNo ? int(modMsgBox::IDNO) : int(modMsgBox::IDOK);
    });
  }
  void cleanupTestCase() { modMsgBox::setPresenter(nullptr); }
  void init() {
    boxes_.clear();
    styles_.clear();
    answerForStop_ = modMsgBox::IDNO;
  }

  void traceLinesGoToTheDatedLogFile() {
    const QString file = gLog().FolderAndFilename();
    QVERIFY2(file.startsWith(gMDRFileFolders().DatedSharedLog()), qPrintable(file));
    desktop::hooks().traceWrite(QStringLiteral("probe of the trace link"));
    QVERIFY(fileText(file).contains("probe of the trace link"));
    // The error routine writes through the same link, and reads it back for
    // its reports.
    QVERIFY(!mod35Error::HandleError(QStringLiteral("Cancelled here"), 32755,
                                     QStringLiteral("The user cancelled"),
                                     QStringLiteral("tst.Source (step)")));
    QVERIFY(fileText(file).contains("Error 32755: The user cancelled"));
    QVERIFY(fileText(file).contains("tst.Source (step): Cancelled here"));
    QVERIFY(desktop::hooks().traceText().contains("probe of the trace link"));
  }

  void fieldErrorsReachTheErrorRoutine() {
    QVERIFY(!mod35Fields::handleError(QStringLiteral("Unable to create query 'q'"),
                                      ado::Error(32755, QStringLiteral("stopped")),
                                      QStringLiteral("CreateNewQueryADO ()")));
    QVERIFY(fileText(gLog().FolderAndFilename())
                .contains("CreateNewQueryADO (): Unable to create query 'q'"));
  }

  void skipFlagSurvivesARestart() {
    const QString id =
        QStringLiteral("ChangedReplyEmail%1").arg(QDateTime::currentMSecsSinceEpoch());
    desktop::hooks().setSkipMessageBox(id, true);
    // A new settings object over the same files, as after a restart.
    clsMDRRegistry store(gMDRRegistry().SharedXMLFilename(), gMDRRegistry().UserXMLFilename(),
                         false);
    clsMDRRegistrySettings restarted(store, gEncryption(), gEncryptionLegacy());
    QVERIFY(restarted.SkipMessageBox(id));
    QVERIFY(desktop::hooks().skipMessageBox(id));
    // The notice answers at once, without a window.
    QCOMPARE(mod35General::ShowSkippableMessage(QStringLiteral("Changed"), id, 1,
                                                QStringLiteral("&OK"), QString()),
             1);
  }

  void errorReportReachesTheSmtpPeer() {
    const QString port = mdrtest::peerEnv("MDR_PEER_SMTP_PORT");
    const QString maildir = mdrtest::peerEnv("MDR_PEER_SMTP_MAILDIR");
    if (port.isEmpty() || maildir.isEmpty())
      QSKIP("SMTP peer not running (MDR_PEER_SMTP_* not set)");
    const QString to =
        QStringLiteral("support-%1@example.com").arg(QUuid::createUuid().toString(QUuid::Id128));
    QVERIFY(
        gMDRRegistry().SaveSharedXMLValue("RadavodAriradi\\SupportEmailAddress", rt::Variant(to)));
    gCommunicationSettings.EmailMethod = 2;
    gCommunicationSettings.EmailSMTPServers = QStringLiteral("127.0.0.1");
    gCommunicationSettings.EmailSMTPPort = port.toInt();
    gCommunicationSettings.EmailSSLType = 0;
    gCommunicationSettings.EmailESMTPAuthentication = false;
    gCommunicationSettings.EmailSMTPReplyEmail = QStringLiteral("shop@example.com");
    gCompanyName = QStringLiteral("Test Shop");
    answerForStop_ = modMsgBox::IDYES;
    QVERIFY(!mod35Error::HandleError(QStringLiteral("Unable to open the database"), 5,
                                     QStringLiteral("Invalid procedure call"),
                                     QStringLiteral("frmMain.mnuFileOpen (Open)")));
    QCOMPARE(styles_.value(0), 20);
    QCOMPARE(styles_.value(1), 292); // end the program? No
    QString found;
    for (const QFileInfo &fi : QDir(maildir + "/new").entryInfoList(QDir::Files)) {
      const QString text = fileText(fi.filePath()).replace("\r\n", "\n");
      if (text.contains(to))
        found = text;
    }
    QVERIFY2(!found.isEmpty(), "no error report reached the peer");
    QVERIFY(found.contains("Subject: MDR error (5) | 26.12.101 | Test Shop"));
    QVERIFY(found.contains("Module: frmMain.mnuFileOpen (Open)"));
    QVERIFY(found.contains("Installer version: 26.12.101-7"));
    QVERIFY(found.contains("\nLOG\n"));
    gCommunicationSettings = EmailCommunicationSettings();
  }

  void errorReportWithoutMailSaysSo() {
    gCommunicationSettings = EmailCommunicationSettings();
    answerForStop_ = modMsgBox::IDYES;
    mod35Error::HandleError(QString(), 5, QStringLiteral("Invalid procedure call"),
                            QStringLiteral("tst.NoMail ()"));
    QCOMPARE(boxes_.size(), 3);
    QVERIFY2(boxes_[1].contains("was not sent because no e-mail is set up"), qPrintable(boxes_[1]));
  }

  void storedPrinterThatIsGoneReadsAsTheDefault() {
    auto fake = std::make_shared<printers::FakePrinterProvider>();
    printers::FakePrinterProvider::Printer office;
    office.listing.name = QStringLiteral("Office");
    fake->add(office);
    fake->defaultName = QStringLiteral("Office");
    printers::setPrinterProvider(fake);
    cls35Printers::instance().reset();
    clsMDRRegistrySettings &s = gMDRRegistrySettings();
    QVERIFY(s.setVavarazoRozezuvPrinter(QStringLiteral("Printer That Was Removed")));
    QCOMPARE(s.VavarazoRozezuvPrinter(), QStringLiteral("Office"));
    QVERIFY(s.setVavarazoRozezuvPrinter(QStringLiteral("Windows Default Printer")));
    QCOMPARE(s.VavarazoRozezuvPrinter(), QStringLiteral("Windows Default Printer"));
    printers::setPrinterProvider(nullptr);
    cls35Printers::instance().reset();
  }

  void documentsComeFromTheInstallation() {
    const QString root = gMDRFileFolders().InstalledRoot();
    QCOMPARE(desktop::hooks().installedRoot(), root);
    QCOMPARE(desktop::hooks().installedDocuments(), gMDRFileFolders().InstalledDocuments());
    QCOMPARE(clsMDRHelp::HelpFilePath(), root + "Help/mdr.html");
  }

  void aboutTextShowsTheInstallationAndMailFacts() {
    QVERIFY(gMDRRegistrySettings().setEmailSMTPReplyEmail(QStringLiteral("desk@example.com")));
    const QString about = clsMDRAbout::instance().BasicInformationPlainText();
    QVERIFY2(about.contains("Installer version:\t26.12.101-7"), qPrintable(about));
    QVERIFY(!about.contains("Installation date:\tUnknown"));
    QVERIFY(about.contains("Email:\tdesk@example.com"));
  }

  void odbcSetUpWithoutAnAdministratorSaysWhere() {
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", mdrtest::scratchDir().toUtf8()); // no administrator program there
    desktop::hooks().openOdbcAdministrator();
    qputenv("PATH", path);
    QCOMPARE(boxes_.size(), 1);
    QVERIFY(boxes_[0].contains("odbc.ini"));
  }

  void sqlServerListHoldsTheConfiguredAndRecentServers() {
    clsMDRRegistrySettings &s = gMDRRegistrySettings();
    gSQLServerName = QStringLiteral("SRV2\\SQLEXPRESS");
    s.setRecentFile(0, QStringLiteral("SQL|\\\\SRV1\\Shop"));
    s.setRecentFile(1, QStringLiteral("MDR|/data/shop.mdr"));
    s.setRecentFile(2, QStringLiteral("MYS|\\\\mysql1\\shop"));
    s.setRecentFile(3, QStringLiteral("SQL|\\\\srv2\\sqlexpress\\Other"));
    QCOMPARE(mod35SQLServers::GetSQLServerList(), QStringLiteral("SRV2\\SQLEXPRESS|SRV1"));
    gSQLServerName.clear();
    for (int i = 0; i < 4; ++i)
      s.setRecentFile(i, QString());
  }

  void makerAddressesAreInstallationSettings() {
    QVERIFY(clsMDRWebSites::HomePageAddress().contains(".example/"));
    QVERIFY(gMDRRegistry().SaveSharedXMLValue("RadavodAriradi\\MakerHomePageAddress",
                                              rt::Variant(QStringLiteral("https://shop.test/"))));
    QCOMPARE(clsMDRWebSites::HomePageAddress(), QStringLiteral("https://shop.test/"));
  }
};

MDR_TEST(tst_ProgramServices)
#include "tst_ProgramServices.moc"
