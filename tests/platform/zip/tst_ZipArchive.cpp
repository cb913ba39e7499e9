/*
 * Packs, lists, tests and unpacks archives through ZipArchive and compares the results with files
 * written by the test itself. The cases share one temporary directory, so each uses names of its
 * own for its sources, archives and target folders. Two of them build their archive with libzip
 * directly, to get stored names of the test's own choosing. A return value of 0 means success; the
 * other results are compared with ZipArchive's named codes where the exact reason matters.
 */
#include "mdrtest.h"
#include "platform/zip/ZipArchive.h"

#include <QtTest>
#include <zip.h>

using mdr::zip::ZipArchive;
using mdr::zip::ZipEntry;

class tst_ZipArchive : public QObject {
  Q_OBJECT
  QTemporaryDir tmp;

  // Creates missing parent folders and replaces old content, since WriteOnly truncates. The file
  // is flushed and closed when f goes out of scope, so it can be read as soon as this returns.
  static void write(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
  }
  // A file that cannot be opened reads as empty, so comparing it with expected text that is not
  // empty fails.
  static QByteArray read(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // A folder of three files, one in a sub-folder.
  QString makeFolder(const QString &name) {
    const QString d = tmp.filePath(name);
    // Ten bytes repeated 3000 times make 30000. With the 5 of notes.txt and the 70000 of
    // parts.csv, that is the total the progress check expects.
    write(d + "/orders.csv", QByteArray("RO;Total\r\n").repeated(3000));
    write(d + "/notes.txt", "notes");
    write(d + "/sub/parts.csv", QByteArray(70000, 'p'));
    return d;
  }

private slots:
  void zipAndUnzipAFolderWithAPassword_data() {
    QTest::addColumn<int>("method");
    QTest::newRow("traditional") << int(ZipArchive::Traditional);
    QTest::newRow("aes") << int(ZipArchive::Aes256);
  }
  void zipAndUnzipAFolderWithAPassword() {
    QFETCH(int, method);
    // Both data rows run in the same temporary directory, so the method number keeps their
    // sources, archives and targets apart.
    const QString src = makeFolder(QStringLiteral("src%1").arg(method));
    const QString zipPath = tmp.filePath(QStringLiteral("out%1.zip").arg(method));
    ZipArchive z;
    // Starting at -1 shows a signal that never came: done and total would still be equal, but not
    // 100005.
    qint64 lastDone = -1, lastTotal = -1;
    connect(&z, &ZipArchive::globalStatus, [&](int, int, qint64 total, qint64 done) {
      lastTotal = total;
      lastDone = done;
    });
    z.setZipFilename(zipPath);
    z.setPreservePaths(false);
    z.setFilesToProcess(src);
    z.setEncryptionPassword(QStringLiteral("s3cret"));
    z.setEncryptionMethod(method);
    QCOMPARE(z.zip(), 0);
    QCOMPARE(lastDone, lastTotal);
    QCOMPARE(lastTotal, qint64(30000 + 5 + 70000));

    QList<ZipEntry> entries;
    QCOMPARE(z.listZipContents(entries), 0);
    QStringList names;
    for (const auto &e : entries) {
      names << e.filename;
      QVERIFY(e.encrypted);
    }
    names.sort();
    // No folder paths: bare file names only.
    QCOMPARE(names, QStringList({"notes.txt", "orders.csv", "parts.csv"}));

    // A second object knows only the archive's path and a password. It is not told the encryption
    // method, so that has to come from the archive.
    ZipArchive u;
    u.setZipFilename(zipPath);
    u.setEncryptionPassword(QStringLiteral("wrong"));
    if (method == ZipArchive::Traditional) {
      // The traditional scheme checks a password against one byte of its
      // header: one wrong password in 256 gets through and fails on the data.
      const int r = u.testZipFile();
      QVERIFY2(r == ZipArchive::WrongPassword || r == ZipArchive::InvalidArchive, qPrintable(QString::number(r)));
    } else {
      QCOMPARE(u.testZipFile(), int(ZipArchive::WrongPassword));
    }
    // An empty password on encrypted entries counts as a wrong one, not as a request to read them
    // plain.
    u.setEncryptionPassword(QString());
    QCOMPARE(u.testZipFile(), int(ZipArchive::WrongPassword));
    u.setEncryptionPassword(QStringLiteral("s3cret"));
    QCOMPARE(u.testZipFile(), 0);
    const QString dest = tmp.filePath(QStringLiteral("dest%1").arg(method));
    u.setUnzipToFolder(dest);
    // A file already in the target must be overwritten by the entry of the same name.
    write(dest + "/orders.csv", "old content");
    // For unzip() this setting selects entries by stored name, so notes.txt must stay in the
    // archive.
    u.setFilesToProcess(QStringLiteral("orders.csv"));
    QCOMPARE(u.unzip(), 0);
    QCOMPARE(read(dest + "/orders.csv"), read(src + "/orders.csv"));
    QVERIFY(!QFile::exists(dest + "/notes.txt"));
    // An empty selection means every entry.
    u.setFilesToProcess(QString());
    QCOMPARE(u.unzip(), 0);
    // The entry was stored without its folder, so it lands directly in the target and not under
    // sub.
    QCOMPARE(read(dest + "/parts.csv"), read(src + "/sub/parts.csv"));
    QCOMPARE(read(dest + "/notes.txt"), QByteArray("notes"));
  }

  void folderPathsWhenAsked() {
    const QString src = makeFolder(QStringLiteral("paths"));
    ZipArchive z;
    z.setZipFilename(tmp.filePath("paths.zip"));
    z.setPreservePaths(true);
    z.setFilesToProcess(src);
    QCOMPARE(z.zip(), 0);
    QList<ZipEntry> entries;
    z.listZipContents(entries);
    QStringList names;
    for (const auto &e : entries) {
      names << e.filename;
    }
    // Stored names are relative to the folder that was packed and use forward slashes; the
    // folder's own name, paths, is not part of them.
    QVERIFY(names.contains(QStringLiteral("sub/parts.csv")));
    z.setUnzipToFolder(tmp.filePath("paths-out"));
    // The same object still holds the source folder from zip(), which would be taken as an entry
    // name here.
    z.setFilesToProcess(QString());
    QCOMPARE(z.unzip(), 0);
    QCOMPARE(read(tmp.filePath("paths-out/sub/parts.csv")), QByteArray(70000, 'p'));
  }

  // A file whose own name holds a wildcard is packed as it is, alone, under
  // its bare name.
  void singleFileNamedLikeAPattern() {
    write(tmp.filePath("single/Sales *.pdf"), "report");
    // Read as a pattern, the first name would match this file too, and the archive would hold two
    // entries.
    write(tmp.filePath("single/Sales 2.pdf"), "other");
    ZipArchive z;
    QCOMPARE(mdr::zip::zipSingleFile(z, tmp.filePath("single.zip"),
                                     tmp.filePath("single/Sales *.pdf"), QStringLiteral("pw")),
             0);
    QList<ZipEntry> entries;
    QCOMPARE(z.listZipContents(entries), 0);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries[0].filename, QStringLiteral("Sales *.pdf"));
    QVERIFY(entries[0].encrypted);
  }

  void invalidAndMissingArchives() {
    write(tmp.filePath("not.zip"), "this is no zip file");
    ZipArchive z;
    z.setZipFilename(tmp.filePath("not.zip"));
    QCOMPARE(z.testZipFile(), int(ZipArchive::InvalidArchive));
    z.setZipFilename(tmp.filePath("missing.zip"));
    // Only failure is required for a missing archive; which code it gives is left open.
    QVERIFY(z.testZipFile() != 0);
    z.setFilesToProcess(tmp.filePath("no-such-file.csv"));
    z.setZipFilename(tmp.filePath("x.zip"));
    QCOMPARE(z.zip(), int(ZipArchive::CannotReadFile));
    QVERIFY(!z.getErrorDescription(0, ZipArchive::CannotReadFile).isEmpty());
  }

  void entriesThatClimbOutAreRefused() {
    // An archive made by someone else with a stored name that leaves the folder.
    const QString evil = tmp.filePath("evil.zip");
    int err = 0;
    zip_t *za = zip_open(QFile::encodeName(evil).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    // The last argument 0 leaves the buffer with the caller. libzip reads it only in zip_close(),
    // so the data must live until then; a string literal does.
    zip_source_t *s = zip_source_buffer(za, "x", 1, 0);
    zip_file_add(za, "../../escaped.txt", s, 0);
    zip_close(za);
    ZipArchive z;
    z.setZipFilename(evil);
    z.setUnzipToFolder(tmp.filePath("evil-out"));
    z.setPreservePaths(true);
    QCOMPARE(z.unzip(), int(ZipArchive::UnsafeEntryName));
    QVERIFY(!QFile::exists(tmp.filePath("escaped.txt")));
    // Without folder paths only the bare name is used, inside the folder.
    z.setPreservePaths(false);
    QCOMPARE(z.unzip(), 0);
    QVERIFY(QFile::exists(tmp.filePath("evil-out/escaped.txt")));
  }

  // One entry written under the name the caller gives, also when its own
  // stored name could never be a file name here (longer than 255 bytes).
  void oneEntryUnderAGivenName() {
    const QString archive = tmp.filePath("long.zip");
    // The last part of the name is 300 + 4 = 304 bytes, over the limit of 255 for a file name,
    // while a zip entry may carry it.
    const QByteArray longName = "sub/" + QByteArray(300, 'x') + ".csv";
    int err = 0;
    zip_t *za = zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    zip_file_add(za, "first.txt", zip_source_buffer(za, "1", 1, 0), 0);
    // The folder gets an entry of its own, so the indexes are 0 for first.txt, 1 for sub/ and 2
    // for the long name.
    zip_dir_add(za, "sub/", 0);
    zip_file_add(za, longName.constData(), zip_source_buffer(za, "2,Bo\r\n", 6, 0), 0);
    QCOMPARE(zip_close(za), 0);
    ZipArchive z;
    z.setZipFilename(archive);
    QList<ZipEntry> entries;
    QCOMPARE(z.listZipContents(entries), 0);
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries[2].filename, QString::fromLatin1(longName));
    const QString dest = tmp.filePath("given/short~.csv");
    QDir().mkpath(tmp.filePath("given"));
    QCOMPARE(z.unzipEntry(entries[2].index, dest), 0);
    QCOMPARE(read(dest), QByteArray("2,Bo\r\n"));
    // Nothing else may be left beside the target, neither a temporary file nor one under the
    // stored name.
    QCOMPARE(QDir(tmp.filePath("given")).entryList(QDir::Files), QStringList{"short~.csv"});
    // A folder entry or an index past the end is nothing to extract.
    QCOMPARE(z.unzipEntry(entries[1].index, dest), int(ZipArchive::NothingToDo));
    QCOMPARE(z.unzipEntry(7, dest), int(ZipArchive::NothingToDo));
    // Under its own name the entry cannot be written at all.
    z.setUnzipToFolder(tmp.filePath("own"));
    // The wildcard is matched against the stored path and selects the long entry alone, so the
    // failure comes from its name.
    z.setFilesToProcess(QStringLiteral("sub/x*"));
    QCOMPARE(z.unzip(), int(ZipArchive::CannotWriteFile));
  }
};

MDR_TEST(tst_ZipArchive)
#include "tst_ZipArchive.moc"
