// The compound file written by libgsf, read back by an independent reader
// (python3-olefile): streams at the root and in storages, a stream large
// enough to leave the small-block area, and nothing left by a writer that
// gives up.
#include "mdrtest.h"
#include "platform/excel/CompoundFile.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

using mdr::excel::CompoundFileWriter;

class tst_CompoundFile : public QObject {
  Q_OBJECT
  QTemporaryDir tmp;

  // Each stream of the file: its path to the hex digest of its bytes.
  static QJsonObject streams(const QString &path) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import hashlib,json,sys,olefile\n"
                            "o = olefile.OleFileIO(sys.argv[1])\n"
                            "print(json.dumps({'/'.join(e): hashlib.sha1(o.openstream(e).read())"
                            ".hexdigest() for e in o.listdir()}))"),
             path});
    p.waitForFinished(60000);
    if (p.exitCode() != 0) {
      qWarning().noquote() << p.readAllStandardError();
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
  }
  static QString sha1(const QByteArray &b) {
    return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha1).toHex());
  }

private slots:
  void streamsReadBack() {
    const QString path = tmp.filePath(QStringLiteral("book.bin"));
    QByteArray big;
    for (int i = 0; i < 300000; ++i) {
      big.append(char(i * 7));
    }
    const QByteArray small("a few bytes");
    CompoundFileWriter w;
    QVERIFY(w.open(path));
    QVERIFY(w.beginStream(QStringLiteral("Workbook")));
    // In pieces, as a writer streams it.
    for (qsizetype at = 0; at < big.size(); at += 1000) {
      QVERIFY(w.write(big.mid(at, 1000)));
    }
    QVERIFY(w.writeStream(QStringLiteral("\x06") + "DataSpaces/DataSpaceInfo/Strong", small));
    QVERIFY(w.writeStream(QStringLiteral("\x06") + "DataSpaces/Version", "v"));
    QVERIFY(w.writeStream(QStringLiteral("Empty"), QByteArray()));
    // The name appears only when the file is whole.
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY2(w.close(), qPrintable(w.errorString()));
    const QJsonObject got = streams(path);
    QCOMPARE(got.value("Workbook").toString(), sha1(big));
    QCOMPARE(got.value("\x06"
                       "DataSpaces/DataSpaceInfo/Strong")
                 .toString(),
             sha1(small));
    QCOMPARE(got.value("\x06"
                       "DataSpaces/Version")
                 .toString(),
             sha1("v"));
    QCOMPARE(got.value("Empty").toString(), sha1(QByteArray()));
    QCOMPARE(got.size(), 4);
    QCOMPARE(QDir(tmp.path()).entryList(QDir::Files), QStringList{"book.bin"});
  }

  void givingUpLeavesNothing() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("gone.bin"));
    {
      CompoundFileWriter w;
      QVERIFY(w.open(path));
      QVERIFY(w.beginStream(QStringLiteral("Workbook")));
      QVERIFY(w.write(QByteArray(100000, 'x')));
    }
    QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
  }

  void unwritableFolder() {
    CompoundFileWriter w;
    QVERIFY(!w.open(tmp.filePath(QStringLiteral("no/such/folder/book.bin"))));
    QVERIFY(!w.errorString().isEmpty());
  }
};

MDR_TEST(tst_CompoundFile)
#include "tst_CompoundFile.moc"
