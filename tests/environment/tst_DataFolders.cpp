/*
 * Checks how the start-up tidy sorts out the files in the installation folder. The set-up points
 * all folders into a temporary one, lays out files for each case and runs the tidy once. The tests
 * after it only look at the result, so they don't depend on each other's order, but a new case
 * needs its files written before that single run.
 */
#include "EnvRoots.h"
#include "environment/clsMDRFileFolders.h"
#include "environment/mod35Folders.h"
#include "mdrtest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

// The start-up tidy of the installation folder: every file ends up somewhere,
// none is lost.
class tst_DataFolders : public QObject {
  Q_OBJECT
  std::unique_ptr<envtest::Roots> roots;
  // Names are appended to these paths directly, so each must end in a slash.
  QString install, sharedLog, local;

  static void write(const QString &path, const QByteArray &content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A failed check leaves only this function, so the caller carries on with its next file.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
  }
  // A missing file reads as empty, so comparing with a text that isn't empty also proves that the
  // file exists.
  static QByteArray contentOf(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

private slots:
  void initTestCase() {
    // Creating the roots sets the environment variables, so it must come before the folders are
    // asked for.
    roots = std::make_unique<envtest::Roots>();
    install = gMDRFileFolders().InstalledRoot();
    sharedLog = gMDRFileFolders().SharedLog();
    local = roots->data() + "Mendora/";
    // Stops the set-up before anything is written if the folders don't lie in the temporary one.
    QCOMPARE(install, roots->install());

    write(install + "fresh.log", "fresh");
    write(install + "clash.log", "installation copy");
    write(sharedLog + "clash.log", "shared copy");
    write(install + "same.log", "same");
    write(sharedLog + "same.log", "same");
    write(install + "readonly.log", "ro");
    // The write protection is set after the content is written, as the file could not be opened
    // for writing afterwards.
    QVERIFY(QFile::setPermissions(install + "readonly.log", QFileDevice::ReadOwner));
    write(install + "Repair.rpt", "custom report");
    write(install + "Taken.rpt", "second report");
    write(install + "Custom/Taken.rpt", "first report");
    write(install + "notes.txt", "stays");
    write(install + "Print/form.pdf", "shipped");
    write(install + "form.pdf", "shipped");
    write(install + "Print/edited.pdf", "shipped");
    write(install + "edited.pdf", "changed by the user");
    write(sharedLog + "mdrinetftp.log", "obsolete");
    mod35Folders::CreateDataFolders();
  }

  void userFoldersAreCreated() {
    QVERIFY(QFileInfo(local).isDir());
    QVERIFY(QFileInfo(local + "Print").isDir());
  }

  void logsMoveToTheSharedLogFolder() {
    QCOMPARE(contentOf(sharedLog + "fresh.log"), QByteArray("fresh"));
    QVERIFY(!QFile::exists(install + "fresh.log"));
  }

  void aClashingLogIsKeptUnderAFreeName() {
    QCOMPARE(contentOf(sharedLog + "clash.log"), QByteArray("shared copy"));
    // The copy already in the shared folder keeps its name and the newcomer gets the number.
    QCOMPARE(contentOf(sharedLog + "clash (2).log"), QByteArray("installation copy"));
    QVERIFY(!QFile::exists(install + "clash.log"));
    // An identical copy is simply dropped.
    QVERIFY(!QFile::exists(install + "same.log"));
    QVERIFY(!QFile::exists(sharedLog + "same (2).log"));
  }

  void aReadOnlyLogIsCopiedButStays() {
    QCOMPARE(contentOf(sharedLog + "readonly.log"), QByteArray("ro"));
    QVERIFY(QFile::exists(install + "readonly.log"));
  }

  void reportTemplatesMoveToCustom() {
    QCOMPARE(contentOf(install + "Custom/Repair.rpt"), QByteArray("custom report"));
    QVERIFY(!QFile::exists(install + "Repair.rpt"));
    QCOMPARE(contentOf(install + "Custom/Taken.rpt"), QByteArray("first report"));
    QCOMPARE(contentOf(install + "Custom/Taken (2).rpt"), QByteArray("second report"));
    QCOMPARE(contentOf(install + "notes.txt"), QByteArray("stays"));
  }

  void onlyIdenticalDuplicatesOfShippedFilesGo() {
    QVERIFY(!QFile::exists(install + "form.pdf"));
    QVERIFY(QFile::exists(install + "Print/form.pdf"));
    // This file has a namesake in Print with other content, so it stays where it is.
    QCOMPARE(contentOf(install + "edited.pdf"), QByteArray("changed by the user"));
  }

  void obsoleteLogIsDeleted() { QVERIFY(!QFile::exists(sharedLog + "mdrinetftp.log")); }
};

MDR_TEST(tst_DataFolders)
#include "tst_DataFolders.moc"
