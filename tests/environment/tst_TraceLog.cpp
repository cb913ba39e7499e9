/*
 * Checks the daily trace log written through clsLog and gMDRLogs, and the version texts that go
 * into its header. One set of folder roots, the en-US region and a fixed clock are installed
 * before the first test and shared by all of them, so file names and line prefixes can be compared
 * as exact text. Log files also stay between tests, so a test that counts lines depends on who
 * wrote to its file before. A test that moves the clock to another day has to put it back, because
 * later tests expect 20240305 in the names.
 */
#include "EnvRoots.h"
#include "core/Clock.h"
#include "core/RegionalProvider.h"
#include "environment/clsLog.h"
#include "environment/clsMDRFileFolders.h"
#include "environment/clsMDRProgramVersion.h"
#include "mdrtest.h"

#include <QFile>
#include <QFileInfo>
#include <QtTest>

class tst_TraceLog : public QObject {
  Q_OBJECT
  std::unique_ptr<envtest::Roots> roots;
  std::unique_ptr<rt::ScopedRegionalProvider> region;
  // Shared with the clock provider, so moving the time through this pointer changes what the log
  // sees at its next call.
  std::shared_ptr<rt::FixedClock> clock;

  // Read without text translation, so "\r\n" stays visible. A file that cannot be opened gives the
  // same empty result as an empty one.
  static QByteArray bytesOf(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // Splits at "\n" only, so each line keeps its "\r". The empty piece after the last line end is
  // dropped: "a\r\nb\r\n" gives "a\r" and "b\r".
  static QList<QByteArray> linesOf(const QString &path) {
    QList<QByteArray> lines = bytesOf(path).split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty()) {
      lines.removeLast();
    }
    return lines;
  }

private slots:
  void initTestCase() {
    roots = std::make_unique<envtest::Roots>(); // before the shared folders are first used
    region = std::make_unique<rt::ScopedRegionalProvider>(QStringLiteral("en-US"));
    clock = std::make_shared<rt::FixedClock>(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 123)));
    rt::setClockProvider(clock);
  }
  void cleanupTestCase() { rt::setClockProvider(nullptr); }

  void versionTexts_data() {
    QTest::addColumn<int>("revision");
    QTest::addColumn<QString>("beta");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("description");
    QTest::newRow("three digits") << 2 << ""
                                  << "20.10.002"
                                  << "2020 October Release (20.10.002)";
    // Three digits are a minimum width: 2 is padded to 002, while 1234 keeps its four digits.
    QTest::newRow("never cut") << 1234 << ""
                               << "20.10.1234"
                               << "2020 October Release (20.10.1234)";
    QTest::newRow("beta") << 2 << "3"
                          << "20.10.002 Beta 3"
                          << "2020 October Release (20.10.002 Beta 3)";
  }
  void versionTexts() {
    QFETCH(int, revision);
    QFETCH(QString, beta);
    QFETCH(QString, number);
    QFETCH(QString, description);
    clsMDRProgramVersion v(20, 10, revision, beta);
    QCOMPARE(v.EXEVersionNumber(), number);
    QCOMPARE(v.EXEVersionDescription(), description);
    QCOMPARE(v.IsBetaVersion(), !beta.isEmpty());
    // The beta text has no part in this number. Version 20.10.002 gives 200000000000 + 1000000 + 2
    // = 200001000002, which needs 64 bits.
    QCOMPARE(v.EXEVersionInteger(), qint64(20) * 10000000000LL + 10 * 100000LL + revision);
  }

  void thisBuildsVersionComesFromTheBuild() {
    clsMDRProgramVersion v;
    // Only the start is compared, so a new revision does not break the test. The closing dot keeps
    // minor version 1 from matching 10.
    QVERIFY(v.EXEVersionNumber().startsWith(QString::number(MDR_VERSION_MAJOR) + "." +
                                            QString::number(MDR_VERSION_MINOR) + "."));
    QVERIFY(v.EXEVersionDescription().startsWith("20" + QString::number(MDR_VERSION_MAJOR) + " "));
    clsEXEProperties exe;
    exe.setEXEFilename(QCoreApplication::applicationFilePath());
    QCOMPARE(exe.ProductName(), QString());
  }

  void headerOncePerObjectThenOneLinePerCall() {
    clsLog log;
    log.setFilename("MDRINet");
    const QString folder = gMDRFileFolders().SharedLog() + "Log_202403/";
    QCOMPARE(log.FolderAndFilename(), folder + "MDRINet_20240305.mdrlog");
    // Setting the name and asking for the path create no file; the first write makes both folder
    // and file.
    QVERIFY(!log.DoesLogFileExist());
    log.WriteText("Verifying Windows operating system support");
    QVERIFY(QFileInfo(folder).isDir());
    const QByteArray prefix = "2024-03-05 14:07:09.123 | Service | ";
    QList<QByteArray> lines = linesOf(log.FolderAndFilename());
    // Three header lines (double rule, path, version) and the text itself.
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], prefix + QByteArray(80, '=') + "\r");
    QCOMPARE(lines[1], prefix + (folder + "MDRINet_20240305.mdrlog").toLocal8Bit() + "\r");
    QCOMPARE(lines[2],
             prefix + "Version " + gMDRProgramVersion().EXEVersionDescription().toLatin1() + "\r");
    QCOMPARE(lines[3], prefix + "Verifying Windows operating system support\r");

    // One millisecond shows that the time is read for each call and not kept from the first.
    clock->advanceMs(1);
    log.WriteSingleHorizontalLine();
    lines = linesOf(log.FolderAndFilename());
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[4], "2024-03-05 14:07:09.124 | Service | " + QByteArray(80, '-') + "\r");

    // Another object writes its own header into the same file.
    clsLog other;
    other.setFilename("MDRINet");
    other.WriteDoubleHorizontalLine();
    // Five lines so far, three for the second object's header and one for its rule.
    QCOMPARE(linesOf(log.FolderAndFilename()).size(), 9);
    QVERIFY(log.LogText().endsWith(QString(80, '=') + "\r\n"));
  }

  void startupTraceGoesToTheProgramsDailyFile() {
    gMDRLogs().WriteTextDuringProgramStartup("Initialize paths");
    const QString file =
        gMDRFileFolders().SharedLog() + "Log_202403/" + programBaseName() + "_20240305.mdrlog";
    QVERIFY(QFileInfo(file).isFile());
    // Only the end is compared, since the file may already hold a header and other startup lines.
    QVERIFY(bytesOf(file).endsWith(" | Service | Initialize paths\r\n"));
    // The next day goes to the next day's file, without a second header.
    clock->set(QDateTime(QDate(2024, 3, 6), QTime(0, 0, 1)));
    gMDRLogs().WriteTextDuringProgramStartup("Next day");
    // Put back before the checks: a failing QCOMPARE leaves the function at once, and the later
    // tests would then run on the wrong day.
    clock->set(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 123)));
    const QString next =
        gMDRFileFolders().SharedLog() + "Log_202403/" + programBaseName() + "_20240306.mdrlog";
    QCOMPARE(linesOf(next).size(), 1);
  }

  void filenameWithAFolderSetsTheFolder() {
    clsLog log;
    log.setFilename(roots->root() + "Logs/Transfer.txt");
    // The folder is taken from the name, and the extension gives way to the date and .mdrlog.
    QCOMPARE(log.FolderAndFilename(), roots->root() + "Logs/Transfer_20240305.mdrlog");
    QCOMPARE(log.LogText(), QString());
    log.DeleteLogFile(); // nothing there: nothing happens
    clsLog fixed;
    // A folder set explicitly wins over the one in a file name given afterwards.
    fixed.setFolder(roots->root() + "Fixed/");
    fixed.setFilename(roots->root() + "Elsewhere/Transfer.txt");
    QCOMPARE(fixed.Folder(), roots->root() + "Fixed/");
  }

  void textIsWrittenInTheAnsiCodePage() {
    clsLog log;
    log.setFolder(roots->root());
    log.setFilename("ansi");
    log.WriteText(QString::fromUtf8("Café € \xE2\x9C\x93"));
    // é and € have one byte each in the code page; the check mark has none and becomes "?". That
    // loss is permanent, so LogText reads back "?" too.
    QVERIFY(bytesOf(log.FolderAndFilename()).endsWith("Caf\xE9 \x80 ?\r\n"));
    QVERIFY(log.LogText().endsWith(QString::fromUtf8("Café € ?\r\n")));
    log.DeleteLogFile();
    QVERIFY(!log.DoesLogFileExist());
  }

  void aFolderThatCannotBeCreatedLeavesTheCallerRunning() {
    // A plain file stands where a parent folder would be needed, so "blocker/sub/" cannot be made.
    QFile blocker(roots->root() + "blocker");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    clsLog log;
    log.setFolder(roots->root() + "blocker/sub/");
    log.WriteText("lost");
    QVERIFY(!log.DoesLogFileExist());
    QCOMPARE(log.LogText(), QString());
  }
};

MDR_TEST(tst_TraceLog)
#include "tst_TraceLog.moc"
