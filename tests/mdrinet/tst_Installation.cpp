// "cmake --install" into a fresh prefix lays out the programs, their files
// and the service's unit; the installed program, run as the service with
// the installation left untouched, opens a shop database and keeps all it
// writes in the machine-wide state folder.
#include "ShopFiles.h"
#include "core/Variant.h"
#include "database/Ado.h"
#include "environment/clsMDRRegistrySettings.h"
#include "mdrtest.h"

#include <QDirIterator>
#include <QProcess>
#include <QtTest>

namespace {

// Every file below the folder with its size and time of change.
QStringList listing(const QString &folder) {
  // Lists what lies below the folder as sorted "path|size|time" lines, so that two listings can be
  // compared with QCOMPARE. Folders are listed too, so a file that was created and removed again
  // still shows through its folder's changed time.
  QStringList out;
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    // The time is taken in milliseconds, so a file rewritten at the same size still gives a
    // different line.
    const QFileInfo fi(it.next());
    out << fi.filePath() + QLatin1Char('|') + QString::number(fi.size()) + QLatin1Char('|') +
               QString::number(fi.lastModified().toMSecsSinceEpoch());
  }
  // QDirIterator promises no order, so without the sort two listings of an unchanged tree could
  // differ.
  out.sort();
  return out;
}

// Taking write access away clears the bit for owner, group and others, but giving it back sets it
// for the owner alone. A folder with mode 0775 becomes 0555 and then 0755, which is enough to
// delete the scratch folder later.
void setWritable(const QString &folder, bool writable) {
  QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                  QDirIterator::Subdirectories);
  // The paths are collected before any mode changes, so the walk does not run over a tree that is
  // being altered. The folder itself goes in by hand because the iterator returns just what lies
  // below it.
  QStringList all{folder};
  while (it.hasNext()) {
    all << it.next();
  }
  for (const QString &path : all) {
    QFileInfo fi(path);
    // Changing the permissions of a link changes its target, which may lie outside the folder.
    if (fi.isSymLink()) {
      continue;
    }
    QFile::Permissions p = QFile::permissions(path);
    const QFile::Permissions w =
        QFile::WriteOwner | QFile::WriteUser | QFile::WriteGroup | QFile::WriteOther;
    QFile::setPermissions(path, writable ? (p | QFile::WriteOwner | QFile::WriteUser) : (p & ~w));
  }
}

// Opens and closes its own connection on each call, so the polling loop below holds no connection
// to the shop between two looks.
int sessionRows(const QString &shop) {
  ado::Connection c;
  c.Open(QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;DATA SOURCE=") + shop, 1);
  const int n = rt::CLng(c.OpenReadOnly(QStringLiteral("SELECT COUNT(*) FROM Session")).value(0));
  c.Close();
  return n;
}

} // namespace

// The slots run in the order they are declared and share the one prefix that initTestCase() fills.
// A failed QVERIFY there keeps the others from running, since there would be nothing to look at.
class tst_Installation : public QObject {
  Q_OBJECT

  QString prefix_;
  QString share_;

private slots:
  void initTestCase() {
    prefix_ = mdrtest::scratchDir() + "/prefix";
    share_ = prefix_ + "/share/mendora/";
    QProcess install;
    // Error output is merged into standard output, so the readAll() in the failure message also
    // shows what cmake wrote to stderr.
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral("cmake"),
                  {QStringLiteral("--install"), QStringLiteral(MDR_BUILD_DIR),
                   QStringLiteral("--prefix"), prefix_});
    QVERIFY(install.waitForFinished(120000));
    QVERIFY2(install.exitCode() == 0, install.readAll().constData());
  }
  // A failed check leaves the read-only test before its own last line, so write access is given
  // back here as well. Otherwise the folders could not be emptied when the scratch folder is
  // cleared.
  void cleanupTestCase() { setWritable(prefix_, true); }

  void layout_data() {
    QTest::addColumn<QString>("file");
    // Each path becomes a row of its own, so a missing file is reported by name and the rest are
    // still checked.
    for (const char *f :
         {"bin/MDRINet", "bin/MDRINetAutoStart", "lib/mendora/mdrjet.so",
          "share/mendora/Template/dbsecurity.kvq",
          "share/mendora/Resources/Data/StaticData.mdrmdb",
          "share/mendora/Resources/Database Version Templates/MDRDatabaseTemplate_Current.mdrdbtv",
          "share/mendora/Print/reports.kvq", "share/mendora/Export/exports.kvq",
          "share/mendora/Documents/ReadMe.html", "share/mendora/Documents/LicenseAgreement.html",
          "share/mendora/Help/mdr.html", "share/mendora/schema/shop.schema",
          "share/mendora/config/registry/HKEY_LOCAL_MACHINE.xml",
          "lib/systemd/system/MDRVavarazoRozezuv.service"}) {
      QTest::newRow(f) << QString::fromLatin1(f);
    }
  }
  void layout() {
    QFETCH(QString, file);
    QVERIFY2(QFileInfo(prefix_ + "/" + file).isFile(), qPrintable(file));
  }

  void installationValuesAndUnit() {
    QFile values(share_ + "config/registry/HKEY_LOCAL_MACHINE.xml");
    QVERIFY(values.open(QIODevice::ReadOnly));
    const QString v = QString::fromUtf8(values.readAll());
    QVERIFY(v.contains("InstallVersion"));
    QVERIFY(v.contains("26.12.101"));
    QFile unit(prefix_ + "/lib/systemd/system/MDRVavarazoRozezuv.service");
    QVERIFY(unit.open(QIODevice::ReadOnly));
    const QString u = QString::fromUtf8(unit.readAll());
    // The newlines on both sides pin the whole line: an extra argument or another prefix fails.
    // The path must be the prefix given at install time, not one fixed at build time.
    QVERIFY2(u.contains("\nExecStart=" + prefix_ + "/bin/MDRINet\n"), qPrintable(u));
    QVERIFY(u.contains("\nUser=mendora\nGroup=mendora\n"));
    QVERIFY(u.contains("\nRestart=on-failure\n"));
  }

  // The demo tool on an installation folder without the shop schema names
  // the file it could not read and where it looked for it (it said only "No
  // such file or directory").
  void demoSetupNamesAMissingSchema_data() {
    QTest::addColumn<QString>("variable"); // what chooses the folder looked in
    QTest::newRow("installation folder") << "MDR_INSTALL_DIR";
    QTest::newRow("schema folder") << "MDR_SCHEMA_DIR";
  }
  void demoSetupNamesAMissingSchema() {
    QFETCH(QString, variable);
    // The lower-cased variable name gives each row its own root, for example
    // "/bare-mdr_schema_dir/", so one row cannot find what the other left behind.
    const QString root =
        mdrtest::scratchDir() + QStringLiteral("/bare-") + variable.toLower() + QLatin1Char('/');
    QDir().mkpath(root + QStringLiteral("install"));
    QDir().mkpath(root + QStringLiteral("schema"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A schema folder inherited from the test runner would be searched in the first row too and
    // hide the lookup through the installation folder.
    env.remove(QStringLiteral("MDR_SCHEMA_DIR"));
    env.remove(QStringLiteral("MDR_DEMO_SMTP_PORT"));
    env.insert(QStringLiteral("MDR_INSTALL_DIR"), root + QStringLiteral("install"));
    QString folder = root + QStringLiteral("install/schema");
    // MDR_INSTALL_DIR stays set in this row, so the test also shows that the schema variable takes
    // precedence over the installation folder.
    if (variable == QLatin1String("MDR_SCHEMA_DIR")) {
      folder = root + QStringLiteral("schema");
      env.insert(variable, folder);
    }
    QProcess tool;
    tool.setProcessEnvironment(env);
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStringLiteral(MDR_DEMO_TOOL),
               {QStringLiteral("setup"), root + QStringLiteral("demo")});
    QVERIFY(tool.waitForFinished(60000));
    const QString said = QString::fromLocal8Bit(tool.readAll());
    QCOMPARE(tool.exitCode(), 1);
    QVERIFY2(said.contains(QStringLiteral("'") + folder +
                           QStringLiteral("/shop.schema' cannot be "
                                          "read: No such file or "
                                          "directory")),
             qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral("looked for in the schema folder ") + folder),
             qPrintable(said));
    QVERIFY2(said.contains(variable), qPrintable(said));
    // The tool has to give up before it creates a shop file, or a half-made demo would be left
    // behind.
    QVERIFY(!QFileInfo::exists(root + QStringLiteral("demo/demo.mdr")));
  }

  void readOnlyInstallationRunsTheServiceOnAShopDatabase() {
    const QString shop = shoptest::newShopFile(QStringLiteral("mdr"));
    // The roots of the scratch folder (set by the test runner) are the ones
    // the installed program gets; the settings point it at the database.
    clsMDRRegistrySettings &s = gMDRRegistrySettings();
    // Entry 0 of the recent list takes the form "MDR|path". Together with the auto-open setting it
    // leads the service to this shop without any argument.
    QVERIFY(s.setRecentFile(0, QStringLiteral("MDR|") + shop));
    QVERIFY(s.setWillAutoOpenDatabase(true));
    QVERIFY(s.setWillDelayVavarazoRozezuvServiceStartup(false));
    const QString state = qEnvironmentVariable("MDR_SHARED_DIR") + "/Mendora/";

    // The modes stop an ordinary user's writes, but root is not bound by them. The comparison of
    // the two listings further down therefore catches what the modes let through.
    setWritable(prefix_, false);
    const QStringList before = listing(prefix_);

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("MDR_RUNNING_AS_SERVICE", "1");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // Nothing may come from outside the installation.
    for (const char *v :
         {"MDR_INSTALL_DIR", "MDR_INSTALL_CONFIG_DIR", "MDR_SCHEMA_DIR", "MDR_DATA_DIR"}) {
      env.remove(QString::fromLatin1(v));
    }
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(prefix_ + "/bin/MDRINet", QStringList());
    QVERIFY(program.waitForStarted(10000));
    // The service opened the database: its session row is there.
    QElapsedTimer t;
    t.start();
    int rows = 0;
    // Ends at the first session row, when the program exits early, or after 60 seconds. Watching
    // the state saves waiting out the full minute for a program that has already failed.
    while (t.elapsed() < 60000 && program.state() == QProcess::Running) {
      rows = sessionRows(shop);
      if (rows > 0) {
        break;
      }
      QTest::qWait(200);
    }
    // Output is collected here just when the program has already ended. It then serves as the
    // failure message, while a running program leaves it empty.
    const QByteArray early =
        program.state() == QProcess::Running ? QByteArray() : program.readAll();
    QVERIFY2(rows == 1, early.constData());
    // On Unix this sends SIGTERM. A process killed by the signal would count as CrashExit, so the
    // NormalExit check below demands that the service handles it and shuts down by itself.
    program.terminate();
    QVERIFY(program.waitForFinished(60000));
    QVERIFY2(program.exitStatus() == QProcess::NormalExit, program.readAll().constData());

    QCOMPARE(listing(prefix_), before);
    // What it wrote lies in the state folder.
    QVERIFY(QFileInfo::exists(state + "System/security.kvq"));
    QVERIFY(QFileInfo::exists(state + "System/credential-passphrase"));
    // At least one folder must lie below Log; files directly in it would not count.
    QVERIFY(!QDir(state + "Log").entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    setWritable(prefix_, true);
  }
};

MDR_TEST(tst_Installation)
#include "tst_Installation.moc"
