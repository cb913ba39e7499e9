// The attachment folders and links: emptying a temporary folder of one kind
// of file (and saying what stayed), and rewriting the links below an old
// folder, where "_" and "%" in the folder's name are characters like any
// other.
#include "CommSetupFixture.h"
#include "commsetup/AttachmentFolders.h"

#include <QTest>
#include <QUuid>

using namespace commsetup;

namespace {

// Creates the folders above the file as needed and writes one byte. The file is closed when f goes
// out of scope, so the caller can change its permissions or delete it at once.
void touch(const QString &path) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write("x");
}

// Paths are relative to root, and each folder comes right before its own content. A folder that
// was emptied but not removed still shows as a bare name, so comparing this list checks folders as
// well as files.
QStringList tree(const QString &root) {
  QStringList out;
  QDir d(root);
  for (const QFileInfo &i : d.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name)) {
    out << i.fileName();
    if (i.isDir()) {
      for (const QString &below : tree(i.absoluteFilePath())) {
        out << i.fileName() + QLatin1Char('/') + below;
      }
    }
  }
  return out;
}

// Needs an open shop. The expected lists name the links in the order of their insertion, which
// holds as long as AttKey rises with each insert.
QStringList links() {
  QStringList out;
  ado::Recordset rs = gShopConnection.OpenReadOnly(
      QStringLiteral("SELECT AttFilename FROM Attachments ORDER BY AttKey"));
  for (; !rs.Eof(); rs.MoveNext()) {
    out << rt::TextOf(rs.value(0));
  }
  return out;
}

} // namespace

class tst_AttachmentFolders : public QObject {
  Q_OBJECT
private slots:
  // Qt Test calls this after each test function and each data row, so no row of reassigning() sees
  // the links of another. A shop that is closed already does no harm: closeShop() asks IsOpen
  // first.
  void cleanup() { commtest::closeShop(); }

  void clearingTemporaryPhotos() {
    const QString root =
        QDir(mdrtest::scratchDir()).filePath(QUuid::createUuid().toString(QUuid::Id128).left(8));
    touch(root + QStringLiteral("/a.jpg"));
    touch(root + QStringLiteral("/B.JPG"));
    touch(root + QStringLiteral("/notes.txt"));
    touch(root + QStringLiteral("/only/c.jpg"));
    touch(root + QStringLiteral("/mixed/d.jpg"));
    touch(root + QStringLiteral("/mixed/keep.txt"));
    touch(root + QStringLiteral("/deep/inner/e.jpg"));
    touch(root + QStringLiteral("/locked.jpg"));
    // On Unix the folder's permissions, not the file's, decide whether a file can be unlinked. The
    // one failure expected below therefore rests on ClearTemporaryFolder heeding the missing write
    // permission itself.
    QFile::setPermissions(root + QStringLiteral("/locked.jpg"), QFile::ReadOwner);
    const ClearResult r = ClearTemporaryFolder(QStringLiteral("  ") + root, QStringLiteral("jpg"));
    // Clearing reaches the root and the folders directly in it, so e.jpg two levels down stays.
    // "only" is gone because nothing was left in it, while "mixed" still holds keep.txt.
    QCOMPARE(tree(root), QStringList({"deep", "deep/inner", "deep/inner/e.jpg", "locked.jpg",
                                      "mixed", "mixed/keep.txt", "notes.txt"}));
    // a.jpg, B.JPG, only/c.jpg and mixed/d.jpg: the case of the ending does not matter, and the
    // removed folder is not counted.
    QCOMPARE(r.deleted, 4);
    QCOMPARE(r.failed, 1);
    // The file that stayed is reported, not passed over.
    QVERIFY(ClearCompletionText(QStringLiteral("Finished."), r)
                .startsWith(QStringLiteral("Finished.\r\n\r\n1 file could not be deleted")));
    QCOMPARE(ClearCompletionText(QStringLiteral("Finished."), ClearResult{3, 0}),
             QStringLiteral("Finished."));
    QCOMPARE(ClearTemporaryFolder(root + QStringLiteral("/missing"), QStringLiteral("jpg")).deleted,
             0);
    // An empty path means the current folder to QDir, so a blank one has to be caught before
    // anything is listed.
    QCOMPARE(ClearTemporaryFolder(QStringLiteral("  "), QStringLiteral("jpg")).deleted, 0);
  }

  void basePath() {
    QCOMPARE(AttachmentBasePath(QStringLiteral(" C:\\Shop\\Photos\\ ")),
             QStringLiteral("C:\\Shop\\Photos"));
    QCOMPARE(AttachmentBasePath(QStringLiteral("/srv/photos/")), QStringLiteral("/srv/photos"));
    QCOMPARE(AttachmentBasePath(QStringLiteral("\\")), QString());
  }

  // rows repeats the paths that reassigning() inserts, in the same order: a change to one list
  // needs the same change in the other.
  void reassigning_data() {
    QTest::addColumn<QString>("oldPath");
    QTest::addColumn<QString>("newPath");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("after");
    const QStringList rows{"C:\\Shop\\Photos\\RO1001\\front.jpg",
                           "C:\\Shop\\Photos2\\a.jpg",
                           "C:\\Data_1\\scan.pdf",
                           "C:\\DataX1\\other.pdf",
                           "C:\\Data%\\x.pdf",
                           "/srv/att/y.jpg",
                           "C:\\Shop\\Photos\\sig.bin"};
    // Photos2 begins with the same text but is another folder, so the match must include the
    // separator after the old path. sig.bin lies in the folder but is stored with type 2, so the
    // count is 1.
    QTest::newRow("the example") << "C:\\Shop\\Photos"
                                 << "D:\\Photos" << 1
                                 << QStringList{"D:\\Photos\\RO1001\\front.jpg",
                                                rows[1],
                                                rows[2],
                                                rows[3],
                                                rows[4],
                                                rows[5],
                                                rows[6]};
    // As a LIKE wildcard "_" would match the X of DataX1 too, and the count would be 2.
    QTest::newRow("underscore is a character")
        << "C:\\Data_1"
        << "E:\\Data" << 1
        << QStringList{rows[0], rows[1], "E:\\Data\\scan.pdf", rows[3], rows[4], rows[5], rows[6]};
    // As a wildcard "%" would take in Data_1 and DataX1 as well, three links instead of one.
    QTest::newRow("percent is a character")
        << "C:\\Data%"
        << "E:\\P" << 1
        << QStringList{rows[0], rows[1], rows[2], rows[3], "E:\\P\\x.pdf", rows[5], rows[6]};
    QTest::newRow("a forward slash path")
        << "/srv/att"
        << "/mnt/att" << 1
        << QStringList{rows[0], rows[1], rows[2], rows[3], rows[4], "/mnt/att/y.jpg", rows[6]};
    // Finding no link is still a success: reassigning() expects done to be true with a count of 0.
    QTest::newRow("nothing below it") << "C:\\None"
                                      << "D:\\x" << 0 << rows;
  }
  void reassigning() {
    QFETCH(QString, oldPath);
    QFETCH(QString, newPath);
    QFETCH(int, count);
    QFETCH(QStringList, after);
    commtest::openShop();
    const char *const rows[][2] = {{"C:\\Shop\\Photos\\RO1001\\front.jpg", "0"},
                                   {"C:\\Shop\\Photos2\\a.jpg", "1"},
                                   {"C:\\Data_1\\scan.pdf", "4"},
                                   {"C:\\DataX1\\other.pdf", "0"},
                                   {"C:\\Data%\\x.pdf", "0"},
                                   {"/srv/att/y.jpg", "1"},
                                   // A stored signature is no file link.
                                   {"C:\\Shop\\Photos\\sig.bin", "2"}};
    // The paths go into the SQL text as they are, so one added to the table must not contain a
    // single quote.
    for (const auto &r : rows) {
      gShopConnection.Execute(
          QStringLiteral("INSERT INTO Attachments (AttFilename,AttType) VALUES ('") +
          QString::fromLatin1(r[0]) + QStringLiteral("',") + QString::fromLatin1(r[1]) +
          QLatin1Char(')'));
    }
    const ReassignResult r = ReassignAttachmentLinks(oldPath, newPath);
    QVERIFY2(r.done, qPrintable(r.error));
    QCOMPARE(r.count, count);
    QCOMPARE(links(), after);
  }

  // The stored link starts with the separator, so an empty old path followed by a separator would
  // match it. The call has to be refused before it rewrites anything.
  void emptyOldPathRewritesNothing() {
    commtest::openShop();
    gShopConnection.Execute(
        QStringLiteral("INSERT INTO Attachments (AttFilename,AttType) VALUES ('\\a.jpg',0)"));
    const ReassignResult r = ReassignAttachmentLinks(QString(), QStringLiteral("D:\\x"));
    QVERIFY(!r.done);
    QCOMPARE(links(), QStringList{QStringLiteral("\\a.jpg")});
    // Without an open shop the call reports that it was not done.
    commtest::closeShop();
    QVERIFY(!ReassignAttachmentLinks(QStringLiteral("C:\\a"), QStringLiteral("D:\\x")).done);
  }
};

MDR_TEST(tst_AttachmentFolders)
#include "tst_AttachmentFolders.moc"
