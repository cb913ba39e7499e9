// A program killed with SIGKILL in the middle of a scheduled import, then
// started again: every record of the folder is imported, none twice, and
// nothing is left in the source folder or the data-source list.
#include "ImportFixture.h"
#include "imports/ImportDataSources.h"

#include <QProcess>

using namespace importtest;

class tst_ImportKill : public QObject {
  Q_OBJECT
private slots:
  void killedAndStartedAgain_data() {
    QTest::addColumn<QString>("step");
    QTest::addColumn<int>("nth");
    QTest::newRow("entry stored, file not copied") << "moving" << 2;
    QTest::newRow("file copied, source still there") << "moved" << 3;
    QTest::newRow("converted") << "converted" << 1;
    QTest::newRow("before the importer") << "importing" << 2;
  }
  void killedAndStartedAgain() {
    QFETCH(QString, step);
    QFETCH(int, nth);
    Shop shop;
    QVERIFY(shop.open());
    resetRun();
    const QString folder = newFolder();
    option(1, QStringLiteral("DataSourceDiskFolder"), folder);
    option(1, QStringLiteral("ImportProcessID"), QStringLiteral("8"));
    option(1, QStringLiteral("ImportFileName"), QStringLiteral("*"));
    option(1, QStringLiteral("ImportFileExtension"), QStringLiteral("csv"));
    const QString path = shop.path();
    shop.close();
    QStringList expected;
    for (const char *name : {"a", "b", "c", "d"}) {
      writeFile(folder + QLatin1String(name) + QStringLiteral(".csv"),
                QByteArray(name) + ",customer " + name + "\r\n");
    }
    const QString out = newFolder(QStringLiteral("out")) + QStringLiteral("imported.txt");
    const QStringList base{path, gInstalledRoot, gDataFolder, out, QStringLiteral("1")};

    QProcess first;
    first.start(QStringLiteral(MDR_IMPORTHELPER), base + QStringList{step, QString::number(nth)});
    QVERIFY(first.waitForStarted());
    while (!first.readAllStandardOutput().contains("STOPPED")) {
      QVERIFY2(first.waitForReadyRead(60000), first.readAllStandardError().constData());
    }
    first.kill(); // SIGKILL
    QVERIFY(first.waitForFinished());

    QProcess second;
    second.start(QStringLiteral(MDR_IMPORTHELPER), base);
    QVERIFY(second.waitForFinished(120000));
    QCOMPARE(second.exitCode(), 0);

    QFile f(out);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QStringList records =
        QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString &r : records) {
      r = r.section(QStringLiteral(": "), -1); // the label's count changes between runs
      r = r.section(QStringLiteral(" - "), -1);
    }
    records.sort();
    QCOMPARE(records,
             (QStringList{"a|customer a", "b|customer b", "c|customer c", "d|customer d"}));
    QVERIFY(filesIn(folder).isEmpty());
    mod35ScheduledImports::ForgetDataSourcesForTests();
    QVERIFY(mod35ScheduledImports::PendingDataSources().isEmpty());
    // No copy of the sources is left in the work folder.
    const QString work = QFileInfo(mod35ScheduledImports::DataSourceListFile()).path();
    QStringList left =
        QDir(work).entryList({QStringLiteral("*.csv*"), QStringLiteral("*.tab")}, QDir::Files);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char(' '))));
  }
};

MDR_TEST(tst_ImportKill)
#include "tst_ImportKill.moc"
