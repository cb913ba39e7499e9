// Files put in place by rename: the replacing and the never-replacing form,
// and the failures that leave both names as they were.
#include "mdrtest.h"
#include "platform/files/DurableFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// QVERIFY returns from the function it stands in, so a failed open leaves only this helper and the
// calling test goes on. The file is closed when f goes out of scope, so the bytes are written out
// before the caller renames it.
void write(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

QByteArray read(const QString &path) {
  QFile f(path);
  // The marker keeps a file that cannot be opened apart from an empty one, which reads as "".
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

} // namespace

class tst_DurableFiles : public QObject {
  Q_OBJECT

private slots:
  void renames_data() {
    QTest::addColumn<bool>("replacing");
    QTest::addColumn<bool>("targetThere");
    QTest::addColumn<bool>("renamed");
    QTest::newRow("replacing, new name") << true << false << true;
    QTest::newRow("replacing, name taken") << true << true << true;
    QTest::newRow("never replacing, new name") << false << false << true;
    // The one row that must fail: the name is taken and may not be replaced.
    QTest::newRow("never replacing, name taken") << false << true << false;
  }
  void renames() {
    QFETCH(bool, replacing);
    QFETCH(bool, targetThere);
    QFETCH(bool, renamed);
    QTemporaryDir dir;
    const QString from = dir.filePath(QStringLiteral("file.part"));
    const QString to = dir.filePath(QStringLiteral("sub/file.txt"));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("sub"))));
    write(from, "new");
    if (targetThere) {
      write(to, "old");
    }
    QString error;
    bool exists = false;
    const bool ok = replacing ? durable::renameInto(from, to, &error)
                              : durable::renameIntoNew(from, to, &error, &exists);
    QCOMPARE(ok, renamed);
    // A refused rename must leave the old target untouched. The only refused row is one with a
    // target, so "old" is there to be read.
    QCOMPARE(read(to), renamed ? QByteArray("new") : QByteArray("old"));
    QCOMPARE(QFile::exists(from), !renamed);
    // renameInto() is not given the flag, so it stays false for the replacing rows even when the
    // name was taken.
    QCOMPARE(exists, !replacing && targetThere);
    QCOMPARE(error.isEmpty(), renamed);
  }

  void missingSourceNamesTheFile() {
    QTemporaryDir dir;
    QString error;
    QVERIFY(!durable::renameInto(dir.filePath(QStringLiteral("none")),
                                 dir.filePath(QStringLiteral("target")), &error));
    // The message must name the source path, since that is the file that is missing.
    QVERIFY2(error.contains(dir.filePath(QStringLiteral("none"))), qPrintable(error));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("target"))));
    QVERIFY(durable::syncFolder(dir.path()));
  }
};

MDR_TEST(tst_DurableFiles)
#include "tst_DurableFiles.moc"
