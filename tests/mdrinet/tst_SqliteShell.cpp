// The embedded shop file read with the standard sqlite3 shell: without the
// program's SQLite extension its text columns cannot be compared (they are
// declared with Jet's collation); with it loaded, texts compare as Jet
// compares them (without case) and the Jet functions answer.
#include "DemoShop.h"

#include <QStandardPaths>
#include <QtTest>

namespace {

// The shell's output (or its error) for one statement on the file.
QString shell(const QString &file, const QString &sql, bool withExtension, int *exitCode) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
#ifdef MDR_SHELL_PRELOAD
  // A sanitizer build's extension needs the sanitizers' run time in the
  // shell; the shell's own leaks are not this program's.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(MDR_SHELL_PRELOAD));
  env.insert(QStringLiteral("ASAN_OPTIONS"),
             env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
  p.setProcessEnvironment(env);
#endif
  QStringList args{QStringLiteral("-batch")};
  if (withExtension) {
    args << QStringLiteral("-cmd")
         << QStringLiteral(".load ") + QStringLiteral(MDR_SQLITE_EXTENSION);
  }
  args << file << sql;
  p.start(QStandardPaths::findExecutable(QStringLiteral("sqlite3")), args);
  p.waitForFinished(60000);
  *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  return QString::fromUtf8(p.readAll()).trimmed();
}

} // namespace

class tst_SqliteShell : public QObject {
  Q_OBJECT

  QString demo_;

private slots:
  void initTestCase() {
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty(),
             "the sqlite3 shell is missing (scripts/install-deps installs it)");
    QString why;
    QVERIFY2(demoshop::setUp(&why), qPrintable(why));
    demo_ = demoshop::folder() + QStringLiteral("/demo.mdr");
    QVERIFY(QFileInfo::exists(demo_));
  }

  void withoutTheExtensionTextsCannotBeCompared() {
    int code = 0;
    const QString out =
        shell(demo_, QStringLiteral("SELECT RONo FROM RepairOrders WHERE ROCustName='ada brook'"),
              false, &code);
    QVERIFY(code != 0);
    QVERIFY2(out.contains(QLatin1String("JETTEXT")), qPrintable(out));
  }

  void queriesThroughTheExtension_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    QTest::newRow("texts compare without case")
        << QStringLiteral("SELECT RONo FROM RepairOrders WHERE ROCustName='ada brook'")
        << QStringLiteral("10000201");
    QTest::newRow("and sort so")
        << QStringLiteral("SELECT ROCustName FROM RepairOrders WHERE RONo BETWEEN 10000201 AND "
                          "10000204 AND ROCustName>'BEN' ORDER BY ROCustName")
        << QStringLiteral("Ben Carter\nCleo Dunn\nDev Ellis");
    QTest::newRow("Jet's LIKE")
        << QStringLiteral("SELECT COUNT(*) FROM RepairOrders WHERE ROCustName LIKE '[a-c]%' AND "
                          "RONo BETWEEN 10000201 AND 10000204")
        << QStringLiteral("3");
    QTest::newRow("Jet functions")
        << QStringLiteral("SELECT UCASE(RODesc) || '|' || IIF(ROGrandTotal>100,'big','small') FROM "
                          "RepairOrders WHERE RONo=10000201")
        << QStringLiteral("ESPRESSO MACHINE|big");
    QTest::newRow("a table the tools could not read")
        << QStringLiteral("SELECT COUNT(*) FROM PurchaseOrders") << QStringLiteral("0");
  }
  void queriesThroughTheExtension() {
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    int code = 0;
    const QString out = shell(demo_, sql, true, &code);
    QVERIFY2(code == 0, qPrintable(out));
    QCOMPARE(out, expected);
  }
};

MDR_TEST(tst_SqliteShell)
#include "tst_SqliteShell.moc"
