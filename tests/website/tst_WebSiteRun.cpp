// The web-site run on the fixture shop: what each data script and the
// accounts script publish, read back with the identifiers a visitor would
// type (compared with a golden file), that nothing of the fixture is in any
// file in the clear, the logo, the clean-up after a failure, the shared and
// static files (the HTTPS peer's copies or the installed templates) and the
// publication to a folder on another file system, the FTP peer and the SFTP
// peer, also through a connection that breaks off mid-upload.
#include "WebSiteFixture.h"

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

class tst_WebSiteRun : public WebSiteTest {
  Q_OBJECT

  // The fixture shop of the back end, its orders inside the publication
  // window on either: on MariaDB the server's own clock decides, and the
  // same orders fall inside the window when it ends 60 days after the
  // newer completion date.
  void openForPublishing(const QString &backend) {
    open(backend);
    if (backend == QLatin1String("mysql")) {
      option(QStringLiteral("AdditionalDays"),
             QString::number(QDate(2024, 2, 20).daysTo(QDate::currentDate()) + 60));
    }
  }

private slots:
  void initTestCase() { startClock(); }
  void cleanupTestCase() { stopClock(); }
  void cleanup() { closeShop(); }

  // The same golden files on the embedded database and on the MariaDB peer:
  // the publication window is counted in days in both dialects.
  void publishes_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("extended");
    QTest::newRow("embedded") << QStringLiteral("access") << false;
    QTest::newRow("embedded, extended reference look-up") << QStringLiteral("access") << true;
    QTest::newRow("mysql") << QStringLiteral("mysql") << false;
    QTest::newRow("mysql, extended reference look-up") << QStringLiteral("mysql") << true;
  }
  void publishes() {
    QFETCH(QString, backend);
    QFETCH(bool, extended);
    if (backend == QLatin1String("mysql") && !apptest::haveMySql()) {
      QSKIP("MariaDB peer not running (MDR_PEER_MYSQL_* not set)");
    }
    openForPublishing(backend);
    option(QStringLiteral("ExtendedReferenceLookup"),
           extended ? QStringLiteral("1") : QStringLiteral("0"));
    QVERIFY(ProcessWebSiteRepairStatus());
    compareGolden(golden(extended),
                  extended ? QStringLiteral("extended.txt") : QStringLiteral("plain.txt"));
    // The announced total and the per-file lines.
    const QString total = extended ? QStringLiteral("67") : QStringLiteral("47");
    QCOMPARE(logCount(QStringLiteral("Creating web file 1 of ") + total + QStringLiteral(": %")),
             1);
    QCOMPARE(logCount(QStringLiteral("Creating web file %1 of %2: %mdrm.js\"")
                          .arg(extended ? 66 : 46)
                          .arg(total)),
             1);
    // A missing amount and a tracking number without a method are named,
    // in one line for the order.
    QCOMPARE(logCount(QStringLiteral("DATA ERROR: Repair order 1239 has no ROParts (published as "
                                     "0); a tracking number but no shipping method (ROShipVia;%")),
             1);
    QCOMPARE(logCount(QStringLiteral("DATA ERROR: %")), 1);
    QCOMPARE(logCount(QStringLiteral("Critical Error%")), 0);
    QCOMPARE(gWebContactValues,
             QStringLiteral("<br><a href=\"mailto:desk@shop.example\">desk@shop.example</a>"
                            "<br><a target=\"_blank\" href=\"https://shop.example\">"
                            "https://shop.example</a>"));
    QCOMPARE(gWebAddressBlock,
             QStringLiteral("1 Main St<br>Springfield, IL&nbsp;&nbsp;62701<br>USA"));
    QCOMPARE(gWebUpdateInterval, QStringLiteral("hour"));
  }

  // A reference and a serial number with accented letters are published
  // by what a visitor types for them, with the accents or without (the
  // page folds the letters as the run does): the plain letters, in both
  // dialects.
  void publishesAccentedIdentifiersFolded_data() {
    QTest::addColumn<QString>("backend");
    QTest::newRow("embedded") << QStringLiteral("access");
    QTest::newRow("mysql") << QStringLiteral("mysql");
  }
  void publishesAccentedIdentifiersFolded() {
    QFETCH(QString, backend);
    if (backend == QLatin1String("mysql") && !apptest::haveMySql()) {
      QSKIP("MariaDB peer not running (MDR_PEER_MYSQL_* not set)");
    }
    openForPublishing(backend);
    addOrder(Order{1252, 101, 101, 1, QStringLiteral("r\u00e9f. 1000/3"), QString(), QString(),
                   QStringLiteral("\u00c9C-18"), QStringLiteral("Alice Smith"),
                   QStringLiteral("Stra\u00dfe"), QStringLiteral("X6")});
    QVERIFY(ProcessWebSiteRepairStatus());
    const int it = webpublish::kLookupIterations;
    const QList<Candidate> typed = {{QStringLiteral("R=REF10003&S=EC18"), it},
                                    {QStringLiteral("O=1252&R=REF10003"), it},
                                    {QStringLiteral("O=1252&S=EC18"), it}};
    QHash<QString, webpublish::DerivedKey> keys;
    // By number in the file of its last digit; by reference in the file of
    // the folded reference's last character (3).
    const QString byNumber = readBack(workFolder() + QStringLiteral("mdrd2.js"), typed, keys);
    const QString byReference = readBack(workFolder() + QStringLiteral("mdrx1.js"), typed, keys);
    QVERIFY2(byNumber.contains(QStringLiteral("O=1252&R=REF10003 => ")), qPrintable(byNumber));
    QVERIFY2(byNumber.contains(QStringLiteral("O=1252&S=EC18 => ")), qPrintable(byNumber));
    QVERIFY2(byReference.contains(QStringLiteral("R=REF10003&S=EC18 => ")),
             qPrintable(byReference));
    // The stored texts still show as the shop wrote them.
    QVERIFY2(byReference.contains(QStringLiteral("R\u00c9F. 1000/3|\u00c9C-18")),
             qPrintable(byReference));
  }

  // The address above the results holds the lines the shop has, each
  // separator only between parts that are there.
  void addressBlockOfWhatTheShopHas_data() {
    QTest::addColumn<QString>("columns");
    QTest::addColumn<QString>("block");
    QTest::newRow("no address") << QStringLiteral("CoAddress1=NULL,CoAddress2='',CoCity=NULL,"
                                                  "CoProvince='',CoPostalCode=NULL,CoCountry=''")
                                << QString();
    QTest::newRow("city only") << QStringLiteral(
        "CoAddress1='',CoCity='Springfield',CoProvince=NULL,CoPostalCode='',CoCountry=NULL")
                               << QStringLiteral("Springfield");
    QTest::newRow("province and postal code")
        << QStringLiteral("CoAddress1='',CoCity='',CoProvince='IL',CoPostalCode='62701',"
                          "CoCountry=''")
        << QStringLiteral("IL&nbsp;&nbsp;62701");
    QTest::newRow("street, city and country")
        << QStringLiteral("CoAddress2='Unit 4',CoProvince='',CoPostalCode=''")
        << QStringLiteral("1 Main St<br>Unit 4<br>Springfield<br>USA");
  }
  void addressBlockOfWhatTheShopHas() {
    QFETCH(QString, columns);
    QFETCH(QString, block);
    open(QStringLiteral("access"));
    exec(QStringLiteral("UPDATE Company SET ") + columns);
    QVERIFY(ProcessWebSiteRepairStatus());
    QCOMPARE(gWebAddressBlock, block);
  }

  void nothingInTheClear() {
    open(QStringLiteral("access"));
    option(QStringLiteral("ExtendedReferenceLookup"), QStringLiteral("1"));
    QVERIFY(ProcessWebSiteRepairStatus());
    const QStringList files = workFiles();
    QVERIFY(files.size() >= 31);
    for (const QString &name : files) {
      QByteArray raw;
      QString text = readUtf16(workFolder() + name, &raw);
      if (!name.endsWith(QLatin1String(".js"))) {
        text = QString::fromLatin1(raw); // the pages are ANSI files
      }
      QVERIFY(!text.isEmpty());
      for (const QString &secret : g_secrets) {
        QVERIFY2(!text.contains(secret), qPrintable(name + QStringLiteral(" holds ") + secret));
        QVERIFY2(!raw.contains(secret.toLatin1()),
                 qPrintable(name + QStringLiteral(" holds ") + secret));
      }
    }
  }

  void saltStaysAcrossRuns() {
    open(QStringLiteral("access"));
    QVERIFY(ProcessWebSiteRepairStatus());
    const QString salt = rt::TextOf(mod35Scheduler::GetQueueProcessOption(
        mdrapp::ptWebSite, QStringLiteral("PublishSalt"), rt::Variant(QString())));
    QVERIFY(webpublish::IsSiteSalt(salt));
    QVERIFY(ProcessWebSiteRepairStatus());
    QVERIFY(readUtf16(workFolder() + QStringLiteral("mdrd4.js")).contains(salt));
  }

  // Under the program's own umask (nothing for other accounts) the site
  // still reaches the web server's account: files rw-r--r--, the folders
  // made on the way rwxr-xr-x.
  void deliversIntoAFolder() {
    open(QStringLiteral("access"));
    const QString site = QDir(mdrtest::scratchDir()).filePath(QStringLiteral("site"));
    QDir(site).removeRecursively();
    const QString dest = site + QStringLiteral("/a/b/");
    option(QStringLiteral("DestinationType"), QStringLiteral("1"));
    option(QStringLiteral("DestinationDiskFolder"), dest);
    const mode_t umaskBefore = ::umask(S_IRWXO);
    const bool ran = ProcessWebSiteRepairStatus();
    ::umask(umaskBefore);
    QVERIFY(ran);
    QVERIFY(QFileInfo::exists(dest + QStringLiteral("mdrd4.js")));
    QVERIFY(QFileInfo::exists(dest + QStringLiteral("mdrm.js")));
    QCOMPARE(workFiles(), QStringList());
    const QFileDevice::Permissions modes = QFileDevice::Permissions(0x7077);
    for (const char *name : {"mdrd4.js", "mdrsearch.htm", "index.shtml", "mdrstyles.css"}) {
      QCOMPARE(QFileInfo(dest + QLatin1String(name)).permissions() & modes, kPublishedFile);
    }
    for (const QString &folder : {site, site + QStringLiteral("/a"), dest}) {
      QCOMPARE(QFileInfo(folder).permissions() & modes, kPublishedFolder);
    }
  }

  void refusesAFolderWithoutDrive() {
    open(QStringLiteral("access"));
    option(QStringLiteral("DestinationType"), QStringLiteral("1"));
    option(QStringLiteral("DestinationDiskFolder"), QString());
    QVERIFY(!ProcessWebSiteRepairStatus());
    QCOMPARE(logCount(QStringLiteral("Critical Error:Invalid configured drive \"\"")), 1);
    QCOMPARE(workFiles(), QStringList());
  }

  void logo() {
    open(QStringLiteral("access"));
    const QString dir = QDir(mdrtest::scratchDir()).filePath(QStringLiteral("pics"));
    QDir().mkpath(dir);
    const QString picture = dir + QStringLiteral("/My Logo (new).png");
    QImage image(120, 40, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QVERIFY(image.save(picture));
    option(QStringLiteral("RepairStatusLogoPath"), picture);
    QVERIFY(ProcessWebSiteRepairStatus());
    QCOMPARE(gWebLogoFileName, QStringLiteral("My_Logo_new.png"));
    QCOMPARE(gWebLogoWidth, 120);
    QVERIFY(QFileInfo::exists(workFolder() + QStringLiteral("My_Logo_new.png")));

    // Not a picture: a warning, and the run goes on without a logo.
    const QString notPicture = dir + QStringLiteral("/logo.gif");
    QFile f(notPicture);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("no picture");
    f.close();
    option(QStringLiteral("RepairStatusLogoPath"), notPicture);
    QVERIFY(ProcessWebSiteRepairStatus());
    QCOMPARE(logCount(QStringLiteral("Warning: Unable to load the logo file %")), 1);
    QCOMPARE(gWebLogoFileName, QString());
    QCOMPARE(gWebLogoWidth, 0);

    // Too large a picture is not published either; the line's details say
    // why.
    const QString wide = dir + QStringLiteral("/wide.png");
    QImage banner(2400, 40, QImage::Format_RGB32);
    banner.fill(Qt::blue);
    QVERIFY(banner.save(wide));
    option(QStringLiteral("RepairStatusLogoPath"), wide);
    QVERIFY(ProcessWebSiteRepairStatus());
    QCOMPARE(logCount(QStringLiteral("Warning: Unable to load the logo file %")), 2);
    QCOMPARE(gWebLogoFileName, QString());
    QVERIFY(!QFileInfo::exists(workFolder() + QStringLiteral("wide.png")));
    {
      ado::Recordset rs = gShopConnection.OpenReadOnly(
          QStringLiteral("SELECT LogDetails FROM VavarazoRozezuvLog WHERE LogMessage LIKE "
                         "'Warning: Unable to load the logo file %wide.png\"'"));
      QVERIFY(!rs.Eof());
      QVERIFY(rt::TextOf(rs.value(0)).contains(QStringLiteral("2400 x 40 pixels")));
    }

    option(QStringLiteral("RepairStatusLogoPath"), dir + QStringLiteral("/missing.png"));
    QVERIFY(ProcessWebSiteRepairStatus());
    QCOMPARE(logCount(QStringLiteral("Warning: Unable to find the logo file %")), 1);
  }

  void registersAsProcessType9() {
    mdrapp::ProcessRunnerTable table;
    RegisterProcessRunner(table);
    QVERIFY(table.find(mdrapp::ptWebSite) != nullptr);
    QVERIFY(table.find(mdrapp::ptPurchaseOrders) == nullptr);
    setWebYield({});
  }

  void failureRemovesWrittenFiles() {
    open(QStringLiteral("access"));
    // The accounts script's selection fails after the data scripts are written.
    exec(QStringLiteral("DROP TABLE Customers"));
    QVERIFY(!ProcessWebSiteRepairStatus());
    QCOMPARE(logCount(QStringLiteral("Critical Error: %")), 1);
    QCOMPARE(workFiles(), QStringList());
  }

  // The whole site arrives byte for byte and replaces an older one (a
  // read-only file too); the shop's own files stay; nothing is left in the
  // work folder or under a passing name.
  void publishesAFixtureSite_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("folder on another file system") << QStringLiteral("folder");
    QTest::newRow("FTP") << QStringLiteral("ftp");
    QTest::newRow("FTP, a server that hides dot files") << QStringLiteral("proftpd");
    QTest::newRow("SFTP, hosted service") << QStringLiteral("sftp");
  }
  void publishesAFixtureSite() {
    QFETCH(QString, kind);
    open(QStringLiteral("access"));
    WebSiteRun run = fixtureSite();
    const QString root = target(kind, run);
    if (root.isEmpty()) {
      QSKIP(qPrintable(missingPeer(kind)));
    }
    for (const QString &n : QDir(root).entryList(QDir::Files | QDir::Hidden)) {
      QFile::remove(root + n);
    }
    QMap<QString, QByteArray> expected;
    for (const QString &path : run.WebFileList + run.TemplateFileList) {
      expected.insert(QFileInfo(path).fileName(), readBytes(path));
    }
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
      writeBytes(root + it.key(), "old " + it.key().toLatin1());
    }
    QFile::setPermissions(root + QStringLiteral("mdrd0.js"), QFileDevice::ReadOwner);
    writeBytes(root + QStringLiteral("shop.htm"), "the shop's own page");
    expected.insert(QStringLiteral("shop.htm"), "the shop's own page");
    // Passing files of a run that was killed: the hidden ones and the older
    // visible form of a published name go; the shop's own ".part" stays.
    // (A server that hides dot files shows no hidden one that no run wrote
    // down: killedUploadLeavesNoPassingFile.)
    if (kind != QLatin1String("proftpd")) {
      writeBytes(root + QStringLiteral(".mdrsearch.htm.part"), "cut off");
      writeBytes(root + QStringLiteral(".gone.js.part"), "cut off");
    }
    writeBytes(root + QStringLiteral("mdrf.js.part"), "cut off");
    writeBytes(root + QStringLiteral("notes.part"), "the shop's own file");
    expected.insert(QStringLiteral("notes.part"), "the shop's own file");

    QVERIFY(DistributeWebFiles(run));
    QCOMPARE(snapshot(root), expected);
    QCOMPARE(QDir(workFolder()).entryList(QDir::Files), QStringList());
    QVERIFY(QFileInfo::exists(templates() + QStringLiteral("md5.js")));
    QCOMPARE(logCount(QStringLiteral("Successfully % 16 web site files to %")), 1);
    QCOMPARE(logCount(QStringLiteral("%file 16 of 16 from %")), 1);
    QCOMPARE(logCount(QStringLiteral("Critical%")), 0);
    if (kind == QLatin1String("folder")) {
      QDir(root).removeRecursively();
    }
  }

  // A run killed in the middle of its upload leaves hidden passing files on
  // a server whose listings leave dot files out, one of them of a page that
  // the next run no longer publishes: the next run deletes them all, by the
  // names written down before each send.
  void killedUploadLeavesNoPassingFile() {
    open(QStringLiteral("access"));
    WebSiteRun run = fixtureSite();
    const QString root = target(QStringLiteral("proftpd"), run);
    if (root.isEmpty()) {
      QSKIP(qPrintable(missingPeer(QStringLiteral("proftpd"))));
    }
    const auto files = [&] { return QDir(root).entryList(QDir::Files | QDir::Hidden); };
    for (const QString &n : files()) {
      QFile::remove(root + n);
    }
    // A page of this run only, sent first.
    const QString gone = run.WebWorkFolder + QStringLiteral("gone.htm");
    writeBytes(gone, QByteArray(30000, 'g'));
    run.WebFileList.prepend(gone);
    const pid_t child = ::fork();
    if (child == 0) {
      gCurrentProcessLogLevel = 0; // the parent's shop file takes no lines from here
      DistributeWebFiles(run);
      ::_exit(3);
    }
    QVERIFY(child > 0);
    // Killed once the page has arrived under its passing name and the next
    // file is on its way.
    QTRY_VERIFY_WITH_TIMEOUT(files().size() >= 2 &&
                                 QFileInfo(root + QStringLiteral(".gone.htm.part")).size() == 30000,
                             60000);
    ::kill(child, SIGKILL);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFSIGNALED(status));

    WebSiteRun next = fixtureSite();
    target(QStringLiteral("proftpd"), next);
    QStringList published;
    for (const QString &path : next.WebFileList + next.TemplateFileList) {
      published << QFileInfo(path).fileName();
    }
    published.sort();
    QVERIFY(DistributeWebFiles(next));
    QStringList left = files();
    left.sort();
    QCOMPARE(left, published);
    QCOMPARE(logCount(QStringLiteral("Removed % passing files left by an earlier run")), 1);
  }

  // A server that goes away mid-upload, or one whose host key is not known:
  // the run fails with one critical line, the published site stays as the
  // run before left it, and the work folder is emptied.
  void keepsTheOldSiteWhenAnUploadFails_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("FTP, connection broken off") << QStringLiteral("ftp");
    QTest::newRow("SFTP, connection broken off") << QStringLiteral("sftp");
    QTest::newRow("SFTP, unknown host key") << QStringLiteral("sftp, unknown host key");
  }
  void keepsTheOldSiteWhenAnUploadFails() {
    QFETCH(QString, kind);
    open(QStringLiteral("access"));
    WebSiteRun probe;
    const QString root =
        target(kind.left(4) == QLatin1String("sftp") ? QStringLiteral("sftp") : kind, probe);
    if (root.isEmpty()) {
      QSKIP(qPrintable(missingPeer(kind)));
    }
    for (const QString &n : QDir(root).entryList(QDir::Files)) {
      QFile::remove(root + n);
    }
    QVERIFY(ProcessWebSiteRepairStatus());
    const QMap<QString, QByteArray> before = snapshot(root);
    QVERIFY(before.contains(QStringLiteral("mdrsearch.htm")));
    // Every generated file, the three shared and the seven static ones, and
    // the pages' script library with its licences.
    QCOMPARE(before.size(), logCount(QStringLiteral("Creating web file %")) + 3 + 9);

    const bool ftp = kind == QLatin1String("ftp");
    CuttingRelay relay(mdrtest::peerEnv(ftp ? "MDR_PEER_FTP_PORT" : "MDR_PEER_SFTP_PORT"),
                       ftp ? QStringList{QStringLiteral("--command"), QStringLiteral("STOR"),
                                         QStringLiteral("--count"), QStringLiteral("3")}
                           : QStringList{QStringLiteral("--bytes"), QStringLiteral("20000")});
    QVERIFY(relay.port() != 0);
    const bool broken = kind != QLatin1String("sftp, unknown host key");
    target(kind, probe, broken ? relay.port() : 0);
    QVERIFY(!ProcessWebSiteRepairStatus());
    QCOMPARE(relay.cut(), broken);
    QCOMPARE(logCount(QStringLiteral("Critical FTP Error: %")), 1);
    QCOMPARE(logCount(QStringLiteral("Critical Error%")), 0);
    QCOMPARE(logCount(QStringLiteral("Successfully uploaded %")), 1);
    QMap<QString, QByteArray> after = snapshot(root);
    // Whatever the broken upload left is hidden: no visitor's listing shows it.
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
      QVERIFY2(!it.key().endsWith(QLatin1String(".part")) || it.key().startsWith(QLatin1Char('.')),
               qPrintable(it.key()));
    }
    after.removeIf([](const auto &it) { return it.key().endsWith(QLatin1String(".part")); });
    QVERIFY(after == before);
    QCOMPARE(QDir(workFolder()).entryList(QDir::Files), QStringList());
    // The next run that gets through leaves no passing file behind.
    if (broken) {
      target(kind, probe);
      QVERIFY(ProcessWebSiteRepairStatus());
      const QStringList left = snapshot(root).keys().filter(QStringLiteral(".part"));
      QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char(' '))));
    }
  }

  // The shared scripts come from the hosted service's folder over HTTPS;
  // where it has none, or the address is not https, the installed
  // templates take their place, and a version script that is nowhere is
  // published empty (made in the work folder, never in the installation).
  void takesTheSharedFiles_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("fromService");
    QTest::newRow("from the hosted service") << QStringLiteral("https:shared/") << true;
    QTest::newRow("service without the files") << QStringLiteral("https:none/") << false;
    QTest::newRow("plain http address") << QStringLiteral("http:shared/") << false;
    QTest::newRow("no address") << QString() << false;
  }
  void takesTheSharedFiles() {
    QFETCH(QString, folder);
    QFETCH(bool, fromService);
    const QString https = mdrtest::peerEnv("MDR_PEER_HTTPS_PORT");
    if (https.isEmpty()) {
      QSKIP("HTTP peer not running (start scripts/peers-start)");
    }
    open(QStringLiteral("access"));
    const QString served = mdrtest::peerEnv("MDR_PEER_HTTP_ROOT") + QStringLiteral("/shared/");
    const QByteArray mainJs = "var served = 'main';\r\n\xc3\xa9";
    writeBytes(served + QStringLiteral("main.js"), mainJs);
    writeBytes(served + QStringLiteral("qrcode.min.js"), "var qr = 1;");
    writeBytes(served + QStringLiteral("v3.js"), "var v = 3;");
    SetSharedFileTls({mdrtest::peerEnv("MDR_PEER_TLS_CA"), QString()});
    const QString scheme = folder.section(QLatin1Char(':'), 0, 0);
    installationSetting("RSSharedFolderURL",
                        folder.isEmpty() ? QString()
                                         : QStringLiteral("%1://127.0.0.1:%2/%3")
                                               .arg(scheme,
                                                    scheme == QLatin1String("https")
                                                        ? https
                                                        : mdrtest::peerEnv("MDR_PEER_HTTP_PORT"),
                                                    folder.section(QLatin1Char(':'), 1)));
    installationSetting("SharedScriptVersion", QStringLiteral("3"));
    WebSiteRun run;
    run.WebWorkFolder = workFolder();
    WriteSharedAndStaticFiles(run);
    installationSetting("RSSharedFolderURL", QString());
    SetSharedFileTls({});

    const QString w = workFolder();
    QCOMPARE(run.WebFileList,
             QStringList({w + QStringLiteral("main.js"), w + QStringLiteral("qrcode.min.js"),
                          w + QStringLiteral("v3.js")}));
    QCOMPARE(readBytes(w + QStringLiteral("main.js")),
             fromService ? mainJs : readBytes(templates() + QStringLiteral("main.js")));
    QCOMPARE(readBytes(w + QStringLiteral("v3.js")),
             fromService ? QByteArray("var v = 3;") : QByteArray("\xff\xfe"));
    QVERIFY(!QFileInfo::exists(templates() + QStringLiteral("v3.js")));
    QCOMPARE(logCount(QStringLiteral("Could not download %. Skipped")), fromService ? 0 : 3);
    QCOMPARE(
        logCount(QStringLiteral("Warning: The shared web files are taken only from an https%")),
        scheme == QLatin1String("http") ? 1 : 0);
    // The seven static files, then the pages' script library and its licences.
    QCOMPARE(run.TemplateFileList.size(), 9);
    QVERIFY(run.TemplateFileList.last().endsWith(QLatin1String("/mdrcrypto-licence.txt")));
    for (const QString &p : run.TemplateFileList) {
      QVERIFY2(QFileInfo(p).isFile(), qPrintable(p));
      // The shipped pictures are pictures.
      QVERIFY2(!p.endsWith(QLatin1String(".gif")) || !QImage(p).isNull(), qPrintable(p));
    }
  }
};

MDR_TEST(tst_WebSiteRun)
#include "tst_WebSiteRun.moc"
