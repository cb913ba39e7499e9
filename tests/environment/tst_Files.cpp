/*
 * Checks the file helpers: time stamps for names, wildcard listing, deleting, cleaning characters
 * out of names, and fitting names into a file system's limit. Tests that need files make them in
 * temporary folders of their own, which are removed with the test. The stamps read a replaceable
 * clock shared by the whole process, so cleanup puts the real one back after each test.
 */
#include "core/Clock.h"
#include "environment/Paths.h"
#include "environment/clsFiles.h"
#include "mdrtest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class tst_Files : public QObject {
  Q_OBJECT
  static void touch(const QString &path) {
    // Opening for writing creates the file, and the destructor closes it. A failed check in this
    // helper marks the test as failed but returns only from the helper, so the calling test runs
    // on.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
  }

private slots:
  // Qt Test calls this after every test function, also when a check has failed, so a fixed clock
  // can't leak into the next test.
  void cleanup() { rt::setClockProvider(nullptr); }

  void stamps() {
    // Month, day, hour, minute and second all have one digit, so missing zero padding would show.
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
    // Makes the In folder and, inside it, a folder whose name matches the pattern. It must not be
    // listed, as only files count.
    QVERIFY(QDir().mkpath(in + "sub.csv"));
    touch(in + "a.csv");
    touch(in + "B.CSV");
    touch(in + ".hidden.csv");
    touch(in + "c.txt");
    clsFiles files;
    QStringList full = files.GetWildcardFilenames(in + "*.csv", true);
    // Sorted because the order of the listing is not promised. Capitals sort before small letters,
    // so B.CSV comes first.
    full.sort();
    QCOMPARE(full, (QStringList{in + "B.CSV", in + "a.csv"}));
    QStringList bare = files.GetWildcardFilenames(in + "?.csv", false);
    bare.sort();
    QCOMPARE(bare, (QStringList{"B.CSV", "a.csv"}));
    // Without a wildcard the name comes back as given, whether or not the file exists, so the
    // caller still has to check. The flag for full paths has no effect then either, as the next
    // check shows.
    QCOMPARE(files.GetWildcardFilenames(in + "missing.csv", true), QStringList{in + "missing.csv"});
    QCOMPARE(files.GetWildcardFilenames(in + "a.csv", false), QStringList{in + "a.csv"});
    QVERIFY(files.GetWildcardFilenames("", true).isEmpty());
    QVERIFY(files.GetWildcardFilenames(dir.path() + "/Nowhere/*.csv", true).isEmpty());
  }

  void deleteReadOnlyFile() {
    QTemporaryDir dir;
    const QString file = dir.filePath("ro.txt");
    touch(file);
    // Only the owner's read permission is left, and the file must still be deleted.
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
    // Empty means that the path doesn't exist; an existing folder keeps its trailing slash.
    QCOMPARE(files.GetLongFilename(dir.path() + "/missing"), QString());
    // Only the outer spaces go. The server in the path doesn't have to exist.
    QCOMPARE(files.GetUNCPath("  \\\\fs01\\share\\a.txt "), QString("\\\\fs01\\share\\a.txt"));
  }

  void filenameCharacters_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<bool>("wildcards");
    QTest::addColumn<QString>("out");
    // The colon goes in either case; the flag decides only about the star and the question mark.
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
    // The extension is expected in lower case and without its dot; anything else counts as unknown
    // and gives an empty description.
    QTest::newRow("with dot") << ".mdrlog"
                              << "";
  }
  void fileTypes() {
    QFETCH(QString, ext);
    QFETCH(QString, description);
    QCOMPARE(clsMDRFileTypes::GetFileExtensionDescription(ext), description);
  }

  // A name too long for a file system is cut between whole characters,
  // counting the bytes it is stored in, and keeps its start and extension.
  void fittedNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<QString>("fitted");
    // Exactly 10 bytes, so a name at the limit is left alone.
    QTest::newRow("fits") << "orders.csv" << 10 << "orders.csv";
    // The tilde and .csv take 5 of the 11 bytes, which leaves 6 for the start: orders.
    QTest::newRow("ASCII") << "orders-long.csv" << 11 << "orders~.csv";
    // 5 bytes are left for the start and each letter takes 2, so two fit and one byte stays
    // unused.
    QTest::newRow("two-byte letters")
        << "\u00fc\u00fc\u00fc\u00fc.csv" << 10 << "\u00fc\u00fc~.csv";
    QTest::newRow("a four-byte character is not split")
        << "ab\U0001D11E\U0001D11Ecd.txt" << 10 << "ab~.txt";
    // 4 bytes are left. The plain e would fit as the third, but its accent takes two more, so both
    // go.
    QTest::newRow("an accent stays with its letter") << "abe\u0301e\u0301.csv" << 9 << "ab~.csv";
    QTest::newRow("no extension") << "abcdefgh" << 5 << "abcd~";
    // A leading dot doesn't begin an extension, so the name is cut as a whole.
    QTest::newRow("hidden file") << ".abcdefgh" << 5 << ".abc~";
    // The extension alone is 12 bytes against a limit of 8, so it is cut like the rest of the
    // name.
    QTest::newRow("extension too long to keep") << "a.bcdefghijkl" << 8 << "a.bcdef~";
  }
  void fittedNames() {
    QFETCH(QString, name);
    QFETCH(int, maxBytes);
    QFETCH(QString, fitted);
    QCOMPARE(mdrpath::fittedName(name, maxBytes), fitted);
    QVERIFY(mdrpath::fittedName(name, maxBytes).toUtf8().size() <= maxBytes);
  }

  // A free name for a file whose name is at the file system's limit: the
  // number that makes it free does not make it too long.
  void nonClashingLongName() {
    QTemporaryDir dir;
    // 251 letters and 4 for the extension make 255 bytes, exactly the limit.
    const QString name = QString(251, QLatin1Char('n')) + QStringLiteral(".csv");
    QCOMPARE(mdrpath::nameLimit(dir.path()), 255);
    QCOMPARE(mdrpath::nonClashingName(dir.path(), name), name);
    touch(dir.path() + QLatin1Char('/') + name);
    const QString second = mdrpath::nonClashingName(dir.path(), name);
    // The tilde, the number with its space and the extension take 9 bytes, so at most 246 letters
    // can stay. Adding the number without cutting would give 259.
    QVERIFY2(second.endsWith(QLatin1String("~ (2).csv")) && second.toUtf8().size() <= 255,
             qPrintable(second));
    // Creating the file shows that the file system really accepts the name.
    touch(dir.path() + QLatin1Char('/') + second);
  }
};

MDR_TEST(tst_Files)
#include "tst_Files.moc"
