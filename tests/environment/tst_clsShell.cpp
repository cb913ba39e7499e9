#include "environment/DesktopHooks.h"
#include "environment/clsMDRHelp.h"
#include "environment/clsShell.h"
#include "environment/modMsgBox.h"
#include "mdrtest.h"
#include "platform/shell/MimeAssociations.h"

#include <QDir>
#include <QFile>
#include <QtTest>

// The registered programs come from desktop entries and mimeapps.list files
// in scratch XDG folders.
class tst_clsShell : public QObject {
  Q_OBJECT

  QString root;
  QStringList prompts;

  void write(const QString &relative, const QByteArray &text) {
    const QString path = root + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
  }

private slots:
  void initTestCase() {
    root = mdrtest::scratchDir() + QStringLiteral("/xdg-shell");
    qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_CONFIG_DIRS", (root + QStringLiteral("/etc")).toUtf8());
    qputenv("XDG_DATA_HOME", (root + QStringLiteral("/data")).toUtf8());
    // The system's MIME database, but none of its desktop entries.
    QDir().mkpath(root + QStringLiteral("/mimeonly"));
    QFile::link(QStringLiteral("/usr/share/mime"), root + QStringLiteral("/mimeonly/mime"));
    qputenv("XDG_DATA_DIRS",
            (root + QStringLiteral("/share:") + root + QStringLiteral("/mimeonly")).toUtf8());
    write(QStringLiteral("data/applications/viewer.desktop"),
          "[Desktop Entry]\nType=Application\nName=Doc Viewer\nX-AppVersion=3.2\nExec=docviewer "
          "--page 1 %U\n"
          "[Desktop Action New]\nExec=other\n");
    write(QStringLiteral("share/applications/plain.desktop"),
          "[Desktop Entry]\nName=Plain Viewer\nExec=\"/opt/plain viewer/bin/pv\" --quiet\n");
    write(QStringLiteral("config/mimeapps.list"),
          "[Default Applications]\napplication/pdf=missing.desktop;viewer.desktop;\n");
    write(QStringLiteral("share/applications/mimeinfo.cache"),
          "[MIME Cache]\ntext/plain=plain.desktop;\n");
    if (shell::mimeTypeForExtension(QStringLiteral("pdf")) != QLatin1String("application/pdf")) {
      QSKIP("no MIME database");
    }
  }

  void init() {
    prompts.clear();
    modMsgBox::setPresenter([this](const QString &p, int style, const QString &) {
      prompts << QString::number(style) + QLatin1Char(' ') + p;
      return 1;
    });
  }
  void cleanup() { modMsgBox::setPresenter(nullptr); }

  void registeredCommandWithOrWithoutDot() {
    auto &s = clsShell::instance();
    QCOMPARE(s.GetRegisteredCommandLineForFileExtension(QStringLiteral("pdf"), QString()),
             QStringLiteral("docviewer --page 1 %U"));
    QCOMPARE(
        s.GetRegisteredCommandLineForFileExtension(QStringLiteral(".pdf"), QStringLiteral("open")),
        QStringLiteral("docviewer --page 1 %U"));
    QVERIFY(
        s.GetRegisteredCommandLineForFileExtension(QStringLiteral("pdf"), QStringLiteral("print"))
            .isEmpty());
    QVERIFY(!s.IsRegisteredCommandLineForFileExtension(QStringLiteral("png"), QString()));
    QCOMPARE(s.GetRegisteredProductDescriptionForFileExtension(QStringLiteral("pdf")),
             QStringLiteral("Doc Viewer (Version 3.2)"));
    QCOMPARE(s.GetRegisteredProductDescriptionForFileExtension(QStringLiteral("txt")),
             QStringLiteral("Plain Viewer"));
    QVERIFY(s.GetRegisteredProductDescriptionForFileExtension(QStringLiteral("png")).isEmpty());
    QVERIFY(clsAdobeAcrobat::instance().IsPDFViewerProgramInstalled());
  }

  void documentBecomesOneArgument_data() {
    QTest::addColumn<QString>("exec");
    QTest::addColumn<QStringList>("command");
    const QString doc = QStringLiteral("/tmp/a b; rm -rf x.pdf");
    QTest::newRow("field code") << "docviewer --page 1 %U"
                                << QStringList{"docviewer", "--page", "1", doc};
    QTest::newRow("classic %1") << "viewer /open %1" << QStringList{"viewer", "/open", doc};
    QTest::newRow("no place: appended") << "\"/opt/plain viewer/bin/pv\" --quiet"
                                        << QStringList{"/opt/plain viewer/bin/pv", "--quiet", doc};
    QTest::newRow("other codes dropped")
        << "app %i %c --file=%f" << QStringList{"app", "--file=" + doc};
  }
  void documentBecomesOneArgument() {
    QFETCH(QString, exec);
    QFETCH(QStringList, command);
    QCOMPARE(shell::commandForDocument(exec, QStringLiteral("/tmp/a b; rm -rf x.pdf")), command);
  }

  void missingDocumentIsReported() {
    const QString doc = mdrtest::scratchDir() + QStringLiteral("/none.xyz");
    QVERIFY(!clsShell::instance().OpenDocumentInVisibleShell(doc, QString(), QString()));
    QCOMPARE(prompts, QStringList{QStringLiteral("16 Unable to open the following document due to "
                                                 "the error \"File not found\".\r\n\r\n") +
                                  doc});
    QVERIFY(!clsShell::instance().OpenDocumentInVisibleShell(QStringLiteral("/no/such/folder/x"),
                                                             QString(), QStringLiteral("Print")));
    QVERIFY(prompts.value(1).startsWith(QStringLiteral(
        "16 Unable to print the following document due to the error \"Path not found\".")));
  }

  void helpFileComesFromTheInstallation() {
    desktop::ScopedHooks scoped;
    desktop::hooks().installedRoot = [] { return QStringLiteral("/opt/mdr/"); };
    QCOMPARE(clsMDRHelp::HelpFilePath(), QStringLiteral("/opt/mdr/Help/mdr.html"));
    clsMDRHelp::instance().OpenHelpFile(0);
    QVERIFY(prompts.value(0).contains(QStringLiteral("/opt/mdr/Help/mdr.html")));
    prompts.clear();
    clsMDRWebSites::instance().ViewWebSite(QStringLiteral("   "));
    QVERIFY(prompts.isEmpty());
  }

  // The user's guide: without a program for web pages the user is told
  // why it does not show; with one, that program shows it.
  void userGuideSaysWhyItDoesNotShow() {
    desktop::ScopedHooks scoped;
    const QString installed = root + QStringLiteral("/installed/");
    write(QStringLiteral("installed/Help/mdr.html"), "<html></html>");
    desktop::hooks().installedRoot = [installed] { return installed; };
    const QString guide = installed + QStringLiteral("Help/mdr.html");
    clsMDRHelp::instance().OpenHelpFile(0);
    QCOMPARE(prompts, QStringList{QStringLiteral("16 Unable to open the following document due to "
                                                 "the error \"No association for file "
                                                 "extension\".\r\n\r\n") +
                                  guide});
    prompts.clear();

    const QString opened = root + QStringLiteral("/opened.txt");
    const QString browser = root + QStringLiteral("/browser.sh");
    write(QStringLiteral("browser.sh"),
          "#!/bin/sh\nprintf '%s' \"$1\" > \"" + opened.toUtf8() + "\"\n");
    QFile::setPermissions(browser,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    write(QStringLiteral("data/applications/browser.desktop"),
          "[Desktop Entry]\nType=Application\nName=Browser\nExec=" + browser.toUtf8() + " %f\n");
    QFile list(root + QStringLiteral("/config/mimeapps.list"));
    QVERIFY(list.open(QIODevice::ReadOnly));
    const QByteArray lists = list.readAll();
    list.close();
    write(QStringLiteral("config/mimeapps.list"), lists + "text/html=browser.desktop;\n");
    clsMDRHelp::instance().OpenHelpFile(0);
    write(QStringLiteral("config/mimeapps.list"), lists);
    QVERIFY2(prompts.isEmpty(), qPrintable(prompts.join('\n')));
    auto shown = [&opened] {
      QFile f(opened);
      return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    QTRY_COMPARE_WITH_TIMEOUT(shown(), guide, 20000);

    // A registered program that does not start is reported too.
    write(QStringLiteral("data/applications/browser.desktop"),
          "[Desktop Entry]\nType=Application\nName=Browser\nExec=/no/such/browser %f\n");
    write(QStringLiteral("config/mimeapps.list"), lists + "text/html=browser.desktop;\n");
    clsMDRHelp::instance().OpenHelpFile(0);
    write(QStringLiteral("config/mimeapps.list"), lists);
    QCOMPARE(prompts, QStringList{QStringLiteral("16 Unable to open the following document due to "
                                                 "the error \"Incomplete or invalid file "
                                                 "association\".\r\n\r\n") +
                                  guide});
  }

  void waitingForAChild() {
    auto &s = clsShell::instance();
    QVERIFY(s.RunCommandLineAndWait({QStringLiteral("true")}, false, 10));
    QVERIFY(!s.RunCommandLineAndWait({QStringLiteral("/no/such/program")}, false, 10));
    QVERIFY(!s.RunCommandLineAndWait({QStringLiteral("sleep"), QStringLiteral("30")}, false, 1));
  }

  void noPdfViewer() {
    qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/empty")).toUtf8());
    const bool installed = clsAdobeAcrobat::instance().IsPDFViewerProgramInstalled();
    clsAdobeAcrobat::instance().ViewPDFDocument(QStringLiteral("/tmp/ReadMe.pdf"));
    qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toUtf8());
    QVERIFY(!installed);
    QCOMPARE(prompts, QStringList{"16 There is not a PDF viewer program installed."});
  }

  void proxyServerValues_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    QTest::newRow("host and port") << "proxy.example:8080"
                                   << "proxy.example" << 8080;
    QTest::newRow("per protocol") << "http=proxy:3128;https=proxy:3129"
                                  << "http=proxy" << 3128;
    QTest::newRow("no colon") << "proxy.example"
                              << "proxy.example" << 0;
  }
  void proxyServerValues() {
    QFETCH(QString, value);
    QFETCH(QString, address);
    QFETCH(int, port);
    QCOMPARE(clsMicrosoftInternetExplorer::ProxyAddressOf(value), address);
    QCOMPARE(clsMicrosoftInternetExplorer::ProxyPortOf(value), port);
  }

  void proxyFromTheEnvironment() {
    const char *names[] = {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY"};
    for (const char *n : names) {
      qunsetenv(n);
    }
    auto &ie = clsMicrosoftInternetExplorer::instance();
    QVERIFY(!ie.AreProxySettingsEnabled());
    QVERIFY(ie.ProxyAddress().isEmpty());
    QCOMPARE(ie.ProxyPort(), 0);
    qputenv("http_proxy", "http://user:secret@proxy.example:3128/");
    QVERIFY(ie.AreProxySettingsEnabled());
    QCOMPARE(ie.ProxyAddress(), QStringLiteral("proxy.example"));
    QCOMPARE(ie.ProxyPort(), 3128);
    QVERIFY(!clsMicrosoftInternetExplorer::ProxyServerFromEnvironment().contains(
        QStringLiteral("secret")));
    qunsetenv("http_proxy");
    QCOMPARE(ie.InstalledVersionDescription(), QStringLiteral("Not installed"));
  }
};

MDR_TEST(tst_clsShell)
#include "tst_clsShell.moc"
