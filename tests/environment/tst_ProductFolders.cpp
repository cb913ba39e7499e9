/*
 * Runs the folder layout of clsMDRFileFolders, and the path and file helpers of clsFileFolders
 * under it, against roots that envtest::Roots sets up anew for each test. A test first plants
 * whatever files or clock it needs, then constructs the layout and compares the paths it returns
 * and the state of the disk. That order matters, because constructing the layout already moves old
 * folders. The clock provider is global to the process and is cleared after each test.
 */
#include "EnvRoots.h"
#include "core/Clock.h"
#include "core/Variant.h"
#include "environment/clsFileFolders.h"
#include "environment/clsMDRFileFolders.h"
#include "mdrtest.h"

#include <QFile>
#include <QFileInfo>
#include <QtTest>

class tst_ProductFolders : public QObject {
  Q_OBJECT
  std::unique_ptr<envtest::Roots> roots;

  // Creates missing parent folders first, so callers can name deep paths directly. A failed
  // QVERIFY in here returns from this helper only; the calling test is marked as failed but runs
  // on.
  static void touch(const QString &path, const QByteArray &content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
  }
  // A missing file reads as empty, so comparing with a non-empty text also proves that the file
  // exists.
  static QByteArray contentOf(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

private slots:
  void init() { roots = std::make_unique<envtest::Roots>(); }
  void cleanup() {
    // Without this the fixed clock of one test would still set the date for the tests after it.
    rt::setClockProvider(nullptr);
    roots.reset();
  }

  void rootsFollowTheEnvironment() {
    clsFileFolders folders;
    clsMDRFileFolders layout(&folders);
    QCOMPARE(layout.InstalledRoot(), roots->install());
    QCOMPARE(layout.InstalledData(), roots->install() + "Resources/Data/");
    QCOMPARE(layout.SharedRoot(), roots->shared() + "Mendora/");
    QCOMPARE(layout.SharedSystem(), roots->shared() + "Mendora/System/");
    QCOMPARE(layout.UserLocalDataRoot(), roots->data() + "Mendora/");
    QCOMPARE(layout.UserRoamingDataRoot(), layout.UserLocalDataRoot());
    QCOMPARE(layout.UserSystem(), roots->data() + "Mendora/System/");
    QCOMPARE(layout.UserMyDocuments(), roots->documents() + "Mendora/");
    QCOMPARE(layout.TempRoot(), roots->cache() + "Mendora/");
    QCOMPARE(layout.TempSystem(), roots->cache() + "Mendora/System/");
  }

  void foldersAreCreatedOnFirstUseButInstalledOnesAreNot() {
    clsFileFolders folders;
    QVERIFY(!QFileInfo(roots->shared() + "Mendora").exists());
    clsMDRFileFolders layout(&folders);
    // The list is built before the loop starts, so every getter has run by the first check. Each
    // path must end in exactly one slash, because file names are appended to it directly.
    for (const QString &f :
         {layout.SharedLog(), layout.SharedSystem(), layout.SharedCustomSpanishReports(),
          layout.DefaultSharedAttachedScannedDocuments(), layout.UserSystem(),
          layout.UserCustomOfficeTemplates(), layout.UserMyDocuments(), layout.TempMail(),
          layout.TempGlobalPaymentsIntegrated(), layout.TempSystem()}) {
      QVERIFY2(QFileInfo(f).isDir(), qPrintable(f));
      QVERIFY(f.endsWith('/') && !f.endsWith("//"));
    }
    QVERIFY(!QFileInfo(layout.InstalledData()).exists());
    QVERIFY(!QFileInfo(layout.InstalledDocuments()).exists());
  }

  // The folder name comes from the clock's year and month: 27 November 2020 gives Log_202011. The
  // folder is created when the month differs from that of the previous read, not on each read.
  void datedLogFolderFollowsTheMonth() {
    auto clock = std::make_shared<rt::FixedClock>(QDateTime(QDate(2020, 11, 27), QTime(14, 0)));
    rt::setClockProvider(clock);
    clsFileFolders folders;
    clsMDRFileFolders layout(&folders);
    const QString november = layout.DatedSharedLog();
    QCOMPARE(november, layout.SharedLog() + "Log_202011/");
    QVERIFY(QFileInfo(november).isDir());
    // Removed behind its back: a second read in the same month does not
    // create it again.
    QVERIFY(QDir(november).removeRecursively());
    QCOMPARE(layout.DatedSharedLog(), november);
    QVERIFY(!QFileInfo(november).exists());
    // One second into December is enough: the same layout object now returns Log_202012 and
    // creates that folder.
    clock->set(QDateTime(QDate(2020, 12, 1), QTime(0, 0, 1)));
    const QString december = layout.DatedSharedLog();
    QCOMPARE(december, layout.SharedLog() + "Log_202012/");
    QVERIFY(QFileInfo(december).isDir());
  }

  // The merge happens in the constructor of clsMDRFileFolders, so all files must be in place
  // before it. On a name clash the file already in the shared folder keeps its name and the
  // incoming one is numbered, here "MDRINet (2).log".
  void olderLogFoldersAreMergedWithoutLosingALog() {
    clsFileFolders folders;
    const QString shared = roots->shared() + "Mendora/Log/";
    touch(shared + "MDRINet.log", "kept");
    touch(roots->install() + "Log/MDRINet.log", "older");
    touch(roots->install() + "Log/other.log", "other");
    touch(roots->data() + "Mendora/Log/user.log", "user");
    touch(roots->install() + "Web/page.htm", "old");
    clsMDRFileFolders layout(&folders);
    QCOMPARE(contentOf(shared + "MDRINet.log"), QByteArray("kept"));
    QCOMPARE(contentOf(shared + "MDRINet (2).log"), QByteArray("older"));
    QCOMPARE(contentOf(shared + "other.log"), QByteArray("other"));
    QCOMPARE(contentOf(shared + "user.log"), QByteArray("user"));
    // The emptied source folders go away after the merge, and the old Web folder is removed
    // together with its page.
    QVERIFY(!QFileInfo(roots->install() + "Log").exists());
    QVERIFY(!QFileInfo(roots->data() + "Mendora/Log").exists());
    QVERIFY(!QFileInfo(roots->install() + "Web").exists());
  }

  // Adding leaves a text alone if it already ends in a slash, while removing takes off a single
  // slash, so "/srv/in//" becomes "/srv/in/". An empty text gains a slash and so turns into the
  // root.
  void folderPathTexts_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("added");
    QTest::addColumn<QString>("removed");
    QTest::newRow("empty") << ""
                           << "/"
                           << "";
    QTest::newRow("root") << "/"
                          << "/"
                          << "";
    QTest::newRow("plain") << "/srv/in"
                           << "/srv/in/"
                           << "/srv/in";
    QTest::newRow("two") << "/srv/in//"
                         << "/srv/in//"
                         << "/srv/in/";
  }
  void folderPathTexts() {
    QFETCH(QString, in);
    QFETCH(QString, added);
    QFETCH(QString, removed);
    QCOMPARE(clsFileFolders::AddEndBackslash(in), added);
    QCOMPARE(clsFileFolders::RemoveEndBackslash(in), removed);
  }

  // Surrounding blanks are trimmed and backslashes count as separators, so one call creates both A
  // and A/B. A text of blanks only must return without raising.
  void createFolderBuildsEveryLevelFromEitherSeparator() {
    clsFileFolders folders;
    const QString base = roots->root() + "made";
    folders.CreateFolder("  " + base + "\\A\\B  ");
    QVERIFY(QFileInfo(base + "/A").isDir());
    QVERIFY(QFileInfo(base + "/A/B").isDir());
    folders.CreateFolder("   ");
    QVERIFY(folders.DoesFolderExist(base + "/A/B/"));
    QVERIFY(!folders.DoesFolderExist(base + "/missing/"));
  }

  void copyNewerFilesComparesModificationTimes() {
    clsFileFolders folders;
    const QString src = roots->root() + "src/";
    const QString dst = roots->root() + "dst/";
    touch(src + "a.txt", "a");
    touch(src + "b.Txt", "b");
    touch(src + "c.csv", "c");
    touch(src + "same.txt", "new");
    touch(dst + "same.txt", "old");
    // Both copies of same.txt get an identical time. A tie does not count as newer, so the target
    // keeps "old".
    const QDateTime t(QDate(2021, 3, 1), QTime(9, 5, 7));
    for (const QString &f : {src + "same.txt", dst + "same.txt"}) {
      QFile file(f);
      QVERIFY(file.open(QIODevice::ReadWrite));
      QVERIFY(file.setFileTime(t, QFileDevice::FileModificationTime));
    }
    // The extension is matched without regard to case: "TXT" takes a.txt and b.Txt but not c.csv.
    // The target folder is passed without its closing slash on purpose, as both forms must work.
    folders.CopyNewerFilesBetweenFolders(src, roots->root() + "dst", "TXT");
    QCOMPARE(contentOf(dst + "a.txt"), QByteArray("a"));
    QCOMPARE(contentOf(dst + "b.Txt"), QByteArray("b"));
    QVERIFY(!QFileInfo(dst + "c.csv").exists());
    QCOMPARE(contentOf(dst + "same.txt"), QByteArray("old"));
    // A copy keeps its source's time, so a second run copies nothing again.
    QCOMPARE(QFileInfo(dst + "a.txt").lastModified(), QFileInfo(src + "a.txt").lastModified());
  }

  void moveFolderRaisesItsFailure() {
    clsFileFolders folders;
    const QString from = roots->root() + "from/";
    touch(from + "x.txt", "x");
    folders.MoveFolder(from, roots->root() + "to/");
    QVERIFY(QFileInfo(roots->root() + "to/x.txt").isFile());
    try {
      // The move above has already taken the source away, so this rename has nothing to work on
      // and must raise.
      folders.RenameFolder(from, roots->root() + "again/");
      QFAIL("a missing folder must raise");
    } catch (const rt::RuntimeError &e) {
      QCOMPARE(e.number(), 76);
    }
  }
};

MDR_TEST(tst_ProductFolders)
#include "tst_ProductFolders.moc"
