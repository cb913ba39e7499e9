#include "core/Clock.h"
#include "environment/clsFiles.h"
#include "mdrtest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class tst_Files : public QObject {
  Q_OBJECT
  static void touch(const QString &path) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
  }

private slots:
  void cleanup() { rt::setClockProvider(nullptr); }

  void stamps() {
    rt::setClockProvider(
        std::make_shared<rt::FixedClock>(QDateTime(QDate(2021, 3, 1), QTime(9, 5, 7))));
    clsFiles files;
    QCOMPARE(files.FilenameDateStamp(), QString("_20210301"));
    QCOMPARE(files.FilenameDateTimeStamp(), QString("_20210301_090507"));
    QCOMPARE(files.BackupFilenameDateTimeStamp(), QString("_backup_20210301_090507"));
  }

  void wildcardListing() {
    QTemporaryDir dir;
    const QString in = dir.path() + "/In/";
    QVERIFY(QDir().mkpath(in + "sub.csv"));
    touch(in + "a.csv");
    touch(in + "B.CSV");
    touch(in + ".hidden.csv");
    touch(in + "c.txt");
    clsFiles files;
    QStringList full = files.GetWildcardFilenames(in + "*.csv", true);
    full.sort();
    QCOMPARE(full, (QStringList{in + "B.CSV", in + "a.csv"}));
    QStringList bare = files.GetWildcardFilenames(in + "?.csv", false);
    bare.sort();
    QCOMPARE(bare, (QStringList{"B.CSV", "a.csv"}));
    QCOMPARE(files.GetWildcardFilenames(in + "missing.csv", true), QStringList{in + "missing.csv"});
    QCOMPARE(files.GetWildcardFilenames(in + "a.csv", false), QStringList{in + "a.csv"});
    QVERIFY(files.GetWildcardFilenames("", true).isEmpty());
    QVERIFY(files.GetWildcardFilenames(dir.path() + "/Nowhere/*.csv", true).isEmpty());
  }

  void deleteReadOnlyFile() {
    QTemporaryDir dir;
    const QString file = dir.filePath("ro.txt");
    touch(file);
    QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner));
    clsFiles files;
    files.DeleteFileIfItExists(file);
    QVERIFY(!QFile::exists(file));
    files.DeleteFileIfItExists(file); // nothing there: no complaint
  }

  void longFilename() {
    QTemporaryDir dir;
    clsFiles files;
    QCOMPARE(files.GetLongFilename(dir.path() + "/"), dir.path() + "/");
    QCOMPARE(files.GetLongFilename(dir.path() + "/missing"), QString());
    QCOMPARE(files.GetUNCPath("  \\\\fs01\\share\\a.txt "), QString("\\\\fs01\\share\\a.txt"));
  }

  void filenameCharacters_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<bool>("wildcards");
    QTest::addColumn<QString>("out");
    QTest::newRow("no wildcards") << "a:b*c?.txt" << false << "abc.txt";
    QTest::newRow("wildcards") << "a:b*c?.txt" << true << "ab*c?.txt";
    QTest::newRow("all nine") << "x\\/:*?\"<>|y" << false << "xy";
    QTest::newRow("others stay") << "Ré port (1).csv" << false << "Ré port (1).csv";
  }
  void filenameCharacters() {
    QFETCH(QString, in);
    QFETCH(bool, wildcards);
    QFETCH(QString, out);
    QCOMPARE(clsFiles().StripAllExceptFilenameChars(in, wildcards), out);
    QCOMPARE(clsFiles().IsWildcardInFilename(in), in.contains('*') || in.contains('?'));
  }

  void fileTypes_data() {
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("description");
    QTest::newRow("registry") << "mdrregx"
                              << "MDR registry settings";
    QTest::newRow("upper case") << "MDRREGX"
                                << "";
    QTest::newRow("other") << "txt"
                           << "";
    QTest::newRow("xml") << "mdrxml"
                         << "MDR general XML data";
    QTest::newRow("repair") << "md~"
                            << "MDR database repair in process";
    QTest::newRow("log") << "mdrlog"
                         << "MDR log";
    QTest::newRow("with dot") << ".mdrlog"
                              << "";
  }
  void fileTypes() {
    QFETCH(QString, ext);
    QFETCH(QString, description);
    QCOMPARE(clsMDRFileTypes::GetFileExtensionDescription(ext), description);
  }
};

MDR_TEST(tst_Files)
#include "tst_Files.moc"
